/*
 * Solves small plane, line, rotation and polygon problems by vector algebra. The intersection code
 * writes a line as a point plus t times a direction and solves for t; crossing two lines in space
 * is reduced to the flat case by first rotating both into planes of constant z. Rotations are
 * built by stacking unit vectors as matrix rows and converting the product to a rotation vector.
 * Functions that draw on the matrix stack themselves hold a StackMark, so the stack is back at its
 * earlier level when they return.
 */
#include "PlaneLineGeometry.h"

#include "LUDecomposition.h"
#include "MatrixStack.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Gives the stack space back on every path out of a function.
class StackMark {
public:
    StackMark() : mark_(mmark()) {}
    ~StackMark() { mrelease(mark_); }
    // A copied mark would release the same stack level twice.
    StackMark(const StackMark&) = delete;
    StackMark& operator=(const StackMark&) = delete;

private:
    int mark_;
};

void toArray(const Vector& v, double* out)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vector fromArray(const double* a) { return Vector(a[0], a[1], a[2]); }

void setRow(double* m3x3, int row, const Vector& v) { toArray(v, m3x3 + 3 * row); }

// (Q times the column (p, 1)), first three components.
Vector transformColumn(const double* q16, const Vector& p)
{
    double column[4] = {p.x, p.y, p.z, 1.0};
    double out[4];
    mmul(4, 4, 1, q16, column, out);
    return Vector(out[0], out[1], out[2]);
}

}  // namespace

PositionMatrix::PositionMatrix(double x, double y, double z) : position{x, y, z}, matrix{}
{
    matrix[0] = matrix[4] = matrix[8] = 0.01;
}

// ---- lines and planes --------------------------------------------------------

Vector intersectLineWithPlaneAtPoint(const Vector& p0, const Vector& u, const Vector& n, const Vector& q)
{
    // Only an exact 0 counts as parallel; a nearly parallel line still gives a point, possibly
    // very far away.
    const double denominator = n * u;
    if (denominator == 0.0)
        return Vector();
    const double t = ((q - p0) * n) / denominator;
    return p0 + t * u;
}

Vector intersectLineWithPlane(const Vector& u, const Vector& p0, const Vector& n, double d)
{
    // For a unit normal, d * n is the plane's point nearest the origin, and it serves as the known
    // point of the plane.
    const double t = ((d * n - p0) * n) / (u * n);
    return p0 + t * u;
}

Vector intersectSegmentWithPlane(const Vector& a, const Vector& b, const Vector& n, double d)
{
    // The line is run from b. The length of the direction does not affect the meeting point, only
    // the size of t.
    return intersectLineWithPlaneAtPoint(b, unitVector(b - a), n, d * n);
}

Vector projectOntoPlane(const Vector& p, const Vector& n, double d)
{
    // Exact only for a unit normal. With n = (0, 0, 1), d = 5 and p at z = 2, the offset is 3 and
    // p moves to z = 5.
    return p + (d - n * p) * n;
}

Vector projectOntoPlaneWithOffset(const Vector& p, const Vector& n, double d, double& offset)
{
    offset = d - n * p;
    return p + offset * n;
}

double planeOffset(const Vector& a, const Vector& b, double d)
{
    return d - a * b;
}

double pointLineDistance(const Vector& u, const Vector& a, const Vector& p)
{
    const Vector unit = unitVector(u);
    // t is the distance along the line from a to the foot of the perpendicular from p.
    const double t = (p - a) * unit;
    return vectorLength(p - (a + t * unit));
}

int intersectPlanes(const Vector& g, const Vector& h, double dg, double dh, Vector& direction, Vector& point)
{
    const Vector c = crossProduct(g, h);
    // The length of the cross product is the sine of the angle between unit normals, so the limit
    // is about 0.0001 radians.
    if (vectorLength(c) < 0.0001)
        return 0;
    direction = unitVector(c);
    // m lies in plane g at right angles to the common line. Starting at dg * g, which is in plane
    // g, t is the walk along m that reaches plane h. With g = (0, 0, 1), dg = 2, h = (1, 0, 0) and
    // dh = 3, m is (-1, 0, 0), t is -3 and the point is (3, 0, 2).
    const Vector m = unitVector(crossProduct(g, direction));
    const double t = ((dh * h - dg * g) * h) / (m * h);
    point = dg * g + t * m;
    return 1;
}

Vector intersectLinesXY(const Vector& a1, const Vector& a2, const Vector& b1, const Vector& b2)
{
    const Vector a = unitVector(a2 - a1), b = unitVector(b2 - b1);
    const double det = a.y * b.x - a.x * b.y;
    if (det == 0.0)
        return Vector();
    // The unit direction b keeps its z part, so the same t also gives the height on line b.
    const double t = (a.x * (b1.y - a1.y) + a.y * (a1.x - b1.x)) / det;
    return b1 + t * b;
}

Vector intersectLines3D(const Vector& a1, const Vector& a2, const Vector& b1, const Vector& b2)
{
    const Vector a = a2 - a1, b = b2 - b1, c = crossProduct(a, b);
    // Parallel (or degenerate) lines have no common normal to align with; the
    // aligned construction would only carry rounding noise through.
    if (c.x == 0.0 && c.y == 0.0 && c.z == 0.0)
        return Vector();

    StackMark mark;
    Vector r;
    // Turns a onto X and the common normal c onto Z. Both lines then have constant z, and their
    // crossing in x and y lies on the common perpendicular.
    triadRotationVector(a, Vector(1, 0, 0), c, Vector(0, 0, 1), r);
    double q[16];
    transformFromRotvec(r, Vector(), q);
    double qi[16];
    if (!minv(4, q, qi))
        return Vector();

    const Vector x = intersectLinesXY(transformColumn(q, a1), transformColumn(q, a2),
                                      transformColumn(q, b1), transformColumn(q, b2));
    // The crossing was taken on the rotated line b, so turning it back gives a point of the
    // original line b.
    return transformColumn(qi, x);
}

// ---- frames and rotations ----------------------------------------------------

void transformFromRotvec(const Vector& rotvec, const Vector& translation, double* out16)
{
    double minus[3];
    // Negating the vector and transposing the matrix each invert the rotation, so the two cancel.
    // rotvecFromTransform makes the same pair of changes on the way back; alter both or neither.
    toArray(-rotvec, minus);
    double rm[9], r[9];
    rotvec2mat(minus, rm);
    mtrans(3, 3, rm, r);
    mident(4, 4, out16);
    mputsub(3, 3, 4, 4, 0, 0, r, out16);
    out16[3] = translation.x;
    out16[7] = translation.y;
    out16[11] = translation.z;
}

Vector rotvecFromTransform(const double* m16, Vector& rotvec, Vector& translation)
{
    translation = Vector(m16[3], m16[7], m16[11]);
    double block[9], transposed[9], v[3];
    mgetsub(4, 4, 0, 0, 3, 3, m16, block);
    mtrans(3, 3, block, transposed);
    mat2rotvec(transposed, v);
    rotvec = -fromArray(v);
    return rotvec;
}

int triadRotationVector(const Vector& p, const Vector& q, const Vector& r, const Vector& s, Vector& out)
{
    const Vector pu = unitVector(p), qu = unitVector(q), ru = unitVector(r), su = unitVector(s);
    // r and s need not be perpendicular to p and q: the cross products keep just the planes they
    // span. Parallel pairs span no plane and must not be passed.
    const Vector pn = unitVector(crossProduct(pu, ru)), qn = unitVector(crossProduct(qu, su));
    const Vector pm = unitVector(crossProduct(pu, pn)), qm = unitVector(crossProduct(qu, qn));
    double a[9], b[9], bt[9], product[9], v[3];
    setRow(a, 0, pu);
    setRow(a, 1, pn);
    setRow(a, 2, pm);
    setRow(b, 0, qu);
    setRow(b, 1, qn);
    setRow(b, 2, qm);
    mtrans(3, 3, b, bt);
    // a takes pu, pn and pm to the coordinate axes, and the transpose of b takes those axes to qu,
    // qn and qm, so the product carries one triad onto the other.
    mmul(3, 3, 3, bt, a, product);
    mat2rotvec(product, v);
    out = fromArray(v);
    return 1;
}

Vector frameRotationVector(const Vector& a, const Vector& b, const Vector& c, const Vector& d, Vector& out)
{
    double ma[9], mb[9], product[9], v[3];
    setRow(ma, 0, a);
    setRow(ma, 1, unitVector(crossProduct(a, c)));
    setRow(ma, 2, c);
    setRow(mb, 0, b);
    setRow(mb, 1, unitVector(crossProduct(b, d)));
    setRow(mb, 2, d);
    // For unit, perpendicular input both row sets are left-handed with determinant -1, so their
    // product has determinant +1, as a rotation needs.
    mmul(3, 3, 3, ma, mb, product);
    mat2rotvec(product, v);
    out = -fromArray(v);
    return out;
}

double rotationAngleAboutAxis(const Vector& p, const Vector& q, const Vector& axis)
{
    StackMark mark;
    double pa[3], qa[3], aa[3];
    toArray(p, pa);
    toArray(q, qa);
    toArray(axis, aa);
    const double pq = *mmul(1, 3, 1, pa, qa, nullptr);
    const double aq = *mmul(1, 3, 1, aa, qa, nullptr);
    // With p and q at the same angle to the axis, p.q is aq squared plus (1 - aq squared) times
    // the cosine of the turn; this solves for that cosine. Axis Z, p = X and q = Y give 0 and a
    // turn of pi / 2. q must not lie along the axis, where the divisor is 0.
    const double quotient = (pq - aq * aq) / (1.0 - aq * aq);
    // Rounding can push the quotient just past 1, where acos gives NaN. The result lies between 0
    // and pi and does not tell the sense of the turn.
    return std::acos(std::clamp(quotient, -1.0, 1.0));
}

void axisAlignTransform(const Vector& v, const Vector& w, double* out16)
{
    double p[3], q[3] = {0, -1, 0}, r[3], s[3] = {1, 0, 0};
    toArray(unitVector(crossProduct(v, w)), p);
    toArray(unitVector(v), r);
    // r3solve leaves the vector as it was when the directions are degenerate.
    double rotvec[3] = {0, 0, 0};
    r3solve(p, q, r, s, rotvec);
    double rm[9];
    rotvec2mat(rotvec, rm);
    mident(4, 4, out16);
    mputsub(3, 3, 4, 4, 0, 0, rm, out16);
}

// ---- points and polygons -----------------------------------------------------

FloatVector transformPointF(const FloatVector& p, const double* m16)
{
    FloatVector out;
    mxformPointF(m16, p, out);
    return out;
}

FloatVector transformPointF4(const FloatVector& p, const double* m16)
{
    double column[4] = {p.x, p.y, p.z, 1.0};
    double out[4];
    mmul(4, 4, 1, m16, column, out);
    return FloatVector(static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2]));
}

int nearestToCentroid(const Vector* points, int count)
{
    if (count <= 0)
        return -1;
    Vector sum;
    for (int i = 0; i < count; ++i)
        sum += points[i];
    const Vector mean = sum * (1.0 / count);
    // A point 1e10 or more from the mean is never chosen; if that holds for all of them the answer
    // is -1.
    double best = 1e10;
    int index = -1;
    for (int i = 0; i < count; ++i) {
        const double d = vectorLength(points[i] - mean);
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

int isPolygonClockwise(Vector& n, const Vector& viewPoint, const Vector* points, int count)
{
    if (count <= 0)
        return 0;
    normaliseInPlace(n);
    if (unitVector(viewPoint - points[0]) * n < 0.0)
        n = -n;

    // The extra element repeats the first direction, so the closing edge needs no special case.
    std::vector<Vector> u(static_cast<std::size_t>(count) + 1);
    double sum = 0.0;
    int s = 0;
    // A reference point on the outline gives a sum near 0: then try the
    // next triple of corners.
    do {
        // The remainder wraps the triple round the outline and keeps the indices valid even for
        // fewer than three points.
        const Vector c = (points[s % count] + points[(s + 1) % count] + points[(s + 2) % count]) *
                         0.3333333333333333;
        for (int i = 0; i < count; ++i)
            u[static_cast<std::size_t>(i)] = unitVector(points[i] - c);
        u[static_cast<std::size_t>(count)] = u[0];
        sum = 0.0;
        for (int i = 0; i < count; ++i) {
            const Vector& a = u[static_cast<std::size_t>(i)];
            const Vector& b = u[static_cast<std::size_t>(i) + 1];
            // Each edge adds the angle it spans as seen from c, positive when it turns
            // counter-clockwise about n. Round an inner point of a convex outline these add up to
            // 2 pi or -2 pi, and the sign tells the direction.
            const double side = crossProduct(a, b) * n;
            const double sign = side > 0.0 ? 1.0 : (side < 0.0 ? -1.0 : 0.0);
            sum += std::acos(dotProduct(a, b, true)) * sign;
        }
        // At most count triples are tried; after that the last sum decides, however small it is.
        ++s;
    } while (std::fabs(sum) < 0.1 && s < count);
    return sum < 0.0 ? 1 : 0;
}

bool allPointsOnOneSide(const Vector& n, const Vector& p, const Vector* points, int count)
{
    bool negative = false, nonNegative = false;
    for (int i = 0; i < count; ++i) {
        // d runs from the point to p, so a negative product means the point lies on the side n
        // points to. For n = Z and p at the origin, points at z = 1 and z = 0 fall into different
        // groups and the answer is false.
        const Vector d = p - points[i];
        if (vectorLength(d) < 1e-6)
            return false;
        if (n * d < 0.0)
            negative = true;
        else
            nonNegative = true;
    }
    return !(negative && nonNegative);
}
