// The kept inputs of the orthophoto z-buffer fuzz target read back as the
// target reads them.

#include "fuzz/orthophoto_zbuffer_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path corpusDirectory()
{
    // The folder that holds fuzz is two levels above TEST_DATA_DIR. A trailing slash there would
    // use up one of the two steps.
    return fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "orthophoto_zbuffer";
}

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as no bytes at all.
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(OrthophotoZBufferCorpus, KeptInputsReadBack)
{
    const std::map<std::string, bool> expected = {{"exact_2x3", true}, {"short_last_value", false}, {"longer", true}, {"empty_file", false}, {"large_image_small_file", false}, {"special_values", true}};
    const fs::path dir = corpusDirectory();
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        const std::vector<std::uint8_t> bytes = readBytes(entry.path());
        const bool ok = orthophoto_zbuffer_case::read(bytes.data(), bytes.size());
        // An input not named in the table is still run through read, but its result is left open,
        // so new inputs can be added without an entry here.
        if (auto known = expected.find(entry.path().filename().string()); known != expected.end()) {
            EXPECT_EQ(ok, known->second) << entry.path().filename();
        }
        ++files;
    }
    EXPECT_GE(files, static_cast<int>(expected.size()));
}

TEST(OrthophotoZBufferCorpus, EveryCutOfAGoodFileIsRefused)
{
    std::vector<std::uint8_t> bytes = readBytes(corpusDirectory() / "exact_2x3");
    // Two leading bytes, then 2 * 3 values of four bytes each.
    ASSERT_EQ(bytes.size(), 2u + 24u);
    EXPECT_TRUE(orthophoto_zbuffer_case::read(bytes.data(), bytes.size()));
    // Cuts run from the two leading bytes alone up to one byte short of the whole file, so a
    // partly present last value is refused as well.
    for (std::size_t cut = 2; cut < bytes.size(); ++cut)
        EXPECT_FALSE(orthophoto_zbuffer_case::read(bytes.data(), cut)) << cut;
}
