#pragma once

#include <cstdint>

class ImageCore;

// Which surfaces a region may be fitted with.
struct RegionFitKinds {
    bool plane = true;
    bool cylinder = true;
};

// Marks in the image's edge mask (type 4) the pixels where the surface
// turns by more than angle degrees between the neighbours step pixels away
// on either side; answers false when the image has no such mask to fill.
bool computeEdgeMask(ImageCore* image, double angle, int step, int visible);
