// Sub-masks owned by a scan image: their points come from the scan's grid.

#include "ScanImageFixtures.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/SubMask.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

int lines(const std::string& text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

// The cloud's cells pick points out of the scan's overview grid, so text output, deletion and
// restoring are all checked on the same four points.
TEST(SubMaskScan, PointsComeFromTheMatchingGrid)
{
    MessageRecorder messages;
    WZCImage scan;
    makeScan(scan, 16, 8);
    ASSERT_TRUE(scan.overviewGrid.allocate(16, 8, 0, 0, 16, 8, 1, 1, &scan));
    scan.overviewGrid.fill(nullptr, false);
    // The scan image deletes the clouds it holds.
    SubMask* cloud = new SubMask(0, 0, 16, 8, 16, 8);
    cloud->setName("c");
    // Arguments are row, column and size: rows 2 and 3 by columns 3 and 4, four cells in all,
    // hence the four output lines below.
    cloud->fillSquare(2, 3, 2);
    ASSERT_TRUE(cloud->attachToImage(&scan));
    EXPECT_EQ(cloud->getScanOwner(), &scan);
    EXPECT_EQ(scan.clouds.count, 1);

    std::ostringstream out;
    EXPECT_EQ(cloud->writeAscii(out, nullptr, true), 1);
    EXPECT_EQ(lines(out.str()), 4);
    Vector expected;
    // getPointD takes the column first, unlike isValid and fillSquare, so this is row 2, column 3:
    // the first cell in row order.
    scan.getPointD(3, 2, expected);
    char first[64];
    std::snprintf(first, sizeof first, "%.4f %.4f %.4f ", expected.x, expected.y, expected.z);
    EXPECT_EQ(out.str().rfind(first, 0), 0u) << out.str();

    cloud->deletePoints(false);
    EXPECT_FALSE(scan.isValid(2, 3));
    EXPECT_FALSE(scan.isValid(3, 4));
    EXPECT_TRUE(scan.isValid(2, 5));
    EXPECT_FALSE(scan.getImageMask(DeletionMask, false)->isVisible());
    cloud->restorePoints();
    EXPECT_TRUE(scan.isValid(2, 3));

    // Inactive, or without a matching grid: nothing.
    cloud->setActive(false);
    std::ostringstream none;
    EXPECT_EQ(cloud->writeAscii(none, nullptr, false), 0);
    cloud->setActive(true);
    // This region starts at column 1, row 1 and is 4 by 4, while the grid covers 16 by 8 from the
    // origin. Row 2, column 2 lies inside it, so the last check would fail if deletePoints ignored
    // the mismatch.
    SubMask* other = new SubMask(1, 1, 4, 4, 16, 8);
    other->setAll();
    other->attachToScan(&scan);
    std::ostringstream unmatched;
    other->writeAscii(unmatched, nullptr, false);
    EXPECT_TRUE(unmatched.str().empty());
    other->deletePoints(true);
    EXPECT_TRUE(scan.isValid(2, 2));
}

TEST(SubMaskScan, DeletedPointsAreNotUsablePixelsRowFirst)
{
    MessageRecorder messages;
    WZCImage scan;
    makeScan(scan, 16, 8);
    ASSERT_TRUE(scan.overviewGrid.allocate(16, 8, 0, 0, 16, 8, 1, 1, &scan));
    scan.overviewGrid.fill(nullptr, false);
    SubMask* cloud = new SubMask(0, 0, 16, 8, 16, 8);
    cloud->fillSquare(2, 3, 2);
    ASSERT_TRUE(cloud->attachToImage(&scan));
    ImageInterface& image = scan;
    EXPECT_TRUE(image.isPixelUsable(2, 3));
    cloud->deletePoints(false);
    int unusable = 0;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 16; ++column)
            unusable += image.isPixelUsable(row, column) ? 0 : 1;
    EXPECT_EQ(unusable, 4);
    EXPECT_FALSE(image.isPixelUsable(2, 3));
    EXPECT_FALSE(image.isPixelUsable(3, 4));
    // This pixel tells the argument orders apart: read as column 4, row 3 it would fall inside the
    // deleted square and be unusable.
    EXPECT_TRUE(image.isPixelUsable(4, 3)) << "row 4 lies below the deleted square";
    cloud->restorePoints();
    EXPECT_TRUE(image.isPixelUsable(3, 4));
}
