/*
 * Checks range smoothing on two levels: RangeFilter's kernels, convolution and differences on
 * plain arrays, then XYZim::smoothRanges() on whole grids. The grid tests place points on a sphere
 * around the origin, so each point's length is its range and any change in range or direction can
 * be measured. Smoothing may move a point only along its line of sight.
 */
#include "PointGridFixtures.h"
#include "scan/images/RangeFilter.h"
#include "scan/images/XYZim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

// Works in double so that an unchanged point gives exactly the same length again, which the
// equality check on the masked pixel relies on.
double length(const float* p)
{
    return std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
}

// Points on a sphere of radius `range` around the scanner, one per pixel.
void sphereGrid(XYZim& grid, int w, int h, double range)
{
    fillGrid(grid, w, h, false, false);
    float* p = grid.getPointArray();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Angles are in radians, 0.05 per pixel. Rows are centred on elevation 0: with h = 20
            // they run from -0.5 to 0.45, far from the poles, where points would crowd together.
            const double az = 0.05 * c, el = 0.05 * (r - h / 2);
            float* q = p + 3 * (c + r * w);
            q[0] = float(range * std::cos(el) * std::cos(az));
            q[1] = float(range * std::cos(el) * std::sin(az));
            q[2] = float(range * std::sin(el));
        }
}

}  // namespace

TEST(RangeFilter, GaussianRadius)
{
    RangeFilter f;
    // A radius of 3 means 2 * 3 + 1 = 7 weights, which sum to 1.
    EXPECT_EQ(f.gaussianRadius(1.0, 1.0), 3);
    ASSERT_NE(f.kernel, nullptr);
    const double* kept = f.kernel;
    double sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += f.kernel[i];
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // The centre lies three widths from the edge, so the ratio is exp(3 * 3 / 2) = exp(4.5).
    EXPECT_NEAR(f.kernel[3] / f.kernel[0], std::exp(4.5), 1e-9);
    EXPECT_EQ(f.gaussianRadius(1.0, 100.0), 0);
    EXPECT_EQ(f.gaussianRadius(1.0, 0.0), 0);
    // The refused calls above return 0 and must leave the earlier kernel in place. Compare the
    // pointer before the next successful call.
    EXPECT_EQ(f.kernel, kept);
    // Three widths would reach 30 pixels here, but the radius stops at 5.
    EXPECT_EQ(f.gaussianRadius(10.0, 1.0), 5);
    EXPECT_EQ(f.gaussianRadius(0.1, 50.0), 0);
}

TEST(RangeFilter, ConvolutionKeepsTheBorderBand)
{
    const int w = 9, h = 7;
    std::vector<double> data(w * h);
    std::mt19937 random(7);
    for (double& v : data)
        v = 10 + std::uniform_real_distribution<double>(-1, 1)(random);
    RangeFilter f;
    f.init(data.data(), w, h);
    // The caller owns the returned array, hence the unique_ptr.
    std::unique_ptr<double[]> out(f.gaussianSmooth(1.0, 1.0, 1.0));
    // The corners lie in the border band of both passes.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // The radius is 3, so each pass leaves three pixels at either end alone. Only where
            // both bands meet is a value untouched; elsewhere at least one pass may change it.
            if ((r < 3 || r >= h - 3) && (c < 3 || c >= w - 3)) {
                EXPECT_EQ(out[c + r * w], data[c + r * w]);
            }
        }
    // Row 3 is the one row outside the band when h is 7.
    EXPECT_NE(out[4 + 3 * w], data[4 + 3 * w]);

    std::unique_ptr<double[]> dx(f.columnDifferences(1, 0));
    std::vector<double> ramp(w * h);
    for (int i = 0; i < w * h; ++i)
        ramp[i] = i % w;
    f.init(ramp.data(), w, h);
    dx.reset(f.columnDifferences(1, 0));
    // Column 4 sees 3 on its left and 5 on its right: (3 - 5) / 2 = -1.
    EXPECT_DOUBLE_EQ(dx[4 + 2 * w], -1.0);  // left minus right over 2
    std::unique_ptr<double[]> dy(f.rowDifferences(0, 1));
    EXPECT_DOUBLE_EQ(dy[4 + 2 * w], 0.0);
    EXPECT_EQ(f.kernel, nullptr);
    EXPECT_EQ(f.kernelRows(), 1);
}

TEST(RangeFilter, OrientedKernels)
{
    RangeFilter f;
    EXPECT_FALSE(f.orientedKernel(1.0, 0.0, 0.5, 0.0));
    // A width this small against the pixel step gives radius 0, so no kernel can be built.
    EXPECT_FALSE(f.orientedKernel(0.1, 50.0, 0.5, 0.0));
    ASSERT_TRUE(f.orientedKernel(1.0, 1.0, 0.5, 0.3));
    EXPECT_EQ(f.radiusX, 3);
    EXPECT_EQ(f.kernelRows(), 7);
    double sum = 0;
    for (int i = 0; i < 49; ++i)
        sum += f.kernel[i];
    EXPECT_NEAR(sum, 1.0, 1e-12);
    double coherence = 0, orientation = 0;
    std::vector<double> flat(25, 3.0);
    f.init(flat.data(), 5, 5);
    f.structureTensor(2, 2, 2, coherence, orientation);
    // Flat data has no gradient in any direction; the result is then 1, not a division of zero by
    // zero.
    EXPECT_EQ(coherence, 1.0);
}

TEST(XYZimSmoothing, ConstantRangesStayInPlace)
{
    for (int mode : {0, 1, 2, 3}) {
        XYZim grid;
        sphereGrid(grid, 16, 12, 10.0);
        // Averaging equal ranges must give the same range in each of the four modes; the tolerance
        // covers float rounding.
        ASSERT_TRUE(grid.smoothRanges(1.0, 1.0, 1.0, 2, 1.0, mode)) << mode;
        const float* p = grid.getPointArray();
        for (int i = 0; i < 16 * 12; ++i)
            ASSERT_NEAR(length(p + 3 * i), 10.0, 1e-4) << mode << " " << i;
    }
}

TEST(XYZimSmoothing, NoiseIsReducedAlongTheLinesOfSight)
{
    XYZim grid;
    sphereGrid(grid, 20, 20, 10.0);
    float* p = grid.getPointArray();
    std::mt19937 random(3);
    std::vector<double> direction(3 * 400);
    for (int i = 0; i < 400; ++i) {
        const double scale = 1.0 + std::uniform_real_distribution<double>(-0.01, 0.01)(random);
        for (int k = 0; k < 3; ++k)
            p[3 * i + k] = float(p[3 * i + k] * scale);
        // Needs its own loop: length() reads all three coordinates, so they must all be scaled
        // first.
        for (int k = 0; k < 3; ++k)
            direction[3 * i + k] = p[3 * i + k] / length(p + 3 * i);
    }
    // The pixel (5, 5) is kept out of mode 1.
    grid.drawMask.clearPixel(5, 5);
    const double before = length(p + 3 * (5 + 5 * 20));
    // Sums the deviation from 10 over rows and columns 3 to 16, leaving out the border band that
    // smoothing does not fully treat.
    auto spread = [&] {
        double s = 0;
        for (int r = 3; r < 17; ++r)
            for (int c = 3; c < 17; ++c)
                s += std::fabs(length(p + 3 * (c + r * 20)) - 10.0);
        return s;
    };
    const double noisy = spread();
    const float corner = p[0];
    ASSERT_TRUE(grid.smoothRanges(1.0, 1.0, 1.0, 2, 1.0, 1));
    EXPECT_LT(spread(), 0.6 * noisy);
    EXPECT_EQ(length(p + 3 * (5 + 5 * 20)), before);
    EXPECT_EQ(p[0], corner);  // the border band keeps its range
    for (int i = 0; i < 400; ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(p[3 * i + k] / length(p + 3 * i), direction[3 * i + k], 1e-5);
}

TEST(XYZimSmoothing, RefusedModesAndEmptyGrids)
{
    XYZim grid;
    EXPECT_FALSE(grid.smoothRanges(1, 1, 1, 2, 1, 0));
    sphereGrid(grid, 8, 8, 5.0);
    // Element 27 is the x of pixel 9, which is row 1, column 1 in a grid eight columns wide.
    const float first = grid.getPointArray()[27];
    // An unknown mode is refused before any point is changed.
    EXPECT_FALSE(grid.smoothRanges(1, 1, 1, 2, 1, 4));
    EXPECT_EQ(grid.getPointArray()[27], first);
}
