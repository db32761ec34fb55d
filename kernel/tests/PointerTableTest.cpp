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

}  // namespace
