#include "GlobalVariables.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>
#include "tests/support/RemovedAtScopeEnd.h"

namespace {

std::vector<std::string> namesIn(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// A home directory whose name is not UTF-8 keeps its options under that very
// name: saved whole (no temporary left beside it) and read back.
TEST(OptionsFileName, HomeWithNonUtf8NameSavesAndReadsItsOwnFile)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::string home = root.path().toStdString() + "/caf\xe9-\xff";
    const RemovedAtScopeEnd removed(home);
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    {
        GlobalVariables options(home);
        ASSERT_TRUE(options.readOptionsFile());
        options.setOption("Miscellaneous", "LastActiveDiscipline", "Structure");
        ASSERT_TRUE(options.saveOptionsFile(0));
    }
    EXPECT_EQ(namesIn(home), std::vector<std::string>{".pyxXmlOptions"});
    struct stat info {};
    EXPECT_EQ(stat((home + "/.pyxXmlOptions").c_str(), &info), 0);
    GlobalVariables again(home);
    ASSERT_TRUE(again.readOptionsFile());
    EXPECT_EQ(again.LastActiveDiscipline, "Structure");
}

}  // namespace
