// The target finder's boundary follower over a 10000 x 4400 two-level strip
// of scattered bright spots, beside OpenCV's findContours (outer contours,
// every boundary point kept) on the same image when OpenCV is installed.
// Counters: contours found.

#include "modeller/view2d/targets/BoundaryFollow.h"

#include <benchmark/benchmark.h>

#ifdef BOUNDARY_BENCH_WITH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 10000, kHeight = 4400;

// Bit 0 the foreground flag, bits 1-7 a value: discs of 2 to 9 pixels'
// radius scattered over the strip.
const std::vector<unsigned char>& strip()
{
    static std::vector<unsigned char> image;
    if (image.empty()) {
        image.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
        std::mt19937 random(5);
        std::uniform_int_distribution<int> x(10, kWidth - 11), y(10, kHeight - 11), r(2, 9);
        for (int spot = 0; spot < 20000; ++spot) {
            const int cx = x(random), cy = y(random), radius = r(random);
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    if (dx * dx + dy * dy <= radius * radius)
                        image[static_cast<std::size_t>(cy + dy) * kWidth + static_cast<std::size_t>(cx + dx)] =
                            static_cast<unsigned char>(0x81);
        }
    }
    return image;
}

void BM_BoundaryFollow(benchmark::State& state)
{
    const std::vector<unsigned char>& image = strip();
    std::size_t found = 0;
    for (auto _ : state) {
        targets::BoundaryFollow follow(image.data(), kWidth, kHeight);
        follow.findContours();
        found = follow.contours().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["contours"] = static_cast<double>(found);
}
BENCHMARK(BM_BoundaryFollow)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef BOUNDARY_BENCH_WITH_OPENCV
void BM_OpenCvFindContours(benchmark::State& state)
{
    const std::vector<unsigned char>& image = strip();
    std::vector<unsigned char> binary(image.size());
    std::size_t found = 0;
    for (auto _ : state) {
        // The same split of the flag bit the follower makes, then the trace.
        for (std::size_t i = 0; i < image.size(); ++i)
            binary[i] = static_cast<unsigned char>(image[i] & 1);
        cv::Mat mat(kHeight, kWidth, CV_8UC1, binary.data());
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(mat, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        found = contours.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["contours"] = static_cast<double>(found);
}
BENCHMARK(BM_OpenCvFindContours)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
