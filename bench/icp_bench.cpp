// Cloud-to-cloud ICP of two synthetic plant scans: a floor, two walls and
// a rack of pipes, 10^6 points each, the moving scan sampled elsewhere on
// the same surfaces and moved by 2 degrees about a slanted axis and 5 cm.
// Ours (point to plane) beside Open3D's point-to-plane ICP when it is
// installed, with the same correspondence distance and iteration count, in
// one run: seconds, and the rotation (degrees) and translation (metres)
// error of the recovered motion against the known one. ICP_BENCH_POINTS
// sets another point count.
#include "modeller/registration/CloudIcp.h"

#include "core/KdTree.h"

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#if __has_include(<open3d/pipelines/registration/Registration.h>) && defined(ICP_BENCH_OPEN3D)
#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>
#define ICP_BENCH_WITH_OPEN3D 1
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr double threshold = 0.3;
constexpr int iterations = 30;

struct Scene
{
    std::vector<Eigen::Vector3d> points, normals;
};

// Points of the plant's surfaces, uniformly by area, with their normals.
Scene samplePlant(std::size_t n, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Scene s;
    s.points.reserve(n);
    s.normals.reserve(n);
    const double pipeRadius = 0.15;
    for (std::size_t i = 0; i < n; ++i) {
        const double pick = u(random);
        if (pick < 0.4) { // floor 12 x 12
            s.points.emplace_back(12 * u(random), 12 * u(random), 0.0);
            s.normals.emplace_back(0, 0, 1);
        } else if (pick < 0.6) { // wall x = 0
            s.points.emplace_back(0.0, 12 * u(random), 4 * u(random));
            s.normals.emplace_back(1, 0, 0);
        } else if (pick < 0.8) { // wall y = 0
            s.points.emplace_back(12 * u(random), 0.0, 4 * u(random));
            s.normals.emplace_back(0, 1, 0);
        } else { // four pipes along y at heights 1..2.5, and one vertical
            const int pipe = int(u(random) * 5);
            const double a = 2 * M_PI * u(random), along = 10 * u(random) + 1;
            const Eigen::Vector3d radial(std::cos(a), 0, std::sin(a));
            if (pipe < 4) {
                const Eigen::Vector3d axis(2.0 + 2.0 * pipe, along, 1.0 + 0.5 * pipe);
                s.points.push_back(axis + pipeRadius * radial);
                s.normals.push_back(radial);
            } else {
                const Eigen::Vector3d r(std::cos(a), std::sin(a), 0);
                s.points.push_back(Eigen::Vector3d(6, 6, 4 * u(random)) + pipeRadius * r);
                s.normals.push_back(r);
            }
        }
    }
    // The scanner stands at the origin, 1.6 m above the floor in the middle
    // of the room, so that no surface passes through it.
    for (auto& q : s.points)
        q += Eigen::Vector3d(-6.1, -5.9, -1.6);
    return s;
}

struct Problem
{
    Scene reference, moving;
    Eigen::Matrix3d R; // the motion: reference = R moving + t
    Eigen::Vector3d t;
    KdTree tree;
    std::vector<double> samples;
};

Problem& problem()
{
    static Problem p;
    if (!p.samples.empty())
        return p;
    const char* given = std::getenv("ICP_BENCH_POINTS");
    const std::size_t n = given != nullptr ? std::size_t(std::atol(given)) : 1000000;
    p.reference = samplePlant(n, 1);
    p.moving = samplePlant(n, 2);
    p.R = Eigen::AngleAxisd(2.0 * M_PI / 180.0, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
    p.t = Eigen::Vector3d(0.03, -0.03, 0.0265).normalized() * 0.05;
    std::vector<KdPoint> points, normals;
    for (std::size_t i = 0; i < p.reference.points.size(); ++i) {
        const auto& q = p.reference.points[i];
        const auto& n = p.reference.normals[i];
        points.emplace_back(float(q.x()), float(q.y()), float(q.z()));
        // The tree holds each point's plane as its normal scaled by the
        // plane's distance from the origin (n.x = d).
        const Eigen::Vector3d plane = n * n.dot(q);
        normals.emplace_back(float(plane.x()), float(plane.y()), float(plane.z()));
    }
    p.tree.buildFromPoints(points.data(), std::int32_t(points.size()), 3, normals.data());
    for (auto& q : p.moving.points) {
        q = p.R.transpose() * (q - p.t);
        p.samples.insert(p.samples.end(), {q.x(), q.y(), q.z()});
    }
    for (auto& n : p.moving.normals)
        n = p.R.transpose() * n;
    return p;
}

void report(benchmark::State& state, const Eigen::Matrix3d& R, const Eigen::Vector3d& t, double seconds)
{
    const Problem& p = problem();
    state.counters["seconds"] = seconds;
    state.counters["rotation_error_deg"] = Eigen::AngleAxisd(R.transpose() * p.R).angle() * 180.0 / M_PI;
    state.counters["translation_error_m"] = (t - p.t).norm();
}

void BM_IcpPointToPlane(benchmark::State& state)
{
    Problem& p = problem();
    Icp icp;
    icp.threshold = threshold;
    icp.maxIterations = iterations;
    icp.convergence = 1e-9;
    icp.method = Icp::pointToPlane;
    IcpResult result;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        result = icp.run(p.tree, p.samples);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(result);
    }
    Eigen::Matrix3d R;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R(i, j) = result.rotation[3 * i + j];
    report(state, R, Eigen::Vector3d(result.translation[0], result.translation[1], result.translation[2]), seconds);
    state.counters["iterations"] = result.iterations;
}
BENCHMARK(BM_IcpPointToPlane)->Unit(benchmark::kSecond)->Iterations(1);

#ifdef ICP_BENCH_WITH_OPEN3D
void BM_Open3dIcpPointToPlane(benchmark::State& state)
{
    Problem& p = problem();
    open3d::geometry::PointCloud target, source;
    target.points_ = p.reference.points;
    target.normals_ = p.reference.normals;
    source.points_ = p.moving.points;
    source.normals_ = p.moving.normals;
    namespace reg = open3d::pipelines::registration;
    reg::RegistrationResult result;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        result = reg::RegistrationICP(source, target, threshold, Eigen::Matrix4d::Identity(),
                                      reg::TransformationEstimationPointToPlane(),
                                      reg::ICPConvergenceCriteria(1e-12, 1e-12, iterations));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const Eigen::Matrix4d& T = result.transformation_;
    report(state, T.block<3, 3>(0, 0), T.block<3, 1>(0, 3), seconds);
}
BENCHMARK(BM_Open3dIcpPointToPlane)->Unit(benchmark::kSecond)->Iterations(1);
#endif

} // namespace

BENCHMARK_MAIN();
