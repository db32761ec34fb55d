/*
 * Maps byte ranges of files through MappedFileStore and checks what the caller and the disk see. A
 * view is asked for by path, offset and size and given back by path and address, while the store
 * counts views in total and per mapping. That state is static, so the tests compare viewCount()
 * with a value taken beforehand and give back the views they obtain. The fixture supplies a fresh
 * temporary folder, which keeps paths from colliding between tests.
 */
#include "scan/formats/MappedFileStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

class MappedFileStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mapped-store-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a string literal.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    void writeFile(const std::string& path, const std::string& content) const
    {
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before a test maps it.
        std::ofstream(path, std::ios::binary) << content;
    }

    std::string dir_;
};

}  // namespace

TEST_F(MappedFileStoreTest, CreateLeavesFileOfOffsetPlusSize)
{
    const std::string path = file("bubble.int");
    const int32_t before = MappedFileStore::viewCount();
    struct Case {
        uint32_t offset;
        uint32_t size;
    };
    // Offsets off a page boundary are served from the page below.
    for (const Case& c : {Case{0, 100}, Case{5000, 3000}, Case{8192, 10}}) {
        // Each case must start without the file, or the size check could pass on what an earlier
        // case left.
        std::filesystem::remove(path);
        auto* view = static_cast<char*>(MappedFileStore::mapScanFile(path, c.offset, c.size, true, false));
        ASSERT_NE(nullptr, view) << c.offset;
        EXPECT_EQ(before + 1, MappedFileStore::viewCount());
        std::memset(view, 'x', c.size);
        MappedFileStore::unmapScanFile(path, view, c.size);
        EXPECT_EQ(before, MappedFileStore::viewCount());
        // The length is exact, not rounded up to a page: 5000 + 3000 gives 8000 bytes.
        EXPECT_EQ(uint64_t(c.offset) + c.size, std::filesystem::file_size(path)) << c.offset;
        std::ifstream in(path, std::ios::binary);
        // Reading at the offset itself proves that the returned pointer stands for that byte, not
        // for the start of the page below.
        in.seekg(c.offset);
        EXPECT_EQ('x', in.get());
        EXPECT_EQ(-1, MappedFileStore::mappingViews(path, false));
    }
}

TEST_F(MappedFileStoreTest, ReadOnlyViewsShareOneMapping)
{
    const std::string path = file("shared.int");
    writeFile(path, "0123456789");
    auto* a = static_cast<const char*>(MappedFileStore::mapScanFile(path, 0, 0, false, true));
    auto* b = static_cast<const char*>(MappedFileStore::mapScanFile(path, 0, 4, false, true));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Size 0 maps up to the end of the file, so index 9 of the ten bytes is readable.
    EXPECT_EQ('9', a[9]);
    EXPECT_EQ(2, MappedFileStore::mappingViews(path, true));
    // Giving back one view must leave the other readable; the mapping goes with its last view, and
    // -1 then means there is none.
    MappedFileStore::unmapScanFile(path, const_cast<char*>(a), 0);
    EXPECT_EQ(1, MappedFileStore::mappingViews(path, true));
    EXPECT_EQ('0', b[0]);
    MappedFileStore::unmapScanFile(path, const_cast<char*>(b), 0);
    EXPECT_EQ(-1, MappedFileStore::mappingViews(path, true));

    // The name is free again: a new mapping sees the file as it is now.
    writeFile(path, "abcdefghijklmnop");
    auto* c = static_cast<const char*>(MappedFileStore::mapScanFile(path, 0, 0, false, true));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ('p', c[15]);
    EXPECT_EQ(1, MappedFileStore::mappingViews(path, true));
    MappedFileStore::unmapScanFile(path, const_cast<char*>(c), 0);
}

TEST_F(MappedFileStoreTest, WritableViewWritesThroughToTheFile)
{
    const std::string path = file("rw.int");
    writeFile(path, std::string(10000, '.'));
    // With 4096-byte pages, offset 4100 lies 4 bytes into the second page, so a pointer left at
    // the page start would put the text at 4096.
    auto* view = static_cast<char*>(MappedFileStore::mapScanFile(path, 4100, 10, false, false));
    ASSERT_NE(nullptr, view);
    std::memcpy(view, "HELLO", 5);
    MappedFileStore::unmapScanFile(path, view, 5);
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("HELLO", all.substr(4100, 5));
    EXPECT_EQ(10000u, all.size());
}

TEST_F(MappedFileStoreTest, ReadOnlyRequestForMissingFileCreatesNothing)
{
    const std::string path = file("missing.int");
    EXPECT_EQ(nullptr, MappedFileStore::mapScanFile(path, 0, 0, false, true));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(-1, MappedFileStore::mappingViews(path, true));
}

TEST_F(MappedFileStoreTest, ViewsBeyondTheFileAreRefused)
{
    const std::string path = file("short.int");
    writeFile(path, "abc");
    const int32_t before = MappedFileStore::viewCount();
    EXPECT_EQ(nullptr, MappedFileStore::mapScanFile(path, 0, 4, false, true));
    // An offset equal to the file length leaves no byte to map, so "up to the end" is refused as
    // well.
    EXPECT_EQ(nullptr, MappedFileStore::mapScanFile(path, 3, 0, false, true));
    // Nothing writes empty.int, so this is a writable request for a missing file with the create
    // flag off.
    EXPECT_EQ(nullptr, MappedFileStore::mapScanFile(file("empty.int"), 0, 0, false, false));
    EXPECT_EQ(before, MappedFileStore::viewCount());
    // A failed view does not keep its mapping alive.
    EXPECT_EQ(-1, MappedFileStore::mappingViews(path, true));
}

TEST_F(MappedFileStoreTest, UnknownAddressIsReportedAndLeftMapped)
{
    const std::string path = file("known.int");
    writeFile(path, "0123456789");
    auto* view = static_cast<char*>(MappedFileStore::mapScanFile(path, 0, 0, false, true));
    ASSERT_NE(nullptr, view);
    const int32_t views = MappedFileStore::viewCount();

    char notOurs[16] = "stack";
    CaptureStdout();
    MappedFileStore::unmapScanFile(path, notOurs, 4);
    // Views are found by their exact start address, so even one byte further on counts as unknown.
    MappedFileStore::unmapScanFile(path, view + 1, 4);  // inside a view, not its start
    EXPECT_EQ("oops\noops\n", GetCapturedStdout());
    EXPECT_EQ(views, MappedFileStore::viewCount());
    EXPECT_EQ(1, MappedFileStore::mappingViews(path, true));
    EXPECT_EQ('5', view[5]);  // still mapped
    EXPECT_STREQ("stack", notOurs);

    MappedFileStore::unmapScanFile(path, nullptr, 10);  // nothing at all
    MappedFileStore::unmapScanFile(path, view, 0);
    // Two calls, one view fewer: the null address changes no count.
    EXPECT_EQ(views - 1, MappedFileStore::viewCount());
}
