/*
 * Checks the text side of the grids: plain listings of x, y, z and intensity that are read into a
 * grid of given size and written out again, intensity equalisation, field splitting, and scans
 * read from a list of PTX files. A PTX scan brings its own sizes, scanner position and matrix, may
 * run on into the next listed file, and has its colours turned into intensities. That reader
 * reports on standard output, so the helpers here capture what it prints along with the state it
 * moves.
 */
#include "SimpleScan.h"
#include "SimpleScanXLCore.h"

#include "GridFileFixtures.h"
#include "PtxFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using gridfixture::TempDir;

// Each text line uses up one element whether or not it can be read, so a bad line leaves a zero
// point and the lines after it keep their places.
TEST(SimpleScanAscii, FourFieldLinesFillTheirElementsAndOtherLinesUseThemUp)
{
    TempDir dir;
    const std::string path = dir.file("grid.txt");
    ptxfixture::write(path, "1.0 2.0 3.0 77\n"
                            "1.0, 2.0, 3.0, 78\n"  // ", " between fields gives empty fields
                            "4 5 6 65535\n");
    SimpleScan grid(path, 3, 1);
    ASSERT_TRUE(grid.planesValid());
    float xyz[3];
    int16_t intensity = 0;
    ASSERT_TRUE(grid.readPoint(0, 0, xyz, &intensity, nullptr));
    EXPECT_EQ(xyz[0], 1.0f);
    EXPECT_EQ(xyz[2], 3.0f);
    EXPECT_EQ(intensity, 77);
    // The second line does not split into four fields, so element 1 stays zero and 4 5 6 lands in
    // element 2, not here.
    ASSERT_TRUE(grid.readPoint(1, 0, xyz, &intensity, nullptr));
    EXPECT_EQ(xyz[0], 0.0f);
    EXPECT_EQ(intensity, 0);
    ASSERT_TRUE(grid.readPoint(2, 0, xyz, &intensity, nullptr));
    // Intensities are held as int16_t but mean unsigned 16-bit values: 65535 is stored as -1 and
    // needs the cast to compare.
    EXPECT_EQ(uint16_t(intensity), 65535);
}

TEST(SimpleScanAscii, TooFewLinesOrNoSizesLeaveThePlanesInvalid)
{
    TempDir dir;
    const std::string path = dir.file("grid.txt");
    ptxfixture::write(path, "1 2 3 4\n5 6 7 8\n");
    struct Case {
        int lines, points;
        bool valid;
    };
    // The file has two lines, so only 2 x 1 is filled. Each size is checked by itself, since -1 x
    // -2 would also make 2, and the product needs more than 32 bits, since 65536 x 65536 is 2^32
    // and would wrap to 0.
    const Case cases[] = {{2, 1, true}, {1, 3, false}, {0, 2, false}, {2, 0, false}, {-1, -2, false}, {65536, 65536, false}};
    for (const Case& c : cases) {
        SimpleScan grid;
        EXPECT_EQ(grid.readAscii(path, c.lines, c.points), c.valid) << c.lines << " x " << c.points;
        EXPECT_EQ(grid.planesValid(), c.valid);
    }
    SimpleScan missing;
    EXPECT_FALSE(missing.readAscii(dir.file("none.txt"), 1, 1));
}

// Intensities from 40000 up are negative as int16_t, so the round trip also checks that they are
// written unsigned.
TEST(SimpleScanAscii, WrittenListingsReadBackAsTheSameGrid)
{
    TempDir dir;
    SimpleScan grid(2, 3, false);
    for (int l = 0; l < 2; ++l)
        for (int p = 0; p < 3; ++p)
            grid.putPoint(l, p, l + 0.25, p - 1.5, 10.125, int16_t(uint16_t(40000 + 10 * l + p)));
    const std::string path = dir.file("out.txt");
    ASSERT_TRUE(grid.writeAscii(path));
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    // Element 0 is (0, 0), written with four decimals for each coordinate and the intensity as a
    // whole number.
    EXPECT_EQ(first, "0.2500 -1.5000 10.1250 40000");

    SimpleScan back(path, 2, 3);
    ASSERT_TRUE(back.planesValid());
    // The grids are compared by storage element, not by line and point, so the listing must follow
    // the order of the planes.
    for (uint64_t e = 0; e < 6; ++e) {
        EXPECT_EQ(back.intensities()[e], grid.intensities()[e]) << e;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(back.cartesian()[3 * e + k], grid.cartesian()[3 * e + k]);
    }
    // A grid without planes is refused before the file is created, so no empty listing is left
    // behind.
    SimpleScan empty;
    EXPECT_FALSE(empty.writeAscii(dir.file("empty.txt")));
    EXPECT_FALSE(ptxfixture::exists(dir.file("empty.txt")));
}

// The curve is sampled once in 64 values, so an intensity takes the level of the sample at or
// below it: 300 / 64 = 4 reads the curve at 256 and does not count the cut at 300 itself.
TEST(SimpleScanAscii, EqualisationMapsEveryIntensityThroughTheSampledCurve)
{
    SimpleScan grid(1, 6, true);
    const int16_t values[6] = {0, 100, 100, 300, 300, 200};
    for (int p = 0; p < 6; ++p)
        grid.putPoint(0, p, 1.0, 1.0, 1.0, values[p]);
    ASSERT_TRUE(grid.equaliseIntensities());
    // Cuts at 100, 200 and 300; v reads the curve sample v / 64, the full
    // curve at 64 x (v / 64).
    EXPECT_EQ(grid.intensities()[0], 0);
    EXPECT_EQ(grid.intensities()[1], 0);              // curve[1] = full[64], below the cut at 100
    // Each cut passed adds 16384 / 3 = 5461 in whole numbers, so two cuts give 10922.
    EXPECT_EQ(grid.intensities()[3], 16384 / 3 * 2);  // curve[4] = full[256]: past 100 and 200
    SimpleScan none;
    EXPECT_FALSE(none.equaliseIntensities());
}

TEST(SplitStringSkipEmpty, RunsOfDelimitersCountOnce)
{
    // The old content must be replaced, not added to; the second call likewise has to empty the
    // vector when the text is nothing but delimiters.
    std::vector<std::string> fields{"stale"};
    splitStringSkipEmpty(", 1,, 2  3,", ", ", fields);
    EXPECT_EQ(fields, (std::vector<std::string>{"1", "2", "3"}));
    splitStringSkipEmpty(" ,, ", ", ", fields);
    EXPECT_TRUE(fields.empty());
}

namespace {

// Holds the result of one list read together with the state the reader changes: position is the
// index in the list and current the path being read, and both move on when a scan continues in the
// next file.
struct ListRead {
    bool valid = false;
    SimpleScanXLCore grid;
    std::size_t position = 0;
    std::string current;
    std::string output;
};

void readList(ListRead& r, const std::vector<std::string>& list, uint16_t low, uint16_t high,
              bool colourCodes)
{
    std::ifstream in(list[0]);
    r.current = list[0];
    // Capture must end before another begins, so nothing between these calls may leave the
    // function early.
    testing::internal::CaptureStdout();
    r.valid = r.grid.readPtxList(in, list, r.position, r.current, low, high, colourCodes);
    r.output = testing::internal::GetCapturedStdout();
}

// x starts at 1, so no fixture point can be mistaken for the 0 0 0 of the scanner position.
std::string colouredPoint(int c, int r, const std::string& colour)
{
    return std::to_string(c + 1) + " " + std::to_string(r) + " 2 0.5 " + colour + "\n";
}

}  // namespace

// With codes, each channel is divided by 8 and packed: 31 x 1024 + 16 x 32 + 1 = 32257, and one
// zero channel makes the whole value 0. Without codes, the length of the colour vector is scaled
// from low..high to 0..65535 and clamped: (200 - 100) / 200 gives half, 32768.
TEST(SimpleScanPtxList, ColoursBecomeIntensities)
{
    struct Case {
        const char* colour;
        bool codes;
        uint16_t low, high;
        uint16_t intensity;
    };
    const Case cases[] = {
        {"255 128 8", true, 0, 1, 32257},     // 31, 16, 1 packed five bits each
        {"255 7 8", true, 0, 1, 0},           // a channel of 0 after the division
        {"200 0 0", false, 100, 300, 32768},  // magnitude 200 halfway
        {"99 0 0", false, 100, 300, 0},
        {"255 255 0", false, 100, 300, 65535},  // magnitude 361 above the range
        {"", false, 0, 1000, 0},                // no colour fields
        {"", true, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("a.ptx");
        ptxfixture::write(path, ptxfixture::scan(1, 2, [&](int col, int row) {
                              return colouredPoint(col, row, c.colour);
                          }));
        ListRead r;
        readList(r, {path}, c.low, c.high, c.codes);
        ASSERT_TRUE(r.valid) << c.colour;
        EXPECT_EQ(uint16_t(r.grid.intensities()[1]), c.intensity) << c.colour;
    }
}

// The first size in the text becomes the points per line and the second the line count, yet points
// are stored in the order they are read. Element 5 is thus the last point of the text, with x 2
// and y 2.
TEST(SimpleScanPtxList, HeaderLinesAreNotPointsAndPointsFollowTheTextOrder)
{
    TempDir dir;
    const std::string path = dir.file("a.ptx");
    ptxfixture::write(path, ptxfixture::scan(
                                2, 3, [](int c, int r) {
                                    return colouredPoint(c, r, "10 10 10");
                                },
                                "1 0 0 0\n0 1 0 0\n0 0 1 0\n5 6 7 1\n"));
    ListRead r;
    readList(r, {path}, 0, 100, false);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.grid.lineCount(), 3);  // line 2 of the header
    EXPECT_EQ(r.grid.pointsPerLine(), 2);
    EXPECT_TRUE(r.grid.isLineMajor());
    // Element 0 is the first point line, not the scanner position (0 0 0).
    EXPECT_EQ(r.grid.cartesian()[0], 1.0f);
    EXPECT_EQ(r.grid.cartesian()[3 * 5], 2.0f);
    EXPECT_EQ(r.grid.cartesian()[3 * 5 + 1], 2.0f);
    // The matrix keeps the order of the text, which puts the translation at 12 to 14. The same
    // sixteen values are also printed in one comma-separated row.
    EXPECT_EQ(r.grid.transformMatrix()[12], 5.0);
    EXPECT_NE(r.output.find("1,1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1,"), std::string::npos) << r.output;
}

TEST(SimpleScanPtxList, AScanContinuesIntoTheNextListedFile)
{
    TempDir dir;
    const std::string whole = ptxfixture::scan(4, 1000);
    const std::size_t cut = whole.size() / 2;
    // The cut falls just after a line end, so no point is split between the two files.
    const std::size_t at = whole.find('\n', cut) + 1;
    const std::vector<std::string> list{dir.file("one.ptx"), dir.file("two.ptx")};
    ptxfixture::write(list[0], whole.substr(0, at));
    ptxfixture::write(list[1], whole.substr(at));
    ListRead r;
    readList(r, list, 0, 100, false);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.position, 1u);
    EXPECT_EQ(r.current, list[1]);
    EXPECT_NE(r.output.find("Opening " + list[1]), std::string::npos);
    // Element 3999 is the last of 4 x 1000 points; finding it in place shows that none was lost or
    // doubled at the change of file.
    EXPECT_EQ(r.grid.cartesian()[3 * 3999], 4.0f);
    EXPECT_EQ(r.grid.cartesian()[3 * 3999 + 1], 1000.0f);
}

// A point needs an array to go into, so one that comes before the sizes is an error. The null
// coordinate plane shows that each refusal came before any memory was taken, and the printed
// message tells which check refused.
TEST(SimpleScanPtxList, BadSizesAndPointsBeforeTheSizesAreRefusedBeforeAllocating)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"1 2 3 0.5\n", "uninitialised array"},
        {"2000000000\n2000000000\n0 0 0\n", "refused"},  // 2^32 points or more
        {"100000\n100000\n0 0 0\n1 2 3\n", "refused"},   // more than the text can hold
        {"-4\n3\n1 2 3\n", "refused"},
        {"4\n0\n1 2 3\n", "refused"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("a.ptx");
        ptxfixture::write(path, c.text);
        ListRead r;
        readList(r, {path}, 0, 100, false);
        EXPECT_FALSE(r.valid) << c.text;
        EXPECT_EQ(r.grid.cartesian(), nullptr) << c.text;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

// The first field is 402 characters long. If the line were cut, y would be lost or would start a
// line of its own, so y of the second point, 1 + 7 = 8, is checked too.
TEST(SimpleScanPtxList, LinesLongerThanAnyFixedBufferAreReadWhole)
{
    TempDir dir;
    const std::string path = dir.file("a.ptx");
    const std::string longX = "1." + std::string(400, '0');  // 1.000...0
    ptxfixture::write(path, ptxfixture::scan(1, 2, [&](int, int r) {
                          return longX + " " + std::to_string(r + 7) + " 3 0.5 10 10 10\n";
                      }));
    ListRead r;
    readList(r, {path}, 0, 100, false);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.grid.cartesian()[0], 1.0f);
    EXPECT_EQ(r.grid.cartesian()[4], 8.0f);
}
