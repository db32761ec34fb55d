#pragma once

#include "BoundaryPoint.h"
#include "PlaneOutline.h"

#include "core/Vector.h"
#include "core/fit/CylinderCore.h"
#include "core/fit/PlaneCore.h"

#include <cstdint>
#include <utility>
#include <vector>

class ImageCore;
class SubMask;

// One segmented region of a scan image with its fitted surface.
class RegionFit {
public:
    RegionFit() = default;
    RegionFit(const RegionFit& other);
    RegionFit& operator=(const RegionFit& other);
    ~RegionFit() = default;

    void setPlane(const Vector& normal, double distance) { plane.set(normal, distance); }
    void setCylinder(double radius, const Vector& start, const Vector& end) { cylinder.setGeometry(radius, start, end); }
    PlaneCore* planeCore() { return &plane; }
    CylinderCore* cylinderCore() { return &cylinder; }
    int32_t getTag() const { return tag; }
    void setTag(int32_t value) { tag = value; }

    void traceBoundary(const int32_t* labels, int id, ImageCore* image);
    void fitBoundaryRectangle(ImageCore* image);
    // New array of outline points (free with delete[]), or null when empty.
    BoundaryPoint* boundaryPoints(int& count) const;
    // New sub-mask over the bounding rectangle with the region's pixels set.
    SubMask* toSubMask(ImageCore* image) const;

    int32_t firstRow = 0;
    int32_t firstColumn = 0;
    int32_t lastRow = 0;
    int32_t lastColumn = 0;
    std::vector<std::pair<int32_t, int32_t>> pixels;      // (row, column)
    std::vector<std::pair<int32_t, int32_t>> workPixels;  // not copied
    int32_t kind = 0;
    PlaneOutline boundary;
    PlaneCore plane;
    CylinderCore cylinder;
    int32_t tag = 0;
};
