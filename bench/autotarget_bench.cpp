// The automatic target search's strip pass (classification, spot finding,
// merging and the dot-triangle match) over a synthetic 10000 x 4400 scan
// of a wall 8 m away carrying 30 dot triangles, on one thread and on all.
// Time per scan; counter: triangles found.

#include "modeller/view2d/targets/AutoTargetKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 10000, kHeight = 4400;
constexpr double kPitch = 0.01;  // metres per pixel on the wall

class SyntheticScan : public targets::AutoTargetPixels
{
public:
    SyntheticScan() : values(static_cast<std::size_t>(kWidth) * kHeight, 3000)
    {
        // Dots 5 x 5 pixels; sides of 19 and 29 pixels (0.19 and 0.29 m).
        for (int t = 0; t < 30; ++t) {
            const int c = 150 + (t % 10) * 980, r = 1300 + (t / 10) * 1000;
            dot(c, r);
            dot(c + 19, r);
            dot(c + 10, r + 27);
        }
    }
    int columns() const override { return kWidth; }
    int rows() const override { return kHeight; }
    int scannerType() const override { return 0; }
    double range(int, int) const override { return 8.0; }
    double intensity(int c, int r) const override { return values[static_cast<std::size_t>(r) * kWidth + c]; }
    bool usable(int, int) const override { return true; }
    Vector point(int c, int r) const override { return Vector(c * kPitch, 8.0, r * kPitch); }

private:
    std::vector<std::uint16_t> values;
    void dot(int c, int r)
    {
        for (int x = c - 2; x <= c + 2; ++x)
            for (int y = r - 2; y <= r + 2; ++y)
                values[static_cast<std::size_t>(y) * kWidth + x] = 16000;
    }
};

const SyntheticScan& scan()
{
    static const SyntheticScan s;
    return s;
}

void BM_AutoTargetStrips(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    std::size_t found = 0;
    for (auto _ : state) {
        const auto triangles = targets::findDotTriangles(scan(), kWidth, 1000, kHeight - 1, 0.95, 20.0, 1000, threads);
        found = triangles.size();
        benchmark::DoNotOptimize(triangles.data());
    }
    state.counters["triangles"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(BM_AutoTargetStrips)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
