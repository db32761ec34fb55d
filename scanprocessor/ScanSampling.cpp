/*
 * Decides which pixels near the top of a scan stay when its two half turns see the same
 * directions, and probes how much memory can still be had. buildOverlapMask sets the shared
 * directionCellScale, has directionCellAngles turn the direction of each examined pixel into a
 * pair of cells, and gathers pixels in a hash keyed by that pair before it writes them back to the
 * mask. memCheck stands apart and works only on the heap and the run log.
 */
#include "ScanSampling.h"

#include "ProcessorLog.h"

#include "scan/masks/ImageMask.h"
#include "scanexchange/HashWZ.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

// Set and used by buildOverlapMask, which the batch runs under its overlap
// mask's lock, one scan at a time.
double directionCellScale = 1.0;

// The vector may have any length but zero, since it is divided by that length.
void directionCellAngles(const double d[3], int32_t& cellY, int32_t& cellX)
{
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double ux = d[0] / length, uy = d[1] / length;
    // Rounding can carry a component just past 1, where acos gives NaN and the cast to an integer
    // would be undefined.
    cellX = int32_t(std::acos(std::clamp(ux, -1.0, 1.0)) * directionCellScale);
    cellY = int32_t(std::acos(std::clamp(uy, -1.0, 1.0)) * directionCellScale);
}

void buildOverlapMask(ImageMask& M, float a, float b, bool doubleRowSpacing)
{
    const int W = M.getWidth(), H = M.getHeight();
    // This comes to a / pi cells per radian: with 1000 columns per turn, the half turn that acos
    // can return spans cells 0 to 1000.
    directionCellScale = (180.0 / M_PI) / (180.0 / a);
    M.setAll(1);
    processorlog::resetProcessingProgress(20);
    const int h = int(a / 2 + b);
    const int rows = H / 5;
    const int every = std::max(1, h / 20);
    auto hash = std::make_unique<HashWZ<Xpoint>>();
    for (int c = 0; c < h && rows > 0; ++c) {
        if (c % every == 0)
            processorlog::stepProcessingProgress();
        const double azimuth = M_PI * double(float(2.0 * c / a));
        // The shift keeps equal directions seen in different quarters of the width under different
        // keys.
        int offset = 0;
        if (c > 3 * W / 4)
            offset = 2 * W;
        else if (c > W / 2)
            offset = 3 * W / 2;
        else if (c > W / 4)
            offset = W;
        for (int t = 0; t < rows; ++t) {
            const double q = doubleRowSpacing ? double(float(4.0 * t / a)) : double(float(2.0 * t / a));
            const double elevation = M_PI / 2 + M_PI * q;
            const double direction[3] = {std::cos(elevation) * std::sin(azimuth),
                                         std::cos(elevation) * std::cos(azimuth), std::sin(elevation)};
            int32_t cellY = 0, cellX = 0;
            directionCellAngles(direction, cellY, cellX);
            cellX += offset;
            // Two cells cannot share a key while cellY stays below 100000; it reaches a at most.
            const int64_t key = int64_t(cellX) * 100000 + cellY;
            M.clearPixel(t, c);
            if (c + h < W)
                M.clearPixel(t, c + h);
            if (key >= 0)
                hash->insert(key, Xpoint(c, t));
        }
    }
    const double r = doubleRowSpacing ? double(int(a) - (W % 2 == 1 ? 1 : 0)) : double(W);
    // Kept pixels are set only after the whole sweep has cleared. With a = 1000, b = 20, a width
    // of 1020 and single row spacing, column 100 has its mirror at 900, which the sweep clears at
    // c = 380.
    for (Xpoint* p = hash->first(); p; p = hash->next()) {
        const int u = p->column, t = p->row;
        M.setPixel(t, u);
        const int mirror = a / 2 > u ? int(float(r - b - u)) : int(float(r - (u - a / 2)));
        if (mirror >= 0 && mirror < W)
            M.setPixel(t, mirror);
    }
}

void memCheck(const char* message)
{
    processorlog::logLine("memCheck(const char *msg )");
    constexpr int blocks = 384;
    void* table[blocks] = {};
    char map[blocks];
    std::fill(map, map + blocks, '.');
    void* allocated[blocks] = {};
    bool failed = false;
    for (int i = 0; i < blocks; ++i) {
        allocated[i] = std::malloc(8388096);
        if (!allocated[i]) {
            failed = true;
            break;
        }
        // Only the low 32 bits of the address count, so the index can reach 511; blocks whose
        // index is 384 or more (3 GiB and up) leave no mark.
        const uint64_t index = (uint64_t(reinterpret_cast<uintptr_t>(allocated[i])) & 0xFFFFFFFFu) / 8388608u;
        if (index < blocks) {
            map[index] = 'A';
            table[index] = allocated[i];
        }
    }
    if (failed) {
        processorlog::logLine("\n");
        processorlog::logLine(message);
        for (int i = 0; i < blocks; ++i) {
            if (i % 16 == 0)
                processorlog::logLine("\n");
            char line[32];
            std::snprintf(line, sizeof line, " %p", table[i]);
            processorlog::logLine(line);
        }
        for (int i = 0; i < blocks; ++i) {
            if (i % 16 == 0)
                processorlog::logLine("\n");
            const char line[3] = {' ', map[i], 0};
            processorlog::logLine(line);
        }
        processorlog::logLine("\n");
    }
    // Entries after a failed request are still null, which free accepts.
    for (void* block : allocated)
        std::free(block);
}
