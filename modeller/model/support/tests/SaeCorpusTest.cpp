// The kept inputs of the enciphered kernel file fuzz target read back as the
// target reads them: every one ends in an outcome, and the seeds named here
// in the one they must give.

#include "fuzz/sae_reader_case.h"

#include "core/StringCipher.h"
#include "modeller/solids/SolidRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path corpusDirectory()
{
    return fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "sae_reader";
}

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SaeCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(registerSolidClasses(), 14);
        sae_reader_case::setFuzzKey();
    }
    void TearDown() override { clearCipherKeys(); }
};

TEST_F(SaeCorpus, KeptInputsReadBack)
{
    // Seeds that hold whole files restore; every other input just ends.
    const std::map<std::string, bool> expected = {
        {"box_enciphered", true},
        {"box_plain", true},
        {"every_solid_class_plain", true},
        {"box_truncated", false},
        {"box_long_line", false},
    };
    const fs::path dir = corpusDirectory();
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        const std::vector<std::uint8_t> bytes = readBytes(entry.path());
        const bool ok = sae_reader_case::restore(bytes.data(), bytes.size());
        const auto known = expected.find(entry.path().filename().string());
        if (known != expected.end()) {
            EXPECT_EQ(ok, known->second) << entry.path().filename();
        }
        ++files;
    }
    EXPECT_GE(files, static_cast<int>(expected.size()));
}

}  // namespace
