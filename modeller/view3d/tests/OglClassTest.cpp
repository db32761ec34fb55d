// The 3D window's GL widget on a model window, under the test run's X
// display: the picture is read back and its pixels checked.

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/ImageNode.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawFrame.h"
#include "scan/images/XYZImage.h"

#include <GL/gl.h>
#include <sys/resource.h>

#include <QApplication>
#include <QImage>
#include <QPointer>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

// An object that draws its display list in its placement, as every object
// does once its list exists.
class ListObject : public Global3DEntity {
public:
    ListObject(RotVkNode* node) : Global3DEntity(nullptr, node, 1) {}
    ThreeDEntity* copy(RotVkNode*, ThreeDEntity*, int) override { return nullptr; }
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    std::string getKeyword() const override { return {}; }
    // As every object: a highlight redraw skips the others, a clearing one
    // clears the flag.
    void draw() override
    {
        threeDrawClass_c* w = getGraphParent();
        if (w && w->isHighlightOnlyRedraw() && !isHighlighted())
            return;
        if (w && w->isClearHighlights())
            setHighlighted(0);
        ++draws;
        drawGeometry(0);
    }
    int draws = 0;
};

// A filled square of side 2 * half about the origin in the z = 0 plane.
int squareList(float red, float green, float blue, double half)
{
    const GLuint id = glGenLists(1);
    glNewList(id, GL_COMPILE);
    glDisable(GL_LIGHTING);
    glColor3f(red, green, blue);
    glBegin(GL_QUADS);
    glVertex3d(-half, -half, 0);
    glVertex3d(half, -half, 0);
    glVertex3d(half, half, 0);
    glVertex3d(-half, half, 0);
    glEnd();
    glEndList();
    return static_cast<int>(id);
}

constexpr int side = 200;
// The view's clear colour (0, 0.4, 0.6).
const QColor clearColour(0, 102, 153);

// What a view shows and reads back of its GL state, for comparing views.
struct ViewReading {
    QImage picture;
    GLboolean blend = GL_FALSE, depthTest = GL_FALSE, vertexArray = GL_FALSE;
    GLfloat colour[4] = {}, lineWidth = 0, pointSize = 0;
    int storedSubDraw = 0, flightMode = 0, pointsShown = 0;
};

class OglClassTest : public ModelTreeTest {
public:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        ASSERT_NE(testApplication(), nullptr);
        window = std::make_unique<threeDrawMulti_c>(true);
        widget = std::make_unique<OglClass>(window.get());
        window->setOglClass(widget.get());
        widget->resize(side, side);
        // Looking down z at the origin: the widget shows x and y in [-1, 1].
        // Orthographic, looking down z at the origin: the widget shows x and
        // y in [-1, 1]. The view centre's cross and its line to the origin
        // stay clear of the pixels the tests read.
        window->setPerspective(false);
        window->setViewCentre(Vector(5, -5, 0));
        window->setEyePosition(0, 0, 10);
        window->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
        widget->setViewDistance(1.0 / std::tan(widget->getFieldOfView() * std::numbers::pi / 360.0));
        widget->show();
        if (!widget->isValid() && (widget->grabFramebuffer(), !widget->isValid()))
            GTEST_SKIP() << "no GL context";
    }
    void TearDown() override
    {
        if (widget) {
            widget->makeCurrent();
            for (int id : lists)
                glDeleteLists(static_cast<GLuint>(id), 1);
            widget->doneCurrent();
        }
        if (window)
            window->setOglClass(nullptr);
        widget.reset();
        window.reset();
        ModelTreeTest::TearDown();
    }
    // Pixel of world (x, y) in the picture.
    static QColor at(const QImage& image, double x, double y)
    {
        const int px = static_cast<int>(std::lround((x + 1.0) / 2.0 * side));
        const int py = static_cast<int>(std::lround((1.0 - y) / 2.0 * side));
        return image.pixelColor(std::clamp(px, 0, side - 1), std::clamp(py, 0, side - 1));
    }
    // Whether a pixel within one of world (x, y) is of the colour.
    static bool near(const QImage& image, double x, double y, QColor colour)
    {
        for (double dx : {-0.01, 0.0, 0.01})
            for (double dy : {-0.01, 0.0, 0.01})
                if (at(image, x + dx, y + dy) == colour)
                    return true;
        return false;
    }
    ListObject* addSquare(RotVkNode* node, float r, float g, float b, double half)
    {
        widget->makeCurrent();
        const int id = squareList(r, g, b, half);
        widget->doneCurrent();
        lists.push_back(id);
        auto* object = new ListObject(node);
        object->setFacetListId(id);
        node->getObjectList().addTail(object);
        return object;
    }

    // A model window on the workspace, its view framed as the fixture's
    // widget is: the square of side 2 about the origin fills it.
    ThreeDrawFrame* openModelWindow(QWidget& workspace, threeDrawMulti_c*& model) const
    {
        auto owned = std::make_unique<threeDrawMulti_c>(true);
        model = owned.get();
        auto* frame = new ThreeDrawFrame(&workspace, std::move(owned), "site.sat", side, side);
        OglClass* gl = frame->getOglClass();
        gl->resize(side, side);
        model->setPerspective(false);
        model->setViewCentre(Vector(5, -5, 0));
        model->setEyePosition(0, 0, 10);
        model->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
        gl->setViewDistance(widget->getViewDistance());
        return frame;
    }

    // What the model window's view showed and read back before it closed.
    ViewReading readAndCloseModelWindow(QWidget& workspace, QPointer<OglClass>& view) const;

    std::unique_ptr<threeDrawMulti_c> window;
    std::unique_ptr<OglClass> widget;
    std::vector<int> lists;
};

TEST_F(OglClassTest, ObjectsAreDrawnInTheirNodesFrames)
{
    RotVkNode* viewpoint = addViewpoint(*window, "Station");
    viewpoint->setTransform(Vector(), Vector(0.5, 0.5, 0));
    viewpoint->refreshMatrices();
    addSquare(viewpoint, 1, 0, 0, 0.2);
    addSquare(window->getRootNode(), 0, 0, 1, 0.1);
    const QImage image = widget->grabFramebuffer();
    EXPECT_EQ(at(image, 0.5, 0.5), QColor(Qt::red));
    EXPECT_EQ(at(image, 0.0, 0.0), QColor(Qt::blue));
    EXPECT_EQ(at(image, -0.5, -0.5), clearColour);
    EXPECT_EQ(at(image, 0.5, 0.1), clearColour);  // below the moved square
}

TEST_F(OglClassTest, TheEyeAndTheViewDistanceFrameThePicture)
{
    addSquare(window->getRootNode(), 0, 1, 0, 0.1);
    // The eye moved right: the square is seen left of the centre.
    widget->setEyePosition(0.5, 0, 10);
    QImage image = widget->grabFramebuffer();
    EXPECT_EQ(at(image, -0.5, 0.0), QColor(Qt::green));
    EXPECT_EQ(at(image, 0.0, 0.0), clearColour);
    // Twice the distance shows twice as much: the square looks half as large.
    widget->setEyePosition(0, 0, 10);
    widget->setViewDistance(2 * widget->getViewDistance());
    image = widget->grabFramebuffer();
    EXPECT_EQ(at(image, 0.0, 0.0), QColor(Qt::green));
    EXPECT_EQ(at(image, 0.04, 0.0), QColor(Qt::green));
    EXPECT_EQ(at(image, 0.08, 0.0), clearColour);
    // Bad values are ignored.
    widget->setViewDistance(-1);
    widget->setViewpoint(Vector(0, 0, -1), Vector(0, 0, 1));
    EXPECT_EQ(window->getViewUp().y, 1.0);
    EXPECT_GT(widget->getViewDistance(), 0.0);
}

TEST_F(OglClassTest, NodeAxesAndTheWindowsViewMatrices)
{
    window->setNodeAxesShown(true);
    QImage image = widget->grabFramebuffer();
    EXPECT_TRUE(near(image, 0.25, 0.0, Qt::red));     // +x
    EXPECT_TRUE(near(image, 0.0, 0.25, Qt::green));   // +y
    EXPECT_TRUE(near(image, -0.25, 0.0, Qt::white));  // -x, not highlighted
    // The view translation moves the whole model.
    double* t = window->getViewTranslation();
    t[12] = -0.5;
    image = widget->grabFramebuffer();
    EXPECT_TRUE(near(image, -0.25, 0.0, Qt::red));
    t[12] = 0.0;
}

TEST_F(OglClassTest, TheWindowsRepaintReachesTheWidgetAndHighlightsAreCleared)
{
    ListObject* object = addSquare(window->getRootNode(), 1, 1, 0, 0.1);
    widget->grabFramebuffer();
    const int requests = widget->getRedrawRequests();
    window->repaint();
    EXPECT_EQ(widget->getRedrawRequests(), requests + 1);
    ListObject* other = addSquare(window->getRootNode(), 0, 1, 0, 0.05);
    object->setHighlighted(1);
    const int draws = object->draws;
    const int otherDraws = other->draws;
    window->redrawHighlighted();
    EXPECT_TRUE(object->isHighlighted());
    EXPECT_EQ(object->draws, draws + 1);
    EXPECT_EQ(other->draws, otherDraws);  // only the highlighted one
    window->clearHighlights();
    EXPECT_FALSE(object->isHighlighted());
    EXPECT_EQ(object->draws, draws + 2);
    EXPECT_FALSE(window->isHighlightOnlyRedraw());
    EXPECT_FALSE(window->isClearHighlights());
    EXPECT_FALSE(widget->isHighlightOnlyRedraw());
    EXPECT_FALSE(widget->isClearHighlights());
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OGL_TEST_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OGL_TEST_UNDER_SANITIZER 1
#endif
#endif

// A software renderer takes each frame's scene memory from the heap and
// frees it when the frame is drawn. The view keeps that memory between
// frames: a redraw of a large grid faults in almost no fresh pages, where
// each frame faulted in all of its scene memory again before.
TEST_F(OglClassTest, ARedrawOfManyPointsOnASoftwareRendererReusesItsMemory)
{
    widget->makeCurrent();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool software = renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr;
    widget->doneCurrent();
    if (!software)
        GTEST_SKIP() << "not on llvmpipe";
#ifdef OGL_TEST_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap: the view's heap setting does not reach it";
#endif
    constexpr int columns = 2000, rows = 1000;
    auto* node = new ImageNode(window.get(), addViewpoint(*window, "Station"), "ImageNode");
    auto* grid = new XYZImage;
    ASSERT_TRUE(grid->allocateGrid(columns, rows, false, false, true));
    float* p = grid->getPointArray();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c, p += 3) {
            p[0] = 1.6f * float(c) / columns - 0.8f;
            p[1] = 1.6f * float(r) / rows - 0.8f;
            p[2] = 0.0f;
        }
    node->adoptImage(grid);
    // The first frames upload the points and size the heap.
    widget->grabFramebuffer();
    widget->redraw();
    widget->grabFramebuffer();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    widget->redraw();
    const QImage image = widget->grabFramebuffer();
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(at(image, 0.5, 0.5), QColor(Qt::cyan));
    // A frame's scene memory is some megabytes here: thousands of pages.
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 300) << "pages faulted in in one frame";
}

TEST_F(OglClassTest, AModelWindowOnTheWorkspaceShowsItsModelAndBecomesActive)
{
    QWidget background;
    background.resize(800, 600);
    background.show();
    threeDrawMulti_c* model = nullptr;
    ThreeDrawFrame* frame = openModelWindow(background, model);
    EXPECT_EQ(activeThreeDrawWindow(), model);
    EXPECT_EQ(frameOfWindow(model), frame);
    EXPECT_EQ(frame->getFrame()->parentWidget(), &background);
    OglClass* gl = frame->getOglClass();
    gl->grabFramebuffer();  // the widget's context exists from its first paint
    ASSERT_TRUE(gl->isValid());
    gl->makeCurrent();
    const int id = squareList(0, 1, 1, 0.3);
    gl->doneCurrent();
    auto* object = new ListObject(model->getRootNode());
    object->setFacetListId(id);
    model->getRootNode()->getObjectList().addTail(object);
    const QImage image = gl->grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::cyan));
    EXPECT_EQ(image.pixelColor(2, 2), clearColour);

    setActiveThreeDrawWindow(window.get());
    frame->activate();
    EXPECT_EQ(activeThreeDrawWindow(), model);
    gl->makeCurrent();
    glDeleteLists(static_cast<GLuint>(id), 1);
    gl->doneCurrent();
    delete frame;
    EXPECT_EQ(activeThreeDrawWindow(), nullptr);
    EXPECT_EQ(frameOfWindow(model), nullptr);
}

// A model window with a cyan square on the workspace, read, then closed
// with its view's GL state and settings changed as a window's drawing and
// tools may leave them.
ViewReading OglClassTest::readAndCloseModelWindow(QWidget& workspace, QPointer<OglClass>& view) const
{
    threeDrawMulti_c* model = nullptr;
    ThreeDrawFrame* frame = openModelWindow(workspace, model);
    OglClass* gl = frame->getOglClass();
    view = gl;
    gl->grabFramebuffer();
    ViewReading reading;
    reading.storedSubDraw = gl->getStoredSubDraw();
    reading.flightMode = gl->getFlightMode();
    reading.pointsShown = gl->getPointsShown();
    gl->makeCurrent();
    reading.blend = glIsEnabled(GL_BLEND);
    reading.depthTest = glIsEnabled(GL_DEPTH_TEST);
    reading.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    glGetFloatv(GL_CURRENT_COLOR, reading.colour);
    glGetFloatv(GL_LINE_WIDTH, &reading.lineWidth);
    glGetFloatv(GL_POINT_SIZE, &reading.pointSize);
    const int id = squareList(0, 1, 1, 0.3);
    gl->doneCurrent();
    auto* object = new ListObject(model->getRootNode());
    object->setFacetListId(id);
    model->getRootNode()->getObjectList().addTail(object);
    reading.picture = gl->grabFramebuffer();
    gl->makeCurrent();
    glDeleteLists(static_cast<GLuint>(id), 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 0, 0, 0.5f);
    glLineWidth(4);
    glPointSize(7);
    glEnableClientState(GL_VERTEX_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glScaled(3, 3, 3);
    glMatrixMode(GL_MODELVIEW);
    glTranslated(0.5, 0, 0);
    gl->doneCurrent();
    gl->setFlightMode(1);
    gl->setStoredSubDraw(9);
    gl->setPointsShown(0);
    delete frame;
    return reading;
}

void expectSameView(const ViewReading& second, const ViewReading& first)
{
    EXPECT_EQ(first.picture.pixelColor(side / 2, side / 2), QColor(Qt::cyan));
    EXPECT_EQ(second.picture, first.picture);
    EXPECT_EQ(second.blend, first.blend);
    EXPECT_EQ(second.depthTest, first.depthTest);
    EXPECT_EQ(second.vertexArray, first.vertexArray);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(second.colour[i], first.colour[i]) << i;
    EXPECT_EQ(second.lineWidth, first.lineWidth);
    EXPECT_EQ(second.pointSize, first.pointSize);
    EXPECT_EQ(second.storedSubDraw, first.storedSubDraw);
    EXPECT_EQ(second.flightMode, first.flightMode);
    EXPECT_EQ(second.pointsShown, first.pointsShown);
}

TEST_F(OglClassTest, AClosedModelWindowsViewServesTheNextWindowOnItsWorkspaceAsANewViewWould)
{
    QWidget background;
    background.resize(800, 600);
    background.show();
    QPointer<OglClass> firstView, secondView;
    const ViewReading first = readAndCloseModelWindow(background, firstView);
    // The closed window's view waits for the next window where the
    // application shares its contexts, and goes otherwise.
    const bool shared = QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
    EXPECT_EQ(!firstView.isNull(), shared);
    const OglClass* kept = firstView.data();
    const ViewReading second = readAndCloseModelWindow(background, secondView);
    if (shared) {
        EXPECT_EQ(secondView.data(), kept);
    }
    expectSameView(second, first);
}

TEST_F(OglClassTest, AViewPreparedOnTheWorkspaceServesItsFirstWindowAsANewViewWould)
{
    QWidget background, other;
    for (QWidget* workspace : {&background, &other}) {
        workspace->resize(800, 600);
        workspace->show();
    }
    OglClass::prepareFor(&background);
    const bool shared = QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
    EXPECT_EQ(OglClass::isViewWaitingOn(&background), shared);
    EXPECT_FALSE(OglClass::isViewWaitingOn(&other));
    const QPointer<OglClass> prepared = background.findChild<OglClass*>();
    EXPECT_EQ(!prepared.isNull(), shared);
    if (shared) {
        EXPECT_TRUE(prepared->isHidden());
        EXPECT_TRUE(prepared->isValid());
        // One view waits: preparing again makes no second.
        OglClass::prepareFor(&background);
        EXPECT_EQ(background.findChildren<OglClass*>().size(), 1);
    }
    QPointer<OglClass> firstView, newView;
    const ViewReading first = readAndCloseModelWindow(background, firstView);
    if (shared) {
        EXPECT_EQ(firstView.data(), prepared.data());
    }
    // No view waits on the other workspace: its window's view is a new one.
    ASSERT_FALSE(OglClass::isViewWaitingOn(&other));
    const ViewReading fresh = readAndCloseModelWindow(other, newView);
    expectSameView(first, fresh);
}

}  // namespace
