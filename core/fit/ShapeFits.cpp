/*
 * Fits a sphere, cylinder or cone to the cloud an engine already holds and returns a newly
 * allocated core, or null on failure. Each fit sizes the parameter row, lets fitModel work with
 * the matching residual function and builds the core from the engine's parameters. Cylinders and
 * cones go through fitAxialShape, which retries in a moved frame and brings points and parameters
 * back. fitCylinderSpan runs the cylinder fit on an engine of its own and trims the axis to the
 * inliers.
 */
#include "ShapeFits.h"

#include "AlgebraicModel.h"
#include "ResidualModels.h"
#include "core/Matrix.h"

#include <cmath>
#include <new>

namespace {
constexpr double retryAngle = 0.8726646259971648;  // 50 degrees

void reportStatus(const RobustFitter& engine)
{
    // Running out of memory is left out because reportOutOfMemory has already sent its message.
    if (engine.status != FitOk && engine.status != FitAborted && engine.status != FitOutOfMemory)
        engine.report(fitStatusMessage(engine.status));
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
    // Whatever the outcome, the cloud is back in its input frame on return, to within float
    // rounding. An abort or a lack of memory ends the attempts at once.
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
        // Undone before the result is looked at, so success and failure both have only the
        // rotation left to reverse.
        engine.translatePoints(FloatVector(100.0f, 100.0f, 100.0f));
        if (!ok) {
            engine.rotatePointsAboutZ(-retryAngle);
            if (engine.status != FitOk && engine.status != FitAborted && engine.status != FitOutOfMemory)
                engine.report(fitStatusMessage(engine.status));
            return false;
        }
        // The axis point was found in the shifted frame: a fitted x of -97 means 3 here. The
        // angles and parameter 2 do not change under a shift.
        engine.parameters[3] += 100.0;
        engine.parameters[4] += 100.0;
        engine.parameters[5] += 100.0;
    }
    // Back into the frame of the input points.
    engine.rotatePointsAboutZ(-retryAngle);
    double* p = engine.parameters;
    const Vector axisPoint(p[3], p[4], p[5]);
    const Vector P = rotatedAboutZ(axisPoint, -retryAngle);
    // A second point on the axis is turned along with the first, and their difference gives the
    // direction in the input frame.
    const Vector Q = rotatedAboutZ(axisPoint + anglesToAxis(p[0], p[1]), -retryAngle);
    p[3] = P.x;
    p[4] = P.y;
    p[5] = P.z;
    const Vector d = unitVector(Q - P);
    // Turns the direction back into two angles: (0, 0, 1) gives 0 and 0, (1, 0, 0) gives 90
    // degrees and 0, and (0, -1, 0) gives 0 and 90 degrees, all held in radians.
    p[0] = std::atan2(d.x, d.z);
    p[1] = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    return true;
}
}  // namespace

// ---- residuals --------------------------------------------------------------------

namespace {
template <class Model, int N>
void evaluate(const Vector& q, const Matrix& m, double* residual, double* derivatives)
{
    // The model is rebuilt from the row on every call, so no state is shared between calls; the
    // row must hold at least N values.
    double p[N];
    for (int i = 0; i < N; ++i)
        p[i] = m[i];
    const Model model(p);
    *residual = derivatives ? model.residual(q.x, q.y, q.z, derivatives) : model.residual(q.x, q.y, q.z);
}
}  // namespace

void sphereResidual(const Vector& q, const Matrix& m, double* residual, double* derivatives)
{
    evaluate<residualmodels::Sphere, 4>(q, m, residual, derivatives);
}

void cylinderResidual(const Vector& q, const Matrix& m, double* residual, double* derivatives)
{
    evaluate<residualmodels::Cylinder, 6>(q, m, residual, derivatives);
}

void coneResidual(const Vector& q, const Matrix& m, double* residual, double* derivatives)
{
    evaluate<residualmodels::Cone, 6>(q, m, residual, derivatives);
}

// ---- fits -------------------------------------------------------------------------

SphereCore* fitSphere(RobustFitter& engine)
{
    engine.setParameterCount(4);
    engine.setMinimalSetSize(4);
    // Catches a failed parameter allocation and also an earlier failure still in status, such as
    // setPoints running out of memory.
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
    // No reportStatus here: fitAxialShape reports the last failure itself.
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
    // The core takes the tangent where the fit used the angle, for example 0.5774 for 0.5236. The
    // engine's own row keeps the tangent afterwards, so it no longer suits coneResidual.
    engine.parameters[2] = std::tan(engine.parameters[2]);
    ConeCore* core = new (std::nothrow) ConeCore(engine.parameters);
    if (!core)
        engine.reportOutOfMemory();
    return core;
}

bool fitCylinderSpan(const Vector* points, std::uint8_t* flags, int count, const RobustFitter* settings,
                     Vector& start, Vector& end, double& radius, double& inlierFraction, double& rmsResidual)
{
    // A step of 1 keeps engine and caller indexes equal, which the copy of the flags at the end
    // relies on. On failure the outputs are left untouched.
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
        // Starting from the first inlier keeps 0 out of the range: positions 5 to 9 must not
        // become 0 to 9.
        if (first) {
            lo = hi = t;
            first = false;
        } else if (t < lo) {
            lo = t;
        } else if (t > hi) {
            hi = t;
        }
    }
    // The end must be set first, since both positions are measured from the old start.
    end = start + u * hi;
    start = start + u * lo;
    inlierFraction = engine.inlierFraction;
    rmsResidual = engine.rmsResidual;
    // flags may be null; otherwise it needs room for count entries.
    if (count > 0 && flags)
        for (int i = 0; i < engine.pointCount; ++i)
            flags[i] = engine.inlierFlags[i];
    return true;
}
