/*
 * Checks where trace lines are written: to a log file in the run's temporary folder, readable and
 * writable by the owner alone, never through a link, and nowhere when no folder is set.
 */
#include "modeller/database/SqlStatements.h"
#include "modeller/database/SqlTrace.h"

#include "modeller/shell/RunLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SqlTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The folder is global to the program, so it is put back after each test.
        previous = tempDirectory;
        tempDirectory = folder.path().toStdString() + "/";
    }
    void TearDown() override { tempDirectory = previous; }
    QTemporaryDir folder;
    std::string previous;
};

TEST_F(SqlTraceTest, LinesGoBesideTheRunLogForTheOwnerOnly)
{
    const std::string path = sqlTraceFilePath();
    EXPECT_EQ(path, folder.path().toStdString() + "/sqlPyx.log");
    sqlTrace("first");
    sqlTrace(sqlTraceLine("SELECT ? FROM t", {QString("it's")}));
    EXPECT_EQ(readText(path), "first\nSELECT 'it''s' FROM t\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SqlTraceTest, ALinkUnderTheNameIsNotWrittenThrough)
{
    const std::string elsewhere = folder.path().toStdString() + "/elsewhere";
    std::ofstream(elsewhere) << "kept\n";
    // The link stands before the first write, so opening the log by name would otherwise follow it
    // and append to the other file.
    ASSERT_EQ(::symlink(elsewhere.c_str(), sqlTraceFilePath().c_str()), 0);
    sqlTrace("not here");
    EXPECT_EQ(readText(elsewhere), "kept\n");
}

TEST_F(SqlTraceTest, NoFolderNoTrace)
{
    tempDirectory.clear();
    EXPECT_EQ(sqlTraceFilePath(), "");
    // Has only to return without failing.
    sqlTrace("nowhere");
}

}
