/*
 * Locates survey targets in the 2D window of a scan and stores them in the scan's target list. A
 * pick or a selected box becomes a pixel box; its intensities give the centre in the image and its
 * 3D points give a fitted plane, and the line of sight through the centre is cut with that plane
 * to get the position. Sphere targets take a fit of their own instead. Identifying a target by
 * name can then register the scan against the model's targets and predict where further ones
 * should appear, while the automatic run shifts calibration datums by the offsets of two targets
 * already found. Positions are in scan coordinates with the scanner at the origin, and the search
 * steps need an image that shows intensities.
 */
#include "TwoDTargets.h"

#include "modeller/view2d/targets/SaddlePoints.h"

#include <Eigen/Geometry>

#include "TwoDrawClass.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/registration/TargetRegistration.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/primitives/SphereObject.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/view3d/FitOperations.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/ProgressBox.h"
#include "modeller/shell/ProgressMeter.h"
#include "modeller/view2d/targets/CheckerboardPeak.h"
#include "modeller/view2d/targets/TargetLocate.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/PlaneLineGeometry.h"
#include "core/fit/PlaneCore.h"
#include "core/fit/RobustFitter.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"
#include "scan/regions/BoundaryPoint.h"
#include "scan/support/ScanStatusCode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

// The result goes to setSymbol on the entry stored in the scan's target list. A code without a
// case gives -1.
int twoDTargetSymbol(int code)
{
    switch (code) {
    case TwoDCheckerboard: return 115;
    case TwoDCheckerboardInverse: return 114;
    case TwoDCheckerboardInBox: return 120;
    case TwoDFlatTarget: return 126;
    case TwoDSphereTarget: return 116;
    default: return -1;
    }
}

// Rescales the window in place so that the mean becomes 0.5 and two standard deviations to either
// side become 0 and 1; outliers are cut off there, so one very bright pixel cannot squeeze the
// rest together. The values 0 and 10 have mean 5 and sigma 7.07, and become about 0.32 and 0.68.
void normaliseWindowValues(double* values, int rows, int columns)
{
    if (!values || rows <= 0 || columns <= 0)
        return;
    const size_t n = size_t(rows) * size_t(columns);
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += values[i];
    const double mean = sum / double(n);
    double squares = 0;
    for (size_t i = 0; i < n; ++i)
        squares += (mean - values[i]) * (mean - values[i]);
    // The sample deviation divides by n - 1, so a single value needs its own case.
    const double sigma = n > 1 ? std::sqrt(squares / double(n - 1)) : 0.0;
    // Written as a negated test so that a NaN sigma ends here too. A uniform window has sigma 0,
    // and the division below would then have no meaning; it becomes flat 0.5 instead.
    if (!(sigma > 0)) {
        std::fill(values, values + n, 0.5);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const double v = std::clamp(values[i] - mean, -2 * sigma, 2 * sigma);
        // The outer clamp only takes off rounding, since v already lies within two sigma.
        values[i] = std::clamp((v + 2 * sigma) / (4 * sigma), 0.0, 1.0);
    }
}

// The rotation vector's direction is the axis and its length the angle in radians.
Vector rotateByVector(const Vector& rotation, const Vector& v)
{
    const Eigen::Vector3d r(rotation.x, rotation.y, rotation.z);
    const double angle = r.norm();
    // Without an angle there is no axis to normalise, so v comes back unchanged; findTarget relies
    // on this when it passes a zero vector as the rotation.
    if (!(angle > 0))
        return v;
    const Eigen::Vector3d out = Eigen::AngleAxisd(angle, r / angle) * Eigen::Vector3d(v.x, v.y, v.z);
    return Vector(out.x(), out.y(), out.z());
}

// Counts how many pixels half the target's size covers at this range, along columns and along
// rows, and takes the larger count raised to an even number. With range 4, size 0.17 and both
// steps 0.001 radians, each direction gives 21, so the answer is 22. The steps are in radians, and
// range and size share one unit.
int targetKernelSize(double range, double columnStep, double rowStep, double size)
{
    // A pixel without a usable range, NaN included, gives 0, which leaves the caller a box without
    // columns or rows.
    if (!(range > 0))
        return 0;
    double across = 0, down = 0;
    const double t = std::tan(std::fabs(columnStep));
    // A zero step contributes nothing, so the other direction alone sets the size; if both are
    // zero the answer is 0.
    if (t > 0)
        across = std::floor(size / (2 * range * t));
    if (std::fabs(rowStep) > 0)
        down = std::floor(std::atan(size / (2 * range)) / std::fabs(rowStep));
    double f = std::max(across, down);
    // The limit is applied before the conversion to int, which would be undefined for an infinite
    // or huge value. As 80 is even, the rounding below cannot pass it.
    if (!std::isfinite(f) || f > 80)
        f = 80;
    int F = int(f);
    if (F % 2 != 0)
        ++F;
    return F;
}

// Both k and m decide the case: m 125000 with k 25 and key65 other than 16 gives side 50 and
// search 9, while the same m with k 12 gives side 20 and search 9. Pairs not listed fall to the
// last branch as well. The side is the full width of the box in pixels; locateTargetInBox halves
// it.
TargetBoxSize targetBoxSize(int k, int m, int key65)
{
    TargetBoxSize size;
    const bool first = (k == 12 && m == 63000) || (k == 25 && m == 125000);
    const bool second = (k == 12 && m == 125000) || (k == 25 && m == 250000);
    const bool third = (k == 12 && m == 250000) || (k == 25 && m == 500000);
    if (first) {
        size.side = key65 != 16 ? 50 : 20;
        size.search = key65 != 16 ? 9 : 5;
    } else if (third) {
        size.side = 50;
        size.search = 11;
    } else {
        (void)second;
        size.side = 20;
        size.search = 9;
    }
    return size;
}

// Takes the largest half size that fits both directions with 6 pixels to spare. A box of 15 x 30
// fails for 12 (18) and 10 (16) and gets 8 (14). Below 10 pixels in either direction the answer is
// -1, which callers must test before searching.
int chooseTargetWindowHalfSize(int width, int height)
{
    for (int h : {12, 10, 8, 6, 4})
        if (h + 6 <= width && h + 6 <= height)
            return h;
    return -1;
}

// Cuts the box off at the image's borders rather than shifting it, so near an edge the pick is no
// longer in its middle: x = 5 with half 8 in a width of 100 gives columns 0 to 13. Readers of the
// box leave out x1 and y1, so away from the edges it covers 2 * half columns and rows.
TargetBox clampedTargetBox(int x, int y, int half, int width, int height)
{
    TargetBox box;
    // The upper bound is kept at 0 or more because std::clamp is undefined when its bounds are
    // reversed, as they would be for a width of 0.
    box.x0 = std::clamp(x - half, 0, std::max(0, width - 1));
    box.x1 = std::clamp(x + half, 0, std::max(0, width - 1));
    box.y0 = std::clamp(y - half, 0, std::max(0, height - 1));
    box.y1 = std::clamp(y + half, 0, std::max(0, height - 1));
    return box;
}

// Of up to four saddle candidates, keeps the one nearest the middle of the box. The answer is
// relative to the box's first column and row, so the caller adds the box's corner. The caller's
// values are normalised in place and are no longer intensities afterwards; x and y stay untouched
// when the answer is false.
bool locateSaddleInBox(std::vector<double>& values, int rows, int columns, int search, double& x, double& y)
{
    if (rows <= 0 || columns <= 0 || values.size() < size_t(rows) * size_t(columns))
        return false;
    normaliseWindowValues(values.data(), rows, columns);
    targets::SaddleResult results[4];
    // Columns come before rows here, the reverse of the order in normaliseWindowValues.
    targets::findSaddlePoints2D(values.data(), columns, rows, 3, search, 5, results);
    // Integer division puts the middle on a whole pixel: 13 columns give 6.
    const double cx = columns / 2, cy = rows / 2;
    double best = 9999;
    int winner = -1;
    for (int i = 0; i < 4; ++i) {
        // A negative coordinate marks a level that gave no candidate.
        if (results[i].x < 0 || results[i].y < 0)
            continue;
        const double dx = results[i].x - cx, dy = results[i].y - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        std::cout << "  " << dx << " " << dy << "  Dist = " << d << '\n';
        if (d < best) {
            best = d;
            winner = i;
        }
    }
    if (winner < 0)
        return false;
    std::cout << "Level " << winner << " " << best << std::endl;
    x = results[winner].x;
    y = results[winner].y;
    return true;
}

// ---- the window's side ---------------------------------------------------------------------

namespace {

// A user's text goes into the format as an argument, never as the format.
std::string formatted(const char* format, const std::string& argument)
{
    // The first call only measures. A negative answer, a formatting error, leads to an empty text;
    // otherwise the second call writes exactly n characters and puts its closing zero where the
    // string already keeps one.
    const int n = std::snprintf(nullptr, 0, format, argument.c_str());
    std::string text(size_t(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, argument.c_str());
    return text;
}

// Holds a %s for the target's name, so it has to pass through formatted() before it is shown.
constexpr const char* edgeText = "Problem locating target %s !\n(Probably too near edge of image.)";
constexpr const char* memoryText = "Sorry, we don't have enough memory to realize this operation";

// The null test comes first so that callers can pass getScanImage() unchecked.
bool showsScanIntensity(WZCImage* scan, int imageKind)
{
    return scan && scan->isScanImage() && scan->hasIntensityData() && imageKind == 0;
}

// The intensities (row by row) and the usable points of a box.
struct BoxSamples {
    // Holds one entry for every pixel, valid or not, so that the value of pixel (c, r) stays at (r
    // - y0) * columns + (c - x0), as the peak and saddle searches expect.
    std::vector<double> values;
    // Can be shorter than values, so the two cannot be matched by index.
    std::vector<Vector> points;
};
// The box must lie inside the image; its far column and row are not read.
BoxSamples sampleBox(WZCImage& scan, const TargetBox& box)
{
    BoxSamples out;
    out.values.reserve(size_t(box.columns()) * size_t(box.rows()));
    out.points.reserve(out.values.capacity());
    for (int r = box.y0; r < box.y1; ++r)
        for (int c = box.x0; c < box.x1; ++c) {
            out.values.push_back(double(scan.getIntensity(c, r)));
            // isValid takes the row first, while getIntensity and scanPixelPoint take the column
            // first.
            if (!scan.isValid(r, c))
                continue;
            float p[3] = {0, 0, 0};
            if (targets::scanPixelPoint(scan, c, r, p))
                out.points.emplace_back(p[0], p[1], p[2]);
        }
    return out;
}

// The plane of the box's points; null (after the memory message where the
// fitter could not be built) when none was fitted.
std::unique_ptr<PlaneCore> fitBoxPlane(const std::vector<Vector>& points, void (*tell)(const char*, int))
{
    // Three points are the least that define a plane; with fewer, null comes back without a
    // message.
    if (points.size() < 3)
        return nullptr;
    RobustFitter fitter(points.data(), int(points.size()), nullptr, 1);
    if (fitter.status != FitOk) {
        tell(memoryText, 0);
        return nullptr;
    }
    // The unique_ptr takes over the plane that the fitter hands out, so callers have nothing to
    // delete.
    return std::unique_ptr<PlaneCore>(fitter.fitPlane(true));
}

// Tries the point at the fractional position first and falls back to the pixel that holds it when
// getPointAt gives none.
Vector pointAt(WZCImage& scan, float x, float y)
{
    float p[3] = {0, 0, 0};
    if (!scan.getPointAt(x, y, p))
        targets::scanPixelPoint(scan, int(x), int(y), p);
    return Vector(p[0], p[1], p[2]);
}

// Has the signature fitBoxPlane expects for its tell argument. The hook is fetched on each call,
// so a replaced one takes effect at once.
void tellWindow(const char* text, int kind) { targets::targetMessageHook()(text, kind); }

}  // namespace

// Finds the target at a picked or predicted pixel, stores it under the record's name and returns
// it with flags set to 1; identifyTarget reads that bit as the sign of success. On failure a
// default TargetPos comes back. The window's target type chooses the method and the stored kind;
// keepType only decides whether the polarity of the checkerboard search comes from the record's
// own kind. The size is the target's extent in the units of the scan's range.
TargetPos twoDrawClass_c::findTargetNear(const TargetPos& in, int keepType, double size)
{
    TargetPos record = in;
    const int code = getTargetType();
    const int effective = keepType ? record.kind : code;
    if (!keepType)
        record.kind = code;
    const bool polarity = effective != 0;
    std::cout << "Target Type " << code << std::endl;
    WZCImage* scan = getScanImage();
    if (!showsScanIntensity(scan, imageKind))
        return TargetPos();
    const int x = int(record.x), y = int(record.y);
    const int W = scan->getSizeX(), H = scan->getSizeY();
    if (x < 0 || y < 0 || x >= W || y >= H)
        return TargetPos();
    // A nameless target is still located and returned, but not put in the list.
    auto store = [&](TargetPos& located, int symbol) {
        if (located.name.empty())
            return;
        if (TargetPos* entry = scan->insertTarget(located, false))
            entry->setSymbol(symbol);
        repaintArea();
    };

    if (code == TwoDCheckerboard || code == TwoDCheckerboardInverse || code == TwoDFlatTarget) {
        const double E = scan->getRange(x, y);
        // The column step is measured between this pixel and the next. In the last column both are
        // the same pixel, the step is 0, and the row step alone sizes the kernel.
        const double dc = (double(scan->getColumnAzimuth(std::min(x + 1, W - 1))) - scan->getColumnAzimuth(x)) *
                          M_PI / 180.0;
        const double dr = scan->getRowAngleStep() * M_PI / 180.0;
        const int F = targetKernelSize(E, dc, dr, size);
        // F pixels cover half the target, so the box takes roughly its inner 80 percent, which
        // keeps the background out of the plane: F = 22 gives h = 17 and a box of 34 x 34 pixels.
        const int h = int(std::floor(0.8 * F));
        const TargetBox box = clampedTargetBox(x, y, h, W, H);
        if (box.empty()) {
            tellWindow(formatted(edgeText, record.name).c_str(), 1);
            return TargetPos();
        }
        // Masking has to come before sampleBox, whose isValid test decides which points reach the
        // plane fit.
        scan->maskMixedPixelsInBox(5.0f, 2, 0, box.x0, box.y0, box.x1, box.y1, 0);
        BoxSamples samples = sampleBox(*scan, box);
        std::unique_ptr<PlaneCore> plane = fitBoxPlane(samples.points, &tellWindow);
        if (!plane)
            return TargetPos();
        // A flat target keeps the picked pixel as its centre; the two checkerboard types replace
        // it with the sub-pixel peak.
        float ix = float(x), iy = float(y);
        if (code != TwoDFlatTarget) {
            std::vector<int32_t> patch(samples.values.begin(), samples.values.end());
            const targets::CheckerboardPeak peak =
                targets::findCheckerboardPeak(patch.data(), box.rows(), box.columns(), F, polarity);
            // The peak is counted from the box's corner, so x0 and y0 bring it back to image
            // pixels.
            markResult(QPoint(box.x0 + peak.peakColumn, box.y0 + peak.peakRow));
            ix = float(box.x0) + peak.subPixelColumn;
            iy = float(box.y0) + peak.subPixelRow;
        } else {
            markResult(QPoint(x, y));
        }
        TargetPos located;
        located.x = ix;
        located.y = iy;
        located.elevation = scan->rowElevationCount(int(ix), int(iy));
        located.azimuth = scan->pixelAzimuthCount(ix, int(iy));
        located.name = record.name;
        located.kind = code;
        located.flags = 1;
        const Vector P = pointAt(*scan, ix, iy);
        // The scanner is at the origin, so a positive product means the normal points away from
        // it. The flip has to come before normal and distance are read for the position and the
        // stored orientation.
        if (plane->normal * P > 0.0)
            plane->flip();
        // The single measured point gives only the direction; the distance comes from the plane,
        // so the range noise of one pixel does not enter the position.
        located.position = FloatVector(intersectSegmentWithPlane(Vector(), P, plane->normal, plane->distance));
        located.orientation = FloatVector(plane->normal);
        located.hasOrientation = 1;
        store(located, twoDTargetSymbol(code));
        return located;
    }
    if (code == TwoDSphereTarget) {
        // The position is the fitted centre, while x and y stay the picked pixel. A successful fit
        // can also add a sphere to the model, even for a nameless record.
        Vector centre;
        // A sphere that could not be fitted is reported and nothing is kept
        // (never a target at the scanner's position).
        if (!fitSphereAtPixel(x, y, centre)) {
            tellWindow(formatted("Problem locating target %s !\n", record.name).c_str(), 1);
            return TargetPos();
        }
        TargetPos located;
        located.x = float(x);
        located.y = float(y);
        located.elevation = scan->rowElevationCount(x, y);
        located.azimuth = scan->pixelAzimuthCount(float(x), y);
        located.position = FloatVector(centre);
        located.name = record.name;
        located.kind = TwoDSphereTarget;
        located.flags = 1;
        store(located, twoDTargetSymbol(TwoDSphereTarget));
        return located;
    }
    if (code == TwoDCheckerboardInBox)
        return locateTargetInBox(record, PartialBox_c());
    return TargetPos();
}

// Fits a sphere of the configured size, its diameter halved, round the pixel. The sphere object is
// an extra: without a 3D window or an owner node the centre is still answered with true.
bool twoDrawClass_c::fitSphereAtPixel(int column, int row, Vector& centre)
{
    WZCImage* scan = getScanImage();
    if (scan == nullptr)
        return false;
    const double radius = targets::targetSizes().sphereTargetSize / 2.0;
    if (!targets::fitSphereTarget(*scan, column, row, radius, nullptr, centre))
        return false;
    if (auto* window = static_cast<threeDrawClass_c*>(getThreeDrawWindow()); window && getOwnerNode()) {
        auto* node = static_cast<ImageNode*>(getOwnerNode());
        auto* sphere = new SphereObject(centre, radius, node);
        window->setNodeExtras(true);
        window->addObjectToNode(sphere, node, nullptr);
    }
    return true;
}

// The box is built round the record's pixel with a side taken from the scan's header values; the
// PartialBox_c argument is not read. Unlike the other plane targets, the result gets no
// orientation and the plane's normal is not turned towards the scanner.
TargetPos twoDrawClass_c::locateTargetInBox(const TargetPos& record, const PartialBox_c&)
{
    WZCImage* scan = getScanImage();
    if (!showsScanIntensity(scan, imageKind))
        return TargetPos();
    const int code = getTargetType();
    const TargetBoxSize size = targetBoxSize(int(scan->getHeaderDouble(70, 0)), int(scan->getHeaderDouble(11015, 0)),
                                             int(scan->getHeaderDouble(65, 0)));
    const TargetBox box =
        clampedTargetBox(int(std::floor(record.x)), int(std::floor(record.y)), size.side / 2, scan->getSizeX(),
                         scan->getSizeY());
    if (box.empty()) {
        tellWindow(formatted(edgeText, record.name).c_str(), 1);
        return TargetPos();
    }
    scan->maskMixedPixelsInBox(5.0f, 2, 0, box.x0, box.y0, box.x1, box.y1, 0);
    // Done after masking and before sampling, so that sampleBox tests the masks in their new
    // state.
    scan->syncMasks();
    BoxSamples samples = sampleBox(*scan, box);
    std::unique_ptr<PlaneCore> plane = fitBoxPlane(samples.points, &tellWindow);
    if (!plane)
        return TargetPos();
    // Near the edge the box is clamped: the search sees its own columns and
    // rows, never a full square of which only part was written.
    double sx = 0, sy = 0;
    // From here samples.values holds normalised values. The plane was fitted from samples.points
    // and is not affected.
    if (!locateSaddleInBox(samples.values, box.rows(), box.columns(), size.search, sx, sy))
        return TargetPos();
    markResult(QPoint(box.x0 + int(std::floor(sx)), box.y0 + int(std::floor(sy))));
    TargetPos located;
    // The fraction of the saddle is kept in the stored position, while the cross above is drawn at
    // the whole pixel.
    located.x = float(box.x0 + sx);
    located.y = float(box.y0 + sy);
    located.elevation = scan->rowElevationCount(int(located.x), int(located.y));
    located.azimuth = scan->pixelAzimuthCount(located.x, int(located.y));
    located.name = record.name;
    located.flags = 1;
    located.kind = code;
    const Vector P = pointAt(*scan, located.x, located.y);
    located.position = FloatVector(intersectSegmentWithPlane(Vector(), P, plane->normal, plane->distance));
    if (!located.name.empty()) {
        // The symbol is set only when the window's type is the in-box one; for another type the
        // entry keeps the symbol it was inserted with.
        if (TargetPos* entry = scan->insertTarget(located, false); entry && code == TwoDCheckerboardInBox)
            entry->setSymbol(twoDTargetSymbol(TwoDCheckerboardInBox));
        repaintArea();
    }
    return located;
}

// Searches every calibration datum except the two named ones, at its calibrated pixel shifted by
// what those two were found to be off. Both must already be in the scan's targets and in its
// calibration. Answers -1 without a scan image, -2 when the run was done before, -3 and -4 for the
// first name missing from the targets or the calibration, -5 and -6 likewise for the second, and 0
// both after a run and when the user declines.
int twoDrawClass_c::automaticTargetFinder(const std::string& lhsName, const std::string& rhsName)
{
    WZCImage* scan = getScanImage();
    if (!scan || !scan->isScanImage())
        return -1;
    if (scan->automaticTargetsFound())
        return -2;
    const TargetTable& calibration = scan->getCalibrationTargets();
    TargetPos* lhs = scan->findTarget(lhsName);
    if (!lhs)
        return -3;
    auto lhsDatum = calibration.find(lhsName);
    if (lhsDatum == calibration.end())
        return -4;
    TargetPos* rhs = scan->findTarget(rhsName);
    if (!rhs)
        return -5;
    auto rhsDatum = calibration.find(rhsName);
    if (rhsDatum == calibration.end())
        return -6;
    const char* prefix = "twoDrawClass_c::automaticTargetFinder ==> ";
    // Offsets are found minus calibrated, in pixels: a target found at 1010 with its datum at 1000
    // gives 10, so a datum at 200 is looked for at 210. They are kept as plain numbers, and the
    // loop below does not go back to the lhs and rhs entries while it adds targets.
    const double ldx = lhs->x - lhsDatum->second.x, ldy = lhs->y - lhsDatum->second.y;
    const double rdx = rhs->x - rhsDatum->second.x, rdy = rhs->y - rhsDatum->second.y;
    std::cout << prefix << "LHS target " << lhs->x << " " << lhs->y << '\n'
              << prefix << "LHS target pos CALIBRATION = " << lhsDatum->second.x << " " << lhsDatum->second.y << '\n'
              << prefix << "LHS offsets = " << ldx << " " << ldy << '\n'
              << prefix << "RHS target " << rhs->x << " " << rhs->y << '\n'
              << prefix << "RHS target pos CALIBRATION = " << rhsDatum->second.x << " " << rhsDatum->second.y << '\n'
              << prefix << "RHS offsets = " << rdx << " " << rdy << std::endl;
    const std::string question = "Auto target finding is about to begin,\nusing target fixes " + lhsName + " & " +
                                 rhsName + " .\n\nContinue with target finding?";
    if (showMessage(question.c_str(), 3) != 1)
        return 0;
    showStatusMessage("Automatic target finding in progress: please wait.");
    // Location adds to the scan's target list, never to its calibration;
    // the datums are copied so that a prompt answered during the run
    // cannot change the list walked.
    const TargetTable datums = calibration;
    const unsigned steps = unsigned(datums.size());
    // Without a progress box the run goes on, and the meter is neither updated nor closed.
    const bool progress = startProgressPromptBox("Finding targets ...", int(steps), false) == 0;
    unsigned step = 0;
    for (const auto& [name, datum] : datums) {
        if (progress)
            updateProgressMeter(step, steps, true);
        ++step;
        if (name == lhsName || name == rhsName)
            continue;
        // The datum's elevation, not its column, decides which of the two offsets applies.
        const bool left = datum.elevation < 10000;
        std::cout << (left ? " --> applying LHS offset to cal datum " : " --> applying RHS offset to cal datum ")
                  << datum.x << " " << datum.y;
        TargetPos predicted;
        predicted.name = name;
        // Predictions are cut to whole pixels. One that falls outside the image is turned down by
        // findTargetNear.
        predicted.x = float(int(datum.x + (left ? ldx : rdx)));
        predicted.y = float(int(datum.y + (left ? ldy : rdy)));
        std::cout << " -> " << predicted.x << " " << predicted.y << std::endl;
        // The answer is not looked at: a datum that cannot be found is passed over and the walk
        // continues.
        findTargetNear(predicted, 1, 0.17);
    }
    // Set once the walk is over, however many targets were found; a later call then answers -2.
    scan->setAutomaticTargetsFound(true);
    if (progress)
        killProgressMeter();
    showStatusMessage("Automatic target finding: done.");
    return 0;
}

// Hands out the scan's own table, not a copy, so changes through the pointer change the scan. Null
// without a scan.
TargetTable* twoDrawClass_c::calibrationTargets()
{
    WZCImage* scan = getScanImage();
    return scan ? &scan->getCalibrationTargets() : nullptr;
}

bool twoDrawClass_c::automaticTargetsFound() const
{
    const WZCImage* scan = getScanImage();
    return scan && scan->automaticTargetsFound();
}

bool twoDrawClass_c::hasTargetCalibration() const
{
    const WZCImage* scan = getScanImage();
    return scan && scan->isScanImage() && scan->hasTargetCalibration();
}

// Empties name when there is no scan image, so a text from an earlier call is not mistaken for a
// pair.
bool twoDrawClass_c::getTargetPairName(std::string& name)
{
    const WZCImage* scan = getScanImage();
    if (!scan || !scan->isScanImage()) {
        name.clear();
        return false;
    }
    return scan->getTargetPairName(name);
}

// Any status other than success is passed on before the targets are compared or the image
// refreshed.
int twoDrawClass_c::importTargetCalibration(const std::string& path)
{
    WZCImage* scan = getScanImage();
    if (!scan || !scan->isScanImage())
        return ScanCannotOpen;
    const int status = scan->readTargetCalibration(path);
    if (status != ScanOperationSuccessful)
        return status;
    const TargetTable& calibration = scan->getCalibrationTargets();
    // Names alone are compared, not positions. Without a match the user is told, but the
    // calibration stays loaded and the status is still success.
    const bool matched = std::any_of(scan->getTargets().begin(), scan->getTargets().end(),
                                     [&](const auto& entry) { return calibration.count(entry.first) != 0; });
    if (!matched)
        showMessage("No targets in the image matching the imported targets", 0);
    // A scan with a target pair and calibration offers the automatic
    // identification at once.
    std::string pairName;
    if (matched && !autoTargetsEnabled && getTargetPairName(pairName))
        autoTargetsEnabled = true;
    refreshImage();
    return status;
}

// ---- identification with prediction ------------------------------------------------------

namespace {

// The point targets of the window's own model.
bool windowModelTargets(twoDrawClass_c& window, TargetTable& out)
{
    // Answers false when there is no model at all; a model without point targets gives true and
    // adds nothing to the table.
    auto* model = static_cast<threeDrawClass_c*>(window.getThreeDrawWindow());
    if (!model || !model->getRootNode())
        return false;
    gatherPointTargets(model->getRootNode(), out);
    return true;
}

// One source shared by all windows, created on first use. It is returned by reference so that
// setModelTargetsSource can replace it.
twoDrawClass_c::ModelTargetsSource& modelTargetsSource()
{
    static twoDrawClass_c::ModelTargetsSource source = windowModelTargets;
    return source;
}

// Predicted targets farther than this from the scanner are not looked for.
constexpr double predictionReach = 53.0;

// Uses the same convention as rotateByVector. A zero vector gives the identity, since it has no
// axis to normalise.
Eigen::Matrix3d rotationOf(const Vector& r)
{
    const Eigen::Vector3d axis(r.x, r.y, r.z);
    const double angle = axis.norm();
    return angle > 0 ? Eigen::AngleAxisd(angle, axis / angle).toRotationMatrix() : Eigen::Matrix3d::Identity();
}

}  // namespace

// Undoes the scan's placement: the translation comes off first, then the transpose turns back,
// which for a rotation matrix is the inverse. With no rotation and translation (10, 0, 0), the
// model point (12, 5, 0) becomes (2, 5, 0).
Vector ScanPlacement::toScan(const Vector& model) const
{
    const Eigen::Vector3d p =
        rotationOf(rotation).transpose() * Eigen::Vector3d(model.x - translation.x, model.y - translation.y,
                                                           model.z - translation.z);
    return Vector(p.x(), p.y(), p.z());
}

// Rotation and translation are copied even when the registration failed, so test registered before
// using them.
ScanPlacement placeScanByTargets(const TargetTable& scanTargets, const TargetTable& model)
{
    RegistrationResult engine, second;
    ScanPlacement placement;
    registerImageByTargets(engine, second, model, scanTargets, placement.pairs, FloatVector(0, 0, 1));
    placement.registered = engine.status == 1 && placement.pairs > 0;
    placement.rotation = Vector(engine.rotation[0], engine.rotation[1], engine.rotation[2]);
    placement.translation = Vector(engine.translation[0], engine.translation[1], engine.translation[2]);
    return placement;
}

// Carries each model target into scan coordinates and stores it as a reference target when it is
// near enough, falls on a visible pixel and has no located target of its name. A negative symbol
// leaves the entry's symbol alone. The answer tells whether a prediction was stored, not whether
// the registration held.
bool predictReferenceTargets(WZCImage& scan, const TargetTable& model, const ScanPlacement& placement, int symbol,
                             bool facing)
{
    if (!placement.registered)
        return false;
    const Eigen::Matrix3d Rt = rotationOf(placement.rotation).transpose();
    bool changed = false;
    for (const auto& [targetName, target] : model) {
        const Vector p = placement.toScan(Vector(target.position));
        // The negated comparison also drops a position that came out as NaN.
        if (!(vectorLength(p) < predictionReach))
            continue;
        if (facing && target.hasOrientation) {
            // A direction is only rotated; the translation must not be applied to it.
            const Eigen::Vector3d n =
                Rt * Eigen::Vector3d(target.orientation.x, target.orientation.y, target.orientation.z);
            const Vector u = unitVector(p);
            // For a unit normal, 0.5 is the cosine of 60 degrees: targets seen more obliquely than
            // that are left out. The absolute value accepts a normal pointing either way.
            if (std::fabs(n.x() * u.x + n.y() * u.y + n.z() * u.z) < 0.5)
                continue;
        }
        TargetPos predicted(targetName, FloatVector(p), FloatVector(0, 0, 0), 0);
        predicted.hasOrientation = 0;
        // projectToPixel gets the record by pointer and must come before the visibility test and
        // the insertion, which both work with the projected record.
        if (!scan.projectToPixel(&predicted) || !scan.isPointVisible(predicted, 0.1) || scan.findTarget(targetName))
            continue;
        // A fresh prediction replaces an older one of the name.
        scan.getReferenceTargets().erase(targetName);
        if (TargetPos* entry = scan.insertTarget(predicted, true)) {
            if (symbol >= 0)
                entry->setSymbol(symbol);
            changed = true;
        }
    }
    return changed;
}

void twoDrawClass_c::setModelTargetsSource(ModelTargetsSource source)
{
    // An empty function brings back the window's own model as the source.
    modelTargetsSource() = source ? std::move(source) : ModelTargetsSource(windowModelTargets);
}

void twoDrawClass_c::markResult(const QPoint& source)
{
    // Replaces the earlier cross, so there is one at a time. It is kept so that drawResultCrosses
    // can draw it again.
    resultCrosses.assign(1, source);
    drawResult(source);
    repaintArea();
}

void twoDrawClass_c::drawResultCrosses()
{
    for (const QPoint& p : resultCrosses)
        drawResult(p);
}

void twoDrawClass_c::idTarget(const TargetPos& record, int) { identifyTarget(record); }

// Asks for a name, locates the target and, when the model has targets to register against,
// predicts the others. False means that the prompt was cancelled, the target was not found or no
// model was available; in the last case the located target stays in the scan.
bool twoDrawClass_c::identifyTarget(const TargetPos& in)
{
    TargetPos record = in;
    // A flat target is picked at its corner mark, two pixels off its centre.
    if (getTargetType() == TwoDFlatTarget) {
        record.x -= 2;
        record.y -= 2;
    }
    std::string name;
    if (!renameObjectPromptBox(record.name, "Identify Target", "Name Target", name))
        return false;
    record.name = name;
    const TargetPos located = findTargetNear(record, 0, 0.17);
    repaintArea();
    // A scan with a target pair and calibration targets offers the
    // automatic identification from here on.
    std::string pairName;
    if (!autoTargetsEnabled && hasTargetCalibration() && getTargetPairName(pairName))
        autoTargetsEnabled = true;
    WZCImage* scan = getScanImage();
    // Bit 1 of flags is set by a successful findTargetNear.
    if ((located.flags & 1) == 0 || !scan || !scan->isScanImage())
        return false;

    TargetTable model;
    if (!modelTargetsSource()(*this, model))
        return false;
    // A target that has been located no longer needs its prediction.
    bool repaint = scan->getReferenceTargets().erase(record.name) != 0;

    // Two matched pairs give a provisional prediction, which is repeated with later targets. The
    // first run with three or more pairs clears the provisional entries, predicts afresh and ends
    // the process: a second target predicts, a third replaces that, and a fourth does not predict
    // again.
    if ((!predictionDone || predictionPending) && !scan->getTargets().empty()) {
        const ScanPlacement placement = placeScanByTargets(scan->getTargets(), model);
        const int pairs = placement.pairs;
        if (placement.registered && pairs >= 2) {
            if (pairs == 2) {
                predictionPending = true;
            } else if (predictionPending) {
                scan->getReferenceTargets().clear();
                predictionPending = false;
            }
            predictionDone = true;
            repaint = true;
            // With symbol -1 and facing false, entries keep their symbol and oblique targets are
            // not left out.
            predictReferenceTargets(*scan, model, placement, -1, false);
        }
    }
    if (repaint)
        refreshImage();
    return true;
}

// ---- the context menu's "Find Target" -----------------------------------------------------

namespace {

// The one stored box in source pixels (with the child's offsets when asked).
TargetBox selectedSourceBox(const PartialBox_c& box, double scale, int offsetX, int offsetY)
{
    // Box corners are stored in zoomed pixels, so dividing by the scale gives source pixels: 101
    // at scale 2 becomes 50.
    TargetBox out;
    out.x0 = int(std::floor(double(uint32_t(box.ix1)) / scale)) + offsetX;
    out.y0 = int(std::floor(double(uint32_t(box.iy1)) / scale)) + offsetY;
    out.x1 = int(std::floor(double(uint32_t(box.ix2)) / scale)) + offsetX;
    out.y1 = int(std::floor(double(uint32_t(box.iy2)) / scale)) + offsetY;
    return out;
}

double unitAngle(const Vector& a, const Vector& b)
{
    const double la = vectorLength(a), lb = vectorLength(b);
    // NaN stands for no angle when either point is at the origin; findTarget tests for it with
    // isfinite.
    if (!(la > 0) || !(lb > 0))
        return std::nan("");
    // Rounding can push the cosine of nearly parallel vectors just past 1, where acos would give
    // NaN.
    return std::acos(std::clamp((a * b) / (la * lb), -1.0, 1.0));
}

}  // namespace

// Works on the single selected box. On a point grid it only marks the checkerboard's centre; on a
// scan it also adds a plane patch and a centre point to the owner node. Every path answers false,
// including the one that adds both objects, so the answer says nothing about the outcome.
bool twoDrawClass_c::findTarget()
{
    WZCImage* scan = getScanImage();
    const bool scanPath =
        scan && ((scan->hasRangeData() && scan->hasIntensityData() && imageKind == 0) || scan->isScanImage());
    XYZim* grid = getPointGridImage();
    // The point grid has no scan points to fit, so this branch ends at the cross.
    if (!scanPath) {
        if (!grid || imageKind != 0 || !pointGridValues)
            return false;
        if (partials.count != 1 || !partials.head) {
            showMessage("Find Taget can only operate with One partial", 0);
            return false;
        }
        const TargetBox box = selectedSourceBox(*partials.head->element, scale, 0, 0);
        const int k = chooseTargetWindowHalfSize(box.columns(), box.rows());
        if (k < 0) {
            showMessage("The area selected is too small.", 0);
            return false;
        }
        const int width = grid->getSizeX(), height = grid->getSizeY();
        // x1 and y1 may equal the grid's size, as the loops below stop before them.
        if (box.x0 < 0 || box.y0 < 0 || box.x1 > width || box.y1 > height)
            return false;
        std::vector<int32_t> patch;
        patch.reserve(size_t(box.columns()) * size_t(box.rows()));
        for (int r = box.y0; r < box.y1; ++r)
            for (int c = box.x0; c < box.x1; ++c)
                patch.push_back(pointGridValues[size_t(r) * size_t(width) + size_t(c)]);
        const targets::CheckerboardPeak peak =
            targets::findCheckerboardPeak(patch.data(), box.rows(), box.columns(), k, getTargetType() != 0);
        markResult(QPoint(box.x0 + peak.peakColumn, box.y0 + peak.peakRow));
        return false;
    }

    if (partials.count > 1) {
        showMessage("Find Target cannot operate on multiple partials!\nOperation aborted.", 0);
        return false;
    }
    if (partials.count < 1 || !partials.head) {
        showMessage("Find Target must operate on a single partial!\nOperation aborted.", 0);
        return false;
    }
    const TargetBox box = selectedSourceBox(*partials.head->element, scale, childImageOffsetX, childImageOffsetY);
    const int k = chooseTargetWindowHalfSize(box.columns(), box.rows());
    if (k < 0) {
        showMessage("The area selected is too small...", 0);
        return false;
    }
    // A box that reaches past the image is searched where it lies inside.
    const TargetBox inside{std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, scan->getSizeX()),
                           std::min(box.y1, scan->getSizeY())};
    // Only a box lying wholly in the image goes on, because the sampling and the patch size below
    // use box itself. No message is shown here.
    if (inside.empty() || inside.columns() != box.columns() || inside.rows() != box.rows())
        return false;
    BoxSamples samples = sampleBox(*scan, box);
    std::unique_ptr<PlaneCore> plane = fitBoxPlane(samples.points, [](const char* text, int kind) {
        showMessage(text, kind);
    });
    if (!plane)
        return false;
    const Vector n = plane->normal;
    const double d = plane->distance;

    // The centre, before anything is made, so that a failure leaves the
    // model as it was.
    std::vector<int32_t> patch(samples.values.begin(), samples.values.end());
    const targets::CheckerboardPeak peak =
        targets::findCheckerboardPeak(patch.data(), box.rows(), box.columns(), k, getTargetType() != 0);
    markResult(QPoint(box.x0 + peak.peakColumn, box.y0 + peak.peakRow));
    const double u = peak.subPixelColumn, v = peak.subPixelRow;
    // The limit is two below the size, not one, because the neighbours xi + 1 and yi + 1 are read
    // next.
    const int xi = std::clamp(box.x0 + int(std::floor(u)), 0, scan->getSizeX() - 2);
    const int yi = std::clamp(box.y0 + int(std::floor(v)), 0, scan->getSizeY() - 2);
    auto pixelPoint = [&](int c, int r) {
        float p[3] = {0, 0, 0};
        targets::scanPixelPoint(*scan, c, r, p);
        return Vector(p[0], p[1], p[2]);
    };
    const Vector P00 = pixelPoint(xi, yi), P10 = pixelPoint(xi + 1, yi), P01 = pixelPoint(xi, yi + 1);
    // The angles between the line of sight of this pixel and those of its right and lower
    // neighbours serve as the local pixel steps.
    const double alpha = unitAngle(P10, P00), beta = unitAngle(P01, P00);
    Vector centre;
    bool centreFound = std::isfinite(alpha) && std::isfinite(beta);
    if (centreFound) {
        // The row fraction turns by the column angle, the column fraction
        // by the row angle.
        const double theta1 = (v - std::floor(v) - 0.5) * std::fabs(alpha);
        const double theta2 = (u - std::floor(u) - 0.5) * std::fabs(beta);
        const Vector Y(0, 1, 0);
        const Vector R1 = rotateByVector(Y * theta1, P00);
        const Vector across = crossProduct(R1, Y);
        // When the ray runs along Y the cross product vanishes; the axis then stays zero and
        // rotateByVector leaves R1 as it is.
        const Vector axis = vectorLength(across) > 0 ? unitVector(across) : Vector();
        const Vector R2 = rotateByVector(axis * theta2, R1);
        centre = intersectSegmentWithPlane(Vector(), R2, n, d);
        centreFound = std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z);
    }
    if (!centreFound) {
        showMessage("Target finding failed.", 0);
        return false;
    }

    // Both are needed to add objects. At this point only the cross has been drawn, so leaving here
    // does not change the model.
    auto* window = static_cast<threeDrawClass_c*>(getThreeDrawWindow());
    auto* node = static_cast<RotVkNode*>(getOwnerNode());
    if (!window || !node)
        return false;
    // The box's corners carried along their lines of sight onto the plane,
    // wound as the model's viewer sees them.
    std::vector<BoundaryPoint> corners;
    // The corners go round the box in order, so that the outline does not cross itself.
    for (const auto& [c, r] : {std::pair{box.x1, box.y1}, {box.x0, box.y1}, {box.x0, box.y0}, {box.x1, box.y0}}) {
        // x1 and y1 lie one past the box and can equal the image's size, so they are held to the
        // last column and row.
        const Vector p = pixelPoint(std::min(c, scan->getSizeX() - 1), std::min(r, scan->getSizeY() - 1));
        const double length = vectorLength(p);
        // The unit direction from the point back to the scanner. A point at the origin has no line
        // of sight and leaves it zero.
        const Vector direction = length > 0 ? (Vector() - p) * (1.0 / length) : Vector();
        corners.emplace_back(intersectLineWithPlane(direction, p, n, d), 0);
    }
    Vector eye;
    // The corners and the normal are in scan coordinates, so the eye position is carried over from
    // the root node before the winding test compares them.
    node->transformPointTo(eye, window->getRootNode(), window->getEyePosition(), -2);
    Vector facing = n;
    if (ModellingControlFunctions::isBoundaryCounterClockwise(facing, eye, corners.data(), int(corners.size())))
        std::reverse(corners.begin(), corners.end());
    BODY* body = nullptr;
    const outcome made = runSolidApi([&](outcome& o) {
        o = api_make_plane_slab(corners.data(), int(corners.size()), body, 0.001);
    });
    // Both are tested: a call that reports success without a body must not reach PlaneObject.
    if (!made.ok() || !body) {
        showMessage("Plane creation failed", 0);
        return false;
    }
    auto* planeObject = new PlaneObject(body, node);
    window->setNodeExtras(true);
    window->addObjectToNode(planeObject, node, nullptr);
    // describe hands over an array that is released here once it has been shown.
    if (char* text = plane->describe(false)) {
        window->showInformation(text);
        delete[] text;
    }
    auto* point = new PointObject(centre, node);
    window->addObjectToNode(point, node, nullptr);
    // Called once, after both the plane and the point have been added.
    window->noteHistoryState(1);
    window->paint();
    return false;
}
