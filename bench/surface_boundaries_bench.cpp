// The 2D window's boundary marking before a segmentation (findBoundaries:
// normals of 5 x 5 windows and a 0.6 radian turn within the window) on a
// scan grid of 500 x 500, 1000 x 1000 and 2000 x 1000 points: a roof of
// four ridges and a step, every pixel a point. Built with PCL, the same
// organised cloud goes through PCL's integral-image normals (covariance,
// window 5) followed by its organised edge detection of high curvature
// (the same question: where the surface turns), and, at the two smaller
// sizes, by its boundary estimation over the same normals (the rim of a
// surface, on 24 organised neighbours), which the issue names. The output
// says which anchor ran; a closing table gives our time over PCL's.

#include "modeller/view2d/TwoDSegmentation.h"

#include "scan/images/ImageInterface.h"
#include "scan/masks/ImageMask.h"

#include "tests/support/EmptyScanImage.h"

#include <benchmark/benchmark.h>

#ifdef SURFACE_BOUNDARIES_BENCH_WITH_PCL
#include <pcl/features/boundary.h>
#include <pcl/features/integral_image_normal.h>
#include <pcl/features/organized_edge_detection.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/search/organized.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace {

// Height of the roof at a pixel: ridges every quarter of the width and a
// 5 cm step across the middle row.
float roofHeight(int c, int r, int w, int h)
{
    const int period = std::max(2, w / 4);
    const int phase = c % period;
    const double step = 0.01;
    return float(1.0 + std::abs(phase - period / 2) * step * 0.8 + (r > h / 2 ? 0.05 : 0.0));
}

struct RoofGrid : testsupport::PointGridImage {
    ImageMask edgeMask;
    RoofGrid(int width, int height) : PointGridImage(width, height), edgeMask("edges", 4, width, height, true, false)
    {
        edgeMask.setAll(1);
    }
    bool hasImageMask(int type) override { return type == 4; }
    ImageMask* findImageMask(int type) override { return type == 4 ? &edgeMask : nullptr; }
    ImageMask* getImageMask(int type, bool) override { return type == 4 ? &edgeMask : nullptr; }
    bool getPoint(int c, int r, float* p) override
    {
        p[0] = float(c * 0.01);
        p[1] = float(r * 0.01);
        p[2] = roofHeight(c, r, w, h);
        return true;
    }
    bool getPointDouble(int c, int r, Vector& p) override
    {
        float f[3];
        getPoint(c, r, f);
        p = Vector(f[0], f[1], f[2]);
        return true;
    }
    int getFirstPartialBox(int&, int&, int&, int&) override { return 0; }
};

using Clock = std::chrono::steady_clock;

// Seconds by (width, height, runner): 0 ours, 1 PCL edges, 2 PCL boundary.
std::map<std::pair<std::pair<int, int>, int>, double>& seconds()
{
    static std::map<std::pair<std::pair<int, int>, int>, double> s;
    return s;
}

void BM_FindBoundaries(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    RoofGrid grid(w, h);
    double best = 1e30;
    for (auto _ : state) {
        grid.edgeMask.setAll(1);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(markSurfaceBoundaries(grid, 5));
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    int marked = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            marked += grid.edgeMask.testPixel(r, c) == 0 ? 1 : 0;
    state.counters["marked"] = marked;
    seconds()[{{w, h}, 0}] = best;
}
BENCHMARK(BM_FindBoundaries)->Args({500, 500})->Args({1000, 1000})->Args({2000, 1000})->Unit(benchmark::kMillisecond);

#ifdef SURFACE_BOUNDARIES_BENCH_WITH_PCL
pcl::PointCloud<pcl::PointXYZ>::Ptr organisedCloud(int w, int h)
{
    auto cloud = std::make_shared<pcl::PointCloud<pcl::PointXYZ>>(std::uint32_t(w), std::uint32_t(h));
    RoofGrid grid(w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            float p[3];
            grid.getPoint(c, r, p);
            cloud->at(c, r) = pcl::PointXYZ(p[0], p[1], p[2]);
        }
    return cloud;
}

void normalsOf(const pcl::PointCloud<pcl::PointXYZ>::Ptr& cloud, pcl::PointCloud<pcl::Normal>& normals)
{
    pcl::IntegralImageNormalEstimation<pcl::PointXYZ, pcl::Normal> estimation;
    estimation.setNormalEstimationMethod(estimation.COVARIANCE_MATRIX);
    estimation.setRectSize(5, 5);
    estimation.setInputCloud(cloud);
    estimation.compute(normals);
}

// One PCL runner over the roof of the state's size: `work` from the
// normals on, timed, best of the iterations; `count`, untimed, the points
// its last result marked.
template <class Work, class Count>
void runPcl(benchmark::State& state, int runner, Work&& work, Count&& count)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto cloud = organisedCloud(w, h);
    double best = 1e30;
    std::size_t marked = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto normals = std::make_shared<pcl::PointCloud<pcl::Normal>>();
        normalsOf(cloud, *normals);
        const auto result = work(cloud, normals);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        marked = count(result);
    }
    state.counters["marked"] = double(marked);
    seconds()[{{w, h}, runner}] = best;
}

void BM_PclNormalsAndCurvatureEdges(benchmark::State& state)
{
    runPcl(
        state, 1,
        [](const pcl::PointCloud<pcl::PointXYZ>::Ptr& cloud, const pcl::PointCloud<pcl::Normal>::Ptr& normals) {
            pcl::OrganizedEdgeFromNormals<pcl::PointXYZ, pcl::Normal, pcl::Label> edges;
            edges.setInputCloud(cloud);
            edges.setInputNormals(normals);
            edges.setEdgeType(edges.EDGELABEL_HIGH_CURVATURE);
            edges.setHCCannyLowThreshold(0.4f);
            edges.setHCCannyHighThreshold(1.1f);
            pcl::PointCloud<pcl::Label> labels;
            std::vector<pcl::PointIndices> indices;
            edges.compute(labels, indices);
            return indices;
        },
        [](const std::vector<pcl::PointIndices>& indices) {
            std::size_t marked = 0;
            for (const auto& i : indices)
                marked += i.indices.size();
            return marked;
        });
}
BENCHMARK(BM_PclNormalsAndCurvatureEdges)
    ->Args({500, 500})
    ->Args({1000, 1000})
    ->Args({2000, 1000})
    ->Unit(benchmark::kMillisecond);

void BM_PclNormalsAndBoundaryEstimation(benchmark::State& state)
{
    runPcl(
        state, 2,
        [](const pcl::PointCloud<pcl::PointXYZ>::Ptr& cloud, const pcl::PointCloud<pcl::Normal>::Ptr& normals) {
            pcl::BoundaryEstimation<pcl::PointXYZ, pcl::Normal, pcl::Boundary> boundary;
            boundary.setInputCloud(cloud);
            boundary.setInputNormals(normals);
            boundary.setSearchMethod(std::make_shared<pcl::search::OrganizedNeighbor<pcl::PointXYZ>>());
            boundary.setKSearch(24);
            pcl::PointCloud<pcl::Boundary> flags;
            boundary.compute(flags);
            return flags;
        },
        [](const pcl::PointCloud<pcl::Boundary>& flags) {
            std::size_t marked = 0;
            for (const auto& f : flags)
                marked += f.boundary_point != 0 ? 1 : 0;
            return marked;
        });
}
BENCHMARK(BM_PclNormalsAndBoundaryEstimation)
    ->Args({500, 500})
    ->Args({1000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
#endif

void printRatios()
{
    bool header = false;
    for (const auto& [key, ours] : seconds()) {
        if (key.second != 0)
            continue;
        for (int runner : {1, 2}) {
            const auto other = seconds().find({key.first, runner});
            if (other == seconds().end())
                continue;
            if (!header) {
                std::printf("\n%-11s %-32s %9s %9s %7s\n", "grid", "PCL", "ours ms", "PCL ms", "ratio");
                header = true;
            }
            char grid[32];
            std::snprintf(grid, sizeof grid, "%dx%d", key.first.first, key.first.second);
            std::printf("%-11s %-32s %9.2f %9.2f %7.3f\n", grid,
                        runner == 1 ? "normals + curvature edges" : "normals + boundary estimation", ours * 1e3,
                        other->second * 1e3, ours / other->second);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef SURFACE_BOUNDARIES_BENCH_WITH_PCL
    std::printf("anchor: PCL %s integral-image normals with organised high-curvature edges, and with boundary "
                "estimation\n",
                PCL_VERSION_PRETTY);
#else
    std::printf("anchor: none (PCL is not installed; only ours is timed)\n");
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
