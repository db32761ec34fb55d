// Reads back every input kept from fuzzing the options file, the
// transformations report and the photograph placement file: each must give a
// clean answer.

#include "ProcessorFilesExercise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Hands each regular file directly in the named corpus folder to the exercise and returns how many
// there were. A negative answer fails the test but the remaining files are still read.
template <class F> int readProcessorCorpus(const char* name, F&& exercise)
{
    const std::filesystem::path dir =
        std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / name;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GE(exercise(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << entry.path();
        ++files;
    }
    return files;
}

}  // namespace

TEST(ProcessorFilesCorpus, EveryKeptOptionsFileReadsCleanly)
{
    // The minimum count makes an emptied corpus fail instead of passing with nothing read.
    EXPECT_GE(readProcessorCorpus("options_file", exerciseOptionsBytes), 2);
}

TEST(ProcessorFilesCorpus, EveryKeptTransformsReportReadsCleanly)
{
    // Stricter than the placement test: an unreadable report answers -1, an unreadable placement
    // file 0.
    EXPECT_GE(readProcessorCorpus("transforms_file", exerciseTransformsBytes), 1);
}

TEST(ProcessorFilesCorpus, EveryKeptPlacementFileReadsCleanly)
{
    EXPECT_GE(readProcessorCorpus("data_file", exerciseDataFileBytes), 1);
}
