/*
 * Lays a checkerboard with a known centre on a simulated wall and compares what the finder, the
 * patch loader and the resampler report with that geometry. The synthetic patch is stored as two
 * flat arrays in which sample (i, j) has index i * height + j, the layout that setData and load
 * are given. Handing data over does not start a search: the state stays at -1 until getResult is
 * called, then becomes 1 for found or 0 for not found. The patches are locals that live as long as
 * the finder or analyser using them, and no test depends on another.
 */
#include "TargetFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace targets;

namespace {

// A checkerboard on the wall x = distance seen from the scanner at the
// origin: columns step the azimuth (about +x), rows the zenith. Sample (i, j)
// lies at the centre of its cell, on the ray through angles i and j steps
// from the first sample's.
struct SyntheticPatch {
    int width, height;
    std::vector<FloatVector> points;
    std::vector<double> values;
    double step;
    double azimuth0, zenith0;
    double distance;

    // Takes fractional indices, so a test can ask for the wall point of a centre that lies between
    // samples.
    Vector pointAt(double i, double j) const
    {
        const double a = azimuth0 + i * step, z = zenith0 + j * step;
        const Vector d(std::sin(z) * std::sin(a), std::sin(z) * std::cos(a), std::cos(z));
        // Scaling the unit ray by distance / d.x puts its end on the plane x = distance. This
        // needs d.x well away from 0, which holds because the patches look almost along +x: 25
        // steps off axis is 0.0225 rad, where the cosine is still 0.9997.
        return (distance / d.x) * d;
    }
};

SyntheticPatch makePatch(int width, int height, double centreI, double centreJ, bool board = true)
{
    SyntheticPatch p{width, height, {}, {}, 0.0009, 0.0, 0.0, 10.0};
    // Centres the patch on the +x axis: for width 50 the first azimuth is pi/2 - 25 * 0.0009, so
    // column 25 looks straight along +x.
    p.azimuth0 = M_PI / 2 - 0.5 * width * p.step;
    p.zenith0 = M_PI / 2 - 0.5 * height * p.step;
    const Vector c = p.pointAt(centreI, centreJ);
    // One step covers 0.009 on the wall at distance 10, so the blur length is 0.0135, or one and a
    // half samples. Black turns to white over a few samples rather than at a hard edge.
    const double blur = 1.5 * p.step * p.distance;
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j) {
            // The inner loop runs over j, which gives the column-by-column order i * height + j;
            // swapping the loops would transpose the board.
            const Vector q = p.pointAt(i, j);
            p.points.emplace_back(q);
            // The product of the two tanh terms is positive in two opposite quadrants and negative
            // in the others, so values run between 1 and 255. It is 0 along both edges, which
            // makes the centre a saddle of value 128.
            p.values.push_back(board ? 128.0 + 127.0 * std::tanh((q.y - c.y) / blur) *
                                                   std::tanh((q.z - c.z) / blur)
                                     : 90.0);
        }
    return p;
}

}  // namespace

TEST(TargetFinder, CentralAreaIsTheMiddleThreeFifthsEndingShortOnMultiplesOfFive)
{
    struct Case {
        int count, first, end;
    };
    for (const Case c : {Case{50, 10, 39}, Case{40, 8, 31}, Case{30, 6, 23}, Case{33, 6, 26}}) {
        int first = -1, end = -1;
        // For a multiple of five the end is one less than four fifths of the count: 50 gives 10 to
        // 39, not 40. Otherwise both ends are rounded down: 33 gives 6.6 and 26.4, so 6 to 26.
        TargetFinder::centralRange(c.count, first, end);
        EXPECT_EQ(first, c.first) << c.count;
        EXPECT_EQ(end, c.end) << c.count;
    }
}

TEST(TargetFinder, FindsTheBoardCentreAndWhereItsRayMeetsTheWall)
{
    const SyntheticPatch p = makePatch(50, 40, 24.0, 19.0);
    TargetFinder finder;
    finder.setData(p.points.data(), p.values.data(), p.width, p.height, 0);
    EXPECT_EQ(finder.getState(), -1);

    double x = -1, y = -1;
    FloatVector position, normal;
    ASSERT_TRUE(finder.getResult(x, y, position, normal));
    EXPECT_EQ(finder.getState(), 1);
    EXPECT_NEAR(x, 24.0, 0.5);
    EXPECT_NEAR(y, 19.0, 0.5);
    EXPECT_NEAR(position.x, 10.0, 1e-3);
    // The position tolerance of 0.001 is a ninth of the 0.009 sample spacing, much tighter than
    // the half sample allowed for x and y above.
    const Vector want = p.pointAt(24.0, 19.0);
    EXPECT_NEAR(position.y, want.y, 0.001);
    EXPECT_NEAR(position.z, want.z, 0.001);
    // The sign of the normal is left open here, hence the absolute value.
    EXPECT_NEAR(std::fabs(normal.x), 1.0, 1e-4);
}

TEST(TargetFinder, ResampledPatchReportsOffsetsOnTheSourcePatch)
{
    const SyntheticPatch p = makePatch(40, 30, 19.0, 14.0);
    TargetFinder finder;
    finder.setData(p.points.data(), p.values.data(), p.width, p.height, 1);
    double x = -1, y = -1;
    FloatVector position, normal;
    ASSERT_TRUE(finder.getResult(x, y, position, normal));
    ASSERT_NE(finder.getAnalyser(), nullptr);
    const PatchAnalyser& a = *finder.getAnalyser();
    EXPECT_TRUE(a.resampled);
    // The new grid has 15 more cells than the source in both directions: 40 becomes 55 and 30
    // becomes 45. The source counts are kept beside it because the offsets are scaled back with
    // them.
    EXPECT_EQ(a.patch.outerCount, 55);
    EXPECT_EQ(a.patch.innerCount, 45);
    EXPECT_EQ(a.sourceOuterCount, 40.0);
    EXPECT_EQ(a.sourceInnerCount, 30.0);
    // The resampled grid carries values but no points.
    EXPECT_EQ(a.patch.points, nullptr);
    // The grid's margin is not taken off: the centre, five steps into the
    // larger grid, is scaled back by 40/55 and 30/45 only.
    EXPECT_NEAR(x, (19.0 * 45.0 / 39.0 + 5.0) * 40.0 / 55.0, 0.3);
    // With numbers: 14 * 35/29 + 5 = 21.90 on the grid, times 30/45 is 14.60. The plain source
    // index 14 would miss this by more than the tolerance of 0.3.
    EXPECT_NEAR(y, (14.0 * 35.0 / 29.0 + 5.0) * 30.0 / 45.0, 0.3);
    EXPECT_NEAR(position.x, 10.0, 1e-3);
    // The position is held to the true centre, so the shift in the reported offsets must not reach
    // it.
    const Vector want = p.pointAt(19.0, 14.0);
    EXPECT_NEAR(position.y, want.y, 0.001);
    EXPECT_NEAR(position.z, want.z, 0.001);
}

TEST(TargetFinder, ReportsNotFoundWithZeroResultsAndKeepsTheCallersNormal)
{
    struct Case {
        const char* name;
        bool board;
        bool flatPoints;
    };
    for (const Case c : {Case{"featureless patch", false, false},
                         Case{"no plane under the board (points without a return)", true, true}}) {
        SyntheticPatch p = makePatch(50, 50, 24.0, 24.0, c.board);
        // The values keep their checkerboard and just the points become NaN, so in this case the
        // failure comes from the geometry and not from the image.
        if (c.flatPoints)
            for (FloatVector& q : p.points)
                q = FloatVector(NAN, NAN, NAN);
        TargetFinder finder;
        finder.setData(p.points.data(), p.values.data(), p.width, p.height, 0);
        // The outputs start with distinct non-zero values, so that being set to 0 can be told from
        // being left alone.
        double x = 5, y = 5;
        FloatVector position(1, 2, 3), normal(7, 8, 9);
        EXPECT_FALSE(finder.getResult(x, y, position, normal)) << c.name;
        EXPECT_EQ(finder.getState(), 0) << c.name;
        EXPECT_EQ(x, 0.0) << c.name;
        EXPECT_EQ(y, 0.0) << c.name;
        EXPECT_EQ(position.x, 0.0f) << c.name;
        EXPECT_EQ(position.y, 0.0f) << c.name;
        EXPECT_EQ(position.z, 0.0f) << c.name;
        EXPECT_EQ(normal.x, 7.0f) << c.name;
    }
}

TEST(TargetFinder, WithoutAPatchNothingRunsAndNothingIsWritten)
{
    const SyntheticPatch p = makePatch(10, 10, 5, 5);
    struct Case {
        const FloatVector* points;
        const double* values;
        int w, h;
    };
    // A null point array, a null value array and a zero width are tried one at a time. Unlike a
    // search that fails, these leave x and position as the caller had them, and the state stays -1
    // even after locate and getResult.
    for (const Case c : {Case{nullptr, p.values.data(), 10, 10}, Case{p.points.data(), nullptr, 10, 10},
                         Case{p.points.data(), p.values.data(), 0, 10}}) {
        TargetFinder finder;
        finder.setData(c.points, c.values, c.w, c.h, 0);
        EXPECT_EQ(finder.locate(), -1);
        double x = 5;
        double y = 6;
        FloatVector position(1, 2, 3), normal(7, 8, 9);
        EXPECT_FALSE(finder.getResult(x, y, position, normal));
        EXPECT_EQ(x, 5.0);
        EXPECT_EQ(position.x, 1.0f);
        EXPECT_EQ(finder.getState(), -1);
    }
}

TEST(PatchData, CopiesOwnTheirArraysAndAccessIsChecked)
{
    const SyntheticPatch p = makePatch(6, 4, 3, 2);
    PatchAnalyser analyser;
    analyser.load(p.points.data(), p.values.data(), 6, 4);
    PatchData copy(analyser.patch);
    ASSERT_NE(copy.values, analyser.patch.values);
    ASSERT_NE(copy.points, analyser.patch.points);
    // With 4 samples per column, (2, 3) is element 2 * 4 + 3 = 11.
    EXPECT_EQ(copy.value(2, 3), p.values[2 * 4 + 3]);
    EXPECT_EQ(copy.point(5, 3).z, p.points[5 * 4 + 3].z);

    PatchData assigned;
    assigned = copy;
    // The source is changed after the assignment; sharing the array would let -123 show through in
    // the assigned patch.
    copy.values[0] = -123.0;
    EXPECT_EQ(assigned.value(0, 0), p.values[0]);

    testing::internal::CaptureStdout();
    // Outer indices run from 0 to 5, so 6 is the first one too many. A bad access prints a message
    // and yields -1 for a value or a zero point.
    EXPECT_EQ(assigned.value(6, 0), -1.0);
    EXPECT_EQ(assigned.point(-1, 0).x, 0.0f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("PatchData: can not access data at position (6,0) because it is out of range\n"),
              std::string::npos);
}

TEST(PatchData, LoadRecordsValueAndAngleRanges)
{
    const SyntheticPatch p = makePatch(8, 6, 4, 3);
    PatchAnalyser analyser;
    analyser.load(p.points.data(), p.values.data(), 8, 6);
    const PatchData& d = analyser.patch;
    double lo = 1e9, hi = -1e9;
    for (double v : p.values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(d.minValue, lo);
    EXPECT_EQ(d.maxValue, hi);
    EXPECT_NEAR(d.azimuthMin, p.azimuth0, 1e-6);
    // Eight columns span seven steps.
    EXPECT_NEAR(d.azimuthMax, p.azimuth0 + 7 * p.step, 1e-6);
    EXPECT_NEAR(d.zenithMin, p.zenith0, 1e-6);
    EXPECT_NEAR(d.zenithMax, p.zenith0 + 5 * p.step, 1e-6);

    // Azimuth from +y towards +x in [0, 2 pi); no angle at the axis.
    EXPECT_NEAR(pointAzimuth(FloatVector(1, 0, 0)), M_PI / 2, 1e-7);
    // The arc tangent for -x is -pi/2, which has to be wrapped by a whole turn to 3 pi/2.
    EXPECT_NEAR(pointAzimuth(FloatVector(-1, 0, 0)), 3 * M_PI / 2, 1e-7);
    EXPECT_EQ(pointAzimuth(FloatVector(0, 0, 5)), noAngle);
    // A point on the z axis lacks an azimuth; the origin has no direction, so its zenith is
    // missing too.
    EXPECT_EQ(pointZenith(FloatVector(0, 0, 0)), noAngle);
}

TEST(PatchResampling, ASampleOnTheGridPutsMostOfItsWeightInItsOwnCell)
{
    double w[3][3];
    resampleWeights(0.0, 0.0, w);
    // The shares along the two axes multiply: 0.904 * 0.904 = 0.817.
    EXPECT_NEAR(w[1][1], 0.904 * 0.904, 2e-3);
    EXPECT_NEAR(w[1][1], 0.82, 0.01);
    // Alike but for the far tail beyond the block, which is dropped.
    EXPECT_NEAR(w[0][1], w[2][1], 1e-6);
    EXPECT_NEAR(w[1][0], w[1][2], 1e-6);
    double total = 0;
    for (auto& row : w)
        for (double v : row)
            total += v;
    EXPECT_NEAR(total, 1.0, 1e-6);

    // Half way to the next cell the weight is shared between the two.
    resampleWeights(0.5, 0.0, w);
    // The first argument shifts along the first index of w, so the neighbour sharing the weight is
    // w[2][1] and not w[1][2].
    EXPECT_NEAR(w[1][1], w[2][1], 1e-6);
}

TEST(PatchResampling, AConstantPatchStaysConstantOnTheNewGrid)
{
    SyntheticPatch p = makePatch(20, 16, 10, 8, false);
    PatchAnalyser analyser;
    analyser.load(p.points.data(), p.values.data(), 20, 16);
    analyser.resample();
    EXPECT_EQ(analyser.patch.outerCount, 35);
    EXPECT_EQ(analyser.patch.innerCount, 31);
    // The minimum is 90 although the margin cells hold 0: cells without weight must stay out of
    // the value range.
    EXPECT_NEAR(analyser.patch.minValue, 90.0, 1e-9);
    EXPECT_NEAR(analyser.patch.maxValue, 90.0, 1e-9);
    // The margin past the samples holds no weight and stays 0.
    EXPECT_EQ(analyser.patch.value(0, 0), 0.0);
    EXPECT_NEAR(analyser.patch.value(17, 15), 90.0, 1e-9);
}
