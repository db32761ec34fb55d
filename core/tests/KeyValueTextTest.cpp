/*
 * Runs splitKeyValuePairs over a table of texts, checking the returned flag and the whole output
 * map for accepted and refused input.
 */
#include "KeyValueText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

TEST(KeyValueText, SplitKeyValuePairs)
{
    using Map = std::map<std::string, std::string>;
    struct Case {
        const char* text;
        bool ok;
        Map expected;
    };
    const std::vector<Case> cases = {
        {"SPEC+A1-SIZE+100", true, {{"SPEC", "A1"}, {"SIZE", "100"}}},
        {"a+1-b", false, {}},
        {"a\\-b+1", true, {{"a-b", "1"}}},
        {"k+1-k+2", true, {{"k", "1"}}},
        {"", false, {}},
        {"D+\\-12.5", true, {{"D", "-12.5"}}},
        {"A+", true, {{"A", ""}}},
    };
    for (const Case& c : cases) {
        // Starting with a leftover entry shows that old contents vanish, even when the call
        // returns false.
        Map pairs = {{"stale", "entry"}};
        EXPECT_EQ(c.ok, splitKeyValuePairs(c.text, pairs)) << c.text;
        EXPECT_EQ(c.expected, pairs) << c.text;
    }
}
