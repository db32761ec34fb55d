/*
 * Exercises the per-pixel state of a grid: typed masks and the combined drawMask that isValid()
 * answers from, visitors that call a member function for chosen pixels, bit sets built from valid
 * pixels, and the tests behind mixed pixel masking. Grids are filled by fillGrid() and pixels are
 * numbered column + row * width, so expected indices can be worked out by hand. Mask calls take
 * the row first. Edits to typed masks are followed by a sync before isValid() is asked.
 */
#include "PointGridFixtures.h"
#include "scan/images/XYZim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Records the pixel indices an operation is called with.
class RecordingGrid : public XYZim {
public:
    // Keeps call order and repeats, so a pixel visited twice would show up. Clear it between
    // passes.
    std::vector<int> seen;
    void record(int index) { seen.push_back(index); }
    // The unused second parameter gives this the two-argument shape that ListedPixelOperation
    // needs.
    void recordListed(int index, int) { seen.push_back(index); }
};

}  // namespace

TEST(XYZimMask, TypedMasksAndTheCombinedMask)
{
    GridMessages messages;
    XYZim grid;
    fillGrid(grid, 4, 4);
    EXPECT_EQ(grid.getImageMask(2), &grid.drawMask);
    EXPECT_EQ(grid.getImageMask(0), &grid.drawMask);
    ImageMask* del = grid.getImageMask(DeletionMask);
    EXPECT_EQ(grid.getImageMask(DeletionMask), del);
    // Asking twice for the same type must hand back the first mask, not add a second to the list.
    EXPECT_EQ(grid.masks.count, 1);
    EXPECT_EQ(del->getWidth(), 4);
    EXPECT_EQ(grid.getImageMask(7), nullptr);
    EXPECT_TRUE(messages.heard("XYZim::getImageMask() ==> type 7 = " + std::string(maskTypeName(7)) + " unknown!!"));

    ImageMask* thin = grid.getImageMask(ThinPointsMask);
    thin->clearPixel(1, 1);
    // Switches the mask off with its cleared pixel still in it: syncMaskList() then returns 2 for
    // both masks, but only the active one takes pixels out of the combined mask.
    thin->toggleActive();
    del->clearPixel(2, 2);
    EXPECT_EQ(grid.syncMaskList(), 2);
    EXPECT_TRUE(grid.isValid(1, 1));  // inactive mask
    EXPECT_FALSE(grid.isValid(2, 2));
    grid.deletePixel(0, 3);
    grid.syncMasks();
    EXPECT_FALSE(grid.isValid(0, 3));
    // The reset reaches the inactive mask too, as the pixel cleared in thin is set again.
    grid.resetMasks();
    EXPECT_TRUE(grid.isValid(2, 2));
    EXPECT_TRUE(thin->testPixel(1, 1));
}

TEST(XYZimMask, Visitors)
{
    RecordingGrid grid;
    fillGrid(grid, 2, 2);
    ASSERT_TRUE(grid.indexList.resize(2));
    grid.indexList.count = 2;
    grid.indexList.indices[0] = 1;
    grid.indexList.indices[1] = 3;
    // With true the pixels not in the list are visited: the list holds 1 and 3, so 0 and 2 are
    // seen, while the return value is 4. The cast to a base member pointer is valid only because
    // grid really is a RecordingGrid.
    EXPECT_EQ(grid.visitIndices(true, static_cast<XYZim::PixelOperation>(&RecordingGrid::record)), 4);
    EXPECT_EQ(grid.seen, (std::vector<int>{0, 2}));
    grid.seen.clear();
    EXPECT_EQ(grid.visitIndices(false, static_cast<XYZim::ListedPixelOperation>(&RecordingGrid::recordListed)), 2);
    EXPECT_EQ(grid.seen, (std::vector<int>{1, 3}));
    int c0, r0, cols, rows;
    // In a grid two columns wide, index 1 is column 1, row 0 and index 3 is column 1, row 1. The
    // box is therefore 1 by 2, with sizes counted in pixels.
    grid.indexList.boundingBox(2, c0, r0, cols, rows);
    EXPECT_EQ(c0, 1);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(rows, 2);

    XYZim empty;
    EXPECT_EQ(empty.visitIndices(true, &XYZim::setDeletionBit), 0);
}

TEST(XYZimMask, SelectedPixelsOfActiveClouds)
{
    RecordingGrid grid;
    fillGrid(grid, 6, 4);
    grid.drawMask.clearPixel(1, 2);
    SubMask boxed(0, 0, 6, 4, 6, 4), plain(4, 2, 2, 2, 6, 4), idle(0, 0, 6, 4, 6, 4);
    // The square covers 7, 8, 13 and 14; 8 is row 1, column 2, which drawMask has lost.
    boxed.fillSquare(1, 1, 2);
    boxed.getPartials().addTail(new PartialInfo_c(0, 0, 6, 4));
    plain.setAll();
    idle.setAll();
    // idle spans the whole grid, so ignoring its inactive state would add many more indices to
    // seen.
    idle.setActive(false);
    for (SubMask* s : {&boxed, &plain, &idle})
        s->attachToGrid(&grid);
    EXPECT_EQ(grid.applyToSelectedPixels(static_cast<XYZim::PixelOperation>(&RecordingGrid::record)), 1);
    // Box path: kept pixels only (7, 13, 14); rectangle path: no mask test.
    EXPECT_EQ(grid.seen, (std::vector<int>{7, 13, 14, 16, 17, 22, 23}));

    grid.seen.clear();
    // Pixel (1, 1) is index 7, reached through the box, and (3, 5) is index 23, reached through
    // the rectangle, so both paths are checked.
    EXPECT_EQ(grid.applyToSelectedPixels(&XYZim::clearDeletionBit), 1);
    EXPECT_FALSE(grid.isValid(1, 1));
    EXPECT_FALSE(grid.isValid(3, 5));
    EXPECT_TRUE(grid.isValid(0, 0));
    grid.applyToSelectedPixels(&XYZim::setDeletionBit);
    EXPECT_TRUE(grid.isValid(3, 5));
}

TEST(XYZimMask, AmbiguitySteps)
{
    XYZim grid;
    fillGrid(grid, 2, 1);
    grid.header.ambiguityInterval = 12.5;
    float* p = grid.getPointArray();
    p[0] = 3;
    p[1] = 0;
    p[2] = 4;  // length 5
    grid.getRangeArray()[0] = 5000;
    // The point is stretched along its direction from length 5 to 5 + 12.5 = 17.5. The range
    // sample counts thousandths and goes from 5000 to 17500.
    grid.addAmbiguityInterval(0);
    EXPECT_NEAR(p[0], 3 * 17.5 / 5, 1e-5);
    EXPECT_NEAR(p[2], 4 * 17.5 / 5, 1e-5);
    EXPECT_EQ(grid.getRangeSampleAt(0), 17500);
    // The step removed is 12.48 and not the header's 12.5, so adding and removing does not return
    // to 5: the length ends at 5.02.
    grid.removeAmbiguityStep(0);
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[2] * p[2]), 17.5 - 12.48, 1e-4);
    EXPECT_EQ(grid.getRangeSampleAt(0), 17500 - 12480);
    grid.getRangeArray()[0] = 100;
    grid.removeAmbiguityStep(0);
    // Samples are unsigned 16-bit values, so 100 - 12480 wraps to 53156.
    EXPECT_EQ(grid.getRangeSampleAt(0), uint16_t(100 - 12480));
    p[3] = p[4] = p[5] = 0;
    // A point at the origin has no direction to move along and must stay zero.
    grid.pushPointOut(1);
    EXPECT_EQ(p[3], 0.0f);
}

TEST(XYZimMask, PixelBitSets)
{
    XYZim grid;
    fillGrid(grid, 5, 3);
    grid.drawMask.clearPixel(0, 0);
    // The set starts from the grid's valid pixels: 15 less the cleared one gives 14, all held in a
    // single word.
    PixelBitSet bits(&grid);
    EXPECT_EQ(bits.flag, 1);
    EXPECT_EQ(bits.wordCount, 1);
    EXPECT_EQ(bits.countSetBits(), 14);
    EXPECT_FALSE(bits.testBit(0, 0));
    // Flags go by set bit, not by pixel, so the array needs 14 entries here.
    std::vector<int> keep(14, 1);
    keep[0] = 0;  // the first set bit is pixel 1
    bits.keepFlagged(keep.data());
    EXPECT_FALSE(bits.testBit(0, 1));
    EXPECT_EQ(bits.countSetBits(), 13);
    int c0, r0, cs, rs;
    bits.boundingBox(c0, r0, cs, rs);
    EXPECT_EQ(c0, 0);
    EXPECT_EQ(r0, 0);
    // These extents are last minus first: columns 0 to 4 give 4, and a single pixel gives 0,
    // unlike the index list's box, which counts pixels.
    EXPECT_EQ(cs, 4);
    EXPECT_EQ(rs, 2);
    bits.clearAll();
    EXPECT_EQ(bits.setCount, 0);
    bits.setBit(2, 3);
    bits.boundingBox(c0, r0, cs, rs);
    EXPECT_EQ(c0, 3);
    EXPECT_EQ(r0, 2);
    EXPECT_EQ(cs, 0);
    EXPECT_EQ(rs, 0);
    bits.countSetBits();
    Vector* points = nullptr;
    EXPECT_EQ(grid.pointsOfBitSet(points, bits), 1);
    EXPECT_EQ(points[0].x, 3.0);
    EXPECT_EQ(points[0].y, 2.0);
    delete[] points;

    PixelBitSet all(&grid);
    ASSERT_TRUE(grid.indexList.resize(2));
    grid.indexList.count = 2;
    grid.indexList.indices[0] = 3;
    grid.indexList.indices[1] = 9;
    // With false the listed pixels are dropped, 14 - 2 = 12. The later call with true keeps only
    // listed pixels, and those are already gone, so nothing is left.
    all.applyIndexList(false, grid);
    EXPECT_EQ(all.countSetBits(), 12);
    all.applyIndexList(true, grid);
    EXPECT_EQ(all.countSetBits(), 0);
    all.setName("selection");
    EXPECT_STREQ(all.name, "selection");

    SubMask cloud(1, 1, 2, 2, 5, 3);
    cloud.setPixel(2, 2);
    cloud.setPixel(1, 1);
    EXPECT_EQ(grid.pointsOfCloud(points, cloud), 2);
    // Points come in pixel order, not in the order of setPixel(): (2, 2) was set first but is
    // second here.
    EXPECT_EQ(points[1].x, 2.0);
    delete[] points;
}

TEST(XYZimMask, MixedPixelTests)
{
    PointGridMixedPixelTest t;
    t.init();
    EXPECT_EQ(t.mode, 2);
    EXPECT_EQ(t.result, 5.0f);
    t.threshold = 0.5f;
    EXPECT_FALSE(t.rangeStepExceeds(0));  // no ranges
    EXPECT_EQ(t.result, 5.0f);
    t.range1 = t.range2 = 10;
    t.cos0 = 1;
    t.sin0 = 0.01f;
    EXPECT_FALSE(t.rangeStepExceeds(0));
    EXPECT_EQ(t.result, 0.0f);
    t.range2 = 11;
    EXPECT_TRUE(t.rangeStepExceeds(0));
    // The step of 1 is weighed against 10 * 0.01 = 0.1, which gives 10, well over the threshold of
    // 0.5.
    EXPECT_NEAR(t.result, 10.0f, 1e-3);
    const float p[3] = {0, 0, 10}, along[3] = {0, 0.1f, 11}, across[3] = {1, 0, 10};
    // The threshold is a cosine. The step to along leaves the line of sight by about 6 degrees,
    // inside the 10 allowed; the step to across is at right angles to it.
    t.threshold = std::fabs(std::cos(10 * M_PI / 180));
    EXPECT_TRUE(t.directionExceeds(p, along));
    EXPECT_FALSE(t.directionExceeds(p, across));
}

TEST(XYZimMask, MixedPixelMaskingLeavesTheBorder)
{
    XYZim grid;
    fillGrid(grid, 6, 5, false, false);
    float* p = grid.getPointArray();
    // A flat wall at z = 10, with one pixel far behind it.
    for (int i = 0; i < 30; ++i) {
        p[3 * i] = float(i % 6);
        p[3 * i + 1] = float(i / 6);
        p[3 * i + 2] = 10;
    }
    // Index 14 is row 2, column 2 in a grid six columns wide.
    p[3 * 14 + 2] = 30;
    grid.maskMixedPixels(20, 1, 0);
    ImageMask* m = grid.getImageMask(MixedPixelMask);
    // Being hidden does not stop the mask from counting: isValid() is false for the same pixel
    // below.
    EXPECT_FALSE(m->isVisible());
    EXPECT_FALSE(m->testPixel(2, 2));
    EXPECT_FALSE(grid.isValid(2, 2));
    for (int c = 0; c < 6; ++c) {
        EXPECT_TRUE(m->testPixel(0, c));
        EXPECT_TRUE(m->testPixel(4, c));
    }
    for (int r = 0; r < 5; ++r) {
        EXPECT_TRUE(m->testPixel(r, 0));
        EXPECT_TRUE(m->testPixel(r, 5));
    }
    EXPECT_TRUE(m->testPixel(1, 1));
    EXPECT_EQ(grid.getPartialBoxCount(), 0);
}
