#pragma once
// A small scan image and palette for the grid tests.

#include "scan/images/ImageInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cartimagetest {

// An image of w x h pixels whose point at (c, r) is (c, r, 1) (the plain
// form), (c, r, 2) (the direct form) or (c, r, a + b) (between limits), with
// intensities and validity the test sets.
class TestImage : public ImageInterface {
public:
    TestImage(int w, int h) : w_(w), h_(h), intensity_(std::size_t(w * h), 0), valid_(std::size_t(w * h), 1) {}

    void setIntensity(int c, int r, uint16_t v) { intensity_[std::size_t(r * w_ + c)] = v; }
    void setValid(int c, int r, bool v) { valid_[std::size_t(r * w_ + c)] = v; }

    std::string getHeaderText() override { return {}; }
    int getSizeX() const override { return w_; }
    int getSizeY() const override { return h_; }
    uint16_t* getIntensityArray() override { return intensity_.data(); }
    uint16_t* getRangeArray() override { return nullptr; }
    int isValid(int row, int column) override { return valid_[std::size_t(row * w_ + column)]; }
    bool getPointByIndex(int64_t, FloatVector&) override { return false; }
    bool getPoint(int c, int r, float* p) override
    {
        p[0] = float(c);
        p[1] = float(r);
        p[2] = 1;
        return true;
    }
    bool computePoint(int c, int r, float* p) override
    {
        p[0] = float(c);
        p[1] = float(r);
        p[2] = 2;
        return true;
    }
    void getPointInRange(int c, int r, double a, double b, float* p) override
    {
        p[0] = float(c);
        p[1] = float(r);
        p[2] = float(a + b);
    }
    bool hasRangeData() const override { return false; }
    bool hasIntensityData() const override { return true; }
    bool hasPointData() const override { return true; }
    uint16_t getIntensity(int c, int r) override { return intensity_[std::size_t(r * w_ + c)]; }
    uint16_t getIntensityAt(int64_t i) override { return intensity_[std::size_t(i)]; }
    uint16_t getCorrectedIntensity(int c, int r) override { return getIntensity(c, r); }
    uint16_t getCorrectedIntensityAt(int64_t i) override { return getIntensityAt(i); }
    void autoContrast(int) override {}
    float getColumnAzimuth(int) override { return 0; }
    double getRowAngleStep() const override { return 0; }
    float getAzimuthSpan() override { return 0; }
    void clearPartialBoxes() override {}
    int getPartialBoxCount() const override { return 0; }
    void resetMasks() override {}
    ImageMask* maskMixedPixelsInBox(float, int, int, int, int, int, int, int) override { return nullptr; }

private:
    int w_, h_;
    std::vector<uint16_t> intensity_;
    std::vector<uint8_t> valid_;
};

// A palette whose entry k is k / 4 (so grey = intensity / 256).
inline const std::vector<uint8_t>& quarterPalette()
{
    static std::vector<uint8_t> p = [] {
        std::vector<uint8_t> v(1024);
        for (int k = 0; k < 1024; ++k)
            v[std::size_t(k)] = uint8_t(k / 4);
        return v;
    }();
    return p;
}

}  // namespace cartimagetest

using cartimagetest::quarterPalette;
using cartimagetest::TestImage;
