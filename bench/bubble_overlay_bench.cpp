// One model-overlay frame of a 1024 x 768 bubble view over a 8000 x 3400
// panorama with ranges, 10,000 objects of the model drawn over it (each a
// box from a shared display list, as objects call their facet lists): the
// whole frame, and the same frame without the depth pass (panorama colours
// only, the model over everything). Needs an X display (xvfb-run).

#include "modeller/bubble/BubbleThreeD.h"
#include "modeller/bubble/BubbleViewer.h"

#include "scan/bubbles/BubbleStore.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// The pixel buffer, the view and the corner query all use this one size.
constexpr int frameWidth = 1024, frameHeight = 768;
constexpr int objectCount = 10000;

// Holds everything both benchmarks draw with. Members are destroyed in reverse order, so the
// overlay goes before the view it points at, the view before its store, and the GL buffer last;
// keep that order when adding members.
struct Scene {
    testsupport::GlxPixelBuffer gl;
    std::unique_ptr<BubbleStore> store;
    std::unique_ptr<PlastorBubbleView> view;
    std::unique_ptr<BubbleThreeD> overlay;
    std::vector<float> places;
    GLuint box = 0;
    // Set only at the end of the constructor. Each early return leaves it false, and the
    // benchmarks then skip instead of drawing.
    bool ready = false;

    Scene()
    {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_overlay_bench"), nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        // Opened before any GL call below, since making and compiling the display list needs a
        // current context.
        if (!gl.open(frameWidth, frameHeight, {.doubleBuffered = true, .depthBits = 24})) return;

        store = std::make_unique<BubbleStore>();
        store->setRangeSubsample(4);
        store->setCentreOffset(0);
        store->setRangeUnit(1.0f);
        const int w = 8000, h = 3400;
        if (!store->open("", w, h)) return;
        store->setAngles(0, 360, 0, 153);
        uint8_t* picture = store->intensityArray();
        // Pixel values run from 1 to 239 and are never 0: the remainder is at most 238.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) picture[std::size_t(r) * w + c] = uint8_t(1 + (c / 7 + r / 5) % 239);
        // One range for every fourth column and row, matching the subsample of 4 set above. Values
        // lie between 2000 and 21999, so they fit in 16 bits.
        for (int r = 0; r < h; r += 4)
            for (int c = 0; c < w; c += 4) store->setRange(c, r, uint16_t(2000 + (c * 7 + r * 3) % 20000));

        view = std::make_unique<PlastorBubbleView>(nullptr, nullptr, store.get());
        view->setViewMode(0);
        view->setViewSize(frameWidth, frameHeight);
        view->setFullResolutionPending();
        view->markSampleMapStale();
        view->renderImage();
        overlay = std::make_unique<BubbleThreeD>(view.get(), nullptr);
        Vector centre, p0, p1, p2, p3;
        if (!view->getCurrentCorners(centre, p0, p1, p2, p3, frameWidth, frameHeight)) return;
        const double n = std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z);
        // The view direction scaled to length 1, so that the distances drawn below count along it.
        const Vector axis(centre.x / n, centre.y / n, centre.z / n);

        box = glGenLists(1);
        // GL_COMPILE records the box without drawing it. The frames then replay it once per
        // object.
        glNewList(box, GL_COMPILE);
        glBegin(GL_QUADS);
        // Half the edge: each box is 0.1 across and centred on its own origin.
        const float s = 0.05f;
        const float faces[6][4][3] = {
            {{-s, -s, s}, {s, -s, s}, {s, s, s}, {-s, s, s}}, {{-s, -s, -s}, {-s, s, -s}, {s, s, -s}, {s, -s, -s}}, {{-s, s, -s}, {-s, s, s}, {s, s, s}, {s, s, -s}}, {{-s, -s, -s}, {s, -s, -s}, {s, -s, s}, {-s, -s, s}}, {{s, -s, -s}, {s, s, -s}, {s, s, s}, {s, -s, s}}, {{-s, -s, -s}, {-s, -s, s}, {-s, s, s}, {-s, s, -s}}};
        for (const auto& face : faces)
            for (const auto& v : face) glVertex3fv(v);
        glEnd();
        glEndList();

        // Objects spread over the view, 2 to 25 m out.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> across(-0.4, 0.4), out(2.0, 25.0);
        const Vector up(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z), side(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
        // Each place is d * (axis + a * side + b * up). Scaling the whole sum by d lets a and b
        // alone set the direction, so far objects spread over the view as near ones do: with a =
        // 0.4, b = 0 and d = 10 it is 10 * axis + 4 * side.
        for (int i = 0; i < objectCount; ++i) {
            const double a = across(random), b = across(random), d = out(random);
            places.push_back(float(d * (axis.x + a * side.x + b * up.x)));
            places.push_back(float(d * (axis.y + a * side.y + b * up.y)));
            places.push_back(float(d * (axis.z + a * side.z + b * up.z)));
        }
        // The drawer keeps a pointer to this Scene, which must therefore stay where it is; scene()
        // holds it as a static.
        overlay->setModelDrawer([this] {
            glDisable(GL_LIGHTING);
            glColor3d(1, 0, 0);
            for (std::size_t i = 0; i < places.size(); i += 3) {
                // Saving and restoring the matrix keeps each box at its own place; otherwise the
                // translations would add up from object to object.
                glPushMatrix();
                glTranslatef(places[i], places[i + 1], places[i + 2]);
                glCallList(box);
                glPopMatrix();
            }
        });
        ready = true;
    }
};

// Built on the first call, which frame() makes before its timed loop, and then shared by both
// benchmarks.
Scene& scene()
{
    static Scene s;
    return s;
}

void frame(benchmark::State& state, bool depthPass)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no X display or GLX pixel buffer");
        return;
    }
    // Set on every run because the overlay is shared; the other benchmark may have left the
    // opposite setting.
    s.overlay->setDepthPassEnabled(depthPass);
    for (auto _ : state) {
        s.overlay->render();
        // Waits until the drawing is done. Without it the loop could time only the queueing of
        // commands.
        glFinish();
    }
    state.counters["objects"] = objectCount;
}

void BM_OverlayFrame(benchmark::State& state) { frame(state, true); }
void BM_OverlayFrameWithoutDepthPass(benchmark::State& state) { frame(state, false); }

}  // namespace

BENCHMARK(BM_OverlayFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OverlayFrameWithoutDepthPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
