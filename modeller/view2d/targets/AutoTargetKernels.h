#pragma once
// The scan-wide steps of automatic target finding: bright-spot
// classification of a strip, merging of spots that are one dot, and the
// search for the dot triangle of a target (sides 0.19, 0.29, 0.29 m).

#include "BoundaryFollow.h"

#include "core/Vector.h"

#include <array>
#include <vector>

namespace targets {

class AutoTargetPixels {
public:
    virtual ~AutoTargetPixels() = default;
    virtual int columns() const = 0;
    virtual int rows() const = 0;
    virtual int scannerType() const = 0;
    virtual double range(int column, int row) const = 0;  // metres
    virtual double intensity(int column, int row) const = 0;
    virtual bool usable(int column, int row) const = 0;
    virtual Vector point(int column, int row) const = 0;
    // The intensity the code-ring reader weighs: the scanner's own
    // (calibrated) value, on the scale of intensity().
    virtual double scannerIntensity(int column, int row) const { return intensity(column, row); }
    // range() and intensity() of columns x0..x1-1 and rows y0..y1-1 (inside
    // the image), column by column: element (x - x0) * (y1 - y0) + (y - y0).
    // Scans kept in arrays answer a block at a time; this one asks pixel
    // by pixel.
    virtual void readBlock(int x0, int x1, int y0, int y1, double* range, double* intensity) const;
    // Readies the pixels for reads from several threads at once (false when
    // they cannot be read so).
    virtual bool prepareConcurrentReads() { return false; }
};

struct StripClassification {
    std::vector<SpotCentre> spots;  // image coordinates
    int brightCount = 0;            // of the last pass
    double threshold = 0.0;         // of the last pass
    int passes = 0;
};

// Classes pixels of columns x0..x1-1 and rows max(y0, minRow)..min(y1, rows - 1) - 1
// as bright (range below maxRange, intensity fraction above t) or dull by
// range band; t is lowered by 0.1 (not below 0.4) while at most 24 pixels
// are bright. More than 9 bright pixels go to the spot finder.
StripClassification classifyStrip(const AutoTargetPixels& scan, int x0, int x1, int y0, int y1, double t,
                                  double defaultThreshold, double maxRange, int minRow);

// Robust mean of the usable points of the 5 x 5 pixels around (x, y).
Vector averagePointAround(const AutoTargetPixels& scan, int x, int y);

// Spots whose points lie within 0.1 of each other are one dot: both are
// dropped, and their midpoint kept when they are under 6 pixels apart.
void mergeCloseSpots(const AutoTargetPixels& scan, std::vector<SpotCentre>& spots);

// Triples (i <= j <= k) of the points whose sides (|Pj-Pi|, |Pk-Pi|,
// |Pk-Pj|) match the target triangle in one of its three orders within 0.04,
// in the order of the three patterns and, within one, of the triples' keys
// ("i,j,k" as text).
// Triples are formed from a grid of the points, so only points near enough
// to match are paired.
std::vector<std::array<int, 3>> matchTargetTriangles(const std::vector<Vector>& points);

// True when key text "i,j,k" of l sorts before that of r.
bool tripleKeyLess(const std::array<int, 3>& l, const std::array<int, 3>& r);

// More spots than one strip's triangle search takes: with spots at least a
// dot apart, the triples it can match stay within some tens of megabytes.
constexpr size_t maxSpotsPerSearch = 5000;

// Three dots of one target: their spots (image pixels) and the centroid of
// their 3D points, where the target's centre is looked for.
struct DotTriangle {
    SpotCentre dots[3];
    Vector centroid;
};

// Strips 2000 columns wide, starting every 1900 columns below stopColumn,
// over rows firstRow..lastRow: classified, their spots merged, and the dot
// triangles matched on the spots' averaged points. Strips are searched on
// `threads` threads (0: as the hardware offers; the scan's reads must then
// be safe from several threads); the result is in strip order either way.
std::vector<DotTriangle> findDotTriangles(const AutoTargetPixels& scan, int stopColumn, int firstRow,
                                          int lastRow, double threshold, double maxRange, int minRow,
                                          int threads = 1);

}  // namespace targets
