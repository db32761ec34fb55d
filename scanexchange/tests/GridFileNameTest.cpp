// Grid files under a name that is not UTF-8 (Latin-1 "caf\xE9"): each writer
// creates exactly that name and each reader opens it.

#include "SimpleScan.h"
#include "SimpleScanXLCore.h"

#include "GridFileFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace gridfixture;

namespace {

// Intensity 10 * l + p and x = l + 1 tell the points apart, so readsBack can recognise a single
// one. Both writers must put down the same values.
bool writeWhole(const std::string& path)
{
    SimpleScan grid(2, 3, true);
    for (int32_t l = 0; l < 2; ++l)
        for (int32_t p = 0; p < 3; ++p)
            grid.putPoint(l, p, l + 1.0, p + 1.0, 0.5, int16_t(10 * l + p));
    return grid.writeFile(path);
}

// The size is set before the blocks begin, and the answer is that of closeXyzFile, so a failure
// that shows only on closing counts as well.
bool writeBlocks(const std::string& path)
{
    SimpleScanXLCore writer;
    if (!writer.setSize(2, 3))
        return false;
    writer.beginBlocks(1, path);
    for (int32_t l = 0; l < 2; ++l)
        for (int32_t p = 0; p < 3; ++p)
            if (!writer.putPoint(l, p, l + 1.0, p + 1.0, 0.5, int16_t(10 * l + p)))
                return false;
    return writer.closeXyzFile();
}

// Both readers see the grid the writers put down.
bool readsBack(const std::string& path)
{
    SimpleScan whole;
    if (!whole.readFile(path, false) || whole.lineCount() != 2 || whole.pointsPerLine() != 3)
        return false;
    float xyz[3];
    int16_t intensity = 0;
    // Point (1, 2) was written with intensity 10 * 1 + 2 = 12 and x = 1 + 1 = 2. A float holds 2
    // exactly, so comparing with != is sound.
    if (!whole.readPoint(1, 2, xyz, &intensity, nullptr) || intensity != 12 || xyz[0] != 2.0f)
        return false;
    SimpleScanXLCore lines;
    if (!lines.openXyzFile(path, true, false))
        return false;
    // One line holds three points: nine coordinates, three intensities and three range values.
    std::vector<float> points(9);
    std::vector<int16_t> intensities(3);
    std::vector<float> range(3);
    return lines.readScanLine(1, points.data(), intensities.data(), range.data()) && intensities[2] == 12;
}

}  // namespace

TEST(GridFileNames, NonUtf8NameIsWrittenAndReadAsGiven)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> write;
    };
    const Case cases[] = {
        {"whole-grid writer", writeWhole},
        {"block writer", writeBlocks},
    };
    for (const Case& c : cases) {
        // A new directory for each writer, so the listing below can hold only what that writer
        // created.
        TempDir dir;
        // The hex escape ends at the dot. A following hex digit would be taken as part of it.
        const std::string name = "caf\xE9.xyz";
        const std::string path = dir.file(name);
        ASSERT_TRUE(c.write(path)) << c.what;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            names.push_back(entry.path().filename().string());
        // The listing is compared as well as read back, because a writer and a reader that both
        // converted the name the same way would still find each other's file.
        EXPECT_EQ(std::vector<std::string>{name}, names) << c.what;
        EXPECT_TRUE(readsBack(path)) << c.what;
    }
}
