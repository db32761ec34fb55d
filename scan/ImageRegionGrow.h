#pragma once

#include <cstdint>

class ImageCore;
class RegionFit;
class RobustFitter;

// Which surfaces a region may be fitted with.
struct RegionFitKinds
{
    bool plane = true;
    bool cylinder = true;
};

// Grows a region of pixels from the seed line between (row0, column0) and
// (row1, column1), bounded by edge pixels (a non-zero edge byte, or a pixel
// that the image's edge mask removes), pixels the image does not keep and
// pixels already labelled; labels its pixels id and fits the allowed
// surfaces. -1 when the seed line cannot start a region, 0 when no surface
// fits (its labels are taken back), 1 when one was fitted.
int growImageRegion(ImageCore* image, const uint8_t* edges, int32_t* labels, int row0, int column0, int row1,
                    int column1, int id, RegionFit& region, const RegionFitKinds& fitKinds,
                    const RobustFitter* fitter);

// Marks in the image's edge mask (type 4) the pixels where the surface
// turns by more than angle degrees between the neighbours step pixels away
// on either side; answers false when the image has no such mask to fill.
bool computeEdgeMask(ImageCore* image, double angle, int step, int visible);
