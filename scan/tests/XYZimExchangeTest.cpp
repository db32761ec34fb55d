/*
 * Checks how a grid travels to and from simple-scan files and ASCII point lists, using small files
 * written into a scratch folder. Most tests build a scan whose values follow from line and point
 * number, read or write it through XYZim, and compare single samples with the formula.
 * GridMessages stands in for the user: it records what is said, and its answer field decides
 * whether a question is accepted. Oversized counts are read under a memory cap, so that a refusal
 * can be told from a failed huge allocation.
 */
#include "PointGridFixtures.h"
#include "scan/images/XYZim.h"

#include "scan/support/ScanStatusCode.h"
#include "scanexchange/SimpleScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define XYZIM_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an inner #if because a compiler without __has_feature could not parse
// the call in the same condition as defined().
#define XYZIM_TESTS_UNDER_ASAN 1
#endif
#endif

#ifdef XYZIM_TESTS_UNDER_ASAN
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// gcc's sanitizer runtime has the allocation hooks but ships no header
// declaring them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif
#endif

namespace {

// A simple-scan grid of `lines` lines of `points` points: point r of line c
// is (c, r, 5) with intensity c + 10 r + 1, except point 0 of line 1, which
// is empty.
void writeSimpleScan(const std::string& file, int lines, int points, const double* transform = nullptr)
{
    // A failed ASSERT here leaves just this helper; the calling test carries on and fails at its
    // own read.
    SimpleScan scan(lines, points, true);
    ASSERT_TRUE(scan.planesValid());
    for (int c = 0; c < lines; ++c)
        for (int r = 0; r < points; ++r) {
            if (c == 1 && r == 0)
                scan.putPoint(c, r, 0.0, 0.0, 0.0, 0);
            else
                scan.putPoint(c, r, double(c), double(r), 5.0, int16_t(c + 10 * r + 1));
        }
    if (transform)
        scan.setTransform(transform);
    ASSERT_TRUE(scan.writeFile(file));
}

int lineCount(const std::string& text)
{
    // Counts newline characters, so a last line without one is not counted.
    int n = 0;
    for (char ch : text)
        n += ch == '\n';
    return n;
}

// The answer of `read`, run where no allocation of more than `limit` bytes
// can succeed: -1 when one was asked for (under the sanitizer, which needs
// the address space for itself, every allocation is watched instead).
int readWithinMemory(const std::function<int()>& read, size_t limit)
{
#ifdef XYZIM_TESTS_UNDER_ASAN
    // The hooks are plain function pointers and cannot capture, so they reach these values as
    // statics. The installed flag makes the hooks go in once, however often the function is
    // called.
    static size_t largest = 0;
    static bool watching = false;
    static const bool installed = [] {
        __sanitizer_install_malloc_and_free_hooks(
            [](const volatile void*, size_t size) {
                if (watching && size > largest)
                    largest = size;
            },
            [](const volatile void*) {});
        return true;
    }();
    (void)installed;
    // The flag is raised just around the read, so allocations made by the test itself before or
    // after do not count towards the largest.
    largest = 0;
    watching = true;
    const int answer = read();
    watching = false;
    return largest > limit ? -1 : answer;
#else
    // The first number in statm is the total address space of the process in pages, the same
    // quantity that RLIMIT_AS restricts.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    EXPECT_GT(pages, 0);
    // The cap is set in a forked child, so it ends with the child and the later tests keep their
    // full address space.
    const pid_t child = fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
        // The room is what the process already occupies plus the limit; a cap of the limit alone
        // would lie below the current size and make even small allocations fail.
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + limit;
        const rlimit cap{room, room};
        setrlimit(RLIMIT_AS, &cap);
        const int answer = read();
        // An exit status carries 8 bits, so answers from 0 to 199 pass unchanged and anything else
        // becomes 255, which the parent turns into -2. _exit skips the exit handlers and stdio
        // buffers inherited from the test process.
        _exit(answer >= 0 && answer < 200 ? answer : 255);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -2;
    const int answer = WEXITSTATUS(status);
    // A read that reports running out of memory did ask for too much, so it gives the same -1 as
    // the sanitizer branch.
    return answer == ScanNoMemory ? -1 : answer;
#endif
}

std::string fileText(const std::string& file)
{
    const auto bytes = readBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(XYZimExchange, ReadsASimpleScanGrid)
{
    GridMessages messages;
    GridFolder folder;
    // Row-major pose: a quarter turn about z with the translation 10, 20, 30 in the fourth column.
    // The turn is why the third orientation angle is expected to be pi / 2.
    const double pose[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    writeSimpleScan(folder.file("s.xyz"), 4, 3, pose);
    XYZim grid;
    ASSERT_EQ(grid.readSimpleScanFile(folder.file("s.xyz"), false), 0);
    EXPECT_EQ(grid.getSizeX(), 4);
    EXPECT_EQ(grid.getSizeY(), 3);
    EXPECT_EQ(grid.header.IntensityImagePresent, 1);
    // Column 2, point 1 gives 2 + 10 * 1 + 1 = 13. getIntensity takes the column first, while
    // isValid below takes the row first.
    EXPECT_EQ(grid.getIntensity(2, 1), 13);
    EXPECT_EQ(grid.getPointVector(3, 2).y, 2.0);
    EXPECT_FALSE(grid.isValid(0, 1));
    EXPECT_TRUE(grid.isValid(0, 2));
    // The empty point does not vanish on reading: it keeps its pixel and is cleared in a deletion
    // mask made for it.
    ASSERT_EQ(grid.masks.count, 1);
    EXPECT_EQ(grid.masks.head->element->getType(), DeletionMask);
    EXPECT_EQ(grid.header.ScannerPosition[1], 20.0);
    EXPECT_NEAR(grid.header.ScannerOrientation[2], M_PI / 2, 1e-9);
    EXPECT_EQ(grid.header.positionValid, 0);

    XYZim pose1;
    // With the second argument true the read stops after the pose: the status is 27 rather than 0,
    // the position is marked valid and no points are held.
    EXPECT_EQ(pose1.readSimpleScanFile(folder.file("s.xyz"), true), 27);
    EXPECT_EQ(pose1.header.positionValid, 1);
    EXPECT_EQ(pose1.header.ScannerPosition[2], 30.0);
    EXPECT_EQ(pose1.getPointArray(), nullptr);
}

TEST(XYZimExchange, LineGridsAndTheLineByLinePath)
{
    GridMessages messages;
    GridFolder folder;
    writeSimpleScan(folder.file("line.xyz"), 1, 500);
    XYZim line;
    ASSERT_EQ(line.readSimpleScanFile(folder.file("line.xyz"), false), 0);
    EXPECT_EQ(line.getSizeX(), 1);
    EXPECT_EQ(line.getSizeY(), 500);
    // A scan of one line keeps its intensities in a separate line array, and the image flag stays
    // 0. Entry 7 is 0 + 10 * 7 + 1 = 71.
    EXPECT_EQ(line.header.IntensityImagePresent, 0);
    EXPECT_EQ(line.getIntensityArray(), nullptr);
    ASSERT_NE(line.getLineIntensityArray(), nullptr);
    EXPECT_EQ(line.getLineIntensityArray()[7], 71);
    // The box ends are exclusive: column 0 and rows 0 and 1, hence two exported lines.
    line.addPartialBox(0, 0, 1, 2);
    ASSERT_EQ(line.exportAscii(folder.file("line.asc"), true, 1), 7);
    EXPECT_EQ(fileText(folder.file("line.asc")), "0.0000 0.0000 5.0000 1\n0.0000 1.0000 5.0000 11\n");

    // Both reading paths give the same grid.
    writeSimpleScan(folder.file("s.xyz"), 5, 4);
    XYZim byPoint, byLine;
    ASSERT_EQ(byPoint.readSimpleScanFile(folder.file("s.xyz"), false), 0);
    // The limit is a static shared by all grids, so it is saved and put back. At 19 it lies just
    // below the 20 points of this 5 x 4 scan, which moves the second read to the line-by-line
    // path.
    const int64_t keep = XYZim::simpleScanPointReadLimit;
    XYZim::simpleScanPointReadLimit = 19;
    ASSERT_EQ(byLine.readSimpleScanFile(folder.file("s.xyz"), false), 0);
    XYZim::simpleScanPointReadLimit = keep;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(byPoint.getIntensityAt(i), byLine.getIntensityAt(i));
        EXPECT_EQ(byPoint.getPointVectorAt(i).x, byLine.getPointVectorAt(i).x);
        // i / 5 is the row and i % 5 the column; i = 1 is the empty point, so the masks are
        // compared as well.
        EXPECT_EQ(byPoint.isValid(i / 5, i % 5), byLine.isValid(i / 5, i % 5));
    }
}

TEST(XYZimExchange, DamagedSimpleScanFiles)
{
    GridMessages messages;
    GridFolder folder;
    writeSimpleScan(folder.file("s.xyz"), 5, 4);
    auto bytes = readBytes(folder.file("s.xyz"));
    bytes.resize(bytes.size() - 7);
    writeBytes(folder.file("cut.xyz"), bytes);
    XYZim grid;
    EXPECT_NE(grid.readSimpleScanFile(folder.file("cut.xyz"), false), 0);
    EXPECT_FALSE(grid.isLoaded());
    EXPECT_EQ(grid.readSimpleScanFile(folder.file("none.xyz"), false), 2);
}

TEST(XYZimExchange, CountsBeyondTheFilesBytesAreRefusedBeforeAllocating)
{
    GridMessages messages;
    GridFolder folder;
    writeSimpleScan(folder.file("s.xyz"), 5, 4);
    const auto real = readBytes(folder.file("s.xyz"));
    struct Case {
        const char* name;
        int32_t version, lines, points;
        bool wholeFile;  // the real 5 x 4 grid's bytes under the new counts
    };
    // The sizes follow from 14 bytes a point, three floats and a 16-bit intensity. The last case
    // would need just 280,000 bytes, well under the cap, so there the length check must refuse it,
    // not the lack of memory.
    const Case cases[] = {
        {"tiny.xyz", 2, 20000, 20000, false},   // a 221-byte file asking for 5.6 GB
        {"wide.xyz", 2, 65536, 65536, false},   // 2^32 points: no grid at all
        {"line.xyz", 0, 1, 2147483647, false},  // a line grid of 30 GB
        {"grown.xyz", 2, 5000, 4, true},        // a real grid claiming more lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes = c.wholeFile ? real : std::vector<char>(221, 0);
        SimpleScanHeader h;
        h.version = c.version;
        h.lineCount = c.lines;
        h.pointsPerLine = c.points;
        h.storageOrder = 1;
        // The new header overwrites the first bytes in place; the file keeps its length, so the
        // counts no longer agree with it.
        h.encode(reinterpret_cast<unsigned char*>(bytes.data()),
                 c.version >= 2 ? SimpleScanHeader::kFullBytes : SimpleScanHeader::kVersion0Bytes);
        const std::string path = folder.file(c.name);
        writeBytes(path, bytes);

        // The grid is built inside the lambda because the read may run in a child process. What
        // that child hears never reaches this process, so the read is repeated below to check the
        // message and the grid's state.
        const int answer = readWithinMemory(
            [&] {
                XYZim grid;
                return grid.readSimpleScanFile(path, false);
            },
            size_t(64) << 20);
        EXPECT_EQ(answer, ScanLengthMismatch);

        // Under the sanitizer the first read ran in this process and left its message, which must
        // not satisfy the check below.
        messages.said.clear();
        XYZim grid;
        EXPECT_EQ(grid.readSimpleScanFile(path, false), ScanLengthMismatch);
        EXPECT_FALSE(grid.isLoaded());
        EXPECT_EQ(grid.getPointArray(), nullptr);
        EXPECT_TRUE(messages.heard("Length of Scan file '" + path + "' does not match declared contents!"));
        // The pose alone needs nothing but the header.
        EXPECT_EQ(grid.readSimpleScanFile(path, true), ScanRead);
    }
}

TEST(XYZimExchange, WritesSimpleScanGrids)
{
    GridMessages messages;
    GridFolder folder;
    XYZim grid;
    fillGrid(grid, 3, 2);
    // Row 1, column 2 is cleared; syncMasks then brings the change into the grid's combined mask
    // before writing.
    grid.getImageMask(DeletionMask)->clearPixel(1, 2);
    grid.syncMasks();
    ASSERT_EQ(grid.writeSimpleScanFile(folder.file("out.xyz"), 0, 0), 1);
    SimpleScan back;
    ASSERT_TRUE(back.readFile(folder.file("out.xyz"), false));
    EXPECT_EQ(back.lineCount(), 3);
    EXPECT_EQ(back.pointsPerLine(), 2);
    float xyz[3];
    int16_t value = 0;
    ASSERT_TRUE(back.readPoint(2, 0, xyz, &value, nullptr));
    EXPECT_EQ(xyz[0], 2.0f);
    EXPECT_EQ(xyz[2], 12.0f);
    EXPECT_EQ(value, 21);
    // The cleared pixel is still written, as zeros with intensity 0, so that the file keeps its
    // full 3 x 2 layout.
    ASSERT_TRUE(back.readPoint(2, 1, xyz, &value, nullptr));
    EXPECT_EQ(xyz[0], 0.0f);
    EXPECT_EQ(value, 0);

    // Overwriting keeps the old file's transform; the points stay as they are.
    const double pose[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    writeSimpleScan(folder.file("posed.xyz"), 2, 2, pose);
    ASSERT_EQ(grid.writeSimpleScanFile(folder.file("posed.xyz"), 0, 0), 1);
    SimpleScan posed;
    ASSERT_TRUE(posed.readFile(folder.file("posed.xyz"), false));
    EXPECT_EQ(posed.transformMatrix()[3], 5.0);
    EXPECT_EQ(posed.transformMatrix()[11], 7.0);
    ASSERT_TRUE(posed.readPoint(1, 0, xyz, &value, nullptr));
    // x is still 1 and not 1 + 5: the kept transform is stored beside the points and not applied
    // to them.
    EXPECT_EQ(xyz[0], 1.0f);

    // Declining the overwrite question gives 13. The answer goes back to 1 before the next call,
    // which must fail on the missing folder alone.
    messages.answer = 0;
    EXPECT_EQ(grid.writeSimpleScanFile(folder.file("posed.xyz"), 0, 0), 13);
    messages.answer = 1;
    EXPECT_EQ(grid.writeSimpleScanFile(folder.file("no/dir/x.xyz"), 0, 0), 6);

    const double shift[16] = {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(grid.writeSimpleScanPoints(folder.file("moved.xyz"), shift, 0, 0, identity), 1);
    SimpleScan moved;
    ASSERT_TRUE(moved.readFile(folder.file("moved.xyz"), false));
    ASSERT_TRUE(moved.readPoint(1, 1, xyz, &value, nullptr));
    // Here the matrix is applied to the points: x = 1 + 100.
    EXPECT_EQ(xyz[0], 101.0f);
}

TEST(XYZimExchange, AsciiExports)
{
    GridFolder folder;
    XYZim grid;
    fillGrid(grid, 6, 6);
    {
        GridMessages messages;
        EXPECT_EQ(grid.exportAscii(folder.file("p.txt"), true, 1), 5);
        messages.answer = 0;
        // Declining the question about exporting the whole image gives -1, and no file is created.
        EXPECT_EQ(grid.exportAscii(folder.file("p.asc"), true, 1), -1);
        EXPECT_TRUE(messages.heard("There Are No Active Clouds\nThe Whole Image/ any partial area selected will be "
                                   "exported as ascii"));
        EXPECT_FALSE(std::filesystem::exists(folder.file("p.asc")));
    }
    {
        // Step 2 over a 5 x 5 window of kept pixels: 9 lines.
        GridMessages messages;
        grid.addPartialBox(1, 1, 6, 6);
        ASSERT_EQ(grid.exportAscii(folder.file("p.asc"), false, 2), 7);
        const std::string text = fileText(folder.file("p.asc"));
        EXPECT_EQ(lineCount(text), 9);
        // Without intensity a line still ends in a space, so the newline is character 22. The
        // first pixel is the box corner (1, 1), not (0, 0).
        EXPECT_EQ(text.substr(0, 22), "1.0000 1.0000 11.0000 ");
        EXPECT_EQ(text[22], '\n');
    }
    {
        // One active cloud: only its pixels, whatever the mask and the step.
        GridMessages messages;
        grid.drawMask.clearPixel(2, 2);
        SubMask cloud(2, 2, 2, 2, 6, 6);
        cloud.setAll();
        cloud.attachToGrid(&grid);
        ASSERT_EQ(grid.exportAscii(folder.file("p.asc"), true, 3), 7);
        EXPECT_TRUE(messages.heard("A file with this name already exists\nDo you wish to overwrite existing file?"));
        EXPECT_TRUE(messages.heard("There Are Active Clouds\nThese will be exported as ascii"));
        const std::string text = fileText(folder.file("p.asc"));
        EXPECT_EQ(lineCount(text), 4);
        // Pixel (2, 2) of a 6-wide grid has index 2 * 6 + 2 = 14, and fillGrid gives it intensity
        // 10 * 14 + 1 = 141.
        EXPECT_EQ(text.substr(0, text.find('\n')), "2.0000 2.0000 12.0000 " + std::to_string(14 * 10 + 1));

        std::ostringstream out;
        const double m[16] = {1, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        EXPECT_EQ(grid.writeAsciiPoints(out, m, true, false, 1), 7);
        EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "2.5000 2.0000 12.0000 ");
        std::ostringstream windowOut;
        EXPECT_EQ(grid.writeAsciiPoints(windowOut, m, false, true, 5), 7);
        // Step 5 from column 1 and row 1 would next reach 6, outside the box, so one point
        // remains.
        EXPECT_EQ(lineCount(windowOut.str()), 1);
        std::ostringstream broken;
        // A stream that fails gives the same 6 as a path that cannot be opened.
        broken.setstate(std::ios::badbit);
        EXPECT_EQ(grid.writeAsciiPoints(broken, m, false, true, 1), 6);
    }
    GridMessages messages;
    EXPECT_EQ(grid.exportAscii(folder.file("no/dir/p.asc"), false, 1), 6);
}
