/*
 * Samples a cubic B-spline into curvePoints and turns the samples into a table of y values by
 * abscissa. build does the work and owns the arrays it fills; lookup only reads the table. Once
 * its arguments pass, build drops the earlier curve, and a failed array allocation leaves the
 * object empty, with lookup answering 0.
 */
#include "WZSpline.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

WZSpline::~WZSpline()
{
    freeArrays();
}

void WZSpline::freeArrays()
{
    delete[] controlPoints;
    delete[] curvePoints;
    delete[] lookupTable;
    controlPoints = curvePoints = nullptr;
    lookupTable = nullptr;
    controlCount = curveCount = lookupCount = 0;
}

namespace {

// Cox-de Boor basis of order k over half-open knot spans.
double basis(int i, int k, double t, const std::vector<double>& knots)
{
    if (k == 1)
        return (knots[i] <= t && t < knots[i + 1]) ? 1.0 : 0.0;
    double value = 0.0;
    const double d1 = knots[i + k - 1] - knots[i];
    // Repeated end knots make spans of width zero; their terms count as zero instead of dividing
    // by it.
    if (d1 != 0.0)
        value += (t - knots[i]) / d1 * basis(i, k - 1, t, knots);
    const double d2 = knots[i + k] - knots[i + 1];
    if (d2 != 0.0)
        value += (knots[i + k] - t) / d2 * basis(i + 1, k - 1, t, knots);
    return value;
}

}  // namespace

bool WZSpline::build(const Vector* points, int n, int count)
{
    if (!points || n <= 0 || count <= 0)
        return false;
    freeArrays();
    controlPoints = new (std::nothrow) Vector[size_t(n)];
    curvePoints = new (std::nothrow) Vector[size_t(count)];
    lookupTable = new (std::nothrow) double[size_t(count)];
    if (!controlPoints || !curvePoints || !lookupTable) {
        freeArrays();
        return false;
    }
    for (int i = 0; i < n; ++i)
        controlPoints[i] = points[i];
    controlCount = n;
    curveCount = count;
    // From four points on, the first and last four knots coincide, which pins the curve to its end
    // points: n = 6 gives 0,0,0,0,1,2,3,3,3,3 and t runs from 0 to 3.
    std::vector<double> knots(size_t(n) + 4);
    for (int i = 0; i < n + 4; ++i)
        knots[size_t(i)] = i < 4 ? 0.0 : (i <= n - 1 ? double(i - 3) : double(n - 3));
    for (int j = 0; j + 1 < count; ++j) {
        const double t = count > 1 ? double(j) * (n - 3) / double(count - 1) : 0.0;
        Vector sum;
        for (int i = 0; i < n; ++i)
            sum += points[i] * basis(i, 4, t, knots);
        curvePoints[j] = sum;
    }
    // At t = n - 3 no half-open span contains t and the sum would be zero, so the end point is set
    // directly.
    curvePoints[count - 1] = points[n - 1];
    lookupCount = count;
    // The first curve point beyond an abscissa is the first at which the
    // running maximum of x passes it; the running maximum only grows.
    std::vector<double> runningMax(static_cast<size_t>(count));
    double highest = -HUGE_VAL;
    for (int j = 0; j < count; ++j) {
        highest = std::max(highest, curvePoints[j].x);
        runningMax[size_t(j)] = highest;
    }
    for (int i = 0; i < count; ++i) {
        const double t = i / 100.0;
        // Index 250 asks for x = 2.5 and takes the y of the first sample beyond it, without
        // interpolation; past the greatest x the entry is 0.
        const auto it = std::upper_bound(runningMax.begin(), runningMax.end(), t);
        lookupTable[i] = it == runningMax.end() ? 0.0 : curvePoints[it - runningMax.begin()].y;
    }
    return true;
}

double WZSpline::lookup(int index) const
{
    return (index >= 0 && index < lookupCount) ? lookupTable[index] : 0.0;
}
