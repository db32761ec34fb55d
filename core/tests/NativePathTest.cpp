/*
 * Checks the mapping between the suite's backslash paths and the native slash paths, for plain
 * strings, for QString and for real folders. The first two tests are pure conversions that must
 * undo each other. The last one builds a small tree under /tmp through the suite's own calls and
 * looks at it by its raw bytes, so it needs a writable /tmp and a file system that accepts such
 * names.
 */
#include "NativePath.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(NativePath, ConvertsSeparatorsBothWays)
{
    struct Case {
        const char* suite;
        const char* native;
    };
    const Case cases[] = {
        {"", ""},
        {"scan.wzc", "scan.wzc"},
        {"\\tmp\\job\\scan.wzc", "/tmp/job/scan.wzc"},
        {"models\\", "models/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.native, nativePath(c.suite)) << c.suite;
        EXPECT_EQ(c.suite, suitePath(c.native)) << c.native;
    }
}

TEST(NativePath, QtFormIsTheNativeFormAndComesBackAsTheSuitePath)
{
    // The third name holds two-byte UTF-8 characters, which a QString can carry both ways without
    // loss.
    const char* cases[] = {"scan.wzc", "\\tmp\\job\\scan.wzc", "\\tmp\\Ma\xC3\xBF\xC3\xA9\\x.wzc"};
    for (const char* suite : cases) {
        const QString shown = nativeQPath(suite);
        EXPECT_EQ(nativePath(suite), shown.toUtf8().toStdString()) << suite;
        EXPECT_EQ(suite, pathFromQString(shown)) << suite;
    }
}

TEST(NativePath, FoldersAreMadeAndListedByTheirBytes)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/nativepathXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = suitePath(pattern);
    // A name that is not UTF-8: Qt would hand it back as U+FFFD.
    const std::string deep = root + "\\caf\xE9\\sub";
    EXPECT_FALSE(isFolder(deep));
    ASSERT_TRUE(makeFolders(deep));
    EXPECT_TRUE(isFolder(deep));
    EXPECT_TRUE(makeFolders(deep));  // already there
    EXPECT_EQ(folderEntries(root), std::vector<std::string>{"caf\xE9"});
    EXPECT_EQ(folderEntries(root + "\\caf\xE9"), std::vector<std::string>{"sub"});
    EXPECT_TRUE(folderEntries(root + "\\missing").empty());

    // A file in the way is no folder.
    const std::string file = root + "\\plain";
    FILE* f = std::fopen(nativePath(file).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(isFolder(file));
    EXPECT_FALSE(makeFolders(file + "\\below"));

    // rmdir takes only empty folders, so the tree is cleared from the deepest entry upwards.
    std::remove(nativePath(file).c_str());
    rmdir(nativePath(deep).c_str());
    rmdir(nativePath(root + "\\caf\xE9").c_str());
    rmdir(pattern);
}
