#pragma once

// Cholesky factorisation A = L * L^T of a symmetric positive definite matrix
// and the solve with that factor, on row-pointer arrays (indices from 0).

// Reads only the lower triangle of a (unchanged); l must not share storage
// with a. Returns l with its strict upper triangle zero, or null when a pivot
// is not positive (l then holds the columns finished so far).
double** chdcmp(double* const* a, int n, double** l);

// Solves L * L^T * x = b for a factor chdcmp completed; x may be b.
void chdsol(double* const* l, int n, const double* b, double* x);
