// The sort that splits over the shared workers, beside a plain sort.
#include "mesh/MeshThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

TEST(MeshThreads, SortingOnThreadsGivesThePlainSort)
{
    // The counts are built from the block size, to land on a block's end, just past it and on
    // uneven numbers of blocks.
    constexpr int block = parallelblocks::blockSize;
    struct Case {
        const char* name;
        int count;
        int distinct;  // values drawn from this many
    };
    const Case cases[] = {
        {"empty", 0, 1},
        {"one", 1, 1},
        {"one block", block, 1 << 30},
        {"a block and one", block + 1, 1 << 30},
        {"uneven blocks", 5 * block + 7, 1 << 30},
        {"many repeats", 9 * block + 3, 50},
        {"past a power of two", 17 * block, 1 << 30},
    };
    for (const Case& c : cases)
        for (const int threads : {1, 2, 0}) {
            // Seeded by the count, so the three thread settings sort the same items.
            std::mt19937 random(static_cast<unsigned>(c.count));
            std::uniform_int_distribution<int> pick(0, c.distinct - 1);
            std::vector<std::pair<std::int64_t, int>> items(static_cast<std::size_t>(c.count));
            // The index as second member makes every pair different, so even 50 values spread over
            // 9 * block + 3 items have just one sorted order, and the comparison does not depend
            // on how ties are broken.
            for (int i = 0; i < c.count; ++i)
                items[static_cast<std::size_t>(i)] = {pick(random), i};
            std::vector<std::pair<std::int64_t, int>> expected = items;
            std::sort(expected.begin(), expected.end());
            sortOnThreads(items, threads);
            EXPECT_EQ(items, expected) << c.name << " " << threads;
        }
}
