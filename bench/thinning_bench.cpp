// Cloud thinning: a cloud of 10 M points picked over two 10000 x 4400 point
// grids (5 M points each, the upper rows of two facade-like scans), thinned
// at 0.01 m and 0.05 m, in points per second. Built with PCL, the same
// points (taken into the cloud's frame beforehand) also go through PCL's
// VoxelGrid at the same leaf size.

#include "kernel/History.h"
#include "kernel/Startup.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/entities/Cloud.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/images/XYZImage.h"
#include "scan/masks/SubMask.h"

#include <benchmark/benchmark.h>

#ifdef THINNING_BENCH_WITH_PCL
#include <pcl/filters/voxel_grid.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#endif

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

constexpr int kWidth = 10000, kHeight = 4400, kRows = 500;  // 500 x 10000 = 5 M points a scan

struct Scene {
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* view = nullptr;
    Cloud* cloud = nullptr;
    std::vector<float> points;  // the picked points, for the comparison
};

// A wall 5 m away with a gentle relief, seen by a scan at the origin
// (second scan: 3 m further along x).
XYZImage* addGrid(Scene& s, const char* name, float shift)
{
    auto* grid = new XYZImage;
    if (!grid->allocateGrid(kWidth, kHeight, false, false, true))
        return nullptr;
    grid->setName(name);
    float* p = grid->getPointArray();
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) {
            float* q = p + 3 * (std::size_t(r) * kWidth + c);
            q[0] = shift + c * 0.003f;
            q[1] = 5.0f + 0.1f * std::sin(c * 0.01f) * std::cos(r * 0.02f);
            q[2] = r * 0.003f;
        }
    auto* node = new ImageNode(s.window.get(), s.view, "ImageNode");
    node->setName(name);
    node->adoptImage(grid);
    return grid;
}

// The scene lives until main closes it: left to the static destructors, its
// window would go after the window registry and the kernel it still uses.
Scene& sceneStorage()
{
    static Scene s;
    return s;
}

void closeScene()
{
    Scene& s = sceneStorage();
    if (!s.window)
        return;
    s.cloud = nullptr;
    s.view = nullptr;
    s.window.reset();
    api_stop_modeller();
}

Scene& scene()
{
    Scene& s = sceneStorage();
    if (s.window)
        return s;
    registerSolidClasses();
    api_stop_modeller();
    api_start_modeller(0);
    api_set_int_option("show_warning_msg", 0);
    s.window = std::make_unique<threeDrawMulti_c>(true);
    s.window->setHistoryLevel(0);
    s.view = new RotVkNode(s.window.get(), s.window->getRootNode(), "V");
    s.view->setName("V");
    List<SubMask> patches;
    float shift = 0.0f;
    for (const char* name : {"a.XYZim", "b.XYZim"}) {
        XYZImage* grid = addGrid(s, name, shift);
        auto* m = new SubMask(0, 0, kWidth, kHeight, kWidth, kHeight);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kWidth; ++c)
                m->setPixel(r, c);
        m->attachToGrid(grid);
        patches.addTail(m);
        const float* p = grid->getPointArray();
        s.points.insert(s.points.end(), p, p + 3 * std::size_t(kRows) * kWidth);
        shift += 3.0f;
    }
    s.cloud = new Cloud(patches, s.view, nullptr, 1, "facade");
    return s;
}

void BM_ThinCloud(benchmark::State& state)
{
    Scene& s = scene();
    const float spacing = static_cast<float>(state.range(0)) / 100.0f;
    std::streambuf* saved = std::cout.rdbuf();
    std::ostringstream quiet;
    for (auto _ : state) {
        std::cout.rdbuf(quiet.rdbuf());
        s.cloud->thin(spacing);
        std::cout.rdbuf(saved);
        state.PauseTiming();
        // The copy goes again; the source is made active for the next round.
        ThreeDEntity* copy = s.view->getObjectList().tail->element;
        if (copy != s.cloud) {
            s.view->getObjectList().removeElement(copy);
            delete copy;
        }
        s.cloud->setSelected(true);
        quiet.str("");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.points.size() / 3));
    state.counters["points/s"] =
        benchmark::Counter(double(s.points.size() / 3), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ThinCloud)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef THINNING_BENCH_WITH_PCL
void BM_PclVoxelGrid(benchmark::State& state)
{
    Scene& s = scene();
    const float spacing = static_cast<float>(state.range(0)) / 100.0f;
    auto input = std::make_shared<pcl::PointCloud<pcl::PointXYZ>>();
    input->resize(s.points.size() / 3);
    for (std::size_t i = 0; i < input->size(); ++i)
        (*input)[i] = pcl::PointXYZ(s.points[3 * i], s.points[3 * i + 1], s.points[3 * i + 2]);
    pcl::PointCloud<pcl::PointXYZ> output;
    for (auto _ : state) {
        pcl::VoxelGrid<pcl::PointXYZ> grid;
        grid.setInputCloud(input);
        grid.setLeafSize(spacing, spacing, spacing);
        grid.filter(output);
        benchmark::DoNotOptimize(output.size());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(input->size()));
    state.counters["points/s"] =
        benchmark::Counter(double(input->size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PclVoxelGrid)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef THINNING_BENCH_WITH_PCL
    std::printf("anchor: PCL VoxelGrid at the same leaf size\n");
#else
    std::printf("anchor: none (PCL is not installed; only ours is timed)\n");
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    closeScene();
    benchmark::Shutdown();
    return 0;
}
