// The 3D window's answers to the CAD link's commands, through the link
// server with a buffer standing in for the peer.
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/cadlinkserver/tests/LinkTestSupport.h"
#include "modeller/model/ImageNode.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/WindowCadLink.h"
#include "scan/images/XYZImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the 3D window through link command strings: a test runs a command with link->run and
// compares the bytes from link->take with the expected int32 or float64 encoding. The window's
// workers are installed in SetUp. An empty triangle set is passed both there and in TearDown,
// because the sets are kept outside the fixture and would otherwise carry over into the next test.
// The window is created but not made active, so a test can check the answer without an active
// window first and then set one itself.
class WindowCadLinkTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        testApplication();
        link = std::make_unique<LinkReplyRecorder>();
        installWindowLinkWorkers();
        linkWorkers().renderLinkTriangles({});
        window = std::make_unique<threeDrawMulti_c>(false);
    }
    void TearDown() override
    {
        linkWorkers().renderLinkTriangles({});
        // The active window is held as a raw pointer outside the fixture, so it is cleared before
        // the window it may point to is destroyed.
        setActiveThreeDrawWindow(nullptr);
        window.reset();
        link.reset();
        ModelTreeTest::TearDown();
    }
    void addLoadedScan()
    {
        RotVkNode* viewpoint = addViewpoint(*window, "Station");
        auto* scan = new ImageNode(window.get(), viewpoint, "ImageNode");
        scan->setName("s.wzc");
        auto* image = new XYZImage;
        ASSERT_TRUE(image->allocateGrid(2, 1, true, true, true));
        image->setNameAndPath("Scans\\s.wzc");
        scan->adoptImage(image);
    }

    std::unique_ptr<LinkReplyRecorder> link;
    std::unique_ptr<threeDrawMulti_c> window;
};

}  // namespace

TEST_F(WindowCadLinkTest, ExtentsComeFromTheActiveWindowsLoadedScans)
{
    // No active window: six zeros, and later views centre on the window's view.
    link->run("getExtents");
    EXPECT_EQ(link->take(), float64Bytes({0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(linkState().extentsKnown);

    addLoadedScan();
    setActiveThreeDrawWindow(window.get());
    Vector minimum, maximum;
    ASSERT_TRUE(window->getSceneExtents(minimum, maximum));
    link->run("getExtents");
    EXPECT_EQ(link->take(), float64Bytes({minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z}));
    EXPECT_TRUE(linkState().extentsKnown);
    EXPECT_DOUBLE_EQ(linkState().extentsCentre[2], 0.5 * (minimum.z + maximum.z));
}

TEST_F(WindowCadLinkTest, AViewpointIsAnsweredWithOrWithoutAWindow)
{
    link->run("viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 2 2 2 640 480");
    EXPECT_EQ(link->take(), int32Bytes({42}));
    setActiveThreeDrawWindow(window.get());
    // With offscreen drawing marked unusable the command still answers 42 and still stores its
    // view: the width of 320 checked below comes from this second command.
    linkState().offscreenUsable = false;
    link->run("viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 2 2 2 320 200");
    EXPECT_EQ(link->take(), int32Bytes({42}));
    linkState().offscreenUsable = true;
    EXPECT_EQ(linkState().currentLinkView.width, 320);
}

TEST_F(WindowCadLinkTest, MeasuringWithoutAWindowAnswersTheOrigin)
{
    link->run("measurePoint 10 20");
    EXPECT_EQ(link->take(), float64Bytes({0, 0, 0}));
}

TEST_F(WindowCadLinkTest, TriangleSetsAccumulateUntilAnEmptyOneClearsThem)
{
    LinkTriangle t{};
    t.b[0] = 1;
    t.c[1] = 1;
    t.normal[2] = 1;
    linkWorkers().renderLinkTriangles({t});
    // Sets are kept call by call and not merged: one triangle and then two give two sets, the
    // second of size 2.
    linkWorkers().renderLinkTriangles({t, t});
    ASSERT_EQ(linkTriangleSets().size(), 2u);
    EXPECT_EQ(linkTriangleSets()[1].size(), 2u);
    // "renderObject 0" reaches the window as an empty set.
    link->run("renderObject 0");
    EXPECT_EQ(link->take(), int32Bytes({42}));
    EXPECT_TRUE(linkTriangleSets().empty());
    drawLinkTriangles();  // no GL context: draws nothing
}
