// Plane edits and cloud clipping on models of working size: a corner of a
// slab with 50 holes moved back and forth (each edit rebuilds the slab and
// cuts every hole again), and a cloud over half of two 10000 x 4400 scan
// grids clipped and retrieved, beside the floor of a plain walk that clears
// and sets the same deletion bits.

#include "kernel/History.h"
#include "kernel/Startup.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/entities/Cloud.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/images/XYZImage.h"
#include "scan/masks/SubMask.h"
#include "scan/regions/BoundaryPoint.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Stops the modeller before starting it, so a repeated call begins from a fresh one. The library
// may enter a benchmark function several times while it looks for an iteration count, and
// BM_PlaneEditOnSlabWithHoles calls this on each entry.
void startKernel()
{
    registerSolidClasses();
    api_stop_modeller();
    api_start_modeller(0);
    api_set_int_option("show_warning_msg", 0);
}

// Corners run counter-clockwise seen from +z, starting at (x0, y0), for x0 < x1 and y0 < y1. The
// slab's outline and its holes both come from here, so they share one winding.
std::vector<BoundaryPoint> rectangle(double x0, double y0, double x1, double y1)
{
    return {{{x0, y0, 0}, 0}, {{x1, y0, 0}, 0}, {{x1, y1, 0}, 0}, {{x0, y1, 0}, 0}};
}

void BM_PlaneEditOnSlabWithHoles(benchmark::State& state)
{
    startKernel();
    auto window = std::make_unique<threeDrawMulti_c>(true);
    auto* node = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
    std::vector<BoundaryPoint> outline = rectangle(0, 0, 26, 6);
    BODY* body = makePlaneSlab(outline.data(), 4, 0.1);
    const int holes = static_cast<int>(state.range(0));
    for (int i = 0; i < holes; ++i) {
        // Two rows of 25: i = 0 to 24 at y = 1, the rest at y = 4, with x from 0.5 to 24.5. The 50
        // holes fill both rows inside the 26 x 6 outline. A larger count would repeat places, as i
        // = 50 lands on i = 25's.
        const double x = 0.5 + (i % 25), y = i < 25 ? 1.0 : 4.0;
        std::vector<BoundaryPoint> h = rectangle(x, y, x + 0.3, y + 0.3);
        api_cut_plane_hole(h.data(), 4, 0.1, body);
    }
    auto* plane = new PlaneObject(body, node, ArPLANE);
    node->getObjectList().addTail(plane);
    // Tells which way the corner goes next. Each edit's starting point has to be where the last
    // one left the corner, so this flips after every edit: (26, 6) to (26.5, 6.5), then back. Both
    // places lie outside all the holes.
    bool out = true;
    for (auto _ : state) {
        const BoundaryPoint from(out ? Vector(26, 6, 0) : Vector(26.5, 6.5, 0), 0);
        const BoundaryPoint to(out ? Vector(26.5, 6.5, 0) : Vector(26, 6, 0), 0);
        if (plane->moveVertex(to, &from) != 1)
            state.SkipWithError("edit refused");
        out = !out;
    }
    state.SetItemsProcessed(state.iterations());
}

// Only the window is owned here; the other pointers are plain ones that this struct does not
// delete.
struct Scans {
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* view = nullptr;
    std::vector<XYZImage*> grids;
    std::vector<SubMask*> masks;
    Cloud* cloud = nullptr;
};

// Half of one grid is 10000 x 2200 = 22,000,000 pixels, so the two masks cover 44,000,000.
constexpr int kWidth = 10000, kHeight = 4400;

// Built on the first call, ahead of the timed loops, and then shared by both cloud benchmarks.
// Each pass therefore has to end with the deletion bits as the next one expects them.
Scans& scans()
{
    static Scans s = [] {
        startKernel();
        Scans m;
        m.window = std::make_unique<threeDrawMulti_c>(true);
        m.view = new RotVkNode(m.window.get(), m.window->getRootNode(), "ViewNode");
        m.view->setName("V");
        List<SubMask> patches;
        for (int i = 0; i < 2; ++i) {
            auto* grid = new XYZImage;
            // Only grids with points are walked.
            grid->allocateGrid(kWidth, kHeight, false, false, true);
            grid->setName(i ? "b.XYZim" : "a.XYZim");
            auto* node = new ImageNode(m.window.get(), m.view, "ImageNode");
            node->setName(i ? "b.XYZim" : "a.XYZim");
            node->adoptImage(grid);
            // The upper half of the scan.
            auto* mask = new SubMask(0, 0, kWidth, kHeight / 2, kWidth, kHeight);
            mask->setAll();
            mask->attachToGrid(grid);
            patches.addTail(mask);
            m.grids.push_back(grid);
            m.masks.push_back(mask);
        }
        m.cloud = new Cloud(patches, m.view, nullptr, 1, "c1");
        m.cloud->setSelected(true);
        return m;
    }();
    return s;
}

void BM_CloudClipAndRetrieve(benchmark::State& state)
{
    Scans& s = scans();
    // Makes sure the timed work has its full size: one patch per grid and 44,000,000 points. A
    // smaller cloud would give a flattering time.
    if (s.cloud->getSubClouds().count != 2 || s.cloud->getPointCount() != 2 * kWidth * (kHeight / 2)) {
        state.SkipWithError("the cloud lost its patches");
        return;
    }
    for (auto _ : state) {
        // Clipping and retrieving are timed as a pair, so the next pass again has points to clip.
        s.cloud->clipPoints(false);
        s.cloud->retrievePoints();
    }
    // A point counts once per pass although it is both clipped and retrieved. The product starts
    // from the 64-bit iteration count; in 32 bits it would overflow at 49 passes (2,156,000,000).
    state.SetItemsProcessed(state.iterations() * 2 * kWidth * (kHeight / 2));
}

// The floor: the same bits cleared and set again by a plain walk over the
// masks' pixels.
void BM_PlainMaskWalkFloor(benchmark::State& state)
{
    Scans& s = scans();
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t g = 0; g < s.grids.size(); ++g) {
                XYZImage* grid = s.grids[g];
                const SubMask* mask = s.masks[g];
                for (int r = 0; r < kHeight / 2; ++r)
                    for (int c = 0; c < kWidth; ++c)
                        if (mask->testPixel(r, c)) {
                            // Deletion bits are numbered row by row over the full grid width: row
                            // 2, column 5 is bit 20005. The first pass clears them and the second
                            // sets them again.
                            if (pass == 0)
                                grid->clearDeletionBit(r * kWidth + c);
                            else
                                grid->setDeletionBit(r * kWidth + c);
                        }
            }
        // Makes the compiler treat the written bits as read, so it can't drop the stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kWidth * (kHeight / 2));
}

// Benchmarks run in the order registered, so the kernel restarts of the plane edits are over
// before scans() builds its window and grids.
BENCHMARK(BM_PlaneEditOnSlabWithHoles)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMaskWalkFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudClipAndRetrieve)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
