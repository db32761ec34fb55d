// The model window's redraw and pick over a point grid of 10 M, 20 M and
// 50 M points in a 1000 x 1000 view: a full redraw read back as the
// widget's picture, and a screen pick at the centre; beside them the
// renderer's floor, the same points drawn from one vertex buffer as GL
// points (and read back, or with the one depth value under the pick read),
// in the window's projection and model view, at the window's point size and
// at size 1. Run under Xvfb (Mesa) for the
// GL context. The output says which anchor ran.

#include "ModelWindowBench.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using namespace modelwindowbench;
using Clock = std::chrono::steady_clock;

// Seconds of processor time of the calling thread: with LP_NUM_THREADS=0
// Mesa's llvmpipe renders on the thread that draws, so this leaves out the
// time a loaded machine keeps the benchmark waiting.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A best wall time and a best processor time.
struct Best {
    double wall = 1e30, cpu = 1e30;
    Clock::time_point start;
    double cpuStart = 0.0;
    void begin()
    {
        start = Clock::now();
        cpuStart = threadSeconds();
    }
    void end()
    {
        cpu = std::min(cpu, threadSeconds() - cpuStart);
        wall = std::min(wall, std::chrono::duration<double>(Clock::now() - start).count());
    }
};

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
std::map<std::tuple<long long, int, int>, Best>& seconds()
{
    static std::map<std::tuple<long long, int, int>, Best> s;
    return s;
}

// The projection and model view the window drew each grid with, by points:
// the floor draws the same picture.
struct ViewMatrices {
    double projection[16], modelview[16];
};
std::map<long long, ViewMatrices>& windowMatrices()
{
    static std::map<long long, ViewMatrices> m;
    return m;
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
    if (!showView(scene)) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    // The first picture puts the points where the window keeps them.
    auto start = Clock::now();
    scene.view->grabFramebuffer();
    state.counters["first_ms"] = std::chrono::duration<double>(Clock::now() - start).count() * 1e3;
    ViewMatrices& matrices = windowMatrices()[(long long)width * height];
    std::copy(scene.view->getProjectionMatrix(), scene.view->getProjectionMatrix() + 16, matrices.projection);
    std::copy(scene.view->getModelviewMatrix(), scene.view->getModelviewMatrix() + 16, matrices.modelview);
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
    Best redraw, pick;
    for (auto _ : state) {
        scene.view->redraw();
        redraw.begin();
        const QImage picture = scene.view->grabFramebuffer();
        redraw.end();
        benchmark::DoNotOptimize(picture.constBits());
        pick.begin();
        const Vector hit = scene.view->screenPick(viewSize / 2, viewSize / 2, 0);
        pick.end();
        benchmark::DoNotOptimize(hit);
    }
    const long long points = (long long)width * height;
    seconds()[{points, 0, windowPointSize()}] = redraw;
    seconds()[{points, 1, windowPointSize()}] = pick;
    state.counters["redraw_ms"] = redraw.wall * 1e3;
    state.counters["redraw_cpu_ms"] = redraw.cpu * 1e3;
    state.counters["pick_ms"] = pick.wall * 1e3;
}

// The floor: the same points from a vertex buffer, the picture read back;
// and the same draw with only the depth under the pick read.
void BM_VertexBufferFloor(benchmark::State& state)
{
    app("model_redraw_bench");
    const int width = int(state.range(0)), height = int(state.range(1)), pointSize = int(state.range(2));
    Best draw, pick;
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
        // The window's own view of the grid when it ran, else one like it.
        const auto matrices = windowMatrices().find((long long)width * height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (matrices != windowMatrices().end())
            glLoadMatrixd(matrices->second.projection);
        else
            glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (matrices != windowMatrices().end())
            glLoadMatrixd(matrices->second.modelview);
        else
            glTranslated(0, 0, -13.8);
        state.counters["window_view"] = matrices != windowMatrices().end() ? 1 : 0;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glPointSize(GLfloat(pointSize));
        std::vector<unsigned char> pixels(std::size_t(viewSize) * viewSize * 4);
        for (auto _ : state) {
            draw.begin();
            floor.draw();
            glReadPixels(0, 0, viewSize, viewSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            draw.end();
            pick.begin();
            floor.draw();
            float depth = 0.0f;
            glReadPixels(viewSize / 2, viewSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            pick.end();
            benchmark::DoNotOptimize(depth);
        }
    }
    const long long count = (long long)width * height;
    seconds()[{count, 2, pointSize}] = draw;
    seconds()[{count, 3, pointSize}] = pick;
    state.counters["draw_ms"] = draw.wall * 1e3;
    state.counters["draw_cpu_ms"] = draw.cpu * 1e3;
    state.counters["pick_ms"] = pick.wall * 1e3;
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

// Our time over the floor's, wall and processor, against the floor at the
// window's point size and at size 1.
void printRatios()
{
    std::printf("\n%-10s %-7s %9s %9s %6s %9s %9s %6s %7s %7s\n", "points", "work", "ours ms", "floor ms", "ratio",
                "ours cpu", "floor cpu", "ratio", "size-1", "cpu");
    for (const auto& [key, ours] : seconds()) {
        const auto& [points, work, size] = key;
        if (work > 1)
            continue;
        const auto floor = seconds().find({points, work + 2, size});
        const auto small = seconds().find({points, work + 2, 1});
        if (floor == seconds().end())
            continue;
        const Best& f = floor->second;
        std::printf("%-10lld %-7s %9.1f %9.1f %6.2f %9.1f %9.1f %6.2f", points, work == 0 ? "redraw" : "pick",
                    ours.wall * 1e3, f.wall * 1e3, ours.wall / f.wall, ours.cpu * 1e3, f.cpu * 1e3, ours.cpu / f.cpu);
        if (small != seconds().end())
            std::printf(" %7.2f %7.2f", ours.wall / small->second.wall, ours.cpu / small->second.cpu);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::printf("anchor: a plain vertex-buffer draw of the same points in the same GL (read back, or one depth "
                "value for the pick), in the window's view, at the window's point size (%d) and at size 1\n",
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
