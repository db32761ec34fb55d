// The modelling program's scan data: reading 10 million points (4000 x 2500)
// as PTX, ASCII and points files in MB/s, beside std::from_chars parsing the
// same numbers from memory and a plain read of each file; thinning two
// 10000 x 4400 scans and the range mask of one, in points per second.

#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"
#include "scan/volumes/PointThinning.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds one generated point cloud as three files plus the PTX text in memory, and times the XYZim
// readers against plain reads of the same files and a bare number parse of that text. files()
// creates this data at its first use and shares it among the reading benchmarks; the files are
// deleted when the program exits. The thinning and range mask benchmarks need no files: they fill
// their own grids before their timed loops.
constexpr int gridColumns = 4000, gridRows = 2500;
constexpr int64_t gridPoints = int64_t(gridColumns) * gridRows;

std::string benchPath(const char* extension)
{
    // The process id keeps two runs at the same time from overwriting each other's files.
    return "/tmp/scandata_bench_" + std::to_string(::getpid()) + extension;
}

// Owns the files on disk: the constructor writes them and the destructor deletes them. Do not copy
// it, since the copy's destructor would remove files the original still names.
struct Files {
    std::string ptx = benchPath(".ptx");
    std::string ascii = benchPath(".asc");
    std::string points = benchPath(".points");
    // Kept after construction because the in-memory parse reads it; the other two buffers are
    // freed when the constructor ends.
    std::string ptxText;

    Files()
    {
        std::string asc;
        std::string rec;
        ptxText.reserve(size_t(gridPoints) * 40);
        // The longest line, such as "40.9900 25.9900 10.0960 2099", takes 29 bytes with its
        // newline, so 32 per point is enough.
        asc.reserve(size_t(gridPoints) * 32);
        // resize fills with zeros, and the loop writes bytes 0-11 and 16-19 of each 20-byte
        // record, so bytes 12-15 stay zero.
        rec.resize(size_t(gridPoints) * 20);
        // PTX header: the grid size, a scanner at the origin with unit axes, and an identity
        // matrix, which leaves the points unmoved.
        ptxText = std::to_string(gridColumns) + "\n" + std::to_string(gridRows) + "\n" + "0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
        char line[96];
        for (int64_t i = 0; i < gridPoints; ++i) {
            // x runs fastest: i = 4001 gives x = 1.01 and y = 1.01. The offsets keep every point
            // away from 0 0 0, which in PTX marks a missing sample.
            const float x = float(i % gridColumns) * 0.01f + 1.0f, y = float(i / gridColumns) * 0.01f + 1.0f;
            const float z = 10.0f + float(i % 97) * 0.001f;
            const int intensity = int(i % 2000) + 100;
            // Intensities of 100..2099 become about 0.048..0.9995, inside the 0..1 range of PTX.
            ptxText.append(line, size_t(std::snprintf(line, sizeof line, "%.6f %.6f %.6f %.6f\n", x, y, z,
                                                      intensity / 2100.0)));
            asc.append(line, size_t(std::snprintf(line, sizeof line, "%.4f %.4f %.4f %d\n", x, y, z, intensity)));
            char* r = rec.data() + 20 * i;
            std::memcpy(r, &x, 4);
            std::memcpy(r + 4, &y, 4);
            std::memcpy(r + 8, &z, 4);
            std::memcpy(r + 16, &intensity, 4);
        }
        write(ptx, ptxText);
        write(ascii, asc);
        write(points, rec);
    }
    ~Files()
    {
        std::remove(ptx.c_str());
        std::remove(ascii.c_str());
        std::remove(points.c_str());
    }
    static void write(const std::string& path, const std::string& bytes)
    {
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
};

Files& files()
{
    // Callers fetch their path or text before their loop starts, so building the data is not
    // timed.
    static Files f;
    return f;
}

int64_t fileSize(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.size();
}

// A plain function pointer is enough because the lambdas passed in capture nothing.
void readerBenchmark(benchmark::State& state, const std::string& path, int (*read)(XYZim&, const std::string&))
{
    const int64_t bytes = fileSize(path);
    int64_t points = 0;
    for (auto _ : state) {
        // A fresh grid for each pass, so its allocation and release are part of the measured time.
        XYZim grid;
        benchmark::DoNotOptimize(read(grid, path));
        points = grid.getSizeX();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["points"] = double(points);
}

void BM_ReadPtx(benchmark::State& state)
{
    readerBenchmark(state, files().ptx, [](XYZim& g, const std::string& p) { return g.readPtxFile(p); });
}
void BM_ReadAscii(benchmark::State& state)
{
    readerBenchmark(state, files().ascii, [](XYZim& g, const std::string& p) { return g.readAsciiPoints(p, 1.0); });
}
void BM_ReadPoints(benchmark::State& state)
{
    readerBenchmark(state, files().points, [](XYZim& g, const std::string& p) { return g.readPointRecords(p); });
}

// The floor of any text reader: from_chars over the PTX numbers in memory.
void BM_FromCharsPtxInMemory(benchmark::State& state)
{
    // This text is byte for byte what was written to the PTX file, header included, so its rate
    // compares directly with BM_ReadPtx.
    const std::string& text = files().ptxText;
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        double sum = 0;
        while (p < end) {
            // from_chars does not skip leading white space, so the separators are stepped over
            // here.
            while (p < end && (*p == ' ' || *p == '\n'))
                ++p;
            double v = 0;
            const auto r = std::from_chars(p, end, v);
            sum += v;
            // When nothing could be parsed, r.ptr equals p; moving on one byte keeps the loop from
            // running forever, and v stays 0 in the sum.
            p = r.ptr == p ? p + 1 : r.ptr;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void plainRead(benchmark::State& state, const std::string& path)
{
    // 4 MiB, allocated once outside the loop so that the passes time just opening and reading.
    std::vector<char> buffer(size_t(4) << 20);
    int64_t total = 0;
    for (auto _ : state) {
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::ReadOnly);
        // Reset on each pass, so after the loop it holds the bytes of one pass, which are then
        // multiplied by the iterations.
        total = 0;
        for (qint64 got; (got = f.read(buffer.data(), qint64(buffer.size()))) > 0;)
            total += got;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * total);
}
void BM_PlainReadPtx(benchmark::State& state) { plainRead(state, files().ptx); }
void BM_PlainReadAscii(benchmark::State& state) { plainRead(state, files().ascii); }
void BM_PlainReadPoints(benchmark::State& state) { plainRead(state, files().points); }

constexpr int scanColumns = 10000, scanRows = 4400;

// A point grid of a scan's size, every pixel kept, points over a surface.
void fillScanGrid(XYZim& grid, float offset)
{
    grid.allocateGrid(scanColumns, scanRows, false, false, true);
    float* p = grid.getPointArray();
    for (int64_t i = 0; i < int64_t(scanColumns) * scanRows; ++i) {
        // Coordinates lie interleaved as x, y, z: i = 10001 gives x = 0.002 + offset and y =
        // 0.002.
        p[3 * i] = float(i % scanColumns) * 0.002f + offset;
        p[3 * i + 1] = float(i / scanColumns) * 0.002f;
        p[3 * i + 2] = 5.0f + float(i % 13) * 0.001f;
    }
}

void BM_ThinTwoScans(benchmark::State& state)
{
    XYZim a, b;
    fillScanGrid(a, 0.0f);
    // Shifted by 3 along x: the first grid spans 0 to 19.998, so the two overlap from 3 onwards.
    fillScanGrid(b, 3.0f);
    ImageCore* scans[2] = {&a, &b};
    for (auto _ : state)
        thinScans(scans, nullptr, 2, 0.01f, 1);
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(scanColumns) * scanRows);
}

void BM_RangeMaskOneScan(benchmark::State& state)
{
    WZCImage scan;
    scan.setSize(scanColumns, scanRows);
    scan.setHasIntensity(true);
    scan.setHasRange(true);
    scan.intensityImageRef().createRaw(scanColumns, scanRows, 0);
    scan.rangeImageRef().createRaw(scanColumns, scanRows, 0);
    for (int x = 0; x < scanColumns; ++x)
        for (int y = 0; y < scanRows; ++y) {
            scan.intensityImageRef().setPixel(x, y, uint32_t(500 + (x + y) % 1000));
            // Adds 3000 in every second band of 100 columns, so ranges jump at the band edges: x =
            // 99, y = 0 gives 2043, while x = 150, y = 10 gives 5030.
            scan.rangeImageRef().setPixel(x, y, uint32_t(2000 + ((x * 7 + y * 3) % 50) + ((x / 100) % 2) * 3000));
        }
    scan.setScannerType(0);
    scan.azimuthCountsPerLine = 3.6f;
    scan.rowStepValue = 4;
    scan.getDrawMask().init("draw", DrawMask, scanColumns, scanRows, true, true);
    // The qualified call runs WZCImageCore's own version even if WZCImage declares one of the same
    // name.
    for (auto _ : state)
        scan.WZCImageCore::maskMixedPixelsByRange(1, 1, scanColumns - 1, scanRows - 1, 80.0f, 3, 1);
    state.SetItemsProcessed(state.iterations() * int64_t(scanColumns) * scanRows);
}

}  // namespace

// Without UseRealTime the rates are per second of the main thread's CPU time, so waiting for the
// disk is not counted.
BENCHMARK(BM_PlainReadPtx)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FromCharsPtxInMemory)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadPtx)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainReadAscii)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadAscii)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainReadPoints)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadPoints)->Unit(benchmark::kMillisecond)->Iterations(2);
// The grids are filled once before the loop, so a second iteration would start from whatever the
// first left in them.
BENCHMARK(BM_ThinTwoScans)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RangeMaskOneScan)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
