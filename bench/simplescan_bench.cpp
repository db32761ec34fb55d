// Block-wise writing and line-wise reading of simple-scan grids, the path
// every reader program and the synthetic-image conversion take.

#include "scanexchange/SimpleScanXLCore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string& gridPath()
{
    static const std::string path = "/tmp/simplescan_bench_" + std::to_string(getpid()) + ".xyz";
    return path;
}

void writeGrid(int32_t lines, int32_t points)
{
    SimpleScanXLCore writer;
    writer.setSize(lines, points);
    writer.beginBlocks(100, gridPath());
    for (int32_t l = 0; l < lines; ++l)
        for (int32_t p = 0; p < points; ++p)
            writer.putPoint(l, p, l * 0.01, p * 0.01, 1.0, int16_t(p));
    writer.closeXyzFile();
}

void BM_BlockWrite(benchmark::State& state)
{
    const int32_t lines = int32_t(state.range(0)), points = 1000;
    for (auto _ : state)
        writeGrid(lines, points);
    state.SetItemsProcessed(state.iterations() * int64_t(lines) * points);
    std::remove(gridPath().c_str());
}
BENCHMARK(BM_BlockWrite)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LineRead(benchmark::State& state)
{
    const int32_t lines = int32_t(state.range(0)), points = 1000;
    writeGrid(lines, points);
    std::vector<float> xyz(3 * points);
    std::vector<int16_t> intensity(points);
    for (auto _ : state) {
        SimpleScanXLCore reader;
        reader.openXyzFile(gridPath(), true, false);
        for (int32_t l = 0; l < lines; ++l)
            reader.readScanLine(uint32_t(l), xyz.data(), intensity.data(), nullptr);
        benchmark::DoNotOptimize(xyz.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lines) * points);
    std::remove(gridPath().c_str());
}
BENCHMARK(BM_LineRead)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_WholeRead(benchmark::State& state)
{
    const int32_t lines = int32_t(state.range(0)), points = 1000;
    writeGrid(lines, points);
    for (auto _ : state) {
        SimpleScanXLCore reader;
        benchmark::DoNotOptimize(reader.openXyzFile(gridPath(), false, false));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lines) * points);
    std::remove(gridPath().c_str());
}
BENCHMARK(BM_WholeRead)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
