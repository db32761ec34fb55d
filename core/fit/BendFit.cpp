/*
 * Reduces fitting a pipe bend to two unknowns: how far the arc's centre lies along the bisector of
 * the two pipes, and the arc's radius. fitBend flattens the pipes into a common plane frame, moves
 * the engine's points into it, publishes the frame through a thread-local pointer and starts the
 * robust search. The callbacks read that frame to turn parameters into point distances or to
 * estimate starting values. The resulting pair is then rotated back to give the bend and the
 * trimmed pipe ends.
 */
#include "BendFit.h"

#include "core/LUDecomposition.h"
#include "core/Matrix.h"
#include "core/PlaneLineGeometry.h"
#include "core/PolynomialSurface.h"
#include "core/PrincipalAxes.h"

#include <cmath>
#include <memory>
#include <new>

namespace {

// The bend frame: rows of B are the principal axes of the four pipe end
// points (the third is the normal of the pipes' plane); points in the frame
// are B p with the third coordinate reduced by h.
struct BendFrame {
    double B[9];
    double h = 0.0;
    // In-plane vectors with zero third coordinate: S1 and S2 are the pipe starts, D1 and D2 unit
    // directions along the pipes, V the corner where the axes meet (midway between them when
    // parallel), K the unit bisector. The arc's centre is V + t K.
    Vector S1, S2, D1, D2, V, K;
    double angle = 0.0, cosHalf = 1.0, tanHalf = 0.0;
    double r = 0.0;
};

// The frame of the bend fit running on this thread, for the callbacks.
thread_local const BendFrame* currentFrame = nullptr;

// Sets the frame for this thread and keeps the engine's labelling and
// refinement on this thread too: worker threads would not see the frame.
struct FrameScope {
    FrameScope(const BendFrame* f, RobustFitter& e)
        : previous(currentFrame), engine(e), threads(e.getLabellingThreads())
    {
        currentFrame = f;
        engine.setLabellingThreads(1);
    }
    // Runs on every way out of the fit, so the thread's pointer does not outlive the caller's
    // local frame.
    ~FrameScope()
    {
        currentFrame = previous;
        engine.setLabellingThreads(threads);
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
    const BendFrame* previous;
    RobustFitter& engine;
    int threads;
};

Vector rotate(const double* m, const Vector& p)
{
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
                  m[6] * p.x + m[7] * p.y + m[8] * p.z);
}

// Signed distance from a point to the torus surface: negative inside the tube, positive outside.
// With the centre at the origin, R = 10 and f.r = 2, the point (13, 0, 0) has rho = 13 and s = 3,
// so the residual is 1.
void bendResidualAt(const BendFrame& f, double x, double y, double z, double t, double R, double* residual,
                    double* derivatives)
{
    const double cx = f.V.x + t * f.K.x, cy = f.V.y + t * f.K.y;
    const double ex = x - cx, ey = y - cy;
    const double rho = std::sqrt(ex * ex + ey * ey);
    const double s = std::sqrt((rho - R) * (rho - R) + z * z);
    *residual = s - f.r;
    if (derivatives) {
        // The derivatives are for R (index 1) and t (index 0). Both divide by a distance that can
        // vanish, on the arc itself or at its centre, so they are set to zero there.
        const double dR = s == 0.0 ? 0.0 : -(rho - R) / s;
        derivatives[1] = rho == R ? 0.0 : dR;
        derivatives[0] = rho == 0.0 ? 0.0 : ((f.K.y * ey + f.K.x * ex) / rho) * derivatives[1];
    }
}

// The direction must have unit length, or the projection removed from d is wrong.
double distanceToAxis(const Vector& p, const Vector& origin, const Vector& direction)
{
    const Vector d = p - origin;
    return vectorLength(d - direction * (d * direction));
}

}  // namespace

BendFit::BendFit(const Vector& start, const Vector& arcCentre, const Vector& direction, double radius, double angle)
    : startPoint(start), centre(arcCentre), startDirection(direction), pipeRadius(radius), bendAngle(angle)
{
}

double bendResidual(RobustFitter* e, int i)
{
    // Without a frame the point counts as very far away rather than as a fit.
    double r = 1e10;
    if (currentFrame) {
        const FloatVector& p = e->points[i];
        bendResidualAt(*currentFrame, p.x, p.y, p.z, e->parameters[0], e->parameters[1], &r, nullptr);
    }
    return r;
}

void bendResidualFunction(const Vector& p, const Matrix& m, double* residual, double* derivatives)
{
    *residual = 1e10;
    if (currentFrame)
        bendResidualAt(*currentFrame, p.x, p.y, p.z, m(0, 0), m(0, 1), residual, derivatives);
}

int bendRefine(RobustFitter* e) { return e->refineToConvergence(bendResidualFunction); }

// Estimates t and R from one small patch of the surface: a quadratic fitted to it tells on which
// side the tube's centre line lies, and one pipe radius in that direction gives a point E near the
// arc. Returns 1 with both parameters written, or 0 with them untouched.
int bendEstimate(RobustFitter* e)
{
    if (!currentFrame)
        return 0;
    const BendFrame& f = *currentFrame;
    Vector* raw = nullptr;
    int n = 0;
    if (e->pointCount > 50) {
        n = e->sampleNeighbourhood(&raw, f.r / 2);
        if (e->status == FitOutOfMemory)
            return 0;
        // Too few neighbours to work with, so drop them and fall through to the inliers.
        if (n <= 5) {
            delete[] raw;
            raw = nullptr;
            n = 0;
        }
    }
    if (!raw) {
        n = e->extractInliers(&raw);
        if (!raw)
            return 0;
    }
    // Takes ownership of the array from either source, so the later returns free it.
    std::unique_ptr<Vector[]> patch(raw);
    if (n < 6)
        return 0;
    const int k = nearestToCentroid(patch.get(), n);
    if (k < 0)
        return 0;
    PrincipalAxes axes(n, patch.get());
    double covariance[9], frame[9];
    axes.computeCovariance(covariance);
    axes.fromCovariance(covariance, frame);
    // The patch is turned so that this normal becomes the local z axis, letting the surface be
    // fitted as a height over x and y.
    const Vector normal(frame[6], frame[7], frame[8]);
    std::unique_ptr<Vector[]> local(new (std::nothrow) Vector[static_cast<size_t>(n)]);
    if (!local) {
        e->reportOutOfMemory();
        return 0;
    }
    for (int i = 0; i < n; ++i)
        local[i] = rotate(frame, patch[i]);
    PolyFit poly;
    poly.setPoints(local.get(), n);
    poly.computeCoefficientsForCloudyPoints(2);
    double coefficients[25];
    poly.getCoefficients(coefficients);
    GaussMean gauss;
    gauss.setCoefficients(coefficients);
    gauss.setPoint(local[k]);
    gauss.calDerivatives(2);
    double hessian[4], vectors[4];
    gauss.getHessian(hessian);
    PrincipalAxes curvature;
    const double rhoC = curvature.inverseLargestEigenvalue(2, hessian, vectors);
    const Vector& pk = patch[k];
    // Just the sign of rhoC is used, to choose the side; the step length is the known pipe radius.
    const Vector E = rhoC > 0 ? pk + normal * f.r : pk - normal * f.r;

    const double a = distanceToAxis(E, f.S1, f.D1);
    const double w = (f.S1 - f.V) * f.D1;
    const double x = (E - f.S1) * f.D1;
    const double p = std::fabs(w);
    const double tn = f.tanHalf;
    const double S = -2 * a * tn;
    const double delta = S * S - 4 * a * (a - 2 * tn * p);
    // No real root means no estimate from this patch.
    if (delta < 0)
        return 0;
    const double u1 = -(S - std::sqrt(delta)) / 2, u2 = -(S + std::sqrt(delta)) / 2;
    const double t1 = (u1 + w + x) / f.cosHalf, t2 = (u2 + w + x) / f.cosHalf;
    // Takes the first root if it puts the centre further along K than E, otherwise the second.
    const double t = ((f.V + f.K * t1) - E) * f.K > 0 ? t1 : t2;
    e->parameters[0] = t;
    e->parameters[1] = vectorLength(f.V + f.K * t - E);
    return 1;
}

// Collects the points strictly closer than radius to one drawn point. The caller must delete[] the
// array, which has room for the whole cloud; it stays null for an empty cloud or when memory runs
// out.
int RobustFitter::sampleNeighbourhood(Vector** out, double radius)
{
    *out = nullptr;
    if (pointCount <= 0)
        return 0;
    const int j = drawIndex();
    Vector* array = new (std::nothrow) Vector[static_cast<size_t>(pointCount)];
    if (!array) {
        reportOutOfMemory();
        return 0;
    }
    const Vector centre(points[j]);
    int n = 0;
    for (int i = 0; i < pointCount; ++i) {
        const Vector p(points[i]);
        if (vectorLength(p - centre) < radius)
            array[n++] = p;
    }
    *out = array;
    return n;
}

// The caller owns the returned bend. On a null return the pipes are unchanged, though the engine's
// points may already have been moved.
BendFit* fitBend(CylinderCore& pipe1, CylinderCore& pipe2, RobustFitter& engine)
{
    engine.setParameterCount(2);
    engine.setMinimalSetSize(6);
    if (engine.status != FitOk)
        return nullptr;
    engine.setCallbacks(bendRefine, bendResidual, bendEstimate);

    BendFrame f;
    const Vector F[4] = {pipe1.start, pipe1.end, pipe2.start, pipe2.end};
    {
        PrincipalAxes axes(4, F);
        double covariance[9];
        axes.computeCovariance(covariance);
        axes.fromCovariance(covariance, f.B);
        f.h = rotate(f.B, axes.centroid).z;
    }
    Vector G[4];
    for (int i = 0; i < 4; ++i) {
        G[i] = rotate(f.B, F[i]);
        // The pipes need not be exactly coplanar; dropping the height makes the axes meet or run
        // parallel in the plane.
        G[i].z = 0.0;
    }
    f.S1 = G[0];
    f.S2 = G[2];
    const Vector Q = G[1] - G[0], W = G[3] - G[2];
    // Cross product of the pipe directions, zero when they are parallel.
    const double c = W.y * Q.x - W.x * Q.y;
    if (c == 0.0) {
        if (Q * W < 0) {
            reportFitterMessage(" Given the pipes and the cloud, we can't fit a bend.\n Either modify your cloud or "
                                "extend your pipes.\n");
            return nullptr;
        }
        f.D1 = unitVector(Q);
        f.D2 = unitVector(W);
        const Vector M = G[0] + f.D1 * ((G[2] - G[0]) * f.D1);
        if (vectorLength(G[2] - M) == 0.0) {
            reportFitterMessage(" We can't fit a bend to colinear pipes.\n");
            return nullptr;
        }
        f.V = G[2] + (M - G[2]) / 2.0;
        f.angle = 0.0;
    } else {
        // Intersects the two axes. For G[0] = (2, 0), Q = (3, 0), G[2] = (0, 2), W = (0, 3), c is
        // 9 and s is -2/3, so V is the origin, D1 = (1, 0), D2 = (0, 1) and the angle is 90
        // degrees.
        const double s = (W.x * (G[0].y - G[2].y) - W.y * (G[0].x - G[2].x)) / c;
        f.V = G[0] + Q * s;
        f.D1 = unitVector(G[0] - f.V);
        f.D2 = unitVector(G[2] - f.V);
        f.angle = angleBetween(f.D1, f.D2);
    }
    f.K = unitVector(f.D1 + f.D2);
    f.cosHalf = std::cos(f.angle / 2);
    f.tanHalf = std::tan(f.angle / 2);
    f.r = pipe1.radius;

    // Must precede the search, since the callbacks use the points directly as frame coordinates.
    for (int i = 0; i < engine.pointCount; ++i) {
        Vector p = rotate(f.B, Vector(engine.points[i]));
        p.z -= f.h;
        engine.points[i] = FloatVector(p);
    }

    FrameScope scope(&f, engine);
    if (!engine.robustSearch())
        return nullptr;

    Vector C = f.V + f.K * engine.parameters[0];
    // The plane was at height zero during the fit; its real height has to return before rotating
    // back.
    C.z = f.h;
    Vector S1 = f.S1, S2 = f.S2;
    S1.z = f.h;
    S2.z = f.h;
    const double R = engine.parameters[1];
    Vector T1 = S1 + f.D1 * ((C - S1) * f.D1);
    // t and R are fitted independently, so the foot of the perpendicular need not lie on the arc.
    // It is moved radially: a foot 9.9 from C with R = 10 shifts outwards by 0.1.
    T1 = C + unitVector(T1 - C) * R;
    if (R < f.r) {
        reportFitterMessage(" The bend's curvature is smaller than the pipe radius.\n Operation cancelled.\n");
        return nullptr;
    }
    Vector T2 = S2 + f.D2 * ((C - S2) * f.D2);
    T2 = C + unitVector(T2 - C) * R;

    double inverse[9];
    if (!minv(3, f.B, inverse)) {
        engine.reportOutOfMemory();
        return nullptr;
    }
    Vector T1w = rotate(inverse, T1), T2w = rotate(inverse, T2), Cw = rotate(inverse, C);
    const Vector D1w = rotate(inverse, f.D1), D2w = rotate(inverse, f.D2);
    const Vector S1w = rotate(inverse, S1), S2w = rotate(inverse, S2);
    // Angle swept at the arc's centre, not the corner angle between the pipes: for an exactly
    // tangent arc, a 60 degree corner gives 120.
    const double angle = angleBetween(T2w - Cw, T1w - Cw);

    // D1w points away from the corner, so it is negated to lead into the bend.
    BendFit* bend = new (std::nothrow) BendFit(T1w, Cw, -D1w, f.r, angle);
    if (!bend) {
        engine.reportOutOfMemory();
        return nullptr;
    }
    // The bend has already taken its start on the arc; the pipe ends are now projected back onto
    // their flattened axes, undoing the radial shift.
    T1w = S1w + D1w * ((T1w - S1w) * D1w);
    T2w = S2w + D2w * ((T2w - S2w) * D2w);
    pipe1.setEndPoints(T1w, F[1]);
    pipe2.setEndPoints(T2w, F[3]);
    return bend;
}
