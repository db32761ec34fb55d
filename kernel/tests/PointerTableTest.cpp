#include "kernel/PointerTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct Thing {
    char bytes[48];
};

// Keys packed as a heap packs small objects (many to a page, pages far
// apart, the table wrapping round), entered and erased at random: every
// key stays found with its value after every erase and regrowth, and no
// erased key is found again.
TEST(PointerTable, FollowsEntriesAndErasuresOfPackedKeys)
{
    struct Case {
        const char* what;
        std::size_t stride;  // bytes between keys
        std::size_t pages;
    };
    const Case cases[] = {
        {"one object per grain", 16, 64},
        {"entity-sized objects", 48, 256},
        {"one key per page", 4096, 2048},
        {"keys sharing a grain", 8, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t perPage = 4096 / c.stride == 0 ? 1 : 4096 / c.stride;
        std::vector<Thing> memory((c.pages * 4096 + 8192) / sizeof(Thing));
        const auto base = (reinterpret_cast<std::uintptr_t>(memory.data()) + 4095) & ~std::uintptr_t(4095);
        std::vector<const Thing*> keys;
        for (std::size_t p = 0; p < c.pages; ++p)
            for (std::size_t k = 0; k < perPage; ++k)
                keys.push_back(reinterpret_cast<const Thing*>(base + p * 4096 + k * c.stride));

        PointerTable<Thing, std::size_t> table;
        std::unordered_map<const Thing*, std::size_t> expected;
        std::mt19937 random(11);
        for (int step = 0; step < 60000; ++step) {
            const Thing* key = keys[random() % keys.size()];
            if (random() % 3 == 0) {
                table.erase(key);
                expected.erase(key);
                ASSERT_FALSE(table.contains(key));
            } else {
                table[key] = static_cast<std::size_t>(step);
                expected[key] = static_cast<std::size_t>(step);
            }
            if (step % 4096 == 0 || step == 59999) {
                ASSERT_EQ(table.size(), expected.size());
                for (const Thing* k : keys) {
                    const std::size_t* found = table.find(k);
                    auto e = expected.find(k);
                    ASSERT_EQ(found != nullptr, e != expected.end()) << "at step " << step;
                    if (found != nullptr) {
                        ASSERT_EQ(*found, e->second);
                    }
                }
            }
        }
    }
}

// A table filled to just below its regrowth, with keys that arrive in the
// order another table walks them (as a free list refilled from a table's
// walk hands them out again) or packed as a slab packs them: runs of
// neighbouring slots then grow long and wrap past the table's end. Runs of
// neighbours in the walk are erased and entered again, in the other order,
// and every key keeps its own value throughout.
TEST(PointerTable, StaysExactNearlyFullThroughEraseAndReinsertChains)
{
    struct Case {
        const char* what;
        std::size_t stride;  // bytes between keys
        bool walkOrder;      // keys entered in another table's walk order
    };
    const Case cases[] = {
        {"slab-packed entities", 48, false},
        {"slab-packed entities in walk order", 48, true},
        {"one key per grain in walk order", 16, true},
        {"one key per page", 4096, false},
    };
    constexpr std::size_t slots = 1 << 14;
    constexpr std::size_t count = slots / 4 * 3;  // the most that fits without regrowth
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Thing> memory((count * c.stride + 8192) / sizeof(Thing));
        const auto base = (reinterpret_cast<std::uintptr_t>(memory.data()) + 4095) & ~std::uintptr_t(4095);
        std::vector<const Thing*> keys;
        for (std::size_t k = 0; k < count; ++k)
            keys.push_back(reinterpret_cast<const Thing*>(base + k * c.stride));
        if (c.walkOrder) {
            PointerTable<Thing, PointerTableSet> first;
            for (const Thing* k : keys)
                first.add(k);
            keys.clear();
            first.forEach([&keys](const Thing* k, PointerTableSet) { keys.push_back(k); });
        }

        PointerTable<Thing, std::size_t> table;
        table.reserve(count);
        for (std::size_t i = 0; i < keys.size(); ++i)
            ASSERT_TRUE(table.insert(keys[i], i));
        ASSERT_EQ(table.size(), count);
        std::unordered_map<const Thing*, std::size_t> expected;
        for (std::size_t i = 0; i < keys.size(); ++i)
            expected[keys[i]] = i;

        auto checkAll = [&](std::size_t round) {
            ASSERT_EQ(table.size(), expected.size()) << "round " << round;
            for (const Thing* k : keys) {
                const std::size_t* found = table.find(k);
                auto e = expected.find(k);
                ASSERT_EQ(found != nullptr, e != expected.end()) << "round " << round;
                if (found != nullptr) {
                    ASSERT_EQ(*found, e->second) << "round " << round;
                }
            }
        };
        std::mt19937 random(7);
        for (std::size_t round = 0; round < 40; ++round) {
            // The keys in the order of the full table's slots: erasing a
            // stretch of them empties neighbouring slots in the middle of runs.
            std::vector<const Thing*> walk;
            table.forEach([&walk](const Thing* k, std::size_t) { walk.push_back(k); });
            ASSERT_EQ(walk.size(), count);
            // A stretch of the walk: the last slots' (whose runs go on past
            // the end into the first slots), one across the end, or any.
            const std::size_t length = 1 + random() % 300;
            const std::size_t start = round % 4 == 0   ? walk.size() - length
                                      : round % 4 == 1 ? walk.size() - length / 2
                                                       : random() % walk.size();
            std::vector<const Thing*> stretch;
            for (std::size_t i = 0; i < length; ++i)
                stretch.push_back(walk[(start + i) % walk.size()]);
            for (const Thing* k : stretch) {
                table.erase(k);
                expected.erase(k);
            }
            checkAll(round);
            for (std::size_t i = stretch.size(); i-- > 0;) {
                const std::size_t value = round * 1000 + i;
                ASSERT_TRUE(table.insert(stretch[i], value));
                expected[stretch[i]] = value;
            }
            checkAll(round);
        }
    }
}

// A set takes no room beside its keys and keeps them as the table does.
TEST(PointerTable, ASetHoldsItsKeysOnly)
{
    static_assert(sizeof(PointerTable<Thing, PointerTableSet>) <= sizeof(PointerTable<Thing, std::size_t>));
    std::vector<Thing> things(1000);
    PointerTable<Thing, PointerTableSet> set;
    for (const Thing& t : things)
        EXPECT_TRUE(set.add(&t));
    EXPECT_FALSE(set.add(&things[3]));
    for (std::size_t i = 0; i < things.size(); i += 2)
        set.erase(&things[i]);
    EXPECT_EQ(set.size(), things.size() / 2);
    for (std::size_t i = 0; i < things.size(); ++i)
        EXPECT_EQ(set.contains(&things[i]), i % 2 == 1) << i;
    std::size_t seen = 0;
    set.forEach([&](const Thing*, PointerTableSet) { ++seen; });
    EXPECT_EQ(seen, things.size() / 2);
}

// Flags packed beside their addresses: keys from packed objects, and keys
// too wide to share a word with the flags, marked and erased at random
// through regrowths, keep exactly the flags marked since their entry.
TEST(PointerFlagTable, KeepsEachKeysFlagsThroughMarksErasuresAndRegrowth)
{
    struct Case {
        const char* what;
        std::size_t stride;  // bytes between keys
        bool wide;           // keys with bits above the packed address
    };
    const Case cases[] = {
        {"one object per grain", 16, false},
        {"entity-sized objects", 48, false},
        {"one key per page", 4096, false},
        {"keys sharing a grain", 8, false},
        {"wide keys among packed ones", 48, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr std::size_t count = 5000;
        std::vector<const Thing*> keys;
        const std::uintptr_t base = std::uintptr_t(1) << 40;
        for (std::size_t k = 0; k < count; ++k) {
            std::uintptr_t address = base + k * c.stride;
            if (c.wide && k % 3 == 0)
                address |= std::uintptr_t(0xa5) << PointerFlagTable<Thing>::addressBits;
            keys.push_back(reinterpret_cast<const Thing*>(address));
        }
        PointerFlagTable<Thing> table;
        std::unordered_map<const Thing*, unsigned> expected;
        std::mt19937 random(5);
        for (int step = 0; step < 40000; ++step) {
            const Thing* key = keys[random() % keys.size()];
            if (random() % 4 == 0) {
                table.erase(key);
                expected.erase(key);
                ASSERT_FALSE(table.contains(key));
                ASSERT_EQ(table.flags(key), 0u);
            } else {
                const unsigned flags = 1u << (random() % PointerFlagTable<Thing>::flagBits);
                table.prefetch(key);
                table.mark(key, flags);
                expected[key] |= flags;
            }
            if (step % 5000 == 0 || step == 39999) {
                ASSERT_EQ(table.size(), expected.size()) << "at step " << step;
                for (const Thing* k : keys) {
                    auto e = expected.find(k);
                    ASSERT_EQ(table.contains(k), e != expected.end()) << "at step " << step;
                    ASSERT_EQ(table.flags(k), e != expected.end() ? e->second : 0u) << "at step " << step;
                }
            }
        }
        table.clearKeepingRoom();
        EXPECT_TRUE(table.empty());
        for (const Thing* k : keys)
            ASSERT_FALSE(table.contains(k));
        table.reserve(count);
        const std::size_t room = table.slotCount();
        for (const Thing* k : keys)
            table.mark(k, 1);
        EXPECT_EQ(table.slotCount(), room);
        EXPECT_EQ(table.size(), count);
    }
}

}  // namespace
