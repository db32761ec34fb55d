/*
 * Checks a store that keeps whole planes of cells while only a band of rows is in memory. A test
 * sets the image and window sizes, then registers the address of a pointer, which the store fills
 * with the plane's window. Access then goes in two steps: ensureInWindow brings the cell's row
 * into the band, and windowIndex gives its offset, which serves every plane of the store.
 */
#include "scanprocessor/TempTileStore.h"

#include "scanprocessor/ProcessorTempFolder.h"

#include "core/NativePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Differs for each cell while columns stay below 10 and rows below 100, so a value from a wrong
// plane, row or column shows: plane 2, row 9, column 1 gives 2091.
float cellValue(int plane, int row, int column)
{
    return float(plane * 1000 + row * 10 + column);
}

TEST(TempTileStore, CellsKeepTheirValuesWhileTheWindowMovesAroundThePlane)
{
    // The window holds 12 of the 30 cells, so rows must leave memory and come back with their
    // values.
    constexpr int W = 3, R = 10, H = 4;
    // The store clears its planes' pointers when it ends: they must outlive it.
    float* a = nullptr;
    float* b = nullptr;
    uint16_t* c = nullptr;
    TempTileStore store;
    store.setImageSize(W, R);
    store.setWindowSize(W, H);
    ASSERT_EQ(store.addFloatPlane(&a), 0);
    ASSERT_EQ(store.addFloatPlane(&b), 1);
    // Short planes are numbered apart from float planes, so this third plane gets 0 again.
    ASSERT_EQ(store.addShortPlane(&c), 0);
    ASSERT_TRUE(a && b && c);

    std::vector<int> rows(R);
    for (int i = 0; i < R; ++i)
        rows[std::size_t(i)] = i;
    std::mt19937 random(7);
    std::shuffle(rows.begin(), rows.end(), random);
    for (int row : rows)
        for (int col = 0; col < W; ++col) {
            ASSERT_TRUE(store.ensureInWindow(row, col));
            // Ask for the index only after ensureInWindow, since a move of the band changes the
            // offset of a row.
            const int64_t i = store.windowIndex(row, col);
            ASSERT_GE(i, 0);
            ASSERT_LT(i, W * H);
            a[i] = cellValue(1, row, col);
            b[i] = cellValue(2, row, col);
            c[i] = uint16_t(row * 10 + col);
        }
    // Visit in another order: forward, backward and jumps.
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 5, 2, 9, 0, 6, 3, 7, 1, 4};
    // Each row comes up twice, so it must also survive a return that follows reads alone.
    for (int row : order)
        for (int col = 0; col < W; ++col) {
            ASSERT_TRUE(store.ensureInWindow(row, col));
            const int64_t i = store.windowIndex(row, col);
            EXPECT_EQ(a[i], cellValue(1, row, col)) << row;
            EXPECT_EQ(b[i], cellValue(2, row, col)) << row;
            EXPECT_EQ(c[i], uint16_t(row * 10 + col)) << row;
        }
    EXPECT_FALSE(store.ensureInWindow(R, 0)) << "outside the plane";
    EXPECT_FALSE(store.ensureInWindow(0, W));
}

TEST(TempTileStore, ABandMayWrapPastTheLastRow)
{
    // The store clears its planes' pointers when it ends: they must outlive it.
    float* p = nullptr;
    TempTileStore store;
    store.setImageSize(2, 10);
    store.setWindowSize(2, 4);
    ASSERT_EQ(store.addFloatPlane(&p), 0);
    // Row 9 from the band 0 to 3: shift 2 + 9 - 4 = 7, so rows 7, 8, 9, 0.
    ASSERT_TRUE(store.ensureInWindow(9, 0));
    EXPECT_EQ(store.getStartRow(), 7);
    // The end row is exclusive and wraps too: 7 + 4 = 11, which is row 1 of 10.
    EXPECT_EQ(store.getEndRow(), 1);
    // Row 0 is the fourth row of the band, after 7, 8 and 9, hence three full rows of 2 cells come
    // before it.
    EXPECT_EQ(store.windowIndex(0, 1), 3 * 2 + 1);
    EXPECT_EQ(store.windowIndex(7, 0), 0);
    const int start = store.getStartRow();
    EXPECT_TRUE(store.ensureInWindow(0, 0));
    EXPECT_EQ(store.getStartRow(), start) << "row 0 lies inside: no move";
    EXPECT_TRUE(store.ensureInWindow(1, 0));
    EXPECT_NE(store.getStartRow(), start) << "row 1 does not";
}

TEST(TempTileStore, FullHeightWindowNeverMovesAndFilesLieInThePrivateFolder)
{
    // The store clears its planes' pointers when it ends: they must outlive it.
    float* p = nullptr;
    float* q = nullptr;
    TempTileStore first, second;
    for (TempTileStore* s : {&first, &second}) {
        s->setImageSize(4, 6);
        s->setWindowSize(4, 6);
    }
    ASSERT_EQ(first.addFloatPlane(&p), 0);
    ASSERT_EQ(second.addFloatPlane(&q), 0);
    EXPECT_NE(first.getFileId(), second.getFileId());
    const std::string name = first.planeFileName("-F", 0);
    // Searching backwards from position 0 can match only there, so this tests that the name starts
    // with the folder.
    EXPECT_EQ(name.rfind(processorTempFolder(), 0), 0u);
    EXPECT_EQ(name.substr(processorTempFolder().size()), std::to_string(first.getFileId()) + "-F0.tmp");
    EXPECT_TRUE(fileExists(name));
    for (int row = 0; row < 6; ++row) {
        EXPECT_TRUE(first.ensureInWindow(row, 3));
        EXPECT_EQ(first.getStartRow(), 0);
    }
    EXPECT_EQ(first.windowIndex(5, 3), 5 * 4 + 3);

    EXPECT_FALSE(first.setDiskMode(true)) << "already on";
    EXPECT_TRUE(first.setDiskMode(false));
    first.deleteFiles();
    // Deleting the files resets the registered pointer of this store alone; the second store keeps
    // its plane.
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(fileExists(name));
    EXPECT_NE(q, nullptr);
}

TEST(TempTileStore, PlanesNeedAnAddressAndSizes)
{
    float* p = nullptr;
    TempTileStore store;
    EXPECT_EQ(store.addFloatPlane(nullptr), -1);
    EXPECT_EQ(store.addFloatPlane(&p), -1) << "no sizes yet";
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(store.allocateWindow(&p), -1);
    store.setImageSize(3, 3);
    store.setWindowSize(3, 1);
    // Success is 1 here, whereas adding a plane answers its number, from 0.
    EXPECT_EQ(store.allocateWindow(&p), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[2], 0.0f);
    // This buffer was never registered as a plane, so the test frees it itself.
    std::free(p);
}

}  // namespace
