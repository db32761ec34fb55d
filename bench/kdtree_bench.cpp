// K-d tree build and query speed, side by side with nanoflann on the same
// points (uniform in a 10 m cube, the density of a thinned scan).
#include "core/KdTree.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Cloud
{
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
        c->queries.resize(4096);
        for (KdPoint& q : c->queries)
            q = KdPoint(d(rng), d(rng), d(rng));
    }
    return *c;
}

using Nanoflann = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3>;

// Leaf size 1 matches our one-point-per-node tree; 10 is nanoflann's default.
constexpr std::size_t nanoflannLeaf = 10;

void BM_KdTreeBuild(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    for (auto _ : state) {
        KdTree t;
        t.buildFromPoints(c.points.data(), static_cast<std::int32_t>(c.points.size()), 3);
        benchmark::DoNotOptimize(t.rootIndex);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_NanoflannBuild(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    for (auto _ : state) {
        Nanoflann index(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(nanoflannLeaf));
        benchmark::DoNotOptimize(&index);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Nearest point with an unbounded radius.
void BM_KdTreeNearest(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    KdTree t;
    t.buildFromPoints(c.points.data(), static_cast<std::int32_t>(c.points.size()), 3);
    std::size_t q = 0;
    for (auto _ : state) {
        std::int32_t index;
        double radius = 1e9;
        benchmark::DoNotOptimize(t.findNearest(c.queries[q++ & 4095], index, radius));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NanoflannNearest(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    Nanoflann index(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(nanoflannLeaf));
    std::size_t q = 0;
    for (auto _ : state) {
        unsigned found;
        float dist2;
        const KdPoint& p = c.queries[q++ & 4095];
        const float query[3] = {p.x, p.y, p.z};
        benchmark::DoNotOptimize(index.knnSearch(query, 1, &found, &dist2));
    }
    state.SetItemsProcessed(state.iterations());
}

// Nearest point within a search radius of 0.1 m (the ICP match case); for
// nanoflann the radius search, keeping the closest hit.
constexpr float matchRadius = 0.1f;

void BM_KdTreeNearestInRadius(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    KdTree t;
    t.buildFromPoints(c.points.data(), static_cast<std::int32_t>(c.points.size()), 3);
    std::size_t q = 0;
    for (auto _ : state) {
        std::int32_t index;
        double radius = matchRadius;
        benchmark::DoNotOptimize(t.findNearest(c.queries[q++ & 4095], index, radius));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NanoflannNearestInRadius(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    Nanoflann index(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(nanoflannLeaf));
    std::vector<std::pair<unsigned, float>> hits;
    const nanoflann::SearchParams params(32, 0.0f, false);
    std::size_t q = 0;
    for (auto _ : state) {
        const KdPoint& p = c.queries[q++ & 4095];
        const float query[3] = {p.x, p.y, p.z};
        hits.clear();
        index.radiusSearch(query, matchRadius * matchRadius, hits, params);
        unsigned best = 0;
        float bestD = INFINITY;
        for (const auto& h : hits)
            if (h.second < bestD) {
                bestD = h.second;
                best = h.first;
            }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations());
}

// All points in a 0.5 m box (target finding) against a nanoflann radius
// search of about the same volume.
void BM_KdTreeBox(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    KdTree t;
    t.buildFromPoints(c.points.data(), static_cast<std::int32_t>(c.points.size()), 3);
    const KdPoint half(0.25f, 0.25f, 0.25f);
    std::vector<std::int32_t> found;
    std::size_t q = 0;
    for (auto _ : state) {
        const KdPoint& p = c.queries[q++ & 4095];
        found.clear();
        t.findInBox(p - half, p + half, t.rootIndex, found);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NanoflannBallOfBoxVolume(benchmark::State& state)
{
    const Cloud& c = cloud(state.range(0));
    Nanoflann index(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(nanoflannLeaf));
    const float r = 0.5f * std::cbrt(6.0f / 3.14159265f); // ball volume = 0.125
    std::vector<std::pair<unsigned, float>> hits;
    const nanoflann::SearchParams params(32, 0.0f, false);
    std::size_t q = 0;
    for (auto _ : state) {
        const KdPoint& p = c.queries[q++ & 4095];
        const float query[3] = {p.x, p.y, p.z};
        hits.clear();
        index.radiusSearch(query, r * r, hits, params);
        benchmark::DoNotOptimize(hits.data());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_KdTreeBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NanoflannBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdTreeNearest)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_NanoflannNearest)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_KdTreeNearestInRadius)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_NanoflannNearestInRadius)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_KdTreeBox)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_NanoflannBallOfBoxVolume)->Arg(100000)->Arg(1000000);

BENCHMARK_MAIN();
