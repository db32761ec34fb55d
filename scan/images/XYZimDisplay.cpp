// Display images and display limits of the point grids.

#include "XYZim.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The display gets pointers to this grid's own limits, not copies, so a later change of the limits
// shows through them. Without a line image only displayImage is cleared; displayMax and displayMin
// keep what they held.
void XYZim::showLineIntensity()
{
    if (lineIntensityImage) {
        // Equal limits would leave a display range of zero width.
        if (lineImageMax == lineImageMin)
            lineImageMax = lineImageMin + 1;
        displayMax = &lineImageMax;
        displayMin = &lineImageMin;
        displayImage = lineIntensityImage;
    } else {
        displayImage = nullptr;
    }
}

void XYZim::showIntensity()
{
    if (!intensityImage) {
        showLineIntensity();
        return;
    }
    if (intensityMax == intensityMin)
        intensityMax = intensityMin + 1;
    displayMax = &intensityMax;
    displayMin = &intensityMin;
    displayImage = intensityImage;
}

void XYZim::showRange()
{
    // The fallback is the line image, even when an intensity image exists.
    if (!rangeImage) {
        showLineIntensity();
        return;
    }
    if (rangeMax == rangeMin)
        rangeMax = rangeMin + 1;
    displayMax = &rangeMax;
    displayMin = &rangeMin;
    displayImage = rangeImage;
}

// Sample deviation, dividing by n - 1: for 2, 4, 9 the sum is 15 and the squares add up to 101, so
// the variance is (101 - 75) / 2 = 13. Fewer than two values give 0 for both results.
double XYZim::meanAndDeviation(const uint16_t* values, int64_t n, double& mean)
{
    if (n < 2) {
        mean = 0.0;
        return 0.0;
    }
    double sum = 0.0, squares = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        const double v = values[i];
        sum += v;
        squares += v * v;
    }
    mean = sum / double(n);
    const double variance = (squares - sum * sum / double(n)) / double(n - 1);
    // Rounding can push the variance of nearly equal values just below zero.
    return variance > 0 ? std::sqrt(variance) : 0.0;
}

void XYZim::autoContrast(int)
{
    if (!intensityImage) {
        intensityMax = 65535;
        intensityMin = 0;
        return;
    }
    const int w = width(), h = height();
    int maxV = 0, minV = 65535;
    double sum = 0, squares = 0;
    int64_t count = 0;
    auto take = [&](int v) {
        // Both ends are tracked on every sample: a sample that raises the
        // maximum may also be the smallest so far.
        if (v > maxV)
            maxV = v;
        if (v < minV)
            minV = v;
        sum += v;
        squares += double(v) * v;
        ++count;
    };
    if (partialBoxes.count > 0) {
        Node<PartialInfo_c>* node = partialBoxes.head;
        for (int b = 0; b < partialBoxes.count && node; ++b, node = node->nextNode()) {
            const PartialInfo_c& box = *node->element;
            // End rows and columns are exclusive, and a box that touches the image border starts
            // or stops one pixel inside it.
            const int c0 = box.column0 == 0 ? 1 : box.column0, r0 = box.row0 == 0 ? 1 : box.row0;
            const int c1 = std::min(box.column1, w - 1), r1 = std::min(box.row1, h - 1);
            for (int c = std::max(c0, 0); c < c1; c += 2)
                for (int r = std::max(r0, 0); r < r1; r += 2)
                    take(getIntensity(c, r) / 256);
        }
    } else {
        const int64_t n = pixelCount();
        for (int64_t i = 0; i < n; i += 4)
            take(getIntensityAt(i) / 256);
    }
    // Without samples the old limits stay.
    if (count == 0)
        return;
    const double mean = sum / double(count);
    const double variance = count > 1 ? (squares - sum * sum / double(count)) / double(count - 1) : 0.0;
    const double sd = variance > 0 ? std::sqrt(variance) : 0.0;
    // With mean 100, deviation 20 and samples from 10 to 250 the limits are 60 and 160, stored as
    // 15360 and 40960.
    const double lo = mean - 2 * sd, hi = mean + 3 * sd;
    int lower = (lo > minV ? int(lo) : minV) * 256;
    int upper = (maxV > hi ? int(hi) : maxV) * 256;
    if (upper < lower)
        std::swap(upper, lower);
    intensityMax = upper;
    intensityMin = lower;
}
