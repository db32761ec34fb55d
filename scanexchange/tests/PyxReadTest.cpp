/*
 * Checks the free helpers around the readers, case by case from tables: the identity test for
 * transforms, numbered file names, and the collecting of extensions.
 */
#include "PyxRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ReaderFileNames, IdentityTestAllowsAMeanDeviationOfOneHundredth)
{
    struct Case {
        int element;
        double value;
        bool identity;
    };
    // Deviations are averaged over 16 elements: 0.16 / 16 is 0.01 and still passes, 0.17 / 16 is
    // about 0.0106 and does not. NaN counts as identity.
    const Case cases[] = {
        {3, 0.16, true},  // mean deviation exactly 0.01
        {3, 0.17, false},
        {0, 1.16, true},  // diagonal deviations count alike
        {5, 0.83, false},
        {7, std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const Case& c : cases) {
        double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        m[c.element] = c.value;
        EXPECT_EQ(isIdentityTransform(m), c.identity) << c.element << " " << c.value;
        EXPECT_EQ(PyxRead::isIdentityTransform(m), c.identity);
    }
    EXPECT_TRUE(isIdentityTransform(nullptr));
}

TEST(ReaderFileNames, IndexedNamesCarryThreeDigitsBeforeTheExtension)
{
    struct Case {
        const char* path;
        int index;
        const char* name;
    };
    // Only the last dot separates the extension. An index beyond three digits leaves the path
    // unchanged.
    const Case cases[] = {
        {"C:\\scans\\site.xyz", 1, "C:\\scans\\site.001.xyz"},
        {"C:\\scans\\site.xyz", 42, "C:\\scans\\site.042.xyz"},
        {"C:\\scans\\site.xyz", 999, "C:\\scans\\site.999.xyz"},
        {"C:\\scans\\site.xyz", 1000, "C:\\scans\\site.xyz"},
        {"site", 7, "site.007"},
        {"C:\\scans\\a.b.xyz", 3, "C:\\scans\\a.b.003.xyz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexedFileName(c.path, c.index), c.name) << c.path << " " << c.index;
}

TEST(ReaderFileNames, ExtensionsAreLowerCaseOncePerEntryOrOncePerText)
{
    const std::vector<std::string> entries = {"D:\\s\\A.PTX", "b.ptx", "c.fls", "noextension"};
    // With true there is one result per entry, repeats included; with false a repeat is dropped
    // and the order of first appearance stays.
    EXPECT_EQ(collectExtensions(entries, true),
              (std::vector<std::string>{"ptx", "ptx", "fls", ""}));
    EXPECT_EQ(collectExtensions(entries, false), (std::vector<std::string>{"ptx", "fls", ""}));
}
