// Corners of three planes, survey points at a corner and the ground plane.
#include "PlaneToolsFixture.h"

#include "modeller/primitives/PointObject.h"

using namespace planetest;

namespace {

// Intersects planes with each other and checks which vertices move, where survey points land and
// how the ground plane is made and removed. Each corner test first builds three perpendicular
// slabs that stop short of a common corner and ties click numbers to them. It then scripts the
// clicks, runs a window tool that takes them in order, and looks the planes up by name to compare
// their vertices. The ground plane test needs only one slab.
class PlaneCornerTest : public PlaneToolsTest {
public:
    // A floor and two walls that would meet at the corner c, each stopping
    // half a unit short of it.
    void buildCorner(const Vector& c)
    {
        // The floor lies in the plane z = c.z, wallY in y = c.y and wallX in x = c.x, so the three
        // planes meet exactly at c although no slab reaches it.
        floor = addSlab({c + Vector(0.5, 0.5, 0), c + Vector(4, 0.5, 0), c + Vector(4, 4, 0), c + Vector(0.5, 4, 0)},
                        "floor");
        wallY = addSlab({c + Vector(0.5, 0, 0.5), c + Vector(0.5, 0, 4), c + Vector(4, 0, 4), c + Vector(4, 0, 0.5)},
                        "wallY");
        wallX = addSlab({c + Vector(0, 0.5, 0.5), c + Vector(0, 4, 0.5), c + Vector(0, 4, 4), c + Vector(0, 0.5, 4)},
                        "wallX");
        // Ties click 10 to the floor, with a hit point inside the slab: offsets of 1 lie between
        // its edges at 0.5 and 4. The walls get 20 and 30 likewise.
        place(10, floor, c + Vector(1, 1, 0));
        place(20, wallY, c + Vector(1, 0, 1));
        place(30, wallX, c + Vector(0, 1, 1));
    }
    // Set anew by each buildCorner call; after a tool has run the tests find the planes by name
    // instead.
    PlaneObject *floor = nullptr, *wallY = nullptr, *wallX = nullptr;
};

TEST_F(PlaneCornerTest, ConvexCornersMoveAllThreePlanesAndConcaveOnesKeepTheThird)
{
    for (bool concave : {false, true}) {
        SCOPED_TRACE(concave ? "concave" : "convex");
        // The first round moves vertices to the corner, so the second needs untouched slabs.
        freshPlanes();
        const Vector c(0, 0, 0);
        buildCorner(c);
        script({click(10), click(20), click(30)});
        EXPECT_EQ(window->intersectThreePlanes(concave), 1);
        EXPECT_TRUE(shows("Select first plane."));
        EXPECT_TRUE(shows("Select second plane."));
        EXPECT_TRUE(shows("Select third plane."));
        EXPECT_EQ(lastStatus(), "Done.");
        EXPECT_TRUE(hasCorner(planeNamed("floor"), c, 1e-6));
        EXPECT_TRUE(hasCorner(planeNamed("wallY"), c, 1e-6));
        // Both sides are booleans: the third plane has the corner in the convex round and lacks it
        // in the concave one.
        EXPECT_EQ(hasCorner(planeNamed("wallX"), c, 1e-6), !concave);
        // The vertex moved on each is the one nearest the corner.
        EXPECT_FALSE(hasCorner(planeNamed("floor"), Vector(0.5, 0.5, 0)));
        // This vertex is about 4.03 from the corner against 0.71 for the one that moved, so it
        // stays.
        EXPECT_TRUE(hasCorner(planeNamed("floor"), Vector(4, 0.5, 0)));
    }
}

TEST_F(PlaneCornerTest, ParallelPlanesHaveNoCornerAndNothingMoves)
{
    buildCorner(Vector(0, 0, 0));
    PlaneObject* high = addSlab(rectangle(0.5, 0.5, 4, 4, 2), "high");
    place(40, high, Vector(1, 1, 2));
    // Four clicks serve three picks: the second click on the floor is refused with a box and the
    // pick is asked again. The floor and the slab at z = 2 are parallel, so no common point
    // exists.
    script({click(10), click(10), click(40), click(30)});
    messages().clear();
    EXPECT_EQ(window->intersectThreePlanes(false), 0);
    EXPECT_TRUE(boxed("Can't intersect plane with itself.\nSelect different plane or press Escape to quit"));
    EXPECT_TRUE(boxed("3 Plane intersection failed"));
    // The status reads Done even though the tool returned 0; the failure shows in the box and the
    // result.
    EXPECT_EQ(lastStatus(), "Done.");
    EXPECT_TRUE(hasCorner(planeNamed("floor"), Vector(0.5, 0.5, 0)));
    EXPECT_TRUE(hasCorner(planeNamed("wallX"), Vector(0, 0.5, 0.5)));
}

TEST_F(PlaneCornerTest, TwoPlanesTheFirstTrimmedToTheReferenceAndItselfRefused)
{
    // The floor is carried out to its line with the wall at x = 0.
    buildCorner(Vector(0, 0, 0));
    script({click(10), click(10), click(30)});
    messages().clear();
    EXPECT_EQ(window->intersectTwoPlanes(), 1);
    EXPECT_TRUE(shows("Select the plane whose vertices will change."));
    EXPECT_TRUE(shows("Select the reference plane that the first one will intersect with."));
    EXPECT_TRUE(boxed("Cannot intersect a plane with itself!\nSelect a different reference plane or hit Esc key to cancel."));
    EXPECT_EQ(lastStatus(), "Done.");
    // The floor's edge at x = 0.5 moves out to x = 0 and keeps its y values, so (0.5, 0.5, 0)
    // becomes (0, 0.5, 0) and (0.5, 4, 0) becomes (0, 4, 0).
    EXPECT_TRUE(hasCorner(planeNamed("floor"), Vector(0, 0.5, 0), 1e-6));
    EXPECT_TRUE(hasCorner(planeNamed("floor"), Vector(0, 4, 0), 1e-6));

    freshPlanes();
    buildCorner(Vector(0, 0, 0));
    script({click(10), escape()});
    EXPECT_EQ(window->intersectTwoPlanes(), 0);
    EXPECT_EQ(lastStatus(), "No reference plane selected! Plane intersection cancelled.");
    // An escape at the first pick gives a different status from one at the reference pick.
    script({escape()});
    EXPECT_EQ(window->intersectTwoPlanes(), 0);
    EXPECT_EQ(lastStatus(), "Plane intersection cancelled.");
}

TEST_F(PlaneCornerTest, EscapeAtTheThirdPlaneCancels)
{
    buildCorner(Vector(0, 0, 0));
    script({click(10), click(20), escape()});
    EXPECT_EQ(window->intersectThreePlanes(false), 0);
    EXPECT_EQ(lastStatus(), "Plane intersection cancelled.");
}

TEST_F(PlaneCornerTest, SevenSurveyPointsStandOneUnitFromTheCornerAlongItsAxes)
{
    // The corner is kept away from the origin because the axes are turned toward it; at the origin
    // itself that direction would be undefined.
    const Vector c(5, 5, 5);
    buildCorner(c);
    const int before = node->getObjectList().count;
    script({click(10), click(20), click(30)});
    EXPECT_EQ(window->placeSurveyPointsAtCorner(), 1);
    EXPECT_TRUE(shows("Select Ground plane."));
    EXPECT_EQ(lastStatus(), "Done.");
    std::vector<Vector> made;
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        if (auto* p = dynamic_cast<PointObject*>(e)) {
            Vector at;
            p->getCentre(at, nullptr);
            made.push_back(at);
        }
    ASSERT_EQ(static_cast<int>(made.size()), 7);
    // The total grows by exactly the seven points, so no helper object stays in the node.
    EXPECT_EQ(node->getObjectList().count, before + 7);
    // The line of floor and wallY runs along x, the floor's normal along z;
    // each axis is turned to point back toward the origin.
    const Vector expected[7] = {c,
                                c + Vector(-1, 0, 0),
                                c + Vector(1, 0, 0),
                                c + Vector(0, -1, 0),
                                c + Vector(0, 1, 0),
                                c + Vector(0, 0, -1),
                                c + Vector(0, 0, 1)};
    // Points are compared in list order: the corner, then for each axis the point toward the
    // origin before the opposite one, such as (4, 5, 5) and then (6, 5, 5).
    for (int i = 0; i < 7; ++i) EXPECT_LT(vectorLength(made[i] - expected[i]), 1e-6) << i;
}

TEST_F(PlaneToolsTest, TheGroundPlaneIsARedSquareOfFortyThatEscapeRemoves)
{
    PlaneObject* floor = addSlab(rectangle(0, 0, 4, 2), "floor");
    place(10, floor, Vector(1, 1, 0));
    script({click(10)});
    EXPECT_EQ(window->defineGroundPlane(), 1);
    EXPECT_TRUE(shows("Select the plane you wish to use as the ground plane."));
    EXPECT_EQ(lastStatus(), "Done.");
    PlaneObject* ground = window->getRootNode()->getGroundPlane();
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(window->isGroundPlaneShown());
    // Not a member of the tree.
    EXPECT_EQ(window->getRootNode()->getObjectList().count, 0);
    const Points square = corners(ground);
    ASSERT_EQ(square.size(), 4u);
    const Vector centre(2, 1, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(square[i].z, 0.0, 1e-9);
        // The square is centred on the middle of the 4 by 2 slab. Half a side is 20, so each
        // corner is 20 times the root of 2, about 28.28, from the centre.
        EXPECT_NEAR(vectorLength(square[i] - centre), 20 * std::sqrt(2.0), 1e-9);
        // The modulo pairs the last corner with the first, so the closing side is measured too.
        EXPECT_NEAR(vectorLength(square[i] - square[(i + 1) % 4]), 40.0, 1e-9);
    }
    RGBColour colour;
    ASSERT_TRUE(ground->getColour(colour));
    EXPECT_EQ(colour.red, 1.0);
    EXPECT_EQ(colour.green, 0.0);

    // One script serves two runs: the first escape removes the existing ground plane and returns
    // 1, the second finds none to remove and returns 0.
    script({escape(), escape()});
    EXPECT_EQ(window->defineGroundPlane(), 1);
    EXPECT_EQ(lastStatus(), "Ground plane removed.");
    EXPECT_EQ(window->getRootNode()->getGroundPlane(), nullptr);
    EXPECT_EQ(window->defineGroundPlane(), 0);
    EXPECT_EQ(lastStatus(), "Ground plane definition cancelled.");
}

}  // namespace
