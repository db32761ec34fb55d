#pragma once
// Sub-pixel centres of checkerboard targets: the centre is a saddle of the
// intensity surface, found by fitting quadratic surfaces to square windows.
// Images are row-major doubles, columns x rows; x is along the columns.

namespace targets {

// z = k0 + kx x + ky y + kxx x^2 + kyy y^2 + kxy x y, in window offsets.
struct QuadraticFit {
    double k0 = 0, kx = 0, ky = 0, kxx = 0, kyy = 0, kxy = 0;
};

struct SaddleCandidate {
    double x = 0, y = 0, score = 0;
};

struct SaddleResult {
    double x = 0, y = 0, score = 0;
};

struct EigenDirections {
    double lambda1 = 0, lambda2 = 0;
    double u1x = 1, u1y = 0, u2x = 0, u2y = 1;
};

// How small a curvature along a direction counts as flat.
enum class CurvatureGuard {
    BelowTolerance,
    ExactlyZero
};

// Least-squares fit of a size x size window (odd, 3..11) centred on
// (row, column). 0 on success; 1 when the window leaves the image, the size
// is unsupported or every coefficient is zero (fit not written on range
// failures, cleared otherwise).
int fitQuadraticWindow(int row, int column, const double* image, int columns, int rows, int size,
                       QuadraticFit& fit);

EigenDirections quadraticEigenDirections(const QuadraticFit& fit);

void quadraticStationaryOffset(const QuadraticFit& fit, CurvatureGuard guard, double& dx,
                               double& dy);

// A refinement that moves both ways by more than 3 pixels is dropped (both
// set to 0); a larger step along one axis alone stands.
void limitRefinementOffset(double& dx, double& dy);

// 0 on success, 1 when size is not 1, 2 or 3 (out untouched).
int medianFilter(const double* image, int columns, int rows, int size, double* out);

// Saddle search of a target patch; results are (-1, -1) where no saddle
// could be refined.
void findSaddlePoints(const double* image, int columns, int rows, int size, int exclusion,
                      SaddleResult results[4]);

// Saddle search of the 2D window's square image; always returns 0.
int findSaddlePoints2D(const double* image, int columns, int rows, int medianSize, int size,
                       int refinementSize, SaddleResult results[4]);

}  // namespace targets
