/*
 * Fits x by repeated matrix passes: the solver takes the residual b - A x, carries it back through
 * the transposed entries to get the gradient r, and steps x along directions p built from
 * successive gradients. Both passes share one multiply routine, which allocates only when handed a
 * null output, so the solver gives it its own vectors' storage.
 */
#include "SparseSolver.h"

#include "core/MatrixStack.h"

#include <cstddef>
#include <vector>

void sparseMultiply(const SparseEntry* entries, int count, int outputLength, int inputLength, const double* input,
                    double*& output)
{
    (void)inputLength;
    if (!output)
        output = new double[static_cast<std::size_t>(outputLength > 0 ? outputLength : 0)];
    // Cleared first because entries accumulate into their rows, so output must not overlap input.
    for (int i = 0; i < outputLength; ++i)
        output[i] = 0.0;
    for (int e = 0; e < count; ++e)
        output[entries[e].row] += entries[e].value * input[entries[e].column];
}

void sparseTranspose(const SparseEntry* entries, SparseEntry*& output, int count)
{
    if (!output)
        output = new SparseEntry[static_cast<std::size_t>(count > 0 ? count : 0)];
    for (int e = 0; e < count; ++e)
        output[e] = {entries[e].column, entries[e].row, entries[e].value};
}

double sumOfSquares(int count, const double* v)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += v[i] * v[i];
    return sum;
}

int cgneSolveSparse(const SparseEntry* entries, int count, int m, int n, const double* b, double*& x,
                    double tolerance, int iterationLimit)
{
    const std::size_t rows = static_cast<std::size_t>(m > 0 ? m : 0);
    const std::size_t columns = static_cast<std::size_t>(n > 0 ? n : 0);
    if (!x) {
        x = new double[columns];
        for (std::size_t i = 0; i < columns; ++i)
            x[i] = 1.0;
    }
    // Past this point every work vector is non-empty, so no pointer below is null and the multiply
    // never allocates.
    if (rows == 0 || columns == 0)
        return 0;
    std::vector<double> r(columns), p(columns), q(columns), t(rows), u(rows);
    std::vector<SparseEntry> transposed(static_cast<std::size_t>(count > 0 ? count : 0));
    SparseEntry* at = transposed.data();
    // With no entries the pointer may be null, and the transpose would then allocate an array
    // nobody frees.
    if (at)
        sparseTranspose(entries, at, count);

    double* pu = u.data();
    double* pt = t.data();
    double* pr = r.data();
    double* pq = q.data();
    sparseMultiply(entries, count, m, n, x, pu);
    msub(m, b, pu, pt);
    sparseMultiply(at, count, n, m, pt, pr);
    mcopy(n, pr, p.data());

    double gamma = sumOfSquares(n, pr);
    const double tolerance2 = tolerance * tolerance;
    int k = 0;
    for (; k < iterationLimit; ++k) {
        // A vanished normal residual means x already solves the normal
        // equations; a direction with A p = 0 cannot improve it. Either way
        // the next step would divide by zero and spread NaN through x.
        if (!(gamma > 0.0))
            break;
        sparseMultiply(entries, count, m, n, p.data(), pt);
        const double delta = sumOfSquares(m, pt);
        if (!(delta > 0.0))
            break;
        sparseMultiply(at, count, n, m, pt, pq);
        // With A = [2], b = [6], x = 1: r = p = 8, gamma = 64, delta = 256, alpha = 0.25, so x
        // becomes 3 and r 0.
        const double alpha = gamma / delta;
        for (std::size_t i = 0; i < columns; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
        }
        const double next = sumOfSquares(n, pr);
        // Tested after the step, so convergence in the first pass answers 0.
        if (next < tolerance2)
            return k;
        const double beta = next / gamma;
        gamma = next;
        for (std::size_t i = 0; i < columns; ++i)
            p[i] = r[i] + beta * p[i];
    }
    return k;
}
