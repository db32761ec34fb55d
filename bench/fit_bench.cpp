// Plane, sphere, cylinder and cone fits on clouds of 10k, 100k and 1M
// points with 1 mm noise and 30 % outliers. Each run reports the time per
// fit, the inlier fraction and the errors of the recovered parameters.
#include "fit/PlaneFits.h"
#include "fit/ShapeFits.h"
#include "core/fit/tests/SyntheticClouds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr double outlierShare = 0.3;
constexpr double noise = 0.001;

int quiet(const char*, int) { return 1; }

enum Shape { PlaneShape, SphereShape, CylinderShape, ConeShape };

const Vector planeNormal = unitVector(Vector(0.2, -0.4, 1.0));
const Vector planeOrigin(0.5, 0.5, 2.0);
const Vector sphereCentre(1.0, -2.0, 0.5);
const double sphereRadius = 0.4;
const Vector pipeStart(0.3, 0.2, -0.1);
const Vector pipeAxis = unitVector(Vector(0.3, 0.1, 1.0));
const double pipeRadius = 0.1;
const Vector coneApex(0.1, -0.3, 0.2);
const Vector coneAxis = unitVector(Vector(-0.2, 0.1, 1.0));
const double coneHalfAngle = 0.35;

const std::vector<Vector>& cloud(Shape shape, int n)
{
    static std::map<std::pair<int, int>, std::vector<Vector>> cache;
    auto& c = cache[{shape, n}];
    if (c.empty()) {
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

void runFit(benchmark::State& state, Shape shape)
{
    setFitterMessageHook(&quiet);
    const int n = static_cast<int>(state.range(0));
    const std::vector<Vector>& points = cloud(shape, n);
    double fraction = 0.0, axisError = 0.0, sizeError = 0.0, positionError = 0.0;
    bool ok = true;
    for (auto _ : state) {
        RobustFitter engine(points.data(), n, nullptr, 1);
        switch (shape) {
        case PlaneShape: {
            std::unique_ptr<PlaneCore> p(engine.fitPlane(true));
            ok = p != nullptr;
            if (p) {
                axisError = synthetic::axisAngle(p->normal, planeNormal);
                const double sign = p->normal * planeNormal > 0 ? 1.0 : -1.0;
                positionError = std::fabs(sign * p->distance - planeNormal * planeOrigin);
            }
            break;
        }
        case SphereShape: {
            std::unique_ptr<SphereCore> s(fitSphere(engine));
            ok = s != nullptr;
            if (s) {
                sizeError = std::fabs(s->radius - sphereRadius);
                positionError = vectorLength(s->centre - sphereCentre);
            }
            break;
        }
        case CylinderShape: {
            std::unique_ptr<CylinderCore> c(fitCylinder(engine));
            ok = c != nullptr;
            if (c) {
                axisError = synthetic::axisAngle(c->direction, pipeAxis);
                sizeError = std::fabs(c->radius - pipeRadius);
                positionError = synthetic::distanceToLine(c->start, pipeStart, pipeAxis);
            }
            break;
        }
        case ConeShape: {
            std::unique_ptr<ConeCore> c(fitCone(engine));
            ok = c != nullptr;
            if (c) {
                axisError = synthetic::axisAngle(c->direction, coneAxis);
                sizeError = std::fabs(std::atan(c->slope) - coneHalfAngle);
                positionError = vectorLength(c->apex - coneApex);
            }
            break;
        }
        }
        fraction = engine.inlierFraction;
    }
    if (!ok)
        state.SkipWithError("fit failed");
    char label[160];
    std::snprintf(label, sizeof label, "inliers %.4f  axis %.2e rad  size %.2e m  position %.2e m", fraction,
                  axisError, sizeError, positionError);
    state.SetLabel(label);
}

void BM_PlaneFit(benchmark::State& s) { runFit(s, PlaneShape); }
void BM_SphereFit(benchmark::State& s) { runFit(s, SphereShape); }
void BM_CylinderFit(benchmark::State& s) { runFit(s, CylinderShape); }
void BM_ConeFit(benchmark::State& s) { runFit(s, ConeShape); }

} // namespace

BENCHMARK(BM_PlaneFit)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereFit)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CylinderFit)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConeFit)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
