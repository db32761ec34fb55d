#pragma once
// Tracing a pipe or a steel member between two picks in a bubble view: a
// spine of scan pixels whose points lie near the line between the picks,
// and for each spine pixel the member's surface pixels found by walking
// sideways inside the cross-section through it. The fits of pipes and
// sections read these point sets.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/Vector.h"

// The step across the spine at pixel (c, r) towards its next sample
// (cn, rn): one pixel along the larger of the two offsets, the other in
// proportion; the two may not be the same pixel.
void spineStepBetween(int c, int r, int cn, int rn, double& stepColumns, double& stepRows);

class BubbleViewer;
class Matrix;
class ThreeDEntity;

// What a trace reads of a viewer's scan. Pixels are (column, row) of the
// bubble store, which is the scan image's grid.
class TraceScan {
public:
    virtual ~TraceScan() = default;
    virtual int storeWidth() const = 0;
    virtual int storeHeight() const = 0;
    virtual int imageHeight() const = 0;
    // The scan's own validity test (row first, then column).
    virtual bool isValid(int row, int column) const = 0;
    // The 3D point of a pixel in the scan frame; (0, 0, 0) without a return.
    virtual Vector pointAt(int column, int row) const = 0;
    virtual double rangeAt(int column, int row) const = 0;
    // The pixel a direction from the scanner falls on (the wrap-around
    // correction on); false when the direction has no pixel.
    virtual bool directionToPixel(const Vector& direction, int& column, int& row) = 0;
    // Moves a pixel estimate to the neighbouring pixel whose point lies
    // nearest the target, as long as that gets nearer.
    virtual void refinePixelTowardsPoint(int& column, int& row, const Vector& target) const;
    // The 3D point looked up only strictly inside the store (0 < column <
    // width, 0 < row < height); (0, 0, 0) elsewhere.
    Vector pointInside(int column, int row) const
    {
        return column > 0 && column < storeWidth() && row > 0 && row < storeHeight() ? pointAt(column, row)
                                                                                     : Vector();
    }
};

// The trace services of a bubble viewer: its bubble store for directions
// and bounds, its scan image (else the store's ranges) for points.
std::unique_ptr<TraceScan> makeViewerTraceScan(BubbleViewer* viewer);

struct TracePixel {
    int32_t column = 0;
    int32_t row = 0;
    bool operator==(const TracePixel& o) const { return column == o.column && row == o.row; }
};

// A scratch array that only grows: a larger need frees the old array and
// takes one of exactly the needed size (zeroed).
template <typename T>
class GrowBuffer {
public:
    // False (and nothing held) when the memory cannot be had.
    bool reserve(std::size_t n)
    {
        if (n <= cap) return true;
        data.reset();
        cap = 0;
        data.reset(new (std::nothrow) T[n]());
        if (!data) return false;
        cap = n;
        return true;
    }
    void release()
    {
        data.reset();
        cap = 0;
    }
    T* get() { return data.get(); }
    const T* get() const { return data.get(); }
    T& operator[](std::size_t i) { return data[i]; }
    const T& operator[](std::size_t i) const { return data[i]; }
    std::size_t capacity() const { return cap; }

private:
    std::unique_ptr<T[]> data;
    std::size_t cap = 0;
};

template <typename T>
class SpinePoint {
public:
    SpinePoint() = default;
    virtual ~SpinePoint() = default;
    SpinePoint(const SpinePoint&) = default;
    SpinePoint(SpinePoint&&) noexcept = default;
    SpinePoint& operator=(const SpinePoint&) = default;
    SpinePoint& operator=(SpinePoint&&) noexcept = default;
    void clearSides()
    {
        side1Pixels.clear();
        side1Pixels.shrink_to_fit();
        side1Points.clear();
        side1Points.shrink_to_fit();
        side2Pixels.clear();
        side2Pixels.shrink_to_fit();
        side2Points.clear();
        side2Points.shrink_to_fit();
    }

    T column = 0, row = 0;
    Vector position;
    std::vector<TracePixel> side1Pixels;
    std::vector<Vector> side1Points;
    std::vector<TracePixel> side2Pixels;
    std::vector<Vector> side2Points;
    uint8_t used = 0;
};

template <typename T>
class Delta {
public:
    static constexpr double defaultSpineTolerance = 0.025;

    Delta() = default;
    // The two picked ends in their viewers.
    Delta(TracePixel start, TracePixel end, BubbleViewer* startViewer, BubbleViewer* endViewer);
    // The same over given trace services (the same viewer for both ends).
    Delta(TracePixel start, TracePixel end, TraceScan* scan);
    virtual ~Delta();
    Delta(const Delta&) = delete;
    Delta& operator=(const Delta&) = delete;

    // The sample spacing along a pick line of the length.
    static double sampleSpacing(double length);

    // Builds the spine and the sideways walks; radiusBound is the largest
    // distance from a spine point at which a walk goes on. pixelStep only
    // serves ends in two viewers.
    void traceSpine(int pixelStep, double radiusBound);
    // The pixel of the pixel's point projected onto the plane of the unit
    // normal axis at the signed distance axialOffset from the origin.
    TracePixel projectToSection(TracePixel pixel, double axialOffset, const Vector& axis) const;
    // all: every spine point and side pixel; else the used spine points and
    // the side pixels the scan reports valid.
    int countPoints(bool all) const;
    // Buffer C filled with the used spine positions, then their valid side-2
    // and side-1 points, through the 4 x 4 transform; false (every buffer
    // released) when the buffer cannot be had.
    bool gatherPoints(const Matrix& transform, int& count);
    void clearSpine() { spine.clear(); }
    void releaseBuffers();
    // The pipe of this trace (traced with pixel step 3 and radius bound
    // 0.25) made in the viewer's scan node; null with the reason told.
    ThreeDEntity* fitPipe(BubbleViewer* viewer, double& standardDiameter, double& nominalSize, int kind,
                          std::string& standardName);

    TracePixel startPixel, endPixel;
    double stepColumns = 0, stepRows = 0;
    double spineTolerance = defaultSpineTolerance;
    std::vector<SpinePoint<T>> spine;
    BubbleViewer* startViewer = nullptr;
    BubbleViewer* endViewer = nullptr;
    // Scratch buffers of the fits.
    GrowBuffer<Vector> bufferA, bufferB, bufferC, bufferD;
    GrowBuffer<double> values;
    GrowBuffer<int32_t> histogram;

    // Histograms over local member points (x along, y across the face, z
    // out of it): lengths in metres, -1 when there is none (or no memory).
    // The deepest well-filled millimetre of |z| behind the face (z < 0),
    // from 0.1 m on.
    double depthFromHistogram(const Vector* points, int count);
    // The first millimetre of y (y > 0, |z| < 0.1), from 0.05 m on, holding
    // more than 0.4 of the peak.
    double firstRiseInHistogram(const Vector* points, int count);
    // The fullest millimetre of |y| (angles, kind 10: all points from 0;
    // else y > 0 from 0.05 m on).
    double firstRiseInHistogramAbs(const Vector* points, int count, int kind);
    // The far edge of |z| behind the face in 2.5 mm bins: the first bin
    // after the peak below 5 % of it.
    double edgeFromHistogram(const Vector* points, int count, int kind);
    // Of the distinct values above 0.0001 among the first count entries of
    // the value buffer, the one just above the middle; 0 when none.
    double upperMiddleValue(int count);

    TraceScan* getScan() const { return scan; }
    // The number of samples the last trace took along the pick line.
    int getSampleCount() const { return sampleCount; }

private:
    void walkSide(SpinePoint<T>& point, int column, int row, const Vector& from, int sign, double g, const Vector& axis,
                  double radiusBound);

    std::unique_ptr<TraceScan> ownScan;
    TraceScan* scan = nullptr;
    int sampleCount = 0;
    // The samples of a trace, kept so a second trace takes no new memory.
    std::vector<TracePixel> samples;
};

// The point through the 4 x 4 transform as a homogeneous point.
Vector transformPointByMatrix(const Matrix& m, const Vector& p);
// Distance of a point from the line through base along the unit direction.
double distanceFromLine(const Vector& p, const Vector& base, const Vector& direction);

extern template class SpinePoint<int>;
extern template class Delta<int>;
