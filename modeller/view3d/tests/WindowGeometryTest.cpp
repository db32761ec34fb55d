// The window's own geometry: shifting the model, stepping along a run, a
// plane's extent along an axis, the pulsing object colour and the scan pick
// over converted scans' display grids.
#include "modeller/entities/tests/window/CloudFixture.h"
#include "modeller/view3d/ModelWindow.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/WindowCommands.h"

#include <QGuiApplication>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Puts nodes, planes, run pieces or scans into a model window, calls its geometry methods and
// compares the results with numbers that can be worked out by hand. Projection and scan picking
// use a view that has a size but is never shown, so they need no GL context. The tests that read
// colours, point size or line segments back from GL show a widget and skip where there is no
// display or context. The window holds a raw pointer to its view, so the fixture clears that
// pointer before the view goes.
constexpr double pi = 3.14159265358979323846;

// Adds a view of 200 by 200 pixels to the CloudTest window. Take care with the names: gl is this
// widget, while view, which comes from the base fixture, is a node of the model tree.
class WindowGeometryTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // The model windows' annotation points, as the program's start-up has them.
        installModelAnnotationHooks();
        gl = std::make_unique<OglClass>(window);
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        window->setPerspective(true);
    }
    void TearDown() override
    {
        // The window outlives the widget made here, so it has to forget the pointer before gl is
        // reset.
        window->setOglClass(nullptr);
        gl.reset();
        CloudTest::TearDown();
    }
    // The result takes in the turns and shifts of the parent nodes too, which the test with a
    // turned root relies on.
    Vector world(const RotVkNode* node, const Vector& p) const
    {
        Vector out;
        node->localToWorld(out, p.x, p.y, p.z, 0, 0);
        return out;
    }
    static void expectNear(const Vector& a, const Vector& b, double tolerance)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
    std::unique_ptr<OglClass> gl;
};

TEST_F(WindowGeometryTest, AShiftMovesTheModelButNotThePicture)
{
    // With the node turned by 90 degrees about z, a shift applied along the node's own axes
    // instead of the world's would give different positions and fail.
    view->setTransform(Vector(0, 0, pi / 2), Vector(1, 2, 3));
    view->refreshMatrices();
    window->setEyePosition(0, -20, 5);
    window->setViewpoint(Vector(0, 1, 0), Vector(0, 0, 1));
    const std::vector<Vector> points = {Vector(0.5, 0.2, 0.1), Vector(-1, 2, 0.5), Vector(0, 0, 0)};
    std::vector<Vector> worldBefore, screenBefore;
    for (const Vector& p : points) {
        worldBefore.push_back(world(view, p));
        // World and screen positions are recorded before the shift; afterwards the first must
        // differ by exactly the shift and the second must not change.
        screenBefore.push_back(window->projectToScreen(worldBefore.back()));
    }
    // The counter may already have run, so the check is on the difference: one shift asks for one
    // repaint.
    const int repaints = window->getRepaintCount();
    const Vector shift(10, 20, 30);
    window->shiftModel(shift);

    EXPECT_EQ(window->getRepaintCount(), repaints + 1);
    RotVkNode* root = window->getRootNode();
    expectNear(root->getRotation(), Vector(), 1e-12);
    expectNear(root->getTranslation(), Vector(), 1e-12);
    // The eye moves with the model: (0, -20, 5) less (10, 20, 30) is (-10, -40, -25). That is what
    // keeps the picture still.
    expectNear(window->getEyePosition(), Vector(-10, -40, -25), 1e-9);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const Vector after = world(view, points[i]);
        expectNear(after, worldBefore[i] - shift, 1e-9);
        const Vector screen = window->projectToScreen(after);
        EXPECT_NEAR(screen.x, screenBefore[i].x, 1e-6);
        EXPECT_NEAR(screen.y, screenBefore[i].y, 1e-6);
        EXPECT_NEAR(screen.z, screenBefore[i].z, 1e-9);
    }
    // The view node keeps its rotation; its matrices agree with its vectors.
    expectNear(view->getRotation(), Vector(0, 0, pi / 2), 1e-9);
    expectNear(view->getTranslation(), Vector(1, 2, 3) - shift, 1e-9);
}

TEST_F(WindowGeometryTest, AShiftFoldsATurnedRootIntoItsChildren)
{
    RotVkNode* root = window->getRootNode();
    root->setTransform(Vector(pi / 2, 0, 0), Vector(0, 0, 4));
    root->refreshMatrices();
    view->setTransform(Vector(0, 0, 0), Vector(1, 0, 0));
    view->refreshMatrices();
    // Worked through: the view node's shift takes (0, 1, 0) to (1, 1, 0), the root's quarter turn
    // about x takes that to (1, 0, 1), and its shift of 4 gives (1, 0, 5).
    const Vector p(0, 1, 0);
    const Vector before = world(view, p);
    expectNear(before, Vector(1, 0, 5), 1e-9);
    window->shiftModel(Vector(0, 0, 4));
    expectNear(root->getTranslation(), Vector(), 1e-12);
    expectNear(root->getRotation(), Vector(), 1e-12);
    // The children hold the root's turn now; the shift took the 4 off.
    expectNear(world(view, p), Vector(1, 0, 1), 1e-9);
    // The root is left without a turn, so its quarter turn about x has to reappear in the child,
    // which had none.
    expectNear(view->getRotation(), Vector(pi / 2, 0, 0), 1e-9);
}

TEST_F(WindowGeometryTest, APlanesExtentAlongAnAxisAndItsVertexCentroid)
{
    const SPAposition corners[4] = {SPAposition(1, 0, 0), SPAposition(3, 0, 0), SPAposition(3, 2, 0),
                                    SPAposition(1, 2, 0)};
    auto* plane = new PlaneObject(makePolygonSheet(corners, 4), view, ArPLANE);
    view->getObjectList().addTail(plane);
    // Bounds that were merely widened would stay at -99 and 99, so these values show that the call
    // sets both anew.
    double minimum = -99, maximum = 99;
    const Vector centroid =
        threeDrawClass_c::planeVertexExtent(plane, Vector(2, 0, 0), Vector(1, 0, 0), minimum, maximum, nullptr);
    // The corners run from 1 to 3 in x and from 0 to 2 in y, so their mean is (2, 1, 0). Measured
    // along x from the origin at x = 2, they reach from -1 to 1.
    expectNear(centroid, Vector(2, 1, 0), 1e-9);
    EXPECT_NEAR(minimum, -1, 1e-9);
    EXPECT_NEAR(maximum, 1, 1e-9);
    // Along a diagonal from the origin: 1/sqrt2 at (1, 0) up to 5/sqrt2 at (3, 2).
    const Vector diagonal(1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0);
    threeDrawClass_c::planeVertexExtent(plane, Vector(), diagonal, minimum, maximum, nullptr);
    EXPECT_NEAR(minimum, 1 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(maximum, 5 / std::sqrt(2.0), 1e-9);
    // Under a transform the vertices move with it.
    const SPAtransf up = translate_transf(SPAvector(0, 0, 5));
    // The sheet is flat in z, so along the z axis both bounds fall together at the lifted height
    // of 5, and the centroid is lifted by the same amount.
    const Vector moved =
        threeDrawClass_c::planeVertexExtent(plane, Vector(), Vector(0, 0, 1), minimum, maximum, &up);
    expectNear(moved, Vector(2, 1, 5), 1e-9);
    EXPECT_NEAR(minimum, 5, 1e-9);
    EXPECT_NEAR(maximum, 5, 1e-9);
}

TEST_F(WindowGeometryTest, APlaneWithoutVerticesAnswersTheOriginAndLeavesTheBounds)
{
    // The plane has no body and so no vertices. The origin passed in comes back exactly, hence the
    // tolerance of 0, and the bounds keep the values they had. A null plane is answered in the
    // same way.
    auto* plane = new PlaneObject(nullptr, view, ArPLANE);
    view->getObjectList().addTail(plane);
    double minimum = -7, maximum = 7;
    const Vector origin(1, 2, 3);
    expectNear(threeDrawClass_c::planeVertexExtent(plane, origin, Vector(1, 0, 0), minimum, maximum, nullptr),
               origin, 0);
    EXPECT_EQ(minimum, -7);
    EXPECT_EQ(maximum, 7);
    expectNear(threeDrawClass_c::planeVertexExtent(nullptr, origin, Vector(1, 0, 0), minimum, maximum, nullptr),
               origin, 0);
}

TEST_F(WindowGeometryTest, AnnotationPointsOfAModelWindowTakeFreeNamesOnly)
{
    WindowCommandHooks& hooks = windowCommandHooks();
    // The hooks are function pointers that installModelAnnotationHooks fills in, so they are
    // checked before the first call.
    ASSERT_NE(hooks.isAnnotationNameFree, nullptr);
    ASSERT_NE(hooks.addAnnotationPoint, nullptr);
    EXPECT_TRUE(hooks.isAnnotationNameFree(window, "pt0"));
    EXPECT_FALSE(hooks.isAnnotationNameFree(window, ""));
    EXPECT_TRUE(hooks.addAnnotationPoint(window, "pt0", Vector(1, 2, 3), Vector(0, 0, 1)));
    EXPECT_FALSE(hooks.isAnnotationNameFree(window, "pt0"));
    EXPECT_TRUE(hooks.isAnnotationNameFree(window, "pt1"));
    // A name already taken is refused, and the store is left as it was: the count below stays 1
    // and the point keeps its first position.
    EXPECT_FALSE(hooks.addAnnotationPoint(window, "pt0", Vector(4, 5, 6), Vector(0, 0, 1)));
    AnnotationStore* store = window->getAnnotationStore();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->count(), 1u);
    Annotation* point = store->firstAnnotation();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->label, "pt0");
    EXPECT_EQ(point->type, AnnotationLabelled);
    expectNear(point->end1.point, Vector(1, 2, 3), 0);
    // The second end is the point moved by the direction passed in: (1, 2, 3) and (0, 0, 1) give
    // (1, 2, 4).
    expectNear(point->end2.point, Vector(1, 2, 4), 0);
    // A single-scan window has no annotation store.
    threeDrawSingle_c single;
    // Without a store no name is free, not even an unused one, and adding a point fails instead of
    // creating a store.
    EXPECT_FALSE(hooks.isAnnotationNameFree(&single, "pt1"));
    EXPECT_FALSE(hooks.addAnnotationPoint(&single, "pt1", Vector(), Vector(0, 0, 1)));
}

// Builds runs for stepAlongRun: a group below the view node and pieces that are linked end to end
// through their connectors.
class RunSteps : public WindowGeometryTest {
protected:
    void SetUp() override
    {
        WindowGeometryTest::SetUp();
        group = new GenericGroupObjectL(view, nullptr, 0, ArCOMPOSITE_GROUP, "Run", GbGROUP);
        view->getObjectList().addTail(group);
    }
    // A piece of run with two ends (connectors 0 and 1).
    PlainObject* piece(const char* name, bool member = true)
    {
        BODY* b = makeCube();
        // The last argument is the number of the end: end 0 at the origin facing -x, end 1 at x =
        // 1 facing +x. join uses the same numbers to choose which ends meet.
        addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        addConnector(b, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
        auto* o = new PlainObject(b, view);
        o->setName(name);
        // A member is entered on both sides, with the group as its parent and itself among the
        // group's children. Any other piece goes into the node's own list.
        if (member) {
            o->setParentEntity(group);
            group->getChildren().addTail(o);
        } else {
            view->getObjectList().addTail(o);
        }
        return o;
    }
    static void join(PlainObject* a, int ea, PlainObject* b, int eb)
    {
        // The connectors are linked without moving the bodies. All pieces lie in the same place,
        // so a step can be found through the links but not from positions.
        api_connect_attribs(a->getConnector(0, ea), b->getConnector(0, eb));
    }
    GenericGroupObjectL* group = nullptr;
};

TEST_F(RunSteps, TheStepTakesTheFirstEndUnlessItLeadsBack)
{
    PlainObject* a = piece("A");
    PlainObject* b = piece("B");
    PlainObject* c = piece("C");
    PlainObject* loose = piece("Loose");
    // This makes the chain A, B, C, with end 0 of A and end 1 of C free and Loose joined to
    // nothing.
    join(a, 1, b, 0);
    join(b, 1, c, 0);
    // End 0 is tried first, and end 1 just when end 0 leads back to the previous object. From B,
    // coming from A, end 0 leads back and the step goes to C. From A, coming from C, end 0 is free
    // and nothing is added, although end 1 leads to B.
    struct Case {
        const char* what;
        Global3DEntity* previous;
        Global3DEntity* object;
        Global3DEntity* expected;
    } cases[] = {
        {"first end", nullptr, b, a},
        {"first end leads back: the other end", a, b, c},
        {"other end leads back too", c, c, b},
        {"first end joined to nothing", c, a, nullptr},
        {"no ends joined", nullptr, loose, nullptr},
        {"first end back, other end free", b, c, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The list starts with an unrelated object, which shows that a step is appended and that a
        // failed step leaves the earlier entries alone.
        std::vector<Global3DEntity*> list{loose};
        threeDrawClass_c::stepAlongRun(list, k.previous, k.object, group);
        if (k.expected == nullptr) {
            EXPECT_EQ(list, std::vector<Global3DEntity*>{loose});
        } else {
            EXPECT_EQ(list, (std::vector<Global3DEntity*>{loose, k.expected}));
        }
    }
    std::vector<Global3DEntity*> list;
    // Without an owner or without an object there is no step, and the list stays empty.
    threeDrawClass_c::stepAlongRun(list, nullptr, b, nullptr);
    threeDrawClass_c::stepAlongRun(list, nullptr, nullptr, group);
    EXPECT_TRUE(list.empty());
}

TEST_F(RunSteps, AnObjectOutsideTheOwnerIsNoStep)
{
    PlainObject* a = piece("A");
    PlainObject* outside = piece("Outside", false);
    // The neighbour at A's first end is in the node's list and not among the group's children, so
    // with the group as owner nothing is added.
    join(a, 0, outside, 1);
    std::vector<Global3DEntity*> list;
    threeDrawClass_c::stepAlongRun(list, nullptr, a, group);
    EXPECT_TRUE(list.empty());
    // The node's objects as owner find it.
    threeDrawClass_c::stepAlongRun(list, nullptr, a, outside);
    EXPECT_EQ(list, std::vector<Global3DEntity*>{outside});
}

TEST(SelectionPulse, EachComponentSwingsBetweenItsBoundsAndTurns)
{
    application();
    threeDrawMulti_c window(true);
    window.objectColour[0] = 0.5f;
    window.objectColour[1] = 0.5f;
    window.objectColour[2] = 0.875f;
    window.shadingSteps[0] = 0.125f;
    window.shadingSteps[1] = 0.25f;
    window.shadingSteps[2] = 0.25f;
    window.resetSelectionPulse();
    // This is a reference into the window, so it shows the state after every later advance without
    // being fetched again.
    const auto& pulse = window.getSelectionPulse();
    EXPECT_FLOAT_EQ(pulse.colour[0], 0.5f);
    EXPECT_FLOAT_EQ(pulse.colour[3], 0.5f);
    EXPECT_TRUE(pulse.down[0]);
    EXPECT_FALSE(pulse.down[1]);
    EXPECT_TRUE(pulse.down[2]);
    // Bounds: red and green 0.2 to 0.8, blue 0.575 to 1 (not 1.175).
    struct Step {
        // The bounds lie 0.3 to either side of the base colour and are cut off at 1. A step that
        // would pass a bound stops on it and turns, and the rest of the step is dropped. Red goes
        // 0.5, 0.375, 0.25, then 0.2 instead of 0.125, and climbs from there to 0.325.
        float r, g, b;
        bool rDown, gDown, bDown;
    } steps[] = {
        {0.375f, 0.75f, 0.625f, true, false, true},
        {0.25f, 0.8f, 0.575f, true, true, false},
        {0.2f, 0.55f, 0.825f, false, true, false},
        {0.325f, 0.3f, 1.0f, false, true, true},
        {0.45f, 0.2f, 0.75f, false, false, true},
    };
    for (const Step& s : steps) {
        window.advanceSelectionPulse();
        EXPECT_NEAR(pulse.colour[0], s.r, 1e-6);
        EXPECT_NEAR(pulse.colour[1], s.g, 1e-6);
        EXPECT_NEAR(pulse.colour[2], s.b, 1e-6);
        EXPECT_EQ(pulse.down[0], s.rDown);
        EXPECT_EQ(pulse.down[1], s.gDown);
        EXPECT_EQ(pulse.down[2], s.bDown);
    }
    // New lighting: the pulse starts again from the (new) base colour.
    window.objectColour[0] = 0.2f;
    // The five steps have left red and blue rising or falling away from their start, so the checks
    // below show that colours and directions are both set back: red to its new base of 0.2, blue
    // to 0.875.
    window.lightingContentsChanged();
    EXPECT_FLOAT_EQ(pulse.colour[0], 0.2f);
    EXPECT_FLOAT_EQ(pulse.colour[2], 0.875f);
    EXPECT_TRUE(pulse.down[0]);
    EXPECT_FALSE(pulse.down[1]);
}

// The material reaches GL: a context of a shown view (not on the offscreen platform).
TEST(SelectionPulse, ObjectsWithoutAColourOfTheirOwnPulseOnceAFrame)
{
    application();
    if (QGuiApplication::platformName() == "offscreen" || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "a shown GL view needs a display platform";
    threeDrawMulti_c window(true);
    OglClass widget(&window);
    window.setOglClass(&widget);
    widget.resize(64, 64);
    widget.show();
    if (!widget.isValid()) widget.grabFramebuffer();
    if (!widget.isValid()) GTEST_SKIP() << "no GL context";
    widget.makeCurrent();
    auto current = [] {
        // GL writes four values for the current colour, so there must be room for four, although
        // just red, green and blue are compared.
        GLfloat c[4];
        glGetFloatv(GL_CURRENT_COLOR, c);
        return std::vector<float>(c, c + 3);
    };
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float own[4] = {0.1f, 0.8f, 0.2f, 1.0f};
    window.objectColour[0] = window.objectColour[1] = window.objectColour[2] = 0.5f;
    window.shadingSteps[0] = window.shadingSteps[1] = window.shadingSteps[2] = 0.1f;
    window.resetSelectionPulse();

    // Shading off: the object's colour, the pulse stays at its base.
    window.shadingOn = false;
    // In these calls the first argument asks for the highlight and the third says that the colour
    // is the object's own.
    window.setObjectMaterial(false, own, false, false);
    EXPECT_EQ(current(), std::vector<float>(own, own + 3));
    EXPECT_FLOAT_EQ(window.getSelectionPulse().colour[0], 0.5f);

    window.shadingOn = true;
    // This allows the pulse one step in the coming frame. The first object without a colour of its
    // own takes that step: red falls from 0.5 to 0.4 while green rises to 0.6.
    window.startPulseFrame();
    window.setObjectMaterial(false, grey, false, false);
    EXPECT_NEAR(window.getSelectionPulse().colour[0], 0.4f, 1e-6);
    EXPECT_NEAR(current()[0], 0.4f, 1e-6);
    EXPECT_NEAR(current()[1], 0.6f, 1e-6);
    // The second object of the frame takes the same colour.
    window.setObjectMaterial(false, grey, false, false);
    EXPECT_NEAR(window.getSelectionPulse().colour[0], 0.4f, 1e-6);
    // An own colour and a highlight leave the pulse alone.
    window.setObjectMaterial(false, own, true, false);
    EXPECT_EQ(current(), std::vector<float>(own, own + 3));
    window.setObjectMaterial(true, grey, false, false);
    // The highlight is yellow whatever colour is passed in, and the pulse does not move for it.
    EXPECT_EQ(current(), (std::vector<float>{1.0f, 1.0f, 0.0f}));
    EXPECT_NEAR(window.getSelectionPulse().colour[0], 0.4f, 1e-6);
    // The next frame steps again; stepping for every object steps each time.
    window.startPulseFrame();
    window.setObjectMaterial(false, grey, false, false);
    EXPECT_NEAR(window.getSelectionPulse().colour[0], 0.3f, 1e-6);
    window.setPulseEveryObject(true);
    // No new frame is started here, yet the pulse goes on from 0.3 to 0.2, because now every such
    // object takes a step.
    window.setObjectMaterial(false, grey, false, false);
    EXPECT_NEAR(window.getSelectionPulse().colour[0], 0.2f, 1e-6);
    widget.doneCurrent();
    // widget was declared after window and is destroyed first, so the window's pointer to it has
    // to be cleared here.
    window.setOglClass(nullptr);
}

// What a frame draws besides the model, read back through GL feedback.
TEST(SceneDrawing, PickedPointsAreJoinedAndThePointSizeIsTheOptions)
{
    application();
    if (QGuiApplication::platformName() == "offscreen" || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "a shown GL view needs a display platform";
    threeDrawMulti_c window(true);
    OglClass widget(&window);
    window.setOglClass(&widget);
    widget.resize(64, 64);
    widget.show();
    if (!widget.isValid()) widget.grabFramebuffer();
    if (!widget.isValid()) GTEST_SKIP() << "no GL context";
    widget.makeCurrent();
    // The line segments one drawScene gives.
    auto lines = [&](int mode) {
        std::vector<GLfloat> buffer(1 << 16);
        // The buffer has to be set before the switch to feedback mode. GL_3D gives three floats
        // for each vertex, which fixes the token lengths used below.
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The volume reaches 100 to each side, so the picked points, at most 10 from the origin on
        // an axis, are inside it. Clipped lines would not appear in the feedback.
        glOrtho(-100, 100, -100, 100, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        window.drawScene(mode);
        // Leaving feedback mode returns the number of values written. It is negative when the
        // buffer was too small, and the loop then counts nothing.
        const GLint used = glRenderMode(GL_RENDER);
        int count = 0;
        for (GLint i = 0; i < used;) {
            const GLint token = static_cast<GLint>(buffer[static_cast<std::size_t>(i)]);
            if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                ++count;
                // A line takes its token and two vertices of three floats, 1 + 6 = 7.
                i += 7;
            } else if (token == GL_POINT_TOKEN) {
                i += 4;
            } else if (token == GL_POLYGON_TOKEN) {
                // A polygon has its vertex count behind the token, so a triangle takes 2 + 3 * 3 =
                // 11 values.
                i += 2 + 3 * static_cast<GLint>(buffer[static_cast<std::size_t>(i + 1)]);
            } else if (token == GL_PASS_THROUGH_TOKEN) {
                i += 2;
            } else {
                i += 4;  // bitmap and pixel tokens: one vertex
            }
        }
        return count;
    };
    window.setViewCentre(Vector(1, 1, 1));
    // A scene may hold lines of its own, so they are counted first and the test looks at the
    // increase. Three picked points add two segments, as the line is not closed.
    const int plain = lines(1);
    window.addPickedPoint(Vector(0, 0, 0));
    window.addPickedPoint(Vector(10, 0, 0));
    window.addPickedPoint(Vector(10, 10, 0));
    EXPECT_EQ(lines(1), plain + 2);
    window.pointSize = 5;
    // This call is made for the state it leaves behind: the point size is read back from GL after
    // the drawing.
    lines(1);
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 5.0f);
    widget.doneCurrent();
    window.setOglClass(nullptr);
}

// Sets up two converted scans and aims the eye at a known point of the first, so that a pick near
// the middle of the view has one expected answer.
class ScanPointPick : public WindowGeometryTest {
protected:
    void SetUp() override
    {
        WindowGeometryTest::SetUp();
        scan = addScan("C:/scans/s1.wzc", view);
        other = addScan("C:/scans/s2.wzc", view);
        node = window->findScanNodeOfImage(scan);
        ASSERT_NE(node, nullptr);
        // The second scan lies 100 to the side, out of the picture.
        if (RotVkNode* second = window->findScanNodeOfImage(other)) {
            second->setTransform(Vector(), Vector(100, 0, 0));
            second->refreshMatrices();
        }
        CartImage& grid = scan->overviewGrid;
        bool found = false;
        for (std::int64_t cell = 0; cell < grid.cellCount() && !found; ++cell) {
            // Cells are numbered row by row: with 10 cells across, cell 23 is column 3 of row 2.
            const int column = static_cast<int>(cell % grid.cellsAcross());
            const int row = static_cast<int>(cell / grid.cellsAcross());
            // A cell without a valid scan point has no position to aim at, so the search goes on
            // to the first that has one.
            if (!scan->isValid(row, column)) continue;
            const float* p = grid.cellPoint(cell);
            target = Vector(p[0], p[1], p[2]);
            found = true;
        }
        ASSERT_TRUE(found);
        // The eye is 10 above the target and looks straight down with y up, which puts the target
        // in the middle of the picture.
        window->setEyePosition(target.x, target.y, target.z + 10);
        window->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
    }
    WZCImage* scan = nullptr;
    WZCImage* other = nullptr;
    RotVkNode* node = nullptr;
    Vector target;
};

TEST_F(ScanPointPick, ConvertedScansArePickedThroughTheirDisplayGrids)
{
    threeDrawClass_c::ScanImageVisit visit;
    // Both scans are visited, although the second lies outside the picture: the visit goes by what
    // is shown in the tree. gridNodes and grids run in parallel, one entry for each scan.
    EXPECT_EQ(window->visitScanImagesOfNode(visit), 2);
    ASSERT_EQ(visit.gridNodes.size(), 2u);
    EXPECT_EQ(visit.gridNodes[0], node);
    EXPECT_EQ(visit.grids[0], &scan->overviewGrid);

    // No GL context is needed: the grids are searched on the CPU.
    const Vector centre = window->projectToScreen(target);
    Vector point;
    RotVkNode* picked = nullptr;
    ASSERT_TRUE(window->pickScanPoint(static_cast<int>(std::lround(centre.x)), static_cast<int>(std::lround(centre.y)),
                                      point, picked));
    EXPECT_EQ(picked, node);
    const Vector at = window->projectToScreen(world(node, point));
    // Rounding to whole pixels moves the click by up to half a pixel each way, about 0.71 along
    // the diagonal, so the point found is allowed to lie up to 1.5 pixels away.
    EXPECT_LT(std::hypot(at.x - centre.x, at.y - centre.y), 1.5);

    // A lasso under way is neither used nor lost.
    const std::vector<Vector> outline = {Vector(5, 5, 0), Vector(15, 5, 0), Vector(15, 15, 0), Vector(5, 15, 0)};
    // The outline lies near a corner of the view, away from the target, so a pick that searched
    // inside it instead of around the click would miss the expected point.
    gl->getLassoPoints() = outline;
    picked = nullptr;
    EXPECT_TRUE(window->pickScanPoint(static_cast<int>(std::lround(centre.x)), static_cast<int>(std::lround(centre.y)),
                                      point, picked));
    EXPECT_EQ(picked, node);
    EXPECT_EQ(gl->getLassoPoints().size(), outline.size());
    // The pick must leave no points marked in the grid, where they would pass for a selection made
    // by the user.
    EXPECT_EQ(scan->overviewGrid.pickedCount(), 0);
}

TEST_F(ScanPointPick, ScansNotDrawnOrNotShownAreNotSearched)
{
    window->setScanDrawing(false);
    threeDrawClass_c::ScanImageVisit visit;
    EXPECT_EQ(window->visitScanImagesOfNode(visit), 0);
    window->setScanDrawing(true);
    // Drawing is switched on again first, so that the hidden node alone accounts for the second 0.
    view->setVisible(false);
    EXPECT_EQ(window->visitScanImagesOfNode(visit), 0);
}

}  // namespace
