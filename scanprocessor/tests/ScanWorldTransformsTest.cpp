/*
 * Writes small registration reports into a temporary folder and checks which records the reader
 * takes from them. A record counts only between the section's heading and the line that ends it,
 * and is stored under the scan's name with ".wzc" added.
 */
#include "scanprocessor/ScanWorldTransforms.h"

#include "core/NativePath.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace {

class ScanWorldTransformsTest : public ::testing::Test {
protected:
    std::string write(const std::string& text)
    {
        const std::string path = dir.path().toStdString() + "/transforms.txt";
        // Binary mode keeps the line ends as given, so the mix of CRLF and LF below really reaches
        // the reader.
        std::ofstream(path, std::ios::binary) << text;
        return suitePath(path);
    }
    QTemporaryDir dir;
};

TEST_F(ScanWorldTransformsTest, ReadsTheBlocksOfTheSection)
{
    const std::string path = write("Report of the registration\r\n"
                                   "Scan01\r\n"
                                   "ScanWorld Transformations:\r\n"
                                   "Scan01\r\n"
                                   "Translation: (1.5, -2, 0.25) m\r\n"
                                   "Rotation: (0, 0, 2) 90 deg\r\n"
                                   "Rotation: (3, 0, 4) 180 deg\r\n"
                                   "Scan02\n"
                                   "Rotation: (0, 0, 0) 0 deg\n"
                                   "Scan01\n"
                                   "Translation: (9, 9, 9) m\n"
                                   "Rotation: (1, 0, 0) 45 deg\n"
                                   "some other line of many words here\n"
                                   "Unused ControlSpace Objects\n"
                                   "Scan03\n"
                                   "Rotation: (1, 0, 0) 45 deg\n");
    ScanWorldTransformMap map;
    ASSERT_TRUE(readScanWorldTransforms(path, map));
    // Scan01, Scan02 and the rotation without a name; the repeated Scan01 block adds no entry.
    ASSERT_EQ(map.size(), 3u);

    const ScanWorldTransform& first = map.at("Scan01.wzc");
    // The first block wins: the later one with 9, 9, 9 does not replace it.
    EXPECT_EQ(first.translation[0], 1.5);
    EXPECT_EQ(first.translation[1], -2);
    EXPECT_EQ(first.translation[2], 0.25);
    // The axis (0, 0, 2) is scaled to length 1, and the 90 degrees are stored in radians.
    EXPECT_EQ(first.axis[2], 1);
    EXPECT_DOUBLE_EQ(first.angle, std::numbers::pi / 2);

    // A rotation line after a completed record lands under the empty key,
    // with the translation reset to zero and the axis normalised.
    const ScanWorldTransform& orphan = map.at("");
    EXPECT_EQ(orphan.translation[0], 0);
    EXPECT_DOUBLE_EQ(orphan.axis[0], 0.6);
    EXPECT_DOUBLE_EQ(orphan.axis[2], 0.8);
    EXPECT_DOUBLE_EQ(orphan.angle, std::numbers::pi);

    // An axis of length zero stays zero and is not divided by its length.
    const ScanWorldTransform& still = map.at("Scan02.wzc");
    EXPECT_EQ(still.axis[0], 0);
    EXPECT_EQ(still.angle, 0);
    // Scan03 stands after the line that closes the section.
    EXPECT_EQ(map.count("Scan03.wzc"), 0u);
}

TEST_F(ScanWorldTransformsTest, NoSectionGivesAnEmptyMapAndMissingFileFails)
{
    ScanWorldTransformMap map;
    EXPECT_TRUE(readScanWorldTransforms(write("Scan01\nRotation: (0, 0, 1) 90 deg\n"), map));
    EXPECT_TRUE(map.empty());
    // An entry put in beforehand shows that a failed read leaves the caller's map as it was. A
    // report without the section, by contrast, counts as read.
    map["kept"] = ScanWorldTransform();
    EXPECT_FALSE(readScanWorldTransforms(suitePath(dir.path().toStdString() + "/none.txt"), map));
    EXPECT_EQ(map.size(), 1u);
}

}  // namespace
