/*
 * Runs the pipe tracing over synthetic scans made of flat walls and cylinders, and checks the
 * samples, the spine points and the walks to both sides that it leaves. A test adds its surfaces
 * and unusable pixels to a scan, casts it, and turns points in space into pixels that serve as the
 * two picks. Delta takes the picks and the scan, traceSpine fills the spine, and the tests read
 * the results straight from it. The last tests take the later steps alone: projection into a
 * section plane, gathering points through a transform, and the growing buffer that holds them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/Matrix.h"
#include "modeller/bubble/BubblePipeTracing.h"
#include "modeller/bubble/tests/BubbleTraceFixture.h"

namespace {

// A wall 5 m ahead (y = 5), 0.1 degree pixels.
SyntheticTraceScan wallScan(double step = 0.1, double distance = 5)
{
    // At 0.1 degree this fan is about 600 columns by 400 rows, so pixel (300, 200) looks nearly
    // straight ahead along y. The one-point spine test relies on that for its fixed picks.
    SyntheticTraceScan scan(-30, 30, -20, 20, step);
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), distance});
    return scan;
}

// A pipe along x, 3 m ahead, radius 0.1, before a wall 3.5 m ahead.
SyntheticTraceScan pipeScan()
{
    SyntheticTraceScan scan(-30, 30, -20, 20, 0.1);
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 3.5});
    // The axis is at y = 3, so the nearest surface is at 3 - 0.1 = 2.9, where the tests pick, and
    // the wall is 0.6 m behind that.
    scan.cylinders.push_back(TraceCylinder{Vector(0, 3, 0), Vector(1, 0, 0), 0.1});
    return scan;
}

int pointsWithWalks(const Delta<int>& d)
{
    return int(std::count_if(d.spine.begin(), d.spine.end(), [](const SpinePoint<int>& p) {
        return !p.side1Pixels.empty() || !p.side2Pixels.empty();
    }));
}

}  // namespace

TEST(BubblePipeTracing, TheSampleSpacingFollowsThePickDistance)
{
    // The spacing steps up at exactly 1 and 2 m. A length shorter than its spacing gets one just
    // below itself: 0.005 gives 0.0049, so one whole step fits and two samples result.
    struct Case {
        double length, spacing;
    } cases[] = {{0.5, 0.01}, {0.999, 0.01}, {1.0, 0.02}, {1.5, 0.02}, {2.0, 0.03}, {5.0, 0.03}, {0.005, 0.0049}};
    for (const Case& c : cases) EXPECT_NEAR(Delta<int>::sampleSpacing(c.length), c.spacing, 1e-12) << c.length;
}

TEST(BubblePipeTracing, PicksAlongAWallAreSampledEverySpacingFromStartToEnd)
{
    SyntheticTraceScan scan = wallScan();
    scan.cast();
    // The picks are 0.5, 1.5 and 5 m apart, one length for each spacing of 0.01, 0.02 and 0.03;
    // that makes about 51, 76 and 167 samples.
    for (double half : {0.25, 0.75, 2.5}) {
        const TracePixel s = scan.pixelOf(Vector(-half, 5, 0)), e = scan.pixelOf(Vector(half, 5, 0));
        Delta<int> d(s, e, &scan);
        d.traceSpine(3, 0.25);
        // Measured between the pixels' own points and not taken as twice the half: a pixel is 8.7
        // mm wide at 5 m, nearly a whole spacing of 0.01.
        const double length = vectorLength(scan.pointAt(s.column, s.row) - scan.pointAt(e.column, e.row));
        const double spacing = Delta<int>::sampleSpacing(length);
        // Whole steps plus the start sample. The small term keeps a quotient that rounding left
        // just under a whole number from losing a step.
        const int expected = int(std::floor(length / spacing + 1e-9)) + 1;
        EXPECT_NEAR(d.getSampleCount(), expected, 1) << half;
        // Every sample lies on the wall, on the pick line: all are spine points.
        EXPECT_EQ(int(d.spine.size()), d.getSampleCount()) << half;
        EXPECT_TRUE(std::all_of(d.spine.begin(), d.spine.end(), [](const SpinePoint<int>& p) { return p.used == 1; }));
        // In order from the start pick to the end pick.
        EXPECT_LT(d.spine.front().position.x, d.spine.back().position.x);
    }
}

TEST(BubblePipeTracing, PicksCloserThanASpacingGiveTwoSamples)
{
    // 1 m away, pixels of 0.1 degree are 1.7 mm apart; picks three apart.
    SyntheticTraceScan scan = wallScan(0.1, 1.0);
    scan.cast();
    const TracePixel s = scan.pixelOf(Vector(0, 1, 0));
    // Three pixels are about 5.2 mm, under the smallest regular spacing of 0.01, which the
    // assertion below confirms before the trace.
    const TracePixel e{s.column + 3, s.row};
    const double length = vectorLength(scan.pointAt(s.column, s.row) - scan.pointAt(e.column, e.row));
    ASSERT_LT(length, 0.01);
    Delta<int> d(s, e, &scan);
    d.traceSpine(3, 0.25);
    EXPECT_EQ(d.getSampleCount(), 2);
    EXPECT_EQ(d.spine.size(), 2u);
}

TEST(BubblePipeTracing, EqualPicksTraceNothing)
{
    SyntheticTraceScan scan = wallScan();
    scan.cast();
    const TracePixel s = scan.pixelOf(Vector(0, 5, 0));
    // With both picks on one pixel the pick line has no length and so no direction to sample
    // along.
    Delta<int> d(s, s, &scan);
    d.traceSpine(3, 0.25);
    EXPECT_TRUE(d.spine.empty());
    EXPECT_EQ(d.countPoints(true), 0);
}

TEST(BubblePipeTracing, ASampleTheSpineToleranceOrMoreOffThePickLineIsNoSpinePoint)
{
    // A strip of wall in front of the back wall, between x = -0.1 and 0.1:
    // its points lie the strip's standoff off the pick line.
    for (const auto& [standoff, inSpine] : {std::pair{0.0249, true}, std::pair{0.0251, false}}) {
        SyntheticTraceScan scan = wallScan();
        // The two standoffs lie 0.1 mm either side of a 0.025 tolerance. The last two numbers
        // bound the strip in x.
        scan.walls.push_back(TraceWall{Vector(0, 1, 0), 5 - standoff, -0.1, 0.1});
        scan.cast();
        Delta<int> d(scan.pixelOf(Vector(-0.45, 5, 0)), scan.pixelOf(Vector(0.45, 5, 0)), &scan);
        d.traceSpine(3, 0.25);
        // Stops 0.02 short of the strip's edges, where a sample may land on either surface.
        const int onStrip = int(std::count_if(d.spine.begin(), d.spine.end(), [](const SpinePoint<int>& p) {
            return std::fabs(p.position.x) < 0.08;
        }));
        // The 0.16 m counted holds about 16 samples at the 0.01 spacing of a 0.9 m line, so 15
        // leaves one for rounding.
        if (inSpine)
            EXPECT_GE(onStrip, 15) << standoff;
        else
            EXPECT_EQ(onStrip, 0) << standoff;
    }
}

TEST(BubblePipeTracing, ASpineOfOnePointGetsNoWalk)
{
    SyntheticTraceScan scan = wallScan(0.1, 1.0);
    const TracePixel s{300, 200};
    const TracePixel e{303, 200};
    // Blanks columns 302 to 306 and rows 198 to 202, so the end pick and its near neighbours give
    // no point while the start pick at column 300 stays usable.
    for (int r = e.row - 2; r <= e.row + 2; ++r)
        for (int c = e.column - 1; c <= e.column + 3; ++c) scan.invalid.push_back(TracePixel{c, r});
    scan.cast();
    Delta<int> d(s, e, &scan);
    d.traceSpine(3, 0.25);
    ASSERT_EQ(d.spine.size(), 1u);
    EXPECT_EQ(pointsWithWalks(d), 0);
    // The single spine point is the whole count; any walked point would raise it.
    EXPECT_EQ(d.countPoints(true), 1);
}

TEST(BubblePipeTracing, SamplesOnTheSamePixelWalkOnlyFromTheLastOfThem)
{
    // One degree pixels, 87 mm at 5 m: about nine samples a pixel.
    SyntheticTraceScan scan = wallScan(1.0);
    scan.cast();
    Delta<int> d(scan.pixelOf(Vector(-0.45, 5, 0)), scan.pixelOf(Vector(0.45, 5, 0)), &scan);
    d.traceSpine(3, 0.25);
    ASSERT_GT(d.spine.size(), 80u);
    // About 90 samples fall on some 10 or 11 pixels, so the number of points with walks follows
    // the pixels and not the samples.
    const int walked = pointsWithWalks(d);
    EXPECT_GE(walked, 8);
    EXPECT_LE(walked, 13);
}

TEST(BubblePipeTracing, AWalkAcrossAPipeStopsAtTheRadiusBound)
{
    SyntheticTraceScan scan = pipeScan();
    scan.cast();
    const TracePixel s = scan.pixelOf(Vector(-0.5, 2.9, 0)), e = scan.pixelOf(Vector(0.5, 2.9, 0));
    // The wall is 0.6 m from the spine at y = 2.9, beyond this bound of 0.25 but within the bound
    // of 1.0 used further down.
    Delta<int> near(s, e, &scan);
    near.traceSpine(3, 0.25);
    ASSERT_GT(near.spine.size(), 40u);
    int pipePoints = 0;
    for (const SpinePoint<int>& p : near.spine) {
        for (const Vector& a : p.side1Points) EXPECT_LT(vectorLength(a - p.position), 0.25 + 0.01);
        for (const Vector& a : p.side2Points) EXPECT_LT(vectorLength(a - p.position), 0.25 + 0.01);
        // The limit of 3.2 parts the pipe, which ends at y = 3.1, from the wall at 3.5.
        for (const Vector& a : p.side1Points) pipePoints += a.y < 3.2;
        for (const Vector& a : p.side2Points) pipePoints += a.y < 3.2;
        // Nothing of the wall behind: it lies beyond the bound.
        for (const Vector& a : p.side1Points) EXPECT_LT(a.y, 3.2);
        for (const Vector& a : p.side2Points) EXPECT_LT(a.y, 3.2);
    }
    EXPECT_GT(pipePoints, 40 * 4);
    // Both sides of the pipe are walked.
    const SpinePoint<int>& mid = near.spine[near.spine.size() / 2];
    EXPECT_FALSE(mid.side1Points.empty());
    EXPECT_FALSE(mid.side2Points.empty());
    EXPECT_GT(mid.side1Points.back().z * mid.side2Points.back().z, -1.0);
    // Taking the smaller and the larger z leaves open which side walks up and which walks down.
    EXPECT_LT(std::min(mid.side1Points.back().z, mid.side2Points.back().z), -0.05);
    EXPECT_GT(std::max(mid.side1Points.back().z, mid.side2Points.back().z), 0.05);

    // A wider bound goes on onto the wall.
    Delta<int> wide(s, e, &scan);
    wide.traceSpine(3, 1.0);
    int wallPoints = 0;
    for (const SpinePoint<int>& p : wide.spine)
        for (const Vector& a : p.side1Points) wallPoints += a.y > 3.4;
    EXPECT_GT(wallPoints, 0);
}

TEST(BubblePipeTracing, AnInvalidPixelWithinTheBoundIsSkippedAndTheWalkGoesOn)
{
    SyntheticTraceScan clean = pipeScan();
    clean.cast();
    const TracePixel s = clean.pixelOf(Vector(-0.5, 2.9, 0)), e = clean.pixelOf(Vector(0.5, 2.9, 0));
    Delta<int> first(s, e, &clean);
    first.traceSpine(3, 0.25);
    const std::size_t mid = first.spine.size() / 2;
    // A copy of the walk on the unbroken scan. Its fourth pixel becomes the hole, and its sixth,
    // two further on, shows whether the walk went past it.
    const std::vector<TracePixel> walked = first.spine[mid].side1Pixels;
    ASSERT_GT(walked.size(), 6u);
    const TracePixel hole = walked[3];

    SyntheticTraceScan holed = pipeScan();
    holed.invalid.push_back(hole);
    holed.cast();
    Delta<int> second(s, e, &holed);
    second.traceSpine(3, 0.25);
    // Equal spines are what make the index mid mean the same spine point in both traces.
    ASSERT_EQ(second.spine.size(), first.spine.size());
    const std::vector<TracePixel>& after = second.spine[mid].side1Pixels;
    EXPECT_EQ(std::count(after.begin(), after.end(), hole), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), walked[5]), 1);
}

TEST(BubblePipeTracing, AProjectionFromOutsideTheStoreProjectsTheOrigin)
{
    SyntheticTraceScan scan = wallScan();
    scan.cast();
    Delta<int> d(TracePixel{1, 1}, TracePixel{2, 2}, &scan);
    const Vector axis(0, 1, 0);
    // Column 0 is outside (the lookup needs 0 < column): the origin goes to
    // the plane at 4 along y.
    const TracePixel p = d.projectToSection(TracePixel{0, 100}, 4.0, axis);
    const TracePixel expected = scan.pixelOf(Vector(0, 4, 0));
    EXPECT_EQ(p, expected);
    // Inside, a wall point already in the plane keeps its pixel.
    const TracePixel inside = scan.pixelOf(Vector(0.3, 5, 0.2));
    EXPECT_EQ(d.projectToSection(inside, 5.0, axis), inside);
}

TEST(BubblePipeTracing, GatheredPointsAreTheUsedSpineThenSideTwoThenSideOneThroughTheTransform)
{
    SyntheticTraceScan scan = pipeScan();
    scan.cast();
    Delta<int> d(scan.pixelOf(Vector(-0.2, 2.9, 0)), scan.pixelOf(Vector(0.2, 2.9, 0)), &scan);
    d.traceSpine(3, 0.25);
    ASSERT_GT(d.spine.size(), 10u);
    // Leaves out the point's own position only; the points walked from it still count and are
    // still gathered.
    d.spine[0].used = 0;
    const int all = d.countPoints(true);
    EXPECT_EQ(d.countPoints(false), all - 1);

    // An identity with 10 in the last column of the first row, which moves points by 10 along x.
    Matrix shift(4, 4, 0.0);
    for (int i = 0; i < 4; ++i) shift(i, i) = 1;
    shift(0, 3) = 10;
    int count = 0;
    ASSERT_TRUE(d.gatherPoints(shift, count));
    ASSERT_EQ(count, all - 1);
    EXPECT_GE(d.bufferC.capacity(), std::size_t(count));
    const SpinePoint<int>& first = d.spine[0];
    int k = 0;
    for (const Vector& p : first.side2Points) {
        EXPECT_NEAR(d.bufferC[k].x, p.x + 10, 1e-12);
        ++k;
    }
    for (const Vector& p : first.side1Points) {
        EXPECT_NEAR(d.bufferC[k].x, p.x + 10, 1e-12);
        ++k;
    }
    // Right after the first point's walks comes the second spine position, so the unused first
    // position has left no gap.
    EXPECT_NEAR(d.bufferC[k].x, d.spine[1].position.x + 10, 1e-12);
}

TEST(BubblePipeTracing, ScratchBuffersOnlyGrowAndAreZeroed)
{
    GrowBuffer<Vector> buffer;
    ASSERT_TRUE(buffer.reserve(10));
    EXPECT_EQ(buffer.capacity(), 10u);
    buffer[3] = Vector(1, 2, 3);
    ASSERT_TRUE(buffer.reserve(5));
    EXPECT_EQ(buffer.capacity(), 10u);
    EXPECT_EQ(buffer[3].y, 2);
    // Growing past the capacity drops the old contents, unlike the smaller request above, so
    // values must be written after the last reserve.
    ASSERT_TRUE(buffer.reserve(12));
    EXPECT_EQ(buffer.capacity(), 12u);
    EXPECT_EQ(buffer[3].y, 0);
    buffer.release();
    EXPECT_EQ(buffer.capacity(), 0u);
}
