// Sampling the inside of an object's body on a grid (0.05 m spacing, cells
// of 0.025 m) for a pipe, a bend and a 10 m slab: cells classified per
// second by the object's sampler (one classifier per call), by the kernel's
// one-off point test (faceting per point, on a few cells only), and, when
// CGAL is installed, by CGAL's Side_of_triangle_mesh on the same facets.

#include "kernel/Construction.h"
#include "kernel/Queries.h"
#include "kernel/SolidClassifier.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/solids/BendBuilder.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/SolidRegistry.h"

#include <benchmark/benchmark.h>

#ifdef INTERIOR_SAMPLING_BENCH_WITH_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>
#endif

#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

constexpr double spacing = 0.05;

// A minimal concrete object, there only to reach sampleInteriorPoints on a bare body. Its copy
// returns null and isDuplicateOf says false for every object, so it suits nothing that copies or
// compares objects.
class SampledObject : public Global3DEntity {
public:
    explicit SampledObject(BODY* b) : Global3DEntity(b, nullptr, 1) {}
    ThreeDEntity* copy(RotVkNode*, ThreeDEntity*, int) override { return nullptr; }
    bool isDuplicateOf(Global3DEntity*) override { return false; }
};

void startKernel()
{
    // The benchmark library may enter a benchmark function several times while it settles the
    // iteration count, and each entry makes a body, so this flag keeps registration and start-up
    // to one run per process. It is a plain bool, which is enough while no benchmark here asks for
    // several threads.
    static bool started = false;
    if (!started) {
        registerSolidClasses();
        api_start_modeller(0);
        started = true;
    }
}

// Shapes are chosen by the benchmark argument: 0 the pipe, 1 the bend, anything else the slab.
// Each call builds a new body. The numbering has to match bodyName and the DenseRange at the end.
BODY* makeBody(int which)
{
    startKernel();
    switch (which) {
    case 0: return makeCylinder(SPAposition(0, 0, 0), SPAposition(3, 0, 0), 0.25);
    case 1: return makeBend(0, 0, 0, 1, 0, 0, 0, 1, 0, 0.2, M_PI / 2);
    default: {
        BODY* slab = nullptr;
        api_make_cuboid(10, 10, 0.3, slab);
        return slab;
    }
    }
}

const char* bodyName(int which) { return which == 0 ? "pipe" : which == 1 ? "bend"
                                                                          : "slab 10 m"; }

// The grid cells of the sampler: (box + 2h) / h per axis, h = spacing / 2.
template <class F>
long long forEachCell(const SPAbox& box, F f)
{
    const double h = spacing / 2;
    long long n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = static_cast<long long>(std::ceil((box.high().coordinate(i) - box.low().coordinate(i) + 2 * h) / h));
    // Points start half a cell below the low corner and end at least half a cell beyond the high
    // one, so the outermost layers lie outside the box. z runs fastest and x slowest.
    for (long long i = 0; i < n[0]; ++i)
        for (long long j = 0; j < n[1]; ++j)
            for (long long k = 0; k < n[2]; ++k)
                f(SPAposition(box.low().x() - h / 2 + static_cast<double>(i) * h,
                              box.low().y() - h / 2 + static_cast<double>(j) * h,
                              box.low().z() - h / 2 + static_cast<double>(k) * h));
    return n[0] * n[1] * n[2];
}

void objectSampler(benchmark::State& state)
{
    BODY* body = makeBody(static_cast<int>(state.range(0)));
    SampledObject object(body);
    // The empty callback makes this a pure count, taken before timing; it supplies the cell number
    // for the rate below.
    const long long cells = forEachCell(get_body_box(body), [](const SPAposition&) {});
    std::vector<Vector> points;
    std::ostringstream quiet;
    // Text the sampler writes to std::cout goes to a string during the loop, so it neither mixes
    // with the benchmark's report nor costs console time.
    std::streambuf* console = std::cout.rdbuf(quiet.rdbuf());
    for (auto _ : state) {
        points.clear();
        object.sampleInteriorPoints(spacing, &points);
        benchmark::DoNotOptimize(points.data());
        // Drops the text of this pass, so the buffer doesn't grow with the number of iterations.
        quiet.str("");
    }
    // Must happen before quiet is destroyed at the end of the function, or std::cout would be left
    // with a dangling buffer.
    std::cout.rdbuf(console);
    state.SetItemsProcessed(state.iterations() * cells);
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["inside"] = static_cast<double>(points.size());
    state.SetLabel(bodyName(static_cast<int>(state.range(0))));
}

// The classifier made once, outside the timing: the cost per cell alone.
void classifierCells(benchmark::State& state)
{
    BODY* body = makeBody(static_cast<int>(state.range(0)));
    solid_classifier classifier;
    api_make_solid_classifier(body, classifier);
    long long cells = 0, inside = 0;
    for (auto _ : state) {
        inside = 0;
        // The grid here spans the classifier's own box, and the cell count comes from the same
        // sweep, so the rate matches the points really classified.
        cells = forEachCell(classifier.box(), [&](const SPAposition& p) {
            inside += classifier.classify(p) == point_inside ? 1 : 0;
        });
    }
    state.SetItemsProcessed(state.iterations() * cells);
    state.counters["facets"] = classifier.facet_count();
    state.SetLabel(bodyName(static_cast<int>(state.range(0))));
}

// The one-off point test facets the body for every point: timed on the first cells only.
void pointInBodyPerPoint(benchmark::State& state)
{
    BODY* body = makeBody(static_cast<int>(state.range(0)));
    const SPAbox box = get_body_box(body);
    // 64 cells spread over the grid (most of the first ones lie outside the box).
    const long long all = forEachCell(box, [](const SPAposition&) {});
    std::vector<SPAposition> cells;
    long long at = 0;
    forEachCell(box, [&](const SPAposition& p) {
        // Takes every (all / 64)th cell, so the grid needs at least 64 cells or the divisor is
        // zero. With 2,262,456 cells the stride is 35,350, and cell 2,262,400 would be a 65th
        // pick; the size check stops it. The increment stands left of the && so that it counts
        // every cell.
        if (at++ % (all / 64) == 0 && cells.size() < 64)
            cells.push_back(p);
    });
    for (auto _ : state)
        for (const SPAposition& p : cells) {
            point_containment pc = point_unknown;
            api_point_in_body(p, body, pc);
            benchmark::DoNotOptimize(pc);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(cells.size()));
    state.SetLabel(bodyName(static_cast<int>(state.range(0))));
}

#ifdef INTERIOR_SAMPLING_BENCH_WITH_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The timed part covers faceting, mesh building and the sweep over the grid, so set-up is spread
// over one grid's cells.
void cgalSideOfTriangleMesh(benchmark::State& state)
{
    BODY* body = makeBody(static_cast<int>(state.range(0)));
    long long cells = 0, inside = 0, agree = 0;
    for (auto _ : state) {
        // The same facets as the object's sampler, made into a closed mesh once per call.
        solid_classifier classifier;
        api_make_solid_classifier(body, classifier);
        std::vector<Kernel::Point_3> points;
        for (const SPAposition& p : classifier.facet_nodes())
            points.emplace_back(p.x(), p.y(), p.z());
        std::vector<std::array<std::size_t, 3>> triangles;
        const std::vector<int>& t = classifier.facet_triangles();
        // Three consecutive indices into the facet nodes form one triangle; the bound i + 2
        // ignores an incomplete group at the end.
        for (std::size_t i = 0; i + 2 < t.size(); i += 3)
            triangles.push_back({static_cast<std::size_t>(t[i]), static_cast<std::size_t>(t[i + 1]),
                                 static_cast<std::size_t>(t[i + 2])});
        namespace PMP = CGAL::Polygon_mesh_processing;
        // The order matters: repair merges points with equal coordinates so that neighbouring
        // triangles share vertices, orientation then makes their windings agree, and only such a
        // soup converts to a mesh. The side test needs that mesh closed.
        PMP::repair_polygon_soup(points, triangles);
        PMP::orient_polygon_soup(points, triangles);
        Mesh mesh;
        PMP::polygon_soup_to_polygon_mesh(points, triangles, mesh);
        // Refers to mesh rather than owning it, so mesh has to outlive it.
        CGAL::Side_of_triangle_mesh<Mesh, Kernel> side(mesh);
        inside = 0;
        cells = forEachCell(classifier.box(), [&](const SPAposition& p) {
            // A point exactly on the surface is reported as on the boundary and so isn't counted
            // as inside.
            inside += side(Kernel::Point_3(p.x(), p.y(), p.z())) == CGAL::ON_BOUNDED_SIDE ? 1 : 0;
        });
        // Untimed: how many cells both answer alike.
        state.PauseTiming();
        agree = 0;
        forEachCell(classifier.box(), [&](const SPAposition& p) {
            const bool in = side(Kernel::Point_3(p.x(), p.y(), p.z())) == CGAL::ON_BOUNDED_SIDE;
            // Compares inside against not inside, so a cell on the boundary for one and outside
            // for the other still agrees. Full agreement gives a count equal to cells.
            agree += (in == (classifier.classify(p) == point_inside)) ? 1 : 0;
        });
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * cells);
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["inside"] = static_cast<double>(inside);
    state.counters["agree"] = static_cast<double>(agree);
    state.SetLabel(bodyName(static_cast<int>(state.range(0))));
}
#endif

}  // namespace

// DenseRange(0, 2) runs the arguments 0, 1 and 2, one for each shape of makeBody.
BENCHMARK(objectSampler)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(classifierCells)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(pointInBodyPerPoint)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#ifdef INTERIOR_SAMPLING_BENCH_WITH_CGAL
BENCHMARK(cgalSideOfTriangleMesh)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
