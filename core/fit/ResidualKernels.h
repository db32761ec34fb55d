#pragma once

#include "RobustFitter.h"

#include <cstdint>

// Block forms of a residual function over the engine's float points: one
// call per block of points instead of one call through a function pointer
// per point. The residual functions of the shape fits have inline forms;
// any other function is called per point, as before. Every form gives the
// same residuals as calling the function on each point as a Vector.
struct LabelTotals {
    int inliers = 0;
    double sumSquares = 0.0;
    bool changed = false;
};

struct ResidualKernel {
    // Flags points [begin, end) whose |residual| is below the threshold
    // (a NaN or a throwing function makes an outlier) and adds to the totals.
    void (*label)(ResidualFunction f, const double* parameters, int n, const FloatVector* points, int begin, int end,
                  double threshold, std::uint8_t* flags, LabelTotals& totals);
    // The number of the points with |residual| below the threshold.
    int (*count)(ResidualFunction f, const double* parameters, int n, const FloatVector* points, int count,
                 double threshold);
    // Adds the weighted curvature (lower triangle of the fitted parameters,
    // row stride levenbergMaxParameters), gradient and chi-square of points
    // [begin, end) to alpha, beta and chiSquare.
    void (*curvature)(ResidualFunction f, const double* parameters, int n, const FloatVector* points, int begin,
                      int end, const int* fitted, int mfit, double weight, double* alpha, double* beta,
                      double& chiSquare);
};

const ResidualKernel& residualKernel(ResidualFunction f);
