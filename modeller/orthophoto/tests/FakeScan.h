/*
 * Keeps the image in three parallel row-major arrays, sized once by the constructor and all
 * written through set. The getters read the same arrays by column and row or by linear index. A
 * pixel never set stays invalid with intensity 0, and only isValid tells it apart, so callers ask
 * that before they read a point.
 */
#pragma once
// A scan image of the tests' own: each pixel a point in the scanner's
// frame, an intensity and a validity flag, set one by one.

#include "scan/images/ImageInterface.h"

#include <vector>

class FakeScan : public ImageInterface {
public:
    FakeScan(int columns, int rows)
        : cols(columns), rowCount(rows), points(std::size_t(columns * rows)), values(std::size_t(columns * rows), 0),
          valid(std::size_t(columns * rows), 0)
    {
    }
    // Column and row must lie inside the image, since index does no range check.
    void set(int col, int row, const Vector& p, uint16_t value)
    {
        points[index(col, row)] = p;
        values[index(col, row)] = value;
        valid[index(col, row)] = 1;
    }
    // In a scan 5 columns wide, column 2 of row 1 is 1 * 5 + 2 = 7.
    std::size_t index(int col, int row) const { return std::size_t(row) * std::size_t(cols) + std::size_t(col); }

    std::string getHeaderText() override { return {}; }
    int getSizeX() const override { return cols; }
    int getSizeY() const override { return rowCount; }
    uint16_t* getIntensityArray() override { return values.data(); }
    uint16_t* getRangeArray() override { return nullptr; }
    // Row comes first here, unlike in set and getPoint. The bounds are tested before index is
    // used, so positions outside the image give 0 instead of a read past the arrays.
    int isValid(int row, int col) override
    {
        return col >= 0 && row >= 0 && col < cols && row < rowCount && valid[index(col, row)];
    }
    bool getPointByIndex(int64_t, FloatVector&) override { return false; }
    // Narrows to float, while getPointD hands out the stored doubles. Both return true for unset
    // pixels too.
    bool getPoint(int col, int row, float* p) override
    {
        const Vector& v = points[index(col, row)];
        p[0] = float(v.x);
        p[1] = float(v.y);
        p[2] = float(v.z);
        return true;
    }
    bool getPointD(int col, int row, Vector& p) override
    {
        p = points[index(col, row)];
        return true;
    }
    bool hasRangeData() const override { return true; }
    bool hasIntensityData() const override { return true; }
    bool hasPointData() const override { return true; }
    uint16_t getIntensity(int col, int row) override { return values[index(col, row)]; }
    // The linear index counts as index does, along the rows.
    uint16_t getIntensityAt(int64_t i) override { return values[std::size_t(i)]; }
    uint16_t getCorrectedIntensity(int col, int row) override { return values[index(col, row)]; }
    uint16_t getCorrectedIntensityAt(int64_t i) override { return values[std::size_t(i)]; }
    // Points are in the scanner's frame, so the range is simply the length of the vector.
    double getRange(int col, int row) override { return vectorLength(points[index(col, row)]); }
    void autoContrast(int) override {}
    float getColumnAzimuth(int) override { return 0.0f; }
    double getRowAngleStep() const override { return 0.036; }
    Vector getScannerPosition() const override { return Vector(); }
    Vector getScannerOrientation() const override { return Vector(); }
    float getAzimuthSpan() override { return 360.0f; }
    void clearPartialBoxes() override {}
    int getPartialBoxCount() const override { return 0; }
    void resetMasks() override {}
    ImageMask* maskMixedPixelsInBox(float, int, int, int, int, int, int, int) override { return nullptr; }

private:
    int cols, rowCount;
    std::vector<Vector> points;
    std::vector<uint16_t> values;
    std::vector<unsigned char> valid;
};
