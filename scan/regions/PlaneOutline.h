#pragma once

// The outline of a plane segment in the plane's own frame: the traced and
// simplified boundary of its labelled pixels, or the smallest rectangle
// around that boundary.

#include "core/Vector.h"

#include <cstdint>
#include <utility>
#include <vector>

class ImageCore;
class RegionFit;

class PlaneOutline {
public:
    void clear()
    {
        contour.clear();
        outline.clear();
    }

    // The outer boundary of the 8-connected pixels labelled `label` within
    // the segment's pixel box, as pixel-corner points (row, column).
    void traceContour(const std::int32_t* labels, const RegionFit& segment, std::int32_t label, int width, int height);
    // Every contour point through its pixel's viewing ray onto the plane
    // n . x + d = 0, in the plane's (u, v) frame.
    void projectContour(ImageCore* scan, const Vector& n, double d);
    // Fits a polygon with fewer corners to the contour; contour and outline
    // stay as they were when it fails.
    void simplify(ImageCore* scan, const Vector& n, double d, double accuracy, int cycles);
    void fromLabels(const std::int32_t* labels, const RegionFit& segment, std::int32_t label, ImageCore* scan,
                    const Vector& n, double d);
    void minimumRectangle(ImageCore* scan, const Vector& n, double d);

    void setFrame(const Vector& n, double d);

    std::vector<std::pair<double, double>> contour;  // (row, column)
    std::vector<std::pair<double, double>> outline;  // (u, v)
    Vector origin;
    Vector axisU;
    Vector axisV;
};
