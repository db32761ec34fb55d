// The model window's redraw with many loaded scans: N scans (100 unless
// --scans=N says otherwise) of M points each (--points=M, 80,000 unless
// given; a grid about twice as wide as high), each drawn from its overview
// grid of every pixel, in a 1000 x 1000 view, the picture read back. Runs at
// 1 scan and at N, so that per_scan_ms shows the cost each added scan
// brings. Beside it the floor: the same points from one vertex buffer
// uploaded once, drawn in the window's view. The frames a second of both and
// their ratio, measured in the same run, are printed at the end on standard
// error; each is the best of 5 frames (--frames=K for more, to profile). Run under Xvfb (Mesa) for the GL context; the scans' draw writes its
// trace to standard output (send it elsewhere).

#include "ModelWindowBench.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace modelwindowbench;
using Clock = std::chrono::steady_clock;

int scanWidth = 400, scanHeight = 200;

// What the window drew, by number of scans, for the floor to draw the same:
// its projection and model view and every scan's points; and the best frame
// of each, window and floor.
struct Drawn {
    double projection[16], modelview[16];
    std::vector<float> points;
    double windowFrame = 0, floorFrame = 0;
};
std::map<int, Drawn>& drawn()
{
    static std::map<int, Drawn> d;
    return d;
}

void setCounters(benchmark::State& state, double best, int scans)
{
    state.counters["frame_ms"] = best * 1e3;
    state.counters["per_scan_ms"] = best * 1e3 / scans;
    state.counters["fps"] = 1.0 / best;
}

void BM_ManyScansRedraw(benchmark::State& state)
{
    app("many_scans_redraw_bench");
    setMessageBoxEntry(quietMessage);
    const int scans = int(state.range(0));
    Drawn& record = drawn()[scans];
    record.points.clear();
    Scene scene;
    for (int k = 0; k < scans; ++k) {
        std::unique_ptr<WZCImage> scan = makeDisplayedScan(scanWidth, scanHeight);
        if (!scan) {
            state.SkipWithError("no memory for the display grid");
            return;
        }
        scan->setNameAndPath("C:/bench/scan" + std::to_string(k) + ".wzc");
        const CartImage& grid = scan->overviewGrid;
        for (std::int64_t cell = 0; cell < std::int64_t(scanWidth) * scanHeight; ++cell)
            record.points.insert(record.points.end(), grid.cellPoint(cell), grid.cellPoint(cell) + 3);
        scene.adopt(scan.release());
    }
    scene.window.setEyePosition(0, 0, 0);
    scene.window.setViewpoint(Vector(1, 0, 0), Vector(0, 0, 1));
    if (!showView(scene)) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    scene.view->grabFramebuffer();
    std::copy(scene.view->getProjectionMatrix(), scene.view->getProjectionMatrix() + 16, record.projection);
    std::copy(scene.view->getModelviewMatrix(), scene.view->getModelviewMatrix() + 16, record.modelview);
    double best = 1e30;
    for (auto _ : state) {
        scene.view->redraw();
        const auto start = Clock::now();
        const QImage picture = scene.view->grabFramebuffer();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(picture.constBits());
    }
    record.windowFrame = best;
    setCounters(state, best, scans);
}

// The floor: the scans' points kept in one vertex buffer, uploaded once, and
// drawn with one call a frame in the window's view, the picture read back.
void BM_ResidentBufferFloor(benchmark::State& state)
{
    app("many_scans_redraw_bench");
    const int scans = int(state.range(0));
    const auto window = drawn().find(scans);
    if (window == drawn().end() || window->second.points.empty()) {
        state.SkipWithError("the window's benchmark did not run for this number of scans");
        return;
    }
    VertexBufferFloor floor;
    if (!floor.open(window->second.points)) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(window->second.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(window->second.modelview);
    glEnable(GL_DEPTH_TEST);
    std::vector<unsigned char> pixels(std::size_t(viewSize) * viewSize * 4);
    double best = 1e30;
    for (auto _ : state) {
        const auto start = Clock::now();
        floor.draw();
        glReadPixels(0, 0, viewSize, viewSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    window->second.floorFrame = best;
    setCounters(state, best, scans);
}

// The value of --name=value in argv, removed from it; null when absent.
const char* takeOption(int& argc, char** argv, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
            const char* value = argv[i] + length + 1;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            return value;
        }
    return nullptr;
}

void printSummary()
{
    std::fprintf(stderr, "\n%7s %10s %10s %10s %9s %9s %6s\n", "scans", "points", "window ms", "floor ms",
                 "window fps", "floor fps", "ratio");
    for (const auto& [scans, d] : drawn()) {
        if (d.windowFrame <= 0 || d.floorFrame <= 0)
            continue;
        std::fprintf(stderr, "%7d %10lld %10.1f %10.1f %10.1f %9.1f %6.2f\n", scans,
                     static_cast<long long>(d.points.size() / 3), d.windowFrame * 1e3, d.floorFrame * 1e3,
                     1.0 / d.windowFrame, 1.0 / d.floorFrame, d.windowFrame / d.floorFrame);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int scans = 100;
    long long points = std::int64_t(scanWidth) * scanHeight;
    int frames = 5;
    if (const char* value = takeOption(argc, argv, "--scans"))
        scans = std::atoi(value);
    if (const char* value = takeOption(argc, argv, "--points"))
        points = std::atoll(value);
    if (const char* value = takeOption(argc, argv, "--frames"))
        frames = std::atoi(value);
    if (scans < 1 || points < 2 || points > 100000000LL || frames < 1) {
        std::fprintf(stderr, "usage: %s [--scans=N (1 or more)] [--points=M (2 to 100000000 a scan)] "
                             "[--frames=K (1 or more)] [benchmark options]\n",
                     argv[0]);
        return 1;
    }
    scanHeight = std::max(1, int(std::lround(std::sqrt(double(points) / 2.0))));
    scanWidth = int(std::max(1LL, points / scanHeight));
    std::fprintf(stderr, "%d scans of %d x %d points\n", scans, scanWidth, scanHeight);
    for (const int n : {1, scans}) {
        const std::string arg = "/" + std::to_string(n);
        benchmark::RegisterBenchmark(("BM_ManyScansRedraw" + arg).c_str(), BM_ManyScansRedraw)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(frames);
        benchmark::RegisterBenchmark(("BM_ResidentBufferFloor" + arg).c_str(), BM_ResidentBufferFloor)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(frames);
        if (n == scans)
            break;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
