#include "mesh/MeshTrace.h"
#include "mesh/PointNeighbours.h"

#include "scan/support/RandomUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Collects the trace lines for the length of a test.
class TraceLines {
public:
    TraceLines()
    {
        setMeshTraceSink([this](const std::string& line) { text += line; });
    }
    ~TraceLines() { setMeshTraceSink(nullptr); }
    std::string text;
};

std::vector<MeshPoint> lattice(int side, float spacing, const FloatVector& origin = {})
{
    std::vector<MeshPoint> points;
    for (int k = 0; k < side; ++k)
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                points.emplace_back(origin + FloatVector(static_cast<float>(i) * spacing, static_cast<float>(j) * spacing,
                                                         static_cast<float>(k) * spacing));
    return points;
}

TEST(GrainSize, SamplesTwoPercentOrEveryPoint)
{
    struct Case {
        int count, samples;
        std::size_t target;
    };
    for (const Case& c : {Case{20, 20, 240}, Case{1000, 20, 240}, Case{10000, 200, 2400}, Case{599, 599, 7188},
                          Case{600, 12, 144}}) {
        const GrainSampling s = grainSampling(c.count, 12);
        EXPECT_EQ(s.samples, c.samples) << c.count;
        EXPECT_EQ(s.target, c.target) << c.count;
    }
}

TEST(GrainSize, ALatticeGivesItsSecondShellAndRunsRepeat)
{
    const auto points = lattice(20, 0.01f);
    TraceLines trace;
    seedRandomUnit(1);
    const double grain = FindGrainSize(points.data(), static_cast<int>(points.size()), 12);
    // Six neighbours at the spacing, twelve more at its diagonal: the twelfth
    // lies on the face diagonals (the border points see fewer).
    EXPECT_GE(grain, 0.01414 - 1e-4);
    EXPECT_LE(grain, 0.01733 + 1e-4);
    EXPECT_NE(trace.text.find("  FindGrainSize: neighbours 12, distance: "), std::string::npos);
    seedRandomUnit(1);
    EXPECT_EQ(FindGrainSize(points.data(), static_cast<int>(points.size()), 12), grain);
}

TEST(GrainSize, AFlatSlabGivesTheGrainItAlwaysHasOnAnyThreads)
{
    // Enough points for the scans and the samples to fall in several blocks.
    std::mt19937 random(41);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<MeshPoint> points;
    // Drawn one by one, last coordinate first: the order of a call's
    // arguments is the compiler's choice, and the slab must be the same
    // whatever compiles it.
    for (int i = 0; i < 420000; ++i) {
        const float z = 0.01f * u(random);
        const float y = 0.5f * u(random);
        const float x = u(random);
        points.emplace_back(FloatVector(x, y, z));
    }
    for (const int threads : {1, 2, 4, 0}) {
        seedRandomUnit(1);
        EXPECT_EQ(FindGrainSize(points.data(), static_cast<int>(points.size()), 12, threads), 0.0034062797641030789)
            << threads;
    }
}

TEST(GrainSize, PatchesFarApartGiveTheGrainTheyAlwaysHaveOnAnyThreads)
{
    // Three thin patches metres apart: the grid of the radii tried has far
    // more cells than points, so cells far apart share where their points
    // are kept and must be told apart.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const FloatVector origins[3] = {FloatVector(0, 0, 0), FloatVector(50, 0, 0), FloatVector(0, 40, 30)};
    std::vector<MeshPoint> points;
    for (int i = 0; i < 180000; ++i) {
        const float z = 0.003f * u(random);
        const float y = 0.3f * u(random);
        const float x = 0.3f * u(random);
        points.emplace_back(origins[i % 3] + FloatVector(x, y, z));
    }
    for (const int threads : {1, 4}) {
        seedRandomUnit(5);
        EXPECT_EQ(FindGrainSize(points.data(), static_cast<int>(points.size()), 12, threads), 0.0026996913534009818)
            << threads;
    }
}

TEST(GrainSize, SmallCloudsSampledWhollyGiveTheGrainTheyAlwaysHave)
{
    // Fewer than 600 points are all samples: more samples than points fill
    // a block of the scans, and several radii are tried before one is
    // enough.
    struct Case {
        int count;
        double grain;
    };
    for (const Case c : {Case{560, 0.22664788957605744}, Case{599, 0.2158504154288626}, Case{300, 0.30259546142182486}}) {
        std::mt19937 random(static_cast<unsigned>(c.count));
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        std::vector<MeshPoint> points;
        for (int i = 0; i < c.count; ++i) {
            const float z = 0.2f * u(random);
            const float y = 2.0f * u(random);
            const float x = 3.0f * u(random);
            points.emplace_back(FloatVector(x, y, z));
        }
        for (const int threads : {1, 4}) {
            seedRandomUnit(2);
            EXPECT_EQ(FindGrainSize(points.data(), c.count, 12, threads), c.grain) << c.count << " " << threads;
        }
    }
}

TEST(GrainSize, ClustersAmongScatteredPointsGiveTheGrainTheyAlwaysHave)
{
    // All 560 points are samples, more than one block of scans holds. The
    // first samples, many in tight clusters, find a radius worth searching
    // that all the samples, most of them scattered, find too small: the
    // next radius must start from its own distances only.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<MeshPoint> points;
    for (int i = 0; i < 560; ++i) {
        const float z = u(random);
        const float y = u(random);
        const float x = u(random);
        if (i < 224)
            points.emplace_back(FloatVector(static_cast<float>(i / 28), 0.0f, 0.0f) + 0.002f * FloatVector(x, y, z));
        else
            points.emplace_back(FloatVector(5.0f * x, 5.0f * y + 3.0f, 5.0f * z));
    }
    for (const int threads : {1, 4}) {
        seedRandomUnit(2);
        EXPECT_EQ(FindGrainSize(points.data(), 560, 12, threads), 0.50404627616330711) << threads;
    }
}

TEST(GrainSize, FewerPointsThanNeighboursStillEnds)
{
    // Five points never give twelve neighbours each: the search stops once
    // every pair is in reach and answers the widest pair.
    std::vector<MeshPoint> points;
    for (int i = 0; i < 5; ++i)
        points.emplace_back(FloatVector(static_cast<float>(i) * 0.5f, 0, 0));
    seedRandomUnit(3);
    const double grain = FindGrainSize(points.data(), 5, 12);
    EXPECT_GT(grain, 0.0);
    EXPECT_LE(grain, 2.0 + 1e-6);
    MeshPoint one(FloatVector(1, 2, 3));
    EXPECT_EQ(FindGrainSize(&one, 1, 12), 0.0);

    testing::internal::CaptureStdout();
    EXPECT_EQ(FindGrainSize(nullptr, 0, 12), 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mesh:: Image must be of type Float\n");
}

TEST(PointVoxels, BoundsGridAndMapFollowTheCloud)
{
    // Far from the origin: the grid lies around the cloud only.
    auto points = lattice(3, 0.1f, FloatVector(1000, 2000, 3000));
    FloatVector lo, hi;
    ASSERT_EQ(ComputePointBounds(points.data(), static_cast<int>(points.size()), FloatVector(1000, 2000, 3000), lo, hi), 0);
    EXPECT_NEAR(lo.x, 0.0f, 1e-3f);
    EXPECT_NEAR(hi.z, 0.2f, 1e-3f);
    const SearchBox grid = makeSearchBox(FloatVector(1000, 2000, 3000), lo, hi, 0.1);
    EXPECT_NEAR(grid.minimum.x, -0.1f, 1e-3f);
    EXPECT_NEAR(grid.maximum.y, 0.3f, 1e-3f);
    // 0.4 / 0.1 = 4 cells (even) on every axis.
    EXPECT_EQ(grid.nx % 2, 0);
    EXPECT_EQ(grid.ny % 2, 0);
    EXPECT_EQ(grid.nz % 2, 0);
    EXPECT_EQ(grid.cells, grid.nx * grid.ny * grid.nz);
    EXPECT_FLOAT_EQ(grid.grainSquared, grid.grainSize * grid.grainSize);
    const SearchBox odd = makeSearchBox({}, FloatVector(0, 0, 0), FloatVector(0.25f, 0.05f, 0), 0.1);
    EXPECT_EQ(odd.nx, 6);  // ceiling(0.45 / 0.1) = 5, raised to 6
    EXPECT_EQ(odd.ny, 4);  // ceiling(0.25 / 0.1) = 3, raised to 4
    EXPECT_EQ(odd.nz, 2);

    PointVoxelMap map;
    ASSERT_EQ(SetupPointVoxelMap(points.data(), static_cast<int>(points.size()), map, grid), 0);
    EXPECT_EQ(map.size(), points.size());
    for (const MeshPoint& p : points) {
        ASSERT_NE(p.entry, nullptr);
        EXPECT_EQ(p.entry->point, &p);
        EXPECT_EQ(p.entry->reached, 0);
        EXPECT_EQ(p.entry->planeFits, 0);
    }
    // Entries of one cell keep the order of the points.
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto next = std::next(it);
        if (next != map.end() && next->first == it->first) {
            EXPECT_LT(it->second.point, next->second.point);
        }
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(ComputePointBounds(points.data(), 1, {}, lo, hi), 2);
    EXPECT_EQ(SetupPointVoxelMap(points.data(), 0, map, grid), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh:: Image must be of type Float\nMesh:: Image must be of type Float\n");
}

TEST(PointVoxels, BoundsOnThreadsAreThoseOfOnePassOverThePoints)
{
    // Clouds over several blocks of points, with values one pass treats in
    // its own way: a coordinate that is not a number first, or first in a
    // later block (one pass passes over it there), and zeros of both signs
    // (one pass keeps the first of equal values).
    constexpr int n = 30000;
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        int at;  // the point given the value, -1 none
        FloatVector value;
    };
    const Case cases[] = {
        {"plain", -1, {}},
        {"not a number first", 0, FloatVector(nan, 0.5f, nan)},
        {"not a number opening a later block", 8192, FloatVector(nan, nan, 0.25f)},
        {"not a number at the end", n - 1, FloatVector(0.5f, nan, nan)},
        {"negative zero first", 0, FloatVector(-0.0f, -0.0f, -0.0f)},
    };
    for (const Case& c : cases) {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        std::vector<MeshPoint> points;
        for (int i = 0; i < n; ++i) {
            const float x = u(random);
            const float y = u(random);
            const float z = u(random);
            points.emplace_back(FloatVector(x, y, z));
        }
        // Zeros of the other sign later on, so that equal values meet.
        points[5000].at = points[20000].at = FloatVector(0.0f, 0.0f, 0.0f);
        if (c.at >= 0)
            points[static_cast<std::size_t>(c.at)].at = c.value;
        FloatVector lo = points[0].at, hi = points[0].at;
        for (const MeshPoint& p : points) {
            lo = FloatVector(std::min(lo.x, p.at.x), std::min(lo.y, p.at.y), std::min(lo.z, p.at.z));
            hi = FloatVector(std::max(hi.x, p.at.x), std::max(hi.y, p.at.y), std::max(hi.z, p.at.z));
        }
        for (const int threads : {1, 4}) {
            std::vector<MeshPoint> copy(points);
            FloatVector minimum, maximum;
            ASSERT_EQ(ComputePointBounds(copy.data(), n, {}, minimum, maximum, threads), 0);
            const float got[6] = {minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z};
            const float want[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
            for (int a = 0; a < 6; ++a) {
                EXPECT_EQ(std::isnan(got[a]), std::isnan(want[a])) << c.name << " " << threads << " " << a;
                if (!std::isnan(want[a])) {
                    EXPECT_EQ(got[a], want[a]) << c.name << " " << threads << " " << a;
                    EXPECT_EQ(std::signbit(got[a]), std::signbit(want[a])) << c.name << " " << threads << " " << a;
                }
            }
        }
    }
}

TEST(PointVoxels, TheMapIsInVoxelThenPointOrderOnAnyThreads)
{
    // Over several blocks of points and millions of voxels, so that their
    // indices take more than one digit to order.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<MeshPoint> points;
    for (int i = 0; i < 100000; ++i) {
        const float x = u(random);
        const float y = u(random);
        const float z = u(random);
        points.emplace_back(FloatVector(x, y, z));
    }
    // Every point of a few voxels, so that voxels hold several points.
    for (int i = 0; i < 2000; ++i)
        points.emplace_back(FloatVector(0.5f, 0.25f, 0.125f) + 0.001f * FloatVector(u(random), u(random), u(random)));
    FloatVector lo, hi;
    ASSERT_EQ(ComputePointBounds(points.data(), static_cast<int>(points.size()), {}, lo, hi), 0);
    const SearchBox grid = makeSearchBox({}, lo, hi, 0.005);
    ASSERT_GT(grid.cells, 1 << 22);
    std::vector<std::size_t> want(points.size());
    std::iota(want.begin(), want.end(), std::size_t{0});
    std::stable_sort(want.begin(), want.end(), [&](std::size_t a, std::size_t b) {
        return grid.voxelIndex(points[a].at) < grid.voxelIndex(points[b].at);
    });
    for (const int threads : {1, 4}) {
        PointVoxelMap map;
        ASSERT_EQ(SetupPointVoxelMap(points.data(), static_cast<int>(points.size()), map, grid, threads), 0);
        ASSERT_EQ(map.size(), points.size());
        std::size_t k = 0;
        for (const auto& [key, entry] : map) {
            ASSERT_EQ(entry.point, &points[want[k]]) << threads << " " << k;
            ASSERT_EQ(key, grid.voxelIndex(entry.point->at)) << threads << " " << k;
            ASSERT_EQ(entry.point->entry, &entry) << threads << " " << k;
            ++k;
        }
    }
}

// Builds the map and the lists of a cloud with grain g.
struct Searched {
    Searched(std::vector<MeshPoint> cloud, double g, int cap = 256) : points(std::move(cloud))
    {
        FloatVector lo, hi;
        EXPECT_EQ(ComputePointBounds(points.data(), static_cast<int>(points.size()), {}, lo, hi), 0);
        grid = makeSearchBox({}, lo, hi, g);
        EXPECT_EQ(SetupPointVoxelMap(points.data(), static_cast<int>(points.size()), map, grid), 0);
        status = FindNeighbours(map, grid, cap, pool);
    }
    std::vector<MeshPoint> points;
    SearchBox grid;
    PointVoxelMap map;
    NeighbourPool pool;
    int status = -1;
};

TEST(Neighbours, ListsHoldEveryPointWithinTheGrain)
{
    seedRandomUnit(11);
    std::vector<MeshPoint> cloud;
    for (int i = 0; i < 2000; ++i)
        cloud.emplace_back(FloatVector(static_cast<float>(randomUnit()), static_cast<float>(randomUnit()),
                                       static_cast<float>(randomUnit()) * 0.2f));
    cloud.push_back(cloud[5]);  // two points at one position
    const float g = 0.08f;
    Searched s(cloud, g);
    ASSERT_EQ(s.status, 0);
    for (const MeshPoint& p : s.points) {
        ASSERT_GT(p.neighbourCount, 0);
        std::set<const MeshVertex*> listed(p.neighbours, p.neighbours + p.neighbourCount);
        EXPECT_EQ(listed.size(), static_cast<std::size_t>(p.neighbourCount));
        EXPECT_TRUE(listed.count(&p));
        std::set<const MeshVertex*> expected;
        for (const MeshPoint& q : s.points) {
            const FloatVector d = q.at - p.at;
            if (d * d <= g * g)
                expected.insert(&q);
        }
        EXPECT_EQ(listed, expected);
        ASSERT_NE(p.weights, nullptr);
        EXPECT_EQ(p.weights[p.neighbourCount - 1], 0.0);
    }
    const MeshPoint& twin = s.points.back();
    EXPECT_TRUE(std::find(twin.neighbours, twin.neighbours + twin.neighbourCount, &s.points[5]) !=
                twin.neighbours + twin.neighbourCount);
}

TEST(Neighbours, TheCapKeepsTheFirstAndCountsTheClipped)
{
    for (int n : {256, 257}) {
        TraceLines trace;
        std::vector<MeshPoint> cloud(static_cast<std::size_t>(n), MeshPoint(FloatVector(1, 1, 1)));
        cloud.emplace_back(FloatVector(5, 5, 5));  // a lonely point: itself only
        Searched s(cloud, 0.1);
        ASSERT_EQ(s.status, 0);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(s.points[static_cast<std::size_t>(i)].neighbourCount, 256) << n;
        EXPECT_EQ(s.points.back().neighbourCount, 1);
        EXPECT_EQ(s.points.back().neighbours[0], &s.points.back());
        const std::string expected =
            n == 256 ? "" : "  FindNeighbours: Clipped 257 points with more than 256 neighbours  \n";
        EXPECT_EQ(trace.text, expected);
    }
}

TEST(Neighbours, ListsAreTheSameOnOneThreadAndOnFour)
{
    // Several blocks of entries and of cells, a crowded spot among them, and
    // a cap the crowd goes over: the pool's lists, their order and their
    // places must not depend on which thread made which block.
    std::mt19937 random(23);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<MeshPoint> cloud;
    for (int i = 0; i < 60000; ++i) {
        const float x = u(random);
        const float y = u(random);
        const float z = 0.01f * u(random);
        cloud.emplace_back(FloatVector(x, y, z));
    }
    for (int i = 0; i < 300; ++i)
        cloud.emplace_back(FloatVector(0.5f, 0.5f, 0.005f) + 0.0005f * FloatVector(u(random), u(random), u(random)));
    std::vector<MeshPoint> points(cloud);
    FloatVector lo, hi;
    ASSERT_EQ(ComputePointBounds(points.data(), static_cast<int>(points.size()), {}, lo, hi), 0);
    const SearchBox grid = makeSearchBox({}, lo, hi, 0.006);
    PointVoxelMap map;
    ASSERT_EQ(SetupPointVoxelMap(points.data(), static_cast<int>(points.size()), map, grid), 0);
    std::vector<std::vector<std::ptrdiff_t>> lists[2];
    std::vector<std::ptrdiff_t> starts[2];
    for (int run = 0; run < 2; ++run) {
        NeighbourPool pool;
        TraceLines trace;
        ASSERT_EQ(FindNeighbours(map, grid, 200, pool, run == 0 ? 1 : 4), 0);
        EXPECT_NE(trace.text.find("Clipped"), std::string::npos);
        for (const MeshPoint& p : points) {
            ASSERT_NE(p.neighbours, nullptr);
            starts[run].push_back(p.neighbours - pool.neighbours.data());
            EXPECT_EQ(p.weights - pool.weights.data(), starts[run].back());
            std::vector<std::ptrdiff_t> list;
            for (int j = 0; j < p.neighbourCount; ++j)
                list.push_back(static_cast<const MeshPoint*>(p.neighbours[j]) - points.data());
            lists[run].push_back(std::move(list));
        }
    }
    EXPECT_EQ(starts[0], starts[1]);
    EXPECT_EQ(lists[0], lists[1]);
}

}  // namespace
