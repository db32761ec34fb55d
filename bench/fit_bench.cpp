// Plane, sphere, cylinder and cone fits on clouds of 10k, 100k and 1M
// points with 1 mm noise and 30 % outliers, all with a 3 mm inlier
// threshold. Each run reports the time per fit, the inlier fraction and the
// errors of the recovered parameters. Built with PCL, the same clouds also
// go through PCL's RANSAC segmentation (refined coefficients; the cylinder
// and the cone from normals estimated once per cloud, outside the timing)
// and a closing table prints our time divided by PCL's per shape and size.
#include "fit/PlaneFits.h"
#include "fit/ShapeFits.h"
#include "core/fit/tests/SyntheticClouds.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#ifdef FIT_BENCH_WITH_PCL
#include <pcl/features/normal_3d_omp.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/sample_consensus/method_types.h>
#include <pcl/sample_consensus/model_types.h>
#include <pcl/search/kdtree.h>
#include <pcl/segmentation/sac_segmentation.h>
#endif

namespace {

// Measures how fast and how exactly four shapes are recovered from synthetic clouds whose true
// parameters are the constants below. registerAll creates the benchmarks at run time; runFit and,
// when compiled in, runPcl take their points from the cache in cloud(), fit in the timed loop and
// compare the result with the truth. Each passes its errors to label() for the report and stores
// its time per fit in timings(). main prints the comparison from that map, so this step has to
// come after the benchmarks have run.
constexpr double outlierShare = 0.3;
constexpr double noise = 0.001;
constexpr double threshold = 0.003;

// Installed as the fitter's message hook, so that no message text is printed between the results.
int quiet(const char*, int) { return 1; }

// The values index shapeNames, offset the random seed and bound the loop in registerAll, so a new
// shape has to go into the names and the switches as well.
enum Shape {
    PlaneShape,
    SphereShape,
    CylinderShape,
    ConeShape
};
// Names start with a lower-case letter because registerAll capitalises it by arithmetic.
const char* const shapeNames[] = {"plane", "sphere", "cylinder", "cone"};

const Vector planeNormal = unitVector(Vector(0.2, -0.4, 1.0));
const Vector planeOrigin(0.5, 0.5, 2.0);
const Vector sphereCentre(1.0, -2.0, 0.5);
const double sphereRadius = 0.4;
const Vector pipeStart(0.3, 0.2, -0.1);
const Vector pipeAxis = unitVector(Vector(0.3, 0.1, 1.0));
const double pipeRadius = 0.1;
const Vector coneApex(0.1, -0.3, 0.2);
const Vector coneAxis = unitVector(Vector(-0.2, 0.1, 1.0));
// In radians; both fitters' cone angles are compared with it.
const double coneHalfAngle = 0.35;

// Builds a cloud on first request and returns the stored one afterwards. References stay valid
// when further clouds are added, since a std::map does not move its elements.
const std::vector<Vector>& cloud(Shape shape, int n)
{
    static std::map<std::pair<int, int>, std::vector<Vector>> cache;
    auto& c = cache[{shape, n}];
    if (c.empty()) {
        // The seed depends on the shape alone, so repeated runs of the program fit the same
        // points.
        synthetic::Generator gen(1000 + shape);
        switch (shape) {
        case PlaneShape: c = gen.plane(planeNormal, planeOrigin, 1.0, n, noise); break;
        case SphereShape: c = gen.sphere(sphereCentre, sphereRadius, n, noise); break;
        case CylinderShape: c = gen.cylinder(pipeStart, pipeAxis, pipeRadius, 1.5, n, noise); break;
        case ConeShape: c = gen.cone(coneApex, coneAxis, coneHalfAngle, 0.3, 1.2, n, noise); break;
        }
        gen.addOutliers(c, outlierShare, shape == PlaneShape ? 0.3 : 0.1);
    }
    return c;
}

// Errors of one recovered shape against the cloud's true one.
struct Errors {
    // axis is an angle in radians; size is the difference in radius or, for the cone, in
    // half-angle. What a shape lacks stays 0: the plane has no size and the sphere no axis.
    double axis = 0.0, size = 0.0, position = 0.0;
};

// Reports the last pass of a run. A failed fit marks the run as an error and gets no label.
void label(benchmark::State& state, bool ok, double fraction, const Errors& e)
{
    if (!ok) {
        state.SkipWithError("fit failed");
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "inliers %.4f  axis %.2e rad  size %.2e m  position %.2e m", fraction, e.axis,
                  e.size, e.position);
    state.SetLabel(text);
}

// Seconds per fit of every finished run, keyed by (shape, size, PCL or ours).
std::map<std::tuple<int, int, bool>, std::pair<double, Errors>>& timings()
{
    static std::map<std::tuple<int, int, bool>, std::pair<double, Errors>> t;
    return t;
}

using Clock = std::chrono::steady_clock;

// Times each fit with its own clock besides the library's, because the closing table needs the
// seconds after the run is over.
void runFit(benchmark::State& state, Shape shape)
{
    setFitterMessageHook(&quiet);
    const int n = static_cast<int>(state.range(0));
    const std::vector<Vector>& points = cloud(shape, n);
    double fraction = 0.0, seconds = 0.0;
    Errors err;
    bool ok = true;
    RobustFitter settings;
    settings.setInlierThreshold(threshold);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // A new engine for each pass keeps one fit's results out of the next. It is told to read n
        // points from the array, so the cloud must hold at least that many.
        RobustFitter engine(points.data(), n, &settings, 1);
        switch (shape) {
        case PlaneShape: {
            std::unique_ptr<PlaneCore> p(engine.fitPlane(true));
            ok = p != nullptr;
            if (p) {
                err.axis = synthetic::axisAngle(p->normal, planeNormal);
                // A plane may come back with its normal reversed and its distance negated, which
                // is the same plane. The true distance is about 1.734, so a result of -1.734 with
                // the opposite normal is flipped to 1.734 and the error is 0.
                const double sign = p->normal * planeNormal > 0 ? 1.0 : -1.0;
                err.position = std::fabs(sign * p->distance - planeNormal * planeOrigin);
            }
            break;
        }
        case SphereShape: {
            std::unique_ptr<SphereCore> s(fitSphere(engine));
            ok = s != nullptr;
            if (s) {
                err.size = std::fabs(s->radius - sphereRadius);
                err.position = vectorLength(s->centre - sphereCentre);
            }
            break;
        }
        case CylinderShape: {
            std::unique_ptr<CylinderCore> c(fitCylinder(engine));
            ok = c != nullptr;
            if (c) {
                err.axis = synthetic::axisAngle(c->direction, pipeAxis);
                err.size = std::fabs(c->radius - pipeRadius);
                // The start may lie anywhere along the axis, so the error is its distance from the
                // true line and not from pipeStart.
                err.position = synthetic::distanceToLine(c->start, pipeStart, pipeAxis);
            }
            break;
        }
        case ConeShape: {
            std::unique_ptr<ConeCore> c(fitCone(engine));
            ok = c != nullptr;
            if (c) {
                err.axis = synthetic::axisAngle(c->direction, coneAxis);
                // slope is the tangent of the half-angle: 0.365 gives back 0.35.
                err.size = std::fabs(std::atan(c->slope) - coneHalfAngle);
                err.position = vectorLength(c->apex - coneApex);
            }
            break;
        }
        }
        // Read after the fit, which belongs to this same engine.
        fraction = engine.inlierFraction;
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    label(state, ok, fraction, err);
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the entry, so the last one stands.
    if (ok && state.iterations() > 0)
        timings()[{shape, n, false}] = {seconds / static_cast<double>(state.iterations()), err};
}

#ifdef FIT_BENCH_WITH_PCL

// Both pointers start with empty clouds. The normals stay empty for the plane and the sphere,
// whose PCL models do without them.
struct PclCloud {
    pcl::PointCloud<pcl::PointXYZ>::Ptr points{new pcl::PointCloud<pcl::PointXYZ>};
    pcl::PointCloud<pcl::Normal>::Ptr normals{new pcl::PointCloud<pcl::Normal>};
};

// The cloud as PCL points and, for the shapes PCL fits from normals, with
// normals from the 20 nearest neighbours.
const PclCloud& pclCloud(Shape shape, int n)
{
    static std::map<std::pair<int, int>, PclCloud> cache;
    auto found = cache.find({shape, n});
    if (found != cache.end())
        return found->second;
    PclCloud& c = cache[{shape, n}];
    // PCL stores floats. Near 2 m their spacing is about 0.0000002 m, far below the 1 mm noise, so
    // the narrowing does not affect the comparison.
    for (const Vector& p : cloud(shape, n))
        c.points->push_back(pcl::PointXYZ(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
    if (shape == CylinderShape || shape == ConeShape) {
        pcl::NormalEstimationOMP<pcl::PointXYZ, pcl::Normal> estimator;
        estimator.setInputCloud(c.points);
        estimator.setSearchMethod(pcl::search::KdTree<pcl::PointXYZ>::Ptr(new pcl::search::KdTree<pcl::PointXYZ>));
        estimator.setKSearch(30);
        estimator.compute(*c.normals);
    }
    return c;
}

// Takes three consecutive coefficients as a vector; the caller must have checked that the model is
// long enough.
Vector vec(const pcl::ModelCoefficients& m, int first)
{
    return Vector(m.values[static_cast<size_t>(first)], m.values[static_cast<size_t>(first + 1)],
                  m.values[static_cast<size_t>(first + 2)]);
}

void runPcl(benchmark::State& state, Shape shape)
{
    const int n = static_cast<int>(state.range(0));
    // Fetched before the loop, so the conversion is not timed either.
    const PclCloud& c = pclCloud(shape, n);
    double fraction = 0.0, seconds = 0.0;
    Errors err;
    bool ok = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        pcl::ModelCoefficients model;
        pcl::PointIndices inliers;
        if (shape == PlaneShape || shape == SphereShape) {
            pcl::SACSegmentation<pcl::PointXYZ> seg;
            seg.setOptimizeCoefficients(true);
            seg.setModelType(shape == PlaneShape ? pcl::SACMODEL_PLANE : pcl::SACMODEL_SPHERE);
            seg.setMethodType(pcl::SAC_RANSAC);
            seg.setDistanceThreshold(threshold);
            seg.setInputCloud(c.points);
            seg.segment(inliers, model);
        } else {
            pcl::SACSegmentationFromNormals<pcl::PointXYZ, pcl::Normal> seg;
            seg.setOptimizeCoefficients(true);
            seg.setModelType(shape == CylinderShape ? pcl::SACMODEL_CYLINDER : pcl::SACMODEL_CONE);
            seg.setMethodType(pcl::SAC_RANSAC);
            // With so small a weight the inlier test rests mainly on the distance to the surface,
            // to which the threshold applies.
            seg.setNormalDistanceWeight(0.01);
            seg.setMaxIterations(1000);
            seg.setDistanceThreshold(threshold);
            seg.setInputCloud(c.points);
            seg.setInputNormals(c.normals);
            seg.segment(inliers, model);
        }
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        fraction = static_cast<double>(inliers.indices.size()) / n;
        // PCL gives a plane as a, b, c, d and a sphere as centre and radius, 4 values; a cylinder
        // or cone is a point, an axis and a radius or angle, 7 values. A segmentation that finds
        // nothing leaves the list empty, and this check keeps the indexing below from running past
        // its end.
        const size_t need = shape == PlaneShape || shape == SphereShape ? 4 : 7;
        ok = model.values.size() >= need;
        if (!ok)
            continue;
        switch (shape) {
        case PlaneShape: {
            const Vector normal = vec(model, 0);
            const double l = vectorLength(normal);
            err.axis = synthetic::axisAngle(normal, planeNormal);
            const double sign = normal * planeNormal > 0 ? 1.0 : -1.0;
            // PCL writes a plane as ax + by + cz + d = 0, so d is the negated distance, and
            // dividing by l allows for a normal that is not of unit length. For d = -1.734 with
            // the normal the right way round this gives 1.734.
            err.position = std::fabs(-sign * model.values[3] / l - planeNormal * planeOrigin);
            break;
        }
        case SphereShape:
            err.size = std::fabs(model.values[3] - sphereRadius);
            err.position = vectorLength(vec(model, 0) - sphereCentre);
            break;
        case CylinderShape:
            err.axis = synthetic::axisAngle(vec(model, 3), pipeAxis);
            err.size = std::fabs(model.values[6] - pipeRadius);
            err.position = synthetic::distanceToLine(vec(model, 0), pipeStart, pipeAxis);
            break;
        case ConeShape:
            err.axis = synthetic::axisAngle(vec(model, 3), coneAxis);
            err.size = std::fabs(model.values[6] - coneHalfAngle);
            err.position = vectorLength(vec(model, 0) - coneApex);
            break;
        }
    }
    label(state, ok, fraction, err);
    if (ok && state.iterations() > 0)
        timings()[{shape, n, true}] = {seconds / static_cast<double>(state.iterations()), err};
}

#endif

void registerAll()
{
    for (int s = PlaneShape; s <= ConeShape; ++s) {
        const Shape shape = static_cast<Shape>(s);
        std::string name = shapeNames[s];
        // Turns "plane" into "Plane", which makes the names BM_PlaneFit and BM_PclPlaneFit.
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        // shape is captured by value because the lambda runs long after this loop has ended.
        // Wall-clock time is reported, in keeping with the steady clock behind the table.
        benchmark::RegisterBenchmark(("BM_" + name + "Fit").c_str(),
                                     [shape](benchmark::State& st) { runFit(st, shape); })
            ->Arg(10000)
            ->Arg(100000)
            ->Arg(1000000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#ifdef FIT_BENCH_WITH_PCL
        benchmark::RegisterBenchmark(("BM_Pcl" + name + "Fit").c_str(),
                                     [shape](benchmark::State& st) { runPcl(st, shape); })
            ->Arg(10000)
            ->Arg(100000)
            ->Arg(1000000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#endif
    }
}

// Our time over PCL's for every shape and size that both finished.
void printRatios()
{
    bool header = false;
    for (const auto& [key, ours] : timings()) {
        const auto& [shape, n, pcl] = key;
        // The walk goes over our entries and looks up the PCL partner. Where there is none, as in
        // a build without PCL, no row and no header appear.
        if (pcl)
            continue;
        auto other = timings().find({shape, n, true});
        if (other == timings().end())
            continue;
        if (!header) {
            std::printf("\n%-9s %8s %10s %10s %7s   %-28s %-28s\n", "shape", "points", "ours ms", "PCL ms", "ratio",
                        "ours axis/size/position", "PCL axis/size/position");
            header = true;
        }
        const Errors& a = ours.second;
        const Errors& b = other->second.second;
        // Seconds become milliseconds here. A ratio below 1 means our fit was faster: 5 ms against
        // 10 ms prints 0.50.
        std::printf("%-9s %8d %10.2f %10.2f %7.2f   %.1e/%.1e/%.1e      %.1e/%.1e/%.1e\n", shapeNames[shape], n,
                    ours.first * 1e3, other->second.first * 1e3, ours.first / other->second.first, a.axis, a.size,
                    a.position, b.axis, b.size, b.position);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Registration has to come before the run, which executes what is registered by then.
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
