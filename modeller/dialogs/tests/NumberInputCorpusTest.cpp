// Every kept input of the numeric input rules' fuzz target is run again.

#include "NumberInputExercise.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Feeds each regular file of the corpus directory to number_input_case::exercise and passes if
// every run returns and at least one file was found.
TEST(NumberInputCorpus, KeptInputsRunAgain)
{
    const fs::path dir = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "number_input";
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    // exercise leaves pyxFnc null after a non-empty input, so the pointer is kept here and put
    // back for later tests in the same process.
    PyxFunctionality* saved = pyxFnc;
    int files = 0;
    testing::internal::CaptureStdout();
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        number_input_case::exercise(data.data(), data.size());
        ++files;
    }
    testing::internal::GetCapturedStdout();
    pyxFnc = saved;
    EXPECT_GT(files, 0) << dir;
}
