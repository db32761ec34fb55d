/*
 * Builds planes from outlines with the solid kernel, hangs them on a view node and checks their
 * geometry, edits, printouts, exports and drawing. An outline is a list of BoundaryPoint in which
 * kind 0 is a vertex and kind 1 is the centre of the arc between its two neighbours. Helpers turn
 * such lists into slab or sheet bodies; small readers then fetch loops and corners back from the
 * reference face, so an edit is judged by the resulting geometry. Export modes and streams sit in
 * state shared between tests, which the fixture saves before and puts back after each one. Edits
 * report success as 1 and refusal as 0, and several refusals are also checked by the body pointer
 * staying the same.
 */
#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/primitives/tests/InformationEntryCheck.h"

#include "modeller/pipework/ObjectFactory.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/PrimitiveWriters.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/solids/PlaneBuilders.h"

#include "kernel/Booleans.h"
#include "kernel/Sweep.h"
#include "kernel/Topology.h"
#include "scan/regions/BoundaryPoint.h"
#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <QBuffer>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Points = std::vector<Vector>;

// Kinds may be shorter than points, or left out: a point without an entry becomes kind 0, a plain
// vertex. Kinds {0, 1, 0, 0} on four points therefore describe three vertices and one arc, centred
// on the second point.
std::vector<BoundaryPoint> boundary(const Points& points, const std::vector<int>& kinds = {})
{
    std::vector<BoundaryPoint> b;
    for (size_t i = 0; i < points.size(); ++i)
        b.emplace_back(points[i], i < kinds.size() ? kinds[i] : 0);
    return b;
}

// With x0 < x1 and y0 < y1 the corners run counter-clockwise seen from +z, beginning at the lower
// left. Tests that need the opposite winding write their points out by hand.
Points rectangle(double x0, double y0, double x1, double y1)
{
    return {Vector(x0, y0, 0), Vector(x1, y0, 0), Vector(x1, y1, 0), Vector(x0, y1, 0)};
}

// Counts the outer loop as well as the holes, so a plane with one hole gives 2. A body without a
// reference face gives 0.
int loopCount(PlaneObject* plane)
{
    int n = 0;
    FACE* face = plane->getReferenceFace();
    for (LOOP* l = face ? face->loop() : nullptr; l; l = l->next())
        ++n;
    return n;
}

// The index counts the loops other than the outer one, in the order the face lists them, and an
// index past the last hole gives nullptr. The plane must have a reference face. The loop belongs
// to the current body, so tests ask again after an edit and do not keep the pointer across it.
LOOP* holeLoop(PlaneObject* plane, int index)
{
    LOOP* outer = plane->getOuterLoop(nullptr);
    int i = 0;
    for (LOOP* l = plane->getReferenceFace()->loop(); l; l = l->next())
        if (l != outer && i++ == index)
            return l;
    return nullptr;
}

// A loop made of one closed edge has a coedge that is its own successor; the ellipse check then
// tells a circle from other closed curves. The outer loop is examined too, so the answer speaks of
// a hole only while the outline has several edges.
bool hasFullCircleHole(PlaneObject* plane)
{
    for (LOOP* l = plane->getReferenceFace()->loop(); l; l = l->next()) {
        const COEDGE* c = l->start();
        if (c && c->next() == c && is_ELLIPSE(c->edge()->geometry()))
            return true;
    }
    return false;
}

// The outline's vertices (kind 0) in the z = 0 plane, as (x, y) pairs.
std::vector<std::pair<double, double>> corners(PlaneObject* plane)
{
    // The vertex and radius arrays both come back as new arrays that the caller has to free.
    // Coordinates are rounded to six decimals so that tests can compare pairs with == and
    // std::find: 2.9999999996 becomes 3.0. Arc centres are dropped, so the size is the number of
    // real corners.
    int count = 0;
    float* radii = nullptr;
    const SPAtransf identity;
    std::unique_ptr<BoundaryPoint[]> points(plane->getVertices(count, radii, &identity));
    delete[] radii;
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < count; ++i)
        if (points[i].tag == 0)
            out.emplace_back(std::round(points[i].position.x * 1e6) / 1e6, std::round(points[i].position.y * 1e6) / 1e6);
    return out;
}

// Gives each test a window, a node to hang planes on and helpers that build planes with known
// geometry. Planes hung on the node are not deleted by the tests; objects kept out of its object
// list are.
class PlaneTest : public EntityTest {
protected:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        window = std::make_unique<threeDrawMulti_c>(true);
        node = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        node->setName("VP1");
        // Both settings are copied by value, since several export tests point them at streams or
        // buffers on their own stack. Putting the copies back in TearDown keeps those addresses
        // from outliving the test.
        saved = macroExportState();
        savedSettings = primitiveExportSettings();
    }
    void TearDown() override
    {
        macroExportState() = saved;
        primitiveExportSettings() = savedSettings;
        // The window goes before the base fixture is torn down, the reverse of the order in SetUp.
        // The node was created under its root node, so it must not be used after this.
        window.reset();
        EntityTest::TearDown();
    }
    // A slab over the outline (z = 0) with holes, held by the node.
    PlaneObject* addSlab(const Points& outline, double thickness, const std::vector<Points>& holes = {},
                         const char* name = "wall")
    {
        // Holes are cut from the bare body before the PlaneObject is made, so the object starts
        // out with the finished shape. The thickness may be negative, which some tests use to
        // place the slab on the other side.
        std::vector<BoundaryPoint> b = boundary(outline);
        BODY* body = makePlaneSlab(b.data(), static_cast<int>(b.size()), thickness);
        EXPECT_NE(body, nullptr);
        for (const Points& h : holes) {
            std::vector<BoundaryPoint> hb = boundary(h);
            EXPECT_TRUE(api_cut_plane_hole(hb.data(), static_cast<int>(hb.size()), thickness, body).ok());
        }
        return hang(body, name);
    }
    PlaneObject* addSheet(const Points& outline, const char* name = "sheet")
    {
        // The sheet is made from positions alone, with no kinds, so its outline can have only
        // straight edges.
        std::vector<SPAposition> at;
        for (const Vector& p : outline)
            at.emplace_back(p.x, p.y, p.z);
        return hang(makePolygonSheet(at.data(), static_cast<int>(at.size())), name);
    }
    PlaneObject* hang(BODY* body, const char* name)
    {
        // The plane is both constructed with the node and appended to its list; the second step is
        // what lets planeNamed find it.
        auto* plane = new PlaneObject(body, node, ArPLANE);
        plane->setName(name);
        node->getObjectList().addTail(plane);
        return plane;
    }
    // A full circle hole (one closed edge) of radius r at (x, y).
    void cutCircle(PlaneObject* plane, double x, double y, double r)
    {
        // Makes a disc, sweeps it into a cylinder and subtracts that from the slab. The plane must
        // already be a slab: the sweep length is a multiple of its thickness, so a sheet would
        // give a length of zero.
        BODY* slab = plane->getBody();
        ASSERT_TRUE(inBracket([&] {
                        EDGE* circle = nullptr;
                        // The major axis (r, 0, 0) with ratio 1.0 makes the ellipse a circle, and
                        // the range from 0 to 2 pi closes it into one edge. That single edge is
                        // what hasFullCircleHole looks for later.
                        api_mk_ed_ellipse({x, y, 0}, {0, 0, 1}, {r, 0, 0}, 1.0, 0, 2 * M_PI, circle);
                        ENTITY_LIST edges;
                        edges.add(circle);
                        BODY* tool = nullptr;
                        create_wire_from_edge_list(edges, tool);
                        FACE* face = nullptr;
                        api_cover_wire(tool->wire(), nullptr, face);
                        // The sweep follows the face's own normal, so the disc is first turned to
                        // agree with the slab's face. This has to come before the sweep;
                        // afterwards the cylinder would already stand on one side.
                        if (planeFaceNormal(face) % planeFaceNormal(findPlaneFace(slab)) < 0)
                            api_reverse_face(face);
                        api_body_to_2d(tool);
                        // Twenty thicknesses are ample to pass right through: a slab of 0.1 gets a
                        // cylinder 2 long.
                        api_sw_face_norm(face, TRUE, 20 * std::fabs(plane->getThickness()), 0, 0);
                        // The slab is the second body, the one the subtraction changes in place,
                        // and the cylinder is used up. The plane therefore goes on holding the
                        // same body pointer, as the check below confirms.
                        api_boolean(tool, slab, SUBTRACTION, NDBOOL_KEEP_NEITHER);
                    }).ok());
        ASSERT_EQ(slab, plane->getBody());
    }
    PlaneObject* planeNamed(const char* name)
    {
        // The first entity with the name wins, and entities without a name are skipped before
        // strcmp. A match that is not a plane gives nullptr, just like no match.
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (e->getName() && std::strcmp(e->getName(), name) == 0)
                return dynamic_cast<PlaneObject*>(e);
        return nullptr;
    }

    // Declared before the node and reset by hand in TearDown, so it does not live on into the base
    // fixture's teardown.
    std::unique_ptr<threeDrawMulti_c> window;
    // Not owned here: it hangs under the window's root node and is usable only between SetUp and
    // TearDown.
    RotVkNode* node = nullptr;
    MacroExportState saved;
    PrimitiveExportSettings savedSettings;
};

TEST_F(PlaneTest, SlabAndSheetAnswerTheirGeometry)
{
    PlaneObject* slab = addSlab(rectangle(0, 0, 4, 2), 0.1);
    Vector n, r;
    slab->getNormal(n, nullptr);
    // The sign is left open, here and for thickness and distance, because the test does not settle
    // which way the builder turns the reference face.
    EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-9);
    slab->getRootPoint(r, nullptr);
    EXPECT_NEAR(r.z, 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(slab->getThickness()), 0.1, 1e-9);
    EXPECT_NEAR(slab->getDistance(nullptr), 0.0, 1e-9);
    Vector c;
    slab->getCentre(c, nullptr);
    // The 4 by 2 rectangle starts at the origin, so its middle is (2, 1).
    EXPECT_NEAR(c.x, 2.0, 1e-9);
    EXPECT_NEAR(c.y, 1.0, 1e-9);
    EXPECT_EQ(slab->getKeyword(), "PLANE");
    EXPECT_EQ(slab->getType(), ArPLANE);

    // A given transform replaces the body's own.
    const SPAtransf up = translate_transf(SPAvector(0, 0, 3));
    EXPECT_NEAR(std::fabs(slab->getDistance(&up)), 3.0, 1e-9);

    // A sheet has no thickness; rebuilt without a loop it becomes a slab 0.001 thick.
    PlaneObject* sheet = addSheet(rectangle(0, 0, 1, 1));
    EXPECT_EQ(sheet->getThickness(), 0.0);
    ASSERT_EQ(sheet->rebuildWithoutLoop(nullptr), 1);
    EXPECT_NEAR(std::fabs(sheet->getThickness()), 0.001, 1e-9);
    EXPECT_EQ(corners(sheet).size(), 4u);

    // Several faces and none marked: no reference face, every answer zero.
    PlaneObject* cube = hang(makeCube(), "cube");
    EXPECT_EQ(cube->getReferenceFace(), nullptr);
    cube->getNormal(n, nullptr);
    cube->getCentre(c, nullptr);
    // n and c still hold the slab's answers from above, so a sum of zero shows that both were
    // overwritten and not merely left alone.
    EXPECT_EQ(vectorLength(n) + vectorLength(c), 0.0);
    // Starting from -1 shows that the call itself sets the count to 0 when it returns no array.
    int count = -1;
    float* radii = nullptr;
    EXPECT_EQ(cube->getVertices(count, radii, nullptr), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(PlaneTest, LineMeetsThePlaneOnlyBeyondTwoDegreesFromParallel)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1);
    struct Case {
        double degrees;
        int result;
    } cases[] = {{1.9, 0}, {2.1, 1}, {90.0, 1}};
    for (const Case& k : cases) {
        // Dividing by the degrees in a radian gives the angle between the line and the z = 0
        // plane, as the direction is (cos a, 0, sin a).
        const double a = k.degrees / 57.29577951308232;
        Vector at;
        // The plane counts as unbounded here. At 2.1 degrees the line through (1, 1, 1) comes down
        // to z = 0 near x = -26, far outside the 4 by 2 outline, and still has to report a hit.
        EXPECT_EQ(plane->intersectLine(Vector(std::cos(a), 0, std::sin(a)), Vector(1, 1, 1), at, nullptr), k.result)
            << k.degrees;
        if (k.result) {
            EXPECT_NEAR(at.z, 0.0, 1e-9);
        }
    }
}

TEST_F(PlaneTest, SamePlaneWithinThreeDegreesAndFiveCentimetres)
{
    PlaneObject* a = addSlab(rectangle(0, 0, 4, 2), 0.1, {}, "a");
    // The second outline is smaller and lies elsewhere in the same plane, so equality has to
    // depend on the planes and not on their outlines.
    PlaneObject* b = addSlab(rectangle(1, 1, 2, 2), 0.1, {}, "b");
    struct Case {
        double offset;
        bool flipped;
        bool same;
    } cases[] = {{0.05, true, true}, {0.0501, true, false}, {0.05, false, true}, {0.0501, false, false}};
    for (const Case& k : cases) {
        // Transforms compose from left to right: the half turn about x first reverses the normal,
        // then the shift applies. A flipped plane has the opposite normal and a distance of
        // opposite sign, yet has to match under the same limit: 0.05 is still the same plane,
        // 0.0501 is not.
        const SPAtransf move = k.flipped ? rotate_transf(M_PI, SPAvector(1, 0, 0)) * translate_transf(SPAvector(0, 0, k.offset))
                                         : translate_transf(SPAvector(0, 0, k.offset));
        EXPECT_EQ(a->isDuplicateOf(b, nullptr, &move), k.same) << k.offset << " " << k.flipped;
    }
    // Four degrees apart: not the same.
    const SPAtransf tilt = rotate_transf(4.0 / 57.29577951308232, SPAvector(1, 0, 0));
    EXPECT_FALSE(a->isDuplicateOf(b, nullptr, &tilt));

    // Parallel planes never meet; crossing ones meet on a line of both.
    Vector direction;
    BoundaryPoint at;
    const SPAtransf none;
    EXPECT_EQ(a->intersectPlane(b, direction, at, &none), 0);
    // The quarter turn stands the z = 0 plane up as y = 0 and the shift takes it to y = 2. It then
    // meets the first plane along a line parallel to x, in either direction.
    const SPAtransf turned = rotate_transf(M_PI / 2, SPAvector(1, 0, 0)) * translate_transf(SPAvector(0, 2, 0));
    ASSERT_EQ(a->intersectPlane(b, direction, at, &turned), 1);
    EXPECT_NEAR(std::fabs(direction.x), 1.0, 1e-9);
    EXPECT_NEAR(at.position.z, 0.0, 1e-9);
}

TEST_F(PlaneTest, NearestEdgeAtASharedVertexIsTheOneStartingThere)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1);
    const SPAtransf identity;
    int count = 0;
    float* radii = nullptr;
    // Identity is passed so that the points are in the body's own coordinates, the same space as
    // the kernel vertex positions they are compared with below.
    std::unique_ptr<BoundaryPoint[]> points(plane->getVertices(count, radii, &identity));
    delete[] radii;
    for (int i = 0; i < count; ++i) {
        // Two edges touch each corner at distance zero, so distance alone cannot choose. The edge
        // that starts at the corner is wanted, which gives each vertex an edge of its own.
        COEDGE* c = plane->findNearestEdge(points[i]);
        ASSERT_NE(c, nullptr);
        const SPAposition& s = c->start()->geometry()->coords();
        EXPECT_NEAR(vectorLength(Vector(s.x(), s.y(), s.z()) - points[i].position), 0.0, 1e-9) << i;
    }
}

TEST_F(PlaneTest, PickedOutlineWindsTheSameWayWhicheverWayItWasPicked)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1);
    SelectionOutline forward, backward;
    forward.points = {Vector(1, 0.5, 5), Vector(3, 0.5, 5), Vector(3, 1.5, 5)};
    // The same three picks in reverse. They lie at z = 5, so both calls also have to bring them
    // down onto the plane.
    backward.points = {forward.points[2], forward.points[1], forward.points[0]};
    BoundaryPoint *a = nullptr, *b = nullptr;
    ASSERT_EQ(plane->pickedPointsToBoundary(forward, a), 3);
    ASSERT_EQ(plane->pickedPointsToBoundary(backward, b), 3);
    // The arrays pass to the caller, who frees them; a and b stay usable as plain views.
    std::unique_ptr<BoundaryPoint[]> ownA(a), ownB(b);
    // The same cyclic order: some rotation of one is the other.
    int shift = -1;
    for (int s = 0; s < 3; ++s)
        if (vectorLength(a[0].position - b[s].position) < 1e-9)
            shift = s;
    ASSERT_GE(shift, 0);
    // Once a[0] is matched to b[shift], the others must follow in the same direction. Had the
    // winding differed, a[1] would sit at b[shift - 1] and this walk would fail.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(vectorLength(a[i].position - b[(i + shift) % 3].position), 0.0, 1e-9);
        EXPECT_NEAR(a[i].position.z, 0.0, 1e-9) << "on the plane";
    }
}

TEST_F(PlaneTest, SweepTowardAPointBehindThePlaneKeepsTheFaceWhereItWas)
{
    PlaneObject* plane = addSheet(rectangle(0, 0, 2, 2));
    Vector n;
    plane->getNormal(n, nullptr);
    // Scaling the normal by -0.3 puts the target 0.3 behind the face whichever way the normal
    // points; adding (1, 1, 0) only slides it to the middle of the sheet.
    const Vector behind = n * -0.3 + Vector(1, 1, 0);
    ASSERT_EQ(plane->sweepToPoint(behind), 1);
    EXPECT_NEAR(std::fabs(plane->getThickness()), 0.3, 1e-9);
    EXPECT_NEAR(plane->getDistance(nullptr), 0.0, 1e-9) << "the reference face stays in the former plane";
    Vector after;
    plane->getNormal(after, nullptr);
    // A negative dot product means that the new normal is opposed to the old one. The slab thus
    // grows toward the point while its reference face remains at distance zero.
    EXPECT_LT(dotProduct(after, n), 0.0) << "the face was turned toward the point";
}

// ---- splitting and boundary redefinition ------------------------------------------------

TEST_F(PlaneTest, PlaneThatFallsApartBecomesOnePlaneAPart)
{
    PlaneObject* wall = addSlab(rectangle(0, 0, 6, 2), 0.1);
    // A plane in one piece also returns 1, so the return value does not tell whether a split took
    // place. The name and the message list do.
    EXPECT_EQ(wall->splitIntoParts(), 1);
    EXPECT_STREQ(wall->getName(), "wall") << "one piece: no rename";
    EXPECT_TRUE(messages().empty());

    // A hole across the wall cuts it in two.
    std::vector<BoundaryPoint> across = boundary(rectangle(2, -1, 2.5, 3));
    BODY* body = wall->getBody();
    // The cutter runs from y = -1 to 3 and so overhangs the wall, which spans 0 to 2, at both
    // edges. No strip is left to join the pieces, which cover x from 0 to 2 and from 2.5 to 6.
    ASSERT_TRUE(api_cut_plane_hole(across.data(), 4, wall->getThickness(), body).ok());
    ASSERT_EQ(wall->splitIntoParts(), 1);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first,
              "This operation leads to the separation\nof your plane in 2 parts!\nNew plane entities created.\n");
    // The original object survives as the first part and takes a numbered name, so the pointer in
    // wall stays valid.
    EXPECT_STREQ(wall->getName(), "wall-1");
    PlaneObject* second = planeNamed("wall-2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getHostNode(), node);
    EXPECT_EQ(second->getType(), ArPLANE);
    EXPECT_NE(second->getReferenceFace(), nullptr);

    // wall-1 cut again: wall-1-1 and wall-1-2.
    PlaneObject* left = wall;
    Vector c;
    // Either piece may have stayed with the original object, so the next cut is placed by its
    // centre: x = 1 asks for a cut from 0.8 to 1.0, x = 4.25 for one from 4.0 to 4.2.
    left->getCentre(c, nullptr);
    std::vector<BoundaryPoint> again = boundary(
        c.x < 2 ? rectangle(0.8, -1, 1.0, 3) : rectangle(4.0, -1, 4.2, 3));
    body = left->getBody();
    ASSERT_TRUE(api_cut_plane_hole(again.data(), 4, left->getThickness(), body).ok());
    ASSERT_EQ(left->splitIntoParts(), 1);
    EXPECT_STREQ(left->getName(), "wall-1-1");
    EXPECT_NE(planeNamed("wall-1-2"), nullptr);
}

TEST_F(PlaneTest, NewBoundaryKeepsTheNormalAndTheSlabsSide)
{
    struct Case {
        double thickness;  // 0: a sheet
        int reverse;
        double expected;
    } cases[] = {{0.05, 1, -0.05}, {-0.05, 1, 0.05}, {0.001, 1, 0.001}, {0.0, 1, 0.001}, {0.05, 0, 0.05}};
    for (const Case& k : cases) {
        PlaneObject* p = k.thickness == 0.0 ? addSheet(rectangle(0, 0, 2, 2)) : addSlab(rectangle(0, 0, 2, 2), k.thickness);
        // Read before the rebuild, since the rebuilt slab is held against this value, sign
        // included. The sheet is the exception: it starts at 0 and comes back 0.001 thick.
        const double before = p->getThickness();
        Vector n0;
        p->getNormal(n0, nullptr);
        // Given off the plane and in the order that would turn the normal over.
        std::vector<BoundaryPoint> b = boundary({Vector(0, 0, 0.4), Vector(0, 3, -0.2), Vector(3, 3, 0.1), Vector(3, 0, 0)});
        ASSERT_EQ(p->rebuildFromBoundary(b.data(), 4, k.reverse), 1) << k.thickness;
        Vector n1;
        p->getNormal(n1, nullptr);
        // The full difference is taken, not its absolute z, so a normal that turned over would
        // show up as a length of 2.
        EXPECT_NEAR(vectorLength(n1 - n0), 0.0, 1e-9) << "the normal keeps its direction";
        EXPECT_NEAR(p->getDistance(nullptr), 0.0, 1e-9) << "the face stays in its plane";
        // The slab builder puts a slab of negative thickness behind the face
        // turned over, so with the normal kept the slab stays on its side.
        const double expected = k.thickness == 0.0 ? k.expected : before;
        EXPECT_NEAR(p->getThickness(), expected, 1e-9) << k.thickness << " reverse " << k.reverse;
        EXPECT_EQ(corners(p).size(), 4u);
    }
}

TEST_F(PlaneTest, FewerThanThreePickedPointsChangeNothing)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1);
    BODY* before = plane->getBody();
    SelectionOutline two;
    two.points = {Vector(1, 1, 1), Vector(2, 1, 1)};
    EXPECT_EQ(plane->redefineAllVertices(two), 0);
    EXPECT_EQ(plane->cutHole(two), 0);
    // An unchanged pointer shows that neither call replaced the body.
    EXPECT_EQ(plane->getBody(), before);
}

TEST_F(PlaneTest, HoleCutIntoASheetMakesItASlabFirst)
{
    PlaneObject* sheet = addSheet(rectangle(0, 0, 4, 4));
    SelectionOutline hole;
    // Picked at z = 2, above the sheet, so the hole outline has to be brought into the plane
    // before the cut.
    hole.points = {Vector(1, 1, 2), Vector(2, 1, 2), Vector(2, 2, 2), Vector(1, 2, 2)};
    ASSERT_EQ(sheet->cutHole(hole), 1);
    EXPECT_NEAR(std::fabs(sheet->getThickness()), 0.001, 1e-9);
    EXPECT_EQ(loopCount(sheet), 2);
}

// ---- circular holes through edits ---------------------------------------------------------

TEST_F(PlaneTest, FullCircleHolesSurviveEveryRebuild)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 6, 4), 0.1, {rectangle(4, 1, 5, 2)});
    cutCircle(plane, 2, 2, 0.5);
    // The outline, the square hole and the circle.
    ASSERT_EQ(loopCount(plane), 3);
    ASSERT_TRUE(hasFullCircleHole(plane));

    // The square hole goes; the circle stays.
    LOOP* square = nullptr;
    // The square is recognised by its second coedge: the circle's only coedge is its own
    // successor, so that loop is passed over, as is the outer one.
    for (LOOP* l = plane->getReferenceFace()->loop(); l; l = l->next())
        if (l != plane->getOuterLoop(nullptr) && l->start()->next() != l->start())
            square = l;
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(plane->rebuildWithoutLoop(square), 1);
    EXPECT_EQ(loopCount(plane), 2);
    EXPECT_TRUE(hasFullCircleHole(plane));

    // A corner of the outer boundary moved: the circle stays.
    BoundaryPoint to(Vector(7, 5, 0), 0), from(Vector(6, 4, 0), 0);
    // The new position comes first and the pick second: the corner at (6, 4) goes to (7, 5).
    ASSERT_EQ(plane->moveVertex(to, &from), 1);
    EXPECT_EQ(loopCount(plane), 2);
    EXPECT_TRUE(hasFullCircleHole(plane));

    // The circle itself given again as its own outline.
    {
        BoundaryPoint* own = nullptr;
        float* ownRadii = nullptr;
        const int n = plane->loopOutline(holeLoop(plane, 0), own, ownRadii, false);
        delete[] ownRadii;
        // The outline read from the loop goes back in with its arc centres, so reading and
        // redefining have to agree on one format. The array remains the test's to free after the
        // call.
        EXPECT_EQ(plane->redefineLoop(holeLoop(plane, 0), own, n), 1);
        delete[] own;
        EXPECT_EQ(loopCount(plane), 2);
    }

    // The circle's own outline is four quarter arcs.
    BoundaryPoint* points = nullptr;
    float* radii = nullptr;
    // Four vertices alternate with four arc centres, which makes 8 points. Index 1 is thus the
    // first centre, and its radius stands at the same index in the radius array.
    ASSERT_EQ(plane->loopOutline(holeLoop(plane, 0), points, radii, false), 8);
    EXPECT_EQ(points[1].tag, 1);
    EXPECT_FLOAT_EQ(radii[1], 0.5f);
    delete[] points;
    delete[] radii;
}

// ---- vertex editing -----------------------------------------------------------------

TEST_F(PlaneTest, MovedCornerIsProjectedIntoThePlane)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1);
    BoundaryPoint to(Vector(5, 3, 0.7), 0);
    BoundaryPoint pick(Vector(4, 2, 0), 0);
    // The target is 0.7 above the plane. Only that height is dropped, so (5, 3, 0.7) must turn up
    // as the corner (5, 3).
    ASSERT_EQ(plane->moveVertex(to, &pick), 1);
    auto c = corners(plane);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NE(std::find(c.begin(), c.end(), std::make_pair(5.0, 3.0)), c.end());
    EXPECT_NEAR(plane->getDistance(nullptr), 0.0, 1e-9);

    // Without a pick point the vertex nearest to the new position moves.
    BoundaryPoint near(Vector(-0.2, -0.1, 0), 0);
    ASSERT_EQ(plane->moveVertex(near, nullptr), 1);
    c = corners(plane);
    EXPECT_NE(std::find(c.begin(), c.end(), std::make_pair(-0.2, -0.1)), c.end());
    EXPECT_EQ(std::find(c.begin(), c.end(), std::make_pair(0.0, 0.0)), c.end());
}

TEST_F(PlaneTest, InsertedVertexSplitsItsEdge)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1);
    BoundaryPoint at(Vector(2, -0.5, 0), 0);
    // The edge is looked up from a point on the lower side, while the new vertex lies half a unit
    // outside it. The outline bulges out to (2, -0.5) and gains a fifth corner.
    COEDGE* edge = plane->findNearestEdge(BoundaryPoint(Vector(2, 0, 0), 0));
    ASSERT_NE(edge, nullptr);
    ASSERT_EQ(plane->insertVertex(at, edge), 1);
    auto c = corners(plane);
    EXPECT_EQ(c.size(), 5u);
    EXPECT_NE(std::find(c.begin(), c.end(), std::make_pair(2.0, -0.5)), c.end());
    EXPECT_EQ(plane->insertVertex(at, nullptr), 0);
}

TEST_F(PlaneTest, DeletingVerticesKeepsAtLeastThreeAndTakesArcCentresAlong)
{
    // A triangle refuses; a triangular hole is removed.
    PlaneObject* triangle = addSlab({Vector(0, 0, 0), Vector(4, 0, 0), Vector(2, 3, 0)}, 0.1, {}, "t");
    BODY* before = triangle->getBody();
    // The refusal leaves a message, and the body is not rebuilt.
    EXPECT_EQ(triangle->deleteVertex(BoundaryPoint(Vector(2, 3, 0), 0)), 0);
    EXPECT_EQ(messages().back(), std::make_pair(std::string("Operation not permitted. At least 3 vertices are required"), 1));
    EXPECT_EQ(triangle->getBody(), before);

    // The hole is a triangle as well, but losing a corner there takes the whole hole away instead
    // of being refused; the minimum guards the outer outline.
    PlaneObject* holed = addSlab(rectangle(0, 0, 6, 6), 0.1, {{Vector(2, 2, 0), Vector(4, 2, 0), Vector(3, 4, 0)}}, "h");
    ASSERT_EQ(loopCount(holed), 2);
    ASSERT_EQ(holed->deleteVertex(BoundaryPoint(Vector(3, 4, 0), 0)), 1);
    EXPECT_EQ(loopCount(holed), 1);

    // Three vertices, one arc edge between A and B (four outline points):
    // either end of the arc is refused, the third vertex goes.
    std::vector<BoundaryPoint> arc = boundary({Vector(0, 0, 0), Vector(1, -1, 0), Vector(2, 0, 0), Vector(1, 2, 0)},
                                              {0, 1, 0, 0});
    // The centre (1, -1) lies at equal distance from (0, 0) and (2, 0), as an arc needs.
    PlaneObject* rounded = hang(makePlaneSlab(arc.data(), 4, 0.1), "r");
    ASSERT_NE(rounded->getBody(), nullptr);
    // Taking out an end of the arc takes its centre along, which would leave two of the four
    // outline points. Taking out (1, 2) leaves three: the arc's two ends and its centre, closed by
    // a straight edge.
    for (const Vector& end : {Vector(0, 0, 0), Vector(2, 0, 0)}) {
        // Cleared on each pass, so that the second refusal has to post its own message.
        messages().clear();
        EXPECT_EQ(rounded->deleteVertex(BoundaryPoint(end, 0)), 0);
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages().back().first, "Operation not permitted. At least 3 vertices are required");
    }
    ASSERT_EQ(rounded->deleteVertex(BoundaryPoint(Vector(1, 2, 0), 0)), 1);
    int count = 0;
    float* radii = nullptr;
    std::unique_ptr<BoundaryPoint[]> left(rounded->getVertices(count, radii, nullptr));
    delete[] radii;
    ASSERT_EQ(count, 3);
    int centres = 0;
    // The tag is 0 for a vertex and 1 for a centre, so the sum counts the arcs.
    for (int i = 0; i < count; ++i)
        centres += left[i].tag;
    EXPECT_EQ(centres, 1) << "the arc and one straight edge";
}

TEST_F(PlaneTest, MovingTheEndOfAnArcMakesItStraight)
{
    std::vector<BoundaryPoint> arc = boundary(
        {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0)}, {0, 1, 0, 0, 0});
    PlaneObject* plane = hang(makePlaneSlab(arc.data(), 5, 0.1), "arc");
    ASSERT_NE(plane->getBody(), nullptr);
    // The arc has centre (1, 0) and radius 1. Moved to (2.5, -0.5), its end is about 1.58 from
    // that centre while the other end is still at 1, so no circle about it fits both. The centre
    // is dropped and five points become four.
    BoundaryPoint to(Vector(2.5, -0.5, 0), 0), pick(Vector(2, 0, 0), 0);
    ASSERT_EQ(plane->moveVertex(to, &pick), 1);
    int count = 0;
    float* radii = nullptr;
    std::unique_ptr<BoundaryPoint[]> points(plane->getVertices(count, radii, nullptr));
    delete[] radii;
    EXPECT_EQ(count, 4);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(points[i].tag, 0);
}

TEST_F(PlaneTest, HoleEditThatCannotBeCutLeavesThePlaneAsItWas)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 6, 6), 0.1, {rectangle(2, 2, 3, 3)});
    BODY* before = plane->getBody();
    LOOP* hole = holeLoop(plane, 0);
    ASSERT_NE(hole, nullptr);
    // A bow tie crosses itself: the cut fails.
    std::vector<BoundaryPoint> bowTie = boundary({Vector(2, 2, 0), Vector(3, 3, 0), Vector(3, 2, 0), Vector(2, 3, 0)});
    // In this order the sides from (2, 2) to (3, 3) and from (3, 2) to (2, 3) cross at (2.5, 2.5).
    // The old hole must survive the failed cut, so the same body and both loops are expected.
    EXPECT_EQ(plane->redefineLoop(hole, bowTie.data(), 4), 0);
    EXPECT_EQ(plane->getBody(), before);
    EXPECT_EQ(loopCount(plane), 2) << "the hole is still there";

    // A good outline replaces the hole.
    std::vector<BoundaryPoint> bigger = boundary(rectangle(1, 1, 4, 4));
    // The new square encloses the old one. Two loops afterwards mean that the hole was exchanged
    // and not added to.
    ASSERT_EQ(plane->redefineLoop(holeLoop(plane, 0), bigger.data(), 4), 1);
    EXPECT_EQ(loopCount(plane), 2);

    List<BoundaryPoint> empty;
    EXPECT_EQ(plane->redefineLoopFromList(holeLoop(plane, 0), empty), 0);
}

// ---- trimming to a line ----------------------------------------------------------------------

TEST_F(PlaneTest, TrimmingToALineExtendsOrCutsBack)
{
    using Outline = std::vector<std::pair<double, double>>;
    // The first rectangle grows down to the line, the second is cut at it and keeps the part from
    // y = 1 to 2. The triangle gains two feet on the line and ends with five corners; the diamond,
    // whose side vertices lie on the line, keeps its upper half.
    struct Case {
        const char* name;
        Points outline;
        double lineY;
        Outline expected;
    } cases[] = {
        {"rectangle to y=0", {Vector(0, 1, 0), Vector(4, 1, 0), Vector(4, 3, 0), Vector(0, 3, 0)}, 0.0, {{4, 0}, {4, 3}, {0, 3}, {0, 0}}},
        {"rectangle to y=2", {Vector(0, 1, 0), Vector(4, 1, 0), Vector(4, 3, 0), Vector(0, 3, 0)}, 2.0, {{0, 2}, {0, 1}, {4, 1}, {4, 2}}},
        {"triangle to y=0", {Vector(0, 1, 0), Vector(4, 1, 0), Vector(2, 3, 0)}, 0.0, {{4, 0}, {4, 1}, {2, 3}, {0, 1}, {0, 0}}},
        {"diamond to y=0", {Vector(0, -1, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0)}, 0.0, {{1, 0}, {0, 1}, {-1, 0}}},
    };
    for (const Case& k : cases) {
        // The plane is the given outline; its trim is read back through a
        // rebuild, so the kernel's starting vertex may differ: compare cyclically.
        std::vector<BoundaryPoint> v = boundary(k.outline);
        const Vector u(1, 0, 0);
        const BoundaryPoint P(Vector(0, k.lineY, 0), 0);
        PlaneObject* plane = addSlab(k.outline, 0.1, {}, k.name);
        // Gives one foot per outline point, in the same order, on the line through P along u.
        // trimToLine takes both arrays side by side, so their order must match.
        std::unique_ptr<BoundaryPoint[]> q(plane->projectPointsOntoLine(u, P, v.data(), static_cast<int>(v.size())));
        ASSERT_EQ(plane->trimToLine(v.data(), static_cast<int>(v.size()), q.get(), u, P), 1) << k.name;
        Outline got = corners(plane);
        ASSERT_EQ(got.size(), k.expected.size()) << k.name;
        bool match = false;
        // Each starting offset is tried in both directions. Exact comparison works because
        // corners() has rounded the values.
        for (size_t s = 0; s < got.size() && !match; ++s) {
            bool all = true;
            for (size_t i = 0; i < got.size() && all; ++i)
                all = got[(i + s) % got.size()] == k.expected[i];
            // The kernel may hand the loop back the other way round.
            bool reversed = true;
            // The size is added before i is subtracted because the indices are unsigned and would
            // wrap below zero. With four corners and s = 0 the walk reads 0, 3, 2, 1.
            for (size_t i = 0; i < got.size() && reversed; ++i)
                reversed = got[(s + got.size() - i) % got.size()] == k.expected[i];
            match = all || reversed;
        }
        EXPECT_TRUE(match) << k.name;
    }
}

TEST_F(PlaneTest, TrimWithAllProjectionsOnOneSpotIsAmbiguous)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1);
    BODY* before = plane->getBody();
    std::vector<BoundaryPoint> v = boundary(rectangle(0, 0, 4, 2));
    // The feet are made up by hand: a true projection onto y = 5 would put them at x = 0 and x =
    // 4. Four equal points span no stretch of the line to trim to.
    std::vector<BoundaryPoint> q(4, BoundaryPoint(Vector(1, 5, 0), 0));
    EXPECT_EQ(plane->trimToLine(v.data(), 4, q.data(), Vector(1, 0, 0), q[0]), 0);
    EXPECT_EQ(messages().back(),
              std::make_pair(std::string("The redefinition of plane vertices is ambiguous.\nOperation aborted."), 1));
    EXPECT_EQ(plane->getBody(), before);
}

// ---- copies, factory ---------------------------------------------------------------------------

TEST_F(PlaneTest, FactoryAndCopyMakePlanes)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1, {}, "deck");
    auto* copy = dynamic_cast<PlaneObject*>(plane->copy(nullptr, nullptr, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName(), "deck");
    // The copy has a body of its own, so editing or deleting one plane leaves the other's geometry
    // alone.
    EXPECT_NE(copy->getBody(), plane->getBody());
    EXPECT_NEAR(std::fabs(copy->getThickness()), 0.1, 1e-9);
    EXPECT_TRUE(copy->isDuplicateOf(plane));
    EXPECT_FALSE(copy->hasPlan());
    // Neither this copy nor the object made below is put in the node's object list, so the test
    // deletes both itself.
    delete copy;

    std::vector<BoundaryPoint> b = boundary(rectangle(0, 0, 1, 1));
    BODY* body = makePlaneSlab(b.data(), 4, 0.1);
    ThreeDEntity* made = createObjectForBody(body, node, ArPLANE);
    ASSERT_NE(dynamic_cast<PlaneObject*>(made), nullptr);
    EXPECT_EQ(made->getType(), ArPLANE);
    delete made;
}

// ---- printouts and exports -------------------------------------------------------------------------

TEST_F(PlaneTest, PrintoutsNameTheFrameAndTheTransform)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1, {}, "floor");
    const std::string info = plane->informationText(false);
    expectInformationEntry(info, 4, "floor");
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. The numbers after it are left open.
    EXPECT_EQ(info.rfind("<b>Name:</b> floor<br><b>Type of fit:</b> PLANE<br><b>Normal:</b> [", 0), 0u);
    EXPECT_NE(info.find("<br><b>Distance:</b> "), std::string::npos);
    EXPECT_NE(info.find("<br><b>Thickness:</b> "), std::string::npos);
    EXPECT_TRUE(info.ends_with("<br>Printout in Local Frame.")) << info;
    std::string csv = plane->csvPrintout(false);
    EXPECT_EQ(csv.rfind("Name,130,floor,Type,130,PLANE,Normal X,131,", 0), 0u);
    EXPECT_NE(csv.find(",Distance,131,"), std::string::npos);
    EXPECT_NE(csv.find(",Thickness,131,"), std::string::npos);
    EXPECT_TRUE(csv.ends_with(",Transform,130,No, ,130,Local Frame")) << csv;

    inBracket([&] { api_transform_entity(plane->getBody(), translate_transf(SPAvector(0, 0, 1))); });
    // The body was moved straight through the kernel, past the plane, so the plane is refreshed
    // before it prints. The Transform entry then changes from No to Yes.
    plane->refreshTransformCache();
    csv = plane->csvPrintout(false);
    EXPECT_TRUE(csv.ends_with(",Transform,130,Yes, ,130,Local Frame")) << csv;
}

TEST_F(PlaneTest, DdpExportKeepsTheUsersNameAndWritesHolesAfterTheOuterLoop)
{
    // The name holds a line break and quotes that would upset a line-based file. The export is
    // expected to write a numbered name in its place and leave this one on the plane.
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1, {rectangle(1, 0.5, 2, 1.5)}, "deck\n'x'");
    // The kernel lists the hole after the outer loop.
    ASSERT_EQ(plane->getReferenceFace()->loop(), plane->getOuterLoop(nullptr));
    MacroExportState& e = macroExportState();
    // Starts from the defaults, then switches MicroStation off and DDP on, so that modes left by
    // earlier work do not mix into the stream.
    e.restoreDefaultModes();
    e.microStation = false;
    e.ddp = true;
    std::ostringstream ddp;
    e.ddpFile = &ddp;
    // The counter may start anywhere, so the expected names and the final count are worked out
    // relative to it.
    const int first = e.elementCounter;
    ASSERT_EQ(plane->exportMacro(), 1);
    EXPECT_STREQ(plane->getName(), "deck\n'x'") << "the user's name stays";
    EXPECT_EQ(e.elementCounter, first + 2) << "the element numbers run on as before";
    const std::string text = ddp.str();
    EXPECT_EQ(text.rfind("104 P-" + std::to_string(first + 1) + "-A1\n904 ", 0), 0u) << text;
    EXPECT_NE(text.find("\n004 \n"), std::string::npos) << "the hole's plate";
    // The marker and its line break are 12 characters, so this compares the very end of the text.
    EXPECT_EQ(text.substr(text.size() - 12), "ENDNEGATIVE\n");
}

TEST_F(PlaneTest, MicroStationPushCarriesAtMostNineHoles)
{
    std::vector<Points> holes;
    // Ten holes, each 0.3 wide and one unit apart; the last spans 9.5 to 9.8, inside the outline
    // of length 11.
    for (int i = 0; i < 10; ++i)
        holes.push_back(rectangle(0.5 + i, 0.5, 0.8 + i, 0.8));
    PlaneObject* plane = addSlab(rectangle(0, 0, 11, 2), 0.1, holes, "grid");
    ASSERT_EQ(loopCount(plane), 11);
    QBuffer peer;
    peer.open(QIODevice::ReadWrite);
    // The buffer takes the pushed bytes in memory, so the message can be taken apart below. Its
    // address is dropped from the settings again in TearDown.
    primitiveExportSettings().importPeer = &peer;
    MacroExportState& e = macroExportState();
    e.restoreDefaultModes();
    std::ostringstream text;
    e.exportTextStream = &text;
    ASSERT_EQ(plane->exportMacro(), 1);
    const QByteArray sent = peer.data();
    ASSERT_GE(sent.size(), 12);
    // The fields are copied out with memcpy because they need not be aligned for a 32-bit integer.
    std::int32_t length = 0;
    std::memcpy(&length, sent.constData(), 4);
    ASSERT_EQ(length, 8);
    EXPECT_EQ(QByteArray(sent.constData() + 4, 8), QByteArray("PlaneNeg"));
    std::int32_t outline = 0, holeCount = 0;
    // The name's length and its 8 characters fill 12 bytes, and 32 more are passed over, so the
    // outline count stands at byte 44. Four points of 24 bytes follow from byte 48, which puts the
    // hole count at 144.
    const char* at = sent.constData() + 12 + 32;
    std::memcpy(&outline, at, 4);
    EXPECT_EQ(outline, 4);
    std::memcpy(&holeCount, at + 4 + outline * 24, 4);
    // Ten holes were cut and nine are announced: the tenth is left out of the message, while the
    // plane itself keeps it.
    EXPECT_EQ(holeCount, 9);
    EXPECT_NE(text.str().find("\t MbeSendCommand \"ACTIVE LEVEL 5\"\n\t MbeSendCommand \"ACTIVE COLOR 1\"\n"),
              std::string::npos);
    EXPECT_NE(text.str().find("MbeSendCommand \"PLACE SHAPE CONSTRAINED \"\n"), std::string::npos);
}

TEST_F(PlaneTest, ScadAndPlantDesignExportsWriteEveryHole)
{
    PlaneObject* plane = addSlab(rectangle(0, 0, 4, 2), 0.1, {rectangle(1, 0.5, 2, 1.5)}, "plate");
    cutCircle(plane, 3, 1, 0.3);
    MacroExportState& e = macroExportState();
    e.restoreDefaultModes();
    e.microStation = false;
    e.obj = true;
    std::ostringstream scad, macro;
    e.exportTextStream = &scad;
    ASSERT_EQ(plane->exportMacro(), 1);
    // Outer loop of four, then the square hole and the circle as four quarter arcs.
    EXPECT_NE(scad.str().find(",\"Plates\","), std::string::npos);
    // Three loops with 16 points in all, then the points of each loop: 4 for the outline, 4 for
    // the square and 8 for the circle with its arc centres.
    EXPECT_NE(scad.str().find(",3,16,4,4,8,"), std::string::npos) << scad.str();

    e.obj = false;
    e.macro = true;
    e.macroFile = &macro;
    e.quorbelMacroMode = true;
    e.depth = 2;
    // With this mode on, depth 2 is refused by an exception and depth 3 is accepted.
    EXPECT_THROW(plane->exportMacro(), WrongQuorbelLevel);
    e.depth = 3;
    ASSERT_EQ(plane->exportMacro(), 1);
    int loops = 0;
    std::istringstream lines(macro.str());
    for (std::string l; std::getline(lines, l);)
        loops += l == "new PLOOP";
    EXPECT_EQ(loops, 3) << "the outline and both holes";
    EXPECT_NE(macro.str().find("plate"), std::string::npos);
}

// A plate drawn faceted into an off-screen buffer, looking down -z over
// x, y in [-1, 5] at 10 pixels a unit, lit head-on: the plate shows in its
// display colour up to its outline, its hole and the outside stay clear.
TEST_F(PlaneTest, FacetedDrawingShowsThePlateInItsColourWithItsHole)
{
    testsupport::GlxPixelBuffer gl;
    constexpr int side = 60;
    gl.open(side);
    // Without a pixel buffer there is nothing to draw into, so the test is skipped and does not
    // fail.
    if (!gl.ready())
        GTEST_SKIP() << "no GL pixel buffer";
    PlaneObject* plate = addSlab(rectangle(0, 0, 4, 2), 0.1, {rectangle(1.5, 0.5, 2.5, 1.5)}, "plate");
    plate->setDisplayColour(1.0f, 0.0f, 0.0f, 1.0f);
    plate->setColourRead(true);

    glViewport(0, 0, side, side);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Six units across 60 pixels give the 10 pixels a unit that the sampling below relies on.
    glOrtho(-1, 5, -1, 5, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float ambient[4] = {0, 0, 0, 1}, fromViewer[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // A fourth component of 0 makes this a direction, with the light shining from +z. OpenGL
    // transforms it by the current modelview matrix, so the identity has to be loaded first.
    glLightfv(GL_LIGHT0, GL_POSITION, fromViewer);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    // Blue sets the background apart from the red plate and also from a plate left black by
    // missing light.
    glClearColor(0, 0, 1, 1);
    // The first draw compiles the facet list, later ones call it.
    EXPECT_EQ(plate->drawSelf(), 1);
    // Wipes the first drawing, so the pixels read below come from the second alone. Depth must be
    // cleared too: under the default depth test, fragments at equal depth are rejected and the
    // second drawing would not show.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(plate->drawSelf(), 1);
    glFinish();

    auto at = [](double x, double y) {
        // Sample coordinates end in 5 hundredths so that they fall on pixel centres: x = 0.35
        // gives 13.5, cut to column 13, whose centre is 13.5. Rows count from the bottom, as y
        // does.
        unsigned char rgba[4] = {};
        glReadPixels(static_cast<int>((x + 1) * 10), static_cast<int>((y + 1) * 10), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba);
        return std::vector<int>{rgba[0], rgba[1], rgba[2]};
    };
    const std::vector<int> clear{0, 0, 255};
    struct Case {
        double x, y;
        bool plate;
        const char* where;
    };
    for (const Case& c : {Case{0.35, 0.35, true, "inside the lower-left corner"}, Case{3.85, 1.85, true, "upper right"},
                          Case{1.05, 1.05, true, "beside the hole"}, Case{2.05, 1.05, false, "in the hole"},
                          Case{4.25, 1.05, false, "right of the outline"},
                          Case{2.05, 2.25, false, "above the outline"}, Case{-0.45, -0.45, false, "outside"}}) {
        const std::vector<int> pixel = at(c.x, c.y);
        if (c.plate) {
            // Lit pixels get some tolerance, whereas the background is compared exactly because no
            // lighting touches the clear colour.
            EXPECT_GT(pixel[0], 200) << c.where;
            EXPECT_LT(pixel[1] + pixel[2], 20) << c.where;
        } else {
            EXPECT_EQ(pixel, clear) << c.where;
        }
    }
    // The state is switched off while the buffer is still open, since these calls need a current
    // context.
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    gl.close();
}

}  // namespace
