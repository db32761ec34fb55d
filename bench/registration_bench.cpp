// Registration preparation of a whole scan: a raw scan of 10000 columns by
// 4400 rows (a sphere of 5 m around the scanner), thinned into 0.04 m voxels
// and prepared into candidates, planes and the 3-d tree of the .wzr file, in
// one run. Beside it, the tree build alone over the same sample points, ours
// and nanoflann's (leaf size 10, its default) when nanoflann is installed.
#include "scanprocessor/RegistrationPreparation.h"

#include "core/KdTree.h"
#include "core/NativePath.h"
#include "scan/images/WZCImage.h"
#include "scan/tests/WzsFixtures.h"

#include <benchmark/benchmark.h>
#if __has_include(<nanoflann.hpp>)
#include <nanoflann.hpp>
#define REGISTRATION_BENCH_NANOFLANN 1
#endif

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct PreparedScan {
    QTemporaryDir dir;
    std::unique_ptr<WZCImage> scan;
    std::vector<KdPoint> samples;
};

// Columns are twice the lines; 10154 samples a turn give 4400 rows.
PreparedScan& scan()
{
    static PreparedScan prepared;
    if (prepared.scan)
        return prepared;
    const int samples = 10154, lines = 5000;
    WzsBuilder b;
    for (auto [key, value] : std::vector<std::pair<int16_t, int32_t>>{
             {1, 14}, {2, samples}, {3, 5}, {4, lines}, {7, 12}, {8, 0}, {21, samples}, {65, 1}, {73, samples}})
        b.addInt(key, value);
    b.addDouble(44, 360.0 / samples);
    std::vector<uint8_t> records;
    for (int j = 0; j < samples; ++j) {
        const int range = 5000 + (j % 97), intensity = 2 * (j % 1000) + 1;
        for (int v : {j == 5 ? 1 : 0, range & 0xFF, range >> 8, intensity & 0xFF, intensity >> 8})
            records.push_back(uint8_t(v));
    }
    for (int n = 0; n < lines; ++n)
        b.addDirectLine(n, 0, 36000 * n / lines, records);
    const std::string path = prepared.dir.path().toStdString() + "/big.wzs";
    b.write(path);
    prepared.scan = std::make_unique<WZCImage>();
    prepared.scan->loadFile(suitePath(path), 0, 24.0f);
    std::printf("scan %d x %d\n", prepared.scan->getSizeX(), prepared.scan->getSizeY());
    return prepared;
}

void BM_PrepareRegistrationData(benchmark::State& state)
{
    PreparedScan& p = scan();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        p.scan->thinForRegistration(FloatVector(-40, -40, -40), FloatVector(40, 40, 40), 0.04f);
        const auto t1 = std::chrono::steady_clock::now();
        RegistrationBuffers buffers;
        const RegistrationPreparationResult r =
            prepareRegistrationData(buffers, suitePath(p.dir.path().toStdString() + "/big"), *p.scan, 10, 0.04);
        const auto t2 = std::chrono::steady_clock::now();
        state.counters["thin_s"] = std::chrono::duration<double>(t1 - t0).count();
        state.counters["prepare_s"] = std::chrono::duration<double>(t2 - t1).count();
        state.counters["planes"] = r.planeCount;
    }
    // The sample points of the tree, for the build comparison.
    KdTree tree;
    std::FILE* f = std::fopen((p.dir.path().toStdString() + "/big.wzr").c_str(), "rb");
    if (f) {
        std::fseek(f, 140, SEEK_SET);
        unsigned char record[42];
        while (std::fread(record, 1, 42, f) == 42) {
            float xyz[3];
            std::memcpy(xyz, record + 14, 12);
            p.samples.emplace_back(xyz[0], xyz[1], xyz[2]);
        }
        std::fclose(f);
    }
}
BENCHMARK(BM_PrepareRegistrationData)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TreeBuildOurs(benchmark::State& state)
{
    const std::vector<KdPoint>& points = scan().samples;
    for (auto _ : state) {
        KdTree tree;
        tree.buildFromPoints(points.data(), int32_t(points.size()), 3, nullptr, 1);
        benchmark::DoNotOptimize(tree.rootIndex);
    }
    state.counters["points"] = double(points.size());
}
BENCHMARK(BM_TreeBuildOurs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef REGISTRATION_BENCH_NANOFLANN
struct SampleCloud {
    const std::vector<KdPoint>* points;
    std::size_t kdtree_get_point_count() const { return points->size(); }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const { return (*points)[i][int(dim)]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        return false;
    }
};

void BM_TreeBuildNanoflann(benchmark::State& state)
{
    SampleCloud cloud{&scan().samples};
    using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, SampleCloud>, SampleCloud, 3>;
    for (auto _ : state) {
        Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        benchmark::DoNotOptimize(tree.root_node);
    }
    state.counters["points"] = double(cloud.points->size());
}
BENCHMARK(BM_TreeBuildNanoflann)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv)
{
    // Status updates process events; they need an application object.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
