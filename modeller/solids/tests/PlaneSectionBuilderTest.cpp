// Plane sheets and slabs, holes, boundaries read back from loops, slab
// rebuilds, and the section profiles with the section extruder.

#include "BuilderChecks.h"
#include "SolidsFixture.h"

#include "modeller/solids/PlaneBuilders.h"
#include "modeller/solids/SectionProfiles.h"
#include "modeller/solids/SteelSections.h"

#include "kernel/Queries.h"
#include "scan/regions/BoundaryPoint.h"

#include <cmath>
#include <vector>

namespace {

class PlaneBuilders : public SolidsTest {};
class SectionBuilders : public SolidsTest {};

// Builds points from pairs of position and tag. Tag 1 marks the centre of the arc between the
// neighbouring points, so it adds no corner of its own.
std::vector<BoundaryPoint> outline(std::initializer_list<std::pair<Vector, int>> points)
{
    std::vector<BoundaryPoint> out;
    for (const auto& p : points)
        out.emplace_back(p.first, p.second);
    return out;
}

// Anticlockwise seen from +z for x0 < x1 and y0 < y1; a test that wants the other winding reverses
// the result.
std::vector<BoundaryPoint> square(double x0, double y0, double x1, double y1)
{
    return outline({{{x0, y0, 0}, 0}, {{x1, y0, 0}, 0}, {{x1, y1, 0}, 0}, {{x0, y1, 0}, 0}});
}

TEST_F(PlaneBuilders, PolygonSheetNeedsThreeCorners)
{
    const SPAposition corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    BODY* sheet = nullptr;
    ASSERT_TRUE(api_make_plane(corners, 4, sheet).ok());
    ASSERT_EQ(bodyFaces(sheet).size(), 1u);
    // The fourth edge closes (0, 1) to (0, 0), so the first corner is not repeated in the input.
    EXPECT_EQ(countEdges(sheet), 4);
    EXPECT_NEAR(planeFaceNormal(bodyFaces(sheet)[0]).z(), 1, 1e-12);
    BODY* none = nullptr;
    EXPECT_EQ(api_make_plane(corners, 2, none).error_number(), solidApiFailure);
    EXPECT_EQ(none, nullptr);
}

// The marked face stays in the plane of the points at z = 0 and the slab lies behind it. A
// positive thickness faces +z and a negative one -z, so the sign chooses the side.
TEST_F(PlaneBuilders, SlabSideFollowsTheThicknessSign)
{
    for (double t : {0.01, -0.01}) {
        std::vector<BoundaryPoint> points = square(0, 0, 1, 1);
        BODY* slab = nullptr;
        ASSERT_TRUE(api_make_plane_slab(points.data(), 4, slab, t).ok()) << t;
        FACE* marked = findPlaneFace(slab);
        ASSERT_NE(marked, nullptr);
        EXPECT_EQ(marked, bodyFaces(slab)[0]);
        // The plane face carries the mark 876, and the count below makes sure that no other face
        // has a mark.
        EXPECT_EQ(findIdentifyAttrib(marked)->reference, 876);
        EXPECT_NEAR(planeFaceNormal(marked).z(), t > 0 ? 1 : -1, 1e-12);
        int marks = 0;
        for (FACE* f : bodyFaces(slab))
            marks += findIdentifyAttrib(f) ? 1 : 0;
        EXPECT_EQ(marks, 1);
        const SPAbox box = get_body_box(slab);
        // For t = 0.01 the low side is at -0.01, for t = -0.01 the high side is at 0.01; both are
        // -t.
        EXPECT_NEAR(t > 0 ? box.low().z() : box.high().z(), -t, 1e-12);
        EXPECT_EQ(checkFindings(slab), "");
        EXPECT_NEAR(facetedVolume(slab), 0.01, 1e-9);
    }
}

TEST_F(PlaneBuilders, ArcCentreMakesTheShorterArc)
{
    const std::vector<BoundaryPoint> points = outline({{{0, 0, 0}, 0}, {{2, 0, 0}, 0}, {{1.5, 1, 0}, 1}, {{2, 2, 0}, 0}});
    BODY* wire = makeBoundaryWire(points.data(), 4, true);
    ASSERT_NE(wire, nullptr);
    ENTITY_LIST edges;
    api_get_edges(wire, edges);
    // Four points give three edges: the centre only shapes the edge from (2, 0) to (2, 2), and the
    // third edge closes back to (0, 0).
    ASSERT_EQ(edges.count(), 3);
    EXPECT_TRUE(is_STRAIGHT(static_cast<EDGE*>(edges[0])->geometry()));
    ASSERT_TRUE(is_ELLIPSE(static_cast<EDGE*>(edges[1])->geometry()));
    EXPECT_TRUE(is_STRAIGHT(static_cast<EDGE*>(edges[2])->geometry()));
    const SPAinterval range = static_cast<EDGE*>(edges[1])->param_range();
    // From the centre (1.5, 1) each end is 0.5 across and 1 up or down, so half the angle is
    // atan2(1, 0.5) and the whole about 126.9 degrees. The other way round would be about 233.1.
    const double theta = 2 * std::atan2(1.0, 0.5);
    EXPECT_NEAR(range.length(), theta, 1e-9);
    // The triangle and the circular segment beyond its right side.
    std::vector<BoundaryPoint> slabPoints = points;
    BODY* slab = nullptr;
    ASSERT_TRUE(api_make_plane_slab(slabPoints.data(), 4, slab, 0.1).ok());
    // Triangle 2 plus the segment r^2 / 2 (theta - sin theta) with r^2 = 0.25 + 1 = 1.25, about
    // 2.884 in all. The check allows one per cent of the volume, because facets put chords in
    // place of the arc.
    const double area = 2 + 1.25 * (theta - std::sin(theta)) / 2;
    EXPECT_NEAR(facetedVolume(slab), 0.1 * area, 1e-3 * area);
    EXPECT_EQ(checkFindings(slab), "");
}

TEST_F(PlaneBuilders, SelfCrossingBoundaryGivesNoSlab)
{
    // The edges (0, 0) to (1, 1) and (1, 0) to (0, 1) cross at (0.5, 0.5).
    std::vector<BoundaryPoint> bowTie = outline({{{0, 0, 0}, 0}, {{1, 1, 0}, 0}, {{1, 0, 0}, 0}, {{0, 1, 0}, 0}});
    BODY* slab = nullptr;
    EXPECT_EQ(api_make_plane_slab(bowTie.data(), 4, slab, 0.01).error_number(), solidApiFailure);
    EXPECT_EQ(slab, nullptr);
    std::vector<BoundaryPoint> two = square(0, 0, 1, 1);
    EXPECT_EQ(api_make_plane_slab(two.data(), 2, slab, 0.01).error_number(), solidApiFailure);
}

TEST_F(PlaneBuilders, HolesAreCutThroughWhateverTheThickness)
{
    // The thickness handed to the cut is separate from the slab's own 0.01. With 0 the hole must
    // still go right through, leaving 16 - 1 = 15 of the area.
    for (double t : {0.0, 0.01}) {
        std::vector<BoundaryPoint> points = square(0, 0, 4, 4);
        BODY* slab = nullptr;
        ASSERT_TRUE(api_make_plane_slab(points.data(), 4, slab, 0.01).ok());
        const std::vector<BoundaryPoint> hole = square(1, 1, 2, 2);
        ASSERT_TRUE(api_cut_plane_hole(hole.data(), 4, t, slab).ok()) << t;
        EXPECT_EQ(bodyFaces(slab)[0]->loop()->next() != nullptr, true);
        EXPECT_NEAR(facetedVolume(slab), 0.01 * 15, 1e-9);
        EXPECT_EQ(checkFindings(slab), "");
        EXPECT_NE(findPlaneFace(slab), nullptr);
    }
    // Fewer than three points: nothing to do, and success.
    std::vector<BoundaryPoint> points = square(0, 0, 4, 4);
    BODY* slab = nullptr;
    ASSERT_TRUE(api_make_plane_slab(points.data(), 4, slab, 0.01).ok());
    // Unlike a slab, which fails with two points, a hole with two points counts as no hole.
    EXPECT_TRUE(api_cut_plane_hole(points.data(), 2, 0.01, slab).ok());
}

TEST_F(PlaneBuilders, RefusedHoleLeavesTheSlabAsItWas)
{
    std::vector<BoundaryPoint> points = square(0, 0, 4, 4);
    BODY* slab = nullptr;
    ASSERT_TRUE(api_make_plane_slab(points.data(), 4, slab, 0.01).ok());
    // A hole reaching over the outline with an arc.
    const std::vector<BoundaryPoint> hole =
        outline({{{3, 1, 0}, 0}, {{5, 1, 0}, 0}, {{5.5, 2, 0}, 1}, {{5, 3, 0}, 0}, {{3, 3, 0}, 0}});
    // The hole starts at x = 3 and reaches past x = 5, while the slab ends at x = 4. The refusal
    // is both returned and logged.
    EXPECT_EQ(api_cut_plane_hole(hole.data(), 5, 0.01, slab).error_number(), solidApiFailure);
    EXPECT_NE(runLogText().find("API Error:1200"), std::string::npos) << runLogText();
    // Six faces, a single loop on the first and the full volume 16 * 0.01 show that the refused
    // cut changed nothing.
    EXPECT_EQ(bodyFaces(slab).size(), 6u);
    EXPECT_EQ(bodyFaces(slab)[0]->loop()->next(), nullptr);
    EXPECT_NEAR(facetedVolume(slab), 0.16, 1e-9);
}

TEST_F(PlaneBuilders, BoundaryPointsOfLoops)
{
    // Four straight edges.
    std::vector<BoundaryPoint> points = square(0, 0, 1, 1);
    BODY* slab = nullptr;
    ASSERT_TRUE(api_make_plane_slab(points.data(), 4, slab, 0.01).ok());
    BoundaryPoint* read = nullptr;
    float* values = nullptr;
    // Returns the number of points and hands back an array that the caller releases with delete[].
    // One value per point comes with it, 0 for the straight edges here.
    ASSERT_EQ(planeBoundaryPoints(findPlaneFace(slab)->loop(), read, values, false), 4);
    const double up[3] = {0, 0, 1};
    EXPECT_EQ(boundaryPointsOrientation(up, read, 4), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values[i], 0.0f);
    delete[] read;
    // The last argument turns the winding: the same loop now reads clockwise about +z.
    ASSERT_EQ(planeBoundaryPoints(findPlaneFace(slab)->loop(), read, values, true), 4);
    EXPECT_EQ(boundaryPointsOrientation(up, read, 4), 0);
    delete[] read;

    // Four straight edges and one arc: its centre right after its start.
    std::vector<BoundaryPoint> withArc =
        outline({{{0, 0, 0}, 0}, {{2, 0, 0}, 0}, {{2, 1, 0}, 0}, {{1.5, 1.5, 0}, 1}, {{1, 1, 0}, 0}, {{0, 1, 0}, 0}});
    BODY* arcSlab = nullptr;
    ASSERT_TRUE(api_make_plane_slab(withArc.data(), 6, arcSlab, 0.01).ok());
    ASSERT_EQ(planeBoundaryPoints(findPlaneFace(arcSlab)->loop(), read, values, false), 6);
    // The centre is looked up by its tag, so the check does not depend on where the loop starts.
    int centre = -1;
    for (int i = 0; i < 6; ++i)
        if (read[i].tag == 1)
            centre = i;
    ASSERT_GE(centre, 0);
    EXPECT_NEAR(read[centre].position.x, 1.5, 1e-12);
    // Just one entry may be non-zero, and it holds the arc's radius sqrt(0.5). The values are
    // floats, hence a tolerance of 1e-6 against 1e-12 for the position.
    int arcValues = 0;
    for (int i = 0; i < 6; ++i)
        if (values[i] != 0.0f) {
            ++arcValues;
            EXPECT_NEAR(values[i], std::sqrt(0.5), 1e-6);
            ASSERT_GT(i, 0);
        }
    EXPECT_EQ(arcValues, 1);
    delete[] read;
    delete[] values;
    values = nullptr;

    // A full circle: one vertex and its centre have no winding.
    BODY* disc = nullptr;
    ASSERT_TRUE(api_make_round_section(0.1, 0.01, disc).ok());
    // Not null to begin with, so the null check below proves that the call itself cleared the
    // pointer. This address is never read or released.
    read = reinterpret_cast<BoundaryPoint*>(1);
    EXPECT_EQ(planeBoundaryPoints(bodyFaces(disc)[0]->loop(), read, values, false), 0);
    EXPECT_EQ(read, nullptr);
    delete[] values;
}

// 1 is anticlockwise about the given normal, 0 clockwise, and -1 means no answer: fewer than three
// points, points on one line, or a null array. Callers must not treat the result as a plain yes or
// no.
TEST_F(PlaneBuilders, PolygonOrientationAboutTheNormal)
{
    const SPAposition anticlockwise[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const SPAposition clockwise[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const SPAposition line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const double up[3] = {0, 0, 1};
    EXPECT_EQ(polygonOrientation(up, anticlockwise, 4), 1);
    EXPECT_EQ(polygonOrientation(up, clockwise, 4), 0);
    EXPECT_EQ(polygonOrientation(up, anticlockwise, 2), -1);
    EXPECT_EQ(polygonOrientation(up, line, 3), -1);
    EXPECT_EQ(boundaryPointsOrientation(up, nullptr, 4), -1);
}

TEST_F(PlaneBuilders, RebuildKeepsBothHolesAndTurnsAReversedOutline)
{
    for (bool reversed : {false, true}) {
        std::vector<BoundaryPoint> points = square(0, 0, 4, 4);
        BODY* slab = nullptr;
        ASSERT_TRUE(api_make_plane_slab(points.data(), 4, slab, 0.01).ok());
        // Holes from x = 0.5 to 1.5 and from 2.5 to 3.5 have area 1 each, so the rebuilt 5 x 4
        // slab keeps 18.
        for (double x : {0.5, 2.5}) {
            const std::vector<BoundaryPoint> hole = square(x, 1, x + 1, 2);
            ASSERT_TRUE(api_cut_plane_hole(hole.data(), 4, 0.01, slab).ok());
        }
        FACE* face = findPlaneFace(slab);
        std::vector<BoundaryPoint> bigger = square(0, 0, 5, 4);
        if (reversed)
            std::reverse(bigger.begin(), bigger.end());
        // Taken before the call, because the rebuild may turn the caller's array in place.
        const Vector firstBefore = bigger[0].position;
        BODY* rebuilt = nullptr;
        ASSERT_TRUE(api_rebuild_plane_slab(face->loop(), bigger.data(), 4, 0.01, rebuilt).ok()) << reversed;
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_NEAR(facetedVolume(rebuilt), 0.01 * 18, 1e-9);
        EXPECT_NEAR(planeFaceNormal(findPlaneFace(rebuilt)).z(), 1, 1e-12);
        int loops = 0;
        for (LOOP* l = findPlaneFace(rebuilt)->loop(); l; l = l->next())
            ++loops;
        EXPECT_EQ(loops, 3);
        // The reversed outline starts at (0, 4) and must have been turned, while one that already
        // winds the right way keeps its first point. Callers must not count on the order of their
        // points after the call.
        EXPECT_EQ(bigger[0].position.x != firstBefore.x || bigger[0].position.y != firstBefore.y, reversed);
    }
}

TEST_F(SectionBuilders, SquareAndRoundProfilesAndTheirLimits)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_square_section(0.2, 0.1, 0.01, body).ok());
    const std::vector<COEDGE*> ring = loopCoedges(bodyFaces(body)[0]->loop());
    ASSERT_EQ(ring.size(), 8u);
    // Four sides and four corner arcs make the eight coedges. The arc radius is half the
    // thickness, 0.01 / 2 = 0.005, so the first side runs from 0.005 to 0.2 - 0.005 = 0.195.
    EXPECT_NEAR(ring[0]->start()->geometry()->coords().z(), 0.005, 1e-12);
    EXPECT_NEAR(ring[0]->end()->geometry()->coords().z(), 0.195, 1e-12);
    EXPECT_NEAR(static_cast<ELLIPSE*>(ring[1]->edge()->geometry())->major_axis().len(), 0.005, 1e-12);
    EXPECT_EQ(checkSheetFindings(body), "");
    // The profile lies in the xz-plane, so its winding is judged about +y. The start points alone
    // are enough for the direction, though they replace the corner arcs by chords.
    const double up[3] = {0, 1, 0};
    std::vector<SPAposition> corners;
    for (COEDGE* c : ring)
        corners.push_back(c->start()->geometry()->coords());
    EXPECT_EQ(polygonOrientation(up, corners.data(), 8), 1);

    ASSERT_TRUE(api_make_round_section(0.1, 0.005, body).ok());
    const std::vector<COEDGE*> circle = loopCoedges(bodyFaces(body)[0]->loop());
    ASSERT_EQ(circle.size(), 1u);
    EXPECT_EQ(circle[0]->start()->geometry()->coords(), SPAposition(0.05, 0, 0));

    // The limits are exclusive: a square section of width 0.01 is refused for thickness 0.01, and
    // a round one of diameter 0.1 for 0.05, its radius. The round section does not use c.
    struct Case {
        bool square;
        double a, b, c;
    } refused[] = {{true, 0.2, 0.01, 0.01}, {true, 0.2, 0.1, 0}, {false, 0.1, 0.05, 0}, {false, 0, 0, 0}};
    for (const Case& c : refused) {
        BODY* none = nullptr;
        const outcome o = c.square ? api_make_square_section(c.a, c.b, c.c, none) : api_make_round_section(c.a, c.b, none);
        EXPECT_EQ(o.error_number(), solidApiFailure);
        EXPECT_EQ(none, nullptr);
    }
    BODY* empty = nullptr;
    ASSERT_TRUE(api_make_empty_body(empty).ok());
    EXPECT_EQ(empty->lump(), nullptr);
}

TEST_F(SectionBuilders, IProfileHasTwentyEdgesAndItsFillets)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_i_beam(0.3, 0.15, 0.008, 0.012, 0, body).ok());
    const std::vector<COEDGE*> ring = loopCoedges(bodyFaces(body)[0]->loop());
    // Twelve straight sides, four root fillets and four rounded toes.
    ASSERT_EQ(ring.size(), 20u);
    const EDGE* rootFillet = ring[3]->edge();
    ASSERT_TRUE(is_ELLIPSE(rootFillet->geometry()));
    // The fillet bends against the run of the outline, so its edge goes opposite to its curve.
    EXPECT_EQ(rootFillet->sense(), REVERSED);
    EXPECT_NEAR(static_cast<const ELLIPSE*>(rootFillet->geometry())->major_axis().len(), 0.006, 1e-12);
    // Flange 0.012 plus the fillet radius 0.006 gives 0.018, and the web side then runs up to 0.3
    // - 0.018 = 0.282.
    EXPECT_NEAR(ring[3]->end()->geometry()->coords().z(), 0.018, 1e-12);
    EXPECT_NEAR(ring[4]->end()->geometry()->coords().z(), 0.282, 1e-12);
    // The web sides lie half the web thickness either side of the middle of the width: 0.075 -
    // 0.004 = 0.071 and 0.075 + 0.004 = 0.079.
    EXPECT_NEAR(ring[4]->end()->geometry()->coords().x(), 0.071, 1e-12);
    EXPECT_NEAR(ring[14]->end()->geometry()->coords().x(), 0.079, 1e-12);
    EXPECT_EQ(ring[0]->edge()->sense(), FORWARD);
    EXPECT_EQ(checkSheetFindings(body), "");
}

TEST_F(SectionBuilders, ProfileLimits)
{
    struct Case {
        char kind;
        double h, w, wb, fg;
        bool built;
    } cases[] = {
        {'I', 0.3, 0.15, 0.008, 0, false},
        {'C', 0.3, 0.15, 0.008, -1, false},
        {'T', 0.3, 0.15, 0.008, 0, false},
        {'I', 0.3, 0.008, 0.008, 0.012, false},
        {'C', 0.3, 0.008, 0.01, 0.012, false},
        {'I', 0.036, 0.15, 0.008, 0.012, true},
        {'I', 0.0359, 0.15, 0.008, 0.012, false},
        {'T', 0.0359, 0.15, 0.008, 0.012, false},
        {'T', 0.3, 0.15, 0.008, 0.012, true},
        {'C', 0.3, 0.08, 0.008, 0.012, true},
        {'L', 0.1, 0.036, 0, 0.012, false},
        {'L', 0.1, 0.0361, 0, 0.012, true},
    };
    // The rows sit on both sides of the limits. For the I, height 0.036 = 2 * (0.012 + 0.006)
    // leaves a web of no height and is still built, while 0.0359 is refused. For the L, a width of
    // exactly 0.036 is refused and 0.0361 is built.
    for (const Case& c : cases) {
        BODY* body = nullptr;
        outcome o;
        switch (c.kind) {
        case 'I': o = api_make_i_beam(c.h, c.w, c.wb, c.fg, 0, body); break;
        case 'C': o = api_make_c_beam(c.h, c.w, c.wb, c.fg, 0, body); break;
        case 'T': o = api_make_t_beam(c.h, c.w, c.wb, c.fg, 0, body); break;
        default: o = api_make_l_beam(c.h, c.w, c.fg, body); break;
        }
        EXPECT_EQ(o.ok(), c.built) << c.kind << " " << c.h << " " << c.w;
        EXPECT_EQ(body != nullptr, c.built) << c.kind << " " << c.h;
        if (body) {
            EXPECT_EQ(checkSheetFindings(body), "") << c.kind;
        }
        if (body && c.kind == 'I' && c.h < 0.04) {
            // The web faces of zero height make no edges.
            EXPECT_EQ(loopCoedges(bodyFaces(body)[0]->loop()).size(), 18u);
        }
    }
}

TEST_F(SectionBuilders, SectionBodySweepsBehindTheProfile)
{
    BODY* body = nullptr;
    ASSERT_TRUE(makeSectionBody(ArIBEAM, "h+0.3+w+0.15+m_wb+0.008+fg+0.012", 2, body).ok());
    ASSERT_NE(body, nullptr);
    const SPAbox box = get_body_box(body);
    EXPECT_NEAR(box.high().y(), 0, 1e-12);
    // The profile stays at y = 0 facing +y, and the length of 2 goes towards -y.
    EXPECT_NEAR(box.low().y(), -2, 1e-12);
    EXPECT_NEAR(box.high().z(), 0.3, 1e-12);
    EXPECT_NEAR(box.high().x(), 0.15, 1e-12);
    EXPECT_NEAR(planeFaceNormal(bodyFaces(body)[0]).y(), 1, 1e-12);
    // One side face for each of the 20 profile edges, plus the two ends.
    EXPECT_EQ(bodyFaces(body).size(), 22u);
    EXPECT_EQ(checkFindings(body), "");
    // Web plus two flanges less the toe roundings plus the root fillets.
    const double v = facetedVolume(body);
    // With sharp corners the area is 0.0024 + 0.003408 = 0.005808, times length 2 about 0.0116.
    // The roundings change it little, so 2 per cent below and 5 above are allowed.
    EXPECT_GT(v, 2 * (0.3 * 0.008 + 2 * 0.012 * (0.15 - 0.008)) * 0.98);
    EXPECT_LT(v, 2 * (0.3 * 0.008 + 2 * 0.012 * (0.15 - 0.008)) * 1.05);

    BODY* round = nullptr;
    ASSERT_TRUE(makeSectionBody(ArROUND_SECTION, "th+0.1", 1, round).ok());
    // The text gives th alone, and the section still gets a size: the round profile is centred on
    // x = 0, so 2.5 is its outer radius.
    EXPECT_NEAR(get_body_box(round).high().x(), 2.5, 1e-12);
}

TEST_F(SectionBuilders, SectionBodyFailuresLeaveNoBody)
{
    struct Case {
        int type;
        const char* text;
        double length;
        bool reported;
    } cases[] = {
        {ArIBEAM, "h+0.3+w+0.15+wb", 2, true},                 // odd tokens: all zero, limits fail
        {ArIBEAM, "h+0.3+w+0.15+wb+0.008+fg+0.012", 0, true},  // nothing to sweep
    };
    for (const Case& c : cases) {
        BODY* body = nullptr;
        // Unusable text and a zero length both come back as a failed outcome, with a log entry and
        // no body to release.
        const outcome o = makeSectionBody(c.type, c.text, c.length, body);
        EXPECT_FALSE(o.ok()) << c.text;
        EXPECT_EQ(body, nullptr);
        EXPECT_EQ(runLogText().find("API Error:") != std::string::npos, c.reported);
    }
    // Not a section: success and the pointer untouched.
    BODY* marker = reinterpret_cast<BODY*>(8);
    // A type that is no section is not an error, so success alone does not tell a caller that
    // there is a body. The made-up address is only compared.
    EXPECT_TRUE(makeSectionBody(7, "h+1", 1, marker).ok());
    EXPECT_EQ(marker, reinterpret_cast<BODY*>(8));
}

TEST_F(SectionBuilders, UserProfileIsCopiedAndReversedOnRequest)
{
    for (int reverse : {0, 1}) {
        BODY* profile = nullptr;
        ASSERT_TRUE(api_make_square_section(0.2, 0.1, 0.01, profile).ok());
        // body works both ways: the profile goes in through it and the swept solid comes back in
        // its place, so profile has to keep the original pointer.
        BODY* body = profile;
        ASSERT_TRUE(makeSectionBody(ArUSER_DEFINED_PROFILE, "0 0 " + std::to_string(reverse) + " 0 0", 1, body).ok());
        ASSERT_NE(body, profile);
        // Still one forward face: the sweep and the reversal worked on a copy, so the caller's
        // profile is unchanged.
        EXPECT_EQ(bodyFaces(profile).size(), 1u);
        EXPECT_EQ(bodyFaces(profile)[0]->sense(), FORWARD);
        const SPAbox box = get_body_box(body);
        // A reversed profile faces -Y and is swept towards +Y.
        EXPECT_NEAR(reverse ? box.high().y() : box.low().y(), reverse ? 1 : -1, 1e-12);
        EXPECT_EQ(checkFindings(body), "");
    }
}

}  // namespace
