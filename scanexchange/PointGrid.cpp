/*
 * Copies a simple scan into row-by-row vectors, transposing it when the scan is stored line by
 * line.
 */
#include "PointGrid.h"

#include "SimpleScan.h"

#include <algorithm>
#include <cstring>
#include <new>

bool PointGrid::assign(const SimpleScan& scan)
{
    // Emptied before the checks, so a refused scan leaves nothing of an earlier grid behind.
    columns = rows = 0;
    points.clear();
    intensities.clear();
    const uint64_t n = scan.elementCount();
    if (!scan.planesValid() || n == 0 || !scan.cartesian() || !scan.intensities())
        return false;
    try {
        points.resize(3 * n);
        intensities.resize(n);
    } catch (const std::bad_alloc&) {
        points.clear();
        intensities.clear();
        return false;
    }
    // Set only once both vectors have their memory; after a failed allocation cellCount()
    // therefore still answers 0.
    columns = scan.lineCount();
    rows = scan.pointsPerLine();
    std::copy(scan.transformMatrix(), scan.transformMatrix() + 16, transform);
    imageWidth = scan.imageColumns();
    imageHeight = scan.imageRows();
    if (!scan.isLineMajor()) {
        // Point-major storage is already row x columns + column.
        std::memcpy(points.data(), scan.cartesian(), 12 * n);
        std::memcpy(intensities.data(), scan.intensities(), 2 * n);
        return true;
    }
    const size_t C = size_t(columns), R = size_t(rows);
    for (size_t c = 0; c < C; ++c) {
        const float* src = scan.cartesian() + 3 * c * R;
        const int16_t* isrc = scan.intensities() + c * R;
        for (size_t r = 0; r < R; ++r) {
            std::memcpy(&points[3 * (r * C + c)], src + 3 * r, 12);
            intensities[r * C + c] = isrc[r];
        }
    }
    return true;
}
