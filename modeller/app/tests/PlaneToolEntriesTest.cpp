// The plane and point tools through their command entries: a change is kept
// as one undo step, a refusal or cancel is rolled back, undo restores the plane.

#include "ModelWindowEntries.h"

#include <MainWindowWidgets.h>
#include <MessageBox.h>

#include <modeller/entities/EntitySync.h>
#include <modeller/pipework/ObjectClassSlotsInstall.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/primitives/PlaneObject.h>
#include <modeller/solids/FitTypes.h>
#include <modeller/solids/PlaneBuilders.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ToolFramework.h>

#include <kernel/Startup.h>
#include <scan/regions/BoundaryPoint.h>

#include <QApplication>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// File-level because the message box entry is a plain function that cannot reach the fixture;
// SetUp empties it for each test.
std::vector<std::string> boxes;

int recordBox(const char* text, int)
{
    boxes.push_back(text);
    return 1;
}

// Every click hits the plane named "wall" at the point the test sets.
Vector wallPoint;
// Ignores the pixel and answers with an index into the candidates, or -1 for no hit. The hit point
// is written only when the caller passes somewhere to put it.
int pickWall(threeDrawClass_c*, int, int, ThreeDEntity* const* candidates, int count, Vector* world)
{
    for (int i = 0; i < count; ++i)
        if (candidates[i]->getName() != nullptr && std::strcmp(candidates[i]->getName(), "wall") == 0) {
            if (world != nullptr) *world = wallPoint;
            return i;
        }
    return -1;
}

// Qt allows one application object per process, so an existing one is reused. The arguments are
// static because QApplication keeps referring to them for as long as it lives.
QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app =
        QApplication::instance() ? static_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
    return *app;
}

class PlaneToolEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        ASSERT_EQ(registerSolidClasses(), 14);
        // Stopping first lets the start below begin afresh, whatever an earlier test left running.
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        boxes.clear();
        setMessageBoxEntry(recordBox);
        registerMainWindow(nullptr, nullptr, nullptr, &status);
        window = std::make_unique<threeDrawMulti_c>();
        node = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        gl = std::make_unique<OglClass>(window.get());
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        setActiveThreeDrawWindow(window.get());
        previousPicker = setCandidatePixelPicker(pickWall);
        // The objects follow their bodies through undo, as in the program.
        installEntitySync();
        installObjectClassSlots();
        // Notes a state while there is no wall yet; addWall notes another one after adding it.
        // Undoing an edit therefore leads back to the untouched wall and not to the empty model.
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        threeDrawClass_c::objectSyncHook() = nullptr;
        setCandidatePixelPicker(previousPicker);
        setActiveThreeDrawWindow(nullptr);
        // The window must let go of the GL widget before the widget is destroyed below.
        window->setOglClass(nullptr);
        // The timer is a child of the GL widget, which would delete it too. Deleting it first
        // takes it off the widget's list of children and avoids a double delete.
        delete timer;
        gl.reset();
        delete node;
        window.reset();
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        setMessageBoxEntry(nullptr);
        api_stop_modeller();
    }
    void addWall(const std::vector<Vector>& outline)
    {
        std::vector<BoundaryPoint> b;
        for (const Vector& p : outline) b.emplace_back(p, 0);
        auto* plane = new PlaneObject(makePlaneSlab(b.data(), static_cast<int>(b.size()), 0.1), node, ArPLANE);
        plane->setName("wall");
        node->getObjectList().addTail(plane);
        window->noteHistoryState(1);
    }
    // Searches by name on each call, so no test holds a plane pointer across an edit or an undo
    // that may replace the object.
    PlaneObject* wall()
    {
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (e->getName() && std::strcmp(e->getName(), "wall") == 0) return dynamic_cast<PlaneObject*>(e);
        return nullptr;
    }
    // Answers -1 when there is no wall, which keeps a lost plane apart from one without corners.
    // Both arrays that getVertices hands out are freed here.
    int cornerCount()
    {
        PlaneObject* plane = wall();
        if (plane == nullptr) return -1;
        int count = 0;
        float* radii = nullptr;
        std::unique_ptr<BoundaryPoint[]> points(plane->getVertices(count, radii, nullptr));
        delete[] radii;
        return count;
    }
    // One click for each wait, then nothing (a later wait is answered by Escape).
    void clicks(int n)
    {
        delete timer;
        timer = new QTimer(gl.get());
        // With interval 0 the timer fires whenever an event loop runs, including the loop in which
        // a tool waits for its pick.
        timer->setInterval(0);
        left = n;
        QObject::connect(timer, &QTimer::timeout, [this] {
            // Ticks outside a wait must not use up a click.
            if (!window->isWaitingForPick()) return;
            // With clicks(1) the first wait finds left at 1 and gets the click, and a second wait
            // finds 0 and gets Escape. With clicks(0) the first wait is already cancelled.
            if (left-- > 0)
                QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
            else
                QTest::keyClick(gl.get(), Qt::Key_Escape);
        });
        timer->start();
    }

    // The application comes first: the status line is a widget.
    QApplication& app = testApplication();
    QTextEdit status;
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* node = nullptr;
    std::unique_ptr<OglClass> gl;
    CandidatePixelPicker previousPicker = nullptr;
    QTimer* timer = nullptr;
    int left = 0;
};

TEST_F(PlaneToolEntriesTest, ADeletedVertexIsKeptAsAStepThatUndoRestores)
{
    addWall({Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)});
    const int named = window->getNamedStateCount();
    // Close to the corner (4, 0, 0), 0.1 away along each axis, while the other corners are more
    // than 3.8 away; that corner is the one meant.
    wallPoint = Vector(3.9, 0.1, 0.1);
    clicks(1);
    runDeleteVertex(0);
    EXPECT_EQ(cornerCount(), 3);
    EXPECT_EQ(window->getNamedStateCount(), named + 1);
    // One undo must be enough, since the deletion added exactly one named state.
    runUndo();
    EXPECT_EQ(cornerCount(), 4);
}

TEST_F(PlaneToolEntriesTest, ARefusedDeletionLeavesNoStep)
{
    // A triangle has no corner to spare: deleting one would leave two, which bound no area.
    addWall({Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 3, 0)});
    const int named = window->getNamedStateCount();
    wallPoint = Vector(3.9, 0.1, 0.1);
    clicks(1);
    runDeleteVertex(0);
    EXPECT_EQ(cornerCount(), 3);
    EXPECT_EQ(window->getNamedStateCount(), named);
    // The refusal has to be told to the user as well, through the message box.
    EXPECT_FALSE(boxes.empty());
}

TEST_F(PlaneToolEntriesTest, ACancelledSweepLeavesNoStepAndTheGroundPlaneLeavesTheModelAsItWas)
{
    addWall({Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)});
    const int named = window->getNamedStateCount();
    // No clicks at all, so the sweep's first wait is answered by Escape.
    clicks(0);
    runSweepPlane(0);
    EXPECT_EQ(window->getNamedStateCount(), named);
    wallPoint = Vector(1, 1, 0);
    clicks(1);
    runDefineGround();
    EXPECT_NE(window->getRootNode()->getGroundPlane(), nullptr);
    // Defining the ground plane sets it on the root node without adding a named state, and the
    // wall it was picked from keeps its four corners.
    EXPECT_EQ(window->getNamedStateCount(), named);
    EXPECT_EQ(cornerCount(), 4);
}

}  // namespace
