/*
 * Fits planes with the robust engine and finds the rectangle around a fitted plane's inliers. Both
 * fits set four parameters and a minimal set of three, run fitModel with planeResidual, scale the
 * result to a unit normal and reject a zero one. They differ in the sign of the offset they hand
 * back. The outline reads the parameters and inlier flags held by the engine, so it needs a fit
 * first.
 */
#include "PlaneFits.h"

#include "AlgebraicModel.h"
#include "ResidualModels.h"
#include "core/Matrix.h"

#include <cmath>
#include <new>

void planeResidual(const Vector& q, const Matrix& m, double* residual, double* derivatives)
{
    const double p[4] = {m[0], m[1], m[2], m[3]};
    const residualmodels::Plane plane(p);
    *residual = derivatives ? plane.residual(q.x, q.y, q.z, derivatives) : plane.residual(q.x, q.y, q.z);
}

namespace {
void reportPlaneFailure(const RobustFitter& engine)
{
    if (engine.status != FitOk && engine.status != FitAborted && engine.status != FitOutOfMemory)
        engine.report(fitStatusMessage(engine.status));
}

// Divides d by the same length as the normal, so the plane stays put under either sign convention:
// (0, 0, 2) with d = 6 becomes (0, 0, 1) with d = 3. A zero normal leaves both unscaled, and the
// fits test for it afterwards.
void unitPlane(const double* p, Vector& n, double& d)
{
    n = Vector(p[0], p[1], p[2]);
    const double l = vectorLength(n);
    if (l != 0.0) {
        n = n / l;
        d /= l;
    }
}
}  // namespace

// The caller owns the returned plane. Null means failure; silent holds back the fit's failure
// reports but not the out-of-memory one below.
PlaneCore* RobustFitter::fitPlane(bool silent)
{
    setParameterCount(4);
    setMinimalSetSize(3);
    if (status == FitOutOfMemory)
        return nullptr;
    status = FitOk;
    if (!fitModel(AlgebraicPlane, planeResidual)) {
        if (!silent)
            reportPlaneFailure(*this);
        return nullptr;
    }
    Vector n;
    // The parameters satisfy n . p + d = 0 while PlaneCore stores n . p = distance, hence the
    // minus: (0, 0, 2, -6) gives distance 3, the plane z = 3.
    double d = -parameters[3];
    unitPlane(parameters, n, d);
    // A plane without a normal labels every point as lying on it.
    if (vectorLength(n) == 0.0) {
        status = FitNoSupport;
        if (!silent)
            reportPlaneFailure(*this);
        return nullptr;
    }
    PlaneCore* plane = new (std::nothrow) PlaneCore(n, d);
    if (!plane) {
        reportOutOfMemory();
        return nullptr;
    }
    plane->centre = centroid(false);
    return plane;
}

bool fitPlaneToPoints(const Vector* points, int count, const RobustFitter* settings, Vector& normal,
                      double& offset, double& inlierFraction, double& rmsResidual, std::uint8_t* flags)
{
    RobustFitter engine(points, count, settings, 1);
    engine.setParameterCount(4);
    engine.setMinimalSetSize(3);
    if (engine.status != FitOk)
        return false;
    if (!engine.fitModel(AlgebraicPlane, planeResidual)) {
        reportPlaneFailure(engine);
        return false;
    }
    double d = engine.parameters[3];
    Vector n;
    unitPlane(engine.parameters, n, d);
    if (vectorLength(n) == 0.0) {
        engine.status = FitNoSupport;
        reportPlaneFailure(engine);
        return false;
    }
    // The outputs are written only from here on, so a failed fit leaves the caller's values as
    // they were.
    normal = n;
    offset = d;
    inlierFraction = engine.inlierFraction;
    rmsResidual = engine.rmsResidual;
    if (count > 0 && flags)
        for (int i = 0; i < engine.pointCount; ++i)
            flags[i] = engine.inlierFlags[i];
    return true;
}

void RobustFitter::planeOutline(Vector corners[4]) const
{
    // Only a fitted plane has an outline.
    if (!parameters || parameterCount < 4)
        return;
    Vector n;
    double d = -parameters[3];
    unitPlane(parameters, n, d);
    // With n of unit length this is the plane's point nearest the origin.
    const Vector p0 = n * d;
    Vector w;
    if (n.x != 0.0 || n.y != 0.0) {
        // Swapping x and y turns w away from n, except where n.z is 0 and y = x or y = -x; there w
        // would be parallel to n, so z is raised to 1.
        w = Vector(n.y, n.x, n.z);
        if (n.z == 0.0 && (n.y == n.x || n.y == -n.x))
            w.z = 1.0;
    } else if (n.z != 0.0) {
        w = Vector(n.x, n.z, n.y);
    } else {
        w = Vector(n.z, 1.0, n.x);
    }
    Vector u = unitVector(crossProduct(w, n));
    // A normal along an axis but for rounding noise makes w all but parallel
    // to it, and the cross product too small to scale: take the axis least
    // along the normal instead.
    if (vectorLength(u) < 0.5)
        u = unitVector(crossProduct(std::fabs(n.x) < 0.5 ? Vector(1, 0, 0) : Vector(0, 1, 0), n));
    const Vector v = unitVector(crossProduct(n, u));
    double sMin = 0, sMax = 0, tMin = 0, tMax = 0;
    bool first = true;
    for (int i = 0; i < pointCount; ++i) {
        if (!inlierFlags[i])
            continue;
        const Vector q = Vector(points[i]) - p0;
        const double s = q * u, t = q * v;
        // The first inlier seeds the ranges; starting from 0 would stretch the rectangle to p0.
        if (first) {
            sMin = sMax = s;
            tMin = tMax = t;
            first = false;
            continue;
        }
        sMin = std::min(sMin, s);
        sMax = std::max(sMax, s);
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    // The corners run round the rectangle in order. Without inliers all four are p0.
    corners[0] = p0 + u * sMax + v * tMax;
    corners[1] = p0 + u * sMin + v * tMax;
    corners[2] = p0 + u * sMin + v * tMin;
    corners[3] = p0 + u * sMax + v * tMin;
}
