/*
 * Checks a rectangular bit mask: how pixels map to cells and bits, how the set-cell count is kept,
 * what the binary record holds, and how a mask ties to the grid that owns it. Pixels are given row
 * first, while regions are given column first, as origin and size. Records go to memory streams or
 * files and are read back into a mask that has only a name, so region, words, outline and boxes
 * must come from the record.
 */
#include "PointGridFixtures.h"
#include "scan/images/XYZim.h"
#include "scan/masks/SubMask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

TEST(SubMask, CellsOfARegionWithTwoByTwoCells)
{
    // 8 by 4 pixels in 2 by 2 cells make 4 cells across and 2 down. Row 21, column 13 gives (13 -
    // 10) / 2 = 1 across and (21 - 20) / 2 = 0 down; row 20, column 12 falls in the same cell, and
    // column 14 starts cell 2.
    SubMask m(10, 20, 8, 4, 100, 100, 2, 2);
    EXPECT_EQ(m.wordCount, 1);
    EXPECT_EQ(m.cellCount(), 8);
    ASSERT_EQ(m.setPixel(21, 13), 0);
    // Pixel (row 21, column 13) is cell 1: the second bit from the top.
    EXPECT_EQ(m.getWords()[0], 0x40000000u);
    EXPECT_TRUE(m.testPixel(20, 12));
    EXPECT_FALSE(m.testPixel(20, 14));
}

// Outside the region a mask answers with its inverted flag, while setting, clearing and filling
// return -1 and change no count. The region spans columns 10 to 17 and rows 20 to 23, so row 24,
// row 19 and column 18 are each one step outside.
TEST(SubMask, PixelsOutsideTheRegion)
{
    struct Case {
        int inverted;
        bool expected;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SubMask m(10, 20, 8, 4, 100, 100);
        m.inverted = c.inverted;
        EXPECT_EQ(m.testPixel(0, 0), c.expected);
        EXPECT_EQ(m.testPixel(24, 10), c.expected);
        EXPECT_EQ(m.setPixel(0, 0), -1);
        EXPECT_EQ(m.clearPixel(19, 10), -1);
        EXPECT_EQ(m.fillSquare(20, 18, 2), -1);
        EXPECT_EQ(m.setCellCount, 0);
    }
}

TEST(SubMask, CountsFollowEveryChange)
{
    // 100 cells take four 32-bit words, which leaves 28 spare bits. These must stay out of the
    // count: after the inversion below, 99 set cells become 1, not 29.
    SubMask m(0, 0, 10, 10, 10, 10);
    EXPECT_EQ(m.wordCount, 4);
    m.setPixel(3, 3);
    m.setPixel(3, 3);
    EXPECT_EQ(m.setCellCount, 1);
    m.clearPixel(3, 3);
    m.clearPixel(3, 3);
    EXPECT_EQ(m.setCellCount, 0);
    EXPECT_EQ(m.fillSquare(8, 8, 5), 0);  // cut at the edges: 2 x 2
    EXPECT_EQ(m.setCellCount, 4);
    m.setAll();
    EXPECT_EQ(m.setCellCount, 100);
    m.recount();
    EXPECT_EQ(m.setCellCount, 100);
    m.clearPixel(0, 0);
    m.invert();
    EXPECT_EQ(m.setCellCount, 1);
    EXPECT_TRUE(m.testPixel(0, 0));
    m.recount();
    EXPECT_EQ(m.setCellCount, 1);
}

TEST(SubMask, AndAndKeepOnly)
{
    SubMask a(0, 0, 4, 4, 4, 4), b(0, 0, 4, 4, 4, 4), other(0, 0, 8, 8, 8, 8);
    a.setPixel(0, 0);
    a.setPixel(1, 1);
    a.setPixel(2, 2);
    b.setPixel(1, 1);
    b.setPixel(2, 2);
    // A mask of another size is not combined, yet its word count is returned: 64 cells need 2
    // words. A non-zero result therefore does not prove that the AND took place.
    EXPECT_EQ(a.andWith(other), other.wordCount);
    EXPECT_EQ(a.setCellCount, 3);
    EXPECT_EQ(a.andWith(b), a.wordCount);
    EXPECT_EQ(a.setCellCount, 2);
    // One flag for each set cell in row order, not one for each of the 16 cells: the first drops
    // (1, 1), the second keeps (2, 2).
    const int flags[] = {0, 1};
    a.keepOnly(flags);
    EXPECT_FALSE(a.testPixel(1, 1));
    EXPECT_TRUE(a.testPixel(2, 2));
    EXPECT_EQ(a.setCellCount, 1);
}

TEST(SubMask, CopyKeepsBitsOutlineBoxesAndReservedIntegers)
{
    SubMask m(1, 2, 5, 6, 20, 20);
    m.setName("cloud");
    m.setPixel(3, 2);
    m.reserved48 = 5;
    m.reserved56 = 6;
    m.reserved60 = 7;
    m.reserved112 = 8;
    m.vectorA = Vector(1, 2, 3);
    const Vector outline[2] = {Vector(1, 1, 1), Vector(2, 2, 2)};
    m.setOutline(outline, 2);
    m.getPartials().addTail(new PartialInfo_c(1, 2, 3, 4));
    SubMask copy(m);
    EXPECT_STREQ(copy.getName(), "cloud");
    EXPECT_TRUE(copy.testPixel(3, 2));
    EXPECT_EQ(copy.setCellCount, 1);
    EXPECT_EQ(copy.reserved48, 5);
    EXPECT_EQ(copy.reserved56, 6);
    EXPECT_EQ(copy.reserved112, 8);
    EXPECT_EQ(copy.reserved60, 0);
    EXPECT_EQ(copy.vectorA.x, 0.0);
    ASSERT_EQ(copy.outlineCount, 2);
    EXPECT_EQ(copy.outlineIs3D, 1);
    EXPECT_EQ(copy.getOutline3D()[1].y, 2.0);
    ASSERT_EQ(copy.getPartials().count, 1);
    EXPECT_EQ(copy.getPartials().head->element->row1, 4);
}

TEST(SubMask, RecordLayoutOfAPlainSubMask)
{
    // The record is a 120-byte core followed by the words, here 4 by 8 = 32 cells in one word.
    // Pixel row 3, column 2 is the region's origin, cell 0, so its bit is the top one.
    SubMask m(2, 3, 4, 8, 16, 16);
    m.setPixel(3, 2);
    m.getPartials().addTail(new PartialInfo_c(0, 0, 4, 4));  // not stored: not inverted
    std::ostringstream out;
    EXPECT_EQ(m.writeRecord(out), 42);
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 120u + 4u);
    ASSERT_EQ(int64_t(bytes.size()), m.recordSize());
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    EXPECT_EQ(i32(0), 16);
    EXPECT_EQ(i32(8), 2);
    EXPECT_EQ(i32(12), 3);
    EXPECT_EQ(i32(16), 4);
    EXPECT_EQ(i32(20), 8);
    EXPECT_EQ(i32(24), 1);
    EXPECT_EQ(i32(28), 1);
    EXPECT_EQ(i32(32), 1);  // set cells
    EXPECT_EQ(i32(36), 1);  // words
    EXPECT_EQ(i32(116), 0);
    EXPECT_EQ(uint32_t(i32(120)), 0x80000000u);
}

TEST(SubMask, RecordOfAnInvertedSubMaskEndsWithItsBoxes)
{
    SubMask m(0, 0, 4, 4, 4, 4);
    m.inverted = 1;
    const OutlinePixel corners[3] = {{1, 2}, {3, 4}, {5, 6}};
    m.setOutline(corners, 3);
    m.getPartials().addTail(new PartialInfo_c(0, 0, 2, 2));
    m.getPartials().addTail(new PartialInfo_c(1, 1, 4, 4));
    std::ostringstream out;
    m.writeRecord(out);
    const std::string bytes = out.str();
    // Core 120, one word 4, three outline pixels of 4 bytes, a box count of 4 and two boxes of 16
    // bytes: 172 in all. The last 36 bytes are the count and the boxes.
    ASSERT_EQ(bytes.size(), 120u + 4u + 3u * 4u + 4u + 32u);
    int32_t tail[9];
    std::memcpy(tail, bytes.data() + bytes.size() - 36, 36);
    const int32_t expected[9] = {2, 0, 0, 2, 2, 1, 1, 4, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(tail[i], expected[i]) << i;

    std::istringstream in(bytes);
    SubMask back("back");
    ASSERT_EQ(back.readRecord(in), 42);
    EXPECT_EQ(back.getPartials().count, 2);
    EXPECT_EQ(back.outlineCount, 3);
    EXPECT_EQ(back.getOutline2D()[2].row, 6);
    EXPECT_TRUE(back.isInverted());
}

TEST(SubMask, ARecordWithoutOutlineGetsTheRegionCorners)
{
    // The corners are inclusive: columns 10 to 10 + 8 - 1 = 17, rows 20 to 20 + 4 - 1 = 23. The
    // box added before the read must be gone after it.
    SubMask m(10, 20, 8, 4, 100, 100);
    std::ostringstream out;
    m.writeRecord(out);
    std::istringstream in(out.str());
    SubMask back("x");
    back.getPartials().addTail(new PartialInfo_c(1, 1, 1, 1));
    ASSERT_EQ(back.readRecord(in), 42);
    ASSERT_EQ(back.outlineCount, 4);
    EXPECT_EQ(back.outlineIs3D, 0);
    const OutlinePixel* o = back.getOutline2D();
    const int expected[4][2] = {{10, 20}, {17, 20}, {17, 23}, {10, 23}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(o[i].column, expected[i][0]);
        EXPECT_EQ(o[i].row, expected[i][1]);
    }
    EXPECT_EQ(back.getPartials().count, 0);
}

TEST(SubMask, DamagedRecordsAreRefusedAndChangeNothing)
{
    SubMask m(0, 0, 64, 2, 64, 2);
    m.setAll();
    std::ostringstream out;
    m.writeRecord(out);
    const std::string good = out.str();
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
        size_t cut;
    };
    const Case cases[] = {
        {"word count too large", 36, 0x7fffffff, 0},
        {"word count disagrees with region", 36, 3, 0},
        {"negative region", 16, -64, 0},
        {"zero cell width", 24, 0, 0},
        {"outline beyond the end", 44, 1 << 28, 0},
        {"truncated words", 0, 0, 8},
        {"truncated core", 0, 0, 100},
    };
    // Each case spoils one integer of a good record or cuts its end. The 64 by 2 region needs 4
    // words, so the record has 136 bytes: cutting 8 loses two words, and cutting to 100 ends
    // inside the core.
    for (const Case& c : cases) {
        std::string bytes = good;
        if (c.cut)
            bytes.resize(c.cut == 100 ? 100 : bytes.size() - c.cut);
        else
            std::memcpy(bytes.data() + c.offset, &c.value, 4);
        std::istringstream in(bytes);
        SubMask back("keep");
        back.setPixel(0, 0);
        EXPECT_EQ(back.readRecord(in), 0) << c.what;
        EXPECT_STREQ(back.getName(), "keep");
        EXPECT_EQ(back.wordCount, 0) << c.what;
    }
}

TEST(SubMask, MaskFilesRoundTripAndReportFailures)
{
    GridFolder folder;
    SubMask m(0, 0, 6, 6, 6, 6);
    m.setName("cloud1");
    m.fillSquare(1, 1, 3);
    ASSERT_EQ(m.saveFile(folder.file("cloud1.msk")), 1);
    EXPECT_TRUE(m.isSaved());
    EXPECT_FALSE(m.isModified());
    EXPECT_EQ(readBytes(folder.file("cloud1.msk")).size(), size_t(m.recordSize()));

    SubMask back("cloud1");
    ASSERT_EQ(back.loadFromDirectory(folder.path.string() + "/"), 1);
    EXPECT_EQ(back.setCellCount, 9);
    EXPECT_TRUE(back.testPixel(3, 3));
    EXPECT_TRUE(back.isSaved());

    // Without the separator the name is glued to the folder's last component.
    SubMask glued("cloud1");
    EXPECT_EQ(glued.loadFromDirectory(folder.path.string()), 0);
    // This path names a file beside the folder, not inside it, so the test removes it by hand and
    // it does not enter the file count below.
    ASSERT_EQ(m.saveFile(folder.path.string() + "cloud1.msk"), 1);
    EXPECT_EQ(glued.loadFromDirectory(folder.path.string()), 1);
    std::filesystem::remove(folder.path.string() + "cloud1.msk");

    // A file that cannot be written is a failure and leaves no temporary behind.
    SubMask other("other");
    EXPECT_EQ(other.saveFile(folder.file("missing/dir/x.msk")), 0);
    EXPECT_FALSE(other.isSaved());
    EXPECT_EQ(back.loadFile(folder.file("absent.msk")), 0);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder.path))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(SubMask, OwnersAndGridSelections)
{
    XYZim grid;
    fillGrid(grid, 4, 3);
    grid.setName("/data/site\\grid7.XYZim");
    // 12 pixels less this one leave the 11 cells of the mask built from the grid. That mask knows
    // its owner but does not join the grid's list of clouds.
    grid.drawMask.clearPixel(0, 1);
    SubMask whole(&grid);
    EXPECT_EQ(whole.regionWidth, 4);
    EXPECT_EQ(whole.setCellCount, 11);
    EXPECT_EQ(whole.getGridOwner(), &grid);
    EXPECT_EQ(grid.clouds.count, 0);
    EXPECT_EQ(whole.getOwnerName(), "grid7.XYZim");

    SubMask cloud(0, 0, 4, 3, 4, 3);
    cloud.attachToImage(&grid);
    // A second attachment to the same grid must not list the cloud twice.
    cloud.attachToGrid(&grid);
    EXPECT_EQ(grid.clouds.count, 1);
    EXPECT_EQ(grid.countActiveClouds(), 1);
    cloud.setActive(false);
    EXPECT_EQ(grid.countActiveClouds(), 0);
    int c0, r0, c1, r1;
    cloud.getOwnerWindow(c0, r0, c1, r1);
    EXPECT_EQ(c1, 4);
    EXPECT_EQ(r1, 3);

    // With an empty list the one box covers the owning grid.
    List<PartialInfo_c> none;
    EXPECT_EQ(cloud.copyPartialsFrom(none), 0);
    ASSERT_EQ(cloud.getPartials().count, 1);
    EXPECT_EQ(cloud.getPartials().head->element->column1, 4);

    ASSERT_TRUE(grid.indexList.resize(2));
    grid.indexList.count = 2;
    // Indexes run along rows of 4: 5 = 1 * 4 + 1 is row 1, column 1, and 11 = 2 * 4 + 3 is row 2,
    // column 3.
    grid.indexList.indices[0] = 5;
    grid.indexList.indices[1] = 11;
    cloud.fillFromGrid(true, &grid);
    EXPECT_EQ(cloud.setCellCount, 2);
    EXPECT_TRUE(cloud.testPixel(1, 1));
    EXPECT_TRUE(cloud.testPixel(2, 3));
    // Inverted: the kept pixels are members, the selected ones are not.
    cloud.fillFromGrid(false, &grid);
    EXPECT_TRUE(cloud.isInverted());
    EXPECT_TRUE(cloud.testPixel(0, 0));
    EXPECT_FALSE(cloud.testPixel(0, 1));
    EXPECT_FALSE(cloud.testPixel(1, 1));

    const int32_t listed[] = {0, 7};
    // The previous fill left the flag set; clearing it makes set bits mean members again.
    cloud.inverted = 0;
    cloud.fillFromIndexList(true, listed, 2);
    EXPECT_EQ(cloud.setCellCount, 2);
    EXPECT_TRUE(cloud.testPixel(1, 3));

    // The cloud is a local object, so releasing the grid must drop the link on both sides without
    // deleting it.
    grid.releaseData();
    EXPECT_EQ(cloud.getGridOwner(), nullptr);
    EXPECT_EQ(grid.clouds.count, 0);
}
