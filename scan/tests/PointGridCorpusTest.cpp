// Reads back every input kept from fuzzing the point grid and mask readers:
// each must give a clean answer, read or refused, never a crash.

#include "PointGridExercise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Files named seed_* are valid inputs and must give `seedAnswer`.
template <class F> int readCorpus(const char* name, int seedAnswer, F&& exercise)
{
    // Two steps up from the test data folder lead to the directory that holds fuzz.
    const std::filesystem::path root = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path();
    const std::filesystem::path dir = root / "fuzz" / "corpus" / name;
    // A missing folder answers -1, distinct from an existing but empty one, which answers 0:
    // callers skip the first and fail on the second.
    if (!std::filesystem::is_directory(dir))
        return -1;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int answer = exercise(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // Only names that begin with seed_ have a required answer. For other files it is enough
        // that the call returns.
        if (entry.path().filename().string().rfind("seed_", 0) == 0) {
            EXPECT_EQ(answer, seedAnswer) << entry.path();
        }
        ++files;
    }
    return files;
}

}  // namespace

TEST(PointGridCorpus, EveryKeptGridInputReadsCleanly)
{
    const int files = readCorpus("xyzim_reader", 0, [](const uint8_t* d, size_t n) { return exercisePointGridBytes(d, n); });
    // GTEST_SKIP returns from the test, so the count below is not checked against -1.
    if (files < 0)
        GTEST_SKIP() << "no xyzim_reader corpus";
    EXPECT_GT(files, 0);
}

TEST(PointGridCorpus, EveryKeptSimpleScanGridInputReadsCleanly)
{
    const int files =
        readCorpus("xyzim_simplescan", 0, [](const uint8_t* d, size_t n) { return exerciseSimpleScanGridBytes(d, n); });
    if (files < 0)
        GTEST_SKIP() << "no xyzim_simplescan corpus";
    EXPECT_GT(files, 0);
}

TEST(PointGridCorpus, EveryKeptMaskInputReadsCleanly)
{
    // Seeds must answer 1 here: exerciseMaskBytes returns 1 for a mask that reads, whereas the
    // grid functions return a status with 0 for success.
    const int files = readCorpus("mask_reader", 1, [](const uint8_t* d, size_t n) { return exerciseMaskBytes(d, n); });
    if (files < 0)
        GTEST_SKIP() << "no mask_reader corpus";
    EXPECT_GT(files, 0);
}
