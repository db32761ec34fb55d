/*
 * Checks how PTX files named in a list become numbered grid files, and how a colour range is drawn
 * from their points. Each test writes its PTX texts and the list into a temporary directory,
 * converts, and reads the grids back through SimpleScan. A scan's rows become the grid's lines and
 * its columns the points per line, so the sizes appear swapped in the expectations.
 */
#include "PtxList.h"
#include "SimpleScan.h"

#include "GridFileFixtures.h"
#include "PtxFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using gridfixture::TempDir;

namespace {

// Coordinates start at 1 and z is 2, so no point lies at the origin and each one counts as
// non-zero in the grid.
std::string colouredPoint(int c, int r, const std::string& colour)
{
    return std::to_string(c + 1) + " " + std::to_string(r + 1) + " 2 0.5 " + colour + "\n";
}

ptxfixture::PointLine colour(const std::string& rgb)
{
    // The text is captured by value because the returned function outlives the argument.
    return [rgb](int c, int r) { return colouredPoint(c, r, rgb); };
}

// Returns the conversion's result and, if asked, what it printed. The capture starts and ends in
// here, so a caller must not have one running already.
int convertQuietly(const std::string& list, const std::string& grid, std::string* printed = nullptr)
{
    testing::internal::CaptureStdout();
    const int result = convertPtxList(list, grid);
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed)
        *printed = out;
    return result;
}

}  // namespace

TEST(PtxColourRange, SpreadsAroundTheMeanOfTheColourMagnitudes)
{
    TempDir dir;
    const std::string a = dir.file("a.ptx"), b = dir.file("b.ptx");
    // Magnitudes 100 (100 0 0 is skipped: a zero channel) and 200 over two
    // files; 4-field lines and header lines are not counted.
    ptxfixture::write(a, ptxfixture::header(1, 3) + "1 1 1 0.5 60 60 20\n1 1 1 0.5\n1 1 1 0.5 100 0 0\n");
    ptxfixture::write(b, "1 1 1 0.5 120 120 120\n1 1 1 0.5 115 115 116\n");
    uint16_t low = 0, high = 0;
    testing::internal::CaptureStdout();
    // The missing file in the list must not disturb the figures, which come from the other two.
    ptxColourRange({a, b, dir.file("missing.ptx")}, low, high);
    testing::internal::GetCapturedStdout();
    // Magnitudes are rounded up before they enter the mean: the three counted colours give 88, 208
    // and 200, so the mean is about 165.33.
    auto h = [](double r, double g, double b) { return std::ceil(std::sqrt(r * r + g * g + b * b)); };
    const double m[3] = {h(60, 60, 20), h(120, 120, 120), h(115, 115, 116)};
    const double mean = (m[0] + m[1] + m[2]) / 3.0;
    // The divisor is the count less one, 3 - 1 = 2. This gives about 4501.33 and a deviation of
    // about 67.09, hence a range from 31 to 366 once the fractions are cut off.
    const double var = (m[0] * m[0] + m[1] * m[1] + m[2] * m[2] - 3 * mean * mean) / 2.0;
    // The floor at 0 is needed because converting a negative double to uint16_t is undefined.
    EXPECT_EQ(low, uint16_t(std::max(0.0, mean - 2 * std::sqrt(var))));
    EXPECT_EQ(high, uint16_t(mean + 3 * std::sqrt(var)));
}

TEST(PtxColourRange, OneColourTakesTheWideSpreadAndTooFewPointsTheFullMagnitudes)
{
    TempDir dir;
    const std::string a = dir.file("a.ptx");
    ptxfixture::write(a, ptxfixture::scan(1, 4, colour("30 40 120")));  // magnitude 130
    uint16_t low = 1, high = 1;
    testing::internal::CaptureStdout();
    ptxColourRange({a}, low, high);
    // Four equal magnitudes have no spread, so mean and deviation alone would give 130 at both
    // ends. The range runs from 0 to 15130 instead.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 130 + 15000);

    ptxfixture::write(a, ptxfixture::scan(1, 4));  // no colour at all
    ptxColourRange({a}, low, high);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(low, high);
}

TEST(PtxList, ThreeScansBecomeThreeNumberedGridsWithTheIdentity)
{
    TempDir dir;
    const std::string ptx = dir.file("a.ptx");
    // The first scan carries the translation 5 6 7 in its header. Element 12 of the grid's matrix,
    // expected to be 0 below, shows that it is not passed on.
    ptxfixture::write(ptx, ptxfixture::scan(2, 3, colour("10 20 30"), "1 0 0 0\n0 1 0 0\n0 0 1 0\n5 6 7 1\n") +
                               ptxfixture::scan(3, 2, colour("30 20 10")) +
                               ptxfixture::scan(1, 4, colour("11 11 11")));
    ptxfixture::write(dir.file("files.ptx"), ptx + "\n");
    std::string printed;
    EXPECT_EQ(convertQuietly(dir.file("files.ptx"), dir.file("scan.xyz"), &printed), 0);
    const int lines[] = {3, 2, 4};
    for (int k = 1; k <= 3; ++k) {
        // The number goes before the extension with three digits: scan.xyz becomes scan.001.xyz.
        const std::string name = dir.file("scan.00" + std::to_string(k) + ".xyz");
        SimpleScan grid;
        ASSERT_TRUE(grid.readFile(name, false)) << name;
        EXPECT_EQ(grid.lineCount(), lines[k - 1]);
        EXPECT_EQ(grid.transformMatrix()[12], 0.0);
        EXPECT_EQ(grid.transformMatrix()[0], 1.0);
        EXPECT_NE(printed.find("Writing " + name), std::string::npos);
    }
    EXPECT_FALSE(ptxfixture::exists(dir.file("scan.004.xyz")));
}

TEST(PtxList, AScanRunningIntoTheNextFileIsOneGridNumberedAfterTheOthers)
{
    TempDir dir;
    const std::string first = ptxfixture::scan(2, 2, colour("10 20 30"));
    const std::string spanning = ptxfixture::scan(3, 5, colour("40 50 60"));
    // Cuts just after a line end past the middle. The text has 60 header characters and 15 point
    // lines of 19, 345 in all; the search from 172 finds the line end at 173, so six points stay
    // in the first file and nine go to the second.
    const std::size_t at = spanning.find('\n', spanning.size() / 2) + 1;
    const std::string one = dir.file("one.ptx"), two = dir.file("two.ptx");
    ptxfixture::write(one, first + spanning.substr(0, at));
    ptxfixture::write(two, spanning.substr(at) + ptxfixture::scan(1, 3, colour("1 2 3")));
    ptxfixture::write(dir.file("files.ptx"), one + "\n" + two + "\n");
    std::string printed;
    EXPECT_EQ(convertQuietly(dir.file("files.ptx"), dir.file("scan.xyz"), &printed), 0);
    SimpleScan grid;
    ASSERT_TRUE(grid.readFile(dir.file("scan.002.xyz"), false));
    EXPECT_EQ(grid.lineCount(), 5);
    EXPECT_EQ(grid.pointsPerLine(), 3);
    // All 3 * 5 points are there, so none was lost where the files meet.
    EXPECT_EQ(grid.nonZeroPoints(), 15u);
    EXPECT_NE(printed.find("Opening " + two), std::string::npos);
    SimpleScan third;
    EXPECT_TRUE(third.readFile(dir.file("scan.003.xyz"), false));
}

TEST(PtxList, ScansAfterAFileThatEndsWithACompleteScanAreConvertedToo)
{
    TempDir dir;
    const std::string one = dir.file("one.ptx"), two = dir.file("two.ptx");
    ptxfixture::write(one, ptxfixture::scan(2, 2, colour("10 20 30")));
    ptxfixture::write(two, ptxfixture::scan(2, 3, colour("10 20 30")));
    // Two things are tried at once: a missing file between two good ones, and a last line of the
    // list without its line end.
    ptxfixture::write(dir.file("files.ptx"), one + "\n" + dir.file("gone.ptx") + "\n" + two);
    EXPECT_EQ(convertQuietly(dir.file("files.ptx"), dir.file("scan.xyz")), 0);
    SimpleScan grid;
    // The missing file uses up no number, so the second scan is 002.
    ASSERT_TRUE(grid.readFile(dir.file("scan.002.xyz"), true));
    EXPECT_EQ(grid.pointsPerLine(), 2);
}

TEST(PtxList, NothingWrittenAnswersSeven)
{
    TempDir dir;
    const std::string ptx = dir.file("a.ptx");
    ptxfixture::write(ptx, "1 2 3 0.5 1 1 1\n");  // points before the sizes
    struct Case {
        std::string list;
    };
    // The first two lists name a file whose points come before any sizes, once after a blank line;
    // the third names a file that does not exist.
    const Case cases[] = {{"\n" + ptx + "\n"}, {ptx + "\n"}, {dir.file("missing.ptx") + "\n"}, {""}};
    for (const Case& c : cases) {
        ptxfixture::write(dir.file("files.ptx"), c.list);
        EXPECT_EQ(convertQuietly(dir.file("files.ptx"), dir.file("scan.xyz")), 7) << c.list;
        EXPECT_FALSE(ptxfixture::exists(dir.file("scan.001.xyz")));
    }
    // A list that cannot be opened gives the same answer as one that yields no grid.
    EXPECT_EQ(convertQuietly(dir.file("nolist.ptx"), dir.file("scan.xyz")), 7);
}
