/*
 * Traces the surface of a pipe between two picked pixels and gathers its points for a fit. The
 * line between the picks is sampled and each sample moved to the scan pixel nearest to it; those
 * close enough to the line form the spine. From the spine points, walks to both sides across the
 * pipe collect further pixels within a radius bound. gatherPoints then copies the result,
 * transformed, into one buffer. The scan is reached through an interface with a viewer-backed
 * version here, so traceSpine has to run before points are counted or gathered.
 */
#include "modeller/bubble/BubblePipeTracing.h"

#include <cmath>

#include "core/Matrix.h"
#include "modeller/bubble/BubbleViewer.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"

// Greedy descent: moves to the best of the eight neighbours until none is closer. The strict
// comparison lets ties stand, so it cannot circle. Columns do not wrap round at the grid's edge.
void TraceScan::refinePixelTowardsPoint(int& column, int& row, const Vector& target) const
{
    const int w = storeWidth(), h = storeHeight();
    if (column < 0 || row < 0 || column >= w || row >= h) return;
    auto distance = [&](int c, int r) {
        // A pixel without data counts as immensely far, so a start on a hole moves to a valid
        // neighbour if there is one and otherwise stays.
        if (!isValid(r, c)) return 1e300;
        return vectorLengthSquared(pointAt(c, r) - target);
    };
    double best = distance(column, row);
    // A bounded descent: a pixel estimate is a few pixels off at most.
    for (int step = 0; step < 64; ++step) {
        int bc = column, br = row;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const int c = column + dc, r = row + dr;
                if ((dc == 0 && dr == 0) || c < 0 || r < 0 || c >= w || r >= h) continue;
                const double d = distance(c, r);
                if (d < best) {
                    best = d;
                    bc = c;
                    br = r;
                }
            }
        if (bc == column && br == row) return;
        column = bc;
        row = br;
    }
}

// Gives the step from (c, r) towards (cn, rn), scaled so that its larger component is 1 in size.
// From (10, 20) to (14, 22) it is (1, 0.5); to (6, 18) it is (-1, -0.5). The pixels must differ,
// or the second branch divides 0 by 0.
void spineStepBetween(int c, int r, int cn, int rn, double& stepColumns, double& stepRows)
{
    const double dc = c - cn, dr = r - rn;
    if (std::fabs(dr) < std::fabs(dc)) {
        stepColumns = 1;
        stepRows = dr / dc;
        if (cn < c) {
            stepColumns = -stepColumns;
            stepRows = -stepRows;
        }
    } else {
        stepColumns = dc / dr;
        stepRows = 1;
        if (rn < r) {
            stepColumns = -stepColumns;
            stepRows = -stepRows;
        }
    }
}

namespace {

// Reads points from the scan image when there is one and from the bubble store otherwise;
// directions are turned into pixels by the store alone. Both pointers are borrowed and must
// outlive this object.
class ViewerTraceScan final : public TraceScan {
public:
    ViewerTraceScan(BubbleStore* s, WZCImage* i) : store(s), image(i) {}
    int storeWidth() const override { return store ? store->getWidth() : 0; }
    int storeHeight() const override { return store ? store->getHeight() : 0; }
    int imageHeight() const override { return image ? image->getSizeY() : storeHeight(); }
    bool isValid(int row, int column) const override
    {
        if (image) return image->isValidAt(row, column) != 0;
        return store && store->rangeInMetres(column, row) > 0;
    }
    Vector pointAt(int column, int row) const override
    {
        Vector p;
        if (image) {
            image->getPointD(column, row, p);
            return p;
        }
        Vector d;
        const double range = store ? store->rangeInMetres(column, row) : 0;
        // The store keeps a range per pixel, so the point is that range along the pixel's unit
        // direction.
        if (range > 0 && store->pixelToDirection(column, row, d)) return range * unitVector(d);
        return p;
    }
    double rangeAt(int column, int row) const override
    {
        if (image) return image->getRange(column, row);
        return store ? store->rangeInMetres(column, row) : 0;
    }
    bool directionToPixel(const Vector& direction, int& column, int& row) override
    {
        return store && store->directionToPixel(direction, column, row, true);
    }

private:
    BubbleStore* store;
    WZCImage* image;
};

}  // namespace

std::unique_ptr<TraceScan> makeViewerTraceScan(BubbleViewer* viewer)
{
    if (!viewer) return nullptr;
    return std::make_unique<ViewerTraceScan>(viewer->getStore(), viewer->getScanImage());
}

Vector transformPointByMatrix(const Matrix& m, const Vector& p)
{
    const double x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
    const double y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
    const double z = m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3);
    const double w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
    // Divides by the homogeneous coordinate, skipping 0, which has no finite point, and 1, which
    // changes nothing.
    if (w != 0 && w != 1) return Vector(x / w, y / w, z / w);
    return Vector(x, y, z);
}

double distanceFromLine(const Vector& p, const Vector& base, const Vector& direction)
{
    const Vector d = p - base;
    // Takes away the part of d along the line and measures the rest, which needs a unit direction:
    // d = (3, 4, 0) along (1, 0, 0) leaves (0, 4, 0), a distance of 4.
    return vectorLength(d - (d * direction) * direction);
}

template <typename T>
Delta<T>::Delta(TracePixel start, TracePixel end, BubbleViewer* sv, BubbleViewer* ev)
    : startPixel(start), endPixel(end), startViewer(sv), endViewer(ev)
{
    // The scan made here belongs to this object; the constructor taking a TraceScan only borrows
    // it.
    ownScan = makeViewerTraceScan(sv);
    scan = ownScan.get();
}

template <typename T>
Delta<T>::Delta(TracePixel start, TracePixel end, TraceScan* s) : startPixel(start), endPixel(end), scan(s)
{
}

template <typename T>
Delta<T>::~Delta()
{
    clearSpine();
    releaseBuffers();
}

template <typename T>
void Delta<T>::releaseBuffers()
{
    bufferA.release();
    bufferB.release();
    bufferC.release();
    bufferD.release();
    values.release();
    histogram.release();
}

template <typename T>
double Delta<T>::sampleSpacing(double length)
{
    double s = 0.03;
    if (length < 1.0)
        s = 0.01;
    else if (length < 2.0)
        s = 0.02;
    // Picks closer than the spacing still get a second sample: at 0.005 m the spacing becomes
    // 0.0049. A result of 0 makes traceSpine stop.
    if (length < s) s = std::fabs(length - 0.0001);
    return s;
}

template <typename T>
TracePixel Delta<T>::projectToSection(TracePixel pixel, double axialOffset, const Vector& axis) const
{
    if (!scan) return pixel;
    const Vector x = scan->pointInside(pixel.column, pixel.row);
    // Shifts the point along the unit axis into the plane at axialOffset, measured from the
    // scanner. With axis (0, 0, 1) and offset 2, (1, 0, 2.3) becomes (1, 0, 2). The pixel seen in
    // that direction is the answer, or the original pixel if there is none.
    const Vector onPlane = x - ((x * axis) - axialOffset) * axis;
    int c = 0, r = 0;
    if (!scan->directionToPixel(onPlane, c, r)) return pixel;
    return TracePixel{c, r};
}

template <typename T>
void Delta<T>::traceSpine(int /*pixelStep*/, double radiusBound)
{
    sampleCount = 0;
    if (startPixel == endPixel || !scan) return;
    // Ends picked in two viewers of different bubbles give no spine (the
    // fits then report too little data).
    if (startViewer && endViewer && startViewer != endViewer &&
        startViewer->getStore() != endViewer->getStore())
        return;

    const Vector p = scan->pointInside(startPixel.column, startPixel.row);
    const Vector q = scan->pointInside(endPixel.column, endPixel.row);
    const double length = vectorLength(p - q);
    if (!(length > 0)) return;
    const Vector a = unitVector(q - p);
    const double s = sampleSpacing(length);
    if (!(s > 0)) return;

    samples.clear();
    for (int i = 0;; ++i) {
        // Computed from i rather than by adding up steps, so rounding errors do not accumulate.
        const Vector x = p + (i * s) * a;
        if (!(vectorLength(x - p) <= length)) break;
        int c = 0, r = 0;
        if (scan->directionToPixel(x, c, r)) scan->refinePixelTowardsPoint(c, r, x);
        // A sample whose direction has no pixel is kept too and counts in sampleCount; the tests
        // below decide whether it joins the spine.
        samples.push_back(TracePixel{c, r});
    }
    sampleCount = int(samples.size());

    const int storeW = scan->storeWidth(), storeH = scan->storeHeight(), imageH = scan->imageHeight();
    // New points are appended and the side walks below start at index 0, so clear the spine before
    // tracing again.
    spine.reserve(spine.size() + samples.size());
    for (const TracePixel& sample : samples) {
        if (sample.row >= imageH) continue;
        const Vector w = scan->pointInside(sample.column, sample.row);
        if (sample.column < 0 || sample.row < 0 || sample.column >= storeW || sample.row >= storeH) continue;
        if (!scan->isValid(sample.row, sample.column)) continue;
        // Drops samples where the scan shows something else than the pipe, such as an object
        // standing in front of it.
        if (!(distanceFromLine(w, p, a) < spineTolerance)) continue;
        SpinePoint<T>& point = spine.emplace_back();
        point.column = T(sample.column);
        point.row = T(sample.row);
        point.position = w;
        point.used = 1;
    }

    bool haveDirection = false;
    for (std::size_t i = 0; i < spine.size(); ++i) {
        SpinePoint<T>& point = spine[i];
        // Keep the pixel as it was before the projection below: the direction to the next point
        // and both side walks start from it.
        const int c = int(point.column), r = int(point.row);
        if (i + 1 < spine.size()) {
            const int cn = int(spine[i + 1].column), rn = int(spine[i + 1].row);
            // Of several points in a row on the same pixel, only the last is walked, since equal
            // pixels give no direction.
            if (cn == c && rn == r) continue;
            spineStepBetween(c, r, cn, rn, stepColumns, stepRows);
            haveDirection = true;
        }
        // The last point has no successor and reuses the previous step; a spine of a single point
        // has none and gets no sides.
        if (!haveDirection) break;
        if (std::fabs(stepColumns) < 0.00001 && std::fabs(stepRows) < 0.00001) break;

        const Vector w = point.position;
        const double g = w * a;
        const TracePixel moved = projectToSection(TracePixel{c, r}, g, a);
        point.column = T(moved.column);
        point.row = T(moved.row);
        point.position = scan->pointInside(moved.column, moved.row);

        walkSide(point, c, r, w, +1, g, a, radiusBound);
        walkSide(point, c, r, w, -1, g, a, radiusBound);
    }
    samples.clear();
}

// Walks outwards until it meets the grid's edge, the image's last row or a point beyond
// radiusBound from w. A pixel within the bound but without data is skipped and does not end the
// walk.
template <typename T>
void Delta<T>::walkSide(SpinePoint<T>& point, int c, int r, const Vector& w, int sign, double g, const Vector& axis,
                        double radiusBound)
{
    const int storeW = scan->storeWidth(), storeH = scan->storeHeight(), imageH = scan->imageHeight();
    std::vector<TracePixel>& pixels = sign > 0 ? point.side1Pixels : point.side2Pixels;
    std::vector<Vector>& points = sign > 0 ? point.side1Points : point.side2Points;
    for (int k = 1;; ++k) {
        // Across the member: the step direction turned a quarter.
        const int cc = int(c - sign * k * stepRows);
        // From (100, 50) with step (1, 0.5) and k = 4, one side reaches (98, 54) and the other
        // (102, 46).
        const int cr = int(r + sign * k * stepColumns);
        if (cc < 0 || cc >= storeW - 1 || cr < 0 || cr >= storeH - 1) return;
        const TracePixel in = projectToSection(TracePixel{cc, cr}, g, axis);
        if (in.row >= imageH) return;
        const Vector p = scan->pointInside(in.column, in.row);
        if (!(vectorLength(p - w) < radiusBound)) return;
        if (g - p * axis < 0.05 && in.column >= 0 && in.row >= 0 && in.column < storeW && in.row < storeH &&
            scan->isValid(in.row, in.column)) {
            // Pixels and points are pushed in pairs, as gatherPoints uses one index for both.
            pixels.push_back(in);
            points.push_back(p);
        }
    }
}

template <typename T>
int Delta<T>::countPoints(bool all) const
{
    int n = 0;
    for (const SpinePoint<T>& point : spine) {
        if (all) {
            n += 1 + int(point.side1Pixels.size() + point.side2Pixels.size());
            continue;
        }
        if (point.used) ++n;
        for (const TracePixel& px : point.side1Pixels)
            if (scan && scan->isValid(px.row, px.column)) ++n;
        for (const TracePixel& px : point.side2Pixels)
            if (scan && scan->isValid(px.row, px.column)) ++n;
    }
    return n;
}

template <typename T>
bool Delta<T>::gatherPoints(const Matrix& transform, int& count)
{
    // Sizes the buffer, so the loops below must apply the same tests as countPoints(false), or
    // they would write past the count.
    count = countPoints(false);
    // Reserving at least one element lets an empty spine succeed with a count of 0. On failure all
    // buffers are released, not just this one.
    if (!bufferC.reserve(std::size_t(count > 0 ? count : 1))) {
        releaseBuffers();
        count = 0;
        return false;
    }
    int k = 0;
    for (const SpinePoint<T>& point : spine) {
        if (point.used) bufferC[k++] = transformPointByMatrix(transform, point.position);
        for (std::size_t j = 0; j < point.side2Pixels.size(); ++j)
            if (scan->isValid(point.side2Pixels[j].row, point.side2Pixels[j].column))
                bufferC[k++] = transformPointByMatrix(transform, point.side2Points[j]);
        for (std::size_t j = 0; j < point.side1Pixels.size(); ++j)
            if (scan->isValid(point.side1Pixels[j].row, point.side1Pixels[j].column))
                bufferC[k++] = transformPointByMatrix(transform, point.side1Points[j]);
    }
    return true;
}

template class SpinePoint<int>;
// The member definitions live in this source file, so another element type needs its own
// instantiation here to link.
template class Delta<int>;
