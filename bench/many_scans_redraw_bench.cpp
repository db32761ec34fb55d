// The model window's redraw with many loaded scans: N scans of 400 x 200
// pixels, each drawn from its overview grid (every pixel, 80,000 points), in
// a 1000 x 1000 view, the picture read back. The counter per_scan_ms is the
// frame's time over the scans; the figures at 1 and at 100 scans give the
// cost each added scan brings. Beside it the floor: the same points from one
// vertex buffer uploaded once. Run under Xvfb (Mesa) for the GL context;
// the scans' draw writes its trace to standard output (send it elsewhere).

#include "ModelWindowBench.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using namespace modelwindowbench;
using Clock = std::chrono::steady_clock;

constexpr int scanWidth = 400, scanHeight = 200;

// What the window drew, by number of scans, for the floor to draw the same:
// its projection and model view and every scan's points.
struct Drawn {
    double projection[16], modelview[16];
    std::vector<float> points;
};
std::map<int, Drawn>& drawn()
{
    static std::map<int, Drawn> d;
    return d;
}

void BM_ManyScansRedraw(benchmark::State& state)
{
    app("many_scans_redraw_bench");
    setMessageBoxEntry(quietMessage);
    const int scans = int(state.range(0));
    Scene scene;
    for (int k = 0; k < scans; ++k) {
        std::unique_ptr<WZCImage> scan = makeDisplayedScan(scanWidth, scanHeight);
        if (!scan) {
            state.SkipWithError("no memory for the display grid");
            return;
        }
        scan->setNameAndPath("C:/bench/scan" + std::to_string(k) + ".wzc");
        const CartImage& grid = scan->overviewGrid;
        std::vector<float>& points = drawn()[scans].points;
        for (std::int64_t cell = 0; cell < std::int64_t(scanWidth) * scanHeight; ++cell)
            points.insert(points.end(), grid.cellPoint(cell), grid.cellPoint(cell) + 3);
        scene.adopt(scan.release());
    }
    scene.window.setEyePosition(0, 0, 0);
    scene.window.setViewpoint(Vector(1, 0, 0), Vector(0, 0, 1));
    if (!showView(scene)) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    scene.view->grabFramebuffer();
    std::copy(scene.view->getProjectionMatrix(), scene.view->getProjectionMatrix() + 16, drawn()[scans].projection);
    std::copy(scene.view->getModelviewMatrix(), scene.view->getModelviewMatrix() + 16, drawn()[scans].modelview);
    double best = 1e30;
    for (auto _ : state) {
        scene.view->redraw();
        const auto start = Clock::now();
        const QImage picture = scene.view->grabFramebuffer();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["frame_ms"] = best * 1e3;
    state.counters["per_scan_ms"] = best * 1e3 / scans;
    state.counters["fps"] = 1.0 / best;
}
BENCHMARK(BM_ManyScansRedraw)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: the scans' points kept in one vertex buffer, uploaded once, and
// drawn with one call a frame in the window's view, the picture read back.
void BM_ResidentBufferFloor(benchmark::State& state)
{
    app("many_scans_redraw_bench");
    const int scans = int(state.range(0));
    const auto window = drawn().find(scans);
    if (window == drawn().end()) {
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
    state.counters["frame_ms"] = best * 1e3;
    state.counters["per_scan_ms"] = best * 1e3 / scans;
    state.counters["fps"] = 1.0 / best;
}
BENCHMARK(BM_ResidentBufferFloor)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
