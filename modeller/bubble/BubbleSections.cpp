/*
 * Measures steel members from the scan points traced between two picks and places a matching
 * catalogue section on them. For each picked line buildStructuralElementsOver traces a spine;
 * fitSectionFromTrace then finds the seen face and its frame, measures depth and width either
 * behind the face or along the flange, asks the catalogue for a name and has the section built at
 * the refined placement. The measuring steps share the scratch buffers of one Delta, so their
 * order matters: the face is measured first, from points in the scan frame, and walkSectionBox
 * afterwards replaces those points with points in the member's frame. Lengths are in metres; a
 * measured length of -1 means nothing was found.
 */
#include "modeller/bubble/BubbleSections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "core/KeyValueText.h"
#include "core/Matrix.h"
#include "core/TextFunctions.h"
#include "core/PlaneLineGeometry.h"
#include "core/PrincipalAxes.h"
#include "core/fit/PlaneFits.h"
#include "core/fit/RobustFitter.h"
#include "modeller/bubble/BubblePipeFit.h"
#include "modeller/bubble/BubblePipeTracing.h"
#include "modeller/bubble/FitWaitCursor.h"
#include "modeller/bubble/BubbleThreeD.h"
#include "modeller/bubble/BubbleViewer.h"
#include "scan/images/WZCImage.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/ProcessFlags.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QGuiApplication>

namespace {

constexpr double pi = 3.14159265358979323846;

// The bin of a non-negative value; -1 outside the histogram.
int binOf(double value, double width, int bins)
{
    // The negated comparisons also turn a NaN away, and an oversized value is refused before the
    // cast to int, which could not represent it. With a width of 0.001 the value 0.0123 falls in
    // bin 12.
    if (!(value >= 0)) return -1;
    const double b = value / width;
    if (!(b < double(bins))) return -1;
    return int(b);
}

}  // namespace

// The distance from the spine at which a sideways walk stops, from the expected catalogue size s.
// Across the whole section it is s plus 5 %; along a flange (orientation 1) it is half of s plus
// 10 %. For s = 0.4 that is 0.42 or 0.22. A box ignores the orientation, and a round section uses
// a fixed bound.
double sectionRadiusBound(int kind, double s, int orientation)
{
    switch (kind) {
    case SectionRound:
        return 0.6;
    case SectionBox:
        return s * 1.05;
    case SectionIBeam:
    case SectionChannel:
    case SectionAngle:
        return orientation == 1 ? s * 0.5 * 1.1 : s * 1.05;
    default:
        return 0;
    }
}

// Finds where the face ends on both sides of y = 0 by walking outwards through a 1 cm histogram
// until a bin holds less than 15 % of the peak. The caller measures y from the middle of the
// picks, so the walk starts on the face.
bool sectionFaceEdges(const double* ys, int count, double& lower, double& upper)
{
    lower = upper = 0;
    if (!ys || count <= 0) return false;
    double ymin = ys[0], ymax = ys[0];
    for (int i = 1; i < count; ++i) {
        ymin = std::min(ymin, ys[i]);
        ymax = std::max(ymax, ys[i]);
    }
    // Three empty bins below the lowest value and about ten above the highest give both walks a
    // thin bin to stop at.
    const double y0 = ymin - 0.03;
    const int bins = int(std::fabs((ymax - y0) * 100 + 10));
    std::vector<int> histogram(std::size_t(bins), 0);
    for (int i = 0; i < count; ++i) {
        const int b = int((ys[i] - y0) * 100);
        if (b >= 0 && b < bins) ++histogram[std::size_t(b)];
    }
    const int peak = *std::max_element(histogram.begin(), histogram.end());
    // The cast truncates: a peak of 7 gives a threshold of 1, a peak of 6 gives 0. With 0 no bin
    // lies below it, both edges stay 0, and the caller is left without points to refit.
    const int threshold = int(0.15 * peak);
    // The bin of y = 0, provided y0 is negative. With ymin = -0.10, y0 is -0.13 and the walks
    // start at bin 13.
    const int centre = int(std::fabs(y0) * 100);
    for (int i = centre; i < bins; ++i)
        if (histogram[std::size_t(i)] < threshold) {
            upper = y0 + i * 0.01;
            break;
        }
    // The edge is the lower border of the thin bin, so on this side that bin's own centimetre
    // still counts as face.
    for (int i = std::min(centre, bins - 1); i >= 1; --i)
        if (histogram[std::size_t(i)] < threshold) {
            lower = y0 + i * 0.01;
            break;
        }
    return true;
}

// Decides whether the side or web behind the face can have been seen well enough to fit a second
// plane. t is the viewing angle in degrees, 0 when looking straight at the face, h half the face's
// width and distance the range to its middle.
bool sectionWantsSecondFace(int kind, double t, double depth, double h, double distance)
{
    switch (kind) {
    case SectionIBeam:
    case SectionChannel: {
        // A sight line passing the flange's edge reaches the middle of the member, h further
        // across, at a depth of about h * tan(90 - t); alpha corrects for the scanner being near.
        // With h = 0.1, t = 30 and distance = 5, alpha is about 0.6 and the depth must exceed
        // about 0.23.
        const double a1 = h * std::sin(t * pi / 180), b1 = h * std::cos(t * pi / 180);
        const double alpha = std::atan(a1 / (distance - b1)) * 180 / pi;
        return depth > 1.3 * h * std::tan((90 + alpha - t) * pi / 180);
    }
    case SectionBox:
        return t > 15;
    case SectionAngle:
        return depth > 0 && t > 14;
    default:
        return false;
    }
}

template <typename T>
double Delta<T>::depthFromHistogram(const Vector* points, int count)
{
    constexpr int bins = 2048;
    if (!histogram.reserve(bins)) return -1;
    std::fill(histogram.get(), histogram.get() + bins, 0);
    for (int i = 0; i < count; ++i)
        if (points[i].z < 0) {
            const int b = binOf(std::fabs(points[i].z), 0.001, bins);
            if (b >= 0) ++histogram[std::size_t(b)];
        }
    int best = -1;
    // Starting at bin 100 keeps points within 10 cm of the face from winning, however many there
    // are.
    for (int b = 100; b < bins; ++b)
        if (histogram[std::size_t(b)] > 0 && (best < 0 || histogram[std::size_t(b)] > histogram[std::size_t(best)]))
            best = b;
    return best < 0 ? -1 : best * 0.001;
}

// Takes the near edge of a cluster rather than its top. With a peak of 50 at 0.120 the limit is
// 20, so a bin of 22 at 0.098 is the answer.
template <typename T>
double Delta<T>::firstRiseInHistogram(const Vector* points, int count)
{
    constexpr int bins = 2048;
    if (!histogram.reserve(bins)) return -1;
    std::fill(histogram.get(), histogram.get() + bins, 0);
    for (int i = 0; i < count; ++i)
        if (points[i].y > 0 && std::fabs(points[i].z) < 0.1) {
            const int b = binOf(points[i].y, 0.001, bins);
            if (b >= 0) ++histogram[std::size_t(b)];
        }
    int peak = 0;
    for (int b = 50; b < bins; ++b) peak = std::max(peak, histogram[std::size_t(b)]);
    for (int b = 50; b < bins; ++b)
        if (histogram[std::size_t(b)] > 0.4 * peak && histogram[std::size_t(b)] > 0) return b * 0.001;
    return -1;
}

// Unlike firstRiseInHistogram this returns the fullest bin itself, the nearer one on a tie. When
// points were held but none lies beyond 5 cm, kinds other than the angle get the starting bin,
// 0.05.
template <typename T>
double Delta<T>::firstRiseInHistogramAbs(const Vector* points, int count, int kind)
{
    constexpr int bins = 2048;
    if (!histogram.reserve(bins)) return -1;
    std::fill(histogram.get(), histogram.get() + bins, 0);
    int held = 0;
    for (int i = 0; i < count; ++i)
        if (kind == SectionAngle || points[i].y > 0) {
            const int b = binOf(std::fabs(points[i].y), 0.001, bins);
            if (b >= 0) {
                ++histogram[std::size_t(b)];
                ++held;
            }
        }
    if (held == 0) return -1;
    int best = kind == SectionAngle ? 0 : 50;
    for (int b = best + 1; b < bins; ++b)
        if (histogram[std::size_t(b)] > histogram[std::size_t(best)]) best = b;
    return best * 0.001;
}

// Looks for the depth at which the points behind the face run out. With a peak of 200 in bin 60
// the limit is 10; if bin 81 is the first one below it, the result is 0.2025.
template <typename T>
double Delta<T>::edgeFromHistogram(const Vector* points, int count, int kind)
{
    constexpr int bins = 1024;
    if (!histogram.reserve(bins)) return -1;
    std::fill(histogram.get(), histogram.get() + bins, 0);
    for (int i = 0; i < count; ++i)
        if (points[i].z < 0) {
            const int b = binOf(std::fabs(points[i].z), 0.0025, bins);
            if (b >= 0) ++histogram[std::size_t(b)];
        }
    // The deepest filled bin of the first 15 mm behind the face stands for the face itself. The
    // peak search starts at bin 6, so the face's own points cannot be taken for the member's side.
    int g = 0;
    for (int b = 5; b >= 0; --b)
        if (histogram[std::size_t(b)] > 0) {
            g = histogram[std::size_t(b)];
            break;
        }
    int peakBin = 6;
    for (int b = 7; b < bins; ++b)
        if (histogram[std::size_t(b)] > histogram[std::size_t(peakBin)]) peakBin = b;
    const int peak = histogram[std::size_t(peakBin)];
    if (peak == 0) return -1;
    // For an angle the peak must stay below twice the count next to the face. With g = 30 a peak
    // of 50 passes and a peak of 60 gives -1, which later means no second face.
    if (kind == SectionAngle && peak / 2.0 >= g) return -1;
    for (int b = peakBin; b < bins; ++b)
        if (histogram[std::size_t(b)] < 0.05 * peak) return b < 7 ? -1 : b * 0.0025;
    return -1;
}

// Repeated values count once, and the 0.0001 limit drops slices that received no point. Of 0.08,
// 0.09, 0.10, 0.11 and 0.12 the index is 5 / 2 + 1 = 3, so 0.11 is returned. Fewer than three
// distinct values give 0.
template <typename T>
double Delta<T>::upperMiddleValue(int count)
{
    if (count <= 0 || values.capacity() < std::size_t(count)) return 0;
    std::vector<double> distinct;
    distinct.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        if (values[std::size_t(i)] > 0.0001) distinct.push_back(values[std::size_t(i)]);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const std::size_t at = distinct.size() / 2 + 1;
    return at < distinct.size() ? distinct[at] : 0;
}

// The bodies of these members stand in this source file while the header declares Delta<int> an
// extern template, so callers elsewhere need these instantiations to link against.
template double Delta<int>::depthFromHistogram(const Vector*, int);
template double Delta<int>::firstRiseInHistogram(const Vector*, int);
template double Delta<int>::firstRiseInHistogramAbs(const Vector*, int, int);
template double Delta<int>::edgeFromHistogram(const Vector*, int, int);
template double Delta<int>::upperMiddleValue(int);

namespace {

constexpr const char* insufficientData = "Insufficient data. Fitting aborted!";

// A plane fit with the engine's messages silenced: n . p = d, d >= 0.
bool fitFacePlane(const Vector* points, int count, double threshold, Vector& normal, double& distance,
                  std::uint8_t* flags)
{
    // Three points are the least that define a plane. This also covers callers whose selection
    // came out empty.
    if (count < 3) return false;
    RobustFitter settings;
    // A threshold of 0 leaves the fitter's own default in place.
    if (threshold > 0) settings.setInlierThreshold(threshold);
    settings.quietMessages = true;
    double offset = 0, fraction = 0, rms = 0;
    const bool ok = fitPlaneToPoints(points, count, &settings, normal, offset, fraction, rms, flags);
    if (!ok) return false;
    // The fit describes the plane as n . p + offset = 0, hence the change of sign. Flipping both
    // values when the distance is negative makes the normal point away from the scanner at the
    // origin; the signs used in the member frame rest on that.
    distance = -offset;
    if (distance < 0) {
        distance = -distance;
        normal = -normal;
    }
    return true;
}

// Rows x, y, z of the rotation taking z to zTo and y to yTo (both unit,
// perpendicular).
void rotationOnto(const Vector& zTo, const Vector& yTo, double r[9])
{
    // Taking x as y cross z keeps the frame right-handed. Inputs that are not perpendicular would
    // give rows that are no rotation, and the transposes used elsewhere would no longer invert it.
    const Vector x = crossProduct(yTo, zTo);
    const Vector rows[3] = {x, yTo, zTo};
    for (int i = 0; i < 3; ++i) {
        r[3 * i] = rows[i].x;
        r[3 * i + 1] = rows[i].y;
        r[3 * i + 2] = rows[i].z;
    }
}

Vector rotate(const double r[9], const Vector& p)
{
    return Vector(r[0] * p.x + r[1] * p.y + r[2] * p.z, r[3] * p.x + r[4] * p.y + r[5] * p.z,
                  r[6] * p.x + r[7] * p.y + r[8] * p.z);
}

// Visits at most countPoints(true) points, the size callers reserve for. A spine position counts
// only when it is marked used, whereas its side points are visited regardless.
template <typename Visit>
void visitTracedPoints(const Delta<int>& delta, Visit&& visit)
{
    for (const SpinePoint<int>& s : delta.spine) {
        if (s.used) visit(s.position);
        for (const Vector& q : s.side2Points) visit(q);
        for (const Vector& q : s.side1Points) visit(q);
    }
}

}  // namespace

// The face normal, row 2 of the rotation, points away from the scanner, so the negation puts the
// member's inside at z < 0. For a normal of (0, 0, 1) and a face at 5 m, a point at 5.2 m gets z =
// -0.2. x and y change sign as well.
Vector toSectionFrame(const SectionFace& face, const Vector& p) { return -rotate(face.rotation, p - face.origin); }

// Fits the face twice: first to a narrow strip along the pick line, then to the points near that
// plane that lie between the face's edges. The inliers of the second fit give the member frame and
// the width. Needs a traced spine whose points are still in the scan frame.
bool measureSectionFace(Delta<int>& delta, SectionFace& face)
{
    face = SectionFace();
    TraceScan* scan = delta.getScan();
    // Failure is reported to the user here, so a caller that gets false shows no message of its
    // own.
    const auto fail = [&] {
        delta.releaseBuffers();
        showMessage(insufficientData, 7);
        return false;
    };
    // A spine that starts and ends on the same pixel has no direction to measure along.
    if (!scan || delta.spine.empty() ||
        (delta.spine.front().column == delta.spine.back().column && delta.spine.front().row == delta.spine.back().row))
        return fail();
    const int all = delta.countPoints(true);
    if (!delta.bufferA.reserve(std::size_t(all)) || !delta.bufferB.reserve(std::size_t(all)))
        return fail();
    const SpinePoint<int>& first = delta.spine.front();
    const SpinePoint<int>& last = delta.spine.back();
    const SpinePoint<int>& mid = delta.spine[delta.spine.size() / 2];
    const Vector p = scan->pointInside(first.column, first.row);
    const Vector q = scan->pointInside(last.column, last.row);
    Vector a = unitVector(q - p);
    const Vector m = 0.5 * (p + q);
    const Vector v = unitVector(m);
    // The inlier distance grows with the range: at 7 m it is 0.002 + 0.003 = 0.005.
    const double threshold = scan->rangeAt(mid.column, mid.row) / 3500 + 0.003;

    // The face strip round the pick line.
    int n = 0;
    visitTracedPoints(delta, [&](const Vector& x) {
        if (distanceFromLine(x, p, a) < 0.03 && n < all) delta.bufferA[std::size_t(n++)] = x;
    });
    std::vector<std::uint8_t> flags(std::size_t(all > 0 ? all : 1), 0);
    Vector f;
    double d = 0;
    if (!fitFacePlane(delta.bufferA.get(), n, threshold, f, d, flags.data())) return fail();

    // The face points and the first frame: a to z, k to y.
    n = 0;
    // Buffer A can be refilled from the start because the visit reads the trace itself. Points
    // beside the strip now join, as long as they lie within 15 mm of the first plane.
    visitTracedPoints(delta, [&](const Vector& x) {
        if (std::fabs(f * x - d) < 0.015 && n < all) delta.bufferA[std::size_t(n++)] = x;
    });
    // k lies in the face, square to the member. Turning it and a away from the scanner fixes the
    // signs: since toSectionFrame negates, y > 0 is later the side of the face nearer to the
    // scanner.
    Vector k = unitVector(crossProduct(a, f));
    if (k * v < 0) k = -k;
    if (m * a < 0) a = -a;
    std::vector<double> ys(std::size_t(n > 0 ? n : 1));
    // Measured from the middle of the picks, as sectionFaceEdges expects.
    for (int i = 0; i < n; ++i) ys[std::size_t(i)] = k * (delta.bufferA[std::size_t(i)] - m);
    double lower = 0, upper = 0;
    if (!sectionFaceEdges(ys.data(), n, lower, upper)) return fail();
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (ys[std::size_t(i)] > lower && ys[std::size_t(i)] < upper)
            delta.bufferB[std::size_t(kept++)] = delta.bufferA[std::size_t(i)];

    Vector g;
    double e = 0;
    if (!fitFacePlane(delta.bufferB.get(), kept, threshold, g, e, flags.data())) return fail();
    // The flags belong to the points in buffer B, so the inliers are packed into buffer A and B
    // stays in step with them.
    int inliers = 0;
    for (int i = 0; i < kept; ++i)
        if (flags[std::size_t(i)]) delta.bufferA[std::size_t(inliers++)] = delta.bufferB[std::size_t(i)];
    if (inliers < 3) return fail();

    // The member frame from the face inliers' principal axes.
    PrincipalAxes axes(inliers, delta.bufferA.get(), true);
    double covariance[9];
    axes.computeCovariance(covariance);
    double vectors[9];
    axes.axesOfStoredCovariance(vectors);
    const Vector ev[3] = {Vector(vectors[0], vectors[1], vectors[2]), Vector(vectors[3], vectors[4], vectors[5]),
                          Vector(vectors[6], vectors[7], vectors[8])};
    // The axes are matched by direction instead of by order: the one closest to the plane normal
    // and the one closest to k. An axis has no sense of its own, so the signs are then taken from
    // g and k.
    int ni = 0, wi = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(ev[i] * g) > std::fabs(ev[ni] * g)) ni = i;
        if (std::fabs(ev[i] * k) > std::fabs(ev[wi] * k)) wi = i;
    }
    Vector normal = ev[ni], widthAxis = ev[wi];
    if (normal * g < 0) normal = -normal;
    if (widthAxis * k < 0) widthAxis = -widthAxis;
    // Keep the width axis square to the face normal.
    widthAxis = unitVector(widthAxis - (widthAxis * normal) * normal);

    face.axis = a;
    face.middle = m;
    face.view = v;
    face.faceNormal = f;
    face.faceDistance = d;
    face.across = k;
    face.refitNormal = g;
    face.refitDistance = e;
    face.lower = lower;
    face.upper = upper;
    face.length = vectorLength(q - p);
    rotationOnto(normal, widthAxis, face.rotation);
    face.origin = axes.getBoxCentre();
    double sum = 0;
    for (int i = 0; i < inliers; ++i)
        sum += std::fabs(rotate(face.rotation, delta.bufferA[std::size_t(i)] - face.origin).y);
    // Points spread evenly over a width w lie on average w / 4 from the middle, so four times the
    // mean gives w: a mean of 0.05 means a face 0.2 wide. A few stray points disturb this less
    // than they would the extremes.
    face.width = 4 * sum / inliers;
    face.facePoints = inliers;
    return true;
}

namespace {

// The inverse of toSectionFrame. The transpose serves as the inverse only because the rows of the
// rotation are orthonormal.
Vector fromSectionFrame(const SectionFace& face, const Vector& local)
{
    const double* r = face.rotation;
    // p = origin - R^T local
    return face.origin - Vector(r[0] * local.x + r[3] * local.y + r[6] * local.z,
                                r[1] * local.x + r[4] * local.y + r[7] * local.z,
                                r[2] * local.x + r[5] * local.y + r[8] * local.z);
}

}  // namespace

// Replaces the side points of the trace with those inside a box around the member and stores them,
// with the spine positions, in the member's frame. Afterwards the trace can no longer be read as
// scan-frame points. Where a pixel misses the box the walk goes on, so gaps and shaded parts do
// not end it.
void walkSectionBox(Delta<int>& delta, const SectionFace& face, double length, double width, double depth)
{
    TraceScan* scan = delta.getScan();
    if (!scan) return;
    for (SpinePoint<int>& s : delta.spine) s.clearSides();
    const Vector along(face.rotation[0], face.rotation[1], face.rotation[2]);
    const double reach = std::sqrt((width / 2) * (width / 2) + depth * depth);
    const int storeW = scan->storeWidth(), storeH = scan->storeHeight();
    double stepColumns = 0, stepRows = 0;
    // The last spine point has no successor and reuses the step of the one before; a spine of one
    // point has no step and ends the loop.
    bool haveDirection = false;
    for (std::size_t i = 0; i < delta.spine.size(); ++i) {
        SpinePoint<int>& point = delta.spine[i];
        const int c = point.column, r = point.row;
        if (i + 1 < delta.spine.size()) {
            const int cn = delta.spine[i + 1].column, rn = delta.spine[i + 1].row;
            if (cn == c && rn == r) continue;
            spineStepBetween(c, r, cn, rn, stepColumns, stepRows);
            haveDirection = true;
        }
        if (!haveDirection) break;
        if (std::fabs(stepColumns) < 0.00001 && std::fabs(stepRows) < 0.00001) break;
        // The section's offset along the member has to be taken before the next line overwrites
        // the position with member-frame coordinates.
        const double g = point.position * along;
        point.position = toSectionFrame(face, point.position);
        for (int sign : {+1, -1}) {
            std::vector<TracePixel>& pixels = sign > 0 ? point.side1Pixels : point.side2Pixels;
            std::vector<Vector>& points = sign > 0 ? point.side1Points : point.side2Points;
            for (int k = 1; k < 400; ++k) {
                // The spine step turned by a quarter. For a step of (1, 0.5), sign +1 and k = 4
                // the pixel is (c - 2, r + 4).
                const int cc = int(c - sign * k * stepRows);
                const int cr = int(r + sign * k * stepColumns);
                if (cc < 0 || cc >= storeW || cr < 0 || cr >= storeH) continue;
                // A straight walk in the image drifts along the member, so the pixel is moved back
                // into the cross-section through this spine point before its 3D point is used.
                const TracePixel in = delta.projectToSection(TracePixel{cc, cr}, g, along);
                if (in.column <= 0 || in.row <= 0 || in.column >= storeW || in.row >= storeH ||
                    !scan->isValid(in.row, in.column))
                    continue;
                const Vector local = toSectionFrame(face, scan->pointAt(in.column, in.row));
                // Points up to 4 cm in front of the face are still accepted. The radius test cuts
                // off the far corners of the box, and the next test its sides.
                if (local.z > 0.04 || !(std::sqrt(local.y * local.y + local.z * local.z) < reach)) continue;
                if (std::fabs(local.x) > length / 2 || std::fabs(local.y) > width / 2 || std::fabs(local.z) > depth)
                    continue;
                pixels.push_back(in);
                points.push_back(local);
            }
        }
    }
}

// Fits the side or web behind the face. Buffer C must already hold count points in the member's
// frame; they are left as they are, and the chosen ones go to buffer D. The resulting plane is in
// the scan frame, so it can be compared and intersected with the face plane.
bool fitFlangePlane(Delta<int>& delta, const SectionFace& face, int count, double limit, Vector& normal,
                    double& distance, int kind)
{
    if (count <= 0 || delta.bufferC.capacity() < std::size_t(count) || !delta.bufferD.reserve(std::size_t(count)))
        return false;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const Vector& p = delta.bufferC[std::size_t(i)];
        const double z = std::fabs(p.z);
        // The 3 cm next to the face and the last centimetre before the limit are left out, where
        // other faces would bend the plane: a limit of 0.3 leaves 0.03 to 0.29. For the other
        // kinds the points must also lie within 8 cm of the face's middle line.
        const bool take = kind == SectionBox ? (p.z < 0 && z > 0.03 && z < limit - 0.01)
                                             : (z > 0.03 && z < limit - 0.01 && std::fabs(p.y) < 0.08);
        if (take) delta.bufferD[std::size_t(n++)] = fromSectionFrame(face, p);
    }
    std::vector<std::uint8_t> flags(std::size_t(n > 0 ? n : 1), 0);
    return fitFacePlane(delta.bufferD.get(), n, 0, normal, distance, flags.data());
}

// The angle between the line of sight and the face normal, seen in the cross-section. A sight
// vector with y = 1 and z = 2 gives about 26.6 degrees.
double sectionViewAngle(const SectionFace& face)
{
    const Vector along(face.rotation[0], face.rotation[1], face.rotation[2]);
    const Vector m = face.middle;
    // The scanner (origin) projected onto the cross-section plane through m.
    const Vector projected = (m * along) * along;
    const Vector u = rotate(face.rotation, m - projected);
    // Looking exactly along the face; this also avoids the division by zero.
    if (u.z == 0) return 90;
    return std::fabs(std::atan(u.y / u.z)) * 180 / pi;
}

// True does not promise a depth or a second face: without them the placement stays at the middle
// of the face and the depth may be -1. False is left for missing memory, a kind it does not
// handle, or planes that do not intersect.
bool measureSectionDepth(Delta<int>& delta, const SectionFace& face, int kind, SectionDepth& out)
{
    out = SectionDepth();
    out.viewAngle = sectionViewAngle(face);
    out.placement = face.origin;
    std::copy(face.rotation, face.rotation + 9, out.rotation);
    out.width = face.width;
    // Walks 15 % wider than the measured face and 1 m deep. From here on the trace holds
    // member-frame points, which is why the identity is enough for the gathering.
    walkSectionBox(delta, face, face.length, 1.15 * face.width, 1.0);
    Matrix identity(4, 4, 0.0);
    for (int i = 0; i < 4; ++i) identity(i, i) = 1;
    int count = 0;
    if (!delta.gatherPoints(identity, count)) return false;
    const Vector* points = delta.bufferC.get();
    bool wanted = false;
    if (kind == SectionIBeam || kind == SectionChannel) {
        out.depth = delta.depthFromHistogram(points, count);
        wanted = sectionWantsSecondFace(kind, out.viewAngle, out.depth, face.width / 2, vectorLength(face.middle));
    } else if (kind == SectionBox || kind == SectionAngle) {
        out.depth = delta.edgeFromHistogram(points, count, kind);
        wanted = sectionWantsSecondFace(kind, out.viewAngle, out.depth, face.width / 2, vectorLength(face.middle));
    } else {
        return false;
    }
    if (!wanted || !(out.depth > 0)) return true;

    Vector c;
    double e2 = 0;
    if (!fitFlangePlane(delta, face, count, out.depth, c, e2, kind)) return true;
    const Vector f = face.faceNormal;
    // Only a face square to the visible one (within 10 degrees) counts.
    if (!(std::fabs(c * f) <= std::sin(10 * pi / 180))) return true;
    // The middle of the picks dropped onto the fitted face plane.
    const Vector m = face.middle - ((face.middle * f) - face.faceDistance) * f;
    Vector direction, point;
    if (!intersectPlanes(f, c, face.faceDistance, e2, direction, point)) return false;
    // The two planes meet in the member's edge; the point of that line nearest to m keeps the
    // section at the picked place along the member.
    out.placement = point + ((m - point) * direction) * direction;
    out.secondFace = true;
    out.secondNormal = c;
    out.secondDistance = e2;
    Vector across = c;
    // The placement lies on the second plane, so this asks whether the middle of the face lies
    // beyond that plane in the direction of its normal. If so, refineSectionPlacement treats the
    // section as seen from its other side.
    if ((kind == SectionChannel || kind == SectionAngle) && c * face.middle > c * out.placement) {
        out.farSide = true;
        across = -across;
    }
    // The two fitted planes may be up to 10 degrees off square, so the part along the face normal
    // is removed before the frame is built.
    across = unitVector(across - (across * f) * f);
    rotationOnto(f, across, out.rotation);
    return true;
}

// Finds the first local peak that holds more than 20 % of the total, in 2 cm bins. For 1, 3, 2, 8,
// 4 with a total of 18 the limit is 3.6: the 3 is passed over, the 8 in bin 3 gives 0.06.
// Neighbours outside the array count as 0, so a peak may stand at either end, and a flat top
// yields its last bin.
double firstHeldPeak(const int* bins, int count, int total)
{
    if (!bins || count <= 0 || total <= 0) return -1;
    bool rising = false;
    for (int i = 0; i < count; ++i) {
        const int before = i > 0 ? bins[i - 1] : 0;
        const int after = i + 1 < count ? bins[i + 1] : 0;
        if (bins[i] > before) rising = true;
        if (rising && bins[i] > after) {
            if (bins[i] > 0.2 * total) return i * 0.02;
            rising = false;
        }
    }
    return -1;
}

namespace {

// Points of buffer C with the test, by kind, into buffer D; their count.
template <typename Keep>
int selectInto(Delta<int>& delta, const Vector* points, int count, Keep&& keep)
{
    // Each selection overwrites the previous one, so a plane has to be fitted before the next
    // call. Buffer D must have room for count points.
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (keep(points[i])) delta.bufferD[std::size_t(n++)] = points[i];
    return n;
}

}  // namespace

// Measures a member whose seen face is the web between two flanges. A plane is fitted to the
// points on the near side and one to those on the far side; their distance gives the depth, and
// the height the points reach off the face gives the width. Expects the trace as traceSpine left
// it, not one converted by walkSectionBox.
bool measureSectionAlongFlange(Delta<int>& delta, const SectionFace& face, int kind, SectionDepth& out)
{
    out = SectionDepth();
    out.alongFlange = true;
    out.secondFace = true;
    out.placement = face.origin;
    std::copy(face.rotation, face.rotation + 9, out.rotation);
    out.width = face.width;
    const int all = delta.countPoints(true);
    // Reserved at full size beforehand, so the pointer into buffer C taken below stays valid.
    if (all <= 0 || !delta.bufferC.reserve(std::size_t(all)) || !delta.bufferD.reserve(std::size_t(all)))
        return false;

    // The points off the face (2 to 25 cm), in the member frame: the web's
    // face is seen, the flanges stand out of it towards the scanner (z > 0),
    // the one at the face's near edge at y > 0.
    int n = 0;
    visitTracedPoints(delta, [&](const Vector& p) {
        const double off = std::fabs(face.refitDistance - face.refitNormal * p);
        if (off > 0.02 && off < 0.25 && n < all) delta.bufferC[std::size_t(n++)] = toSectionFrame(face, p);
    });
    if (n == 0) return false;
    const Vector widthAxis(face.rotation[3], face.rotation[4], face.rotation[5]);
    // The minimum guards acos against a product rounded above 1. The finding is only printed; the
    // measurement goes on.
    if (std::acos(std::min(1.0, std::fabs(widthAxis * face.view))) * 180 / pi < 5)
        std::printf("SeeingBackFace on WebFitting\n");
    Vector* points = delta.bufferC.get();

    // This may be -1. The channel tests that use it then find no point, so the front measurement
    // stands.
    const double flangeWidth = delta.firstRiseInHistogram(points, n);

    // The web's height behind the face: the upper middle of the slices' tops.
    double xmin = points[0].x, xmax = points[0].x;
    for (int i = 1; i < n; ++i) {
        xmin = std::min(xmin, points[i].x);
        xmax = std::max(xmax, points[i].x);
    }
    // Slices of 6 cm along the member: an extent of 1.0 gives int(16.67) + 1 = 17. The highest
    // point is taken per slice, so one stray point spoils one slice and not the result.
    const int slices = int(std::fabs((xmax - xmin) / 0.06)) + 1;
    if (!delta.values.reserve(std::size_t(slices))) return false;
    const auto sliceTops = [&](auto&& take, auto&& height) {
        std::fill(delta.values.get(), delta.values.get() + slices, 0.0);
        int taken = 0;
        for (int i = 0; i < n; ++i) {
            if (!take(points[i])) continue;
            const int at = std::clamp(int((xmax - points[i].x) / 0.06), 0, slices - 1);
            delta.values[std::size_t(at)] = std::max(delta.values[std::size_t(at)], height(points[i]));
            ++taken;
        }
        return taken;
    };
    const int front = sliceTops([&](const Vector& p) { return (kind == SectionAngle || p.y > 0) && p.z > 0; },
                                [](const Vector& p) { return p.z; });
    double height = delta.upperMiddleValue(slices);
    if (kind == SectionChannel) {
        // The second call of sliceTops overwrites the value buffer, so the front height has to be
        // kept first.
        const double hold = height;
        const int back = sliceTops(
            [&](const Vector& p) { return p.y > 0 && p.y < flangeWidth + 0.02 && p.z < 0 && -p.z < 0.09; },
            [](const Vector& p) { return -p.z; });
        // More points behind the face than in front of it mean that the channel is seen from its
        // back; the height is then taken from the points behind.
        if (back > front) {
            height = delta.upperMiddleValue(slices);
            out.seenFromBack = true;
        } else {
            height = hold;
        }
    }

    // The web plane.
    int webCount = 0;
    if (kind == SectionChannel && !out.seenFromBack)
        webCount = selectInto(delta, points, n, [](const Vector& p) { return p.y > 0 && p.z > 0; });
    else if (kind == SectionChannel)
        webCount = selectInto(delta, points, n, [&](const Vector& p) { return p.y > 0 && p.y < flangeWidth + 0.02; });
    else {
        webCount = selectInto(delta, points, n, [&](const Vector& p) { return kind == SectionAngle || p.y > 0; });
        const double rise = delta.firstRiseInHistogramAbs(delta.bufferD.get(), webCount, kind);
        // Keeps what lies less than 2 cm beyond the fullest distance. Packing in place works
        // because kept never runs ahead of i.
        int kept = 0;
        for (int i = 0; i < webCount; ++i)
            if (delta.bufferD[std::size_t(i)].y < rise + 0.02) delta.bufferD[std::size_t(kept++)] = delta.bufferD[std::size_t(i)];
        webCount = kept;
    }
    std::vector<std::uint8_t> flags(std::size_t(n), 0);
    Vector webNormal;
    double webDistance = 0;
    if (!fitFacePlane(delta.bufferD.get(), webCount, 0, webNormal, webDistance, flags.data())) return false;

    // The flange across: the first well-held peak of |y| on the other side.
    double ymin = 0;
    // Counted with the same test as the histogram below, as this is the total the peak has to hold
    // 20 % of. Without such points the total is 0 and the measurement fails.
    int across = 0;
    for (int i = 0; i < n; ++i)
        if (points[i].y < 0 && std::fabs(points[i].z) < height) {
            ymin = std::min(ymin, points[i].y);
            ++across;
        }
    // Bins of 2 cm with a few to spare: ymin = -0.2 gives 13.
    const int bins = int(std::fabs(ymin) * 50) + 3;
    std::vector<int> counts(std::size_t(bins), 0);
    for (int i = 0; i < n; ++i)
        if (points[i].y < 0 && std::fabs(points[i].z) < height) {
            const int b = int(std::fabs(points[i].y) / 0.02);
            if (b >= 0 && b < bins) ++counts[std::size_t(b)];
        }
    const double offset = firstHeldPeak(counts.data(), bins, across);
    if (offset < 0) return false;
    const int flangeCount =
        selectInto(delta, points, n, [&](const Vector& p) { return std::fabs(std::fabs(p.y) - offset) < 0.02; });
    Vector flangeNormal;
    double flangeDistance = 0;
    if (!fitFacePlane(delta.bufferD.get(), flangeCount, 0, flangeNormal, flangeDistance, flags.data())) return false;
    // The frame's origin lies on the face, so for planes on opposite sides of it the two distances
    // add up: 0.1 and 0.1 make 0.2.
    out.depth = std::fabs(flangeDistance) + std::fabs(webDistance);
    // The measured height becomes the width here; fitSectionFromTrace doubles it for a beam.
    out.width = height;

    // The plane across the face in the scan frame (q = -R (p - origin)),
    // where it meets the face: the section's edge there. The section's
    // depth runs from that edge across the face into the member, its width
    // along the face's normal.
    const double* r = face.rotation;
    const Vector normal = -Vector(r[0] * webNormal.x + r[3] * webNormal.y + r[6] * webNormal.z,
                                  r[1] * webNormal.x + r[4] * webNormal.y + r[7] * webNormal.z,
                                  r[2] * webNormal.x + r[5] * webNormal.y + r[8] * webNormal.z);
    // Putting q = -R (p - origin) into w . q = D gives n . p = D + n . origin with n = -R^T w, so
    // the distance is shifted by the origin.
    const double distance = webDistance + normal * face.origin;
    Vector direction, point;
    if (!intersectPlanes(face.faceNormal, normal, face.faceDistance, distance, direction, point)) return false;
    // The point of the edge nearest to the middle of the face, so the section stays centred along
    // the member.
    out.placement = point + ((face.origin - point) * direction) * direction;
    out.secondNormal = normal;
    out.secondDistance = distance;
    const Vector faceNormal(r[6], r[7], r[8]);
    // The sign is chosen so that the vector runs from the edge towards the middle of the face; a
    // channel seen from its back is turned the other way.
    Vector into = normal * (face.origin - out.placement) >= 0 ? normal : -normal;
    if (out.seenFromBack) into = -into;
    const Vector acrossFace = unitVector(faceNormal - (faceNormal * into) * into);
    // With the face normal along into nothing is left to normalise. The negated test also refuses
    // a NaN.
    if (!(vectorLength(acrossFace) > 0.5)) return false;
    // The frame's first row follows from these two (its sense along the
    // member does not matter: the section is swept about its middle).
    rotationOnto(unitVector(into), acrossFace, out.rotation);
    return true;
}

// Shifts the placement, and for a box may turn the frame, once the chosen name has supplied the
// catalogue sizes. A size missing from the name reads as 0, so its shift has no effect.
void refineSectionPlacement(int kind, const std::string& name, const SectionFace&, SectionDepth& depth)
{
    std::map<std::string, std::string> pairs;
    splitKeyValuePairs(name, pairs);
    const auto size = [&](const char* key) {
        const auto it = pairs.find(key);
        return it == pairs.end() ? 0.0 : cLocaleStrtod(it->second.c_str());
    };
    const double h = size("h"), w = size("w"), wb = size("wb"), fg = size("fg");
    double* r = depth.rotation;
    // Copied before a box may rewrite r, so the shift further down still follows the frame as it
    // was measured.
    const Vector across(r[3], r[4], r[5]), normal(r[6], r[7], r[8]);
    switch (kind) {
    case SectionIBeam:
    case SectionChannel: {
        if (!depth.secondFace) break;
        // A beam moves by half of wb and a channel by the whole: wb = 0.01 gives 0.005 or 0.01. A
        // channel seen from the other side is not moved.
        double factor = kind == SectionIBeam ? 0.5 : 1.0;
        if (kind == SectionChannel && (depth.farSide || depth.seenFromBack)) factor = 0;
        // Along the flange the frame's across row is the face's normal.
        depth.placement = depth.placement + (wb * factor) * (depth.alongFlange ? across : depth.secondNormal);
        break;
    }
    case SectionBox: {
        // The measured sizes are compared with the catalogue's both ways round, as relative
        // errors. For d = 0.1, m = 0.2, h = 0.2 and w = 0.1 the sum is 0.5 + 1 = 1.5 as it stands
        // and 0 when turned, so the box is turned. Without a measured depth it is left as it is.
        const double d = depth.depth, m = depth.width;
        bool turned = false;
        if (h > 0 && w > 0 && d > 0 &&
            std::fabs(d - h) / h + std::fabs(m - w) / w > std::fabs(m - h) / h + std::fabs(d - w) / w) {
            // A quarter turn about the axis that keeps the box in the same
            // corner: the width runs into the member, the height across.
            const double turnedRows[9] = {-r[0], -r[1], -r[2], r[6], r[7], r[8], r[3], r[4], r[5]};
            // Swapping the last two rows would mirror the frame; negating the first makes it a
            // rotation again.
            std::copy(turnedRows, turnedRows + 9, r);
            turned = true;
        }
        // Seen only from its face the box is placed on the face's middle.
        if (!depth.secondFace) depth.placement = depth.placement - (0.5 * (turned ? h : w)) * across;
        break;
    }
    // With h = 0.1 and fg = 0.01 the shift is 0.01 along the face normal and 0.09 along the second
    // one.
    case SectionAngle:
        // Seen from inside, the faces meet at the inner corner.
        if (depth.secondFace && depth.farSide)
            depth.placement = depth.placement + fg * normal + (h - fg) * depth.secondNormal;
        break;
    default:
        break;
    }
}

// Aligns a frame with the axes seen through the node's rotation m: the normal and width are
// rotated, snapped and rotated back. The normal takes precedence, and the width is made square to
// it again.
void snapSectionFrame(double rotation[9], const double m[9])
{
    const auto apply = [](const double a[9], const Vector& v) {
        return Vector(a[0] * v.x + a[1] * v.y + a[2] * v.z, a[3] * v.x + a[4] * v.y + a[5] * v.z,
                      a[6] * v.x + a[7] * v.y + a[8] * v.z);
    };
    const auto applyTransposed = [](const double a[9], const Vector& v) {
        return Vector(a[0] * v.x + a[3] * v.y + a[6] * v.z, a[1] * v.x + a[4] * v.y + a[7] * v.z,
                      a[2] * v.x + a[5] * v.y + a[8] * v.z);
    };
    const Vector width(rotation[3], rotation[4], rotation[5]);
    const Vector normal(rotation[6], rotation[7], rotation[8]);
    const Vector n = snapDirectionToAxis(unitVector(apply(m, normal)), 20);
    Vector w = snapDirectionToAxis(unitVector(apply(m, width)), 20);
    w = w - (w * n) * n;
    // When both directions snap to the same axis no width is left, and the frame stays as
    // measured.
    if (!(vectorLength(w) > 1e-9)) return;
    // Back through the node's rotation (orthonormal: its transpose).
    rotationOnto(unitVector(applyTransposed(m, n)), unitVector(applyTransposed(m, unitVector(w))), rotation);
}

// One instance for the whole program. Its hooks may be unset, so callers test them before use.
SectionCatalogue& sectionCatalogue()
{
    static SectionCatalogue catalogue;
    return catalogue;
}

// The first category serves for the trace size, the model's standard and the build; the full list
// goes to the choice. Round sections have none, so front() must not be called on their result.
std::vector<int> sectionCategories(int kind)
{
    switch (kind) {
    case SectionIBeam:
        return {31, 32};
    case SectionChannel:
        return {33};
    case SectionBox:
        return {14};
    case SectionAngle:
        return {34};
    default:
        return {};
    }
}

// Turns a finished trace into an entity. Null comes back when the measurement fails, when no name
// is chosen or when the name is unknown.
ThreeDEntity* fitSectionFromTrace(Delta<int>& delta, const PipeFitPlace& place, int kind, int orientation)
{
    const std::vector<int> categories = sectionCategories(kind);
    if (categories.empty()) return nullptr;
    FitWaitCursor cursor;
    SectionFace face;
    if (!measureSectionFace(delta, face)) return nullptr;
    SectionDepth depth;
    const bool alongFlange = orientation == 1 && kind != SectionBox;
    if (!(alongFlange ? measureSectionAlongFlange(delta, face, kind, depth)
                      : measureSectionDepth(delta, face, kind, depth))) {
        // These measurements fail silently, unlike measureSectionFace, so the buffers are released
        // and the user is told here.
        delta.releaseBuffers();
        showMessage(insufficientData, 7);
        return nullptr;
    }
    delta.releaseBuffers();
    const SectionCatalogue& catalogue = sectionCatalogue();
    if (!catalogue.choose || !catalogue.build) return nullptr;
    // A beam measured along its flange saw half the flange's width.
    const double width = kind == SectionIBeam && alongFlange ? 2 * depth.width : depth.width;
    // The wait cursor is taken off while the user chooses from the catalogue.
    cursor.lift();
    const std::string name = catalogue.choose(categories, depth.depth, width);
    cursor.resume();
    // Snapping comes before the refinement, so the shifts that follow the frame's rows use the
    // snapped directions.
    if (structureFitConstraints && place.node) {
        const Matrix m = place.node->getCombinedRT(0, true, false);
        // The identity stands in when the node's matrix is smaller than 3 x 3.
        double r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (m.getRows() >= 3 && m.getCols() >= 3)
            for (int i = 0; i < 9; ++i) r[i] = m(i / 3, i % 3);
        snapSectionFrame(depth.rotation, r);
    }
    if (name.empty()) return nullptr;
    std::string standard;
    if (place.window) place.window->getModelStandard(categories.front(), standard);
    if (catalogue.isKnown && !catalogue.isKnown(name, standard)) return nullptr;
    refineSectionPlacement(kind, name, face, depth);
    return catalogue.build(place.window, place.node, categories.front(), face.length, depth.placement,
                           depth.rotation, name);
}

// Returns one entry per object of the line, in the same order, null where no section came out.
// Objects with fewer than two picks or another kind are passed over but keep their place.
std::vector<ThreeDEntity*> buildStructuralElementsOver(TraceScan* scan, const PipeFitPlace& place,
                                                       MeasuringLineDataT& line)
{
    std::vector<ThreeDEntity*> made(std::size_t(line.objects.length() > 0 ? line.objects.length() : 0), nullptr);
    std::vector<ThreeDEntity*> created;
    // The round sections of the run share the diameter the first one chose.
    PipeFitPlace roundPlace = place;
    roundPlace.measureKind = 6;
    // Handed by reference to each pipe fit and declared outside the loop, so a choice made for one
    // round section carries over to the next.
    double roundDiameter = 0, roundNominal = 0;
    int i = 0;
    for (Node<Object>* at = line.objects.head; at && i < int(made.size()); at = at->next, ++i) {
        Object* object = at->element;
        if (!object || object->wayPoints.length() < 2) continue;
        const int kind = object->kind;
        if (kind != SectionIBeam && kind != SectionChannel && kind != SectionBox && kind != SectionAngle &&
            kind != SectionRound)
            continue;
        const WayPoint* a = object->wayPoints.head->element;
        const WayPoint* b = object->wayPoints.head->next->element;
        if (!a || !b) continue;
        ThreeDEntity* section = nullptr;
        if (kind == SectionRound) {
            try {
                Delta<int> delta(TracePixel{a->x, a->y}, TracePixel{b->x, b->y}, scan);
                delta.traceSpine(3, sectionRadiusBound(kind, 0, 0));
                std::string name;
                section = fitPipeFromTrace(delta, roundPlace, roundDiameter, roundNominal, kind, name);
            } catch (const std::bad_alloc&) {
                showMessage("Not enough memory available", 0);
            }
        } else {
            // The orientations stand in the line's values at the same index as the objects. A box
            // gets a fixed one, since it is not measured along a flange.
            const int orientation = kind == SectionBox ? 2 : int(listValueAt(line.values, i));
            const int category = sectionCategories(kind).front();
            std::string standard;
            if (place.window) {
                if (place.window->getModelStandard(category, standard) >= 0 &&
                    !place.window->checkStandardSet(standard.c_str()))
                    return made;  // nothing placed
            }
            const double s =
                sectionCatalogue().expectedSize ? sectionCatalogue().expectedSize(standard, kind) : 0;
            // Without an expected size the walk radius would be 0, so the member is skipped.
            if (!(s > 0)) continue;
            try {
                Delta<int> delta(TracePixel{a->x, a->y}, TracePixel{b->x, b->y}, scan);
                delta.traceSpine(3, sectionRadiusBound(kind, s, orientation));
                section = fitSectionFromTrace(delta, place, kind, orientation);
            } catch (const std::bad_alloc&) {
                // Out of memory in one member: the next is tried.
                showMessage("Not enough memory available", 0);
            }
        }
        if (section) {
            made[std::size_t(i)] = section;
            created.push_back(section);
        }
    }
    for (ThreeDEntity* section : created)
        if (auto* g = dynamic_cast<Global3DEntity*>(section)) BubbleThreeD::addEntityToBubbleOverlays(g);
    // Without an active group the sections stay where they were built and keep their colour.
    ThreeDEntity* group = place.window ? place.window->getActiveGroup(3) : nullptr;
    if (group) {
        RotVkNode* host = group->getHostNode();
        for (ThreeDEntity* section : created) {
            section->setDisplayColour(1.0f, 0.5f, 0.0f, 1.0f);
            section->reparent(host, group, nullptr);
            section->rebuildTreeItem(host);
        }
        // Noted once for the whole run, and not at all when nothing was made.
        if (!created.empty()) place.window->noteHistoryState(0);
    }
    return made;
}

// Mixed pixels are masked before the first trace reads the scan, and not again when the image
// already has that mask. The trace services live until the return, longer than the traces that
// point to them.
std::vector<ThreeDEntity*> buildStructuralElements(BubbleViewer* viewer, const PipeFitPlace& place,
                                                   MeasuringLineDataT& line)
{
    if (viewer && viewer->getScanImage() && !viewer->getScanImage()->findImageMask(4))
        viewer->getScanImage()->maskMixedPixels(5.0f, 2, 0);
    std::unique_ptr<TraceScan> scan = makeViewerTraceScan(viewer);
    return buildStructuralElementsOver(scan.get(), place, line);
}
