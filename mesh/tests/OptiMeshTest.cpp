/*
 * Pins down how OptiMesh builds, checks, repairs, exports and splits meshes, using inputs small
 * enough to count by hand. Vertices and triangles come from the fixture's vertexMap and tri, with
 * a local octahedron as the closed case. A test builds a mesh, changes it through OptiMesh or by
 * writing straight into a record, then compares counts, IDs and isValid. Records are looked up by
 * ID, and edges and faces are numbered from 1. Where the input has unused vertices or pieces that
 * meet at one corner, validate has to run before the final counts hold.
 */
#include "OptiFixture.h"

#include "mesh/OptiMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The octahedron on the unit axes, faces counter-clockwise from outside.
OptiMesh* octahedron()
{
    const VertexMap v = vertexMap({{1, {1, 0, 0}}, {2, {-1, 0, 0}}, {3, {0, 1, 0}}, {4, {0, -1, 0}}, {5, {0, 0, 1}}, {6, {0, 0, -1}}});
    const TriangleList t = {tri(1, 3, 5), tri(3, 2, 5), tri(2, 4, 5), tri(4, 1, 5),
                            tri(3, 1, 6), tri(2, 3, 6), tri(4, 2, 6), tri(1, 4, 6)};
    // The caller owns the mesh; the tests here put it straight into a unique_ptr.
    return new OptiMesh(v, t);
}

TEST(OptiMesh, TwoTrianglesShareOneEdge)
{
    const VertexMap v = vertexMap({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}, {4, {1, 1, 0}}});
    // The triangles run along the common edge in opposite directions, 2-3 and 3-2, as neighbours
    // with one orientation must. Six sides less the one shared leave five edges.
    OptiMesh m(v, {tri(1, 2, 3), tri(3, 2, 4)});
    EXPECT_EQ(m.vertexCount(), 4u);
    EXPECT_EQ(m.edgeCount(), 5u);
    EXPECT_EQ(m.faceCount(), 2u);
    OptiEdge* shared = m.vertexById(2)->edgeTo(m.vertexById(3));
    ASSERT_NE(shared, nullptr);
    // Faces are numbered in list order, and the first one to use an edge takes its first slot.
    EXPECT_EQ(shared->firstFace->id, 1);
    ASSERT_NE(shared->secondFace, nullptr);
    EXPECT_EQ(shared->secondFace->id, 2);
    EXPECT_TRUE(m.isValid());
    EXPECT_EQ(m.vertexById(2)->position.x, 1.0);
}

TEST(OptiMesh, ClosedMeshIsValid)
{
    std::unique_ptr<OptiMesh> m(octahedron());
    EXPECT_TRUE(m->isValid());
    // Eight faces have 24 sides, and each edge of a closed mesh serves two of them.
    EXPECT_EQ(m->edgeCount(), 12u);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m->integrityCheck());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OptiMesh::integrityCheck() \n.. has 8 faces\nTest Passed 8\n");
    for (auto& [id, e] : m->edges())
        EXPECT_TRUE(e.canCollapse());
}

TEST(OptiMesh, IntegrityCheckNamesHowManyFacesPassed)
{
    std::unique_ptr<OptiMesh> m(octahedron());
    OptiFace* third = m->faceById(3);
    ASSERT_NE(third, nullptr);
    // Face 3 now lists one edge twice. The number in the message is how many faces passed before
    // the failure, so it reads 2 and not 3.
    third->thirdEdge = third->firstEdge;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m->integrityCheck());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(".... failed on Face 2\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Test Passed"), std::string::npos);
    EXPECT_FALSE(m->isValid());
}

TEST(OptiMesh, EmptyOrBrokenMeshesAreNotValid)
{
    OptiMesh none({}, {});
    EXPECT_FALSE(none.isValid());
    std::unique_ptr<OptiMesh> m(octahedron());
    // The closing entry keeps first and last equal after the reversal, so what breaks is the order
    // of the fan against the orientation of the faces.
    std::reverse(m->vertexById(1)->fan.begin(), m->vertexById(1)->fan.end());
    EXPECT_FALSE(m->isValid());
}

TEST(OptiMesh, IdsGrowPastDeletedOnes)
{
    std::vector<std::pair<std::int32_t, FloatVector>> entries;
    for (int i = 1; i <= 9; ++i)
        entries.push_back({i, {static_cast<float>(i), static_cast<float>(i * i), 0}});
    // Every vertex but 7 is used.
    OptiMesh m(vertexMap(entries), {tri(1, 2, 3), tri(3, 2, 8), tri(4, 5, 6), tri(4, 6, 9)});
    // Drops vertex 7, which no triangle uses. The gap is not filled again: the next vertex gets
    // 10, one past the largest ID, and the next face 5.
    m.validate();
    EXPECT_EQ(m.vertexCount(), 8u);
    EXPECT_EQ(m.vertexById(7), nullptr);
    EXPECT_EQ(m.addVertex()->id, 10);
    EXPECT_EQ(m.addFace()->id, 5);
    EXPECT_EQ(m.faceById(99), nullptr);
}

TEST(OptiMesh, ExportRenumbersVerticesInIdOrder)
{
    std::vector<std::pair<std::int32_t, FloatVector>> entries;
    for (int i = 1; i <= 9; ++i)
        entries.push_back({i, {static_cast<float>(i), static_cast<float>(i % 2), static_cast<float>(i % 3)}});
    // Only 2, 5 and 9 survive validate, and export turns them into 1, 2 and 3. Each x equals the
    // old ID, so the positions show which vertex went where.
    OptiMesh m(vertexMap(entries), {tri(2, 5, 9)});
    m.validate();
    ASSERT_EQ(m.vertexCount(), 3u);

    std::vector<DataPoint> data(1);
    data[0].region = 6;
    // The exported label comes from the data points on the face, here one point in region 6.
    m.faceById(1)->addPoint(0);
    TriangleList triangles;
    VertexMap vertices;
    m.exportMesh(data, triangles, vertices);
    ASSERT_EQ(vertices.size(), 3u);
    const float xs[] = {2, 5, 9};
    int n = 0;
    for (const auto& [id, v] : vertices) {
        EXPECT_EQ(id, n + 1);
        EXPECT_EQ(v.id, n + 1);
        EXPECT_EQ(v.position.x, xs[n]);
        ++n;
    }
    ASSERT_EQ(triangles.size(), 1u);
    // The same triangle in the same orientation, starting at any corner.
    const std::int32_t* c = triangles[0].corners;
    // A cyclic shift keeps the orientation; an order such as 1, 3, 2 would be the flipped triangle
    // and fails.
    const bool rotation = (c[0] == 1 && c[1] == 2 && c[2] == 3) || (c[0] == 2 && c[1] == 3 && c[2] == 1) || (c[0] == 3 && c[1] == 1 && c[2] == 2);
    EXPECT_TRUE(rotation) << c[0] << ' ' << c[1] << ' ' << c[2];
    EXPECT_EQ(triangles[0].label, 6);
}

TEST(OptiMesh, VertexMapWithGapsKeepsTrianglesOnTheirVertices)
{
    // Each vertex lies on its own axis at a distance equal to its ID, so a corner looked up by its
    // place in the map instead of by its ID would show a wrong coordinate.
    const VertexMap v = vertexMap({{2, {2, 0, 0}}, {5, {0, 5, 0}}, {9, {0, 0, 9}}});
    OptiMesh m(v, {tri(2, 5, 9)});
    ASSERT_EQ(m.faceCount(), 1u);
    OptiFace* f = m.faceById(1);
    EXPECT_EQ(f->firstCorner()->position.x, 2.0);
    EXPECT_EQ(f->secondCorner()->position.y, 5.0);
    EXPECT_EQ(f->thirdCorner()->position.z, 9.0);
}

TEST(OptiMesh, TriangleWithUnknownVertexIsRefused)
{
    const VertexMap v = vertexMap({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}});
    EXPECT_THROW(OptiMesh(v, {tri(1, 2, 4)}), std::runtime_error);
    OptiMesh m(v, {tri(1, 2, 3)});
    // Two of the three corners exist, yet the triangle must be refused before any face is made.
    EXPECT_THROW(m.addTriangle(1, 3, 8), std::runtime_error);
    EXPECT_EQ(m.faceCount(), 1u) << "nothing added for a refused triangle";
}

TEST(OptiMesh, ValidatePartsPiecesTouchingAtOneVertex)
{
    // Two triangles meeting only at vertex 1.
    const VertexMap v = vertexMap({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {1, 1, 0}}, {4, {-1, 0, 0}}, {5, {-1, -1, 0}}});
    OptiMesh m(v, {tri(1, 2, 3), tri(1, 4, 5)});
    OptiVertex* centre = m.vertexById(1);
    // Two edges from each triangle end here and none is shared, so all four are boundary edges; a
    // valid boundary vertex has two.
    EXPECT_EQ(centre->boundaryEdgeCount(), 4);
    EXPECT_FALSE(m.isValid());

    m.validate();
    // The centre now has five edges in one open fan, so four faces meet there, two of them new.
    // Vertex 6 sits at the same point with three edges. Twelve sides on nine edges mean three are
    // shared.
    EXPECT_EQ(centre->boundaryEdgeCount(), 2);
    EXPECT_EQ(centre->fan.size(), 5u);
    ASSERT_EQ(m.vertexCount(), 6u);
    OptiVertex* d = m.vertexById(6);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fan.size(), 3u);
    EXPECT_EQ(d->position.x, centre->position.x);
    EXPECT_EQ(m.edgeCount(), 9u);
    EXPECT_EQ(m.faceCount(), 4u);
    EXPECT_TRUE(m.isValid());

    // A vertex with an ordinary fan is left alone.
    EXPECT_FALSE(m.vertexById(2)->splitBowTie(m));
    EXPECT_EQ(m.vertexCount(), 6u);
}

TEST(OptiMesh, SplitEdgeKeepsTheMeshValid)
{
    // Every edge of the octahedron in turn, each on a fresh mesh: the edges
    // run both ways round their faces.
    for (std::int32_t id = 1; id <= 12; ++id) {
        std::unique_ptr<OptiMesh> m(octahedron());
        OptiEdge* e = &m->edges().at(id);
        // Taken before the split, while the edge still has its two original ends.
        const Vector mid = 0.5 * (e->firstVertex->position + e->secondVertex->position);
        OptiVertex* w = m->splitEdge(e);
        ASSERT_NE(w, nullptr);
        w->position = mid;
        EXPECT_EQ(w->id, 7);
        EXPECT_EQ(m->vertexCount(), 7u);
        // An interior split adds one vertex, two faces and three edges: the second half and a
        // spoke to each opposite corner. The new vertex has four edges, listed as five entries
        // because its fan is closed.
        EXPECT_EQ(m->edgeCount(), 15u);
        EXPECT_EQ(m->faceCount(), 10u);
        EXPECT_EQ(w->fan.size(), 5u);
        EXPECT_TRUE(m->isValid()) << "edge " << id;
    }

    const VertexMap v = vertexMap({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}});
    for (std::int32_t id = 1; id <= 3; ++id) {
        OptiMesh m(v, {tri(1, 2, 3)});
        OptiVertex* w = m.splitEdge(&m.edges().at(id));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(m.vertexCount(), 4u);
        // With one face there is one spoke, so a boundary split adds two edges and one face, and
        // the new fan stays open with three entries.
        EXPECT_EQ(m.edgeCount(), 5u);
        EXPECT_EQ(m.faceCount(), 2u);
        EXPECT_TRUE(w->isBoundary());
        EXPECT_EQ(w->fan.size(), 3u);
        EXPECT_TRUE(m.isValid()) << "edge " << id;
    }

    // An edge with neither ends nor faces cannot be split, and the answer is null.
    OptiEdge loose(50);
    EXPECT_EQ(OptiMesh(v, {}).splitEdge(&loose), nullptr);
}

}  // namespace
