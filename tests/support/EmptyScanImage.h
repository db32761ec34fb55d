#pragma once
// Scan images of the tests' own, for code that reads images (region
// growing, segmentation, frustum windows). A test's image derives from one
// and gives what its case needs.

#include "scan/images/ImageInterface.h"

#include <cstdint>
#include <string>

namespace testsupport {

// An image of w x h pixels that holds nothing: every operation the image
// classes leave open answers null, zero or false (no arrays, no data of any
// kind, no valid pixel, no azimuths, no partial boxes, no scanner pose).
// Base is ImageInterface, or ImageCore for the core's own defaults.
template <class Base>
struct EmptyImageOf : Base {
    int w = 0, h = 0;

    EmptyImageOf() = default;
    EmptyImageOf(int width, int height) : w(width), h(height) {}

    std::string getHeaderText() override { return {}; }
    int getSizeX() const override { return w; }
    int getSizeY() const override { return h; }
    uint16_t* getIntensityArray() override { return nullptr; }
    uint16_t* getRangeArray() override { return nullptr; }
    int isValid(int, int) override { return 0; }
    bool getPointByIndex(int64_t, FloatVector&) override { return false; }
    bool hasRangeData() const override { return false; }
    bool hasIntensityData() const override { return false; }
    bool hasPointData() const override { return false; }
    uint16_t getIntensity(int, int) override { return 0; }
    uint16_t getIntensityAt(int64_t) override { return 0; }
    uint16_t getCorrectedIntensity(int, int) override { return 0; }
    uint16_t getCorrectedIntensityAt(int64_t) override { return 0; }
    void autoContrast(int) override {}
    float getColumnAzimuth(int) override { return 0; }
    double getRowAngleStep() const override { return 0; }
    bool hasScannerPose() const override { return false; }
    Vector getScannerPosition() const override { return {}; }
    Vector getScannerOrientation() const override { return {}; }
    float getAzimuthSpan() override { return 0; }
    void clearPartialBoxes() override {}
    int getPartialBoxCount() const override { return 0; }
    void resetMasks() override {}
    ImageMask* maskMixedPixelsInBox(float, int, int, int, int, int, int, int) override { return nullptr; }
};

using EmptyScanImage = EmptyImageOf<ImageInterface>;

// A grid of points with range data: every pixel of the w x h image is valid;
// the test gives the points (getPoint, getPointDouble).
struct PointGridImage : EmptyScanImage {
    using EmptyImageOf<ImageInterface>::EmptyImageOf;

    int isValid(int row, int column) override { return row >= 0 && row < h && column >= 0 && column < w ? 1 : 0; }
    bool hasRangeData() const override { return true; }
    bool hasPointData() const override { return true; }
};

}  // namespace testsupport
