#include "kernel/SmallBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <utility>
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

// Entity blocks over many slabs, made and ended in a random order: a block
// is marked exactly while it is in use, an address inside a block or in
// another allocator's memory is never marked, and the list of marked blocks
// holds each live one once.
TEST(SmallBlocks, EntityBlocksAreMarkedExactlyWhileInUse)
{
    if (!kernel_blocks::pooled)
        GTEST_SKIP() << "blocks come from the heap in this build";
    constexpr std::size_t g = kernel_blocks::grain;
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> sizeOf(1, kernel_blocks::largest);
    std::map<void*, std::size_t> live;
    for (int step = 0; step < 30000; ++step) {
        if (!live.empty() && random() % 3 == 0) {
            auto it = live.begin();
            std::advance(it, static_cast<long>(random() % live.size()));
            ASSERT_TRUE(kernel_blocks::unmark_entity(it->first));
            kernel_blocks::release_entity(it->first, it->second);
            ASSERT_FALSE(kernel_blocks::entity_marked(it->first));
            live.erase(it);
            continue;
        }
        const std::size_t size = sizeOf(random);
        void* block = kernel_blocks::allocate_entity(size);
        ASSERT_FALSE(kernel_blocks::entity_marked(block)) << "a fresh block is marked";
        ASSERT_TRUE(kernel_blocks::mark_entity(block));
        live.emplace(block, size);
    }
    for (const auto& [block, size] : live) {
        ASSERT_TRUE(kernel_blocks::entity_marked(block));
        if (size > g) {
            ASSERT_FALSE(kernel_blocks::entity_marked(static_cast<char*>(block) + g));
        }
    }
    std::set<void*> listed;
    for (void* block : kernel_blocks::marked_entities())
        ASSERT_TRUE(listed.insert(block).second) << "a block listed twice";
    for (const auto& entry : live)
        EXPECT_EQ(listed.count(entry.first), 1u);

    // Neither the other blocks nor a large entity's memory are the slabs'.
    void* other = kernel_blocks::allocate(2 * g);
    void* large = kernel_blocks::allocate_entity(kernel_blocks::largest + 1);
    int onStack = 0;
    EXPECT_FALSE(kernel_blocks::mark_entity(other));
    EXPECT_FALSE(kernel_blocks::mark_entity(large));
    EXPECT_FALSE(kernel_blocks::mark_entity(&onStack));
    EXPECT_FALSE(kernel_blocks::entity_marked(nullptr));
    kernel_blocks::release(other, 2 * g);
    kernel_blocks::release_entity(large, kernel_blocks::largest + 1);
    for (const auto& [block, size] : live) {
        kernel_blocks::unmark_entity(block);
        kernel_blocks::release_entity(block, size);
    }
}

// Entity blocks over far more slabs than a thread keeps note of, read back
// in another order and from another thread: a block is found marked however
// long since its slab was last met, and the ordinary blocks made between
// them never are.
TEST(SmallBlocks, EntityMarksHoldOverManySlabsAndOnEveryThread)
{
    if (!kernel_blocks::pooled)
        GTEST_SKIP() << "blocks come from the heap in this build";
    constexpr std::size_t size = kernel_blocks::largest;
    // Some 150 slabs of entities, with ordinary blocks made in between.
    constexpr std::size_t count = 80000;
    std::vector<void*> entities, others;
    entities.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        void* block = kernel_blocks::allocate_entity(size);
        ASSERT_TRUE(kernel_blocks::mark_entity(block));
        entities.push_back(block);
        if (i % 64 == 0)
            others.push_back(kernel_blocks::allocate(size));
    }
    auto check = [&entities, &others](std::size_t stride) {
        std::size_t unmarked = 0;
        for (std::size_t k = 0, i = 0; k < entities.size(); ++k, i = (i + stride) % entities.size())
            unmarked += !kernel_blocks::entity_marked(entities[i]);
        std::size_t marked = 0;
        for (void* block : others)
            marked += kernel_blocks::entity_marked(block);
        return std::make_pair(unmarked, marked);
    };
    // Strides prime to the count: every block once, slabs met out of order.
    for (std::size_t stride : {std::size_t(1), std::size_t(7919), std::size_t(count - 1)}) {
        EXPECT_EQ(check(stride), std::make_pair(std::size_t(0), std::size_t(0))) << "stride " << stride;
        std::pair<std::size_t, std::size_t> elsewhere;
        std::thread([&] { elsewhere = check(stride); }).join();
        EXPECT_EQ(elsewhere, std::make_pair(std::size_t(0), std::size_t(0))) << "other thread, stride " << stride;
    }
    for (void* block : entities) {
        ASSERT_TRUE(kernel_blocks::unmark_entity(block));
        ASSERT_FALSE(kernel_blocks::entity_marked(block));
        kernel_blocks::release_entity(block, size);
    }
    for (void* block : others)
        kernel_blocks::release(block, size);
}

// Large tables of mixed sizes made and ended in a random order, the ended
// ones kept and handed out again: every table holds its whole size, and a
// live table's bytes are never another's.
TEST(SmallBlocks, LargeTablesNeverShareBytes)
{
    constexpr std::size_t mb = std::size_t(1) << 20;
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> sizeOf(mb, 24 * mb);
    std::map<unsigned char*, Live> live;
    // One byte in each page is written and checked, the first and the last.
    auto fill = [](unsigned char* table, const Live& l) {
        for (std::size_t i = 0; i < l.size; i += 4096)
            table[i] = l.fill;
        table[l.size - 1] = l.fill;
    };
    auto kept = [](const unsigned char* table, const Live& l) {
        for (std::size_t i = 0; i < l.size; i += 4096)
            if (table[i] != l.fill)
                return false;
        return table[l.size - 1] == l.fill;
    };
    for (int step = 0; step < 200; ++step) {
        if (!live.empty() && (live.size() > 6 || random() % 2 == 0)) {
            auto it = live.begin();
            std::advance(it, static_cast<long>(random() % live.size()));
            ASSERT_TRUE(kept(it->first, it->second)) << "a table's bytes were written for another";
            kernel_blocks::release_table(it->first, it->second.size);
            live.erase(it);
            continue;
        }
        const Live l{sizeOf(random), static_cast<unsigned char>(step)};
        auto* table = static_cast<unsigned char*>(kernel_blocks::allocate_table(l.size));
        fill(table, l);
        live.emplace(table, l);
    }
    for (const auto& [table, l] : live) {
        EXPECT_TRUE(kept(table, l));
        kernel_blocks::release_table(table, l.size);
    }
}

}  // namespace
