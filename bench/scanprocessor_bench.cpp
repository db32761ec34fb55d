// The scan processor's image writers, each beside a plain reference:
//  - PanoramaAccumulator::addPoints (Gaussian brush, 10000 x 5000 cells)
//    beside a projection of the same points that adds each to one cell;
//  - writing a bubble file through the mapped store beside a plain write of
//    the same number of bytes;
//  - quantiseImage on a 20 Mpixel photograph beside libimagequant, when the
//    build found it.
// PANORAMA_BENCH_POINTS sets the point count (50 000 000 by default).

#include "scan/bubbles/BubbleStore.h"
#include "scanprocessor/ColourQuantiser.h"
#include "scanprocessor/PanoramaAccumulator.h"

#include "core/NativePath.h"

#include <benchmark/benchmark.h>

#include <QImage>

#if HAVE_LIBIMAGEQUANT
#include <libimagequant.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <numbers>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Cloud {
    std::vector<float> points;
    std::vector<uint16_t> intensities;
};

std::size_t pointCount()
{
    const char* text = std::getenv("PANORAMA_BENCH_POINTS");
    const long long n = text ? std::atoll(text) : 50000000LL;
    return std::size_t(n > 0 ? n : 50000000LL);
}

// Points of a room-like scan: every direction, ranges from 2 to 40 m.
const Cloud& cloud()
{
    static const Cloud c = [] {
        Cloud made;
        const std::size_t n = pointCount();
        made.points.resize(3 * n);
        made.intensities.resize(n);
        std::mt19937 random(42);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), range(2.0f, 40.0f);
        std::uniform_int_distribution<int> value(100, 60000);
        for (std::size_t i = 0; i < n; ++i) {
            float x, y, z, d;
            do {
                x = unit(random);
                y = unit(random);
                z = unit(random);
                d = x * x + y * y + z * z;
            } while (d < 0.01f || d > 1.0f);
            const float r = range(random) / std::sqrt(d);
            made.points[3 * i] = x * r;
            made.points[3 * i + 1] = y * r;
            made.points[3 * i + 2] = z * r;
            made.intensities[i] = uint16_t(value(random));
        }
        return made;
    }();
    return c;
}

void BM_PanoramaAddPoints(benchmark::State& state)
{
    const Cloud& c = cloud();
    const std::size_t n = c.intensities.size();
    for (auto _ : state) {
        PanoramaAccumulator acc(4, 3.2f);
        acc.setImageSize(5000, 10000);
        acc.setMaxBrushSizes(5, 5);
        acc.setPointArrays(c.points.data(), c.intensities.data(), nullptr);
        constexpr std::size_t block = 1 << 20;
        for (std::size_t first = 0; first < n; first += block) {
            acc.setPointArrays(c.points.data() + 3 * first, c.intensities.data() + first, nullptr);
            acc.addPoints(uint32_t(std::min(block, n - first)));
        }
        benchmark::DoNotOptimize(acc.weightPlane().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

// The same projection, one cell per point, no brush.
void BM_PanoramaOneCellPerPoint(benchmark::State& state)
{
    const Cloud& c = cloud();
    const std::size_t n = c.intensities.size();
    constexpr uint32_t W = 10000, H = 5000;
    for (auto _ : state) {
        std::vector<float> intensity(std::size_t(W) * H, 0.0f), weight(std::size_t(W) * H, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = c.points[3 * i], y = c.points[3 * i + 1], z = c.points[3 * i + 2];
            const double d = x * x + y * y + z * z;
            const double rho2 = x * x + y * y;
            if (!(d > 0.001) || !(rho2 > 0.001))
                continue;
            const double polar = std::acos(z / std::sqrt(d));
            const double rho = std::sqrt(rho2);
            const double azimuth =
                std::acos(x / rho) < std::numbers::pi / 2 ? std::acos(y / rho) : 2 * std::numbers::pi - std::acos(y / rho);
            const uint32_t u = uint32_t(azimuth * 0.5 / std::numbers::pi * W) % W;
            const uint32_t w = uint32_t(polar / std::numbers::pi * H) % H;
            const std::size_t cell = std::size_t(u) * H + w;
            intensity[cell] += c.intensities[i];
            weight[cell] += 1.0f;
        }
        benchmark::DoNotOptimize(intensity.data());
        benchmark::DoNotOptimize(weight.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

std::string benchFile(const char* name)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/" + name + std::to_string(::getpid());
}

constexpr int32_t bubbleWidth = 10000, bubbleHeight = 5000, bubbleSubsample = 4;

void BM_BubbleWrite(benchmark::State& state)
{
    const std::string file = benchFile("bench_bubble_") + ".int";
    for (auto _ : state) {
        BubbleStore store;
        store.setCreateInFile(true);
        store.setRangeSubsample(bubbleSubsample);
        store.setAzimuth(0, 180);
        store.setElevation(0, 150);
        if (store.create(suitePath(file), bubbleWidth, bubbleHeight, nullptr) != 1) {
            state.SkipWithError("bubble file not created");
            return;
        }
        for (int32_t y = 0; y < bubbleHeight; ++y)
            for (int32_t x = 0; x < bubbleWidth; ++x) {
                store.setPixel(x, y, 0xFF000000u | uint32_t((x ^ y) & 0xFF) * 0x010101u);
                if (x % bubbleSubsample == 0 && y % bubbleSubsample == 0)
                    store.setRange(x, y, uint16_t(x + y));
            }
        store.release();
    }
    std::remove(file.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * (8192 + int64_t(bubbleWidth) * bubbleHeight +
                                                           2LL * 2500 * 1250));
}

// The same bytes written with write(2) and synced, as a floor.
void BM_PlainWriteOfTheSameBytes(benchmark::State& state)
{
    const std::string file = benchFile("bench_plain_");
    const std::size_t bytes = 8192 + std::size_t(bubbleWidth) * bubbleHeight + 2u * 2500u * 1250u;
    std::vector<uint8_t> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(i * 31);
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::size_t done = 0;
        while (done < bytes) {
            const ssize_t w = ::write(fd, data.data() + done, bytes - done);
            if (w <= 0)
                break;
            done += std::size_t(w);
        }
        ::fsync(fd);
        ::close(fd);
    }
    std::remove(file.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// A 5472 x 3648 picture of smooth colour fields with sensor-like noise.
const QImage& photograph()
{
    static const QImage picture = [] {
        QImage made(5472, 3648, QImage::Format_RGB32);
        std::mt19937 random(5);
        std::normal_distribution<float> noise(0.0f, 4.0f);
        for (int y = 0; y < made.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(made.scanLine(y));
            for (int x = 0; x < made.width(); ++x) {
                const float fx = float(x) / float(made.width()), fy = float(y) / float(made.height());
                auto channel = [&](float v) { return std::clamp(int(v + noise(random)), 0, 255); };
                line[x] = qRgb(channel(200 * fx + 40 * std::sin(fy * 9)), channel(60 + 150 * fy * (1 - fx)),
                               channel(120 + 100 * std::sin(fx * 5 + fy * 3)));
            }
        }
        return made;
    }();
    return picture;
}

void BM_QuantiseImage(benchmark::State& state)
{
    const QImage& source = photograph();
    for (auto _ : state) {
        QImage image = source.copy();
        quantiseImage(image, 2, 256);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * source.width() * source.height());
}

#if HAVE_LIBIMAGEQUANT
void BM_LibImageQuant(benchmark::State& state)
{
    const QImage rgba = photograph().convertToFormat(QImage::Format_RGBA8888);
    std::vector<unsigned char> out(std::size_t(rgba.width()) * std::size_t(rgba.height()));
    for (auto _ : state) {
        liq_attr* attr = liq_attr_create();
        liq_set_max_colors(attr, 256);
        liq_image* image = liq_image_create_rgba(attr, rgba.constBits(), rgba.width(), rgba.height(), 0);
        liq_result* result = nullptr;
        if (liq_image_quantize(image, attr, &result) == LIQ_OK) {
            liq_set_dithering_level(result, 0);
            liq_write_remapped_image(result, image, out.data(), out.size());
            liq_result_destroy(result);
        }
        liq_image_destroy(image);
        liq_attr_destroy(attr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rgba.width() * rgba.height());
}
BENCHMARK(BM_LibImageQuant)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace

BENCHMARK(BM_QuantiseImage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PanoramaAddPoints)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PanoramaOneCellPerPoint)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BubbleWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWriteOfTheSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
