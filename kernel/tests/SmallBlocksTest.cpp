#include "kernel/SmallBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace {

struct Live {
    std::size_t size;
    unsigned char fill;
};

// The bytes of a block are all its own: none is written for another.
bool intact(const unsigned char* block, const Live& live)
{
    for (std::size_t i = 0; i < live.size; ++i)
        if (block[i] != live.fill)
            return false;
    return true;
}

// Blocks of every size, below and above the slabs' largest, made and ended
// in a random order: each block is aligned, holds its whole size, overlaps
// no other live block, and keeps what was written to it until it ends.
TEST(SmallBlocks, BlocksOfMixedSizesNeverShareBytes)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> sizeOf(1, kernel_blocks::largest + 100);
    std::map<unsigned char*, Live> live;
    unsigned char fill = 0;
    const auto endOne = [&](std::map<unsigned char*, Live>::iterator it) {
        ASSERT_TRUE(intact(it->first, it->second)) << "block of " << it->second.size << " bytes";
        kernel_blocks::release(it->first, it->second.size);
        live.erase(it);
    };
    for (int step = 0; step < 40000; ++step) {
        if (!live.empty() && random() % 5 < 2) {
            auto it = live.begin();
            std::advance(it, static_cast<long>(random() % live.size()));
            endOne(it);
            continue;
        }
        const std::size_t size = sizeOf(random);
        auto* block = static_cast<unsigned char*>(kernel_blocks::allocate(size));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % kernel_blocks::grain, 0u);
        auto after = live.lower_bound(block);
        if (after != live.end()) {
            ASSERT_LE(block + size, after->first) << size << " bytes run into a live block";
        }
        if (after != live.begin()) {
            auto before = std::prev(after);
            ASSERT_LE(before->first + before->second.size, block) << "a live block runs into " << size << " bytes";
        }
        ++fill;
        std::memset(block, fill, size);
        live.emplace(block, Live{size, fill});
    }
    while (!live.empty())
        endOne(live.begin());
}

// An ended block is made again for a size of its class, and only for one.
TEST(SmallBlocks, AnEndedBlockServesItsOwnSizeClass)
{
    if (!kernel_blocks::pooled)
        GTEST_SKIP() << "blocks come from the heap in this build";
    constexpr std::size_t g = kernel_blocks::grain;
    void* first = kernel_blocks::allocate(2 * g + 8);
    kernel_blocks::release(first, 2 * g + 8);
    void* wider = kernel_blocks::allocate(3 * g + 1);
    EXPECT_NE(wider, first);
    void* same = kernel_blocks::allocate(3 * g);
    EXPECT_EQ(same, first);
    kernel_blocks::release(same, 3 * g);
    kernel_blocks::release(wider, 3 * g + 1);
}

}  // namespace
