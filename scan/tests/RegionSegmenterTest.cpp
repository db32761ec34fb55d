/*
 * Runs RegionSegmenter on a synthetic flat image that a wall column splits in two, then checks how
 * RegionFit copies. After init has built the label array, segment grows a region from a seed line,
 * stores it under the first free id and writes that id into the labels of its pixels. Negative
 * results mean that no region was made. Status and prompt hooks are global, so the test that sets
 * them also clears them.
 */
#include "scan/images/ImageInterface.h"
#include "scan/masks/ImageMask.h"
#include "scan/masks/SubMask.h"
#include "scan/regions/ImageRegionHooks.h"
#include "scan/regions/RegionSegmenter.h"

#include "core/fit/RobustFitter.h"

#include "tests/support/EmptyScanImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A flat image: pixel (c, r) lies at (c / 100, r / 100, 1); the pixels of
// column `wall` are not kept and its edge mask marks them, which splits the
// image in two.
struct FlatImage : testsupport::PointGridImage {
    // Leaves columns 0 to 9 on the left and 11 to 19 on the right, so a region in one half cannot
    // reach the other.
    int wall = 10;
    // A set bit means no edge here: the constructor sets the whole mask and then clears the wall's
    // pixels. The size must match the 20 x 12 grid.
    ImageMask edgeMask{"edges", 4, 20, 12, true, false};
    FlatImage() : PointGridImage(20, 12)
    {
        edgeMask.setAll(1);
        for (int r = 0; r < h; ++r)
            edgeMask.clearPixel(r, wall);
    }
    bool hasImageMask(int type) override { return type == 4; }
    ImageMask* findImageMask(int type) override { return type == 4 ? &edgeMask : nullptr; }
    int isValid(int row, int column) override { return column != wall && row >= 0 && row < h ? 1 : 0; }
    bool getPoint(int c, int r, float* p) override
    {
        p[0] = c / 100.0f;
        p[1] = r / 100.0f;
        p[2] = 1.0f;
        return true;
    }
    bool getPointDouble(int c, int r, Vector& p) override
    {
        p = Vector(c / 100.0, r / 100.0, 1.0);
        return true;
    }
};

// A negative answer makes init return false; the tolerance passed in is left unchanged.
int cancelPrompt(double&)
{
    return -1;
}

std::string lastStatus;
void recordStatus(const char* text)
{
    lastStatus = text;
}

}  // namespace

TEST(RegionSegmenter, NextFreeIdFillsTheFirstGap)
{
    FlatImage image;
    RegionSegmenter segmenter;
    EXPECT_EQ(segmenter.nextFreeId(), 0);
    // The subscript alone creates the record and so takes the id. With 0, 1 and 3 taken, the next
    // free id is 2, not 4.
    segmenter.getRegions()[0];
    segmenter.getRegions()[1];
    segmenter.getRegions()[3];
    EXPECT_EQ(segmenter.nextFreeId(), 2);
}

TEST(RegionSegmenter, InitShowsTheStatusAndHonoursACancel)
{
    FlatImage image;
    RegionSegmenter segmenter;
    setStatusMessageHook(recordStatus);
    EXPECT_TRUE(segmenter.init(&image));
    EXPECT_EQ(lastStatus, "Extracting edges. Please wait ...");
    EXPECT_EQ(segmenter.getWidth(), 20);
    // -1 marks a pixel that belongs to no region.
    EXPECT_EQ(segmenter.getLabels()[0], -1);
    // The second init is cancelled on a segmenter that is already set up, so isReady stays true
    // although init returned false. Callers have to look at init's own result.
    setSegmentationTolerancePromptHook(cancelPrompt);
    EXPECT_FALSE(segmenter.init(&image));
    EXPECT_TRUE(segmenter.isReady()) << "the arrays stay after a cancel";
    setSegmentationTolerancePromptHook(nullptr);
    setStatusMessageHook(nullptr);
}

TEST(RegionSegmenter, SegmentGrowsAPlaneUpToTheWall)
{
    FlatImage image;
    RegionSegmenter segmenter;
    int r0 = 2, c0 = 2, r1 = 2, c1 = 5;
    EXPECT_EQ(segmenter.segment(r0, c0, r1, c1, RegionFitKinds{}, 66, nullptr), -1) << "not ready";
    // Keeps init's printed output out of the test log; the captured text is dropped.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(segmenter.init(&image));
    testing::internal::GetCapturedStdout();
    RobustFitter settings;
    // A fixed seed makes the fitter's random sampling repeat from run to run.
    settings.setRandomSeed(1);
    const int id = segmenter.segment(r0, c0, r1, c1, RegionFitKinds{true, false}, 66, &settings);
    ASSERT_EQ(id, 0);
    const RegionFit& region = segmenter.getRegions().at(0);
    EXPECT_EQ(region.kind, 1);
    EXPECT_EQ(region.getTag(), 66);
    // The image's outer rows and columns never join a region.
    EXPECT_EQ(region.firstColumn, 1);
    EXPECT_EQ(region.lastColumn, 9);
    EXPECT_EQ(region.firstRow, 1);
    EXPECT_EQ(region.lastRow, 10);
    // Columns 1 to 9 and rows 1 to 10 give 90 pixels, all exactly on the plane z = 1.
    EXPECT_EQ(region.pixels.size(), 9u * 10u);
    EXPECT_NEAR(std::fabs(region.plane.normal.z), 1.0, 1e-6);
    // The normal may point either way: z = 1 goes with distance -1, and z = -1 with distance 1.
    EXPECT_NEAR(region.plane.normal.z * 1.0 + region.plane.distance, 0.0, 1e-6) << "n . p + d = 0";
    EXPECT_FALSE(region.boundary.outline.empty());
    // Labels are stored row by row, so row 2, column 3 is at 2 * 20 + 3. Column 15 lies beyond the
    // wall and stays unlabelled.
    EXPECT_EQ(segmenter.getLabels()[2 * 20 + 3], 0);
    EXPECT_EQ(segmenter.getLabels()[2 * 20 + 15], -1);

    // A seed through the labelled region or the wall seeds nothing.
    int a = 3, b = 3, c = 3, d = 4;
    // -2 means the seed itself was refused, while -1 stands for a segmenter that is not ready or a
    // seed where no surface was found.
    EXPECT_EQ(segmenter.segment(a, b, c, d, RegionFitKinds{}, 66, &settings), -2);
    a = 3, b = 9, c = 3, d = 12;
    EXPECT_EQ(segmenter.segment(a, b, c, d, RegionFitKinds{}, 66, &settings), -2);

    // A point outside the image works on the nearest border pixel.
    int e = 40, f = 30, g = 5, k = 15;
    // The seed ends are passed by reference and come back clamped: row 40 becomes 11 and column 30
    // becomes 19 in the 12 x 20 image.
    EXPECT_EQ(segmenter.segment(e, f, g, k, RegionFitKinds{true, false}, 3, &settings), 1);
    EXPECT_EQ(e, 11);
    EXPECT_EQ(f, 19);
    // Replaces the outline of region 1 with the four corners of a rectangle.
    segmenter.fitRegionRectangle(1);
    EXPECT_EQ(segmenter.getRegions().at(1).boundary.outline.size(), 4u);
    int count = 0;
    // The caller owns the returned array and must free it with delete[]; count receives its
    // length.
    BoundaryPoint* corners = segmenter.getRegions().at(1).boundaryPoints(count);
    ASSERT_EQ(count, 4);
    EXPECT_NEAR(corners[0].position.z, 1.0, 1e-6);
    delete[] corners;
    std::unique_ptr<SubMask> sub(segmenter.getRegions().at(1).toSubMask(&image));
    // The sub mask starts at the first column right of the wall, yet testPixel takes row and
    // column of the whole image.
    EXPECT_EQ(sub->column0, 11);
    EXPECT_TRUE(sub->testPixel(5, 15));
}

TEST(RegionSegmenter, NoSurfaceWithNothingAllowed)
{
    FlatImage image;
    RegionSegmenter segmenter;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(segmenter.init(&image));
    testing::internal::GetCapturedStdout();
    int r0 = 1, c0 = 1, r1 = 1, c1 = 2;
    // The seed is usable but neither surface kind is allowed, so the result is -1 and no region is
    // stored.
    EXPECT_EQ(segmenter.segment(r0, c0, r1, c1, RegionFitKinds{false, false}, 0, nullptr), -1);
    EXPECT_EQ(segmenter.getLabels()[1 * 20 + 1], -1) << "labels are taken back";
    EXPECT_TRUE(segmenter.getRegions().empty());
}

TEST(RegionFit, CopyKeepsEverythingButTheWorkList)
{
    RegionFit a;
    a.firstRow = 1;
    a.firstColumn = 2;
    a.lastRow = 3;
    a.lastColumn = 4;
    a.pixels = {{1, 2}, {3, 4}};
    // Filled so that the empty list in the copy shows the copy constructor left it out.
    a.workPixels = {{9, 9}};
    a.kind = 2;
    // Both surfaces are set whatever the kind, since a copy has to carry the two of them.
    a.setPlane(Vector(0, 0, 1), -2.0);
    a.setCylinder(0.5, Vector(0, 0, 0), Vector(0, 0, 3));
    a.setTag(66);
    a.boundary.outline = {{0, 0}, {1, 0}};
    const RegionFit b(a);
    EXPECT_EQ(b.firstColumn, 2);
    EXPECT_EQ(b.lastRow, 3);
    EXPECT_EQ(b.pixels, a.pixels);
    EXPECT_TRUE(b.workPixels.empty());
    EXPECT_EQ(b.kind, 2);
    EXPECT_EQ(b.plane.distance, -2.0);
    EXPECT_EQ(b.cylinder.radius, 0.5);
    EXPECT_EQ(b.cylinder.end.z, 3.0);
    EXPECT_EQ(b.getTag(), 66);
    EXPECT_EQ(b.boundary.outline.size(), 2u);
    RegionFit c;
    // Assignment differs from copy construction: the target's work list is not emptied.
    c.workPixels = {{7, 7}};
    c = a;
    EXPECT_EQ(c.workPixels.size(), 1u) << "an assigned record keeps its own work list";
    EXPECT_EQ(c.pixels, a.pixels);
}
