// The drawing and small geometry the modelling tools share.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "kernel/SPAtransf.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/solids/SphereBuilder.h"
#include "modeller/tools3d/ToolDrawing.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"

#include <cmath>

namespace {

using ToolDrawingTest = PipeRunTest;

}  // namespace

TEST(ConnectorMarker, RingsLieAcrossTheAxis)
{
    // Along z: unrotated, lifted by 0.001.
    const auto alongZ = connectorMarkerRing(Vector(1, 2, 3), 0.5, Vector(0, 0, 2));
    // At index 0 the ring starts on the +x side, one radius out from the base: 1 + 0.5 = 1.5. The
    // axis has length 2, yet z rises by just 0.001, so the lift does not scale with the axis
    // length.
    EXPECT_NEAR(alongZ[0].x, 1.5, 1e-12);
    EXPECT_NEAR(alongZ[0].y, 2, 1e-12);
    EXPECT_NEAR(alongZ[0].z, 3.001, 1e-12);
    EXPECT_NEAR(alongZ[9].x, 0.5, 1e-12);  // 180 degrees
    // Along y: every ring point in the x-z plane through the base, lifted along y.
    const auto alongY = connectorMarkerRing(Vector(0, 0, 0), 1, Vector(0, 3, 0));
    for (const Vector& p : alongY) {
        EXPECT_NEAR(p.y, 0.001, 1e-12);
        EXPECT_NEAR(std::hypot(p.x, p.z), 1, 1e-12);
    }
    // Any axis: the ring is at the radius, square to the axis.
    const Vector axis(1, -2, 0.5);
    // Vector times Vector is the dot product, so this is the axis length, here sqrt(1 + 4 + 0.25),
    // about 2.291.
    const double len = std::sqrt(axis * axis);
    for (const Vector& p : connectorMarkerRing(Vector(0, 0, 0), 0.2, axis)) {
        // Takes the 0.001 lift along the unit axis back out. Left in, it would make off * axis
        // about 0.0023 instead of 0 and fail the check below.
        const Vector off = p - axis * (0.001 / len);
        EXPECT_NEAR(off * axis, 0, 1e-12);
        EXPECT_NEAR(std::sqrt(off * off), 0.2, 1e-12);
    }
}

TEST(BoxOutline, CornersInEitherOrderGiveTheSameEdges)
{
    const float lo[3] = {0, 0, 0};
    const float hi[3] = {1, 2, 3};
    // The first call gets the far corner first. Edge order and direction must still match the
    // second call, since tools may pass corners in either order.
    const auto a = boxEdges(hi, lo);
    const auto b = boxEdges(lo, hi);
    int perAxis[3] = {};
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].axis, b[i].axis);
        EXPECT_EQ(a[i].from.x, b[i].from.x);
        EXPECT_EQ(a[i].to.z, b[i].to.z);
        ++perAxis[a[i].axis];
        const Vector d = a[i].to - a[i].from;
        const double along[3] = {d.x, d.y, d.z};
        // An edge runs from its low end to its high end along its own axis and has no extent along
        // the other two. The axis 1 edge gives (0, 2, 0), even for the swapped corners. These
        // small whole numbers are exact in float, so plain equality works.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(along[k], k == a[i].axis ? hi[k] : 0.0);
    }
    EXPECT_EQ(perAxis[0], 4);
    EXPECT_EQ(perAxis[1], 4);
    EXPECT_EQ(perAxis[2], 4);
}

TEST(TransformDirection, LeavesTheTranslationOut)
{
    const SPAtransf t = make_transf(SPAmatrix(SPAvector(0, 1, 0), SPAvector(-1, 0, 0), SPAvector(0, 0, 1)),
                                    SPAvector(5, 6, 7));
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0). Were the translation applied as well,
    // the result would be (5, 7, 7).
    const Vector d = transformDirection(Vector(1, 0, 0), t);
    EXPECT_NEAR(d.x, 0, 1e-12);
    EXPECT_NEAR(d.y, 1, 1e-12);
    EXPECT_NEAR(d.z, 0, 1e-12);
}

TEST_F(ToolDrawingTest, TheNearestPlanarFaceOfABody)
{
    // A square sheet in the plane z = 2 and a point above it.
    const SPAposition corners[] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    BODY* sheet = makePolygonSheet(corners, 4);
    Vector normal(9, 9, 9);
    double offset = -1;
    ASSERT_TRUE(nearestPlanarFace(sheet, Vector(0.5, 0.5, 5), normal, offset));
    // The sheet's normal may point up or down, so its sign is left open here and carried into the
    // offset check.
    EXPECT_NEAR(std::fabs(normal.z), 1, 1e-12);
    // The offset is the normal times the query point, not times a point of the face: z = 5 gives 5
    // or -5, where the sheet's own plane would give 2 or -2.
    EXPECT_NEAR(offset, normal.z * 5, 1e-12);

    BODY* ball = makeSphereBody(SPAposition(0, 0, 0), 1);
    Vector untouched(9, 9, 9);
    double kept = -1;
    // A sphere has no planar face. On failure both outputs must keep what the caller put in, hence
    // the odd start values 9 and -1.
    EXPECT_FALSE(nearestPlanarFace(ball, Vector(0, 0, 0), untouched, kept));
    EXPECT_EQ(untouched.x, 9);
    EXPECT_EQ(kept, -1);
    EXPECT_FALSE(nearestPlanarFace(nullptr, Vector(), untouched, kept));
}

TEST_F(ToolDrawingTest, OnePointHasOneLabelAndNoLength)
{
    EXPECT_TRUE(pointChainLabels(*window, {}).empty());
    const auto one = pointChainLabels(*window, {Vector(1, 2, 3)});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text.front(), '[');
    EXPECT_NE(one[0].text.find(']'), std::string::npos);
    const auto three = pointChainLabels(*window, {Vector(0, 0, 0), Vector(3, 4, 0), Vector(3, 4, 1)});
    // Three point labels come first, then one length label for each of the two segments. Index 3
    // sits at the middle of the first segment, x = 1.5, and shows its length sqrt(9 + 16) = 5;
    // index 4 shows 1.
    ASSERT_EQ(three.size(), 5u);
    EXPECT_NEAR(three[3].at.x, 1.5, 1e-12);
    EXPECT_NE(three[3].text.find('5'), std::string::npos);
    EXPECT_NE(three[4].text.find('1'), std::string::npos);
}

TEST_F(ToolDrawingTest, CachedObjectsAndFittingValues)
{
    auto* p = new PointObject(Vector(0, 0, 0), node, "P");
    node->getObjectList().addTail(p);
    struct Case {
        bool a, b;
        int cleared;  // -1 none
    };
    // Both flags clear slot 0, the second flag alone clears slot 2, the first alone clears slot 1,
    // and no flag clears nothing.
    const Case cases[] = {{true, true, 0}, {false, true, 2}, {true, false, 1}, {false, false, -1}};
    for (const Case& c : cases) {
        // The previous case may have emptied a slot, so all three are filled again first.
        for (int s = 0; s < 3; ++s) window->setCachedObject(s, p);
        forgetCachedObject(p, c.a, c.b);
        // With cleared at -1 no slot number matches, so all three must still hold the object.
        for (int s = 0; s < 3; ++s) EXPECT_EQ(window->getCachedObject(s) == nullptr, s == c.cleared) << s;
    }
    // During a bend drag of the active window nothing is forgotten.
    for (int s = 0; s < 3; ++s) window->setCachedObject(s, p);
    setActiveThreeDrawWindow(window);
    window->setInBendManipulation(true);
    forgetCachedObject(p, true, true);
    EXPECT_EQ(window->getCachedObject(0), p);
    window->setInBendManipulation(false);
    setActiveThreeDrawWindow(nullptr);
    forgetCachedObject(nullptr, true, true);

    window->inlierThreshold = 0.01;
    window->iterations = 7;
    window->sixthFittingValue = 0.5;
    double a = 0, b = 0, c = 0, e = 0, f = 0;
    int d = 0;
    // The order of the outputs is what is tested: the three values set above must come back in the
    // first, fourth and sixth places, the window's own settings in the others.
    window->getFittingValues(a, b, c, d, e, f);
    EXPECT_EQ(a, 0.01);
    EXPECT_EQ(b, window->trialFraction);
    EXPECT_EQ(c, window->minimumInlierFraction);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(e, window->convergenceRatio);
    EXPECT_EQ(f, 0.5);
    node->setName("Pump room");
    EXPECT_FALSE(window->showNamedScans("Boiler"));
    // Part of a node's name is enough for a match: "Pump" finds "Pump room".
    EXPECT_TRUE(window->showNamedScans("Pump"));
}
