// The model window's redraw and pick over a point grid of 10 M, 20 M and
// 50 M points in a 1000 x 1000 view: a full redraw read back as the
// widget's picture, and a screen pick at the centre; beside them the
// renderer's floor, the same points drawn from one vertex buffer as GL
// points (and read back, or with the one depth value under the pick read),
// at the window's point size and at size 1. Run under Xvfb (Mesa) for the
// GL context. The output says which anchor ran.

#include "ModelWindowBench.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using namespace modelwindowbench;
using Clock = std::chrono::steady_clock;

// The point size the model window draws points at.
int windowPointSize()
{
    static const int size = [] {
        const Options3D options;
        return options.pointSize > 0 ? options.pointSize : 1;
    }();
    return size;
}

// Best seconds by (points, work, point size): work 0 redraw, 1 pick, 2
// floor draw, 3 floor pick; the window's own figures under its point size.
std::map<std::tuple<long long, int, int>, double>& seconds()
{
    static std::map<std::tuple<long long, int, int>, double> s;
    return s;
}

void BM_ModelWindowRedrawAndPick(benchmark::State& state)
{
    app("model_redraw_bench");
    setMessageBoxEntry(quietMessage);
    const int width = int(state.range(0)), height = int(state.range(1));
    Scene scene;
    std::unique_ptr<XYZImage> grid = makeGrid(width, height);
    if (!grid) {
        state.SkipWithError("no memory for the grid");
        return;
    }
    scene.adopt(grid.release());
    scene.view->show();
    if (!scene.view->isValid()) {
        scene.view->grabFramebuffer();
        if (!scene.view->isValid()) {
            state.SkipWithError("no GL context (run under xvfb-run)");
            return;
        }
    }
    // The first picture puts the points where the window keeps them.
    auto start = Clock::now();
    scene.view->grabFramebuffer();
    state.counters["first_ms"] = std::chrono::duration<double>(Clock::now() - start).count() * 1e3;
    {
        // The points show: pixels of the picture that differ from its corner.
        const QImage picture = scene.view->grabFramebuffer();
        const QRgb corner = picture.pixel(0, 0);
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                drawn += picture.pixel(x, y) != corner ? 1 : 0;
        state.counters["drawn_pixels"] = drawn;
    }
    double redraw = 1e30, pick = 1e30;
    for (auto _ : state) {
        scene.view->redraw();
        start = Clock::now();
        const QImage picture = scene.view->grabFramebuffer();
        redraw = std::min(redraw, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(picture.constBits());
        start = Clock::now();
        const Vector hit = scene.view->screenPick(viewSize / 2, viewSize / 2, 0);
        pick = std::min(pick, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(hit);
    }
    const long long points = (long long)width * height;
    seconds()[{points, 0, windowPointSize()}] = redraw;
    seconds()[{points, 1, windowPointSize()}] = pick;
    state.counters["redraw_ms"] = redraw * 1e3;
    state.counters["pick_ms"] = pick * 1e3;
}

// The floor: the same points from a vertex buffer, the picture read back;
// and the same draw with only the depth under the pick read.
void BM_VertexBufferFloor(benchmark::State& state)
{
    app("model_redraw_bench");
    const int width = int(state.range(0)), height = int(state.range(1)), pointSize = int(state.range(2));
    double draw = 1e30, pick = 1e30;
    {
        VertexBufferFloor floor;
        {
            std::vector<float> points(3 * std::size_t(width) * std::size_t(height));
            for (std::size_t i = 0; i < points.size() / 3; ++i)
                gridPoint(i, width, height, &points[3 * i]);
            if (!floor.open(points)) {
                state.SkipWithError("no GL context (run under xvfb-run)");
                return;
            }
        }
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(0, 0, -13.8);
        glEnable(GL_DEPTH_TEST);
        glPointSize(GLfloat(pointSize));
        std::vector<unsigned char> pixels(std::size_t(viewSize) * viewSize * 4);
        for (auto _ : state) {
            auto start = Clock::now();
            floor.draw();
            glReadPixels(0, 0, viewSize, viewSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            draw = std::min(draw, std::chrono::duration<double>(Clock::now() - start).count());
            start = Clock::now();
            floor.draw();
            float depth = 0.0f;
            glReadPixels(viewSize / 2, viewSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            pick = std::min(pick, std::chrono::duration<double>(Clock::now() - start).count());
            benchmark::DoNotOptimize(depth);
        }
    }
    const long long count = (long long)width * height;
    seconds()[{count, 2, pointSize}] = draw;
    seconds()[{count, 3, pointSize}] = pick;
    state.counters["draw_ms"] = draw * 1e3;
    state.counters["pick_ms"] = pick * 1e3;
}

void registerAll()
{
    const std::vector<std::vector<std::int64_t>> sizes = {{10000, 1000}, {10000, 2000}, {10000, 5000}};
    auto* ours = benchmark::RegisterBenchmark("BM_ModelWindowRedrawAndPick", BM_ModelWindowRedrawAndPick);
    auto* floor = benchmark::RegisterBenchmark("BM_VertexBufferFloor", BM_VertexBufferFloor);
    for (const auto& s : sizes) {
        ours->Args(s);
        for (const std::int64_t size : {std::int64_t(windowPointSize()), std::int64_t(1)})
            floor->Args({s[0], s[1], size});
    }
    ours->Unit(benchmark::kMillisecond)->Iterations(3);
    floor->Unit(benchmark::kMillisecond)->Iterations(3);
}

void printRatios()
{
    std::printf("\n%-10s %-7s %10s %10s %7s %12s %7s\n", "points", "work", "ours ms", "floor ms", "ratio",
                "size-1 ms", "ratio");
    for (const auto& [key, ours] : seconds()) {
        const auto& [points, work, size] = key;
        if (work > 1)
            continue;
        const auto floor = seconds().find({points, work + 2, size});
        const auto small = seconds().find({points, work + 2, 1});
        if (floor == seconds().end())
            continue;
        std::printf("%-10lld %-7s %10.2f %10.2f %7.2f", points, work == 0 ? "redraw" : "pick", ours * 1e3,
                    floor->second * 1e3, ours / floor->second);
        if (small != seconds().end())
            std::printf(" %12.2f %7.2f", small->second * 1e3, ours / small->second);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::printf("anchor: a plain vertex-buffer draw of the same points in the same GL (read back, or one depth "
                "value for the pick), at the window's point size (%d) and at size 1\n",
                windowPointSize());
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
