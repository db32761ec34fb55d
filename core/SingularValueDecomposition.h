#pragma once

// Golub-Reinsch singular value decomposition on row-pointer arrays, indices
// from 0: A (m x n, m >= n) = U * diag(w) * V^T. a is replaced by U, w gets
// the n singular values (non-negative, unsorted), v the n x n V itself
// (column k belongs to w[k]).
// 0 done; 1 work vector not allocated; 2 m < n (pad A with zero rows;
// nothing is touched); 3 no convergence within 30 passes (partial results).
int svdcmp(double** a, int m, int n, double* w, double** v);
