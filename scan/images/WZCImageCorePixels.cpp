// Scanner types and the per-type pixel hooks: projection, range and value.
#include "WZCImageCore.h"

#include "NumericLimits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The range correction factors of the intensity: entry i for i / 10 metres.
const std::array<float, 1379>& correctionFactors()
{
    // The table is built once, on the first call, and shared by reference afterwards; C++ makes
    // that first initialisation of a local static run exactly once, also when several threads
    // arrive together.
    static const std::array<float, 1379> table = [] {
        std::array<float, 1379> t{};
        const std::pair<int, float> known[] = {
            {0, 25.0f}, {1, 23.0f}, {2, 21.0f}, {3, 19.8619f}, {5, 12.1076f}, {10, 4.67669f}, {15, 1.9345f}, {20, 1.41637f}, {30, 1.09304f}, {47, 1.01474f}, {50, 1.02367f}, {75, 1.31051f}, {100, 1.68499f}, {125, 2.16864f}, {150, 2.80531f}, {175, 3.52332f}, {200, 4.4722f}, {225, 5.4671f}, {250, 6.56671f}, {251, 6.53487f}, {252, 6.60806f}, {253, 6.68126f}, {799, 27.436f}};
        // Fills the gaps between the known nodes along straight lines. Each pass writes from its
        // left node up to, but not including, the right one: entry 4 lies halfway between 19.8619
        // at 3 and 12.1076 at 5, so it becomes 15.98475.
        for (size_t k = 0; k + 1 < std::size(known); ++k) {
            const auto [i0, v0] = known[k];
            const auto [i1, v1] = known[k + 1];
            for (int i = i0; i < i1; ++i)
                t[size_t(i)] = v0 + (v1 - v0) * float(i - i0) / float(i1 - i0);
        }
        // The loop above stops short of the last node, so entry 799 is set here, and the rest of
        // the table holds the same factor.
        for (size_t i = 799; i < t.size(); ++i)
            t[i] = 27.436f;
        return t;
    }();
    return table;
}

}  // namespace

// Interpolates the correction factor linearly between two tenths of a metre. At 0.05 m the entries
// are 25 and 23, so the factor is 25 - 2 / 0.1 * 0.05 = 24.
float WZCImageCore::defaultIntensityCorrection(double d)
{
    const auto& t = correctionFactors();
    // The index stops one entry before the last because entry i + 1 is read as well. Distances
    // past the table use its last two entries, which are equal, so the slope is zero and the
    // factor stays at 27.436.
    const int last = int(t.size()) - 2;
    const int i = std::clamp(toInt32(10 * d), 0, last);
    const float a = t[size_t(i)], b = t[size_t(i) + 1];
    return a + (b - a) / ((i + 1) / 10.0f - i / 10.0f) * float(d - i / 10.0);
}

// ---- scanner types -------------------------------------------------------------

int WZCImageCore::getScannerTypeName(std::string& text) const
{
    // An unknown type leaves the caller's text as it was; the result is 1 in that case too.
    switch (scannerType) {
    case -1: text = "Alder"; break;
    case 0: text = "Birch"; break;
    case 1: text = "Cedar"; break;
    case 2: text = "Dogwood"; break;
    default: break;
    }
    return 1;
}

// Selects the hooks through which pixels get their point, range and value, and sets the matching
// bubble parameters. The result does not tell whether the type is known: types 0 and 1 return
// false with their hooks set, and type 2 returns true only if the intensity spline could be built.
bool WZCImageCore::setScannerType(int type)
{
    scannerType = type;
    // Clearing the hooks first means that an unknown type keeps none from the type set before;
    // readRangeIntensityBlock then delivers zero ranges.
    projectionHook = nullptr;
    valueHook = nullptr;
    rangeHook = nullptr;
    switch (type) {
    case -1:
        bubbleParams.setBubbleRangeScale(3.2f);
        bubbleParams.setBubbleVersion(4);
        projectionHook = &WZCImageCore::encoderProjection;
        rangeHook = &WZCImageCore::encoderRange;
        valueHook = &WZCImageCore::rawValue;
        edgeFactor = float(getHeaderDouble(15910, 1.0));
        azimuthAngularStep = float(getHeaderDouble(15911, 0.005));
        elevationAngularStep = float(getHeaderDouble(15912, 0.005));
        buildIntensitySpline();
        return true;
    case 0:
        bubbleParams.setBubbleRangeScale(1.0f);
        bubbleParams.setBubbleVersion(3);
        projectionHook = &WZCImageCore::standardProjection;
        rangeHook = &WZCImageCore::standardRange;
        valueHook = &WZCImageCore::standardValue;
        return false;
    case 1:
        bubbleParams.setBubbleRangeScale(1.0f);
        bubbleParams.setBubbleVersion(3);
        // With a fine range picture the distance is the sum of two pictures; without one it is the
        // range picture plus whole multiples of 65.536 m.
        if (hasFineRange()) {
            projectionHook = &WZCImageCore::fineProjection;
            rangeHook = &WZCImageCore::fineRange;
        } else {
            projectionHook = &WZCImageCore::coarseProjection;
            rangeHook = &WZCImageCore::extendedCountRange;
        }
        valueHook = &WZCImageCore::correctedValue;
        buildIntensitySpline();
        return false;
    case 2:
        bubbleParams.setBubbleRangeScale(3.2f);
        bubbleParams.setBubbleVersion(4);
        projectionHook = legacyGeometry ? &WZCImageCore::legacyExtendedProjection : &WZCImageCore::extendedProjection;
        rangeHook = &WZCImageCore::extendedRange;
        valueHook = &WZCImageCore::splineValue;
        // The hooks are already in place when this returns early. splineValue tries to build the
        // spline itself and falls back to the raw intensity.
        if (!hasFineRange() || !hasRange())
            return false;
        return buildIntensitySpline() != nullptr;
    default:
        return false;
    }
}

// Tells whether the first half of the columns sweeps less than a quarter turn. With 36000 counts
// per revolution, a difference of 8000 counts is 80 degrees and gives true.
bool WZCImageCore::checkAngularRange()
{
    // Fewer than two columns make this -1, which the next test rejects before it is used as an
    // index.
    const int mid = sizeX / 2 - 1;
    if (mid < 0 || size_t(mid) >= encoders.size() || azimuthCountsPerRevolution == 0)
        return false;
    const double perCount = 2 * M_PI / azimuthCountsPerRevolution;
    return (encoders[size_t(mid)].w2 - encoders[0].w2) * perCount < M_PI / 2;
}

// ---- range hooks -------------------------------------------------------------------

namespace {

// The correction counts only while the ranges are not yet flagged as corrected; otherwise it would
// be added twice.
double lineCorrection(const WZCImageCore& scan, int line)
{
    return scan.rangeCorrected == 0 ? scan.lineRangeCorrection(line) : 0.0;
}

}  // namespace

// Fills both arrays column after column, with y1 - y0 values per column, so each must hold (x1 -
// x0) * (y1 - y0) entries. In a block with x from 10 to 12 and y from 5 to 8, pixel (11, 6) lands
// at 1 * 3 + 1 = 4. An empty block leaves the arrays untouched. The intensities are the raw
// samples, not those of the value hook.
void WZCImageCore::readRangeIntensityBlock(int x0, int x1, int y0, int y1, double* range, double* intensity)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    const size_t h = size_t(y1 - y0), n = size_t(x1 - x0) * h;
    std::vector<uint16_t> samples(n), fine;
    intensityImage.readBlockConcurrently(x0, x1, y0, y1, samples.data());
    // The intensities must be copied out here, because the same buffer takes the range samples
    // further down.
    for (size_t i = 0; i < n; ++i)
        intensity[i] = samples[i];

    // The hook pointer itself decides which pictures are read. A new range hook that is not listed
    // in both tests still works, through the slower path for unknown hooks.
    const bool usesFine = rangeHook == &WZCImageCore::fineRange || rangeHook == &WZCImageCore::extendedRange || (rangeHook == &WZCImageCore::encoderRange && hasRange());
    const bool known = rangeHook == &WZCImageCore::standardRange || rangeHook == &WZCImageCore::extendedCountRange || rangeHook == &WZCImageCore::fineRange || rangeHook == &WZCImageCore::extendedRange || rangeHook == &WZCImageCore::encoderRange;
    // Without a hook, or for encoderRange without a range picture, the ranges are zero, as
    // encoderRange itself returns.
    if (!rangeHook || (rangeHook == &WZCImageCore::encoderRange && !hasRange())) {
        std::fill(range, range + n, 0.0);
        return;
    }
    if (!known) {
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                range[size_t(x - x0) * h + size_t(y - y0)] = rangeThroughHook(x, y);
        return;
    }
    rangeImage.readBlockConcurrently(x0, x1, y0, y1, samples.data());
    if (usesFine) {
        fine.resize(n);
        fineRangeImage.readBlockConcurrently(x0, x1, y0, y1, fine.data());
    }
    // The same sums in the same order as the single-pixel hooks.
    for (int x = x0; x < x1; ++x) {
        const size_t at = size_t(x - x0) * h;
        const uint16_t* r = samples.data() + at;
        double* out = range + at;
        if (rangeHook == &WZCImageCore::standardRange) {
            // The correction depends on the column alone, so it is fetched once for the whole
            // column.
            const double c = lineCorrection(*this, x);
            for (size_t k = 0; k < h; ++k)
                out[k] = float(r[k] / 1000.0 + c);
        } else if (rangeHook == &WZCImageCore::extendedCountRange) {
            const double c = lineCorrection(*this, x);
            for (size_t k = 0; k < h; ++k) {
                // The floor of 1 mm applies to the sample before the multiples are added: a sample
                // of 500 with a count of 1 gives 0.5 + 65.536 = 66.036 m. longRangeCount takes the
                // row first, then the column.
                const double d = std::max(r[k] / 1000.0, 0.001) + 65.536 * longRangeCount(y0 + int(k), x);
                out[k] = float(d + c);
            }
        } else if (rangeHook == &WZCImageCore::fineRange) {
            const double c = lineCorrection(*this, x);
            const uint16_t* f = fine.data() + at;
            for (size_t k = 0; k < h; ++k)
                out[k] = float(1.6 * r[k] / 1000.0 + f[k] / 10000.0 + c);
        } else {
            // This branch serves extendedRange and encoderRange, neither of which adds a line
            // correction. The cast to float, here and in the other branches, keeps each value
            // equal to that of the single-pixel hook.
            const uint16_t* f = fine.data() + at;
            for (size_t k = 0; k < h; ++k)
                out[k] = float(3.2 * r[k] / 1000.0 + f[k] / 5000.0);
        }
    }
}

// One count of the range picture is a millimetre, so 12345 gives 12.345 m before the line
// correction.
float WZCImageCore::standardRange(int a, int b)
{
    return float(rangeImage.getPixel(a, b) / 1000.0 + lineCorrection(*this, a));
}

// A 16-bit sample in millimetres starts again after 65.536 m; longRangeCount supplies how many
// such spans to add. A zero sample counts as 1 mm.
float WZCImageCore::extendedCountRange(int a, int b)
{
    const double r = std::max(rangeImage.getPixel(a, b) / 1000.0, 0.001) + 65.536 * longRangeCount(b, a);
    return float(r + lineCorrection(*this, a));
}

// One coarse count is 1.6 mm and one fine count 0.1 mm: samples of 1000 and 250 give 1.6 + 0.025 =
// 1.625 m, plus the line correction.
float WZCImageCore::fineRange(int a, int b)
{
    return float(1.6 * rangeImage.getPixel(a, b) / 1000.0 + fineRangeImage.getPixel(a, b) / 10000.0 + lineCorrection(*this, a));
}

// Here a coarse count is 3.2 mm and a fine count 0.2 mm: samples of 1000 and 250 give 3.2 + 0.05 =
// 3.25 m.
float WZCImageCore::extendedRange(int a, int b)
{
    return float(3.2 * rangeImage.getPixel(a, b) / 1000.0 + fineRangeImage.getPixel(a, b) / 5000.0);
}

float WZCImageCore::encoderRange(int a, int b)
{
    if (!hasRange())
        return 0.0f;
    return extendedRange(a, b);
}

// ---- value hooks ---------------------------------------------------------------------

uint16_t WZCImageCore::standardValue(int a, int b)
{
    return intensityImage.rangeCompensatedIntensity(a, b, rangeImage, false);
}

uint16_t WZCImageCore::correctedValue(int a, int b)
{
    // The spline is built on first need. If there is still none, the intensity is scaled by the
    // default table instead.
    if (!calibrationSpline)
        buildIntensitySpline();
    const double d = rangeImage.getPixel(a, b) / 1000.0 + 65.536 * longRangeCount(b, a);
    const uint16_t intensity = intensityImage.getPixel(a, b);
    // The spline is asked with the distance cut to whole millimetres.
    if (calibrationSpline)
        return calibrateIntensity(intensity, *calibrationSpline, double(int64_t(d * 1000)));
    // Scaled values stop at the top of the 16-bit range instead of wrapping: 4000 at 0.05 m has
    // the factor 24, and 96000 becomes 65535.
    const double v = intensity * double(defaultIntensityCorrection(d));
    return v > 65535.0 ? 65535 : uint16_t(v);
}

uint16_t WZCImageCore::splineValue(int a, int b)
{
    if (!calibrationSpline)
        buildIntensitySpline();
    const uint16_t intensity = intensityImage.getPixel(a, b);
    if (!calibrationSpline)
        return intensity;
    // The distance in whole millimetres comes from the coarse picture alone, at 3.2 mm per count:
    // a sample of 1001 gives 3203.
    const double range = double(int64_t(rangeImage.getPixel(a, b) / 1000.0 * 3.2 * 1000));
    return calibrateIntensity(intensity, *calibrationSpline, range);
}

uint16_t WZCImageCore::rawValue(int a, int b)
{
    return intensityImage.getPixel(a, b);
}

// ---- projection hooks ---------------------------------------------------------------

bool WZCImageCore::standardProjection(float a, float b, float* point)
{
    // For other model codes the result is true although the point is not written, so the caller's
    // values stay in place. The same holds below for a scan without ranges.
    if (scannerModelCode != 0 && scannerModelCode != 1)
        return true;
    const double q = double(elevationDegreesPerCount) * rowStepValue;
    // The part of the offset that is less than one row: an offset of 0.05 at 0.02 per row is 2.5
    // rows, which leaves 0.5.
    const double frac = q != 0 ? elevationOffset / q - std::floor(elevationOffset / q) : 0.0;
    // The read that prepares the model takes the remainder without the
    // row-limit term: one read of the scan, also with several threads
    // reading it at once.
    const double first = q != 0 ? q * frac : 0.0;
    const double rho = !isPrepared() && ensurePrepared(first) ? first : q * (frac + (rowStepValue != 0 ? (rowLimits[0] % 4) / rowStepValue : 0));
    // Tested after the model has been prepared, so a scan without ranges gets its model prepared
    // too.
    if (!hasRange())
        return true;
    // The range belongs to the whole pixel; the fraction of the column enters below, through the
    // azimuth.
    const int g = int(a), h = int(b);
    const double r = rangeImage.getPixel(g, h) / 1000.0 + lineCorrection(*this, g);
    const int hh = elevationCountsPerRevolution / 2;
    const bool front = g < intensityImage.getSizeX() / 2 || oneSidedScan > 0;
    // The elevation in counts falls from just under half a revolution in the front columns and
    // rises from half a revolution in the others. With 20000 counts, row 0 gives 9999 in front and
    // 10000 behind.
    const double e = front ? hh - double(h) * rowStepValue - 1 : double(h) * rowStepValue + hh;
    double c0 = 0.0;
    if (g >= 0 && size_t(g) < encoders.size()) {
        c0 = encoders[size_t(g)].w2;
        const int k = encoders[size_t(g)].w1;
        const int key2 = getHeaderInt(2, 0);
        if (k != 0 && key2 != 0)
            c0 += 1 - double(k) * azimuthCountsPerLine / key2;
    }
    double s = std::fabs(azimuthCountsPerLine);
    if (columnDecimation > 1)
        s /= columnDecimation;
    // Azimuth in counts: the encoder value of the column, the head's turn while the mirror covers
    // e counts, and the fraction of the column. With s = 4, a quarter revolution of the mirror
    // adds one count.
    const double azimuth = c0 + (elevationCountsPerRevolution ? e / elevationCountsPerRevolution * s : 0.0) + (a - g) * std::fabs(azimuthCountsPerLine);
    // The model gets either the remainder below one row or the whole offset, depending on
    // offsetCorrection.
    const double c = offsetCorrection == 1 ? rho : elevationOffset;
    const Vector p = beamPoint(azimuth, e, c, r);
    point[0] = float(p.x);
    point[1] = float(p.y);
    point[2] = float(p.z);
    return true;
}

namespace {

void store(float* point, const float* p)
{
    point[0] = p[0];
    point[1] = p[1];
    point[2] = p[2];
}

// Corrects the interpolated angles (u elevation, v azimuth) for the scanner
// model and stores the point at range r.
void projectCorrected(const WZCImageCore& core, double u, double v, double r, float* point)
{
    // Mind the argument order: correctModelAngles takes and returns the azimuth first, while
    // anglesToPoint expects the elevation first.
    double p = 0, q = 0;
    core.correctModelAngles(v, u, r, p, q);
    float out[3];
    core.anglesToPoint(q, p, r, out);
    store(point, out);
}

}  // namespace

// The angles are interpolated at the fractional position, but the range is that of the whole
// pixel, since distances of neighbouring pixels may belong to different surfaces.
bool WZCImageCore::fineProjection(float a, float b, float* point)
{
    double u = 0, v = 0;
    interpolatePoint(a, b, u, v);
    const double r = fineRange(int(a), int(b));
    projectCorrected(*this, u, v, r, point);
    return true;
}

bool WZCImageCore::coarseProjection(float a, float b, float* point)
{
    double u = 0, v = 0;
    interpolatePoint(a, b, u, v);
    const double r = extendedCountRange(int(a), int(b));
    projectCorrected(*this, u, v, r, point);
    return true;
}

bool WZCImageCore::extendedProjection(float a, float b, float* point)
{
    double u = 0, v = 0;
    interpolatePoint(a, b, u, v);
    const int g = int(a), h = int(b);
    // The 1 mm floor is applied before the scaling, so a zero coarse sample counts as 3.2 mm here,
    // whereas extendedRange gives 0 for it.
    const double r = std::max(rangeImage.getPixel(g, h) / 1000.0, 0.001) * 3.2 + fineRangeImage.getPixel(g, h) / 5000.0;
    projectCorrected(*this, u, v, r, point);
    return true;
}

// Corrects the angles on a mirrored position and mirrors the result back, depending on which side
// of the scan the pixel lies. The range is formed as in extendedProjection.
bool WZCImageCore::legacyExtendedProjection(float a, float b, float* point)
{
    double u = 0, v = 0;
    interpolatePoint(a, b, u, v);
    const int g = int(a), h = int(b);
    const double r = std::max(rangeImage.getPixel(g, h) / 1000.0, 0.001) * 3.2 + fineRangeImage.getPixel(g, h) / 5000.0;
    double first = 0, second = 0;
    const bool oneSided = oneSidedScan > 0;
    if (a < sizeX / 2 || oneSided) {
        // An azimuth beyond half a turn is turned back by pi and the elevation reflected before
        // the correction; both steps are undone afterwards. For v = 3.5 and u = 1 the correction
        // sees about 0.358 and 5.283, and if it changed nothing, the result would be 3.5 and 1
        // again.
        if (oneSided && v > M_PI) {
            correctModelAngles(v - M_PI, 2 * M_PI - u, r, first, second);
            first += M_PI;
            second = 2 * M_PI - second;
        } else {
            correctModelAngles(v, u, r, first, second);
        }
    } else {
        // Columns of the second half reflect the elevation alone and keep their azimuth.
        correctModelAngles(v, 2 * M_PI - u, r, first, second);
        second = 2 * M_PI - second;
    }
    float out[3];
    anglesToPoint(second, first, r, out);
    store(point, out);
    return true;
}

// Places the pixel on an equal-angle grid and shifts it within its cell by the encoder sample. A
// false result means that there is no point and that the output was not touched.
bool WZCImageCore::encoderProjection(float a, float b, float* point)
{
    if (!hasRange() || sizeX == 0)
        return false;
    const int c = int(b);
    const double d = encoderRange(int(a), c);
    if (!(d > 0))
        return false;
    const double w = edgeFactor;
    const double sa = azimuthAngularStep, se = elevationAngularStep;
    const uint16_t e = encoderImage.getPixel(int(a), c);
    // The high byte holds the place within the cell in elevation, the low byte that in azimuth,
    // each scaled to 0 to 1.
    const double high = (e >> 8) / 255.0, low = (e & 0xFF) / 255.0;
    // The factor w stretches the place about the middle of the cell: 0 puts every point at the
    // centre, and with 1 a high byte of 255 gives the far edge, (c + 1) * se below the zenith.
    const double elevation = M_PI / 2 - c * se - se * (0.5 + w * (high - 0.5));
    // The azimuth runs from +y towards +x, and the columns together cover a full turn.
    const double azimuth = a / sizeX * 2 * M_PI + sa * (0.5 + w * (low - 0.5));
    point[0] = float(d * std::cos(elevation) * std::sin(azimuth));
    point[1] = float(d * std::cos(elevation) * std::cos(azimuth));
    point[2] = float(d * std::sin(elevation));
    return true;
}
