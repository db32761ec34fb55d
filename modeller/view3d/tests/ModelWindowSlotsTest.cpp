// The model window's own slot bodies: its kind, activation, the model node,
// the scene overlay and the test grid (drawn into a real GL context under
// the test run's X display), the scans' views, the frame's width and the
// components browser's page.
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/shell/ComponentsBrowser.h"
#include "modeller/view2d/TwoDrawClass.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/ThreeDrawFrame.h"
#include "scan/images/XYZImage.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

// Before Xlib, whose None and Bool macros gtest's names would meet.
#include <gtest/gtest.h>

#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class ModelWindowSlotsTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        testApplication();
        window = std::make_unique<threeDrawMulti_c>(false);
    }
    void TearDown() override
    {
        setActiveThreeDrawWindow(nullptr);
        window.reset();
        ModelTreeTest::TearDown();
    }
    std::unique_ptr<threeDrawMulti_c> window;
};

TEST_F(ModelWindowSlotsTest, AModelWindowIsOfKindOneASingleScanWindowOfKindZero)
{
    EXPECT_EQ(window->getWindowKind(), 1);
    threeDrawSingle_c single;
    EXPECT_EQ(single.getWindowKind(), 0);
}

TEST_F(ModelWindowSlotsTest, QuitMakesTheWindowTheActiveOne)
{
    threeDrawSingle_c single;
    setActiveThreeDrawWindow(&single);
    window->quit();
    EXPECT_EQ(activeThreeDrawWindow(), window.get());
    setActiveThreeDrawWindow(nullptr);
    window->quit();
    EXPECT_EQ(activeThreeDrawWindow(), window.get());
}

TEST_F(ModelWindowSlotsTest, TheModelNodeIsTheCurrentViewpointNode)
{
    EXPECT_EQ(window->getModelNode(), window->getViewingNode());
    RotVkNode* viewpoint = addViewpoint(*window, "V");
    window->setViewpointNode(viewpoint);
    EXPECT_EQ(window->getModelNode(), viewpoint);
    window->setViewpointNode(nullptr);
    EXPECT_EQ(window->getModelNode(), window->getViewingNode());
}

TEST_F(ModelWindowSlotsTest, TheOverlaySwitchStartsFromTheOptionsAndFlips)
{
    EXPECT_EQ(window->isOverlayShown(), window->overlayFlag);
    const bool start = window->isOverlayShown();
    window->toggleOverlayFlag();
    EXPECT_EQ(window->isOverlayShown(), !start);
    // The control page's first field flips it too.
    window->controlContentsChanged(0);
    EXPECT_EQ(window->isOverlayShown(), start);
}

TEST_F(ModelWindowSlotsTest, RedrawingWithoutAnActivePlanDoesNothing)
{
    ASSERT_EQ(window->getActivePlan(), nullptr);
    window->redrawHookedPlan();
    EXPECT_EQ(window->getPlanCount(), 0);
}

TEST_F(ModelWindowSlotsTest, RefreshingScanViewsRebuildsTheTwoDPictureOfEachLoadedScan)
{
    RotVkNode* viewpoint = addViewpoint(*window, "V");
    auto* scan = new ImageNode(window.get(), viewpoint, "ImageNode");
    scan->setName("s.wzc");
    auto* image = new XYZImage;
    ASSERT_TRUE(image->allocateGrid(4, 3, true, true, true));
    image->setNameAndPath("Scans\\s.wzc");
    scan->adoptImage(image);
    // A loaded scan without views refreshes nothing.
    EXPECT_EQ(window->refreshScanViews(), 1);
    scan->displayImage();
    twoDrawClass_c* view = scan->getTwoDWindow();
    ASSERT_NE(view, nullptr);
    const int before = view->getRefreshCount();
    EXPECT_EQ(window->refreshScanViews(), 1);
    EXPECT_EQ(view->getRefreshCount(), before + 1);
    // A scan under a hidden viewpoint is no loaded scan of the view.
    viewpoint->setVisible(false);
    EXPECT_EQ(window->refreshScanViews(), 1);
    EXPECT_EQ(view->getRefreshCount(), before + 1);
}

TEST_F(ModelWindowSlotsTest, TheBrowserPageTakesTheGivenNameOrTheModelName)
{
    QMainWindow mainWindow;
    ComponentsBrowser browser(&mainWindow, 248, 572, nullptr, nullptr);
    ComponentsBrowserPage* page = browser.addPage("untitled");
    window->setBrowserPage(page);
    EXPECT_EQ(window->getBrowserPage(), page);
    EXPECT_EQ(window->getBrowserList(), page->getListView());
    window->updateTitle("plant/site.sat");
    EXPECT_EQ(page->getName(), "plant/site.sat");
    window->updateTitle(nullptr);
    EXPECT_EQ(page->getName(), "site");
    window->setBrowserPage(nullptr);
    EXPECT_EQ(window->getBrowserList(), nullptr);
    window->updateTitle("other.sat");
    EXPECT_EQ(page->getName(), "site") << "a window without its page names none";
}

TEST_F(ModelWindowSlotsTest, WithoutAFrameOrAModelWindowNothingIsResized)
{
    EXPECT_EQ(window->resizeFrameWidth(500), 0);
    setActiveThreeDrawWindow(nullptr);
    EXPECT_EQ(resizeActiveModelWindow(500), 0);
    threeDrawSingle_c single;
    setActiveThreeDrawWindow(&single);
    EXPECT_EQ(resizeActiveModelWindow(500), 0);
    setActiveThreeDrawWindow(window.get());
    EXPECT_EQ(resizeActiveModelWindow(500), 0);
}

TEST_F(ModelWindowSlotsTest, TheFrameTakesTheNewWidthAndKeepsItsHeight)
{
    // Showing a GL view on the offscreen platform takes the process down.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "a shown GL view needs a display platform";
    QWidget background;
    background.resize(900, 700);
    background.show();
    threeDrawMulti_c* model = window.release();
    QPointer<ThreeDrawFrame> frame = new ThreeDrawFrame(&background, std::unique_ptr<threeDrawClass_c>(model),
                                                        "site.sat", 300, 200);
    BackingFrame* backing = frame->getFrame();
    ASSERT_NE(backing, nullptr);
    const int height = backing->height();
    EXPECT_EQ(model->resizeFrameWidth(500), 1);
    EXPECT_EQ(backing->width(), 508);
    EXPECT_EQ(backing->height(), height);
    setActiveThreeDrawWindow(model);
    EXPECT_EQ(resizeActiveModelWindow(400), 1);
    EXPECT_EQ(backing->width(), 408);
    setActiveThreeDrawWindow(nullptr);
    delete frame.data();
}

// ---------------------------------------------------------------- GL pictures

constexpr int side = 80;

// A double-buffered pixel buffer, cleared to black, drawn into and read from
// its back buffer without depth test or lighting.
bool openBackBuffer(testsupport::ScopedGlxPixelBuffer& gl)
{
    if (!gl.open(side, side, {.doubleBuffered = true})) return false;
    glViewport(0, 0, side, side);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glPointSize(1.0f);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

// Pixels of exactly the colour (r, g, b).
int countPixels(unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> p(side * side * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    int n = 0;
    for (std::size_t i = 0; i < p.size(); i += 4)
        if (p[i] == r && p[i + 1] == g && p[i + 2] == b) ++n;
    return n;
}

void orthoView(double left, double right)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, left, right, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

TEST_F(ModelWindowSlotsTest, TheTestGridIsSixteenHundredYellowPoints)
{
    testsupport::ScopedGlxPixelBuffer gl;
    if (!openBackBuffer(gl)) GTEST_SKIP() << "no GLX pixel buffer on this display";
    // Two pixels per unit, each grid point on a pixel centre of its own.
    orthoView(-20.25, 19.75);
    threeDrawMulti_c::drawTestGrid();
    glFinish();
    EXPECT_EQ(countPixels(255, 255, 0), 1600);
    EXPECT_EQ(countPixels(0, 0, 0), side * side - 1600);
}

TEST_F(ModelWindowSlotsTest, TheOverlayDrawsTheOriginAxesOverThePictureOnly)
{
    testsupport::ScopedGlxPixelBuffer gl;
    if (!openBackBuffer(gl)) GTEST_SKIP() << "no GLX pixel buffer on this display";
    orthoView(-1, 1);
    window->drawScene(1);
    glFinish();
    const int greenWithout = countPixels(0, 255, 0);
    const int redWithout = countPixels(255, 0, 0);

    window->toggleOverlayFlag();
    ASSERT_TRUE(window->isOverlayShown());
    glClear(GL_COLOR_BUFFER_BIT);
    window->drawScene(0);
    glFinish();
    EXPECT_EQ(countPixels(0, 255, 0), greenWithout) << "a selection pass leaves the overlay out";

    glClear(GL_COLOR_BUFFER_BIT);
    window->drawScene(1);
    glFinish();
    // The x (red) and y (green) axes run half a unit from the origin, some
    // 20 pixels, beyond the view centre's cross of a tenth each way.
    EXPECT_GT(countPixels(255, 0, 0), redWithout + 10);
    EXPECT_GT(countPixels(0, 255, 0), greenWithout + 10);
}

}  // namespace
