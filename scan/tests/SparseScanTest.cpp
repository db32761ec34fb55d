// A scan in the scanner's full-turn grid that covers only a section of the
// turn, and of each line only a run of rows: its pixels and points read
// back as when every line held all its samples, and what a load keeps
// follows its points, not its grid.

#include "ScanFixtures.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <vector>

namespace {

constexpr int gridLines = 2000;
constexpr int gridRows = 300;
constexpr int firstLine = 700;
constexpr int endLine = 900;

// The covered rows of line x; a hole (an empty cell) inside some spans.
int spanFirst(int x) { return 40 + (x % 7) * 3; }
int spanEnd(int x) { return spanFirst(x) + 100 + x % 5; }
bool isHole(int x, int y) { return x % 10 == 3 && y == spanFirst(x) + 50; }

bool covered(int x, int y)
{
    return x >= firstLine && x < endLine && y >= spanFirst(x) && y < spanEnd(x) && !isHole(x, y);
}

uint16_t rangeOf(int x, int y) { return covered(x, y) ? uint16_t(3000 + x + 7 * y) : uint16_t(0); }
uint16_t intensityOf(int x, int y) { return covered(x, y) ? uint16_t(2 * (x + y) + 1) : uint16_t(0); }

int64_t coveredCount()
{
    int64_t n = 0;
    for (int x = firstLine; x < endLine; ++x)
        for (int y = 0; y < gridRows; ++y)
            n += covered(x, y) ? 1 : 0;
    return n;
}

void writeSparseScan(const std::string& path)
{
    WZCImageCore scan;
    scan.setSize(gridLines, gridRows);
    scan.setHasIntensity(true);
    scan.setHasRange(true);
    scan.setHeaderParameter(1, int32_t(14));
    scan.parseHeaderBlock();
    scan.intensityImageRef().createRaw(gridLines, gridRows, 0);
    scan.rangeImageRef().createRaw(gridLines, gridRows, 0);
    std::vector<uint16_t> range(gridRows), intensity(gridRows);
    for (int x = 0; x < gridLines; ++x) {
        for (int y = 0; y < gridRows; ++y) {
            range[size_t(y)] = rangeOf(x, y);
            intensity[size_t(y)] = intensityOf(x, y);
        }
        scan.rangeImageRef().setLine(x, range.data());
        scan.intensityImageRef().setLine(x, intensity.data());
        scan.encoderList().push_back(EncoderRecord{gridRows, 0, 0, x * 18, 0, 0});
    }
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
}

// As the modelling program's Load Scan: the whole file, then the display
// limits (which judge every pixel).
void loadAsLoadScan(WZCImage& scan, const std::string& path)
{
    WZCImageCore::setLoadProgress(false);
    ASSERT_EQ(scan.loadFile(path, 0, 0.0f), ScanRead);
    scan.setLimits(20, 32768, 400, 25000);
}

// Every line made to hold all its samples.
void widenEveryLine(WZCImage& scan)
{
    for (VxImage* image : {&scan.intensityImageRef(), &scan.rangeImageRef()})
        for (int x = 0; x < image->getSizeX(); ++x) {
            VxLine* line = image->getLine(x);
            if (line->getStatus() == VxLine::LineCompressed) {
                ASSERT_TRUE(line->makeRaw());
            }
            if (line->getStatus() != VxLine::LineEmpty) {
                ASSERT_NE(line->sampleData(), nullptr);
            }
        }
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

class SparseScan : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        directory = new QTemporaryDir;
        path = QDir(directory->path()).filePath("sparse.wzc").toStdString();
        MessageRecorder messages;
        writeSparseScan(path);
    }
    static void TearDownTestSuite()
    {
        delete directory;
        directory = nullptr;
    }
    static inline QTemporaryDir* directory = nullptr;
    static inline std::string path;
    MessageRecorder messages;
};

TEST_F(SparseScan, CellsReadBackAsFromLinesHoldingAllTheirSamples)
{
    WZCImage scan;
    loadAsLoadScan(scan, path);
    WZCImage whole;
    loadAsLoadScan(whole, path);
    widenEveryLine(whole);
    const int x = 750, hole = 753;
    struct Cell {
        const char* what;
        int column;
        int row;
    };
    const Cell cells[] = {
        {"inside a span", x, spanFirst(x) + 10},
        {"first row of a span", x, spanFirst(x)},
        {"last row of a span", x, spanEnd(x) - 1},
        {"row before a span", x, spanFirst(x) - 1},
        {"row after a span", x, spanEnd(x)},
        {"first row of the grid", x, 0},
        {"last row of the grid", x, gridRows - 1},
        {"hole inside a span", hole, spanFirst(hole) + 50},
        {"beside the hole", hole, spanFirst(hole) + 51},
        {"first covered line", firstLine, spanFirst(firstLine)},
        {"last covered line", endLine - 1, spanEnd(endLine - 1) - 1},
        {"line before the section", firstLine - 1, spanFirst(firstLine - 1)},
        {"line after the section", endLine, spanFirst(endLine)},
        {"first line of the turn", 0, 100},
        {"last line of the turn", gridLines - 1, gridRows - 1},
    };
    // Read once with the lines as the load left them, once after they were
    // all inflated as a view of the whole scan inflates them.
    for (const bool inflated : {false, true}) {
        if (inflated) {
            scan.intensityImageRef().decompressAll();
            scan.rangeImageRef().decompressAll();
        }
        for (const Cell& c : cells) {
            SCOPED_TRACE(std::string(c.what) + (inflated ? ", inflated" : ", as loaded"));
            EXPECT_EQ(scan.intensityImageRef().getPixel(c.column, c.row), intensityOf(c.column, c.row));
            EXPECT_EQ(scan.rangeImageRef().getPixel(c.column, c.row), rangeOf(c.column, c.row));
            EXPECT_EQ(scan.isValidAt(c.row, c.column), whole.isValidAt(c.row, c.column));
            float point[3] = {0, 0, 0}, expected[3] = {0, 0, 0};
            const bool got = scan.computePoint(c.column, c.row, point);
            ASSERT_EQ(got, whole.computePoint(c.column, c.row, expected));
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(point[k], expected[k]);
        }
    }
    // Every cell and every limit mask's verdict agree with the whole lines'.
    for (int column = 0; column < gridLines; column += 3)
        for (int row = 0; row < gridRows; ++row)
            ASSERT_EQ(scan.rangeImageRef().getPixel(column, row), rangeOf(column, row)) << column << " " << row;
    for (const int type : {TooNearMask, TooFarMask, TooLowMask, TooHighMask}) {
        const ImageMask* mine = scan.findImageMask(type);
        const ImageMask* theirs = whole.findImageMask(type);
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(theirs, nullptr);
        ASSERT_EQ(mine->getWordCount(), theirs->getWordCount());
        EXPECT_TRUE(std::equal(mine->getWords(), mine->getWords() + mine->getWordCount(), theirs->getWords()))
            << type;
    }
}

TEST_F(SparseScan, LoadAndReadsLineByLineKeepTheLinesCompressed)
{
    // The overview picture, the contrast range and the limits read lines
    // of the load; a view of the whole scan then reads every cell, line by
    // line, twice over. No line keeps plain samples, and every cell reads
    // its value after the lines read first were dropped.
    WZCImage scan;
    loadAsLoadScan(scan, path);
    ASSERT_GT(scan.getOverviewCellSize(), 1);
    const auto plainLines = [&scan] {
        int plain = 0;
        for (VxImage* image : {&scan.intensityImageRef(), &scan.rangeImageRef()})
            for (int x = 0; x < gridLines; ++x) {
                const int status = image->getLine(x)->getStatus();
                plain += status == VxLine::LineRaw || status == VxLine::LineDecompressed ? 1 : 0;
            }
        return plain;
    };
    EXPECT_EQ(plainLines(), 0);
    for (int pass = 0; pass < 2; ++pass) {
        int wrong = 0;
        for (int x = 0; x < gridLines; ++x)
            for (int y = 0; y < gridRows; ++y)
                wrong += scan.intensityImageRef().getPixel(x, y) != intensityOf(x, y) ||
                         scan.rangeImageRef().getPixel(x, y) != rangeOf(x, y);
        EXPECT_EQ(wrong, 0) << "pass " << pass;
        EXPECT_EQ(plainLines(), 0) << "pass " << pass;
    }
}

TEST_F(SparseScan, InflatedLinesKeepMemoryForTheirPointsOnly)
{
    // A first load makes what the process keeps once (the workers' scratch
    // and inflaters).
    {
        WZCImage first;
        loadAsLoadScan(first, path);
        first.intensityImageRef().decompressAll(1);
        first.rangeImageRef().decompressAll(1);
    }
    const size_t before = heapInUse();
    {
        WZCImage scan;
        loadAsLoadScan(scan, path);
        scan.intensityImageRef().decompressAll(1);
        scan.rangeImageRef().decompressAll(1);
        const size_t after = heapInUse();
        size_t masks = size_t(scan.getDrawMask().getWordCount()) * 4;
        for (const ImageMask* mask : scan.getMasks())
            masks += size_t(mask->getWordCount()) * 4;
        // Two 16-bit samples a point beside the whole-grid bit masks, with
        // room for a record per line and the scan's own tables (header,
        // targets, look-up tables); the grid's samples alone would take
        // gridLines * gridRows * 4 bytes.
        const size_t bound = masks + size_t(coveredCount()) * 4 + size_t(2 * gridLines) * 256 + (size_t(512) << 10);
        ASSERT_LT(bound, size_t(gridLines) * gridRows * 4);
        EXPECT_LT(after > before ? after - before : 0, bound);
    }
}

TEST_F(SparseScan, SavingAfterEveryLineWasReadWritesTheSameBytes)
{
    WZCImage untouched;
    loadAsLoadScan(untouched, path);
    WZCImage read;
    loadAsLoadScan(read, path);
    read.intensityImageRef().decompressAll();
    read.rangeImageRef().decompressAll();
    const std::string first = QDir(directory->path()).filePath("untouched.wzc").toStdString();
    const std::string second = QDir(directory->path()).filePath("read.wzc").toStdString();
    ASSERT_EQ(untouched.saveWzcFile(first, false, false), ScanWritten);
    ASSERT_EQ(read.saveWzcFile(second, false, false), ScanWritten);
    const QByteArray a = withoutFillerNames(fileBytes(QString::fromStdString(first)), 0);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_TRUE(a == withoutFillerNames(fileBytes(QString::fromStdString(second)), 0));
}

}  // namespace
