// Rebuilding a slab keeps holes bounded by circles and long arcs, which the
// centre-point form of a boundary cannot carry as they are; round holes and
// slots given as half circles about their centre points.

#include "BuilderChecks.h"
#include "SolidsFixture.h"

#include "modeller/solids/PlaneBuilders.h"

#include "kernel/Booleans.h"
#include "kernel/Queries.h"
#include "kernel/Sweep.h"
#include "scan/regions/BoundaryPoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

class PlaneHoleRebuild : public SolidsTest {};

constexpr double kThickness = 0.01;
constexpr double kPi = std::numbers::pi;

// Four corners, anticlockwise seen from +z when x0 < x1 and y0 < y1. The second value of a point
// is its tag: 0 for a corner, 1 for the centre of the arc between its neighbours. The last corner
// joins the first without being repeated.
std::vector<BoundaryPoint> square(double x0, double y0, double x1, double y1)
{
    return {{{x0, y0, 0}, 0}, {{x1, y0, 0}, 0}, {{x1, y1, 0}, 0}, {{x0, y1, 0}, 0}};
}

// Cuts the hole bounded by one closed edge through the slab the way a hole
// is cut from boundary points: cover, face the slab's way, sweep, subtract.
void cutClosedEdgeHole(BODY*& slab, EDGE* edge)
{
    ENTITY_LIST edges;
    edges.add(edge);
    BODY* tool = nullptr;
    ASSERT_TRUE(create_wire_from_edge_list(edges, tool).ok());
    FACE* face = nullptr;
    ASSERT_TRUE(api_cover_wire(tool->wire(), nullptr, face).ok());
    // % is the dot product, so a negative value means that the two faces look opposite ways. The
    // sweep follows the face normal, hence the turn has to come first.
    if (planeFaceNormal(face) % planeFaceNormal(findPlaneFace(slab)) < 0) {
        ASSERT_TRUE(api_reverse_face(face).ok());
    }
    ASSERT_TRUE(api_body_to_2d(tool).ok());
    // The sweep is 20 * 0.01 = 0.2 long against a slab of 0.01, so the tool is not too short to go
    // right through.
    ASSERT_TRUE(api_sw_face_norm(face, TRUE, 20 * kThickness, 0, 0).ok());
    // The slab is the blank, so the result stays in slab, and the tool is used up.
    ASSERT_TRUE(api_boolean(tool, slab, SUBTRACTION, NDBOOL_KEEP_NEITHER).ok());
}

void cutFullCircle(BODY*& slab, double cx, double cy, double r)
{
    EDGE* circle = nullptr;
    // Ratio 1.0 makes the ellipse a circle, and the range 0 to 2 pi gives one closed edge that
    // starts and ends at (cx + r, cy).
    ASSERT_TRUE(api_mk_ed_ellipse({cx, cy, 0}, {0, 0, 1}, {r, 0, 0}, 1.0, 0, 2 * kPi, circle).ok());
    cutClosedEdgeHole(slab, circle);
}

void expectNear(const SPAposition& a, const SPAposition& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

// What the tests need to tell holes apart. With arcs at 0 the radius and centre mean nothing.
struct HoleLoop {
    int coedges = 0;
    int arcs = 0;
    double radius = 0;  // of the last arc
    SPAposition centre;
};

std::vector<HoleLoop> holeLoops(BODY* body)
{
    std::vector<HoleLoop> holes;
    FACE* face = findPlaneFace(body);
    // The face's first loop is taken as the outline and skipped, so the result holds the holes
    // only. A body without a plane face gives an empty list.
    for (LOOP* l = face ? face->loop()->next() : nullptr; l; l = l->next()) {
        HoleLoop h;
        for (COEDGE* c : loopCoedges(l)) {
            ++h.coedges;
            if (is_ELLIPSE(c->edge()->geometry())) {
                const ELLIPSE* e = static_cast<const ELLIPSE*>(c->edge()->geometry());
                ++h.arcs;
                h.radius = e->major_axis().len();
                h.centre = e->centre();
            }
        }
        holes.push_back(h);
    }
    return holes;
}

TEST_F(PlaneHoleRebuild, ACircularHoleSurvivesARebuildBesideBoundaryPointHoles)
{
    // 4 x 4 slab: a full circle (one closed edge) of radius 0.5 about (1, 1),
    // a unit square with one side bulged by a quarter-circle arc about (3, 3),
    // and a unit square, the last two cut from boundary points.
    const std::vector<BoundaryPoint> bulged = {
        {{2.5, 2.5, 0}, 0}, {{3.5, 2.5, 0}, 0}, {{3, 3, 0}, 1}, {{3.5, 3.5, 0}, 0}, {{2.5, 3.5, 0}, 0}};
    const std::vector<BoundaryPoint> squareHole = square(2.5, 0.5, 3.5, 1.5);
    // Distance from the arc centre (3, 3) to the corner (3.5, 2.5): sqrt(0.25 + 0.25), about
    // 0.7071.
    const double bulgeRadius = std::sqrt(0.5);
    // Circle 0.7854, bulged square 1 plus a segment of 0.1427, plain square 1: about 2.928 in all.
    // The segment is r^2 / 2 (theta - sin theta) with r^2 = 0.5 and theta = pi / 2.
    const double holeArea = kPi * 0.25 + (1 + 0.25 * (kPi / 2 - 1)) + 1.0;
    // Faceting leaves chords in place of the arcs: well within this, far
    // below the area of any hole.
    const double facetSlack = 2e-5;

    for (bool reversed : {false, true}) {
        std::vector<BoundaryPoint> outer = square(0, 0, 4, 4);
        BODY* slab = nullptr;
        ASSERT_TRUE(api_make_plane_slab(outer.data(), 4, slab, kThickness).ok());
        cutFullCircle(slab, 1, 1, 0.5);
        ASSERT_TRUE(api_cut_plane_hole(bulged.data(), 5, kThickness, slab).ok());
        ASSERT_TRUE(api_cut_plane_hole(squareHole.data(), 4, kThickness, slab).ok());
        ASSERT_EQ(holeLoops(slab).size(), 3u);
        // Asserted before the rebuild, so that a later mismatch belongs to the rebuild and not to
        // the cutting.
        ASSERT_NEAR(facetedVolume(slab), kThickness * (16 - holeArea), facetSlack);

        std::vector<BoundaryPoint> bigger = square(0, 0, 5, 4);
        if (reversed)
            std::reverse(bigger.begin(), bigger.end());
        BODY* rebuilt = nullptr;
        // Only the outline's loop is handed in, and the three holes have to be reached from it.
        // The new outline may wind either way.
        ASSERT_TRUE(api_rebuild_plane_slab(findPlaneFace(slab)->loop(), bigger.data(), 4, kThickness, rebuilt).ok())
            << reversed;
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(checkFindings(rebuilt), "") << reversed;
        EXPECT_NEAR(facetedVolume(rebuilt), kThickness * (20 - holeArea), facetSlack) << reversed;

        const std::vector<HoleLoop> holes = holeLoops(rebuilt);
        ASSERT_EQ(holes.size(), 3u) << reversed;
        int circles = 0, bulges = 0, squares = 0;
        for (const HoleLoop& h : holes) {
            // Loops are told apart by their coedges and arcs, so their order after the rebuild
            // does not matter: no arc is the square, a single coedge the circle, the rest the
            // bulge.
            if (h.arcs == 0) {
                EXPECT_EQ(h.coedges, 4);
                ++squares;
            } else if (h.coedges == 1) {
                EXPECT_EQ(h.arcs, 1);
                EXPECT_NEAR(h.radius, 0.5, 1e-9);
                EXPECT_NEAR(h.centre.x(), 1, 1e-9);
                EXPECT_NEAR(h.centre.y(), 1, 1e-9);
                ++circles;
            } else {
                EXPECT_EQ(h.coedges, 4);
                EXPECT_EQ(h.arcs, 1);
                EXPECT_NEAR(h.radius, bulgeRadius, 1e-9);
                EXPECT_NEAR(h.centre.x(), 3, 1e-9);
                ++bulges;
            }
        }
        EXPECT_EQ(circles, 1) << reversed;
        EXPECT_EQ(bulges, 1) << reversed;
        EXPECT_EQ(squares, 1) << reversed;
    }
}

TEST_F(PlaneHoleRebuild, AHoleWithAnArcOfMoreThanHalfACircleKeepsItsShape)
{
    // A hole bounded by a 300-degree arc about (2, 2) and the chord that
    // closes it: one centre point would give back the short arc instead.
    const SPAposition centre(2, 2, 0);
    const double r = 0.5;
    // These are 30 and 330 degrees. Anticlockwise from a0 the arc runs through 180 degrees, and
    // its ends lie at about (2.433, 2.25) and (2.433, 1.75).
    const double a0 = kPi / 6, a1 = 2 * kPi - kPi / 6;  // 300 degrees, open towards +x
    EDGE* arc = nullptr;
    ASSERT_TRUE(api_mk_ed_ellipse(centre, {0, 0, 1}, {r, 0, 0}, 1.0, a0, a1, arc).ok());
    EDGE* chord = nullptr;
    // Drawn from the arc's end to its start, so that the two edges run head to tail round the
    // loop.
    ASSERT_TRUE(api_curve_line(arc->end_pos(), arc->start_pos(), chord).ok());
    ENTITY_LIST edges;
    edges.add(arc);
    edges.add(chord);
    BODY* tool = nullptr;
    ASSERT_TRUE(create_wire_from_edge_list(edges, tool).ok());
    FACE* face = nullptr;
    ASSERT_TRUE(api_cover_wire(tool->wire(), nullptr, face).ok());

    std::vector<BoundaryPoint> outer = square(0, 0, 4, 4);
    BODY* slab = nullptr;
    ASSERT_TRUE(api_make_plane_slab(outer.data(), 4, slab, kThickness).ok());
    // The same steps in the same order as in cutClosedEdgeHole(), which takes a single edge and so
    // cannot serve here.
    if (planeFaceNormal(face) % planeFaceNormal(findPlaneFace(slab)) < 0) {
        ASSERT_TRUE(api_reverse_face(face).ok());
    }
    ASSERT_TRUE(api_body_to_2d(tool).ok());
    ASSERT_TRUE(api_sw_face_norm(face, TRUE, 20 * kThickness, 0, 0).ok());
    ASSERT_TRUE(api_boolean(tool, slab, SUBTRACTION, NDBOOL_KEEP_NEITHER).ok());

    // Circle segment of 300 degrees: r^2 / 2 (theta - sin theta).
    const double theta = a1 - a0;
    // theta is 5 pi / 3 and its sine is negative, which gives about 0.7628. The short arc of 60
    // degrees would leave only 0.0226, a difference in volume of about 0.0074, far above
    // facetSlack.
    const double holeArea = r * r / 2 * (theta - std::sin(theta));
    const double facetSlack = 2e-5;
    ASSERT_NEAR(facetedVolume(slab), kThickness * (16 - holeArea), facetSlack);

    std::vector<BoundaryPoint> bigger = square(0, 0, 5, 4);
    BODY* rebuilt = nullptr;
    ASSERT_TRUE(api_rebuild_plane_slab(findPlaneFace(slab)->loop(), bigger.data(), 4, kThickness, rebuilt).ok());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NEAR(facetedVolume(rebuilt), kThickness * (20 - holeArea), facetSlack);
    const std::vector<HoleLoop> holes = holeLoops(rebuilt);
    ASSERT_EQ(holes.size(), 1u);
    // Radius and centre are the same for the short and the long arc; the volume above is what
    // tells them apart.
    EXPECT_NEAR(holes[0].radius, r, 1e-9);
    EXPECT_NEAR(holes[0].centre.x(), 2, 1e-9);
}

point_containment containment(BODY* body, const SPAposition& p)
{
    // Equals neither answer the callers compare with, so it cannot pass for one if the query
    // leaves it alone.
    point_containment pc = point_unknown;
    EXPECT_TRUE(api_point_in_body(p, body, pc).ok());
    return pc;
}

// One hole outline with the facts expected of it. The probe points are given at z = 0, and the
// test moves them into the slab.
struct HalfCircleHole {
    const char* name;
    std::vector<BoundaryPoint> points;
    double area;
    bool circle;                      // a round hole about (2, 2) of radius 0.5
    std::vector<SPAposition> inHole;  // points of the plane inside the hole
    std::vector<SPAposition> onSlab;  // points of the plane left in the slab
};

std::vector<HalfCircleHole> halfCircleHoles()
{
    const double round = kPi * 0.25;
    // (1.65, 2.35) is about 0.495 from the centre: inside the circle, but outside the diamond that
    // straight lines between its four axis points would give.
    const std::vector<SPAposition> roundIn = {{2, 2, 0}, {2.45, 2, 0}, {2, 1.55, 0}, {1.65, 2.35, 0}};
    const std::vector<SPAposition> roundOut = {{2.55, 2, 0}, {2, 1.45, 0}, {1.6, 2.4, 0}};
    // A slot: two straight sides joined by half circles about (1, 2) and (3, 2).
    const double slot = 2 + round;
    const std::vector<SPAposition> slotIn = {{3.45, 2, 0}, {0.55, 2, 0}, {2, 2.45, 0}};
    // (3.45, 2.4) lies inside the slot's bounding box but about 0.602 from (3, 2), so it shows
    // that the end is round and not square.
    const std::vector<SPAposition> slotOut = {{3.55, 2, 0}, {0.45, 2, 0}, {2, 2.55, 0}, {3.45, 2.4, 0}};
    // Each centre stands between the two ends of its half circle, and the last one leads back to
    // the first point. As it lies midway between those ends, both ways round are 180 degrees and
    // the shorter arc cannot decide the side.
    std::vector<BoundaryPoint> slotPoints = {{{1, 1.5, 0}, 0}, {{3, 1.5, 0}, 0}, {{3, 2, 0}, 1}, {{3, 2.5, 0}, 0}, {{1, 2.5, 0}, 0}, {{1, 2, 0}, 1}};
    // Reading the list backwards keeps each centre between the same two ends: the same hole with
    // the opposite winding.
    std::vector<BoundaryPoint> slotClockwise(slotPoints.rbegin(), slotPoints.rend());
    // The second outline repeats its first point at the end, yet the test expects two coedges for
    // it as for the first one, so the repeat must add no edge.
    return {
        {"two half circles", {{{2.5, 2, 0}, 0}, {{2, 2, 0}, 1}, {{1.5, 2, 0}, 0}, {{2, 2, 0}, 1}}, round, true, roundIn, roundOut},
        {"closed on its first point",
         {{{2, 1.5, 0}, 0}, {{2, 2, 0}, 1}, {{2, 2.5, 0}, 0}, {{2, 2, 0}, 1}, {{2, 1.5, 0}, 0}},
         round,
         true,
         roundIn,
         roundOut},
        {"slot anticlockwise", slotPoints, slot, false, slotIn, slotOut},
        {"slot clockwise", slotClockwise, slot, false, slotIn, slotOut},
    };
}

TEST_F(PlaneHoleRebuild, HolesOfHalfCirclesAreCutAndRebuilt)
{
    const double facetSlack = 2e-5;
    for (const HalfCircleHole& hole : halfCircleHoles()) {
        for (double t : {kThickness, -kThickness}) {
            SCOPED_TRACE(std::string(hole.name) + (t > 0 ? " above" : " below"));
            // Probes half way through the slab, which lies behind its face.
            auto inSlab = [&](SPAposition p) {
                // For t = 0.01 this is z = -0.005, for t = -0.01 it is 0.005.
                p.set_z(-t / 2);
                return p;
            };
            std::vector<BoundaryPoint> outer = square(0, 0, 4, 4);
            BODY* slab = nullptr;
            ASSERT_TRUE(api_make_plane_slab(outer.data(), 4, slab, t).ok());
            ASSERT_TRUE(api_cut_plane_hole(hole.points.data(), static_cast<int>(hole.points.size()), t, slab).ok());
            EXPECT_EQ(runLogText(), "");
            EXPECT_EQ(checkFindings(slab), "");
            // Uses kThickness and not t, since the volume is positive for either sign.
            EXPECT_NEAR(facetedVolume(slab), kThickness * (16 - hole.area), facetSlack);
            for (const SPAposition& p : hole.inHole)
                EXPECT_EQ(containment(slab, inSlab(p)), point_outside) << p.x() << " " << p.y();
            for (const SPAposition& p : hole.onSlab)
                EXPECT_EQ(containment(slab, inSlab(p)), point_inside) << p.x() << " " << p.y();

            std::vector<HoleLoop> holes = holeLoops(slab);
            ASSERT_EQ(holes.size(), 1u);
            if (hole.circle) {
                // The half circles stay two edges and are not merged into one closed circle.
                EXPECT_EQ(holes[0].coedges, 2);
                EXPECT_EQ(holes[0].arcs, 2);
                EXPECT_NEAR(holes[0].radius, 0.5, 1e-9);
                expectNear(holes[0].centre, SPAposition(2, 2, 0));
            } else {
                EXPECT_EQ(holes[0].coedges, 4);
                EXPECT_EQ(holes[0].arcs, 2);
            }

            std::vector<BoundaryPoint> bigger = square(0, 0, 5, 4);
            BODY* rebuilt = nullptr;
            ASSERT_TRUE(api_rebuild_plane_slab(findPlaneFace(slab)->loop(), bigger.data(), 4, t, rebuilt).ok());
            ASSERT_NE(rebuilt, nullptr);
            EXPECT_EQ(checkFindings(rebuilt), "");
            EXPECT_NEAR(facetedVolume(rebuilt), kThickness * (20 - hole.area), facetSlack);
            for (const SPAposition& p : hole.inHole)
                EXPECT_EQ(containment(rebuilt, inSlab(p)), point_outside) << p.x() << " " << p.y();
            holes = holeLoops(rebuilt);
            ASSERT_EQ(holes.size(), 1u);
            EXPECT_EQ(holes[0].arcs, 2);
            if (hole.circle) {
                EXPECT_NEAR(holes[0].radius, 0.5, 1e-9);
                expectNear(holes[0].centre, SPAposition(2, 2, 0));
            }
        }
    }
}

TEST_F(PlaneHoleRebuild, AHalfCircleNeedsAPlaneToTurnIn)
{
    // Two half circles alone span no plane: a slab over them has no side to
    // turn to, and is refused rather than guessed.
    std::vector<BoundaryPoint> circle = {{{2.5, 2, 0}, 0}, {{2, 2, 0}, 1}, {{1.5, 2, 0}, 0}, {{2, 2, 0}, 1}};
    BODY* slab = nullptr;
    // The same four points are accepted as a hole in the test above, where the slab's face
    // supplies the plane.
    EXPECT_EQ(api_make_plane_slab(circle.data(), 4, slab, kThickness).error_number(), solidApiFailure);
    EXPECT_EQ(slab, nullptr);
}

}  // namespace
