/*
 * Tests the vertex, edge and face records directly, without OptiMesh, so that each rule on fans,
 * face slots and edit checks can be seen alone. TestMesh wires records together from positions and
 * index triples; other tests link a few bare records by hand to reach states a proper mesh would
 * not have. A fan is a vertex's edges in face order: open on the boundary, and closed by repeating
 * the first edge at the end when the vertex is interior. Fan edits, collapse and the validity
 * checks all depend on that form. Tables of cases build fresh records per row, or reset the ones
 * they share, so no row sees another's changes.
 */
#include "mesh/OptiRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Tri = std::array<int, 3>;

// A small mesh the test makes itself: records in contiguous arrays (sized up
// front so pointers stay put), faces oriented counter-clockwise seen from
// outside, fans built unordered and then put in order.
class TestMesh {
public:
    // Builds in a fixed order: vertices, then edges and faces together, then fans, because
    // ordering a fan needs the face slots of its edges filled. The records point into this
    // object's own arrays, so a copy would still refer to the source; the makers below return a
    // temporary that is constructed in place.
    TestMesh(const std::vector<Vector>& positions, const std::vector<Tri>& triangles_) : triangles(triangles_)
    {
        vertices.reserve(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            // IDs start at 1 while indices start at 0, so v(0) has ID 1. Tests that compare IDs
            // with indices shift by one.
            vertices.emplace_back(static_cast<std::int32_t>(i + 1));
            vertices.back().position = positions[i];
        }
        // Three edges per triangle is the upper limit, reached when none is shared. The octahedron
        // reserves 24 and uses 12.
        edges.reserve(triangles.size() * 3);
        faces.reserve(triangles.size());
        for (const Tri& t : triangles) {
            faces.emplace_back(static_cast<std::int32_t>(faces.size() + 1));
            OptiFace& f = faces.back();
            OptiEdge* e[3];
            for (int k = 0; k < 3; ++k) {
                // Side k runs from corner k to the next, with the last one wrapping to corner 0. A
                // neighbour that comes to the same side from the other direction gets the existing
                // edge and fills its second slot.
                e[k] = edgeBetween(t[static_cast<std::size_t>(k)], t[static_cast<std::size_t>((k + 1) % 3)]);
                e[k]->addFace(&f);
            }
            f.firstEdge = e[0];
            f.secondEdge = e[1];
            f.thirdEdge = e[2];
        }
        // Runs after the face loop, when each edge is known to be complete. Fans come out in edge
        // creation order here, which orderFan then sorts.
        for (OptiEdge& e : edges) {
            e.firstVertex->appendEdge(&e);
            e.secondVertex->appendEdge(&e);
        }
        for (OptiVertex& v : vertices)
            v.orderFan();
    }

    OptiVertex* v(int i) { return &vertices[static_cast<std::size_t>(i)]; }
    OptiEdge* edge(int a, int b) { return v(a)->edgeTo(v(b)); }

    bool allValid()
    {
        for (OptiVertex& x : vertices)
            if (!x.checkFan())
                return false;
        for (OptiEdge& e : edges)
            if (!e.isValid())
                return false;
        for (OptiFace& f : faces)
            if (!f.isValid())
                return false;
        return true;
    }

    std::vector<OptiVertex> vertices;
    std::vector<OptiEdge> edges;
    std::vector<OptiFace> faces;
    std::vector<Tri> triangles;

private:
    OptiEdge* edgeBetween(int a, int b)
    {
        // Matches either direction, so a shared side is stored once, pointing the way the first
        // triangle used it.
        for (OptiEdge& e : edges)
            if (e.joins(v(a), v(b)))
                return &e;
        edges.emplace_back(static_cast<std::int32_t>(edges.size() + 1));
        edges.back().firstVertex = v(a);
        edges.back().secondVertex = v(b);
        return &edges.back();
    }
};

TestMesh tetrahedron()
{
    // Vertex 0 is a right-angled corner with three unit edges; the other three edges have length
    // sqrt 2. Every vertex is joined to every other.
    return TestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
}

TestMesh octahedron()
{
    // Indices 0 to 5 are +x, -x, +y, -y, +z, -z. The opposite pairs 0-1, 2-3 and 4-5 are not
    // joined, which is what lets its edges collapse and swap.
    return TestMesh({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
                    {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}});
}

TestMesh loneTriangle()
{
    return TestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
}

// Vertex 0 in the middle of a flat ring of six.
TestMesh hexagon()
{
    std::vector<Vector> p = {{0, 0, 0}};
    std::vector<Tri> t;
    for (int i = 0; i < 6; ++i) {
        const double a = i * 3.14159265358979 / 3.0;
        p.push_back({std::cos(a), std::sin(a), 0});
        // The remainder closes the ring: for i = 5 the triangle is 0, 6, 1.
        t.push_back({0, 1 + i, 1 + (i + 1) % 6});
    }
    return TestMesh(p, t);
}

std::vector<std::int32_t> ids(const OptiFan& fan)
{
    // Fans are compared through IDs, which also makes a failed comparison readable.
    std::vector<std::int32_t> out;
    for (const OptiEdge* e : fan)
        out.push_back(e->id);
    return out;
}

// ---- invariants on small meshes -------------------------------------------

struct MeshCase {
    const char* name;
    TestMesh (*make)();
    int degree;          // edges at every vertex (closed meshes)
    bool edgesCollapse;  // canCollapse on every edge
    bool edgesSwap;      // canSwap on every edge
};

class ClosedMeshTest : public testing::TestWithParam<MeshCase> {};

TEST_P(ClosedMeshTest, RecordsAreConsistentAndEditTestsAgree)
{
    const MeshCase& c = GetParam();
    TestMesh m = c.make();
    EXPECT_TRUE(m.allValid());
    for (OptiVertex& v : m.vertices) {
        EXPECT_TRUE(v.isInterior());
        EXPECT_EQ(v.boundaryEdgeCount(), 0);
        // One entry more than the degree, because the closing entry repeats the first: three
        // neighbours give four entries.
        ASSERT_EQ(v.fan.size(), static_cast<std::size_t>(c.degree + 1)) << "vertex " << v.id;
        EXPECT_EQ(v.fan.front(), v.fan.back());
        OptiIdSet set;
        // The result says whether a new ID went into the set.
        EXPECT_TRUE(v.collectNeighbourIds(set));
        EXPECT_EQ(set.size(), static_cast<std::size_t>(c.degree));
        // Collecting twice finds every neighbour already there.
        EXPECT_FALSE(v.collectNeighbourIds(set));
    }
    for (OptiEdge& e : m.edges) {
        EXPECT_FALSE(e.isBoundary());
        // In the tetrahedron the corners opposite an edge are already joined, so a swap would make
        // a second edge between them, and a collapse would leave no solid.
        EXPECT_EQ(e.canCollapse(), c.edgesCollapse) << "edge " << e.id;
        EXPECT_EQ(e.canSwap(), c.edgesSwap) << "edge " << e.id;
        // A cosine of -1 would mean two faces folded flat onto each other.
        EXPECT_GT(e.dihedralCosine(), -1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, ClosedMeshTest,
                         testing::Values(MeshCase{"tetrahedron", &tetrahedron, 3, false, false},
                                         MeshCase{"octahedron", &octahedron, 4, true, true}),
                         [](const testing::TestParamInfo<MeshCase>& i) { return std::string(i.param.name); });

TEST(OptiRecords, InteriorVertexWithThreeNeighboursHasFourFanEntries)
{
    TestMesh m = tetrahedron();
    OptiVertex* v = m.v(0);
    ASSERT_EQ(v->fan.size(), 4u);
    EXPECT_EQ(v->fan.front()->id, v->fan.back()->id);
    // Unit edges to 1, 2, 3: the closing entry is not counted twice.
    EXPECT_DOUBLE_EQ(v->springSum(), 3.0);
    std::vector<OptiVertex*> n;
    v->neighbours(n);
    EXPECT_EQ(n.size(), 4u);
    // The neighbour list repeats its first vertex like the fan does, so a caller wanting distinct
    // neighbours must leave out the last.
    EXPECT_EQ(n.front(), n.back());
    // Edge 0-1: the five edges touching either end, each once.
    EXPECT_DOUBLE_EQ(m.edge(0, 1)->springEnergy(), 3.0 + (1.0 + 2.0 + 2.0) - 1.0);
}

TEST(OptiRecords, OctahedronDihedralCosineIsAThird)
{
    TestMesh m = octahedron();
    for (OptiEdge& e : m.edges) {
        // Two neighbouring faces have normals such as (1, 1, 1) and (1, -1, 1) over sqrt 3, whose
        // product is 1/3.
        EXPECT_NEAR(e.dihedralCosine(), 1.0 / 3.0, 1e-12);
        EXPECT_FALSE(e.facesNearlyCoplanar());
    }
}

TEST(OptiRecords, OpenMeshesKeepOpenFansAndRefuseEdits)
{
    TestMesh t = loneTriangle();
    EXPECT_TRUE(t.allValid());
    for (OptiVertex& v : t.vertices) {
        EXPECT_TRUE(v.isBoundary());
        EXPECT_EQ(v.fan.size(), 2u);
        EXPECT_EQ(v.boundaryEdgeCount(), 2);
    }
    for (OptiEdge& e : t.edges) {
        EXPECT_FALSE(e.canCollapse()) << "a lone triangle has nothing to collapse into";
        EXPECT_FALSE(e.canSwap());
        // With a single face there is no angle, and 2.0, outside the range of a cosine, says so.
        // The next check makes sure this large value is not taken for flat.
        EXPECT_EQ(e.dihedralCosine(), 2.0);
        EXPECT_FALSE(e.facesNearlyCoplanar());
    }

    TestMesh h = hexagon();
    EXPECT_TRUE(h.allValid());
    EXPECT_TRUE(h.v(0)->isInterior());
    // Six spokes and the closing entry. A ring vertex has its two ring edges and one spoke, open,
    // hence three.
    EXPECT_EQ(h.v(0)->fan.size(), 7u);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(h.v(i)->isBoundary());
        EXPECT_EQ(h.v(i)->fan.size(), 3u);
        // The index 1 + i % 6 is the next ring vertex and takes 6 back to 1.
        EXPECT_TRUE(h.edge(i, 1 + i % 6)->canCollapse());
        EXPECT_TRUE(h.edge(0, i)->canCollapse());
        EXPECT_TRUE(h.edge(0, i)->facesNearlyCoplanar());
        EXPECT_NEAR(h.edge(0, i)->dihedralCosine(), 1.0, 1e-12);
    }

    // Two triangles on a square: the diagonal has both ends on the boundary.
    TestMesh sq({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    EXPECT_TRUE(sq.allValid());
    // Merging two boundary vertices across the inside would pinch the surface to a point there.
    // The hexagon's spokes are allowed because only their outer end is on the boundary.
    EXPECT_FALSE(sq.edge(0, 2)->canCollapse());
    // Vertices 1 and 3 are not joined yet, so the other diagonal is free.
    EXPECT_TRUE(sq.edge(0, 2)->canSwap());
}

TEST(OptiRecords, CollapseRefusedWhenTheEndsShareAnotherNeighbour)
{
    // Triangle 0, 1, 2 with poles 3 above and 4 below: a ring edge's ends
    // share the third ring vertex besides the poles opposite the edge.
    TestMesh m({{1, 0, 0}, {-0.5, 0.8, 0}, {-0.5, -0.8, 0}, {0, 0, 1}, {0, 0, -1}},
               {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {1, 0, 4}, {2, 1, 4}, {0, 2, 4}});
    ASSERT_TRUE(m.allValid());
    for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 0}})
        EXPECT_FALSE(m.edge(a, b)->canCollapse()) << a << "-" << b;
    for (int ring = 0; ring < 3; ++ring) {
        // A pole and a ring vertex share just the other two ring vertices, and these are the
        // corners opposite the edge, so nothing stands in the way.
        EXPECT_TRUE(m.edge(3, ring)->canCollapse());
        EXPECT_TRUE(m.edge(4, ring)->canCollapse());
    }
}

TEST(OptiRecords, OrderFanLeavesAFanWithoutAStartAlone)
{
    // Two boundary edges whose faces both run on to the other fan edge:
    // neither can start the fan, so its order stays as it was.
    OptiVertex v(1), p(2), q(3);
    OptiEdge a(1), b(2), x(3), y(4);
    a.firstVertex = &v;
    a.secondVertex = &p;
    b.firstVertex = &v;
    b.secondVertex = &q;
    OptiFace fa(1), fb(2);
    // Face fa goes from a to b and fb from b to a; x and y only fill the third sides.
    fa.firstEdge = &a;
    fa.secondEdge = &b;
    fa.thirdEdge = &x;
    fb.firstEdge = &b;
    fb.secondEdge = &a;
    fb.thirdEdge = &y;
    // Only the first slots are set, so both a and b count as boundary edges.
    a.firstFace = &fa;
    b.firstFace = &fb;
    v.fan = {&b, &a};
    v.orderFan();
    EXPECT_EQ(ids(v.fan), (std::vector<std::int32_t>{2, 1}));
    EXPECT_FALSE(v.checkFan());
}

// ---- fan ordering and checking -------------------------------------------

TEST(OptiRecords, OrderFanRestoresAScrambledFan)
{
    // Together the three shapes cover closed fans, open fans with an inner edge, and open fans of
    // two edges.
    for (TestMesh (*make)() : {&hexagon, &octahedron, &loneTriangle}) {
        TestMesh m = make();
        for (OptiVertex& v : m.vertices) {
            const std::vector<std::int32_t> before = ids(v.fan);
            OptiFan scrambled = v.fan;
            // The closing entry goes first, so each edge is listed once. orderFan has to put it
            // back, which the size check below confirms.
            if (v.isInterior())
                scrambled.pop_back();
            std::reverse(scrambled.begin(), scrambled.end());
            v.setFan(std::move(scrambled));
            v.orderFan();
            EXPECT_TRUE(v.checkFan()) << "vertex " << v.id;
            EXPECT_EQ(v.fan.size(), before.size());
            // Running it again on an ordered (closed) fan changes nothing.
            const std::vector<std::int32_t> ordered = ids(v.fan);
            v.orderFan();
            EXPECT_EQ(ids(v.fan), ordered);
        }
    }
}

TEST(OptiRecords, CheckFanRefusesBrokenFans)
{
    struct Case {
        const char* what;
        void (*breakIt)(OptiVertex&);
    };
    const Case cases[] = {
        {"reversed orientation", [](OptiVertex& v) { std::reverse(v.fan.begin(), v.fan.end()); }},
        {"closing entry missing", [](OptiVertex& v) { v.fan.pop_back(); }},
        {"entry skipped", [](OptiVertex& v) { v.fan.erase(v.fan.begin() + 1); }},
        {"edge listed twice", [](OptiVertex& v) { v.fan[2] = v.fan[1]; }},
        {"negative ID", [](OptiVertex& v) { v.id = -1; }},
        {"empty fan", [](OptiVertex& v) { v.fan.clear(); }},
    };
    for (const Case& c : cases) {
        TestMesh m = octahedron();
        // Shows that the fan passes before the damage, so the refusal can only come from the
        // change.
        ASSERT_TRUE(m.v(0)->checkFan());
        c.breakIt(*m.v(0));
        EXPECT_FALSE(m.v(0)->checkFan()) << c.what;
    }

    // An edge of a foreign vertex in the fan.
    TestMesh m = octahedron();
    // Edge 1-2 joins -x and +y and does not touch vertex 0.
    m.v(0)->fan[1] = m.edge(1, 2);
    EXPECT_FALSE(m.v(0)->checkFan());
}

// ---- fan edits --------------------------------------------------------------

struct FanEditCase {
    const char* name;
    std::vector<int> fan;  // edge IDs; edges 1..4 exist, 9 is the new one
    void (*edit)(OptiVertex&, OptiEdge*);
    std::vector<int> expected;
};

TEST(OptiRecords, FanEditsKeepClosedFansClosed)
{
    // Static, so the lambdas can use the array without capturing it; a lambda with a capture would
    // not convert to the plain function pointer in FanEditCase.
    static OptiEdge e[10];
    for (int i = 0; i < 10; ++i)
        e[i].id = i;
    // Edge 1 stands at both ends of the closed fan 1, 2, 3, 1, so an edit there must update both.
    // Removing it gives 2, 3, 2. Inserting 9 before it gives 9, 1, 2, 3, 9: the new edge becomes
    // the first and so also the closing entry. An edge that is not in the fan leaves it as it was.
    const FanEditCase cases[] = {
        {"remove closing", {1, 2, 3, 1}, [](OptiVertex& v, OptiEdge*) { v.removeEdge(&e[1]); }, {2, 3, 2}},
        {"remove middle", {1, 2, 3, 1}, [](OptiVertex& v, OptiEdge*) { v.removeEdge(&e[2]); }, {1, 3, 1}},
        {"remove absent", {1, 2}, [](OptiVertex& v, OptiEdge*) { v.removeEdge(&e[4]); }, {1, 2}},
        {"replace closing", {1, 2, 3, 1}, [](OptiVertex& v, OptiEdge* n) { v.replaceEdge(&e[1], n); }, {9, 2, 3, 9}},
        {"replace open", {1, 2, 3}, [](OptiVertex& v, OptiEdge* n) { v.replaceEdge(&e[3], n); }, {1, 2, 9}},
        {"insert before closing", {1, 2, 3, 1}, [](OptiVertex& v, OptiEdge* n) { v.insertEdgeBefore(&e[1], n); }, {9, 1, 2, 3, 9}},
        {"insert before middle", {1, 2, 3, 1}, [](OptiVertex& v, OptiEdge* n) { v.insertEdgeBefore(&e[3], n); }, {1, 2, 9, 3, 1}},
        {"insert after", {1, 2, 3}, [](OptiVertex& v, OptiEdge* n) { v.insertEdgeAfter(&e[1], n); }, {1, 9, 2, 3}},
        {"insert after absent", {1, 2}, [](OptiVertex& v, OptiEdge* n) { v.insertEdgeAfter(&e[4], n); }, {1, 2}},
        {"prepend and append", {1}, [](OptiVertex& v, OptiEdge* n) { v.prependEdge(n); v.appendEdge(&e[2]); }, {9, 1, 2}},
    };
    for (const FanEditCase& c : cases) {
        OptiVertex v(1);
        for (int id : c.fan)
            v.fan.push_back(&e[id]);
        c.edit(v, &e[9]);
        std::vector<int> got;
        for (const OptiEdge* x : v.fan)
            got.push_back(x->id);
        EXPECT_EQ(got, c.expected) << c.name;
    }

    OptiVertex v(1);
    v.fan = {&e[1], &e[2], &e[3], &e[1]};
    EXPECT_TRUE(v.isFollowedBy(&e[1], &e[2]));
    // The step from the last distinct edge back to the first is found through the closing entry.
    EXPECT_TRUE(v.isFollowedBy(&e[3], &e[1]));
    EXPECT_FALSE(v.isFollowedBy(&e[2], &e[1]));
    EXPECT_FALSE(v.isFollowedBy(&e[4], &e[1]));
    OptiVertex open(2);
    open.fan = {&e[1], &e[2]};
    EXPECT_FALSE(open.isFollowedBy(&e[2], &e[1])) << "the last entry of an open fan is followed by nothing";
}

TEST(OptiRecords, CloseFanOnlyClosesAroundInteriorEdges)
{
    TestMesh m = octahedron();
    OptiVertex* v = m.v(0);
    v->fan.pop_back();
    v->closeFan();
    EXPECT_TRUE(v->checkFan());

    TestMesh t = loneTriangle();
    // The fan of a lone triangle's corner starts with a boundary edge, so there is no way round
    // the vertex to close.
    t.v(0)->closeFan();
    EXPECT_EQ(t.v(0)->fan.size(), 2u);
}

// ---- edge slots ------------------------------------------------------------

TEST(OptiRecords, EdgeFaceSlots)
{
    OptiFace f1(1), f2(2), f3(3), foreign(7);
    struct Case {
        const char* name;
        OptiFace* first;
        OptiFace* second;
        OptiFace* oldFace;
        OptiFace* newFace;
        OptiFace* expectFirst;
        OptiFace* expectSecond;
    };
    // A null old face asks to fill the empty slot, and a null new face asks to drop the old one.
    // The first slot must not be empty while the second is taken, so dropping the first moves the
    // second up. The only face of an edge cannot be dropped this way.
    const Case cases[] = {
        {"fill empty second", &f1, nullptr, nullptr, &f3, &f1, &f3},
        {"second taken", &f1, &f2, nullptr, &f3, &f1, &f2},
        {"replace first", &f1, &f2, &f1, &f3, &f3, &f2},
        {"drop first, second moves up", &f1, &f2, &f1, nullptr, &f2, nullptr},
        {"lone first face stays", &f1, nullptr, &f1, nullptr, &f1, nullptr},
        {"replace second", &f1, &f2, &f2, &f3, &f1, &f3},
        {"drop second", &f1, &f2, &f2, nullptr, &f1, nullptr},
        {"foreign face", &f1, &f2, &foreign, &f3, &f1, &f2},
    };
    for (const Case& c : cases) {
        OptiEdge e(1);
        e.firstFace = c.first;
        e.secondFace = c.second;
        e.replaceFace(c.oldFace, c.newFace);
        EXPECT_EQ(e.firstFace, c.expectFirst) << c.name;
        EXPECT_EQ(e.secondFace, c.expectSecond) << c.name;
    }

    OptiEdge boundary(1);
    boundary.addFace(&f1);
    // Null matches the empty second slot, so the other face is the first. Once both slots are
    // taken, null matches neither and the answer is null.
    EXPECT_EQ(boundary.otherFace(nullptr), &f1);
    EXPECT_EQ(boundary.otherFace(&f1), nullptr);
    boundary.addFace(&f2);
    boundary.addFace(&f3);
    EXPECT_EQ(boundary.secondFace, &f2) << "a third face is not taken";
    EXPECT_EQ(boundary.otherFace(nullptr), nullptr);
    EXPECT_EQ(boundary.otherFace(&f2), &f1);
    EXPECT_EQ(boundary.otherFace(&foreign), nullptr);
    // Faces are told apart by ID, not by address.
    OptiFace copyOfF1(1);
    EXPECT_EQ(boundary.otherFace(&copyOfF1), &f2);
}

TEST(OptiRecords, EdgeEndsAreMatchedById)
{
    // aCopy has the ID of a at another address, so the lookups below succeed only if ends are
    // compared by ID.
    OptiVertex a(1), b(2), c(3), aCopy(1);
    OptiEdge e(1);
    e.firstVertex = &a;
    e.secondVertex = &b;
    EXPECT_EQ(e.otherVertex(&aCopy), &b);
    EXPECT_EQ(e.otherVertex(&b), &a);
    EXPECT_EQ(e.otherVertex(&c), nullptr);
    EXPECT_TRUE(e.joins(&b, &a));
    EXPECT_FALSE(e.joins(&a, &c));
    e.replaceVertex(&aCopy, &c);
    EXPECT_EQ(e.firstVertex, &c);
    EXPECT_EQ(e.secondVertex, &b);
}

// ---- collapse --------------------------------------------------------------

TEST(OptiRecords, CollapsedFanOfInteriorEdge)
{
    TestMesh m = octahedron();
    // Edge from +x to +y, whose opposite corners are +z (index 4) and -z (index 5).
    OptiEdge* e = m.edge(0, 2);
    OptiFan merged;
    // The merged vertex's edges go into the argument, and the result holds the edges that would
    // become duplicates. The mesh itself is not rewired by this call, as the ring check below
    // relies on.
    const auto [a, b] = e->collapsedFan(merged);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both interior: the second end is rotated; its edges to the opposite
    // corners (+z and -z) vanish.
    EXPECT_TRUE(a->hasVertex(m.v(2)));
    EXPECT_TRUE(b->hasVertex(m.v(2)));
    std::vector<OptiVertex*> gone = {a->otherVertex(m.v(2)), b->otherVertex(m.v(2))};
    EXPECT_TRUE(std::count(gone.begin(), gone.end(), m.v(4)) == 1 && std::count(gone.begin(), gone.end(), m.v(5)) == 1);

    // Each end has four edges. Without the collapsing edge six are left, without the two vanishing
    // ones four, and the closing entry makes five.
    ASSERT_EQ(merged.size(), 5u) << "four neighbours, closed";
    EXPECT_EQ(merged.front(), merged.back());
    for (const OptiEdge* x : merged) {
        EXPECT_NE(x->id, e->id);
        EXPECT_NE(x->id, a->id);
        EXPECT_NE(x->id, b->id);
    }
    // Around the merged vertex the neighbours run +z, -y, -z, -x (in the
    // orientation of the faces), starting anywhere.
    std::vector<int> ring;
    // Stops before the closing entry so each neighbour is counted once. An edge still ends at its
    // own old vertex, 0 or 2, so the neighbour is whichever end is not that one.
    for (std::size_t i = 0; i + 1 < merged.size(); ++i) {
        const OptiVertex* o = merged[i]->hasVertex(m.v(0)) ? merged[i]->otherVertex(m.v(0))
                                                           : merged[i]->otherVertex(m.v(2));
        ASSERT_NE(o, nullptr);
        ring.push_back(o->id - 1);
    }
    const std::vector<int> expected = {4, 3, 5, 1};
    bool rotation = false;
    for (int k = 0; k < 4; ++k) {
        std::vector<int> r = expected;
        std::rotate(r.begin(), r.begin() + k, r.end());
        // Accepts each of the four starting points but not the reverse order, which would mean a
        // flipped surface.
        rotation = rotation || r == ring;
    }
    EXPECT_TRUE(rotation) << testing::PrintToString(ring);
}

TEST(OptiRecords, CollapsedFanOfBoundaryEdge)
{
    TestMesh h = hexagon();
    OptiEdge* e = h.edge(1, 2);
    ASSERT_TRUE(e->isBoundary());
    OptiFan merged;
    const auto [a, b] = e->collapsedFan(merged);
    ASSERT_NE(a, nullptr);
    // A boundary edge has one face and so one opposite corner, the centre. One edge vanishes and
    // the second of the pair is null.
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(a->hasVertex(h.v(0)));
    // The merged vertex is on the boundary: open fan from ring 6 to ring 3
    // through the centre, three entries.
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_TRUE(merged.front()->isBoundary());
    EXPECT_TRUE(merged.back()->isBoundary());
    // The entry in the middle keeps both its faces, while the outer two end the open fan.
    EXPECT_FALSE(merged[1]->isBoundary());
    EXPECT_TRUE(merged[1]->hasVertex(h.v(0)));
}

// ---- faces -----------------------------------------------------------------

TEST(OptiRecords, FaceQueries)
{
    TestMesh t = TestMesh({{0, 0, 0}, {2, 0, 1}, {0, 3, -1}}, {{0, 1, 2}});
    OptiFace& f = t.faces[0];
    EXPECT_TRUE(f.isValid());
    EXPECT_EQ(f.firstCorner(), t.v(0));
    EXPECT_EQ(f.secondCorner(), t.v(1));
    EXPECT_EQ(f.thirdCorner(), t.v(2));
    EXPECT_EQ(f.oppositeVertex(t.edge(0, 1)), t.v(2));
    EXPECT_EQ(f.edgeOpposite(t.v(0)), t.edge(1, 2));
    // After the third edge the order wraps to the first.
    EXPECT_EQ(f.nextEdge(t.edge(2, 0)), t.edge(0, 1));
    EXPECT_EQ(f.edgeJoining(t.v(2), t.v(1)), t.edge(1, 2));
    // The other two corners are given against the winding, and the face is still found.
    EXPECT_EQ(t.v(0)->faceWith(t.v(2), t.v(1)), &f);
    // The box is taken axis by axis, so its corners need not be vertices: the low one is (0, 0,
    // -1) and the high one (2, 3, 1).
    const Vector lo = f.minCorner(), hi = f.maxCorner();
    EXPECT_EQ(lo.x, 0.0);
    EXPECT_EQ(lo.y, 0.0);
    EXPECT_EQ(lo.z, -1.0);
    EXPECT_EQ(hi.x, 2.0);
    EXPECT_EQ(hi.y, 3.0);
    EXPECT_EQ(hi.z, 1.0);

    // An edge that is not part of the face gives null from the lookups.
    OptiEdge stranger(99);
    EXPECT_EQ(f.oppositeVertex(&stranger), nullptr);
    EXPECT_EQ(f.nextEdge(&stranger), nullptr);
    EXPECT_FALSE(f.hasNearlyParallelEdges());

    // The sides run along (1, 0) and (1, 0.01), almost the same direction, though the corners are
    // not quite in line.
    TestMesh sliver = TestMesh({{0, 0, 0}, {1, 0, 0}, {2, 0.01, 0}}, {{0, 1, 2}});
    EXPECT_TRUE(sliver.faces[0].hasNearlyParallelEdges());
}

TEST(OptiRecords, FaceValidityRefusals)
{
    struct Case {
        const char* what;
        void (*breakIt)(OptiFace&, TestMesh&);
    };
    // Each row breaks one rule. In the last, the face keeps edges 0-2 and 2-4 but gets 0-3 in
    // place of 4-0, so three distinct edges touch four vertices and do not close.
    const Case cases[] = {
        {"null edge", [](OptiFace& f, TestMesh&) { f.thirdEdge = nullptr; }},
        {"edge twice", [](OptiFace& f, TestMesh&) { f.thirdEdge = f.firstEdge; }},
        {"negative ID", [](OptiFace& f, TestMesh&) { f.id = -3; }},
        {"not a triangle", [](OptiFace& f, TestMesh& m) { f.thirdEdge = m.edge(0, 3); }},
    };
    for (const Case& c : cases) {
        TestMesh m = octahedron();
        OptiFace& f = m.faces[0];
        ASSERT_TRUE(f.isValid());
        c.breakIt(f, m);
        EXPECT_FALSE(f.isValid()) << c.what;
    }
}

TEST(OptiRecords, VerboseFaceCheckReportsNegativePoints)
{
    TestMesh t = loneTriangle();
    OptiFace& f = t.faces[0];
    f.addPoint(4);
    // Points are kept in ascending order, so -7 lands in front of 4 and the report names it as
    // point 0.
    f.addPoint(-7);
    testing::internal::CaptureStdout();
    // A negative point is reported but does not make the face invalid, and without the verbose
    // flag nothing is printed.
    EXPECT_TRUE(f.isValid(true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " .. Face has 2 point neighbours\n .. failed on point: 0 with -7\n");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(f.isValid(false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(OptiRecords, FacePointSet)
{
    OptiFace f(1);
    for (int p : {5, 2, 9, 2})
        f.addPoint(p);
    // Starts with an entry to show that appending keeps what is there. The repeated 2 is stored
    // once, and the points follow in ascending order.
    std::vector<std::int32_t> out = {100};
    f.appendPoints(out);
    EXPECT_EQ(out, (std::vector<std::int32_t>{100, 2, 5, 9}));
    // The result is the number of points removed, so a second try gives 0.
    EXPECT_EQ(f.removePoint(5), 1);
    EXPECT_EQ(f.removePoint(5), 0);
    EXPECT_EQ(f.points, (std::vector<std::int32_t>{2, 9}));
}

// ---- data points -------------------------------------------------------------

TEST(OptiRecords, DominantRegionTable)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> regions;  // one data point each, all on the face
        bool found;
        std::int32_t label;
    };
    const Case cases[] = {
        {"no points", {}, false, 42},
        {"one point", {7}, true, 7},
        {"clear majority", {3, 5, 5, 1, 5}, true, 5},
        {"tie takes the smaller", {9, 4, 9, 4}, true, 4},
        {"negative labels", {-2, -2, 6}, true, -2},
    };
    for (const Case& c : cases) {
        std::vector<DataPoint> data(c.regions.size());
        OptiFace f(1);
        // A value no row uses as a region, so it shows that the label stays untouched when there
        // are no points to vote.
        f.regionLabel = 42;
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i].region = c.regions[i];
            f.addPoint(static_cast<std::int32_t>(i));
        }
        // Labels are decided by count, then by the smaller value: 9, 4, 9, 4 has two of each and
        // gives 4.
        EXPECT_EQ(f.dominantRegion(data), c.found) << c.name;
        EXPECT_EQ(f.regionLabel, c.label) << c.name;
    }

    // A point index the data set does not hold is passed over.
    std::vector<DataPoint> data(1);
    data[0].region = 3;
    OptiFace f(1);
    f.addPoint(0);
    f.addPoint(5);
    EXPECT_TRUE(f.dominantRegion(data));
    EXPECT_EQ(f.regionLabel, 3);
}

TEST(OptiRecords, IndexedTriangleKeepsTheFaceOrientation)
{
    TestMesh m = octahedron();
    for (OptiVertex& v : m.vertices)
        v.exportIndex = v.id;
    std::vector<DataPoint> data(2);
    data[0].region = 0x12345;
    data[1].region = 0x12345;
    for (OptiFace& f : m.faces) {
        // The corners in the order the face was made, as export indices 1..6.
        const Tri& tri = m.triangles[static_cast<std::size_t>(f.id - 1)];
        const std::vector<std::uint32_t> made = {static_cast<std::uint32_t>(tri[0] + 1),
                                                 static_cast<std::uint32_t>(tri[1] + 1),
                                                 static_cast<std::uint32_t>(tri[2] + 1)};
        // Called first without points, so the label word is 0; the same face gets its points only
        // afterwards.
        std::array<std::uint32_t, 4> t = f.toIndexedTriangle(data);
        EXPECT_EQ(t[3], 0u) << "no data points, no label";
        bool rotation = false;
        for (int k = 0; k < 3; ++k) {
            std::vector<std::uint32_t> r = made;
            std::rotate(r.begin(), r.begin() + k, r.end());
            rotation = rotation || (r[0] == t[0] && r[1] == t[1] && r[2] == t[2]);
        }
        EXPECT_TRUE(rotation) << "face " << f.id;

        f.addPoint(0);
        f.addPoint(1);
        t = f.toIndexedTriangle(data);
        // The label goes into the upper half of the 32-bit word, so only its low 16 bits remain:
        // 0x12345 leaves 0x2345 there.
        EXPECT_EQ(t[3], 0x23450000u);
    }
}

TEST(OptiRecords, ReleasedPointsForgetTheirFace)
{
    OptiFace f(1);
    std::vector<DataPoint> data(3);
    for (DataPoint& d : data) {
        d.closestFace = &f;
        d.closestSquaredDistance = 0.5;
    }
    f.addPoint(0);
    f.addPoint(2);
    // The data set has three entries, so index 17 is out of range and has to be passed over.
    f.addPoint(17);
    f.releasePoints(data);
    EXPECT_EQ(data[0].closestFace, nullptr);
    // A point without a face reports this large distance instead of the 0.5 stored earlier, so
    // whatever face comes next is closer.
    EXPECT_EQ(data[0].squaredDistance(), 1e30);
    // Release follows the face's own point list. Point 1 names the face but is not in that list,
    // so it keeps its pointer.
    EXPECT_EQ(data[1].closestFace, &f);
    EXPECT_EQ(data[2].closestFace, nullptr);
}

// ---- dihedral cosine ---------------------------------------------------------

TEST(OptiRecords, DihedralCosineTable)
{
    struct Case {
        const char* name;
        Vector a, b;
        double expected;
        // Equal to the cosine for proper triangles. For a degenerate one the cosine is -2 and the
        // quality 2, both outside the range from -1 to 1, so neither can be mistaken for a real
        // angle.
        double quality;
    };
    // Edge p-q along x; apexes a and b.
    const Case cases[] = {
        {"flat, opposite sides", {0.5, 1, 0}, {0.5, -1, 0}, 1.0, 1.0},
        {"folded onto each other", {0.5, 1, 0}, {0.5, 1, 0}, -1.0, -1.0},
        {"right angle", {0.5, 1, 0}, {0.5, 0, 1}, 0.0, 0.0},
        {"degenerate first", {0.5, 0.0001, 0}, {0.5, -1, 0}, -2.0, 2.0},
        {"degenerate second", {0.5, 1, 0}, {3, 0, 0}, -2.0, 2.0},
    };
    OptiVertex p(1), q(2), a(3), b(4);
    q.position = {1, 0, 0};
    for (const Case& c : cases) {
        // The four vertices are shared by the rows, so both apexes are set again each time.
        a.position = c.a;
        b.position = c.b;
        EXPECT_NEAR(dihedralCosine(&p, &q, &a, &b), c.expected, 1e-12) << c.name;
        EXPECT_NEAR(dihedralQuality(&p, &q, &a, &b), c.quality, 1e-12) << c.name;
    }
}

}  // namespace
