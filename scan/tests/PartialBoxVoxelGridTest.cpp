/*
 * Checks how a PartialBox starts, copies and leaves the lists that hold it, and how a VoxelGrid
 * lays its cells over a box.
 */
#include "scan/images/PartialBox.h"
#include "scan/volumes/VoxelGrid.h"

#include <gtest/gtest.h>

TEST(PartialBox, NewBoxAndCopies)
{
    PartialBox box;
    EXPECT_EQ(box.column0, 0);
    EXPECT_EQ(box.row1, 0);
    EXPECT_EQ(box.gridStep, 1);
    EXPECT_EQ(box.processed, 0);
    box.column1 = 8;
    box.gridStep = 4;
    box.processed = 1;
    PartialBox copy(box);
    EXPECT_EQ(copy.column1, 8);
    EXPECT_EQ(copy.gridStep, 4);
    // A copy takes column1 and gridStep but starts unprocessed, although its source was marked 1.
    EXPECT_EQ(copy.processed, 0);
}

TEST(PartialBox, DeletingABoxLeavesEveryList)
{
    List<PartialBox> a, b;
    PartialBox* box = new PartialBox;
    a.addTail(box);
    b.addTail(box);
    // The second box shows that deleting the first takes only that one out of b.
    b.addTail(new PartialBox);
    delete box;
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(b.count, 1);
    b.freeNodes(1);
}

TEST(VoxelGrid, ExtentsAndCounts)
{
    struct Case {
        float low, high, cell;
        int count;
    };
    // The grid reaches one cell past the box on both sides: 0 to 1 at 0.25 becomes -0.25 to 1.25,
    // and 1.5 / 0.25 = 6 cells. A box without extent still gets 2.
    const Case cases[] = {{0, 1, 0.25f, 6}, {0, 1, 0.3f, 6}, {0, 0, 0.25f, 2}, {-1, 2, 1.0f, 6}};
    for (const Case& c : cases) {
        VoxelGrid g;
        const VoxelGrid copy = g.init(FloatVector(9, 9, 9), FloatVector(c.low, c.low, c.low),
                                      FloatVector(c.high, c.high, c.high), c.cell);
        EXPECT_EQ(copy.countX, c.count) << c.cell;
        EXPECT_EQ(copy.countY, c.count);
        EXPECT_EQ(copy.countZ, c.count);
        EXPECT_EQ(copy.cellTotal, int64_t(c.count) * c.count * c.count);
        EXPECT_FLOAT_EQ(copy.low.x, c.low - c.cell);
        EXPECT_FLOAT_EQ(copy.high.z, c.high + c.cell);
        EXPECT_FLOAT_EQ(copy.origin.y, 9);
    }
    VoxelGrid g;
    g.init(FloatVector(), FloatVector(0, 0, 0), FloatVector(1, 1, 1), 0.25f);
    EXPECT_EQ(g.cellTotal, 216);
    // Index 0 is refused as well as index 6, with 6 cells on the axis.
    EXPECT_FALSE(g.contains(0, 1, 1));
    EXPECT_TRUE(g.contains(1, 1, 1));
    EXPECT_FALSE(g.contains(6, 1, 1));
    g.reset();
    EXPECT_EQ(g.countX, 0);
    EXPECT_FALSE(g.contains(1, 1, 1));
}
