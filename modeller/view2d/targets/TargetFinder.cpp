/*
 * Finds the centre of a checkerboard in a scan patch and turns it into a 3D position. setData
 * copies the patch into a fresh PatchAnalyser. locate then fits a plane to the central points,
 * optionally resamples the intensities onto an angular grid, picks a saddle of the intensities and
 * intersects the ray through it with the plane. The plane has to come before the resampling,
 * because the grid that replaces the patch carries intensities but no points. The outcome is kept
 * in state, and getResult runs locate only while that is still -1.
 */
#include "TargetFinder.h"

#include "SaddlePoints.h"

#include "core/PlaneLineGeometry.h"
#include "core/fit/FitStatus.h"
#include "core/fit/PlaneCore.h"
#include "core/fit/RobustFitter.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iostream>
#include <new>
#include <utility>
#include <vector>

namespace targets {

namespace {

constexpr double twoPi = 6.283185307179586476925286766559;

// Lower tail of the standard normal distribution.
double normalCdf(double x)
{
    // Written with erfc rather than 1 + erf, so that small values far down the lower tail keep
    // their precision.
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

template <typename T>
T* duplicate(const T* source, long n)
{
    // A null result means an empty source or a failed allocation, so the owner's counts alone do
    // not prove that an array exists. The memcpy below needs T to be trivially copyable.
    if (!source || n <= 0)
        return nullptr;
    T* copy = new (std::nothrow) T[static_cast<size_t>(n)];
    if (copy)
        std::memcpy(copy, source, sizeof(T) * static_cast<size_t>(n));
    return copy;
}

// The angle between neighbouring indexes of a patch whose range spans
// `span` over `count` indexes. A loaded patch's range runs from its first
// sample to its last, count - 1 steps; the resampled grid's runs a step past
// its last cell, count steps.
double angularStep(double span, int count, bool resampled)
{
    // A span of 1.0 over 5 indexes gives 0.2 for a resampled grid and 0.25 for a loaded patch. The
    // count tests keep the divisor above zero.
    if (resampled)
        return count > 0 ? span / count : 0.0;
    return count > 1 ? span / (count - 1) : 0.0;
}

}  // namespace

double pointAzimuth(const FloatVector& p)
{
    // The arc cosine covers only half a turn, so the sign of x picks the half: (1, 0) gives pi/2
    // and (-1, 0) gives 2 pi - pi/2 = 3 pi/2. A point on the z axis has no azimuth and gets the
    // marker, which lies outside the range of real angles.
    const double x = p.x, y = p.y;
    const double h = std::sqrt(x * x + y * y);
    if (h == 0.0)
        return noAngle;
    double c = y / h;
    // Rounding can push the ratio just past 1 in size, where acos would return NaN.
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    const double a = std::acos(c);
    return x > 0.0 ? a : twoPi - a;
}

double pointZenith(const FloatVector& p)
{
    const double x = p.x, y = p.y, z = p.z;
    const double r = std::sqrt(x * x + y * y + z * z);
    if (r == 0.0)
        return noAngle;
    double c = z / r;
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    return std::acos(c);
}

void resampleWeights(double fo, double fi, double weights[3][3])
{
    // Masses of a standard normal over cells 10/3 wide along each index,
    // the mass below the first cell included and beyond the last dropped.
    constexpr double cell = 10.0 / 3.0;
    // q0 and p0 are the upper bounds of the first cell, in standard deviations from the sample.
    // With fo = 0 the bounds are -5/3, 5/3 and 5, giving outer weights of about 0.048, 0.904 and
    // 0.048. With fo = 0.5 they are -10/3, 0 and 10/3, so the centre cell and the next one get
    // about 0.4996 each.
    const double q0 = cell * (1.0 - fi) - 5.0, p0 = cell * (1.0 - fo) - 5.0;
    const double qc[3] = {normalCdf(q0), normalCdf(q0 + cell), normalCdf(q0 + 2 * cell)};
    const double pc[3] = {normalCdf(p0), normalCdf(p0 + cell), normalCdf(p0 + 2 * cell)};
    const double wq[3] = {qc[0], qc[1] - qc[0], qc[2] - qc[1]};
    const double wp[3] = {pc[0], pc[1] - pc[0], pc[2] - pc[1]};
    // The two directions are independent, so each weight is a product. The nine sum to slightly
    // less than 1 because the upper tail is left out; resample divides by the weights it has added
    // up, which cancels this.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            weights[r][k] = wp[r] * wq[k];
}

// ---------------------------------------------------------------- PatchData

PatchData::PatchData() : minValue(DBL_MAX), maxValue(DBL_MIN) {}

// Deep copy: each object owns its two arrays. If an allocation fails, the counts are still copied
// and the pointer stays null.
PatchData::PatchData(const PatchData& other)
    : minValue(other.minValue), maxValue(other.maxValue), outerCount(other.outerCount),
      innerCount(other.innerCount), azimuthMin(other.azimuthMin), azimuthMax(other.azimuthMax),
      zenithMin(other.zenithMin), zenithMax(other.zenithMax)
{
    const long n = static_cast<long>(outerCount) * innerCount;
    points = duplicate(other.points, n);
    values = duplicate(other.values, n);
}

PatchData& PatchData::operator=(const PatchData& other)
{
    // Copy and swap: the temporary leaves with the old arrays and frees them. The self test merely
    // saves a needless copy.
    if (this != &other) {
        PatchData copy(other);
        swap(copy);
    }
    return *this;
}

PatchData::~PatchData()
{
    delete[] points;
    delete[] values;
}

// Exchanges ownership without allocating. Assignment, load and resample all hand over their
// results through here, so a member left out of this list would silently keep its old value.
void PatchData::swap(PatchData& other) noexcept
{
    std::swap(minValue, other.minValue);
    std::swap(maxValue, other.maxValue);
    std::swap(outerCount, other.outerCount);
    std::swap(innerCount, other.innerCount);
    std::swap(points, other.points);
    std::swap(values, other.values);
    std::swap(azimuthMin, other.azimuthMin);
    std::swap(azimuthMax, other.azimuthMax);
    std::swap(zenithMin, other.zenithMin);
    std::swap(zenithMax, other.zenithMax);
}

bool PatchData::inRange(int i, int j) const
{
    const long k = static_cast<long>(i) * innerCount + j;
    if (k >= 0 && k < static_cast<long>(outerCount) * innerCount)
        return true;
    std::cout << "PatchData: can not access data at position (" << i << "," << j
              << ") because it is out of range" << std::endl;
    return false;
}

FloatVector PatchData::point(int i, int j) const
{
    // The null test is separate from the range test because a resampled patch has counts but no
    // points.
    if (!inRange(i, j) || !points)
        return FloatVector();
    return points[static_cast<long>(i) * innerCount + j];
}

double PatchData::value(int i, int j) const
{
    if (!inRange(i, j) || !values)
        return -1.0;
    return values[static_cast<long>(i) * innerCount + j];
}

// ------------------------------------------------------------ PatchAnalyser

void PatchAnalyser::load(const FloatVector* points, const double* values, int width, int height)
{
    // Everything is built in a local object and swapped in at the end, so the previous arrays are
    // released when fresh goes out of scope.
    PatchData fresh;
    fresh.outerCount = width;
    fresh.innerCount = height;
    const long n = static_cast<long>(width) * height;
    fresh.points = duplicate(points, n);
    fresh.values = duplicate(values, n);
    if (fresh.values)
        for (long k = 0; k < n; ++k) {
            fresh.minValue = std::min(fresh.minValue, fresh.values[k]);
            fresh.maxValue = std::max(fresh.maxValue, fresh.values[k]);
        }
    if (fresh.points) {
        const auto at = [&](int i, int j) { return fresh.points[static_cast<long>(i) * height + j]; };
        // Only the borders are read: the smallest azimuth comes from inner index 0 and the largest
        // from the last inner index, over all outer indexes. The zeniths below use the first and
        // last outer index in the same way. Points without an angle are passed over, since the
        // marker 2001 would otherwise become the maximum.
        for (int i = 0; i < width; ++i) {
            const double first = pointAzimuth(at(i, 0));
            if (first != noAngle)
                fresh.azimuthMin = std::min(fresh.azimuthMin, first);
            if (height > 1) {
                const double last = pointAzimuth(at(i, height - 1));
                if (last != noAngle)
                    fresh.azimuthMax = std::max(fresh.azimuthMax, last);
            }
        }
        for (int j = 0; j < height; ++j) {
            const double first = pointZenith(at(0, j));
            if (first != noAngle)
                fresh.zenithMin = std::min(fresh.zenithMin, first);
            if (width > 1) {
                const double last = pointZenith(at(width - 1, j));
                if (last != noAngle)
                    fresh.zenithMax = std::max(fresh.zenithMax, last);
            }
        }
    }
    patch.swap(fresh);
}

void PatchAnalyser::resample()
{
    const int n = patch.outerCount, m = patch.innerCount;
    const double sa = patch.azimuthMax - patch.azimuthMin;
    const double sz = patch.zenithMax - patch.zenithMin;
    // The old span is divided into n + 5 steps and 5 more are added at each end, which makes n +
    // 15 cells. With n = 20 the step is sa / 25 and the grid has 35 cells, from 5 steps below
    // azimuthMin to 5 above azimuthMax.
    const double ba = sa / (n + 5), bz = sz / (m + 5);

    PatchData grid;
    grid.outerCount = n + 15;
    grid.innerCount = m + 15;
    grid.azimuthMin = patch.azimuthMin - 5 * ba;
    grid.azimuthMax = patch.azimuthMax + 5 * ba;
    grid.zenithMin = patch.zenithMin - 5 * bz;
    grid.zenithMax = patch.zenithMax + 5 * bz;
    const long cells = static_cast<long>(grid.outerCount) * grid.innerCount;
    // The parentheses zero the arrays, which the accumulation below relies on.
    double* sums = new (std::nothrow) double[static_cast<size_t>(cells)]();
    double* weights = new (std::nothrow) double[static_cast<size_t>(cells)]();
    if (!sums || !weights) {
        delete[] sums;
        delete[] weights;
        std::cout << "mem alloc 003" << std::endl;
        // With sums null the grid is still swapped in, but without values, so locate finds no
        // centre and reports state 0.
        sums = nullptr;
    } else if (patch.points && patch.values) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j) {
                const long k = static_cast<long>(i) * m + j;
                const double a = pointAzimuth(patch.points[k]);
                const double z = pointZenith(patch.points[k]);
                if (a == noAngle || z == noAngle)
                    continue;
                const double c = (a - grid.azimuthMin) / ba;
                const double d = (z - grid.zenithMin) / bz;
                // Phrased as a negation so that a NaN, which 0 / 0 gives when the span is zero, is
                // skipped before the conversion to int.
                if (!(c > 0.0 && d > 0.0))
                    continue;
                const int f = static_cast<int>(std::floor(c));
                const int mm = static_cast<int>(std::floor(d));
                const double fo = c - f, fi = d - mm;
                double cellWeights[3][3];
                resampleWeights(fo, fi, cellWeights);
                const double v = patch.values[k];
                for (int r = 0; r < 3; ++r) {
                    const int oi = f - 1 + r;
                    // Cells outside the grid are dropped one by one, so a sample near the edge
                    // still counts in the cells that remain.
                    if (oi < 0 || oi >= grid.outerCount)
                        continue;
                    for (int s = 0; s < 3; ++s) {
                        const int ii = mm - 1 + s;
                        if (ii < 0 || ii >= grid.innerCount)
                            continue;
                        const double w = cellWeights[r][s];
                        const long t = static_cast<long>(oi) * grid.innerCount + ii;
                        sums[t] += w * v;
                        weights[t] += w;
                    }
                }
            }
    }
    if (sums) {
        // The weighted sum becomes a weighted mean. A cell that no sample reached keeps the value
        // 0 and is left out of the minimum and maximum.
        for (long t = 0; t < cells; ++t)
            if (weights[t] != 0.0) {
                sums[t] /= weights[t];
                grid.minValue = std::min(grid.minValue, sums[t]);
                grid.maxValue = std::max(grid.maxValue, sums[t]);
            }
        grid.values = sums;
        delete[] weights;
    }
    // The counts before resampling are kept so that locate can express the centre in the indexes
    // of the patch it was given.
    sourceOuterCount = n;
    sourceInnerCount = m;
    resampled = true;
    patch.swap(grid);
}

// ------------------------------------------------------------- TargetFinder

TargetFinder::TargetFinder() = default;

TargetFinder::~TargetFinder()
{
    delete analyser;
}

void TargetFinder::setData(const FloatVector* points, const double* values, int width, int height,
                           int resample)
{
    resampleFlag = resample;
    // The product is formed in long so that large counts do not overflow int. A rejected patch
    // leaves the present analyser in place.
    if (static_cast<long>(width) * height == 0 || !points || !values || width < 0 || height < 0)
        return;
    // A new analyser starts with resampled false and zero candidates, which load itself does not
    // reset.
    delete analyser;
    analyser = new PatchAnalyser;
    analyser->load(points, values, width, height);
}

void TargetFinder::centralRange(int count, int& first, int& end)
{
    // The single-precision fifth, in extended precision, as the bounds have
    // always been taken: a multiple of 5 ends one short of 0.8 * count.
    const long double s = static_cast<long double>(0.2f);
    // For count = 10 the fifth is just above 2 and the four fifths just below 8, so the range is
    // [2, 7). For count = 12 the bounds 2.4 and 9.6 give [2, 9).
    first = static_cast<int>(std::floor(s * count));
    end = static_cast<int>(std::floor((1.0L - s) * count));
}

int TargetFinder::locate()
{
    if (!analyser)
        return -1;
    // The reference stays valid across resample, which swaps the contents of this same object. The
    // counts and angle limits read after that call are therefore those of the grid.
    PatchData& patch = analyser->patch;

    // Plane of the central part of the patch. Without a plane there is no
    // position to report, so the target counts as not found rather than
    // found at the scanner.
    PlaneCore* plane = nullptr;
    {
        int i0, i1, j0, j1;
        centralRange(patch.outerCount, i0, i1);
        centralRange(patch.innerCount, j0, j1);
        std::vector<Vector> central;
        if (patch.points && i1 > i0 && j1 > j0) {
            central.reserve(static_cast<size_t>(i1 - i0) * (j1 - j0));
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j)
                    central.emplace_back(patch.points[static_cast<long>(i) * patch.innerCount + j]);
        }
        if (!central.empty()) {
            RobustFitter fitter(central.data(), static_cast<int>(central.size()), nullptr, 1);
            if (fitter.status == FitOk)
                plane = fitter.fitPlane(true);
        }
    }
    if (!plane) {
        state = 0;
        return state;
    }
    // Stored as the fit gave it; the flip further down acts on a copy of the plane.
    normal = plane->normal;

    if (resampleFlag)
        analyser->resample();

    // Centre search: the saddle nearest the middle of the patch.
    bool haveCentre = false;
    double cx = 0.0, cy = 0.0;
    if (patch.values) {
        SaddleResult results[4];
        findSaddlePoints(patch.values, patch.innerCount, patch.outerCount, 11, 5, results);
        double best = 0.0;
        for (int k = 0; k < 4; ++k) {
            analyser->candidates[k][0] = results[k].x;
            analyser->candidates[k][1] = results[k].y;
            // Rejects the (-1, -1) of an unrefined saddle, and (0, 0) as well.
            if (!(results[k].x > 0.0 || (results[k].x == 0.0 && results[k].y > 0.0)))
                continue;
            const double du = results[k].x - patch.innerCount / 2.0;
            const double dv = results[k].y - patch.outerCount / 2.0;
            const double dist = std::sqrt(du * du + dv * dv);
            if (!haveCentre || dist < best) {
                best = dist;
                haveCentre = true;
                // The axes change over here: the search ran with the inner index as its column, so
                // its y is the outer index cx and its x is the inner index cy.
                cx = results[k].y;
                cy = results[k].x;
            }
        }
    }

    Vector direction;
    if (haveCentre) {
        const double sa = patch.azimuthMax - patch.azimuthMin;
        const double sz = patch.zenithMax - patch.zenithMin;
        // The angles need the centre in indexes of the current patch, so this has to run before cx
        // and cy are rescaled to the source counts.
        const double az = patch.azimuthMin + angularStep(sa, patch.outerCount, analyser->resampled) * cx;
        const double ze = patch.zenithMin + angularStep(sz, patch.innerCount, analyser->resampled) * cy;
        direction = Vector(std::sin(ze) * std::sin(az), std::sin(ze) * std::cos(az), std::cos(ze));
    }
    if (analyser->resampled) {
        cx = cx * analyser->sourceOuterCount / patch.outerCount;
        cy = cy * analyser->sourceInnerCount / patch.innerCount;
    }
    xOffset = cx;
    yOffset = cy;

    // A direction built from angles has length 1, so all three components are zero only when no
    // centre was found.
    if (direction.x == 0.0 && direction.y == 0.0 && direction.z == 0.0) {
        state = 0;
    } else {
        PlaneCore facing(*plane);
        // The ray starts at the origin, so a positive product means that the normal points away
        // from the scanner.
        if (facing.normal * direction > 0.0)
            facing.flip();
        position = intersectSegmentWithPlane(Vector(), direction, facing.normal, facing.distance);
        state = 1;
    }
    delete plane;
    return state;
}

bool TargetFinder::getResult(double& x, double& y, FloatVector& positionOut, FloatVector& normalOut)
{
    if (state == -1)
        locate();
    if (state == 1) {
        x = xOffset;
        y = yOffset;
        positionOut = FloatVector(position);
        normalOut = FloatVector(normal);
        return true;
    }
    // Not found clears the offsets and the position but leaves normalOut as the caller had it.
    // With state still -1, nothing is written at all.
    if (state == 0) {
        x = 0.0;
        y = 0.0;
        positionOut = FloatVector();
        return false;
    }
    return false;
}

}  // namespace targets
