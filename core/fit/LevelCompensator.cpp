/*
 * Computes a levelling rotation from three sets of angles in a scan header. compute converts the
 * angles to radians, corrects them with two sensor constants and keeps them in readings. Mode 1
 * then averages the angles and builds the rotation from them directly, while modes 0 and 2 first
 * derive an axis, store it in levelVector and build the rotation from its tilt against z.
 * eulerMatrix supplies the matrix of each set, and symmetricJacobi the eigenvectors mode 2 needs.
 */
#include "LevelCompensator.h"

#include "core/LUDecomposition.h"
#include "core/MatrixStack.h"
#include "core/PrincipalAxes.h"
#include "core/Vector.h"

#include <algorithm>
#include <cmath>

void clearLevelReadings(LevelCompensator& object)
{
    // levelTransform is not touched here; it is filled only by a compute that returns true.
    for (double& v : object.readings)
        v = 0.0;
    for (double& v : object.spare)
        v = 0.0;
    for (double& v : object.levelVector)
        v = 0.0;
}

LevelCompensator::LevelCompensator() { clearLevelReadings(*this); }

void eulerMatrix(double a, double b, double c, double* out)
{
    if (!out)
        return;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    out[0] = cb * cc;
    out[1] = sa * sb * cc - ca * sc;
    out[2] = ca * sb * cc + sa * sc;
    out[3] = cb * sc;
    out[4] = sa * sb * sc + ca * cc;
    out[5] = ca * sb * sc - sa * cc;
    out[6] = -sb;
    out[7] = sa * cb;
    out[8] = ca * cb;
}

int symmetricJacobi(double* A, double* V, int n, bool wantVectors)
{
    if (n > 4)
        return -1;
    // Rows are 4 apart whatever n is, so a 3 x 3 matrix must be spread out as relate does.
    auto a = [A](int i, int j) -> double& { return A[i * 4 + j]; };
    auto up = [A](int i, int j) -> double& { return A[std::min(i, j) * 4 + std::max(i, j)]; };
    if (wantVectors)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                V[i * 4 + j] = i == j ? 1.0 : 0.0;
    if (n <= 1)
        return 0;
    double S = 0.0;
    for (int j = 0; j < n - 1; ++j)
        for (int k = j + 1; k < n; ++k)
            S += a(j, k) * a(j, k);
    const double off = std::sqrt(2 * S);
    if (S <= 0.0)
        return 0;
    double d = off;
    do {
        // The threshold starts at the off-diagonal norm over n and shrinks by n each round, so
        // large elements are removed first; n = 3 takes 27 rounds.
        d /= n;
        // Rounding can keep an element at the threshold; a bounded number of
        // sweeps per threshold keeps that from looping for ever.
        for (int sweep = 0; sweep < 100; ++sweep) {
            bool rotated = false;
            for (int j = 0; j < n - 1; ++j) {
                for (int k = j + 1; k < n; ++k) {
                    // Negated so that a NaN also skips the rotation; with NaN input no sweep
                    // rotates and the loops end.
                    if (!(std::fabs(a(j, k)) >= d))
                        continue;
                    rotated = true;
                    const double f = a(j, k);
                    const double e = (a(j, j) - a(k, k)) / 2;
                    // s is the sine of twice the rotation angle, and m and u below are the sine
                    // and cosine of the angle itself, at most 45 degrees. Diagonal 2, 2 with f = 1
                    // gives s = -1, q = 0.5 and G = -1, so the diagonal becomes 3, 1 and the
                    // element 0. f is nonzero here, so hypot cannot be 0.
                    double s = f / std::hypot(f, e);
                    if (e >= 0)
                        s = -s;
                    const double m = s / std::sqrt(2 * (1 + std::sqrt(1 - s * s)));
                    const double q = m * m, cc = 1 - q, u = std::sqrt(1 - q), v = m * u;
                    for (int l = 0; l < n; ++l) {
                        if (l == j || l == k)
                            continue;
                        const double x = up(l, j), y = up(l, k);
                        up(l, k) = u * y + m * x;
                        up(l, j) = u * x - m * y;
                    }
                    if (wantVectors)
                        for (int l = 0; l < n; ++l) {
                            const double x = V[j * 4 + l], y = V[k * 4 + l];
                            V[k * 4 + l] = u * y + m * x;
                            V[j * 4 + l] = u * x - m * y;
                        }
                    const double ajj = a(j, j), akk = a(k, k);
                    a(j, k) = (cc - q) * f + (ajj - akk) * v;
                    const double G = 2 * v * f;
                    a(j, j) = cc * ajj + q * akk - G;
                    a(k, k) = q * ajj + cc * akk + G;
                }
            }
            if (!rotated)
                break;
        }
    } while (d > off * 1e-12 / n);
    for (int i = 1; i < n; ++i) {
        // Insertion sort, larger values first; each eigenvector row moves with its value.
        for (int j = i; j > 0 && a(j, j) > a(j - 1, j - 1); --j) {
            std::swap(a(j, j), a(j - 1, j - 1));
            if (wantVectors)
                for (int l = 0; l < 4; ++l)
                    std::swap(V[j * 4 + l], V[(j - 1) * 4 + l]);
        }
    }
    return 0;
}

namespace {

// P = X inverse(Y) into the upper-left of a 4 x 4 array.
bool relate(const double* X, const double* Y, double* P4)
{
    double inverse[9], product[9];
    if (!minv(3, Y, inverse))
        return false;
    mmul(3, 3, 3, X, inverse, product);
    for (int i = 0; i < 16; ++i)
        P4[i] = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            P4[i * 4 + j] = product[i * 3 + j];
    return true;
}

}  // namespace

// A false from the checks ahead of the readings leaves the object as it was. A failed inversion in
// mode 2 comes later: readings are then already replaced, but levelVector and levelTransform are
// not.
bool LevelCompensator::compute(const LevelReadingSource* image, double height, int mode)
{
    (void)height;
    if (!image || mode < 0 || mode > 2)
        return false;
    const double k = 0.017453292519943295;
    double a[3], b[3], c[3];
    const int codes[3] = {22020, 22120, 22220};
    for (int i = 0; i < 2; ++i) {
        a[i] = -image->getHeaderDouble(codes[i], 0.0) * k;
        b[i] = -image->getHeaderDouble(codes[i] + 1, 0.0) * k;
        c[i] = -image->getHeaderDouble(codes[i] + 2, 0.0) * k;
    }
    // The third set is optional; without it the first stands in, so the 1 : 2 : 1 weights below
    // still balance the first set against the second.
    if (image->findParameter(22220)) {
        a[2] = -image->getHeaderDouble(22220, 0.0) * k;
        b[2] = -image->getHeaderDouble(22221, 0.0) * k;
        c[2] = -image->getHeaderDouble(22222, 0.0) * k;
    } else {
        a[2] = a[0];
        b[2] = b[0];
        c[2] = c[0];
    }
    // Must come before d is added, which would hide the zeros that absent values default to.
    if (c[0] == 0.0 && c[1] == 0.0)
        return false;
    const double d = image->getHeaderDouble(22961, 0.0) * k;
    const double g = image->getHeaderDouble(22960, 90.0) * k;
    for (int i = 0; i < 3; ++i) {
        c[i] += d;
        // The guards avoid dividing by a sine or tangent near 0. At the default 90 degrees b stays
        // practically as read; at 60 degrees, a = 1 and b = 2 give 2.309 - 0.577 = 1.732.
        if (std::fabs(std::sin(g)) > 0.0001 && std::fabs(std::tan(g)) > 0.0001)
            b[i] = b[i] / std::sin(g) - a[i] / std::tan(g);
    }
    for (int i = 0; i < 3; ++i) {
        readings[i] = a[i];
        readings[3 + i] = b[i];
        readings[6 + i] = c[i];
    }

    double R[9];
    if (mode == 1) {
        // The second set enters a and b with opposite sign and c less half a turn: a = 0.2, -0.2,
        // 0.2 averages to 0.8 / 4 = 0.2. levelVector is not written in this mode.
        eulerMatrix((a[0] - 2 * a[1] + a[2]) / 4, (b[0] - 2 * b[1] + b[2]) / 4,
                    (c[0] + 2 * (c[1] - M_PI) + c[2]) / 4 + 3 * M_PI, R);
    } else {
        Vector L;
        double phi;
        if (mode == 0) {
            double R1[9], R2[9], R3[9];
            eulerMatrix(a[0], b[0], c[0], R1);
            eulerMatrix(-a[1], -b[1], c[1] - M_PI, R2);
            eulerMatrix(a[2], b[2], c[2], R3);
            // Elements 2, 5 and 8 form the third column, the image of the z axis. A weighted mean
            // of unit vectors is no longer than 1, so L.z suits asin up to rounding; asin(z) - pi
            // / 2 equals -acos(z), as in mode 2.
            L = Vector(R1[2] + 2 * R2[2] + R3[2], R1[5] + 2 * R2[5] + R3[5], R1[8] + 2 * R2[8] + R3[8]) / 4.0;
            phi = std::asin(L.z) - M_PI / 2;
        } else {
            double R1[9], R2[9], R3[9], R4[9];
            eulerMatrix(a[0], b[0], c[0], R1);
            eulerMatrix(a[1], b[1], c[1], R2);
            eulerMatrix(a[2], b[2], c[2], R3);
            eulerMatrix(-a[2], -b[2], c[2] - M_PI, R4);
            double P1[16], P2[16], P3[16], V1[16], V2[16], V3[16];
            // Each P is the turn from one set's rotation to another's, P1 R1 = R2 for the first.
            if (!relate(R2, R1, P1) || !relate(R3, R2, P2) || !relate(R1, R4, P3))
                return false;
            symmetricJacobi(P1, V1, 3, true);
            symmetricJacobi(P2, V2, 3, true);
            symmetricJacobi(P3, V3, 3, true);
            L = Vector(V1[0] + V2[0], V1[1] + V2[1], V1[2] + V2[2]) / 2.0;
            phi = -std::acos(L.z);
        }
        // t points from L towards (0, 0, 1), so its cross product with z is a horizontal axis
        // square to the tilt. L = (0.1, 0, 0.995) gives w near (0, -1, 0) and phi near -0.1, hence
        // a rotation vector near (0, -0.1, 0).
        const Vector t = unitVector(Vector(-1000 * L.x, -1000 * L.y, 1000 * (1 - L.z)));
        Vector w = crossProduct(Vector(0, 0, 1), t);
        if (mode == 2)
            w = unitVector(w);
        levelVector[0] = L.x;
        levelVector[1] = L.y;
        levelVector[2] = L.z;
        rotationFromVector(w * -phi, R);
    }
    // Written only once R is known, as a homogeneous matrix with no translation.
    for (int i = 0; i < 16; ++i)
        levelTransform[i] = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            levelTransform[i * 4 + j] = R[i * 3 + j];
    levelTransform[15] = 1.0;
    return true;
}
