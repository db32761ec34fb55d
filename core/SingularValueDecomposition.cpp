/*
 * Decomposes a matrix into U, singular values and V, and builds sorting and a pseudo-inverse on
 * top. svdcmp works in place through row pointers: it reduces the matrix to two diagonals, w and
 * e, turns the stored reflections into U and V, then rotates e away. The Matrix wrappers supply
 * those pointers with genNRPtr, which point into the matrices' own data, so the results appear
 * there directly. svdPseudoInverse chains svd, invdiag and svdRecompose in that order.
 */
#include "SingularValueDecomposition.h"

#include "Matrix.h"
#include "NumericServices.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// sqrt(p^2 + q^2) without destructive overflow or underflow.
double hypotenuse(double p, double q)
{
    // The larger magnitude is factored out, so only a ratio of at most 1 is squared. For 3 and 4,
    // r is 0.75 and the result 4 * sqrt(1.5625) = 5.
    const double ap = std::fabs(p), aq = std::fabs(q);
    if (ap > aq) {
        const double r = aq / ap;
        return ap * std::sqrt(1.0 + r * r);
    }
    if (aq == 0.0)
        return 0.0;
    const double r = ap / aq;
    return aq * std::sqrt(1.0 + r * r);
}

// The magnitude of a with the sign of b; a zero b counts as positive, so the result is never zero
// merely because b is.
double withSign(double a, double b)
{
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

}  // namespace

int svdcmp(double** a, int m, int n, double* w, double** v)
{
    if (m < n) {
        numericError("SVDCMP: You must augment A with extra zero rows", 2);
        return 2;
    }
    // At least one element is requested, because malloc(0) may return null and would look like a
    // failed allocation.
    auto e = static_cast<double*>(std::malloc(sizeof(double) * (n > 0 ? n : 1)));
    if (!e) {
        numericError("allocation failure in allocVector()", 1);
        return 1;
    }

    // Householder reduction to upper bidiagonal form.
    double g = 0.0, scale = 0.0, anorm = 0.0;
    int l = 0;
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        // Stores the superdiagonal element left by the previous row's reflection, so it must come
        // before g and scale are reset. For i = 0 both are still zero, which makes e[0] zero; the
        // split search below relies on that.
        e[i] = scale * g;
        g = scale = 0.0;
        double s = 0.0;
        if (i < m) {
            for (int k = i; k < m; ++k)
                scale += std::fabs(a[k][i]);
            // Dividing by the sum of magnitudes keeps the squares in range. A column of zeros
            // needs no reflection and leaves w[i] at 0, which the left-hand accumulation tests
            // for.
            if (scale != 0.0) {
                for (int k = i; k < m; ++k) {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                const double f = a[i][i];
                // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits. A
                // column (3, 4) has scale 7, g = -5/7 and so w[i] = -5, while the reflection
                // vector, scaled back, is (8, 4).
                g = -withSign(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][i] = f - g;
                for (int j = l; j < n; ++j) {
                    double sum = 0.0;
                    for (int k = i; k < m; ++k)
                        sum += a[k][i] * a[k][j];
                    const double factor = sum / h;
                    for (int k = i; k < m; ++k)
                        a[k][j] += factor * a[k][i];
                }
                for (int k = i; k < m; ++k)
                    a[k][i] *= scale;
            }
        }
        w[i] = scale * g;
        g = s = scale = 0.0;
        // The same reflection for the row to the right of the diagonal. The last column has
        // nothing to its right and is skipped.
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k)
                scale += std::fabs(a[i][k]);
            if (scale != 0.0) {
                for (int k = l; k < n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                const double f = a[i][l];
                g = -withSign(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][l] = f - g;
                // e[l..n-1] serves as scratch space here; each of these elements gets its real
                // value when the outer loop reaches its index.
                for (int k = l; k < n; ++k)
                    e[k] = a[i][k] / h;
                for (int j = l; j < m; ++j) {
                    double sum = 0.0;
                    for (int k = l; k < n; ++k)
                        sum += a[j][k] * a[i][k];
                    for (int k = l; k < n; ++k)
                        a[j][k] += sum * e[k];
                }
                for (int k = l; k < n; ++k)
                    a[i][k] *= scale;
            }
        }
        // anorm becomes the yardstick for "negligible": a value counts as zero when adding it to
        // anorm leaves anorm unchanged in double precision.
        const double bound = std::fabs(w[i]) + std::fabs(e[i]);
        if (bound > anorm)
            anorm = bound;
    }

    // Accumulation of the right-hand transformations.
    for (int i = n - 1; i >= 0; --i) {
        // Running backwards, l and g still hold i + 1 and e[i + 1] from the previous turn. A zero
        // g means that row i had no reflection, so V only gains a unit row and column.
        if (i < n - 1) {
            if (g != 0.0) {
                for (int j = l; j < n; ++j)
                    v[j][i] = (a[i][j] / a[i][l]) / g;  // double division avoids underflow
                for (int j = l; j < n; ++j) {
                    double s = 0.0;
                    for (int k = l; k < n; ++k)
                        s += a[i][k] * v[k][j];
                    for (int k = l; k < n; ++k)
                        v[k][j] += s * v[k][i];
                }
            }
            for (int j = l; j < n; ++j)
                v[i][j] = v[j][i] = 0.0;
        }
        v[i][i] = 1.0;
        g = e[i];
        l = i;
    }

    // Accumulation of the left-hand transformations.
    for (int i = n - 1; i >= 0; --i) {
        l = i + 1;
        g = w[i];
        for (int j = l; j < n; ++j)
            a[i][j] = 0.0;
        // g is the diagonal element w[i]. When it is zero, column i is cleared and the increment
        // at the end of the turn makes it a unit vector.
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                double s = 0.0;
                for (int k = l; k < m; ++k)
                    s += a[k][i] * a[k][j];
                const double f = (s / a[i][i]) * g;
                for (int k = i; k < m; ++k)
                    a[k][j] += f * a[k][i];
            }
            for (int j = i; j < m; ++j)
                a[j][i] *= g;
        } else {
            for (int j = i; j < m; ++j)
                a[j][i] = 0.0;
        }
        // Adds the identity part of the reflection; the loops above have written only its product
        // part.
        ++a[i][i];
    }

    // Diagonalisation of the bidiagonal form.
    for (int k = n - 1; k >= 0; --k) {
        // Singular values are settled from the last to the first. Each gets up to 30 passes, and a
        // pass either accepts w[k] or makes one QR sweep.
        for (int pass = 1; pass <= 30; ++pass) {
            bool cancel = true;
            int nm = 0;
            // Looks upwards for the start of the block that ends at k. A negligible e[l] splits
            // the matrix there, while a negligible w[nm] first needs e[l] cancelled. Since e[0] is
            // zero, the search stops at l = 0 before nm = -1 is used as an index.
            for (l = k; l >= 0; --l) {
                nm = l - 1;
                if (std::fabs(e[l]) + anorm == anorm) {
                    cancel = false;
                    break;
                }
                if (std::fabs(w[nm]) + anorm == anorm)
                    break;
            }
            if (cancel) {
                // w[l-1] is negligible: chase e[l] out with rotations.
                double c = 0.0, s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * e[i];
                    e[i] = c * e[i];
                    if (std::fabs(f) + anorm == anorm)
                        break;
                    g = w[i];
                    double h = hypotenuse(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    // The rotation mixes rows nm and i of the bidiagonal form, so the same columns
                    // of U must turn with it to keep the product equal to A.
                    for (int j = 0; j < m; ++j) {
                        const double y = a[j][nm];
                        const double z = a[j][i];
                        a[j][nm] = y * c + z * s;
                        a[j][i] = z * c - y * s;
                    }
                }
            }
            double z = w[k];
            // The block has shrunk to one element, so w[k] is final. Negating column k of V along
            // with a negative value leaves the product unchanged.
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j)
                        v[j][k] = -v[j][k];
                }
                break;
            }
            // Tested after the convergence check, so the 30th pass can still accept a value but
            // starts no further sweep.
            if (pass == 30) {
                numericError("no convergence in 30 svdcmp iterations", 3);
                std::free(e);
                return 3;
            }
            // Shift from the trailing 2 x 2 block.
            double x = w[l];
            nm = k - 1;
            double y = w[nm];
            g = e[nm];
            double h = e[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = hypotenuse(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + withSign(g, f))) - h)) / x;
            // Next QR transformation.
            double c = 1.0, s = 1.0;
            // Each step rotates columns j and i twice: first in V, which pushes an unwanted
            // element below the diagonal, then in U, which moves it one place further along. The
            // sweep carries it from l to k, where it drops out.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = hypotenuse(f, h);
                e[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < n; ++jj) {
                    const double vx = v[jj][j];
                    const double vz = v[jj][i];
                    v[jj][j] = vx * c + vz * s;
                    v[jj][i] = vz * c - vx * s;
                }
                z = hypotenuse(f, h);
                w[j] = z;
                // With z at zero any rotation will do, so c and s keep the values of the V
                // rotation instead of being divided by zero.
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < m; ++jj) {
                    const double ay = a[jj][j];
                    const double az = a[jj][i];
                    a[jj][j] = ay * c + az * s;
                    a[jj][i] = az * c - ay * s;
                }
            }
            e[l] = 0.0;
            e[k] = f;
            w[k] = x;
        }
    }
    std::free(e);
    return 0;
}

// ---- Matrix wrappers -------------------------------------------------------------------------

double** Matrix::genNRPtr() const
{
    // The pointers refer to the matrix's own rows, so writes through them change it and they must
    // not outlive its data. The caller frees the array, not the rows, with delete[].
    auto ptrs = new (std::nothrow) double*[rows > 0 ? rows : 1];
    if (!ptrs) {
        matrixError(34, 0);
        return nullptr;
    }
    for (int i = 0; i < rows; ++i)
        ptrs[i] = data ? data + i * cols : nullptr;
    return ptrs;
}

// The caller sizes w and v beforehand: at least cols elements in w, and cols x cols in v. If a
// size does not fit, the decomposition is skipped, which leaves u as a plain copy and w and v as
// they were.
void Matrix::svd(Matrix& u, Matrix& w, Matrix& v) const
{
    u = *this;
    double** up = u.genNRPtr();
    double** vp = v.genNRPtr();
    if (!up || !vp) {
        matrixError(37, 0);
        delete[] up;
        delete[] vp;
        return;
    }
    // Sizes the decomposition would write past are refused.
    if (u.rows == rows && u.cols == cols && u.data && w.count() >= cols &&
        v.rows == cols && v.cols == cols && (cols == 0 || v.data))
        svdcmp(up, rows, cols, w.data, vp);
    delete[] up;
    delete[] vp;
}

// On return the caller owns the three new matrices, or finds all three pointers null when an
// allocation failed.
void Matrix::SVDecmp(Matrix a, Matrix** u, Matrix** w, Matrix** v)
{
    // Only this thread's status is cleared and put back: decompositions on
    // other threads keep theirs.
    const int saved = matrixStatus;
    // Cleared first, so that a 31 found after the constructors comes from them and not from an
    // earlier operation.
    matrixStatus = 0;
    const int m = a.rows, n = a.cols;
    auto uColumn = new Matrix(m, 1, 0.0);
    auto vColumn = new Matrix(n, 1, 0.0);
    *w = new Matrix(n, 1, 0.0);
    *u = new Matrix(a);
    *v = new Matrix(n, n, 0.0);
    auto discard = [&]() {
        delete uColumn;
        delete vColumn;
        delete *u;
        delete *w;
        delete *v;
        *u = *w = *v = nullptr;
    };
    if (matrixStatus == 31) {
        matrixMessage(MatrixStatus[36], 0);
        matrixStatus = saved;
        discard();
        return;
    }
    matrixStatus = saved;

    double** up = (*u)->genNRPtr();
    double** vp = up ? (*v)->genNRPtr() : nullptr;
    if (!up || !vp) {
        matrixError(36, 0);
        delete[] up;
        delete[] vp;
        discard();
        return;
    }
    svdcmp(up, m, n, (*w)->data, vp);

    // Insertion sort into descending order, columns of U and V moving along;
    // equal values keep their order.
    Matrix& U = **u;
    Matrix& W = **w;
    Matrix& V = **v;
    // The values 1, 3, 2 become 3, 1, 2 at t = 1 and 3, 2, 1 at t = 2. Columns t of U and V are
    // saved first, because shifting the smaller columns right overwrites them.
    for (int t = 1; t < n; ++t) {
        const double x = W.data[t];
        for (int i = 0; i < m; ++i)
            uColumn->data[i] = U.data[i * n + t];
        for (int i = 0; i < n; ++i)
            vColumn->data[i] = V.data[i * n + t];
        int j = t - 1;
        for (; j >= 0 && W.data[j] < x; --j) {
            W.data[j + 1] = W.data[j];
            for (int i = 0; i < m; ++i)
                U.data[i * n + j + 1] = U.data[i * n + j];
            for (int i = 0; i < n; ++i)
                V.data[i * n + j + 1] = V.data[i * n + j];
        }
        W.data[j + 1] = x;
        for (int i = 0; i < m; ++i)
            U.data[i * n + j + 1] = uColumn->data[i];
        for (int i = 0; i < n; ++i)
            V.data[i * n + j + 1] = vColumn->data[i];
    }
    delete[] up;
    delete[] vp;
    delete uColumn;
    delete vColumn;
}

// Inverts in place and returns how many values were inverted. The threshold is absolute: with
// 1e-7, the values 2, 0.5 and 1e-9 become 0.5, 2 and 0, and the result is 2. Zeroing small values
// keeps their reciprocals from swamping the recomposition.
int Matrix::invdiag(Matrix& w, double threshold)
{
    if (w.cols != 1) {
        matrixError(14, 0);
        return w.rows;
    }
    int inverted = 0;
    for (int i = 0; i < w.count(); ++i) {
        if (w.data[i] < threshold) {
            w.data[i] = 0.0;
        } else {
            w.data[i] = 1.0 / w.data[i];
            ++inverted;
        }
    }
    return inverted;
}

// Computes V * diag(w) * U^T, which is the pseudo-inverse once w holds reciprocals. out needs room
// for n x n elements and must not be u, w or v, as it is cleared before they are read.
void Matrix::svdRecompose(const Matrix& u, const Matrix& w, const Matrix& v, Matrix& out)
{
    const int n = u.cols;
    out.fill(0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k)
                s += u[j * n + k] * (w[k] * v[i * n + k]);
            out[i * n + j] = s;
        }
}

// A matrix that is not square yields a zero matrix of its own size. The singular values need no
// sorting here, since each stays paired with its columns of U and V.
Matrix Matrix::svdPseudoInverse(const Matrix& a)
{
    const int n = a.cols;
    Matrix u(n, n, 0.0);
    Matrix w(n, 1, 0.0);
    Matrix v(n, n, 0.0);
    Matrix result(a.rows, a.cols, 0.0);
    // Only a square matrix has the sizes the decomposition is given.
    if (a.rows != a.cols)
        return result;
    a.svd(u, w, v);
    invdiag(w, 1e-7);
    svdRecompose(u, w, v, result);
    return result;
}
