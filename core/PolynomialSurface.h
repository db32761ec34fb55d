#pragma once

// Height functions z = f(x, y): bivariate polynomials of order 1 to 4 fitted
// to points by unweighted least squares (PolyFit), and their first and
// second partial derivatives at a point (GaussMean), which give a surface
// patch's slope and curvature. Points are expected in a local frame (for
// example their principal-axes frame); nothing is centred or scaled.
//
// Coefficients are 5 x 5 doubles, row-major: entry (i, j) multiplies x^i y^j.

#include "Vector.h"

class PolyFit {
public:
    PolyFit();
    ~PolyFit();
    PolyFit(const PolyFit&) = delete;
    PolyFit& operator=(const PolyFit&) = delete;

    // Replaces the points (copied) and forgets every sum and coefficient.
    void setPoints(const Vector* points, int n);
    // Fits the polynomial of order 1 to 4. The normal-equation sums of each
    // order are accumulated once, so fitting a lower order after a higher
    // one costs no pass. Singular or indefinite normal equations leave all
    // coefficients 0.
    void computeCoefficientsForCloudyPoints(int order);
    void getCoefficients(double* out) const;

    Vector* points = nullptr;
    int pointCount = 0;
    double normalMatrix[15 * 15];
    double rightHandSide[15];
    double coefficients[25];
    int accumulatedOrder = 0;

private:
    void clearSums();
    void accumulateBand(int band);
    // Moment sums of x^a y^b over the points, a + b <= 8.
    double moments[9][9];
};

class GaussMean {
public:
    GaussMean();
    void setCoefficients(const double* c);
    void setPoint(const Vector& p);
    // zx, zy, zxx, zxy, zyy at the point for a polynomial of that order.
    void calDerivatives(int order);
    // zxx, zxy, zxy, zyy.
    void getHessian(double* out) const;

    double coefficients[25];
    Vector point;
    double zx = 0, zy = 0, zxx = 0, zxy = 0, zyy = 0;
};
