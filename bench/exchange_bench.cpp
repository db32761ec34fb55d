// The scan processor's own PTX path and its hash grids, one run each:
// converting a 2000 x 1000 PTX file beside parsing the same text into
// memory with std::from_chars and beside the block writer alone; inserts
// and finds of 10 million keys in HashWZ beside std::unordered_map.

#include "PtxParseFloor.h"

#include "scanexchange/HashWZ.h"
#include "scanexchange/PyxPtxRead.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace {

// Times the PTX conversion and the hash grid against simpler work on the same data. The PTX runs
// share one generated file, which ptxFile() writes on its first call and main removes after the
// last run; the hash runs share one key list, built once by keys(). Both are built outside the
// timed loops. The three file runs report throughput against the size of the PTX text, even the
// one that does not read it, so their rates compare directly.
constexpr int kColumns = 2000;
constexpr int kRows = 1000;
constexpr int64_t kKeys = 10'000'000;

std::string tempName(const char* stem)
{
    // The process id keeps two runs of the program at the same time from writing over each other's
    // files.
    return "/tmp/exchange_bench_" + std::to_string(getpid()) + stem;
}

// A PTX scan with colour, written once per run.
const std::string& ptxFile()
{
    static const std::string path = [] {
        const std::string name = tempName(".ptx");
        std::ofstream out(name, std::ios::binary);
        out << kColumns << "\n"
            << kRows << "\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
            << "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
        char line[128];
        // The row loop is the inner one because PTX lists its points column by column, 2,000,000
        // lines here.
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r < kRows; ++r) {
                // The longest line comes to about 50 characters, well inside the buffer, so n is
                // the full length and can go to write() as it stands.
                const int n = std::snprintf(line, sizeof line, "%.6f %.6f %.6f %.6f %d %d %d\n",
                                            c * 0.01 - 10.0, r * 0.005 + 1.0, 3.25 - c * 0.001,
                                            0.25 + (r % 100) * 0.005, c % 256, r % 256, (c + r) % 256);
                out.write(line, n);
            }
        return name;
    }();
    return path;
}

int64_t fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so the position is the size; a file that does not open
    // gives -1.
    return int64_t(in.tellg());
}

void BM_PtxConvert(benchmark::State& state)
{
    const std::string input = ptxFile();
    const std::string output = tempName(".xyz");
    const bool colour = state.range(0) != 0;
    for (auto _ : state) {
        PyxPtxRead reader(input, output, colour);
        benchmark::DoNotOptimize(reader.convert());
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(input));
    std::remove(output.c_str());
    // Removing a name that does not exist merely returns an error code, so this line also suits a
    // run that left no picture.
    std::remove((tempName(".jpg")).c_str());
}

// The floor for the text part: the whole file read into memory and its
// seven numbers a line parsed with std::from_chars.
void BM_PtxFromChars(benchmark::State& state)
{
    const std::string input = ptxFile();
    // Three floats a point, allocated once before timing: 6,000,000 floats.
    std::vector<float> points(3 * std::size_t(kColumns) * kRows);
    for (auto _ : state) {
        parsePtxPointsFloor(input, std::size_t(fileBytes(input)), points);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(input));
}

void BM_BlockWriterAlone(benchmark::State& state)
{
    const std::string output = tempName("-blocks.xyz");
    for (auto _ : state) {
        SimpleScanXLCore grid;
        grid.setSize(kColumns, kRows);
        grid.beginBlocks(100, output);
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r < kRows; ++r)
                grid.putPoint(c, r, c * 0.01, r * 0.005, 3.25, int16_t(r));
        // Closing inside the loop counts whatever is still written at that point.
        grid.closeXyzFile();
    }
    // Reported against the PTX text of the same grid, to compare with the
    // conversion.
    state.SetBytesProcessed(state.iterations() * fileBytes(ptxFile()));
    state.SetItemsProcessed(state.iterations() * int64_t(kColumns) * kRows);
    std::remove(output.c_str());
}

// Pixel keys of a large scan image, in a scattered order.
const std::vector<int64_t>& keys()
{
    static const std::vector<int64_t> k = [] {
        std::vector<int64_t> v(kKeys);
        // A fixed seed gives both maps the same keys in the same order. It must not be 0, from
        // which the shifts and xors would produce nothing but 0.
        uint64_t x = 88172645463325252ull;
        for (int64_t i = 0; i < kKeys; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            // Keys lie below 800,000,000 and pack a pixel as y * 40000 + x: 800,123 is x = 123, y
            // = 20. Some 62,000 of the 10 million draws repeat an earlier key.
            v[std::size_t(i)] = int64_t(x % (uint64_t(40000) * 20000));
        }
        return v;
    }();
    return k;
}

void BM_HashWZInsertFind(benchmark::State& state)
{
    const std::vector<int64_t>& k = keys();
    for (auto _ : state) {
        HashWZ<Xpoint> grid;
        for (int64_t key : k)
            grid.insert(key, Xpoint(int32_t(key % 40000), int32_t(key / 40000)));
        int64_t found = 0;
        for (int64_t key : k)
            found += grid.find(key) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kKeys);
}

void BM_UnorderedMapInsertFind(benchmark::State& state)
{
    const std::vector<int64_t>& k = keys();
    for (auto _ : state) {
        std::unordered_map<int64_t, Xpoint> map;
        // try_emplace leaves the first value in place when a key repeats. No space is reserved, so
        // the rehashing as the map grows is timed too.
        for (int64_t key : k)
            map.try_emplace(key, int32_t(key % 40000), int32_t(key / 40000));
        int64_t found = 0;
        for (int64_t key : k)
            found += map.find(key) != map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kKeys);
}

}  // namespace

BENCHMARK(BM_PtxConvert)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PtxFromChars)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockWriterAlone)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashWZInsertFind)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapInsertFind)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Has to follow the runs, since they read this file.
    std::remove(ptxFile().c_str());
    return 0;
}
