#include "ShapeFits.h"

#include "AlgebraicModel.h"
#include "core/Matrix.h"

#include <cmath>
#include <new>

namespace {
constexpr double retryAngle = 0.8726646259971648; // 50 degrees

void reportStatus(const RobustFitter& engine)
{
    if (engine.status != FitOk && engine.status != FitAborted && engine.status != FitOutOfMemory)
        reportFitterMessage(fitStatusMessage(engine.status));
}

// Sines and cosines of the axis angles, kept per thread for the parameter
// row last seen: a labelling pass evaluates the same row for every point.
struct AxisTrig
{
    double theta = 0.0, phi = 0.0, alpha = 0.0;
    double st = 0.0, ct = 1.0, sp = 0.0, cp = 1.0, sa = 0.0, ca = 1.0, ta = 0.0;
};

const AxisTrig& axisTrig(double theta, double phi, double alpha)
{
    thread_local AxisTrig t;
    thread_local bool valid = false;
    if (!valid || t.theta != theta || t.phi != phi || t.alpha != alpha) {
        t.theta = theta;
        t.phi = phi;
        t.alpha = alpha;
        t.st = std::sin(theta);
        t.ct = std::cos(theta);
        t.sp = std::sin(phi);
        t.cp = std::cos(phi);
        t.sa = std::sin(alpha);
        t.ca = std::cos(alpha);
        t.ta = std::tan(alpha);
        valid = true;
    }
    return t;
}

Vector rotatedAboutZ(Vector v, double angle)
{
    v.rotateAboutZ(angle);
    return v;
}

// Fits an axial shape (cylinder or cone) with the two retries of the
// original frame: rotated about z, then also translated.
bool fitAxialShape(RobustFitter& engine, int kind, ResidualFunction f)
{
    if (engine.fitModel(kind, f))
        return true;
    if (engine.status == FitAborted || engine.status == FitOutOfMemory)
        return false;
    engine.status = FitOk;
    engine.rotatePointsAboutZ(retryAngle);
    bool ok = engine.fitModel(kind, f);
    if (!ok) {
        if (engine.status == FitAborted || engine.status == FitOutOfMemory) {
            engine.rotatePointsAboutZ(-retryAngle);
            return false;
        }
        engine.status = FitOk;
        engine.translatePoints(FloatVector(-100.0f, -100.0f, -100.0f));
        ok = engine.fitModel(kind, f);
        engine.translatePoints(FloatVector(100.0f, 100.0f, 100.0f));
        if (!ok) {
            engine.rotatePointsAboutZ(-retryAngle);
            if (engine.status != FitOk && engine.status != FitAborted && engine.status != FitOutOfMemory)
                reportFitterMessage(fitStatusMessage(engine.status));
            return false;
        }
        engine.parameters[3] += 100.0;
        engine.parameters[4] += 100.0;
        engine.parameters[5] += 100.0;
    }
    // Back into the frame of the input points.
    engine.rotatePointsAboutZ(-retryAngle);
    double* p = engine.parameters;
    const Vector axisPoint(p[3], p[4], p[5]);
    const Vector P = rotatedAboutZ(axisPoint, -retryAngle);
    const Vector Q = rotatedAboutZ(axisPoint + anglesToAxis(p[0], p[1]), -retryAngle);
    p[3] = P.x;
    p[4] = P.y;
    p[5] = P.z;
    const Vector d = unitVector(Q - P);
    p[0] = std::atan2(d.x, d.z);
    p[1] = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    return true;
}
} // namespace

// ---- residuals --------------------------------------------------------------------

void sphereResidual(const Vector& q, const Matrix& m, double* residual, double* derivatives)
{
    const double dx = q.x - m(0, 1), dy = q.y - m(0, 2), dz = q.z - m(0, 3);
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    *residual = d - m(0, 0);
    if (derivatives) {
        const double inv = d == 0.0 ? 0.0 : 1.0 / d;
        derivatives[0] = -1.0;
        derivatives[1] = -dx * inv;
        derivatives[2] = -dy * inv;
        derivatives[3] = -dz * inv;
    }
}

void cylinderResidual(const Vector& q, const Matrix& m, double* residual, double* derivatives)
{
    const double dx = q.x - m(0, 3), dy = q.y - m(0, 4), dz = q.z - m(0, 5);
    const AxisTrig& trig = axisTrig(m(0, 0), m(0, 1), 0.0);
    const double st = trig.st, ct = trig.ct, sp = trig.sp, cp = trig.cp;
    const double b = dx * ct - dz * st;
    const double h = dz * ct + dx * st;
    const double l = dy * cp + h * sp;
    const double t = std::sqrt(b * b + l * l);
    *residual = t - m(0, 2);
    if (derivatives) {
        const double inv = t == 0.0 ? 0.0 : 1.0 / t;
        // d b and d l with respect to theta, phi and the axis point.
        derivatives[0] = (b * (-dx * st - dz * ct) + l * (b * sp)) * inv;
        derivatives[1] = (l * (-dy * sp + h * cp)) * inv;
        derivatives[2] = -1.0;
        derivatives[3] = (b * (-ct) + l * (-st * sp)) * inv;
        derivatives[4] = (l * (-cp)) * inv;
        derivatives[5] = (b * st + l * (-ct * sp)) * inv;
    }
}

void coneResidual(const Vector& q, const Matrix& m, double* residual, double* derivatives)
{
    const double dx = q.x - m(0, 3), dy = q.y - m(0, 4), dz = q.z - m(0, 5);
    const AxisTrig& trig = axisTrig(m(0, 0), m(0, 1), m(0, 2));
    const double st = trig.st, ct = trig.ct, sp = trig.sp, cp = trig.cp;
    const double b = dx * ct - dz * st;
    const double h = dz * ct + dx * st;
    const double l = dy * cp + h * sp;
    const double v = cp * h - sp * dy;
    if (v > 0.0) {
        const double F = std::sqrt(b * b + l * l);
        const double ca = trig.ca, sa = trig.sa;
        *residual = (F - v * trig.ta) * ca;
        if (derivatives) {
            const double inv = F == 0.0 ? 0.0 : 1.0 / F;
            const double dFt = (b * (-dx * st - dz * ct) + l * (b * sp)) * inv;
            const double dFp = (l * (-dy * sp + h * cp)) * inv;
            const double dFx = (b * (-ct) + l * (-st * sp)) * inv;
            const double dFy = (l * (-cp)) * inv;
            const double dFz = (b * st + l * (-ct * sp)) * inv;
            const double dvt = cp * b;
            const double dvp = -sp * h - cp * dy;
            derivatives[0] = ca * dFt - sa * dvt;
            derivatives[1] = ca * dFp - sa * dvp;
            derivatives[2] = -F * sa - v * ca;
            derivatives[3] = ca * dFx - sa * (-cp * st);
            derivatives[4] = ca * dFy - sa * sp;
            derivatives[5] = ca * dFz - sa * (-cp * ct);
        }
    } else {
        const double d = std::sqrt(b * b + l * l + v * v);
        *residual = d;
        if (derivatives) {
            const double inv = d == 0.0 ? 0.0 : 1.0 / d;
            derivatives[0] = derivatives[1] = derivatives[2] = 0.0;
            derivatives[3] = -dx * inv;
            derivatives[4] = -dy * inv;
            derivatives[5] = -dz * inv;
        }
    }
}

// ---- fits -------------------------------------------------------------------------

SphereCore* fitSphere(RobustFitter& engine)
{
    engine.setParameterCount(4);
    engine.setMinimalSetSize(4);
    if (engine.status != FitOk)
        return nullptr;
    if (!engine.fitModel(AlgebraicSphere, sphereResidual)) {
        reportStatus(engine);
        return nullptr;
    }
    SphereCore* core = new (std::nothrow) SphereCore(engine.parameters);
    if (!core)
        engine.reportOutOfMemory();
    return core;
}

CylinderCore* fitCylinder(RobustFitter& engine)
{
    engine.setParameterCount(6);
    engine.setMinimalSetSize(6);
    if (engine.status != FitOk)
        return nullptr;
    if (!fitAxialShape(engine, AlgebraicCylinder, cylinderResidual))
        return nullptr;
    CylinderCore* core = new (std::nothrow) CylinderCore(engine.parameters);
    if (!core)
        engine.reportOutOfMemory();
    return core;
}

ConeCore* fitCone(RobustFitter& engine)
{
    engine.setParameterCount(6);
    engine.setMinimalSetSize(6);
    if (engine.status != FitOk)
        return nullptr;
    if (!fitAxialShape(engine, AlgebraicCone, coneResidual))
        return nullptr;
    engine.parameters[2] = std::tan(engine.parameters[2]);
    ConeCore* core = new (std::nothrow) ConeCore(engine.parameters);
    if (!core)
        engine.reportOutOfMemory();
    return core;
}

bool fitCylinderSpan(const Vector* points, std::uint8_t* flags, int count, const RobustFitter* settings,
                     Vector& start, Vector& end, double& radius, double& inlierFraction, double& rmsResidual)
{
    RobustFitter engine(points, count, settings, 1);
    CylinderCore* core = fitCylinder(engine);
    if (!core)
        return false;
    start = core->start;
    end = core->end;
    radius = core->radius;
    delete core;
    const Vector u = unitVector(end - start);
    double lo = 0.0, hi = 0.0;
    bool first = true;
    for (int i = 0; i < engine.pointCount; ++i) {
        if (!engine.inlierFlags[i])
            continue;
        const double t = (Vector(engine.points[i]) - start) * u;
        if (first) {
            lo = hi = t;
            first = false;
        } else if (t < lo) {
            lo = t;
        } else if (t > hi) {
            hi = t;
        }
    }
    end = start + u * hi;
    start = start + u * lo;
    inlierFraction = engine.inlierFraction;
    rmsResidual = engine.rmsResidual;
    if (count > 0 && flags)
        for (int i = 0; i < engine.pointCount; ++i)
            flags[i] = engine.inlierFlags[i];
    return true;
}
