// Faceting 10,000 pipe bodies and 10,000 bend bodies at the coarse (45
// degrees) and fine (18 degrees) refinements, surface deviation 0.02. Reports
// triangles per second through a mesh manager that only counts.
#include "kernel/ApiBracket.h"
#include "kernel/Construction.h"
#include "kernel/Faceter.h"
#include "kernel/Startup.h"
#include "kernel/Sweep.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Builds 10,000 pipes and 10,000 bends once and then times how fast the kernel facets one of the
// two lists. Bodies starts the modeller and fills both lists when bodies() is first called, which
// facet_all does ahead of its timed loop; later runs reuse them. facet_all installs a refinement
// and a CountingManager, the kernel reports its mesh to that manager, and the totals become the
// counters. Nothing may call the kernel before bodies() has run.
constexpr int kBodies = 10000;

// Totals run on over the bodies and iterations of one run. Summing x makes use of the node
// positions without storing a mesh.
class CountingManager : public MESH_MANAGER {
public:
    long long triangles = 0;
    long long nodes = 0;
    double checksum = 0;
    void announce_counts(int polys, int n, int) override
    {
        triangles += polys;
        nodes += n;
    }
    void announce_indexed_node(int, const SPApar_pos&, const SPAposition& p, const SPAunit_vector&) override
    {
        checksum += p.x();
    }
};

// Builds a solid cylinder directly from topology: two flat ends and one round side. S and E must
// differ, or there is no axis direction. Yields null when the API block reports a failure.
BODY* pipe(const SPAposition& S, const SPAposition& E, double r)
{
    BODY* body = nullptr;
    API_BEGIN
    const SPAunit_vector d = normalise(E - S);
    const SPAvector m = normalise(orthogonal(d)) * r;
    VERTEX* ve = ACIS_NEW VERTEX(ACIS_NEW APOINT(E + m));
    // A full circle is a closed edge, so it starts and ends at one vertex, which lies at E + m
    // where the ellipse begins.
    EDGE* ee = ACIS_NEW EDGE(ve, ve, ACIS_NEW ELLIPSE(E, d, m, 1), FORWARD, 9, NULL_REF);
    FACE* far_face = ACIS_NEW FACE(ACIS_NEW LOOP(ACIS_NEW COEDGE(ee, FORWARD, nullptr, nullptr)), nullptr,
                                   ACIS_NEW PLANE(E, d), FORWARD);
    VERTEX* vs = ACIS_NEW VERTEX(ACIS_NEW APOINT(S + m));
    EDGE* es = ACIS_NEW EDGE(vs, vs, ACIS_NEW ELLIPSE(S, -d, m, 1), FORWARD, 9, NULL_REF);
    // The second argument chains the faces: side leads to start_face and that to far_face, so the
    // shell needs just the head.
    FACE* start_face = ACIS_NEW FACE(ACIS_NEW LOOP(ACIS_NEW COEDGE(es, FORWARD, nullptr, nullptr)), far_face,
                                     ACIS_NEW PLANE(S, -d), FORWARD);
    // The side runs along both circles against the direction its end faces use, so each edge has
    // two opposed coedges.
    LOOP* loops = ACIS_NEW LOOP(ACIS_NEW COEDGE(es, REVERSED, nullptr, nullptr),
                                ACIS_NEW LOOP(ACIS_NEW COEDGE(ee, REVERSED, nullptr, nullptr)));
    // Sine 0 and cosine 1 make the cone a cylinder of radius r.
    FACE* side = ACIS_NEW FACE(loops, start_face, ACIS_NEW CONE(S, d, m, 1, 0, 1), FORWARD);
    body = ACIS_NEW BODY(ACIS_NEW LUMP(ACIS_NEW SHELL(side)));
    API_END
    return result.ok() ? body : nullptr;
}

BODY* bend(double R, double r, double angle)
{
    EDGE* circle = nullptr;
    const SPAposition S(R, 0, 0);
    const SPAunit_vector V(0, -1, 0);
    if (!api_mk_ed_ellipse(S, V, r * orthogonal(V), 1, 0, 2 * M_PI, circle).ok())
        return nullptr;
    BODY* profile = nullptr;
    api_make_ewire(1, &circle, profile);
    EDGE* path = nullptr;
    // The cross product of S and V points along -z, so the arc leaves S in direction V, at right
    // angles to the profile circle.
    api_mk_ed_ellipse(SPAposition(), normalise((S - SPAposition()) * V), S - SPAposition(), 1, 0, angle, path);
    BODY* out = nullptr;
    sweep_options opts;
    api_sweep_with_options(profile, path, &opts, out);
    api_del_entity(path);
    return out;
}

struct Bodies {
    std::vector<BODY*> pipes, bends;
    Bodies()
    {
        api_start_modeller(0);
        set_logging(FALSE);
        for (int i = 0; i < kBodies; ++i) {
            // Radii run from 0.05 to 1, lengths from 0.5 to 12.5 and bend angles from 0.3 to 2.8
            // radians. For i = 96 the pipe has r = 1 and length 5.5. The bend radius 2 + 3r stays
            // larger than r, so a bend does not cut into itself.
            const double r = 0.05 + 0.95 * (i % 97) / 96.0;
            const double len = 0.5 + (i % 13);
            pipes.push_back(pipe(SPAposition(i % 100, i / 100, 0), SPAposition(i % 100 + len, i / 100, 0.1 * len), r));
            bends.push_back(bend(2 + r * 3, r, 0.3 + 2.5 * (i % 31) / 30.0));
        }
    }
};

Bodies& bodies()
{
    static Bodies b;
    return b;
}

void facet_all(benchmark::State& state, bool bends)
{
    const std::vector<BODY*>& list = bends ? bodies().bends : bodies().pipes;
    REFINEMENT ref;
    ref.set_normal_tol(state.range(0) ? 18.0 : 45.0);
    ref.set_surface_deviation(0.02);
    CountingManager mm;
    api_set_mesh_manager(&mm);
    api_set_default_refinement(&ref);
    for (auto _ : state) {
        for (BODY* b : list)
            api_facet_entity(b);
    }
    benchmark::DoNotOptimize(mm.checksum);
    state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(mm.triangles), benchmark::Counter::kIsRate);
    // The totals cover the whole run, hence the division by passes: 3 iterations divide by 30,000
    // bodies.
    state.counters["triangles/body"] =
        static_cast<double>(mm.triangles) / (static_cast<double>(state.iterations()) * static_cast<double>(list.size()));
    state.counters["bodies/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(list.size()),
                                                    benchmark::Counter::kIsRate);
    // Both objects are locals whose addresses the kernel was given, so they are withdrawn before
    // they go out of scope.
    api_set_mesh_manager(nullptr);
    api_set_default_refinement(nullptr);
}

void BM_FacetPipes(benchmark::State& state) { facet_all(state, false); }
void BM_FacetBends(benchmark::State& state) { facet_all(state, true); }

}  // namespace

BENCHMARK(BM_FacetPipes)->Arg(0)->Arg(1)->ArgName("fine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacetBends)->Arg(0)->Arg(1)->ArgName("fine")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
