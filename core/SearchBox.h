#pragma once

// The search grid over a set of points: corners one cell beyond them, an
// even number of cells of the search radius on every axis. Shared by the
// mesh reconstruction's neighbour search and the clash volume.

#include "core/Vector.h"

#include <cstdint>

struct SearchBox {
    FloatVector offset;
    FloatVector minimum;
    FloatVector maximum;
    std::int32_t nx = 0, ny = 0, nz = 0, cells = 0;
    float grainSize = 0.0f;
    float grainSquared = 0.0f;

    // The voxel index of a position (cells truncated toward zero).
    std::int32_t voxelIndex(const FloatVector& p) const;
};

// The box around minimum..maximum grown by the radius, cells of the radius
// (each count made even; a count beyond 32 bits saturates, and callers
// refuse such a grid).
SearchBox makeSearchBox(const FloatVector& offset, const FloatVector& minimum, const FloatVector& maximum,
                        double radius);
