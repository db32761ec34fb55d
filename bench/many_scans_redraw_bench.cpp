// The model window's redraw with many loaded scans: N scans of 400 x 200
// pixels, each drawn from its overview grid (every pixel, 80,000 points), in
// a 1000 x 1000 view, the picture read back. The counter per_scan_ms is the
// frame's time over the scans; the figures at 1 and at 100 scans give the
// cost each added scan brings. Run under Xvfb (Mesa) for the GL context;
// the scans' draw writes its trace to standard output (send it elsewhere).

#include "ModelWindowBench.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using namespace modelwindowbench;
using Clock = std::chrono::steady_clock;

constexpr int scanWidth = 400, scanHeight = 200;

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
        scene.adopt(scan.release());
    }
    scene.window.setEyePosition(0, 0, 0);
    scene.window.setViewpoint(Vector(1, 0, 0), Vector(0, 0, 1));
    if (!showView(scene)) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    scene.view->grabFramebuffer();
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

}  // namespace

BENCHMARK_MAIN();
