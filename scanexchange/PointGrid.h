#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SimpleScan;

// A simple-scan grid held in memory in the layout the scan builders walk:
// cell index = row x columns + column, where a grid column is a scan line
// and a grid row a point of that line.
struct PointGrid {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<float> points;         // x, y, z per cell
    std::vector<int16_t> intensities;  // one per cell
    double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t imageWidth = 0;  // target scan image size; 0 when not given
    int32_t imageHeight = 0;

    uint64_t cellCount() const { return uint64_t(columns) * uint64_t(rows); }
    const float* point(int32_t column, int32_t row) const
    {
        return &points[3 * (std::size_t(row) * std::size_t(columns) + std::size_t(column))];
    }
    int16_t intensity(int32_t column, int32_t row) const
    {
        return intensities[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
    }

    // Takes the grid of a simple scan whose planes are valid, in either
    // storage order. False (grid left empty) when there is none or the
    // memory cannot be had.
    bool assign(const SimpleScan& scan);
};
