#pragma once

// Dense inversion by LU decomposition (Crout's method, implicit partial
// pivoting on row-scaled candidates). Matrices are row-major and contiguous
// for minv; ludcmp and lusolve work through row pointers, indices from 0.

// Decomposes the n x n matrix seen through rows in place: L below the
// diagonal (unit diagonal not stored), U on and above it, both of the
// row-permuted matrix. perm[j] is the row swapped with row j at step j;
// parity is the sign of the permutation.
// 0 done; 1 scaling record not allocated; 4 singular (a row whose largest
// magnitude is at most 1e-12).
int ludcmp(int n, double** rows, int* perm, double* parity);

// Solves A x = b for the matrix ludcmp decomposed; b is replaced by x.
void lusolve(int n, double* const* rows, const int* perm, double* b);

// Inverse of the n x n matrix a into out (which may be a), or into n*n
// doubles of the temporary stack when out is null. Null when the matrix is
// singular or memory runs out; a is never modified.
double* minv(int n, const double* a, double* out);
