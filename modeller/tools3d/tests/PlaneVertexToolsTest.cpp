// Deleting and projecting plane vertices through clicks into a real view.
#include "PlaneToolsFixture.h"

using namespace planetest;

namespace {

// Both cases click near (4, 0, 0), a vertex the two outlines share. The triangle has 3 vertices,
// so the deletion is refused with a box and result 0. The square goes from 4 to 3 and returns 1.
// The first slab stays on the node during the second case, so the slabs need different names: the
// picker finds its candidate by name.
TEST_F(PlaneToolsTest, DeletingFromATriangleIsRefusedAndFromASquareRemovesTheVertex)
{
    struct Case {
        const char* name;
        Points outline;
        int result;
        const char* finalStatus;
        // The expected count is 3 in both rows for different reasons: the triangle keeps its 3,
        // the square has 4 - 1.
        std::size_t cornersAfter;
        bool refusedBox;
    } cases[] = {
        {"triangle", {Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 3, 0)}, 0, "Vertex removing cancelled.", 3, true},
        {"square", rectangle(0, 0, 4, 4), 1, "Done.", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message list outlives an iteration. Without this the triangle's refusal box would
        // still be found in the square's case, where none is expected.
        messages().clear();
        PlaneObject* plane = addSlab(c.outline, c.name);
        place(10, plane, Vector(3.9, 0.1, 0.1));
        // The steps must be queued before the tool is called, because the call returns only after
        // its waits have been answered.
        script({click(10)});
        const int result = window->deletePlaneVertex();
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(shows("Select the vertex that you want to delete."));
        EXPECT_EQ(lastStatus(), c.finalStatus);
        // The slab is looked up again by name, so the checks hold whether the tool changed the
        // object or put another in its place.
        PlaneObject* after = planeNamed(c.name);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(corners(after).size(), c.cornersAfter);
        EXPECT_EQ(boxed("Operation not permitted. At least 3 vertices are required"), c.refusedBox);
        if (c.result == 1) {
            // The count alone would not tell which vertex went; the one nearest the click has to
            // be the one missing.
            EXPECT_FALSE(hasCorner(after, Vector(4, 0, 0)));
        }
    }
}

// No column is placed, since the first wait is answered with Escape and nothing is picked. The
// outline must still have its 4 vertices.
TEST_F(PlaneToolsTest, EscapeAtTheVertexPickCancelsTheDeletion)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 4), "wall");
    script({escape()});
    EXPECT_EQ(window->deletePlaneVertex(), 0);
    EXPECT_EQ(lastStatus(), "Vertex removing cancelled.");
    EXPECT_EQ(corners(plane).size(), 4u);
}

TEST_F(PlaneToolsTest, DeletingAnOuterVertexKeepsACircularHoleWhole)
{
    // A 6 by 6 square with an extra apex at (3, 7). Taking the apex away leaves the square, which
    // still encloses the circle of radius 1 at (3, 3), so the hole has no reason to change.
    PlaneObject* plane = addSlab({Vector(0, 0, 0), Vector(6, 0, 0), Vector(6, 6, 0), Vector(3, 7, 0), Vector(0, 6, 0)},
                                 "holed");
    cutCircle(plane, 3, 3, 1);
    // Checks the setup first: without a one-edge circular loop before the deletion, the check
    // after it would say nothing about the tool.
    ASSERT_TRUE(hasFullCircleHole(plane));
    // The click is 0.1 below the apex, while the next nearest vertices, (0, 6) and (6, 6), are
    // more than 3 away.
    place(10, plane, Vector(3, 6.9, 0.1));
    script({click(10)});
    EXPECT_EQ(window->deletePlaneVertex(), 1);
    PlaneObject* after = planeNamed("holed");
    ASSERT_NE(after, nullptr);
    // corners() counts points with tag 0, the outer outline, so the hole adds nothing: 5 - 1 = 4.
    EXPECT_EQ(corners(after).size(), 4u);
    EXPECT_FALSE(hasCorner(after, Vector(3, 7, 0)));
    EXPECT_TRUE(hasFullCircleHole(after));
}

TEST_F(PlaneToolsTest, AProjectedVertexMovesToItsFootOnTheOtherPlane)
{
    PlaneObject* a = addSlab(rectangle(0, 0, 4, 4), "a");
    // B: part of the wall x = 5, clear of A.
    PlaneObject* b = addSlab({Vector(5, 0, 1), Vector(5, 4, 1), Vector(5, 4, 3), Vector(5, 0, 3)}, "b");
    // The pick near (3.9, 3.9) chooses vertex (4, 4, 0). Its foot on the plane x = 5 is (5, 4, 0),
    // which lies below B's outline (z from 1 to 3), so the projection goes to the unbounded plane
    // and not to the slab's face.
    place(10, a, Vector(3.9, 3.9, 0.1));
    place(20, b, Vector(5, 2, 2));
    // A picked again as the second plane is refused with a box, then B is taken.
    place(30, a, Vector(1, 1, 0.1));
    messages().clear();
    // Three waits: the vertex on A, A again as the target, which is refused and asked again, then
    // B.
    script({click(10), click(30), click(20)});
    EXPECT_EQ(window->projectPlaneVertex(), 1);
    EXPECT_TRUE(boxed("Can't project vertex on itself.\nSelect different plane or press Escape to quit"));
    EXPECT_TRUE(shows("Select the plane on which you want to project the vertex."));
    EXPECT_EQ(lastStatus(), "Done.");
    PlaneObject* after = planeNamed("a");
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(hasCorner(after, Vector(5, 4, 0)));
    EXPECT_FALSE(hasCorner(after, Vector(4, 4, 0)));
    // A neighbour of the projected vertex stays where it was.
    EXPECT_TRUE(hasCorner(after, Vector(4, 0, 0)));
}

TEST_F(PlaneToolsTest, EscapeAtTheSecondPlaneCancelsTheProjection)
{
    PlaneObject* a = addSlab(rectangle(0, 0, 4, 4), "a");
    place(10, a, Vector(3.9, 3.9, 0.1));
    // The first click is accepted, so Escape reaches the second wait, where the target plane is
    // asked for. A must keep its outline although a vertex had already been chosen.
    script({click(10), escape()});
    EXPECT_EQ(window->projectPlaneVertex(), 0);
    EXPECT_EQ(lastStatus(), "Vertex projection cancelled.");
    EXPECT_EQ(corners(a).size(), 4u);
}

// Tests where the second pick is a position in the view. The first click is still answered by the
// column table, but the new position comes from the pixel through the view's own projection, so
// the camera set here decides where a vertex lands.
class VertexMoveTest : public PlaneToolsTest {
public:
    void SetUp() override
    {
        PlaneToolsTest::SetUp();
        // Looking straight down onto the floor, orthographic.
        window->setPerspective(false);
        // The eye is above the middle of the 4 by 4 slab that most tests build, so its corners and
        // the targets around it fall inside the 200 pixel view.
        window->setEyePosition(2, 2, 10);
        window->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
    }
    // The pixel a world point shows at, and the click there.
    QPoint pixelOf(const Vector& world) const
    {
        // Rounding to whole pixels means that a click does not hit the world point exactly. Tests
        // therefore compare with landing() and not with the point they asked for.
        const Vector at = window->projectToScreen(world);
        return QPoint(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
    }
    std::function<void()> clickAt(const Vector& world)
    {
        // The pixel is worked out when the step runs, not when the script is built, so it follows
        // the view as it is at that moment.
        return [this, world] { QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, pixelOf(world)); };
    }
    // Where a click at the world point's pixel lands on the floor z = 0:
    // straight down from the near-plane point.
    Vector landing(const Vector& world) const
    {
        const QPoint p = pixelOf(world);
        // Dropping z is right only for the orthographic view along -z set in SetUp, where x and y
        // stay the same along the whole pick line. In perspective the line would drift sideways on
        // its way to the floor.
        const Vector nearPoint = window->unprojectFromScreen(p.x(), p.y(), 0.0);
        return Vector(nearPoint.x, nearPoint.y, 0.0);
    }
};

TEST_F(VertexMoveTest, AMovedVertexGoesWhereTheClickMeetsThePlane)
{
    PlaneObject* wall = addSlab(rectangle(0, 0, 4, 4), "wall");
    // Makes sure that the camera puts the slab within the width of the widget before any click
    // relies on it.
    const QPoint centre = pixelOf(Vector(2, 2, 0));
    ASSERT_GT(centre.x(), 0);
    ASSERT_LT(centre.x(), 200);
    place(10, wall, Vector(3.9, 3.9, 0.1));
    script({click(10), clickAt(Vector(5, 5, 0))});
    EXPECT_EQ(window->movePlaneVertex(), 1);
    EXPECT_TRUE(shows("Select the vertex that you want to change."));
    EXPECT_TRUE(shows("Select the new vertex position."));
    EXPECT_EQ(lastStatus(), "Done.");
    PlaneObject* after = planeNamed("wall");
    ASSERT_NE(after, nullptr);
    // hasCorner() allows 1e-6, far less than a pixel covers here, so (5, 5, 0) itself would not do
    // as the expected place.
    EXPECT_TRUE(hasCorner(after, landing(Vector(5, 5, 0))));
    EXPECT_FALSE(hasCorner(after, Vector(4, 4, 0)));
    EXPECT_EQ(corners(after).size(), 4u);
}

TEST_F(VertexMoveTest, ASelfIntersectingMoveIsRefusedAndTheUserPicksAgain)
{
    PlaneObject* wall = addSlab(rectangle(0, 0, 4, 4), "wall");
    place(10, wall, Vector(3.9, 3.9, 0.1));
    // With (4, 4) moved to (2, -2), the edge from there to (0, 4) crosses the bottom edge near x =
    // 1.33, so the outline would cut itself. The tool stays in its position pick, and the third
    // step gives it a valid place.
    script({click(10), clickAt(Vector(2, -2, 0)), clickAt(Vector(5, 5, 0))});
    EXPECT_EQ(window->movePlaneVertex(), 1);
    EXPECT_TRUE(shows("\aSelf-intersecting boundary."));
    EXPECT_TRUE(hasCorner(planeNamed("wall"), landing(Vector(5, 5, 0))));
}

TEST_F(VertexMoveTest, AClickOnANeighbouringVertexOrEscapeCancelsTheMove)
{
    PlaneObject* wall = addSlab(rectangle(0, 0, 4, 4), "wall");
    place(10, wall, Vector(3.9, 3.9, 0.1));
    // The neighbours of (4, 4) are (4, 0) and (0, 4): the rubber band's anchors.
    script({click(10), clickAt(Vector(0, 4, 0))});
    EXPECT_EQ(window->movePlaneVertex(), 0);
    EXPECT_EQ(lastStatus(), "Vertex change cancelled.");
    // The cancelled run left the wall and its column entry as they were, so the same first click
    // starts a second run, ended by Escape this time.
    script({click(10), escape()});
    EXPECT_EQ(window->movePlaneVertex(), 0);
    EXPECT_EQ(lastStatus(), "Vertex change cancelled.");
    EXPECT_TRUE(hasCorner(planeNamed("wall"), Vector(4, 4, 0)));
}

TEST_F(VertexMoveTest, APickLineAlongThePlaneIsRefusedAndAskedAgain)
{
    PlaneObject* wall = addSlab(rectangle(0, 0, 4, 4), "wall");
    // In perspective from an eye in the plane of the floor, looking along +y,
    // the screen's middle row sees the floor edge-on.
    window->setPerspective(true);
    window->setEyePosition(2, -10, 0);
    window->setViewpoint(Vector(0, 1, 0), Vector(0, 0, 1));
    place(10, wall, Vector(3.9, 3.9, 0));
    const Vector onRow = window->projectToScreen(Vector(3, 2, 0));
    const int x = static_cast<int>(std::lround(onRow.x));
    const int y = static_cast<int>(std::lround(onRow.y));
    const Vector nearPoint = window->unprojectFromScreen(x, y, 0.0);
    // The test needs a pick line lying in the plane z = 0. If rounding to a pixel had moved the
    // row off the horizon, the line would meet the floor somewhere and the refusal would not be
    // reached.
    ASSERT_NEAR(nearPoint.z, 0.0, 1e-12);
    // Escape is needed as a third step because the refusal does not end the tool; it waits for
    // another position.
    script({click(10), [this, x, y] { QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y)); },
            escape()});
    EXPECT_EQ(window->movePlaneVertex(), 0);
    EXPECT_TRUE(shows("The view runs along the plane here: pick the position again."));
    EXPECT_EQ(lastStatus(), "Vertex change cancelled.");
    EXPECT_TRUE(hasCorner(planeNamed("wall"), Vector(4, 4, 0)));
}

TEST_F(VertexMoveTest, MovingAnOuterVertexKeepsACircularHoleWhole)
{
    PlaneObject* wall = addSlab(rectangle(0, 0, 6, 6), "holed");
    cutCircle(wall, 3, 3, 1);
    ASSERT_TRUE(hasFullCircleHole(wall));
    place(10, wall, Vector(5.9, 5.9, 0.1));
    // Moving (6, 6) outwards to (7, 7) keeps the circle, which spans 2 to 4 in x and y, well
    // inside the new outline.
    script({click(10), clickAt(Vector(7, 7, 0))});
    EXPECT_EQ(window->movePlaneVertex(), 1);
    PlaneObject* after = planeNamed("holed");
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(hasFullCircleHole(after));
    EXPECT_TRUE(hasCorner(after, landing(Vector(7, 7, 0))));
}

TEST_F(VertexMoveTest, WithShiftTheMovedVertexBecomesARoundedCornerTangentToBothEdges)
{
    PlaneObject* wall = addSlab(rectangle(0, 0, 4, 4), "wall");
    place(10, wall, Vector(3.9, 3.9, 0.1));
    auto move = [this](const QPoint& p) {
        // The event is built by hand because QTest::mouseMove takes no modifiers, and the move has
        // to carry Shift.
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(gl.get(), &e);
    };
    // Shift held, the pointer inside the corner at (4, 4): the arc's centre
    // goes onto the corner's diagonal.
    const QPoint inside = pixelOf(Vector(3, 3.1, 0));
    // Everything happens within one wait: Shift goes down, the move sets the rounding, the click
    // accepts it, and the key is released again.
    script({click(10), [this, move, inside] {
                QTest::keyPress(gl.get(), Qt::Key_Shift);
                move(inside);
                QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::ShiftModifier, inside);
                QTest::keyRelease(gl.get(), Qt::Key_Shift);
            }});
    EXPECT_EQ(window->movePlaneVertex(), 1);
    EXPECT_EQ(lastStatus(), "Done.");
    PlaneObject* after = planeNamed("wall");
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(hasCorner(after, Vector(4, 4, 0)));
    // One arc in the outline, its centre on the diagonal near the pointer.
    const ELLIPSE* arc = nullptr;
    int arcs = 0;
    LOOP* outer = after->getReferenceFace()->loop();
    const COEDGE* first = outer->start();
    const COEDGE* c = first;
    // The coedges form a ring, so the walk ends on returning to the first one; the null test
    // covers an open chain.
    do {
        const CURVE* curve = c->edge()->geometry();
        if (curve != nullptr && is_ELLIPSE(curve)) {
            arc = static_cast<const ELLIPSE*>(curve);
            ++arcs;
        }
        c = c->next();
    } while (c != nullptr && c != first);
    ASSERT_EQ(arcs, 1);
    const SPAposition centre = arc->centre();
    // Equal to 1e-9 even though the pointer was off the diagonal; the next check is looser because
    // it depends on pixel rounding.
    EXPECT_NEAR(centre.x(), centre.y(), 1e-9);
    EXPECT_NEAR(centre.x(), 3.05, 0.15);
    const double radius = arc->major_axis().len();
    // Tangency to x = 4 and y = 4 fixes the radius as the centre's distance from them: about 4 -
    // 3.05 = 0.95.
    EXPECT_NEAR(radius, 4 - centre.x(), 1e-9);
    // The arc meets both edges where they touch it: the tangent points.
    EXPECT_TRUE(hasCorner(after, Vector(4, centre.y(), 0)));
    EXPECT_TRUE(hasCorner(after, Vector(centre.x(), 4, 0)));
    EXPECT_TRUE(hasCorner(after, Vector(4, 0, 0)));
    EXPECT_TRUE(hasCorner(after, Vector(0, 4, 0)));
    // Four corners, less the rounded one, plus the two tangent points: 4 - 1 + 2 = 5.
    EXPECT_EQ(corners(after).size(), 5u);
}

TEST_F(VertexMoveTest, AnAddedVertexGoesIntoTheNearestEdge)
{
    PlaneObject* wall = addSlab(rectangle(0, 0, 4, 4), "wall");
    // The pick at (3.9, 2) is 0.1 from the edge x = 4 and about 2 or more from the others, so the
    // new vertex goes between (4, 0) and (4, 4).
    place(10, wall, Vector(3.9, 2, 0.1));
    script({click(10), clickAt(Vector(5, 2, 0))});
    EXPECT_EQ(window->addPlaneVertex(), 1);
    EXPECT_TRUE(shows("Select the plane near the edge you want to complete."));
    EXPECT_EQ(lastStatus(), "Done.");
    PlaneObject* after = planeNamed("wall");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(corners(after).size(), 5u);
    EXPECT_TRUE(hasCorner(after, landing(Vector(5, 2, 0))));
    // The entry for column 10 matches by name, so it also finds the wall after its outline has
    // changed.
    script({click(10), escape()});
    EXPECT_EQ(window->addPlaneVertex(), 0);
    EXPECT_EQ(lastStatus(), "Vertex add cancelled.");
}

}  // namespace

// With a ground plane the view turns face-on to the plane while the new
// position is picked, and stands as before once the tool has ended.
TEST_F(VertexMoveTest, WithAGroundPlaneTheViewTurnsFaceOnWhilePickingAndComesBack)
{
    // The floor lies at x from 10 to 14, clear of the wall built at x from 0 to 4.
    PlaneObject* floor = addSlab(rectangle(10, 0, 14, 4), "floor");
    place(10, floor, Vector(11, 1, 0));
    script({click(10)});
    ASSERT_EQ(window->defineGroundPlane(), 1);
    // The turning of the view depends on the ground plane, so the test stops here if the root node
    // did not get one.
    ASSERT_NE(window->getRootNode()->getGroundPlane(), nullptr);

    // The wall leans 0.6 radians out of the floor, so its far edge is at about y = 3.30, z = 2.26.
    // The camera below does not face it squarely, which leaves the tool something to turn.
    const double c = std::cos(0.6), s = std::sin(0.6);
    PlaneObject* wall =
        addSlab({Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4 * c, 4 * s), Vector(0, 4 * c, 4 * s)}, "wall");
    window->setPerspective(true);
    window->setEyePosition(2, -12, 6);
    window->setViewpoint(unitVector(Vector(0, 12, -6)), Vector(0, 0, 1));
    double before[16], during[16], after[16];
    // Read after the camera is set and before the tool starts; this is the view that must come
    // back.
    gl->getViewRotation(before);
    place(20, wall, Vector(3.9, 3.9 * c, 3.9 * s));
    // The middle step sends no input. It reads the matrix while the position pick is waiting, and
    // Escape then ends the tool.
    script({click(20), [&] { gl->getViewRotation(during); }, escape()});
    EXPECT_EQ(window->movePlaneVertex(), 0);
    EXPECT_EQ(lastStatus(), "Vertex change cancelled.");
    gl->getViewRotation(after);
    bool turned = false;
    for (int i = 0; i < 16; ++i) {
        EXPECT_DOUBLE_EQ(after[i], before[i]) << i;
        // One entry that differs by more than 1e-6 is enough to show a turn, as some may stay
        // equal under a rotation.
        turned = turned || std::fabs(during[i] - before[i]) > 1e-6;
    }
    EXPECT_TRUE(turned);
}
