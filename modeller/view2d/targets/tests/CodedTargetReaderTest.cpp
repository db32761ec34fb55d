/*
 * Draws coded survey targets as synthetic scans and checks that CodedTargetReader gets the printed
 * number back, for the ring and the strip layout. SyntheticTarget fills points, ranges and
 * intensities from one brightness function, and readTarget sets up a reader, places the three dots
 * and calls readCode. The drawing and the dots must use the same axes and orientation, since the
 * code cells are found relative to the dots. Further tests cover the decoding of levels, the
 * reasons for a refusal and the choice of the pixel window.
 */
#include "CodedTargetReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace targets;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kWhite = 1.5;  // below the bright limit of the dots
constexpr double kBlack = 0.3;

// Mixes from white to black; level 1 gives 1.5 - 0.27 * 1.2 = 1.176. The fractions lie well inside
// the bounds that LevelBoundsAndStripCells pins, so rounding cannot move a cell to another level.
// The level must be 0 to 3, as it indexes the table unchecked.
double greyOfLevel(int level)
{
    static const double value[4] = {0.0, 0.27, 0.57, 1.0};
    return kWhite + value[level] * (kBlack - kWhite);
}

// A flat target facing the scanner at distance 5 m along the scan's x axis.
// Pixel (r, c) sees the target-frame point ((r - 150) s, (c - 150) s) with
// s = 2 mm; target-frame x is the scan's z, target-frame y the scan's -y.
struct SyntheticTarget {
    // An odd size puts pixel 150 exactly on the target centre, with 0.3 m of wall on either side.
    static constexpr int size = 301;
    static constexpr double step = 0.002;
    static constexpr double distance = 5.0;
    std::vector<double> points;
    std::vector<float> range;
    std::vector<uint16_t> intensity;
    // Refers to the vectors above through their data pointers, so they must keep their storage
    // while a reader uses it. Changing elements in place, as the glare and grey cases do, is seen
    // by the reader.
    CodedTargetImage image;

    // cells[n] is the level of cell n + 1.
    SyntheticTarget(const int cells[6], bool strip, double orientation = 0.0)
        : points(3 * size * size), range(size * size), intensity(size * size)
    {
        for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c) {
                const double x = (r - 150) * step, y = (c - 150) * step;
                const long p = static_cast<long>(r) * size + c;
                points[3 * p + 0] = distance;
                points[3 * p + 1] = -y;
                points[3 * p + 2] = x;
                range[p] = static_cast<float>(std::sqrt(distance * distance + x * x + y * y));
                // Brightness 1 is stored as 16384, so white becomes 24576 and black 4915, both
                // within 16 bits.
                intensity[p] = static_cast<uint16_t>(std::lround(shade(x, y, cells, strip, orientation) * 16384));
            }
        image = {size, size, points.data(), range.data(), intensity.data(), nullptr};
    }

    // Brightness at a target-frame point, with q the direction of the apex dot. The checkerboard
    // is tested first, then the code area, and whatever remains is white. Only the checkerboard
    // and ring turn with q; the strip stays fixed to the frame, so strip targets are drawn with q
    // = 0.
    static double shade(double x, double y, const int cells[6], bool strip, double q)
    {
        const double r = std::hypot(x, y);
        const double rel = std::atan2(y, x) - q;
        if (r < 0.06) {
            // In units of pi, shifted by an eighth of a turn so that a quadrant begins at 0.
            // Towards the apex rel = 0 gives 0.25, black; a quarter turn on gives 0.75, white.
            // Adding 4 pi keeps the argument of fmod positive.
            double phi = std::fmod(rel + kPi / 4 + 4 * kPi, 2 * kPi) / kPi;
            return (phi < 0.5 || (phi >= 1.0 && phi < 1.5)) ? kBlack : kWhite;
        }
        if (!strip && r < 0.1) {
            // Cells of 60 degrees count from 135 degrees past the apex direction. Opposite the
            // apex psi is 45 degrees, cell index 0; towards the apex it is 225 degrees, index 3.
            const double psi = std::fmod(rel - 3 * kPi / 4 + 4 * kPi, 2 * kPi);
            const int cell = std::min(5, static_cast<int>(psi / (kPi / 3)));
            return greyOfLevel(cells[cell]);
        }
        if (strip && x < -0.135 && x > -0.23 && std::fabs(y) < 0.125) {
            // The limits come from the library's own stripCellOf, so the drawing follows a change
            // in them; LevelBoundsAndStripCells is what pins the numbers. Cell 0 means a gap, left
            // white.
            const int cell = stripCellOf(y);
            return cell > 0 ? greyOfLevel(cells[cell - 1]) : kWhite;
        }
        return kWhite;
    }

    // Target-frame (x, y) to the scan frame, on the target plane.
    static void toScan(double x, double y, double out[3])
    {
        // Must match the mapping used for the points in the constructor, or the dots would no
        // longer fit the drawn pattern.
        out[0] = distance;
        out[1] = -y;
        out[2] = x;
    }
};

struct ReadOutcome {
    int number;
    bool valid;
    std::string error;
};

// Reads t with the whole image as window. orientation has to equal the one t was drawn with, while
// apexDegrees other than 90 skews the dot triangle on purpose.
ReadOutcome readTarget(const SyntheticTarget& t, bool strip, double apexDegrees = 90.0,
                       double orientation = 0.0)
{
    CodedTargetReader reader;
    reader.image = &t.image;
    reader.stripLayout = strip;
    reader.pixelRow = 150;
    reader.pixelColumn = 150;
    reader.window[0] = 0;
    reader.window[1] = 300;
    reader.window[2] = 0;
    reader.window[3] = 300;
    SyntheticTarget::toScan(0, 0, reader.centre);
    const double position[3] = {SyntheticTarget::distance, 0, 0};
    // Apex dot along the orientation, the base pair turned by apexDegrees.
    const double q = orientation, base = q + apexDegrees * kPi / 180.0;
    // With q = 0 and 90 degrees the dots are (0.2, 0), (-0.1, -0.15) and (-0.1, 0.15): the apex on
    // one side of the centre and a base 0.3 m wide on the other.
    double d1[3], d2[3], d3[3];
    SyntheticTarget::toScan(0.2 * std::cos(q), 0.2 * std::sin(q), d1);
    const double bx = -0.1 * std::cos(q), by = -0.1 * std::sin(q);
    SyntheticTarget::toScan(bx - 0.15 * std::cos(base), by - 0.15 * std::sin(base), d2);
    SyntheticTarget::toScan(bx + 0.15 * std::cos(base), by + 0.15 * std::sin(base), d3);
    ReadOutcome out{0, false, ""};
    // 0.06 and 0.1 are the radii at which shade ends the checkerboard and the ring.
    out.number = reader.readCode(d1, d2, d3, 0.3, 0.06, 0.1, 0.005, 980, 1, out.valid, out.error, position);
    return out;
}

}  // namespace

TEST(CodedTargetNumber, DigitsAndCheck)
{
    struct Case {
        int s[6];
        int number;
        bool valid;
    };
    // The first entry is the check digit. Changing it alone leaves the number as it was and flips
    // the verdict, so callers of code2number2 must look at valid and not at the number.
    const Case cases[] = {
        {{3, 0, 0, 0, 0, 0}, 1772, true},
        {{2, 0, 0, 0, 0, 0}, 1772, false},
        {{2, 1, 2, 3, 0, 1}, 1865, true},
        {{0, 1, 2, 3, 0, 1}, 1865, false},
    };
    for (const Case& k : cases) {
        CodedTargetReader reader;
        // The reader holds the levels in reverse, with the check digit in levels[5].
        for (int n = 0; n < 6; ++n)
            reader.levels[5 - n] = k.s[n];
        // Starts as the opposite of the expected answer, so a call that never sets it fails the
        // test.
        bool valid = !k.valid;
        EXPECT_EQ(reader.code2number2(980, 1, valid), k.number);
        EXPECT_EQ(valid, k.valid);
    }
}

TEST(CodedTargetNumber, LevelBoundsAndStripCells)
{
    struct Level {
        double value;
        int level;
    };
    // Values sit on both sides of each limit. One beyond full black, such as 1.2, still counts as
    // level 3.
    for (const Level& k : {Level{0.0, 0}, Level{0.14, 0}, Level{0.15, 1}, Level{0.4, 1},
                           Level{0.41, 2}, Level{0.75, 2}, Level{0.76, 3}, Level{1.2, 3}})
        EXPECT_EQ(codeLevelOfValue(k.value), k.level) << k.value;
    struct Cell {
        double y;
        int cell;
    };
    // Cells 1 to 6 run from negative to positive y. The middle, the gap at -0.05 and points past
    // the end at 0.13 belong to no cell and give 0.
    for (const Cell& k : {Cell{0.0, 0}, Cell{0.01, 0}, Cell{-0.1, 1}, Cell{-0.06, 2}, Cell{-0.03, 3},
                          Cell{0.03, 4}, Cell{0.06, 5}, Cell{0.1, 6}, Cell{0.13, 0}, Cell{-0.05, 0}})
        EXPECT_EQ(stripCellOf(k.y), k.cell) << k.y;
}

TEST(CodedTargetReader, ReadsRenderedTargets)
{
    struct Case {
        int cells[6];
        bool strip;
        int number;
    };
    const Case cases[] = {
        {{3, 0, 0, 0, 0, 0}, false, 1772},
        {{2, 1, 2, 3, 0, 1}, false, 1865},
        {{3, 0, 0, 0, 0, 0}, true, 1772},
        {{2, 1, 2, 3, 0, 1}, true, 1865},
    };
    for (const Case& k : cases) {
        const SyntheticTarget t(k.cells, k.strip);
        const ReadOutcome r = readTarget(t, k.strip);
        EXPECT_EQ(r.error, "") << k.number << (k.strip ? " strip" : " ring");
        EXPECT_EQ(r.number, k.number) << (k.strip ? "strip" : "ring");
        EXPECT_TRUE(r.valid);
    }
}

TEST(CodedTargetReader, TurnedRingTargetReadsTheSame)
{
    const int cells[6] = {2, 1, 2, 3, 0, 1};
    // Pattern and dots are both turned by 0.7 rad, so the cells fall on other pixels and the
    // number survives only if angles are measured from the apex dot.
    const SyntheticTarget t(cells, false, 0.7);
    const ReadOutcome r = readTarget(t, false, 90.0, 0.7);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.number, 1865);
}

TEST(CodedTargetReader, RefusalsCarryTheirReason)
{
    const int badCheck[6] = {2, 0, 0, 0, 0, 0};
    const int good[6] = {3, 0, 0, 0, 0, 0};
    const SyntheticTarget wrongCheck(badCheck, false);
    ReadOutcome r = readTarget(wrongCheck, false);
    // Unlike code2number2, readCode gives 0 when the check digit fails.
    EXPECT_EQ(r.number, 0);
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.error, "code2number2 returned false");

    const SyntheticTarget t(good, false);
    // An apex angle 20 degrees off the right angle is refused, while 10 degrees off is still read.
    r = readTarget(t, false, 70.0);
    EXPECT_EQ(r.number, 0);
    EXPECT_EQ(r.error, "angle wrong");
    EXPECT_EQ(readTarget(t, false, 100.0).number, 1772);

    // Every pixel too bright: the dots swamp the checkerboard.
    SyntheticTarget glare(good, false);
    // About 3.97 on the brightness scale, against 1.5 for white.
    for (auto& v : glare.intensity)
        v = 65000;
    r = readTarget(glare, false);
    EXPECT_EQ(r.error, "refMax overload");

    // A flat grey target has no contrast to read.
    SyntheticTarget grey(good, false);
    // Brightness 1 stays clear of the overload refusal, so the read gets as far as comparing black
    // with white. Levels are fractions of that difference, which is zero here.
    for (auto& v : grey.intensity)
        v = 16384;
    r = readTarget(grey, false);
    EXPECT_EQ(r.number, 0);
    EXPECT_EQ(r.error, "black and white levels equal");
}

TEST(CodedTargetReader, NoPointsWhenTheCentreIsOutside)
{
    const int good[6] = {3, 0, 0, 0, 0, 0};
    const SyntheticTarget t(good, false);
    CodedTargetReader reader;
    reader.image = &t.image;
    reader.pixelRow = 150;
    reader.pixelColumn = 150;
    reader.window[1] = 300;
    reader.window[3] = 300;
    // The scan's points have 5 here. Dots and position stay correct, so the refusal comes from the
    // centre alone.
    reader.centre[0] = 50;  // far from every point
    const double position[3] = {5, 0, 0};
    double d1[3], d2[3], d3[3];
    SyntheticTarget::toScan(0.2, 0, d1);
    SyntheticTarget::toScan(-0.1, -0.15, d2);
    SyntheticTarget::toScan(-0.1, 0.15, d3);
    bool valid = true;
    std::string error;
    EXPECT_EQ(reader.readCode(d1, d2, d3, 0.3, 0.06, 0.1, 0.005, 980, 1, valid, error, position), 0);
    EXPECT_FALSE(valid);
    EXPECT_FALSE(error.empty());
}

TEST(CodedTargetReader, CloseTargetsWidenTheWindow)
{
    const int good[6] = {3, 0, 0, 0, 0, 0};
    struct Case {
        float centreRange;
        int originColumn;
    };
    for (const Case& k : {Case{0.8f, 0}, Case{5.0f, 100}}) {
        SyntheticTarget t(good, false);
        // Changes the range at the centre pixel only; the points stay 5 m away. At 0.8 the grid
        // starts at the image edge instead of at 100, so this one range decides whether the window
        // grows.
        t.range[150 * 301 + 150] = k.centreRange;
        CodedTargetReader reader;
        reader.image = &t.image;
        reader.pixelRow = 150;
        reader.pixelColumn = 150;
        reader.window[0] = 100;
        reader.window[1] = 200;
        reader.window[2] = 100;
        reader.window[3] = 200;
        SyntheticTarget::toScan(0, 0, reader.centre);
        const double position[3] = {5, 0, 0};
        EXPECT_TRUE(reader.buildPointGrid(2.0, true, position));
        EXPECT_EQ(reader.gridOrigin[0], k.originColumn);
        EXPECT_EQ(reader.gridOrigin[1], k.originColumn);
    }
}
