/*
 * Checks the grid class that writes in blocks of lines and reads either whole or line by line, and
 * the PointGrid filled from such a scan. Writing takes a fixed order: setSize, beginBlocks, points
 * line by line, then closeXyzFile. Only the block in hand is in memory; moving to a line outside
 * it writes it out, and the close writes the last one and puts the finished file under its name.
 * Until then an older file at that path stays as it was, which several tests rely on.
 */
#include "PointGrid.h"
#include "SimpleScanXLCore.h"

#include "GridFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <numbers>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gridfixture;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A file written by the block writer with point (line, point) at
// (line + 1, point + 1, 0.5) and intensity line * 100 + point.
void writeBlockGrid(const std::string& path, int32_t lines, int32_t points, uint32_t blockLines)
{
    // The ASSERT checks in this helper return from the helper only; the calling test runs on and
    // fails later if the file is missing.
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(lines, points));
    writer.beginBlocks(blockLines, path);
    for (int32_t l = 0; l < lines; ++l)
        for (int32_t p = 0; p < points; ++p)
            ASSERT_TRUE(writer.putPoint(l, p, l + 1.0, p + 1.0, 0.5, int16_t(l * 100 + p)));
    // The close is needed even when all points fit in one block, as nothing appears at the path
    // before it.
    ASSERT_TRUE(writer.closeXyzFile());
}

}  // namespace

// A point at exactly (0, 0, 0) counts as empty: it keeps its place in the planes but loses the 900
// given to it and is left out of the count, 11 of 12.
TEST(SimpleScanXLCore, ThreeByFourGridWithOneEmptyPoint)
{
    TempDir dir;
    const std::string path = dir.file("g.xyz");
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(3, 4));
    writer.beginBlocks(100, path);
    for (int32_t l = 0; l < 3; ++l)
        for (int32_t p = 0; p < 4; ++p) {
            const bool empty = l == 1 && p == 2;
            ASSERT_TRUE(writer.putPoint(l, p, empty ? 0.0 : 1.0, 2.0 * !empty, 3.0 * !empty, 900));
        }
    ASSERT_TRUE(writer.closeXyzFile());

    const Bytes b = readBytes(path);
    // 1024 + 14 x 12 bytes: blocks leave no trace in the layout, and there is no range plane.
    ASSERT_EQ(1192u, b.size());
    EXPECT_EQ(2, getI32(b, 0));
    EXPECT_EQ(3, getI32(b, 4));
    EXPECT_EQ(4, getI32(b, 8));
    EXPECT_EQ(1, getI32(b, 152));
    EXPECT_EQ(11u, getU32(b, 144));
    EXPECT_EQ(1024, getI32(b, 148));
    // Line-major element 1 x 4 + 2 = 6 is the empty point; its neighbour, element 7, keeps its
    // intensity.
    EXPECT_EQ(0, getI16(b, 1024 + 2 * (1 * 4 + 2)));
    EXPECT_EQ(900, getI16(b, 1024 + 2 * (1 * 4 + 3)));
    for (std::size_t i = 168; i < 1024; ++i)
        ASSERT_EQ(0, b[i]) << i;
}

// Seven lines in blocks of three leave a last block of one line, which is written only by the
// close. The file must then read the same through both readers.
TEST(SimpleScanXLCore, RoundTripThroughWholeAndLineReaders)
{
    TempDir dir;
    const std::string path = dir.file("rt.xyz");
    writeBlockGrid(path, 7, 5, 3);

    SimpleScanXLCore whole;
    ASSERT_TRUE(whole.openXyzFile(path, false, false));
    EXPECT_TRUE(whole.planesValid());
    EXPECT_TRUE(whole.isLineMajor());
    EXPECT_EQ(35u, whole.nonZeroPoints());
    for (int32_t l = 0; l < 7; ++l)
        for (int32_t p = 0; p < 5; ++p) {
            float xyz[3];
            int16_t in = 0;
            ASSERT_TRUE(whole.readPoint(l, p, xyz, &in, nullptr));
            EXPECT_EQ(l * 100 + p, in);
            EXPECT_FLOAT_EQ(float(l + 1), xyz[0]);
            EXPECT_FLOAT_EQ(float(p + 1), xyz[1]);
        }

    SimpleScanXLCore lines;
    // Opened line by line, the object keeps no planes, so planesValid is false although reading
    // works; the caller owns the line buffers.
    ASSERT_TRUE(lines.openXyzFile(path, true, false));
    EXPECT_FALSE(lines.planesValid());
    float xyz[15];
    int16_t in[5];
    ASSERT_TRUE(lines.readScanLine(6, xyz, in, nullptr));
    EXPECT_EQ(604, in[4]);
    EXPECT_FLOAT_EQ(7.0f, xyz[12]);
    EXPECT_FALSE(lines.readScanLine(7, xyz, in, nullptr));  // past the grid

    PointGrid grid;
    ASSERT_TRUE(grid.assign(whole));
    EXPECT_EQ(7, grid.columns);
    EXPECT_EQ(5, grid.rows);
    EXPECT_EQ(302, grid.intensity(3, 2));
    EXPECT_FLOAT_EQ(4.0f, grid.point(3, 2)[0]);
}

// The blocks hold 100, 100 and 50 lines. The count in the header has to add up over all of them:
// 500 points less the 36 empty ones on every seventh line is 464.
TEST(SimpleScanXLCore, TwoHundredFiftyLinesInThreeBlocks)
{
    TempDir dir;
    const std::string path = dir.file("b.xyz");
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(250, 2));
    writer.beginBlocks(100, path);
    uint32_t nonEmpty = 0;
    for (int32_t l = 0; l < 250; ++l)
        for (int32_t p = 0; p < 2; ++p) {
            const bool empty = (l % 7) == 0 && p == 1;
            nonEmpty += !empty;
            ASSERT_TRUE(writer.putPoint(l, p, empty ? 0 : l, 1.0 * !empty, 0, 1));
        }
    EXPECT_EQ(2u, writer.blockIndex());  // two blocks written, the third still held
    ASSERT_TRUE(writer.closeXyzFile());

    const Bytes b = readBytes(path);
    ASSERT_EQ(1024u + 14u * 500u, b.size());
    EXPECT_EQ(nonEmpty, getU32(b, 144));
    SimpleScanXLCore reader;
    ASSERT_TRUE(reader.openXyzFile(path, false, false));
    // These are the first and last lines of each block, where a wrong block offset would show
    // first.
    for (int32_t l : {0, 99, 100, 199, 200, 249}) {
        float xyz[3];
        ASSERT_TRUE(reader.readPoint(l, 0, xyz, nullptr, nullptr));
        EXPECT_FLOAT_EQ(float(l), xyz[0]) << l;
    }
}

TEST(SimpleScanXLCore, PuttingAnEarlierLineAgainRewritesItsBlock)
{
    TempDir dir;
    const std::string path = dir.file("again.xyz");
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(200, 1));
    writer.beginBlocks(100, path);
    for (int32_t l = 0; l <= 150; ++l)
        ASSERT_TRUE(writer.putPoint(l, 0, l + 1.0, 0, 0, 1));
    ASSERT_TRUE(writer.putPoint(10, 0, 99.0, 0, 0, 1));
    ASSERT_TRUE(writer.closeXyzFile());

    SimpleScanXLCore reader;
    ASSERT_TRUE(reader.openXyzFile(path, false, false));
    auto xAt = [&](int32_t l) {
        float xyz[3];
        EXPECT_TRUE(reader.readPoint(l, 0, xyz, nullptr, nullptr));
        return xyz[0];
    };
    EXPECT_FLOAT_EQ(10.0f, xAt(9));
    EXPECT_FLOAT_EQ(99.0f, xAt(10));
    EXPECT_FLOAT_EQ(0.0f, xAt(11));
    EXPECT_FLOAT_EQ(0.0f, xAt(109));
    EXPECT_FLOAT_EQ(111.0f, xAt(110));
    EXPECT_FLOAT_EQ(151.0f, xAt(150));
}

// A refused size leaves the object unsized, and a refused point does not end block mode: the far
// corner (1, 1) is still accepted afterwards.
TEST(SimpleScanXLCore, SizeAndGridLimits)
{
    SimpleScanXLCore core;
    EXPECT_FALSE(core.setSize(0, 5));
    EXPECT_FALSE(core.setImageSize(10, 0));
    EXPECT_EQ(0, core.lineCount());
    TempDir dir;
    ASSERT_TRUE(core.setSize(2, 2));
    core.beginBlocks(100, dir.file("l.xyz"));
    EXPECT_FALSE(core.putPoint(2, 0, 1, 1, 1, 1));
    EXPECT_FALSE(core.putPoint(0, 2, 1, 1, 1, 1));
    EXPECT_FALSE(core.putPoint(-1, 0, 1, 1, 1, 1));
    EXPECT_TRUE(core.putPoint(1, 1, 1, 1, 1, 1));
    EXPECT_TRUE(core.closeXyzFile());
    EXPECT_FALSE(core.closeXyzFile());  // block mode is over
}

// Emptiness is tested by comparing with zero: -0.0 equals 0, so that point is empty, while NaN
// equals nothing and is kept with its intensity 5.
TEST(SimpleScanXLCore, EmptyPointLosesItsIntensityAndIsNotCounted)
{
    TempDir dir;
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(1, 3));
    writer.beginBlocks(100, dir.file("e.xyz"));
    ASSERT_TRUE(writer.putPoint(0, 0, 0, 0, 0, 900));
    ASSERT_TRUE(writer.putPoint(0, 1, std::nan(""), 0, 0, 5));  // NaN is not empty
    ASSERT_TRUE(writer.putPoint(0, 2, 0, 0, -0.0, 7));
    EXPECT_EQ(1u, writer.writtenPoints());
    ASSERT_TRUE(writer.closeXyzFile());
    const Bytes b = readBytes(dir.file("e.xyz"));
    EXPECT_EQ(0, getI16(b, 1024));
    EXPECT_EQ(5, getI16(b, 1026));
    EXPECT_EQ(0, getI16(b, 1028));
    EXPECT_EQ(1u, getU32(b, 144));
}

TEST(SimpleScanXLCore, PointMajorFileReadLineWise)
{
    TempDir dir;
    GridSpec spec;
    spec.lines = 3;
    spec.points = 4;
    spec.storageOrder = 0;
    writeBytes(dir.file("pm.xyz"), buildGridFile(spec));
    SimpleScanXLCore core;
    ASSERT_TRUE(core.openXyzFile(dir.file("pm.xyz"), true, false));
    float xyz[12];
    int16_t in[4];
    ASSERT_TRUE(core.readScanLine(1, xyz, in, nullptr));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(100 + 1 + 3 * k, in[k]);  // lineCount elements apart
        EXPECT_FLOAT_EQ(float(1 + 3 * k), xyz[3 * k]);
    }
}

// The header keeps the whole matrix, but a line read turns points without moving them: (1, 2, 3)
// becomes (-2, 1, 3). With the translation added it would be (3, 7, 10).
TEST(SimpleScanXLCore, LineReaderAppliesRotationOnly)
{
    TempDir dir;
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(1, 1));
    // 90 degrees about z, translation (5, 6, 7).
    const double t[16] = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    writer.setTransform(t);
    writer.beginBlocks(100, dir.file("rot.xyz"));
    ASSERT_TRUE(writer.putPoint(0, 0, 1.0, 2.0, 3.0, 1));
    ASSERT_TRUE(writer.closeXyzFile());

    SimpleScanXLCore reader;
    ASSERT_TRUE(reader.openXyzFile(dir.file("rot.xyz"), true, false));
    EXPECT_DOUBLE_EQ(5.0, reader.transformMatrix()[3]);
    float xyz[3];
    // Intensity and range are not asked for here, so their buffers are null.
    ASSERT_TRUE(reader.readScanLine(0, xyz, nullptr, nullptr));
    EXPECT_FLOAT_EQ(-2.0f, xyz[0]);
    EXPECT_FLOAT_EQ(1.0f, xyz[1]);
    EXPECT_FLOAT_EQ(3.0f, xyz[2]);
}

// Opened line by line with the last flag set, a file can have its header written again in place.
// The planes, the file length and the point count must stay as they were.
TEST(SimpleScanXLCore, HeaderRewriteStoresTheImageSize)
{
    TempDir dir;
    const std::string path = dir.file("h.xyz");
    writeBlockGrid(path, 2, 2, 100);
    SimpleScanXLCore core;
    ASSERT_TRUE(core.openXyzFile(path, true, true));
    ASSERT_TRUE(core.setImageSize(640, 480));
    ASSERT_TRUE(core.writeXyzBlock());
    core.freeArrays(0x40);

    const Bytes b = readBytes(path);
    EXPECT_EQ(640, getI32(b, 160));
    EXPECT_EQ(480, getI32(b, 164));
    EXPECT_EQ(1024u + 14u * 4u, b.size());
    SimpleScanXLCore back;
    ASSERT_TRUE(back.openXyzFile(path, false, false));
    EXPECT_EQ(640, back.imageColumns());
    EXPECT_EQ(4u, back.nonZeroPoints());
}

// The path fails as soon as block writing begins, but beginBlocks returns nothing and only prints.
// With one line per block, the first point is just held and succeeds; the result turns false when
// a block has to go to disk.
TEST(SimpleScanXLCore, UnwritableFileIsReportedAndCloseFails)
{
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(3, 1));
    CaptureStdout();
    writer.beginBlocks(1, "/nonexistent-dir/out.xyz");
    EXPECT_TRUE(writer.putPoint(0, 0, 1, 1, 1, 1));
    EXPECT_FALSE(writer.putPoint(1, 0, 1, 1, 1, 1));  // moving on writes block 0
    // The close fails as well and prints the message without a block number, so a caller who
    // checks only the close still learns of the failure.
    EXPECT_FALSE(writer.closeXyzFile());
    const std::string out = GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("failed to establish ofstream"));
    EXPECT_NE(std::string::npos,
              out.find("SimpleScanXLCore::writeXyzBlock Ostream error at block: 0\n"));
    EXPECT_NE(std::string::npos,
              out.find("SimpleScanXLCore::writeXyzBlock Ostream error\n"));
}

TEST(SimpleScanXLCore, UnfinishedWriteOverAnOldGridLeavesItWhole)
{
    TempDir dir;
    const std::string path = dir.file("old.xyz");
    writeBlockGrid(path, 4, 4, 100);
    const Bytes before = readBytes(path);
    {
        SimpleScanXLCore writer;
        ASSERT_TRUE(writer.setSize(4, 4));
        writer.beginBlocks(1, path);
        ASSERT_TRUE(writer.putPoint(0, 0, 9, 9, 9, 9));
        ASSERT_TRUE(writer.putPoint(1, 0, 9, 9, 9, 9));
        EXPECT_EQ(before, readBytes(path)) << "nothing shows before the close";
        // never closed
    }
    EXPECT_EQ(before, readBytes(path));
    // Listing the directory also catches a leftover under some other name, which comparing the old
    // file would miss.
    EXPECT_EQ(std::vector<std::string>{"old.xyz"}, dir.names());
    SimpleScanXLCore reader;
    EXPECT_TRUE(reader.openXyzFile(path, false, false));
    EXPECT_EQ(16u, reader.nonZeroPoints());
}

// A grid write killed anywhere leaves the old grid byte for byte and no
// other file; the next write replaces it, keeping its permission bits.
TEST(SimpleScanXLCore, KilledWritesLeaveTheOldGridAndNothingElse)
{
    TempDir dir;
    const std::string path = dir.file("scan.xyz");
    writeBlockGrid(path, 30, 8, 100);
    ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
    const Bytes before = readBytes(path);
    // Kill after that many points: none, in the first and a later block, all
    // of them before the close.
    for (const int killAfter : {0, 5, 130, 240}) {
        // SIGKILL cannot be caught, so no destructor or clean-up code runs in the child; whatever
        // it leaves in the directory is what a real crash would leave. A fork keeps the test
        // process itself alive.
        const pid_t pid = ::fork();
        if (pid == 0) {
            SimpleScanXLCore writer;
            writer.setSize(30, 8);
            writer.beginBlocks(10, path);
            int put = 0;
            for (int32_t l = 0; l < 30; ++l)
                for (int32_t p = 0; p < 8; ++p) {
                    if (put++ == killAfter)
                        ::raise(SIGKILL);
                    writer.putPoint(l, p, 7, 7, 7, 7);
                }
            if (put == killAfter)
                ::raise(SIGKILL);
            writer.closeXyzFile();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Makes sure the child really was killed: had it run through to its exit, the comparisons
        // below would be testing a finished write.
        ASSERT_TRUE(WIFSIGNALED(status)) << killAfter;
        EXPECT_EQ(before, readBytes(path)) << "killed after " << killAfter << " points";
        EXPECT_EQ(std::vector<std::string>{"scan.xyz"}, dir.names()) << killAfter;
    }
    writeBlockGrid(path, 2, 3, 100);
    EXPECT_EQ(1024u + 14u * 6u, readBytes(path).size());
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    // The grid is replaced by a new file, so the 0640 set above survives only if the writer
    // carries it over. The mask leaves out the file type bits.
    EXPECT_EQ(mode_t(0640), st.st_mode & 07777);
    EXPECT_EQ(std::vector<std::string>{"scan.xyz"}, dir.names());
}

// The result is a code, not a truth value: 1 for success, 0 for a zero size and -3 when the arrays
// already exist. Since -3 also counts as true in C++, callers must compare with 1.
TEST(SimpleScanXLCore, AllocateArrays)
{
    SimpleScanXLCore core;
    CaptureStdout();
    EXPECT_EQ(0, core.allocateArrays(0, 5, true));
    EXPECT_EQ("can not create arrays or height or width 0\n", GetCapturedStdout());
    EXPECT_FALSE(core.planesValid());
    EXPECT_EQ(1, core.allocateArrays(2, 5, true));
    EXPECT_TRUE(core.isLineMajor());
    EXPECT_EQ(-3, core.allocateArrays(2, 5, true));
}

namespace {

// A full turn over `lines` scan lines: every point of a line lies at the
// line's azimuth, 2 m out, except the rows near the ends of each line.
void writeTurn(const std::string& path, int32_t lines, int32_t points)
{
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(lines, points));
    writer.beginBlocks(100, path);
    for (int32_t l = 0; l < lines; ++l) {
        // The half step puts each line in the middle of its sector, so no line lies exactly on the
        // zero azimuth.
        const double a = 2.0 * std::numbers::pi * (l + 0.5) / lines;
        for (int32_t p = 0; p < points; ++p) {
            // The first fifth of each line is empty. With 8 points that is 8 / 5 = 1, so row 0
            // alone, and a step measured there would find no direction.
            if (p < points / 5)
                writer.putPoint(l, p, 0, 0, 0, 0);
            else
                writer.putPoint(l, p, 2.0 * std::cos(a), 2.0 * std::sin(a), p * 0.01, 1);
        }
    }
    ASSERT_TRUE(writer.closeXyzFile());
}

}  // namespace

// The ratio compares a full turn with one of 10000 lines and equals lines / 10000: 2500 lines give
// 0.25, although their angular step is four times as wide. A file that cannot be read gives the
// neutral 1.0.
TEST(SimpleScanXLCore, LineStepRatio)
{
    TempDir dir;
    struct Case {
        int32_t lines;
        double ratio;
    };
    for (const Case& c : {Case{10000, 1.0}, Case{2500, 0.25}, Case{5000, 0.5}}) {
        const std::string path = dir.file("turn.xyz");
        writeTurn(path, c.lines, 8);
        SimpleScanXLCore core;
        EXPECT_NEAR(c.ratio, core.lineStepRatio(path), 1e-6) << c.lines;
    }
    SimpleScanXLCore core;
    EXPECT_DOUBLE_EQ(1.0, core.lineStepRatio(dir.file("missing.xyz")));
}

// The middle row, 50, is empty on every line, so the search has to move to the nearest measured
// one, row 60. Without an open file the answer is 0, which is also a valid row number.
TEST(SimpleScanXLCore, ReferenceRowPrefersMeasuredRowsNearTheMiddle)
{
    TempDir dir;
    const std::string path = dir.file("ref.xyz");
    // 100 points a line; only rows 60 and up are measured.
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(40, 100));
    writer.beginBlocks(100, path);
    for (int32_t l = 0; l < 40; ++l)
        for (int32_t p = 0; p < 100; ++p)
            writer.putPoint(l, p, p >= 60 ? 1.0 : 0.0, 0, 0, 1);
    ASSERT_TRUE(writer.closeXyzFile());
    SimpleScanXLCore core;
    ASSERT_TRUE(core.openXyzFile(path, true, false));
    EXPECT_EQ(60u, core.findReferenceRow(20, 0.01));

    SimpleScanXLCore idle;
    EXPECT_EQ(0u, idle.findReferenceRow(20, 0.01));
}

namespace {

// The hook is a plain function without a context argument, so the lines it receives are collected
// in a variable at file level.
std::vector<std::string> loggedLines;
void recordLogLine(const std::string& line) { loggedLines.push_back(line); }

}  // namespace

TEST(SimpleScanXLCore, WholeReadLogsThePlanesItAllocates)
{
    TempDir dir;
    struct Case {
        uint32_t colourEntries;
        float byteScale;
        std::vector<std::string> lines;
    };
    // The default grid has 6 points. The intensity, coordinate and colour map numbers are bytes (6
    // x 2, 6 x 12, 3 x 4), while the range number is the count of points. The order matters too:
    // ranges come before the colour map.
    const Case cases[] = {
        {0, 0.0f, {"Trying to allocate Intensity Array 12", "Trying to allocate Cartesian Array 72"}},
        {3, 0.5f, {"Trying to allocate Intensity Array 12", "Trying to allocate Cartesian Array 72", "Trying to allocate Range Array 6", "Trying to allocate Colour Map Array 12"}},
    };
    SimpleScanXLCore::setLogLineHook(recordLogLine);
    for (const Case& c : cases) {
        GridSpec spec;
        spec.colourEntries = c.colourEntries;
        spec.byteScale = c.byteScale;
        writeBytes(dir.file("log.xyz"), buildGridFile(spec));
        loggedLines.clear();
        SimpleScanXLCore core;
        ASSERT_TRUE(core.openXyzFile(dir.file("log.xyz"), false, false));
        EXPECT_EQ(c.lines, loggedLines);
        loggedLines.clear();
        // Reading line by line allocates no planes, so nothing may be logged.
        ASSERT_TRUE(core.openXyzFile(dir.file("log.xyz"), true, false));
        EXPECT_TRUE(loggedLines.empty());
    }
    // The hook is shared by all objects of the class, so it is taken out again to keep later tests
    // from logging here.
    SimpleScanXLCore::setLogLineHook(nullptr);
}

TEST(PointGrid, TakesEitherStorageOrder)
{
    TempDir dir;
    for (int32_t order : {0, 1}) {
        GridSpec spec;
        spec.lines = 3;
        spec.points = 2;
        spec.storageOrder = order;
        spec.imageColumns = 640;
        spec.imageRows = 480;
        writeBytes(dir.file("pg.xyz"), buildGridFile(spec));
        SimpleScan scan;
        ASSERT_TRUE(scan.readFile(dir.file("pg.xyz"), false));
        PointGrid grid;
        ASSERT_TRUE(grid.assign(scan));
        EXPECT_EQ(3, grid.columns);
        EXPECT_EQ(2, grid.rows);
        EXPECT_EQ(640, grid.imageWidth);
        EXPECT_EQ(480, grid.imageHeight);
        // Column 2 (line 2), row 1 (point 1) is element 5 in both orders:
        // 2 x 2 + 1 line-major, 1 x 3 + 2 point-major.
        EXPECT_EQ(105, grid.intensity(2, 1)) << order;
        // Column 2, row 1 is the last element in either order and cannot tell them apart. Column
        // 0, row 1 can: 0 x 2 + 1 = 1 line-major, 1 x 3 + 0 = 3 point-major.
        const int other = order == 1 ? 1 : 3;  // column 0, row 1
        EXPECT_EQ(100 + other, grid.intensity(0, 1)) << order;
        EXPECT_FLOAT_EQ(float(other), grid.point(0, 1)[0]) << order;
    }
    // A scan that was never given a size has no planes to copy, so assign answers false.
    PointGrid empty;
    SimpleScan none;
    EXPECT_FALSE(empty.assign(none));
}

// Opening line by line reads the header only, so the corrupt size is not noticed until a line is
// asked for. The check must come before the output is touched: the buffer holds 4 floats where the
// header promises 2^28.
TEST(SimpleScanXLCore, LineLongerThanTheFileIsRefusedBeforeReading)
{
    TempDir dir;
    GridSpec spec;
    spec.lines = 1;
    spec.points = 4;
    spec.byteScale = 1.0f;
    Bytes bytes = buildGridFile(spec);
    putI32(bytes, 8, 1 << 28);  // a corrupt points-per-line
    writeBytes(dir.file("long.xyz"), bytes);

    SimpleScanXLCore core;
    ASSERT_TRUE(core.openXyzFile(dir.file("long.xyz"), true, false));
    float range[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(core.readScanLine(0, nullptr, nullptr, range));
    // The -1 still in place shows that the refusal came before any value was written.
    EXPECT_FLOAT_EQ(-1.0f, range[0]);

    SimpleScan streamed;
    ASSERT_TRUE(streamed.readFile(dir.file("long.xyz"), true));
    std::ifstream stream(dir.file("long.xyz"), std::ios::binary);
    EXPECT_FALSE(streamed.readXyzBlock(0, stream, nullptr, nullptr, range));
    EXPECT_FLOAT_EQ(-1.0f, range[0]);
}
