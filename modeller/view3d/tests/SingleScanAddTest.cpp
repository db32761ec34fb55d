// "Add Active Scan" from a single-scan window into a model: the scan is
// registered against the receiving model's survey, several selected partial
// boxes are given up only on the user's word, and point grids and other
// images join the model as copies placed in the model's frame.

#include "modeller/model/tests/window/RegistrationTestModel.h"

#include "modeller/model/ModelServices.h"
#include "modeller/model/ModellingControl.h"
#include "modeller/model/NodeMenuHooks.h"
#include "modeller/model/NodeTransforms.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/SingleScanWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/orthophoto/tests/FakeScan.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/ApiBracket.h"

#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"
#include "scan/tests/PointGridFixtures.h"
#include "scan/tests/ScanFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::vector<std::pair<std::string, Vector>> surveyed = {
    {"S1", Vector(0, 0, 0)}, {"S2", Vector(10, 0, 0)}, {"S3", Vector(0, 10, 0)}, {"S4", Vector(10, 10, 2)}};

// A survey position as seen by a scanner turned by angle about z at t.
Vector seenFrom(const Vector& p, double angle, const Vector& t)
{
    const Vector d = p - t;
    const double c = std::cos(-angle), s = std::sin(-angle);
    return Vector(c * d.x - s * d.y, s * d.x + c * d.y, d.z);
}

// The holder of a single-scan window: it owns the window and the loaded
// image, and names a scan file in a folder of the test's own.
class Holder : public SingleScanHolder {
public:
    explicit Holder(std::string file) : file(std::move(file)), window(std::make_unique<threeDrawSingle_c>())
    {
        window->setHolder(this);
    }
    ~Holder() override { window.reset(); }
    std::string holderName() const override { return file; }
    twoDrawClass_c* holderScanWindow() const override { return nullptr; }
    BubbleViewer* holderScanViewer() const override { return nullptr; }
    void deleteHolder() override
    {
        ++deletions;
        window.reset();
    }
    bool releaseScan(ImageInterface* shown) override
    {
        if (shown != scan.get()) return false;
        (void)scan.release();
        return true;
    }
    std::string file;
    std::unique_ptr<ImageInterface> scan;
    std::unique_ptr<threeDrawSingle_c> window;
    int deletions = 0;
};

int partialsAnswer = 1;

class SingleScanAddTest : public RegistrationModelTest {
protected:
    void SetUp() override
    {
        RegistrationModelTest::SetUp();
        testApplication();
        // "Add Active Scan" takes the single-scan window's scan, as in the program.
        previousAddActiveScan = std::exchange(nodeMenuHooks().addActiveScan, &addSingleWindowScanTo);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        nodeMenuHooks().addActiveScan = previousAddActiveScan;
        setActiveThreeDrawWindow(nullptr);
        RegistrationModelTest::TearDown();
    }

    // A converted scan whose targets are the survey seen from (angle, t).
    static std::unique_ptr<WZCImage> surveyedScan(double angle, const Vector& t)
    {
        auto scan = std::make_unique<WZCImage>();
        fillSyntheticScan(*scan, 8, 4);
        scan->clearTargets();
        for (const auto& [name, p] : surveyed) {
            TargetPos target(name, FloatVector(seenFrom(p, angle, t)), FloatVector(0, 0, 0), 0);
            target.hasOrientation = 0;
            scan->insertTarget(target, false);
        }
        return scan;
    }

    std::string scanFile() const { return dir.path().toStdString() + "/held.wzc"; }

    static bool asked(const std::string& start)
    {
        for (const auto& [text, kind] : messages())
            if (text.rfind(start, 0) == 0) return true;
        return false;
    }

    QTemporaryDir dir;
    RotVkNode* (*previousAddActiveScan)(RotVkNode* viewpoint) = nullptr;
};

void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-3)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The survey is the receiving model's: a single-scan window has none, and
// the scan is still in that window while it is registered.
TEST_F(SingleScanAddTest, TheAddedScanRegistersAgainstTheModelsSurvey)
{
    RotVkNode* surveyNode = addSurveyNode("control.crd");
    for (const auto& [name, p] : surveyed) addTargetPoint(surveyNode, name.c_str(), p, Vector(0, 0, 1));
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    const double angle = 0.5;
    const Vector t(3, -2, 1);

    Holder holder(scanFile());
    holder.scan = surveyedScan(angle, t);
    auto* loaded = static_cast<WZCImage*>(holder.scan.get());
    showScanInSingleWindow(holder.window.get(), 0, loaded);
    RotVkNode* scanNode = holder.window->getScanNode();
    holder.window->activateThreeDrawClass();
    messages().clear();

    ASSERT_EQ(viewpoint->addToThisNode(), 1);
    EXPECT_FALSE(asked("No targets match with the survey.")) << "the model's survey was not searched";
    EXPECT_FALSE(asked("Registration Failed"));
    EXPECT_TRUE(asked("4 image targets match against survey.\nThese correspondences will be used to register"));
    for (const auto& [text, kind] : messages()) EXPECT_NE(kind, 2) << "asked: " << text;
    expectNear(viewpoint->getRotation(), Vector(0, 0, angle));
    expectNear(viewpoint->getTranslation(), t);
    expectNear(scanNode->getTranslation(), Vector());
    EXPECT_EQ(scanNode->getRegistrationState(), 2);
    ASSERT_EQ(viewpoint->getChildCount(), 1);
    EXPECT_EQ(viewpoint->getChildNode(0), scanNode);
    EXPECT_EQ(holder.deletions, 1);
    EXPECT_EQ(static_cast<ImageNode*>(scanNode)->getImage(), loaded);
}

// Several selected partial boxes: the whole scan is added only when the user
// says so; one box, or none, asks nothing.
TEST_F(SingleScanAddTest, SeveralSelectedPartialsAreGivenUpOnlyOnTheUsersWord)
{
    // kept: the number of boxes the viewpoint keeps; partial: the added
    // scan stands for its one box.
    struct Case {
        int boxes;
        int answer;
        bool asks;
        bool added;
        int kept;
        bool partial;
    };
    const Case cases[] = {{0, 0, false, true, 0, false}, {1, 0, false, true, 1, true}, {2, 0, true, false, 2, false}, {2, 1, true, true, 0, false}, {3, 1, true, true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("boxes " + std::to_string(c.boxes) + " answer " + std::to_string(c.answer));
        RotVkNode* viewpoint = addViewpointAt(("V" + std::to_string(c.boxes) + std::to_string(c.answer)).c_str(),
                                              Vector(), Vector());
        Holder holder(scanFile());
        holder.scan = surveyedScan(0.0, Vector());
        auto* scan = static_cast<WZCImage*>(holder.scan.get());
        for (int i = 0; i < c.boxes; ++i) scan->addPartialBox(0, 0, 2 + i, 2);
        showScanInSingleWindow(holder.window.get(), 0, scan);
        holder.window->activateThreeDrawClass();
        messages().clear();
        partialsAnswer = c.answer;
        const MessageFunction previous = setMessageCallback(
            [](const char* text, int kind) {
                messages().emplace_back(text != nullptr ? text : "", kind);
                const std::string said = text != nullptr ? text : "";
                return said.rfind("You have selected multiple partials.", 0) == 0 ? partialsAnswer : 1;
            });
        const int made = viewpoint->addToThisNode();
        setMessageCallback(previous);
        EXPECT_EQ(asked("You have selected multiple partials. These will be ignored and\nthe entire Scan will be "
                        "added. Do you wish to continue with add?"),
                  c.asks);
        EXPECT_EQ(made, c.added ? 1 : 0);
        EXPECT_EQ(viewpoint->getChildCount(), c.added ? 1 : 0);
        EXPECT_EQ(holder.deletions, c.added ? 1 : 0);
        EXPECT_EQ(viewpoint->getSelectedPartialCount(), c.kept);
        if (c.added) {
            ASSERT_EQ(viewpoint->getChildCount(), 1);
            auto* added = dynamic_cast<ImageNode*>(viewpoint->getChildNode(0));
            ASSERT_NE(added, nullptr);
            EXPECT_EQ(added->isPartialScan(), c.partial);
        }
        if (!c.added) {
            ASSERT_NE(holder.window, nullptr);
            EXPECT_EQ(static_cast<ImageNode*>(holder.window->getScanNode())->getImage(), scan)
                << "a declined add leaves the scan where it was";
        }
    }
}

// A point grid joins the model as a copy at its stored scanner pose in the
// model's frame, and the model draws it as sparsely as the single window did;
// the single-scan window keeps its own grid.
TEST_F(SingleScanAddTest, APointGridIsCopiedAtItsScannerPoseInTheModelsFrame)
{
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    const Vector system(100, 200, 10);
    Vector set;
    window->getSystemTranslation(set, system);
    ASSERT_TRUE(window->hasSystemTranslation());

    Holder holder(scanFile());
    auto grid = std::make_unique<XYZImage>();
    fillGrid(*grid, 3, 3);
    grid->header.ScannerPosition[0] = 103;
    grid->header.ScannerPosition[1] = 198;
    grid->header.ScannerPosition[2] = 11;
    grid->header.ScannerOrientation[2] = 0.25;
    grid->header.positionValid = 1;
    XYZImage* shown = grid.get();
    holder.scan = std::move(grid);
    showGridInSingleWindow(holder.window.get(), 0, shown);
    holder.window->setOglClassSubDraw(3);
    window->setOglClassSubDraw(1);
    RotVkNode* own = holder.window->getScanNode();
    holder.window->activateThreeDrawClass();
    messages().clear();

    ASSERT_EQ(viewpoint->addToThisNode(), 1);
    EXPECT_TRUE(messages().empty()) << messages()[0].first;
    ASSERT_EQ(viewpoint->getChildCount(), 1);
    auto* copy = dynamic_cast<ImageNode*>(viewpoint->getChildNode(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, own);
    ASSERT_NE(copy->getImage(), nullptr);
    EXPECT_NE(copy->getImage(), shown) << "the model holds a copy of its own";
    EXPECT_TRUE(copy->getImage()->isPointGrid());
    EXPECT_EQ(copy->getWindow(), window.get());
    expectNear(copy->getTranslation(), Vector(3, -2, 1));
    expectNear(copy->getRotation(), Vector(0, 0, 0.25));
    double rm[16], tm[16];
    rigidTransformMatrices(Vector(0, 0, 0.25), Vector(3, -2, 1), rm, tm);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(copy->getRotationMatrix()[i], rm[i], 1e-9) << i;
        EXPECT_NEAR(copy->getTranslationMatrix()[i], tm[i], 1e-9) << i;
    }
    EXPECT_EQ(window->getOglClassSubDraw(), 3);
    // The single-scan window stays, still showing its own grid.
    EXPECT_EQ(holder.deletions, 0);
    ASSERT_NE(holder.window, nullptr);
    EXPECT_EQ(holder.window->getScanNode(), own);
    EXPECT_EQ(static_cast<ImageNode*>(own)->getImage(), shown);
}

// An image that is neither a converted scan nor a point grid has no pose of
// its own: its copy sits at the viewpoint's origin, and a model without a
// frame yet takes its frame from where the image was shown.
TEST_F(SingleScanAddTest, AnotherImageIsCopiedToTheViewpointsOrigin)
{
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "model with a frame" : "model without a frame");
        window = std::make_unique<threeDrawMulti_c>(true);
        RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
        Vector set;
        if (framed) window->getSystemTranslation(set, Vector(1, 2, 3));
        Holder holder(scanFile());
        holder.scan = std::make_unique<FakeScan>(2, 2);
        showScanInSingleWindow(holder.window.get(), 0, holder.scan.get());
        RotVkNode* own = holder.window->getScanNode();
        own->setTransform(Vector(0, 0, 0.5), Vector(5, 6, 7));
        holder.window->activateThreeDrawClass();

        ASSERT_EQ(viewpoint->addToThisNode(), 1);
        ASSERT_EQ(viewpoint->getChildCount(), 1);
        RotVkNode* copy = viewpoint->getChildNode(0);
        EXPECT_NE(copy, own);
        expectNear(copy->getTranslation(), Vector());
        expectNear(copy->getRotation(), Vector());
        Vector frame;
        window->getSystemTranslation(frame, Vector(9, 9, 9));
        expectNear(frame, framed ? Vector(1, 2, 3) : Vector(5, 6, 7));
        EXPECT_EQ(holder.deletions, 0) << "the single-scan window stays";
        EXPECT_EQ(holder.window->getScanNode(), own);
    }
}

// A scan added without registration (no survey, the user goes on) keeps its
// scanner pose, taken into the frame of the model it joins.
TEST_F(SingleScanAddTest, AnUnregisteredScanSitsAtItsPoseInTheModelsFrame)
{
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    Vector set;
    window->getSystemTranslation(set, Vector(100, 200, 10));
    Holder holder(scanFile());
    holder.scan = surveyedScan(0.0, Vector());
    auto* scan = static_cast<WZCImage*>(holder.scan.get());
    scan->setScannerPose(Vector(103, 198, 11), Vector(0, 0, 0.25), true);
    ASSERT_TRUE(scan->hasScannerPose());
    showScanInSingleWindow(holder.window.get(), 0, scan);
    RotVkNode* scanNode = holder.window->getScanNode();
    holder.window->activateThreeDrawClass();
    messages().clear();

    ASSERT_EQ(viewpoint->addToThisNode(), 1);
    EXPECT_TRUE(asked("No targets match with the survey."));
    ASSERT_EQ(viewpoint->getChildCount(), 1);
    EXPECT_EQ(viewpoint->getChildNode(0), scanNode);
    expectNear(scanNode->getTranslation(), Vector(3, -2, 1));
    expectNear(scanNode->getRotation(), Vector(0, 0, 0.25));
}

// Whatever image the single-scan window shows, the node the model gets has
// one browser row under its viewpoint's and its entry in the viewpoint's
// layer of the Modelling Control.
TEST_F(SingleScanAddTest, TheAddedNodeHasItsBrowserRowAndModellingControlEntry)
{
    GenericListView browser(nullptr, nullptr, browserPageRole, nullptr, "model page");
    GenericListView control(nullptr, nullptr, worldViewRole, nullptr, "ModellingControl");
    window->setBrowserList(&browser);
    window->setModellingControl(&control);
    // The window's rows go before the lists do, however the test ends.
    struct WindowFirst {
        std::unique_ptr<threeDrawMulti_c>& model;
        ~WindowFirst() { model.reset(); }
    } windowFirst{window};
    world()->idItem();
    world()->idItemModCtrlSetup(0);
    for (int i = 0; i < world()->getChildCount(); ++i) world()->getChildNode(i)->idItem();

    enum class Kind {
        Scan,
        Grid,
        Other
    };
    for (const Kind kind : {Kind::Scan, Kind::Grid, Kind::Other}) {
        const char* label = kind == Kind::Scan ? "converted scan" : kind == Kind::Grid ? "point grid"
                                                                                       : "other image";
        SCOPED_TRACE(label);
        RotVkNode* viewpoint = addViewpointAt(label, Vector(), Vector());
        viewpoint->idItem();
        viewpoint->idItemModCtrlSetup(0);
        ASSERT_NE(viewpoint->getBrowserItem(), nullptr);
        ASSERT_NE(viewpoint->getControlEntry(), nullptr);
        Holder holder(scanFile());
        if (kind == Kind::Scan) {
            holder.scan = surveyedScan(0.0, Vector());
            showScanInSingleWindow(holder.window.get(), 0, holder.scan.get());
        } else if (kind == Kind::Grid) {
            auto grid = std::make_unique<XYZImage>();
            fillGrid(*grid, 3, 3);
            holder.scan = std::move(grid);
            showGridInSingleWindow(holder.window.get(), 0, holder.scan.get());
        } else {
            holder.scan = std::make_unique<FakeScan>(2, 2);
            showScanInSingleWindow(holder.window.get(), 0, holder.scan.get());
        }
        holder.window->activateThreeDrawClass();

        ASSERT_EQ(viewpoint->addToThisNode(), 1);
        ASSERT_EQ(viewpoint->getChildCount(), 1);
        RotVkNode* added = viewpoint->getChildNode(0);
        ASSERT_NE(added->getBrowserItem(), nullptr);
        ASSERT_EQ(viewpoint->getBrowserItem()->childCount(), 1);
        EXPECT_EQ(viewpoint->getBrowserItem()->child(0), added->getBrowserItem());
        EXPECT_NE(added->getControlEntry(), nullptr);
        auto* layer = dynamic_cast<ModControlViewpoint*>(static_cast<ModellingControl::Layer*>(viewpoint->getControlEntry()));
        ASSERT_EQ(layer->rows.size(), 1u);
        EXPECT_EQ(layer->rows[0], added->getModellingControlItem());
        ASSERT_NE(added->getModellingControlItem(), nullptr);
        EXPECT_EQ(added->getModellingControlItem()->treeWidget(), layer->list.data());
    }
}

// A failure while the scan is added (an error thrown, or a kernel error)
// adds nothing and is logged: the error thrown as the add's own message,
// the kernel error in the kernel's form with the model tree's source.
TEST_F(SingleScanAddTest, AFailureWhileAddingAddsNothingAndIsLogged)
{
    const std::string logPath = dir.path().toStdString() + "/run.log";
    struct Case {
        const char* label;
        bool kernel;
        std::string logged;
    };
    const Case cases[] = {
        {"an error thrown", false, "RotVkNode::addNode ==> exception caught!\n"},
        {"a kernel error", true,
         "API Error:" + std::to_string(solidApiFailure) + " in file: src\\Model\\rotVkNode at line: "},
    };
    static bool kernelError = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RotVkNode* viewpoint = addViewpointAt(c.label, Vector(), Vector());
        Holder holder(scanFile());
        holder.scan = surveyedScan(0.0, Vector());
        showScanInSingleWindow(holder.window.get(), 0, holder.scan.get());
        RotVkNode* own = holder.window->getScanNode();
        holder.window->activateThreeDrawClass();
        // The model has no survey: registering the scan asks, and the
        // answer fails.
        kernelError = c.kernel;
        const MessageFunction previous = setMessageCallback([](const char* text, int kind) {
            messages().emplace_back(text != nullptr ? text : "", kind);
            if (std::string(text != nullptr ? text : "").rfind("No targets match with the survey.", 0) != 0) return 1;
            if (kernelError) sys_error(solidApiFailure);
            throw std::runtime_error("no answer");
        });
        if (runLog.is_open()) runLog.close();
        runLog.clear();
        runLog.open(logPath, std::ios::out | std::ios::trunc);
        const int made = viewpoint->addToThisNode();
        runLog.close();
        setMessageCallback(previous);
        std::ifstream in(logPath);
        std::stringstream log;
        log << in.rdbuf();

        EXPECT_EQ(made, 0);
        EXPECT_NE(log.str().find(c.logged), std::string::npos) << log.str();
        EXPECT_EQ(api_bb_depth(), 0) << "the add's kernel step is closed";
        EXPECT_EQ(viewpoint->getChildCount(), 0);
        EXPECT_EQ(holder.deletions, 0);
        ASSERT_NE(holder.window, nullptr);
        EXPECT_EQ(holder.window->getScanNode(), own);
        EXPECT_EQ(static_cast<ImageNode*>(own)->getImage(), holder.scan.get()) << "the scan stays where it was";
    }
}

}  // namespace
