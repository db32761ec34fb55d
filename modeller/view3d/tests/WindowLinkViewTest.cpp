// The CAD link's view of the 3D window: the camera of a link view, the
// pictures (off-screen and from the window's own context), measuring scan
// points in the link view and the link's volume, through the link server
// with a buffer standing in for the peer.
#include "modeller/entities/tests/window/CloudFixture.h"

#include "modeller/cadlinkserver/tests/LinkTestSupport.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/WindowCadLink.h"

#include <QGuiApplication>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The peer's view of a 4 x 3 grid of points (column, row, 10): straight
// down z, centred on the grid, one grid unit 10 pixels of a 40 x 30 picture.
const char* const kGridView = "viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 1.5 1 10 4 3 1 40 30";

double float64At(const std::string& bytes, std::size_t index)
{
    double v = 0.0;
    std::memcpy(&v, bytes.data() + index * 8, 8);
    return v;
}

class WindowLinkViewTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        link = std::make_unique<LinkReplyRecorder>();
        installWindowLinkWorkers();
        linkWorkers().renderLinkTriangles({});
        area.assign(kLinkAreaSize, 0xAB);
        linkState().pictureArea = area.data();
        linkState().offscreenUsable = true;
        linkState().renderTarget.reset();
        setActiveThreeDrawWindow(window);
    }
    void TearDown() override
    {
        linkWorkers().renderLinkTriangles({});
        linkState().renderTarget.reset();
        linkState().offscreenUsable = true;
        setActiveThreeDrawWindow(nullptr);
        if (gl) {
            window->setOglClass(nullptr);
            gl.reset();
        }
        link.reset();
        CloudTest::TearDown();
    }
    bool haveDisplay() const { return std::getenv("DISPLAY") != nullptr; }
    // A shown GL view takes the offscreen platform down.
    bool canShowView() const { return haveDisplay() && QGuiApplication::platformName() != "offscreen"; }
    // A shown GL view on the window; false when no GL context can be had.
    bool showView()
    {
        gl = std::make_unique<OglClass>(window);
        window->setOglClass(gl.get());
        gl->resize(60, 60);
        gl->show();
        if (!gl->isValid()) gl->grabFramebuffer();
        return gl->isValid();
    }
    // A triangle over the middle of the link view of the grid.
    static LinkTriangle middleTriangle()
    {
        LinkTriangle t{};
        const double a[3] = {0.0, 0.0, 10.0}, b[3] = {3.0, 0.0, 10.0}, c[3] = {1.5, 2.4, 10.0};
        std::memcpy(t.a, a, sizeof a);
        std::memcpy(t.b, b, sizeof b);
        std::memcpy(t.c, c, sizeof c);
        t.normal[2] = 1.0;
        return t;
    }
    bool isBlack(const unsigned char* pixel) const { return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0; }

    std::unique_ptr<LinkReplyRecorder> link;
    std::unique_ptr<OglClass> gl;
    std::vector<unsigned char> area;
};

}  // namespace

TEST_F(WindowLinkViewTest, TheLinkCameraLooksAtTheRecordsCentreThroughItsHalvedExtent)
{
    window->setViewCentre(Vector(0, 0, -50));
    link->run("viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 1 2 3 8 4 12 640 480");
    ASSERT_EQ(link->take(), int32Bytes({42}));
    LinkCamera camera = linkCameraFor(*window, linkState().currentLinkView);
    EXPECT_EQ(camera.width, 640);
    EXPECT_EQ(camera.height, 480);
    // Across: the centre and half the extent; in depth 100 either side of
    // the window's view centre while the extents were never asked for.
    const double expected[6] = {-3, 5, 0, 4, -50, 150};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(camera.box[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(camera.projection[0], 2.0 / 8.0);
    EXPECT_DOUBLE_EQ(camera.projection[14], -100.0 / 200.0);

    // With the scene's extents known, the depth centres on them.
    addGrid("g.wzc", view);
    link->run("getExtents");
    link->take();
    ASSERT_TRUE(linkState().extentsKnown);
    camera = linkCameraFor(*window, linkState().currentLinkView);
    const double ez = linkState().extentsCentre[2];
    EXPECT_DOUBLE_EQ(camera.box[4], -ez - 100.0);
    EXPECT_DOUBLE_EQ(camera.box[5], -ez + 100.0);

    // The peer's own matrices, once sent, are the camera.
    std::string acad = "viewPointAcad";
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 16; ++i) acad += (i % 5 == 0) ? (m == 0 ? " 2" : " 3") : " 0";
    link->run(acad + " 20 10");
    link->take();
    camera = linkCameraFor(*window, linkState().currentLinkView);
    EXPECT_EQ(camera.projection[0], 2.0);
    EXPECT_EQ(camera.modelView[5], 3.0);
    EXPECT_EQ(camera.width, 20);
}

TEST_F(WindowLinkViewTest, MeasuringPicksTheScanPointUnderThePixelOfTheLinkView)
{
    XYZImage* grid = addGrid("g.wzc", view);
    // Only the shown points count: a box of the first two columns.
    grid->addPartialBox(0, 0, 2, 3);
    link->run(kGridView);
    link->take();
    link->run("measurePoint 25 15");
    EXPECT_EQ(link->take(), float64Bytes({0, 0, 0}));
    grid->clearPartialBoxes();
    double rotation[16];
    std::memcpy(rotation, window->getViewRotation(), sizeof rotation);
    link->run(kGridView);
    link->take();

    // Pixel (25, 15) from the top left shows the point of column 2, row 1.
    link->run("measurePoint 25 15");
    std::string reply = link->take();
    ASSERT_EQ(reply.size(), 24u);
    EXPECT_NEAR(float64At(reply, 0), 2.0, 1e-6);
    EXPECT_NEAR(float64At(reply, 1), 1.0, 1e-6);
    EXPECT_NEAR(float64At(reply, 2), 10.0, 1e-6);
    EXPECT_NEAR(window->getViewCentre().x, 2.0, 1e-6);
    // The window's own camera comes back after the pick.
    EXPECT_EQ(std::memcmp(rotation, window->getViewRotation(), sizeof rotation), 0);
    // The pick made the off-screen buffer, or found that it cannot be had.
    EXPECT_TRUE(linkState().renderTarget != nullptr || !linkState().offscreenUsable);

    // Two pixels off a point is still a hit; farther than three is none.
    link->run("measurePoint 7 27");
    reply = link->take();
    ASSERT_EQ(reply.size(), 24u);
    EXPECT_NEAR(float64At(reply, 0), 0.0, 1e-6);
    EXPECT_NEAR(float64At(reply, 1), 0.0, 1e-6);
    EXPECT_NEAR(float64At(reply, 2), 10.0, 1e-6);
    link->run("measurePoint 0 0");
    EXPECT_EQ(link->take(), float64Bytes({0, 0, 0}));
}

TEST_F(WindowLinkViewTest, APictureOffScreenShowsThePeersTrianglesOnBlackBottomRowFirst)
{
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    linkWorkers().renderLinkTriangles({middleTriangle()});
    link->run(kGridView);
    link->take();
    link->run("Picture");
    const std::string reply = link->take();
    if (!linkState().offscreenUsable) GTEST_SKIP() << "no off-screen GL";
    ASSERT_EQ(reply, int32Bytes({40, 30, 4, 4}));
    // Row 10 from the bottom, column 15: inside the triangle.
    EXPECT_FALSE(isBlack(area.data() + (10 * 40 + 15) * 4));
    // The top right corner is background.
    EXPECT_TRUE(isBlack(area.data() + (29 * 40 + 39) * 4));
    // Nothing past the picture was written.
    EXPECT_EQ(area[40 * 30 * 4], 0xAB);
}

TEST_F(WindowLinkViewTest, WithoutOffScreenGlThePictureComesFromTheWindowTopRowFirst)
{
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    if (!showView()) GTEST_SKIP() << "no GL context";
    linkState().offscreenUsable = false;
    linkWorkers().renderLinkTriangles({middleTriangle()});
    link->run(kGridView);
    link->take();
    link->run("Picture");
    ASSERT_EQ(link->take(), int32Bytes({40, 30, 3, 3}));
    const unsigned char* rows = area.data();
    // Column 0 of every row is white.
    for (int row = 0; row < 30; ++row)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(rows[row * 40 * 3 + k], 255) << row;
    // Row 19 from the top is row 10 from the bottom: inside the triangle.
    EXPECT_FALSE(isBlack(rows + (19 * 40 + 15) * 3));
    EXPECT_TRUE(isBlack(rows + (0 * 40 + 39) * 3));
    EXPECT_EQ(area[40 * 30 * 3], 0xAB);
}

TEST_F(WindowLinkViewTest, APictureThatCannotBeDrawnIsAnEmptyHeader)
{
    // No window: nothing drawn, nothing written.
    setActiveThreeDrawWindow(nullptr);
    link->run(kGridView);
    link->take();
    link->run("Picture");
    EXPECT_EQ(link->take(), int32Bytes({0, 0, 4, 4}));
    EXPECT_EQ(area[0], 0xAB);
    // A window without GL and without off-screen rendering.
    setActiveThreeDrawWindow(window);
    linkState().offscreenUsable = false;
    link->run("Picture");
    EXPECT_EQ(link->take(), int32Bytes({0, 0, 4, 4}));
    EXPECT_EQ(area[0], 0xAB);
}

TEST_F(WindowLinkViewTest, TheLinkVolumeMakesMarkedBoxesAndTheResetTakesOnlyThose)
{
    WZCImage* scan = addScan("C:/scans/volume.wzc", view);
    scan->setImageType(1);
    Vector lower(std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                 std::numeric_limits<double>::max());
    Vector upper = -1.0 * lower;
    for (int r = 0; r < scan->getSizeY(); ++r)
        for (int c = 0; c < scan->getSizeX(); ++c) {
            float p[3] = {0, 0, 0};
            if (!scan->isValid(r, c)) continue;
            scan->getValidPoint(c, r, p);
            lower = Vector(std::min<double>(lower.x, p[0]), std::min<double>(lower.y, p[1]),
                           std::min<double>(lower.z, p[2]));
            upper = Vector(std::max<double>(upper.x, p[0]), std::max<double>(upper.y, p[1]),
                           std::max<double>(upper.z, p[2]));
        }
    ASSERT_LT(lower.x, upper.x);
    PartialBox* own = scan->addPartialBox(0, 0, 2, 2);
    const Vector centre = 0.5 * (lower + upper);
    const Vector size = (upper - lower) + Vector(0.01, 0.01, 0.01);
    link->run("defineVolume " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " " +
              std::to_string(centre.z) + " " + std::to_string(size.x) + " " + std::to_string(size.y) + " " +
              std::to_string(size.z));
    EXPECT_EQ(link->take(), "");
    int marked = 0;
    for (Node<PartialBox>* n = scan->partialBoxes.head; n != nullptr; n = n->next)
        marked += n->element->volumeMark;
    ASSERT_GE(marked, 1);

    link->run("resetVolume");
    EXPECT_EQ(link->take(), "");
    ASSERT_EQ(scan->getPartialBoxCount(), 1);
    EXPECT_EQ(scan->partialBoxes.head->element, own);
    EXPECT_EQ(window->removeVolumeBoxes(), 0);
}

namespace {

// The peer's view straight down z onto the origin, 4 units across a 40 x 40
// picture.
const char* const kOriginView = "viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 4 4 4 40 40";

// The pixel (column, row from the bottom) of a world point in the link
// view looking straight down z.
void pixelOf(const LinkCamera& camera, const Vector& p, int& column, int& row)
{
    column = static_cast<int>((p.x - camera.box[0]) / (camera.box[1] - camera.box[0]) * camera.width);
    row = static_cast<int>((p.y - camera.box[2]) / (camera.box[3] - camera.box[2]) * camera.height);
}

}  // namespace

// Objects drawn through display lists (faceted bodies) are compiled in the
// window's context; the off-screen picture draws them too.
TEST_F(WindowLinkViewTest, AnOffScreenPictureShowsTheWindowsFacetedBodies)
{
    if (!canShowView()) GTEST_SKIP() << "a shown GL view needs a display platform";
    linkState().extentsKnown = false;
    auto* body = new PlainObject(makeCube(), view);
    body->setName("Body");
    body->setDisplayColour(0.0f, 1.0f, 0.0f, 1.0f);
    view->getObjectList().addTail(body);
    if (!showView()) GTEST_SKIP() << "no GL context";
    // The window draws first: the body's list is made in its context.
    gl->grabFramebuffer();
    ASSERT_NE(body->getFacetListId(), 0);

    link->run(kOriginView);
    link->take();
    link->run("Picture");
    const std::string reply = link->take();
    if (!linkState().offscreenUsable) GTEST_SKIP() << "no off-screen GL";
    ASSERT_EQ(reply, int32Bytes({40, 40, 4, 4}));
    ASSERT_NE(linkState().renderTarget, nullptr);
    EXPECT_TRUE(linkState().renderTarget->sharesWith(gl->context()));

    Vector upper, lower;
    body->getBodyBox(upper, lower);
    int column = 0, row = 0;
    pixelOf(linkCameraFor(*window, linkState().currentLinkView), 0.5 * (upper + lower), column, row);
    ASSERT_TRUE(column > 0 && column < 40 && row > 0 && row < 40);
    const unsigned char* pixel = area.data() + (row * 40 + column) * 4;
    EXPECT_FALSE(isBlack(pixel)) << "the body is missing from the picture";
    EXPECT_GT(pixel[1], pixel[0]);
    EXPECT_GT(pixel[1], pixel[2]);
    // Beside the body: the black background.
    EXPECT_TRUE(isBlack(area.data() + (2 * 40 + 2) * 4));
}

// A target made before the window had a context, or for a context since
// replaced, is made again in the share group of the window's context.
TEST_F(WindowLinkViewTest, TheRenderTargetFollowsTheWindowsContext)
{
    if (!canShowView()) GTEST_SKIP() << "a shown GL view needs a display platform";
    link->run(kOriginView);
    link->take();
    link->run("Picture");
    link->take();
    if (!linkState().offscreenUsable) GTEST_SKIP() << "no off-screen GL";
    ASSERT_NE(linkState().renderTarget, nullptr);

    if (!showView()) GTEST_SKIP() << "no GL context";
    link->run("Picture");
    EXPECT_EQ(link->take(), int32Bytes({40, 40, 4, 4}));
    ASSERT_NE(linkState().renderTarget, nullptr);
    EXPECT_EQ(linkState().renderTarget->requestedShare(), gl->context());
    EXPECT_TRUE(linkState().renderTarget->sharesWith(gl->context()));
    const LinkRenderTarget* shared = linkState().renderTarget.get();
    // Measuring keeps the target while the context stays.
    link->run("measurePoint 20 20");
    link->take();
    EXPECT_EQ(linkState().renderTarget.get(), shared);

    // A new GL view: a new context and share group.
    window->setOglClass(nullptr);
    gl.reset();
    ASSERT_TRUE(showView());
    link->run("Picture");
    EXPECT_EQ(link->take(), int32Bytes({40, 40, 4, 4}));
    ASSERT_NE(linkState().renderTarget, nullptr);
    EXPECT_EQ(linkState().renderTarget->requestedShare(), gl->context());
    EXPECT_TRUE(linkState().renderTarget->sharesWith(gl->context()));
}
