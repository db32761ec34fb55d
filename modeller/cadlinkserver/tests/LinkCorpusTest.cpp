/*
 * Replays each file of the cad_link corpus folder, read as raw bytes, through cad_link_case::run
 * and expects true for each, naming the file that fails.
 */
#include "fuzz/cad_link_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(LinkCorpus, EverySessionKeepsItsRepliesWholeAndItsWorkersBounded)
{
    const std::filesystem::path dir = std::filesystem::path(FUZZ_CORPUS_DIR) / "cad_link";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(cad_link_case::run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            << entry.path();
        ++cases;
    }
    // An existing but empty folder would otherwise pass without having checked a single session.
    EXPECT_GT(cases, 0);
}

}  // namespace
