/*
 * Locates the centre of a checkerboard mark in an integer patch to a fraction of a pixel.
 * findCheckerboardPeak correlates the patch with a kernel of four quadrants, stretches the
 * response to 0..255, weights it with its own equalised copy and takes the maximum, which
 * refinePeakSubPixel then places between pixels. The patch is both input and output: the caller
 * gets the weighted response back in place of its pixels.
 */
#include "CheckerboardPeak.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace targets {

// For a = 4 without polarity the first two rows are 1 1 -1 -1 and the last two -1 -1 1 1. The
// weights of an even kernel sum to zero, so an evenly lit area answers 0. With polarity the signs
// swap, and a mark that is dark at top left and bottom right gives the positive response.
void makeCheckerboardKernel(int32_t* kernel, int a, bool polarity)
{
    const int h = a / 2;
    const int32_t w1 = polarity ? -1 : 1;
    const int32_t w2 = -w1;
    for (int i = 0; i < a; ++i)
        for (int j = 0; j < a; ++j)
            kernel[i * a + j] = ((j < h && i < h) || (j >= h && i >= h)) ? w1 : w2;
}

// The window covers rows r - h to r + h - 1, and columns likewise, so the response belongs to the
// pixel just below and right of where the quadrants meet. Positions where it would leave the patch
// get 0: with 10 rows and h = 2, rows 2 to 8 are computed. out must not overlap source, which
// later windows still read.
void correlateWithKernel(const int32_t* source, int32_t* out, const int32_t* kernel, int rows,
                         int cols, int a)
{
    const int h = a / 2;
    const int span = 2 * h;  // window side; weights are read in sequence
    for (int r = 0; r < rows; ++r) {
        int32_t* outRow = out + static_cast<long>(r) * cols;
        if (r - h < 0 || r + h - 1 >= rows || span == 0) {
            std::fill(outRow, outRow + cols, 0);
            continue;
        }
        for (int c = 0; c < cols; ++c) {
            if (c - h < 0 || c + h - 1 >= cols) {
                outRow[c] = 0;
                continue;
            }
            int64_t sum = 0;
            const int32_t* k = kernel;
            for (int dy = -h; dy < h; ++dy) {
                const int32_t* p = source + static_cast<long>(r + dy) * cols + (c - h);
                for (int dx = 0; dx < span; ++dx)
                    sum += static_cast<int64_t>(p[dx]) * *k++;
            }
            // The sum is kept in 64 bits and limited here, so a strong response saturates instead
            // of changing sign.
            sum = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max());
            outRow[c] = static_cast<int32_t>(sum);
        }
    }
}

// Works in place by correlating from a copy, since writing into the patch directly would feed
// results into later windows.
void correlateWithKernel(int32_t* patch, const int32_t* kernel, int rows, int cols, int a)
{
    if (rows <= 0 || cols <= 0)
        return;
    std::vector<int32_t> source(patch, patch + static_cast<long>(rows) * cols);
    correlateWithKernel(source.data(), patch, kernel, rows, cols, a);
}

// Maps the smallest value to 0 and the largest to about 255. With extremes of -300 and 700 the
// scale is 0.255, and 200 becomes floor(127.5) = 127.
void stretchTo255(int32_t* patch, int rows, int cols)
{
    const long n = static_cast<long>(rows) * cols;
    if (n <= 0)
        return;
    // Correlation leaves the first pixel at 0, which brings minV down to 0 at once, and a negative
    // value cannot take the maximum branch. For such input both seeds end as the true extremes.
    int32_t maxV = 0;
    int32_t minV = 1000;
    for (long i = 0; i < n; ++i) {
        const int32_t v = patch[i];
        if (v > maxV)
            maxV = v;
        else if (v < minV)
            minV = v;
    }
    const int64_t range = static_cast<int64_t>(maxV) - minV;
    if (range == 0) {
        // Nothing to tell apart: a flat response carries no target.
        std::fill(patch, patch + n, 0);
        return;
    }
    const float scale = 255.0f / static_cast<float>(range);
    for (long i = 0; i < n; ++i) {
        const float s = static_cast<float>(static_cast<int64_t>(patch[i]) - minV) * scale;
        patch[i] = static_cast<int32_t>(std::floor(s));
    }
}

// Level 0 stays 0 and the other levels spread by rank: values 0, 0, 10, 20 become 0, 0, 127, 255.
// The clamp comes first because the values index the tables.
void equaliseHistogram(int32_t* values, int rows, int cols)
{
    const long n = static_cast<long>(rows) * cols;
    if (n <= 0)
        return;
    int64_t cumulative[256] = {};
    for (long i = 0; i < n; ++i) {
        values[i] = std::clamp<int32_t>(values[i], 0, 255);
        ++cumulative[values[i]];
    }
    for (int v = 1; v < 256; ++v)
        cumulative[v] += cumulative[v - 1];
    // This is the number of pixels above level 0. When there are none, a divisor of 1 leaves the
    // patch all zero.
    int64_t d = cumulative[255] - cumulative[0];
    if (d == 0)
        d = 1;
    int32_t lookUp[256];
    for (int v = 0; v < 256; ++v)
        lookUp[v] = static_cast<int32_t>((cumulative[v] - cumulative[0]) * 255 / d);
    for (long i = 0; i < n; ++i)
        values[i] = lookUp[values[i]];
}

// Without a positive value the peak stays at the middle of the patch with value 0. The strict
// comparison keeps the first of equal maxima in row order.
void findPeak(const int32_t* values, int rows, int cols, CheckerboardPeak& result)
{
    result.peakRow = rows / 2;
    result.peakColumn = cols / 2;
    result.peakValue = 0;
    int32_t best = 0;
    for (int r = 0; r < rows; ++r) {
        const int32_t* row = values + static_cast<long>(r) * cols;
        for (int c = 0; c < cols; ++c) {
            if (row[c] > best) {
                best = row[c];
                result.peakRow = r;
                result.peakColumn = c;
                result.peakValue = best;
            }
        }
    }
}

namespace {

// Offset of the peak of the parabola through the logarithms of three
// values; false when any value is not positive or the curve is flat.
bool gaussianStep(int32_t below, int32_t centre, int32_t above, float& step)
{
    if (centre <= 0 || below <= 0 || above <= 0)
        return false;
    const double a = std::log(static_cast<double>(above) / below);
    const double b = std::log(static_cast<double>(above) / centre);
    const double denom = a - 2.0 * b;
    if (denom == 0.0)
        return false;
    // Values 50, 100, 100 give a = ln 2, b = 0 and a step of 0.5, halfway to the equal neighbour.
    // When the centre is at least as large as both neighbours, the step stays within half a pixel.
    const double s = a / (2.0 * denom);
    if (!std::isfinite(s))
        return false;
    step = static_cast<float>(s);
    return true;
}

}  // namespace

// The whole-pixel position is written first and remains wherever a step cannot be computed, as at
// the patch edge or beside a value that is not positive. Row and column are refined independently.
void refinePeakSubPixel(const int32_t* values, int rows, int cols, CheckerboardPeak* results,
                        int count)
{
    for (int i = 0; i < count; ++i) {
        CheckerboardPeak& p = results[i];
        p.subPixelRow = static_cast<float>(p.peakRow);
        p.subPixelColumn = static_cast<float>(p.peakColumn);
        const int r = p.peakRow;
        const int c = p.peakColumn;
        if (r < 0 || r >= rows || c < 0 || c >= cols)
            continue;
        const long at = static_cast<long>(r) * cols + c;
        float step = 0.0f;
        if (c > 0 && c + 1 < cols && gaussianStep(values[at - 1], values[at], values[at + 1], step))
            p.subPixelColumn = static_cast<float>(c) + step;
        if (r > 0 && r + 1 < rows &&
            gaussianStep(values[at - cols], values[at], values[at + cols], step))
            p.subPixelRow = static_cast<float>(r) + step;
    }
}

CheckerboardPeak findCheckerboardPeak(int32_t* patch, int rows, int cols, int a, bool polarity)
{
    CheckerboardPeak result;
    if (!patch || rows <= 0 || cols <= 0 || a <= 0)
        return result;
    const long n = static_cast<long>(rows) * cols;
    std::vector<int32_t> kernel;
    std::vector<int32_t> work;
    // Both buffers are allocated before the patch is changed, so a failed allocation returns the
    // default result and leaves the patch as it was.
    try {
        kernel.resize(static_cast<size_t>(a) * a);
        work.assign(patch, patch + n);
    } catch (const std::bad_alloc&) {
        return result;
    }
    makeCheckerboardKernel(kernel.data(), a, polarity);
    correlateWithKernel(work.data(), patch, kernel.data(), rows, cols, a);
    stretchTo255(patch, rows, cols);

    // The equalised copy reuses the working buffer.
    std::copy(patch, patch + n, work.begin());
    equaliseHistogram(work.data(), rows, cols);
    for (long i = 0; i < n; ++i) {
        // The product favours pixels that are high both in value and in rank: 200 and 150 give
        // 30000 / 256 = 117.
        const int64_t s = static_cast<int64_t>(work[i]) * patch[i];
        patch[i] = static_cast<int32_t>(s >= 0 ? s / 256 : -((-s + 255) / 256));
    }

    findPeak(patch, rows, cols, result);
    refinePeakSubPixel(patch, rows, cols, &result, 1);
    // The floor of 2 comes after the refinement, because raised neighbours would pass its test for
    // positive values and shift the peak.
    for (long i = 0; i < n; ++i)
        if (patch[i] < 2)
            patch[i] = 2;
    return result;
}

}  // namespace targets
