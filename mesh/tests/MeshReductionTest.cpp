// Hole filling, reduction and the collapse and swap edits of the optimiser's
// mesh.
#include "OptiFixture.h"

#include "mesh/OptiMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

const VertexMap& octahedronVertices()
{
    static const VertexMap v = vertexMap({{1, {1, 0, 0}}, {2, {-1, 0, 0}}, {3, {0, 1, 0}}, {4, {0, -1, 0}}, {5, {0, 0, 1}}, {6, {0, 0, -1}}});
    return v;
}

// The octahedron's faces, counter-clockwise from outside, without the first
// `missing` faces of the top cap.
TriangleList octahedronWithout(int missing)
{
    const TriangleList all = {tri(1, 3, 5), tri(3, 2, 5), tri(2, 4, 5), tri(4, 1, 5),
                              tri(3, 1, 6), tri(2, 3, 6), tri(4, 2, 6), tri(1, 4, 6)};
    return TriangleList(all.begin() + missing, all.end());
}

struct HoleCase {
    int missingFaces;
    int limit;
    std::size_t facesAfter;
};

class FillInHolesTest : public ::testing::TestWithParam<HoleCase> {
};

TEST_P(FillInHolesTest, ClosesHolesUpToTheLimit)
{
    const HoleCase c = GetParam();
    OptiMesh m(octahedronVertices(), octahedronWithout(c.missingFaces));
    ASSERT_TRUE(m.isValid());
    m.FillInHoles(c.limit);
    EXPECT_EQ(m.faceCount(), c.facesAfter);
    EXPECT_TRUE(m.isValid());
    if (c.facesAfter == 8u) {
        EXPECT_EQ(boundaryVertexCount(m), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Holes, FillInHolesTest,
                         ::testing::Values(HoleCase{1, -1, 8u},   // a triangle: one face
                                           HoleCase{2, -1, 8u},   // a square: two faces
                                           HoleCase{2, 3, 6u},    // square beyond a limit of 3
                                           HoleCase{3, 4, 5u},    // five edges beyond a limit of 4
                                           HoleCase{3, -1, 8u},   // ... filled without a limit
                                           HoleCase{3, 5, 8u}));  // ... and with a limit of 5

TEST(FillInHoles, ACornerThatWouldFoldBackStaysOpen)
{
    // Two triangles of a unit square: closing the corner at the origin would
    // lay a face back over both.
    OptiMesh m(vertexMap({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {1, 1, 0}}, {4, {0, 1, 0}}}),
               {tri(1, 2, 3), tri(1, 3, 4)});
    EXPECT_EQ(m.closeCorner(m.vertexById(1)), nullptr);
    m.FillInHoles(-1);
    EXPECT_EQ(m.faceCount(), 2u);
    EXPECT_TRUE(m.isValid());
}

TEST(FillInHoles, AClosedCornerAlreadyATriangleIsRefused)
{
    OptiMesh m(octahedronVertices(), octahedronWithout(1));
    // Vertex 6 is interior: no corner to close.
    EXPECT_EQ(m.closeCorner(m.vertexById(6)), nullptr);
    OptiFace* f = m.closeCorner(m.vertexById(1));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(m.isValid());
    // The hole is closed: nothing is left to close.
    EXPECT_EQ(m.closeCorner(m.vertexById(3)), nullptr);
}

TEST(Reduction, FlatGridKeepsItsCornersAndStaysValid)
{
    const GridMesh g = gridMesh(4);
    OptiMesh m(g.vertices, g.triangles);
    m.Reduction();
    EXPECT_TRUE(m.isValid());
    EXPECT_LT(m.vertexCount(), 25u);
    EXPECT_EQ(m.changed, 1);
    // The boundary's corners are not on a straight run: they stay.
    int corners = 0;
    for (auto& [id, v] : m.vertices()) {
        const bool atX = v.position.x == 0.0 || v.position.x == 4.0;
        const bool atY = v.position.y == 0.0 || v.position.y == 4.0;
        corners += atX && atY ? 1 : 0;
    }
    EXPECT_EQ(corners, 4);
}

TEST(Reduction, StraightBoundaryRunLosesItsMiddleVertex)
{
    // Three squares in a row: the vertices between the squares lie on two
    // straight boundary runs (and the flat interior has none).
    const GridMesh g = gridMesh(3, 1.0, nullptr, [](int, int j) { return j != 0; });
    OptiMesh m(g.vertices, g.triangles);
    m.validate();  // drops the grid's unused rows
    ASSERT_TRUE(m.isValid());
    const std::size_t before = m.vertexCount();
    ASSERT_EQ(before, 8u);
    m.Reduction();
    EXPECT_TRUE(m.isValid());
    EXPECT_LT(m.vertexCount(), before);
}

TEST(Reduction, APeakStays)
{
    // A pyramid: the apex's faces are nowhere coplanar.
    const GridMesh g = gridMesh(2, 1.0, [](double x, double y) { return x == 1.0 && y == 1.0 ? 1.0 : 0.0; });
    OptiMesh m(g.vertices, g.triangles);
    m.Reduction();
    EXPECT_TRUE(m.isValid());
    bool apex = false;
    for (auto& [id, v] : m.vertices())
        apex = apex || v.position.z == 1.0;
    EXPECT_TRUE(apex);
}

// A needle face (0,0)-(10,0.05)-(0,0.1) among five others.
std::unique_ptr<OptiMesh> needleMesh()
{
    const VertexMap v = vertexMap({{1, {0, 0, 0}}, {2, {0, 0.1f, 0}}, {3, {10, 0.05f, 0}}, {4, {-1, 0.05f, 0}}, {5, {5, -3, 0}}, {6, {5, 3, 0}}});
    return std::make_unique<OptiMesh>(v, TriangleList{tri(1, 3, 2), tri(1, 2, 4), tri(1, 5, 3), tri(2, 3, 6),
                                                      tri(4, 2, 6), tri(4, 5, 1)});
}

TEST(RemoveThinFace, ASliverLosesItsShortEdge)
{
    auto m = needleMesh();
    ASSERT_TRUE(m->isValid());
    OptiFace* sliver = m->faceById(1);
    ASSERT_TRUE(sliver->hasNearlyParallelEdges());
    EXPECT_TRUE(m->removeThinFace(sliver));
    EXPECT_EQ(m->faceCount(), 4u);
    EXPECT_EQ(m->vertexCount(), 5u);
    EXPECT_TRUE(m->isValid());
}

TEST(RemoveThinFace, AFlatNeedleGetsItsLongestEdgeSwapped)
{
    OptiMesh m(vertexMap({{1, {0, 0, 0}}, {2, {2, 0, 0}}, {3, {1, 0.0001f, 0}}, {4, {1, -1, 0}}}),
               {tri(1, 2, 3), tri(2, 1, 4)});
    ASSERT_TRUE(m.isValid());
    EXPECT_FALSE(m.removeThinFace(m.faceById(1)));
    EXPECT_EQ(m.vertexById(1)->edgeTo(m.vertexById(2)), nullptr);
    EXPECT_NE(m.vertexById(3)->edgeTo(m.vertexById(4)), nullptr);
    EXPECT_EQ(m.faceCount(), 2u);
    EXPECT_TRUE(m.isValid());
}

TEST(MeshEdits, CollapseAndSwapKeepAGridValid)
{
    const GridMesh g = gridMesh(4, 1.0, [](double x, double y) { return 0.1 * x * y; });
    OptiMesh m(g.vertices, g.triangles);
    // Interior diagonal of the middle: swap it, then collapse a neighbour.
    OptiVertex* a = m.vertexById(7);   // (1, 1)
    OptiVertex* b = m.vertexById(13);  // (2, 2)
    OptiEdge* diagonal = a->edgeTo(b);
    ASSERT_NE(diagonal, nullptr);
    ASSERT_TRUE(diagonal->canSwap());
    m.swapEdge(diagonal);
    EXPECT_TRUE(m.isValid());
    EXPECT_EQ(a->edgeTo(b), nullptr);

    OptiEdge* e = m.vertexById(13)->edgeTo(m.vertexById(14));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->canCollapse());
    const std::size_t faces = m.faceCount();
    OptiVertex* kept = m.collapseEdge(e);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(m.faceCount(), faces - 2);
    EXPECT_EQ(m.vertexCount(), 24u);
    EXPECT_TRUE(m.isValid());
}

TEST(MeshEdits, BoundaryEdgeCollapseKeepsAGridValid)
{
    const GridMesh g = gridMesh(3);
    OptiMesh m(g.vertices, g.triangles);
    OptiEdge* e = m.vertexById(2)->edgeTo(m.vertexById(3));  // (1,0)-(2,0)
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isBoundary());
    ASSERT_TRUE(e->canCollapse());
    ASSERT_NE(m.collapseEdge(e), nullptr);
    EXPECT_EQ(m.faceCount(), 17u);
    EXPECT_TRUE(m.isValid());
}

}  // namespace
