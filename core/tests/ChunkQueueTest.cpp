/*
 * Checks a first-in, first-out queue that stores its items in blocks, once through raw pointers
 * with an item size given at construction and once through the typed wrapper. Popping an empty
 * queue returns false, and a block is released as soon as its last item is taken.
 */
#include "core/ChunkQueue.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Cell {
    std::int32_t index;
    double value;
};

TEST(ChunkQueue, KeepsOrderAcrossBlocksAndFreesThemAsTheyEmpty)
{
    ChunkQueue queue(sizeof(Cell));
    EXPECT_TRUE(queue.isEmpty());
    Cell out{};
    EXPECT_FALSE(queue.pop(&out));
    for (int i = 0; i < 250; ++i) {
        const Cell c{i, i * 0.5};
        queue.push(&c);
    }
    EXPECT_EQ(queue.size(), 250u);
    EXPECT_EQ(queue.blockCount(), 3);
    for (int i = 0; i < 250; ++i) {
        ASSERT_TRUE(queue.pop(&out));
        EXPECT_EQ(out.index, i);
        EXPECT_EQ(out.value, i * 0.5);
        // The counts fit blocks of 100 items: 250 pushes fill two and half a third, and the
        // hundredth pop empties the first.
        if (i == 99) {
            EXPECT_EQ(queue.blockCount(), 2);
        }
        if (i == 199) {
            EXPECT_EQ(queue.blockCount(), 1);
        }
    }
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.blockCount(), 0);
    EXPECT_FALSE(queue.pop(&out));
}

TEST(ChunkQueue, InterleavedPushAndPopStayFirstInFirstOut)
{
    TypedChunkQueue<std::int32_t> queue;
    std::int32_t next = 0, expected = 0, v = 0;
    for (int round = 0; round < 50; ++round) {
        for (int k = 0; k < 7; ++k)
            queue.push(next++);
        for (int k = 0; k < 5; ++k) {
            ASSERT_TRUE(queue.pop(v));
            EXPECT_EQ(v, expected++);
        }
    }
    // Each round leaves two items behind, so 350 pushes and 250 pops leave 100.
    EXPECT_EQ(queue.size(), static_cast<std::size_t>(next - expected));
    while (queue.pop(v))
        EXPECT_EQ(v, expected++);
    EXPECT_EQ(expected, next);
    // An emptied queue takes items again.
    queue.push(42);
    ASSERT_TRUE(queue.pop(v));
    EXPECT_EQ(v, 42);
}

}  // namespace
