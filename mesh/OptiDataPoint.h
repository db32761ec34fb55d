#pragma once

// A measured point the mesh optimiser fits the surface to: where it is, the
// face it is closest to and how far, and the region it was labelled with.

#include "core/Vector.h"

#include <cstdint>

class OptiFace;

struct DataPoint
{
    Vector position;
    std::int32_t index = -1;
    OptiFace* closestFace = nullptr;
    double squaredDistance = 1e30;
    double barycentric[3] = {0.0, 0.0, 0.0};
    std::int32_t region = 0;

    // Forgets the closest face, so the next projection starts afresh.
    void reset()
    {
        closestFace = nullptr;
        squaredDistance = 1e30;
    }
};
