/*
 * Writes small point files into a temporary folder, reads them through XYZim or XYZImage, and
 * compares points, intensities and status with values worked out by hand. The readers answer 15
 * for success while getStatus() then gives 0; in the failures tested here both give the same code.
 * Most tests build their input with writeFile and the record or header helpers, then look at the
 * result through pointAt. The last test runs its read in a child process, because it lowers a
 * limit of the whole process.
 */
#include "ScanImageFixtures.h"
#include "scan/formats/PointTextParsing.h"
#include "scan/images/XYZImage.h"
#include "scan/support/ScanHooks.h"
#include "scan/support/ScanStatusCode.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string writeFile(const QTemporaryDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = (dir.path() + "/").toStdString() + name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a reader opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Lays down one 20-byte record in the machine's own byte order: x, y and z as floats at 0, 4 and
// 8, and the intensity as an integer at 16. Bytes 12 to 15 stay zero.
std::string pointRecord(float x, float y, float z, int32_t intensity)
{
    char r[20] = {};
    std::memcpy(r, &x, 4);
    std::memcpy(r + 4, &y, 4);
    std::memcpy(r + 8, &z, 4);
    std::memcpy(r + 16, &intensity, 4);
    return std::string(r, 20);
}

// Keeps the messages the readers send. The hook is a plain function without an object, so the list
// is static and outlives a test: clear it before use.
struct Recorded {
    static inline std::vector<std::string> texts;
    static int hook(const char* text, int)
    {
        texts.push_back(text);
        return 1;
    }
};

// Coordinates lie as x, y, z in one float array, so point 2 starts at element 6. The index is not
// checked against the grid's size.
const float* pointAt(XYZim& grid, int i)
{
    return grid.getPointArray() + 3 * i;
}

// `dims` must hold both size lines, each with its newline. Four lines for the scanner follow, then
// an identity transform, so points read after this header keep their coordinates.
std::string ptxHeader(const std::string& dims)
{
    return dims + "0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
                  "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
}

}  // namespace

// Three whole records and 7 stray bytes go in. The first record has y = 0 and is dropped, the
// stray bytes do not make a record, and two points remain, so index 0 is (1, 2, 3).
TEST(PointRecordsFile, KeepsRecordsWithoutZeroCoordinates)
{
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "a.points",
                                       pointRecord(1, 0, 2, 5) + pointRecord(1, 2, 3, 70000) + pointRecord(4, 5, 6, 10) + std::string(7, 'x'));
    XYZImage grid;
    EXPECT_EQ(grid.readAsciiScan(path), 15);
    EXPECT_TRUE(grid.isOperationSuccessful());
    ASSERT_EQ(grid.getSizeX(), 2);
    EXPECT_EQ(grid.getSizeY(), 1);
    EXPECT_EQ(pointAt(grid, 0)[2], 3.0f);
    EXPECT_EQ(grid.getLineIntensityArray()[0], 4464);  // 70000 mod 65536
    EXPECT_EQ(grid.getLineIntensityArray()[1], 10);
    EXPECT_STREQ(grid.getName(), "a.points");
    EXPECT_EQ(grid.header.XYZimVersionNumber, 3);
    EXPECT_STREQ(grid.header.TitleString, "(XYZim created from an ascii file.)");
    EXPECT_EQ(grid.isValid(0, 1), 1);
    EXPECT_TRUE(grid.isPointGrid());
}

// A file without records is a success, not an error. The grid then has no intensity array, so
// callers must test the pointer before they index it.
TEST(PointRecordsFile, EmptyFileGivesEmptyGrid)
{
    QTemporaryDir dir;
    XYZim grid;
    EXPECT_EQ(grid.readPointRecords(writeFile(dir, "e.points", "")), 15);
    EXPECT_EQ(grid.getSizeX(), 0);
    EXPECT_EQ(grid.getSizeY(), 1);
    EXPECT_EQ(grid.getLineIntensityArray(), nullptr);
    EXPECT_EQ(grid.getStatus(), 0);
}

TEST(PointRecordsFile, MissingFileReportsItsName)
{
    Recorded::texts.clear();
    // The hook is set for the process, not for one grid, so the default goes back in at the end.
    setPointGridMessageHook(Recorded::hook);
    XYZim grid;
    EXPECT_EQ(grid.readPointRecords("/no/such/dir/x.points"), 14);
    EXPECT_EQ(grid.readAsciiPoints("/no/such/dir/x.asc", 1.0), 14);
    EXPECT_EQ(grid.readPtxFile("/no/such/dir/x.ptx"), 14);
    EXPECT_EQ(grid.getStatus(), 14);
    // One message per failed open, in the order of the calls above.
    ASSERT_EQ(Recorded::texts.size(), 3u);
    EXPECT_EQ(Recorded::texts[0], "Could not open ASCII Scan file '/no/such/dir/x.points'!");
    setPointGridMessageHook(pointGridDefaultMessageHook);
}

// The cases fix the odd corners: a leading letter is skipped, so "P1" gives 1; the intensity is
// read as a whole number, so 0.75 gives 0; -40 gives 40; a huge value stops at 65535; and
// hexadecimal is accepted, so "0x10" gives 16.
TEST(AsciiScanPieces, LinesAsTheCLibraryReadsThem)
{
    struct Case {
        const char* text;
        bool parsed;
        double x, y, z;
        bool hasIntensity;
        int intensity;
    } cases[] = {
        {"P1 2.5 3.5\n", true, 1, 2.5, 3.5, false, 0},
        {"1 2 3 0.75\n", true, 1, 2, 3, true, 0},
        {"1,2,3,-40\n", true, 1, 2, 3, true, 40},
        {"1 2\n", false, 0, 0, 0, false, 0},
        {"abc\n", false, 0, 0, 0, false, 0},
        {"1e3 -2.5E-1 +4 x 99999999999999999999999\n", true, 1000, -0.25, 4, true, 65535},
        {"0x10 1 2\n", true, 16, 1, 2, false, 0},
    };
    // The C library stops at a NUL byte: what follows it is not read.
    const char withNul[] = "1 2 3\0 7\n";
    double q[3];
    // Starts as true so that the check below proves the parser clears it when no fourth number is
    // found.
    bool hasQ = true;
    uint16_t vq = 0;
    // The length leaves out only the terminator the compiler adds: 9 bytes are passed, with the
    // inner NUL and the 7 among them.
    EXPECT_TRUE(parseAsciiPiece(withNul, sizeof withNul - 1, q, hasQ, vq));
    EXPECT_FALSE(hasQ);
    for (const Case& c : cases) {
        const size_t length = std::strlen(c.text);
        double p[3] = {};
        bool has = false;
        uint16_t v = 0;
        EXPECT_EQ(parseAsciiPiece(c.text, length, p, has, v), c.parsed) << c.text;
        if (!c.parsed)
            continue;
        EXPECT_DOUBLE_EQ(p[0], c.x) << c.text;
        EXPECT_DOUBLE_EQ(p[1], c.y) << c.text;
        EXPECT_DOUBLE_EQ(p[2], c.z) << c.text;
        EXPECT_EQ(has, c.hasIntensity) << c.text;
        if (has) {
            EXPECT_EQ(v, c.intensity) << c.text;
        }
    }
}

// The scale applies to coordinates only: 1000 * 0.001 gives 1, while the intensity stays 100. "1
// 2" lacks a coordinate and takes no place in the grid, so the fourth line becomes point 2 with x
// = 5.
TEST(AsciiScanFile, ScaleSkippedLinesAndTrimming)
{
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "a.asc", "1000 2000 3000 100\n7000 8000 9000 100\n1 2\nx 5000 6000 7000 100\n");
    XYZim grid;
    EXPECT_EQ(grid.readAsciiPoints(path, 0.001), 15);
    ASSERT_EQ(grid.getSizeX(), 3);
    EXPECT_FLOAT_EQ(pointAt(grid, 0)[0], 1.0f);
    EXPECT_FLOAT_EQ(pointAt(grid, 0)[2], 3.0f);
    EXPECT_FLOAT_EQ(pointAt(grid, 2)[0], 5.0f);
    // Three intensities of 100: no spread, so the limits collapse to 1 and 0.
    EXPECT_EQ(grid.getLineIntensityArray()[2], 100);
    EXPECT_EQ(grid.lineImageMax, 1);
    EXPECT_EQ(grid.lineImageMin, 0);
    EXPECT_EQ(grid.intensityMax, 1);
    EXPECT_EQ(grid.intensityMin, 0);
    EXPECT_EQ(grid.getDisplayImage(), nullptr);
}

TEST(AsciiScanFile, SpreadIntensitiesTrimToMeanAndDeviation)
{
    QTemporaryDir dir;
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "1 1 1 " + std::to_string(i == 0 ? 60000 : 1000 + i) + "\n";
    XYZim grid;
    ASSERT_EQ(grid.readAsciiPoints(writeFile(dir, "s.asc", text), 1.0), 15);
    // One outlier widens sd far beyond the others: mean - 2 sd falls below
    // the lowest value (kept), mean + 3 sd stays below 60000 (cut).
    EXPECT_EQ(grid.lineImageMin, 1001);
    // The values add up to 60000 + 19190 = 79190, so the mean is 3959.5. The deviation is about
    // 13000, which puts mean + 3 sd near 43000 and mean - 2 sd below zero.
    EXPECT_GT(grid.lineImageMax, 1019);
    EXPECT_LT(grid.lineImageMax, 60000);
}

TEST(AsciiScanFile, PieceAfterLongLineIsItsOwnPoint)
{
    QTemporaryDir dir;
    // 255 characters end the first piece; "4 5 6 9" starts the second.
    std::string line = "1 2 3" + std::string(250, ' ') + "4 5 6 9\n";
    const std::string path = writeFile(dir, "b.asc", line);
    XYZim grid;
    EXPECT_EQ(grid.readAsciiPoints(path, 1.0), 15);
    ASSERT_EQ(grid.getSizeX(), 2);
    EXPECT_FLOAT_EQ(pointAt(grid, 1)[0], 4.0f);
    EXPECT_EQ(grid.getLineIntensityArray()[1], 9);
    // The first piece has no fourth number. The array exists because the second piece has one, and
    // the gap is filled with 0.
    EXPECT_EQ(grid.getLineIntensityArray()[0], 0);
}

// The header asks for 2 * 3 = 6 points and only five lines follow. Lines that do not parse, and
// the missing sixth, still take their place as padding, so later points keep their index.
TEST(PtxFile, PointLinesTransformAndPadding)
{
    QTemporaryDir dir;
    // The transform's last line (translation) moves every point by (10, 20, 30).
    std::string text = "2\n3\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n10 20 30 1\n";
    text += "1 2 3 0.5\n";
    text += "1,2,3,1.0,7,8\n";
    text += "1\t2\t3\t0.5\n";
    text += "1 2 3\n";
    text += "\n";
    const std::string path = writeFile(dir, "a.ptx", text);
    XYZim grid;
    EXPECT_EQ(grid.readPtxFile(path), 15);
    ASSERT_EQ(grid.getSizeX(), 6);
    EXPECT_EQ(grid.getSizeY(), 1);
    EXPECT_FLOAT_EQ(pointAt(grid, 0)[0], 11.0f);
    EXPECT_FLOAT_EQ(pointAt(grid, 0)[2], 33.0f);
    const uint16_t* in = grid.getLineIntensityArray();
    // Intensity is the fourth field times 32000, so 0.5 gives 16000 and 1.0 gives 32000. Padding
    // gets 16000 too. Fields after the fourth are ignored.
    const uint16_t expected[6] = {16000, 32000, 16000, 16000, 16000, 16000};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(in[i], expected[i]) << i;
    // Index 2 is padding because tabs do not separate fields. Padded points stay at 0 and not at
    // the translation's 10, so the transform is not applied to them.
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(pointAt(grid, i)[0], 0.0f) << i;
    EXPECT_EQ(grid.lineImageMax, 32000);
    EXPECT_EQ(grid.lineImageMin, 16000);
}

// The text readers' points are where they are meant to be drawn (a PTX scan's
// transform is already applied to them), so a grid read from them carries no
// scanner pose, not even one left from an earlier file: placing the node at
// such a pose would move the points a second time.
TEST(PointTextFiles, GridClaimsNoScannerPose)
{
    QTemporaryDir dir;
    const std::string ptx = "1\n1\n"
                            "7 8 9\n1 0 0\n0 1 0\n0 0 1\n"
                            "1 0 0 0\n0 1 0 0\n0 0 1 0\n10 20 30 1\n"
                            "1 2 3 0.5\n";
    // The lambdas capture nothing and so convert to plain function pointers, which lets one loop
    // drive three readers with different signatures.
    struct Case {
        const char* name;
        std::string bytes;
        int (*read)(XYZim&, const std::string&);
        float firstX;
    } cases[] = {
        {"a.ptx", ptx, [](XYZim& g, const std::string& p) { return g.readPtxFile(p); }, 11.0f},
        {"a.asc", "1 2 3 100\n", [](XYZim& g, const std::string& p) { return g.readAsciiPoints(p, 1.0); }, 1.0f},
        {"a.points", pointRecord(1, 2, 3, 100),
         [](XYZim& g, const std::string& p) { return g.readPointRecords(p); }, 1.0f},
    };
    for (const Case& c : cases) {
        XYZim grid;
        // A pose is planted first, so a reader that merely left the header alone would fail. The
        // PTX file's own scanner position, 7 8 9, must not show up either.
        grid.header.positionValid = 1;
        for (int k = 0; k < 3; ++k)
            grid.header.ScannerPosition[k] = grid.header.ScannerOrientation[k] = 5.0;
        ASSERT_EQ(c.read(grid, writeFile(dir, c.name, c.bytes)), 15) << c.name;
        EXPECT_FALSE(grid.hasScannerPose()) << c.name;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(grid.header.ScannerPosition[k], 0.0) << c.name;
            EXPECT_EQ(grid.header.ScannerOrientation[k], 0.0) << c.name;
        }
        EXPECT_FLOAT_EQ(pointAt(grid, 0)[0], c.firstX) << c.name;
    }
}

// The size is judged from the header alone: 5000 * 4000 = 20 million points are refused for so
// short a file, while 4000 * 4000 = 16 million are accepted and padded. A zero dimension reads as
// an empty grid.
TEST(PtxFile, ImpossibleHeadersAreRefusedBeforeAllocating)
{
    QTemporaryDir dir;
    struct Case {
        const char* dims;
        int status;
    } cases[] = {
        {"-1\n5\n", 4},
        {"x\n5\n", 4},
        {"100000\n100000\n", 4},  // above int range
        {"5000\n4000\n", 4},      // 20 M points in a few bytes
        {"4000\n4000\n", 15},     // 16 M points: short files pad
        {"0\n7\n", 15},
    };
    for (const Case& c : cases) {
        const std::string path = writeFile(dir, "h.ptx", ptxHeader(c.dims));
        XYZim grid;
        EXPECT_EQ(grid.readPtxFile(path), c.status) << c.dims;
        EXPECT_EQ(grid.getStatus(), c.status == 15 ? 0 : c.status) << c.dims;
    }
    XYZim grid;
    // The file ends after the first dimension, so there is no second one to read.
    EXPECT_EQ(grid.readPtxFile(writeFile(dir, "one.ptx", "5\n")), 4);
}

TEST(PtxFile, ScanImageExportReadsBackToItsPoints)
{
    QTemporaryDir dir;
    WZCImage scan;
    makeScan(scan, 6, 4);
    const std::string path = (dir.path() + "/scan.ptx").toStdString();
    ASSERT_EQ(scan.exportPtx(path, nullptr, 1), 1);
    XYZim grid;
    ASSERT_EQ(grid.readPtxFile(path), 15);
    ASSERT_EQ(grid.getSizeX(), 24);
    // The exporter writes column by column, rows within a column.
    int i = 0;
    // Rows run fastest, so i equals 4 * c + r: column 2, row 3 is point 11. The coordinates have
    // passed through text, hence the tolerance.
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 4; ++r, ++i) {
            float p[3];
            ASSERT_TRUE(scan.getPoint(c, r, p));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(pointAt(grid, i)[k], p[k], 1e-5) << c << "," << r;
        }
}

// The point at the origin counts in the divisor: x is (0 + 2) / 2 = 1, not 2.
TEST(PointGridCentroid, MeanOfAllPointsIncludingZeros)
{
    QTemporaryDir dir;
    XYZim grid;
    // A grid without points answers 0 instead of dividing by its count.
    EXPECT_EQ(grid.getCentroid().x, 0.0);
    const std::string path = writeFile(dir, "c.ptx", ptxHeader("2\n1\n") + "0 0 0 0.1\n2 4 6 0.1\n");
    ASSERT_EQ(grid.readPtxFile(path), 15);
    const Vector c = grid.getCentroid();
    EXPECT_DOUBLE_EQ(c.x, 1.0);
    EXPECT_DOUBLE_EQ(c.y, 2.0);
    EXPECT_DOUBLE_EQ(c.z, 3.0);
}

// The list is replaced, not extended, so "old" must vanish. Only the given characters separate,
// which is why the tab stays inside its token.
TEST(SplitTokens, MaximalRunsWithoutEmptyOnes)
{
    std::vector<std::string> list = {"old"};
    splitTokens(list, ",,a b,,c ", " ,");
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));
    splitTokens(list, "a\tb", " ,");
    EXPECT_EQ(list, (std::vector<std::string>{"a\tb"}));
}

TEST(XYZImageJoin, OneCoreAnsweredThroughBothBases)
{
    XYZImage grid;
    EXPECT_EQ(grid.getImageType(), 2);
    EXPECT_TRUE(grid.isPointGrid());
    EXPECT_FALSE(grid.isScanImage());
    EXPECT_EQ(grid.isOperationSuccessful(), grid.getStatus() == 0);
    ImageInterface& asInterface = grid;
    XYZim& asGrid = grid;
    ImageCore& viaInterface = asInterface;
    ImageCore& viaGrid = asGrid;
    // Equal addresses prove that both bases share a single ImageCore. With two cores, a status or
    // size set by a reader on the grid side would not be seen through the interface.
    EXPECT_EQ(&viaInterface, &viaGrid);
    EXPECT_EQ(viaInterface.getImageFormat(), 2);
    EXPECT_EQ(asInterface.loadScanFile("x", 0, 0, 0), 0);  // not forwarded: the default
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "d.ptx", ptxHeader("1\n1\n") + "1 2 3 0.5\n");
    ASSERT_EQ(grid.readPtxFile(path), 15);
    EXPECT_TRUE(asInterface.isOperationSuccessful());
    EXPECT_EQ(viaInterface.getSizeX(), asGrid.getSizeX());
    float a[3], b[3];
    EXPECT_EQ(viaInterface.getPoint(0, 0, a), asGrid.getPoint(0, 0, b));
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(asInterface.readAsciiScanScaled("/no/such/file.asc", 1.0), 14);
    EXPECT_FALSE(asInterface.isOperationSuccessful());
}

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces these sanitizers with macros, while Clang answers through __has_feature.
#define POINT_READERS_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The question sits in an #if of its own because a preprocessor without __has_feature could not
// parse it in the line above.
#define POINT_READERS_UNDER_SANITIZER 1
#endif
#endif

// 2^31 bytes / 20 give about 107 million records. At 12 bytes of coordinates and 2 of intensity
// that is 1.5 GB, more than the 1 GB the child allows itself, so the read must fail and leave the
// earlier grid alone.
TEST(PointRecordsFile, FailedAllocationKeepsTheGrid)
{
#ifdef POINT_READERS_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizer needs more address space than this test leaves";
#else
    QTemporaryDir dir;
    // A sparse file of 2 GB: 100 million records, 1.4 GB of arrays.
    const std::string big = (dir.path() + "/big.points").toStdString();
    {
        std::ofstream out(big, std::ios::binary);
        // Writing only the last byte gives the file its full length without filling the disk,
        // where the file system supports holes.
        out.seekp((int64_t(2) << 30) - 1);
        out.put('\0');
    }
    const std::string small = writeFile(dir, "s.ptx", ptxHeader("2\n1\n") + "1 2 3 0.5\n4 5 6 0.5\n");
    // The lowered limit would also bind every later test in this process, so only a child takes it
    // on.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        XYZim grid;
        // This read comes before the limit: it supplies the two points that must survive the
        // failure. Exit code 10 means this preparation failed, 11 that the outcome was wrong.
        if (grid.readPtxFile(small) != 15)
            _exit(10);
        rlimit limit{size_t(1) << 30, size_t(1) << 30};
        setrlimit(RLIMIT_AS, &limit);
        const int answer = grid.readPointRecords(big);
        // Element 3 is the x of the second point, 4 in the small file.
        const bool kept = grid.getSizeX() == 2 && grid.getPointArray()[3] == 4.0f;
        // _exit skips destructors and exit handlers, so the child does not remove the folder the
        // parent still owns.
        _exit(answer == 29 && grid.getStatus() == 29 && kept ? 0 : 11);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal fails here, since it has no exit code to look at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}
