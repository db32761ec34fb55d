// Scans built from point grids: pixel placement, lost points and spare
// pixels, grid files converted in chunks with holes filled, the report log
// and the round trip of a built scan through the converted scan file.

#include "scan/scanner/ScannerAlder.h"
#include "scan/support/ScanHooks.h"
#include "scan/support/ScanStatusCode.h"

#include "scanexchange/SimpleScanXLCore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 360;  // one degree per pixel
constexpr int kHeight = 180;

// The point at distance d whose pixel position is (A, B) in pixels.
void pointAt(double A, double B, double d, float* out)
{
    const double w = 2 * M_PI / kWidth;
    const double a = A * w, z = B * w;
    out[0] = float(d * std::sin(z) * std::sin(a));
    out[1] = float(d * std::sin(z) * std::cos(a));
    out[2] = float(d * std::cos(z));
}

PointGrid gridOf(const std::vector<std::array<double, 4>>& cells)
{
    PointGrid g;
    g.columns = int32_t(cells.size());
    g.rows = 1;
    g.imageWidth = kWidth;
    g.imageHeight = kHeight;
    for (const auto& c : cells) {
        float p[3];
        pointAt(c[0], c[1], c[2], p);
        g.points.insert(g.points.end(), p, p + 3);
        g.intensities.push_back(int16_t(c[3]));
    }
    return g;
}

}  // namespace

TEST(ScannerAlder, PlacementOfAPoint)
{
    ScannerAlder scan;
    ASSERT_TRUE(scan.buildFromPointGrid(gridOf({{10.6, 20.6, 5.0, 100}})));
    EXPECT_EQ(scan.getSizeX(), kWidth);
    EXPECT_EQ(scan.getSizeY(), kHeight);
    EXPECT_EQ(scan.getScannerType(), -1);
    EXPECT_EQ(scan.getHeaderInt(1, 0), WZCImageCore::alderDataTypeCode);
    EXPECT_EQ(scan.getHeaderInt(74, 0), 1800000);
    EXPECT_EQ(scan.getHeaderInt(73, 0), 200000);
    EXPECT_EQ(scan.getHeaderInt(15001, 0), 1000);
    EXPECT_EQ(scan.rowStep(), 2);
    // 5 m = 25000 fifths of a millimetre: 1562 x 16 + 8.
    EXPECT_EQ(scan.rangeImageRef().getPixel(10, 20), 1562);
    EXPECT_EQ(scan.intensityAt(10, 20), 100);
    EXPECT_EQ(scan.encoderImageRef().getPixel(10, 20), 151 + 256 * 151);
    EXPECT_EQ(scan.rangeImageRef().getPixel(11, 20), 0);
    ASSERT_EQ(scan.encoderList().size(), size_t(kWidth));
    EXPECT_EQ(scan.encoderList()[90].w2, 450000);
    EXPECT_EQ(scan.encoderList()[kWidth / 2 + 90].w2, 450000);
    ImageMask* deletion = scan.findMask(DeletionMask);
    ASSERT_NE(deletion, nullptr);
    EXPECT_TRUE(deletion->testPixel(20, 10));
    EXPECT_FALSE(deletion->testPixel(20, 11));
}

TEST(ScannerAlder, SecondPointOnAFreeCentreOverwritesTheFirst)
{
    ScannerAlder scan;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(scan.buildFromPointGrid(gridOf({{10.6, 20.6, 5.0, 100}, {10.6, 20.6, 6.0, 200}})));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(scan.intensityAt(10, 20), 200);
    EXPECT_EQ(scan.rangeImageRef().getPixel(10, 20), 1875);
    EXPECT_NE(out.find("\n\nStarting Pass 1: Placing pixels     Lost: 1 pixels "), std::string::npos) << out;
    EXPECT_NE(out.find("\nStarting Pass 2: Finding spare pixels ... "), std::string::npos);
    EXPECT_NE(out.find("Lost: 0 of 64800 pixels "), std::string::npos);
}

TEST(ScannerAlder, PointNearTheLeftEdgeMovesLeftWithItsCodeReflected)
{
    ScannerAlder scan;
    ASSERT_TRUE(scan.buildFromPointGrid(gridOf({{10.6, 20.6, 5.0, 100}, {10.02, 20.6, 5.0, 50}})));
    EXPECT_EQ(scan.intensityAt(9, 20), 50);
    EXPECT_EQ(scan.encoderImageRef().getPixel(9, 20), 250 + 256 * 151);
    EXPECT_EQ(scan.intensityAt(10, 20), 100);
}

TEST(ScannerAlder, PointsOutsideTheRangeLimitsAreDropped)
{
    ScannerAlder scan;
    ASSERT_TRUE(scan.buildFromPointGrid(gridOf({{10.6, 20.6, 0.05, 100}, {11.6, 20.6, 210.0, 100}})));
    EXPECT_EQ(scan.rangeImageRef().getPixel(10, 20), 0);
    EXPECT_EQ(scan.rangeImageRef().getPixel(11, 20), 0);
}

TEST(ScannerAlder, ALogThatCannotBeOpenedLeavesStandardOutputAlone)
{
    ScannerAlder scan;
    EXPECT_FALSE(scan.openLog("/nonexistent-dir/sub/alder.log"));
    testing::internal::CaptureStdout();
    scan.buildFromPointGrid(gridOf({{10.6, 20.6, 5.0, 100}}));
    std::cout << "still here" << std::endl;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Starting Pass 1"), std::string::npos);
    EXPECT_NE(out.find("still here"), std::string::npos);

    QTemporaryDir dir;
    const std::string log = dir.path().toStdString() + "/alder.log";
    ASSERT_TRUE(scan.openLog(log));
    testing::internal::CaptureStdout();
    ScannerAlder other;
    scan.buildFromPointGrid(gridOf({{10.6, 20.6, 5.0, 100}}));
    scan.closeLog();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Starting Pass 1"), std::string::npos);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Starting Pass 1"), std::string::npos);
}

namespace {

// A grid file of `lines` lines of three points; lines 50-52 hold a 3 x 3
// block of pixel centres at rows 30-32 without the centre one.
void gridPoint(int line, int i, float* p, int16_t& intensity)
{
    p[0] = p[1] = p[2] = 0;
    intensity = 0;
    if (line >= 50 && line <= 52 && !(line == 51 && i == 1)) {
        pointAt(line + 0.6, 30 + i + 0.6, 5.0, p);
        intensity = 100;
    }
}

using GridPointFunction = void (*)(int line, int i, float* p, int16_t& intensity);

std::string writeGridFile(const QTemporaryDir& dir, int lines, bool withSize = true,
                          GridPointFunction gridPoint = ::gridPoint)
{
    const std::string path = dir.path().toStdString() + "/grid.xyz";
    SimpleScanXLCore xl;
    EXPECT_TRUE(xl.setSize(lines, 3));
    if (!withSize) {
        xl.allocateArrays(lines, 3, true);
        for (int line = 0; line < lines; ++line)
            for (int i = 0; i < 3; ++i) {
                float p[3];
                int16_t intensity;
                gridPoint(line, i, p, intensity);
                xl.SimpleScan::putPoint(line, i, p[0], p[1], p[2], intensity);
            }
        EXPECT_TRUE(xl.writeFile(path));
        return path;
    }
    EXPECT_TRUE(xl.setImageSize(kWidth, kHeight));
    xl.beginBlocks(16, path);
    for (int line = 0; line < lines; ++line)
        for (int i = 0; i < 3; ++i) {
            float p[3];
            int16_t intensity;
            gridPoint(line, i, p, intensity);
            EXPECT_TRUE(xl.putPoint(line, i, p[0], p[1], p[2], intensity));
        }
    EXPECT_TRUE(xl.closeXyzFile());
    return path;
}

}  // namespace

TEST(ScannerAlderXL, SmallGridConvertsInOneChunkAndFillsTheHole)
{
    QTemporaryDir dir;
    const std::string path = writeGridFile(dir, 60);
    ScannerAlderXL scan;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(scan.convertSimpleScan(path));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Percentage Of Pixels Lost = 0"), std::string::npos) << out;
    EXPECT_EQ(scan.rowStep(), 1);
    EXPECT_EQ(scan.azimuthCountsPerRevolution, 1800000);
    EXPECT_FLOAT_EQ(scan.azimuthDegreesPerCount, 1.0f);
    EXPECT_EQ(scan.intensityAt(50, 30), 50);  // intensities are halved
    EXPECT_EQ(scan.rangeImageRef().getPixel(52, 32), 1562);
    // The centre gets half the mean intensity of its eight neighbours.
    EXPECT_EQ(scan.intensityAt(51, 31), 25);
    EXPECT_NE(scan.rangeImageRef().getPixel(51, 31), 0);
    EXPECT_TRUE(scan.findMask(DeletionMask)->testPixel(31, 51));
    EXPECT_TRUE(scan.lostPoints().empty());
}

TEST(ScannerAlderXL, GridWithoutTargetSizeGivesTheDefaultImage)
{
    QTemporaryDir dir;
    ScannerAlderXL scan;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(scan.convertSimpleScan(writeGridFile(dir, 20, false)));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(scan.getSizeX(), 10000);
    EXPECT_EQ(scan.getSizeY(), 4400);
}

TEST(ScannerAlderXL, MissingGridFileAnswersFalse)
{
    ScannerAlderXL scan;
    EXPECT_FALSE(scan.convertSimpleScan("/nonexistent/grid.xyz"));
}

TEST(ScannerAlderXL, CountsBeyondTheFilesBytesAreRefusedBeforeAnyWork)
{
    QTemporaryDir dir;
    const std::string real = writeGridFile(dir, 20);
    std::vector<char> grown;
    {
        std::ifstream in(real, std::ios::binary);
        grown.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct Case {
        const char* name;
        int32_t lines, points;
        bool wholeFile;  // the real grid's bytes under the new counts
    };
    const Case cases[] = {
        {"tiny.xyz", 1, 2147483647, false},  // 221 bytes asking for 30 GB of line buffers
        {"grown.xyz", 20, 50000000, true},   // a real grid claiming longer lines
        {"lines.xyz", 2147483647, 1, true},  // two billion lines of one point
        {"more.xyz", 21, 3, true},           // one line more than the file holds
    };
    static int begins = 0;
    const auto saved = scanHooks.progressBegin;
    scanHooks.progressBegin = [](const char*, int, int) { ++begins; return 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes = c.wholeFile ? grown : std::vector<char>(221, 0);
        SimpleScanHeader h;
        h.lineCount = c.lines;
        h.pointsPerLine = c.points;
        h.storageOrder = 1;
        h.imageColumns = kWidth;
        h.imageRows = kHeight;
        h.encode(reinterpret_cast<unsigned char*>(bytes.data()), SimpleScanHeader::kFullBytes);
        const std::string path = dir.path().toStdString() + "/" + c.name;
        {
            std::ofstream out(path, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        begins = 0;
        ScannerAlderXL scan;
        EXPECT_FALSE(scan.convertSimpleScan(path));
        EXPECT_EQ(begins, 0);
    }
    scanHooks.progressBegin = saved;
}

TEST(ScannerAlderXL, ConvertedScanRoundTripsThroughWzc)
{
    QTemporaryDir dir;
    ScannerAlderXL scan;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(scan.convertSimpleScan(writeGridFile(dir, 60)));
    testing::internal::GetCapturedStdout();
    const std::string wzc = dir.path().toStdString() + "/grid.wzc";
    ASSERT_EQ(scan.saveWzcFile(wzc, false, false), ScanWritten);
    WZCImageCore back;
    ASSERT_EQ(back.loadFile(wzc, false, 0), ScanRead);
    ASSERT_EQ(back.getSizeX(), kWidth);
    ASSERT_EQ(back.getSizeY(), kHeight);
    EXPECT_EQ(back.getScannerType(), -1);
    for (int x = 48; x < 55; ++x)
        for (int y = 28; y < 35; ++y) {
            EXPECT_EQ(back.rangeImageRef().getPixel(x, y), scan.rangeImageRef().getPixel(x, y));
            EXPECT_EQ(back.intensityAt(x, y), scan.intensityAt(x, y));
            EXPECT_EQ(back.encoderImageRef().getPixel(x, y), scan.encoderImageRef().getPixel(x, y));
        }
}

namespace {

// Every point of lines 0-39 in the corner of the pixel (50, 30), further out
// each time: the first takes the pixel, the others have no spare one.
void crowdedPoint(int line, int i, float* p, int16_t& intensity)
{
    p[0] = p[1] = p[2] = 0;
    intensity = 0;
    if (line < 40) {
        pointAt(50.02, 30.02, 5.0 + line + 0.1 * i, p);
        intensity = 100;
    }
}

double reportedPercentage(const std::string& out)
{
    const std::string key = "Percentage Of Pixels Lost = ";
    const size_t at = out.find(key);
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + key.size()));
}

}  // namespace

TEST(ScannerAlderXL, PercentageLostIsTheShareOfTheSourcePoints)
{
    QTemporaryDir dir;
    ScannerAlderXL scan;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(scan.convertSimpleScan(writeGridFile(dir, 60, true, crowdedPoint)));
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t lost = scan.lostPoints().size();
    ASSERT_GT(lost, 0u);
    ASSERT_LT(lost, 120u);
    // 40 lines of three points were offered to the image.
    EXPECT_NEAR(reportedPercentage(out), 100.0 * double(lost) / 120.0, 1e-3) << out;

    // A grid without a single point loses nothing.
    ScannerAlderXL empty;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(empty.convertSimpleScan(writeGridFile(dir, 10, true, [](int, int, float* p, int16_t& v) {
        p[0] = p[1] = p[2] = 0;
        v = 0;
    })));
    EXPECT_EQ(reportedPercentage(testing::internal::GetCapturedStdout()), 0.0);
}

TEST(ScannerAlderXL, APictureSizeTheMachineCannotHoldIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/huge.xyz";
    {
        // A real grid of a few lines whose header asks for a picture of
        // 1,000,000 x 1,000,000 pixels: four images of about 8 TB, more than
        // any machine that runs this holds.
        SimpleScanXLCore xl;
        ASSERT_TRUE(xl.setSize(4, 3));
        ASSERT_TRUE(xl.setImageSize(1000000, 1000000));
        xl.beginBlocks(16, path);
        for (int line = 0; line < 4; ++line)
            for (int i = 0; i < 3; ++i) {
                float p[3];
                int16_t intensity;
                gridPoint(line, i, p, intensity);
                ASSERT_TRUE(xl.putPoint(line, i, p[0], p[1], p[2], intensity));
            }
        ASSERT_TRUE(xl.closeXyzFile());
    }
    ScannerAlderXL scan;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(scan.convertSimpleScan(path));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(scan.conversionFailure().find("1000000 x 1000000 pixels"), std::string::npos) << scan.conversionFailure();
    EXPECT_NE(scan.conversionFailure().find("this machine can give them"), std::string::npos);
    EXPECT_NE(out.find(scan.conversionFailure()), std::string::npos) << out;
    EXPECT_EQ(scan.rangeImageRef().getSizeX(), 0);
    // The same scan object converts a grid of a size it can hold.
    const std::string small = writeGridFile(dir, 20);
    testing::internal::CaptureStdout();
    const bool converted = scan.convertSimpleScan(small);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(converted);
    EXPECT_TRUE(scan.conversionFailure().empty());
}

namespace {

// Cells around the picture's edges and across the column where the azimuth
// wraps, with holes among them: lone holes on the first and last rows and
// columns that may be filled, a hole at every corner of the fillable area,
// two holes side by side (the second sees the first once filled), a hole
// beside one that cannot be filled, and holes whose neighbours lie at very
// different distances, so that their mean point falls in another cell.
PointGrid edgeHoleGrid()
{
    auto hole = [](int c, int r) {
        const int holes[][2] = {{1, 1}, {1, 90}, {1, 178}, {358, 1}, {358, 90}, {358, 178}, {180, 1}, {180, 178}, {0, 50}, {359, 60}, {2, 120}, {3, 120}, {357, 30}, {356, 31}, {10, 40}, {11, 42}, {200, 100}, {201, 101}, {60, 1}, {61, 178}};
        for (const auto& h : holes)
            if (h[0] == c && h[1] == r)
                return true;
        return false;
    };
    PointGrid g;
    g.imageWidth = kWidth;
    g.imageHeight = kHeight;
    const int columns[] = {0, 1, 2, 3, 4, 9, 10, 11, 12, 59, 60, 61, 62, 179, 180, 181, 199, 200, 201, 202,
                           355, 356, 357, 358, 359};
    for (int c : columns)
        for (int r = 0; r < kHeight; ++r) {
            if (hole(c, r))
                continue;
            // Far and near rings around some holes pull their mean point off
            // the hole's own cell.
            double d = 4.0 + 0.01 * ((c * 7 + r * 3) % 50);
            if ((c >= 199 && c <= 202) || (c >= 9 && c <= 12))
                d = c == 10 || c == 200 || c == 9 || c == 199 ? 40.0 : 2.0;
            float p[3];
            pointAt(c + 0.5 + 0.03 * ((r % 5) - 2), r + 0.5 + 0.03 * ((c % 5) - 2), d, p);
            g.points.insert(g.points.end(), p, p + 3);
            g.intensities.push_back(int16_t(100 + (c * 13 + r * 29) % 3000));
        }
    g.columns = int32_t(g.intensities.size());
    g.rows = 1;
    return g;
}

}  // namespace

// Holes are filled reading the images as plain arrays when their lines are
// plain, and pixel by pixel otherwise: both must give every image, and the
// deletion mask, pixel for pixel alike, at the picture's edges too.
TEST(ScannerAlderXL, HolesFilledFromPlainLinesAreThoseFilledPixelByPixel)
{
    const PointGrid grid = edgeHoleGrid();
    struct Span {
        const char* name;
        int first, last;
    };
    for (const Span& span : {Span{"all", 1, kWidth - 2}, Span{"beyond the edges", -5, kWidth + 5},
                             Span{"the wrap's side", 350, 400}, Span{"one column", 1, 1}}) {
        SCOPED_TRACE(span.name);
        ScannerAlderXL plain, pixelwise;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(plain.buildFromPointGrid(grid));
        ASSERT_TRUE(pixelwise.buildFromPointGrid(grid));
        testing::internal::GetCapturedStdout();
        for (ScannerAlderXL* scan : {&plain, &pixelwise})
            scan->fineRangeImageRef().unpack();
        // Compressed lines are read and written pixel by pixel.
        for (VxImage* image : {&pixelwise.rangeImageRef(), &pixelwise.fineRangeImageRef(),
                               &pixelwise.intensityImageRef(), &pixelwise.encoderImageRef()})
            image->compressAll(1);
        ASSERT_EQ(pixelwise.rangeImageRef().getLine(0)->getStatus(), VxLine::LineCompressed);
        int before = 0;
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                before += plain.rangeImageRef().getPixel(x, y) != 0;

        plain.fillHoles(span.first, span.last);
        pixelwise.fillHoles(span.first, span.last);

        int filled = 0, moved = 0;
        ImageMask* plainMask = plain.findMask(DeletionMask);
        ImageMask* pixelMask = pixelwise.findMask(DeletionMask);
        ASSERT_NE(plainMask, nullptr);
        ASSERT_NE(pixelMask, nullptr);
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                const uint16_t range = plain.rangeImageRef().getPixel(x, y);
                ASSERT_EQ(range, pixelwise.rangeImageRef().getPixel(x, y));
                ASSERT_EQ(plain.fineRangeImageRef().getPixel(x, y), pixelwise.fineRangeImageRef().getPixel(x, y));
                ASSERT_EQ(plain.intensityAt(x, y), pixelwise.intensityAt(x, y));
                ASSERT_EQ(plain.encoderImageRef().getPixel(x, y), pixelwise.encoderImageRef().getPixel(x, y));
                ASSERT_EQ(plainMask->testPixel(y, x), pixelMask->testPixel(y, x));
                filled += range != 0;
                moved += range == 0 && plain.intensityAt(x, y) != 0;
            }
        if (span.first == 1 && span.last == kWidth - 2) {
            // The fixture does reach what it is for: holes filled, and holes
            // whose mean point fell elsewhere keep only their intensity.
            EXPECT_GE(filled - before, 10);
            EXPECT_GE(moved, 1);
            // The outermost columns are never filled; the next ones are.
            EXPECT_EQ(plain.rangeImageRef().getPixel(0, 50), 0);
            EXPECT_EQ(plain.rangeImageRef().getPixel(359, 60), 0);
            EXPECT_NE(plain.rangeImageRef().getPixel(1, 90), 0);
            EXPECT_NE(plain.rangeImageRef().getPixel(358, 178), 0);
        }
    }
}
