// The GL view of a real window reaching its window: clicks activate it, the
// hover highlight follows the pointer over the armed pick store, the tools
// pick through the view's own object pass, and scan points are picked by GL
// selection under the test run's X display.

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/ImageNode.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/ThreeDrawFrame.h"
#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/WindowLayout.h"
#include "modeller/view3d/ToolFramework.h"
#include "modeller/view3d/ViewInteraction.h"

#include "scan/images/XYZImage.h"

#include <GL/gl.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

namespace {

class SquareObject : public Global3DEntity {
public:
    explicit SquareObject(RotVkNode* node) : Global3DEntity(nullptr, node, 1) {}
    ThreeDEntity* copy(RotVkNode*, ThreeDEntity*, int) override { return nullptr; }
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    std::string getKeyword() const override { return {}; }
};

int squareList(double cx, double cy, double half)
{
    const GLuint id = glGenLists(1);
    glNewList(id, GL_COMPILE);
    // No colour of its own: a pick pass writes its index colour.
    glDisable(GL_LIGHTING);
    glBegin(GL_QUADS);
    glVertex3d(cx - half, cy - half, 0);
    glVertex3d(cx + half, cy - half, 0);
    glVertex3d(cx + half, cy + half, 0);
    glVertex3d(cx - half, cy + half, 0);
    glEnd();
    glEndList();
    return static_cast<int>(id);
}

constexpr int side = 200;

// Window pixel of world (x, y) in a view showing [-1, 1] across.
QPoint pixelOf(double x, double y)
{
    return QPoint(static_cast<int>(std::lround((x + 1.0) / 2.0 * side)),
                  static_cast<int>(std::lround((1.0 - y) / 2.0 * side)));
}

class ViewHooksTest : public ModelTreeTest {
public:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        ASSERT_NE(testApplication(), nullptr);
        // The tools pick through the views, as the program's start-up has them.
        installViewPickers();
        window = makeWindow(widget);
        if (!widget->isValid())
            GTEST_SKIP() << "no GL context";
    }
    void TearDown() override
    {
        setActiveThreeDrawWindow(nullptr);
        for (auto* w : {widget.get(), otherWidget.get()})
            if (w != nullptr && w->isValid()) {
                w->makeCurrent();
                for (int id : lists)
                    glDeleteLists(static_cast<GLuint>(id), 1);
                w->doneCurrent();
                break;
            }
        for (auto* w : {window.get(), other.get()})
            if (w != nullptr)
                w->setOglClass(nullptr);
        widget.reset();
        otherWidget.reset();
        window.reset();
        other.reset();
        ModelTreeTest::TearDown();
    }
    // Orthographic, looking down z at the origin: the widget shows x and y
    // in [-1, 1]; the view centre's cross stays clear of the tested pixels.
    std::unique_ptr<threeDrawMulti_c> makeWindow(std::unique_ptr<OglClass>& gl)
    {
        auto w = std::make_unique<threeDrawMulti_c>(true);
        gl = std::make_unique<OglClass>(w.get());
        w->setOglClass(gl.get());
        gl->resize(side, side);
        w->setPerspective(false);
        w->setViewCentre(Vector(5, -5, 0));
        w->setEyePosition(0, 0, 10);
        w->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
        gl->setViewDistance(1.0 / std::tan(gl->getFieldOfView() * std::numbers::pi / 360.0));
        gl->show();
        if (!gl->isValid())
            gl->grabFramebuffer();
        return w;
    }
    SquareObject* addSquare(double cx, double cy, double half)
    {
        widget->makeCurrent();
        const int id = squareList(cx, cy, half);
        widget->doneCurrent();
        lists.push_back(id);
        auto* object = new SquareObject(window->getRootNode());
        object->setFacetListId(id);
        window->getRootNode()->getObjectList().addTail(object);
        return object;
    }
    // A loaded point grid of one row under a new viewpoint: points at the
    // given positions (scan coordinates, here the world's).
    ImageNode* addScan(const std::vector<Vector>& points)
    {
        RotVkNode* viewpoint = addViewpoint(*window, "Station");
        auto* scan = new ImageNode(window.get(), viewpoint, "ImageNode");
        scan->setName("s.wzc");
        auto* image = new XYZImage;
        EXPECT_TRUE(image->allocateGrid(static_cast<int>(points.size()), 1, true, true, true));
        float* xyz = image->getPointArray();
        for (std::size_t i = 0; i < points.size(); ++i) {
            xyz[3 * i] = static_cast<float>(points[i].x);
            xyz[3 * i + 1] = static_cast<float>(points[i].y);
            xyz[3 * i + 2] = static_cast<float>(points[i].z);
        }
        image->setNameAndPath("Scans\\s.wzc");
        scan->adoptImage(image);
        return scan;
    }

    std::unique_ptr<threeDrawMulti_c> window, other;
    std::unique_ptr<OglClass> widget, otherWidget;
    std::vector<int> lists;
};

TEST_F(ViewHooksTest, AClickIntoAWindowsViewMakesItTheActiveWindow)
{
    other = makeWindow(otherWidget);
    ASSERT_TRUE(otherWidget->isValid());
    setActiveThreeDrawWindow(window.get());
    QTest::mouseClick(otherWidget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(activeThreeDrawWindow(), other.get());
    QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(activeThreeDrawWindow(), window.get());
}

TEST_F(ViewHooksTest, TheViewsSlotsReachTheWindow)
{
    ViewSlots& calls = widget->getViewSlots();
    ASSERT_TRUE(calls.resetPickedPoints && calls.redrawHookedPlan && calls.activateOnClick &&
                calls.highlightUnderMouse && calls.createCloudFromSelection && calls.highlightScansNearPoint);
    window->addPickedPoint(Vector(1, 2, 3));
    calls.resetPickedPoints();
    EXPECT_TRUE(window->getPickedPoints().empty());
}

// A pointer move without a button, straight to the widget (the window
// system's own moves arrive when it pleases).
void movePointer(QWidget* target, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

TEST_F(ViewHooksTest, HoverHighlightFollowsThePointerOverTheArmedPickStore)
{
    SquareObject* left = addSquare(-0.5, 0, 0.2);
    SquareObject* right = addSquare(0.5, 0, 0.2);
    widget->grabFramebuffer();
    ASSERT_TRUE(widget->runObjectPass({left, right}, false));
    ASSERT_EQ(widget->getPickStore().getMode(), 1);
    widget->setMouseTracking(true);

    movePointer(widget.get(), pixelOf(-0.5, 0));
    EXPECT_TRUE(left->isHighlighted());
    EXPECT_FALSE(right->isHighlighted());
    EXPECT_EQ(window->getHoverObject(), left);

    movePointer(widget.get(), pixelOf(0.5, 0.05));
    EXPECT_FALSE(left->isHighlighted());
    EXPECT_TRUE(right->isHighlighted());

    // Over empty space nothing stays highlighted.
    movePointer(widget.get(), pixelOf(0, 0.8));
    EXPECT_FALSE(left->isHighlighted());
    EXPECT_FALSE(right->isHighlighted());
    EXPECT_EQ(window->getHoverObject(), nullptr);
}

TEST_F(ViewHooksTest, ToolsPickObjectsThroughTheViewsObjectPass)
{
    EXPECT_NE(candidatePixelPicker(), nullptr);
    EXPECT_NE(screenPointPicker(), nullptr);
    SquareObject* left = addSquare(-0.5, 0, 0.2);
    SquareObject* right = addSquare(0.5, 0, 0.2);
    widget->grabFramebuffer();
    ThreeDEntity* table[2] = {left, right};
    CandidatePixelPicker pick = viewCandidatePixelPicker();
    Vector world;
    const QPoint p = pixelOf(0.55, -0.1);
    EXPECT_EQ(pick(window.get(), p.x(), p.y(), table, 2, &world), 1);
    EXPECT_NEAR(world.x, 0.55, 0.02);
    EXPECT_NEAR(world.y, -0.1, 0.02);
    EXPECT_NEAR(world.z, 0.0, 1e-3);
    const QPoint miss = pixelOf(0, 0.8);
    EXPECT_EQ(pick(window.get(), miss.x(), miss.y(), table, 2, &world), -1);
    // A window without a view picks nothing.
    threeDrawMulti_c bare(true);
    EXPECT_EQ(pick(&bare, p.x(), p.y(), table, 2, &world), -1);
}

TEST_F(ViewHooksTest, TheScanPointNearestThePointerIsPickedInScanCoordinates)
{
    ImageNode* scan = addScan({Vector(-0.5, 0.5, 0), Vector(0.5, 0.5, 0), Vector(0.5, -0.5, 0)});
    widget->grabFramebuffer();
    Vector point;
    RotVkNode* node = nullptr;
    // Three pixels off the point: found by one of the wider windows.
    const QPoint near = pixelOf(0.5, 0.5) + QPoint(3, 2);
    ASSERT_TRUE(window->pickScanPoint(near.x(), near.y(), point, node));
    EXPECT_EQ(node, scan);
    EXPECT_NEAR(point.x, 0.5, 1e-6);
    EXPECT_NEAR(point.y, 0.5, 1e-6);
    // Far from every point (more than the widest window): nothing.
    const QPoint far = pixelOf(-0.5, -0.5);
    EXPECT_FALSE(window->pickScanPoint(far.x(), far.y(), point, node));
    EXPECT_EQ(node, nullptr);
    // A hidden scan is not picked.
    scan->setVisible(false);
    EXPECT_FALSE(window->pickScanPoint(near.x(), near.y(), point, node));
}

TEST_F(ViewHooksTest, WithinAPixelAndAHalfAHitReplacesTheBestOnlyWhenNearerTheEye)
{
    // One pixel is 0.01 across; the pointer is on the pixel of (0.2, 0.2).
    // The eye is at z = 10 looking down: z = 1 is nearer than z = -1. The
    // second point of each scan lies half a pixel from the pointer, the
    // first a whole pixel.
    const QPoint p = pixelOf(0.2, 0.2);
    struct Case {
        double firstZ, secondZ, expectedX;
    };
    for (const Case& c : {Case{-1.0, 1.0, 0.205}, Case{1.0, -1.0, 0.21}}) {
        ImageNode* scan = addScan({Vector(0.21, 0.2, c.firstZ), Vector(0.205, 0.2, c.secondZ)});
        widget->grabFramebuffer();
        Vector point;
        RotVkNode* node = nullptr;
        ASSERT_TRUE(window->pickScanPoint(p.x(), p.y(), point, node));
        EXPECT_NEAR(point.x, c.expectedX, 1e-6) << c.firstZ;
        scan->setVisible(false);
    }
}

TEST_F(ViewHooksTest, PointOnObjectOrScanTakesObjectsWhenScanPointsAreHidden)
{
    ImageNode* scan = addScan({Vector(0.5, 0.5, 0)});
    SquareObject* square = addSquare(-0.5, -0.5, 0.2);
    widget->grabFramebuffer();
    RotVkNode* frame = nullptr;
    ThreeDEntity* object = nullptr;
    Vector point;
    const QPoint onScan = pixelOf(0.5, 0.5);
    ASSERT_TRUE(window->pickPointOnObjectOrScan(onScan.x(), onScan.y(), frame, object, false, point));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(frame, scan);
    EXPECT_NEAR(point.x, 0.5, 1e-6);

    frame = nullptr;
    const QPoint onSquare = pixelOf(-0.45, -0.55);
    ASSERT_TRUE(window->pickPointOnObjectOrScan(onSquare.x(), onSquare.y(), frame, object, true, point));
    EXPECT_EQ(object, square);
    EXPECT_EQ(frame, window->getRootNode());
    EXPECT_NEAR(point.x, -0.45, 0.02);
    EXPECT_NEAR(point.y, -0.55, 0.02);

    // Points hidden: a click over the scan point finds no object there.
    widget->setPointsShown(0);
    frame = nullptr;
    EXPECT_FALSE(window->pickPointOnObjectOrScan(onScan.x(), onScan.y(), frame, object, false, point));
    EXPECT_EQ(object, nullptr);
}

TEST_F(ViewHooksTest, MatrixCopiesAndTheScanNodeOfAnImage)
{
    ImageNode* scan = addScan({Vector(0.5, 0.5, 0)});
    const auto matrices = window->collectNodeViewMatrices();
    const int count = window->scanListEntryCount();
    ASSERT_EQ(matrices.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<double[]> copy = window->getViewMatrixCopy(i);
        ASSERT_NE(copy, nullptr);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(copy[k], matrices[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
    }
    EXPECT_EQ(window->getViewMatrixCopy(count), nullptr);
    EXPECT_EQ(window->getViewMatrixCopy(-1), nullptr);
    EXPECT_EQ(window->findScanNodeOfImage(scan->getImage()), scan);
    XYZImage stray;
    EXPECT_EQ(window->findScanNodeOfImage(&stray), nullptr);
    EXPECT_EQ(window->findScanNodeOfImage(nullptr), nullptr);
}

// The view's picture as it is now in its framebuffer (no paint runs).
QImage shownPicture(OglClass& view)
{
    view.makeCurrent();
    QImage image(side, side, QImage::Format_RGBA8888);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // GL rows run from the bottom.
    return image.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

// The window-pixel overlays drawn between two paints are read back under
// the xcb platform; under the offscreen platform they do not reach the
// picture read back (not yet understood), so these cases need xcb.
bool overlaysReachThePicture() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Whether any pixel within one of (x, y) differs from the other picture.
bool differsNear(const QImage& a, const QImage& b, int x, int y)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (a.pixel(x + dx, y + dy) != b.pixel(x + dx, y + dy))
                return true;
    return false;
}

TEST_F(ViewHooksTest, TheLassosRubberSegmentIsDrawnWithXorAndErasedByDrawingItAgain)
{
    if (!overlaysReachThePicture())
        GTEST_SKIP() << "overlays need the xcb platform";
    widget->getLassoPoints() = {Vector(50, 50, 0), Vector(150, 50, 0)};
    widget->paint();
    const QImage before = shownPicture(*widget);
    widget->setCurrentPointer(100, 150);
    widget->eraseLassoSegment(0, 0);
    EXPECT_TRUE(widget->isLassoSegmentDrawn());
    const QImage drawn = shownPicture(*widget);
    EXPECT_TRUE(differsNear(before, drawn, 125, 100));  // on the segment from the last vertex
    EXPECT_FALSE(differsNear(before, drawn, 60, 150));  // away from it
    // The pointer moves on: the old segment goes, the new one comes.
    widget->setPreviousPointer(100, 150);
    widget->setCurrentPointer(150, 180);
    widget->eraseLassoSegment(0, 0);
    const QImage moved = shownPicture(*widget);
    EXPECT_FALSE(differsNear(before, moved, 125, 100));
    EXPECT_TRUE(differsNear(before, moved, 150, 115));
    // A new picture has no segment on it.
    widget->paint();
    EXPECT_FALSE(widget->isLassoSegmentDrawn());
}

TEST_F(ViewHooksTest, TheRubberBandsVeeFollowsThePointerAndTheOutlineIsDrawnInBlue)
{
    if (!overlaysReachThePicture())
        GTEST_SKIP() << "overlays need the xcb platform";
    widget->getLassoPoints() = {Vector(50, 50, 0), Vector(150, 50, 0)};
    widget->paint();
    const QImage before = shownPicture(*widget);
    widget->drawRubberBand(100, 150);
    QImage drawn = shownPicture(*widget);
    EXPECT_TRUE(differsNear(before, drawn, 75, 100));   // first vertex's arm
    EXPECT_TRUE(differsNear(before, drawn, 125, 100));  // last vertex's arm
    widget->setPreviousPointer(100, 150);
    widget->drawRubberBand(100, 20);
    drawn = shownPicture(*widget);
    EXPECT_FALSE(differsNear(before, drawn, 75, 100));
    EXPECT_FALSE(differsNear(before, drawn, 125, 100));
    EXPECT_TRUE(differsNear(before, drawn, 75, 35));

    // The outline: plain blue edges, the closing one only when closed.
    widget->paint();
    widget->getLassoPoints() = {Vector(40, 40, 0), Vector(160, 40, 0), Vector(160, 160, 0)};
    lassoClosed = true;
    widget->drawLassoOutline(0, 0);
    EXPECT_FALSE(lassoClosed);
    const QImage outline = shownPicture(*widget);
    auto blueNear = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (outline.pixelColor(x + dx, y + dy) == QColor(0, 0, 255))
                    return true;
        return false;
    };
    EXPECT_TRUE(blueNear(100, 40));
    EXPECT_TRUE(blueNear(160, 100));
    EXPECT_TRUE(blueNear(100, 100));  // the closing edge
    widget->getLassoPoints().clear();
}

TEST_F(ViewHooksTest, LabelsAreDrawnInYellowBesideTheirPointUnlessBeyondTheFarPlane)
{
    if (!overlaysReachThePicture())
        GTEST_SKIP() << "overlays need the xcb platform";
    widget->paint();
    const QImage before = shownPicture(*widget);
    auto yellowPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 80; y < 110; ++y)
            for (int x = 100; x < 170; ++x)
                n += image.pixelColor(x, y) == QColor(255, 255, 0) ? 1 : 0;
        return n;
    };
    ASSERT_EQ(yellowPixels(before), 0);
    // Beyond the far plane (the box reaches 1000 units from the eye).
    window->drawLabel(0.0, 0.0, -5000.0, "far");
    widget->showDrawnOverlay();
    EXPECT_EQ(yellowPixels(shownPicture(*widget)), 0);
    window->drawLabel(0.0, 0.0, 0.0, "Label");
    widget->showDrawnOverlay();
    const QImage labelled = shownPicture(*widget);
    EXPECT_GT(yellowPixels(labelled), 10);
    // Nothing left of the point: the text starts 3 pixels to its right.
    for (int y = 80; y < 110; ++y)
        for (int x = 60; x < 100; ++x)
            EXPECT_NE(labelled.pixelColor(x, y), QColor(255, 255, 0)) << x << "," << y;
}

TEST_F(ViewHooksTest, TheLinksPictureIsDrawnThroughTheLinksCameraOnBlack)
{
    addSquare(0.0, 0.0, 0.2);
    widget->grabFramebuffer();
    // The link's camera: the view's rotation, the eye moved 0.5 along x.
    double rotation[16], translation[16];
    widget->getViewRotation(rotation);
    widget->getViewTranslation(translation);
    translation[12] -= 0.5;
    widget->setLinkRotation(rotation);
    widget->setLinkTranslation(translation);
    widget->makeCurrent();
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject target(side, side, format);
    ASSERT_TRUE(target.bind());
    widget->renderForLink(false);
    QImage linked = target.toImage().convertToFormat(QImage::Format_RGB32);
    target.release();
    auto drawnAt = [&](const QImage& image, double x, double y) {
        const QPoint p = pixelOf(x, y);
        return image.pixelColor(p) != QColor(0, 0, 0);
    };
    EXPECT_FALSE(drawnAt(linked, 0.9, 0.9));  // black background
    EXPECT_TRUE(drawnAt(linked, -0.5, 0.0));  // the square, seen from 0.5 to the right
    EXPECT_FALSE(drawnAt(linked, 0.0, 0.1));
    // The fixed view keeps the view's own camera.
    ASSERT_TRUE(target.bind());
    widget->renderForLink(true);
    linked = target.toImage().convertToFormat(QImage::Format_RGB32);
    target.release();
    EXPECT_TRUE(drawnAt(linked, 0.0, 0.1));
    EXPECT_FALSE(drawnAt(linked, -0.5, 0.0));
}

TEST_F(ViewHooksTest, AnObjectsAxesAreTheWorldsInTheFrameItIsPlacedIn)
{
    SquareObject* square = addSquare(0.0, 0.0, 0.1);
    Vector z, y, x;
    EXPECT_EQ(window->getObjectAxes(square, z, y, x), 1);
    EXPECT_NEAR(z.z, 1.0, 1e-12);
    EXPECT_NEAR(y.y, 1.0, 1e-12);
    EXPECT_NEAR(x.x, 1.0, 1e-12);
}

TEST_F(ViewHooksTest, TheFramesLaterGeometryIsStoredInTheModelsLayout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget background;
    background.resize(800, 600);
    background.show();
    auto owned = std::make_unique<threeDrawMulti_c>(true);
    threeDrawMulti_c* model = owned.get();
    const std::string modelFile = dir.path().toStdString() + "/site.sat";
    model->setFileName(modelFile);
    auto* frame = new ThreeDrawFrame(&background, std::move(owned), "site.sat", side, side);
    WorkspaceSettings settings;
    model->setWindowGeometry(300, 250, &settings);
    frame->getFrame()->setBorder(320, 260, true, 10, 20);
    WindowLayout stored;
    ASSERT_TRUE(stored.load(layoutFileName(modelFile)));
    EXPECT_EQ(stored.sizeX3D, 320);
    EXPECT_EQ(stored.sizeY3D, 260);
    delete frame;
    setActiveThreeDrawWindow(nullptr);
}

}  // namespace
