// Reading and writing a point grid file of 10 million points (4000 x 2500,
// intensity, range and points, one mask): bytes per second of file.

#include "scan/images/XYZim.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// The process id keeps two runs at the same time from writing to each other's file.
const std::string benchFile = "/tmp/xyzim_bench_" + std::to_string(::getpid()) + ".XYZim";

XYZim& sourceGrid()
{
    // Filled on first use and shared by both benchmarks, so the cost of filling ten million points
    // falls outside the timed loops.
    static XYZim grid;
    if (!grid.isLoaded()) {
        setPointGridMessageHook([](const char*, int) { return 1; });
        grid.allocateGrid(4000, 2500, true, true, true);
        const int64_t n = grid.pixelCount();
        for (int64_t i = 0; i < n; ++i) {
            // The cast wraps at 65536: point 2115 gives 65565, stored as 29.
            grid.getIntensityArray()[i] = uint16_t(i * 31);
            grid.getRangeArray()[i] = uint16_t(1000 + i % 7000);
            float* p = grid.getPointArray() + 3 * i;
            // Column and row come from the index: point 4001 is column 1 of row 1, so x and y are
            // both 0.01.
            p[0] = float(i % 4000) * 0.01f;
            p[1] = float(i / 4000) * 0.01f;
            p[2] = 10.0f;
        }
        grid.getImageMask(DeletionMask)->clearPixel(10, 10);
    }
    return grid;
}

void BM_WriteXYZim(benchmark::State& state)
{
    XYZim& grid = sourceGrid();
    for (auto _ : state) {
        if (grid.writeXYZimFile(benchFile) != 7)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(benchFile)));
}

void BM_ReadXYZim(benchmark::State& state)
{
    // When only the read benchmark is selected there is no file yet, so one is written before
    // timing starts.
    if (!std::filesystem::exists(benchFile))
        sourceGrid().writeXYZimFile(benchFile);
    // With no buffer std::cout drops its output, which keeps printing out of the timing; putting
    // the buffer back also clears the stream's error state.
    std::streambuf* kept = std::cout.rdbuf(nullptr);
    for (auto _ : state) {
        XYZim grid;
        if (grid.readXYZimFile(benchFile) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(grid.getPointArray());
    }
    std::cout.rdbuf(kept);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(benchFile)));
    // The file goes last, as its size is needed for the line above.
    std::remove(benchFile.c_str());
}

}  // namespace

// The write is registered first and leaves its file for the read, which deletes it.
BENCHMARK(BM_WriteXYZim)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadXYZim)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
