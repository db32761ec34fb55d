/*
 * Fits circles, planes, spheres, cylinders and cones to points through the coefficients of an
 * implicit polynomial. After setKind has chosen the terms, solveCoefficients sums term and
 * gradient products over blocks of points and takes the eigenvector with the smallest usable
 * eigenvalue, which keeps the mean squared value small against the mean squared gradient. The
 * estimate methods turn those coefficients into radii, positions and angles. Cylinders and cones
 * start from a general quadric, and a cylinder adds a circle fit across its axis. Status 0 means
 * success, 1 no usable fit, 2 an unknown kind, 3 a failed allocation.
 */
#include "AlgebraicModel.h"

#include "ParallelBlocks.h"
#include "core/QZ.h"

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>

#include <cmath>
#include <new>
#include <vector>

namespace {

// Row stride of the flat matrices here whatever the term count is: entry (i, j) sits at i * T + j.
// No kind may have more than T terms.
constexpr int T = AlgebraicModel::maxTerms;

// Sums of one block of points: s holds products of terms, g products of their gradients. Only the
// upper triangle is filled; the merge mirrors it.
struct Accumulation {
    double s[T * T];
    double g[T * T];
};

// The real generalized eigenproblem A z = lambda B z by the QZ routines:
// eigenvalue j is (alfr[j] + i alfi[j]) / beta[j] with beta[j] >= 0 and
// column j of z its eigenvector. The 1-based arrays live on the stack.
bool solveGeneralizedEigen(int n, const double* a, const double* b, double* alfr, double* alfi, double* beta,
                           double* z)
{
    double rowsA[T + 1][T + 1], rowsB[T + 1][T + 1], rowsZ[T + 1][T + 1];
    double* A[T + 1];
    double* B[T + 1];
    double* Z[T + 1];
    double ar[T + 1], ai[T + 1], be[T + 1];
    for (int i = 0; i <= n; ++i) {
        A[i] = rowsA[i];
        B[i] = rowsB[i];
        Z[i] = rowsZ[i];
        for (int j = 0; j <= n; ++j)
            rowsA[i][j] = rowsB[i][j] = rowsZ[i][j] = 0.0;
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Shifts from 0-based flat storage to the 1-based rows the routines take, so a[0]
            // lands in A[1][1]. The results are shifted back below.
            A[i + 1][j + 1] = a[i * T + j];
            B[i + 1][j + 1] = b[i * T + j];
        }
    // The four steps work on the same arrays and must keep this order: reduction, iteration,
    // eigenvalues, then eigenvectors.
    qzHessenberg(n, A, B, Z);
    qzIterate(n, A, B, Z, 1e-15);
    qzEigenvalues(n, A, B, ar, ai, be, Z);
    qzEigenvectors(n, A, B, ar, ai, be, Z);
    for (int j = 0; j < n; ++j) {
        alfr[j] = ar[j + 1];
        alfi[j] = ai[j + 1];
        beta[j] = be[j + 1];
        for (int i = 0; i < n; ++i)
            z[i * T + j] = Z[i + 1][j + 1];
    }
    return true;
}

// Symmetric 3 x 3 eigen decomposition, eigenvalues by decreasing magnitude,
// eigenvectors as unit rows.
void symmetricEigen3(const double m[3][3], double values[3], Vector vectors[3])
{
    Eigen::Matrix3d a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a(i, j) = m[i][j];
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(a);
    // Eigen returns the eigenvalues in increasing signed order, so -5, 1, 3 has to become -5, 3,
    // 1. Only indices are swapped, which keeps each value with its vector.
    int order[3] = {0, 1, 2};
    const auto& ev = solver.eigenvalues();
    for (int i = 0; i < 2; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (std::fabs(ev(order[i])) < std::fabs(ev(order[j])))
                std::swap(order[i], order[j]);
    for (int i = 0; i < 3; ++i) {
        values[i] = ev(order[i]);
        const auto v = solver.eigenvectors().col(order[i]);
        vectors[i] = Vector(v(0), v(1), v(2));
    }
}

// Unpacks the coefficients so that the surface reads p.m.p + 2 g.p + c[9] = 0. The factors of 2
// are already in quadricTerms, so the mixed and linear coefficients go in unhalved.
void quadricMatrix(const double* c, double m[3][3], Vector& g)
{
    m[0][0] = c[0];
    m[0][1] = m[1][0] = c[3];
    m[0][2] = m[2][0] = c[4];
    m[1][1] = c[1];
    m[1][2] = m[2][1] = c[5];
    m[2][2] = c[2];
    g = Vector(c[6], c[7], c[8]);
}

int signOf(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

}  // namespace

// ---- terms ------------------------------------------------------------------------

void circleTerms(const Vector& p, double* t, double* g)
{
    t[0] = p.x * p.x + p.y * p.y;
    t[1] = p.x;
    t[2] = p.y;
    t[3] = 1.0;
    // One row per term, one column per coordinate: 2x, 2y belongs to x^2 + y^2 and the last pair,
    // 0, 0, to the constant. The solver reads entry i * dimension + k, so each term function must
    // keep this layout.
    const double grad[8] = {2 * p.x, 2 * p.y, 1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 8; ++i)
        g[i] = grad[i];
}

// solveCoefficientsOf recognises this function by its address and uses an inline copy of the
// terms, so a change here has to be made there too.
void planeTerms(const Vector& p, double* t, double* g)
{
    t[0] = p.x;
    t[1] = p.y;
    t[2] = p.z;
    t[3] = 1.0;
    const double grad[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        g[i] = grad[i];
}

void planeOffsetTerms(const Vector& p, double* t, double* g)
{
    // The three coordinates share one coefficient, so the direction of the plane is fixed and only
    // its offset is fitted.
    t[0] = p.x + p.y + p.z;
    t[1] = 1.0;
    const double grad[6] = {1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        g[i] = grad[i];
}

// The order and factors of these terms are what quadricMatrix relies on when it unpacks the
// coefficients.
void quadricTerms(const Vector& p, double* t, double* g)
{
    const double x = p.x, y = p.y, z = p.z;
    t[0] = x * x;
    t[1] = y * y;
    t[2] = z * z;
    t[3] = 2 * x * y;
    t[4] = 2 * x * z;
    t[5] = 2 * y * z;
    t[6] = 2 * x;
    t[7] = 2 * y;
    t[8] = 2 * z;
    t[9] = 1.0;
    const double grad[30] = {2 * x, 0, 0, 0, 2 * y, 0, 0, 0, 2 * z, 2 * y, 2 * x, 0, 2 * z, 0, 2 * x,
                             0, 2 * z, 2 * y, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    for (int i = 0; i < 30; ++i)
        g[i] = grad[i];
}

// Also repeated inline in solveCoefficientsOf; both copies must agree. The doubled linear terms
// let estimateSphere read the centre as -c[i] / c[0].
void sphereTerms(const Vector& p, double* t, double* g)
{
    t[0] = p.x * p.x + p.y * p.y + p.z * p.z;
    t[1] = 2 * p.x;
    t[2] = 2 * p.y;
    t[3] = 2 * p.z;
    t[4] = 1.0;
    const double grad[15] = {2 * p.x, 2 * p.y, 2 * p.z, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    for (int i = 0; i < 15; ++i)
        g[i] = grad[i];
}

// The vector need not have unit length, since only ratios count. phi stays within -pi/2 to pi/2;
// (0, 0, 1) gives 0, 0 and (0, -1, 0) gives theta 0, phi pi/2.
void axisToAngles(const Vector& a, double& theta, double& phi)
{
    theta = std::atan2(a.x, a.z);
    phi = std::atan2(-a.y, std::sqrt(a.x * a.x + a.z * a.z));
}

// Inverse of axisToAngles up to length: the result is a unit vector.
Vector anglesToAxis(double theta, double phi)
{
    return Vector(std::sin(theta) * std::cos(phi), -std::sin(phi), std::cos(theta) * std::cos(phi));
}

// ---- the model --------------------------------------------------------------------

AlgebraicModel& AlgebraicModel::setKind(int newKind)
{
    kind = newKind;
    // termCount and dimension must match what the term function writes: termCount terms and
    // termCount * dimension gradient entries.
    switch (newKind) {
    case AlgebraicCircle:
        termCount = 4;
        dimension = 2;
        termFunction = circleTerms;
        break;
    case AlgebraicPlane:
        termCount = 4;
        dimension = 3;
        termFunction = planeTerms;
        break;
    case AlgebraicPlaneOffset:
        termCount = 2;
        dimension = 3;
        termFunction = planeOffsetTerms;
        break;
    case AlgebraicCylinder:
    case AlgebraicCone:
        termCount = 10;
        dimension = 3;
        termFunction = quadricTerms;
        break;
    case AlgebraicSphere:
        termCount = 5;
        dimension = 3;
        termFunction = sphereTerms;
        break;
    // An unknown kind leaves no terms, which solveCoefficients answers with status 1.
    default:
        termCount = 0;
        dimension = 0;
        termFunction = nullptr;
        break;
    }
    return *this;
}

// The sums read every point as doubles (a float point converts exactly), so
// a cloud of float points gives the coefficients of its copy as doubles.
template <class Point>
int AlgebraicModel::solveCoefficientsOf(const Point* points, int count, double* coefficients) const
{
    const int n = termCount;
    if (n <= 0 || !termFunction || count <= 0)
        return 1;
    const int dim = dimension;
    std::vector<Accumulation> partial;
    try {
        // Sized before the blocks run, so that each block can write to its own slot without
        // locking.
        partial.resize(static_cast<size_t>(parallelblocks::blockCount(count)));
    } catch (const std::bad_alloc&) {
        return 3;
    }
    parallelblocks::run(count, threads, [&](int b, int begin, int end) {
        Accumulation& acc = partial[static_cast<size_t>(b)];
        for (int i = 0; i < T * T; ++i)
            acc.s[i] = acc.g[i] = 0.0;
        if (termFunction == planeTerms) {
            // Terms x, y, z, 1 with constant gradients: each point adds one
            // to the first three diagonal entries of g and nothing else, so
            // only s needs the points, in the same order of sums.
            for (int p = begin; p < end; ++p) {
                const Vector q(points[p]);
                const double t[4] = {q.x, q.y, q.z, 1.0};
                for (int i = 0; i < 4; ++i)
                    for (int j = i; j < 4; ++j)
                        acc.s[i * T + j] += t[i] * t[j];
            }
            for (int i = 0; i < 3; ++i)
                acc.g[i * T + i] = static_cast<double>(end - begin);
            return;
        }
        if (termFunction == sphereTerms) {
            // Terms x^2 + y^2 + z^2, 2x, 2y, 2z, 1: the gradient products
            // are 4 (x^2 + y^2 + z^2), 4x, 4y, 4z and three fours, known
            // from the terms, so each point adds its fifteen term products
            // and four sums to g, in the same order of sums as the general
            // loop and with no call per point. The sums stay in registers
            // until the block ends (each still takes the points in order,
            // from the same zero): through memory, every point waited on
            // the stores of the one before.
            double s[15] = {}, g[4] = {};
            for (int p = begin; p < end; ++p) {
                const Vector q(points[p]);
                const double t[5] = {q.x * q.x + q.y * q.y + q.z * q.z, 2 * q.x, 2 * q.y, 2 * q.z, 1.0};
                int k = 0;
#pragma GCC unroll 5
                for (int i = 0; i < 5; ++i)
#pragma GCC unroll 5
                    for (int j = i; j < 5; ++j)
                        s[k++] += t[i] * t[j];
                g[0] += 4.0 * t[0];
                g[1] += 2.0 * t[1];
                g[2] += 2.0 * t[2];
                g[3] += 2.0 * t[3];
            }
            // k walks the packed upper triangle row by row, in the same order as the summing loop:
            // 5 + 4 + 3 + 2 + 1 = 15 entries.
            for (int i = 0, k = 0; i < 5; ++i)
                for (int j = i; j < 5; ++j)
                    acc.s[i * T + j] = s[k++];
            for (int i = 0; i < 4; ++i)
                acc.g[i] = g[i];
            // Each linear term has gradient 2 along its own axis, which is 4 per point: a block of
            // 10 points gives 40. The constant's entries remain 0.
            for (int i = 1; i < 4; ++i)
                acc.g[i * T + i] = 4.0 * static_cast<double>(end - begin);
            return;
        }
        // General path for the other kinds: the gradient product of terms i and j is the dot
        // product of their rows in d.
        double t[T], d[T * 3];
        for (int p = begin; p < end; ++p) {
            termFunction(Vector(points[p]), t, d);
            for (int i = 0; i < n; ++i) {
                for (int j = i; j < n; ++j) {
                    acc.s[i * T + j] += t[i] * t[j];
                    double gij = 0.0;
                    for (int k = 0; k < dim; ++k)
                        gij += d[i * dim + k] * d[j * dim + k];
                    acc.g[i * T + j] += gij;
                }
            }
        }
    });
    // Merged in block order once all blocks are done, so the order of these additions does not
    // depend on which block finished first.
    double s[T * T] = {}, g[T * T] = {};
    for (const Accumulation& acc : partial)
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j) {
                s[i * T + j] += acc.s[i * T + j];
                g[i * T + j] += acc.g[i * T + j];
            }
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            // Means instead of sums keep the entries from growing with the number of points. Both
            // matrices are divided alike, so the eigenvalues do not change.
            s[i * T + j] /= count;
            g[i * T + j] /= count;
            s[j * T + i] = s[i * T + j];
            g[j * T + i] = g[i * T + j];
        }
    double alfr[T], alfi[T], beta[T], z[T * T];
    try {
        if (!solveGeneralizedEigen(n, s, g, alfr, alfi, beta, z))
            return 1;
    } catch (const std::bad_alloc&) {
        return 3;
    }
    int chosen = -1;
    double best = 0.0;
    for (int j = 0; j < n; ++j) {
        // The constant term has no gradient, so g is singular and has an eigenvalue with beta near
        // 0, meaning infinity. The negated test skips a NaN as well.
        if (!(std::fabs(beta[j]) > 1e-13))
            continue;
        // A complex pair is compared by its modulus. If it turns out smallest, the fit is refused
        // below, because its eigenvector is not real.
        const double lambda = alfi[j] == 0.0
                                  ? alfr[j] / beta[j]
                                  : std::sqrt((alfr[j] * alfr[j] + alfi[j] * alfi[j]) / (beta[j] * beta[j]));
        if (chosen < 0 || lambda < best) {
            chosen = j;
            best = lambda;
        }
    }
    if (chosen < 0 || alfi[chosen] != 0.0)
        return 1;
    int zeros = 0;
    for (int i = 0; i < n; ++i) {
        // The scale and sign of the eigenvector carry no meaning, so callers divide by c[0] or by
        // the length of the normal.
        coefficients[i] = z[i * T + chosen];
        if (coefficients[i] == 0.0)
            ++zeros;
    }
    // A single non-zero coefficient describes no circle, sphere or quadric of use, but it is a
    // valid plane: x = 0 has the coefficients 1, 0, 0, 0. Planar kinds are therefore refused only
    // when all are zero.
    const bool planar = kind == AlgebraicPlane || kind == AlgebraicPlaneOffset;
    if ((zeros == n - 1 && !planar) || (zeros == n && planar))
        return 1;
    return 0;
}

int AlgebraicModel::estimateCircle(const Vector* points, int count, double* parameters) const
{
    double c[T];
    const int r = solveCoefficients(points, count, c);
    if (r)
        return r;
    // Without the squared term the curve is a line, which has no centre.
    if (c[0] == 0.0)
        return 1;
    const double u = -c[1] / (2 * c[0]), v = -c[2] / (2 * c[0]);
    // Completing the square gives the radius as sqrt(d) / (2 |c[0]|). For x^2 + y^2 - 2x - 3 = 0
    // the centre is (1, 0), d is 4 + 12 = 16 and the radius is 2. A negative d means that no real
    // circle exists.
    const double d = c[2] * c[2] + c[1] * c[1] - 4 * c[3] * c[0];
    if (d < 0.0)
        return 1;
    parameters[0] = u;
    parameters[1] = v;
    parameters[2] = std::fabs(std::sqrt(d) / (2 * c[0]));
    return 0;
}

int AlgebraicModel::estimatePlane(const Vector* points, int count, double* parameters) const
{
    double c[T];
    const int r = solveCoefficients(points, count, c);
    if (r)
        return r;
    // Scales to a unit normal in the first three parameters and the matching offset in the fourth:
    // 0, 0, 2, -6 becomes 0, 0, 1, -3, the plane z = 3. A zero normal gives four zeros.
    const double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int i = 0; i < 4; ++i)
        parameters[i] = l == 0.0 ? 0.0 : c[i] / l;
    return 0;
}

int AlgebraicModel::estimatePlaneOffset(const Vector* points, int count, double* parameters) const
{
    double c[T];
    const int r = solveCoefficients(points, count, c);
    if (r)
        return r;
    // Only the offset is written; parameters[0] to [2] stay as the caller left them. Coefficients
    // 2, -6 give -3, the plane x + y + z = 3.
    parameters[3] = c[0] == 0.0 ? 0.0 : c[1] / c[0];
    return 0;
}

int AlgebraicModel::solveCoefficients(const Vector* points, int count, double* coefficients) const
{
    return solveCoefficientsOf(points, count, coefficients);
}

int AlgebraicModel::solveCoefficients(const FloatVector* points, int count, double* coefficients) const
{
    return solveCoefficientsOf(points, count, coefficients);
}

int AlgebraicModel::estimateSphere(const Vector* points, int count, double* parameters) const
{
    return estimateSphereOf(points, count, parameters);
}

int AlgebraicModel::estimateSphere(const FloatVector* points, int count, double* parameters) const
{
    return estimateSphereOf(points, count, parameters);
}

template <class Point>
int AlgebraicModel::estimateSphereOf(const Point* points, int count, double* parameters) const
{
    double c[T];
    const int r = solveCoefficientsOf(points, count, c);
    if (r)
        return r;
    if (c[0] == 0.0)
        return 1;
    const Vector centre = Vector(-c[1], -c[2], -c[3]) / c[0];
    // Squared radius from completing the square: coefficients 1, -1, 0, 0, -3 give the centre (1,
    // 0, 0) and 1 + 3 = 4, so the radius is 2. A negative value means no real sphere.
    const double d = vectorLengthSquared(centre) - c[4] / c[0];
    if (d < 0.0)
        return 1;
    parameters[0] = std::sqrt(d);
    parameters[1] = centre.x;
    parameters[2] = centre.y;
    parameters[3] = centre.z;
    return 0;
}

int AlgebraicModel::principalAxes(const double* c, Vector& first, Vector& second, Vector& third)
{
    double m[3][3];
    Vector g;
    quadricMatrix(c, m, g);
    double values[3];
    Vector vectors[3];
    symmetricEigen3(m, values, vectors);
    // A cylinder's quadric does not curve along its axis, so the eigenvector of the eigenvalue
    // nearest zero is the axis direction. The other two span the plane across it.
    int smallest = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(values[i]) < std::fabs(values[smallest]))
            smallest = i;
    first = unitVector(vectors[smallest]);
    second = vectors[(smallest + 1) % 3];
    third = vectors[(smallest + 2) % 3];
    return 0;
}

int AlgebraicModel::estimateCylinder(const Vector* points, int count, double* parameters) const
{
    double c[T];
    // A separate model does the quadric fit, so this one is not changed; it takes over the thread
    // setting.
    AlgebraicModel quadric;
    quadric.setKind(AlgebraicCylinder);
    quadric.threads = threads;
    int r = quadric.solveCoefficients(points, count, c);
    if (r)
        return r;
    Vector a, b, cc;
    r = principalAxes(c, a, b, cc);
    if (r)
        return r;
    std::vector<Vector> planar;
    try {
        planar.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return 3;
    }
    // Reached only with at least one point, since the solver refuses a count of 0. Measuring from
    // the first point keeps the planar coordinates small when the cloud lies far from the origin.
    const Vector q = points[0];
    for (int i = 0; i < count; ++i) {
        const Vector d = points[i] - q;
        // Coordinates across the axis. z is unused, as circleTerms reads only x and y.
        planar[static_cast<size_t>(i)] = Vector(b * d, cc * d, 0.0);
    }
    AlgebraicModel circle;
    circle.setKind(AlgebraicCircle);
    circle.threads = threads;
    double circleParameters[3];
    r = estimateModel(circle, planar.data(), count, circleParameters);
    if (r)
        return r;
    axisToAngles(a, parameters[0], parameters[1]);
    parameters[2] = circleParameters[2];
    // Takes the circle's centre back to space: it lies on the axis, in the plane through the first
    // point perpendicular to that axis.
    const Vector axisPoint = q + circleParameters[0] * b + circleParameters[1] * cc;
    parameters[3] = axisPoint.x;
    parameters[4] = axisPoint.y;
    parameters[5] = axisPoint.z;
    return 0;
}

int AlgebraicModel::coneFromQuadric(const double* c, Vector& axis, Vector& apex, double& halfAngle)
{
    double m[3][3];
    Vector g;
    quadricMatrix(c, m, g);
    Eigen::Matrix3d a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a(i, j) = m[i][j];
    Eigen::FullPivLU<Eigen::Matrix3d> lu(a);
    // With a zero threshold only an exactly zero pivot counts as singular, so a nearly flat or
    // cylindrical quadric still gets an apex.
    lu.setThreshold(0.0);
    if (!lu.isInvertible())
        return 1;
    // At the apex the gradient 2 (m p + g) vanishes, so p is the negated solution of m x = g.
    const Eigen::Vector3d x = lu.solve(Eigen::Vector3d(g.x, g.y, g.z));
    apex = Vector(-x(0), -x(1), -x(2));

    double l[3];
    Vector v[3];
    symmetricEigen3(m, l, v);
    // The sum of signs tells the shapes apart: 1 or -1 is a cone with one eigenvalue of opposite
    // sign, 3 or -3 has all signs equal. Any other sum includes a zero and is refused.
    const int s = signOf(l[0]) + signOf(l[1]) + signOf(l[2]);
    int imin = 0, imax = 0;
    for (int i = 1; i < 3; ++i) {
        if (l[i] < l[imin])
            imin = i;
        if (l[i] > l[imax])
            imax = i;
    }
    // The three indices add up to 3, which yields the remaining one; imin equals imax only when
    // all eigenvalues are equal.
    int imid = imin == imax ? imin : 3 - imin - imax;
    // Each case ends with imax at the axis eigenvalue, made or left negative, and the other two
    // positive. With equal signs the eigenvalue taken for the axis is the largest if all are
    // positive, the most negative if all are negative.
    switch (s) {
    case -1:
        for (double& e : l)
            e = -e;
        break;
    case 1:
        std::swap(imin, imax);
        break;
    case 3:
        l[imax] = -l[imax];
        break;
    case -3:
        l[imax] = -l[imax];
        l[imid] = -l[imid];
        std::swap(imin, imax);
        break;
    default:
        return 1;
    }
    axis = unitVector(v[imax]);
    // Averages the two cross-axis eigenvalues, since a fitted cone is rarely quite circular.
    // Eigenvalues 4, 4, -1 give sqrt(1 / 4) = 0.5 as tangent, a half angle of about 0.464 radians.
    const double y = (l[imid] + l[imin]) / 2;
    halfAngle = y == 0.0 ? M_PI / 2 : std::atan(std::sqrt(std::fabs(l[imax] / y)));
    return 0;
}

int AlgebraicModel::estimateCone(const Vector* points, int count, double* parameters) const
{
    double c[T];
    AlgebraicModel quadric;
    quadric.setKind(AlgebraicCone);
    quadric.threads = threads;
    int r = quadric.solveCoefficients(points, count, c);
    if (r)
        return r;
    Vector axis, apex;
    double halfAngle = 0.0;
    r = coneFromQuadric(c, axis, apex, halfAngle);
    if (r)
        return r;
    double theta, phi;
    axisToAngles(axis, theta, phi);
    // An eigenvector's sign is arbitrary, so the points decide: the axis is turned to the side of
    // the apex where more of them lie. A tie keeps it.
    int positive = 0, negative = 0;
    for (int i = 0; i < count; ++i) {
        const Vector d = points[i] - apex;
        // Dot product of d with the axis that anglesToAxis would return, written out.
        const double t = std::cos(phi) * (std::sin(theta) * d.x + std::cos(theta) * d.z) - std::sin(phi) * d.y;
        if (t > 0.0)
            ++positive;
        else if (t < 0.0)
            ++negative;
    }
    if (negative > positive)
        axisToAngles(-axis, theta, phi);
    parameters[0] = theta;
    parameters[1] = phi;
    parameters[2] = halfAngle;
    parameters[3] = apex.x;
    parameters[4] = apex.y;
    parameters[5] = apex.z;
    return 0;
}

int estimateModel(AlgebraicModel& model, const Vector* points, int count, double* parameters)
{
    // parameters needs room for 3 values for a circle, 4 for a plane, plane offset or sphere, and
    // 6 for a cylinder or cone.
    switch (model.kind) {
    case AlgebraicCircle: return model.estimateCircle(points, count, parameters);
    case AlgebraicPlane: return model.estimatePlane(points, count, parameters);
    case AlgebraicPlaneOffset: return model.estimatePlaneOffset(points, count, parameters);
    case AlgebraicCylinder: return model.estimateCylinder(points, count, parameters);
    case AlgebraicSphere: return model.estimateSphere(points, count, parameters);
    case AlgebraicCone: return model.estimateCone(points, count, parameters);
    default: return 2;
    }
}
