/*
 * Fits a band around a pipe's axis. fitFlange rewrites the engine's points as axial position and
 * distance from the axis, which reduces the model to three parameters: centre along the axis, half
 * width and radius. It registers flangeEstimate and flangeResidual before the search, then maps
 * the found parameters back onto the axis as a FlangeBand and moves one pipe end to the band.
 */
#include "FlangeFit.h"

#include <atomic>
#include <cmath>
#include <new>

namespace {
std::atomic<CoreDescribeHook> flangeHook{nullptr};
}

FlangeBand::FlangeBand(double bandRadius, const Vector& first, const Vector& second)
    : radius(bandRadius), firstEnd(first), secondEnd(second)
{
    // Installs the default printer only while the hook is null, so one set earlier is kept.
    CoreDescribeHook none = nullptr;
    flangeHook.compare_exchange_strong(none, &printCoreDescription);
}

void FlangeBand::setDescribeHook(CoreDescribeHook hook) { flangeHook.store(hook); }
CoreDescribeHook FlangeBand::getDescribeHook() { return flangeHook.load(); }

int flangeEstimate(RobustFitter* e)
{
    double sum = 0.0, lo = 0.0, hi = 0.0;
    int n = 0;
    for (int i = 0; i < e->pointCount; ++i) {
        if (!e->inlierFlags[i])
            continue;
        const double t = e->points[i].x;
        if (n == 0)
            lo = hi = t;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
        sum += t;
        ++n;
    }
    if (n < e->minimalSetSize || n == 0)
        return 0;
    const double mean = sum / n, half = (hi - lo) / 2;
    double rhoSum = 0.0;
    int inside = 0;
    for (int i = 0; i < e->pointCount; ++i) {
        if (!e->inlierFlags[i])
            continue;
        // The test is strict, so points at or beyond half do not count towards the radius: t = 1,
        // 2, 6 gives mean 3 and half 2.5, and 6 drops out. Inliers sharing one t give half 0 and
        // hence no estimate.
        if (std::fabs(mean - e->points[i].x) < half) {
            rhoSum += e->points[i].y;
            ++inside;
        }
    }
    if (inside == 0)
        return 0;
    const double values[3] = {mean, half, rhoSum / inside};
    for (int k = 0; k < 3; ++k)
        e->parameters[k] = e->freeFlags[k] ? values[k] : e->fixedValues[k];
    return 1;
}

double flangeResidual(RobustFitter* e, int i)
{
    const double t = e->points[i].x, rho = e->points[i].y;
    const double c = e->parameters[0], half = e->parameters[1], rho0 = e->parameters[2];
    const double a = std::fabs(t - c), b = std::fabs(rho - rho0);
    if (a < half)
        return b;
    // Outside the band the axial part is measured from its centre, not its edge. With c = 10, half
    // = 2 and rho0 = 5, the point (14, 3) gives 4 and (14, 8) gives 5.
    if (rho < rho0)
        return a;
    return std::sqrt(a * a + b * b);
}

// The caller owns the returned band; on null the pipe keeps its end points.
FlangeBand* fitFlange(CylinderCore& pipe, RobustFitter& engine)
{
    engine.setParameterCount(3);
    engine.setMinimalSetSize(3);
    if (engine.status != FitOk)
        return nullptr;
    engine.setCallbacks(flangeEstimate, flangeResidual, nullptr);
    const Vector S = pipe.start, E = pipe.end;
    const Vector u = unitVector(E - S);
    for (int i = 0; i < engine.pointCount; ++i) {
        const Vector p(engine.points[i]);
        const double t = (p - S) * u;
        const double rho = vectorLength(S + u * t - p);
        engine.points[i] = FloatVector(static_cast<float>(t), static_cast<float>(rho), -1.0f);
    }
    if (!engine.robustSearch())
        return nullptr;
    const double c = engine.parameters[0], half = engine.parameters[1], rho0 = engine.parameters[2];
    FlangeBand* band = new (std::nothrow) FlangeBand(rho0, S + u * (c - half), S + u * (c + half));
    if (!band) {
        engine.reportOutOfMemory();
        return nullptr;
    }
    const Vector L = S + u * c;
    // The pipe end nearer the band's centre moves: with length 100, c = 4 and half = 2, the start
    // goes to t = 2 and the end stays.
    if (vectorLength(E - L) > vectorLength(S - L))
        pipe.setEndPoints(S + u * (c - half), E);
    else
        pipe.setEndPoints(S, S + u * (c + half));
    return band;
}
