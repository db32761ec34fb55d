// The model window's redraw and pick over a point grid of 1 M and 5 M
// points in a 1000 x 1000 view: a full redraw read back as the widget's
// picture, and a screen pick at the centre; beside them the renderer's
// floor, the same points drawn once from a vertex buffer as GL points (and
// read back, or with the one depth value under the pick read). Run under
// Xvfb (Mesa) for the GL context. The output says which anchor ran.

#include "modeller/model/ImageNode.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/XYZImage.h"

#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int viewSize = 1000;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "model_redraw_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

int quietMessage(const char*, int) { return 1; }

// Point i of a width x height grid on the plane z = 0 over a square of side 10.
void gridPoint(std::size_t i, int width, int height, float* q)
{
    const std::size_t c = i % std::size_t(width), r = i / std::size_t(width);
    q[0] = 10.0f * float(c) / float(width) - 5.0f;
    q[1] = 10.0f * float(r) / float(height) - 5.0f;
    q[2] = 0.0f;
}

using Clock = std::chrono::steady_clock;

// Best seconds by (points, work): 0 redraw, 1 pick, 2 floor draw, 3 floor pick.
std::map<std::pair<long long, int>, double>& seconds()
{
    static std::map<std::pair<long long, int>, double> s;
    return s;
}

struct Scene {
    threeDrawMulti_c window{true};
    std::unique_ptr<OglClass> view;
    Scene(int width, int height)
    {
        view = std::make_unique<OglClass>(&window);
        view->resize(viewSize, viewSize);
        window.setOglClass(view.get());
        window.setPerspective(true);
        window.setEyePosition(0, 0, 13.8);
        window.setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
        window.setHistoryLevel(1);
        auto* viewpoint = new RotVkNode(&window, window.getRootNode(), "V");
        auto grid = std::make_unique<XYZImage>();
        if (!grid->allocateGrid(width, height, false, false, true))
            return;
        grid->setName("bench.XYZim");
        float* p = grid->getPointArray();
        for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i)
            gridPoint(i, width, height, p + 3 * i);
        auto* node = new ImageNode(&window, viewpoint, "ImageNode");
        node->adoptImage(grid.release());
        view->show();
    }
    ~Scene() { window.setOglClass(nullptr); }
};

void BM_ModelWindowRedrawAndPick(benchmark::State& state)
{
    app();
    setMessageBoxEntry(quietMessage);
    const int width = int(state.range(0)), height = int(state.range(1));
    Scene scene(width, height);
    if (!scene.view->isValid()) {
        scene.view->grabFramebuffer();
        if (!scene.view->isValid()) {
            state.SkipWithError("no GL context (run under xvfb-run)");
            return;
        }
    }
    scene.view->grabFramebuffer();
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
        auto start = Clock::now();
        const QImage picture = scene.view->grabFramebuffer();
        redraw = std::min(redraw, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(picture.constBits());
        start = Clock::now();
        const Vector hit = scene.view->screenPick(viewSize / 2, viewSize / 2, 0);
        pick = std::min(pick, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(hit);
    }
    const long long points = (long long)width * height;
    seconds()[{points, 0}] = redraw;
    seconds()[{points, 1}] = pick;
    state.counters["redraw_ms"] = redraw * 1e3;
    state.counters["pick_ms"] = pick * 1e3;
}
BENCHMARK(BM_ModelWindowRedrawAndPick)->Args({1000, 1000})->Args({5000, 1000})->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same points from a vertex buffer, the picture read back;
// and the same draw with only the depth under the pick read.
void BM_VertexBufferFloor(benchmark::State& state)
{
    app();
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::size_t count = std::size_t(width) * std::size_t(height);
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    double draw = 1e30, pick = 1e30;
    {
        QOpenGLFramebufferObject target(viewSize, viewSize, QOpenGLFramebufferObject::Depth);
        target.bind();
        std::vector<float> points(3 * count);
        for (std::size_t i = 0; i < count; ++i)
            gridPoint(i, width, height, &points[3 * i]);
        QOpenGLBuffer buffer(QOpenGLBuffer::VertexBuffer);
        buffer.create();
        buffer.bind();
        buffer.allocate(points.data(), int(points.size() * sizeof(float)));
        glViewport(0, 0, viewSize, viewSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(0, 0, -13.8);
        glEnable(GL_DEPTH_TEST);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        std::vector<unsigned char> pixels(std::size_t(viewSize) * viewSize * 4);
        for (auto _ : state) {
            auto start = Clock::now();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDrawArrays(GL_POINTS, 0, GLsizei(count));
            glReadPixels(0, 0, viewSize, viewSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            draw = std::min(draw, std::chrono::duration<double>(Clock::now() - start).count());
            start = Clock::now();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDrawArrays(GL_POINTS, 0, GLsizei(count));
            float depth = 0.0f;
            glReadPixels(viewSize / 2, viewSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            pick = std::min(pick, std::chrono::duration<double>(Clock::now() - start).count());
            benchmark::DoNotOptimize(depth);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        buffer.release();
        buffer.destroy();
        target.release();
    }
    context.doneCurrent();
    seconds()[{(long long)count, 2}] = draw;
    seconds()[{(long long)count, 3}] = pick;
    state.counters["draw_ms"] = draw * 1e3;
    state.counters["pick_ms"] = pick * 1e3;
}
BENCHMARK(BM_VertexBufferFloor)->Args({1000, 1000})->Args({5000, 1000})->Unit(benchmark::kMillisecond)->Iterations(3);

void printRatios()
{
    std::printf("\n%-10s %-7s %10s %10s %7s\n", "points", "work", "ours ms", "floor ms", "ratio");
    for (const auto& [key, ours] : seconds()) {
        if (key.second > 1)
            continue;
        const auto floor = seconds().find({key.first, key.second + 2});
        if (floor == seconds().end())
            continue;
        std::printf("%-10lld %-7s %10.2f %10.2f %7.2f\n", key.first, key.second == 0 ? "redraw" : "pick", ours * 1e3,
                    floor->second * 1e3, ours / floor->second);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::printf("anchor: a plain vertex-buffer draw of the same points in the same GL (read back, or one depth "
                "value for the pick)\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
