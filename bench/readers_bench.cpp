// calder's and brisant's conversion of one large stand-in scan, beside the
// simple-scan block writer alone on the same points, in points per second.
// Size: READERS_BENCH_COLUMNS x READERS_BENCH_ROWS (10000 x 4400 unless set).
// One run each: the files are large.

#include "platform/FaroScanLibrary.h"
#include "platform/StandInScanWriter.h"
#include "readers/PyxCalder.h"
#include "readers/PyxDunmoreRXP.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

// Times two file conversions and a bare block writer on points computed from column and row alone,
// so each benchmark sees the same sphere. The grid size is read from the environment before main
// starts. Each conversion benchmark writes its input into a folder named after the process,
// converts it inside the timed loop, then deletes input and output. main removes the folder after
// the last run.
uint32_t sizeFromEnvironment(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    // Unset, non-numeric, zero and negative values give the fallback: "abc" parses to 0 and so
    // yields 10000.
    return text && std::atoi(text) > 0 ? uint32_t(std::atoi(text)) : fallback;
}

const uint32_t columns = sizeFromEnvironment("READERS_BENCH_COLUMNS", 10000);
const uint32_t rows = sizeFromEnvironment("READERS_BENCH_ROWS", 4400);

const std::filesystem::path& folder()
{
    // The static runs the lambda at the first call only, so the folder is made once and later
    // calls return the same path.
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("readers_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// The points of the scan: a sphere of radius 10 around the scanner.
void point(uint32_t i, uint32_t j, float* xyz)
{
    const double azimuth = 2.0 * M_PI * i / columns;
    // Runs from -pi/2 at j = 0 to one step short of +pi/2; with 4400 rows, j = 2200 gives 0, the
    // horizon.
    const double elevation = M_PI * (double(j) / rows - 0.5);
    xyz[0] = float(10.0 * std::cos(elevation) * std::cos(azimuth));
    xyz[1] = float(10.0 * std::cos(elevation) * std::sin(azimuth));
    xyz[2] = float(10.0 * std::sin(elevation));
}

std::string faroFile()
{
    const std::string path = (folder() / "scan.fls").string();
    FaroStandInHeader h;
    h.columns = columns;
    h.rows = rows;
    FaroStandInWriter w(path, h);
    float xyz[3];
    for (uint32_t i = 0; i < columns; ++i)
        for (uint32_t j = 0; j < rows; ++j) {
            point(i, j, xyz);
            // The mask keeps the value in 0..511: i = 500, j = 20 gives 520 & 511 = 8.
            w.addPoint(xyz[0], xyz[1], xyz[2], (i + j) & 0x1ff);
        }
    if (!w.finish())
        std::cerr << "cannot write " << path << ": " << w.errorText() << "\n";
    return path;
}

std::string rxpFile()
{
    const std::string path = (folder() / "scan.rxp").string();
    RxpStandInWriter w(path);
    float xyz[3];
    for (uint32_t i = 0; i < columns; ++i) {
        w.lineStartUp();
        for (uint32_t j = 0; j < rows; ++j) {
            point(i, j, xyz);
            w.shot({{xyz[0], xyz[1], xyz[2], float((i + j) % 100)}});
        }
    }
    if (!w.finish())
        std::cerr << "cannot write " << path << ": " << w.errorText() << "\n";
    return path;
}

// Diverts std::cout into a string while it lives; std::cerr still reaches the terminal.
class Silence {
public:
    Silence() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~Silence() { std::cout.rdbuf(old_); }

private:
    // Must stay declared before old_: members are built in order, and old_'s initializer already
    // uses this stream's buffer.
    std::ostringstream sink_;
    std::streambuf* old_;
};

void report(benchmark::State& state)
{
    // Holds the points of one pass, which kIsRate divides by the whole measured time, so it fits
    // one iteration: 44 million points in 4 s show as 11 million per second.
    state.counters["points/s"] =
        benchmark::Counter(double(columns) * rows, benchmark::Counter::kIsRate);
}

void BM_CalderConvert(benchmark::State& state)
{
    registerFaroScanLibrary();
    // Written ahead of the loop, so making the input is not timed.
    const std::string in = faroFile();
    const std::string out = (folder() / "calder.xyz").string();
    for (auto _ : state) {
        // Declared before the reader and so destroyed after it, which also catches output from the
        // reader's destructor.
        Silence silence;
        PyxCalder reader(in, out, false);
        if (reader.convert() != 0)
            state.SkipWithError("calder failed");
    }
    report(state);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
}

void BM_BrisantConvert(benchmark::State& state)
{
    const std::string in = rxpFile();
    const std::string out = (folder() / "brisant.xyz").string();
    for (auto _ : state) {
        Silence silence;
        PyxDunmoreRXP reader(in, out, false);
        if (reader.convert() != 0)
            state.SkipWithError("brisant failed");
    }
    report(state);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
}

void BM_BlockWriterAlone(benchmark::State& state)
{
    const std::string out = (folder() / "writer.xyz").string();
    std::vector<float> column(3 * size_t(rows));
    for (auto _ : state) {
        SimpleScanXLCore writer;
        writer.setSize(int32_t(columns), int32_t(rows));
        writer.beginBlocks(100, out);
        for (uint32_t i = 0; i < columns; ++i) {
            // The clock stops while the sines and cosines are computed. Pausing per column costs
            // 10000 pauses at the default size, not 44 million.
            state.PauseTiming();
            for (uint32_t j = 0; j < rows; ++j)
                point(i, j, &column[3 * size_t(j)]);
            state.ResumeTiming();
            for (uint32_t j = 0; j < rows; ++j)
                writer.putPoint(int32_t(i), int32_t(j), column[3 * j], column[3 * j + 1],
                                column[3 * j + 2], int16_t((i + j) & 0x1ff), 0.0f);
        }
        if (!writer.closeXyzFile())
            state.SkipWithError("writer failed");
    }
    report(state);
    std::filesystem::remove(out);
}

// Wall-clock time, so waiting for the disk counts too.
BENCHMARK(BM_CalderConvert)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BrisantConvert)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BlockWriterAlone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If a filter ran no benchmark, folder() creates the directory here just before it is removed.
    std::filesystem::remove_all(folder());
    return 0;
}
