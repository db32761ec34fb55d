// Reads back every input kept from fuzzing the points, ASCII and PTX
// readers: each must give a clean answer, never a crash. Files named seed_*
// are valid inputs and must read.

#include "PointFileExercise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

void readCorpus(const char* name, PointFileKind kind)
{
    const std::filesystem::path root = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path();
    const std::filesystem::path dir = root / "fuzz" / "corpus" / name;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int answer = exercisePointFileBytes(kind, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(answer == 15 || answer == 4 || answer == 29) << entry.path() << " answered " << answer;
        if (entry.path().filename().string().rfind("seed_", 0) == 0) {
            EXPECT_EQ(answer, 15) << entry.path();
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace

TEST(PointFileCorpus, EveryKeptInputReadsCleanly)
{
    readCorpus("points_reader", PointFileKind::Points);
    readCorpus("ascii_reader", PointFileKind::Ascii);
    readCorpus("ptx_reader", PointFileKind::Ptx);
}
