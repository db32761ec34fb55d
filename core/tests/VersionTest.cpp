/*
 * Checks that the version string is its four numbers joined by dots, and pins it to a literal that
 * must change with every new version.
 */
#include <Version.h>

#include <gtest/gtest.h>

#include <string>

TEST(Version, StringMatchesComponents)
{
    const std::string expected = std::to_string(version::major) + "." +
                                 std::to_string(version::minor) + "." +
                                 std::to_string(version::patch) + "." +
                                 std::to_string(version::tweak);
    EXPECT_EQ(expected, version::string);
    EXPECT_EQ(std::string("3.96.0.4"), version::string);
}
