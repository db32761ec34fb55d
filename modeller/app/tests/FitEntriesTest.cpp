// The main window's fit-to-cloud commands on a real model window made
// active: a fitted cloud becomes an object of the active equipment group in
// one undo step; a cloud that cannot be fitted is put back with nothing left
// behind.

#include "ModelWindowEntries.h"

#include <MainWindowWidgets.h>
#include <MessageBox.h>
#include <CommandTrace.h>

#include <modeller/entities/EntitySync.h>
#include <modeller/pipework/ObjectClassSlotsInstall.h>
#include <modeller/entities/FittingFrontEnd.h>
#include <modeller/entities/GenericGroupObjectL.h>
#include <modeller/model/ImageNode.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/entities/Cloud.h>
#include <modeller/primitives/SphereObject.h>
#include <modeller/solids/FitTypes.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/FitOperations.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <scan/images/XYZImage.h>
#include <scan/masks/SubMask.h>

#include <kernel/Startup.h>

#include <QApplication>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> boxes;

// Replaces the real message box, which would wait for a user. Text and kind are joined into one
// string, such as "Fitting was unsuccessful. / 0", and 1 is returned as the answer.
int recordBox(const char* text, int kind)
{
    boxes.push_back(std::string(text) + " / " + std::to_string(kind));
    return 1;
}

// Returns the one QApplication of the process, creating it only if none exists, since Qt allows no
// second one. The arguments are static because QApplication keeps referring to them for as long as
// it lives.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? nullptr : new QApplication(argc, argv);
    (void)app;
    return *qApp;
}

class FitEntriesTest : public ::testing::Test {
protected:
    // The order matters: the application must exist before any widget, and the kernel is started
    // before the window and its objects are built.
    void SetUp() override
    {
        application();
        // Runs before each test, so registering again must still report 14.
        ASSERT_EQ(registerSolidClasses(), 14);
        // Stops whatever an earlier test may have left running, so that the start below begins
        // from a known state.
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        installEntitySync();
        installObjectClassSlots();
        // The fits of the window's clouds, as the program installs them.
        previousFitter = std::exchange(ModellingControlFunctions::fitter(), &ModellingControlFunctions::fitByKind);
        boxes.clear();
        setMessageBoxEntry(recordBox);
        status = std::make_unique<QTextEdit>();
        // The text edit takes the place of the status area, where the tests read the messages of
        // the commands.
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        // Empties the trace and drops the result, so a later call returns only what the test
        // itself ran.
        takeCommandTrace();
        window = std::make_unique<threeDrawMulti_c>();
        window->setHistoryLevel(20);
        setActiveThreeDrawWindow(window.get());
        view = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        view->setName("V");
        equipment = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Tank", GbGROUP);
        window->getRootNode()->getObjectList().addTail(equipment);
        // Fitted objects are put into the active equipment group, which is why the tests count the
        // children of this one.
        window->setActiveGroup(GcEQUIPMENT, equipment);
        // Closes the set-up as a history state of its own, so that undoing a fit does not reach
        // back into it.
        window->noteHistoryState(1);
    }
    // Undoes the set-up from the outside in: the window stops being the active one before it is
    // destroyed, the status widget is unregistered before it is deleted, and the kernel stops
    // last, when the window is gone.
    void TearDown() override
    {
        setActiveThreeDrawWindow(nullptr);
        window.reset();
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        status.reset();
        setMessageBoxEntry(nullptr);
        // The fitter is shared by the whole process, so the one found in SetUp is put back.
        ModellingControlFunctions::fitter() = previousFitter;
        api_stop_modeller();
    }
    ModellingControlFunctions::Fitter previousFitter = nullptr;

    // An active cloud over a point grid of a scan node under the viewpoint;
    // pixel (row, column) holds the surface point at u = column / (width - 1),
    // v = row / (height - 1).
    Cloud* activeCloud(const std::function<Vector(double, double)>& surface, int width, int height)
    {
        auto* grid = new XYZImage;
        EXPECT_TRUE(grid->allocateGrid(width, height, true, true, true));
        grid->setName("grid");
        float* p = grid->getPointArray();
        // The mask covers the full grid, and the loop sets each of its pixels, so the cloud holds
        // all the points.
        auto* m = new SubMask(0, 0, width, height, width, height);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                // Width and height must be at least 2, or this divides by zero. With 24 columns,
                // column 23 gives u = 1, which on a closed surface is the same place as column 0.
                const Vector q = surface(double(c) / (width - 1), double(r) / (height - 1));
                // Points lie row by row with three floats each: row 1, column 2 of a grid 24 wide
                // is point 26 and starts at float 78.
                p[3 * (r * width + c)] = float(q.x);
                p[3 * (r * width + c) + 1] = float(q.y);
                p[3 * (r * width + c) + 2] = float(q.z);
                m->setPixel(r, c);
            }
        m->attachToGrid(grid);
        auto* scan = new ImageNode(window.get(), view, "ImageNode");
        scan->setName("grid");
        scan->adoptImage(grid);
        List<SubMask> patches;
        patches.addTail(m);
        auto* cloud = new Cloud(patches, view, nullptr, 1, "c1");
        // The tests read this state back: a successful fit clears it, a failed one leaves it set.
        cloud->setSelected(true);
        return cloud;
    }

    std::unique_ptr<QTextEdit> status;
    std::unique_ptr<threeDrawMulti_c> window;
    // These two point into the node tree of the window and are not deleted by the fixture, so they
    // are not to be used once the window is reset.
    RotVkNode* view = nullptr;
    GenericGroupObjectL* equipment = nullptr;
};

// A cylinder of radius 0.3 around the y axis, from y = 1 to y = 3. For example, u = 0.25 and v =
// 0.5 give the point (0, 2, 0.3), up to rounding.
Vector onCylinder(double u, double v)
{
    const double a = 2 * std::numbers::pi * u;
    return {0.3 * std::cos(a), 1.0 + 2.0 * v, 0.3 * std::sin(a)};
}

TEST_F(FitEntriesTest, AFittedCloudJoinsTheEquipmentGroupAndOneUndoTakesItBack)
{
    Cloud* cloud = activeCloud(onCylinder, 24, 10);
    // Records the new cloud as a state before the fit, so that one undo takes back the pipe alone.
    window->noteHistoryState(1);
    runFitPipeToCloud();
    EXPECT_EQ(takeCommandTrace(), std::vector<std::string>{"runFitPipeToCloud()"});
    ASSERT_EQ(equipment->getChildren().count, 1) << status->toPlainText().toStdString();
    auto* pipe = dynamic_cast<PipeObject*>(equipment->getChildren().head->element);
    ASSERT_NE(pipe, nullptr);
    // The points were rounded to float and the radius is a fitted value, so it is compared with a
    // tolerance.
    EXPECT_NEAR(pipe->getRadius(), 0.3, 1e-3);
    // The cloud is not used up by the fit: it becomes a child of the pipe and is no longer
    // selected.
    EXPECT_EQ(cloud->getParentEntity(), pipe);
    EXPECT_FALSE(cloud->isSelected());
    EXPECT_TRUE(boxes.empty());

    runUndo();
    EXPECT_EQ(equipment->getChildren().count, 0);
    runRedo();
    ASSERT_EQ(equipment->getChildren().count, 1);
    // The pipe is looked up again in the group, because the pointer from before the undo need not
    // be valid any more.
    EXPECT_NE(dynamic_cast<PipeObject*>(equipment->getChildren().head->element), nullptr);
}

TEST_F(FitEntriesTest, ACloudThatFitsNothingGoesBackAndLeavesNoUndoStep)
{
    // A line of points is no sphere.
    Cloud* cloud = activeCloud([](double u, double) { return Vector(u, 0.0, 0.0); }, 12, 2);
    window->noteHistoryState(1);
    // Adds a viewpoint as a separate history step, which gives the undo at the end a known change
    // to take back.
    auto* later = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
    later->setName("Later");
    window->noteHistoryState(1);
    const int viewpoints = window->getRootNode()->getChildCount();
    runFitSphereToCloud();
    EXPECT_EQ(boxes, std::vector<std::string>{"Fitting was unsuccessful. / 0"});
    EXPECT_EQ(equipment->getChildren().count, 0);
    EXPECT_EQ(cloud->getParentEntity(), nullptr);
    // The cloud must be back where it started: no parent object, the same host node, selected and
    // active.
    EXPECT_EQ(cloud->getHostNode(), view);
    EXPECT_TRUE(cloud->isSelected());
    EXPECT_EQ(window->getActiveCloud(), cloud);
    // The undo takes back the step before the fit.
    runUndo();
    // Had the failed fit left a step, the undo would have used it up and the "Later" viewpoint
    // would still be counted.
    EXPECT_EQ(window->getRootNode()->getChildCount(), viewpoints - 1);
}

TEST_F(FitEntriesTest, WithoutAnActiveCloudOrWindowNothingIsFitted)
{
    // No cloud was made in this test, so the command reports that in the status area and adds
    // nothing to the group.
    runFitPlaneToCloud();
    EXPECT_NE(status->toPlainText().toStdString().find("No active Cloud"), std::string::npos);
    EXPECT_EQ(equipment->getChildren().count, 0);
    setActiveThreeDrawWindow(nullptr);
    // Drops the entry of the plane fit, so that the trace below holds the cone command only.
    takeCommandTrace();
    runFitConeToCloud();
    // Even without a window the command is traced, so the entry is written before the missing
    // window ends it.
    EXPECT_EQ(takeCommandTrace(), std::vector<std::string>{"runFitConeToCloud()"});
}

}  // namespace
