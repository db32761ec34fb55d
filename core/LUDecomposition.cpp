/*
 * Inverts a dense matrix by factoring a working copy once and then solving for one unit vector per
 * column. minv owns the scratch buffers and drives the other two functions. ludcmp overwrites the
 * matrix with its factors and records the row swaps in perm; lusolve needs both, so it may run
 * only after ludcmp has returned 0.
 */
#include "LUDecomposition.h"

#include "MatrixStack.h"
#include "NumericServices.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

int ludcmp(int n, double** a, int* perm, double* parity)
{
    auto scale = static_cast<double*>(std::malloc(sizeof(double) * (n > 0 ? n : 1)));
    if (!scale) {
        numericError("allocation failure in ludcmp", 1);
        return 1;
    }
    *parity = 1.0;
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            const double v = std::fabs(a[i][j]);
            if (v > big)
                big = v;
        }
        // Absolute test: a row of tiny entries counts as singular whatever
        // the scale of the matrix.
        if (big <= 1e-12) {
            std::free(scale);
            return 4;
        }
        // Pivot candidates are weighed against the largest entry of their own row: with rows (10,
        // 1000) and (1, 1) the first column gives 0.01 and 1, so the second row is chosen although
        // 10 is larger.
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double s = a[i][j];
            for (int k = 0; k < i; ++k)
                s -= a[i][k] * a[k][j];
            a[i][j] = s;
        }
        double big = 0.0;
        int pivot = j;
        for (int i = j; i < n; ++i) {
            double s = a[i][j];
            for (int k = 0; k < j; ++k)
                s -= a[i][k] * a[k][j];
            a[i][j] = s;
            const double candidate = scale[i] * std::fabs(s);
            if (candidate >= big) {  // ties go to the later row
                big = candidate;
                pivot = i;
            }
        }
        if (pivot != j) {
            for (int k = 0; k < n; ++k)
                std::swap(a[pivot][k], a[j][k]);
            *parity = -*parity;
            // The row moved down to pivot keeps its own scale; row j is settled and its scale is
            // not read again.
            scale[pivot] = scale[j];
        }
        perm[j] = pivot;
        // An exactly zero pivot becomes 1e-20, which keeps the reciprocal below and the division
        // in lusolve defined. Rows (1, 1) and (1, 1) get here at j = 1.
        if (a[j][j] == 0.0)
            a[j][j] = 1e-20;
        if (j != n - 1) {
            const double r = 1.0 / a[j][j];
            for (int i = j + 1; i < n; ++i)
                a[i][j] *= r;
        }
    }
    std::free(scale);
    return 0;
}

void lusolve(int n, double* const* a, const int* perm, double* b)
{
    int first = -1;
    for (int i = 0; i < n; ++i) {
        const int ip = perm[i];
        double s = b[ip];
        // Replays the swaps of ludcmp in the same order while substituting forward; the displaced
        // entry waits at ip for a later step.
        b[ip] = b[i];
        if (first >= 0) {
            for (int k = first; k < i; ++k)
                s -= a[i][k] * b[k];
        } else if (s != 0.0) {
            first = i;  // leading zeros of the right-hand side are skipped
        }
        b[i] = s;
    }
    // Runs upwards because row i needs the finished unknowns after it.
    for (int i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int k = i + 1; k < n; ++k)
            s -= a[i][k] * b[k];
        b[i] = s / a[i][i];
    }
}

double* minv(int n, const double* a, double* out)
{
    // At least one element is requested, since malloc(0) may return null and would look like a
    // failure.
    const size_t count = n > 0 ? static_cast<size_t>(n) * n : 1;
    auto copy = static_cast<double*>(std::malloc(sizeof(double) * count));
    if (!copy) {
        numericError("memory allocation 1 failed in minv", 1);
        return nullptr;
    }
    if (n > 0)
        std::memcpy(copy, a, sizeof(double) * count);
    double** rows = makeRowPointers(n, n, copy);
    if (!rows) {
        numericError("memory allocation 2 failed in minv", 1);
        std::free(copy);
        return nullptr;
    }
    auto perm = static_cast<int*>(std::malloc(sizeof(int) * (n > 0 ? n : 1)));
    if (!perm) {
        numericError("memory allocation 3 failed in minv", 1);
        std::free(rows);
        std::free(copy);
        return nullptr;
    }
    auto column = static_cast<double*>(std::malloc(sizeof(double) * (n > 0 ? n : 1)));
    if (!column) {
        numericError("memory allocation 4 failed in minv", 1);
        std::free(perm);
        std::free(rows);
        std::free(copy);
        return nullptr;
    }
    if (!out)
        out = mtmp(n * n);
    double parity;
    const int status = ludcmp(n, rows, perm, &parity);
    if (status == 0 && n > 0) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i)
                column[i] = 0.0;
            column[j] = 1.0;
            lusolve(n, rows, perm, column);
            // The solution for unit vector j is column j of the inverse, hence the stride of n.
            for (int i = 0; i < n; ++i)
                out[i * n + j] = column[i];
        }
    }
    std::free(column);
    std::free(perm);
    std::free(rows);
    std::free(copy);
    return status == 0 ? out : nullptr;
}
