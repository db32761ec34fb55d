// Reads back every input kept from the differential fuzzing of LineInflater:
// each one's verdict, and a good one's bytes, must be a fresh zlib stream's.

#include "fuzz/line_inflater_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(LineInflaterCorpus, EveryKeptInputGetsZlibsVerdict)
{
    const std::filesystem::path root = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path();
    const std::filesystem::path dir = root / "fuzz" / "corpus" / "line_inflater";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    LineInflater inflater;
    int files = 0, good = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        line_inflater_case::Case c;
        if (!line_inflater_case::decode(bytes.data(), bytes.size(), c))
            continue;
        bool fresh = false;
        const auto difference = line_inflater_case::compare(inflater, c, &fresh);
        EXPECT_EQ(difference, line_inflater_case::Difference::none) << entry.path().filename();
        // The undamaged seeds are good lines: the comparison saw both verdicts.
        if (entry.path().filename().string().rfind("seed_", 0) == 0) {
            EXPECT_TRUE(fresh) << entry.path().filename();
        }
        good += fresh;
        ++files;
    }
    EXPECT_GT(files, 5);
    EXPECT_GT(good, 5);
}
