// The bubble view's frames and the making of a bubble from a scan.
//
// Frames: a 1024 x 768 bubble view into a 8000 x 3400 panorama. "coarse"
// and "full" rebuild the sample map (every fourth direction interpolated,
// or every direction) and walk it; "redraw" only walks the map. Beside them
// OpenCV's remap (nearest) over the same sample map, as the anchor of the
// walk. Creation: a bubble built from a 4000 x 1700 scan, in memory and as
// a file, beside a plain write of the same number of bytes.

#include "modeller/bubble/BubbleViewer.h"

#include "scan/bubbles/BubbleFromScan.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/tests/ScanImageFixtures.h"

#include "core/NativePath.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#ifdef BUBBLE_BENCH_WITH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int panoramaWidth = 8000, panoramaHeight = 3400;
constexpr int frameWidth = 1024, frameHeight = 768;

// Makes the application once, if none exists yet. The offscreen platform is set first because the
// constructor reads it, and argc and argv are static because Qt keeps references to them.
void application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_bench"), nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// Built on first use and shared by the frame benchmarks; being static, it outlives the views that
// point at it. The store is opened before its pixels are written, and the fixed seed gives every
// run the same 27.2 million values, each from 0 to 239.
BubbleStore& panorama()
{
    static std::unique_ptr<BubbleStore> store = [] {
        auto s = std::make_unique<BubbleStore>();
        s->setRangeSubsample(4);
        s->setCentreOffset(0);
        s->open("", panoramaWidth, panoramaHeight);
        s->setAngles(0, 180, 0, 150);
        std::mt19937 random(7);
        uint8_t* p = s->intensityArray();
        for (std::size_t i = 0; i < std::size_t(panoramaWidth) * panoramaHeight; ++i) p[i] = uint8_t(random() % 240);
        return s;
    }();
    return *store;
}

// A fresh view for each benchmark, so no sample map or pending flag carries over from another. It
// looks at column 8000 / 4 + 300 = 2300, row 1700.
std::unique_ptr<TvBubbleView> frameView()
{
    application();
    auto view = std::make_unique<TvBubbleView>(nullptr, nullptr, &panorama());
    view->setViewMode(0);
    view->setViewSize(frameWidth, frameHeight);
    view->setCentre(panoramaWidth / 4 + 300, panoramaHeight / 2);
    return view;
}

void BM_BubbleFrameCoarse(benchmark::State& state)
{
    auto view = frameView();
    for (auto _ : state) {
        // Marked stale on every pass; otherwise later frames would only walk the map already
        // built, which is what the redraw benchmark measures.
        view->markSampleMapStale();
        view->renderImage();
        benchmark::DoNotOptimize(view->getImage().constBits());
    }
    state.SetItemsProcessed(state.iterations() * frameWidth * frameHeight);
}
BENCHMARK(BM_BubbleFrameCoarse)->Unit(benchmark::kMillisecond);

void BM_BubbleFrameFull(benchmark::State& state)
{
    auto view = frameView();
    for (auto _ : state) {
        view->markSampleMapStale();
        // This request is the only difference from the coarse benchmark. It is made again for
        // every frame, along with the stale mark.
        view->setFullResolutionPending();
        view->renderImage();
        benchmark::DoNotOptimize(view->getImage().constBits());
    }
    state.SetItemsProcessed(state.iterations() * frameWidth * frameHeight);
}
BENCHMARK(BM_BubbleFrameFull)->Unit(benchmark::kMillisecond);

void BM_BubbleRedraw(benchmark::State& state)
{
    auto view = frameView();
    // One full frame before the loop builds the map outside the timing. Nothing in the loop marks
    // it stale, so each pass only walks it.
    view->setFullResolutionPending();
    view->renderImage();
    for (auto _ : state) {
        view->renderImage();
        benchmark::DoNotOptimize(view->getImage().constBits());
    }
    state.SetItemsProcessed(state.iterations() * frameWidth * frameHeight);
}
BENCHMARK(BM_BubbleRedraw)->Unit(benchmark::kMillisecond);

#ifdef BUBBLE_BENCH_WITH_OPENCV
// The same sample map as remap's map (column, row pairs), nearest samples of
// the 8-bit panorama, then the palette as a look-up table, as the view does.
void BM_OpenCvRemapOfTheSampleMap(benchmark::State& state)
{
    auto view = frameView();
    view->setFullResolutionPending();
    view->renderImage();
    // Two signed 16-bit values a pixel hold whole source positions; the 8000 x 3400 panorama fits
    // well within their range.
    cv::Mat map(frameHeight, frameWidth, CV_16SC2);
    const auto& columns = view->sampleMapColumns();
    const auto& rows = view->sampleMapRows();
    // Shifts the map's columns by the distance of the view's centre from a quarter of the
    // panorama's width: for a centre at 2300, dx is 2300 - 2000 = 300.
    const int dx = view->getCentreColumn() - (panoramaWidth / 4), dy = 0;
    for (int j = 0; j < frameHeight; ++j)
        for (int i = 0; i < frameWidth; ++i) {
            // The map is stored row by row: column 5 of row 2 is entry 2 * 1024 + 5 = 2053.
            const std::size_t k = std::size_t(j) * frameWidth + std::size_t(i);
            map.at<cv::Vec2s>(j, i) = cv::Vec2s(short(columns[k] + dx), short(rows[k] + dy));
        }
    // Wraps the panorama's pixels without copying them. The cast is needed because the constructor
    // takes a writable pointer; remap only reads its source.
    const cv::Mat source(panoramaHeight, panoramaWidth, CV_8UC1, const_cast<uint8_t*>(panorama().pixels()));
    cv::Mat sampled(frameHeight, frameWidth, CV_8UC1), coloured;
    cv::Mat palette(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) {
        // Forces the top byte to full opacity, so 0x00123456 becomes 0xFF123456. On a
        // little-endian machine that byte lands in the fourth channel of the entry.
        const uint32_t c = view->paletteColour(i) | 0xFF000000u;
        std::memcpy(palette.ptr(0, i), &c, 4);
    }
    for (auto _ : state) {
        // Positions outside the panorama take the nearest edge pixel instead of a fill colour.
        cv::remap(source, sampled, map, cv::Mat(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
        cv::Mat four;
        // A four-channel table is applied channel by channel, so the grey value is first copied
        // into blue, green and red. The conversion sets alpha to 255, and palette entry 255 has an
        // opaque alpha too.
        cv::cvtColor(sampled, four, cv::COLOR_GRAY2BGRA);
        cv::LUT(four, palette.reshape(4, 1), coloured);
        benchmark::DoNotOptimize(coloured.data);
    }
    state.SetItemsProcessed(state.iterations() * frameWidth * frameHeight);
}
BENCHMARK(BM_OpenCvRemapOfTheSampleMap)->Unit(benchmark::kMillisecond);

// Times the sampling without the palette step, so the gap to the benchmark above is the cost of
// colouring. The map is used without the column shift.
void BM_OpenCvRemapAlone(benchmark::State& state)
{
    auto view = frameView();
    view->setFullResolutionPending();
    view->renderImage();
    cv::Mat map(frameHeight, frameWidth, CV_16SC2);
    const auto& columns = view->sampleMapColumns();
    const auto& rows = view->sampleMapRows();
    for (int j = 0; j < frameHeight; ++j)
        for (int i = 0; i < frameWidth; ++i) {
            const std::size_t k = std::size_t(j) * frameWidth + std::size_t(i);
            map.at<cv::Vec2s>(j, i) = cv::Vec2s(columns[k], rows[k]);
        }
    const cv::Mat source(panoramaHeight, panoramaWidth, CV_8UC1, const_cast<uint8_t*>(panorama().pixels()));
    cv::Mat sampled(frameHeight, frameWidth, CV_8UC1);
    for (auto _ : state) {
        cv::remap(source, sampled, map, cv::Mat(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(sampled.data);
    }
    state.SetItemsProcessed(state.iterations() * frameWidth * frameHeight);
}
BENCHMARK(BM_OpenCvRemapAlone)->Unit(benchmark::kMillisecond);
#endif

// ---- creation

class HalfTurnScan : public WZCImage {
public:
    void getAzimuthRange(bool, double& start, double& end, int& startLine, int& stopLine, int& endLine) override
    {
        start = 0.0;
        end = 3.14159265358979;
        startLine = 0;
        stopLine = endLine = getSizeX() / 2;
    }
};

// Made once and shared by both creation benchmarks, which call it before their loops, so neither
// times the making of the scan.
HalfTurnScan& scan()
{
    static std::unique_ptr<HalfTurnScan> s = [] {
        auto made = std::make_unique<HalfTurnScan>();
        makeScan(*made, 4000, 1700);
        made->buildDisplayLookupTable();
        return made;
    }();
    return *s;
}

void BM_BubbleCreationInMemory(benchmark::State& state)
{
    HalfTurnScan& s = scan();
    for (auto _ : state) {
        // The store is released at the end of each pass, so freeing it is timed along with the
        // creation.
        auto store = createBubbleFromScan(&s, "", nullptr, 1, false, false);
        benchmark::DoNotOptimize(store->pixels());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(4000) * 1700);
}
BENCHMARK(BM_BubbleCreationInMemory)->Unit(benchmark::kMillisecond);

void BM_BubbleCreationAsFile(benchmark::State& state)
{
    HalfTurnScan& s = scan();
    // Removes the folder and whatever is left in it when the benchmark returns.
    QTemporaryDir dir;
    const std::string name = suitePath(dir.path().toStdString() + "/bench.wzc");
    for (auto _ : state) {
        auto store = createBubbleFromScan(&s, name, nullptr, 1, false, false);
        benchmark::DoNotOptimize(store->pixels());
        // Releases the store while the clock still runs, so closing it counts as part of the
        // creation, and before its file is removed.
        store.reset();
        state.PauseTiming();
        // The call is given bench.wzc, but the file to clear is bench.int beside it. Removing it
        // makes every pass start without one, and the pause keeps the removal out of the time.
        std::remove((dir.path().toStdString() + "/bench.int").c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(4000) * 1700);
}
BENCHMARK(BM_BubbleCreationAsFile)->Unit(benchmark::kMillisecond);

// The floor of creation as a file: the same bytes written plainly.
void BM_PlainWriteOfTheSameBytes(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/plain.int";
    // 8192 + 6,800,000 + 850,000 = 7,658,192 bytes. The last term is two bytes for every fourth
    // column and row of the 4000 x 1700 picture.
    const std::size_t bytes = 8192 + std::size_t(4000) * 1700 + std::size_t(1000) * 425 * 2;
    std::vector<uint8_t> data(bytes, 7);
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        // Hands the stdio buffer to the system, so that the fsync after it covers all the bytes.
        // Without the sync the time could be little more than a copy into the page cache.
        std::fflush(f);
        ::fsync(fileno(f));
        std::fclose(f);
        state.PauseTiming();
        std::remove(file.c_str());
        state.ResumeTiming();
    }
    // Counts the 6,800,000 picture bytes, as the creation benchmarks do, so that the three rates
    // share one base.
    state.SetBytesProcessed(state.iterations() * int64_t(4000) * 1700);
}
BENCHMARK(BM_PlainWriteOfTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
