#pragma once
// Checkerboard correlation with a sub-pixel peak: locates the centre of a
// four-square black-and-white target in a small intensity patch.
#include <cstdint>

namespace targets {

struct CheckerboardPeak {
    int32_t peakValue = 0;
    int32_t peakRow = 0;
    int32_t peakColumn = 0;
    float subPixelRow = 0.0f;
    float subPixelColumn = 0.0f;
};

// The whole search. The patch (rows x cols, row-major) is changed in place.
// a is the kernel side (even); polarity true expects the top-left and
// bottom-right quadrants dark. Positions are in patch pixel-edge coordinates:
// the kernel centre sits on the corner shared by four pixels, so a target
// whose centre is at edge coordinate u is found at u.
CheckerboardPeak findCheckerboardPeak(int32_t* patch, int rows, int cols, int a, bool polarity);

// Fills kernel (a * a weights) with the checkerboard of the given polarity.
void makeCheckerboardKernel(int32_t* kernel, int a, bool polarity);

// In-place correlation; windows reaching outside the patch give 0.
void correlateWithKernel(int32_t* patch, const int32_t* kernel, int rows, int cols, int a);
// As above, reading the original values from source (no allocation).
void correlateWithKernel(const int32_t* source, int32_t* out, const int32_t* kernel, int rows,
                         int cols, int a);

// In-place linear stretch to 0-255; a patch of equal values becomes all 0.
void stretchTo255(int32_t* patch, int rows, int cols);

// In-place histogram equalisation of values 0-255 (others are clamped first).
void equaliseHistogram(int32_t* values, int rows, int cols);

// Integer maximum; the first of equal maxima wins, an all-zero patch keeps
// the centre.
void findPeak(const int32_t* values, int rows, int cols, CheckerboardPeak& result);

// Gaussian (log-parabola) sub-pixel step of each result along columns and
// rows; an axis whose three values are not all positive, or which reaches
// outside the patch, keeps the integer position.
void refinePeakSubPixel(const int32_t* values, int rows, int cols, CheckerboardPeak* results,
                        int count);

}  // namespace targets
