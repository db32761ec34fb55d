// Reads back every input kept from fuzzing the grid reader: each must give
// its recorded answer (read with its grid, or refused), never a crash or an
// out-of-bounds read.

#include "SimpleScan.h"
#include "SimpleScanXLCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

std::filesystem::path corpusDirectory()
{
    // TEST_DATA_DIR is <source root>/tests/data, which need not exist.
    const std::filesystem::path root = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path();
    return root / "fuzz" / "corpus" / "simplescan_reader";
}

// What each kept input must give. A file added to the corpus needs its line
// here, so a reader that stops reading it cannot go unnoticed.
struct Expected {
    const char* file;
    bool reads;  // whole-file read and line-by-line open succeed
    int32_t lines;
    int32_t points;
    bool lineMajor;
    bool rangePlane;
    uint32_t colourEntries;
    int16_t firstIntensity;  // of line 0, point 0, through the line reader
    float firstZ;
};

const Expected kExpected[] = {
    {"block-3x4.xyz", true, 3, 4, true, false, 0, 0, 1.0f},
    {"pointmajor-range-2x3.xyz", true, 2, 3, false, true, 0, 7, 3.0f},
    {"version0-colourmap.xyz", true, 1, 2, false, false, 2, 0, 0.0f},
};

}  // namespace

TEST(SimpleScanCorpus, EveryKeptInputGivesItsRecordedOutcome)
{
    const auto dir = corpusDirectory();
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << "no corpus at " << dir;
    std::set<std::string> listed;
    for (const Expected& e : kExpected)
        listed.insert(e.file);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            EXPECT_TRUE(listed.count(entry.path().filename().string()))
                << entry.path() << " has no recorded outcome in this test";
        }
    }

    for (const Expected& e : kExpected) {
        const std::string path = (dir / e.file).string();
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        SimpleScan whole;
        ASSERT_EQ(e.reads, whole.readFile(path, false)) << path;
        SimpleScanXLCore lines;
        ASSERT_EQ(e.reads, lines.openXyzFile(path, true, false)) << path;
        if (!e.reads) {
            EXPECT_FALSE(whole.planesValid()) << path;
            continue;
        }
        EXPECT_TRUE(whole.planesValid()) << path;
        EXPECT_NE(nullptr, whole.intensities()) << path;
        EXPECT_EQ(e.lines, whole.lineCount()) << path;
        EXPECT_EQ(e.points, whole.pointsPerLine()) << path;
        EXPECT_EQ(e.lineMajor, whole.isLineMajor()) << path;
        EXPECT_EQ(e.rangePlane, whole.rangePlane() != nullptr) << path;
        EXPECT_EQ(e.colourEntries, whole.header().colourMapEntries) << path;

        ASSERT_EQ(e.lines, lines.lineCount()) << path;
        const uint32_t p = uint32_t(lines.pointsPerLine());
        std::vector<float> xyz(3 * size_t(p));
        std::vector<int16_t> in(p);
        std::vector<float> range(p);
        for (uint32_t l = 0; l < uint32_t(e.lines); ++l)
            ASSERT_TRUE(lines.readScanLine(l, xyz.data(), in.data(), range.data())) << path << " line " << l;
        ASSERT_TRUE(lines.readScanLine(0, xyz.data(), in.data(), range.data())) << path;
        EXPECT_EQ(e.firstIntensity, in[0]) << path;
        EXPECT_EQ(e.firstZ, xyz[2]) << path;
        EXPECT_FALSE(lines.readScanLine(uint32_t(e.lines), xyz.data(), in.data(), range.data()))
            << path << ": a line past the grid";
    }
}
