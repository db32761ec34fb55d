/*
 * Builds rigid transforms and finds the principal axes of a point set. Points are reduced to a 3 x
 * 3 covariance matrix, cyclic Jacobi rotations diagonalise it, and the eigenpairs are sorted by
 * size and written out with one vector per row. The same solver takes symmetric matrices of other
 * sizes, so the object's eigenvalue and eigenvector arrays always belong to the latest
 * decomposition. Scratch space comes from the matrix stack and is released before return. The
 * build flavour changes the arithmetic in a few places, so results can differ in the last digits.
 */
#include "PrincipalAxes.h"

#include "BuildFlavour.h"
#include "Matrix.h"
#include "MatrixStack.h"

#include <cmath>
#include <utility>

// ---- transforms and geometry ---------------------------------------------------

bool buildTransformMatrix(double* M, const double* R, const double* t)
{
    // Starting from the identity supplies the bottom row 0 0 0 1, which nothing below writes.
    mident(4, 4, M);
    mputsub(3, 3, 4, 4, 0, 0, R, M);
    M[3] = t[0];
    M[7] = t[1];
    M[11] = t[2];
    return true;
}

bool buildTransformMatrix(double* M, const double* R, const Vector& t)
{
    const double tt[3] = {t.x, t.y, t.z};
    return buildTransformMatrix(M, R, tt);
}

double* newTransformMatrix(const double* R, const double* t)
{
    // The caller owns the array and must free it with delete[].
    double* M = new double[16];
    buildTransformMatrix(M, R, t);
    return M;
}

double* newTransformMatrix(const double* R, const Vector& t)
{
    double* M = new double[16];
    buildTransformMatrix(M, R, t);
    return M;
}

double* rotationFromVector(const double* v, double* R)
{
    const double x = v[0], y = v[1], z = v[2];
    const double theta = std::sqrt(x * x + y * y + z * z);
    // Near zero length the two quotients below approach 0 / 0, so a tiny turn is taken as none.
    if (theta < 1e-5) {
        mident(3, 3, R);
        return R;
    }
    // Rodrigues' formula with the vector left unnormalised: a and b absorb its length. For v = (0,
    // 0, pi / 2), a is about 0.405 and b about 0.637, which gives R[0] = 0, R[1] = -1 and R[3] =
    // 1, a quarter turn from X to Y.
    const double a = (1.0 - std::cos(theta)) / (theta * theta);
    const double b = std::sin(theta) / theta;
    R[0] = 1.0 - a * (y * y + z * z);
    R[1] = a * x * y - b * z;
    R[2] = a * x * z + b * y;
    R[3] = a * x * y + b * z;
    R[4] = 1.0 - a * (x * x + z * z);
    R[5] = a * y * z - b * x;
    R[6] = a * x * z - b * y;
    R[7] = a * y * z + b * x;
    R[8] = 1.0 - a * (x * x + y * y);
    // Rounding may leave an entry just outside -1 to 1, which a later acos or asin would not
    // accept.
    for (int i = 0; i < 9; ++i)
        R[i] = R[i] > 1.0 ? 1.0 : (R[i] < -1.0 ? -1.0 : R[i]);
    return R;
}

double* rotationFromVector(const Vector& v, double* R)
{
    const double vv[3] = {v.x, v.y, v.z};
    return rotationFromVector(vv, R);
}

double distanceToLineThroughPoints(const Vector& p, const Vector& q, const Vector& r)
{
    const double d1 = vectorLength(p - r);
    const double d2 = vectorLength(q - r);
    const double s = vectorLength(p - q);
    // By the law of cosines t is the distance from p to the foot of the perpendicular from r. For
    // p = (0, 0, 0), q = (4, 0, 0) and r = (1, 2, 0) it is (5 + 16 - 13) / 8 = 1, and the distance
    // is the root of 5 - 1, that is 2. p and q must differ, as s is a divisor.
    const double t = (d1 * d1 + s * s - d2 * d2) / (2.0 * s);
    // A point on the line can leave a tiny negative square by rounding.
    const double square = d1 * d1 - t * t;
    return square > 0.0 ? std::sqrt(square) : 0.0;
}

// ---- PrincipalAxes ----------------------------------------------------------------

PrincipalAxes::PrincipalAxes() = default;

// The array stays the caller's whatever the flag says: it must outlive this object and is not
// freed here.
PrincipalAxes::PrincipalAxes(int n, Vector* points_, bool /*borrow*/)
    : pointCount(n), pointsBorrowed(true), points(points_)
{
    allocateEigenStorage(3);
}

PrincipalAxes::PrincipalAxes(int n, const Vector* points_) : pointCount(n)
{
    if (n > 0) {
        points = new Vector[n];
        for (int i = 0; i < n; ++i)
            points[i] = points_[i];
    }
}

PrincipalAxes::~PrincipalAxes()
{
    delete[] eigenvalues;
    delete[] eigenvectors;
    if (!pointsBorrowed)
        delete[] points;
}

void PrincipalAxes::allocateEigenStorage(int n)
{
    // Earlier results are lost even when the size stays the same. The new arrays start at zero,
    // and matrixSize is the size the solver and the sort work with.
    delete[] eigenvalues;
    delete[] eigenvectors;
    eigenvalues = nullptr;
    eigenvectors = nullptr;
    matrixSize = n > 0 ? n : 0;
    if (matrixSize > 0) {
        eigenvalues = new double[matrixSize]();
        eigenvectors = new double[matrixSize * matrixSize]();
    }
}

void PrincipalAxes::setPointCount(int n)
{
    // Changes the count alone; the array must already hold at least n points.
    pointCount = n;
}

void PrincipalAxes::computeCovariance(double* out)
{
    Vector lo(1e10, 1e10, 1e10), hi(-1e10, -1e10, -1e10), sum(0, 0, 0);
    for (int i = 0; i < pointCount; ++i) {
        const Vector& p = points[i];
        sum += p;
        lo.x = std::fmin(lo.x, p.x);
        lo.y = std::fmin(lo.y, p.y);
        lo.z = std::fmin(lo.z, p.z);
        hi.x = std::fmax(hi.x, p.x);
        hi.y = std::fmax(hi.y, p.y);
        hi.z = std::fmax(hi.z, p.z);
    }
    // The centroid must be complete before the second pass, which sums deviations from it. At
    // least two points are needed, because the sums are later divided by pointCount - 1.
    centroid = Vector(sum.x / pointCount, sum.y / pointCount, sum.z / pointCount);
    boxCentre = Vector((lo.x + hi.x) / 2.0, (lo.y + hi.y) / 2.0, (lo.z + hi.z) / 2.0);

    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (int i = 0; i < pointCount; ++i) {
        const double dx = points[i].x - centroid.x;
        const double dy = points[i].y - centroid.y;
        const double dz = points[i].z - centroid.z;
        xx += dx * dx;
        xy += dx * dy;
        xz += dx * dz;
        yy += dy * dy;
        yz += dy * dz;
        zz += dz * dz;
    }
    double* sums[6] = {&xx, &xy, &xz, &yy, &yz, &zz};
    // Dividing and multiplying by a reciprocal can round differently, so the two branches are not
    // interchangeable.
    if (buildFlavour() == BuildFlavour::ScanProcessor) {
        const double divisor = pointCount - 1;
        for (double* s : sums)
            *s = *s / divisor;
    } else {
        const double r = 1.0 / (pointCount - 1);
        for (double* s : sums)
            *s = *s * r;
    }
    // The six sums are mirrored into a full symmetric matrix, kept for axesOfStoredCovariance and
    // also given to the caller.
    const double c[9] = {xx, xy, xz, xy, yy, yz, xz, yz, zz};
    for (int i = 0; i < 9; ++i) {
        covariance[i] = c[i];
        out[i] = c[i];
    }
}

namespace {

// Whether g vanishes entirely when added to |x|: only then may an
// off-diagonal element be dropped, or rotated with the short formula for
// t; a merely inexact sum would drop elements that still matter. The scan
// processor evaluates the test in single precision.
bool lostAgainst(double x, double g, bool single)
{
    if (single) {
        // With x = 1 and g = 1e-8 the float sum rounds back to 1 and the answer is true; in double
        // the sum differs and it is false.
        const double ax = static_cast<float>(std::fabs(x));
        const double sum = static_cast<float>(ax + g);
        return sum == ax;
    }
    const double ax = std::fabs(x);
    return ax + g == ax;
}

}  // namespace

void PrincipalAxes::jacobi(double* a)
{
    // Overwrites a, of which only the diagonal and the upper triangle are read. Storage of the
    // right size must have been allocated before.
    const int n = matrixSize;
    const int mark = mmark();
    double* b = mtmp(n);
    double* z = mtmp(n);
    double* d = eigenvalues;
    double* v = eigenvectors;
    mident(n, n, v);
    for (int i = 0; i < n; ++i) {
        // b holds the diagonal as of the last full sweep and z the changes within the current one.
        // Rebuilding d from them after each sweep keeps rounding errors from piling up.
        d[i] = b[i] = a[i * n + i];
        z[i] = 0.0;
    }
    rotationCount = 0;
    if (n < 2) {
        mrelease(mark);
        return;
    }
    const bool single = buildFlavour() == BuildFlavour::ScanProcessor;
    auto rotate = [](double& x, double& y, double s, double tau) {
        const double g = x, h = y;
        x = g - s * (h + g * tau);
        y = h + s * (g - h * tau);
    };
    // Usually ends early, once the elements above the diagonal are exactly 0; after 50 sweeps the
    // values are taken as they stand.
    for (int sweep = 1; sweep <= 50; ++sweep) {
        double sum = 0.0;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q)
                sum += std::fabs(a[p * n + q]);
        if (sum == 0.0)
            break;
        // The first three sweeps pass over small elements and spend rotations on the large ones.
        // For n = 3 and a sum of 9 the limit is 0.2.
        const double threshold = sweep <= 3 ? 0.2 * sum / (n * n) : 0.0;
        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                double& apq = a[p * n + q];
                const double g = 100.0 * std::fabs(apq);
                if (sweep >= 5 && lostAgainst(d[p], g, single) && lostAgainst(d[q], g, single)) {
                    apq = 0.0;
                } else if (std::fabs(apq) > threshold) {
                    const double h = d[q] - d[p];
                    double t;
                    if (lostAgainst(h, g, single)) {
                        // For very large theta, t tends to 1 / (2 theta), which is apq / h; this
                        // also avoids squaring theta.
                        t = apq / h;
                    } else {
                        const double theta = 0.5 * h / apq;
                        // The smaller root of t * t + 2 * theta * t = 1 keeps the turn within 45
                        // degrees, which the method needs to converge.
                        t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                        if (theta < 0.0)
                            t = -t;
                    }
                    const double c = 1.0 / std::sqrt(t * t + 1.0);
                    const double s = t * c;
                    const double tau = s / (1.0 + c);
                    // What one diagonal element loses the other gains, so their sum is kept. For
                    // the matrix 2 1 / 1 2, theta is 0, t and e are 1, and the diagonal becomes 1
                    // and 3.
                    const double e = t * apq;
                    z[p] -= e;
                    z[q] += e;
                    d[p] -= e;
                    d[q] += e;
                    apq = 0.0;
                    // Three loops, because the partner elements change between row and column at p
                    // and q; this way the lower triangle is never touched.
                    for (int j = 0; j < p; ++j)
                        rotate(a[j * n + p], a[j * n + q], s, tau);
                    for (int j = p + 1; j < q; ++j)
                        rotate(a[p * n + j], a[j * n + q], s, tau);
                    for (int j = q + 1; j < n; ++j)
                        rotate(a[p * n + j], a[q * n + j], s, tau);
                    // The same turns applied to the identity collect the eigenvectors in the
                    // columns of v.
                    for (int j = 0; j < n; ++j)
                        rotate(v[j * n + p], v[j * n + q], s, tau);
                    ++rotationCount;
                }
            }
        }
        for (int i = 0; i < n; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0;
        }
    }
    mrelease(mark);
}

void PrincipalAxes::sortEigen()
{
    const int n = matrixSize;
    double* d = eigenvalues;
    double* v = eigenvectors;
    for (int i = 0; i < n - 1; ++i) {
        int k = i;
        double best = d[i];
        // Orders by absolute value, largest first: 1, -3, 2 becomes -3, 2, 1.
        for (int j = i + 1; j < n; ++j)
            if (std::fabs(best) <= std::fabs(d[j])) {  // later index wins a tie
                k = j;
                best = d[j];
            }
        if (k != i) {
            d[k] = d[i];
            d[i] = best;
            // The vector columns move with their eigenvalues, so column i still belongs to d[i].
            for (int j = 0; j < n; ++j)
                std::swap(v[j * n + i], v[j * n + k]);
        }
    }
}

double* PrincipalAxes::decomposeInPlace(double* a, double* out)
{
    jacobi(a);
    sortEigen();
    // The eigenvectors are columns in storage; the transpose hands them out as rows, the strongest
    // axis first.
    mtrans(matrixSize, matrixSize, eigenvectors, out);
    return out;
}

double* PrincipalAxes::fromCovariance(const double* cov, double* out)
{
    return eigenDecompose(3, cov, out);
}

double* PrincipalAxes::eigenDecompose(int n, const double* a, double* out)
{
    allocateEigenStorage(n);
    if (n <= 0)
        return out;
    const int mark = mmark();
    // The solver destroys its input, so it works on a stack copy and the caller's matrix survives.
    double* copy = mcopy(n * n, a, nullptr);
    decomposeInPlace(copy, out);
    mrelease(mark);
    return out;
}

double* PrincipalAxes::axesOfStoredCovariance(double* out)
{
    if (matrixSize != 3)
        allocateEigenStorage(3);
    // Works directly on the stored covariance and spoils it, so computeCovariance must run again
    // before another call.
    return decomposeInPlace(covariance, out);
}

void PrincipalAxes::eigenToMatrices(int n, const double* a, Matrix& vectors, Matrix& values)
{
    if (n <= 0)
        return;
    const int mark = mmark();
    double* transposed = mtmp(n * n);
    eigenDecompose(n, a, transposed);
    // A target of the wrong size is left unchanged without a sign to the caller. The vectors
    // arrive as rows.
    if (vectors.size == n * n)
        vectors.copyFromArray(transposed);
    if (values.size == n)
        values.copyFromArray(eigenvalues);
    mrelease(mark);
}

double PrincipalAxes::inverseLargestEigenvalue(int n, const double* a, double* out)
{
    eigenDecompose(n, a, out);
    // The sort puts the eigenvalue of largest magnitude first, so the result is negative when that
    // one is. An empty matrix answers 0.
    return matrixSize > 0 ? 1.0 / eigenvalues[0] : 0.0;
}

int PrincipalAxes::getEigenvalues(double** array) const
{
    if (matrixSize <= 0)
        return 0;
    // The caller gets its own copy, to be freed with delete[]; when the answer is 0 the pointer is
    // not set.
    double* copy = new double[matrixSize];
    for (int i = 0; i < matrixSize; ++i)
        copy[i] = eigenvalues[i];
    *array = copy;
    return matrixSize;
}
