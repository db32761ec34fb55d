#pragma once

// Principal axes of a point set: centroid, bounding-box centre, sample
// covariance and its eigen decomposition by cyclic Jacobi rotations, the
// eigenvectors ordered by decreasing magnitude of their eigenvalues (for a
// flat set the last one is the plane normal). The decomposition also serves
// any symmetric n x n matrix. The Jacobi scratch space comes from the calling
// thread's temporary stack, so separate objects may be used on separate
// threads at once; one object serves one thread at a time.
//
// Transform matrices are 16 doubles, row-major [R t; 0 0 0 1].

#include "Vector.h"

class Matrix;

// New 16-double array (free with delete[]) holding [R t; 0 0 0 1].
double* newTransformMatrix(const double* R, const double* t);
double* newTransformMatrix(const double* R, const Vector& t);
// The same into M; answers true.
bool buildTransformMatrix(double* M, const double* R, const double* t);
bool buildTransformMatrix(double* M, const double* R, const Vector& t);
// 3 x 3 rotation of a rotation vector (Rodrigues; identity below 1e-5 rad).
double* rotationFromVector(const double* v, double* R);
double* rotationFromVector(const Vector& v, double* R);

// Distance of r from the infinite line through p and q (p != q).
double distanceToLineThroughPoints(const Vector& p, const Vector& q, const Vector& r);

class PrincipalAxes {
public:
    PrincipalAxes();
    // Uses the caller's n points without copying them; the array always
    // stays the caller's. Eigen storage for order 3 is allocated.
    PrincipalAxes(int n, Vector* points, bool borrow);
    // Copies the n points.
    PrincipalAxes(int n, const Vector* points);
    ~PrincipalAxes();
    PrincipalAxes(const PrincipalAxes&) = delete;
    PrincipalAxes& operator=(const PrincipalAxes&) = delete;

    void setPointCount(int n);
    // centroid, boxCentre and the sample covariance (needs 2 points or more);
    // the 9 covariance values go to out as well.
    void computeCovariance(double* out);

    // Each decomposition writes the transposed eigenvector matrix to out:
    // row i is the unit eigenvector of the i-th eigenvalue by decreasing
    // magnitude.
    double* fromCovariance(const double* cov, double* out);
    double* eigenDecompose(int n, const double* a, double* out);
    // Decomposes the stored covariance in place (its upper triangle ends 0).
    double* axesOfStoredCovariance(double* out);
    // eigenDecompose, then fills vectors (n x n elements, rows = eigenvectors)
    // and values (n elements).
    void eigenToMatrices(int n, const double* a, Matrix& vectors, Matrix& values);
    double inverseLargestEigenvalue(int n, const double* a, double* out);

    // New array (free with delete[]) of the sorted eigenvalues; answers the
    // order, or 0 (array untouched) before any decomposition storage exists.
    int getEigenvalues(double** array) const;
    Vector getBoxCentre() const { return boxCentre; }

    // The two steps of every decomposition, on the order matrixSize.
    void jacobi(double* a);
    void sortEigen();

    Vector centroid;
    Vector boxCentre;
    double covariance[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    double* eigenvalues = nullptr;
    double* eigenvectors = nullptr;
    int rotationCount = 0;
    int pointCount = 0;
    int matrixSize = 0;
    bool pointsBorrowed = false;
    Vector* points = nullptr;

private:
    void allocateEigenStorage(int n);
    double* decomposeInPlace(double* a, double* out);
};
