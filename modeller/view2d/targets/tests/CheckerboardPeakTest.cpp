/*
 * Checks the search for a checkerboard target's centre, first stage by stage on small arrays
 * worked out by hand, then as a whole on flat and rendered patches. The stages are the kernel, its
 * correlation with the patch, the stretch and equalisation of grey values, the peak search and the
 * sub-pixel step. Correlation, stretch and equalisation overwrite the row-major buffer they are
 * given, and findCheckerboardPeak likewise leaves its working values in the patch. A test that
 * needs its input again therefore copies or renders it anew.
 */
#include "CheckerboardPeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace targets;

namespace {

// Renders a checkerboard target whose centre lies at pixel-edge coordinates
// (u, v), each pixel area-sampled on a 16 x 16 grid. darkTopLeft picks which
// diagonal pair of quadrants is dark.
std::vector<int32_t> renderCheckerboard(int rows, int cols, double u, double v, bool darkTopLeft,
                                        int32_t dark = 20, int32_t light = 220)
{
    std::vector<int32_t> image(static_cast<size_t>(rows) * cols);
    const int s = 16;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            double sum = 0;
            for (int i = 0; i < s; ++i)
                for (int j = 0; j < s; ++j) {
                    // Pixel c covers c to c + 1, so u = 20 lies on the edge between columns 19 and
                    // 20, and the half-step offset keeps the samples inside their pixel.
                    const double x = c + (j + 0.5) / s - u;
                    const double y = r + (i + 0.5) / s - v;
                    // True in the top-left and bottom-right quadrants; comparing it with
                    // darkTopLeft swaps the two greys.
                    const bool diagonal = (x < 0) == (y < 0);
                    sum += (diagonal == darkTopLeft) ? dark : light;
                }
            // Pixels cut by an edge get a mixed grey, which carries the sub-pixel position. With u
            // = 20.3, column 20 has 5 of its 16 sample columns left of the edge, so high above the
            // centre it becomes (5 * 20 + 11 * 220) / 16 = 157.5, rounded to 158.
            image[static_cast<size_t>(r) * cols + c] = static_cast<int32_t>(std::lround(sum / (s * s)));
        }
    return image;
}

}  // namespace

TEST(CheckerboardKernel, QuadrantsFollowPolarity)
{
    struct Case {
        bool polarity;
        int32_t topLeft;
        int32_t topRight;
    };
    for (const Case& k : {Case{true, -1, 1}, Case{false, 1, -1}}) {
        std::vector<int32_t> kernel(16);
        makeCheckerboardKernel(kernel.data(), 4, k.polarity);
        // A kernel of 4 splits between indices 1 and 2: cell (1, 1) still belongs to the top-left
        // quadrant and cell (0, 2) already to the top-right. Diagonal quadrants share a sign.
        EXPECT_EQ(kernel[0], k.topLeft);
        EXPECT_EQ(kernel[1 * 4 + 1], k.topLeft);
        EXPECT_EQ(kernel[0 * 4 + 2], k.topRight);
        EXPECT_EQ(kernel[3 * 4 + 0], k.topRight);
        EXPECT_EQ(kernel[3 * 4 + 3], k.topLeft);
    }
}

TEST(CheckerboardKernel, BorderWindowsAndSmallPatchesCorrelateToZero)
{
    // A 4 x 4 patch with a kernel of 4: only windows fully inside count.
    std::vector<int32_t> patch(16);
    // The single full window sums 1 to 16 under a kernel of ones, giving 136. It is stored at row
    // 2, column 2, half the kernel size from the window's start, so a response index names the
    // pixel edge where the quadrants meet.
    for (int i = 0; i < 16; ++i)
        patch[i] = i + 1;
    std::vector<int32_t> kernel(16, 1);
    correlateWithKernel(patch.data(), kernel.data(), 4, 4, 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(patch[i], (i == 2 * 4 + 2) ? 136 : 0) << i;

    // No window of 4 fits into 3 x 3, and the old values of 7 must still be cleared, not left
    // behind as if they were responses.
    std::vector<int32_t> small(9, 7);
    correlateWithKernel(small.data(), kernel.data(), 3, 3, 4);
    for (int32_t v : small)
        EXPECT_EQ(v, 0);
}

TEST(CheckerboardStretch, MapsToByteRangeAndFlatPatchesToZero)
{
    struct Case {
        std::vector<int32_t> in;
        std::vector<int32_t> out;
    };
    // Values map to (v - min) * 255 / (max - min), cut to a whole number: 50 in 0..100 gives 127.5
    // and so 127, as does 0 in -100..100.
    const Case cases[] = {
        {{0, 50, 100}, {0, 127, 255}},
        {{-100, 0, 100}, {0, 127, 255}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},  // max == min: no division by zero
        {{40, 40, 40}, {0, 0, 0}},     // first value raises max, the rest match
        {{-5, -5}, {0, 0}},
    };
    for (const Case& k : cases) {
        std::vector<int32_t> v = k.in;
        stretchTo255(v.data(), 1, static_cast<int>(v.size()));
        EXPECT_EQ(v, k.out);
    }
}

TEST(CheckerboardEqualise, CumulativeLookUp)
{
    std::vector<int32_t> v{0, 0, 10, 20, 20, 255};
    // The expected values follow (C - 2) * 255 / d, cut to whole numbers, where C counts the
    // samples up to that value, 2 is the smallest count and d = 6 - 2. For 10 this is 255 / 4 =
    // 63, for 20 it is 765 / 4 = 191.
    equaliseHistogram(v.data(), 1, 6);
    // C: 0->2, 10->3, 20->5, 255->6; d = 4.
    EXPECT_EQ(v, (std::vector<int32_t>{0, 0, 63, 191, 191, 255}));
    // With a single grey level the smallest count equals the total, so d would be 0. The result
    // here is 255 throughout, whereas stretchTo255 turns flat input into 0.
    std::vector<int32_t> flat(5, 9);
    equaliseHistogram(flat.data(), 1, 5);
    EXPECT_EQ(flat, std::vector<int32_t>(5, 255));
}

TEST(CheckerboardPeakSearch, FirstOfEqualMaximaAndCentreForZeros)
{
    struct Case {
        std::vector<int32_t> v;
        int row;
        int col;
        int value;
    };
    // Cells are taken row by row and the earlier of two equal maxima wins. Without a value above
    // zero the answer is the centre, row 2 / 2 and column 3 / 2, with value 0, even when the
    // largest cell is -1.
    const Case cases[] = {
        {{0, 5, 0, 0, 5, 0}, 0, 1, 5},
        {{0, 0, 0, 0, 0, 0}, 1, 1, 0},
        {{-3, -1, -2, -4, -2, -9}, 1, 1, 0},
        {{1, 2, 3, 4, 9, 9}, 1, 1, 9},
    };
    for (const Case& k : cases) {
        CheckerboardPeak p;
        findPeak(k.v.data(), 2, 3, p);
        EXPECT_EQ(p.peakRow, k.row);
        EXPECT_EQ(p.peakColumn, k.col);
        EXPECT_EQ(p.peakValue, k.value);
    }
}

TEST(CheckerboardSubPixel, StepsOnlyWithPositiveNeighbours)
{
    // 3 x 3 values around a centre of 100; left/right and up/down vary.
    struct Case {
        int32_t left, right, up, down;
        bool colStep, rowStep;
    };
    // The step uses logarithms, so an axis with a neighbour of zero or less must keep its
    // whole-number position. Each axis decides for itself, and equal neighbours give a step of
    // zero.
    const Case cases[] = {
        {50, 50, 50, 50, false, false},  // symmetric: zero step
        {40, 80, 80, 40, true, true},
        {40, 0, 50, 50, false, false},  // right neighbour 0
        {40, -7, 0, 60, false, false},  // negative right, zero upper
        {0, 80, 60, -1, false, false},
    };
    for (const Case& k : cases) {
        // Row-major order puts up at index 1, left at 3, the centre at 4, right at 5 and down at
        // 7.
        std::vector<int32_t> v{1, k.up, 1, k.left, 100, k.right, 1, k.down, 1};
        CheckerboardPeak p;
        p.peakRow = 1;
        p.peakColumn = 1;
        p.peakValue = 100;
        refinePeakSubPixel(v.data(), 3, 3, &p, 1);
        EXPECT_TRUE(std::isfinite(p.subPixelColumn));
        EXPECT_TRUE(std::isfinite(p.subPixelRow));
        if (k.colStep)
            EXPECT_NE(p.subPixelColumn, 1.0f);
        else
            EXPECT_EQ(p.subPixelColumn, 1.0f);
        if (k.rowStep)
            EXPECT_NE(p.subPixelRow, 1.0f);
        else
            EXPECT_EQ(p.subPixelRow, 1.0f);
    }
    // Gaussian samples exp(-(x-0.3)^2): the log-parabola recovers 0.3 exactly.
    auto g = [](double x) { return static_cast<int32_t>(std::lround(1e6 * std::exp(-(x - 0.3) * (x - 0.3)))); };
    // The logarithms are -1.69, -0.09 and -0.49 plus a common constant from the factor 1e6, which
    // drops out. The step is (-1.69 + 0.49) / (2 * (-1.69 + 0.18 - 0.49)) = 0.3, added to column
    // 1. The large factor keeps the rounding to integers far below the tolerance.
    std::vector<int32_t> v{1, 1, 1, g(-1), g(0), g(1), 1, 1, 1};
    CheckerboardPeak p;
    p.peakRow = 1;
    p.peakColumn = 1;
    refinePeakSubPixel(v.data(), 3, 3, &p, 1);
    EXPECT_NEAR(p.subPixelColumn, 1.3, 1e-3);
}

TEST(CheckerboardFind, FlatPatchGivesCentreAndNoNaN)
{
    std::vector<int32_t> patch(30 * 30, 500);
    const CheckerboardPeak p = findCheckerboardPeak(patch.data(), 30, 30, 8, true);
    // The peak value is 0 although the patch ends up filled with 2, so raising the low values does
    // not count towards it.
    EXPECT_EQ(p.peakValue, 0);
    EXPECT_EQ(p.peakRow, 15);
    EXPECT_EQ(p.peakColumn, 15);
    EXPECT_EQ(p.subPixelRow, 15.0f);
    EXPECT_EQ(p.subPixelColumn, 15.0f);
    for (int32_t v : patch)
        EXPECT_EQ(v, 2);  // values below 2 are raised to 2
}

TEST(CheckerboardFind, RecoversRenderedCentre)
{
    struct Case {
        double u, v;
        int a;
    };
    const Case cases[] = {{20.0, 20.0, 16}, {20.3, 19.6, 16}, {18.75, 21.4, 12}, {24.5, 17.2, 20}};
    for (const Case& k : cases) {
        const int rows = 42, cols = 46;
        std::vector<int32_t> patch = renderCheckerboard(rows, cols, k.u, k.v, true);
        const CheckerboardPeak p = findCheckerboardPeak(patch.data(), rows, cols, k.a, true);
        // Responses are on the 0 to 255 scale here, so a true centre must come out near the top of
        // it.
        EXPECT_GT(p.peakValue, 200);
        // The result compares with u directly, without a half-pixel shift, because an even
        // kernel's response index already is a pixel-edge coordinate.
        EXPECT_NEAR(p.subPixelColumn, k.u, 0.35) << k.u << "," << k.v;
        EXPECT_NEAR(p.subPixelRow, k.v, 0.35) << k.u << "," << k.v;
    }
}

TEST(CheckerboardFind, OppositePolarityMissesTheCentre)
{
    const int rows = 40, cols = 40;
    std::vector<int32_t> patch = renderCheckerboard(rows, cols, 20, 20, false);
    // A target of the other kind: its centre gives the weakest response.
    const CheckerboardPeak p = findCheckerboardPeak(patch.data(), rows, cols, 16, true);
    EXPECT_FALSE(p.peakRow == 20 && p.peakColumn == 20);
    // The lowest response becomes 0 in the stretch and is then raised to 2.
    EXPECT_EQ(patch[20 * cols + 20], 2);
}
