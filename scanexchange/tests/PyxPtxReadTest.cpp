/*
 * Converts small PTX texts with PyxPtxRead in a temporary folder and reads the grids back through
 * SimpleScan to check sizes, points, transforms and pictures. The fixture installs hooks that
 * append status and log lines to file-wide vectors, so messages can be compared as well as
 * results. Its convert() writes scan.ptx, runs a reader on it and keeps the printed text and the
 * colour flag. Helpers further down cut texts short and list the folder, to show what a refused
 * conversion leaves behind.
 */
#include "ProcessingHooks.h"
#include "PyxPtxRead.h"
#include "SimpleScan.h"

#include "GridFileFixtures.h"
#include "PtxFixtures.h"

#include <gtest/gtest.h>

#include <QImage>

#include "core/ReplaceFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

using gridfixture::TempDir;

namespace {

// These live outside the fixture so that the plain functions handed to the hooks can reach them.
// They outlive a single test, which is why SetUp empties them.
std::vector<std::string> statusLines;
void recordStatus(const std::string& text) { statusLines.push_back(text); }
std::vector<std::string> logLines;
void recordLog(const std::string& text) { logLines.push_back(text); }

class PtxReader : public testing::Test {
protected:
    void SetUp() override
    {
        statusLines.clear();
        logLines.clear();
        processing::Hooks h;
        h.status = recordStatus;
        h.logLine = recordLog;
        // The hooks in force before are kept here and put back by TearDown; otherwise later tests
        // in the same program would go on recording into these vectors.
        previous_ = processing::installHooks(h);
    }
    void TearDown() override { processing::installHooks(previous_); }

    // Converts `text`; the result, and the standard output in `printed`.
    int convert(const std::string& text, bool colour = false)
    {
        // The input is rewritten on each call, so a test may convert several texts in turn.
        // Outputs of an earlier call stay in the folder unless the test removes them or the next
        // conversion replaces them.
        ptxfixture::write(input(), text);
        PyxPtxRead reader(input(), output(), colour);
        // Only one capture of standard output can be open at a time, so it is closed again
        // straight after the conversion, before any check can leave the test.
        testing::internal::CaptureStdout();
        const int result = reader.convert();
        printed = testing::internal::GetCapturedStdout();
        // Copied out because the reader is local and is gone once this returns.
        hadColour = reader.hasColour();
        return result;
    }
    std::string input() const { return dir.file("scan.ptx"); }
    std::string output() const { return dir.file("scan.xyz"); }

    TempDir dir;
    std::string printed;
    bool hadColour = false;
    processing::Hooks previous_;
};

// A point line whose intensity is positive, so rows are stored reversed.
std::string point(double x, double y, double z, double intensity, const std::string& rest = "")
{
    // %g writes at most 13 characters, as in -1.23456e-308, so four numbers and three spaces fit
    // easily. Colour text in `rest` may have any length, since it is appended outside the buffer.
    char text[128];
    std::snprintf(text, sizeof text, "%g %g %g %g", x, y, z, intensity);
    return std::string(text) + rest + "\n";
}

}  // namespace

TEST_F(PtxReader, ASingleColumnIsTurnedIntoLinesOfOnePointAndReportedAsOneByN)
{
    // One column of 2000 rows comes back as 2000 lines of one point. The grid is written in spite
    // of the negative result: -3 reports the shape, not a failure.
    EXPECT_EQ(convert(ptxfixture::scan(1, 2000)), -3);
    SimpleScan grid;
    ASSERT_TRUE(grid.readFile(output(), false));
    EXPECT_EQ(grid.lineCount(), 2000);
    EXPECT_EQ(grid.pointsPerLine(), 1);
    EXPECT_FALSE(ptxfixture::exists(dir.file("scan.001.xyz")));
}

TEST_F(PtxReader, TwoPartsKeepTheirNumberedNamesAndTheSecondStatusNamesItsPart)
{
    // A positive result is the number of parts: 2 here, 1 for the single scans below. With two
    // parts the plain output name is not used at all.
    EXPECT_EQ(convert(ptxfixture::scan(3, 4) + ptxfixture::scan(2, 5)), 2);
    EXPECT_FALSE(ptxfixture::exists(output()));
    SimpleScan first, second;
    ASSERT_TRUE(first.readFile(dir.file("scan.001.xyz"), false));
    ASSERT_TRUE(second.readFile(dir.file("scan.002.xyz"), false));
    EXPECT_EQ(first.lineCount(), 3);
    EXPECT_EQ(second.lineCount(), 2);
    EXPECT_EQ(second.pointsPerLine(), 5);
    // One line announces the file, by its name without the folder, and one the second part; the
    // first part gets no line of its own.
    ASSERT_EQ(statusLines.size(), 2u);
    EXPECT_EQ(statusLines[0], "Extracting Ptx data from file: scan.ptx");
    EXPECT_NE(statusLines[1].find("(part 2) "), std::string::npos) << statusLines[1];
}

TEST_F(PtxReader, PointsAndIntensitiesAreStoredWithRowsInTheOrderTheSignsShow)
{
    struct Case {
        double intensity;
        bool reversed;
    };
    // Positive intensities mean reversed rows, negative ones mean file order.
    for (const Case& c : {Case{1.0, true}, Case{-0.5, false}}) {
        ASSERT_EQ(convert(ptxfixture::scan(2, 3, [&](int col, int row) {
                      // The empty point has intensity 0.5 in both cases. In the second it is the
                      // only positive one and the rows still keep file order, so an empty point
                      // does not decide the direction.
                      if (col == 0 && row == 0)
                          return point(0, 0, 0, 0.5);
                      return point(1.5, row, col, c.intensity);
                  })),
                  1);
        SimpleScan grid;
        ASSERT_TRUE(grid.readFile(output(), false));
        // With three rows, file row r is stored at 2 - r when reversed: row 0 is looked up at 2,
        // and row 2 at 0.
        float xyz[3];
        // Starts at -1 so that the 0 expected for the empty point must really have been written by
        // readPoint.
        int16_t intensity = -1;
        // File row 0 of column 0 is the empty point.
        ASSERT_TRUE(grid.readPoint(0, c.reversed ? 2 : 0, xyz, &intensity, nullptr));
        EXPECT_EQ(xyz[0], 0.0f);
        EXPECT_EQ(intensity, 0);
        ASSERT_TRUE(grid.readPoint(1, c.reversed ? 0 : 2, xyz, &intensity, nullptr));
        EXPECT_EQ(xyz[1], 2.0f) << c.intensity;
        // Intensities are scaled by 32767 and cut towards zero: 1.0 gives 32767, and -0.5 gives
        // -16383.5, stored as -16383.
        EXPECT_EQ(intensity, c.intensity > 0 ? 32767 : -16383);
        // Two columns of three rows make six points, less the empty one.
        EXPECT_EQ(grid.nonZeroPoints(), 5u);
    }
}

TEST_F(PtxReader, ColourIsKeptOnlyWhenEnoughOfTheFirstLinesCarryIt)
{
    struct Case {
        int colourLines;
        bool colour;
        bool message;
    };
    // Five coloured lines are enough. Three are too few but not none, so the doubt is printed;
    // with none the colour is dropped silently. Grey lines such as 9 9 9 do not count as coloured.
    const Case cases[] = {{5, true, false}, {3, false, true}, {0, false, false}};
    for (const Case& c : cases) {
        // The first case leaves a picture, which would make the later checks for its absence fail.
        // Removing a file that is not there does no harm, so the result is ignored.
        std::remove(dir.file("scan.jpg").c_str());
        // Only the first column's lines decide; the last two columns are red
        // throughout, so that the picture's red survives JPEG's chroma
        // sampling there.
        const int result = convert(ptxfixture::scan(4, 100, [&](int col, int row) {
                                       const bool coloured = (col == 0 && row < c.colourLines) || col >= 2;
                                       return point(1, row, 2, 0.5, coloured ? " 255 0 17" : " 9 9 9");
                                   }),
                                   true);
        ASSERT_EQ(result, 1);
        EXPECT_EQ(hadColour, c.colour) << c.colourLines;
        EXPECT_EQ(printed.find("Not able to establish colour content of ptx file") != std::string::npos,
                  c.message)
            << c.colourLines;
        EXPECT_EQ(ptxfixture::exists(dir.file("scan.jpg")), c.colour);
        EXPECT_FALSE(ptxfixture::exists(dir.file("scan.001.jpg")));
        if (c.colour) {
            QImage picture(QString::fromStdString(dir.file("scan.jpg")));
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.width(), 4);
            EXPECT_EQ(picture.height(), 100);
            // Column 3 lies inside the red area, and row 50 is red whichever way up the rows are.
            // JPEG is lossy, hence wide limits instead of exactly 255 and 0.
            const QRgb pixel = picture.pixel(3, 50);
            EXPECT_GT(qRed(pixel), 200);
            EXPECT_LT(qGreen(pixel), 60);
        }
    }
}

TEST_F(PtxReader, ATranslationInTheBottomRowIsTransposedAndOneInTheLastColumnKept)
{
    struct Case {
        const char* rows;
        double t03, t13;
    };
    // The same shift of 5, 6, 7 is given once in the bottom row and once in the last column; both
    // must end up in elements 3 and 7, the last column of a matrix stored row by row. The third
    // case has no shift.
    const Case cases[] = {
        {"1 0 0 0\n0 1 0 0\n0 0 1 0\n5 6 7 1\n", 5, 6},
        {"1 0 0 5\n0 1 0 6\n0 0 1 7\n0 0 0 1\n", 5, 6},
        {"1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(convert(ptxfixture::scan(2, 2, ptxfixture::defaultPoint, c.rows)), 1);
        SimpleScan grid;
        ASSERT_TRUE(grid.readFile(output(), true));
        EXPECT_EQ(grid.transformMatrix()[3], c.t03) << c.rows;
        EXPECT_EQ(grid.transformMatrix()[7], c.t13) << c.rows;
        // Element 12 begins the bottom row. A zero there shows that the 5 was moved and not merely
        // copied.
        EXPECT_EQ(grid.transformMatrix()[12], 0.0) << c.rows;
        EXPECT_EQ(grid.transformMatrix()[15], 1.0) << c.rows;
    }
}

TEST_F(PtxReader, TheSinglePartReplacesAnOlderOutputAndLeavesNoNumberedFile)
{
    ptxfixture::write(output(), "an older grid");
    ASSERT_EQ(convert(ptxfixture::scan(2, 3)), 1);
    SimpleScan grid;
    ASSERT_TRUE(grid.readFile(output(), false));
    EXPECT_EQ(grid.lineCount(), 2);
    EXPECT_FALSE(ptxfixture::exists(dir.file("scan.001.xyz")));
    // Replacing an existing file is the ordinary case and must not be logged as a trouble.
    EXPECT_TRUE(logLines.empty());
}

TEST_F(PtxReader, AFailedRenameIsLogged)
{
    // A directory under the output name cannot be replaced by a file.
    ASSERT_EQ(std::system(("mkdir -p '" + output() + "/x'").c_str()), 0);
    // The conversion itself still counts as a success; only the log tells that the grid did not
    // get its final name.
    ASSERT_EQ(convert(ptxfixture::scan(2, 3)), 1);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("Cannot rename"), std::string::npos);
}

TEST_F(PtxReader, UnreadableFilesAndImpossibleSizesAreRefusedWithoutOutput)
{
    // A file that cannot be opened gives -2, distinct from the -1 for contents that are refused.
    PyxPtxRead missing(dir.file("none.ptx"), output(), false);
    EXPECT_EQ(missing.convert(), -2);

    struct Case {
        std::string text;
    };
    // Sizes of 10^12 points against one point line, zero, negative, and too large for 32 bits. The
    // eight line ends stand for the rest of the ten-line header, so only the sizes are at issue.
    const Case cases[] = {
        {"1000000\n1000000\n" + std::string(8, '\n') + "1 2 3 0.5\n"},
        {"0\n5\n" + std::string(8, '\n') + "1 2 3 0.5\n"},
        {"-3\n5\n" + std::string(8, '\n') + "1 2 3 0.5\n"},
        {"99999999999\n5\n" + std::string(8, '\n') + "1 2 3 0.5\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(c.text), -1) << c.text;
        EXPECT_FALSE(ptxfixture::exists(output()));
        EXPECT_FALSE(ptxfixture::exists(dir.file("scan.001.xyz")));
    }
}

namespace {

// The first `share` of the point lines of `text` (a PTX of one part whose
// header takes ten lines), cut at a line end.
std::string cutPointLines(const std::string& text, int pointLines, double share)
{
    std::size_t at = 0;
    // The fraction is dropped: 30 point lines with a share of 0.5 keep 10 + 15 = 25 lines.
    const int keep = 10 + int(pointLines * share);
    // The text must hold at least `keep` line ends. After the last one, npos + 1 wraps to 0 and
    // the search would begin again at the top.
    for (int line = 0; line < keep; ++line)
        at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

std::set<std::string> filesIn(const std::string& folder)
{
    // A set, because directory iteration has no fixed order and the tests compare whole listings.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Coloured points, so that a picture would be made too.
std::string colouredPoint(int c, int r)
{
    // Coordinates start at 1, so no point is taken for an empty one.
    return std::to_string(c + 1) + " " + std::to_string(r + 1) + " 3 0.5 " + std::to_string(c * 10) + " " +
           std::to_string(r * 10) + " 7\n";
}

}  // namespace

// A file cut short converted as if whole would give a scan with holes that
// passes for a good one: it is refused, and none of its parts is left.
TEST_F(PtxReader, AFileWithFewerPointsThanItsHeaderDeclaresIsRefusedAndLeavesNothing)
{
    // 40 x 25 and 6 x 5 give the 1000 and 30 point lines passed to cutPointLines below; the
    // numbers must change together.
    const std::string whole = ptxfixture::scan(40, 25, colouredPoint);
    const std::string secondPart = ptxfixture::scan(6, 5, colouredPoint);
    struct Case {
        std::string text;
        const char* what;
    };
    const Case cases[] = {
        {cutPointLines(whole, 1000, 0.43), "cut after 43 % of its point lines"},
        {cutPointLines(whole, 1000, 0.43) + "1.5 2", "cut within a point line"},
        {whole + cutPointLines(secondPart, 30, 0.5), "a complete part, then one cut short"},
    };
    // Both ways of making temporaries must clean up after a refusal, so the cases run with unnamed
    // ones allowed and then forbidden.
    for (bool unnamed : {true, false}) {
        ReplaceFile::setUnnamedTemporariesAllowed(unnamed);
        for (const Case& c : cases) {
            EXPECT_EQ(convert(c.text, true), -1) << c.what;
            ASSERT_FALSE(logLines.empty()) << c.what;
            EXPECT_NE(logLines.back().find("PTX file corrupted: scan.ptx is truncated"), std::string::npos)
                << c.what << ": " << logLines.back();
            // Neither grids nor pictures nor temporaries remain.
            EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"scan.ptx"}) << c.what << ", unnamed " << unnamed;
        }
    }
    // The setting belongs to no object and would otherwise carry over into later tests.
    ReplaceFile::setUnnamedTemporariesAllowed(true);
}

// Each part is written beside its name and put in place when complete, so a
// part that fails leaves the file of that name from an earlier run as it was.
TEST_F(PtxReader, APartThatFailsLeavesAnOlderFileOfItsNameUntouched)
{
    const std::string older = "an older grid of the second part";
    ptxfixture::write(dir.file("scan.002.xyz"), older);
    // The second part keeps 12 of its 20 point lines. The first is complete, yet its grid must not
    // stay either.
    const std::string text = ptxfixture::scan(3, 4) + cutPointLines(ptxfixture::scan(4, 5), 20, 0.6);
    EXPECT_EQ(convert(text), -1);
    EXPECT_EQ(contentsOf(dir.file("scan.002.xyz")), older);
    EXPECT_FALSE(ptxfixture::exists(dir.file("scan.001.xyz")));
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"scan.002.xyz", "scan.ptx"}));
}

// Blocks are parsed on several threads; what they make must be what one
// pass in file order makes, whatever the part's size.
TEST_F(PtxReader, EveryPointOfALargePartLandsInItsCell)
{
    const int columns = 230, rows = 250;  // more than one block of lines
    ASSERT_EQ(convert(ptxfixture::scan(columns, rows, [](int c, int r) {
                  // Empty cells run along diagonals, so a block placed one row or column off meets
                  // them in the wrong cells.
                  if ((c + r) % 17 == 0)
                      return std::string("0 0 0 0.5\n");
                  // x and y name the cell a point belongs to. The added .5 keeps y from being 0
                  // even in row 0, which tells filled cells from empty ones, and is exact in a
                  // float.
                  return std::to_string(c) + " " + std::to_string(r) + ".5 " + std::to_string(c * r % 7) + " 0.25\n";
              })),
              1);
    SimpleScan grid;
    ASSERT_TRUE(grid.readFile(output(), false));
    uint32_t nonZero = 0;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            float xyz[3];
            int16_t intensity = -1;
            // Positive intensities: rows are stored reversed.
            ASSERT_TRUE(grid.readPoint(c, rows - 1 - r, xyz, &intensity, nullptr));
            if ((c + r) % 17 == 0) {
                // Assertions stop at the first wrong cell instead of reporting up to 57,500 of
                // them.
                ASSERT_EQ(xyz[1], 0.0f) << c << " " << r;
                ASSERT_EQ(intensity, 0) << c << " " << r;
                continue;
            }
            ++nonZero;
            ASSERT_EQ(xyz[0], float(c)) << c << " " << r;
            ASSERT_EQ(xyz[1], float(r) + 0.5f) << c << " " << r;
            // 0.25 x 32767 is 8191.75, cut to 8191.
            ASSERT_EQ(intensity, 8191) << c << " " << r;
        }
    EXPECT_EQ(grid.nonZeroPoints(), nonZero);
}

TEST_F(PtxReader, LongLinesAreReadWhole)
{
    // 603 characters for a number that is 3 in float precision. A line read in pieces would have
    // its tail taken for further values or points.
    const std::string longZ = "3." + std::string(600, '0') + "1";
    ASSERT_EQ(convert(ptxfixture::scan(2, 2, [&](int c, int r) {
                  return std::to_string(c + 1) + " " + std::to_string(r + 1) + " " + longZ + " -0.5\n";
              })),
              1);
    SimpleScan grid;
    ASSERT_TRUE(grid.readFile(output(), false));
    float xyz[3];
    // The negative intensity behind the long number keeps file order, so row 1 holds y = 2;
    // reversed rows would give 1 here.
    ASSERT_TRUE(grid.readPoint(1, 1, xyz, nullptr, nullptr));
    EXPECT_EQ(xyz[0], 2.0f);
    EXPECT_EQ(xyz[1], 2.0f);
    EXPECT_FLOAT_EQ(xyz[2], 3.0f);
}

TEST_F(PtxReader, DescribeWritesTheSizesAndTheRegistration)
{
    struct Case {
        const char* rows;
        const char* text;
    };
    const Case cases[] = {
        {"1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", "IsRegistered::ISNOTREGISTERED"},
        {"1 0 0 0\n0 1 0 0\n0 0 1 0\n5 6 7 1\n", "IsRegistered::ISREGISTERED"},
    };
    for (const Case& c : cases) {
        ptxfixture::write(input(), ptxfixture::scan(12, 34, ptxfixture::defaultPoint, c.rows));
        PyxPtxRead reader(input(), output(), false);
        testing::internal::CaptureStdout();
        EXPECT_EQ(reader.describe(), 1);
        // The whole output is compared, so describe() may print nothing but the two sizes and the
        // registration. A shift in the bottom row counts as registered.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("12\n34\n") + c.text + "\n");
    }
    // The second size is missing, which printSize() answers with 0.
    ptxfixture::write(input(), "12\n");
    PyxPtxRead shortFile(input(), output(), false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(shortFile.printSize(), 0);
    testing::internal::GetCapturedStdout();
}

// The check made when a scan is added judges the whole file, part after
// part, and refuses with the words the conversion would use.
TEST_F(PtxReader, TheCheckOfAnAddedFileRefusesWhatTheConversionRefusesInItsWords)
{
    const std::string part = ptxfixture::scan(6, 5);
    struct Case {
        const char* what;
        std::string text;
        std::string problem;
    };
    // The cut shares aim half a line past the count wanted: 29.5 / 30 of 30 lines is about 29.5
    // and is cut to 29, so rounding in the division cannot tip it to a neighbouring count.
    const std::vector<Case> cases = {
        {"whole", part, ""},
        {"no final line end", part.substr(0, part.size() - 1), ""},
        {"two parts", part + part, ""},
        {"blank lines at the end", part + "\n\n", ""},
        {"cut in part 1", cutPointLines(part, 30, 29.5 / 30),
         "PTX file corrupted: scan.ptx is truncated (part 1 holds 29 of the 30 points its header declares)"},
        {"cut in part 2", part + cutPointLines(part, 30, 12.5 / 30),
         "PTX file corrupted: scan.ptx is truncated (part 2 holds 12 of the 30 points its header declares)"},
        {"part 2 without sizes", part + "x\n" + part.substr(part.find('\n') + 1),
         "PTX file corrupted: scan.ptx part 2 does not begin with its sizes (two whole numbers above 0)"},
        // Told with the sizes as the header gives them, though a scan of
        // one column is read as one of one line.
        {"one column beyond the file", ptxfixture::header(1, 500) + "1 1 3 0.5\n",
         "PTX file corrupted: scan.ptx part 1 declares 1 x 500 points, which the file cannot hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ptxfixture::write(input(), c.text);
        EXPECT_EQ(ptxHeaderProblem(input()), c.problem);
        // Emptied so that the last line logged is surely from this case.
        logLines.clear();
        const int converted = convert(c.text);
        if (c.problem.empty()) {
            // One or two, depending on the parts in the text.
            EXPECT_GT(converted, 0);
        } else {
            EXPECT_EQ(converted, -1);
            ASSERT_FALSE(logLines.empty());
            EXPECT_EQ(logLines.back(), c.problem);
        }
    }
    // Files refused before any point is read: the conversion refuses them
    // (a header of one line is no scan of one line) with the check's reason.
    const std::string oneRow = ptxfixture::header(4, 1);
    // 4294967297 is 2^32 + 1: held in 32 bits it would become 1 and pass as a good size. Dropping
    // the last eight characters of the header leaves nine of its ten lines.
    const std::vector<Case> unread = {
        {"no bytes", "", "PTX file scan.ptx is empty"},
        {"one row, ends in its header", oneRow.substr(0, oneRow.size() - 8),
         "PTX file corrupted: scan.ptx ends in its header (9 of its 10 lines)"},
        {"one row, no points", oneRow, "PTX file corrupted: scan.ptx holds a header but no points"},
        {"one row beside a size beyond 32 bits", "4294967297\n1\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 1 1 0.5\n",
         "PTX file corrupted: scan.ptx part 1 does not begin with its sizes (two whole numbers above 0)"},
    };
    for (const Case& c : unread) {
        SCOPED_TRACE(c.what);
        ptxfixture::write(input(), c.text);
        // Whole files converted above wrote a grid under this name, which would spoil the check
        // that nothing is written.
        std::filesystem::remove(output());
        // The fixture's convert() is not used because the reason has to be asked of the reader
        // afterwards.
        PyxPtxRead reader(input(), output(), false);
        testing::internal::CaptureStdout();
        EXPECT_EQ(reader.convert(), -1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(reader.failureReason(), c.problem);
        EXPECT_EQ(ptxHeaderProblem(input()), c.problem);
        EXPECT_FALSE(ptxfixture::exists(output()));
    }
}
