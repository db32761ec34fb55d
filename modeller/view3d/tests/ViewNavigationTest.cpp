// The 3D view's camera, projection, bindings and picks, on a GL widget under
// the test run's X display: the camera is read back from the window's
// matrices, picks from what GL answers.

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/entities/Global3DEntity.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ScanHitChoice.h"
#include "modeller/view3d/ViewInteraction.h"
#include "modeller/shell/InputFilters.h"

#include <GL/gl.h>

#include <QApplication>
#include <QImage>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

namespace {

// Radians per degree: multiplying an angle in degrees by it gives what std::tan and std::atan2
// work in, so 5 * degree is about 0.0873.
constexpr double degree = std::numbers::pi / 180.0;

// The three components are compared one by one, so the tolerance bounds the error along an axis,
// not the distance between the points. The default suits pure camera arithmetic; points read back
// through GL need a wider one.
void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

double length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// An object that draws a list without colours of its own, so that a pick
// pass's colour reaches the pixels.
class PassObject : public Global3DEntity {
public:
    PassObject(RotVkNode* node) : Global3DEntity(nullptr, node, 1) {}
    // These overrides are stubs with fixed answers: a caller that copies a PassObject gets null,
    // and two of them never count as duplicates.
    ThreeDEntity* copy(RotVkNode*, ThreeDEntity*, int) override { return nullptr; }
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    std::string getKeyword() const override { return {}; }
};

// A filled square of corners a and b in the plane z = constant (axis 2) or
// y = constant (axis 1).
int squareList(double ax, double ay, double bx, double by, double level, int axis)
{
    // List ids belong to a GL context, so the widget's context has to be current when this runs.
    // The caller keeps the id for deletion, which addObject does by storing it in lists.
    const GLuint id = glGenLists(1);
    glNewList(id, GL_COMPILE);
    glBegin(GL_QUADS);
    // Places a corner in the chosen plane. Axis 2 gives (p, q, level); any other value, not just
    // 1, gives (p, level, q).
    auto v = [&](double p, double q) {
        if (axis == 2)
            glVertex3d(p, q, level);
        else
            glVertex3d(p, level, q);
    };
    // The corners go round the outline. GL_QUADS joins them in the order given, so swapping two
    // neighbours would draw a crossed shape instead of a filled square.
    v(ax, ay);
    v(bx, ay);
    v(bx, by);
    v(ax, by);
    glEnd();
    glEndList();
    return static_cast<int>(id);
}

// Width and height of the widget in logical pixels, so side / 2 = 100 is the middle where the
// picks are aimed.
constexpr int side = 200;

// Pairs a window with a GL widget that starts out hidden. Camera, key and mouse tests use the pair
// as it is, while tests that read pixels or pick call showGL first and skip when it fails. The
// mouse mode and the turning mode are globals shared with the code under test, so they are set on
// the way in and again on the way out.
class ViewTest : public ModelTreeTest {
public:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        ASSERT_NE(testApplication(), nullptr);
        // These globals outlive a test, so a mode left by an earlier one would change what a drag
        // or a key does here. They are set before the window and widget are built.
        ViewMouseMode = 2;
        savedViewMouseMode = 2;
        viewpointRotation = false;
        window = std::make_unique<threeDrawMulti_c>(true);
        widget = std::make_unique<OglClass>(window.get());
        // The link runs both ways: the widget got the window in its constructor, and the window
        // now gets the widget as a raw pointer that TearDown has to clear.
        window->setOglClass(widget.get());
        widget->resize(side, side);
    }
    void TearDown() override
    {
        // The widget is null when SetUp stopped at its assertion, and not valid when the test
        // never brought up GL. In both cases there is no context in which to delete lists.
        if (widget && widget->isValid()) {
            widget->makeCurrent();
            for (int id : lists)
                glDeleteLists(static_cast<GLuint>(id), 1);
            widget->doneCurrent();
        }
        // The window lets go of its raw pointer before the widget dies. The widget then goes
        // before the window, because it was built on a pointer to that window.
        if (window)
            window->setOglClass(nullptr);
        widget.reset();
        window.reset();
        ViewMouseMode = 2;
        viewpointRotation = false;
        ModelTreeTest::TearDown();
    }
    // Answers whether a GL context could be had. Without DISPLAY it returns before showing
    // anything. Showing alone may not create the context yet, so grabbing the framebuffer forces
    // the initialisation before the final check.
    bool showGL()
    {
        if (!std::getenv("DISPLAY"))
            return false;
        widget->show();
        if (!widget->isValid())
            widget->grabFramebuffer();
        return widget->isValid();
    }
    // Takes over a display list id for deletion in TearDown and hangs a new object on the window's
    // root node. The returned pointer is for comparing with pick answers; the fixture does not
    // delete the object itself.
    PassObject* addObject(int list)
    {
        lists.push_back(list);
        auto* object = new PassObject(window->getRootNode());
        object->setFacetListId(list);
        window->getRootNode()->getObjectList().addTail(object);
        return object;
    }
    // Press, one single move, release. The whole distance arrives in one step, so the expected
    // angle or shift is simply the pixel difference times the rate. The modifiers go with the
    // press and the release, not with the move.
    void drag(Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(widget.get(), button, modifiers, from);
        QTest::mouseMove(widget.get(), to);
        QTest::mouseRelease(widget.get(), button, modifiers, to);
    }

    // Declared before widget so that, even without TearDown, members are destroyed in the order
    // widget, then window.
    std::unique_ptr<threeDrawMulti_c> window;
    std::unique_ptr<OglClass> widget;
    std::vector<int> lists;
};

TEST_F(ViewTest, TheViewStartsAtTheOriginLookingAlongYWithZUpInPerspective)
{
    expectNear(window->getEyePosition(), Vector());
    // The matrix is stored by columns, as GL has it. Elements 4 to 6 are where world y lands, and
    // -1 in r[6] puts it along the camera's -z, straight ahead. Elements 8 to 10 are world z, and
    // 1 in r[9] makes it the camera's up.
    const double* r = window->getViewRotation();
    EXPECT_EQ(r[5], 0.0);
    EXPECT_EQ(r[6], -1.0);
    EXPECT_EQ(r[9], 1.0);
    EXPECT_EQ(r[10], 0.0);
    expectNear(window->getViewDirection(), Vector(0, 1, 0));
    expectNear(window->getViewUp(), Vector(0, 0, 1));
    EXPECT_TRUE(widget->isPerspective());
    EXPECT_EQ(widget->getFieldOfView(), 40.0);
    EXPECT_EQ(widget->getNear(), 0.1);
    EXPECT_EQ(widget->getFar(), 100.0);
}

TEST_F(ViewTest, NearAndFarPlanesStayApartAndPositive)
{
    // Near is held between 0.001 and far - 0.002: with far at 100, a request for 150 gives 99.998.
    // Far is held in the same way at near + 0.002 or more.
    widget->setNear(0.0005, false);
    EXPECT_DOUBLE_EQ(widget->getNear(), 0.001);
    widget->setNear(150, false);
    EXPECT_DOUBLE_EQ(widget->getNear(), 99.998);
    // Near has to come back down first. With near still at 99.998, the far plane would be stopped
    // at 100 and not at 0.1 + 0.002 = 0.102.
    widget->setNear(0.1, false);
    widget->setFar(0.05, false);
    EXPECT_DOUBLE_EQ(widget->getFar(), 0.102);
    widget->setFar(-3, false);
    EXPECT_DOUBLE_EQ(widget->getFar(), 0.102);  // raised to 0.001, then kept past near
}

TEST_F(ViewTest, AZeroOrParallelViewpointLeavesTheCamera)
{
    double before[16];
    widget->getViewRotation(before);
    // A zero direction, a zero up, and an up along the direction: none of them defines a sideways
    // axis. Both entry points, the window's and the widget's, have to leave the matrix exactly as
    // it was.
    for (const auto& [direction, up] : {std::pair{Vector(), Vector(0, 0, 1)}, std::pair{Vector(1, 0, 0), Vector()},
                                        std::pair{Vector(0, 0, 2), Vector(0, 0, 1)}}) {
        window->setViewpoint(direction, up);
        widget->setViewpoint(direction, up);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(window->getViewRotation()[i], before[i]);
    }
    // A direction and an up that are not square are made into a rotation.
    window->setViewpoint(Vector(0, 2, 0), Vector(0, 1, 1));
    // The direction (0, 2, 0) is scaled to length one, and the up (0, 1, 1) loses its part along
    // the direction, which leaves (0, 0, 1).
    expectNear(window->getViewDirection(), Vector(0, 1, 0));
    expectNear(window->getViewUp(), Vector(0, 0, 1));
}

TEST_F(ViewTest, MouseModeCodesSetTheSharedWord)
{
    struct Case {
        int before, code, after;
    };
    // Code 0 clears the word, while 254 and 16384 replace it whole. Code 8 replaces only the low
    // byte, so 0x0403 keeps its 0x0400 and becomes 0x0408. Codes 1, 1024, 4096 and 8192 add their
    // own bit to what is there. An unknown code such as 77 changes nothing.
    const Case cases[] = {{0x1234, 0, 0}, {0x0102, 1, 0x0103}, {0x0403, 8, 0x0408}, {0x04ff, 254, 0xfe}, {0x0002, 1024, 0x0402}, {0x0003, 4096, 0x1003}, {0x0002, 8192, 0x2002}, {0x0002, 16384, 16384}, {0x0002, 77, 0x0002}};
    for (const Case& c : cases) {
        ViewMouseMode = c.before;
        window->setMouseMode(c.code);
        EXPECT_EQ(ViewMouseMode, c.after) << c.code;
    }
    // Code 256 puts the current word aside, replaces it with 0x100 and turns on mouse tracking, so
    // moves arrive with no button held. Code 512 undoes both: the word is 0x0008 again and
    // tracking is off.
    ViewMouseMode = 0x0008;
    window->setMouseMode(256);
    EXPECT_EQ(ViewMouseMode, 0x100);
    EXPECT_TRUE(widget->hasMouseTracking());
    window->setMouseMode(512);
    EXPECT_EQ(ViewMouseMode, 0x0008);
    EXPECT_FALSE(widget->hasMouseTracking());
    window->selectRotationMode(true);
    EXPECT_EQ(ViewMouseMode & 0xff, 8);
    EXPECT_TRUE(viewpointRotation);
}

TEST_F(ViewTest, ALeftDragTurnsTheViewHalfADegreePerPixel)
{
    // Looking along +y at a centre 5 ahead; ten pixels to the left turn the
    // eye by 5 degrees about the camera's up axis through the centre.
    const Vector centre(0, 5, 0);
    window->setViewCentre(centre);
    drag(Qt::LeftButton, QPoint(100, 100), QPoint(90, 100));
    const Vector eye = window->getEyePosition();
    // An orbit keeps the eye's distance to the centre, here the 5 units it started with.
    EXPECT_NEAR(length(eye - centre), 5.0, 1e-9);
    // The angle is measured at the centre from the starting position. At 5 degrees eye.x is about
    // 0.436 in size and centre.y - eye.y about 4.981. The absolute value accepts a turn to either
    // side.
    EXPECT_NEAR(std::abs(std::atan2(eye.x, centre.y - eye.y)), 5 * degree, 1e-9);
    EXPECT_NEAR(eye.z, 0.0, 1e-12);
    // The centre stays in front of the eye.
    const Vector d = window->getViewDirection();
    const Vector toCentre = (centre - eye) / length(centre - eye);
    expectNear(d, toCentre, 1e-9);

    // Turning on the spot: the eye stays, the direction turns by 5 degrees.
    viewpointRotation = true;
    const Vector before = window->getViewDirection();
    drag(Qt::LeftButton, QPoint(100, 100), QPoint(90, 100));
    expectNear(window->getEyePosition(), eye, 1e-12);
    const Vector after = window->getViewDirection();
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
    // clamp prevents that.
    EXPECT_NEAR(std::acos(std::clamp(before.x * after.x + before.y * after.y + before.z * after.z, -1.0, 1.0)),
                5 * degree, 1e-9);
}

TEST_F(ViewTest, ControlTranslatesAndShiftMovesThirtyTimesFurther)
{
    // The key stays down across the drags below. drag itself passes no modifiers, so the key
    // events have to set the state that makes a left drag translate.
    QTest::keyPress(widget.get(), Qt::Key_Control);
    EXPECT_EQ(ViewMouseMode & 1, 1);
    drag(Qt::LeftButton, QPoint(100, 100), QPoint(90, 100));
    // Along the camera's x axis (world x here) by 10 x 0.02.
    expectNear(window->getEyePosition(), Vector(-0.2, 0, 0), 1e-12);
    QTest::keyPress(widget.get(), Qt::Key_Shift);
    drag(Qt::LeftButton, QPoint(100, 100), QPoint(90, 100));
    // Shift adds to the position already reached: 10 pixels x 0.02 x 30 = 6 further along -x, on
    // top of the earlier 0.2.
    expectNear(window->getEyePosition(), Vector(-0.2 - 6.0, 0, 0), 1e-9);
    QTest::keyRelease(widget.get(), Qt::Key_Shift);
    QTest::keyRelease(widget.get(), Qt::Key_Control);
    // The low byte has to return to the turning mode once the keys are up, or later drags would
    // still translate.
    EXPECT_EQ(ViewMouseMode & 0xff, 2);
}

TEST_F(ViewTest, AWheelNotchMovesTheEyeAlongTheLineOfSight)
{
    // 120 is the standard angle delta of one wheel notch. The event goes straight to the widget,
    // so the test needs neither a shown window nor a real pointer. A positive delta moves the eye
    // forward, here along +y.
    QWheelEvent notch(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget.get(), &notch);
    expectNear(window->getEyePosition(), Vector(0, 0.24, 0), 1e-12);
}

TEST_F(ViewTest, UpAndDownHalveAndDoubleTheScanStepWithinOneToThirtyTwo)
{
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    // Up halves in whole numbers, so 3 becomes 1, and 1 stays 1 instead of dropping to 0. Down
    // doubles, and 32 stays 32.
    for (const Case& c : {Case{1, Qt::Key_Up, 1}, Case{16, Qt::Key_Up, 8}, Case{32, Qt::Key_Down, 32},
                          Case{16, Qt::Key_Down, 32}, Case{3, Qt::Key_Up, 1}}) {
        widget->setScanStep(c.from);
        QTest::keyClick(widget.get(), c.key);
        EXPECT_EQ(widget->getScanStep(), c.to) << c.from;
    }
}

TEST_F(ViewTest, TheFlightCameraStopsAtOneHundredSeventyFiveDegrees)
{
    widget->setAzimuth(0);
    // The argument is a change in elevation and the answer is the part of it that fits between 5
    // and 175 degrees. From 90, +80 fits and gives 170; of the next +10 only 5 fit; -200 from 175
    // stops at 5, which is -170. The +85 below then brings it back to 90.
    EXPECT_DOUBLE_EQ(widget->clampElevation(80), 80.0);
    EXPECT_DOUBLE_EQ(widget->clampElevation(10), 5.0);
    EXPECT_DOUBLE_EQ(widget->getElevation(), 175.0);
    EXPECT_DOUBLE_EQ(widget->clampElevation(-200), -170.0);
    EXPECT_DOUBLE_EQ(widget->getElevation(), 5.0);
    // Level at elevation 90 and azimuth 0: looking along +y with z up, as at the start.
    widget->clampElevation(85);
    widget->updateFlightView(true, 0.0, Vector(), true);
    expectNear(window->getViewDirection(), Vector(0, 1, 0), 1e-12);
    expectNear(window->getViewUp(), Vector(0, 0, 1), 1e-12);
    // The flight viewpoint takes its azimuth and elevation from a direction.
    widget->setFlightMode(1);
    widget->setViewpoint(Vector(1, 0, 1), Vector(0, 0, 1));
    // Elevation counts from straight down, with 90 as level. The direction (1, 0, 1) climbs at 45
    // degrees, hence 135.
    EXPECT_NEAR(widget->getElevation(), 135.0, 1e-9);
    const Vector d = window->getViewDirection();
    expectNear(d, Vector(std::sqrt(0.5), 0, std::sqrt(0.5)), 1e-9);
}

TEST_F(ViewTest, ZoomToPointLooksAtThePointFromFourUnits)
{
    window->zoomToPoint(Vector(0, 10, 0));
    // The eye stops 4 units short of the point on the line from its old position: 10 - 4 = 6.
    expectNear(window->getEyePosition(), Vector(0, 6, 0), 1e-12);
    expectNear(window->getViewDirection(), Vector(0, 1, 0), 1e-12);
    expectNear(window->getViewUp(), Vector(0, 0, 1), 1e-12);
    // Straight above the eye world z gives no side: the camera's up stays.
    window->setEyePosition(0, 0, 0);
    window->setViewpoint(Vector(1, 0, 0), Vector(0, 1, 0));
    window->zoomToPoint(Vector(0, 0, 10));
    expectNear(window->getEyePosition(), Vector(0, 0, 6), 1e-12);
    expectNear(window->getViewDirection(), Vector(0, 0, 1), 1e-12);
    expectNear(window->getViewUp(), Vector(0, 1, 0), 1e-12);
    // Straight below, with an up along the line of sight: still a rotation.
    window->zoomToPoint(Vector(0, 0, -10));
    const Vector up = window->getViewUp();
    EXPECT_NEAR(length(up), 1.0, 1e-12);
    expectNear(window->getViewDirection(), Vector(0, 0, -1), 1e-12);
    // With the up along the line of sight, their cross product has no length, and dividing by that
    // length would fill the matrix with NaN. This loop catches such an element anywhere in it.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(window->getViewRotation()[i]));
}

TEST_F(ViewTest, PipeAxesMeetWhereTheyCrossAndNotWhenParallelOrVertical)
{
    struct Case {
        Vector a0, a1, b0, b1;
        bool meets;
        Vector at;
    };
    const Case cases[] = {
        {Vector(0, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0), Vector(4, 0, 0), true, Vector(2, 2, 0)},
        // In a tilted plane.
        {Vector(0, 0, 0), Vector(4, 0, 4), Vector(0, 3, 0), Vector(4, -3, 4), true, Vector(2, 0, 2)},
        {Vector(0, 0, 0), Vector(4, 1, 0), Vector(0, 2, 0), Vector(4, 3, 0), false, Vector()},
        // The shorter axis lies along the plane's second direction: vertical there.
        {Vector(-10, 0, 0), Vector(10, 0, 0), Vector(0, -1, 0), Vector(0, 1, 0), false, Vector()},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so an answer of true that leaves the point unset
        // fails the comparison.
        Vector at(99, 99, 99);
        EXPECT_EQ(threeDrawClass_c::pipeAxesMeetingPoint(c.a0, c.a1, c.b0, c.b1, at), c.meets);
        if (c.meets)
            expectNear(at, c.at, 1e-9);
    }
}

// A plain TEST, because the choice depends only on the list of hits and needs no window or GL.
TEST(ScanHitChoice, LaterHitsWinWhenNearerAndWithinOneAndAHalfPixelsWhenNearerToTheEye)
{
    struct Case {
        std::vector<ScanHitCandidate> hits;
        int winner;
    };
    // A hit is its distance from the pointer in pixels, then its depth from the eye; the winner is
    // an index into the list, or -1 for none. The single hit at 2000 pixels shows that being the
    // only candidate is not enough: it also has to be near the pointer.
    const Case cases[] = {
        {{}, -1},
        {{{2000.0, 5}}, -1},
        {{{2.0, 100}, {1.0, 50}}, 1},   // nearer to the eye
        {{{2.0, 100}, {1.0, 150}}, 0},  // within 1.5 pixels but farther from the eye
        {{{1.0, 100}, {2.0, 10}}, 0},   // farther in pixels never wins
        {{{5.0, 100}, {3.0, 900}}, 1},  // beyond 1.5 pixels: nearer in pixels wins
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseNearestScanHit(c.hits), c.winner);
}

// ---------------------------------------------------------------- with GL

TEST_F(ViewTest, AResizeReallocatesThePickStoreAndTheViewport)
{
    if (!showGL())
        GTEST_SKIP() << "no GL context";
    widget->resize(240, 160);
    widget->grabFramebuffer();
    // The framebuffer and the pick store count device pixels, while resize takes logical ones. At
    // a ratio of 2 the 240 x 160 widget has 480 x 320 pixels and needs room for 153600.
    const qreal ratio = widget->devicePixelRatioF();
    const int w = static_cast<int>(240 * ratio), h = static_cast<int>(160 * ratio);
    EXPECT_EQ(widget->getPickStore().getCapacity(), static_cast<long long>(w) * h);
    const int* viewport = widget->getViewport();
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], w);
    EXPECT_EQ(viewport[3], h);
}

TEST_F(ViewTest, AScreenPickOverEmptySpaceAnswersTheOriginOrTheNearPlane)
{
    if (!showGL())
        GTEST_SKIP() << "no GL context";
    widget->grabFramebuffer();
    // The last argument chooses the answer for a miss: 0 gives the origin, 1 the point on the near
    // plane under the pixel. With the eye at the origin looking along +y, that is 0.1 ahead.
    expectNear(widget->screenPick(side / 2, side / 2, 0), Vector(), 1e-12);
    expectNear(widget->screenPick(side / 2, side / 2, 1), Vector(0, 0.1, 0), 1e-6);
    // A double click there leaves the centre at the origin and the eye where it was.
    window->setViewCentre(Vector());
    QTest::mouseDClick(widget.get(), Qt::LeftButton, {}, QPoint(side / 2, side / 2));
    expectNear(window->getViewCentre(), Vector(), 1e-12);
    expectNear(window->getEyePosition(), Vector(), 1e-12);
}

TEST_F(ViewTest, TheScreenPickWidensItsWindowOneFiveNine)
{
    if (!showGL())
        GTEST_SKIP() << "no GL context";
    widget->grabFramebuffer();
    // A square 4 pixels wide, 5 ahead, facing the eye at the widget's centre.
    const double pixel = 2.0 * 5.0 * std::tan(20.0 * degree) / side;
    const double half = 2.0 * pixel;
    widget->makeCurrent();
    addObject(squareList(-half, -half, half, half, 5.0, 1));
    widget->doneCurrent();
    struct Case {
        int offset, window;
        bool hit;
    };
    // The square reaches 2 pixels from the centre, and windows of 1, 5 and 9 pixels reach 0, 2 and
    // 4 from the pointer. At offset 4 the 5 pixel window touches the edge, at offset 6 it takes
    // the 9 pixel one, and at offset 12 even that ends 6 pixels short, so 9 stays as the last
    // window tried.
    for (const Case& c : {Case{0, 1, true}, Case{4, 5, true}, Case{6, 9, true}, Case{12, 9, false}}) {
        const Vector p = widget->screenPick(side / 2 + c.offset, side / 2, 0);
        EXPECT_EQ(widget->getLastPickWindow(), c.window) << c.offset;
        if (c.hit)
            EXPECT_NEAR(p.y, 5.0, 1e-3) << c.offset;
        else
            expectNear(p, Vector(), 1e-12);
    }
}

TEST_F(ViewTest, TheObjectPassAnswersObjectsPartsPointsAndIndexes)
{
    if (!showGL())
        GTEST_SKIP() << "no GL context";
    window->setPerspective(false);
    window->setEyePosition(0, 0, 10);
    window->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
    // At this distance half the picture's height is distance x tan(20) = 1, so the view shows [-1,
    // 1] and one of its 200 pixels is 0.01 wide.
    widget->setViewDistance(1.0 / std::tan(20.0 * degree));
    widget->grabFramebuffer();
    widget->makeCurrent();
    PassObject* middle = addObject(squareList(-0.2, -0.2, 0.2, 0.2, 0.0, 2));
    // The bottom-left corner of the picture.
    PassObject* corner = addObject(squareList(-1.0, -1.0, -0.9, -0.9, 0.0, 2));
    widget->doneCurrent();
    PickingStore& store = widget->getPickStore();
    // The null entry is passed over but keeps its place in the numbering, which is why the corner
    // square answers index 2 further down and not 1.
    ASSERT_TRUE(widget->runObjectPass({middle, nullptr, corner}, false));
    const int h = store.height();
    ASSERT_GT(h, 0);
    int part = -1;
    EXPECT_EQ(store.objectAt(store.width() / 2, h / 2, part), middle);
    EXPECT_EQ(part, middle->getType() & 0xFF);
    // Look-ups count rows from the top, while GL's buffer starts at the bottom row. Row h - 1 is
    // therefore the start of the buffer, and a missing flip would find the corner square at (0, 0)
    // instead.
    EXPECT_EQ(store.objectAt(0, h - 1, part), corner);  // the first word of the buffer
    EXPECT_EQ(store.objectAt(0, 0, part), nullptr);
    EXPECT_EQ(store.objectAt(-1, 5, part), nullptr);
    EXPECT_EQ(store.objectAt(store.width(), 5, part), nullptr);
    Vector point;
    ASSERT_TRUE(store.pointAt(store.width() / 2, h / 2, point));
    expectNear(point, Vector(0, 0, 0), 0.02);
    EXPECT_FALSE(store.pointAt(5, 5, point));
    EXPECT_EQ(store.indexAt(store.width() / 2, h / 2, part), 0);
    EXPECT_EQ(store.indexAt(0, h - 1, part), 2);
    EXPECT_EQ(store.indexAt(5, 5, part), -1);
    // Outside the picture the index is 0, not the -1 of empty space, and that is also the index of
    // the first object.
    EXPECT_EQ(store.indexAt(-3, 5, part), 0);
    // Armed for handles: no objects, only indexes.
    store.setMode(4);
    EXPECT_EQ(store.objectAt(store.width() / 2, h / 2, part), nullptr);
    EXPECT_EQ(store.indexAt(store.width() / 2, h / 2, part), 0);
    // A store without buffers captures nothing: every look-up answers nothing.
    store.freeBuffers();
    EXPECT_FALSE(widget->runObjectPass({middle}, false));
    EXPECT_EQ(store.getMode(), 0);
    EXPECT_EQ(store.objectAt(store.width() / 2, h / 2, part), nullptr);
    EXPECT_FALSE(store.pointAt(store.width() / 2, h / 2, point));
    EXPECT_EQ(store.indexAt(1, 1, part), 0);
}

TEST_F(ViewTest, EscapeDuringAPickWaitEndsTheWaitWithMinusOne)
{
    QEventLoop loop;
    widget->setPickLoop(&loop);
    widget->setWaitingForPick(true);
    // A timer of zero fires only once loop.exec() runs, so the key arrives while the wait is on.
    // Sending it directly would come before the loop has started.
    QTimer::singleShot(0, [&] { QTest::keyClick(widget.get(), Qt::Key_Escape); });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // never reached when the binding works
    loop.exec();
    EXPECT_EQ(widget->getLastMouseX(), -1);
    EXPECT_EQ(widget->getSpecialKey(), static_cast<int>(Qt::Key_Escape));
    // A release also ends a wait.
    QTimer::singleShot(0, [&] { QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(30, 40)); });
    loop.exec();
    EXPECT_EQ(widget->getLastMouseX(), 30);
    EXPECT_EQ(widget->getLastMouseY(), 40);
    widget->setWaitingForPick(false);
    // The loop lives on this function's stack, so the widget must drop its pointer before the test
    // returns.
    widget->setPickLoop(nullptr);
}

TEST_F(ViewTest, EscapeOutsideAWaitDiscardsTheLassoAndRestoresTheMode)
{
    ViewMouseMode = 0x0008;
    // The mode set just above is what code 256 puts aside and what Escape has to bring back at the
    // end. In this mode a left click adds a lasso vertex.
    window->setMouseMode(256);
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(widget->getLassoPoints().size(), 3u);
    // The middle button takes the last vertex back.
    QTest::mouseClick(widget.get(), Qt::MiddleButton, {}, QPoint(60, 60));
    EXPECT_EQ(widget->getLassoPoints().size(), 2u);
    // The remembered pointer goes back to the vertex that is now last, (50, 10), and not to (60,
    // 60) where the middle button was clicked.
    EXPECT_EQ(widget->getLastMouseX(), 50);
    EXPECT_EQ(widget->getLastMouseY(), 10);
    QTest::keyClick(widget.get(), Qt::Key_Escape);
    EXPECT_TRUE(widget->getLassoPoints().empty());
    EXPECT_EQ(ViewMouseMode, 0x0008);
    EXPECT_FALSE(widget->hasMouseTracking());
}

TEST_F(ViewTest, TheTurntableRunsUntilFTenAgain)
{
    const Vector centre(0, 5, 0);
    window->setViewCentre(centre);
    window->setEyePosition(0, 0, 1);
    // This has to be scheduled first, because the key click below does not return while the
    // turntable runs. The timer fires from inside it and delivers the stopping key.
    QTimer::singleShot(100, [&] { QTest::keyClick(widget.get(), Qt::Key_F10); });
    QTest::keyClick(widget.get(), Qt::Key_F10);  // returns when the turntable stops
    EXPECT_FALSE(widget->isDemoMode());
    // The eye went round the centre at its distance and height.
    const Vector eye = window->getEyePosition();
    // The eye starts 5 away horizontally and 1 above the centre, which makes the distance sqrt(25
    // + 1). Turning about the vertical axis changes neither that distance nor the height, however
    // many steps were run.
    EXPECT_NEAR(length(eye - centre), std::sqrt(26.0), 1e-9);
    EXPECT_NEAR(eye.z, 1.0, 1e-9);
    // Once the turntable has stopped, no widget may be left registered with the modal event
    // filter. Having no filter at all is equally good.
    EXPECT_EQ(activeModalEventMuncher == nullptr || activeModalEventMuncher->receivers().empty(), true);
}

TEST_F(ViewTest, APlaneIsSeenFaceOnInABoxAroundItsVertices)
{
    double oldR[16], oldT[16];
    const double* before = window->getViewRotation();
    // The element is copied out because the call below replaces the view's rotation, and the
    // pointer may then show the new one. The old rotation is expected back in oldR.
    const double r6 = before[6];
    const std::vector<Vector> square = {Vector(5, -1, -1), Vector(5, 1, -1), Vector(5, 1, 1), Vector(5, -1, 1)};
    window->viewPlaneFaceOn(Vector(0, 0, 1), Vector(1, 0, 0), square, oldR, oldT);
    EXPECT_EQ(oldR[6], r6);
    // Looking along minus the plane's normal at its centre.
    expectNear(window->getViewDirection(), Vector(-1, 0, 0), 1e-12);
    expectNear(window->getEyePosition(), Vector(5, 0, 0), 1e-12);
    EXPECT_FALSE(window->isPerspective());
    double top, bottom, left, right;
    widget->getOrthographicBox(top, bottom, left, right);
    // The square's corners lie sqrt(2) from its centre, and the box takes 1.5 times that to each
    // side, about 2.12.
    EXPECT_NEAR(top, 1.5 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(left, -1.5 * std::sqrt(2.0), 1e-12);
    // Parallel normals still give a rotation.
    window->viewPlaneFaceOn(Vector(1, 0, 0), Vector(2, 0, 0), square, oldR, oldT);
    EXPECT_NEAR(length(window->getViewUp()), 1.0, 1e-12);
    // The normal passed has length 2, yet the view direction still comes out with length one.
    expectNear(window->getViewDirection(), Vector(-1, 0, 0), 1e-12);
}

TEST_F(ViewTest, TheMeasuringLineDrawnAgainRestoresThePixels)
{
    if (!showGL())
        GTEST_SKIP() << "no GL context";
    window->setPerspective(false);
    // Moves the view centre well outside the visible [-1, 1], so that its mark stays out of the
    // compared pictures.
    window->setViewCentre(Vector(5, -5, 0));
    window->setEyePosition(0, 0, 10);
    window->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
    widget->setViewDistance(1.0 / std::tan(20.0 * degree));
    const QImage clean = widget->grabFramebuffer();
    window->drawMeasuringLine(Vector(-0.5, -0.5, 0), Vector(0.5, 0.5, 0));
    const QImage drawn = widget->grabFramebuffer();
    EXPECT_NE(drawn, clean);
    expectNear(window->getMeasuringTo(), Vector(0.5, 0.5, 0));
    // The same line again: the first is erased and drawn anew.
    window->drawMeasuringLine(Vector(-0.5, -0.5, 0), Vector(0.5, 0.5, 0));
    // If the second call only drew over the first with XOR, the line would vanish and the picture
    // would equal clean. Matching drawn shows that the old line is taken off before the new one
    // goes on.
    EXPECT_EQ(widget->grabFramebuffer(), drawn);
    // Both ends at the origin: only the erasing.
    window->drawMeasuringLine(Vector(), Vector());
    EXPECT_EQ(widget->grabFramebuffer(), clean);
    expectNear(window->getMeasuringFrom(), Vector());
}

}  // namespace
