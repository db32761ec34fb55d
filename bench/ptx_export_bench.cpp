// PTX export of a synthetic full scan (10000 lines of 4400 samples): the
// scan processor's "Generate PTX Image" task. Throughput in output bytes.

#include "scan/images/WZCImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <streambuf>
#include <string>

#include <unistd.h>

namespace {

// Counts what is written and keeps none of it.
class CountingBuffer : public std::streambuf {
public:
    // Total characters received. It is 64 bits wide because a full export has up to 44,000,000
    // points with many characters each.
    int64_t count = 0;

protected:
    // Takes whole runs of characters. Returning n reports them all as written; a smaller number
    // would put the stream into a failed state.
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        count += n;
        return n;
    }
    // No put area is ever set, so characters written singly arrive here one by one. The
    // end-of-file value is no character and isn't counted.
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof())
            ++count;
        return c;
    }
};

// Fills 44,000,000 pixels on the first call and hands out the same scan afterwards. Callers fetch
// it before their timed loop, so the filling is not measured.
WZCImage& syntheticScan()
{
    static std::unique_ptr<WZCImage> scan;
    if (scan)
        return *scan;
    const int sx = 10000, sy = 4400;
    scan = std::make_unique<WZCImage>();
    scan->setSize(sx, sy);
    scan->setHasIntensity(true);
    scan->setHasRange(true);
    scan->setHeaderParameter(1, int32_t(14));
    scan->parseHeaderBlock();
    scan->intensityImageRef().createRaw(sx, sy, 0);
    scan->rangeImageRef().createRaw(sx, sy, 0);
    for (int x = 0; x < sx; ++x)
        for (int y = 0; y < sy; ++y) {
            // The mask keeps values within 16 bits: the last pixel gives 69993 + 13197 = 83190,
            // which wraps to 17654.
            scan->intensityImageRef().setPixel(x, y, uint32_t((x * 7 + y * 3) & 0xFFFF));
            // x + y is at most 14398, so the values run from 2000 to 16398 and are never zero.
            scan->rangeImageRef().setPixel(x, y, uint32_t(2000 + (x + y) % 30000));
        }
    for (int x = 0; x < sx; ++x)
        scan->encoderList().push_back(EncoderRecord{sy, x, 0, x * 36000 / sx / 2, 0, 0});
    scan->setScannerType(0);
    scan->getDrawMask().init("draw", DrawMask, sx, sy, true, true);
    // Comes last, once the pixels and encoder records are in place.
    scan->rebuildDrawMask();
    return *scan;
}

// Reads the same by rows or by columns, so the element order makes no difference.
const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void BM_PtxExportToMemory(benchmark::State& state)
{
    WZCImage& scan = syntheticScan();
    const int step = int(state.range(0));
    int64_t bytes = 0;
    for (auto _ : state) {
        // A new buffer each pass starts its count at 0, so the sum below adds each export once.
        CountingBuffer buffer;
        std::ostream out(&buffer);
        scan.writePtxFile(out, identity, step);
        bytes += buffer.count;
    }
    state.SetBytesProcessed(bytes);
    // Step 4 gives 2500 x 1100 = 2,750,000 points, step 1 all 44,000,000.
    state.counters["points"] = double(scan.getSizeX() / step) * double(scan.getSizeY() / step);
}
BENCHMARK(BM_PtxExportToMemory)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

// The scan's own pixel projection alone, for comparison with the export.
void BM_PixelProjectionOnly(benchmark::State& state)
{
    WZCImage& scan = syntheticScan();
    const int step = int(state.range(0));
    double sum = 0;
    for (auto _ : state)
        for (int x = 0; x < scan.getSizeX(); x += step)
            for (int y = 0; y < scan.getSizeY(); y += step) {
                float p[3] = {0, 0, 0};
                // isValid is given y first, the other two calls x first. The point is added only
                // when getPoint has succeeded.
                if (scan.isValid(y, x) && scan.getPoint(x, y, p))
                    sum += p[0] + scan.getIntensity(x, y);
            }
    // Uses the sum, so the compiler can't remove the loop that made it.
    benchmark::DoNotOptimize(sum);
    state.counters["points"] = double(scan.getSizeX() / step) * double(scan.getSizeY() / step);
}
BENCHMARK(BM_PixelProjectionOnly)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PtxExportToFile(benchmark::State& state)
{
    WZCImage& scan = syntheticScan();
    const std::string path = "/tmp/ptx_export_bench_" + std::to_string(getpid()) + ".ptx";
    int64_t bytes = 0;
    for (auto _ : state) {
        if (scan.exportPtx(path, identity, 1) != 1)
            state.SkipWithError("export failed");
        // Opened at its end, so the read position is the file's size.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        bytes += int64_t(in.tellg());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PtxExportToFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
