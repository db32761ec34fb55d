#include "Cholesky.h"

#include <cmath>

double** chdcmp(double* const* a, int n, double** l)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            l[i][j] = 0.0;
    if (n <= 0)
        return l;
    if (a[0][0] <= 0.0)
        return nullptr;
    l[0][0] = std::sqrt(a[0][0]);
    const double r0 = 1.0 / l[0][0];
    for (int i = 1; i < n; ++i)
        l[i][0] = a[i][0] * r0;
    for (int k = 1; k < n; ++k) {
        for (int i = k; i < n; ++i) {
            double sum = 0.0;
            for (int j = 0; j < k; ++j)
                sum += l[k][j] * l[i][j];
            l[i][k] = a[i][k] - sum;
        }
        if (l[k][k] <= 0.0)
            return nullptr;
        l[k][k] = std::sqrt(l[k][k]);
        const double r = 1.0 / l[k][k];
        for (int i = k + 1; i < n; ++i)
            l[i][k] *= r;
    }
    return l;
}

void chdsol(double* const* l, int n, const double* b, double* x)
{
    if (n <= 0)
        return;
    x[0] = b[0] / l[0][0];
    for (int i = 1; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < i; ++j)
            sum += x[j] * l[i][j];
        x[i] = (b[i] - sum) / l[i][i];
    }
    for (int k = n - 1; k >= 0; --k) {
        x[k] = x[k] / l[k][k];
        for (int i = 0; i < k; ++i)
            x[i] = x[i] - l[k][i] * x[k];
    }
}
