// Writing and reading a converted scan of 10000 lines x 4400 rows
// (intensity and range), beside zlib's own deflate and inflate on the same
// line data. Rates are of the converted file ("file") and of the plain
// samples ("plain").

#include "scan/VxImage.h"
#include "scan/WZCImageCore.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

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
struct SyntheticData
{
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

// Reading leaves the lines compressed; with inflate, every line is then
// decoded as a viewer touching the whole scan would, on range(0) threads.
void BM_WzcRead(benchmark::State& state)
{
    ensureFile();
    scanHooks.message = quietMessage;
    WZCImageCore::setLoadProgress(false);
    const bool inflate = state.range(0) > 0;
    const double fileBytes = double(QFileInfo(benchPath()).size());
    for (auto _ : state) {
        WZCImageCore scan;
        if (scan.loadFile(benchPath().toStdString(), false, 0) != 27)
            state.SkipWithError("load failed");
        if (inflate) {
            scan.intensityImageRef().decompressAll(unsigned(state.range(0)));
            scan.rangeImageRef().decompressAll(unsigned(state.range(0)));
        }
        benchmark::DoNotOptimize(scan.intensityAt(lines - 1, rows - 1));
    }
    state.counters["file"] = benchmark::Counter(fileBytes * double(state.iterations()), benchmark::Counter::kIsRate,
                                                benchmark::Counter::kIs1024);
    state.counters["plain"] = benchmark::Counter(4.0 * lines * rows * double(state.iterations()),
                                                 benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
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

void BM_ZlibInflate(benchmark::State& state)
{
    double compressed = 0;
    const auto blocks = deflateAll(compressed);
    std::vector<uint16_t> samples(rows);
    for (auto _ : state) {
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
    }
    state.counters["file"] = benchmark::Counter(compressed * double(state.iterations()), benchmark::Counter::kIsRate,
                                                benchmark::Counter::kIs1024);
    state.counters["plain"] = benchmark::Counter(4.0 * lines * rows * double(state.iterations()),
                                                 benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

} // namespace

BENCHMARK(BM_WzcWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WzcRead)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
