/*
 * Checks the table of marching-cube cases, the voxel index arithmetic and the triangulation that
 * turns classified voxels into triangles and shared vertices. Most surface tests follow one path:
 * a scalar field goes through classify, which sets case, skip flag and edge fractions on each
 * voxel, and the resulting map goes to triangulateVoxels, which fills a triangle list and a vertex
 * map keyed by ID. The other tests set up voxels by hand, so that the expected numbers can be
 * worked out on paper. Random fields use fixed seeds, so a failure repeats from run to run.
 */
#include "mesh/CaseTable.h"
#include "mesh/SurfaceVoxel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// Cuts one variable-length list out of a row: the count is read from slot countAt, and the entries
// start at firstAt. Triangles are counted whole but stored as three edges each, so they pass per =
// 3; a count of 2 then yields 6 entries.
std::vector<int> slots(const CaseRow& row, int countAt, int firstAt, int per = 1)
{
    return std::vector<int>(row.begin() + firstAt, row.begin() + firstAt + row[static_cast<std::size_t>(countAt)] * per);
}

// One expected row. The lists are compared as vectors, so the order of the entries counts as well
// as their values.
struct TellingRow {
    int cs;
    std::vector<int> inside, edges, triangles, faces;
};

TEST(CaseTable, TellingRowsHoldTheirCornersEdgesTrianglesAndFaces)
{
    // The case number has one bit per inside corner: 6 is binary 110, corners 1 and 2. Rows 1 and
    // 254 are complements: they cut the same edges and faces, but the triangle goes from 0, 3, 8
    // to 3, 0, 8, because inside and outside have changed places and the winding must turn with
    // them.
    const TellingRow rows[] = {
        {0, {}, {}, {}, {}},
        {1, {0}, {0, 3, 8}, {0, 3, 8}, {1, 2, 4}},
        {3, {0, 1}, {1, 3, 8, 9}, {1, 8, 9, 1, 3, 8}, {0, 1, 2, 4}},
        {6, {2, 1}, {9, 10, 2, 0}, {9, 2, 0, 9, 10, 2}, {0, 2, 4, 5}},
        {15, {3, 2, 0, 1}, {10, 11, 9, 8}, {11, 8, 9, 11, 9, 10}, {0, 1, 4, 5}},
        {60, {2, 3, 5, 4}, {10, 11, 9, 8, 1, 5, 3, 7}, {10, 11, 1, 11, 3, 1, 9, 7, 5, 9, 8, 7}, {0, 1, 2, 3, 4, 5}},
        {254, {1, 2, 3, 4, 5, 6, 7}, {0, 3, 8}, {3, 0, 8}, {1, 2, 4}},
        {255, {0, 1, 2, 3, 4, 5, 6, 7}, {}, {}, {}},
    };
    for (const TellingRow& t : rows) {
        const CaseRow& row = caseRow(t.cs);
        EXPECT_EQ(slots(row, caserow::insideCount, caserow::insideCorners), t.inside) << t.cs;
        EXPECT_EQ(slots(row, caserow::edgeCount, caserow::edges), t.edges) << t.cs;
        EXPECT_EQ(slots(row, caserow::triangleCount, caserow::triangles, 3), t.triangles) << t.cs;
        EXPECT_EQ(slots(row, caserow::faceCount, caserow::faces), t.faces) << t.cs;
    }
}

// Tests rules that hold for all 256 rows, so a wrong entry shows up even in a case that has no
// expected row written out above.
TEST(CaseTable, EveryRowIsLaidOutAlike)
{
    for (int cs = 0; cs < 256; ++cs) {
        const CaseRow& row = caseRow(cs);
        std::set<int> inside, cut;
        for (int c : slots(row, caserow::insideCount, caserow::insideCorners))
            inside.insert(c);
        std::set<int> expectInside;
        for (int c = 0; c < 8; ++c)
            if ((cs >> c) & 1)
                expectInside.insert(c);
        EXPECT_EQ(inside, expectInside) << cs;
        for (int e : slots(row, caserow::edgeCount, caserow::edges)) {
            cut.insert(e);
            // The counts on a set are 0 or 1, so unequal counts mean that exactly one end of the
            // edge is inside.
            EXPECT_NE(inside.count(cubeEdgeCorners[e][0]), inside.count(cubeEdgeCorners[e][1])) << cs;
        }
        int crossed = 0;
        for (int e = 0; e < 12; ++e)
            crossed += inside.count(cubeEdgeCorners[e][0]) != inside.count(cubeEdgeCorners[e][1]);
        // The listed edges have just been checked to be crossed ones, so equal numbers mean that
        // no crossed edge is left out of the list.
        EXPECT_EQ(static_cast<int>(cut.size()), crossed) << cs;
        const int triangles = row[caserow::triangleCount];
        // Compares two truth values: a row has no triangles exactly when all corners lie on one
        // side.
        EXPECT_EQ(triangles == 0, cs == 0 || cs == 255) << cs;
        EXPECT_LE(triangles, 9) << cs;
        // A triangle may name only edges from the row's own edge list, since a voxel holds a
        // crossing fraction for those and no others.
        for (int e : slots(row, caserow::triangleCount, caserow::triangles, 3))
            EXPECT_TRUE(cut.count(e)) << cs;
        // Unused triangle slots hold -1. With two triangles the check starts at slot 29; even the
        // largest count allowed here, nine, leaves slots 50 to 52 filled this way.
        for (std::size_t k = 23 + 3 * static_cast<std::size_t>(triangles); k < 53; ++k)
            EXPECT_EQ(row[k], -1) << cs;
        for (std::size_t k = 60; k < 69; ++k)
            EXPECT_EQ(row[k], 0) << cs;
    }
}

// A scalar field on the grid points, negative inside.
using Field = std::function<float(int, int, int)>;

// Classifies every voxel of the grid from the field, as the surface
// extraction does.
VoxelMap classify(const SurfaceGrid& grid, const Field& field)
{
    // Skipped voxels go into the map too, so its size is nx * ny * nz. The field is read at grid
    // points, one more along each axis than there are voxels, so it must accept i up to nx, j up
    // to ny and k up to nz.
    VoxelMap voxels;
    for (int k = 0; k < grid.nz; ++k)
        for (int j = 0; j < grid.ny; ++j)
            for (int i = 0; i < grid.nx; ++i) {
                // Voxel indices run fastest along x, then y, then z. The tests that take an index
                // apart again rely on this order.
                const std::int32_t a = i + grid.nx * (j + grid.ny * k);
                SurfaceVoxel v(a, grid);
                float value[8];
                int cs = 0;
                for (int c = 0; c < 8; ++c) {
                    value[c] = field(i + cubeCornerOffset[c][0], j + cubeCornerOffset[c][1], k + cubeCornerOffset[c][2]);
                    // A value of exactly zero counts as outside. The inside end of a crossed edge
                    // is therefore strictly negative and the other end is not, which keeps the
                    // divisor below from being zero.
                    if (value[c] < 0.0f)
                        cs |= 1 << c;
                }
                v.caseIndex = cs;
                v.skip = cs == 0 || cs == 255;
                const CaseRow& row = caseRow(cs);
                // Fractions are stored by position in the row's edge list, not by edge number: for
                // case 1, with edges 0, 3, 8, crossing[1] belongs to edge 3.
                for (int n = 0; n < row[caserow::edgeCount]; ++n) {
                    const int e = row[static_cast<std::size_t>(caserow::edges + n)];
                    int in = cubeEdgeCorners[e][0], out = cubeEdgeCorners[e][1];
                    // The fraction is measured from the inside corner, whichever end of the edge
                    // the table names first. With -1 inside and 3 outside, t = -1 / (-1 - 3) =
                    // 0.25, a quarter of the way out.
                    if (!((cs >> in) & 1))
                        std::swap(in, out);
                    const float t = value[in] / (value[in] - value[out]);
                    // Keeps the crossing away from both grid points. At a fraction of 0 the
                    // vertices of several edges would fall on the same point and leave triangles
                    // without area.
                    v.crossing[n] = std::clamp(t, 0.03f, 0.97f);
                }
                voxels.emplace(a, v);
            }
    return voxels;
}

// Every edge of a closed, consistently wound surface is used once in each
// direction.
void expectClosedAndConsistent(const TriangleList& triangles)
{
    // Counts directed edges by vertex ID. A triangle 1, 2, 3 adds 1-2, 2-3 and 3-1; its neighbour
    // across 1-2 has to add 2-1. A hole leaves an edge without its reverse, and a flipped triangle
    // uses one direction twice.
    std::map<std::pair<int, int>, int> directed;
    for (const SurfaceTriangle& t : triangles)
        for (int k = 0; k < 3; ++k)
            ++directed[{t.corners[k], t.corners[(k + 1) % 3]}];
    for (const auto& [edge, uses] : directed) {
        EXPECT_EQ(uses, 1) << edge.first << "-" << edge.second;
        const auto back = directed.find({edge.second, edge.first});
        EXPECT_TRUE(back != directed.end() && back->second == 1) << edge.first << "-" << edge.second;
    }
}

TEST(SurfaceTriangulation, RandomSolidsGiveClosedConsistentlyWoundSurfaces)
{
    // The outermost two layers of grid points lie outside, so the outermost
    // voxels hold no surface; the rest is random, which meets every case.
    const SurfaceGrid grid{FloatVector(0, 0, 0), 9, 9, 9, 1.0f};
    std::mt19937 random(7);
    std::map<int, bool> insidePoint;
    std::set<int> casesMet;
    for (int round = 0; round < 20; ++round) {
        // Nine voxels each way have ten grid points each way, hence 1000 flags and strides of 10
        // and 100, not the voxel strides.
        std::vector<char> inside(1000, 0);
        for (int k = 2; k <= 7; ++k)
            for (int j = 2; j <= 7; ++j)
                for (int i = 2; i <= 7; ++i)
                    inside[static_cast<std::size_t>(i + 10 * (j + 10 * k))] = (random() & 1) ? 1 : 0;
        // Values of -1 and 1 put each crossing at exactly 0.5, which a float holds without
        // rounding, so the midpoint check below can use equality.
        const VoxelMap voxels = classify(grid, [&](int i, int j, int k) {
            return inside[static_cast<std::size_t>(i + 10 * (j + 10 * k))] ? -1.0f : 1.0f;
        });
        for (const auto& [a, v] : voxels)
            casesMet.insert(v.caseIndex);
        TriangleList triangles;
        VertexMap vertices;
        EXPECT_EQ(triangulateVoxels(voxels, grid, triangles, vertices), 0);
        expectClosedAndConsistent(triangles);
        // Each vertex sits on one grid edge at its middle.
        for (const auto& [id, v] : vertices) {
            EXPECT_EQ(id, v.id);
            // A vertex lies on an edge along one axis, so one coordinate ends in .5 and the other
            // two are whole. The grid starts at zero, which keeps fmod from returning -0.5.
            const int halves = (std::fmod(v.position.x, 1.0f) == 0.5f) + (std::fmod(v.position.y, 1.0f) == 0.5f) +
                               (std::fmod(v.position.z, 1.0f) == 0.5f);
            EXPECT_EQ(halves, 1);
        }
    }
    for (int cs : {1, 3, 6, 15, 60, 254})
        EXPECT_TRUE(casesMet.count(cs)) << cs;
}

TEST(SurfaceTriangulation, GridsOfAnySlabShareVerticesAlike)
{
    // The same crossed voxels in a grid of small slabs and in one whose
    // slabs are huge, in the same cells: the voxels sharing an edge lie at
    // other index steps in the huge grid, and give the same IDs, triangles
    // and positions.
    const SurfaceGrid small{FloatVector(-5.0f, -5.0f, -5.0f), 10, 10, 10, 1.0f};
    const SurfaceGrid huge{FloatVector(-5.0f, -5.0f, -5.0f), 200, 200, 10, 1.0f};
    std::mt19937 random(13);
    std::uniform_real_distribution<float> wobble(-0.4f, 0.4f);
    // The wobble is drawn once per grid point and kept. Up to eight voxels read the same point,
    // and a new draw for each read would let neighbours disagree about their common face.
    std::vector<float> value(11 * 11 * 11);
    for (int k = 0; k <= 10; ++k)
        for (int j = 0; j <= 10; ++j)
            for (int i = 0; i <= 10; ++i) {
                const float x = static_cast<float>(i) - 5.0f, y = static_cast<float>(j) - 5.0f, z = static_cast<float>(k) - 5.0f;
                value[static_cast<std::size_t>(i + 11 * (j + 11 * k))] = std::sqrt(x * x + y * y + z * z) - 3.3f + wobble(random);
            }
    const VoxelMap voxels = classify(small, [&](int i, int j, int k) { return value[static_cast<std::size_t>(i + 11 * (j + 11 * k))]; });
    VoxelMap moved;
    for (const auto& [a, v] : voxels) {
        // Takes the index apart with the small grid's strides and rebuilds it with the large ones:
        // 345 is cell (5, 4, 3) and becomes 5 + 200 * (4 + 200 * 3) = 120805.
        const int i = a % 10, j = (a / 10) % 10, k = a / 100;
        const std::int32_t b = i + huge.nx * (j + huge.ny * k);
        // Built from the new index and grid, not copied from v, because cornerIndex depends on
        // both. The case, skip flag and fractions do not, and are carried over.
        SurfaceVoxel w(b, huge);
        w.caseIndex = v.caseIndex;
        w.skip = v.skip;
        std::copy(std::begin(v.crossing), std::end(v.crossing), std::begin(w.crossing));
        moved.emplace(b, w);
    }
    TriangleList triangles, movedTriangles;
    VertexMap vertices, movedVertices;
    testing::internal::CaptureStdout();
    triangulateVoxels(voxels, small, triangles, vertices);
    triangulateVoxels(moved, huge, movedTriangles, movedVertices);
    testing::internal::GetCapturedStdout();
    ASSERT_GT(triangles.size(), 100u);
    ASSERT_EQ(movedTriangles.size(), triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(movedTriangles[t].corners[k], triangles[t].corners[k]) << t;
    ASSERT_EQ(movedVertices.size(), vertices.size());
    // Edge keys are left out of this comparison: they are built from the grid's strides, so the
    // same edge can have another key in the huge grid. Positions must match exactly, as origin,
    // cell size and fractions are the same.
    for (const auto& [id, v] : vertices) {
        const SurfaceVertex& w = movedVertices.at(id);
        EXPECT_EQ(w.position.x, v.position.x) << id;
        EXPECT_EQ(w.position.y, v.position.y) << id;
        EXPECT_EQ(w.position.z, v.position.z) << id;
        EXPECT_EQ(w.useCount, v.useCount) << id;
    }
}

TEST(SurfaceTriangulation, AWobblySphereOverManyBlocksOfVoxelsIsNumberedAlikeOnAnyThreads)
{
    // Enough voxels for the numbering to split into many blocks, each seeing
    // edges whose vertices voxels of the blocks before it made; the grid is
    // not a cube, so that rows and slabs differ in length.
    const SurfaceGrid grid{FloatVector(-24.0f, -20.0f, -18.0f), 48, 40, 36, 1.0f};
    std::mt19937 random(29);
    std::uniform_real_distribution<float> wobble(-0.45f, 0.45f);
    std::vector<float> value(49 * 41 * 37);
    for (float& v : value)
        v = wobble(random);
    auto at = [&](int i, int j, int k) {
        const float x = static_cast<float>(i) - 24.0f, y = static_cast<float>(j) - 20.0f, z = static_cast<float>(k) - 18.0f;
        return std::sqrt(x * x + y * y + z * z) - 15.5f + value[static_cast<std::size_t>(i + 49 * (j + 41 * k))];
    };
    const VoxelMap voxels = classify(grid, at);
    // The grid has 48 * 40 * 36 = 69120 voxels, little more than the 65536 asked for, so shrinking
    // any side would fail here.
    ASSERT_GT(voxels.size(), 8u * 8192u);
    TriangleList triangles[2];
    VertexMap vertices[2];
    const int threads[2] = {1, 4};
    testing::internal::CaptureStdout();
    for (int k = 0; k < 2; ++k)
        triangulateVoxels(voxels, grid, triangles[k], vertices[k], threads[k]);
    testing::internal::GetCapturedStdout();
    ASSERT_GT(triangles[0].size(), 5000u);
    ASSERT_EQ(triangles[1].size(), triangles[0].size());
    for (std::size_t t = 0; t < triangles[0].size(); ++t) {
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(triangles[1][t].corners[c], triangles[0][t].corners[c]) << t;
        ASSERT_EQ(triangles[1][t].label, triangles[0][t].label) << t;
    }
    ASSERT_EQ(vertices[1].size(), vertices[0].size());
    for (const auto& [id, v] : vertices[0]) {
        const SurfaceVertex& w = vertices[1].at(id);
        ASSERT_EQ(w.id, id);
        ASSERT_EQ(w.edgeKey, v.edgeKey) << id;
        ASSERT_EQ(w.useCount, v.useCount) << id;
        // Compares the bytes, which is stricter than ==: 0.0 and -0.0 would count as different.
        ASSERT_EQ(std::memcmp(&w.position, &v.position, sizeof(FloatVector)), 0) << id;
    }
    expectClosedAndConsistent(triangles[0]);
    // Without thin triangles, the IDs are numbered in the order the
    // triangles first use them, each vertex counts the triangle corners on
    // it, and no two vertices share an edge.
    std::vector<int> uses(vertices[0].size() + 1, 0);
    std::int32_t next = 1;
    for (const SurfaceTriangle& t : triangles[0])
        for (const std::int32_t id : t.corners) {
            ASSERT_LE(id, next);
            // Moves on only when an ID appears for the first time. Corners 1, 2, 3, 2, 4 take next
            // from 1 to 4, leave it there for the repeated 2, and end at 5, which means 4
            // vertices. An ID above next would have skipped a number.
            next += id == next;
            ++uses[static_cast<std::size_t>(id)];
        }
    ASSERT_EQ(static_cast<std::size_t>(next - 1), vertices[0].size());
    std::set<std::int64_t> keys;
    for (const auto& [id, v] : vertices[0]) {
        EXPECT_EQ(v.useCount, uses[static_cast<std::size_t>(id)]) << id;
        EXPECT_TRUE(keys.insert(v.edgeKey).second) << id;
    }
}

TEST(SurfaceTriangulation, SphereNormalsPointOutwardAndVerticesLieOnIt)
{
    const SurfaceGrid grid{FloatVector(-5.0f, -5.0f, -5.0f), 10, 10, 10, 1.0f};
    const float r = 3.3f;
    const VoxelMap voxels = classify(grid, [&](int i, int j, int k) {
        const float x = static_cast<float>(i) - 5.0f, y = static_cast<float>(j) - 5.0f, z = static_cast<float>(k) - 5.0f;
        return std::sqrt(x * x + y * y + z * z) - r;
    });
    TriangleList triangles;
    VertexMap vertices;
    triangulateVoxels(voxels, grid, triangles, vertices);
    ASSERT_GT(triangles.size(), 100u);
    expectClosedAndConsistent(triangles);
    for (const SurfaceTriangle& t : triangles) {
        const FloatVector a = vertices.at(t.corners[0]).position, b = vertices.at(t.corners[1]).position,
                          c = vertices.at(t.corners[2]).position;
        const FloatVector n = crossProduct(b - a, c - a);
        // The grid is centred on the origin, as is the sphere, so a + b + c, three times the
        // triangle's centre, points outward. A positive product means that the corners wind
        // counter-clockwise seen from outside.
        EXPECT_GT(n * (a + b + c), 0.0f);
    }
    for (const auto& [id, v] : vertices)
        EXPECT_NEAR(vectorLength(v.position), r, 0.15f);
}

TEST(SurfaceTriangulation, OneVoxelOfTheFirstCaseGivesOneTriangleAtItsFractions)
{
    const SurfaceGrid grid{FloatVector(10.0f, 20.0f, 30.0f), 1, 1, 1, 2.0f};
    VoxelMap voxels;
    SurfaceVoxel v(0, grid);
    v.caseIndex = 1;
    v.crossing[0] = 0.25f;  // edge 0
    v.crossing[1] = 0.5f;   // edge 3
    v.crossing[2] = 0.75f;  // edge 8
    v.label = 77;
    voxels.emplace(0, v);
    TriangleList triangles;
    VertexMap vertices;
    testing::internal::CaptureStdout();
    EXPECT_EQ(triangulateVoxels(voxels, grid, triangles, vertices), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Thin Triangles: 0 Thin triangles not created\n");
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0].corners[0], 1);
    EXPECT_EQ(triangles[0].corners[1], 2);
    EXPECT_EQ(triangles[0].corners[2], 3);
    EXPECT_EQ(triangles[0].label, 77);
    EXPECT_EQ(triangles[0].spare, 0);
    ASSERT_EQ(vertices.size(), 3u);
    // Corner 0 is at the high x end, (12, 20, 30), and the fractions run from there. Edge 0 goes
    // back along x, so 0.25 of a cell of size 2 gives 12 - 0.5 = 11.5, written here as 10 + 2 *
    // 0.75.
    const FloatVector expected[3] = {{10.0f + 2.0f * 0.75f, 20.0f, 30.0f},
                                     {12.0f, 20.0f, 30.0f + 2.0f * 0.5f},
                                     {12.0f, 20.0f + 2.0f * 0.75f, 30.0f}};
    for (int k = 0; k < 3; ++k) {
        const SurfaceVertex& s = vertices.at(k + 1);
        EXPECT_FLOAT_EQ(s.position.x, expected[k].x) << k;
        EXPECT_FLOAT_EQ(s.position.y, expected[k].y) << k;
        EXPECT_FLOAT_EQ(s.position.z, expected[k].z) << k;
        EXPECT_EQ(s.useCount, 1);
        EXPECT_EQ(s.reserved, 0);
    }
    // The x edge starts at grid point 0 and has key 0. The other two start at grid point 1: 3 * 1
    // + 1 = 4 for z and 3 * 1 + 2 = 5 for y.
    EXPECT_EQ(vertices.at(1).edgeKey, 0);
    EXPECT_EQ(vertices.at(2).edgeKey, 4);
    EXPECT_EQ(vertices.at(3).edgeKey, 5);
}

TEST(SurfaceTriangulation, FaceNeighboursShareTheVerticesOnTheirCommonEdges)
{
    // The grid point (1, 0, 0) is inside: corner 0 of voxel 0, corner 1 of voxel 1.
    const SurfaceGrid grid{FloatVector(0, 0, 0), 2, 1, 1, 1.0f};
    const VoxelMap voxels = classify(grid, [](int i, int j, int k) { return i == 1 && j == 0 && k == 0 ? -1.0f : 1.0f; });
    EXPECT_EQ(voxels.at(0).caseIndex, 1);
    EXPECT_EQ(voxels.at(1).caseIndex, 2);
    TriangleList triangles;
    VertexMap vertices;
    triangulateVoxels(voxels, grid, triangles, vertices);
    EXPECT_EQ(triangles.size(), 2u);
    ASSERT_EQ(vertices.size(), 4u);
    // Looked up by edge key so that the check does not depend on how the vertices are numbered.
    // The use counts add up to 6, the corners of two triangles.
    std::map<std::int64_t, int> uses;
    for (const auto& [id, v] : vertices)
        uses[v.edgeKey] = v.useCount;
    // Keys 4 (the z edge) and 5 (the y edge) of grid point (1, 0, 0) are shared.
    EXPECT_EQ(uses, (std::map<std::int64_t, int>{{0, 1}, {3, 1}, {4, 2}, {5, 2}}));
}

TEST(SurfaceTriangulation, EdgeKeysNameTheGridEdgeFromItsLowerPoint)
{
    // Key = 3 x (lower grid point's index with voxel strides) + 0 for an x
    // edge, 1 for a z edge, 2 for a y edge.
    const SurfaceGrid grid{FloatVector(0, 0, 0), 4, 3, 5, 1.0f};
    for (int k = 0; k < grid.nz; ++k)
        for (int j = 0; j < grid.ny; ++j)
            for (int i = 0; i < grid.nx; ++i) {
                const std::int32_t a = i + grid.nx * (j + grid.ny * k);
                for (int e = 0; e < 12; ++e) {
                    const int* p = cubeCornerOffset[cubeEdgeCorners[e][0]];
                    const int* q = cubeCornerOffset[cubeEdgeCorners[e][1]];
                    // The table may name an edge's ends in either order, so the lower point is
                    // taken per axis. For the z edge at point (2, 1, 0) the index is 2 + 4 * 1 = 6
                    // and the key 3 * 6 + 1 = 19.
                    const int lx = i + std::min(p[0], q[0]), ly = j + std::min(p[1], q[1]), lz = k + std::min(p[2], q[2]);
                    const int axis = p[0] != q[0] ? 0 : p[2] != q[2] ? 1
                                                                     : 2;
                    const std::int64_t expected = 3 * (lx + grid.nx * (ly + grid.ny * lz)) + axis;
                    EXPECT_EQ(edgeKey(grid, e, a), expected) << a << " " << e;
                }
            }
}

TEST(SurfaceTriangulation, ThinTrianglesAreCountedNotCreated)
{
    // 0.01 x 25 is 0.25 in single precision: a side of exactly that is thin.
    const float cell = 25.0f;
    const FloatVector o(0, 0, 0);
    EXPECT_TRUE(isThinTriangle(o, FloatVector(0.25f, 0, 0), FloatVector(0, 10, 0), cell));
    EXPECT_FALSE(isThinTriangle(o, FloatVector(0.2501f, 0, 0), FloatVector(0, 10, 0), cell));
    EXPECT_TRUE(isThinTriangle(o, FloatVector(1, 1, 1), FloatVector(3, 3, 3), cell));  // collinear
    EXPECT_TRUE(isThinTriangle(o, o, FloatVector(3, 0, 0), cell));

    // A case-1 voxel cut close to its corner: one thin triangle, whose
    // vertices stay with their use counts.
    const SurfaceGrid grid{FloatVector(0, 0, 0), 1, 1, 1, 1.0f};
    VoxelMap voxels;
    SurfaceVoxel v(0, grid);
    v.caseIndex = 1;
    // The vertices lie 0.005 from the corner along three perpendicular edges, so the sides are
    // about 0.007 long, below the limit of 0.01 for a cell of size 1.
    v.crossing[0] = v.crossing[1] = v.crossing[2] = 0.005f;
    voxels.emplace(0, v);
    TriangleList triangles;
    VertexMap vertices;
    testing::internal::CaptureStdout();
    EXPECT_EQ(triangulateVoxels(voxels, grid, triangles, vertices), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Thin Triangles: 1 Thin triangles not created\n");
    EXPECT_TRUE(triangles.empty());
    ASSERT_EQ(vertices.size(), 3u);
    for (const auto& [id, s] : vertices)
        EXPECT_EQ(s.useCount, 1);
}

TEST(SurfaceTriangulation, SkippedVoxelsGiveNothing)
{
    const SurfaceGrid grid{FloatVector(0, 0, 0), 2, 1, 1, 1.0f};
    VoxelMap voxels;
    for (int a : {0, 1}) {
        SurfaceVoxel v(a, grid);
        v.caseIndex = a == 0 ? 0 : 255;
        v.skip = 1;
        voxels.emplace(a, v);
    }
    TriangleList triangles;
    VertexMap vertices;
    EXPECT_EQ(triangulateVoxels(voxels, grid, triangles, vertices), 0);
    EXPECT_TRUE(triangles.empty());
    EXPECT_TRUE(vertices.empty());
}

TEST(SurfaceVoxel, IndexArithmetic)
{
    const SurfaceGrid grid{FloatVector(1.0f, 2.0f, 3.0f), 4, 3, 2, 0.5f};
    // Voxel (3, 2, 1): a = 3 + 4*2 + 12*1 = 23; corner = 3 + 5*2 + 20*1 = 33.
    SurfaceVoxel v(23, grid);
    EXPECT_EQ(v.caseIndex, -1);
    EXPECT_EQ(v.skip, 0);
    EXPECT_EQ(v.label, 0);
    EXPECT_EQ(v.labelled, 0);
    // A new voxel has case -1, which is no row of the table; it has to report no neighbours.
    EXPECT_EQ(v.surfaceNeighbours(grid).count, 0u);
    EXPECT_EQ(v.cornerIndex, 33);
    const IntVector cell = v.cornerCell(grid);
    EXPECT_EQ(cell.x, 3);
    EXPECT_EQ(cell.y, 2);
    EXPECT_EQ(cell.z, 1);
    const FloatVector p = cornerPosition(grid, 33);
    EXPECT_FLOAT_EQ(p.x, 2.5f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 3.5f);

    // Grid points have strides 1, 5 and 20 here. The list starts at the voxel's lowest point and
    // runs x first, which is not the corner order of the case bits, where corner 0 is at the high
    // x end.
    EXPECT_EQ(v.cornerIndices(grid), (std::array<std::int32_t, 8>{33, 34, 38, 39, 53, 54, 58, 59}));

    // The grid grows: the corner index follows.
    SurfaceGrid wider = grid;
    wider.nx = 6;
    // The voxel index is set for the wider grid before the refresh: 3 + 12 + 18 = 33. The corner
    // index uses point strides 7 and 28 and becomes 45.
    v.voxelIndex = 3 + 6 * 2 + 18 * 1;
    v.refreshCornerIndex(wider);
    EXPECT_EQ(v.cornerIndex, 3 + 7 * 2 + 28 * 1);

    v.setLabel(9);
    EXPECT_EQ(v.label, 9);
    EXPECT_EQ(v.labelled, 1);
    SurfaceVoxel w(0, grid);
    w.markLabelled();
    // markLabelled sets the flag and leaves the label at 0, so a label of 0 does not by itself
    // mean that the voxel is unlabelled.
    EXPECT_EQ(w.label, 0);
    EXPECT_EQ(w.labelled, 1);
}

TEST(SurfaceVoxel, NeighboursAcrossCrossedFacesAndAroundCorners)
{
    const SurfaceGrid grid{FloatVector(0, 0, 0), 3, 3, 3, 1.0f};
    // Middle voxel 13, case 60 crosses all six faces: taken -x..+z, each to the front.
    SurfaceVoxel middle(13, grid);
    middle.caseIndex = 60;
    const FaceNeighbours all = middle.surfaceNeighbours(grid);
    // With strides 1, 3 and 9, the list reads +z, -z, +y, -y, +x, -x, the reverse of the order in
    // which the faces are taken.
    EXPECT_EQ(std::vector<std::int32_t>(all.begin(), all.end()), (std::vector<std::int32_t>{22, 4, 16, 10, 14, 12}));
    // Voxel 0, case 1 crosses +x, -y, -z: only +x lies inside the grid.
    SurfaceVoxel first(0, grid);
    first.caseIndex = 1;
    const FaceNeighbours inside = first.surfaceNeighbours(grid);
    EXPECT_EQ(std::vector<std::int32_t>(inside.begin(), inside.end()), (std::vector<std::int32_t>{1}));

    std::vector<std::int32_t> around;
    voxelsAtCorner(grid, 0, around);
    EXPECT_EQ(around, (std::vector<std::int32_t>{0}));
    // Grid point (1, 1, 1) is shared by voxels 0, 1, 3, 4, 9, 10, 12, 13.
    voxelsAtCorner(grid, 1 + 4 + 16, around);
    // The vector still held voxel 0 from the call before, so this also shows that earlier contents
    // are replaced, not added to.
    EXPECT_EQ(around, (std::vector<std::int32_t>{13, 12, 10, 9, 4, 3, 1, 0}));
    voxelsAtCorner(grid, 63, around);  // the far corner (3, 3, 3)
    // Point 63 is 3 + 4 * 3 + 16 * 3. Of the eight voxels that could meet there, just the last
    // one, 2 + 3 * 2 + 9 * 2 = 26, lies in the grid.
    EXPECT_EQ(around, (std::vector<std::int32_t>{26}));
}

}  // namespace
