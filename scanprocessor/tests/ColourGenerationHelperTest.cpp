/*
 * Checks which photograph pixel a scan pixel takes its colour from, and how the photograph and its
 * settings are found on disk. The mapping test assigns a picture straight to the helper's QImage
 * base; each of its pixels encodes its own position, so decode() tells from a returned colour
 * which pixel was read. The loading tests write pictures and .data files first and then call
 * loadPhotograph() with a scan name that has no file of its own. They share the global
 * halfResolutionOutput, so the fixture clears it before and after each test.
 */
#include "scanprocessor/ColourGenerationHelper.h"
#include "scanprocessor/ProcessorTempFolder.h"
#include "scanprocessor/tests/ProcessorTestApp.h"

#include "core/NativePath.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A photograph whose pixel (x, y) has red x % 256, green y % 256 and in
// blue x / 256 and 16 times y / 256.
QImage coded(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, x / 256 + 16 * (y / 256)));
    return image;
}

// Undoes coded() for positions below 4096, as blue holds four bits for each direction: x = 3950 is
// red 110 with 15 in blue's low bits, and 110 + 256 * 15 = 3950.
QPoint decode(uint32_t c)
{
    return QPoint(int(qRed(c)) + 256 * int(qBlue(c) % 16), int(qGreen(c)) + 256 * int(qBlue(c) / 16));
}

TEST(ColourGenerationHelper, ScanPixelsMapOntoThePhotograph)
{
    processorTestApplication();
    ColourGenerationHelper helper;
    helper.QImage::operator=(coded(4000, 400));
    helper.generatingInColour = true;
    helper.scanColumns = 8000;
    helper.xOrigin = 100;
    // 50 - 100 = -50 wraps to 4000 - 50 = 3950, and 4100 - 100 = 4000 wraps to 0.
    EXPECT_EQ(decode(helper.getColourAtPixel(50, 7, 0, false)), QPoint(3950, 7));
    EXPECT_EQ(decode(helper.getColourAtPixel(4100, 500, 0, false)), QPoint(0, 399)) << "columns wrap, rows clamp";

    helper.xOrigin = 0;
    helper.subdraw = 2;
    EXPECT_EQ(decode(helper.getColourAtPixel(400, 300, 0, false)), QPoint(200, 150));

    helper.subdraw = 1;
    helper.rowOffset = 3;
    // The shift is twice rowOffset, 10 + 2 * 3 = 16; column 4000, or the last argument false,
    // leaves the row alone.
    EXPECT_EQ(decode(helper.getColourAtPixel(4001, 10, 0, true)).y(), 16);
    EXPECT_EQ(decode(helper.getColourAtPixel(4000, 10, 0, true)).y(), 10);
    EXPECT_EQ(decode(helper.getColourAtPixel(4001, 10, 0, false)).y(), 10);
    EXPECT_LT(decode(helper.getColourAtPixel(-2000000000, 0, 0, false)).x(), 4000) << "never outside";

    helper.generatingInColour = false;
    EXPECT_EQ(helper.getColourAtPixel(1, 1, 0x1234, false), 0x1234u);
    EXPECT_EQ(helper.getColourIndexAtPixel(1, 1, 0x1234, false), 0x34);
}

class PhotographFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        processorTestApplication();
        ASSERT_TRUE(dir.isValid());
        scan = suitePath(dir.path().toStdString() + "/a.wzs");
        halfResolutionOutput = false;
    }
    void TearDown() override { halfResolutionOutput = false; }
    QTemporaryDir dir;
    std::string scan;
};

TEST_F(PhotographFiles, DataFileEntriesAndDefaults)
{
    ASSERT_TRUE(coded(64, 32).save(dir.path() + "/a.JPG", "JPG"));
    ColourGenerationHelper without;
    uint8_t found = 0;
    without.loadPhotograph(scan, found, 64, 32, 0, 0, false);
    ASSERT_EQ(found, 1) << "the upper-case extension is found too";
    EXPECT_EQ(without.yOrigin, 31) << "no data file";
    EXPECT_EQ(without.width(), 64);

    // The unnamed stream closes at the end of the statement, so the entries are on disk before the
    // load. With this file yOrigin ends at 0, neither the 31 used without one nor 4.
    std::ofstream(dir.path().toStdString() + "/a.data") << "xOrigin,12\r\nsubDraw,2\nno comma here\nyOrigin,4,5\n";
    ColourGenerationHelper with;
    found = 0;
    with.loadPhotograph(scan, found, 64, 32, 0, 0, false);
    EXPECT_EQ(with.xOrigin, 12);
    EXPECT_EQ(with.subdraw, 2);
    EXPECT_EQ(with.yOrigin, 0);
    EXPECT_TRUE(with.overlapInColourFile);

    std::ofstream(dir.path().toStdString() + "/a.data") << "subDraw,-3\noverlapInColourFile,0\n";
    ColourGenerationHelper low;
    low.loadPhotograph(scan, found, 64, 32, 0, 0, false);
    EXPECT_EQ(low.subdraw, 1);
    EXPECT_FALSE(low.overlapInColourFile);
}

TEST_F(PhotographFiles, HalfSizePhotographOfTheBatchComesFirstAndIsHalved)
{
    ASSERT_TRUE(coded(64, 32).save(dir.path() + "/a_color.jpg", "JPG"));
    const std::string half = processorTempPath("a_half.png");
    ASSERT_TRUE(coded(2000, 1000).save(nativeQPath(half), "PNG"));
    halfResolutionOutput = true;
    ColourGenerationHelper helper;
    uint8_t found = 0;
    helper.loadPhotograph(scan, found, 64, 32, 0, 0, true);
    EXPECT_EQ(found, 1);
    // Half of 2000; a width of 64 would mean that a_color.jpg had been taken.
    EXPECT_EQ(helper.width(), 1000);
    EXPECT_EQ(helper.height(), 500);
    EXPECT_EQ(helper.depth(), 8) << "reduced to 256 colours";
    // This picture lies outside the fixture's temporary folder, which therefore does not remove
    // it.
    std::remove(nativePath(half).c_str());

    ColourGenerationHelper none;
    found = 0;
    none.loadPhotograph(suitePath(dir.path().toStdString() + "/b.wzs"), found, 64, 32, 0, 0, false);
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(none.generatingInColour);
}

}  // namespace
