/*
 * Fits polynomial height surfaces through least-squares normal equations and differentiates the
 * result by hand-written rules. PolyFit turns its points into power sums, one band of monomials
 * per order, builds the matrix from those sums and solves it by Cholesky factorisation. Its 25
 * coefficients can be handed to GaussMean, which shares the monomial order and evaluates the
 * derivatives at one point. Points must be set before a fit, and coefficients and point before the
 * derivatives.
 */
#include "PolynomialSurface.h"

#include "Cholesky.h"

#include <iostream>

namespace {

// Exponents (of x, of y) of the monomials in their fixed order.
constexpr int monomialX[15] = {0, 1, 0, 1, 2, 0, 2, 1, 3, 0, 3, 2, 1, 4, 0};
// Both tables must stay in step with the product list in monomials(): entry 7 is (1, 2) and stands
// for x * y2. Rising total degree lets each order use a leading part of the list.
constexpr int monomialY[15] = {0, 0, 1, 1, 0, 2, 1, 2, 0, 3, 1, 2, 3, 0, 4};
// Monomials used by each order (and the first monomial of each band).
constexpr int monomialCount[5] = {0, 3, 6, 10, 15};

void monomials(double x, double y, int count, double* m)
{
    const double x2 = x * x, y2 = y * y;
    const double all[15] = {1.0, x, y, x * y, x2, y2, x2 * y, x * y2, x2 * x, y2 * y,
                            x2 * x * y, x2 * y2, x * y2 * y, x2 * x2, y2 * y2};
    for (int k = 0; k < count; ++k)
        m[k] = all[k];
}

double power(double v, int e)
{
    // Exponent 0 gives 1 even when v is 0, which the derivative terms rely on.
    double r = 1.0;
    for (int i = 0; i < e; ++i)
        r *= v;
    return r;
}

}  // namespace

PolyFit::PolyFit()
{
    clearSums();
}

PolyFit::~PolyFit()
{
    delete[] points;
}

void PolyFit::clearSums()
{
    for (double& v : normalMatrix)
        v = 0.0;
    for (double& v : rightHandSide)
        v = 0.0;
    for (double& v : coefficients)
        v = 0.0;
    for (auto& row : moments)
        for (double& v : row)
            v = 0.0;
    accumulatedOrder = 0;
}

void PolyFit::setPoints(const Vector* points_, int n)
{
    // The old array is freed before the copy, so points_ must not point into it.
    delete[] points;
    points = nullptr;
    pointCount = n > 0 ? n : 0;
    if (pointCount > 0) {
        points = new Vector[pointCount];
        for (int i = 0; i < pointCount; ++i)
            points[i] = points_[i];
    }
    // Sums of the old points would otherwise be reused, since accumulatedOrder decides which bands
    // are skipped.
    clearSums();
}

void PolyFit::accumulateBand(int band)
{
    const int n = monomialCount[band];
    // Bands must be added in rising order from 1: the new rows also need moments that earlier
    // bands stored.
    const int first = monomialCount[band - 1];
    // Degrees already summed by the earlier bands (none before band 1).
    const int lowDegree = band == 1 ? -1 : 2 * (band - 1);

    // The moments new to this band (degrees above 2(band-1)), each summed as
    // the product of the first pair of monomials that has it.
    int pairI[45], pairJ[45], newCount = 0;
    // Many pairs share one moment, for example x times x and 1 times x2, so each is summed once.
    // Degrees up to 8 in two variables give 45 moments, which bounds the pair arrays.
    bool seen[9][9] = {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int a = monomialX[i] + monomialX[j], b = monomialY[i] + monomialY[j];
            if (a + b > lowDegree && !seen[a][b]) {
                seen[a][b] = true;
                pairI[newCount] = i;
                pairJ[newCount] = j;
                ++newCount;
            }
        }
    double sums[45] = {};
    double rhs[15] = {};
    double m[15];
    for (int p = 0; p < pointCount; ++p) {
        monomials(points[p].x, points[p].y, n, m);
        for (int k = 0; k < newCount; ++k)
            sums[k] += m[pairI[k]] * m[pairJ[k]];
        // Entries below first were summed by earlier bands; adding them again would double their
        // weight.
        for (int i = first; i < n; ++i)
            rhs[i] += points[p].z * m[i];
    }
    for (int k = 0; k < newCount; ++k) {
        const int i = pairI[k], j = pairJ[k];
        moments[monomialX[i] + monomialX[j]][monomialY[i] + monomialY[j]] = sums[k];
    }
    for (int i = first; i < n; ++i)
        rightHandSide[i] += rhs[i];

    // New rows and columns, filled from the moments so that the matrix stays
    // symmetric.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i >= first || j >= first)
                normalMatrix[i * 15 + j] = moments[monomialX[i] + monomialX[j]][monomialY[i] + monomialY[j]];
}

void PolyFit::computeCoefficientsForCloudyPoints(int order)
{
    if (order < 1 || order > 4) {
        std::cerr << "PolyFit::computeCoefficientsForCloudyPoints\t- error in fitOrder=" << order << std::endl;
        return;
    }
    // After a fit of order 2, order 4 adds bands 3 and 4, and a later order 3 adds none.
    for (int band = accumulatedOrder + 1; band <= order; ++band)
        accumulateBand(band);
    // Sums of a higher order stay valid for a lower one; never count twice.
    if (order > accumulatedOrder)
        accumulatedOrder = order;

    // Clears the terms of an earlier, higher fit, which the solution below would not overwrite.
    for (double& c : coefficients)
        c = 0.0;
    const int n = monomialCount[order];
    double a[15 * 15], l[15 * 15];
    double* aRows[15] = {};
    double* lRows[15] = {};
    // The stored matrix is always 15 wide; the solver gets its leading n x n part, packed, through
    // row pointers.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            a[i * n + j] = normalMatrix[i * 15 + j];
        aRows[i] = a + i * n;
        lRows[i] = l + i * n;
    }
    // Fewer points than monomials make the matrix singular, such as 5 points for the 6 monomials
    // of order 2.
    if (!chdcmp(aRows, n, lRows))
        return;
    double x[15];
    chdsol(lRows, n, rightHandSide, x);
    // Moves from monomial order to the 5 x 5 layout: k = 6, x squared times y, goes to entry 2 * 5
    // + 1 = 11.
    for (int k = 0; k < n; ++k)
        coefficients[monomialX[k] * 5 + monomialY[k]] = x[k];
}

void PolyFit::getCoefficients(double* out) const
{
    for (int i = 0; i < 25; ++i)
        out[i] = coefficients[i];
}

// ---- GaussMean ----------------------------------------------------------------------

GaussMean::GaussMean() : point(0, 0, 0)
{
    for (double& c : coefficients)
        c = 0.0;
}

void GaussMean::setCoefficients(const double* c)
{
    for (int i = 0; i < 25; ++i)
        coefficients[i] = c[i];
}

void GaussMean::setPoint(const Vector& p)
{
    point = p;
}

void GaussMean::calDerivatives(int order)
{
    // A refused order leaves the derivatives of the previous call in place.
    if (order < 1 || order > 4) {
        std::cerr << "GaussMean::calDerivatives - unrecognised polynomial order" << std::endl;
        return;
    }
    const double x = point.x, y = point.y;
    auto c = [this](int i, int j) { return coefficients[i * 5 + j]; };
    if (order == 1) {
        zx = c(1, 0);
        zy = c(0, 1);
        zxx = zxy = zyy = 0.0;
        return;
    }
    // Coefficients above the requested order are ignored, even when they are not 0.
    zx = c(1, 0) + 2.0 * c(2, 0) * x + c(1, 1) * y;
    zy = c(0, 1) + c(1, 1) * x + 2.0 * c(0, 2) * y;
    zxx = 2.0 * c(2, 0);
    zxy = c(1, 1);
    zyy = 2.0 * c(0, 2);
    // Orders 3 and 4 add the terms of their bands' monomials.
    for (int k = monomialCount[2]; k < monomialCount[order]; ++k) {
        const int i = monomialX[k], j = monomialY[k];
        const double ck = c(i, j);
        // The guards skip terms whose derivative vanishes. For x squared times y with coefficient
        // c, zx gains 2cxy, zy gains cx squared, zxx gains 2cy, zxy gains 2cx and zyy nothing.
        if (i >= 1)
            zx += i * ck * power(x, i - 1) * power(y, j);
        if (j >= 1)
            zy += j * ck * power(x, i) * power(y, j - 1);
        if (i >= 2)
            zxx += i * (i - 1) * ck * power(x, i - 2) * power(y, j);
        if (i >= 1 && j >= 1)
            zxy += i * j * ck * power(x, i - 1) * power(y, j - 1);
        if (j >= 2)
            zyy += j * (j - 1) * ck * power(x, i) * power(y, j - 2);
    }
}

void GaussMean::getHessian(double* out) const
{
    // Reads what the last calDerivatives call left; before any call the entries are 0.
    out[0] = zxx;
    out[1] = zxy;
    out[2] = zxy;
    out[3] = zyy;
}
