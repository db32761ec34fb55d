/*
 * Turns a scan image into numbered surface regions, grown one at a time from a seed line. Setup
 * allocates the label and edge arrays and copies the edge mask into bytes; each later segmentation
 * grows over those shared arrays and stores its fit under a new id. Setup must come first, as
 * segmentation refuses to run until the arrays exist.
 */
#include "RegionSegmenter.h"

#include "ImageRegionHooks.h"
#include "RegionGrowing.h"
#include "scan/images/ImageCore.h"
#include "scan/masks/ImageMask.h"

#include <algorithm>
#include <new>

bool RegionSegmenter::init(ImageCore* source)
{
    reset();
    image = source;
    if (!image)
        return false;
    width = image->getSizeX();
    height = image->getSizeY();
    const size_t n = size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0);
    labels.reset(new (std::nothrow) int32_t[n ? n : 1]);
    edges.reset(new (std::nothrow) uint8_t[n ? n : 1]);
    if (!labels || !edges) {
        reset();
        return false;
    }
    std::fill(labels.get(), labels.get() + n, -1);
    std::fill(edges.get(), edges.get() + n, uint8_t(0));
    ready = true;
    SegmentationTolerance tolerance;
    if (segmentationTolerancePromptBox(tolerance.value) != 0)
        return false;
    showStatusMessage("Extracting edges. Please wait ...");
    // An edge mask already on the image is reused and not computed again.
    if (!image->hasImageMask(4))
        computeEdgeMask(image, 5, 2, 1);
    // The growing stops at the pixels the edge mask clears.
    const ImageMask* mask = image->hasImageMask(4) ? image->findImageMask(4) : nullptr;
    // A mask of another size is ignored, leaving the edge bytes zero. Bytes are stored row by row:
    // at width 100, row 2, column 3 is byte 203.
    if (mask && mask->getWidth() == width && mask->getHeight() == height)
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                edges[size_t(r) * size_t(width) + size_t(c)] = mask->testPixel(r, c) == 0 ? 1 : 0;
    return true;
}

void RegionSegmenter::reset()
{
    labels.reset();
    edges.reset();
    regions.clear();
    ready = false;
    width = height = 0;
}

int RegionSegmenter::segment(int& row0, int& column0, int& row1, int& column1, const RegionFitKinds& fitKinds,
                             int32_t tag, const RobustFitter* fitter)
{
    if (!ready)
        return -1;
    auto clamp = [](int& v, int high) { v = v < 0 ? 0 : (v > high ? high : v); };
    clamp(row0, height - 1);
    clamp(row1, height - 1);
    clamp(column0, width - 1);
    clamp(column1, width - 1);
    const int id = nextFreeId();
    RegionFit region;
    const int result = growRegion(image, edges.get(), labels.get(), row0, column0, row1, column1, id, region,
                                  fitKinds, fitter);
    // growRegion's codes are renumbered here, since 0 is a valid region id.
    if (result < 0)
        return -2;
    if (result == 0)
        return -1;
    if (region.kind == 1)
        region.traceBoundary(labels.get(), id, image);
    // The map entry is made only after success, so a failed growth leaves the id free.
    RegionFit& stored = regions[id];
    stored = region;
    stored.setTag(tag);
    return id;
}

void RegionSegmenter::fitRegionRectangle(int id)
{
    // The id must exist already: operator[] would add an empty region under an unknown one.
    regions[id].fitBoundaryRectangle(image);
}

int RegionSegmenter::nextFreeId() const
{
    // The map iterates in ascending order, so the first mismatch is the lowest gap: ids 0, 1, 3
    // give 2.
    int id = 0;
    for (const auto& entry : regions) {
        if (entry.first != id)
            break;
        ++id;
    }
    return id;
}
