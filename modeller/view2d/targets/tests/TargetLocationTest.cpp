#include "TargetLocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace targets;

TEST(TargetTypes, CodesGiveTheirSymbolsAndSearchSizes)
{
    struct Case {
        int code;
        int symbol;
        double size;
        bool patch;
    };
    const Case cases[] = {
        {0, 115, 0.45, true},
        {1, 114, 0.45, true},
        {2, 116, 0.15, false},
        {3, 120, 0.45, true},
        {4, 126, 0.3, false},
        {5, 120, 0.2, true},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(isTargetTypeCode(c.code));
        EXPECT_EQ(targetTypeSymbol(c.code), c.symbol) << c.code;
        EXPECT_EQ(targetSearchSize(c.code, 0.15, 0.3), c.size) << c.code;
        EXPECT_EQ(isPatchTargetType(c.code), c.patch) << c.code;
    }
    for (int code : {-1, 6}) {
        EXPECT_FALSE(isTargetTypeCode(code));
        EXPECT_EQ(targetTypeSymbol(code), -1);
        EXPECT_FALSE(isPatchTargetType(code));
    }
}

TEST(PatchPicks, RepeatedPicksNearbyShrinkTheWidthLimit)
{
    PatchPickState state;
    struct Pick {
        int x, y, limit;
    };
    const Pick picks[] = {
        {100, 100, 40},
        {103, 101, 20},
        {100, 108, 20},
        {102, 104, 20},
        {101, 104, 10},
        {101, 105, 10},
        {111, 105, 40},
        {111, 106, 20},
    };
    for (const Pick& p : picks)
        EXPECT_EQ(patchWidthLimit(state, p.x, p.y), p.limit) << p.x << "," << p.y;
}

TEST(PatchPicks, OnlyTheWidthIsComparedAndTheHeightFollows)
{
    struct Case {
        int hw, hh, limit, wantW, wantH;
    };
    const Case cases[] = {
        {30, 50, 40, 30, 50},
        {30, 50, 20, 20, 33},
        {30, 50, 10, 10, 16},
        {20, 90, 20, 20, 90},
    };
    for (const Case& c : cases) {
        int hw = c.hw, hh = c.hh;
        limitPatchHalfSize(hw, hh, c.limit);
        EXPECT_EQ(hw, c.wantW);
        EXPECT_EQ(hh, c.wantH);
    }
}

TEST(PatchPicks, BoxIsClampedToTheImage)
{
    const PatchBox inside = patchTargetBox(50, 40, 10, 8, 200, 100);
    EXPECT_EQ(inside.x0, 40);
    EXPECT_EQ(inside.x1, 60);
    EXPECT_EQ(inside.y0, 32);
    EXPECT_EQ(inside.y1, 48);
    const PatchBox corner = patchTargetBox(3, 98, 10, 8, 200, 100);
    EXPECT_EQ(corner.x0, 0);
    EXPECT_EQ(corner.x1, 13);
    EXPECT_EQ(corner.y0, 90);
    EXPECT_EQ(corner.y1, 99);
}

TEST(FlatTargets, SpanIsCappedAndMadeEven)
{
    struct Case {
        int pixels, span, half;
    };
    for (const Case c : {Case{81, 80, 64}, Case{51, 52, 41}, Case{200, 80, 64}, Case{10, 10, 8}}) {
        EXPECT_EQ(flatTargetBoxSpan(c.pixels), c.span) << c.pixels;
        EXPECT_EQ(flatTargetHalfSize(c.pixels), c.half) << c.pixels;
    }
}

namespace {

// A wall at x = 10 seen from the origin, with a checkerboard centred on
// pixel (cx, cy); columns step the azimuth, rows the zenith.
class WallScan : public PatchPixelSource {
public:
    WallScan(int columns, int rows, double cx, double cy) : w(columns), h(rows), centre(direction(cx, cy))
    {
        centre = (10.0 / centre.x) * centre;
    }
    int columns() const override { return w; }
    int rows() const override { return h; }
    Vector at(double c, double r) const
    {
        const Vector d = direction(c, r);
        return (10.0 / d.x) * d;
    }
    FloatVector point(int c, int r) const override { return FloatVector(at(c, r)); }
    double intensity(int c, int r) const override
    {
        const Vector q = at(c, r);
        const double blur = 1.5 * step * 10.0;
        return 128.0 + 127.0 * std::tanh((q.y - centre.y) / blur) * std::tanh((q.z - centre.z) / blur);
    }

private:
    static constexpr double step = 0.0009;
    int w, h;
    Vector centre;
    Vector direction(double c, double r) const
    {
        const double a = M_PI / 2 - 0.5 * w * step + c * step;
        const double z = M_PI / 2 - 0.5 * h * step + r * step;
        return Vector(std::sin(z) * std::sin(a), std::sin(z) * std::cos(a), std::cos(z));
    }
};

}  // namespace

TEST(PatchPicks, LocatesTheBoardFromAPickNearIt)
{
    const WallScan scan(300, 200, 140.0, 90.0);
    PatchPickState state;
    const PatchLocation found = locatePatch(scan, 143.7f, 87.2f, 50, 50, false, state);
    ASSERT_TRUE(found.located);
    EXPECT_EQ(found.box.x0, 118);
    EXPECT_EQ(found.box.x1, 168);
    EXPECT_NEAR(found.imageX, 140.0, 0.5);
    EXPECT_NEAR(found.imageY, 90.0, 0.5);
    const Vector want = scan.at(140.0, 90.0);
    EXPECT_NEAR(found.position.x, 10.0, 1e-3);
    EXPECT_NEAR(found.position.y, want.y, 0.001);
    EXPECT_NEAR(found.position.z, want.z, 0.001);

    // A second pick at once searches 20 pixels each side.
    const PatchLocation again = locatePatch(scan, 143.7f, 87.2f, 50, 50, false, state);
    EXPECT_EQ(again.box.width(), 40);
    EXPECT_TRUE(again.located);
}

TEST(PatchPicks, AFeaturelessAreaIsNotLocated)
{
    struct Flat : WallScan {
        using WallScan::WallScan;
        double intensity(int, int) const override { return 77.0; }
    };
    const Flat scan(200, 200, 100, 100);
    PatchPickState state;
    EXPECT_FALSE(locatePatch(scan, 100, 100, 50, 50, false, state).located);
}

namespace {

// A scan of a whole turn in 10000 columns and 5000 rows (0.63 mrad a cell,
// 2.8 mm at 4.5 m) looking at one checkerboard board. Each point lies at the
// centre of its cell, as a scanner's points do: cell (c, r) spans the
// azimuths [c, c + 1) and the zeniths [r, r + 1) steps, its point is where
// the ray through (c + 0.5, r + 0.5) meets the board's plane, and the scan
// image's pixel c has its centre at column c.
class BoardScan : public PatchPixelSource {
public:
    static constexpr int turn = 10000;
    static constexpr double step = 2 * M_PI / turn;

    // The board's centre and the normal of its plane, scan frame.
    BoardScan(const Vector& centre, const Vector& normal) : c(centre), n(unitVector(normal))
    {
        // Two directions along the board: one level, one up it.
        u = unitVector(crossProduct(n, std::fabs(n.z) > 0.9 ? Vector(1, 0, 0) : Vector(0, 0, 1)));
        v = crossProduct(u, n);
    }
    int columns() const override { return turn; }
    int rows() const override { return turn / 2; }
    static Vector ray(double column, double row)
    {
        const double a = column * step, z = row * step;
        return Vector(std::sin(z) * std::sin(a), std::sin(z) * std::cos(a), std::cos(z));
    }
    Vector at(int column, int row) const
    {
        const Vector d = ray(column + 0.5, row + 0.5);
        return ((c * n) / (d * n)) * d;
    }
    FloatVector point(int column, int row) const override { return FloatVector(at(column, row)); }
    double intensity(int column, int row) const override
    {
        // The sharp board's mean over the beam's footprint, a spot as wide as
        // a cell.
        constexpr int k = 8;
        double sum = 0;
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                const Vector d = ray(column + (i + 0.5) / k, row + (j + 0.5) / k);
                const Vector q = ((c * n) / (d * n)) * d - c;
                sum += (q * u) * (q * v) > 0 ? 240.0 : 15.0;
            }
        return sum / (k * k);
    }
    // Where the board's centre lies in the image (pixel c's centre at c).
    void pixelOf(double& column, double& row) const
    {
        double a = std::atan2(c.x, c.y);
        if (a < 0)
            a += 2 * M_PI;
        column = a / step - 0.5;
        row = std::acos(c.z / vectorLength(c)) / step - 0.5;
    }

private:
    Vector c, n, u, v;
};

}  // namespace

TEST(PatchPicks, EachBoardIsFoundWhereItLiesFromEveryDirection)
{
    struct Case {
        const char* name;
        Vector centre, normal;
    };
    const Case cases[] = {
        {"ahead, 4.5 m, face on", {4.5, 0.33, 0.48}, {-1, 0, 0}},
        {"ahead, low and to the right", {4.5, -1.2, -0.9}, {-1, 0, 0}},
        {"to the right, high, turned 30 degrees", {0.8, -6.0, 2.5}, {0.5, 0.866, 0}},
        {"behind, 2 m", {-2.0, -0.4, 0.1}, {1, 0.2, 0}},
        {"to the left, 6 m, tilted up", {1.5, 6.0, -1.5}, {0, -0.94, 0.34}},
        {"high up, on the ceiling", {2.5, -1.5, 3.0}, {0, 0, -1}},
    };
    for (const Case& k : cases)
        for (const bool resample : {false, true}) {
            const BoardScan scan(k.centre, k.normal);
            double column = 0, row = 0;
            scan.pixelOf(column, row);
            // The search size of an automatic target, 0.2 m, in pixels.
            const int covered = int(0.2 / (BoardScan::step * vectorLength(k.centre)));
            PatchPickState state;
            const PatchLocation found =
                locatePatch(scan, float(column + 2.6), float(row - 1.8), covered, covered, resample, state);
            const std::string what = std::string(k.name) + (resample ? ", resampled" : "");
            ASSERT_TRUE(found.located) << what;
            EXPECT_LT(vectorLength(Vector(found.position) - k.centre), 0.0005)
                << what << ": found at " << found.position.x << ", " << found.position.y << ", "
                << found.position.z;
            // A resampled patch's offsets keep the margin of its grid (they are
            // only scaled back), so only its position is compared.
            if (!resample) {
                EXPECT_NEAR(found.imageX, column, 0.2) << what;
                EXPECT_NEAR(found.imageY, row, 0.2) << what;
            }
        }
}
