/*
 * Drives the panorama generator on small scans whose geometry is computed in the tests, so
 * expected sizes, angles, colours and bytes follow from arithmetic. Helpers write a grid, and
 * where needed a photograph, into a temporary folder that belongs to one test. The generator then
 * accumulates the points into planes, from which the pictures and bubbles are made, and writes a
 * converted scan. A fake source replaces file reading where block counts, buffer memory or scaling
 * are checked. Other tests compare two ways to the same result: task against single steps, shared
 * against own picture, predicted rows against kept rows.
 */
#include "scanprocessor/LimitReport.h"
#include "scanprocessor/ProcessorLog.h"
#include "scanprocessor/SyntheticImages.h"
#include "scanprocessor/tests/ProcessorTestApp.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "scan/bubbles/BubbleStore.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <QColor>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Shared by the grid writers and by the expected angles, so both sides of a comparison use the
// same value.
constexpr double pi = std::numbers::pi;

// A grid of a scanner turning once over `lines` lines, each line `points`
// points from the zenith down to 135 degrees, on a sphere of 5 m. Azimuths
// run from the +y axis towards +x. Intensities vary along both axes; faint
// ones stay between 10 and 15, as some makers' amplitudes do.
void writeSphereGrid(const std::string& path, int lines, int points, bool faint = false)
{
    // A fatal assertion in a helper returns from the helper alone; the calling test runs on with
    // whatever grid was written so far.
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(lines, points));
    writer.beginBlocks(50, path);
    for (int l = 0; l < lines; ++l) {
        const double azimuth = 2 * pi * l / lines;
        for (int p = 0; p < points; ++p) {
            // The half step keeps the first point off the zenith, where azimuth has no meaning.
            // With 100 points the last one lies at 135 * 99.5 / 100 = 134.325 degrees, the largest
            // polar angle the tests then expect.
            const double polar = (p + 0.5) * 0.75 * pi / points;
            const double r = 5.0;
            ASSERT_TRUE(writer.putPoint(l, p, r * std::sin(polar) * std::sin(azimuth),
                                        r * std::sin(polar) * std::cos(azimuth), r * std::cos(polar),
                                        int16_t(faint ? 10 + (l + p) % 6 : 2000 + 50 * (l % 40) + 30 * p)));
        }
    }
    ASSERT_TRUE(writer.closeXyzFile());
}

// Lines below half the grid red, the others blue; x the line, y the point.
QImage twoHalves(int lines, int points)
{
    // One pixel for each point of the grid: column and line number agree, so a colour found in a
    // panorama can be traced back to its scan line.
    QImage image(lines, points, QImage::Format_RGB32);
    for (int x = 0; x < lines; ++x)
        for (int y = 0; y < points; ++y)
            image.setPixel(x, y, x < lines / 2 ? qRgb(220, 30, 30) : qRgb(30, 30, 220));
    return image;
}

// Saves PNG data whatever the extension says. PNG is lossless, so tests can expect the exact
// values 220 and 30 even from a picture named .jpg; real JPEG data would shift them.
bool savePicture(const QImage& image, const std::string& path)
{
    // The photograph lookups go by name; the picture may be of any format.
    return image.save(QString::fromStdString(path), "PNG");
}

QImage loadPicture(const std::string& path)
{
    // A picture that cannot be read gives a null image with width and height 0, so the size checks
    // of the callers fail.
    return QImage(QString::fromStdString(path));
}

// The test framework builds a new fixture for each test, so no test sees another's files, and the
// temporary folder is removed with the fixture. A failed assertion in SetUp keeps the test body
// from running.
class SyntheticImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        processorTestApplication();
        ASSERT_TRUE(dir.isValid());
        // Ends in a slash, so file() can simply append a name; the tests that build expected log
        // paths from this string depend on that slash too.
        folder = dir.path().toStdString() + "/";
    }
    std::string file(const std::string& name) const { return folder + name; }

    QTemporaryDir dir;
    std::string folder;
};

// A source that keeps reporting more data, with every point at the origin.
class EndlessOrigin : public ToSynthetic {
public:
    // The file names are placeholders for the base class: grid size, blocks and factor come from
    // the overrides below. The announced size is kept apart from lineCount and pointsPerLine,
    // which are set when readGridSize() runs.
    EndlessOrigin(float factor, int lines, int points) : ToSynthetic("none.xyz", "none.xyz"), factor(factor)
    {
        announcedLines = lines;
        announcedPoints = points;
    }
    using ToSynthetic::allocateBuffers;
    using ToSynthetic::preparePass;
    // Counts capacity and not size, because clearing a vector leaves its memory allocated and
    // would look like zero by size.
    std::size_t heldBufferBytes() const
    {
        return pointBuffer.capacity() * sizeof(float) + intensityBuffer.capacity() * sizeof(uint16_t) +
               colourBuffer.capacity();
    }
    // The counter shows how many passes were made over the source, as a pass begins by asking for
    // the size.
    int readGridSize() override
    {
        ++sizeReads;
        lineCount = announcedLines;
        pointsPerLine = announcedPoints;
        return 1;
    }
    // Reports no photograph, the same -1 that the file reader gives when it finds none.
    int loadColourPhoto() override { return -1; }
    int setBlockSize() override
    {
        // With no points per line this is 0, the case in which the generator has nothing to
        // allocate or generate.
        blockCapacity = linesPerBlock * pointsPerLine;
        return 1;
    }
    // Writes no file. The arguments are kept as one string, so a single comparison also catches
    // two limits passed in the wrong order.
    int writeConvertedScan(float angle, int neighbours, int minRange, int maxRange, int minIntensity,
                           int maxIntensity) override
    {
        ++conversions;
        std::ostringstream s;
        s << angle << " " << neighbours << " " << minRange << " " << maxRange << " " << minIntensity << " "
          << maxIntensity;
        conversionArguments = s.str();
        return 1;
    }
    // Delivers two lines' worth of points whatever the block capacity is, and does not signal an
    // end. A pass over this source therefore ends by counting points against the announced grid.
    // The fill covers the buffer as it stands, so it has to be allocated before.
    int readNextBlock() override
    {
        ++blockReads;
        std::fill(pointBuffer.begin(), pointBuffer.end(), 0.0f);
        return 2 * pointsPerLine;
    }
    bool readResolutionFactor() override
    {
        // Stores the factor the test chose, where a file source would have to work it out from its
        // grid.
        resolutionFactor = factor;
        return true;
    }

    float factor;
    int announcedLines, announcedPoints;
    int sizeReads = 0, blockReads = 0, conversions = 0;
    std::string conversionArguments;
};

}  // namespace

// Freed buffers give their memory back, so that a pass that failed for want
// of memory does not keep the blocks it had.
TEST_F(SyntheticImages, FreedBuffersGiveTheirMemoryBack)
{
    EndlessOrigin source(1.0f, 8, 100);
    ASSERT_EQ(source.readGridSize(), 1);
    ASSERT_EQ(source.setBlockSize(), 1);
    ASSERT_TRUE(source.allocateBuffers());
    // Shows that memory was held at all; without it, the zero after freeBuffers() would prove
    // nothing.
    ASSERT_GT(source.heldBufferBytes(), 0u);
    source.freeBuffers();
    EXPECT_EQ(source.heldBufferBytes(), 0u);
}

TEST_F(SyntheticImages, ResolutionFactorScalesThePictureOnce)
{
    // The expected width is 10000 times the factor and the height half of that: 2.5 gives 25000 by
    // 12500. Scaling twice would give 62500 columns. The number of lines does not enter here.
    EndlessOrigin source(2.5f, 1000, 10);
    source.preparePass();
    EXPECT_EQ(source.getWidth(), 25000u);
    EXPECT_EQ(source.getHeight(), 12500u);
}

TEST_F(SyntheticImages, GridEndsWithItsAnnouncedLinesAndOriginPointsAddNothing)
{
    // Four lines of ten points announce 40 points, and each read reports 20, so the pass has to
    // stop after the second read. The factor 0.01 gives 100 columns if applied once and would give
    // 1 if applied twice.
    EndlessOrigin source(0.01f, 4, 10);
    ASSERT_TRUE(source.generate(4, 5.0f, 2, 300, 209712, 50, 32767));
    EXPECT_EQ(source.sizeReads, 1) << "one pass";
    EXPECT_EQ(source.blockReads, 2) << "40 announced points in blocks of 20";
    EXPECT_EQ(source.getWidth(), 100u) << "scaled once";
    EXPECT_EQ(source.getHeight(), 50u);
    EXPECT_EQ(source.conversions, 1);
    EXPECT_EQ(source.conversionArguments, "5 2 300 209712 50 32767");
    ASSERT_NE(source.getAccumulator(), nullptr);
    // A point at the scanner has no direction and so no cell to fall in: the weights stay zero,
    // and the largest polar angle stays at 0 as well.
    const std::vector<float>& weights = source.getAccumulator()->weightPlane();
    EXPECT_TRUE(std::all_of(weights.begin(), weights.end(), [](float w) { return w == 0.0f; }));
    EXPECT_EQ(source.getLargestPolarAngle(), 0.0f);

    // No points announced: no buffers, nothing generated or converted.
    EndlessOrigin empty(1.0f, 4, 0);
    // A failed generate() leaves no accumulated planes, and the later write calls must answer -1
    // without creating a file.
    EXPECT_FALSE(empty.generate(4, 5.0f, 2, 300, 209712, 50, 32767));
    EXPECT_EQ(empty.conversions, 0);
    EXPECT_EQ(empty.writeImage("PNG", 1, false, file("none.png")), -1) << "no picture";
    EXPECT_EQ(empty.writeBubble(0, file("none.int")), -1);
    EXPECT_FALSE(pathExists(file("none.png")));
}

TEST_F(SyntheticImages, GreyPictureFlatImagesAndBubbleFromAGrid)
{
    const std::string grid = file("scan.xyz");
    writeSphereGrid(grid, 200, 100);
    // Input and output share a path. The outputs take their names from it with the extension
    // replaced, scan.wzc, scan.png and scan.int, so none of them overwrites the grid.
    XyzToSynthetic synthetic(grid, grid);
    EXPECT_FALSE(synthetic.hasColour());
    ASSERT_TRUE(synthetic.generate(4, 5.0f, 2, 300, 209712, 50, 32767));
    EXPECT_FALSE(pathExists(grid)) << "the grid goes once converted";
    EXPECT_TRUE(pathExists(file("scan.wzc")));

    // About one column per grid line, half as many rows for 180 degrees.
    const unsigned w = synthetic.getWidth(), rows = synthetic.getRowsUsed();
    // With about 100 rows for 180 degrees a row spans 1.8 degrees. The lowest point, at 134.3
    // degrees, falls in row 74, counted from 0, so at least 75 rows are used and the rest below is
    // dropped.
    EXPECT_NEAR(double(w), 200.0, 1.0);
    EXPECT_NEAR(double(synthetic.getHeight()), 100.0, 1.0);
    EXPECT_GE(rows, 75u);
    EXPECT_LT(rows, synthetic.getHeight());
    EXPECT_NEAR(synthetic.getLargestPolarAngle(), 0.75 * pi * 99.5 / 100, 1e-3);

    ASSERT_EQ(synthetic.writeImage("PNG", 3, true), 1);
    const QImage stamped = loadPicture(file("scan.png"));
    // Sizes round up when subsampled, so a last incomplete group still gives a pixel: 200 columns
    // at a step of 3 give (200 + 2) / 3 = 67.
    EXPECT_EQ(stamped.width(), int((w + 2) / 3));
    EXPECT_EQ(stamped.height(), int((rows + 2) / 3));

    const QImage flat = synthetic.makeFlatImage(1);
    // The name passed ends in .xyz, and the format decides the extension of the file written, here
    // plain.png.
    ASSERT_EQ(synthetic.writeImage("PNG", 1, false, file("plain.xyz")), 1);
    // A PNG may load in another pixel format than it was saved from, and image comparison takes
    // the format into account, so both sides are brought to RGB32 first.
    const QImage plain = loadPicture(file("plain.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(plain.size(), flat.size());
    EXPECT_EQ(plain, flat);
    uint8_t grey = 0;
    ASSERT_EQ(synthetic.getAccumulator()->greyAt(50, 30, grey), 2);
    // Multiplying by 0x010101 repeats the grey in all three channels: grey 100 becomes 0x646464,
    // under an opaque alpha.
    EXPECT_EQ(flat.pixel(50, 30), 0xFF000000u + grey * 0x010101u);
    EXPECT_EQ(synthetic.writeImage("PNG", 1, false, file("missing/plain.png")), -1) << "a failed save says so";
    EXPECT_EQ(synthetic.writeImage("NOPE", 1, false), -1) << "a format no writer knows";
    EXPECT_FALSE(pathExists(file("scan.nope")));

    ASSERT_EQ(synthetic.writeBubble(0), 1);
    // The second call finds the bubble of the first in place; the earlier file has to survive as
    // scan.int.old.
    ASSERT_EQ(synthetic.writeBubble(0), 1);
    EXPECT_TRUE(pathExists(file("scan.int.old")));
    BubbleStore bubble;
    ASSERT_EQ(bubble.open(file("scan.int")), 1);
    EXPECT_EQ(bubble.getWidth(), int(w));
    EXPECT_EQ(bubble.getHeight(), int(rows));
    EXPECT_EQ(bubble.getColourMode(), 0);
    EXPECT_EQ(bubble.getVersionRead(), 4);
    EXPECT_EQ(bubble.getRangeSubsample(), 4);
    EXPECT_FLOAT_EQ(bubble.getRangeUnit(), 3.2f);
    EXPECT_FLOAT_EQ(bubble.getEndAzimuth(), 180.0f);
    EXPECT_NEAR(bubble.getEndElevation(), synthetic.getLargestPolarAngle() * 180.0 / pi, 1e-3);
    uint32_t highest = 0;
    for (int x = 0; x < bubble.getWidth(); ++x)
        for (int y = 0; y < bubble.getHeight(); ++y)
            highest = std::max(highest, bubble.pixelAt(x, y));
    // Bubble greys are scaled by 239 / 256 with the fraction dropped: 239 * 239 / 256 is 223.1,
    // stored as 223. The lower bound of 200 shows that the scale is really used up to its top.
    EXPECT_LE(highest, 223u) << "grey level 239 is stored as 223";
    EXPECT_GT(highest, 200u);
    ASSERT_EQ(synthetic.getAccumulator()->greyAt(120, 20, grey), 2);
    EXPECT_EQ(bubble.pixelAt(120, 20), uint32_t(grey * 239 / 256));
    // 5000 mm / 3.2 mm is 1562.5, and the stored count is the whole part. Row 40 lies near 72
    // degrees, well inside the scanned rows.
    EXPECT_EQ(bubble.rangeAt(40, 40), 1562) << "5 m in units of 3.2 mm";
    // Row 76 begins near 136.8 degrees, past the lowest point at 134.3, so its range holds the
    // largest 16-bit value as the mark for no measurement.
    EXPECT_EQ(bubble.rangeAt(40, 76), 65535) << "below the scanned rows";
}

TEST_F(SyntheticImages, PhotographNamesAndLineColours)
{
    const std::string grid = file("a.xyz");
    writeSphereGrid(grid, 20, 10);
    {
        XyzToSynthetic none(grid, file("out.xyz"));
        EXPECT_EQ(none.loadColourPhoto(), -1);
        EXPECT_FALSE(none.hasColour());
    }
    // Written again, so the second generator does not depend on what the first one left behind.
    writeSphereGrid(grid, 20, 10);
    ASSERT_TRUE(savePicture(twoHalves(20, 10), file("a_color.jpg")));
    XyzToSynthetic colour(grid, file("out.xyz"));
    // The return value tells which name matched: 1 for the grid's own base name, 2 for the one
    // with _color added, -1 for none.
    EXPECT_EQ(colour.loadColourPhoto(), 2) << "a_color.jpg for a.xyz";
    EXPECT_TRUE(colour.hasColour());
    // Mirroring left to right swaps the halves, so the colours read below show which of the two
    // files is in use. a_color.jpg is still there, and a second load has to prefer a.JPG to it.
    ASSERT_TRUE(savePicture(twoHalves(20, 10).mirrored(true, false), file("a.JPG")));
    EXPECT_EQ(colour.loadColourPhoto(), 1) << "a.jpg first, in either case";

    colour.readGridSize();
    // Four bytes for each of the ten points, in the order red, green, blue, alpha. colourOfLine()
    // is given no length, so the caller's buffer must be large enough for a whole line.
    std::vector<uint8_t> bytes(4 * 10, 0);
    EXPECT_EQ(colour.colourOfLine(nullptr, 3), -1);
    EXPECT_EQ(colour.colourOfLine(bytes.data(), 3), 2);
    // a.JPG is mirrored: line 3 lies in its blue half, line 13 in its red.
    EXPECT_EQ(bytes[0], 30);
    EXPECT_EQ(bytes[1], 30);
    EXPECT_EQ(bytes[2], 220);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(colour.colourOfLine(bytes.data(), 13), 2);
    // Checks the last point of the line, so a line filled in part would be noticed. Column 13 of
    // the mirrored picture was column 6 before, in the red half.
    EXPECT_EQ(bytes[4 * 9], 220);
    EXPECT_EQ(bytes[4 * 9 + 2], 30);
    EXPECT_EQ(colour.colourOfLine(bytes.data(), 25), 2) << "beyond the photograph";
    EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);
}

// The photograph is read for the lines' colours only: once the last line's
// are read, its memory goes, and the picture keeps its colours.
TEST_F(SyntheticImages, ThePhotographGoesOnceTheLastLinesColoursAreRead)
{
    // One block, its colours read with the photograph; then several.
    for (const int lines : {200, 450}) {
        SCOPED_TRACE(lines);
        const std::string grid = file("p.xyz");
        writeSphereGrid(grid, lines, 100);
        ASSERT_TRUE(savePicture(twoHalves(lines, 100), file("p.jpg")));
        XyzToSynthetic synthetic(grid, grid);
        ASSERT_TRUE(synthetic.accumulate(4));
        EXPECT_TRUE(synthetic.hasColour());
        // hasColour() has to stay true although the image is already null; it cannot be derived
        // from whether the photograph is still held.
        EXPECT_TRUE(synthetic.getPhotograph().isNull());
        uint32_t colour = 0;
        ASSERT_EQ(synthetic.getAccumulator()->colourAt(20, 50, colour), 2);
        // The alpha byte is masked out, since an opaque black cell would otherwise count as
        // coloured.
        EXPECT_NE(colour & 0xFFFFFFu, 0u);
    }
}

TEST_F(SyntheticImages, ColourBubblesFromThePhotograph)
{
    const std::string grid = file("c.xyz");
    writeSphereGrid(grid, 200, 100);
    ASSERT_TRUE(savePicture(twoHalves(200, 100), file("c.jpg")));
    // The folder has to exist before anything is written there: a save into a missing folder gives
    // -1.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file("out"))));
    const std::string out = file("out/c.xyz");
    XyzToSynthetic synthetic(grid, out);
    ASSERT_TRUE(synthetic.generate(4, 5.0f, 2, 300, 209712, 50, 32767));
    ASSERT_TRUE(synthetic.hasColour());
    ASSERT_EQ(synthetic.writeImage("JPG", 1, false), 1);
    // The picture out/c.jpg shares its name with the photograph c.jpg; the separate output folder
    // keeps the one from replacing the other.
    EXPECT_EQ(loadPicture(file("out/c.jpg")).width(), int(synthetic.getWidth()));

    // Column 50 looks along line 50 (red), column 150 along line 150 (blue).
    const int redColumn = 50, blueColumn = 150, row = 30;
    // Five bits for each channel, red highest. 220 >> 3 is 27 and 30 >> 3 is 3, so red packs to 27
    // * 1024 + 3 * 32 + 3 = 27747, and blue to 3 * 1024 + 3 * 32 + 27 = 3195.
    const uint16_t red16 = uint16_t((220 >> 3) << 10 | (30 >> 3) << 5 | (30 >> 3));
    const uint16_t blue16 = uint16_t((30 >> 3) << 10 | (30 >> 3) << 5 | (220 >> 3));
    ASSERT_EQ(synthetic.writeBubble(2, file("out/k2.int")), 1);
    BubbleStore k2;
    ASSERT_EQ(k2.open(file("out/k2.int")), 1);
    // The kind passed to writeBubble() is not the mode stored in the file. The tests expect kinds
    // 0, 1, 2 and 5 to read back as modes 0, 2, 3 and 4.
    EXPECT_EQ(k2.getColourMode(), 3);
    EXPECT_EQ(k2.pixelAt(redColumn, row), red16);
    EXPECT_EQ(k2.pixelAt(blueColumn, row), blue16);

    ASSERT_EQ(synthetic.writeBubble(1, file("out/k1.int")), 1);
    BubbleStore k1;
    ASSERT_EQ(k1.open(file("out/k1.int")), 1);
    EXPECT_EQ(k1.getColourMode(), 2);
    // In this mode a pixel is an index into the palette, not a colour. Reducing the picture to a
    // palette may shift the colours, so the test asks just for a clearly dominant channel.
    const QRgb k1Red = QRgb(k1.getPalette()[k1.pixelAt(redColumn, row)]);
    const QRgb k1Blue = QRgb(k1.getPalette()[k1.pixelAt(blueColumn, row)]);
    EXPECT_GT(qRed(k1Red), 150);
    EXPECT_GT(qBlue(k1Blue), 150);

    // Hue and saturation of the photograph, brightness of the intensities.
    ASSERT_EQ(synthetic.writeBubble(5, file("out/k5.int")), 1);
    BubbleStore k5;
    ASSERT_EQ(k5.open(file("out/k5.int")), 1);
    EXPECT_EQ(k5.getColourMode(), 4);
    uint8_t grey = 0;
    ASSERT_EQ(synthetic.getAccumulator()->greyAt(redColumn, row, grey), 2);
    const QColor hsv = QColor::fromRgb(QRgb(k5.pixelAt(redColumn, row)));
    // Red 220 with equal green and blue has hue 0, which the change of brightness must not move.
    // The value may be off by one from rounding between HSV and RGB.
    EXPECT_EQ(hsv.hsvHue(), 0);
    EXPECT_NEAR(hsv.value(), grey, 1);

    // The task: pictures, the kind-0 bubble beside the output and the
    // enhanced one in its folder; the grid and its photograph go.
    writeSphereGrid(grid, 200, 100);
    // The kinds are a bit mask: 1 asks for the plain bubble beside the output, 4 for the one under
    // Enhanced_Bubbles. The task finds c.jpg here, so generate() above had left it in place; after
    // this call, whose last argument is true, it is gone.
    ASSERT_TRUE(generateSyntheticImages(grid, file("out/task.xyz"), 1u | 4u, true, 5.0f, 2, 300, 209712, 50, 32767,
                                        true));
    for (const char* name : {"out/task.png", "out/task.jpg", "out/task.wzc", "out/task.int",
                             "out/Enhanced_Bubbles/task.int"})
        EXPECT_TRUE(pathExists(file(name))) << name;
    EXPECT_FALSE(pathExists(grid));
    EXPECT_FALSE(pathExists(file("c.jpg")));
    BubbleStore task;
    ASSERT_EQ(task.open(file("out/task.int")), 1);
    EXPECT_EQ(task.getColourMode(), 0);
    BubbleStore enhanced;
    ASSERT_EQ(enhanced.open(file("out/Enhanced_Bubbles/task.int")), 1);
    EXPECT_EQ(enhanced.getColourMode(), 3);
}

// The generator reading each line's colours with its points, as every
// block but the first is read.
class ColoursWithPoints : public XyzToSynthetic {
public:
    using XyzToSynthetic::XyzToSynthetic;
    // Answering -1 declines the early read, so the first block goes the same way as the later
    // ones.
    int readBlockAhead() override { return -1; }
};

// The first block's points are read before the photograph is there and
// coloured after it: its colours and every other block's are those of the
// lines read with their colours, line for line.
TEST_F(SyntheticImages, TheFirstBlockReadBeforeThePhotographTakesItsLinesColours)
{
    // Three blocks of lines, each line of the photograph its own colour.
    const int lines = 450, points = 60;
    QImage photograph(lines, points, QImage::Format_RGB32);
    for (int x = 0; x < lines; ++x)
        for (int y = 0; y < points; ++y)
            photograph.setPixel(x, y, qRgb(x % 256, (3 * x + y) % 256, (x / 2 + 5 * y) % 256));
    auto run = [&](const std::string& name, bool ahead) {
        const std::string grid = file(name + ".xyz");
        writeSphereGrid(grid, lines, points);
        // The fatal assertions return without a value and so cannot be used in a lambda that
        // returns the generator.
        EXPECT_TRUE(savePicture(photograph, file(name + ".jpg")));
        std::unique_ptr<XyzToSynthetic> synthetic =
            ahead ? std::make_unique<XyzToSynthetic>(grid, file(name + "_out.xyz"))
                  : std::make_unique<ColoursWithPoints>(grid, file(name + "_out.xyz"));
        EXPECT_TRUE(synthetic->accumulate(4));
        EXPECT_TRUE(synthetic->hasColour());
        return synthetic;
    };
    const auto ahead = run("ahead", true), together = run("together", false);
    ASSERT_EQ(ahead->getRowsUsed(), together->getRowsUsed());
    // With no rows the loops below would compare nothing and the test would pass on an empty
    // picture.
    ASSERT_GT(ahead->getRowsUsed(), 0u);
    int differing = 0;
    for (uint32_t column = 0; column < ahead->getWidth(); ++column)
        for (uint32_t row = 0; row < ahead->getRowsUsed(); ++row) {
            uint32_t a = 0, b = 0;
            ASSERT_EQ(ahead->getAccumulator()->colourAt(column, row, a), 2);
            ASSERT_EQ(together->getAccumulator()->colourAt(column, row, b), 2);
            // Differences are counted and checked once, so a shifted line gives a single failure
            // and not thousands.
            differing += a != b;
        }
    EXPECT_EQ(differing, 0);
}

// The flat picture is made in bands of columns on several threads: every
// pixel must still be the colour, or the grey, of its own cell.
TEST_F(SyntheticImages, EveryFlatPixelIsItsCellsValue)
{
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "grey");
        // The two cases use different base names: fg.xyz has no fg.jpg beside it, so the grey run
        // cannot pick up a photograph.
        const std::string grid = file(colour ? "fc.xyz" : "fg.xyz");
        writeSphereGrid(grid, 300, 100);
        if (colour) {
            ASSERT_TRUE(savePicture(twoHalves(300, 100), file("fc.jpg")));
        }
        XyzToSynthetic synthetic(grid, grid);
        ASSERT_TRUE(synthetic.generate(4, 5.0f, 2, 300, 209712, 50, 32767));
        ASSERT_EQ(synthetic.hasColour(), colour);
        const PanoramaAccumulator& planes = *synthetic.getAccumulator();
        for (const int s : {1, 2, 3}) {
            SCOPED_TRACE(s);
            const QImage flat = synthetic.makeFlatImage(s);
            ASSERT_EQ(flat.width(), int((synthetic.getWidth() + unsigned(s) - 1) / unsigned(s)));
            ASSERT_EQ(flat.height(), int((synthetic.getRowsUsed() + unsigned(s) - 1) / unsigned(s)));
            int differing = 0;
            for (int x = 0; x < flat.width(); ++x)
                for (int y = 0; y < flat.height(); ++y) {
                    // Opaque black is what a cell without data is expected to show. In the colour
                    // case colourAt() replaces the whole value; in the grey case the grey is added
                    // to it.
                    uint32_t expected = 0xFF000000u;
                    if (colour) {
                        // A subsampled pixel is the value of the first cell of its block, taken at
                        // x * s and y * s, not a mean. The planes are therefore the reference for
                        // each step size.
                        planes.colourAt(uint32_t(x * s), uint32_t(y * s), expected);
                    } else {
                        uint8_t grey = 0;
                        planes.greyAt(uint32_t(x * s), uint32_t(y * s), grey);
                        expected += grey * 0x010101u;
                    }
                    differing += flat.pixel(x, y) != expected ? 1 : 0;
                }
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST_F(SyntheticImages, TheSharedFullPictureIsMadeOnceAndGivesTheSameFiles)
{
    const std::string grid = file("s.xyz");
    writeSphereGrid(grid, 200, 100);
    ASSERT_TRUE(savePicture(twoHalves(200, 100), file("s.jpg")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file("out"))));
    XyzToSynthetic synthetic(grid, file("out/s.xyz"));
    ASSERT_TRUE(synthetic.generate(4, 5.0f, 2, 300, 209712, 50, 32767));
    ASSERT_TRUE(synthetic.hasColour());
    const QImage own = synthetic.makeFlatImage(1);

    // Asked for on two threads at once, as the side jobs do.
    ToSynthetic::SharedFlatImage full(synthetic);
    QImage first, second;
    // The thread writes first and the test writes second, so get() is the one place where they
    // meet. The join has to come before first is read.
    std::thread other([&] { first = full.get(); });
    second = full.get();
    other.join();
    EXPECT_EQ(first, own);
    // QImage copies share their pixels until one is changed, so equal addresses prove a single
    // picture. constBits() is needed for this, because bits() would detach the copy and give a new
    // address.
    EXPECT_EQ(first.constBits(), second.constBits()) << "one picture, not two";

    auto bytesOf = [](const std::string& path) {
        std::ifstream in(nativePath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_EQ(synthetic.writeBubble(1, file("out/own.int")), 1);
    ASSERT_EQ(synthetic.writeBubble(1, file("out/shared.int"), &full), 1);
    EXPECT_EQ(bytesOf(file("out/shared.int")), bytesOf(file("out/own.int")));
    // The prepared image must refer to the shared pixels and not to a copy, which the address
    // shows; comparing contents would not tell the two apart.
    EXPECT_EQ(synthetic.prepareImage("JPG", 1, false, {}, &full).image.constBits(), first.constBits());
    EXPECT_EQ(synthetic.prepareImage("PNG", 3, false, {}, &full).image, synthetic.makeFlatImage(3))
        << "another subsample makes its own";
    // Writing the palette bubble reduces the colours. Other jobs may hold the same picture, so
    // that reduction has to work on its own copy.
    EXPECT_EQ(first, own) << "the quantised bubble left the shared picture as it was";
}

TEST_F(SyntheticImages, FailedConversionIsLoggedAndTheTaskGoesOn)
{
    const std::string log = file("run.log");
    ASSERT_TRUE(processorlog::openRunLog(log));
    const std::string grid = file("g.xyz");
    writeSphereGrid(grid, 40, 20);
    // The folder does not exist, so the converted scan cannot be written there. generate() still
    // returns true, and the failure shows up in the log.
    const std::string out = file("missing/g.xyz");
    {
        XyzToSynthetic synthetic(grid, out);
        ASSERT_TRUE(synthetic.generate(4, 5.0f, 2, 300, 209712, 50, 32767));
    }
    // Closed before the file is read back, so that buffered lines are in it.
    processorlog::closeRunLog();
    EXPECT_FALSE(pathExists(grid)) << "deleted all the same";
    std::ifstream in(nativePath(log));
    std::stringstream text;
    text << in.rdbuf();
    // The message gives the path with backslashes on each platform, hence the conversion of the
    // folder and the literal one before the file name.
    EXPECT_NE(text.str().find("There was a problem converting scan '" + toBackslashes(folder) +
                              "missing\\g.wzc'. Continuing..."),
              std::string::npos)
        << text.str();

    // Without a grid nothing is generated.
    XyzToSynthetic missing(file("absent.xyz"), out);
    EXPECT_EQ(missing.readGridSize(), 0);
    EXPECT_FALSE(missing.readResolutionFactor());
    EXPECT_FALSE(missing.generate(4, 5.0f, 2, 300, 209712, 50, 32767));
}

namespace {

// The counts "removed N of M points" of the log line that starts with
// `prefix`; {-1, -1} when there is none.
std::pair<long long, long long> removedOf(const std::string& log, const std::string& prefix)
{
    // Takes the first place the prefix occurs. From "Intensity limit 50 to 32767 removed 0 of 7200
    // points" with the prefix up to 32767, the result is {0, 7200}.
    const size_t at = log.find(prefix);
    if (at == std::string::npos)
        return {-1, -1};
    long long removed = -1, points = -1;
    // A line that goes on differently leaves the counts at -1, so callers see a broken format as
    // they see a missing line.
    std::sscanf(log.c_str() + at + prefix.size(), " removed %lld of %lld points", &removed, &points);
    return {removed, points};
}

}  // namespace

TEST_F(SyntheticImages, TheLimitsLogWhatTheyRemoveAndWarnWhenItIsMostOfTheScan)
{
    struct Case {
        const char* name;
        bool faint;
        bool warned;
    };
    for (const Case& c : {Case{"bright", false, false}, Case{"faint", true, true}}) {
        SCOPED_TRACE(c.name);
        // The list of warnings lives outside the fixture and outlasts a test, so it is emptied
        // before each case and again at the end.
        limitWarnings().clear();
        const std::string log = file(std::string(c.name) + ".log");
        ASSERT_TRUE(processorlog::openRunLog(log));
        const std::string grid = file(std::string(c.name) + ".xyz");
        writeSphereGrid(grid, 120, 60, c.faint);
        {
            XyzToSynthetic synthetic(grid, grid);
            ASSERT_TRUE(synthetic.generate(4, 5.0f, 2, 300, 209712, 50, 32767));
        }
        processorlog::closeRunLog();
        std::ifstream in(nativePath(log));
        std::stringstream text;
        text << in.rdbuf();
        const auto intensity = removedOf(text.str(), "Intensity limit 50 to 32767");
        const auto range = removedOf(text.str(), "Range limit 300 to 209712");
        // The grid holds 120 * 60 = 7200 points. The bound also rejects the -1 returned when the
        // log line is not found.
        ASSERT_GT(intensity.second, 5000) << text.str();
        // Both limits must report against the same total, otherwise the two log lines could not be
        // compared.
        EXPECT_EQ(range.second, intensity.second);
        EXPECT_EQ(range.first, 0) << "every point lies 5 m out";
        // Faint intensities run from 10 to 15 and all fall under the limit of 50; bright ones
        // start at 2000 and all pass.
        EXPECT_EQ(intensity.first, c.faint ? intensity.second : 0);
        EXPECT_NE(text.str().find("points of " + nativePath(folder) + c.name + ".wzc\n"), std::string::npos)
            << text.str();
        ASSERT_EQ(limitWarnings().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            // The warning carries the bare file name, whereas the log line checked above gives the
            // full path.
            EXPECT_EQ(limitWarnings()[0], "Warning: the intensity limit (50 to 32767) removed " +
                                              std::to_string(intensity.first) + " of " +
                                              std::to_string(intensity.second) + " points of faint.wzc");
        }
    }
    limitWarnings().clear();
}

namespace {

// A grid of `lines` lines of `points` points, each point as `at` gives it
// (line, point) -> x, y, z; intensities vary along both axes.
template <class At>
void writeGrid(const std::string& path, int lines, int points, At at)
{
    SimpleScanXLCore writer;
    ASSERT_TRUE(writer.setSize(lines, points));
    writer.beginBlocks(50, path);
    for (int l = 0; l < lines; ++l)
        for (int p = 0; p < points; ++p) {
            // Zeroed for each point, so a callback that leaves them alone yields a point at the
            // scanner.
            double x = 0, y = 0, z = 0;
            at(l, p, x, y, z);
            // Intensities lie between 1500 and 1500 + 37 * 49 + 11 * 89 = 4292, inside the limits
            // passed to the conversion, so those limits remove none of these points.
            ASSERT_TRUE(writer.putPoint(l, p, x, y, z, int16_t(1500 + 37 * (l % 50) + 11 * (p % 90))));
        }
    ASSERT_TRUE(writer.closeXyzFile());
}

// A room seen from inside: a box of 6 x 4 x 3 m around the scanner, the
// rows from the zenith down to `lowest` radians.
void writeRoomGrid(const std::string& path, int lines, int points, double lowest)
{
    writeGrid(path, lines, points, [&](int l, int p, double& x, double& y, double& z) {
        const double azimuth = 2 * pi * l / lines, polar = (p + 0.5) * lowest / points;
        const double dx = std::sin(polar) * std::sin(azimuth), dy = std::sin(polar) * std::cos(azimuth),
                     dz = std::cos(polar);
        double t = 1e9;
        // A ray leaves the box at the nearest wall it meets, so the smallest half / |d| wins. The
        // scanner stands 1.2 m below the ceiling and 1.8 m above the floor: straight down gives t
        // = 1.8. Directions almost parallel to a wall are skipped, which avoids dividing by zero.
        for (const auto& [d, half] : {std::pair{dx, 3.0}, std::pair{dy, 2.0}, std::pair{dz, dz > 0 ? 1.2 : 1.8}})
            if (std::abs(d) > 1e-9)
                t = std::min(t, half / std::abs(d));
        x = t * dx;
        y = t * dy;
        z = t * dz;
    });
}

// Every regular file under `folder` by its path below it, with its bytes.
std::map<std::string, std::string> filesUnder(const std::string& folder)
{
    // A map keeps the names sorted, so two folders can be compared whatever order the directory is
    // walked in.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files[std::filesystem::relative(entry.path(), folder).string()] = bytes.str();
    }
    return files;
}

}  // namespace

// The task makes the converted scan beside the picture, and the pictures
// and bubbles beside one another: every file must be, byte for byte, the
// one its step gives when the steps are made one after the other.
TEST_F(SyntheticImages, TheTaskGivesTheFilesOfItsStepsMadeOneAfterAnother)
{
    struct Case {
        const char* name;
        bool photograph;
        unsigned bubbleKinds;
    };
    for (const Case& c : {Case{"grey", false, 1u}, Case{"colour", true, 2u | 4u}, Case{"plain", true, 1u}}) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> made[2];
        for (int sequential = 0; sequential < 2; ++sequential) {
            // Both runs use the same file names below separate roots, so the relative paths match
            // and neither run finds the other's files.
            const std::string root = file(std::string(c.name) + (sequential ? "/steps/" : "/task/"));
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "out")));
            const std::string grid = root + "room.xyz", out = root + "out/room.xyz";
            // Written anew for each run, because a converted grid is deleted and could not serve
            // twice.
            writeRoomGrid(grid, 400, 300, 0.8 * pi);
            if (c.photograph) {
                ASSERT_TRUE(savePicture(twoHalves(400, 300), root + "room.jpg"));
            }
            if (!sequential) {
                ASSERT_TRUE(generateSyntheticImages(grid, out, c.bubbleKinds, true, 5.0f, 2, 300, 209712, 50, 32767,
                                                    false));
            } else {
                XyzToSynthetic synthetic(grid, out);
                // Has to come first: the pictures and bubbles below are all made from the planes
                // it fills. The conversion is put last here.
                ASSERT_TRUE(synthetic.accumulate(4));
                ASSERT_EQ(synthetic.writeImage("PNG", 3, true), 1);
                if (c.photograph) {
                    ASSERT_EQ(synthetic.writeImage("JPG", 1, false), 1);
                }
                // Bit 1 of the mask stands for bubble kind 0, bit 2 for kind 1 and bit 4 for the
                // enhanced kind 2. The first two share the name room.int, so one of them is
                // written.
                ASSERT_EQ(synthetic.writeBubble(c.bubbleKinds & 1u ? 0 : 1), 1);
                if (c.photograph && (c.bubbleKinds & 4u)) {
                    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "out/Enhanced_Bubbles")));
                    ASSERT_EQ(synthetic.writeBubble(2, root + "out/Enhanced_Bubbles/room.int"), 1);
                }
                ASSERT_EQ(synthetic.writeConvertedScan(5.0f, 2, 300, 209712, 50, 32767), 1);
            }
            made[sequential] = filesUnder(root + "out");
        }
        std::vector<std::string> names;
        for (const auto& [name, bytes] : made[1])
            names.push_back(name);
        // Has to follow the sorted order of the map: the capital E of Enhanced_Bubbles comes
        // before room, and jpg goes between int and png.
        std::vector<std::string> expected = {"room.int", "room.png", "room.wzc"};
        if (c.photograph)
            expected.insert(expected.begin() + 1, "room.jpg");
        if (c.photograph && (c.bubbleKinds & 4u))
            expected.insert(expected.begin(), "Enhanced_Bubbles/room.int");
        ASSERT_EQ(names, expected);
        ASSERT_EQ(made[0].size(), made[1].size());
        for (const auto& [name, bytes] : made[1]) {
            const auto task = made[0].find(name);
            ASSERT_NE(task, made[0].end()) << name;
            // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not the
            // binary contents.
            EXPECT_TRUE(task->second == bytes) << name << ": " << task->second.size() << " bytes, not " << bytes.size();
        }
    }
}

// The converted scan is sized before the points are added: the rows a pass
// over the grid predicts must be those flattening keeps, whatever the
// lowest point is (one straight down has no azimuth and is not drawn, but
// its polar angle counts), and points at the scanner count for nothing.
// A grid of many lines is read in stretches: the deepest point counts
// wherever it lies, but not past a line the file ends in, as the points
// accumulated stop there too.
TEST_F(SyntheticImages, TheRowsOfManyLinesArePredictedAsFlatteningKeepsThem)
{
    struct Case {
        const char* name;
        int deepLine;
        bool cut;  // the file ends about three quarters of the way in
    };
    std::map<std::string, uint32_t> rows;
    for (const Case& c : {Case{"first", 3, false}, Case{"last", 590, false}, Case{"cut", 590, true}}) {
        SCOPED_TRACE(c.name);
        const std::string grid = file(std::string(c.name) + ".xyz");
        writeGrid(grid, 600, 40, [&](int l, int p, double& x, double& y, double& z) {
            // One point reaches 0.9 * 180 = 162 degrees while the others end at 88.9, so the
            // number of rows hangs on whether that single point is seen.
            const double azimuth = 2 * pi * l / 600,
                         polar = l == c.deepLine && p == 39 ? 0.9 * pi : (p + 0.5) * 0.5 * pi / 40;
            x = 4 * std::sin(polar) * std::sin(azimuth);
            y = 4 * std::sin(polar) * std::cos(azimuth);
            z = 4 * std::cos(polar);
        });
        if (c.cut)
            std::filesystem::resize_file(nativePath(grid), std::filesystem::file_size(nativePath(grid)) * 3 / 4);
        XyzToSynthetic synthetic(grid, grid);
        ASSERT_TRUE(synthetic.startAccumulation(4));
        // Asked between starting and adding the points, which is when the size is needed. The pass
        // must leave the source able to deliver its points again for accumulatePoints().
        const uint32_t predicted = synthetic.predictRowsUsed();
        ASSERT_TRUE(synthetic.accumulatePoints());
        EXPECT_EQ(predicted, synthetic.getRowsUsed());
        rows[c.name] = predicted;
    }
    EXPECT_EQ(rows["first"], rows["last"]);
    EXPECT_LT(rows["cut"], rows["last"]) << "the deep point lies past the end";
}

TEST_F(SyntheticImages, TheRowsArePredictedAsFlatteningKeepsThem)
{
    struct Case {
        const char* name;
        double lowest;  // of the room's rows
        int special;    // 0 none, 1 the last point of line 7 straight down, 2 every point at the origin but one
    };
    for (const Case& c : {Case{"room", 0.8 * pi, 0}, Case{"shallow", 0.3 * pi, 0}, Case{"nadir", 0.6 * pi, 1},
                          Case{"origin", 0.7 * pi, 2}}) {
        SCOPED_TRACE(c.name);
        const std::string grid = file(std::string(c.name) + ".xyz");
        if (c.special == 0) {
            writeRoomGrid(grid, 120, 90, c.lowest);
        } else {
            writeGrid(grid, 120, 90, [&](int l, int p, double& x, double& y, double& z) {
                const double azimuth = 2 * pi * l / 120, polar = (p + 0.5) * c.lowest / 90;
                x = 4 * std::sin(polar) * std::sin(azimuth);
                y = 4 * std::sin(polar) * std::cos(azimuth);
                z = 4 * std::cos(polar);
                if (c.special == 1 && l == 7 && p == 89) {
                    // With x and y both zero the azimuth is undefined, yet the polar angle is 180
                    // degrees, far below the other rows, which end near 107 degrees.
                    x = y = 0;
                    z = -3;
                }
                // The point left over lies at 40.5 * 126 / 90 = 56.7 degrees. Were the points at
                // the origin counted with some angle of their own, they could change the rows.
                if (c.special == 2 && !(l == 60 && p == 40))
                    x = y = z = 0;
            });
        }
        XyzToSynthetic synthetic(grid, grid);
        ASSERT_TRUE(synthetic.startAccumulation(4));
        const uint32_t predicted = synthetic.predictRowsUsed();
        ASSERT_TRUE(synthetic.accumulatePoints());
        EXPECT_EQ(predicted, synthetic.getRowsUsed());
        if (c.special == 1) {
            EXPECT_EQ(synthetic.getRowsUsed(), synthetic.getHeight()) << "the nadir reaches the last row";
        }
        if (c.special == 0) {
            // The two rooms end near 144 and 54 degrees, short of straight down, so rows at the
            // bottom must be left off.
            EXPECT_LT(synthetic.getRowsUsed(), synthetic.getHeight());
        }
    }
}
