// The 2D scan view on a 10000 x 4400 scan: attaching the 16-bit values
// (display window, overlay and the picture fitted into the default window),
// redrawing fitted and at full resolution, and the scan window's path
// through its pixel functions; beside OpenCV's nearest-neighbour resize and
// look-up table over the same values when OpenCV is found.

#include "modeller/view2d/Scroll.h"
#include "modeller/view2d/TwoDrawClass.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#ifdef VIEW2D_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int width = 10000;
constexpr int height = 4400;

const std::vector<uint16_t>& scanValues()
{
    static const std::vector<uint16_t> values = [] {
        std::vector<uint16_t> v(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                v[static_cast<std::size_t>(y) * width + x] =
                    static_cast<uint16_t>(2000 + ((x * 37 + y * 11) % 4000) + ((x / 64 + y / 64) % 2) * 3000);
        return v;
    }();
    return values;
}

// A plain view: no zoom limits of a scan, so it can show 1:1.
class PlainView : public scroll_c {
public:
    PlainView() : scroll_c(nullptr, nullptr) {}
};

void BM_AttachFit(benchmark::State& state)
{
    const auto& values = scanValues();
    for (auto _ : state) {
        PlainView view;
        view.attachImage(values.data(), nullptr, width, height);
        benchmark::DoNotOptimize(view.displayImage.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(BM_AttachFit)->Unit(benchmark::kMillisecond);

void BM_RedrawFit(benchmark::State& state)
{
    PlainView view;
    view.attachImage(scanValues().data(), nullptr, width, height);
    for (auto _ : state) {
        view.compileImage();
        benchmark::DoNotOptimize(view.displayImage.constBits());
    }
    state.counters["display_px"] = double(view.imageWidth) * view.imageHeight;
}
BENCHMARK(BM_RedrawFit)->Unit(benchmark::kMillisecond);

void BM_RedrawFullScale(benchmark::State& state)
{
    PlainView view;
    view.attachImage(scanValues().data(), nullptr, width, height);
    view.scale = 1.0;
    for (auto _ : state) {
        view.compileImage();
        benchmark::DoNotOptimize(view.displayImage.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(BM_RedrawFullScale)->Unit(benchmark::kMillisecond);

// The scan node's path: pixel functions through the 2D window, fitted into 800 x 800.
void BM_WindowAttachAndRedrawFit(benchmark::State& state)
{
    const auto& values = scanValues();
    for (auto _ : state) {
        twoDrawClass_c window(nullptr);
        window.attachImage([&values](int c, int r) { return values[static_cast<std::size_t>(r) * width + c]; },
                           [](int, int) { return uint16_t(0); }, width, height);
        window.refreshImage();
        benchmark::DoNotOptimize(window.displayImage.constBits());
    }
}
BENCHMARK(BM_WindowAttachAndRedrawFit)->Unit(benchmark::kMillisecond);

#ifdef VIEW2D_BENCH_WITH_OPENCV
// The same picture by OpenCV: nearest-neighbour resize, the window into
// bytes, a grey look-up table and four channels.
void opencvPicture(const cv::Mat& source, cv::Size size, cv::Mat& out)
{
    static const cv::Mat table = [] {
        cv::Mat t(1, 256, CV_8U);
        for (int i = 0; i < 256; ++i)
            t.at<uint8_t>(i) = static_cast<uint8_t>(i);
        return t;
    }();
    cv::Mat small, bytes, grey;
    if (size == source.size())
        small = source;
    else
        cv::resize(source, small, size, 0, 0, cv::INTER_NEAREST);
    small.convertTo(bytes, CV_8U, 255.0 / 7000.0, -2000.0 * 255.0 / 7000.0);
    cv::LUT(bytes, table, grey);
    cv::cvtColor(grey, out, cv::COLOR_GRAY2BGRA);
}

// The size the view fits the scan into: the anchor makes a picture of the
// same size.
cv::Size fittedSize()
{
    static const cv::Size size = [] {
        PlainView view;
        view.attachImage(scanValues().data(), nullptr, width, height);
        return cv::Size(view.imageWidth, view.imageHeight);
    }();
    return size;
}

void BM_OpenCVFit(benchmark::State& state)
{
    const cv::Mat source(height, width, CV_16U, const_cast<uint16_t*>(scanValues().data()));
    cv::Mat out;
    for (auto _ : state) {
        opencvPicture(source, fittedSize(), out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVFit)->Unit(benchmark::kMillisecond);

// Attaching does more than the picture: the value range, mean and deviation
// over every value and a byte level per value (the overlay).
void BM_OpenCVAttachFit(benchmark::State& state)
{
    const cv::Mat source(height, width, CV_16U, const_cast<uint16_t*>(scanValues().data()));
    cv::Mat out, levels;
    for (auto _ : state) {
        double low = 0, high = 0;
        cv::minMaxLoc(source, &low, &high);
        cv::Scalar mean, deviation;
        cv::meanStdDev(source, mean, deviation);
        source.convertTo(levels, CV_8U, 63.0 / std::max(1.0, high - low), -low * 63.0 / std::max(1.0, high - low));
        opencvPicture(source, fittedSize(), out);
        benchmark::DoNotOptimize(out.data);
        benchmark::DoNotOptimize(levels.data);
    }
}
BENCHMARK(BM_OpenCVAttachFit)->Unit(benchmark::kMillisecond);

void BM_OpenCVFullScale(benchmark::State& state)
{
    const cv::Mat source(height, width, CV_16U, const_cast<uint16_t*>(scanValues().data()));
    cv::Mat out;
    for (auto _ : state) {
        opencvPicture(source, source.size(), out);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(BM_OpenCVFullScale)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
