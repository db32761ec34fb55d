/*
 * Checks the search for saddle points, the grey-value shape at a checkerboard centre, from its
 * building blocks up to the two complete searches. A quadratic is fitted to a window, its eigen
 * directions describe the shape and its stationary point gives the sub-pixel offset, which a
 * limiter may then drop. These steps are tested on surfaces with known coefficients, the median
 * filter on a small table, and the searches on smooth rendered targets and an empty image. The fit
 * and the filter report success as 0 and refusal as 1.
 */
#include "SaddlePoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace targets;

namespace {

// Fills a row-major image from f(x, y), with x the column and y the row. The fit takes the row
// first, so the two orders must not be mixed up.
std::vector<double> sample(int columns, int rows, const std::function<double(double, double)>& f)
{
    std::vector<double> image(static_cast<size_t>(columns) * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            image[static_cast<size_t>(r) * columns + c] = f(c, r);
    return image;
}

// A smooth checkerboard target with its centre at (u, v), pixel centres on
// whole numbers.
std::vector<double> renderTarget(int columns, int rows, double u, double v, double blur = 1.5)
{
    return sample(columns, rows, [&](double x, double y) {
        // The product is positive where both offsets have the same sign, so top-left and
        // bottom-right are bright. At (u, v) it is 0 and the grey 128, rising along one diagonal
        // and falling along the other.
        return 128.0 + 127.0 * std::tanh((x - u) / blur) * std::tanh((y - v) / blur);
    });
}

}  // namespace

TEST(QuadraticFit, RecoversEachMonomialForEverySize)
{
    struct Case {
        const char* name;
        std::function<double(double, double)> f;
        QuadraticFit want;
    };
    // The wanted values are the plain factors of 1, x, y, x * x, y * y and x * y, without a factor
    // of one half, in coordinates measured from the window's centre pixel.
    const Case cases[] = {
        {"constant", [](double, double) { return 7.0; }, {7, 0, 0, 0, 0, 0}},
        {"x", [](double x, double) { return x; }, {0, 1, 0, 0, 0, 0}},
        {"y", [](double, double y) { return y; }, {0, 0, 1, 0, 0, 0}},
        {"xx", [](double x, double) { return x * x; }, {0, 0, 0, 1, 0, 0}},
        {"yy", [](double, double y) { return y * y; }, {0, 0, 0, 0, 1, 0}},
        {"xy", [](double x, double y) { return x * y; }, {0, 0, 0, 0, 0, 1}},
        {"mixed", [](double x, double y) { return 2 - 3 * x + 0.5 * y + x * x - 2 * y * y + 0.25 * x * y; }, {2, -3, 0.5, 1, -2, 0.25}},
    };
    const int cx = 12, cy = 12;
    for (int size : {3, 5, 7, 9, 11})
        for (const Case& k : cases) {
            // Every monomial lies in the fitted family, so each window size must return it
            // exactly; size 11 reaches 5 pixels from 12 and stays within the 25.
            const auto image = sample(25, 25, [&](double x, double y) { return k.f(x - cx, y - cy); });
            QuadraticFit fit;
            ASSERT_EQ(fitQuadraticWindow(cy, cx, image.data(), 25, 25, size, fit), 0) << k.name << size;
            EXPECT_NEAR(fit.k0, k.want.k0, 1e-9) << k.name << size;
            EXPECT_NEAR(fit.kx, k.want.kx, 1e-9) << k.name << size;
            EXPECT_NEAR(fit.ky, k.want.ky, 1e-9) << k.name << size;
            EXPECT_NEAR(fit.kxx, k.want.kxx, 1e-9) << k.name << size;
            EXPECT_NEAR(fit.kyy, k.want.kyy, 1e-9) << k.name << size;
            EXPECT_NEAR(fit.kxy, k.want.kxy, 1e-9) << k.name << size;
        }
}

TEST(QuadraticFit, RefusesWindowsOutsideUnsupportedSizesAndZeros)
{
    const auto ones = sample(9, 9, [](double, double) { return 1.0; });
    const auto zeros = sample(9, 9, [](double, double) { return 0.0; });
    struct Case {
        const std::vector<double>* image;
        int row, col, size, result;
    };
    // A window reaches size / 2 pixels each way. At row 1 size 3 just fits, while size 5 would
    // need row -1; size 9 at (4, 4) fills the image exactly.
    const Case cases[] = {
        {&ones, 4, 4, 3, 0},
        {&zeros, 4, 4, 3, 1},  // an all-zero window fails
        {&ones, 1, 4, 3, 0},
        {&ones, 1, 4, 5, 1},  // one pixel from the edge
        {&ones, 4, 7, 3, 0},
        {&ones, 4, 8, 3, 1},
        {&ones, 4, 4, 4, 1},
        {&ones, 4, 4, 1, 1},  // even and too small
        {&ones, 4, 4, 9, 0},
        {&ones, 6, 6, 13, 1},
    };
    for (const Case& k : cases) {
        QuadraticFit fit;
        EXPECT_EQ(fitQuadraticWindow(k.row, k.col, k.image->data(), 9, 9, k.size, fit), k.result)
            << k.row << "," << k.col << " size " << k.size;
    }
    // Out-of-range windows leave the record alone.
    QuadraticFit fit;
    // A value that no fit of ones would give, so any write to the record would show.
    fit.k0 = 42;
    EXPECT_EQ(fitQuadraticWindow(0, 0, ones.data(), 9, 9, 3, fit), 1);
    EXPECT_EQ(fit.k0, 42);
}

TEST(QuadraticFit, CheckerboardCornerIsAPureTwist)
{
    // Quadrants 0 and 255 with a halfway-grey cross through the centre.
    const auto image = sample(7, 7, [](double x, double y) {
        x -= 3;
        y -= 3;
        if (x == 0 || y == 0)
            return 127.5;
        // Only the four corners of the 3 x 3 window carry the twist. Their grey times x * y sums
        // to -510, so kxy cannot vanish, while the curvature along x and y cancels by symmetry.
        return ((x < 0) == (y < 0)) ? 0.0 : 255.0;
    });
    QuadraticFit fit;
    ASSERT_EQ(fitQuadraticWindow(3, 3, image.data(), 7, 7, 3, fit), 0);
    EXPECT_NEAR(fit.kxx, 0, 1e-9);
    EXPECT_NEAR(fit.kyy, 0, 1e-9);
    EXPECT_NE(fit.kxy, 0);
    const EigenDirections e = quadraticEigenDirections(fit);
    // Without kxx and kyy the eigenvectors lie on the diagonals. An eigenvector's sign is
    // arbitrary, hence the absolute values.
    EXPECT_NEAR(std::fabs(e.u1x), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(std::fabs(e.u1y), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(e.u1x * e.u2x + e.u1y * e.u2y, 0.0, 1e-12);
}

TEST(QuadraticFit, EigenDirectionsOrderAndAxes)
{
    struct Case {
        QuadraticFit f;
        double l1, l2, u1x, u1y;
    };
    // Eigenvalues belong to the second-derivative matrix, so they are twice kxx and kyy: 3 and 1
    // give 6 and 2. The larger magnitude comes first whatever its sign, which puts -4 before 1.
    const Case cases[] = {
        {{0, 0, 0, 1, -1, 0}, -2, 2, 0, 1},  // equal magnitude: the lower first
        {{0, 0, 0, 3, 1, 0}, 6, 2, 1, 0},
        {{0, 0, 0, 0.5, -2, 0}, -4, 1, 0, 1},
    };
    for (const Case& k : cases) {
        const EigenDirections e = quadraticEigenDirections(k.f);
        EXPECT_DOUBLE_EQ(e.lambda1, k.l1);
        EXPECT_DOUBLE_EQ(e.lambda2, k.l2);
        EXPECT_EQ(e.u1x, k.u1x);
        EXPECT_EQ(e.u1y, k.u1y);
    }
    // A rotated saddle: each eigenvector satisfies M u = lambda u.
    const QuadraticFit f{0, 0, 0, 0.7, -0.2, 1.3};
    const EigenDirections e = quadraticEigenDirections(f);
    // The matrix entries for f: 2 * 0.7 and 2 * -0.2 on the diagonal, and kxy itself off it.
    const double a = 1.4, b = -0.4, c = 1.3;
    EXPECT_NEAR(a * e.u1x + c * e.u1y, e.lambda1 * e.u1x, 1e-12);
    EXPECT_NEAR(c * e.u1x + b * e.u1y, e.lambda1 * e.u1y, 1e-12);
    EXPECT_NEAR(a * e.u2x + c * e.u2y, e.lambda2 * e.u2x, 1e-12);
    EXPECT_GT(std::fabs(e.lambda1), std::fabs(e.lambda2));
}

TEST(QuadraticFit, StationaryOffsetOfSampledSurfaces)
{
    struct Case {
        double x0, y0, twist;
    };
    // The last offset lies outside a 3 x 3 window, yet it is recovered because the surface itself
    // is quadratic. Its curvature is large, so both guards must give the same answer.
    for (const Case& k : {Case{0.3, -0.2, 0}, Case{-0.45, 0.35, 0.6}, Case{1.2, 0.8, -0.3}}) {
        const auto image = sample(11, 11, [&](double x, double y) {
            const double u = x - 5 - k.x0, v = y - 5 - k.y0;
            return u * u - v * v + k.twist * u * v;
        });
        for (int size : {3, 5}) {
            QuadraticFit fit;
            ASSERT_EQ(fitQuadraticWindow(5, 5, image.data(), 11, 11, size, fit), 0);
            for (CurvatureGuard g : {CurvatureGuard::BelowTolerance, CurvatureGuard::ExactlyZero}) {
                double dx = 0, dy = 0;
                quadraticStationaryOffset(fit, g, dx, dy);
                EXPECT_NEAR(dx, k.x0, 1e-9);
                EXPECT_NEAR(dy, k.y0, 1e-9);
            }
        }
    }
    // Curvature below the tolerance counts as flat only for the patch guard.
    const QuadraticFit tiny{0, 1e-9, 0, 1e-8, 1e-8, 0};
    // Starting at 1 shows that the flat case writes a zero step and does not merely leave dx
    // alone.
    double dx = 1, dy = 1;
    quadraticStationaryOffset(tiny, CurvatureGuard::BelowTolerance, dx, dy);
    EXPECT_EQ(dx, 0);
    quadraticStationaryOffset(tiny, CurvatureGuard::ExactlyZero, dx, dy);
    // The step is -kx / (2 * kxx) = -1e-9 / 2e-8 = -0.05.
    EXPECT_NEAR(dx, -0.05, 1e-12);
}

TEST(QuadraticFit, LargeRefinementStepsDroppedOnlyWhenBothAxesJump)
{
    struct Case {
        double dx, dy, wantX, wantY;
    };
    // An axis jumps when its step is larger than 3 in magnitude. (4, -3.5) jumps on both and
    // becomes zero; (-3, 3.1) is kept whole because exactly 3 does not count.
    for (const Case& k : {Case{4, 0.5, 4, 0.5}, Case{4, -3.5, 0, 0}, Case{-3, 3.1, -3, 3.1},
                          Case{0.2, -0.1, 0.2, -0.1}}) {
        double dx = k.dx, dy = k.dy;
        limitRefinementOffset(dx, dy);
        EXPECT_EQ(dx, k.wantX);
        EXPECT_EQ(dy, k.wantY);
    }
}

TEST(MedianFilter, SizesAndBorders)
{
    const std::vector<double> image{9, 1, 2, 3,   //
                                    4, 8, 0, 7,   //
                                    5, 6, 30, 1,  //
                                    2, 2, 2, 2};
    // The fill of -1 makes any write by a refused call visible.
    std::vector<double> out(16, -1);
    EXPECT_EQ(medianFilter(image.data(), 4, 4, 4, out.data()), 1);
    EXPECT_EQ(medianFilter(image.data(), 4, 4, 0, out.data()), 1);
    EXPECT_EQ(out, std::vector<double>(16, -1));  // refused: untouched

    ASSERT_EQ(medianFilter(image.data(), 4, 4, 1, out.data()), 0);
    EXPECT_EQ(out, image);
    ASSERT_EQ(medianFilter(image.data(), 4, 4, 3, out.data()), 0);
    // (1,1): {9,1,2,4,8,0,5,6,30} -> 5; (2,1): {1,2,3,8,0,7,6,30,1} -> 3
    EXPECT_EQ(out[5], 5);
    EXPECT_EQ(out[6], 3);
    // A corner has no full 3 x 3 neighbourhood and keeps its input value.
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[15], 2);
    ASSERT_EQ(medianFilter(image.data(), 4, 4, 2, out.data()), 0);
    // Size 2 is accepted and still gathers nine values, but picks element 2 * 2 / 2 = 2 of 0, 1,
    // 2, 4, 5, 6, 8, 9, 30. Size 3 picks element 9 / 2 = 4, the true median, so an even size
    // returns a lower rank.
    EXPECT_EQ(out[5], 2);  // element 2 of the sorted nine
}

TEST(SaddleSearch, PatchSearchFindsRenderedCentre)
{
    struct Case {
        double u, v;
    };
    for (const Case& k : {Case{20.0, 20.0}, Case{20.3, 19.6}, Case{18.7, 22.45}}) {
        const auto image = renderTarget(41, 41, k.u, k.v);
        SaddleResult r[4];
        findSaddlePoints(image.data(), 41, 41, 11, 5, r);
        // The best candidate comes first, so the centre is expected in r[0].
        EXPECT_NEAR(r[0].x, k.u, 0.2) << k.u << "," << k.v;
        EXPECT_NEAR(r[0].y, k.v, 0.2) << k.u << "," << k.v;
    }
}

TEST(SaddleSearch, WindowSearchFindsRenderedCentre)
{
    struct Case {
        double u, v;
        int size;
    };
    for (const Case& k : {Case{20.0, 20.0, 5}, Case{20.3, 19.6, 9}, Case{21.6, 18.25, 11}}) {
        const auto image = renderTarget(41, 41, k.u, k.v);
        SaddleResult r[4];
        EXPECT_EQ(findSaddlePoints2D(image.data(), 41, 41, 3, k.size, 5, r), 0);
        EXPECT_NEAR(r[0].x, k.u, 0.2) << k.u << "," << k.v << " size " << k.size;
        EXPECT_NEAR(r[0].y, k.v, 0.2) << k.u << "," << k.v << " size " << k.size;
        // A lower score is better and a real saddle scores below zero. As the results are in
        // ascending order, seeds that were never replaced, with their score of 10000, end up at
        // the back.
        EXPECT_LT(r[0].score, 0);
        for (int i = 1; i < 4; ++i)
            EXPECT_LE(r[i - 1].score, r[i].score);
    }
}

TEST(SaddleSearch, UnreplacedSeedsReportNoPosition)
{
    // An image of zeros offers no saddle, so the seeds stay in the result. The two searches report
    // this differently.
    const std::vector<double> zeros(30 * 30, 0.0);
    SaddleResult r[4];
    findSaddlePoints(zeros.data(), 30, 30, 11, 5, r);
    for (const SaddleResult& s : r) {
        EXPECT_EQ(s.x, -1);
        EXPECT_EQ(s.y, -1);
    }
    // The window search keeps the seeds' pixel positions.
    EXPECT_EQ(findSaddlePoints2D(zeros.data(), 30, 30, 3, 5, 5, r), 0);
    // The seed sits at the image centre, 30 / 2, which looks like a genuine find. After the window
    // search the score of 10000, not the position, tells that nothing was found.
    EXPECT_EQ(r[0].x, 15);
    EXPECT_EQ(r[0].y, 15);
    EXPECT_EQ(r[0].score, 10000);
}
