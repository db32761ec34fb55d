// Time per body of the solid builders: pipes, bends, cones, offset cones,
// slabs with one hole, I-sections, and one slab rebuilt with 50 holes.
// Built with Open CASCADE, the same cylinder, torus segment, cone and holed
// slab are also made with its primitives (BRepPrimAPI, a prism for the slab)
// and a closing table prints our time per body over Open CASCADE's.

#include "modeller/solids/BendBuilder.h"
#include "modeller/solids/ConeBuilders.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/solids/SolidRegistry.h"
#include "modeller/solids/SteelSections.h"

#include "kernel/ApiBracket.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "scan/regions/BoundaryPoint.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#ifdef BUILDERS_BENCH_WITH_OCCT
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#endif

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

using Clock = std::chrono::steady_clock;

// Seconds per body of every finished run, keyed by (shape, Open CASCADE or ours).
std::map<std::pair<std::string, bool>, double>& timings()
{
    static std::map<std::pair<std::string, bool>, double> t;
    return t;
}

template <class Make>
void timeBodies(benchmark::State& state, Make make, const char* shape = nullptr)
{
    startKernel();
    const auto start = Clock::now();
    for (auto _ : state) {
        BODY* body = nullptr;
        make(body);
        benchmark::DoNotOptimize(body);
        if (body)
            api_del_entity(body);
    }
    state.SetItemsProcessed(state.iterations());
    if (shape && state.iterations() > 0)
        timings()[{shape, false}] =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
}

std::vector<BoundaryPoint> square(double x0, double y0, double x1, double y1)
{
    return {BoundaryPoint({x0, y0, 0}, 0), BoundaryPoint({x1, y0, 0}, 0), BoundaryPoint({x1, y1, 0}, 0),
            BoundaryPoint({x0, y1, 0}, 0)};
}

void BM_Pipe(benchmark::State& s)
{
    timeBodies(
        s, [](BODY*& b) { api_make_cyl_pos(0, 0, 0, 1, 2, 3, 0.1, b); }, "cylinder");
}
// A quarter torus of bend radius 1 (|S - C|) and tube radius 0.1.
void BM_Bend(benchmark::State& s)
{
    timeBodies(
        s, [](BODY*& b) { api_make_bend(0, 0, 1, 0, 0, 0, 1, 0, 0, 0.1, std::numbers::pi / 2, b); },
        "torus bend");
}
void BM_Cone(benchmark::State& s)
{
    timeBodies(
        s, [](BODY*& b) { api_make_cone_pos(0, 0, 0, 2, 0, 0, 0.5, 0.3, b); }, "cone");
}
void BM_OffsetCone(benchmark::State& s)
{
    timeBodies(s, [](BODY*& b) { api_make_cone_offset(0, 0, 0, 2, 0, 0, 0.5, 0.3, 0.1, b); });
}
void BM_SlabWithHole(benchmark::State& s)
{
    timeBodies(
        s, [](BODY*& b) {
            std::vector<BoundaryPoint> outer = square(0, 0, 4, 4);
            const std::vector<BoundaryPoint> hole = square(1, 1, 2, 2);
            api_make_plane_slab(outer.data(), 4, b, 0.01);
            api_cut_plane_hole(hole.data(), 4, 0.01, b);
        },
        "holed slab");
}
void BM_ISection(benchmark::State& s)
{
    timeBodies(s, [](BODY*& b) { makeSectionBody(ArIBEAM, "h+0.3+w+0.15+wb+0.008+fg+0.012", 2, b); });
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

#ifdef BUILDERS_BENCH_WITH_OCCT

// The same shapes as whole solids from Open CASCADE's primitives; a shape
// is built when asked for and freed when its last handle goes.
template <class Make>
void timeOcct(benchmark::State& state, Make make, const char* shape)
{
    const auto start = Clock::now();
    for (auto _ : state) {
        TopoDS_Shape body = make();
        if (body.IsNull()) {
            state.SkipWithError("Open CASCADE made no shape");
            return;
        }
        benchmark::DoNotOptimize(body);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.iterations() > 0)
        timings()[{shape, true}] =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
}

void BM_OcctCylinder(benchmark::State& s)
{
    timeOcct(
        s, [] {
            const gp_Vec axis(1, 2, 3);
            return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(axis)), 0.1, axis.Magnitude()).Shape();
        },
        "cylinder");
}
// Centre C = (0, 0, 1), the centre line starting at S = (0, 0, 0) along +X:
// the torus axis is (S - C) x V and its reference direction S - C.
void BM_OcctTorusBend(benchmark::State& s)
{
    timeOcct(
        s, [] {
            const gp_Ax2 frame(gp_Pnt(0, 0, 1), gp_Dir(0, -1, 0), gp_Dir(0, 0, -1));
            return BRepPrimAPI_MakeTorus(frame, 1.0, 0.1, std::numbers::pi / 2).Shape();
        },
        "torus bend");
}
void BM_OcctCone(benchmark::State& s)
{
    timeOcct(
        s, [] { return BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)), 0.5, 0.3, 2.0).Shape(); },
        "cone");
}
// The slab as the holed face swept through its thickness.
void BM_OcctHoledSlab(benchmark::State& s)
{
    timeOcct(
        s, [] {
            BRepBuilderAPI_MakePolygon outer(gp_Pnt(0, 0, 0), gp_Pnt(4, 0, 0), gp_Pnt(4, 4, 0), gp_Pnt(0, 4, 0), true);
            BRepBuilderAPI_MakePolygon hole(gp_Pnt(1, 1, 0), gp_Pnt(1, 2, 0), gp_Pnt(2, 2, 0), gp_Pnt(2, 1, 0), true);
            BRepBuilderAPI_MakeFace face(outer.Wire(), true);
            face.Add(hole.Wire());
            return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, 0.01)).Shape();
        },
        "holed slab");
}

#endif

BENCHMARK(BM_Pipe)->Iterations(10000);
BENCHMARK(BM_Bend)->Iterations(10000);
BENCHMARK(BM_Cone)->Iterations(10000);
BENCHMARK(BM_OffsetCone)->Iterations(10000);
BENCHMARK(BM_SlabWithHole)->Iterations(10000);
BENCHMARK(BM_ISection)->Iterations(10000);
BENCHMARK(BM_RebuildWith50Holes)->Iterations(20);
#ifdef BUILDERS_BENCH_WITH_OCCT
BENCHMARK(BM_OcctCylinder)->Iterations(10000);
BENCHMARK(BM_OcctTorusBend)->Iterations(10000);
BENCHMARK(BM_OcctCone)->Iterations(10000);
BENCHMARK(BM_OcctHoledSlab)->Iterations(10000);
#endif

// Our time per body over Open CASCADE's, for every shape both made.
void printRatios()
{
    bool header = false;
    for (const auto& [key, ours] : timings()) {
        if (key.second)
            continue;
        const auto other = timings().find({key.first, true});
        if (other == timings().end())
            continue;
        if (!header) {
            std::printf("\n%-12s %12s %12s %7s\n", "shape", "ours us", "OCCT us", "ratio");
            header = true;
        }
        std::printf("%-12s %12.2f %12.2f %7.2f\n", key.first.c_str(), ours * 1e6, other->second * 1e6,
                    ours / other->second);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
