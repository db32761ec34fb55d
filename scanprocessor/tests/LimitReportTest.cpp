/*
 * Builds small scans from a table of layouts and checks that countLimitedPoints reports the same
 * totals as a plain walk over the pixels. makeScan fills a range image with holes and hangs up to
 * two limit masks on the scan; tallyByPixel then derives the expected tally from that same scan,
 * and the counted one is compared with it. The layouts vary the scan's width, the number and size
 * of the masks and the way the range lines are stored, since none of these may change the counts.
 */
#include "scanprocessor/LimitReport.h"

#include "scan/formats/VxImage.h"
#include "scan/formats/VxLine.h"
#include "scan/images/WZCImageCore.h"
#include "scan/masks/ImageMask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tally pixel by pixel, through getPixel, column after column.
LimitTally tallyByPixel(WZCImageCore& scan, int lowType, int highType)
{
    // A range sample of 0 is a hole and counts neither as a point nor as removed. A point cleared
    // in both masks is removed once, not twice.
    LimitTally tally;
    const ImageMask* low = scan.findMask(lowType);
    const ImageMask* high = scan.findMask(highType);
    VxImage& range = scan.rangeImageRef();
    // A missing mask hides nothing, and neither does a mask beyond its own edge. Note the argument
    // order: testPixel takes row then column, getPixel column then row.
    auto hides = [](const ImageMask* mask, int row, int column) {
        return mask && row < mask->getHeight() && column < mask->getWidth() && mask->testPixel(row, column) == 0;
    };
    for (int column = 0; column < std::min(range.getSizeX(), scan.getSizeX()); ++column)
        for (int row = 0; row < std::min(range.getSizeY(), scan.getSizeY()); ++row) {
            if (range.getPixel(column, row) == 0)
                continue;
            ++tally.points;
            if (hides(low, row, column) || hides(high, row, column))
                ++tally.removed;
        }
    return tally;
}

struct Layout {
    const char* name;
    int columns, rows;
    // Masks narrower and shorter than the scan (0: the scan's size).
    int maskColumns, maskRows;
    bool lowMask, highMask;
    // Every third line compressed, every seventh empty.
    bool someCompressed, someEmpty;
};

// A scan whose ranges leave holes and whose masks clear scattered pixels.
void makeScan(WZCImageCore& scan, const Layout& c)
{
    scan.setSize(c.columns, c.rows);
    scan.setHasRange(true);
    VxImage& range = scan.rangeImageRef();
    ASSERT_TRUE(range.createRaw(c.columns, c.rows, 0));
    std::vector<uint16_t> samples(std::size_t(c.rows));
    for (int x = 0; x < c.columns; ++x) {
        const bool empty = c.someEmpty && x % 7 == 3;
        // Column 0 has its holes at y = 0, 11, 22 and so on. The other samples stay well inside 16
        // bits, 1000 + 199 + 44 = 1243 at most.
        for (int y = 0; y < c.rows; ++y)
            samples[std::size_t(y)] = empty || (x * 5 + y * 3) % 11 == 0 ? 0 : uint16_t(1000 + x + y);
        range.setLine(x, samples.data());
    }
    if (c.someCompressed) {
        range.compressAll();
        for (int x = 0; x < c.columns; ++x)
            if (x % 3 != 0 && range.getLine(x)->getStatus() == VxLine::LineCompressed) {
                ASSERT_TRUE(range.getLine(x)->makeRaw());
            }
    }
    const int width = c.maskColumns > 0 ? c.maskColumns : c.columns, height = c.maskRows > 0 ? c.maskRows : c.rows;
    for (const auto& [type, wanted, step] : {std::tuple{TooLowMask, c.lowMask, 13}, {TooHighMask, c.highMask, 17}}) {
        if (!wanted)
            continue;
        ImageMask* mask = WZCImageCore::newScanMask("limit", type, width, height);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                // Clears three pixels of every 13 or 17 along a row, shifted by 7 from row to row.
                // With step 13, row 0 clears columns 0 to 2 and row 1 columns 6 to 8.
                if ((row * 7 + column) % step < 3)
                    mask->clearPixel(row, column);
                else
                    mask->setPixel(row, column);
            }
        scan.addMask(mask);
    }
}

}  // namespace

TEST(LimitReport, TheCountsAreThoseOfEveryPixelReadOneByOne)
{
    const Layout layouts[] = {
        {"one narrow group", 20, 30, 0, 0, true, true, false, false},
        {"several groups and a part group", 200, 45, 0, 0, true, true, false, false},
        {"one mask", 150, 40, 0, 0, false, true, false, false},
        {"no mask", 150, 40, 0, 0, false, false, false, false},
        {"masks smaller than the scan", 150, 40, 90, 25, true, true, false, false},
        {"compressed and empty lines", 150, 40, 0, 0, true, true, true, true},
    };
    for (const Layout& c : layouts) {
        SCOPED_TRACE(c.name);
        WZCImageCore scan;
        makeScan(scan, c);
        const LimitTally expected = tallyByPixel(scan, TooLowMask, TooHighMask);
        ASSERT_GT(expected.points, 0);
        // Guards against an empty comparison: the masks must remove some points but not all.
        if (c.lowMask || c.highMask) {
            ASSERT_GT(expected.removed, 0);
            ASSERT_LT(expected.removed, expected.points);
        }
        const LimitTally counted = countLimitedPoints(scan, TooLowMask, TooHighMask);
        EXPECT_EQ(counted.points, expected.points);
        EXPECT_EQ(counted.removed, expected.removed);
    }
}
