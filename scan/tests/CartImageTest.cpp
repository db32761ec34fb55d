/*
 * Checks how a grid of cells is laid over a window of an image's pixels, filled with greys and
 * points, looked up by pixel, picked, saved as text and intersected with other windows, and what a
 * new SubMaskCore holds. Tests of filled cells go through allocate, then fill, then reads by cell
 * or by pixel index. TestImage's points carry their own column and row, and a third coordinate
 * that tells which point call was used, so expected values follow from pixel positions.
 */
#include "CartImageFixtures.h"

#include "scan/images/CartImage.h"
#include "scan/masks/SubMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

TEST(CartImage, AllocationSizesAndLimits)
{
    TestImage image(8, 8);
    CartImage grid;
    EXPECT_TRUE(grid.isEmpty());
    EXPECT_TRUE(grid.allocate(8, 8, 0, 0, 0, 0, 1, 1, &image));
    EXPECT_TRUE(grid.isEmpty());
    EXPECT_EQ(grid.cellCount(), 0);
    struct Case {
        int across, down;
        bool ok;
    };
    // The same grid is allocated again for each case, with the successful one last, so the checks
    // after the loop see a fresh grid of 4 x 2 cells. A refused size leaves the grid empty,
    // whereas the zero size above is accepted and is empty too.
    for (const Case& c : {Case{-1, 4, false}, Case{-2, -3, false}, Case{4, -1, false}, Case{4, 2, true}}) {
        EXPECT_EQ(grid.allocate(8, 8, 1, 2, c.across, c.down, 2, 3, &image), c.ok) << c.across << " " << c.down;
        EXPECT_EQ(grid.isEmpty(), !c.ok);
    }
    EXPECT_EQ(grid.lowLimit(), 0);
    EXPECT_EQ(grid.highLimit(), 65553);
    EXPECT_FALSE(grid.isChanged());
    EXPECT_FALSE(grid.isFilled());
}

TEST(CartImage, DirectFillGreysThroughTheIntensityWindow)
{
    TestImage image(3, 1);
    image.setIntensity(0, 0, 500);
    image.setIntensity(1, 0, 1500);
    image.setIntensity(2, 0, 2500);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(3, 1, 0, 0, 3, 1, 1, 1, &image));
    // Without a palette the limits scale the grey: 500 lies below 1000 and gives 0, 1500 gives 500
    // / 1000 * 255 = 127.5, cut to 127, and 2500 is held at 255.
    grid.setIntensityWindow(1000, 2000, nullptr);
    grid.fill(nullptr, true);
    EXPECT_TRUE(grid.isFilled());
    EXPECT_EQ(grid.cellGrey(0), 0);
    EXPECT_EQ(grid.cellGrey(1), 127);
    EXPECT_EQ(grid.cellGrey(2), 255);
    EXPECT_EQ(grid.cellPoint(2)[2], 2.0f) << "direct fill takes the direct point form";
}

TEST(CartImage, PaletteFillsAndRefreshOnlyWhenTheWindowChanges)
{
    TestImage image(4, 4);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            image.setIntensity(c, r, uint16_t(1000 * (c + 4 * r)));
    CartImage grid;
    // The window starts at pixel (1, 0) with 2 x 2 cells of 2 x 2 pixels, so cell 3 is column 1,
    // row 1 and takes pixel (1 + 1 * 2, 0 + 1 * 2) = (3, 2).
    ASSERT_TRUE(grid.allocate(4, 4, 1, 0, 2, 2, 2, 2, &image));
    const uint8_t* palette = quarterPalette().data();
    // Before filling, a new window only stores the limits.
    grid.setIntensityWindow(5, 6, palette);
    EXPECT_EQ(grid.cellGrey(0), 0);
    grid.fill(palette, false);
    // Cell (1, 1) shows pixel (3, 2): intensity 11000, grey 11000 / 256 = 42.
    EXPECT_EQ(grid.cellGrey(3), uint8_t(11000 / 64 / 4));
    EXPECT_EQ(grid.cellPoint(3)[0], 3.0f);
    EXPECT_EQ(grid.cellPoint(3)[1], 2.0f);
    EXPECT_EQ(grid.cellPoint(3)[2], 1.0f);
    // The image changes behind the filled grid, so the old grey of 42 staying put shows that equal
    // limits read nothing again.
    image.setIntensity(3, 2, 64000);
    grid.setIntensityWindow(5, 6, palette);  // unchanged: no refresh
    EXPECT_EQ(grid.cellGrey(3), uint8_t(11000 / 256));
    // One changed limit is enough to read the image again: 64000 / 64 = 1000 is the palette index,
    // and entry 1000 holds 250. With a palette the limits themselves do not scale the grey.
    grid.setIntensityWindow(5, 7, palette);
    EXPECT_EQ(grid.cellGrey(3), 250);
    // cellAt takes a pixel's index in the whole image, row * width + column, while cellGrey takes
    // a cell's index in the grid. Pixel (3, 2) and cell 3 are the same place here.
    EXPECT_EQ(grid.cellGrey(3), grid.cellAt(2 * 4 + 3));

    grid.fill(10.0, 5.0, palette, false);
    EXPECT_EQ(grid.cellPoint(0)[2], 15.0f) << "the point between the limits";
}

TEST(CartImage, PixelLookupsFindTheCellOfTheWindow)
{
    TestImage image(10, 10);
    image.setIntensity(3, 2, 256 * 77);
    CartImage grid;
    // Three cells of two pixels each way from (3, 2) cover columns 3 to 8 and rows 2 to 7.
    ASSERT_TRUE(grid.allocate(10, 10, 3, 2, 3, 3, 2, 2, &image));
    grid.fill(quarterPalette().data(), false);
    EXPECT_EQ(grid.cellAt(2 * 10 + 3), 77) << "the window's first pixel is cell 0";
    EXPECT_EQ(grid.getPointAt(2 * 10 + 3).x, 3.0f);
    // Pixel (6, 5) lies in cell (1, 1), whose point is that of pixel (5, 4).
    EXPECT_EQ(grid.getPointAt(5 * 10 + 6).x, 5.0f);
    EXPECT_EQ(grid.getPointAt(5 * 10 + 6).y, 4.0f);
    // In order: the image's first pixel, the pixel just left of the window, one past both its last
    // column and last row, and a negative index. Each gives zero rather than a neighbouring cell.
    for (int64_t outside : {int64_t(0), int64_t(2 * 10 + 2), int64_t(9 * 10 + 9), int64_t(-5)}) {
        EXPECT_EQ(grid.cellAt(outside), 0) << outside;
        EXPECT_EQ(grid.getPointAt(outside).x, 0.0f) << outside;
    }
    // Cell 5 of a grid three cells wide is column 2, row 1. The position comes back in image
    // pixels, at the cell's first pixel (7, 4).
    grid.setCurrentCell(5);
    int column = 0, row = 0;
    grid.currentCellPosition(column, row);
    EXPECT_EQ(column, 2 * 2 + 3);
    EXPECT_EQ(row, 1 * 2 + 2);
}

TEST(CartImage, PicksSetOneBitAndCountEveryCall)
{
    TestImage image(40, 2);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(40, 2, 0, 0, 40, 2, 1, 1, &image));
    ASSERT_TRUE(grid.allocatePickSet());
    // Cell 33 is bit 1 of the second 32-bit word, so a wrong word or shift would show in its
    // neighbours 32 and 34. The second call sets no new bit but still counts.
    grid.setPicked(33);
    grid.setPicked(33);
    EXPECT_EQ(grid.pickedCount(), 2);
    EXPECT_TRUE(grid.isPicked(33));
    EXPECT_FALSE(grid.isPicked(32));
    EXPECT_FALSE(grid.isPicked(34));
    grid.setPicked(80);  // inside the third word, but not a cell
    grid.setPicked(-1);
    EXPECT_EQ(grid.pickedCount(), 2);
    grid.clearPickSet();
    EXPECT_FALSE(grid.isPicked(33));
    EXPECT_EQ(grid.pickedCount(), 0);

    // A copy keeps the cells but no pick set, no image and no matrix.
    grid.setPicked(1);
    // The matrix is stored row by row, so element 3 is the shift in x. The 5 there makes a matrix
    // carried over to the copy visible.
    const double shifted[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    grid.setMatrix(shifted);
    CartImage copy(grid);
    EXPECT_EQ(copy.cellCount(), 80);
    EXPECT_FALSE(copy.isPicked(1));
    EXPECT_EQ(copy.owner(), nullptr);
    EXPECT_EQ(copy.matrix()[3], 0.0);
}

TEST(CartImage, AsciiPointsGoColumnByColumnThroughTheMatrix)
{
    TestImage image(2, 2);
    image.setIntensity(1, 0, 256 * 9);
    image.setValid(0, 1, false);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(2, 2, 0, 0, 2, 2, 1, 1, &image));
    grid.fill(quarterPalette().data(), false);
    // The shifts sit at elements 3, 7 and 11, so point (1, 0, 1) is written as (11, 20, 31).
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    std::ostringstream out;
    EXPECT_EQ(grid.saveAscii(out, shift, true), 1);
    EXPECT_EQ(out.str(), "10.0000 20.0000 31.0000 0\n"    // (0, 0)
                         "11.0000 20.0000 31.0000 9\n"    // (1, 0)
                         "11.0000 21.0000 31.0000 0\n");  // (1, 1); (0, 1) not valid
    std::ostringstream plain;
    grid.saveAscii(plain, nullptr, false);
    // With no matrix the points are written unchanged, and without greys the space after z
    // remains: 21 characters, the line end, then the first digit of the next line.
    EXPECT_EQ(plain.str().substr(0, 23), "0.0000 0.0000 1.0000 \n1");
}

namespace {
std::vector<std::string> progressCalls;
int progressStart(const char* text, int maximum, int)
{
    progressCalls.push_back(std::string(text) + " " + std::to_string(maximum));
    return 1;
}
void progressStep(int value, int maximum, int) { progressCalls.push_back("step " + std::to_string(value) + "/" + std::to_string(maximum)); }
void progressEnd() { progressCalls.push_back("end"); }
// A start other than zero shows that the reported steps count on from this value: the first is 4,
// though the maximum is 2.
int progressCurrent() { return 4; }
}  // namespace

TEST(CartImage, SavingReportsThroughTheInstalledHooks)
{
    TestImage image(2, 1);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(2, 1, 0, 0, 2, 1, 1, 1, &image));
    CartImage::setProgressStart(progressStart);
    CartImage::setProgressStep(progressStep);
    CartImage::setProgressEnd(progressEnd);
    CartImage::setProgressCurrent(progressCurrent);
    std::ostringstream out;
    grid.saveAscii(out, nullptr, false);
    // The hooks belong to the class, not to one grid, so they would still be called by later saves
    // unless removed here.
    CartImage::setProgressStart(nullptr);
    CartImage::setProgressStep(nullptr);
    CartImage::setProgressEnd(nullptr);
    CartImage::setProgressCurrent(nullptr);
    EXPECT_EQ(progressCalls, (std::vector<std::string>{"Saving ASCII 2", "step 4/2", "step 5/2", "step 5/2", "end"}));
}

TEST(CartImage, WindowsOverlapWithOffsetsInCells)
{
    TestImage image(100, 100);
    CartImage grid;
    // Columns 10..29, rows 20..39.
    ASSERT_TRUE(grid.allocate(100, 100, 10, 20, 10, 10, 2, 2, &image));
    struct Case {
        CartImage::Window other;
        CartImage::Window expected;
        int dc, dr;
    };
    // Window limits are first column, last column, first row, last row, all inclusive. Offsets
    // count cells from the other window's start to the overlap's: in the first case (10 - 0) / 2 =
    // 5 and (20 - 0) / 2 = 10. The second overlap starts where the other window does, so both are
    // 0. The last two miss by one pixel, at column 30 after 29 and row 19 before 20.
    const Case cases[] = {
        {{0, 15, 0, 25}, {10, 15, 20, 25}, 5, 10},
        {{12, 50, 30, 35}, {12, 29, 30, 35}, 0, 0},
        {{30, 40, 20, 30}, {0, 0, 0, 0}, 0, 0},  // touches nothing
        {{0, 100, 0, 19}, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const CartImage::Overlap o = grid.intersectWindow(c.other, 2, 2);
        EXPECT_EQ(o.window.firstColumn, c.expected.firstColumn);
        EXPECT_EQ(o.window.lastColumn, c.expected.lastColumn);
        EXPECT_EQ(o.window.firstRow, c.expected.firstRow);
        EXPECT_EQ(o.window.lastRow, c.expected.lastRow);
        EXPECT_EQ(o.columnOffset, c.dc);
        EXPECT_EQ(o.rowOffset, c.dr);
    }
}

TEST(CartImage, SubMaskCoreStartsAsAnEmptyWindowOfOnePixelCells)
{
    const SubMaskCore core;
    // The loop reads imageWidth and the five 32-bit values after it in memory, so it depends on
    // the order of the fields: one inserted among them changes which are checked.
    const int32_t* ints = &core.imageWidth;
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(ints[k], 0) << k;
    EXPECT_EQ(core.cellWidth, 1);
    EXPECT_EQ(core.cellHeight, 1);
    EXPECT_EQ(core.setCellCount, 0);
    EXPECT_EQ(core.wordCount, 0);
    EXPECT_EQ(core.inverted, 0);
    EXPECT_EQ(core.vectorA.x, 0.0);
    EXPECT_EQ(core.vectorB.z, 0.0);
    EXPECT_EQ(core.reserved112, 0);
}
