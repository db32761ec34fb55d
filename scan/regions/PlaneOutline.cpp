/*
 * Turns a plane segment's labelled pixels into a polygon in the plane's own (u, v) frame.
 * fromLabels runs the whole path: traceContour walks round the pixels and fills contour, simplify
 * replaces it with a polygon of fewer corners, and projectContour carries that along the pixels'
 * viewing rays into outline. minimumRectangle starts from contour again and leaves it unchanged,
 * so a contour must have been traced first. Each projection also resets origin and the axes to the
 * plane it is given.
 */
#include "PlaneOutline.h"

#include "OutlineOptimiser.h"
#include "RegionFit.h"
#include "scan/images/ImageCore.h"
#include "scan/images/ImageInterface.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Steps of the 8-neighbourhood in the order the region growing examines
// them, (row step, column step).
constexpr int kRowStep[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Entries k and (k + 4) % 8 are opposite steps, such as 2 to the right and 6 to the left;
// traceContour relies on this to look back.
constexpr int kColumnStep[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// The spring constant of each simplification cycle.
constexpr double kSpringSchedule[4] = {0.01, 0.001, 0.0001, 1e-8};

// The unit viewing direction of a pixel from the scanner; a scan that
// cannot give the ray is looked through its pixel's point.
bool rayOf(ImageCore* scan, int column, int row, Vector& ray)
{
    Vector nearPoint, farPoint;
    if (auto* image = dynamic_cast<ImageInterface*>(scan)) {
        if (image->getPixelRay(column, row, nearPoint, farPoint)) {
            ray = farPoint - nearPoint;
            if (normaliseInPlace(ray) > 0.0)
                return true;
        }
    }
    float p[3] = {0, 0, 0};
    if (!scan->getPoint(column, row, p))
        return false;
    ray = Vector(p[0], p[1], p[2]);
    return normaliseInPlace(ray) > 0.0;
}

}  // namespace

void PlaneOutline::setFrame(const Vector& n, double d)
{
    // The plane's point nearest the coordinate origin, provided n has unit length.
    origin = -d * n;
    Vector s = n;
    if (n.x != 0.0 || n.y != 0.0) {
        std::swap(s.x, s.y);
        if (n.z == 0.0 && std::fabs(n.x) == std::fabs(n.y))
            s.z = 1.0;
    } else {
        std::swap(s.y, s.z);
        if (n.x == 0.0 && std::fabs(n.y) == std::fabs(n.z))
            s.x = 1.0;
    }
    // For n = (0, 0, 1) the swap gives s = (0, 1, 0), so axisU becomes (1, 0, 0) and axisV (0, 1,
    // 0).
    axisU = crossProduct(s, n);
    normaliseInPlace(axisU);
    axisV = crossProduct(n, axisU);
    normaliseInPlace(axisV);
}

void PlaneOutline::traceContour(const std::int32_t* labels, const RegionFit& segment, std::int32_t label, int width,
                                int height)
{
    clear();
    if (!labels || width < 2 || height < 2 || segment.lastRow < segment.firstRow || segment.lastColumn < segment.firstColumn)
        return;
    auto labelled = [&](int r, int c) {
        return r >= 0 && c >= 0 && r < height && c < width && labels[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] == label;
    };
    auto hasLabelledNeighbour = [&](int r, int c) {
        for (int k = 0; k < 8; ++k)
            if (labelled(r + kRowStep[k], c + kColumnStep[k]))
                return true;
        return false;
    };
    const int r0 = std::max(0, segment.firstRow), r1 = std::min(height - 1, segment.lastRow);
    const int c0 = std::max(0, segment.firstColumn), c1 = std::min(width - 1, segment.lastColumn);
    int startRow = -1, startColumn = -1;
    // A pixel with no labelled neighbour offers no step to take, so the walk starts at the first
    // one in row order that has one; isolated pixels yield no contour.
    for (int r = r0; r <= r1 && startRow < 0; ++r)
        for (int c = c0; c <= c1; ++c)
            if (labelled(r, c) && hasLabelledNeighbour(r, c)) {
                startRow = r;
                startColumn = c;
                break;
            }
    if (startRow < 0)
        return;

    // Moore-neighbour tracing: the pixels above and to the left of the first
    // pixel are outside, so the search starts after the step back up.
    int r = startRow, c = startColumn;
    int back = 4;
    int firstStep = -1;
    // Allows eight steps per pixel of the box, which bounds the walk if the stop test below never
    // matches.
    const std::size_t limit = 8 * static_cast<std::size_t>(r1 - r0 + 1) * static_cast<std::size_t>(c1 - c0 + 1) + 8;
    for (std::size_t steps = 0; steps < limit; ++steps) {
        int step = -1;
        // After a step the pixel just left is tried last, at k = 8, so the walk can turn round at
        // the tip of a one-pixel line.
        for (int k = 1; k <= 8; ++k) {
            const int dir = (back + k) % 8;
            const int rr = r + kRowStep[dir], cc = c + kColumnStep[dir];
            if (rr < 0 || cc < 0 || rr >= height || cc >= width)
                continue;
            if (labelled(rr, cc)) {
                step = dir;
                break;
            }
        }
        if (step < 0)
            return;
        // Passing the start pixel is not enough to stop, since a narrow outline can run through it
        // more than once. Leaving it by the first step again closes the ring, and the return comes
        // before that point is added twice.
        if (r == startRow && c == startColumn) {
            if (firstStep < 0)
                firstStep = step;
            else if (step == firstStep)
                return;
        }
        // Halfway between the centres of the two pixels, where pixel (r, c) spans r to r + 1: a
        // step right from (4, 7) gives (4.5, 8).
        contour.emplace_back(r + (kRowStep[step] + 1) / 2.0, c + (kColumnStep[step] + 1) / 2.0);
        r += kRowStep[step];
        c += kColumnStep[step];
        back = (step + 4) % 8;
    }
}

void PlaneOutline::projectContour(ImageCore* scan, const Vector& n, double d)
{
    setFrame(n, d);
    outline.clear();
    if (!scan)
        return;
    const int width = scan->getSizeX(), height = scan->getSizeY();
    for (const auto& [row, column] : contour) {
        // In an image of 100 rows a contour point in the last row can have row 99.5, which rounds
        // to 100 and is clamped back to 99.
        const int r = std::clamp(static_cast<int>(std::lround(row)), 0, std::max(0, height - 1));
        const int c = std::clamp(static_cast<int>(std::lround(column)), 0, std::max(0, width - 1));
        Vector ray;
        if (!rayOf(scan, c, r, ray))
            continue;
        double rn = ray * n;
        if (rn == 0.0)
            rn = 1.0;
        // Solves n . (t ray) + d = 0 for t: with n = (0, 0, 1), d = -5 and ray (0, 0.6, 0.8), t is
        // 6.25 and p is (0, 3.75, 5).
        const Vector p = ray * (-d / rn);
        const Vector q = p - origin;
        outline.emplace_back(axisU * q, axisV * q);
    }
}

void PlaneOutline::simplify(ImageCore* scan, const Vector& n, double d, double accuracy, int cycles)
{
    if (contour.size() < 2)
        return;
    accuracy = std::clamp(accuracy, 0.0, 10.0);
    // The cost per vertex falls from 1e-4 at accuracy 0 to 1e-6 at 10; a cheaper vertex lets the
    // polygon keep more corners.
    const double representation = std::pow(10.0, -(0.2 * accuracy + 4.0));
    cycles = std::clamp(cycles, 1, 4);
    try {
        std::vector<OutlinePoint> points(contour.size());
        for (std::size_t i = 0; i < contour.size(); ++i) {
            points[i].x = contour[i].first;
            points[i].y = contour[i].second;
            points[i].index = static_cast<std::int32_t>(i);
        }
        OutlinePolygon polygon(points);
        // Points and polygon must go through the same box, or the distances between them would
        // lose their meaning; both are taken back with it before the corners are read.
        const NormalisingBox2D box = pointsBox(points).unite(polygon.boundingBox());
        normalisePoints(points, box);
        polygon.normalise(box);
        for (int i = 0; i < cycles; ++i) {
            polygon.relaxVertices(points, kSpringSchedule[i], 2, 3);
            OutlineOptimiser(polygon, points, representation, kSpringSchedule[i]).run();
            polygon.relaxVertices(points, kSpringSchedule[i], 2, 3);
        }
        denormalisePoints(points, box);
        polygon.denormalise(box);
        if (!polygon.isValid())
            return;
        std::vector<std::pair<double, double>> simplified;
        for (const OutlineVertex* v : polygon.ordered())
            simplified.emplace_back(v->x, v->y);
        // contour is replaced only once the new corners are complete, so running out of memory or
        // an invalid polygon leaves it as traced.
        contour = std::move(simplified);
    } catch (const std::bad_alloc&) {
        return;
    }
    projectContour(scan, n, d);
}

void PlaneOutline::fromLabels(const std::int32_t* labels, const RegionFit& segment, std::int32_t label,
                              ImageCore* scan, const Vector& n, double d)
{
    if (!scan)
        return;
    traceContour(labels, segment, label, scan->getSizeX(), scan->getSizeY());
    // Accuracy 0 sets the highest cost per vertex. If simplify gives up, outline stays empty from
    // the trace, while contour remains for minimumRectangle.
    simplify(scan, n, d, 0, 4);
}

void PlaneOutline::minimumRectangle(ImageCore* scan, const Vector& n, double d)
{
    projectContour(scan, n, d);
    if (contour.empty() || outline.empty())
        return;
    double bestArea = 0.0, bestAngle = 0.0, bu0 = 0, bu1 = 0, bv0 = 0, bv1 = 0;
    // From 90 degrees on, the boxes repeat earlier ones with sides exchanged or reversed, and the
    // margin in the area test then keeps the earlier rotation.
    for (int i = 0; i < 72; ++i) {
        const double a = i * 5.0 * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
        double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
        for (const auto& [u, v] : outline) {
            const double ru = ca * u - sa * v, rv = sa * u + ca * v;
            u0 = std::min(u0, ru);
            u1 = std::max(u1, ru);
            v0 = std::min(v0, rv);
            v1 = std::max(v1, rv);
        }
        const double area = (u1 - u0) * (v1 - v0);
        // Equal areas up to rounding keep the first rotation.
        if (i == 0 || area < bestArea * (1.0 - 1e-9)) {
            bestArea = area;
            bestAngle = a;
            bu0 = u0;
            bu1 = u1;
            bv0 = v0;
            bv1 = v1;
        }
    }
    const double ca = std::cos(bestAngle), sa = std::sin(bestAngle);
    auto back = [&](double ru, double rv) { return std::make_pair(ca * ru + sa * rv, -sa * ru + ca * rv); };
    outline = {back(bu0, bv0), back(bu1, bv0), back(bu1, bv1), back(bu0, bv1)};
}
