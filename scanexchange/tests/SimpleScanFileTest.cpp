#include "SimpleScanFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Every fdatasync of the test process passes through here, so a test can
// see which files a flush waited on.
namespace {
std::vector<ino_t> syncedFiles;
}  // namespace

extern "C" int fdatasync(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        syncedFiles.push_back(st.st_ino);
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}

namespace {

ino_t inodeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A flush waits for the disk only for what its own descriptor may have
// written: a file opened for reading alone, or marked as a working file,
// never waits (a reader opening a working file just made would otherwise
// wait for its maker's unsynced writes).
TEST(SimpleScanFile, AFlushWaitsForTheDiskOnlyForAFileOpenedToWriteAndNotMarkedAsWorking)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("grid.bin").toStdString();
    {
        SimpleScanFile maker;
        ASSERT_TRUE(maker.open(path, SimpleScanFile::Out));
        maker.skipDiskSync();
        const char bytes[64] = {};
        ASSERT_EQ(maker.write(bytes, sizeof bytes), int64_t(sizeof bytes));
        maker.flush();
    }
    const ino_t inode = inodeOf(path);
    ASSERT_NE(inode, ino_t(0));
    struct Case {
        unsigned mode;
        bool working;
        bool waits;
    };
    const Case cases[] = {
        {SimpleScanFile::In, false, false},
        {SimpleScanFile::In | SimpleScanFile::Out, false, true},
        {SimpleScanFile::In | SimpleScanFile::Out, true, false},
        {SimpleScanFile::Append, false, true},
    };
    for (const Case& c : cases) {
        syncedFiles.clear();
        SimpleScanFile file;
        ASSERT_TRUE(file.open(path, c.mode)) << c.mode;
        if (c.working)
            file.skipDiskSync();
        file.flush();
        file.close();
        const bool waited = !syncedFiles.empty() && syncedFiles.front() == inode;
        EXPECT_EQ(waited, c.waits) << "mode " << c.mode << (c.working ? ", working" : "");
    }
    // A file opened to read after one opened to write, on the same object.
    SimpleScanFile file;
    ASSERT_TRUE(file.open(path, SimpleScanFile::In | SimpleScanFile::Out));
    ASSERT_TRUE(file.open(path, SimpleScanFile::In));
    syncedFiles.clear();
    file.flush();
    EXPECT_TRUE(syncedFiles.empty());
}

}  // namespace
