// Mesh reconstruction of synthetic clouds (a pipe, a stepped plane and an
// elbow, 1 mm noise) raw and optimised, side by side with Open3D's Poisson
// reconstruction and ball pivoting on the same points when Open3D is
// installed; and the neighbour search of the reconstruction beside
// nanoflann's radius search over the same points and radius.
//
// Every mesh is measured the same way: the distance of each of its vertices
// from the true surface, mean and 95th percentile (counters "mean_mm" and
// "p95_mm"). One iteration per case: the figures are wall-clock seconds.

#include "mesh/MeshOptimiser.h"
#include "mesh/MeshReconstruction.h"
#include "mesh/PointNeighbours.h"
#include "mesh/TangentPlanes.h"
#include "scan/support/RandomUnit.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#ifdef MESH_BENCH_WITH_OPEN3D
#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/geometry/TriangleMesh.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Shape {
    const char* name;
    // A point of the surface from two parameters in [0, 1), with its normal.
    std::function<void(double, double, Vector&, Vector&)> sample;
    std::function<double(const Vector&)> distance;
    Vector eye;
};

constexpr double kPipeRadius = 0.15, kPipeLength = 1.0;
constexpr double kBend = 0.4, kTube = 0.1;

const Shape& shape(int which)
{
    static const Shape shapes[3] = {
        {"pipe",
         [](double u, double v, Vector& p, Vector& n) {
             const double a = 2 * M_PI * u;
             n = Vector(std::cos(a), std::sin(a), 0);
             p = Vector(kPipeRadius * n.x, kPipeRadius * n.y, kPipeLength * v);
         },
         [](const Vector& p) {
             const double radial = std::fabs(std::hypot(p.x, p.y) - kPipeRadius);
             const double beyond = std::max({0.0, p.z - kPipeLength, -p.z});
             return std::hypot(radial, beyond);
         },
         Vector(2, 0.3, 0.5)},
        {"stepped_plane",
         [](double u, double v, Vector& p, Vector& n) {
             // 0.45 m low, a 0.1 m riser, 0.45 m high, laid out along x.
             const double s = u * 1.0;
             if (s < 0.45) {
                 p = Vector(s, v, 0);
                 n = Vector(0, 0, 1);
             } else if (s < 0.55) {
                 p = Vector(0.45, v, s - 0.45);
                 n = Vector(-1, 0, 0);
             } else {
                 p = Vector(s - 0.1, v, 0.1);
                 n = Vector(0, 0, 1);
             }
         },
         [](const Vector& p) {
             auto segment = [&](double x0, double z0, double x1, double z1) {
                 const double dx = x1 - x0, dz = z1 - z0;
                 double t = ((p.x - x0) * dx + (p.z - z0) * dz) / (dx * dx + dz * dz);
                 t = std::clamp(t, 0.0, 1.0);
                 const double ex = p.x - (x0 + t * dx), ez = p.z - (z0 + t * dz);
                 const double ey = std::max({0.0, p.y - 1.0, -p.y});
                 return std::sqrt(ex * ex + ez * ez + ey * ey);
             };
             return std::min({segment(0, 0, 0.45, 0), segment(0.45, 0, 0.45, 0.1), segment(0.45, 0.1, 0.9, 0.1)});
         },
         Vector(0.45, 0.5, 2)},
        {"elbow",
         [](double u, double v, Vector& p, Vector& n) {
             const double a = 0.5 * M_PI * v, b = 2 * M_PI * u;
             const Vector centre(kBend * std::cos(a), kBend * std::sin(a), 0);
             const Vector radial(std::cos(a), std::sin(a), 0);
             n = std::cos(b) * radial + std::sin(b) * Vector(0, 0, 1);
             p = centre + kTube * n;
         },
         [](const Vector& p) {
             double a = std::atan2(p.y, p.x);
             a = std::clamp(a, 0.0, 0.5 * M_PI);
             const Vector centre(kBend * std::cos(a), kBend * std::sin(a), 0);
             return std::fabs(vectorLength(p - centre) - kTube);
         },
         Vector(1.5, 1.2, 0.8)},
    };
    return shapes[which];
}

std::vector<Vector> cloudOf(const Shape& s, std::int64_t n)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.001);
    std::vector<Vector> points(static_cast<std::size_t>(n));
    for (Vector& q : points) {
        Vector p, normal;
        s.sample(u(random), u(random), p, normal);
        q = p + noise(random) * normal;
    }
    return points;
}

struct Accuracy {
    double mean = 0, p95 = 0;
};

Accuracy accuracyOf(const Shape& s, const std::vector<Vector>& vertices)
{
    std::vector<double> d;
    d.reserve(vertices.size());
    for (const Vector& v : vertices)
        d.push_back(s.distance(v));
    Accuracy a;
    if (d.empty())
        return a;
    for (double x : d)
        a.mean += x;
    a.mean /= static_cast<double>(d.size());
    std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() * 95 / 100), d.end());
    a.p95 = d[d.size() * 95 / 100];
    return a;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, const Shape& s, const std::vector<Vector>& vertices, double seconds)
{
    const Accuracy a = accuracyOf(s, vertices);
    state.counters["seconds"] = seconds;
    state.counters["vertices"] = static_cast<double>(vertices.size());
    state.counters["mean_mm"] = a.mean * 1000.0;
    state.counters["p95_mm"] = a.p95 * 1000.0;
    state.SetLabel(s.name);
}

// Our reconstruction, optionally optimised, at a noise factor in tenths (the
// options' 1.0 by default; 2.0, the top of its range, is what a user sets
// for a cloud whose noise is near its point spacing).
void BM_Reconstruct(benchmark::State& state)
{
    const Shape& s = shape(static_cast<int>(state.range(0)));
    const std::vector<Vector> cloud = cloudOf(s, state.range(1));
    const bool optimise = state.range(2) != 0;
    const double noiseFactor = static_cast<double>(state.range(3)) / 10.0;
    for (auto _ : state) {
        std::fflush(stdout);
        // The grain estimate samples from the program's random source: the
        // same start for every case, so a case's mesh does not depend on
        // which cases ran before it in the process.
        seedRandomUnit(1);
        const auto start = std::chrono::steady_clock::now();
        Mesh mesh;
        mesh.points().reserve(cloud.size());
        for (const Vector& p : cloud)
            mesh.points().emplace_back(FloatVector(p));
        mesh.setParameters(FloatVector(s.eye), 1, 0.02, noiseFactor, 2, 4);
        std::vector<Vector> data;
        TriangleList triangles;
        VertexMap vertices;
        if (!mesh.computeTangentPlanes() || !mesh.buildSurface(data, triangles, vertices)) {
            state.SkipWithError("reconstruction failed");
            return;
        }
        if (optimise) {
            MeshOptimiser optimiser(data, triangles, vertices);
            optimiser.setAccuracy(5, 2, true, -1);
            optimiser.run(triangles, vertices);
        }
        const double seconds = secondsSince(start);
        std::vector<Vector> out;
        for (const auto& [id, v] : vertices)
            out.emplace_back(v.position);
        report(state, s, out, seconds);
    }
}

#ifdef MESH_BENCH_WITH_OPEN3D
std::shared_ptr<open3d::geometry::PointCloud> open3dCloud(const Shape& s, const std::vector<Vector>& cloud)
{
    auto pc = std::make_shared<open3d::geometry::PointCloud>();
    pc->points_.reserve(cloud.size());
    for (const Vector& p : cloud)
        pc->points_.emplace_back(p.x, p.y, p.z);
    pc->EstimateNormals(open3d::geometry::KDTreeSearchParamKNN(30));
    pc->OrientNormalsTowardsCameraLocation(Eigen::Vector3d(s.eye.x, s.eye.y, s.eye.z));
    return pc;
}

std::vector<Vector> verticesOf(const open3d::geometry::TriangleMesh& m)
{
    std::vector<Vector> out;
    out.reserve(m.vertices_.size());
    for (const auto& v : m.vertices_)
        out.emplace_back(v.x(), v.y(), v.z());
    return out;
}

void BM_Open3dPoisson(benchmark::State& state)
{
    const Shape& s = shape(static_cast<int>(state.range(0)));
    const std::vector<Vector> cloud = cloudOf(s, state.range(1));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto pc = open3dCloud(s, cloud);
        auto [mesh, density] = open3d::geometry::TriangleMesh::CreateFromPointCloudPoisson(*pc, 8);
        // The usual trim: the tenth of vertices with the least support.
        std::vector<double> sorted = density;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 10), sorted.end());
        const double cut = sorted.empty() ? 0.0 : sorted[sorted.size() / 10];
        std::vector<bool> drop(density.size());
        for (std::size_t i = 0; i < density.size(); ++i)
            drop[i] = density[i] < cut;
        mesh->RemoveVerticesByMask(drop);
        const double seconds = secondsSince(start);
        report(state, s, verticesOf(*mesh), seconds);
    }
}

void BM_Open3dBallPivoting(benchmark::State& state)
{
    const Shape& s = shape(static_cast<int>(state.range(0)));
    const std::vector<Vector> cloud = cloudOf(s, state.range(1));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto pc = open3dCloud(s, cloud);
        const std::vector<double> distances = pc->ComputeNearestNeighborDistance();
        double mean = 0;
        for (double d : distances)
            mean += d;
        mean /= static_cast<double>(std::max<std::size_t>(1, distances.size()));
        auto mesh = open3d::geometry::TriangleMesh::CreateFromPointCloudBallPivoting(*pc, {1.5 * mean, 3 * mean});
        const double seconds = secondsSince(start);
        report(state, s, verticesOf(*mesh), seconds);
    }
}
#endif

// The neighbour lists within one grain of every point: ours through the
// voxel map, nanoflann's through its radius search.
struct NeighbourCloud {
    std::vector<FloatVector> points;
    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t d) const
    {
        return d == 0 ? points[i].x : d == 1 ? points[i].y
                                             : points[i].z;
    }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        return false;
    }
};

void BM_FindNeighbours(benchmark::State& state)
{
    const std::vector<Vector> cloud = cloudOf(shape(0), state.range(0));
    std::vector<MeshPoint> points;
    points.reserve(cloud.size());
    for (const Vector& p : cloud)
        points.emplace_back(FloatVector(p));
    // The grain the reconstruction picks: about twelve neighbours a point.
    const float grain = static_cast<float>(FindGrainSize(points.data(), static_cast<int>(points.size()), 12));
    FloatVector minimum, maximum;
    ComputePointBounds(points.data(), static_cast<int>(points.size()), FloatVector(), minimum, maximum);
    const SearchBox grid = makeSearchBox(FloatVector(), minimum, maximum, grain);
    std::size_t found = 0;
    for (auto _ : state) {
        PointVoxelMap map;
        NeighbourPool pool;
        SetupPointVoxelMap(points.data(), static_cast<int>(points.size()), map, grid);
        // One thread, as nanoflann's search below.
        FindNeighbours(map, grid, 256, pool, 1);
        found = pool.neighbours.size();
    }
    state.counters["neighbours"] = static_cast<double>(found);
}

void BM_NanoflannRadius(benchmark::State& state)
{
    const std::vector<Vector> cloud = cloudOf(shape(0), state.range(0));
    NeighbourCloud c;
    std::vector<MeshPoint> points;
    for (const Vector& p : cloud) {
        c.points.emplace_back(p);
        points.emplace_back(FloatVector(p));
    }
    using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, NeighbourCloud>, NeighbourCloud, 3>;
    const float grain = static_cast<float>(FindGrainSize(points.data(), static_cast<int>(points.size()), 12));
    std::size_t found = 0;
    for (auto _ : state) {
        Tree tree(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        std::vector<std::pair<unsigned, float>> hits;
        const nanoflann::SearchParams params(32, 0.0f, false);
        found = 0;
        for (const FloatVector& p : c.points) {
            const float q[3] = {p.x, p.y, p.z};
            hits.clear();
            tree.radiusSearch(q, grain * grain, hits, params);
            found += std::min<std::size_t>(hits.size(), 256);
        }
    }
    state.counters["neighbours"] = static_cast<double>(found);
}

// The orientation of the tangent planes alone, on the points, lists and
// planes of the reconstruction's first stages for a shape's cloud: each
// iteration starts from the planes as fitted, none in a tree.
void BM_OrientPlanes(benchmark::State& state)
{
    const Shape& s = shape(static_cast<int>(state.range(0)));
    const std::vector<Vector> cloud = cloudOf(s, state.range(1));
    const int threads = 4;
    std::vector<MeshPoint> points;
    points.reserve(cloud.size());
    for (const Vector& p : cloud)
        points.emplace_back(FloatVector(p));
    const int count = static_cast<int>(points.size());
    seedRandomUnit(1);
    const double grain = FindGrainSize(points.data(), count, 12, threads);
    FloatVector minimum, maximum;
    ComputePointBounds(points.data(), count, FloatVector(), minimum, maximum, threads);
    const SearchBox grid = makeSearchBox(FloatVector(), minimum, maximum, grain);
    PointVoxelMap map;
    NeighbourPool pool;
    SetupPointVoxelMap(points.data(), count, map, grid, threads);
    FindNeighbours(map, grid, 256, pool, threads);
    FindPlanesThreaded(points.data(), count, grid, 256, nullptr, threads, &map);
    std::vector<PlaneCore> fitted;
    fitted.reserve(points.size());
    for (const MeshPoint& p : points)
        fitted.push_back(p.plane);
    std::int64_t turned = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < points.size(); ++i) {
            MeshPoint& p = points[i];
            p.plane = fitted[i];
            p.oriented = 0;
            p.treeWeight = std::numeric_limits<double>::infinity();
            p.firstChild = p.lastChild = p.nextSibling = nullptr;
        }
        for (auto& [key, entry] : map)
            entry.reached = 0;
        state.ResumeTiming();
        OrientPlanes(points.data(), count, FloatVector(s.eye), threads, &map);
        benchmark::DoNotOptimize(points.data());
    }
    for (std::size_t i = 0; i < points.size(); ++i)
        turned += points[i].hasPlane && points[i].plane.normal.x != fitted[i].normal.x;
    state.counters["turned"] = static_cast<double>(turned);
    state.SetLabel(s.name);
}

void shapesAndSizes(benchmark::internal::Benchmark* b, bool withOptimised)
{
    for (int s = 0; s < 3; ++s)
        for (std::int64_t n : {10000, 50000, 100000, 1000000}) {
            if (withOptimised) {
                b->Args({s, n, 0, 10});
                b->Args({s, n, 0, 20});
                // The optimiser's passes grow with the mesh: the largest
                // clouds are timed raw only.
                if (n <= 100000)
                    b->Args({s, n, 1, 10});
            } else {
                b->Args({s, n});
            }
        }
}

}  // namespace

// It takes the lambda for a declaration and spaces the arrows after it.
// clang-format off
BENCHMARK(BM_Reconstruct)->Apply([](auto* b) { shapesAndSizes(b, true); })->Iterations(1)->Unit(benchmark::kSecond);
#ifdef MESH_BENCH_WITH_OPEN3D
BENCHMARK(BM_Open3dPoisson)->Apply([](auto* b) { shapesAndSizes(b, false); })->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Open3dBallPivoting)->Apply([](auto* b) { shapesAndSizes(b, false); })->Iterations(1)->Unit(benchmark::kSecond);
#endif
// clang-format on
BENCHMARK(BM_OrientPlanes)->Args({0, 1000000})->Args({1, 1000000})->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNeighbours)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NanoflannRadius)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
