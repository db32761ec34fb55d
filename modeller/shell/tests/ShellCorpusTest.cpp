// Every file of the two fuzz corpora is read back through what the fuzz
// targets do with it.

#include "ShellFilesExercise.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

fs::path corpus(const char* name)
{
    return fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / name;
}

std::vector<uint8_t> bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void readCorpus(const char* name, void (*exercise)(const uint8_t*, size_t))
{
    const fs::path dir = corpus(name);
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        const std::vector<uint8_t> data = bytes(entry.path());
        exercise(data.data(), data.size());
        ++files;
    }
    EXPECT_GT(files, 0) << dir;
}

}  // namespace

TEST(ShellCorpus, OptionsFilesReadBack) { readCorpus("modeller_options", exerciseModellerOptionsBytes); }

TEST(ShellCorpus, LayoutFilesReadBack) { readCorpus("window_layout", exerciseLayoutBytes); }
