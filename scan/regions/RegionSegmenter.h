#pragma once

#include "ImageRegionGrow.h"
#include "RegionFit.h"

#include <cstdint>
#include <map>
#include <memory>

class ImageCore;
class RobustFitter;

// The edge tolerance of the segmentation dialog.
struct SegmentationTolerance {
    double value = 0.02;
};

// The regions segmented in one image, with the label image that maps every
// pixel to its region (-1: none) and the edge bytes the growing stops at.
class RegionSegmenter {
public:
    RegionSegmenter() = default;
    RegionSegmenter(const RegionSegmenter&) = delete;
    RegionSegmenter& operator=(const RegionSegmenter&) = delete;
    ~RegionSegmenter() { reset(); }

    bool init(ImageCore* image);
    void reset();
    // The id of the new region, -1 when not ready or no surface fitted, -2
    // when the line seeds no region. The points are clamped in place.
    int segment(int& row0, int& column0, int& row1, int& column1, const RegionFitKinds& fitKinds, int32_t tag,
                const RobustFitter* fitter);
    void fitRegionRectangle(int id);
    int nextFreeId() const;

    const std::map<int32_t, RegionFit>& getRegions() const { return regions; }
    std::map<int32_t, RegionFit>& getRegions() { return regions; }
    const int32_t* getLabels() const { return labels.get(); }
    const uint8_t* getEdges() const { return edges.get(); }
    bool isReady() const { return ready; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

private:
    std::map<int32_t, RegionFit> regions;
    ImageCore* image = nullptr;
    std::unique_ptr<int32_t[]> labels;
    std::unique_ptr<uint8_t[]> edges;
    int width = 0;
    int height = 0;
    bool ready = false;
};
