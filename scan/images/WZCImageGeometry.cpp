/*
 * Converts between pixels of a scan and directions or points in space, both ways. Forward, a
 * column's encoder count gives the azimuth and the row's count the elevation, and the range in
 * metres scales the direction. Backward, projectToAngles inverts this for a point, and
 * pointToPixel and projectToPixel build on it. Columns of the second half look past the zenith to
 * the opposite side, so both ways treat the two halves differently. Other methods derive
 * visibility, the overlap, the panorama size, viewing rays and values between pixels.
 */
#include "WZCImage.h"

#include "NumericLimits.h"

#include "core/PrincipalAxes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double twoPi = 2.0 * M_PI;

double wrapToTurn(double a)
{
    // fmod keeps the sign of its argument, so negative angles need a turn added: -pi/2 becomes 3
    // pi/2.
    a = std::fmod(a, twoPi);
    return a < 0 ? a + twoPi : a;
}

}  // namespace

// Elevation of row y in column x: rows of the first half descend from the
// zenith, rows of the second half pass beyond it.
double WZCImage::elevationOfRow(int column, int row) const
{
    const double half = elevationCountsPerRevolution / 2;
    if (half == 0)
        return 0.0;
    // With 20000 counts and a row step of 2, row 2500 gives 4999 in the first half, an elevation
    // of about 0, and 15000 in the second, which is pi. The cosine is then negative and puts the
    // point opposite the column's azimuth.
    const double i = column < getSizeX() / 2 ? half - double(row) * rowStepValue - 1 : double(row) * rowStepValue + half;
    return i / half * M_PI - M_PI / 2;
}

// A column without an encoder entry, or a scan without a count per revolution, gives 0, which is
// also a valid azimuth; callers that must tell them apart check beforehand, as pointFromRangeD
// does for the column.
double WZCImage::azimuthOfColumn(int column) const
{
    if (column < 0 || size_t(column) >= encoders.size() || azimuthCountsPerRevolution == 0)
        return 0.0;
    return twoPi * encoders[size_t(column)].w2 / azimuthCountsPerRevolution;
}

bool WZCImage::computePoint(int column, int row, float* point)
{
    return pointOfPixel(column, row, point);
}

bool WZCImage::getPointD(int column, int row, Vector& point)
{
    // Starting from the caller's point keeps its values, at float precision, if pixelPoint writes
    // nothing.
    float p[3] = {float(point.x), float(point.y), float(point.z)};
    const bool ok = pixelPoint(column, row, p);
    point = Vector(p[0], p[1], p[2]);
    return ok;
}

// Works in double precision and narrows at the end. On failure the caller's point comes back
// unchanged.
bool WZCImage::pointFromRange(int column, int row, float* out, double rawRange)
{
    Vector v(out[0], out[1], out[2]);
    const bool ok = pointFromRangeD(column, row, v, rawRange);
    out[0] = float(v.x);
    out[1] = float(v.y);
    out[2] = float(v.z);
    return ok;
}

// Follows computePoint's elevation (half the step count per half turn), so
// that both give one point for one pixel.
bool WZCImage::pointFromRangeD(int column, int row, Vector& out, double rawRange)
{
    if (column < 0 || row < 0 || column >= getSizeX() || row >= getSizeY())
        return false;
    if (size_t(column) >= encoders.size())
        return false;
    // The raw range is in millimetres; the line correction is in metres and is added only while
    // the ranges are not flagged as corrected.
    double rho = rawRange / 1000.0;
    if (rangeCorrected == 0)
        rho += lineRangeCorrection(column);
    const double theta = azimuthOfColumn(column), phi = elevationOfRow(column, row);
    // Azimuth runs from +y towards +x, and z points to the zenith.
    out = Vector(rho * std::cos(phi) * std::sin(theta), rho * std::cos(phi) * std::cos(theta), rho * std::sin(phi));
    return true;
}

bool WZCImage::pointFromModel(int column, int row, Vector& out)
{
    if (column < 0 || row < 0 || column >= intensityImage.getSizeX() || row >= intensityImage.getSizeY())
        return false;
    // The model takes the part of the offset below one row; a set model flag
    // keeps the fraction the model already holds.
    if (!modelFlag) {
        // An offset of 0.05 at 0.02 per row is 2.5 rows and leaves 0.5; floor keeps the fraction
        // positive for negative offsets too. This has to be set before modelPoint is called, and
        // it is set even if the scan has no ranges.
        const double rows = rowAngleStep() != 0.0 ? double(elevationOffset) / rowAngleStep() : 0.0;
        setModelOffset(std::isfinite(rows) ? rows - std::floor(rows) : 0.0);
    }
    // Without ranges the result is true, but the output point is left as it was.
    if (!hasRange())
        return true;
    const double half = elevationCountsPerRevolution / 2;
    // The same counting as in elevationOfRow, but the model takes the counts themselves, not
    // radians.
    const double i = column < getSizeX() / 2 ? half - double(row) * rowStepValue - 1 : double(row) * rowStepValue + half;
    double rho = rangeAt(column, row) / 1000.0;
    if (rangeCorrected == 0)
        rho += lineRangeCorrection(column);
    // With the rows shifted by the whole offset on reading, none is left.
    const double offset = rowShift ? 0.0 : double(elevationOffset);
    modelPoint(out, 0.0, i, offset, rho);
    return true;
}

bool WZCImage::getTransform(double* m) const
{
    // Entries 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix. The identity is written
    // first, so the matrix is usable even when a missing pose makes the result false.
    for (int k = 0; k < 16; ++k)
        m[k] = (k % 5 == 0) ? 1.0 : 0.0;
    if (!hasScannerPose())
        return false;
    double r[9];
    rotationFromVector(getScannerOrientation(), r);
    const Vector t = getScannerPosition();
    buildTransformMatrix(m, r, t);
    return true;
}

bool WZCImage::projectToAngles(const Vector& p, int& column, int& row)
{
    if (keepsPointAngles()) {
        // A scan converted from a point grid is the equal-angle picture its
        // points were placed in: a column per step of azimuth from +y, a row
        // per step from the zenith, with no turn of the head along a line.
        const double across = getHeaderDouble(15911, azimuthAngularStep);
        const double down = getHeaderDouble(15912, elevationAngularStep);
        const double d = vectorLength(p);
        const double alpha = wrapToTurn(std::atan2(p.x, p.y));
        // Rounding can push the quotient just past 1, where acos has no value, hence the clamp. A
        // point at the origin takes the zenith.
        const double zenith = d > 0 ? std::acos(std::max(-1.0, std::min(1.0, p.z / d))) : 0.0;
        // The column is held inside the picture, but the row is not: a point straight below can
        // give a row equal to the height, which pointToPixel rejects.
        column = across > 0 ? std::clamp(toInt32(std::floor(alpha / across)), 0, std::max(getSizeX() - 1, 0)) : 0;
        row = down > 0 ? toInt32(std::floor(zenith / down)) : 0;
        return true;
    }
    const bool narrow = checkAngularRange();
    bool back = false;
    double psi = 0.0;
    // A narrow scan need not start at the zenith, so psi takes how far the mirror angle of the
    // first pixel lies from pi, and back on which side. A mirror angle of 3.0 gives psi of about
    // 0.142.
    if (narrow) {
        double mirror = 0.0, az = 0.0;
        interpolatePoint(0.0f, 0.0f, mirror, az);
        if (mirror < M_PI) {
            psi = M_PI - mirror;
        } else {
            back = true;
            psi = mirror - M_PI;
        }
    }
    const Vector u = unitVector(p);
    double zeta = std::acos(std::max(-1.0, std::min(1.0, u.z))) * 180.0 / M_PI;
    // Both arms give the angle from the zenith less psi, in degrees.
    if (narrow)
        zeta = (u.z > 0 ? M_PI / 2 - std::asin(u.z) - psi : M_PI / 2 + std::asin(std::fabs(u.z)) - psi) * 180.0 / M_PI;
    const double e = elevationDegreesPerCount;
    // The angle is cut to whole counts first and then divided into rows: 90 degrees at 0.5 per
    // count and a step of 2 gives 180 counts and row 90.
    row = e != 0 && rowStepValue != 0 ? int(std::trunc(zeta / e)) / rowStepValue : 0;

    const int w = getSizeX();
    const int H = w / 2;
    const double perCount = azimuthCountsPerRevolution != 0 ? twoPi / azimuthCountsPerRevolution : 0.0;
    double a0 = pixelAzimuthCount(0.0f, 0) * perCount;
    double a1 = pixelAzimuthCount(float(narrow ? w - 1 : H - 1), 0) * perCount;
    while (a0 > M_PI)
        a0 -= twoPi;
    if (narrow && back) {
        a0 += M_PI;
        a1 += M_PI;
    }
    double alpha = wrapToTurn(std::atan2(u.x, u.y));
    const double span = a1 - a0;
    // In a narrow scan the sweep from a0 to a1 covers all columns, otherwise the first half.
    const double columns = narrow ? w : H;
    if (span == 0.0) {
        column = 0;
    } else if (a0 < alpha && alpha < a1) {
        column = int(std::trunc(columns * (alpha - a0) / span));
    } else {
        // A direction outside the sweep is seen by the second half, half a turn further on. With
        // 1000 columns and a sweep from 0 to pi, an azimuth of pi/2 gives column 250, and 3 pi/2
        // is turned back to pi/2 and gives 500 * 1.5 = 750.
        alpha -= M_PI;
        column = int(std::trunc(H * (1 + (alpha - a0) / span)));
    }
    // Only the lower end is held; a column past the right edge is left for the caller to test.
    if (column < 0)
        column = 0;
    return true;
}

// Fills in the pixel and its counts and returns the same target, or null if there is none. The
// pixel may lie outside the picture, which isPointVisible checks through its window.
TargetPos* WZCImage::projectToPixel(TargetPos* target)
{
    if (!target)
        return nullptr;
    int column = 0, row = 0;
    if (!projectToAngles(Vector(target->position), column, row))
        return nullptr;
    target->x = float(column);
    target->y = float(row);
    target->elevation = rowElevationCount(column, row);
    target->azimuth = pixelAzimuthCount(float(column), row);
    return target;
}

bool WZCImage::pointToPixel(const Vector& p, int& column, int& row)
{
    // Written as a negation so that NaN coordinates are refused together with the origin, which
    // has no direction.
    if (!(p.x * p.x + p.y * p.y + p.z * p.z > 0.0))
        return false;
    int c = 0, r = 0;
    if (!projectToAngles(p, c, r))
        return false;
    if (c < 0 || r < 0 || c >= getSizeX() || r >= getSizeY())
        return false;
    // The outputs are written only once the pixel is known to lie inside, so a failed call leaves
    // them alone.
    column = c;
    row = r;
    return true;
}

// Like the general case of projectToAngles, but rounds to the nearest pixel and takes the sweep a0
// to a1, in radians, from the caller. The direction must have unit length, since its z goes
// straight into acos. Neither result is held inside the picture.
bool WZCImage::projectToPixelRounded(const Vector& d, int& column, int& row, double a0, double a1)
{
    const double e = elevationDegreesPerCount, s = rowStepValue;
    row = (e != 0 && s != 0)
              ? int(std::floor(std::acos(std::max(-1.0, std::min(1.0, d.z))) * 180.0 / M_PI / e / s + 0.5))
              : 0;
    const double alpha = wrapToTurn(std::atan2(d.x, d.y));
    const int H = getSizeX() / 2;
    const double span = a1 - a0;
    if (span == 0.0)
        column = 0;
    else if (a0 < alpha && alpha < a1)
        column = int(std::floor(H * (alpha - a0) / span + 0.5));
    else
        column = int(std::floor(H * (1 + (alpha - M_PI - a0) / span) + 0.5));
    return true;
}

bool WZCImage::windowLeavesImage(int x, int y, int c) const
{
    // With 100 columns and c = 2, x may run from 2 to 97.
    return x < c || x > getSizeX() - c - 1 || y < c || y > getSizeY() - c - 1;
}

bool WZCImage::isPointVisible(const TargetPos& target, double tolerance)
{
    const int X = int(target.x), Y = int(target.y);
    // This must come before the loop, which reads two pixels to every side.
    if (windowLeavesImage(X, Y, 2))
        return false;
    double sum = 0.0;
    for (int x = X - 2; x <= X + 2; ++x)
        for (int y = Y - 2; y <= Y + 2; ++y)
            sum += getRange(x, y);
    double mean = sum / 25.0;
    if (rangeCorrected == 0)
        mean += lineRangeCorrection(X);
    const double d = target.getRangeDouble();
    return d - tolerance < mean && mean < d + tolerance;
}

// Tells whether the first half of the columns sweeps less than a quarter turn, in which case
// projectToAngles treats the scan as a narrow window.
bool WZCImage::checkAngularRange()
{
    if (azimuthCountsPerRevolution == 0)
        return false;
    const double perCount = twoPi / azimuthCountsPerRevolution;
    double t0 = pixelAzimuthCount(0.0f, 0) * perCount;
    const double t1 = pixelAzimuthCount(float(getSizeX() / 2 - 1), 0) * perCount;
    if (t0 > twoPi)
        t0 -= twoPi;
    return t1 - t0 < M_PI / 2;
}

double WZCImage::getOverlap()
{
    if (noOverlap)
        return -1.0;
    const int n = int(encoders.size());
    const double span = getAzimuthSpan();
    const double c0 = getColumnAzimuth(0), c1 = getColumnAzimuth(n / 2 - 1);
    if (c1 - c0 < 180.0 || getHeaderInt(15001, 0) != 1005 || span == 0.0)
        return -1.0;
    // Columns per degree. With 2000 encoder entries 0.2 degrees apart and a span of 200, q is 5:
    // column 900 stands at 180 degrees and column 999 at 199.8, so the overlap is 5 * 19.8 = 99
    // columns.
    const double q = (n / 2) / span;
    return q * (c1 - getColumnAzimuth(int(std::trunc(q * 180.0))));
}

void WZCImage::getPanoramaExtent()
{
    // The local results are dropped; what remains of this call are panoramaColumns and
    // panoramaRows.
    double start = 0, end = 0;
    int columns = 0, rows = 0, half = 0;
    getPanoramaExtent(false, start, end, columns, rows, half);
}

// The panorama covers the scan's sweep at the scan's own row step; a full
// turn when the panorama parameter is set, a half turn otherwise.
void WZCImage::getPanoramaExtent(bool wide, double& start, double& end, int& columns, int& rows, int& halfWidth)
{
    const int w = getSizeX();
    start = getColumnAzimuth(0);
    halfWidth = w / 2;
    end = getColumnAzimuth(halfWidth - 1);
    if (panoramaParameter > 0) {
        halfWidth = w;
        // A sweep that passes through north ends at a smaller azimuth than it starts, so a turn is
        // added to keep the difference positive.
        double e = getColumnAzimuth(w - 1) - start;
        if (e < 0)
            e += 360.0;
        end = e + start;
    }
    if (end - start < 0.001) {
        start = 0.0;
        end = getHeaderDouble(40, 180.0) * double(encoders.size());
    }
    // On this path start and end are still in degrees, and rows and the stored panorama size are
    // not set. Callers must test columns for -999999 before they use the rest.
    if (w / 2 > 5000 && end - start < 45.0) {
        columns = -999999;
        return;
    }
    // The degrees are kept for the column count, because the outputs become radians from here on.
    const double startDegrees = start, endDegrees = end;
    start = start * M_PI / 180.0;
    end = end * M_PI / 180.0;
    const double step = rowAngleStep() > 0 ? rowAngleStep() : 0.018;
    double from = startDegrees, to = endDegrees;
    // The column count follows a nominal half turn, or a full one for a wide request over more
    // than 270 degrees, not the measured end. At a step of 0.036 a half turn gives 5000 columns.
    if (!(panoramaParameter > 0)) {
        to = startDegrees + 180.0;
        if (wide && end - start > 3 * M_PI / 2)
            to = startDegrees + 360.0;
    }
    columns = int(std::lround((to - from) / step));
    rows = int(std::lround(180.0 / step));
    panoramaColumns = columns;
    panoramaRows = rows;
}

bool WZCImage::getPixelRay(int column, int row, Vector& nearPoint, Vector& farPoint)
{
    double azimuth = 0, elevation = 0, range = 0;
    int line = 0;
    return getPixelRay(column, row, nearPoint, farPoint, azimuth, elevation, range, line);
}

bool WZCImage::getPixelRay(int column, int row, Vector& nearPoint, Vector& farPoint, double& azimuth,
                           double& elevation, double& range, int& line)
{
    if (column < 0 || row < 0 || column >= rangeImage.getSizeX() || row >= rangeImage.getSizeY())
        return false;
    // For other model codes, and when the angles cannot be interpolated, the result is true but
    // the ray is not written.
    if (scannerModelCode != 1005)
        return true;
    double mirror = 0.0, az = 0.0;
    if (!interpolatePoint(float(column), float(row), mirror, az))
        return true;
    // The model's correction depends on the distance: each end of the ray is
    // the model's point at its own distance, the far one the measured point.
    range = getRange(column, row);
    nearPoint = directionToPoint(mirror, az, 10.0);
    farPoint = directionToPoint(mirror, az, range);
    azimuth = az;
    elevation = mirror;
    lineIndexOf(column, row, line);
    return true;
}

// Blends point and intensity at (x, y) from the cell's corners, given as first and last column,
// then first and last row. The cell may shrink to one pixel or to an edge; a full cell is blended
// over three of its corners.
void WZCImage::interpolatePixel(double x, double y, const int cell[4], Vector& out, double& intensity)
{
    const int c0 = cell[0], c1 = cell[1], r0 = cell[2], r1 = cell[3];
    // A corner outside the picture yields the origin and intensity 0, which then enter the blend
    // with their weight.
    auto corner = [&](int c, int r, Vector& p, double& i) {
        p = Vector();
        i = 0.0;
        if (isInside(r, c) < 0)
            return false;
        getPointD(c, r, p);
        i = getIntensity(c, r);
        return true;
    };
    if (c0 == c1 && r0 == r1) {
        corner(c0, r0, out, intensity);
        return;
    }
    if (c0 == c1 || r0 == r1) {
        Vector p0, p1;
        double i0 = 0, i1 = 0;
        const bool alongRows = c0 == c1;
        corner(c0, r0, p0, i0);
        corner(c1, r1, p1, i1);
        const double a = alongRows ? r0 : c0, b = alongRows ? r1 : c1, v = alongRows ? y : x;
        // The share of the second pixel: y = 10.25 between rows 10 and 11 gives 0.25.
        const double t = b != a ? (v - a) / (b - a) : 0.0;
        out = (1 - t) * p0 + t * p1;
        intensity = (1 - t) * i0 + t * i1;
        return;
    }
    const int cs[4][2] = {{c0, r0}, {c0, r1}, {c1, r1}, {c1, r0}};
    int far = 0, nearest = 0;
    double farD = -1, nearD = 1e300;
    for (int k = 0; k < 4; ++k) {
        const double d = (cs[k][0] - x) * (cs[k][0] - x) + (cs[k][1] - y) * (cs[k][1] - y);
        // The corner farthest from (x, y) is dropped, which leaves the triangle that contains the
        // position. On a tie the first corner in the list is taken.
        if (d > farD) {
            farD = d;
            far = k;
        }
        if (d < nearD) {
            nearD = d;
            nearest = k;
        }
    }
    Vector q[3];
    double in[3];
    int px[3][2];
    for (int k = 0, j = 0; k < 4; ++k)
        if (k != far) {
            corner(cs[k][0], cs[k][1], q[j], in[j]);
            px[j][0] = cs[k][0];
            px[j][1] = cs[k][1];
            ++j;
        }
    Vector normal = crossProduct(q[1] - q[0], q[2] - q[0]);
    normaliseInPlace(normal);
    // If the triangle's normal is nearly horizontal, the surface is steep, and the nearest corner
    // is taken as it is instead of a blend.
    if (std::fabs(normal.z) < 0.1) {
        corner(cs[nearest][0], cs[nearest][1], out, intensity);
        return;
    }
    // Barycentric weights of (x, y) in the pixel triangle.
    const double x0 = px[0][0], y0 = px[0][1], x1 = px[1][0], y1 = px[1][1], x2 = px[2][0], y2 = px[2][1];
    const double det = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
    if (det == 0.0) {
        corner(cs[nearest][0], cs[nearest][1], out, intensity);
        return;
    }
    // At (0.25, 0.25) in a unit cell the corner (1, 1) is dropped, and (0, 0), (0, 1) and (1, 0)
    // get the weights 0.5, 0.25 and 0.25. The third weight is the remainder, so the sum stays 1.
    const double w0 = ((y1 - y2) * (x - x2) + (x2 - x1) * (y - y2)) / det;
    const double w1 = ((y2 - y0) * (x - x2) + (x0 - x2) * (y - y2)) / det;
    const double w2 = 1.0 - w0 - w1;
    out = w0 * q[0] + w1 * q[1] + w2 * q[2];
    intensity = w0 * in[0] + w1 * in[1] + w2 * in[2];
}
