// The surface stage's sorted map beside std::map, fed the same entries.
#include "mesh/SortedMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using Sorted = SortedMap<int, int>;
using Tree = std::map<int, int>;

// Compares the maps in two ways: a walk in step checks order and values, then a lookup of each
// tree key goes through contains, count and at. A failed ASSERT leaves only this function, so the
// calling test runs on.
void expectSame(const Sorted& sorted, const Tree& tree, const char* name)
{
    // The walk steps t once per sorted entry with no test against tree.end(), so unequal sizes
    // must stop it here or t could be read past the end.
    ASSERT_EQ(sorted.size(), tree.size()) << name;
    auto t = tree.begin();
    for (const auto& [key, value] : sorted) {
        EXPECT_EQ(key, t->first) << name;
        EXPECT_EQ(value, t->second) << name;
        ++t;
    }
    for (const auto& [key, value] : tree) {
        ASSERT_TRUE(sorted.contains(key)) << name << " " << key;
        EXPECT_EQ(sorted.count(key), 1u) << name << " " << key;
        EXPECT_EQ(sorted.at(key), value) << name << " " << key;
    }
}

}  // namespace

TEST(SortedMap, EntersAndFindsAsAStdMapDoes)
{
    struct Case {
        const char* name;
        std::vector<int> keys;
    };
    std::vector<int> shuffled(300);
    // As 7 and 113 share no factor, the keys run through all 113 values from -40 to 72 before
    // repeating: i = 0 and i = 113 both give -40, and i = 17 gives 119 % 113 - 40 = -34.
    for (int i = 0; i < 300; ++i)
        shuffled[static_cast<std::size_t>(i)] = (i * 7) % 113 - 40;
    const Case cases[] = {
        {"ascending", {1, 2, 5, 9, 40}},
        {"descending", {40, 9, 5, 2, 1}},
        {"repeats", {3, 3, 1, 3, 1, 2}},
        {"shuffled with repeats", shuffled},
        {"one", {0}},
    };
    for (const Case& c : cases) {
        Sorted sorted;
        Tree tree;
        // Counts every attempt, taken or not, so a repeated key offers a different value and an
        // overwrite would show. For 3, 3, 1, 3, 1, 2 the maps must end with 0 at key 3, 2 at key 1
        // and 5 at key 2.
        int n = 0;
        for (int key : c.keys) {
            // Entering a key held already keeps its value, as std::map does.
            const auto [at, entered] = sorted.try_emplace(key, n);
            const auto [expected, treeEntered] = tree.try_emplace(key, n);
            EXPECT_EQ(entered, treeEntered) << c.name << " " << key;
            EXPECT_EQ(at->second, expected->second) << c.name << " " << key;
            ++n;
        }
        expectSame(sorted, tree, c.name);
        // The cases' keys span -40 to 72, so these miss on both sides, -41 by just one.
        for (int key : {-1000, -41, 114, 1000}) {
            EXPECT_EQ(sorted.find(key), sorted.end()) << c.name << " " << key;
            EXPECT_EQ(sorted.count(key), 0u) << c.name << " " << key;
        }
        EXPECT_THROW(static_cast<void>(sorted.at(-1000)), std::out_of_range) << c.name;
    }
}

TEST(SortedMap, SubscriptEntersAZeroAndAssignsThroughIt)
{
    Sorted sorted;
    sorted[5] = 50;
    // Merely reading through the subscript enters key 3 with 0, in front of 5; the next line then
    // adds 7 to that entry.
    EXPECT_EQ(sorted[3], 0);
    sorted[3] += 7;
    sorted.emplace(5, 99);
    sorted.emplace_hint(sorted.end(), 8, 80);
    Tree tree{{3, 7}, {5, 50}, {8, 80}};
    expectSame(sorted, tree, "subscript");
}

TEST(SortedMap, InsertOrAssignReplacesAHeldValueAndEntersANewKeyInOrder)
{
    struct Case {
        int key, value;
        bool entered;
    };
    // The calls leave 2 with 4, 5 with 3, 7 with 6 and 9 with 5: the third and fifth replace a
    // value, the fourth enters in front and the last between 5 and 9.
    const Case cases[] = {{5, 1, true}, {9, 2, true}, {5, 3, false}, {2, 4, true}, {9, 5, false}, {7, 6, true}};
    Sorted sorted;
    Tree tree;
    for (const Case& c : cases) {
        const auto [at, entered] = sorted.insert_or_assign(c.key, c.value);
        tree.insert_or_assign(c.key, c.value);
        EXPECT_EQ(entered, c.entered) << c.key;
        EXPECT_EQ(at->first, c.key);
        EXPECT_EQ(at->second, c.value);
    }
    expectSame(sorted, tree, "insert or assign");
    // The end is the right hint for 12 but a wrong one for 2, which is held at the front; there 8
    // must still replace 4.
    EXPECT_EQ(sorted.insert_or_assign(sorted.end(), 12, 7)->second, 7);
    EXPECT_EQ(sorted.insert_or_assign(sorted.end(), 2, 8)->second, 8);
    tree.insert_or_assign(12, 7);
    tree.insert_or_assign(2, 8);
    expectSame(sorted, tree, "hinted");
}

TEST(SortedMap, NewEntriesMergeAmongTheHeldOnes)
{
    std::mt19937 random(9);
    std::uniform_int_distribution<int> pick(0, 5000);
    Sorted sorted;
    Tree tree;
    for (int i = 0; i < 400; ++i) {
        const int key = pick(random);
        sorted.try_emplace(key, i);
        tree.try_emplace(key, i);
    }
    std::vector<Sorted::value_type> more;
    // Only keys the tree lacks are gathered, ascending and without repeats. They run from -3 to
    // 5090 while held keys lie in 0 to 5000, so some land before the first held entry and some
    // after the last.
    for (int key = -3; key < 5100; key += 11)
        if (!tree.count(key)) {
            more.emplace_back(key, -key);
            tree.emplace(key, -key);
        }
    sorted.mergeNew(std::move(more));
    expectSame(sorted, tree, "merged");
    // Entering after the merge still keeps the order.
    sorted.try_emplace(2, 1);
    tree.try_emplace(2, 1);
    sorted.mergeNew({});
    expectSame(sorted, tree, "after");
}

TEST(SortedMap, NewEntriesMergedIntoAnEmptyMapAreFoundAndKeepTheOrder)
{
    Sorted sorted;
    Tree tree;
    std::vector<Sorted::value_type> more;
    for (int key = -30; key < 300; key += 7) {
        more.emplace_back(key, 2 * key);
        tree.emplace(key, 2 * key);
    }
    sorted.mergeNew(std::move(more));
    expectSame(sorted, tree, "merged");
    EXPECT_EQ(sorted.find(-29), sorted.end());
    sorted.try_emplace(-29, 5);
    tree.try_emplace(-29, 5);
    sorted.try_emplace(1000, 6);
    tree.try_emplace(1000, 6);
    expectSame(sorted, tree, "after");
}

TEST(SortedMap, ManyEntriesMergedOnThreadsAreFoundAsAfterAMergeOnOne)
{
    // Enough entries for the keys to be listed in many blocks, into an
    // empty map and into one holding some already.
    struct Case {
        int threads;
        int held;
    };
    for (const Case c : {Case{1, 0}, Case{4, 0}, Case{1, 3000}, Case{4, 3000}}) {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> pick(0, 400000);
        Sorted sorted;
        Tree tree;
        for (int i = 0; i < c.held; ++i) {
            // Doubling makes held keys even while the new ones below are odd, so no new key is
            // held already.
            const int key = 2 * pick(random);
            sorted.try_emplace(key, i);
            tree.try_emplace(key, i);
        }
        std::vector<Sorted::value_type> more;
        for (int key = 1; key < 200000; key += 2) {
            more.emplace_back(key, key / 2);
            tree.emplace(key, key / 2);
        }
        sorted.mergeNew(std::move(more), c.threads);
        expectSame(sorted, tree, c.threads == 1 ? "one thread" : "four threads");
    }
}

TEST(SortedMap, EntriesMergedOnThreadsAmongManyHeldOnesLandWhereOneMergeLeavesThem)
{
    // A map large enough to merge in many pieces, and new keys all below
    // its keys, all above, a few among them, as many again among them.
    struct Case {
        const char* name;
        int first, step, count;
    };
    // No new key repeats a held one: held keys are even, 0 to 299998; the first two cases lie
    // outside that range and the last two are odd. The last runs to 399997, so 75000 of its keys
    // fall below the highest held one and 25000 above it.
    const Case cases[] = {
        {"all below", -90000, 3, 20000},
        {"all above", 300001, 5, 20000},
        {"a few among", 7, 40002, 7},
        {"as many among", 1, 4, 100000},
    };
    for (const Case& c : cases) {
        Sorted sorted;
        Tree tree;
        std::vector<Sorted::value_type> held;
        for (int key = 0; key < 300000; key += 2) {
            held.emplace_back(key, key);
            tree.emplace(key, key);
        }
        sorted.mergeNew(std::move(held), 4);
        std::vector<Sorted::value_type> more;
        for (int i = 0, key = c.first; i < c.count; ++i, key += c.step) {
            more.emplace_back(key, -key);
            tree.emplace(key, -key);
        }
        sorted.mergeNew(std::move(more), 4);
        expectSame(sorted, tree, c.name);
    }
}

TEST(SortedMap, SearchesFromAnyPlaceFindWhatASearchOfTheWholeArrayFinds)
{
    // Keys with gaps and runs, every key around them asked for from every
    // place, past the end too.
    const std::vector<int> keys = {-7, -3, 0, 1, 2, 5, 9, 10, 11, 12, 20, 31, 32, 40, 41, 42, 43, 60};
    for (std::size_t from = 0; from <= keys.size() + 2; ++from)
        for (int key = -9; key <= 62; ++key) {
            // The starting place must not change the answer: key 3 gives 5 even from 20, so the
            // search has to be able to go back.
            const auto expected = static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
            EXPECT_EQ(lowerBoundFrom(keys, from, key), expected) << from << " " << key;
        }
    EXPECT_EQ(lowerBoundFrom(std::vector<int>{}, 3, 1), 0u);
    Sorted sorted;
    for (int key : keys)
        sorted.try_emplace(key, 2 * key);
    std::size_t from = 0;
    // The variable from is carried from one search to the next and is set to the lower bound even
    // on a miss: 11 gives 8, 10 steps back to 7, 61 gives 18, the end, and -9 returns to 0.
    for (int key : {-3, 5, 11, 10, 60, 61, -9, 40}) {
        const auto found = sorted.findFrom(from, key);
        EXPECT_EQ(found, sorted.find(key)) << key;
        EXPECT_EQ(from, static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin())) << key;
    }
}
