// Reads back every input kept from fuzzing the grid reader: each must give a
// clean answer (read or refused), never a crash or an out-of-bounds read.

#include "SimpleScan.h"
#include "SimpleScanXLCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

std::filesystem::path corpusDirectory()
{
    // TEST_DATA_DIR is <source root>/tests/data, which need not exist.
    const std::filesystem::path root = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path();
    return root / "fuzz" / "corpus" / "simplescan_reader";
}

} // namespace

TEST(SimpleScanCorpus, EveryKeptInputReadsCleanly)
{
    const auto dir = corpusDirectory();
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string path = entry.path().string();
        SimpleScan whole;
        const bool ok = whole.readFile(path, false);
        if (ok) {
            EXPECT_TRUE(whole.planesValid()) << path;
            EXPECT_NE(nullptr, whole.intensities()) << path;
        }
        SimpleScanXLCore lines;
        if (lines.openXyzFile(path, true, false)) {
            const uint32_t p = uint32_t(lines.pointsPerLine());
            if (p > 0 && p < (1u << 20)) {
                std::vector<float> xyz(3 * size_t(p));
                std::vector<int16_t> in(p);
                std::vector<float> range(p);
                const uint32_t count = uint32_t(lines.lineCount());
                for (uint32_t l = 0; l < count && l < 4096; ++l)
                    if (!lines.readScanLine(l, xyz.data(), in.data(), range.data()))
                        break;
            }
        }
    }
    SUCCEED() << files << " corpus files read";
}
