/*
 * Checks that slots for functions can be listed by name, told filled from empty and called,
 * whether they sit together in a struct or stand alone. The struct under test is one static object
 * shared by the tests, so a test that fills a slot empties it again at its end. The single slots
 * are local objects instead, and one test shows that such a slot leaves the list when it is
 * destroyed.
 */
#include "Seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A registry of two slots, listed beside its definition as a library lists one.
struct TwoHooks {
    void (*first)() = nullptr;
    std::function<int(int)> second;
    SeamMembers members() const { return {SEAM_MEMBER(first), SEAM_MEMBER(second)}; }
};
// The static is built on the first call, so the listing below can reach it whatever the order of
// static initialization.
TwoHooks& twoHooks()
{
    static TwoHooks hooks;
    return hooks;
}
const SeamListing listedTwoHooks("seamTest.twoHooks", [] { return twoHooks().members(); });

// False means either that the name is missing or that it has the other state, so proving a name
// gone takes one call for each state.
bool listedAs(const std::string& name, bool isSet)
{
    const SeamMembers all = listedSeams();
    return std::any_of(all.begin(), all.end(),
                       [&](const SeamMember& member) { return member.name == name && member.isSet == isSet; });
}

bool holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

int twice(int value) { return 2 * value; }

}  // namespace

TEST(Seam, ARegistryListsEachSlotByItsRegistrysName)
{
    EXPECT_TRUE(listedAs("seamTest.twoHooks.first", false));
    EXPECT_TRUE(listedAs("seamTest.twoHooks.second", false));
    twoHooks().second = twice;
    EXPECT_TRUE(listedAs("seamTest.twoHooks.second", true));
    EXPECT_TRUE(holds(unfilledSeams({}), "seamTest.twoHooks.first"));
    EXPECT_FALSE(holds(unfilledSeams({}), "seamTest.twoHooks.second"));
    // The registry outlives the test, so a filled second would show up in later ones.
    twoHooks() = {};
}

TEST(Seam, ASingleSlotListsItselfWhileItLivesAndCallsWhatItHolds)
{
    {
        Seam<int (*)(int)> slot("seamTest.single");
        EXPECT_TRUE(listedAs("seamTest.single", false));
        EXPECT_TRUE(holds(unfilledSeams({}), "seamTest.single"));
        EXPECT_EQ(slot.set(twice), nullptr);
        EXPECT_TRUE(listedAs("seamTest.single", true));
        EXPECT_EQ(slot(21), 42);
    }
    EXPECT_FALSE(listedAs("seamTest.single", false));
    EXPECT_FALSE(listedAs("seamTest.single", true));
}

TEST(Seam, AnOptionalSeamIsNotUnfilled)
{
    // Declared optional with the seam, for every program.
    Seam<void (*)()> optional("seamTest.optional", "nothing calls it in a test");
    EXPECT_FALSE(holds(unfilledSeams({}), "seamTest.optional"));
    // Declared optional by one program.
    EXPECT_FALSE(holds(unfilledSeams({{"seamTest.twoHooks.first", "the test fills only the second"}}),
                       "seamTest.twoHooks.first"));
}

TEST(Seam, AProgramsOptionalListIsKeptTrue)
{
    twoHooks().second = twice;
    // One complaint comes back per bad entry, in the order given. The first entry passes: that
    // slot exists, is empty and has a reason.
    const std::vector<std::string> stale = staleOptionalSeams({{"seamTest.twoHooks.first", "a reason"},
                                                               {"seamTest.twoHooks.second", "a reason"},
                                                               {"seamTest.none", "a reason"},
                                                               {"seamTest.twoHooks.first", ""}});
    EXPECT_EQ(stale, (std::vector<std::string>{"seamTest.twoHooks.second is filled",
                                               "seamTest.none is no seam of this program",
                                               "seamTest.twoHooks.first gives no reason"}));
    twoHooks() = {};
}
