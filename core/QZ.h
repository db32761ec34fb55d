#pragma once

// The QZ algorithm of Moler and Stewart for the real generalized
// eigenproblem A x = lambda B x, in the four published steps (Hessenberg-
// triangular reduction, QZ iteration, eigenvalues, eigenvectors). The right
// transformations are always accumulated in Z.
//
// Array convention: A, B and Z are n x n matrices held as arrays of row
// pointers indexed 1..n, each row holding n + 1 doubles (element 0 of a row
// is unused); alfr, alfi and beta hold n + 1 doubles indexed 1..n. All steps
// work in place on the same arrays and are called in the order below.
//
// Eigenvalue j is (alfr[j] + i alfi[j]) / beta[j] with beta[j] >= 0; a real
// eigenvalue has alfi[j] == 0 exactly; a complex pair stands at j, j + 1 with
// alfi[j] > 0 first; beta[j] == 0 is an infinite eigenvalue. After the last
// step column j of Z holds the eigenvector of eigenvalue j (for a pair: real
// part in column j, imaginary part in column j + 1), scaled so that its
// largest component has modulus 1.
//
// Nothing reports failure: when the iteration budget (30 n steps) runs out
// the later steps work on the partly reduced pencil. Between the iteration
// and the last two steps B(n, 1) carries the tolerance for B.

// |a| with the sign of b; b == -0.0 counts as non-negative.
double transferSign(double a, double b);

// Z = identity, B upper triangular, A upper Hessenberg.
void qzHessenberg(int n, double** A, double** B, double** Z);
// A to quasi-triangular form keeping B triangular; tolerance <= 0 means 1e-15.
void qzIterate(int n, double** A, double** B, double** Z, double tolerance);
void qzEigenvalues(int n, double** A, double** B, double* alfr, double* alfi, double* beta, double** Z);
void qzEigenvectors(int n, double** A, double** B, double* alfr, double* alfi, double* beta, double** Z);
