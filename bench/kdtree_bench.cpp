// K-d tree build and query speed, side by side with nanoflann (leaf size 10,
// its default) on the same points: uniform in a 10 m cube, the density of a
// thinned scan. Each benchmark times both trees in the same iterations, ours
// and nanoflann's in turn over the same 10,000 queries, so that load on the
// machine weighs on both alike; the counters give both times and
// "ratio" = ours / nanoflann's. A summary table of the ratios follows the run.
#include "core/KdTree.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t queryCount = 10000;

struct Cloud {
    std::vector<KdPoint> points;
    std::vector<KdPoint> queries;

    // nanoflann dataset interface
    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const { return points[i][static_cast<int>(dim)]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const { return false; }
};

const Cloud& cloud(std::int64_t n)
{
    static std::map<std::int64_t, std::unique_ptr<Cloud>> clouds;
    auto& c = clouds[n];
    if (!c) {
        c = std::make_unique<Cloud>();
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> d(0.0f, 10.0f);
        c->points.resize(static_cast<std::size_t>(n));
        for (KdPoint& p : c->points)
            p = KdPoint(d(rng), d(rng), d(rng));
        c->queries.resize(queryCount);
        for (KdPoint& q : c->queries)
            q = KdPoint(d(rng), d(rng), d(rng));
    }
    return *c;
}

using Nanoflann = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3>;
constexpr std::size_t nanoflannLeaf = 10;

// Trees built once per size and kept for all query benchmarks.
struct Trees {
    KdTree ours;
    std::unique_ptr<Nanoflann> theirs;
};

Trees& trees(std::int64_t n)
{
    static std::map<std::int64_t, std::unique_ptr<Trees>> built;
    auto& t = built[n];
    if (!t) {
        const Cloud& c = cloud(n);
        t = std::make_unique<Trees>();
        t->ours.buildFromPoints(c.points.data(), static_cast<std::int32_t>(c.points.size()), 3);
        t->theirs = std::make_unique<Nanoflann>(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(nanoflannLeaf));
    }
    return *t;
}

using Clock = std::chrono::steady_clock;

template <class F>
double secondsOf(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ratios by case name, for the summary after the run.
std::map<std::string, double>& ratios()
{
    static std::map<std::string, double> r;
    return r;
}

// Runs ours and theirs in turn every iteration; reports ours as the time and
// both per-item times and their ratio as counters.
template <class Ours, class Theirs>
void sideBySide(benchmark::State& state, const char* name, double items, Ours&& ours, Theirs&& theirs)
{
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        const double a = secondsOf(ours);
        const double b = secondsOf(theirs);
        oursTotal += a;
        theirsTotal += b;
        state.SetIterationTime(a);
    }
    const double per = 1e9 / (items * static_cast<double>(state.iterations()));
    state.counters["ours_ns"] = oursTotal * per;
    state.counters["nanoflann_ns"] = theirsTotal * per;
    state.counters["ratio"] = oursTotal / theirsTotal;
    ratios()[std::string(name) + "/" + std::to_string(state.range(0))] = oursTotal / theirsTotal;
}

// One-thread build of both (ours includes the query copy).
void BM_Build(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    sideBySide(
        state, "build, one thread", static_cast<double>(c.points.size()),
        [&] {
            KdTree t;
            t.buildFromPoints(c.points.data(), static_cast<std::int32_t>(c.points.size()), 3, nullptr, 1);
            benchmark::DoNotOptimize(t.rootIndex);
        },
        [&] {
            Nanoflann index(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(nanoflannLeaf));
            benchmark::DoNotOptimize(&index);
        });
}

// Our build with every thread of the machine, for reference.
void BM_BuildAllThreads(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    for (auto _ : state) {
        KdTree t;
        t.buildFromPoints(c.points.data(), static_cast<std::int32_t>(c.points.size()), 3);
        benchmark::DoNotOptimize(t.rootIndex);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Checks that both trees found points at the same distance, once per case;
// a benchmark of a wrong answer is worth nothing.
void expectSame(benchmark::State& state, std::size_t mismatches)
{
    if (mismatches)
        state.SkipWithError(("answers differ from nanoflann's for " + std::to_string(mismatches) + " queries").c_str());
}

// Nearest point with an unbounded radius.
void BM_Nearest(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    Trees& t = trees(state.range(0));
    std::vector<double> ourDistance(queryCount), theirDistance(queryCount);
    sideBySide(
        state, "nearest", queryCount,
        [&] {
            for (std::size_t q = 0; q < queryCount; ++q) {
                std::int32_t index;
                double radius = 1e9;
                t.ours.findNearest(c.queries[q], index, radius);
                ourDistance[q] = radius;
            }
            benchmark::ClobberMemory();
        },
        [&] {
            for (std::size_t q = 0; q < queryCount; ++q) {
                unsigned found;
                float dist2;
                const KdPoint& p = c.queries[q];
                const float query[3] = {p.x, p.y, p.z};
                t.theirs->knnSearch(query, 1, &found, &dist2);
                theirDistance[q] = std::sqrt(static_cast<double>(dist2));
            }
            benchmark::ClobberMemory();
        });
    std::size_t bad = 0;
    for (std::size_t q = 0; q < queryCount; ++q)
        bad += std::fabs(ourDistance[q] - theirDistance[q]) > 1e-5;
    expectSame(state, bad);
}

// Nearest point within 0.1 m (the ICP match case); for nanoflann the radius
// search, keeping the closest hit.
constexpr float matchRadius = 0.1f;

void BM_NearestInRadius(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    Trees& t = trees(state.range(0));
    std::vector<double> ourDistance(queryCount), theirDistance(queryCount);
    std::vector<std::pair<unsigned, float>> hits;
    const nanoflann::SearchParams params(32, 0.0f, false);
    sideBySide(
        state, "nearest within 0.1 m", queryCount,
        [&] {
            for (std::size_t q = 0; q < queryCount; ++q) {
                std::int32_t index;
                double radius = matchRadius;
                ourDistance[q] = t.ours.findNearest(c.queries[q], index, radius) ? radius : -1.0;
            }
            benchmark::ClobberMemory();
        },
        [&] {
            for (std::size_t q = 0; q < queryCount; ++q) {
                const KdPoint& p = c.queries[q];
                const float query[3] = {p.x, p.y, p.z};
                hits.clear();
                t.theirs->radiusSearch(query, matchRadius * matchRadius, hits, params);
                float bestD = INFINITY;
                for (const auto& h : hits)
                    bestD = std::min(bestD, h.second);
                theirDistance[q] = hits.empty() ? -1.0 : std::sqrt(static_cast<double>(bestD));
            }
            benchmark::ClobberMemory();
        });
    std::size_t bad = 0;
    for (std::size_t q = 0; q < queryCount; ++q)
        bad += std::fabs(ourDistance[q] - theirDistance[q]) > 1e-5;
    expectSame(state, bad);
}

// All points in a 0.5 m box (target finding) against a nanoflann radius
// search of the same volume.
void BM_Box(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    Trees& t = trees(state.range(0));
    const KdPoint half(0.25f, 0.25f, 0.25f);
    const float r = 0.25f * std::cbrt(6.0f / 3.14159265f);  // ball volume 0.125 m3, as the box
    std::vector<std::int32_t> found;
    std::vector<std::pair<unsigned, float>> hits;
    const nanoflann::SearchParams params(32, 0.0f, false);
    std::size_t ourCount = 0, theirCount = 0;
    sideBySide(
        state, "box 0.5 m", queryCount,
        [&] {
            for (std::size_t q = 0; q < queryCount; ++q) {
                const KdPoint& p = c.queries[q];
                found.clear();
                t.ours.findInBox(p - half, p + half, t.ours.rootIndex, found);
                ourCount += found.size();
            }
            benchmark::ClobberMemory();
        },
        [&] {
            for (std::size_t q = 0; q < queryCount; ++q) {
                const KdPoint& p = c.queries[q];
                const float query[3] = {p.x, p.y, p.z};
                hits.clear();
                t.theirs->radiusSearch(query, r * r, hits, params);
                theirCount += hits.size();
            }
            benchmark::ClobberMemory();
        });
    state.counters["ours_hits"] = static_cast<double>(ourCount) / static_cast<double>(state.iterations() * queryCount);
    state.counters["nanoflann_hits"] =
        static_cast<double>(theirCount) / static_cast<double>(state.iterations() * queryCount);
}

}  // namespace

BENCHMARK(BM_Build)->Arg(1000000)->Arg(5000000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BuildAllThreads)->Arg(1000000)->Arg(5000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nearest)->Arg(1000000)->Arg(5000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestInRadius)->Arg(1000000)->Arg(5000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Box)->Arg(1000000)->Arg(5000000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!ratios().empty()) {
        std::printf("\nours / nanoflann (leaf %zu, one thread, %zu queries; below 1 is faster):\n", nanoflannLeaf,
                    queryCount);
        for (const auto& [name, ratio] : ratios())
            std::printf("  %-32s %6.2f\n", name.c_str(), ratio);
    }
    return 0;
}
