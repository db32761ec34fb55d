// Cloud-to-cloud ICP of two synthetic plant scans: a floor, two walls and
// a rack of pipes, 50k, 100k and 200k points each, the moving scan sampled
// elsewhere on the same surfaces and moved by 2 degrees about a slanted axis
// and 5 cm. Ours (point to plane, the dialog's relative stop limit 1e-4)
// beside Open3D's point-to-plane registration_icp when it is installed, with
// the same correspondence distance, start pose and iteration limit of 30, in
// one run: seconds, iterations, and the rotation (degrees) and translation
// (metres) error of the recovered motion against the known one. Our
// registration tree is built once outside the timing, as the program reads
// it from the scan's registration file; Open3D builds its own tree inside
// its call, so that build is timed on its own and shown beside. The output
// says which anchor ran, and a closing table gives our time over Open3D's.
#include "modeller/registration/CloudIcp.h"

#include "core/KdTree.h"

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#if __has_include(<open3d/pipelines/registration/Registration.h>) && defined(ICP_BENCH_OPEN3D)
#include <open3d/Open3DConfig.h>
#include <open3d/geometry/KDTreeFlann.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>
#define ICP_BENCH_WITH_OPEN3D 1
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double threshold = 0.3;
constexpr int iterations = 30;

struct Scene {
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
        if (pick < 0.4) {  // floor 12 x 12
            s.points.emplace_back(12 * u(random), 12 * u(random), 0.0);
            s.normals.emplace_back(0, 0, 1);
        } else if (pick < 0.6) {  // wall x = 0
            s.points.emplace_back(0.0, 12 * u(random), 4 * u(random));
            s.normals.emplace_back(1, 0, 0);
        } else if (pick < 0.8) {  // wall y = 0
            s.points.emplace_back(12 * u(random), 0.0, 4 * u(random));
            s.normals.emplace_back(0, 1, 0);
        } else {  // four pipes along y at heights 1..2.5, and one vertical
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

struct Problem {
    Scene reference, moving;
    Eigen::Matrix3d R;  // the motion: reference = R moving + t
    Eigen::Vector3d t;
    KdTree tree;
    double treeSeconds = 0;
    std::vector<double> samples;
};

Problem& problem(std::size_t n)
{
    static std::map<std::size_t, std::unique_ptr<Problem>> cache;
    std::unique_ptr<Problem>& slot = cache[n];
    if (slot)
        return *slot;
    slot = std::make_unique<Problem>();
    Problem& p = *slot;
    p.reference = samplePlant(n, 1);
    p.moving = samplePlant(n, 2);
    p.R = Eigen::AngleAxisd(2.0 * M_PI / 180.0, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
    p.t = Eigen::Vector3d(0.03, -0.03, 0.0265).normalized() * 0.05;
    std::vector<KdPoint> points, normals;
    for (std::size_t i = 0; i < p.reference.points.size(); ++i) {
        const auto& q = p.reference.points[i];
        const auto& normal = p.reference.normals[i];
        points.emplace_back(float(q.x()), float(q.y()), float(q.z()));
        // The tree holds each point's plane as its normal scaled by the
        // plane's distance from the origin (n.x = d).
        const Eigen::Vector3d plane = normal * normal.dot(q);
        normals.emplace_back(float(plane.x()), float(plane.y()), float(plane.z()));
    }
    const auto start = std::chrono::steady_clock::now();
    p.tree.buildFromPoints(points.data(), std::int32_t(points.size()), 3, normals.data());
    p.treeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& q : p.moving.points) {
        q = p.R.transpose() * (q - p.t);
        p.samples.insert(p.samples.end(), {q.x(), q.y(), q.z()});
    }
    for (auto& normal : p.moving.normals)
        normal = p.R.transpose() * normal;
    return p;
}

struct Outcome {
    double seconds = 0, rotationDegrees = 0, translation = 0;
};

// Who ran: ours, Open3D with its default stop limits (1e-6 on the change of
// fitness and of RMSE), Open3D with limits of 1e-12 (it runs until its
// matrix stops changing or the iteration limit).
enum Runner {
    Ours,
    Open3dDefault,
    Open3dTight
};

// Finished runs by (points, runner).
std::map<std::pair<std::size_t, int>, Outcome>& outcomes()
{
    static std::map<std::pair<std::size_t, int>, Outcome> o;
    return o;
}

void report(benchmark::State& state, const Problem& p, const Eigen::Matrix3d& R, const Eigen::Vector3d& t,
            double seconds, Runner runner)
{
    Outcome o;
    o.seconds = seconds;
    o.rotationDegrees = Eigen::AngleAxisd(R.transpose() * p.R).angle() * 180.0 / M_PI;
    o.translation = (t - p.t).norm();
    outcomes()[{p.samples.size() / 3, runner}] = o;
    state.counters["seconds"] = seconds;
    state.counters["rotation_error_deg"] = o.rotationDegrees;
    state.counters["translation_error_m"] = o.translation;
}

void BM_IcpPointToPlane(benchmark::State& state)
{
    Problem& p = problem(std::size_t(state.range(0)));
    Icp icp;
    icp.threshold = threshold;
    icp.maxIterations = iterations;
    icp.convergence = 1e-4;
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
    report(state, p, R, Eigen::Vector3d(result.translation[0], result.translation[1], result.translation[2]), seconds,
           Ours);
    state.counters["iterations"] = result.iterations;
    state.counters["tree_seconds"] = p.treeSeconds;
}
BENCHMARK(BM_IcpPointToPlane)->Unit(benchmark::kSecond)->Iterations(1)->Arg(50000)->Arg(100000)->Arg(200000);

#ifdef ICP_BENCH_WITH_OPEN3D
void BM_Open3dIcpPointToPlane(benchmark::State& state)
{
    Problem& p = problem(std::size_t(state.range(0)));
    const Runner runner = state.range(1) != 0 ? Open3dTight : Open3dDefault;
    const double limit = runner == Open3dTight ? 1e-12 : 1e-6;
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
                                      reg::ICPConvergenceCriteria(limit, limit, iterations));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const Eigen::Matrix4d& T = result.transformation_;
    report(state, p, T.block<3, 3>(0, 0), T.block<3, 1>(0, 3), seconds, runner);
    const auto start = std::chrono::steady_clock::now();
    open3d::geometry::KDTreeFlann flann(target);
    state.counters["tree_seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
BENCHMARK(BM_Open3dIcpPointToPlane)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->ArgsProduct({{50000, 100000, 200000}, {0, 1}})
    ->ArgNames({"points", "tight"});
#endif

void printRatios()
{
    bool header = false;
    for (const auto& [key, ours] : outcomes()) {
        if (key.second != Ours)
            continue;
        for (const Runner runner : {Open3dDefault, Open3dTight}) {
            const auto other = outcomes().find({key.first, runner});
            if (other == outcomes().end())
                continue;
            if (!header) {
                std::printf("\n%8s %-14s %9s %9s %7s   %-22s %-22s\n", "points", "Open3D limits", "ours s",
                            "Open3D s", "ratio", "ours deg / m", "Open3D deg / m");
                header = true;
            }
            const Outcome& theirs = other->second;
            std::printf("%8zu %-14s %9.3f %9.3f %7.2f   %.2e / %.2e    %.2e / %.2e\n", key.first,
                        runner == Open3dTight ? "1e-12" : "1e-6 (default)", ours.seconds, theirs.seconds,
                        ours.seconds / theirs.seconds, ours.rotationDegrees, ours.translation, theirs.rotationDegrees,
                        theirs.translation);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef ICP_BENCH_WITH_OPEN3D
    std::printf("anchor: Open3D %d.%d.%d registration_icp, point to plane\n", OPEN3D_VERSION_MAJOR,
                OPEN3D_VERSION_MINOR, OPEN3D_VERSION_PATCH);
#else
    std::printf("anchor: none (Open3D is not installed; only ours is timed)\n");
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
