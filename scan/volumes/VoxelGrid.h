#pragma once

#include "core/Vector.h"

#include <cstdint>

// The box of cubic cells laid over the points of a scan to keep one point
// per cell. Index 0 on every axis is the margin layer below the points.
class VoxelGrid {
public:
    void reset();
    VoxelGrid init(const FloatVector& origin, const FloatVector& lowerCorner, const FloatVector& upperCorner,
                   float cellSize);
    bool contains(int ix, int iy, int iz) const
    {
        return ix > 0 && ix < countX && iy > 0 && iy < countY && iz > 0 && iz < countZ;
    }
    void release() {}

    FloatVector origin;
    FloatVector low;
    FloatVector high;
    int countX = 0;
    int countY = 0;
    int countZ = 0;
    int64_t cellTotal = 0;
    float cellSize = 0.0f;
    // cellSize squared, for distance tests against one cell.
    float cellSizeSquared = 0.0f;
};
