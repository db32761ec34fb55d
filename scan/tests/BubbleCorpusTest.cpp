// Reads back every input kept from fuzzing the bubble image reader: each
// must give a clean answer, read or refused, never a crash.

#include "BubbleExercise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(BubbleCorpus, EveryKeptBubbleInputReadsCleanly)
{
    const std::filesystem::path dir =
        std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "bubble_reader";
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int answer = exerciseBubbleBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // Valid files (seed_*) open; everything else opens or is refused.
        if (entry.path().filename().string().rfind("seed_", 0) == 0) {
            EXPECT_EQ(answer, 1) << entry.path();
        }
        ++files;
    }
    EXPECT_GE(files, 5);
}
