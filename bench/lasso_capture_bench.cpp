// One lasso capture of a 300 x 300-pixel outline in a 1000 x 1000 view: the
// point path over a point grid of 10 M and of 50 M points, and the grid path
// over the display grid of a 10,000 x 5,000 scan; beside them the
// renderer's floor, one vertex-buffer draw of the same points as GL points.
// Run under Xvfb (Mesa) for the GL context of the floor.

#include "ModelWindowBench.h"

#include "modeller/entities/Cloud.h"
#include "modeller/tools3d/CloudCapture.h"
#include "scan/images/WZCImage.h"
#include "scan/tests/ScanImageFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace modelwindowbench;

// The model window of the capture: a 300 x 300-pixel outline in the middle
// of its view (about 9 % of a grid of makeGrid).
struct LassoScene : Scene {
    void lasso()
    {
        const double a = viewSize / 2.0 - 150, b = viewSize / 2.0 + 150;
        view->getLassoPoints() = {Vector(a, a, 0), Vector(b, a, 0), Vector(b, b, 0), Vector(a, b, 0)};
    }
    // Takes the last capture's cloud out of the selection (its points would be drawn twice).
    void forget() { window.deselectAllClouds(); }
    // Captures, timed, and the captured count, untimed, with the cloud
    // forgotten, at every iteration of the state.
    int captureEach(benchmark::State& state)
    {
        int points = 0;
        for (auto _ : state) {
            lasso();
            window.createCloudFromSelection(1);
            state.PauseTiming();
            if (Cloud* c = window.getSelectedObject()) points = c->getPointCount();
            forget();
            state.ResumeTiming();
        }
        return points;
    }
};

void BM_LassoCapturePointPath(benchmark::State& state)
{
    app("lasso_capture_bench");
    setMessageBoxEntry(quietMessage);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    LassoScene scene;
    std::unique_ptr<XYZImage> grid = makeGrid(width, height);
    if (!grid) {
        state.SkipWithError("no memory for the grid");
        return;
    }
    scene.adopt(grid.release());
    state.counters["captured"] = scene.captureEach(state);
    state.counters["points"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_LassoCapturePointPath)->Args({5000, 2000})->Args({10000, 5000})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LassoCaptureGridPath(benchmark::State& state)
{
    app("lasso_capture_bench");
    setMessageBoxEntry(quietMessage);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    LassoScene scene;
    std::unique_ptr<WZCImage> made = makeDisplayedScan(width, height);
    if (!made) {
        state.SkipWithError("no memory for the display grid");
        return;
    }
    WZCImage* scan = made.release();
    scan->setNameAndPath("C:/bench/scan.wzc");
    scene.adopt(scan);
    // Look at the middle of the grid from its scanner's position.
    const float* mid = scan->overviewGrid.cellPoint(static_cast<std::int64_t>(height / 2) * width + width / 2);
    const Vector towards(mid[0], mid[1], mid[2]);
    scene.window.setEyePosition(0, 0, 0);
    scene.window.setViewpoint(towards, std::fabs(towards.z) < 0.9 * std::sqrt(towards * towards) ? Vector(0, 0, 1)
                                                                                                 : Vector(0, 1, 0));
    state.counters["captured"] = scene.captureEach(state);
    state.counters["cells"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_LassoCaptureGridPath)->Args({10000, 5000})->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same number of points drawn once from a vertex buffer.
void BM_VertexBufferDrawFloor(benchmark::State& state)
{
    app("lasso_capture_bench");
    const std::size_t count = static_cast<std::size_t>(state.range(0)) * static_cast<std::size_t>(state.range(1));
    VertexBufferFloor floor;
    {
        std::vector<float> points(3 * count);
        for (std::size_t i = 0; i < count; ++i) {
            points[3 * i] = static_cast<float>(i % 10000) / 1000.0f - 5.0f;
            points[3 * i + 1] = static_cast<float>(i / 10000 % 10000) / 1000.0f - 5.0f;
            points[3 * i + 2] = 0.0f;
        }
        if (!floor.open(points)) {
            state.SkipWithError("no GL context (run under xvfb-run)");
            return;
        }
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-6, 6, -6, 6, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (auto _ : state) {
        floor.draw();
        glFinish();
    }
    state.counters["points"] = static_cast<double>(count);
}
BENCHMARK(BM_VertexBufferDrawFloor)->Args({5000, 2000})->Args({10000, 5000})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
