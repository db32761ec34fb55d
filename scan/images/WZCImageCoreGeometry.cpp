// Line azimuths, pixel points, usable rows and resolution reduction.
#include "WZCImageCore.h"

#include "NumericLimits.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

double safeDiv(double a, double b)
{
    return b != 0.0 ? a / b : 0.0;
}

}  // namespace

float WZCImageCore::azimuthSweep() const
{
    if (encoders.empty())
        return 0.0f;
    const double perDegree = azimuthCountsPerRevolution / 360.0;
    const int64_t first = encoders.front().w2;
    int64_t last;
    if (oneSidedScan > 0)
        last = encoders.back().w2;
    else
        last = encoders[std::max<size_t>(1, encoders.size() / 2) - 1].w2;
    if (last < first)
        last += azimuthCountsPerRevolution;
    return float(safeDiv(double(last - first), perDegree));
}

float WZCImageCore::lineAzimuth(int line) const
{
    if (encoders.empty() || line < 0 || size_t(line) >= encoders.size())
        return 0.0f;
    const double perDegree = azimuthCountsPerRevolution / 360.0;
    if (oneSidedScan > 0)
        return float(safeDiv(encoders[size_t(line)].w2, perDegree));
    const double f = safeDiv(encoders.front().w2, perDegree);
    const double e = encoders.size() / 2.0;
    const double d = azimuthSweep();
    const double linesPerDegree = safeDiv(e, d);
    if (line < e)
        return float(f + safeDiv(line, linesPerDegree));
    return float(f + 180.0 + safeDiv(line - e, linesPerDegree));
}

float WZCImageCore::lineAzimuthUnwrapped(int line) const
{
    if (encoders.empty())
        return 0.0f;
    const double f = encoders.front().w2 / 100;
    const double a = encoders.size() / 2.0;
    const double b = azimuthSweep();
    const double linesPerDegree = safeDiv(a, b);
    if (oneSidedScan > 0 || line < a)
        return float(f + safeDiv(line, linesPerDegree));
    return float(f + 360.0 + safeDiv(line - a, linesPerDegree));
}

void WZCImageCore::azimuthRangeToLines(float c, float b, int& first, int& last) const
{
    if (auxFlagD || b <= c || encoders.empty())
        return;
    const double d = double(encoders.size());
    const double s = azimuthSweep();
    if (s <= 0)
        return;
    const double e = (d / 2) / s;
    const bool wide = s >= 270;
    const double half = wide ? 360.0 : 180.0;
    const int h = toInt32(half * e);
    auto az = [&](int line) { return wide ? lineAzimuthUnwrapped(line) : lineAzimuth(line); };
    const double m = az(0), o = az(h - 1), t = az(h), v = az(2 * h - 1);
    if (c >= m && c < o)
        first = toInt32(c * e);
    else if (c >= o && c < t)
        first = h + 1;
    else if (c >= t && c < v)
        first = toInt32(h + std::trunc((c - half) * e) + 1);
    else {
        first = -1;
        last = -1;
        return;
    }
    if (b >= m && b < o)
        last = toInt32(b * e);
    else if (b >= o && b < t)
        last = h;
    else if (b >= t && b < v)
        last = toInt32(h + std::trunc((b - half) * e) + 1);
    else if (b >= v)
        last = toInt32(2.0 * h - 1);
    else
        last = -1;
}

void WZCImageCore::azimuthRangeToLinesRounded(float c, float b, int& first, int& last) const
{
    if (auxFlagD || b <= c || encoders.empty())
        return;
    const int g = int(encoders.size() / 2);
    const double s = azimuthSweep();
    if (s <= 0)
        return;
    const double e = g / s;
    const double m = lineAzimuth(0), o = lineAzimuth(g - 1), t = lineAzimuth(g), v = lineAzimuth(2 * g - 1);
    if (c >= m && c < o)
        first = toInt32((c - m) * e + 0.5);
    else if (c >= o && c < t)
        first = g + 1;
    else if (c >= t && c < v)
        first = toInt32(g + std::trunc((c - m - 180) * e + 0.5) + 1);
    else {
        first = -1;
        last = -1;
        return;
    }
    if (b >= m && b < o)
        last = toInt32((b - m) * e + 0.5);
    else if (b >= o && b < t)
        last = g;
    else if (b >= t && b < v)
        last = toInt32(g + std::trunc((b - m - 180) * e + 0.5) + 1);
    else if (b >= v)
        last = 2 * g - 1;
    else
        last = -1;
}

void WZCImageCore::azimuthRangeToLineSpan(float c, float b, int& first, int& count) const
{
    if (auxFlagD || b <= c || encoders.empty())
        return;
    const double e = lineAzimuth(0);
    double g = lineAzimuth(int(encoders.size()) - 1);
    while (g < e)
        g += 360.0;
    const double h = safeDiv(double(encoders.size()), azimuthSweep());
    if (e <= c && c < g && e <= b && b <= g) {
        first = 0;
        count = toInt32(std::trunc(b * h) - std::trunc(c * h));
    } else {
        first = -1;
        count = -1;
    }
}

bool WZCImageCore::pointOfPixel(int line, int row, float* point)
{
    if (line < 0 || row < 0 || line >= rangeImage.getSizeX() || row >= rangeImage.getSizeY())
        return false;
    if (!hasRange())
        return true;
    double r = rangeThroughHook(line, row);
    if (rangeCorrected == 0)
        r += lineRangeCorrection(line);
    if (size_t(line) >= encoders.size() || azimuthCountsPerRevolution == 0 || elevationCountsPerRevolution == 0)
        return false;
    const double a = double(encoders[size_t(line)].w2) / azimuthCountsPerRevolution;
    const double h = elevationCountsPerRevolution / 2;
    const bool front = oneSidedScan > 0 || line < sizeX / 2;
    const double g = front ? h - double(row) * rowStepValue - 1 : h + double(row) * rowStepValue;
    const double phi = g / h * M_PI - M_PI / 2;
    const double lambda = 2 * M_PI * a;
    point[0] = float(r * std::cos(phi) * std::sin(lambda));
    point[1] = float(r * std::cos(phi) * std::cos(lambda));
    point[2] = float(r * std::sin(phi));
    return true;
}

double WZCImageCore::rowElevationStepDegrees() const
{
    if (keepsPointAngles()) {
        const double down = getHeaderDouble(15912, elevationAngularStep);
        if (down > 0)
            return down * 180.0 / M_PI;
    }
    return rowAngleStep();
}

bool WZCImageCore::pixelPoint(int line, int row, float* point)
{
    if (!keepsPointAngles())
        return computePoint(line, row, point);
    if (line < 0 || row < 0 || line >= getSizeX() || row >= getSizeY())
        return false;
    return getPoint(line, row, point);
}

float WZCImageCore::rowElevationCount(int line, int row) const
{
    const double h = elevationCountsPerRevolution / 2;
    if (line < intensityImage.getSizeX() / 2)
        return float(h - 1 - double(row) * rowStepValue);
    return float(h + double(row) * rowStepValue);
}

float WZCImageCore::pixelAzimuthCount(float line, int row) const
{
    const int l = int(line);
    if (l < 0 || size_t(l) >= encoders.size() || elevationCountsPerRevolution == 0)
        return 0.0f;
    return float(encoders[size_t(l)].w2 + rowElevationCount(l, row) / elevationCountsPerRevolution * std::fabs(azimuthCountsPerLine) + azimuthCountsPerLine * (line - std::floor(line)));
}

int32_t WZCImageCore::usableRows() const
{
    if (scannerType == -1 || rowStepValue == 0)
        return 0;
    const int64_t c = (rowLimits[2] != 0 || rowLimits[3] != 0) ? rowLimits[3] : rowLimits[1];
    const double rowAngle = double(elevationDegreesPerCount) * rowStepValue;
    const double excluded = rowAngle != 0.0 ? getHeaderDouble(45, 0.0) / rowAngle : 0.0;
    const int64_t rows = safeDivide(elevationCountsPerRevolution, rowStepValue) - safeDivide(c, rowStepValue) - safeDivide(rowLimits[0], rowStepValue) - toInt32(excluded);
    return clampToInt<int32_t>(double(rows));
}

void WZCImageCore::windowForSize(int line, int row, double size, int& columns, int& rows)
{
    const double r = rangeThroughHook(line, row);
    if (r < 0.0001) {
        columns = rows = 50;
        return;
    }
    const double delta = std::tan(M_PI / 2000);
    rows = toInt32(std::fabs(size / (delta * r)));
    double s = 0.0;
    if (keepsPointAngles()) {
        // A scan converted from a point grid codes where each point lies
        // inside its pixel in the encoder image, not elevation counts: the
        // polar angle is that of the pixel's own point.
        float p[3] = {0, 0, 0};
        if (getPoint(line, row, p)) {
            const double across = std::hypot(double(p[0]), double(p[1]));
            const double d = std::hypot(across, double(p[2]));
            s = d > 0.0 ? across / d : 0.0;
        }
    } else {
        double elevation = 0, azimuth = 0;
        interpolatePoint(float(line), float(row), elevation, azimuth);
        s = std::sin(std::fabs(M_PI - elevation));
    }
    columns = s != 0.0 ? toInt32(std::fabs(size / (s * delta * r))) : 50;
}

Vector WZCImageCore::targetDirection(const std::string& targetName)
{
    TargetPos* target = findTarget(targetName);
    if (!target || elevationCountsPerRevolution == 0)
        return Vector();
    const double azimuth = (target->azimuth + target->elevation / elevationCountsPerRevolution * std::fabs(azimuthCountsPerLine)) * azimuthDegreesPerCount * M_PI / 180.0;
    return beamPoint(azimuth, target->elevation, 0.0, 1.0);
}

bool WZCImageCore::lineIndexOf(int column, int row, int& line) const
{
    int sample = 0;
    return pixelToRawSample(column, row, line, sample);
}

Vector WZCImageCore::anglesToDirection(double elevation, double azimuth, double distance) const
{
    double a = 0.0, e = 0.0;
    correctModelAngles(azimuth, elevation, distance, a, e);
    float p[3];
    anglesToPoint(e, a, 1.0, p);
    return Vector(p[0], p[1], p[2]);
}

Vector WZCImageCore::directionToPoint(double elevation, double azimuth, double distance) const
{
    double a = 0.0, e = 0.0;
    correctModelAngles(azimuth, elevation, distance, a, e);
    float p[3];
    anglesToPoint(e, a, distance, p);
    return Vector(p[0], p[1], p[2]);
}

Vector& WZCImageCore::modelPoint(Vector& out, double azimuthCount, double elevationIndex, double offsetDegrees,
                                 double range)
{
    out = beamPoint(azimuthCount, elevationIndex, offsetDegrees, range);
    return out;
}

int WZCImageCore::maskCodeAt(int line, int row)
{
    if (drawMask.testPixel(row, line))
        return 0;
    for (ImageMask* mask : masks)
        if (mask->isVisible() && !mask->testPixel(row, line))
            return limitCodeOfMaskType(mask->getType());
    return 0;
}

int WZCImageCore::clipCodeAt(int line, int row)
{
    if (drawMask.testPixel(row, line))
        return 0;
    for (ImageMask* mask : masks)
        if (mask->getType() == ClipMask && !mask->testPixel(row, line))
            return 246;
    return 0;
}

void WZCImageCore::reduceResolution(int factor)
{
    if (factor < 1)
        return;
    int total = hasIntensity() ? 2 : 1;
    total += hasRange() + hasFineRange() + hasEncoderImage() + (auxFlagE ? 1 : 0);
    if (scanHooks.progressStep)
        scanHooks.progressStep(0, total, 1);
    std::cout << "remainderElevationOffset " << remainderElevationOffset << "\n"
              << (elevationOffset > 0 ? "positive elevationOffset" : "negative elevationOffset") << std::endl;
    int step = 0;
    auto stepDone = [&] {
        if (scanHooks.progressStep)
            scanHooks.progressStep(++step, total, 1);
    };
    intensityImage.decimateLines(factor);
    stepDone();
    if (hasRange()) {
        rangeImage.decimateLines(factor);
        stepDone();
    }
    if (hasFineRange()) {
        fineRangeImage.unpack();
        fineRangeImage.decimateLines(factor);
        fineRangeImage.pack(2, 2);
        stepDone();
    }
    if (hasEncoderImage()) {
        encoderImage.sumLinesHighBytes(factor);
        stepDone();
    }
    sizeX = intensityImage.getSizeX();
    sizeY = intensityImage.getSizeY();
    for (ImageMask* mask : masks)
        mask->subsample(factor);
    drawMask.subsample(factor);
    stepDone();
    std::vector<EncoderRecord> kept;
    for (size_t i = 0; i < encoders.size() && int(i) < sizeX; i += size_t(factor))
        kept.push_back(encoders[i]);
    for (size_t i = encoders.size() / 2; i < encoders.size(); i += size_t(factor))
        kept.push_back(encoders[i]);
    encoders.swap(kept);
    rowsPerRevolution /= factor;
    headerKey22Value /= factor;
    lineStep *= factor;
    rowStepValue *= factor;
    setHeaderParameter(427, getHeaderDouble(427, 0.0) * factor);
    setHeaderParameter(21, int32_t(rowsPerRevolution));
    setHeaderParameter(22, int32_t(headerKey22Value));
    setHeaderParameter(65, int32_t(rowStepValue));
    setHeaderParameter(66, int32_t(lineStep));
    for (auto& [key, target] : targets) {
        target.x /= 2;
        target.y /= 2;
    }
    headerOnly = 0;
}
