/*
 * Pins down the exact results of the path and text helpers, mostly through tables of inputs and
 * expected outputs that a loop runs through. Path functions from one string to another go through
 * expectAll; the other tables declare a local struct for their rows. Backslashes are doubled in
 * the literals, so "a\\b" is three characters long. The tests share no state. Empty, null and
 * malformed inputs have rows of their own, so a change at such an edge shows up as a failure here.
 */
#include "StringFunctions.h"

#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

struct PathCase {
    const char* path;
    const char* expected;
};

// Takes the name separately because a function pointer cannot print its own. EXPECT_EQ lets the
// remaining rows run after a failure. Paths become std::string, so a row must not hold a null
// pointer.
void expectAll(std::string (*function)(const std::string&), const char* name,
               std::initializer_list<PathCase> cases)
{
    for (const PathCase& c : cases) EXPECT_EQ(c.expected, function(c.path)) << name << "(" << c.path << ")";
}

}  // namespace

TEST(PathFunctions, SeparatorConstantsAreWhatThePathFunctionsSplitOn)
{
    // The separator is the one character that divides a path; the forward
    // slash divides nothing until it is turned into the separator.
    const std::string path = "c:" + pathSeparator + "dir" + pathSeparator + "file.txt";
    // The directory keeps its final separator, so directory plus file name gives the path back.
    EXPECT_EQ("c:" + pathSeparator + "dir" + pathSeparator, pathDirectory(path));
    EXPECT_EQ("file.txt", pathFileName(path));
    const std::string slashed = "c:" + forwardSlash + "dir" + forwardSlash + "file.txt";
    EXPECT_EQ("", pathDirectory(slashed));
    EXPECT_EQ(path, toBackslashes(slashed));
    EXPECT_EQ(1u, pathSeparator.size());
    EXPECT_EQ(1u, forwardSlash.size());
}

TEST(PathFunctions, DirectoryFileBaseAndExtension)
{
    expectAll(pathDirectory, "pathDirectory",
              {{"file.txt", ""}, {"c:\\dir\\file.txt", "c:\\dir\\"}, {"c:\\dir\\", "c:\\dir\\"}, {"c:/dir/file.txt", ""}, {"", ""}});
    expectAll(pathFileName, "pathFileName",
              {{"c:\\dir\\", ""}, {"c:\\dir\\file.txt", "file.txt"}, {"file.txt", "file.txt"}, {"c:/dir/file.txt", "c:/dir/file.txt"}});
    // Only the last dot of the file name counts: "archive.tar.gz" loses just ".gz", and the dot in
    // "d.x" is left alone.
    expectAll(pathBaseName, "pathBaseName",
              {{"c:\\d\\archive.tar.gz", "archive.tar"}, {"c:\\d\\readme", "readme"}, {"scan.wzc", "scan"}, {"c:\\d.x\\readme", "readme"}});
    // The result comes without its dot, so "scan." and a path with no dot both give an empty
    // string.
    expectAll(pathExtension, "pathExtension",
              {{"c:\\dir.x\\readme", "x\\readme"}, {"c:\\dir\\readme", ""}, {"c:\\d\\archive.tar.gz", "gz"}, {"scan.", ""}});
}

TEST(PathFunctions, ReplaceExtension)
{
    // The new extension brings its own dot, unlike the result of pathExtension. A name without an
    // extension gets it appended, even when a directory contains a dot.
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"c:\\d\\scan.wzs", ".wzc", "c:\\d\\scan.wzc"},
        {"c:\\d\\scan", ".wzc", "c:\\d\\scan.wzc"},
        {"c:\\d.x\\scan", ".wzc", "c:\\d.x\\scan.wzc"},
        {"model.sat", ".sae", "model.sae"},
        {"model", ".sat", "model.sat"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, replaceExtension(c.path, c.extension)) << c.path;
}

TEST(PathFunctions, SlashConversions)
{
    expectAll(toBackslashes, "toBackslashes", {{"c:/a/b.txt", "c:\\a\\b.txt"}, {"", ""}, {"a\\b", "a\\b"}});
    expectAll(toBackslashPath, "toBackslashPath", {{"c:/a/b.txt", "c:\\a\\b.txt"}});
    EXPECT_EQ("c:\\a\\b", backslashPath("c:/a/b"));
    EXPECT_EQ("", backslashPath(""));
    // This one takes a C string, and null reads as an empty path.
    EXPECT_EQ("", backslashPath(nullptr));
}

TEST(PathFunctions, LastComponentsAndParent)
{
    // One trailing separator is ignored, so "a\b\c\" still gives "c" where pathFileName would give
    // nothing.
    expectAll(lastPathComponent, "lastPathComponent",
              {{"a\\b\\c", "c"}, {"a\\b\\c\\", "c"}, {"abc", "abc"}, {"\\", ""}, {"", ""}});
    // A file directly under the drive gets "." as its folder, while a bare name gives an empty
    // string. Forward slashes are converted on the way.
    expectAll(lastTwoPathComponents, "lastTwoPathComponents",
              {{"d:\\x\\y\\z.txt", "y\\z.txt"}, {"c:\\z.txt", ".\\z.txt"}, {"c:/a/b/z.txt", "b\\z.txt"}, {"z.txt", ""}});
    expectAll(folderAndFileName, "folderAndFileName",
              {{"C:/x/y.txt", "x\\y.txt"}, {"y.txt", ""}, {"a\\b\\c.txt", "b\\c.txt"}, {"C:\\c.txt", ".\\c.txt"}});
    // Drops the file name, then one more level: "c:\a\b\f.txt" goes through "c:\a\b\" to "c:\a\".
    // With no level left the result is empty.
    expectAll(parentDirectory, "parentDirectory",
              {{"c:\\a\\b\\", "c:\\a\\"}, {"c:\\a\\b\\f.txt", "c:\\a\\"}, {"c:/a/b/f.txt", "c:\\a\\"}, {"c:\\f.txt", ""}, {"f.txt", ""}});
    expectAll(fileNameOfPath, "fileNameOfPath",
              {{"C:/x/y.txt", "C:/x/y.txt"}, {"C:\\x\\y.txt", "y.txt"}});
}

TEST(PathFunctions, RelativeDirectory)
{
    // The result leads from the directory of one file to that of the other. For models and scans
    // under "c:\p\" the shared part drops out, one "..\" leaves models, and "scans\" follows.
    // Empty means either the same directory or no relative way, as between drives; drive letters
    // compare by case. The last member is the text expected on standard output.
    struct Case {
        const char* from;
        const char* to;
        const char* expected;
        const char* out;
    };
    const Case cases[] = {
        {"c:\\p\\models\\m.sat", "c:\\p\\scans\\s.wzc", "..\\scans\\", ""},
        {"c:\\p\\models\\m.sat", "c:\\p\\models\\n.sat", "", ""},
        {"c:\\p\\m.sat", "c:\\p\\scans\\raw\\s.wzc", "scans\\raw\\", ""},
        {"c:\\p\\a\\b\\m.sat", "c:\\p\\s.wzc", "..\\..\\", ""},
        {"c:\\p\\m.sat", "d:\\p\\s.wzc", "", ""},
        {"c:\\p\\m.sat", "C:\\p\\s.wzc", "", ""},
        {"c:\\p\\m.sat", "\\p\\s.wzc", "", ""},
        {"\\p\\m.sat", "c:\\p\\s.wzc", "", ""},
        {"\\\\srv\\share\\m\\m.sat", "\\\\srv\\share\\s\\s.wzc", "..\\s\\", "UNC\n"},
        {"\\\\srv\\share\\m.sat", "\\\\other\\share\\s.wzc", "", "UNC\n"},
    };
    for (const Case& c : cases) {
        // Captures cannot nest, so each round must fetch its output before the next begins. Rows
        // with empty output also prove that nothing is printed.
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.expected, relativeDirectory(c.from, c.to)) << c.from << " -> " << c.to;
        EXPECT_EQ(c.out, testing::internal::GetCapturedStdout());
    }
}

TEST(TextFunctions, ReplacingCharacters)
{
    EXPECT_EQ("a_b__c", spacesToUnderscores("a b  c"));
    EXPECT_EQ("x--y--", replaceAnyOf("x.y,", ".,", "--"));
    // A replacement holding a character of the set does not loop.
    EXPECT_EQ("a..b", replaceAnyOf("a.b", ".", ".."));
    // The replacement contains the search text, so the scan has to go on behind what it inserted.
    EXPECT_EQ("a\\,b\\,", replaceAll("a,b,", ",", "\\,"));
    EXPECT_EQ("abc", replaceAll("abc", "", "x"));
    // Each hit replaces as many characters as the search text has.
    EXPECT_EQ("Xc", replaceAll("abc", "ba", "X"));
    // The ampersands of inserted entities must not be escaped again, or "<" would end up as
    // "&amp;lt;".
    EXPECT_EQ("a&lt;b &amp; &apos;c&apos;", xmlEscape("a<b & 'c'"));
    EXPECT_EQ("&quot;&gt;", xmlEscape("\">"));
    EXPECT_EQ("1-2-3", translateChars("1a2b3", "ab", {"-", "-"}));
}

TEST(TextFunctions, Predicates)
{
    struct Case {
        const char* text;
        bool alphabetic;
    };
    const Case cases[] = {{"", true}, {"Abc", true}, {"ab\r", true}, {"a b", false}, {"a1", false}};
    for (const Case& c : cases) EXPECT_EQ(c.alphabetic, isAlphabetic(c.text)) << c.text;
    EXPECT_TRUE(endsWithIgnoreCase("SCAN.WZC", ".wzc"));
    EXPECT_TRUE(endsWithIgnoreCase("scan.wzc", ""));
    // The suffix is longer than the text, so lengths have to be compared before counting back from
    // the end.
    EXPECT_FALSE(endsWithIgnoreCase("wzc", ".wzc"));
    EXPECT_FALSE(endsWithIgnoreCase("scan.wzs", ".wzc"));
    EXPECT_EQ(3, countChar("a\\b\\c\\", '\\'));
    EXPECT_EQ(2, countChar(std::string("x,y,z"), ','));
    EXPECT_EQ(0, countChar(static_cast<const char*>(nullptr), ','));
    EXPECT_EQ("line one", chopAtLastCR("line one\r\n"));
    // Only the last carriage return cuts, taking everything after it along; earlier ones stay.
    EXPECT_EQ("a\rb", chopAtLastCR("a\rb\rc"));
    EXPECT_EQ("plain", chopAtLastCR("plain"));
}

TEST(TextFunctions, SplitString)
{
    struct Case {
        const char* text;
        const char* delimiters;
        Fields expected;
    };
    // Each delimiter character separates on its own, and empty fields are kept: three commas in
    // "a,,b," make four fields. Reading stops at the line end, so "z,w" is not seen.
    const std::vector<Case> cases = {
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"", ",", {""}},
        {",a", ",", {"", "a"}},
        {"abc", ",", {"abc"}},
        {"x,y\r\nz,w", ",", {"x", "y"}},
        {"1 2+3", "+ ", {"1", "2", "3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, splitString(c.text, c.delimiters)) << c.text;
}

TEST(TextFunctions, SplitStringEscaped)
{
    struct Case {
        const char* text;
        const char* delimiters;
        Fields expected;
    };
    // The escape character disappears only in front of a delimiter: "a\,b" becomes "a,b", but
    // "a\b" keeps its backslash.
    const std::vector<Case> cases = {
        {"a\\,b,c", ",", {"a,b", "c"}},
        {",a", ",", {"", "a"}},
        {"a\\b,c", ",", {"a\\b", "c"}},
        {"a\\-b+1", "+-", {"a-b", "1"}},
        {"a,b\r", ",", {"a", "b\r"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, splitStringEscaped(c.text, c.delimiters, '\\')) << c.text;
}

TEST(TextFunctions, NumberTexts)
{
    struct IntCase {
        std::int32_t value;
        const char* text;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so negating it before conversion would
    // overflow.
    const IntCase ints[] = {{0, "0"}, {-305, "-305"}, {INT32_MIN, "-2147483648"}, {42, "42"}};
    for (const IntCase& c : ints) EXPECT_EQ(c.text, intToString(c.value));

    struct DoubleCase {
        double value;
        int decimals;
        const char* text;
    };
    // -1.25 and 0.125 are exact in binary and so true ties, which go to the even digit: -1.2
    // rather than -1.3.
    const DoubleCase doubles[] = {{2.5, 3, "2.500"}, {-1.25, 1, "-1.2"}, {3.0, 0, "3"}, {0.125, 2, "0.12"}};
    for (const DoubleCase& c : doubles) EXPECT_EQ(c.text, doubleToString(c.value, c.decimals));
}

TEST(TextFunctions, ParseIntList)
{
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // Leading digits count and a field without a number gives 0. Empty text is still one field,
    // hence one element.
    const std::vector<Case> cases = {
        {"1,2,3", {1, 2, 3}}, {"7,,x,-4", {7, 0, 0, -4}}, {"", {0}}, {"12abc", {12}}};
    for (const Case& c : cases) {
        int* values = nullptr;
        const int n = parseIntList(c.text, ",", &values);
        // ASSERT ends the test here, before a null pointer could be read.
        ASSERT_NE(nullptr, values);
        EXPECT_EQ(c.expected, std::vector<int>(values, values + n)) << c.text;
        // The caller owns the array, which must be released with delete[].
        delete[] values;
    }
}

TEST(TextFunctions, SumFractions)
{
    struct Case {
        const char* text;
        double sum;
    };
    // Spaces and plus signs separate terms that are added up: "3+1/4" is 3 + 0.25. A fraction with
    // denominator zero adds nothing, so "1/0 2" gives 2.
    const Case cases[] = {{"1 1/2", 1.5}, {"3+1/4", 3.25}, {"1/0 2", 2.0}, {"", 0.0}, {"0.5 0.25", 0.75}, {"3/2", 1.5}, {"1 3/4", 1.75}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.sum, sumFractions(c.text)) << c.text;
}

TEST(TextFunctions, TimeStampForm)
{
    // dd-Month-yyyy hh:mm:ss with the full English month name.
    const std::string stamp = timeStamp();
    const std::vector<std::string> parts = splitString(stamp, "- :");
    // The indexing below needs all six parts: day, month, year, hour, minute, second.
    ASSERT_EQ(6u, parts.size()) << stamp;
    static const char* const months[] = {"January", "February", "March", "April",
                                         "May", "June", "July", "August",
                                         "September", "October", "November", "December"};
    EXPECT_NE(std::end(months), std::find(std::begin(months), std::end(months), parts[1])) << stamp;
    for (std::size_t i : {0u, 3u, 4u, 5u}) EXPECT_EQ(2u, parts[i].size()) << stamp;
    EXPECT_EQ(4u, parts[2].size()) << stamp;
    EXPECT_EQ(std::string::npos, (parts[0] + parts[2] + parts[3] + parts[4] + parts[5]).find_first_not_of("0123456789"));
}
