// Time per body of the solid builders: pipes, bends, offset cones, slabs with
// one hole, I-sections, and one slab rebuilt with 50 holes.

#include "modeller/solids/BendBuilder.h"
#include "modeller/solids/ConeBuilders.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/solids/SteelSections.h"

#include "kernel/ApiBracket.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "scan/BoundaryPoint.h"

#include <benchmark/benchmark.h>

#include <numbers>
#include <vector>

namespace {

void startKernel()
{
    static const bool started = [] {
        registerSolidClasses();
        api_start_modeller(0);
        set_logging(FALSE);
        return true;
    }();
    (void)started;
}

template <class Make>
void timeBodies(benchmark::State& state, Make make)
{
    startKernel();
    for (auto _ : state) {
        BODY* body = nullptr;
        make(body);
        benchmark::DoNotOptimize(body);
        if (body)
            api_del_entity(body);
    }
    state.SetItemsProcessed(state.iterations());
}

std::vector<BoundaryPoint> square(double x0, double y0, double x1, double y1)
{
    return {BoundaryPoint({x0, y0, 0}, 0), BoundaryPoint({x1, y0, 0}, 0), BoundaryPoint({x1, y1, 0}, 0),
            BoundaryPoint({x0, y1, 0}, 0)};
}

void BM_Pipe(benchmark::State& s)
{
    timeBodies(s, [](BODY*& b) { api_make_cyl_pos(0, 0, 0, 1, 2, 3, 0.1, b); });
}
void BM_Bend(benchmark::State& s)
{
    timeBodies(s, [](BODY*& b) { api_make_bend(0, 0, 1, 0, 0, 0, 1, 0, 0, 0.1, std::numbers::pi / 2, b); });
}
void BM_OffsetCone(benchmark::State& s)
{
    timeBodies(s, [](BODY*& b) { api_make_cone_offset(0, 0, 0, 2, 0, 0, 0.5, 0.3, 0.1, b); });
}
void BM_SlabWithHole(benchmark::State& s)
{
    timeBodies(s, [](BODY*& b) {
        std::vector<BoundaryPoint> outer = square(0, 0, 4, 4);
        const std::vector<BoundaryPoint> hole = square(1, 1, 2, 2);
        api_make_plane_slab(outer.data(), 4, b, 0.01);
        api_cut_plane_hole(hole.data(), 4, 0.01, b);
    });
}
void BM_ISection(benchmark::State& s)
{
    timeBodies(s, [](BODY*& b) { makeSectionBody(section_fit::ArIBEAM, "h+0.3+w+0.15+wb+0.008+fg+0.012", 2, b); });
}
void BM_RebuildWith50Holes(benchmark::State& state)
{
    startKernel();
    std::vector<BoundaryPoint> outer = square(0, 0, 51, 3);
    BODY* slab = nullptr;
    api_make_plane_slab(outer.data(), 4, slab, 0.01);
    for (int i = 0; i < 50; ++i) {
        const std::vector<BoundaryPoint> hole = square(i + 0.25, 1, i + 0.75, 2);
        api_cut_plane_hole(hole.data(), 4, 0.01, slab);
    }
    LOOP* oldOuter = findPlaneFace(slab)->loop();
    for (auto _ : state) {
        std::vector<BoundaryPoint> bigger = square(0, 0, 52, 3);
        BODY* rebuilt = nullptr;
        api_rebuild_plane_slab(oldOuter, bigger.data(), 4, 0.01, rebuilt);
        benchmark::DoNotOptimize(rebuilt);
        if (rebuilt)
            api_del_entity(rebuilt);
    }
}

BENCHMARK(BM_Pipe)->Iterations(10000);
BENCHMARK(BM_Bend)->Iterations(10000);
BENCHMARK(BM_OffsetCone)->Iterations(10000);
BENCHMARK(BM_SlabWithHole)->Iterations(10000);
BENCHMARK(BM_ISection)->Iterations(10000);
BENCHMARK(BM_RebuildWith50Holes)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
