/*
 * Writes small table files to the temporary directory and checks the maps that a record reads back
 * from them. tableFile creates each file, notes its path for removal and returns the path as
 * converted by suitePath. Reading uses up the stream, so a second read of the same record finds
 * nothing.
 */
#include "TextStreamRecord.h"

#include "NativePath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Table files written by this process, removed when it ends.
struct WrittenFiles {
    std::vector<std::string> paths;
    ~WrittenFiles()
    {
        for (const std::string& path : paths) std::remove(path.c_str());
    }
} writtenFiles;

std::string tableFile(const std::string& name, const std::string& content)
{
    const std::string path = testing::TempDir() + "table_" + std::to_string(getpid()) + "_" + name;
    // The temporary stream closes at the end of this statement, so the content is on disk before a
    // record opens it. Binary mode keeps "\r\n" as written.
    std::ofstream(path, std::ios::binary) << content;
    writtenFiles.paths.push_back(path);
    return suitePath(path);
}

}  // namespace

TEST(TextStreamRecord, KeyValueTable)
{
    using Map = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        const char* content;
        const char* delimiters;
        Map expected;
    };
    // A line without a delimiter is skipped, fields after the second are dropped, and the first
    // value of a repeated key stays.
    const std::vector<Case> cases = {
        {"first_wins", "a,1,2\nb\na,3\n", ",", {{"a", "1"}}},
        {"crlf", "x,10\r\ny;20\r\n", ",;", {{"x", "10"}, {"y", "20"}}},
        {"empty_fields", ",v\nk,\n", ",", {{"", "v"}, {"k", ""}}},
        {"no_final_newline", "p,q", ",", {{"p", "q"}}},
        {"empty", "", ",", {}},
    };
    for (const Case& c : cases) {
        TextStreamRecord record(tableFile(c.name, c.content));
        EXPECT_TRUE(record.isOpen());
        EXPECT_EQ(c.expected, record.readKeyValueTable(c.delimiters)) << c.name;
    }
}

TEST(TextStreamRecord, KeyListTableTracesKeys)
{
    TextStreamRecord record(tableFile("lists", "50,1.5,2.5,\nskip\n80,3\n50,9\n"));
    testing::internal::CaptureStdout();
    const auto table = record.readKeyListTable(",");
    // The trace names repeated keys too, although the map keeps only the first list for 50; "skip"
    // has no delimiter and appears in neither.
    EXPECT_EQ(" 50 80 50", testing::internal::GetCapturedStdout());
    const std::map<std::string, std::vector<std::string>> expected = {
        {"50", {"1.5", "2.5", ""}}, {"80", {"3"}}};
    EXPECT_EQ(expected, table);
}

TEST(TextStreamRecord, MissingFileAndExhaustedStreamGiveEmptyTables)
{
    TextStreamRecord missing(suitePath(testing::TempDir() + "table_does_not_exist"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(missing.readKeyValueTable(",").empty());
    EXPECT_TRUE(missing.readKeyListTable(",").empty());

    TextStreamRecord record(tableFile("twice", "a,1\n"));
    EXPECT_EQ(1u, record.readKeyValueTable(",").size());
    EXPECT_TRUE(record.readKeyValueTable(",").empty());  // stream already at its end
}
