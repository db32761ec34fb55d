#pragma once

#include "RobustFitter.h"

#include <cstdint>

// Levenberg-Marquardt least squares over a point set whose residuals should
// all be zero. Matrices are row-major arrays of doubles with a row stride of
// levenbergMaxParameters; everything fits on the stack, so a refinement
// allocates nothing per point and several may run on different threads.
constexpr int levenbergMaxParameters = 10;

// Solves a x = b in place by Gauss-Jordan elimination with full pivoting
// (a n x n with row stride lda, b n x m with row stride ldb): a becomes its
// inverse, b the solutions. False for a singular system.
bool gaussJordan(double* a, int n, int lda, double* b, int m, int ldb);

// Curvature (mfit x mfit), gradient and chi-square of the fitted parameters.
void levenbergCurvature(const Vector* points, int count, double sigma, const double* parameters, int n,
                        const std::uint8_t* fitFlags, double* curvature, double* beta, double& chiSquare,
                        ResidualFunction f, int threads = 1);

// Spreads the mfit x mfit covariance over all n parameters; fixed parameters
// get zero rows and columns.
void expandCovariance(double* covariance, int n, const std::uint8_t* fitFlags, int mfit);

struct LevenbergWorkspace {
    int fittedCount = 0;
    double previousChiSquare = 0.0;
    // Chi-square where the run started.
    double initialChiSquare = 0.0;
    double trialParameters[levenbergMaxParameters] = {};
    double beta[levenbergMaxParameters] = {};
    double step[levenbergMaxParameters] = {};
    double rightHandSide[levenbergMaxParameters] = {};
    int threads = 1;
};

// One step; lambda < 0 starts a run, lambda = 0 only yields the covariance.
// Answers false for a singular system.
bool levenbergStep(const Vector* points, int count, double sigma, double* parameters,
                   const std::uint8_t* fitFlags, int n, double* covariance, double* curvature,
                   double& chiSquare, ResidualFunction f, double& lambda, LevenbergWorkspace& workspace);
