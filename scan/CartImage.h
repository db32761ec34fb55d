#pragma once

#include "core/Vector.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class ImageCore;

// A grid of cells over a window of a scan image: each cell holds the 3D
// point and the grey value of the pixel at its corner. Views draw the
// grid instead of every pixel.
class CartImage
{
public:
    CartImage() = default;

    // Allocates columns x rows cells over the window whose corner is
    // (x0, y0) and fills their points from the image; false when the window
    // is empty or lies outside the image.
    bool fill(int imageWidth, int imageHeight, int x0, int y0, int columns, int rows, int cellWidth,
              int cellHeight, ImageCore* image);
    // Stores the display limits; refills the grey values when they change.
    void setSize(int32_t low, int32_t high, const uint8_t* greyTable, int divisor);
    // Grey values from the image's intensities; with maskedOnly, cells whose
    // pixel the image does not keep become 0.
    void fillFromImage(const uint8_t* greyTable, int divisor, bool maskedOnly);
    void clear();

    // One line "x y z" per valid cell, transformed by the row-major 4 x 4
    // matrix (identity when null); the option adds the grey value.
    int writeAscii(std::ostream& out, const double* matrix, bool withGrey) const;
    // GL points of the valid cells in their grey; style 1 draws them red.
    void draw(int style) const;

    bool isEmpty() const { return cells.empty(); }
    FloatVector getPointAt(int64_t pixelIndex) const;
    uint8_t cellAt(int64_t pixelIndex) const;
    int cellIndexOfPixel(int64_t pixelIndex) const;

    int originX = 0;
    int originY = 0;
    int columns = 0;
    int rows = 0;
    int cellWidth = 1;
    int cellHeight = 1;
    int imageWidth = 0;
    int imageHeight = 0;
    int32_t limitLow = 0;
    int32_t limitHigh = 0;
    uint8_t temporary = 0;
    uint8_t hold = 0;
    // How many times the cells were filled from an image (drawing refills
    // only when needed).
    int fillCount = 0;

    struct Cell
    {
        float point[3];
        uint16_t intensity;
        uint8_t grey;
        uint8_t valid;
    };
    std::vector<Cell> cells;

private:
    ImageCore* source = nullptr;
};
