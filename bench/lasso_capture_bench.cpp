// One lasso capture of a 300 x 300-pixel outline in a 1000 x 1000 view: the
// point path over a point grid of 10 M and of 50 M points, and the grid path
// over the display grid of a 10,000 x 5,000 scan; beside them the
// renderer's floor, one vertex-buffer draw of the same points as GL points.
// Run under Xvfb (Mesa) for the GL context of the floor.

#include "modeller/model/ImageNode.h"
#include "modeller/primitives/Cloud.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/tools3d/CloudCapture.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/WZCImage.h"
#include "scan/XYZImage.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int viewSize = 1000;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "lasso_capture_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

int quietMessage(const char*, int) { return 1; }

// A width x height grid of points on the plane z = 0, 1 mm apart... spread
// over a square of side 10 (so a 300-pixel outline holds about 9 % of them).
std::unique_ptr<XYZImage> makeGrid(int width, int height)
{
    auto grid = std::make_unique<XYZImage>();
    if (!grid->allocateGrid(width, height, false, false, true)) return nullptr;
    grid->setName("bench.XYZim");
    float* p = grid->getPointArray();
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            float* q = p + 3 * (static_cast<std::size_t>(r) * width + c);
            q[0] = 10.0f * c / width - 5.0f;
            q[1] = 10.0f * r / height - 5.0f;
            q[2] = 0.0f;
        }
    return grid;
}

// A model window with a 1000 x 1000 view looking down onto the grid.
struct Scene {
    threeDrawMulti_c window{true};
    std::unique_ptr<OglClass> view;
    RotVkNode* viewpoint = nullptr;
    ImageNode* node = nullptr;
    Scene()
    {
        view = std::make_unique<OglClass>(&window);
        view->resize(viewSize, viewSize);
        window.setOglClass(view.get());
        window.setPerspective(true);
        window.setEyePosition(0, 0, 13.8);
        window.setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
        window.setHistoryLevel(1);
        viewpoint = new RotVkNode(&window, window.getRootNode(), "V");
    }
    ~Scene() { window.setOglClass(nullptr); }
    void lasso()
    {
        const double a = viewSize / 2.0 - 150, b = viewSize / 2.0 + 150;
        view->getLassoPoints() = {Vector(a, a, 0), Vector(b, a, 0), Vector(b, b, 0), Vector(a, b, 0)};
    }
    // Takes the last capture's cloud out of the selection (its points would be drawn twice).
    void forget() { window.deselectAllClouds(); }
};

void BM_LassoCapturePointPath(benchmark::State& state)
{
    app();
    setMessageBoxEntry(quietMessage);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Scene scene;
    std::unique_ptr<XYZImage> grid = makeGrid(width, height);
    if (!grid) {
        state.SkipWithError("no memory for the grid");
        return;
    }
    scene.node = new ImageNode(&scene.window, scene.viewpoint, "ImageNode");
    scene.node->adoptImage(grid.release());
    int points = 0;
    for (auto _ : state) {
        scene.lasso();
        scene.window.createCloudFromSelection(1);
        state.PauseTiming();
        if (Cloud* c = scene.window.getSelectedObject()) points = c->getPointCount();
        scene.forget();
        state.ResumeTiming();
    }
    state.counters["captured"] = points;
    state.counters["points"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_LassoCapturePointPath)->Args({5000, 2000})->Args({10000, 5000})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LassoCaptureGridPath(benchmark::State& state)
{
    app();
    setMessageBoxEntry(quietMessage);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Scene scene;
    auto* scan = new WZCImage;
    makeScan(*scan, width, height);
    if (!scan->overviewGrid.allocate(width, height, 0, 0, width, height, 1, 1, scan)) {
        state.SkipWithError("no memory for the display grid");
        delete scan;
        return;
    }
    scan->overviewGrid.fill(nullptr, false);
    scan->setNameAndPath("C:/bench/scan.wzc");
    scene.node = new ImageNode(&scene.window, scene.viewpoint, "ImageNode");
    scene.node->adoptImage(scan);
    // Look at the middle of the grid from its scanner's position.
    const float* mid = scan->overviewGrid.cellPoint(static_cast<std::int64_t>(height / 2) * width + width / 2);
    const Vector towards(mid[0], mid[1], mid[2]);
    scene.window.setEyePosition(0, 0, 0);
    scene.window.setViewpoint(towards, std::fabs(towards.z) < 0.9 * std::sqrt(towards * towards) ? Vector(0, 0, 1)
                                                                                                     : Vector(0, 1, 0));
    int points = 0;
    for (auto _ : state) {
        scene.lasso();
        scene.window.createCloudFromSelection(1);
        state.PauseTiming();
        if (Cloud* c = scene.window.getSelectedObject()) points = c->getPointCount();
        scene.forget();
        state.ResumeTiming();
    }
    state.counters["captured"] = points;
    state.counters["cells"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_LassoCaptureGridPath)->Args({10000, 5000})->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same number of points drawn once from a vertex buffer.
void BM_VertexBufferDrawFloor(benchmark::State& state)
{
    app();
    const std::size_t count = static_cast<std::size_t>(state.range(0)) * static_cast<std::size_t>(state.range(1));
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    {
        QOpenGLFramebufferObject target(viewSize, viewSize, QOpenGLFramebufferObject::Depth);
        target.bind();
        std::vector<float> points(3 * count);
        for (std::size_t i = 0; i < count; ++i) {
            points[3 * i] = static_cast<float>(i % 10000) / 1000.0f - 5.0f;
            points[3 * i + 1] = static_cast<float>(i / 10000 % 10000) / 1000.0f - 5.0f;
            points[3 * i + 2] = 0.0f;
        }
        QOpenGLBuffer buffer(QOpenGLBuffer::VertexBuffer);
        buffer.create();
        buffer.bind();
        buffer.allocate(points.data(), static_cast<int>(points.size() * sizeof(float)));
        points.clear();
        points.shrink_to_fit();
        glViewport(0, 0, viewSize, viewSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-6, 6, -6, 6, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        for (auto _ : state) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(count));
            glFinish();
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        buffer.release();
        buffer.destroy();
        target.release();
    }
    context.doneCurrent();
    state.counters["points"] = static_cast<double>(count);
}
BENCHMARK(BM_VertexBufferDrawFloor)->Args({5000, 2000})->Args({10000, 5000})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
