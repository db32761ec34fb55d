#pragma once
// Least squares over a sparse matrix by conjugate gradients on the normal
// equations (CGLS): A^T A is never formed, each iteration makes one pass over
// the entries and one over their transposed copy. Re-entrant: every call
// keeps its own work vectors, so threads may share a matrix and right-hand
// side as long as each has its own solution vector.

#include <cstdint>

// One non-zero element; repeated (row, column) pairs add up.
struct SparseEntry {
    std::int32_t row = 0;
    std::int32_t column = 0;
    double value = 0.0;
};
static_assert(sizeof(SparseEntry) == 16, "a matrix entry is 16 bytes");

// output[row] = sum of value * input[column] over the entries. A null
// output gets a new array of outputLength doubles (the caller deletes it
// with delete[]).
void sparseMultiply(const SparseEntry* entries, int count, int outputLength, int inputLength, const double* input,
                    double*& output);
// Every entry with row and column exchanged; a null output gets a new array
// of count entries (delete[] by the caller).
void sparseTranspose(const SparseEntry* entries, SparseEntry*& output, int count);
double sumOfSquares(int count, const double* v);

// Solves A x ~ b (m rows, n columns) in the least-squares sense from the
// starting guess in x; a null x becomes a new array of n ones (delete[] by
// the caller). Stops when |A^T (b - A x)|^2 falls below tolerance^2 and
// answers the iteration it stopped in, or the limit. An exhausted search
// direction (A p = 0) or a vanished residual also ends the run, leaving the
// last finite solution rather than dividing by zero.
int cgneSolveSparse(const SparseEntry* entries, int count, int m, int n, const double* b, double*& x,
                    double tolerance, int iterationLimit);
