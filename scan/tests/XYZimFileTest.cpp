/*
 * Tests reading and writing of the grid's own file format, its masks and its cloud lists. Files
 * are built byte by byte in either byte order, or written by XYZim itself, then read back whole,
 * as a window or as images without points, and compared with values computed from the pixel index.
 * Damaged copies are made by changing a few bytes of a good file, so each status can be tied to
 * one cause. A successful read gives 0 and a successful write 7, and the failure statuses for
 * reading and writing differ too.
 */
#include "PointGridFixtures.h"
#include "scan/images/XYZim.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A version-4 file of w x h pixels with every block and one mask record,
// in either byte order. Sample i: intensity 100 + i, range 2000 + i,
// point (i, -i, 0.5 * i); the mask clears pixel 1.
std::vector<char> fileFour(bool big, int w, int h, int maskRecords = 1)
{
    // The byte order has to be set before the first value is added, since the builder uses it for
    // each number that follows.
    ByteBuilder b;
    b.big = big;
    HeaderFourFields f;
    f.width = w;
    f.height = h;
    f.intensity = f.range = f.points = 1;
    f.maskCount = f.maskRecordCount = maskRecords;
    f.title = "north tank";
    putHeaderFour(b, f);
    const int n = w * h;
    for (int i = 0; i < n; ++i)
        b.u16(uint16_t(100 + i));
    for (int i = 0; i < n; ++i)
        b.u16(uint16_t(2000 + i));
    for (int i = 0; i < n; ++i) {
        b.f32(float(i));
        b.f32(float(-i));
        b.f32(0.5f * i);
    }
    // One bit per pixel, rounded up to whole 32-bit words: 15 pixels take 1 word, 35 would take 2.
    const int words = (n + 31) / 32;
    for (int k = 0; k < maskRecords; ++k) {
        // A mask record is 256 bytes of name, type, width, height, one byte and the word count,
        // 273 bytes in all, followed by the words.
        b.text("mask", 256);
        b.i32(k == 0 ? 4 : 5);  // type
        b.i32(w);
        b.i32(h);
        b.u8(1);
        b.i32(words);
        // Pixels count from the highest bit down, so 0xBFFFFFFF, with its second-highest bit
        // clear, removes pixel 1.
        for (int j = 0; j < words; ++j)
            b.u32(j == 0 ? 0xBFFFFFFFu : 0xFFFFFFFFu);
    }
    return b.bytes;
}

// A version-3 file with points: 480-byte header, points and the deletion
// mask words, which clear pixel 0.
std::vector<char> fileThree(int w, int h, bool big = false)
{
    ByteBuilder b;
    b.big = big;
    // The first byte tells the order: 1 for little-endian, 0 for big-endian. The three zeros after
    // it bring the version to offset 4.
    b.u8(big ? 0 : 1);
    b.zeros(3);
    b.i32(3);
    b.text("old", 80);
    b.i32(w);
    b.i32(h);
    b.f64(10);
    b.f64(20);
    b.f64(0);
    b.f64(0);
    b.f64(1);
    // Four time values followed by three date values, so time[2] reads back as 2 and date[2] as 6.
    for (int i = 0; i < 7; ++i)
        b.i32(i);
    b.u8(1);
    b.zeros(3);
    // Twelve position values 1 to 12, then twelve orientation values -1 to -12; the opposite signs
    // show up any mix-up of the two blocks.
    for (int i = 0; i < 12; ++i)
        b.f64(i + 1);
    for (int i = 0; i < 12; ++i)
        b.f64(-(i + 1));
    b.i32(0);
    b.i32(0);  // intensity
    b.i32(0);  // range
    b.i32(1);  // points
    b.i32(0);  // precision
    // Fills the header from offset 380 to 384, so that the doubles after it start on a multiple of
    // 8.
    b.zeros(4);
    b.f64(12.5);  // ambiguity
    b.f64(0.25);  // stand-off
    b.i32(14);    // bits
    b.i32(0);
    b.zeros(72);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(b.size(), 480u);
    for (int i = 0; i < w * h; ++i) {
        b.f32(float(i));
        b.f32(1);
        b.f32(2);
    }
    // The deletion mask of version 3 is bare words with no record header; the clear top bit of
    // 0x7FFFFFFF is pixel 0.
    for (int j = 0; j < (w * h + 31) / 32; ++j)
        b.u32(j == 0 ? 0x7FFFFFFFu : 0xFFFFFFFFu);
    return b.bytes;
}

}  // namespace

TEST(XYZimFile, SinglePixelWithRangeOnly)
{
    GridMessages messages;
    GridFolder folder;
    ByteBuilder b;
    HeaderFourFields f;
    f.width = f.height = 1;
    f.range = 1;
    putHeaderFour(b, f);
    b.u16(4321);
    // A 352-byte header and one 2-byte range sample.
    ASSERT_EQ(b.size(), 354u);
    writeBytes(folder.file("one.XYZim"), b.bytes);
    XYZim grid;
    ASSERT_EQ(grid.readXYZimFile(folder.file("one.XYZim")), 0);
    EXPECT_TRUE(grid.isLoaded());
    EXPECT_EQ(grid.getRangeSampleAt(0), 4321);
    EXPECT_EQ(grid.drawMask.getWidth(), 0);  // no points, no combined mask
    // The grid takes the file's name without its folder.
    EXPECT_STREQ(grid.getName(), "one.XYZim");
}

TEST(XYZimFile, BothByteOrdersReadToTheSameGrid)
{
    GridMessages messages;
    GridFolder folder;
    XYZim little, big;
    writeBytes(folder.file("le.XYZim"), fileFour(false, 5, 3));
    writeBytes(folder.file("be.XYZim"), fileFour(true, 5, 3));
    ASSERT_EQ(little.readXYZimFile(folder.file("le.XYZim")), 0);
    ASSERT_EQ(big.readXYZimFile(folder.file("be.XYZim")), 0);
    // The grid remembers the order of the file it came from, although its samples are held in the
    // machine's order.
    EXPECT_EQ(big.getFileByteOrder(), 0);
    EXPECT_EQ(little.getFileByteOrder(), 1);
    for (XYZim* g : {&little, &big}) {
        EXPECT_EQ(g->getSizeX(), 5);
        EXPECT_EQ(g->getSizeY(), 3);
        EXPECT_STREQ(g->header.TitleString, "north tank");
        EXPECT_EQ(g->header.H_FOV, 1.5);
        EXPECT_EQ(g->header.imageCaptureTime[3], 13);
        EXPECT_EQ(g->header.imageCaptureDate[2], 22);
        EXPECT_EQ(g->header.positionValid, 1);
        EXPECT_EQ(g->header.ScannerPosition[1], 101.0);
        EXPECT_EQ(g->header.numberOfBits, 12);
        EXPECT_EQ(g->header.standOffRange, 0.75);
        EXPECT_EQ(g->header.reserved256, 77);
        EXPECT_EQ(g->header.reserved272, 88);
        // These twelve are single bytes, so they must come out in the same sequence from both
        // files.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(g->header.reserved260[i], 0xA0 + i);
        EXPECT_EQ(g->getIntensityAt(14), 114);
        EXPECT_EQ(g->getRangeSampleAt(7), 2007);
        EXPECT_EQ(g->getPointVectorAt(6).y, -6.0);
        EXPECT_EQ(g->getPointVectorAt(6).z, 3.0);
        ASSERT_EQ(g->masks.count, 1);
        EXPECT_EQ(g->masks.head->element->getType(), 4);
        // isValid takes row, then column: row 0, column 1 is pixel 1, the one the mask clears.
        EXPECT_FALSE(g->isValid(0, 1));
        EXPECT_TRUE(g->isValid(0, 2));
        int c0, r0, c1, r1;
        g->getWindow(c0, r0, c1, r1);
        // After a full read the window spans the whole grid, with exclusive ends.
        EXPECT_EQ(c1, 5);
        EXPECT_EQ(r1, 3);
    }
}

TEST(XYZimFile, VersionThreeBringsItsDeletionMask)
{
    for (bool big : {false, true}) {
        GridMessages messages;
        GridFolder folder;
        writeBytes(folder.file("old.XYZim"), fileThree(4, 2, big));
        XYZim grid;
        ASSERT_EQ(grid.readXYZimFile(folder.file("old.XYZim")), 0) << big;
        EXPECT_EQ(grid.header.positionValid, 1);
        EXPECT_EQ(grid.header.imageCaptureTime[2], 2);
        EXPECT_EQ(grid.header.imageCaptureDate[2], 6);
        EXPECT_STREQ(grid.header.TitleString, "old");
        // The header is brought up to version 4 in memory. Its mask counts stay 0 even though a
        // mask is loaded, so masks.count is the number to go by.
        EXPECT_EQ(grid.header.XYZimVersionNumber, 4);
        EXPECT_EQ(grid.header.maskCount, 0);
        EXPECT_EQ(grid.header.maskRecordCount, 0);
        EXPECT_EQ(grid.header.ScannerPosition[2], 3.0);
        EXPECT_EQ(grid.header.ScannerOrientation[0], -1.0);
        EXPECT_EQ(grid.header.ambiguityInterval, 12.5);
        EXPECT_EQ(grid.header.numberOfBits, 14);
        EXPECT_EQ(grid.header.V_FOV, 20.0);
        ASSERT_EQ(grid.masks.count, 1);
        EXPECT_EQ(grid.masks.head->element->getType(), DeletionMask);
        // A version-3 mask has no stored name, so it takes the file's name.
        EXPECT_STREQ(grid.masks.head->element->getImageName(), "old.XYZim");
        EXPECT_FALSE(grid.isValid(0, 0));
        EXPECT_TRUE(grid.isValid(1, 3));
        EXPECT_EQ(grid.getPointVectorAt(7).x, 7.0);
    }
}

TEST(XYZimFile, WindowedReads)
{
    GridFolder folder;
    writeBytes(folder.file("g.XYZim"), fileFour(false, 6, 4));
    {
        GridMessages messages;
        XYZim grid;
        // An end of -1 means up to the last column or row, and no question is asked.
        ASSERT_EQ(grid.readXYZimWindow(folder.file("g.XYZim"), 0, 0, -1, -1), 0);
        EXPECT_EQ(grid.getSizeX(), 6);
        int c0, r0, c1, r1;
        grid.getWindow(c0, r0, c1, r1);
        EXPECT_EQ(c1, 6);
        EXPECT_EQ(r1, 4);
        EXPECT_TRUE(messages.said.empty());
    }
    {
        GridMessages messages;
        XYZim grid;
        ASSERT_EQ(grid.readXYZimWindow(folder.file("g.XYZim"), 1, 1, 4, 3), 0);
        EXPECT_EQ(grid.getSizeX(), 3);
        EXPECT_EQ(grid.getSizeY(), 2);
        // Window pixel (0, 0) is column 1, row 1 of a 6-wide file, index 1 * 6 + 1 = 7. Likewise
        // (2, 1) is column 3, row 2, index 15.
        EXPECT_EQ(grid.getIntensity(0, 0), 100 + 7);
        EXPECT_EQ(grid.getRangeSample(2, 1), 2000 + 2 * 6 + 3);
        EXPECT_EQ(grid.getPointVector(1, 1).x, 14.0);
        ASSERT_EQ(grid.masks.count, 1);
        // The mask is cut down along with the samples; at its file width of 6 it would no longer
        // match the grid.
        EXPECT_EQ(grid.masks.head->element->getWidth(), 3);
        int c0, r0, c1, r1;
        grid.getWindow(c0, r0, c1, r1);
        // getWindow answers in the file's coordinates, so a grid of 3 x 2 pixels still reports
        // where it was taken from.
        EXPECT_EQ(c0, 1);
        EXPECT_EQ(r1, 3);
    }
    {
        GridMessages messages;
        XYZim grid;
        ASSERT_EQ(grid.readXYZimWindow(folder.file("g.XYZim"), 2, 0, 7, 4), 0);
        EXPECT_TRUE(messages.heard("The sub-image size is out of range!\nHit OK to truncate the sub-image."));
        EXPECT_EQ(messages.said.back().second, 3);
        // Only the bad bound is replaced: the window runs to the last column.
        EXPECT_EQ(grid.getSizeX(), 4);
        // Columns 2 to 5 remain, so window column 3 is file column 5 and its intensity 100 + 5.
        EXPECT_EQ(grid.getIntensity(3, 0), 105);
    }
    {
        GridMessages messages;
        // Declining to truncate ends the read with 21 and leaves nothing loaded.
        messages.answer = 0;
        XYZim grid;
        EXPECT_EQ(grid.readXYZimWindow(folder.file("g.XYZim"), 2, 0, 7, 4), 21);
        EXPECT_FALSE(grid.isLoaded());
    }
    GridMessages messages;
    XYZim grid;
    // The extension is matched with its exact case, so this name is refused with 3.
    EXPECT_EQ(grid.readXYZimWindow(folder.file("g.xyzim"), 0, 0, -1, -1), 3);
}

TEST(XYZimFile, ImagesOnly)
{
    GridMessages messages;
    GridFolder folder;
    writeBytes(folder.file("g.XYZim"), fileFour(false, 3, 3));
    XYZim grid;
    ASSERT_EQ(grid.readXYZimImages(folder.file("g.XYZim")), 0);
    EXPECT_EQ(grid.getIntensityAt(8), 108);
    EXPECT_EQ(grid.getPointArray(), nullptr);
    // The header may therefore announce points the grid does not hold; test the point array itself
    // before using it.
    EXPECT_EQ(grid.header.XYZImagePresent, 1);  // kept from the file
    EXPECT_EQ(grid.masks.count, 0);
}

TEST(XYZimFile, DoublePrecisionPoints)
{
    GridFolder folder;
    for (int precision : {1, 2}) {
        GridMessages messages;
        ByteBuilder b;
        HeaderFourFields f;
        f.width = 2;
        f.height = 2;
        f.points = 1;
        f.precision = precision;
        putHeaderFour(b, f);
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k)
                b.f64(i + 0.25 * k);
        writeBytes(folder.file("d.XYZim"), b.bytes);
        XYZim grid;
        const int status = grid.readXYZimFile(folder.file("d.XYZim"));
        if (precision == 1) {
            ASSERT_EQ(status, 0);
            EXPECT_EQ(grid.header.Precision, 0);
            // Point 3, third coordinate: 3 + 0.25 * 2 = 3.5. The precision field drops to 0
            // because the points are floats from here on.
            EXPECT_FLOAT_EQ(grid.getPointArray()[3 * 3 + 2], 3.5f);
            EXPECT_TRUE(messages.heard("Image has been converted from DOUBLE to FLOAT"));
        } else {
            // The length rule counts no points for this precision: the
            // file is longer than declared.
            EXPECT_EQ(status, 4);
        }
    }
}

TEST(XYZimFile, PointsOfAnUnknownPrecisionMustLieInTheFile)
{
    // The length rule counts nothing for them, so a bare header declaring
    // a huge grid passes it; the reader refuses before allocating.
    GridMessages messages;
    GridFolder folder;
    ByteBuilder b;
    HeaderFourFields f;
    // 65536 * 65536 is 2^32 pixels, a count that does not fit in 32 bits.
    f.width = 65536;
    f.height = 65536;
    f.points = 1;
    f.precision = 5;
    putHeaderFour(b, f);
    writeBytes(folder.file("h.XYZim"), b.bytes);
    XYZim grid;
    EXPECT_EQ(grid.readXYZimFile(folder.file("h.XYZim")), 4);
    EXPECT_EQ(grid.getPointArray(), nullptr);
    XYZim window;
    // The window of 2 x 2 would need little memory, but its points still have to exist in the
    // file, so it is refused as well.
    EXPECT_EQ(window.readXYZimWindow(folder.file("h.XYZim"), 0, 0, 2, 2), 4);
}

TEST(XYZimFile, DamagedFilesGiveTheirStatus)
{
    GridFolder folder;
    const std::vector<char> good = fileFour(false, 4, 4, 2);
    // Copies the good file and overwrites four bytes. The offsets used below are 4 for the
    // version, 88 and 92 for width and height, and 248 and 252 for the two mask counts.
    auto patched = [&](size_t at, int32_t v) {
        std::vector<char> b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<char> bytes;
        int status;
    };
    std::vector<char> cut = good;
    cut.resize(cut.size() - 3);
    std::vector<char> tiny(good.begin(), good.begin() + 6);
    std::vector<char> shortHeader(good.begin(), good.begin() + 300);
    // A zero size has its own status, 20. Six bytes end in the middle of the version number and
    // count as an unknown version, 11, while 300 bytes hold the version but not the whole header
    // and fail on length, 4.
    const Case cases[] = {
        {"truncated", cut, 4},
        {"huge width", patched(88, 0x7fffffff), 4},
        {"negative height", patched(92, -4), 4},
        {"zero size", patched(88, 0), 20},
        {"mask count beyond the file", patched(248, 0x40000000), 4},
        {"unknown version", patched(4, 7), 11},
        {"six bytes", tiny, 11},
        {"short header", shortHeader, 4},
    };
    for (const Case& c : cases) {
        GridMessages messages;
        writeBytes(folder.file("bad.XYZim"), c.bytes);
        XYZim grid;
        EXPECT_EQ(grid.readXYZimFile(folder.file("bad.XYZim")), c.status) << c.what;
        EXPECT_EQ(grid.getStatus(), c.status) << c.what;
        EXPECT_FALSE(grid.isLoaded());
        // All three readers must refuse a damaged file with the same status, also the one that
        // loads no points or masks.
        XYZim window;
        EXPECT_EQ(window.readXYZimWindow(folder.file("bad.XYZim"), 0, 0, -1, -1), c.status) << c.what;
        XYZim images;
        EXPECT_EQ(images.readXYZimImages(folder.file("bad.XYZim")), c.status) << c.what;
    }
    // More mask records announced than stored: the missing ones are skipped.
    {
        GridMessages messages;
        // The count at 252 is not part of the length check, unlike the one at 248, so the file
        // passes and the two stored records are read.
        writeBytes(folder.file("bad.XYZim"), patched(252, 9));
        XYZim grid;
        EXPECT_EQ(grid.readXYZimFile(folder.file("bad.XYZim")), 0);
        EXPECT_EQ(grid.masks.count, 2);
    }
    // A mask record of another size than the grid is skipped.
    {
        GridMessages messages;
        std::vector<char> b = good;
        // The header, then 16 pixels of intensity, range and points at 2 + 2 + 12 bytes each.
        // Inside the record the width follows 256 bytes of name and 4 of type.
        const size_t firstMask = 352 + 16 * (2 + 2 + 12);
        // 2 x 8 has the same 16 pixels and one mask word as 4 x 4, so the file length still holds
        // and the shape is the sole difference.
        int32_t w = 2, h = 8;
        std::memcpy(b.data() + firstMask + 260, &w, 4);
        std::memcpy(b.data() + firstMask + 264, &h, 4);
        writeBytes(folder.file("bad.XYZim"), b);
        XYZim grid;
        EXPECT_EQ(grid.readXYZimFile(folder.file("bad.XYZim")), 0);
        EXPECT_EQ(grid.masks.count, 1);
    }
    GridMessages messages;
    XYZim grid;
    EXPECT_EQ(grid.readXYZimFile(folder.file("absent.XYZim")), 2);
    EXPECT_TRUE(messages.heard("Could not open file '" + folder.file("absent.XYZim") + "' "));
    // This file does not exist either, yet the status is 3 and not 2: the extension is checked
    // before the file is opened.
    EXPECT_EQ(grid.readXYZimFile(folder.file("grid.txt")), 3);
    EXPECT_TRUE(messages.heard("Invalid Scan file extension!"));
    EXPECT_EQ(grid.readXYZimImages(folder.file("grid.txt")), 3);
}

TEST(XYZimFile, WriteAndReadBack)
{
    GridMessages messages;
    GridFolder folder;
    XYZim grid;
    fillGrid(grid, 7, 5);
    // getImageMask makes the mask if the grid has none of that type, which is why one mask is
    // written below.
    grid.getImageMask(ThinPointsMask)->clearPixel(2, 3);
    grid.syncMasks();
    // A name without an extension gets .XYZim added, as the next read of the file shows.
    ASSERT_EQ(grid.writeXYZimFile(folder.file("out")), 7);
    EXPECT_EQ(grid.getStatus(), 7);
    EXPECT_EQ(grid.header.maskCount, 1);
    const auto bytes = readBytes(folder.file("out.XYZim"));
    // 35 pixels at 16 bytes each, then one mask record: 273 bytes and two words for 35 bits.
    ASSERT_EQ(bytes.size(), 352u + 35 * (2 + 2 + 12) + (273 + 8));
    int32_t first;
    std::memcpy(&first, bytes.data(), 4);
    EXPECT_EQ(first, machineByteOrder());

    XYZim back;
    ASSERT_EQ(back.readXYZimFile(folder.file("out.XYZim")), 0);
    EXPECT_EQ(back.getIntensityAt(34), 341);
    EXPECT_EQ(back.getRangeSampleAt(34), 1034);
    EXPECT_EQ(back.getPointVector(6, 4).y, 4.0);
    EXPECT_FALSE(back.isValid(2, 3));
    EXPECT_EQ(back.masks.head->element->getType(), ThinPointsMask);

    XYZim window;
    ASSERT_EQ(grid.writeXYZimWindow(folder.file("w.XYZim"), 2, 1, 6, 4), 7);
    // Writing a window leaves the grid in memory at its full size.
    EXPECT_EQ(grid.getSizeX(), 7);
    ASSERT_EQ(window.readXYZimFile(folder.file("w.XYZim")), 0);
    EXPECT_EQ(window.getSizeX(), 4);
    EXPECT_EQ(window.getSizeY(), 3);
    // Column 2, row 1 of a 7-wide grid is index 9, with intensity 1 + 10 * 9 = 91. The pixel
    // cleared at row 2, column 3 moves to row 1, column 1 of the window.
    EXPECT_EQ(window.getIntensity(0, 0), 1 + 10 * (7 + 2));
    EXPECT_FALSE(window.isValid(1, 1));

    grid.addPartialBox(1, 1, 3, 3);
    ASSERT_EQ(grid.writeCurrentWindow(folder.file("c.XYZim")), 7);
    XYZim current;
    ASSERT_EQ(current.readXYZimFile(folder.file("c.XYZim")), 0);
    // The partial box becomes the current window: columns 1 and 2, end exclusive.
    EXPECT_EQ(current.getSizeX(), 2);
}

TEST(XYZimFile, WriteRules)
{
    GridFolder folder;
    XYZim grid;
    fillGrid(grid, 3, 3);
    {
        GridMessages messages;
        // A wrong extension gives 5 when writing, against 3 when reading.
        EXPECT_EQ(grid.writeXYZimFile(folder.file("grid.txt")), 5);
        EXPECT_TRUE(messages.heard("Invalid Scan file extension!"));
        EXPECT_EQ(grid.writeXYZimWindow(folder.file("grid.txt"), 0, 0, 1, 1), 5);
    }
    {
        // Intensities held without their flag are not written.
        GridMessages messages;
        grid.header.IntensityImagePresent = 0;
        ASSERT_EQ(grid.writeXYZimFile(folder.file("noint.XYZim")), 7);
        // Nine pixels with range and points, 2 + 12 bytes each; the intensities are left out.
        EXPECT_EQ(readBytes(folder.file("noint.XYZim")).size(), 352u + 9 * (2 + 12));
        grid.header.IntensityImagePresent = 1;
    }
    {
        GridMessages messages;
        messages.answer = 0;
        const auto before = readBytes(folder.file("noint.XYZim"));
        EXPECT_EQ(grid.writeXYZimFile(folder.file("noint.XYZim")), 13);
        EXPECT_TRUE(messages.heard("A file with this name already exists\nDo you wish to overwrite existing file?"));
        // A declined overwrite must leave the old file as it was, byte for byte.
        EXPECT_EQ(readBytes(folder.file("noint.XYZim")), before);
    }
    {
        GridMessages messages;
        EXPECT_EQ(grid.writeXYZimFile(folder.file("no/such/dir/g.XYZim")), 6);
        EXPECT_EQ(grid.getStatus(), 6);
    }
    {
        GridMessages messages;
        XYZim empty;
        // A size alone is not enough: with no samples present the write stops with 8 before any
        // file is created.
        empty.header.SizeXY[0] = 2;
        empty.header.SizeXY[1] = 2;
        EXPECT_EQ(empty.writeXYZimFile(folder.file("empty.XYZim")), 8);
        EXPECT_TRUE(messages.heard("Nothing to write!"));
        EXPECT_FALSE(std::filesystem::exists(folder.file("empty.XYZim")));
    }
    {
        // A flag without its samples cannot give the declared length.
        GridMessages messages;
        XYZim odd;
        fillGrid(odd, 2, 2, false, false);
        // The header would now declare four range samples, 8 bytes that the grid cannot supply.
        // The write gives 9 and leaves no file under that name.
        odd.header.RangeImagePresent = 1;
        EXPECT_EQ(odd.writeXYZimFile(folder.file("odd.XYZim")), 9);
        EXPECT_FALSE(std::filesystem::exists(folder.file("odd.XYZim")));
        EXPECT_EQ(odd.header.maskCount, 0);
    }
    // Nothing but the written files is left in the folder.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder.path))
        files += e.is_regular_file();
    // The one file is noint.XYZim; the other writes were refused or failed and may leave nothing,
    // temporary files included.
    EXPECT_EQ(files, 1);
}

TEST(XYZimFile, MaskRewriteAndStubs)
{
    GridMessages messages;
    GridFolder folder;
    XYZim grid;
    fillGrid(grid, 4, 4);
    // The file does not exist yet, but the missing masks are noticed first, so the status is 25
    // and not 2.
    EXPECT_EQ(grid.rewriteMask(folder.file("g.XYZim")), 25);
    EXPECT_TRUE(messages.heard("XYZim::rewriteMask ==> No masks to rewrite to file."));
    ASSERT_EQ(grid.writeXYZimFile(folder.file("g.XYZim")), 7);
    grid.getImageMask(DeletionMask)->clearPixel(3, 3);
    grid.getImageMask(MixedPixelMask)->clearPixel(0, 0);
    // The file was written without masks, so this adds two records behind samples that must stay
    // unchanged, as the last pixel's 151 confirms.
    ASSERT_EQ(grid.rewriteMask(folder.file("g.XYZim")), 7);
    XYZim back;
    ASSERT_EQ(back.readXYZimFile(folder.file("g.XYZim")), 0);
    EXPECT_EQ(back.masks.count, 2);
    EXPECT_FALSE(back.isValid(3, 3));
    EXPECT_FALSE(back.isValid(0, 0));
    EXPECT_EQ(back.getIntensityAt(15), 151);

    XYZim other;
    // 2 x 8 and 4 x 4 both have 16 pixels; the rewrite compares width and height, not the pixel
    // count, and gives 26.
    fillGrid(other, 2, 8);
    // Called for its effect: without at least one mask the rewrite would end with 25 before
    // looking at the file.
    other.getImageMask(DeletionMask);
    EXPECT_EQ(other.rewriteMask(folder.file("g.XYZim")), 26);
    EXPECT_EQ(other.rewriteMask(folder.file("none.XYZim")), 2);

    // These two report through standard output and not through the message handler, so the output
    // is captured to be compared.
    testing::internal::CaptureStdout();
    EXPECT_EQ(grid.readMask("x"), 67);
    EXPECT_EQ(grid.writeMask("x"), 67);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "XYZim::readMask(const char* name) NOT (fully) IMPLEMENTED!!!/n"
              "XYZim::writeMask(const char* name) NOT (fully) IMPLEMENTED!!!/n");
}

TEST(XYZimFile, CloudLists)
{
    GridMessages messages;
    GridFolder folder;
    XYZim grid;
    fillGrid(grid, 8, 8);
    EXPECT_EQ(grid.writeCloudFile(folder.file("c.cld")), 6);
    EXPECT_TRUE(messages.heard("No Masks, Aborting"));
    SubMask a(0, 0, 4, 4, 8, 8), b(2, 2, 6, 6, 8, 8);
    a.setName("a");
    // Sets a square of 2 x 2 cells, the 4 counted after reading back.
    a.fillSquare(1, 1, 2);
    // The second cloud is inverted and carries a partial box, so that both properties are seen to
    // survive the file.
    b.inverted = 1;
    b.getPartials().addTail(new PartialInfo_c(0, 0, 8, 8));
    a.attachToGrid(&grid);
    b.attachToGrid(&grid);
    ASSERT_EQ(grid.writeCloudFile(folder.file("c.cld")), 7);
    // The list opens with 8 bytes, the cloud count being the second four, and the records follow
    // directly.
    EXPECT_EQ(int64_t(readBytes(folder.file("c.cld")).size()), 8 + a.recordSize() + b.recordSize());

    XYZim back;
    fillGrid(back, 8, 8);
    ASSERT_EQ(back.readCloudFile(folder.file("c.cld")), 0);
    ASSERT_EQ(back.clouds.count, 2);
    EXPECT_EQ(back.clouds.head->element->setCellCount, 4);
    EXPECT_TRUE(back.clouds.tail->element->isInverted());
    EXPECT_EQ(back.clouds.tail->element->getPartials().count, 1);

    auto bytes = readBytes(folder.file("c.cld"));
    // A count far beyond what the bytes can hold is refused with 4.
    int32_t lie = 1000000;
    std::memcpy(bytes.data() + 4, &lie, 4);
    writeBytes(folder.file("bad.cld"), bytes);
    XYZim bad;
    EXPECT_EQ(bad.readCloudFile(folder.file("bad.cld")), 4);
    bytes.resize(bytes.size() - 10);
    // The true count is put back so that the missing 10 bytes are the one thing wrong; a record
    // cut short also gives 4.
    lie = 2;
    std::memcpy(bytes.data() + 4, &lie, 4);
    writeBytes(folder.file("bad.cld"), bytes);
    EXPECT_EQ(bad.readCloudFile(folder.file("bad.cld")), 4);
    EXPECT_EQ(bad.readCloudFile(folder.file("none.cld")), 2);
}
