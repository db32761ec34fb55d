// Reads back every input kept from fuzzing the raw scan reader: each must
// give a clean answer, read or refused, never a crash.

#include "WzsFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(WzsCorpus, EveryKeptInputReadsCleanly)
{
    const std::filesystem::path root = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path();
    const std::filesystem::path dir = root / "fuzz" / "corpus" / "wzs_reader";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int status = exerciseWzsBytes(bytes.data(), bytes.size());
        const std::string name = entry.path().filename().string();
        // Every input answers one of the scan status codes.
        EXPECT_GE(status, 0) << name;
        EXPECT_LE(status, 42) << name;
        // The hand-made seeds are valid raw scans and must stay readable.
        if (name.rfind("seed_", 0) == 0) {
            EXPECT_EQ(status, 30) << name;
        }
        // Header keys 7 and 8 whose sum leaves int32 give no line size.
        if (name == "header_bytes_overflow.wzs") {
            EXPECT_EQ(status, 40) << name;
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}
