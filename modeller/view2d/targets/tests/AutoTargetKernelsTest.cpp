/*
 * Checks the steps of automatic target finding one by one, then together. classifyStrip turns a
 * strip's bright pixels into spots, mergeCloseSpots thins them, matchTargetTriangles picks the
 * triples with a target's side lengths and averagePointAround gives a smoothed point;
 * findDotTriangles runs the search over a whole wall. The Wall class supplies flat, noise-free
 * pixels, so the expected distances and centroids follow from pixel counts times the pitch.
 */
#include "AutoTargetKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <functional>
#include <vector>

using namespace targets;

namespace {

// A wall 10 m away; pixel (c, r) is at (c * pitch, 10, r * pitch). Bright
// pixels are listed; everything else has a tenth of full intensity.
class Wall : public AutoTargetPixels {
public:
    Wall(int w, int h, double pitchMetres = 0.01) : width(w), height(h), pitch(pitchMetres),
                                                    values(static_cast<size_t>(w) * h, 1638.4) {}
    int columns() const override { return width; }
    int rows() const override { return height; }
    int scannerType() const override { return 0; }
    double range(int, int) const override { return 10.0; }
    double intensity(int c, int r) const override { return values[static_cast<size_t>(r) * width + c]; }
    bool usable(int, int) const override { return true; }
    // The override replaces the geometry alone; range and intensity still answer as for the flat
    // wall.
    Vector point(int c, int r) const override
    {
        if (pointOverride)
            return pointOverride(c, r);
        return Vector(c * pitch, 10.0, r * pitch);
    }
    // The fraction is of 16384, the same scale as the thresholds: 0.95 means 15564.8. The pixel
    // must lie inside the wall, as the index is not checked.
    void set(int c, int r, double fraction) { values[static_cast<size_t>(r) * width + c] = fraction * 16384.0; }
    void block(int c0, int r0, int w, int h, double fraction)
    {
        for (int c = c0; c < c0 + w; ++c)
            for (int r = r0; r < r0 + h; ++r)
                set(c, r, fraction);
    }
    std::function<Vector(int, int)> pointOverride;

private:
    int width, height;
    double pitch;
    std::vector<double> values;
};

}  // namespace

TEST(StripClassification, ThresholdIsLoweredWhileFewPixelsAreBright)
{
    // The threshold falls by 0.1 a pass, from 0.95 to 0.45, until at least 25 pixels are bright.
    // Pixels at 0.80 are missed at 0.95 and 0.85 and found at 0.75, hence 3 passes. The background
    // at 0.1 stays below the lowest threshold and cannot add to the count.
    struct Case {
        double brightFraction;
        int brightPixels;
        int passes;
        double lastThreshold;
    };
    const Case cases[] = {
        {0.99, 30, 1, 0.95},  // enough at once
        {0.99, 24, 6, 0.45},  // too few at every threshold down to 0.45
        {0.80, 25, 3, 0.75},  // 25 bright from 0.75 on ends the lowering
        {0.50, 40, 6, 0.45},
    };
    for (const Case& c : cases) {
        Wall wall(100, 60);
        // Single pixels in rows of ten, 7 columns and 9 rows apart; the fortieth falls at (73,
        // 37), still inside the 100 x 60 wall.
        for (int k = 0; k < c.brightPixels; ++k)
            wall.set(10 + (k % 10) * 7, 10 + (k / 10) * 9, c.brightFraction);
        const StripClassification s = classifyStrip(wall, 0, 100, 0, 60, 0.95, 0.95, 20.0, 0);
        EXPECT_EQ(s.passes, c.passes) << c.brightPixels;
        EXPECT_NEAR(s.threshold, c.lastThreshold, 1e-9) << c.brightPixels;
        EXPECT_EQ(s.brightCount, c.brightPixels) << c.brightPixels;
    }
}

TEST(StripClassification, RowsBelowTheFirstSearchedRowAndFarPixelsAreNeverBright)
{
    Wall wall(60, 60);
    wall.block(5, 5, 6, 6, 1.0);    // above row 20: not searched
    wall.block(30, 30, 6, 6, 1.0);  // 36 bright pixels
    StripClassification s = classifyStrip(wall, 0, 60, 0, 60, 0.95, 0.95, 20.0, 20);
    EXPECT_EQ(s.brightCount, 36);
    // The same wall with the range limit cut from 20 m to 9.5 m: the wall at 10 m is now too far,
    // so the second block is lost as well.
    s = classifyStrip(wall, 0, 60, 0, 60, 0.95, 0.95, 9.5, 20);
    EXPECT_EQ(s.brightCount, 0);
}

TEST(StripClassification, NineBrightPixelsGiveNoSpotsAndTenGoToTheSpotFinder)
{
    // A 3 x 3 dot the spot finder keeps in a 200 x 200 class image; a tenth
    // bright pixel elsewhere lets the strip reach the finder.
    struct Case {
        bool extraPixel;
        size_t spots;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        Wall wall(201, 201);
        wall.block(100, 100, 3, 3, 1.0);
        // The tenth pixel only lifts the count. Standing alone it encloses no area, so it yields
        // no spot itself and the dot remains the single result.
        if (c.extraPixel)
            wall.set(20, 20, 1.0);
        const StripClassification s = classifyStrip(wall, 0, 201, 0, 201, 0.95, 0.95, 20.0, 0);
        ASSERT_EQ(s.spots.size(), c.spots) << c.extraPixel;
        if (c.spots) {
            // The middle of columns and rows 100 to 102.
            EXPECT_EQ(s.spots[0].x, 101);
            EXPECT_EQ(s.spots[0].y, 101);
        }
    }
}

TEST(SpotMerging, CloseSpotsBecomeTheirMidpointOnlyWhenFewPixelsApart)
{
    struct Case {
        double pitch;
        int apart;
        size_t count;
    };
    // 0.09 m apart in both cases: 5 pixels apart merge, 6 pixels are dropped.
    for (const Case c : {Case{0.018, 5, 2}, Case{0.015, 6, 1}}) {
        // The pitch offsets the pixel gap: 5 x 0.018 and 6 x 0.015 are both 0.09 m, so only the
        // distance in pixels differs between the cases.
        Wall wall(100, 100, c.pitch);
        std::vector<SpotCentre> spots(3);
        spots[0].x = 20;
        spots[0].y = 20;
        spots[1].x = 20 + c.apart;
        spots[1].y = 20;
        spots[2].x = 80;
        spots[2].y = 80;
        mergeCloseSpots(wall, spots);
        // The count leaves out the repeated midpoint: 2 stands for three entries, the far spot and
        // the midpoint twice, while 1 is the far spot alone.
        ASSERT_EQ(spots.size(), c.count + (c.count == 2 ? 1 : 0)) << c.apart;
        // The untouched spot comes first although it was given last, since midpoints are appended
        // after the spots that survive.
        EXPECT_EQ(spots[0].x, 80);
        if (c.apart == 5) {
            // The pair is met in both orders, so its midpoint comes twice.
            EXPECT_EQ(spots[1].x, 22);
            EXPECT_EQ(spots[2].x, 22);
        }
    }
}

TEST(TargetTriangles, SidesMatchInAnyOrderWithinTolerance)
{
    // Dots with sides |P1-P0| = s01, |P2-P0| = s02, |P2-P1| = s12.
    const auto dots = [](double s01, double s02, double s12) {
        // The law of cosines, with P0 at the origin and P1 on the x axis. Sides 0.19, 0.29 and
        // 0.29 give x = 0.0361 / 0.38 = 0.095 and y = 0.274.
        const double x = (s01 * s01 + s02 * s02 - s12 * s12) / (2 * s01);
        // Rounding can push a flat triangle's square just below zero, and max keeps the root from
        // becoming NaN.
        const double y = std::sqrt(std::max(0.0, s02 * s02 - x * x));
        return std::vector<Vector>{Vector(0, 10, 0), Vector(s01, 10, 0), Vector(x, 10, y)};
    };
    struct Case {
        double a, b, c;
        bool target;
    };
    // A side may differ by up to 0.04 m from the pattern 0.19, 0.29, 0.29. In the fourth case each
    // side is 0.03 off and passes; in the fifth 0.24 is 0.05 off; in the last one long side is
    // 0.10 short.
    const Case cases[] = {
        {0.19, 0.29, 0.29, true},
        {0.29, 0.19, 0.29, true},
        {0.29, 0.29, 0.19, true},
        {0.22, 0.26, 0.32, true},
        {0.24, 0.29, 0.29, false},
        {0.19, 0.19, 0.29, false},
    };
    for (const Case& c : cases) {
        const auto found = matchTargetTriangles(dots(c.a, c.b, c.c));
        EXPECT_EQ(!found.empty(), c.target) << c.a << " " << c.b << " " << c.c;
        if (c.target) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0], (std::array<int, 3>{0, 1, 2}));
        }
    }
}

TEST(TargetTriangles, CandidatesComeInTheOrderOfTheirKeysAsText)
{
    // At the first difference the text decides, so '1' comes before '2' whatever the numbers are,
    // and a key that is the beginning of another comes first. The last check, a key against
    // itself, must be false for sorting to work.
    EXPECT_TRUE(tripleKeyLess({10, 11, 12}, {2, 3, 4}));
    EXPECT_TRUE(tripleKeyLess({1, 10, 11}, {1, 2, 3}));
    EXPECT_TRUE(tripleKeyLess({1, 2, 3}, {1, 2, 30}));
    EXPECT_FALSE(tripleKeyLess({2, 3, 4}, {2, 3, 4}));
    // Two targets: one on points 2, 3, 4, one on 10, 11, 12; the rest far
    // apart. "10,11,12" sorts before "2,3,4".
    std::vector<Vector> points;
    // Spots 5 m apart cannot form a side near 0.19 or 0.29 m, so they add no triple of their own.
    for (int i = 0; i < 13; ++i)
        points.push_back(Vector(5.0 * i, 10, 0));
    const auto place = [&](int first, double x) {
        points[size_t(first)] = Vector(x, 10, 0);
        points[size_t(first) + 1] = Vector(x + 0.19, 10, 0);
        points[size_t(first) + 2] = Vector(x + 0.095, 10, 0.274);
    };
    place(2, 100);
    place(10, 200);
    const auto found = matchTargetTriangles(points);
    EXPECT_EQ(found, (std::vector<std::array<int, 3>>{{10, 11, 12}, {2, 3, 4}}));
}

TEST(TargetTriangles, ACrowdOfSpotsGivesEveryTripleThatMatchesInTheSameOrder)
{
    // Spots 0.12 m apart and jittered in a block: every triple that matches,
    // as comparing all triples finds them.
    std::vector<Vector> points;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same sequence of
    // offsets on each run, between 0 and 0.02 m.
    unsigned seed = 7;
    const auto jitter = [&] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) % 1000) / 1000.0 * 0.02;
    };
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c)
            points.push_back(Vector(c * 0.12 + jitter(), 10 + jitter(), r * 0.12 + jitter()));
    // Comparisons with NaN are false, so this point belongs to no expected triple, and the matcher
    // has to cope with it in its input.
    points.push_back(Vector(std::nan(""), 0, 0));
    static const double patterns[3][3] = {{0.19, 0.29, 0.29}, {0.29, 0.19, 0.29}, {0.29, 0.29, 0.19}};
    const auto length = [](const Vector& v) { return std::sqrt(v * v); };
    std::vector<std::array<int, 3>> expected;
    // Results are grouped by which side is the short one, and sorted by key text within each
    // group; a single sort over all triples would give another order.
    for (const auto& p : patterns) {
        std::vector<std::pair<std::string, std::array<int, 3>>> keyed;
        const int n = int(points.size());
        // Starting j at i and k at j also visits triples that repeat a point. Their zero side is
        // at least 0.15 m short of a match, so none is added.
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j)
                for (int k = j; k < n; ++k) {
                    const double a = length(points[size_t(j)] - points[size_t(i)]);
                    const double b = length(points[size_t(k)] - points[size_t(i)]);
                    const double c = length(points[size_t(k)] - points[size_t(j)]);
                    if (a < 1 && b < 1 && c < 1 && std::fabs(a - p[0]) <= 0.04 && std::fabs(b - p[1]) <= 0.04 &&
                        std::fabs(c - p[2]) <= 0.04)
                        keyed.push_back({std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k),
                                         {i, j, k}});
                }
        std::sort(keyed.begin(), keyed.end());
        for (const auto& e : keyed)
            expected.push_back(e.second);
    }
    // Keeps the comparison from passing on an empty or nearly empty list.
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(matchTargetTriangles(points), expected);
}

TEST(AveragePoint, StraysFromTheRunningMeanAreLeftOut)
{
    Wall wall(20, 20);
    // One neighbour of the centre is thrown to y = 30, far from the rest at y = 10.
    wall.pointOverride = [](int c, int r) {
        if (c == 10 && r == 11)
            return Vector(0, 30, 0);
        return Vector(1.0 + 0.001 * c, 10, 0.001 * r);
    };
    const Vector m = averagePointAround(wall, 10, 10);
    EXPECT_NEAR(m.y, 10.0, 1e-12);
    EXPECT_NEAR(m.x, 1.010, 1e-9);
    // The 5 x 5 window has rows 8 to 12, whose numbers sum to 250; leaving out the stray on row 11
    // gives 239 over 24 pixels.
    EXPECT_NEAR(m.z, 0.001 * 239.0 / 24.0, 1e-9);
    // Pixels on the first row and column are never taken.
    const Vector corner = averagePointAround(wall, 0, 0);
    // Columns 1 and 2 are left of the window round column 0, and their mean of 1.5 gives 1.0015.
    EXPECT_NEAR(corner.x, 1.0015, 1e-9);
}

TEST(DotTriangles, StripsFindEveryTargetWithItsCentroidOnAnyThreadCount)
{
    Wall wall(4200, 300);
    // Dots 5 x 5 pixels, 1 cm per pixel: sides of 19 and 29 pixels.
    const auto target = [&](int c, int r) {
        wall.block(c - 2, r - 2, 5, 5, 1.0);
        wall.block(c + 19 - 2, r - 2, 5, 5, 1.0);
        wall.block(c + 10 - 2, r + 27 - 2, 5, 5, 1.0);
    };
    target(500, 100);
    target(3000, 150);
    // The results must agree in number and order, with the target at column 500 first, whether one
    // thread or three share the work.
    for (int threads : {1, 3}) {
        const std::vector<DotTriangle> found = findDotTriangles(wall, 4200, 0, 300, 0.95, 20.0, 0, threads);
        ASSERT_EQ(found.size(), 2u) << threads;
        // The allowance is just over one pixel, because spot centres are whole pixels.
        EXPECT_NEAR(found[0].centroid.x, (500 + 29.0 / 3) * 0.01, 0.011);
        EXPECT_NEAR(found[0].centroid.z, (100 + 9.0) * 0.01, 0.011);
        EXPECT_NEAR(found[1].centroid.x, (3000 + 29.0 / 3) * 0.01, 0.011);
        EXPECT_NEAR(found[1].centroid.z, (150 + 9.0) * 0.01, 0.011);
    }
}
