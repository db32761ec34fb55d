// Writing and reading a converted scan of 10000 lines x 4400 rows
// (intensity and range), beside zlib's own deflate and inflate on the same
// line data. Rates are of the converted file ("file") and of the plain
// samples ("plain"). The read benchmarks also print "vsZlib": zlib's time
// to inflate the same blocks on one thread (a fresh stream per block into
// one buffer, nothing read from a file) over ours to load the file and
// inflate every line, each the best of its runs. The long-line benchmark
// times the line inflater alone on lines of several deflate blocks.

#include "scan/formats/LineInflater.h"
#include "scan/formats/VxImage.h"
#include "scan/formats/ZlibBlock.h"
#include "scan/images/WZCImageCore.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

constexpr int lines = 10000;
constexpr int rows = 4400;

// Plausible scan data: smooth ranges with measurement noise, intensities
// that follow the surfaces, and a few empty (zero) returns.
struct SyntheticData {
    std::vector<uint16_t> intensity;
    std::vector<uint16_t> range;
    SyntheticData() : intensity(size_t(lines) * rows), range(size_t(lines) * rows)
    {
        std::mt19937 random(42);
        std::normal_distribution<double> noise(0.0, 3.0);
        for (int x = 0; x < lines; ++x)
            for (int y = 0; y < rows; ++y) {
                const size_t k = size_t(x) * rows + y;
                const double surface = 8000 + 3000 * std::sin(x * 0.003) + 2000 * std::cos(y * 0.002);
                const bool hole = (random() % 97) == 0;
                range[k] = hole ? 0 : uint16_t(std::clamp(surface + noise(random), 1.0, 65535.0));
                intensity[k] = hole ? 0 : uint16_t((2 * int(900 + 400 * std::sin(x * 0.01 + y * 0.02) + noise(random) * 4)) | 1);
            }
    }
};

const SyntheticData& data()
{
    static const SyntheticData d;
    return d;
}

QString benchPath()
{
    return QDir(QDir::tempPath()).filePath("wzc_bench.wzc");
}

void fillScan(WZCImageCore& scan)
{
    scan.setSize(lines, rows);
    scan.setHasIntensity(true);
    scan.setHasRange(true);
    scan.setHeaderParameter(1, int32_t(14));
    scan.intensityImageRef().createRaw(lines, rows, 0);
    scan.rangeImageRef().createRaw(lines, rows, 0);
    for (int x = 0; x < lines; ++x) {
        scan.intensityImageRef().setLine(x, &data().intensity[size_t(x) * rows]);
        scan.rangeImageRef().setLine(x, &data().range[size_t(x) * rows]);
        scan.encoderList().push_back(EncoderRecord{rows, 0, 0, x * 3, 0, 0});
    }
}

int quietMessage(const char*, int)
{
    return 1;
}

void BM_WzcWrite(benchmark::State& state)
{
    scanHooks.message = quietMessage;
    VxImage::setCompressionThreads(unsigned(state.range(0)));
    const double plainBytes = 2.0 * 2.0 * lines * rows;
    double fileBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(benchPath());
        WZCImageCore scan;
        fillScan(scan);
        state.ResumeTiming();
        if (scan.saveWzcFile(benchPath().toStdString(), false, false) != 28)
            state.SkipWithError("save failed");
        fileBytes = double(QFileInfo(benchPath()).size());
    }
    state.counters["file"] = benchmark::Counter(fileBytes * double(state.iterations()), benchmark::Counter::kIsRate,
                                                benchmark::Counter::kIs1024);
    state.counters["plain"] = benchmark::Counter(plainBytes * double(state.iterations()), benchmark::Counter::kIsRate,
                                                 benchmark::Counter::kIs1024);
    state.counters["fileMB"] = fileBytes / 1048576.0;
    VxImage::setCompressionThreads(0);
}

void ensureFile()
{
    if (QFileInfo::exists(benchPath()))
        return;
    scanHooks.message = quietMessage;
    WZCImageCore scan;
    fillScan(scan);
    scan.saveWzcFile(benchPath().toStdString(), false, false);
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double zlibInflateMilliseconds();

// Reading leaves the lines compressed; with inflate, every line is then
// decoded as a viewer touching the whole scan would. range(0) is the
// number of threads (0: load only, on one thread).
void BM_WzcRead(benchmark::State& state)
{
    ensureFile();
    scanHooks.message = quietMessage;
    WZCImageCore::setLoadProgress(false);
    const bool inflate = state.range(0) > 0;
    const unsigned threads = unsigned(std::max<int64_t>(1, state.range(0)));
    VxImage::setInflateThreads(threads);
    const double fileBytes = double(QFileInfo(benchPath()).size());
    const double zlibMs = inflate ? zlibInflateMilliseconds() : 0.0;
    double loadMs = 0, inflateMs = 0, bestMs = 1e300;
    for (auto _ : state) {
        WZCImageCore scan;
        const auto start = std::chrono::steady_clock::now();
        if (scan.loadFile(benchPath().toStdString(), false, 0) != 27)
            state.SkipWithError("load failed");
        const double loaded = millisecondsSince(start);
        if (inflate) {
            scan.intensityImageRef().decompressAll(threads);
            scan.rangeImageRef().decompressAll(threads);
        }
        const double total = millisecondsSince(start);
        state.SetIterationTime(total / 1000.0);
        loadMs += loaded;
        inflateMs += total - loaded;
        bestMs = std::min(bestMs, total);
        benchmark::DoNotOptimize(scan.intensityAt(lines - 1, rows - 1));
    }
    VxImage::setInflateThreads(0);
    const double n = double(state.iterations());
    state.counters["loadMs"] = loadMs / n;
    state.counters["inflateMs"] = inflateMs / n;
    if (inflate) state.counters["vsZlib"] = zlibMs / bestMs;
    state.counters["file"] =
        benchmark::Counter(fileBytes * n, benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
    state.counters["plain"] = benchmark::Counter(
        4.0 * lines * rows * n, benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

// zlib alone on the same lines, one thread, the same settings as the
// scan lines: level 5, one full-flush deflate call per line.
std::vector<std::vector<uint8_t>> deflateAll(double& compressedBytes)
{
    std::vector<std::vector<uint8_t>> blocks;
    blocks.reserve(2 * lines);
    compressedBytes = 0;
    for (const std::vector<uint16_t>* image : {&data().intensity, &data().range})
        for (int x = 0; x < lines; ++x) {
            z_stream zs;
            std::memset(&zs, 0, sizeof zs);
            deflateInit(&zs, 5);
            std::vector<uint8_t> out(deflateBound(&zs, rows * 2) + 16);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<uint16_t*>(&(*image)[size_t(x) * rows]));
            zs.avail_in = rows * 2;
            zs.next_out = out.data();
            zs.avail_out = uInt(out.size());
            deflate(&zs, Z_FULL_FLUSH);
            out.resize(zs.total_out);
            deflateEnd(&zs);
            compressedBytes += double(out.size());
            blocks.push_back(std::move(out));
        }
    return blocks;
}

void BM_ZlibDeflate(benchmark::State& state)
{
    double compressed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(deflateAll(compressed));
    state.counters["file"] = benchmark::Counter(compressed * double(state.iterations()), benchmark::Counter::kIsRate,
                                                benchmark::Counter::kIs1024);
    state.counters["plain"] = benchmark::Counter(4.0 * lines * rows * double(state.iterations()),
                                                 benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

// One pass of zlib's plain inflate over every block, a fresh stream each.
double inflatePassMilliseconds(const std::vector<std::vector<uint8_t>>& blocks,
                               std::vector<uint16_t>& samples)
{
    const auto start = std::chrono::steady_clock::now();
    for (const auto& block : blocks) {
        z_stream zs;
        std::memset(&zs, 0, sizeof zs);
        inflateInit(&zs);
        zs.next_in = const_cast<Bytef*>(block.data());
        zs.avail_in = uInt(block.size());
        zs.next_out = reinterpret_cast<Bytef*>(samples.data());
        zs.avail_out = rows * 2;
        inflate(&zs, Z_NO_FLUSH);
        inflateEnd(&zs);
    }
    benchmark::DoNotOptimize(samples.data());
    return millisecondsSince(start);
}

// The best of three passes, measured once for every benchmark that
// compares itself with it.
double zlibInflateMilliseconds()
{
    static const double best = [] {
        double compressed = 0;
        const auto blocks = deflateAll(compressed);
        std::vector<uint16_t> samples(rows);
        double ms = 1e300;
        for (int pass = 0; pass < 3; ++pass)
            ms = std::min(ms, inflatePassMilliseconds(blocks, samples));
        return ms;
    }();
    return best;
}

void BM_ZlibInflate(benchmark::State& state)
{
    double compressed = 0;
    const auto blocks = deflateAll(compressed);
    std::vector<uint16_t> samples(rows);
    for (auto _ : state) state.SetIterationTime(inflatePassMilliseconds(blocks, samples) / 1000.0);
    state.counters["file"] =
        benchmark::Counter(compressed * double(state.iterations()), benchmark::Counter::kIsRate,
                           benchmark::Counter::kIs1024);
    state.counters["plain"] =
        benchmark::Counter(4.0 * lines * rows * double(state.iterations()),
                           benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

// Lines longer than the deflate writer's block (about 16K symbols) span
// several blocks. range(0) samples per line, the scan data's rows laid end
// to end; one thread, our inflater against a fresh zlib stream per line,
// "vsZlib" zlib's time over ours.
void BM_LongLineInflate(benchmark::State& state)
{
    const size_t samples = size_t(state.range(0));
    const size_t count = size_t(lines) * rows / samples;
    std::vector<std::vector<uint8_t>> blocks;
    double compressed = 0;
    for (size_t k = 0; k < count; ++k) {
        size_t produced = 0;
        uint8_t* out = deflateFlushedBlock(&data().range[k * samples], samples * 2, produced);
        if (!out) {
            state.SkipWithError("deflate failed");
            return;
        }
        blocks.emplace_back(out, out + produced);
        compressed += double(produced);
        std::free(out);
    }
    std::vector<uint16_t> line(samples);
    LineInflater inflater;
    auto pass = [&](bool zlib) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& b : blocks) {
            const bool good = zlib ? inflateFlushedBlock(b.data(), b.size(), line.data(), samples * 2)
                                   : inflater.inflate(b.data(), b.size(), line.data(), samples * 2);
            if (!good) return -1.0;
        }
        benchmark::DoNotOptimize(line.data());
        return millisecondsSince(start);
    };
    double zlibMs = 1e300, oursMs = 1e300;
    for (int k = 0; k < 2; ++k) zlibMs = std::min(zlibMs, pass(true));
    for (auto _ : state) {
        const double ms = pass(false);
        if (ms < 0) {
            state.SkipWithError("a line did not inflate");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        oursMs = std::min(oursMs, ms);
    }
    state.counters["vsZlib"] = zlibMs / oursMs;
    state.counters["plain"] = benchmark::Counter(2.0 * double(samples * count) * double(state.iterations()),
                                                 benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
    state.counters["bytesPerLine"] = compressed / double(count);
}

}  // namespace

BENCHMARK(BM_LongLineInflate)->Arg(4400)->Arg(16000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WzcWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WzcRead)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

BENCHMARK_MAIN();
