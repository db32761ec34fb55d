/*
 * Checks the bubble files made from a scan: grey ones, palette ones when a photograph lies beside
 * the scan, and the enhanced ones that need a photograph. Each test builds a small scan with known
 * ranges and intensities, has writeBubbleFromScan() or writeEnhancedBubble() write it into a
 * temporary folder, and compares the pixels, range cells and header values with numbers worked out
 * by hand. Where the file is read back through a BubbleStore, the writer is closed or released
 * first. FixedTurnScan supplies the turn, so that a test can choose the bubble's width and centre
 * offset freely.
 */
#include "scanprocessor/ColourGenerationHelper.h"
#include "scanprocessor/ConvertedScanBubbles.h"
#include "scanprocessor/tests/ProcessorTestApp.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/Vector.h"
#include "scan/scanner/ScannerAlder.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

// A scan whose turn is given rather than derived from line records.
class FixedTurnScan : public WZCImage {
public:
    int stop = 0, endColumn = 0;
    // The angles are in radians; the bubble gives its end azimuth in degrees, so 3.0 is read back
    // as about 171.89.
    void getAzimuthRange(bool, double& start, double& end, int& startLine, int& stopLine, int& endLine) override
    {
        start = 0.0;
        end = 3.0;
        startLine = 0;
        stopLine = stop;
        endLine = endColumn;
    }
};

class ConvertedScanBubbles : public ::testing::Test {
protected:
    void SetUp() override
    {
        processorTestApplication();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString() + "/";
    }
    std::string file(const char* name) const { return folder + name; }
    // A 40 x 8 scan (ranges 1000 + 10 x + y, every pixel valid), its turn
    // the first `endLine` columns.
    void makeTurnScan(FixedTurnScan& scan, int columns, int rows, int endLine, int stopLine)
    {
        makeScan(scan, columns, rows);
        scan.endColumn = endLine;
        scan.stop = stopLine;
        // Grey bubble pixels are compared with this table, so it has to be built before a bubble
        // is written. The path set next also decides where a photograph is looked for.
        scan.buildDisplayLookupTable();
        scan.setNameAndPath(file("scan.wzc"));
    }
    // The progress callback is a plain function without a context argument, so its counter has to
    // be static, and a test that reads it must set it to 0 first.
    static int stepCount;
    static void step() { ++stepCount; }

    QTemporaryDir dir;
    std::string folder;
};

int ConvertedScanBubbles::stepCount = 0;

// PNG loses nothing, so the band colours come back exactly even under a .jpg name.
bool savePicture(const QImage& image, const std::string& path)
{
    // The lookups go by name; the picture itself may be any format.
    return image.save(QString::fromStdString(path), "PNG");
}

QImage bands(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(200, 20, 20) : qRgb(20, 20, 200));
    return image;
}

}  // namespace

TEST_F(ConvertedScanBubbles, GreyBubbleOfTheTurnWithMaskedPixelsAndRangeCells)
{
    FixedTurnScan scan;
    makeTurnScan(scan, 90, 8, 50, 50);
    // A partial-mask pixel heads its range cell (columns 4-7, rows 0-3);
    // the clip mask hides the whole cell of columns 8-11, rows 0-3.
    scan.getImageMask(PartialMask, false)->clearPixel(0, 4);
    // Masks take the row first, whereas pixelAt() and rangeAt() of the bubble take the column
    // first.
    ImageMask* clip = scan.getImageMask(ClipMask, false);
    for (int c = 8; c < 12; ++c)
        for (int r = 0; r < 4; ++r)
            clip->clearPixel(r, c);
    stepCount = 0;
    // The scan's own name is passed, yet the bubble lands in scan.int, as the extension is
    // replaced.
    auto writer = writeBubbleFromScan(&scan, file("scan.wzc"), &ConvertedScanBubbles::step, 1, true, false);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->getWidth(), 100) << "twice the end line";
    EXPECT_EQ(writer->getHeight(), 8);
    EXPECT_EQ(writer->getCentreOffset(), 0) << "no overlap: end line - stop line";
    EXPECT_EQ(stepCount, 90) << "one step per scan column";
    ASSERT_TRUE(writer->close());
    writer.reset();

    // The size below comes to 8192 + 800 + 100 = 9092 bytes.
    EXPECT_FALSE(pathExists(file("scan.int.old")));
    // Header, one byte a pixel, and 25 x 2 range cells of two bytes.
    EXPECT_EQ(QFileInfo(QString::fromStdString(file("scan.int"))).size(), 8192 + 100 * 8 + 2 * 25 * 2);
    BubbleStore bubble;
    ASSERT_EQ(bubble.open(file("scan.int")), 1);
    EXPECT_EQ(bubble.getColourMode(), 0);
    EXPECT_EQ(bubble.getRangeSubsample(), 4);
    EXPECT_EQ(bubble.getVersionRead(), scan.getBubbleVersion());
    EXPECT_FLOAT_EQ(bubble.getRangeUnit(), scan.getBubbleRangeScale());
    EXPECT_NEAR(bubble.getEndAzimuth(), 3.0 * 57.29577951308232, 1e-3);
    EXPECT_NEAR(bubble.getEndElevation(), 8 * scan.rowAngleStep(), 1e-5);
    const uint8_t* grey = scan.displayLookupTable();
    // The shift by 6 turns an intensity into an index of the display table, 64 intensities to an
    // entry.
    EXPECT_EQ(bubble.pixelAt(0, 0), grey[scan.intensityAt(0, 0) >> 6]);
    EXPECT_EQ(bubble.pixelAt(30, 5), grey[scan.intensityAt(30, 5) >> 6]);
    EXPECT_EQ(bubble.pixelAt(4, 0), 252u) << "partial mask marker";
    EXPECT_EQ(bubble.pixelAt(9, 2), 0u) << "clipped";
    for (int c : {0, 45, 89, 90, 99}) {
        EXPECT_EQ(bubble.pixelAt(c, 6), 0u) << "last two rows stay 0, column " << c;
        EXPECT_EQ(bubble.pixelAt(c, 7), 0u) << "last two rows stay 0, column " << c;
    }
    EXPECT_EQ(bubble.pixelAt(95, 3), 0u) << "bubble columns beyond the scan stay 0";

    EXPECT_EQ(bubble.rangeAt(0, 0), 1000) << "smallest range of the cell";
    // Pixel (4, 0) would give 1000 + 40 = 1040; with it masked, the least range left in the cell
    // is 1041 at (4, 1).
    EXPECT_EQ(bubble.rangeAt(4, 0), 1041) << "the masked pixel leaves its cell to the valid ones";
    EXPECT_EQ(bubble.rangeAt(8, 0), 65535) << "no valid pixel";
    EXPECT_EQ(bubble.rangeAt(0, 4), 1004) << "rows 4 and 5 of the cell; 6 and 7 are not read";
    // The cell of columns 92 to 95 lies past the 90 scan columns, so it has no ranges and holds
    // the same 65535 as a fully masked one.
    EXPECT_EQ(bubble.rangeAt(92, 0), 65535);
}

TEST_F(ConvertedScanBubbles, CentreOffsetFromTheLinesWithoutOverlapAndOldBubbleReplaced)
{
    FixedTurnScan scan;
    makeTurnScan(scan, 40, 4, 5000, 4900);
    // The offset is taken from the lines only when there is no overlap, so this must hold for the
    // 5000 - 4900 = 100 expected below.
    ASSERT_LT(scan.getOverlap(), 0.0);
    ASSERT_TRUE(savePicture(QImage(1, 1, QImage::Format_RGB32), file("scan.int")));  // an older bubble
    auto writer = writeBubbleFromScan(&scan, file("scan.int"), nullptr, 1, true, false);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->getCentreOffset(), 100);
    // 5000 - 100 = 4900, which is the stop line.
    EXPECT_EQ(writer->getCentreColumn(), 10000 / 2 - 100);
    // There is no close() here: releasing the writer must finish the file by itself, as the open()
    // below shows.
    writer.reset();
    BubbleStore bubble;
    ASSERT_EQ(bubble.open(file("scan.int")), 1);
    EXPECT_EQ(bubble.getWidth(), 10000);
    EXPECT_EQ(bubble.getCentreOffset(), 100);
    EXPECT_FALSE(pathExists(file("scan.int.old"))) << "the old bubble is replaced, not kept";

    // No scan, or a turn of no columns: no writer.
    EXPECT_FALSE(writeBubbleFromScan(nullptr, file("x.int"), nullptr, 1, true, false));
    // An end line of 0 would give a bubble of width 0, which is refused before a file is created.
    FixedTurnScan empty;
    makeTurnScan(empty, 8, 4, 0, 0);
    EXPECT_FALSE(writeBubbleFromScan(&empty, file("empty.int"), nullptr, 1, true, false));
    EXPECT_FALSE(pathExists(file("empty.int")));
}

// A scan converted from a point grid of 720 columns a turn keeps its rows
// half a degree apart, not a scanner's row step: the bubble's rows are too,
// and the bubble's pixel of a point looks where the point lies.
TEST_F(ConvertedScanBubbles, APointGridScansBubbleRowsAreTheScansRowsApart)
{
    constexpr int width = 720, height = 360;
    const double step = 2 * M_PI / width;
    // Here a counts half-degree steps around the vertical axis and b counts them down from
    // straight up, at a distance of 5.
    auto pointAt = [&](double a, double b) {
        return std::array<double, 3>{5 * std::sin(b * step) * std::sin(a * step),
                                     5 * std::sin(b * step) * std::cos(a * step), 5 * std::cos(b * step)};
    };
    PointGrid grid;
    grid.imageWidth = width;
    grid.imageHeight = height;
    // Just part of the sphere gets points, 160 rows of 520, and the pixels checked at the end lie
    // inside it. The added halves put a point at the middle of its pixel.
    for (int b = 100; b < 260; ++b)
        for (int a = 100; a < 620; ++a) {
            const auto p = pointAt(a + 0.5, b + 0.5);
            grid.points.insert(grid.points.end(), {float(p[0]), float(p[1]), float(p[2])});
            grid.intensities.push_back(int16_t(1000 + a % 100));
        }
    // The points are handed over as one row of 83200, so their place in the list does not tell
    // their place in the image.
    grid.columns = int32_t(grid.intensities.size());
    grid.rows = 1;
    {
        // The block ends the builder's life before the file is loaded, so the bubble is made
        // purely from what was saved.
        ScannerAlder built;
        ASSERT_TRUE(built.buildFromPointGrid(grid));
        ASSERT_EQ(built.saveWzcFile(file("grid.wzc"), false, false), ScanWritten);
    }
    WZCImage scan;
    ASSERT_EQ(scan.loadFile(file("grid.wzc"), 1, 24.0f), ScanRead);
    auto writer = writeBubbleFromScan(&scan, file("grid.wzc"), nullptr, 1, true, false);
    ASSERT_TRUE(writer);
    // 360 rows over 180 degrees.
    EXPECT_NEAR(writer->getRowsPerDegree(), 2.0, 1e-3);
    for (auto [c, r] : {std::pair{200, 120}, std::pair{300, 180}, std::pair{250, 240}}) {
        Vector d;
        ASSERT_TRUE(writer->pixelToDirection(c, r, d));
        const auto p = pointAt(c + 0.5, r + 0.5);
        // Three steps are 1.5 degrees, which leaves room for rounding to whole rows and columns.
        EXPECT_LT(angleBetween(d, Vector(p[0], p[1], p[2])), 3 * step) << c << ", " << r;
    }
}

TEST_F(ConvertedScanBubbles, RangesPastSixteenBitsLeaveTheirCellEmpty)
{
    FixedTurnScan scan;
    makeTurnScan(scan, 8, 6, 4, 4);
    // Extended ranges of a fine-range scan: 8/5 of the stored count, which
    // passes 16 bits for the first cell.
    scan.scannerModelCode = 1005;
    scan.intensityImageRef().setCompensationMode(1);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            scan.rangeImageRef().setPixel(c, r, 50000);
    // Makes sure that the fixture really passes 65535; otherwise the check of the empty cell would
    // prove nothing.
    ASSERT_EQ(scan.rangeAt(0, 0), 80000u);
    auto writer = writeBubbleFromScan(&scan, file("far.int"), nullptr, 1, true, false);
    ASSERT_TRUE(writer);
    // Cut to 16 bits, 80000 would become 14464, a believable but wrong range, so the cell is
    // marked empty instead.
    EXPECT_EQ(writer->rangeAt(0, 0), 65535);
    // 1040 * 8 / 5 = 1664 still fits.
    EXPECT_EQ(writer->rangeAt(4, 0), 1040 * 8 / 5);
}

TEST_F(ConvertedScanBubbles, PhotographGivesThePaletteBubble)
{
    FixedTurnScan scan;
    makeTurnScan(scan, 40, 8, 20, 20);
    ASSERT_TRUE(savePicture(bands(40, 8), file("scan.jpg")));
    auto writer = writeBubbleFromScan(&scan, file("scan.wzc"), nullptr, 1, true, false);
    ASSERT_TRUE(writer);
    writer.reset();

    ColourGenerationHelper photograph;
    uint8_t found = 0;
    // The photograph is loaded a second time to get the palette and indices to expect, which works
    // because reducing the same picture gives the same result.
    photograph.loadPhotograph(scan.getPath(), found, 40, 8, 0, 0, true);
    ASSERT_EQ(found, 1);
    BubbleStore bubble;
    ASSERT_EQ(bubble.open(file("scan.int")), 1);
    EXPECT_EQ(bubble.getColourMode(), 2);
    const QList<QRgb> table = photograph.colorTable();
    for (int i = 0; i < table.size(); ++i)
        EXPECT_EQ(uint32_t(bubble.getPalette()[std::size_t(i)]), table[i]) << i;
    // Both ends of each band, as the colour changes between columns 19 and 20.
    for (int c : {0, 19, 20, 39}) {
        const uint8_t index = photograph.getColourIndexAtPixel(c, 3, 0, false);
        EXPECT_EQ(bubble.pixelAt(c, 3), index) << c;
        // The order of the palette is not fixed, so the colour behind the index is tested and not
        // the index value.
        EXPECT_EQ(qRed(table[index]) > qBlue(table[index]), c < 20) << c;
    }
    EXPECT_EQ(bubble.rangeAt(4, 4), 1044);
}

TEST_F(ConvertedScanBubbles, UncreatableFileIsReportedAndKeptInMemory)
{
    MessageRecorder messages;
    FixedTurnScan scan;
    makeTurnScan(scan, 16, 6, 8, 8);
    // The folder "missing" does not exist, so the file cannot be created; the caller still gets a
    // writer with the right pixels, and isFileBacked() tells the difference.
    const std::string target = file("missing/scan.int");
    auto writer = writeBubbleFromScan(&scan, target, nullptr, 1, true, false);
    ASSERT_TRUE(writer);
    EXPECT_EQ(MessageRecorder::last, "Failed to create bubble file " + toBackslashes(target) + " !\nDisk Full?");
    EXPECT_FALSE(writer->isFileBacked());
    EXPECT_EQ(writer->pixelAt(2, 1), scan.displayLookupTable()[scan.intensityAt(2, 1) >> 6]);
    writer.reset();
    EXPECT_FALSE(pathExists(target));
}

TEST_F(ConvertedScanBubbles, EnhancedBubbleNeedsAPhotographAndKeepsTheOldFile)
{
    FixedTurnScan scan;
    makeTurnScan(scan, 40, 8, 20, 20);
    const std::string enhanced = file("Enhanced_Bubbles/scan.int");
    // Starts at 7 so that the check shows the call itself sets it to 0.
    uint8_t found = 7;
    EXPECT_FALSE(writeEnhancedBubble(&scan, enhanced, 3, found, false));
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(pathExists(file("Enhanced_Bubbles"))) << "nothing written without a photograph";

    ASSERT_TRUE(savePicture(bands(40, 8), file("scan_color.jpg")));
    ASSERT_TRUE(writeEnhancedBubble(&scan, enhanced, 3, found, false));
    EXPECT_EQ(found, 1);
    // The second call finds the first bubble in place and renames it to .old, unlike
    // writeBubbleFromScan(), which replaces it.
    ASSERT_TRUE(writeEnhancedBubble(&scan, enhanced, 3, found, false));
    EXPECT_TRUE(pathExists(enhanced + ".old"));

    BubbleStore bubble;
    ASSERT_EQ(bubble.open(enhanced), 1);
    EXPECT_EQ(bubble.getColourMode(), 3);
    EXPECT_EQ(bubble.getWidth(), 40) << "one pixel per scan column";
    EXPECT_EQ(bubble.getHeight(), 8);
    // Mode 3 pixels hold five bits a channel with red on top: 200 >> 3 = 25 and 20 >> 3 = 2, so
    // red is 25 * 1024 + 2 * 32 + 2 = 25666.
    const uint32_t red = (200u >> 3) << 10 | (20u >> 3) << 5 | (20u >> 3);
    const uint32_t blue = (20u >> 3) << 10 | (20u >> 3) << 5 | (200u >> 3);
    // Row 7 is the last one and carries colour here, whereas the grey bubble leaves its last two
    // rows at 0.
    EXPECT_EQ(bubble.pixelAt(3, 7), red);
    EXPECT_EQ(bubble.pixelAt(30, 7), blue);
    EXPECT_EQ(bubble.rangeAt(8, 4), 1084);

    uint8_t unused = 0;
    EXPECT_FALSE(writeEnhancedBubble(nullptr, enhanced, 3, unused, false));
}
