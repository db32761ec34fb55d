/*
 * Tests small helpers that do not depend on one another: the font description, the voxel grid's
 * stored cell size, text formatters, mesh records and the table that maps 16-bit intensities to
 * grey levels. The intensity tests carry the most detail. There the caller supplies the table and
 * its length, and the function fills it from the samples or returns false and leaves it alone.
 */
#include "scan/support/ScanUtilities.h"
#include "scan/support/SharedRecords.h"
#include "scan/volumes/VoxelGrid.h"

#include <gtest/gtest.h>

#include <QFont>

#include <vector>

TEST(DescribeFont, FamilySizeWeightWordAndSlant)
{
    struct Case {
        QFont::Weight weight;
        bool italic;
        const char* text;
    } cases[] = {
        {QFont::Bold, true, "Arial,10,Bold,Italic"},
        {QFont::Normal, false, "Arial,10,Normal,Not Italic"},
        {QFont::Light, false, "Arial,10,Light,Not Italic"},
        {QFont::DemiBold, true, "Arial,10,DemiBold,Italic"},
        {QFont::Black, false, "Arial,10,Black,Not Italic"},
        {QFont::Medium, false, "Arial,10,Normal,Not Italic"},  // 57 has no word of its own
    };
    for (const Case& c : cases) {
        QFont font("Arial", 10);
        font.setWeight(c.weight);
        font.setItalic(c.italic);
        EXPECT_EQ(describeFont(font), c.text);
    }
}

TEST(VoxelGridSquare, InitStoresTheSquaredCellSize)
{
    VoxelGrid g;
    // init sets up the grid and also returns it by value, so both objects must hold 0.25 * 0.25 =
    // 0.0625.
    const VoxelGrid copy = g.init(FloatVector(), FloatVector(0, 0, 0), FloatVector(1, 1, 1), 0.25f);
    EXPECT_FLOAT_EQ(g.cellSizeSquared, 0.0625f);
    EXPECT_FLOAT_EQ(copy.cellSizeSquared, 0.0625f);
    g.reset();
    // reset leaves the squared cell size in place.
    EXPECT_FLOAT_EQ(g.cellSizeSquared, 0.0625f);
}

TEST(SmallRecords, FormattersRowPointersAndMeshRecords)
{
    EXPECT_STREQ(formatFittingText("%d-%s", 3, "x"), "3-x");
    const std::string wide(10000, 'a');
    // 4095 characters and the terminator make 4096 bytes.
    EXPECT_EQ(std::string(formatMatrixText("%s", wide.c_str())).size(), 4095u);  // cut, not overrun
    MeshCorner corner;
    corner.setValueAndTag(2.5f, 7);
    corner.markComputed();
    EXPECT_EQ(corner.getValue(), 2.5f);
    EXPECT_EQ(corner.computed, 1);
    corner.clear();
    EXPECT_EQ(corner.tag, 0);
    EXPECT_EQ(corner.computed, 0);
    MeshCellRecord cell{1, 2, 3, FloatVector(1, 1, 1)};
    cell.clear();
    EXPECT_EQ(cell.second, 0);
    // clear leaves this member alone while second and the vector go to zero.
    EXPECT_EQ(cell.third, 3);
    EXPECT_EQ(cell.vector.x, 0.0f);
    MeshFlagRecord flag;
    flag.set();
    EXPECT_EQ(flag.flag, 1);
}

TEST(IntensityTable, EqualisedGreyLevels)
{
    std::vector<uint16_t> two;
    // The arguments are the count and then the value: 1000 samples of 500.
    two.insert(two.end(), 1000, 500);
    two.insert(two.end(), 1000, 1500);
    two.insert(two.end(), 300, 0);  // zeros are ignored
    std::vector<uint8_t> table(65536);
    ASSERT_TRUE(equaliseIntensityTable(two.data(), uint32_t(two.size()), table.data(), 65536));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[499], 0);
    // The level follows the share of non-zero samples at or below a value. Half of them gives 119,
    // which fits 239 * 1000 / 2000 rounded down; counting the 300 zeros would raise it to 135.
    EXPECT_EQ(table[500], 119);
    EXPECT_EQ(table[1499], 119);
    EXPECT_EQ(table[1500], 239);
    EXPECT_EQ(table[65535], 239);
    // Every 256th entry for a table of 256.
    std::vector<uint8_t> small(256);
    ASSERT_TRUE(equaliseIntensityTable(two.data(), uint32_t(two.size()), small.data(), 256));
    EXPECT_EQ(small[1], table[256]);
    // Entry i stands for intensity 256 * i. Entry 5 is 1280, still below the step at 1500, and
    // entry 6 is 1536, just past it.
    EXPECT_EQ(small[5], table[1280]);
    EXPECT_EQ(small[6], table[1536]);
    // Each value once: every sampled value is a boundary.
    const uint16_t once[3] = {100, 200, 300};
    ASSERT_TRUE(equaliseIntensityTable(once, 3, table.data(), 65536));
    EXPECT_EQ(table[99], 0);
    // One sample in three: 239 / 3 = 79.67, which gives 79.
    EXPECT_EQ(table[100], 79);
    EXPECT_EQ(table[200], 159);
    EXPECT_EQ(table[300], 239);
    // Independent smallest and largest tests: a falling sample still finds
    // its smallest value (the scan processor's table misses it).
    const uint16_t falling[3] = {300, 200, 100};
    ASSERT_TRUE(equaliseIntensityTable(falling, 3, table.data(), 65536));
    EXPECT_EQ(table[100], 79);
}

TEST(IntensityTable, RefusedLengthsAndSamplesOfZeros)
{
    const uint16_t zeros[4] = {0, 0, 0, 0};
    // Filled with 77 so that a refused call can be seen to leave the table untouched.
    std::vector<uint8_t> table(64, 77);
    // 65536 entries already cover every 16-bit value, so one more is refused, as are zero and
    // negative lengths.
    for (int length : {0, -1, 65537})
        EXPECT_FALSE(equaliseIntensityTable(zeros, 4, table.data(), length)) << length;
    EXPECT_EQ(table[0], 77);
    // Samples that are all zero are not refused; the table is overwritten with zeros.
    ASSERT_TRUE(equaliseIntensityTable(zeros, 4, table.data(), 64));
    EXPECT_EQ(table, std::vector<uint8_t>(64, 0));
    // A null sample pointer is accepted when the count is 0.
    ASSERT_TRUE(equaliseIntensityTable(nullptr, 0, table.data(), 64));
}
