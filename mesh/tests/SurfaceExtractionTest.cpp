// The signed distances on the voxel corners, the voxels they classify and
// the surface that comes out of them.
#include "CloudSupport.h"

#include "mesh/CaseTable.h"
#include "mesh/SurfaceExtraction.h"
#include "mesh/TangentPlanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace {

// A cloud taken through the tangent planes and their orientation.
void planeCloud(NeighbourCloud& cloud, double grain)
{
    cloud.search(grain);
    ASSERT_EQ(FindPlanes(cloud.points.data(), cloud.size(), cloud.grid, 256, nullptr), 0);
    ASSERT_EQ(OrientPlanes(cloud.points.data(), cloud.size(), FloatVector(0.0f, 0.0f, 10.0f)), 0);
}

TEST(SurfaceExtraction, CrossingParametersStayWithinTheVoxel)
{
    const std::pair<float, float> cases[] = {{-0.001f, 0.999f}, {-0.99f, 0.01f}, {-0.25f, 0.75f}};
    const float expected[] = {0.03f, 0.97f, 0.25f};
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(crossingParameter(cases[k].first, cases[k].second), expected[k]) << k;
}

TEST(SurfaceExtraction, CasesWithDiagonalInsideCornersOnAFaceAreAmbiguous)
{
    // Corners 1 (0,0,0) and 3 (1,0,1) lie diagonally on the -y face, as do
    // corners 0 (1,0,0) and 2 (0,0,1).
    EXPECT_TRUE(isAmbiguousCase((1 << 1) | (1 << 3)));
    EXPECT_TRUE(isAmbiguousCase((1 << 0) | (1 << 2)));
    for (int cs : {0, 1, 3, 15, 254, 255})
        EXPECT_FALSE(isAmbiguousCase(cs)) << cs;
    // The complement of a case is as ambiguous as the case.
    for (int cs = 0; cs < 256; ++cs)
        EXPECT_EQ(isAmbiguousCase(cs), isAmbiguousCase(255 - cs)) << cs;
}

TEST(SurfaceExtraction, APointFarFromItsOwnPlaneIsLeftOutOfTheDistances)
{
    NeighbourCloud cloud;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            cloud.points.emplace_back(FloatVector(0.05f * i, 0.05f * j, 0.0f));
    planeCloud(cloud, 0.1);
    // Points lying 0.5 and 0.7 cells off their planes.
    MeshPoint& near = cloud.points[44];
    MeshPoint& far = cloud.points[55];
    near.plane.set(Vector(0, 0, 1), near.at.z + 0.05);
    far.plane.set(Vector(0, 0, 1), far.at.z + 0.07);
    SurfaceExtraction x(cloud.points.data(), cloud.size(), cloud.map, cloud.grid, 0);
    EXPECT_EQ(x.SanitisePlanes(), 1);
    EXPECT_EQ(near.entry->planeFits, 1);
    EXPECT_EQ(far.entry->planeFits, 0);
}

TEST(SurfaceExtraction, ACornerWithoutAGoodPlaneInReachSwitchesItsVoxelsOff)
{
    NeighbourCloud cloud;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            cloud.points.emplace_back(FloatVector(0.05f * i, 0.05f * j, 0.0f));
    planeCloud(cloud, 0.1);
    SurfaceExtraction x(cloud.points.data(), cloud.size(), cloud.map, cloud.grid, 0);
    x.SanitisePlanes();
    x.SetupVoxelAndVertexMaps();
    // No plane fits: every corner is out of reach.
    for (auto& [index, entry] : cloud.map)
        entry.planeFits = 0;
    x.ComputeSignedDistances();
    ASSERT_FALSE(x.voxels.empty());
    for (const auto& [index, value] : x.corners)
        EXPECT_EQ(value.undefined, 1);
    for (const auto& [index, voxel] : x.voxels)
        EXPECT_EQ(voxel.skip, 1);
}

// An n x n sheet of points `step` apart, rising and falling as
// amplitude * sin(fi * i) * cos(fj * j), a little off the grid's lines.
void addWavySheet(NeighbourCloud& cloud, int n, float step, float amplitude, float fi, float fj)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            cloud.points.emplace_back(FloatVector(step * static_cast<float>(i) + 0.013f,
                                                  step * static_cast<float>(j) + 0.021f,
                                                  amplitude * std::sin(fi * static_cast<float>(i)) *
                                                      std::cos(fj * static_cast<float>(j))));
}

TEST(SurfaceExtraction, EveryCornerOfEveryOccupiedVoxelEntersOnceOnAnyThreads)
{
    // A wavy sheet over tens of thousands of cells: enough voxels for the
    // corners to be gathered in many pieces, the sheet's rise and fall
    // putting voxels that share corners far apart in the voxel order.
    NeighbourCloud cloud;
    addWavySheet(cloud, 160, 0.1f, 0.6f, 0.15f, 0.11f);
    cloud.search(0.1, 16);
    std::set<std::int32_t> cells, expected;
    for (const auto& [index, entry] : cloud.map)
        cells.insert(index);
    for (std::int32_t index : cells) {
        const SurfaceGrid grid{cloud.grid.minimum, cloud.grid.nx, cloud.grid.ny, cloud.grid.nz, cloud.grid.grainSize};
        const std::array<std::int32_t, 8> corners = SurfaceVoxel(index, grid).cornerIndices(grid);
        expected.insert(corners.begin(), corners.end());
    }
    ASSERT_GT(cells.size(), 16384u);
    for (int threads : {1, 4}) {
        SurfaceExtraction x(cloud.points.data(), cloud.size(), cloud.map, cloud.grid, 0);
        x.threads = threads;
        x.SetupVoxelAndVertexMaps();
        ASSERT_EQ(x.voxels.size(), cells.size()) << threads;
        auto cell = cells.begin();
        for (const auto& [index, voxel] : x.voxels) {
            EXPECT_EQ(index, *cell++) << threads;
            EXPECT_EQ(voxel.voxelIndex, index) << threads;
        }
        ASSERT_EQ(x.corners.size(), expected.size()) << threads;
        auto corner = expected.begin();
        for (const auto& [index, value] : x.corners)
            EXPECT_EQ(index, *corner++) << threads;
    }
}

TEST(SurfaceExtraction, EveryStepGivesTheSameBitsOnOneThreadAsOnFour)
{
    // A wavy sheet over many blocks of voxels, taken through every step
    // from the planes to the triangles on one thread and on four: every
    // corner's distance, every voxel's case and crossings, and the mesh
    // come out bit for bit the same.
    NeighbourCloud cloud;
    addWavySheet(cloud, 220, 0.05f, 0.3f, 0.09f, 0.07f);
    planeCloud(cloud, 0.1);
    struct Run {
        CornerMap corners;
        VoxelMap voxels;
        TriangleList triangles;
        VertexMap vertices;
    };
    Run runs[2];
    const int threads[2] = {1, 4};
    testing::internal::CaptureStdout();
    for (int k = 0; k < 2; ++k) {
        SurfaceExtraction x(cloud.points.data(), cloud.size(), cloud.map, cloud.grid, 0);
        x.threads = threads[k];
        x.SanitisePlanes();
        x.SetupVoxelAndVertexMaps();
        x.ComputeSignedDistances();
        x.ComputeEdgeIntersections();
        x.MaskOutAnomalousVoxels();
        x.CreateIsosurfaceForNewVoxels();
        x.MaskFacingProblemVoxCells();
        triangulateVoxels(x.voxels, x.grid, runs[k].triangles, runs[k].vertices, threads[k]);
        runs[k].corners = std::move(x.corners);
        runs[k].voxels = std::move(x.voxels);
    }
    testing::internal::GetCapturedStdout();
    const Run &one = runs[0], &four = runs[1];
    ASSERT_GT(one.voxels.size(), 2u * 8192u);
    ASSERT_EQ(four.corners.size(), one.corners.size());
    for (auto a = one.corners.begin(), b = four.corners.begin(); a != one.corners.end(); ++a, ++b) {
        ASSERT_EQ(b->first, a->first);
        ASSERT_EQ(std::memcmp(&b->second, &a->second, sizeof(CornerValue)), 0) << a->first;
    }
    ASSERT_EQ(four.voxels.size(), one.voxels.size());
    int crossed = 0;
    for (auto a = one.voxels.begin(), b = four.voxels.begin(); a != one.voxels.end(); ++a, ++b) {
        ASSERT_EQ(b->first, a->first);
        ASSERT_EQ(b->second.caseIndex, a->second.caseIndex) << a->first;
        ASSERT_EQ(b->second.skip, a->second.skip) << a->first;
        ASSERT_EQ(std::memcmp(b->second.crossing, a->second.crossing, sizeof(a->second.crossing)), 0) << a->first;
        crossed += a->second.skip == 0;
    }
    EXPECT_GT(crossed, 8192);
    ASSERT_EQ(four.triangles.size(), one.triangles.size());
    ASSERT_GT(one.triangles.size(), 10000u);
    EXPECT_EQ(std::memcmp(four.triangles.data(), one.triangles.data(), one.triangles.size() * sizeof(SurfaceTriangle)), 0);
    ASSERT_EQ(four.vertices.size(), one.vertices.size());
    for (auto a = one.vertices.begin(), b = four.vertices.begin(); a != one.vertices.end(); ++a, ++b) {
        ASSERT_EQ(b->first, a->first);
        ASSERT_EQ(std::memcmp(&b->second.position, &a->second.position, sizeof(FloatVector)), 0) << a->first;
        ASSERT_EQ(b->second.useCount, a->second.useCount) << a->first;
        ASSERT_EQ(b->second.edgeKey, a->second.edgeKey) << a->first;
    }
}

TEST(SurfaceExtraction, AGrownVoxelIsClosedOffTowardADefinedOutsideCorner)
{
    SearchBox box;
    box.nx = box.ny = box.nz = 4;
    box.grainSize = 1.0f;
    PointVoxelMap none;
    SurfaceExtraction x(nullptr, 0, none, box, 0);
    // Voxel (1,1,1); corners of its -x face (positions 0, 2, 4, 6) are known:
    // one outside, three inside.
    SurfaceVoxel voxel(1 + 4 * (1 + 4 * 1), x.grid);
    const std::array<std::int32_t, 8> corners = voxel.cornerIndices(x.grid);
    const float known[4] = {0.4f, -0.3f, -0.3f, -0.3f};
    for (int k = 0; k < 4; ++k)
        x.corners[corners[static_cast<std::size_t>(2 * k)]] = CornerValue{known[k], 0};
    x.voxels.emplace(voxel.voxelIndex, voxel);
    x.CreateIsosurfaceForNewVoxels();
    // Position 1, next to the outside corner 0, is closed off; so are the
    // others, each beside a closed-off corner.
    for (int p : {1, 3, 5, 7})
        EXPECT_EQ(x.corners.at(corners[static_cast<std::size_t>(p)]).distance, 100.0f) << p;
    // Every crossed edge that ends at a closed-off corner gives no surface.
    EXPECT_EQ(x.voxels.at(voxel.voxelIndex).caseIndex, 0);
}

TEST(SurfaceExtraction, AGrownVoxelSeesACornerALaterOneClosesOffStillOpen)
{
    // Grown voxels (1,1,1) and (2,1,1) side by side along x. The first
    // lacks its far corner (x + 2y + 4z position 7), which enters open;
    // nothing beside it in the first voxel closes it, and with it still open
    // the first voxel is crossed around its outside corner 0. The second
    // voxel, after it, closes that corner off toward its own outside corner
    // 7, and its crossed edges then end at the closed corner.
    for (int threads : {1, 4}) {
        SearchBox box;
        box.nx = box.ny = box.nz = 4;
        box.grainSize = 1.0f;
        PointVoxelMap none;
        SurfaceExtraction x(nullptr, 0, none, box, 0);
        x.threads = threads;
        SurfaceVoxel first(1 + 4 * (1 + 4 * 1), x.grid), second(2 + 4 * (1 + 4 * 1), x.grid);
        const std::array<std::int32_t, 8> a = first.cornerIndices(x.grid), b = second.cornerIndices(x.grid);
        x.corners[a[0]] = CornerValue{0.3f, 0};
        for (std::size_t p = 1; p < 7; ++p)
            x.corners[a[p]] = CornerValue{-0.2f, 0};
        for (std::size_t p : {1, 3, 5})
            x.corners[b[p]] = CornerValue{-0.2f, 0};
        x.corners[b[7]] = CornerValue{0.5f, 0};
        ASSERT_EQ(b[6], a[7]);
        x.voxels.emplace(first.voxelIndex, first);
        x.voxels.emplace(second.voxelIndex, second);
        x.CreateIsosurfaceForNewVoxels();
        EXPECT_EQ(x.corners.at(a[7]).distance, 100.0f) << threads;
        const SurfaceVoxel& before = x.voxels.at(first.voxelIndex);
        EXPECT_NE(before.caseIndex, 0) << threads;
        EXPECT_EQ(before.skip, 0) << threads;
        EXPECT_EQ(caseRow(before.caseIndex)[caserow::insideCount], 7) << threads;
        EXPECT_EQ(x.voxels.at(second.voxelIndex).caseIndex, 0) << threads;
        EXPECT_EQ(x.voxels.at(second.voxelIndex).skip, 1) << threads;
    }
}

TEST(SurfaceExtraction, VoxelsWhollyInsideOrOutsideAreSkipped)
{
    SearchBox box;
    box.nx = box.ny = box.nz = 4;
    box.grainSize = 1.0f;
    PointVoxelMap none;
    const float values[] = {-1.0f, 1.0f};
    for (float value : values) {
        SurfaceExtraction x(nullptr, 0, none, box, 0);
        SurfaceVoxel voxel(1 + 4 * (1 + 4 * 1), x.grid);
        for (std::int32_t c : voxel.cornerIndices(x.grid))
            x.corners[c] = CornerValue{value, 0};
        x.voxels.emplace(voxel.voxelIndex, voxel);
        x.ComputeEdgeIntersections();
        EXPECT_EQ(x.voxels.at(voxel.voxelIndex).caseIndex, value < 0 ? 255 : 0);
        EXPECT_EQ(x.voxels.at(voxel.voxelIndex).skip, 1);
        TriangleList triangles;
        VertexMap vertices;
        testing::internal::CaptureStdout();
        triangulateVoxels(x.voxels, x.grid, triangles, vertices);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(triangles.empty());
    }
}

TEST(SurfaceExtraction, ACornerTheMapLacksEntersAtZeroBesideVoxelsThatHaveTheirs)
{
    SearchBox box;
    box.nx = box.ny = box.nz = 4;
    box.grainSize = 1.0f;
    PointVoxelMap none;
    SurfaceExtraction x(nullptr, 0, none, box, 0);
    // Voxels (1,1,1) and (2,1,1) side by side along x. The first has all its
    // corners, inside at its low x face; the second lacks its far x face,
    // which enters at 0, outside: both are crossed the same way.
    SurfaceVoxel a(1 + 4 * (1 + 4 * 1), x.grid), b(2 + 4 * (1 + 4 * 1), x.grid);
    const std::array<std::int32_t, 8> aCorners = a.cornerIndices(x.grid), bCorners = b.cornerIndices(x.grid);
    for (int p = 0; p < 8; ++p)
        x.corners[aCorners[static_cast<std::size_t>(p)]] = CornerValue{p % 2 == 0 ? -0.25f : 0.75f, 0};
    x.voxels.emplace(b.voxelIndex, b);
    x.voxels.emplace(a.voxelIndex, a);
    x.ComputeEdgeIntersections();
    for (int p : {1, 3, 5, 7}) {
        const CornerValue& entered = x.corners.at(bCorners[static_cast<std::size_t>(p)]);
        EXPECT_EQ(entered.distance, 0.0f) << p;
        EXPECT_EQ(entered.undefined, 1) << p;
    }
    const SurfaceVoxel& first = x.voxels.at(a.voxelIndex);
    const SurfaceVoxel& second = x.voxels.at(b.voxelIndex);
    EXPECT_EQ(first.skip, 0);
    EXPECT_EQ(second.skip, 1);  // 0.75 and 0 are both outside
    EXPECT_NE(first.caseIndex, 0);
    EXPECT_NE(first.caseIndex, 255);
    // The four x edges are cut a quarter of the way from the inside corner.
    for (int n = 0; n < 4; ++n)
        EXPECT_FLOAT_EQ(first.crossing[n], 0.25f) << n;
}

TEST(SurfaceExtraction, AGrownVoxelTakesTheMeanIntensityOfItsNeighboursInRange)
{
    SearchBox box;
    box.nx = box.ny = box.nz = 4;
    box.grainSize = 1.0f;
    PointVoxelMap none;
    SurfaceExtraction x(nullptr, 0, none, box, 1);
    x.range = VoxelIntensityRange{100, 500};
    auto at = [](int i, int j, int k) { return i + 4 * (j + 4 * k); };
    auto put = [&](int index, int cs, int label, bool labelled) {
        SurfaceVoxel v(index, x.grid);
        v.caseIndex = cs;
        v.label = static_cast<std::uint16_t>(label);
        v.labelled = labelled;
        x.voxels.emplace(index, v);
    };
    put(at(1, 1, 1), 3, 0, false);    // grown, no points
    put(at(2, 1, 1), 3, 200, true);   // counts
    put(at(2, 2, 2), 3, 400, true);   // counts
    put(at(0, 0, 0), 3, 900, true);   // out of range
    put(at(1, 1, 0), -1, 300, true);  // never classified
    put(at(3, 3, 0), 3, 0, false);    // grown, alone
    x.ComputeVoxelIntensitiesFromNeighbours();
    EXPECT_EQ(x.voxels.at(at(1, 1, 1)).label, 300);
    EXPECT_EQ(x.voxels.at(at(3, 3, 0)).label, 0);
    EXPECT_EQ(x.voxels.at(at(3, 3, 0)).labelled, 1);
    EXPECT_EQ(x.voxels.at(at(2, 1, 1)).label, 200);  // holds points: kept
}

TEST(SurfaceExtraction, NoPointsGiveTheMissingPointsLineAndNoSurface)
{
    SearchBox box;
    PointVoxelMap map;
    TriangleList triangles;
    VertexMap vertices;
    testing::internal::CaptureStdout();
    ExtractSurface(nullptr, 0, map, box, triangles, vertices, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mesh:: Image must be of type Float\n");
    EXPECT_TRUE(triangles.empty());
}

// Every side of a closed surface is shared by exactly two triangles, once in
// each direction.
int openSides(const TriangleList& triangles)
{
    std::map<std::pair<int, int>, int> sides;
    for (const SurfaceTriangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const int a = t.corners[k], b = t.corners[(k + 1) % 3];
            sides[{std::min(a, b), std::max(a, b)}] += a < b ? 1 : 100;
        }
    int open = 0;
    for (const auto& [side, uses] : sides)
        open += uses != 101;
    return open;
}

TEST(SurfaceExtraction, ASphereCloudGivesAClosedSurfaceNearItsPoints)
{
    NeighbourCloud cloud;
    const FloatVector centre(0.3f, -0.2f, 0.1f);
    makeSphere(cloud, 6000, 1.0f, centre);
    const double grain = 0.12;
    planeCloud(cloud, grain);
    TriangleList triangles;
    VertexMap vertices;
    testing::internal::CaptureStdout();
    ExtractSurface(cloud.points.data(), cloud.size(), cloud.map, cloud.grid, triangles, vertices, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Size X/Y/Z = "), std::string::npos);
    EXPECT_TRUE(cloud.map.empty());
    ASSERT_GT(triangles.size(), 500u);
    EXPECT_EQ(openSides(triangles), 0);
    for (const auto& [id, v] : vertices) {
        // The points were moved by the grid's offset of zero: the sphere is
        // where it was.
        const float r = vectorLength(v.position - centre);
        EXPECT_NEAR(r, 1.0f, grain) << id;
    }
    // The same cloud gives the same surface.
    NeighbourCloud again;
    makeSphere(again, 6000, 1.0f, centre);
    planeCloud(again, grain);
    TriangleList triangles2;
    VertexMap vertices2;
    testing::internal::CaptureStdout();
    ExtractSurface(again.points.data(), again.size(), again.map, again.grid, triangles2, vertices2, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(triangles2.size(), triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(triangles2[i].corners[k], triangles[i].corners[k]);
}

}  // namespace
