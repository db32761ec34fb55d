/*
 * Checks the helpers that split a settings line, build settings paths and read the two kinds of
 * ini file into maps. The splitter and path tests need no files; the reader tests write theirs
 * into a temporary directory that lasts for one test. Both readers return false for a file that is
 * not there, and in both the first line for a key wins over later ones.
 */
#include "scan/scanner/ScannerSettingsFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace {

class ScannerSettingsFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/settings-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& content)
    {
        const std::string path = dir_ + "/" + name;
        // Binary mode keeps the line ends exactly as given, so the "\r\n" case reaches the reader
        // unchanged.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string dir_;
};

using Tokens = std::vector<std::string>;

}  // namespace

TEST(SplitSettingsLine, Tokens)
{
    struct Case {
        const char* line;
        bool fullSet;
        Tokens tokens;
    };
    // Semicolon and equals sign end only the first token; later ones end at comma, tab or quote,
    // so "Max range; m=1" stays whole. In "5011 ;=2.5" the first token ends at the semicolon, and
    // the equals sign stays on the value unless fullSet has it skipped as well.
    const Case cases[] = {
        {"17,x,a description", false, {"17", "x", "a description"}},
        {"\"17\"\t\"Range\"\t\"Max range; m=1\"\t\"m\"", false, {"17", "Range", "Max range; m=1", "m"}},
        {"  ;= 40;x,y", false, {"  ", "= 40;x", "y"}},  // blanks are no delimiters
        {"5011=2.5", false, {"5011", "2.5"}},
        {"5011 ;=2.5", true, {"5011 ", "2.5"}},  // full set skipped before later tokens
        {"5011 ;=2.5", false, {"5011 ", "=2.5"}},
        {"", false, {}},
        {",,,", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tokens, splitSettingsLine(c.line, c.fullSet)) << c.line;
}

TEST(SettingsFilePath, HomeOrSettingsDirectory)
{
    const char* old = getenv("HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. The checks below are
    // non-fatal, so HOME is put back even when one fails.
    const std::string saved = old ? old : "";
    setenv("HOME", "/home/surveyor", 1);
    // With true the directory argument is ignored, and the slashes of HOME become backslashes.
    EXPECT_EQ("\\home\\surveyor\\wzs.ini", settingsFilePath(true, "D:\\cfg", "wzs.ini"));
    EXPECT_EQ("D:\\cfg\\wzs.ini", settingsFilePath(false, "D:\\cfg", "wzs.ini"));
    EXPECT_EQ("\\wzs.ini", settingsFilePath(false, "", "wzs.ini"));
    EXPECT_EQ("1234cal.ini", calIniFileName(1234));
    EXPECT_EQ("1234.ini", calibrationFileName(1234));
    setenv("HOME", saved.c_str(), 1);
}

TEST_F(ScannerSettingsFilesTest, WzsIniDescriptions)
{
    std::map<int32_t, ParameterDescription> table;
    ASSERT_TRUE(readParameterDescriptions(
        write("wzs.ini", "17,x,a description\r\n"
                         "21\tRows\tRows per revolution\tcount\n"
                         "17,y,second line of 17 loses\n"
                         "30,only two\n"
                         "abc,z,not a number gives key 0\n"),
        table));
    // The size is checked before the lookups because table[key] would insert a missing key. The
    // entries are 17, 21 and 0; the line for 30 has too few tokens to make one.
    ASSERT_EQ(3u, table.size());
    EXPECT_EQ("17", table[17].name);
    EXPECT_EQ("a description", table[17].description);
    // A missing fourth token gives a single blank as the unit, not an empty string.
    EXPECT_EQ(" ", table[17].unit);
    EXPECT_EQ("", table[17].valueText);
    EXPECT_EQ("count", table[21].unit);
    EXPECT_EQ("Rows per revolution", table[21].description);
    EXPECT_EQ(0u, table.count(30));
    EXPECT_EQ("abc", table[0].name);
    EXPECT_FALSE(readParameterDescriptions(dir_ + "/none.ini", table));
}

TEST_F(ScannerSettingsFilesTest, CalIniValues)
{
    std::map<int32_t, std::string> values;
    ASSERT_TRUE(readCalIniValues(write("1234cal.ini", "5011,2.5\n"
                                                      "5100=9\n"
                                                      "15011,7\n"
                                                      "425;\"1.5\"\n"
                                                      "5011,3.5\n"
                                                      "99\n"
                                                      "99999999999,1\n"),
                                 values));
    // The file's 5011 is stored under 15011, 10000 higher, and the later 3.5 for it is ignored.
    // The file's own 15011 moves to 25011 in the same way, while 425 keeps its number.
    EXPECT_EQ("2.5", values[15011]);
    EXPECT_EQ("9", values[15100]);
    EXPECT_EQ(1u, values.count(25011));
    EXPECT_EQ("1.5", values[425]);
    EXPECT_EQ(0u, values.count(99));
    // The four keys are 15011, 15100, 25011 and 425, so neither the line without a value nor the
    // number too large for int32_t added one.
    EXPECT_EQ(4u, values.size());
    EXPECT_FALSE(readCalIniValues(dir_ + "/none.ini", values));
}
