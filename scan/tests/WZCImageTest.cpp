/*
 * Exercises WZCImage on small synthetic scans: loading and saving, limits, masks, geometry,
 * targets, display and exports. Most tests build a scan with makeScan, change a field, header key,
 * mask or table, run one operation, and check the result against hand-computed numbers or a second
 * route to the same answer. Files go into a QTemporaryDir that disappears with the test. Questions
 * and messages pass through the shared scanHooks and the static answer of MessageRecorder, so a
 * test that changes either must put it back before later calls rely on it.
 */
#include "ScanImageFixtures.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/SubMask.h"
#include "scanexchange/SimpleScan.h"

#include <iomanip>

#include <QBuffer>
#include <QDataStream>
#include <QImage>

#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

std::string readText(const QString& path)
{
    const QByteArray bytes = fileBytes(path);
    // The size is passed explicitly so that zero bytes in the file stay in the string; built from
    // the pointer alone, the string would end at the first one.
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Counts newline characters, so a last line without a terminator is not counted: "a\nb" gives 1
// and an empty text gives 0.
int countLines(const std::string& text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

// Keeps its value between tests, so it must be set to 0 before declineSecondQuestion is installed;
// otherwise the very first question would already be declined.
int secondQuestionCount = 0;
// Answers 1 to the first question and 0 to every later one, because the counter is raised before
// it is compared. An export that asks twice therefore gets past its first question and is refused
// at the second.
int declineSecondQuestion(const char*, int)
{
    return ++secondQuestionCount == 1 ? 1 : 0;
}

// Counts how often an operation opens a progress display. The counter is static because the hook
// is a plain static function without an object, so a test has to zero it before use.
struct ProgressCounter {
    static inline int begins = 0;
    static int begin(const char*, int, int)
    {
        ++begins;
        return 0;
    }
};

}  // namespace

// The expected sizes fit a cell that doubles as long as at least 20000 cells remain. 1000 x 500 at
// 4 gives 250 * 125 = 31250 cells, while 8 would leave fewer than 8000. 4000 x 4000 at 16 gives
// 62500, while 32 would leave 15625. 100 x 100 has only 10000 pixels and stays at 1.
TEST(WZCImage, OverviewCellSizeKeepsTwentyThousandCells)
{
    struct Case {
        int w, h, cell;
    };
    for (const Case c : {Case{1000, 500, 4}, Case{100, 100, 1}, Case{4000, 4000, 16}}) {
        QTemporaryDir dir;
        WZCImage scan;
        makeScan(scan, c.w, c.h);
        const std::string path = (dir.path() + "/s.wzc").toStdString();
        MessageRecorder quiet;
        ASSERT_EQ(scan.saveScanFile(path, 0, 0), ScanWritten);
        WZCImage loaded;
        EXPECT_EQ(loaded.loadFile(path, false, 0), ScanRead);
        EXPECT_EQ(loaded.getOverviewCellSize(), c.cell) << c.w << " x " << c.h;
        EXPECT_FALSE(loaded.overviewGrid.isEmpty());
        EXPECT_EQ(loaded.overviewGrid.cellsAcross(), c.w / c.cell);
        // With the second argument true the load still reports ScanRead but builds no overview, so
        // code that draws from the grid has to check isEmpty first.
        WZCImage headerless;
        EXPECT_EQ(headerless.loadFile(path, true, 0), ScanRead);
        EXPECT_TRUE(headerless.overviewGrid.isEmpty());
    }
}

// Loads one saved file twice, once with loadFile followed by setLimits and once with
// loadFileAndLimit, and demands identical masks, draw mask, display table and header keys. The
// limit masks are also checked pixel by pixel against the formula, so an error common to both
// routes is found too.
TEST(WZCImage, AScanLimitedAsItLoadsIsTheScanLimitedAfterItsLoad)
{
    // More lines than one block of 32 and a row length that is no multiple
    // of 32, so that blocks share mask words. Line x holds base(x) + y *
    // step(x): lines of one value on either side of a limit or between
    // them, and lines that cross one or both limits.
    constexpr int columns = 103, rows = 45;
    // Column 0 is constant, column 1 rises by 3 a row and column 2 by 120, and so on in turn.
    // Bases stay below 60000 and the steepest line adds at most 44 * 120 = 5280, so values end at
    // 65279 at most and a rising line never wraps back to low values.
    auto value = [](int x, int y) {
        const int base = (x * 683) % 60000, step = x % 3 == 0 ? 0 : x % 3 == 1 ? 3
                                                                               : 120;
        return uint16_t((base + y * step) % 65536);
    };
    struct Limits {
        // The order matches the arguments of setLimits and the cases fill it by position: {20,
        // 32768, 400, 25000} means intensity 20 to 32768 and range 400 to 25000.
        int intensityLow, intensityHigh, rangeNear, rangeFar;
    };
    struct Case {
        const char* name;
        Limits asked;
        bool stored;  // the scan holds limits of its own, which win
        Limits kept;
        // Switches for the two kinds of limit. A kind that is off leaves its two masks as loaded,
        // so the formula check skips them, while the comparison of the two loads still covers
        // them.
        int rangeOn, intensityOn;
    };
    const Limits none{};
    const Case cases[] = {
        {"the program's defaults", {20, 32768, 400, 25000}, false, none, 1, 1},
        {"limits on one line's value", {683 * 6, 683 * 6, 683 * 9, 683 * 9}, false, none, 1, 1},
        {"the scan's own limits", {20, 32768, 400, 25000}, true, {5000, 41000, 3000, 52000}, 1, 1},
        {"range only", {20, 32768, 400, 25000}, false, none, 1, 0},
        {"intensity only", {20, 32768, 400, 25000}, false, none, 0, 1},
        {"nothing above or below", {0, 65535, 0, 65535}, false, none, 1, 1},
    };
    QTemporaryDir dir;
    MessageRecorder quiet;
    for (const Case& c : cases) {
        WZCImage scan;
        makeScan(scan, columns, rows);
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y) {
                scan.intensityImageRef().setPixel(x, y, value(x, y));
                scan.rangeImageRef().setPixel(x, y, value(x, y));
            }
        // Keys 15050 to 15053 hold near, far, intensity high and intensity low. The last two come
        // in the opposite order to the members of Limits, so they cannot be filled by walking the
        // struct.
        if (c.stored) {
            scan.setHeaderParameter(15050, int32_t(c.kept.rangeNear));
            scan.setHeaderParameter(15051, int32_t(c.kept.rangeFar));
            scan.setHeaderParameter(15052, int32_t(c.kept.intensityHigh));
            scan.setHeaderParameter(15053, int32_t(c.kept.intensityLow));
        }
        const std::string path = (dir.path() + "/limited.wzc").toStdString();
        ASSERT_EQ(scan.saveScanFile(path, 0, 0), ScanWritten) << c.name;

        const Limits& asked = c.asked;
        WZCImage after, ahead;
        // The switches are set before either load because loadFileAndLimit applies the limits
        // while it reads; set afterwards, they would come too late for that scan.
        for (WZCImage* loaded : {&after, &ahead}) {
            loaded->ClipOptions::rangeLimitOn = c.rangeOn;
            loaded->ClipOptions::intensityLimitOn = c.intensityOn;
        }
        ASSERT_EQ(after.loadFile(path, false, 24), ScanRead) << c.name;
        after.setLimits(asked.intensityLow, asked.intensityHigh, asked.rangeNear, asked.rangeFar);
        ASSERT_EQ(ahead.loadFileAndLimit(path, false, 24, asked.intensityLow, asked.intensityHigh, asked.rangeNear,
                                         asked.rangeFar),
                  ScanRead)
            << c.name;

        // Every pixel as judged by its own value.
        const Limits& used = c.stored ? c.kept : asked;
        for (const int type : {TooLowMask, TooHighMask, TooNearMask, TooFarMask}) {
            const ImageMask* mask = ahead.findMask(type);
            ASSERT_TRUE(mask) << c.name;
            const bool range = type == TooNearMask || type == TooFarMask;
            const bool on = range ? c.rangeOn : c.intensityOn;
            const int least = range ? used.rangeNear : used.intensityLow;
            const int most = range ? used.rangeFar : used.intensityHigh;
            // A set bit means the pixel is kept, so each bit must be the opposite of out.
            // Mismatches are counted and reported once per mask instead of once per pixel.
            // testPixel takes the row first, while value takes the column first.
            int wrong = 0;
            for (int x = 0; x < columns; ++x)
                for (int y = 0; y < rows; ++y) {
                    const int v = value(x, y);
                    // Both comparisons are strict, so limits of 20 and 32768 keep 20 and 32768
                    // themselves, while 19 is below and 32769 above. A pixel found above is not
                    // also counted as below.
                    const bool above = v > most, below = !above && v < least;
                    const bool out = type == TooHighMask || type == TooFarMask ? above : below;
                    // A limit not applied leaves the mask as the file held it.
                    if (on)
                        wrong += mask->testPixel(y, x) != !out;
                }
            EXPECT_EQ(wrong, 0) << c.name << ", mask " << type;
            const ImageMask* other = after.findMask(type);
            ASSERT_TRUE(other) << c.name;
            EXPECT_EQ(mask->getWordCount(), other->getWordCount()) << c.name;
            EXPECT_TRUE(std::equal(mask->getWords(), mask->getWords() + mask->getWordCount(), other->getWords()))
                << c.name << ", mask " << type;
        }
        ImageMask& draw = ahead.getDrawMask();
        ImageMask& drawAfter = after.getDrawMask();
        // This has to stop the test on failure, since the comparison after it reads as many words
        // from the second mask as the first one holds.
        ASSERT_EQ(draw.getWordCount(), drawAfter.getWordCount()) << c.name;
        EXPECT_TRUE(std::equal(draw.getWords(), draw.getWords() + draw.getWordCount(), drawAfter.getWords())) << c.name;
        EXPECT_TRUE(std::equal(ahead.displayLookupTable(), ahead.displayLookupTable() + 1024,
                               after.displayLookupTable()))
            << c.name;
        // The two fallback values differ on purpose: a key missing from both scans gives -1
        // against -2 and fails, where equal fallbacks would let the gap pass unnoticed.
        for (const int key : {15050, 15051, 15052, 15053})
            EXPECT_EQ(ahead.getHeaderInt(key, -1), after.getHeaderInt(key, -2)) << c.name << ", key " << key;
    }
}

// The last argument of loadFileAndLimit asks for every 4th line to stay decompressed. The test
// checks that exactly those lines do, that they hold the right samples, and that keeping them
// changes neither the masks nor the display table.
TEST(WZCImage, LinesKeptInflatedByALimitingLoadHoldTheirSamplesAndTheSameScan)
{
    // Large enough for an overview of every 4th line; the display table
    // samples every 32nd, which a keeping load must not drop again.
    constexpr int columns = 1000, rows = 400, every = 4;
    QTemporaryDir dir;
    MessageRecorder quiet;
    WZCImage scan;
    makeScan(scan, columns, rows);
    const std::string path = (dir.path() + "/kept.wzc").toStdString();
    ASSERT_EQ(scan.saveScanFile(path, 0, 0), ScanWritten);

    WZCImage after, ahead;
    ASSERT_EQ(after.loadFile(path, false, 24), ScanRead);
    after.setLimits(20, 32768, 400, 25000);
    ASSERT_EQ(ahead.loadFileAndLimit(path, false, 24, 20, 32768, 400, 25000, every), ScanRead);
    // Confirms that the kept lines are the ones the overview uses: 1000 x 400 at cell size 4 gives
    // 250 * 100 = 25000 cells, while size 8 would leave only 6250.
    ASSERT_EQ(ahead.getOverviewCellSize(), every);

    for (VxImage* image : {&ahead.intensityImageRef(), &ahead.rangeImageRef()}) {
        // Chooses the matching plane of the scan limited after its load, so intensity is compared
        // with intensity and range with range.
        VxImage& reference = image == &ahead.intensityImageRef() ? after.intensityImageRef() : after.rangeImageRef();
        int wrong = 0, kept = 0;
        for (int x = 0; x < columns; ++x) {
            const VxLine* line = image->getLine(x);
            ASSERT_TRUE(line) << x;
            if (x % every != 0) {
                // The lines between the kept ones must be compressed again; leaving them inflated
                // would give the same pixels but hold far more memory. The same counter takes
                // wrong states and wrong samples, so 0 at the end covers both.
                wrong += line->getStatus() != VxLine::LineCompressed;
                continue;
            }
            kept += line->getStatus() == VxLine::LineDecompressed;
            // Samples are read from the line object itself rather than through the image, so what
            // is compared is the content that the load left in the line.
            for (int y = 0; y < rows; ++y)
                wrong += line->getSample(uint32_t(y)) != reference.getPixel(x, y);
        }
        EXPECT_EQ(kept, columns / every);
        EXPECT_EQ(wrong, 0);
    }
    for (const int type : {TooLowMask, TooHighMask, TooNearMask, TooFarMask, DrawMask}) {
        const ImageMask* mask = type == DrawMask ? &ahead.getDrawMask() : ahead.findMask(type);
        const ImageMask* other = type == DrawMask ? &after.getDrawMask() : after.findMask(type);
        ASSERT_TRUE(mask && other) << type;
        ASSERT_EQ(mask->getWordCount(), other->getWordCount()) << type;
        EXPECT_TRUE(std::equal(mask->getWords(), mask->getWords() + mask->getWordCount(), other->getWords())) << type;
    }
    EXPECT_TRUE(std::equal(ahead.displayLookupTable(), ahead.displayLookupTable() + 1024, after.displayLookupTable()));
}

// Follows the fallback through its stages: no box, only a processed box, then an unprocessed one.
// The list is freed after each call so that its head is the box from the latest call.
TEST(WZCImage, AppendPartialBoxesFallsBackToTheWholeImage)
{
    WZCImage scan;
    makeScan(scan, 20, 10);
    List<PartialBox> list;
    EXPECT_EQ(scan.appendPartialBoxes(list), 1);
    // The end column and row are exclusive: an image of 20 x 10 gives 20 and 10, not 19 and 9.
    EXPECT_EQ(list.head->element->column1, 20);
    EXPECT_EQ(list.head->element->row1, 10);
    EXPECT_EQ(list.head->element->gridStep, 1);
    list.freeNodes(1);

    // A box already marked as processed does not count as a selection. The next call gives column
    // 0, the whole image, and not column 1, where this box starts.
    scan.addPartialBox(1, 2, 5, 6)->processed = 1;
    EXPECT_EQ(scan.appendPartialBoxes(list), 1);
    EXPECT_EQ(list.head->element->column0, 0);
    list.freeNodes(1);
    scan.addPartialBox(3, 3, 8, 8);
    EXPECT_EQ(scan.appendPartialBoxes(list), 1);
    EXPECT_EQ(list.head->element->column0, 3);
    list.freeNodes(1);
    // This call answers 2 with one processed and one unprocessed box present, where
    // appendPartialBoxes answered 1 for the same scan, so the two are not interchangeable.
    EXPECT_EQ(scan.appendUnprocessedBoxes(list), 2);
    list.freeNodes(1);
    int x0, y0, x1, y1;
    // The first box is the first one added, even though it is marked as processed. Once the boxes
    // are cleared, the same call answers the whole image instead of leaving its outputs alone.
    scan.getFirstPartialBox(x0, y0, x1, y1);
    EXPECT_EQ(x0, 1);
    EXPECT_EQ(y1, 6);
    LoadBoxList boxes;
    scan.updatePartials(boxes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].firstColumn, 3);
    scan.clearPartialBoxes();
    EXPECT_EQ(scan.getPartialBoxCount(), 0);
    scan.getFirstPartialBox(x0, y0, x1, y1);
    EXPECT_EQ(x1, 20);
}

// The first call stores its limits in the header and the second finds them there and keeps them,
// so 300 to 400 gives way to 100 to 200, and intensity 11 to 10. The limits are stored although
// both switches are off.
TEST(WZCImage, SetLimitsKeepsTheHeadersRangeLimits)
{
    WZCImage scan;
    makeScan(scan, 8, 8);
    scan.ClipOptions::rangeLimitOn = 0;
    scan.ClipOptions::intensityLimitOn = 0;
    EXPECT_EQ(scan.setLimits(10, 20, 100, 200), 1);
    EXPECT_EQ(scan.getHeaderInt(15050, 0), 100);
    EXPECT_EQ(scan.getHeaderInt(15052, 0), 20);
    EXPECT_EQ(scan.setLimits(11, 21, 300, 400), 1);
    EXPECT_EQ(scan.ClipOptions::rangeMin, 100);
    EXPECT_EQ(scan.ClipOptions::rangeMax, 200);
    EXPECT_EQ(scan.ClipOptions::intensityMin, 10);
}

TEST(WZCImage, LinkedScansComeFromTheHeader)
{
    WZCImage scan;
    makeScan(scan, 4, 4);
    EXPECT_TRUE(scan.listLinkedScans().empty());
    scan.setNameAndPath("C:\\scans\\a.wzc");
    scan.setHeaderParameter(510, int32_t(0));
    EXPECT_TRUE(scan.listLinkedScans().empty());
}

TEST(WZCImage, SmallAccessors)
{
    WZCImage scan;
    makeScan(scan, 10, 6);
    // isInside takes the row before the column and answers 1 or -1, not a boolean. In a scan of 10
    // columns and 6 rows, row 0 with column 9 is the last column, and row 6 is one past the end.
    EXPECT_EQ(scan.isInside(0, 9), 1);
    EXPECT_EQ(scan.isInside(6, 0), -1);
    EXPECT_EQ(scan.isInside(0, -1), -1);
    EXPECT_FLOAT_EQ(scan.firstLineAzimuth(), 0.0f);
    EXPECT_FLOAT_EQ(scan.recordAzimuth(3), 3.0f);
    // Records run from 0 to 9. An index past the end answers -1, which callers must tell apart
    // from an azimuth before they use it.
    EXPECT_FLOAT_EQ(scan.recordAzimuth(10), -1.0f);
    EXPECT_FLOAT_EQ(scan.middleLineAzimuth(), 3.0f);
    EXPECT_FALSE(scan.isOperationSuccessful());
    scan.setNote("seen");
    EXPECT_EQ(scan.getNote(), "seen");
}

// Masks, contrast settings and the reduction factor of the mask codes go along with a copy.
// Partial boxes and targets do not, although the source has one box and the targets that makeScan
// gives it.
TEST(WZCImage, CopyTakesMasksAndDisplayNotData)
{
    WZCImage scan;
    makeScan(scan, 10, 6);
    // The class name is needed because ClipOptions has an intensityMin of its own, which setLimits
    // fills; the two are separate values.
    scan.ImageCore::intensityMin = 7;
    scan.subsampleImage(2);
    scan.addPartialBox(0, 0, 4, 4);
    WZCImage copy(scan);
    EXPECT_EQ(copy.ImageCore::intensityMin, 7);
    EXPECT_EQ(copy.getMasks().size(), scan.getMasks().size());
    EXPECT_EQ(copy.getMaskCodeFactor(), 2);
    EXPECT_EQ(copy.getPartialBoxCount(), 0);
    EXPECT_TRUE(copy.getTargets().empty());
}

// Copying must give the target clouds of its own. The source keeps its two, each copy names the
// target as its owner, and no object may sit in both lists, or a change made through one scan
// would show up in the other.
TEST(WZCImage, CopyScanStateMovesCopiedCloudsToTheNewScan)
{
    WZCImage source;
    makeScan(source, 10, 6);
    for (int i = 0; i < 2; ++i) {
        SubMask* cloud = new SubMask(0, 0, 4, 3, 10, 6);
        cloud->attachToScan(&source);
    }
    WZCImage target;
    makeScan(target, 10, 6);
    target.copyScanState(source);
    EXPECT_EQ(source.clouds.length(), 2);
    ASSERT_EQ(target.clouds.length(), 2);
    Node<SubMask>* n = target.clouds.head;
    for (int i = 0; i < 2; ++i, n = n->next) {
        EXPECT_EQ(n->element->getScanOwner(), &target);
        EXPECT_FALSE(source.clouds.findNode(n->element));
    }
}

// ---- geometry --------------------------------------------------------------------

TEST(WZCImageGeometry, WindowLeavesImage)
{
    WZCImage scan;
    makeScan(scan, 10, 10);
    // The arguments are column, row and half width. In a 10 x 10 scan a half width of 2 needs a
    // centre between 2 and 7: at 7 the window covers 5 to 9, at 8 it would reach 10, and at 1 it
    // would start at -1.
    EXPECT_FALSE(scan.windowLeavesImage(2, 2, 2));
    EXPECT_TRUE(scan.windowLeavesImage(1, 2, 2));
    EXPECT_TRUE(scan.windowLeavesImage(8, 2, 2));
    EXPECT_FALSE(scan.windowLeavesImage(7, 7, 2));
}

TEST(WZCImageGeometry, ElevationOfTheFirstRows)
{
    WZCImage scan;
    makeScan(scan, 10, 10);
    const double half = scan.elevationCountsPerRevolution / 2;
    // Column 0 belongs to the front half and column 5 is the first of the back half. Front row 0
    // lies one count short of a right angle, a count being pi / half, and back row 0 lies exactly
    // on it, so the halves meet without sharing a row.
    EXPECT_NEAR(scan.elevationOfRow(0, 0), M_PI / 2 - M_PI / half, 1e-12);
    EXPECT_NEAR(scan.elevationOfRow(5, 0), M_PI / 2, 1e-12);
}

TEST(WZCImageGeometry, OverlapNeedsSourceType1005)
{
    WZCImage scan;
    makeScan(scan, 10, 10);
    EXPECT_EQ(scan.getOverlap(), -1.0);
    scan.noOverlap = 1;
    EXPECT_EQ(scan.getOverlap(), -1.0);
}

TEST(WZCImageGeometry, PanoramaOfAWideNarrowScanIsRefused)
{
    WZCImage scan;
    fillSyntheticScan(scan, 12000, 2);
    scan.encoderList().clear();
    // The fourth member is the encoder count, 100 to a degree. x / 3 reaches only 3999 over 12000
    // columns, so the scan is very wide in columns but sweeps less than 40 degrees.
    for (int x = 0; x < 12000; ++x)
        scan.encoderList().push_back(EncoderRecord{2, x, 0, x / 3, 0, 0});
    double start, end;
    int columns = 0, rows = 0, half = 0;
    scan.getPanoramaExtent(false, start, end, columns, rows, half);
    // Refusal is reported through the column count as -999999, not through an error code, so
    // callers have to test the count before they size anything with it.
    EXPECT_EQ(columns, -999999);
}

TEST(WZCImageGeometry, TransformWithoutPoseIsIdentity)
{
    WZCImage scan;
    double m[16];
    // Without a pose the answer is false, yet the matrix is still filled with the identity, so a
    // caller that ignores the answer leaves its points where they are.
    EXPECT_FALSE(scan.getTransform(m));
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[1], 0.0);
    scan.setScannerPose(Vector(1, 2, 3), Vector(0, 0, M_PI / 2), false);
    EXPECT_TRUE(scan.getTransform(m));
    // The matrix is stored row by row with the translation in elements 3, 7 and 11. A quarter turn
    // about z puts -sin(90 degrees) = -1 into element 1; stored by columns, it would be +1.
    EXPECT_NEAR(m[3], 1.0, 1e-12);
    EXPECT_NEAR(m[11], 3.0, 1e-12);
    EXPECT_NEAR(m[1], -1.0, 1e-9);
    EXPECT_EQ(m[15], 1.0);
}

// Points from several directions must give a column of 0 or more. A result may still lie beyond
// the last column, which pointToPixel sorts out. Starting at -1 makes an output that was never
// written fail as well.
TEST(WZCImageGeometry, ProjectionNeverGivesANegativeColumn)
{
    WZCImage scan;
    makeScan(scan, 40, 10);
    for (const Vector p : {Vector(1, 1, 0), Vector(-1, -1, 1), Vector(0, -1, -1), Vector(-5, 0.1, 0)}) {
        int column = -1, row = -1;
        EXPECT_TRUE(scan.projectToAngles(p, column, row));
        EXPECT_GE(column, 0);
    }
}

TEST(WZCImageGeometry, PointToPixelAnswersOnlyPixelsInsideTheImage)
{
    WZCImage scan;
    makeScan(scan, 40, 10);
    int inside = 0, outside = 0;
    for (const Vector p : {Vector(1, 1, 0), Vector(-1, -1, 1), Vector(0, -1, -1), Vector(-5, 0.1, 0),
                           Vector(0.2, 1, 3), Vector(0, 0, -1), Vector(0.1, 0.1, -4), Vector(2, -1, 0.5)}) {
        int c = -1, r = -1;
        ASSERT_TRUE(scan.projectToAngles(p, c, r));
        const bool in = c >= 0 && r >= 0 && c < 40 && r < 10;
        // The value -7 shows whether pointToPixel wrote its outputs. On refusal both must be left
        // alone, so callers can keep an earlier pixel in the same variables.
        int column = -7, row = -7;
        EXPECT_EQ(scan.pointToPixel(p, column, row), in) << p.x << " " << p.y << " " << p.z;
        if (in) {
            ++inside;
            EXPECT_EQ(column, c);
            EXPECT_EQ(row, r);
        } else {
            ++outside;
            EXPECT_EQ(column, -7);
            EXPECT_EQ(row, -7);
        }
    }
    // Makes sure that the chosen points reach both outcomes; otherwise a change in makeScan could
    // leave one branch untested while everything still passed.
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
    // The scanner's own position has no direction and so no pixel.
    int column = -7, row = -7;
    EXPECT_FALSE(scan.pointToPixel(Vector(0, 0, 0), column, row));
    EXPECT_FALSE(scan.pointToPixel(Vector(std::nan(""), 0, 0), column, row));
    EXPECT_EQ(column, -7);
}

namespace {

// A two-sided scan of scanner model 1005 (8 columns of 4 raw lines, 6 rows)
// whose correction terms are non-zero and depend on the distance.
void makeModel1005Scan(WZCImage& scan)
{
    makeScan(scan, 8, 6);
    scan.scannerModelCode = 1005;
    scan.setScannerType(2);
    scan.modelTable[4] = 0.002;   // elevation constant
    scan.modelTable[10] = 0.003;  // azimuth constant
    scan.modelTable[21] = 0.01;   // azimuth and elevation terms falling with distance
    scan.modelTable[22] = -1.0;
    scan.modelTable[24] = 0.005;
    scan.modelTable[25] = -1.0;
}

double distance(const Vector& a, const Vector& b)
{
    return vectorLength(a - b);
}

}  // namespace

TEST(WZCImageGeometry, PixelRayOfAModel1005ScanEndsAtTheMeasuredPoint)
{
    WZCImage scan;
    makeModel1005Scan(scan);
    // The scan has 8 columns from 4 raw lines, so a back column c comes from raw line c - 4:
    // column 5 gives 1, the same line as front column 1, and column 6 gives 2.
    for (const auto& [column, row, rawLine] : {std::tuple{1, 2, 1}, std::tuple{5, 2, 1}, std::tuple{6, 4, 2}}) {
        Vector nearPoint, farPoint;
        double azimuth = -1, elevation = -1, range = -1;
        int line = -1;
        ASSERT_TRUE(scan.getPixelRay(column, row, nearPoint, farPoint, azimuth, elevation, range, line));
        double mirror = 0, az = 0;
        ASSERT_TRUE(scan.interpolatePoint(float(column), float(row), mirror, az));
        EXPECT_EQ(elevation, mirror);
        EXPECT_EQ(azimuth, az);
        EXPECT_EQ(range, scan.getRange(column, row));
        // The front and back column of one raw line report that line.
        EXPECT_EQ(line, rawLine) << column;
        // The far end is the point the scan measured at the pixel, model
        // correction included; the near end lies 10 m out.
        float measured[3];
        ASSERT_TRUE(scan.extendedProjection(float(column), float(row), measured));
        EXPECT_LT(distance(farPoint, Vector(measured[0], measured[1], measured[2])), 1e-5) << column;
        EXPECT_NEAR(vectorLength(nearPoint), 10.0, 1e-4);
        EXPECT_NEAR(vectorLength(farPoint), range, 1e-4);
        // Without the correction the far end would lie elsewhere.
        float plain[3];
        scan.anglesToPoint(mirror, az, range, plain);
        // Guards the test itself: if the correction terms had no effect, the comparison with the
        // measured point would pass even for a ray that left them out.
        EXPECT_GT(distance(farPoint, Vector(plain[0], plain[1], plain[2])), 1e-3) << column;
    }
}

TEST(WZCImageGeometry, PixelRayOutsideModel1005)
{
    WZCImage scan;
    makeScan(scan, 8, 6);
    // The outputs start with recognisable values because a true answer does not mean that they
    // were filled: for another scanner model the call succeeds and leaves them all alone.
    Vector nearPoint(1, 2, 3), farPoint(4, 5, 6);
    double azimuth = -1, elevation = -1, range = -1;
    int line = -1;
    // Another model: answered, nothing reported.
    EXPECT_TRUE(scan.getPixelRay(1, 2, nearPoint, farPoint, azimuth, elevation, range, line));
    EXPECT_EQ(farPoint.x, 4.0);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(range, -1.0);
    // Outside the range plane: refused.
    makeModel1005Scan(scan);
    EXPECT_FALSE(scan.getPixelRay(8, 0, nearPoint, farPoint, azimuth, elevation, range, line));
    EXPECT_FALSE(scan.getPixelRay(0, 6, nearPoint, farPoint, azimuth, elevation, range, line));
    EXPECT_EQ(line, -1);
}

// A scan's points read on several threads at once, from its first read on
// (when the reads prepare the scanner model), are the points one thread
// reads: the model's working values and the elevation counts summed down a
// column are no thread's to share. Only the one read that prepares the
// model takes the offset without the row-limit term, as with one thread.
TEST(WZCImageGeometry, PointsReadOnSeveralThreadsAtOnceAreThePointsOfOneThread)
{
    constexpr int columns = 64, rows = 48, threads = 4, rounds = 8;
    struct Case {
        const char* what;
        int scannerType;
        int rowLimit;
        int firstReadsApart;
    };
    // With a row limit, the read that prepares the model gives a slightly different point, so
    // exactly one read may differ. With encoder elevations the model is not prepared at all, and
    // isPrepared stays false to the end.
    const Case cases[] = {
        {"beam model", 0, 0, 0},
        {"beam model, first read apart", 0, 1, 1},
        {"encoder elevations", 2, 0, 0},
    };
    for (const Case& c : cases) {
        auto make = [&](WZCImage& scan) {
            makeScan(scan, columns, rows);
            scan.setScannerType(c.scannerType);
            scan.azimuthEncoderGain = 1e-4;
            scan.elevationEncoderGain = 2e-4;
            scan.elevationOffset = 0.05f;
            scan.rowLimits[0] = c.rowLimit;
        };
        WZCImage alone;
        make(alone);
        // The read that prepares the model comes first, apart.
        float first[3];
        ASSERT_TRUE(alone.getPoint(0, 0, first)) << c.what;
        std::vector<float> expected(size_t(columns) * rows * 3);
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y)
                ASSERT_TRUE(alone.getPoint(x, y, &expected[(size_t(y) * columns + x) * 3])) << c.what;
        // Pixel (0, 0) is read twice, first while the model is prepared and again in the loop. The
        // two differ only in the case with a row limit, so the expected table holds only values
        // read after preparation.
        EXPECT_EQ(!std::equal(first, first + 3, &expected[0]), c.firstReadsApart != 0) << c.what;

        WZCImage shared;
        make(shared);
        // The threads must start on an unprepared scan, or the moment when several of them want to
        // prepare the model at once would not be tested.
        ASSERT_FALSE(shared.isPrepared()) << c.what;
        // Each thread has its own counter, created before the first thread starts, so counting
        // needs no lock and the vector does not grow while it is in use.
        std::vector<int> wrong(threads, 0);
        std::vector<std::thread> readers;
        for (int t = 0; t < threads; ++t)
            readers.emplace_back([&, t] {
                // Each thread walks the scan from another pixel, so that the
                // threads read different pixels at the same moment.
                for (int round = 0; round < rounds; ++round)
                    for (int k = 0; k < columns * rows; ++k) {
                        // Thread t starts a quarter of the scan after the one before it: with 64 *
                        // 48 = 3072 pixels the starts are 0, 768, 1536 and 2304. The remainder
                        // wraps each walk, so every thread reads all pixels in every round.
                        const int index = (k + t * columns * rows / threads) % (columns * rows);
                        float p[3];
                        if (!shared.getPoint(index % columns, index / columns, p) ||
                            !std::equal(p, p + 3, &expected[size_t(index) * 3]))
                            ++wrong[size_t(t)];
                    }
            });
        for (std::thread& reader : readers)
            reader.join();
        // The sum runs over all threads because any one of them may do the preparing read. Among 4
        // * 8 * 3072 = 98304 reads the total must be exactly 0 or 1.
        EXPECT_EQ(std::accumulate(wrong.begin(), wrong.end(), 0), c.firstReadsApart) << c.what;
        EXPECT_EQ(shared.isPrepared(), c.scannerType == 0) << c.what;
    }
}

TEST(WZCImageGeometry, PointFromModelHandsTheOffsetFractionToTheModel)
{
    WZCImage scan;
    makeScan(scan, 8, 6);
    scan.elevationOffset = 0.05f;  // 2.78 rows of 0.018 degrees
    // 0.05 / 0.018 is about 2.78 rows. Two whole rows are taken off and about 0.78 remains for the
    // model. The float is widened before dividing so that its rounding matches the value stored in
    // the scan.
    const double fraction = double(0.05f) / 0.018 - 2.0;
    const double half = scan.elevationCountsPerRevolution / 2;
    Vector out;
    // Front column 1, row 2: elevation index half - 2 - 1; back column 6,
    // row 2: half + 2. Ranges in metres, the line correction being 0.
    ASSERT_TRUE(scan.pointFromModel(1, 2, out));
    EXPECT_NEAR(scan.modelOffset(), fraction, 1e-6);
    EXPECT_LT(distance(out, scan.beamPoint(0, half - 3, 0.0, scan.rangeAt(1, 2) / 1000.0)), 1e-12);
    ASSERT_TRUE(scan.pointFromModel(6, 2, out));
    EXPECT_LT(distance(out, scan.beamPoint(0, half + 2, 0.0, scan.rangeAt(6, 2) / 1000.0)), 1e-12);
    // Rows not shifted on reading: the whole offset goes to the model.
    scan.rowShift = 0;
    ASSERT_TRUE(scan.pointFromModel(1, 2, out));
    EXPECT_LT(distance(out, scan.beamPoint(0, half - 3, double(0.05f), scan.rangeAt(1, 2) / 1000.0)), 1e-12);
    // A set model flag keeps the model's own fraction.
    scan.modelFlag = 1;
    scan.setModelOffset(0.25);
    ASSERT_TRUE(scan.pointFromModel(1, 2, out));
    EXPECT_EQ(scan.modelOffset(), 0.25);
    // Outside the intensity plane nothing is touched.
    scan.modelFlag = 0;
    // The model flag is cleared first, since with it set the offset would stay at 0.25 anyway. Now
    // the unchanged value shows that a column outside the image is refused before the offset is
    // written.
    EXPECT_FALSE(scan.pointFromModel(8, 0, out));
    EXPECT_EQ(scan.modelOffset(), 0.25);
    // Without a range plane the fraction is still handed on, the point not.
    scan.setHasRange(false);
    // Without ranges the call still answers true and updates the offset but leaves the point as it
    // was, so true alone does not prove that out holds a result.
    out = Vector(7, 8, 9);
    ASSERT_TRUE(scan.pointFromModel(1, 2, out));
    EXPECT_NEAR(scan.modelOffset(), fraction, 1e-6);
    EXPECT_EQ(out.x, 7.0);
}

TEST(WZCImageGeometry, RingOffsetsWalkTheSquare)
{
    const auto ring = WZCImage::ringOffsets(2);
    // The ring at distance n is the outline of a square, with 8 * n pixels: 5 * 5 - 3 * 3 = 16 for
    // n = 2, and 8 for n = 1.
    EXPECT_EQ(ring.size(), 16u);
    for (const auto& [dx, dy] : ring)
        EXPECT_EQ(std::max(std::abs(dx), std::abs(dy)), 2);
    EXPECT_EQ(WZCImage::ringOffsets(1).size(), 8u);
}

// ---- targets ---------------------------------------------------------------------

TEST(WZCImageTargets, TableOperations)
{
    WZCImage scan;
    makeScan(scan, 10, 10);
    EXPECT_EQ(scan.getTargets().size(), 2u);
    EXPECT_EQ(scan.countUsedTargets(), 1);
    TargetPos extra("T3", FloatVector(1, 0, 0), FloatVector(), 0);
    scan.addTarget(extra);
    EXPECT_EQ(scan.getTargets().size(), 3u);
    EXPECT_FALSE(scan.relabelTargetChecked("missing", "x"));
    EXPECT_TRUE(scan.relabelTargetChecked("T3", "T4"));
    EXPECT_TRUE(scan.getTargets().count("T4"));
    scan.relabelTargetChecked("T4", "T2");
    EXPECT_TRUE(scan.getTargets().count("T4")) << "a label already taken leaves the name";
    EXPECT_NE(scan.flagTargetEntry("T4"), nullptr);
    EXPECT_EQ(scan.getTargets().at("T4").activeMark, 1);
    EXPECT_FALSE(scan.setTargetUsedChecked("none", true));
    EXPECT_TRUE(scan.setTargetUsedChecked("T2", true));
    // One target was in use at the start; the added one, now named T4, counts as used without
    // being switched on, and T2 has just been switched on, which makes 3.
    EXPECT_EQ(scan.countUsedTargets(), 3);
    int count = 0;
    Vector* positions = nullptr;
    EXPECT_TRUE(scan.getUsedTargetPositions(count, positions));
    EXPECT_EQ(count, 3);
    // The array is allocated for the caller, who has to release it with delete[].
    delete[] positions;
    scan.removeTarget("T4");
    EXPECT_EQ(scan.getTargets().size(), 2u);
    scan.setHeaderParameter(15901, int32_t(1));
    EXPECT_TRUE(scan.hasTargets());
    scan.clearTargets();
    EXPECT_FALSE(scan.hasTargets());
    EXPECT_TRUE(scan.getTargets().empty());
    EXPECT_FALSE(scan.getUsedTargetPositions(count, positions));
}

TEST(WZCImageTargets, ShiftedCopiesGoUp)
{
    WZCImage scan;
    makeScan(scan, 10, 10);
    EXPECT_TRUE(scan.addShiftedTargets(Vector(1, 2, -3)));
    ASSERT_TRUE(scan.getTargets().count("T1.1_N"));
    const FloatVector p = scan.getTargets().at("T1.1_N").position;
    // The shift is subtracted: T1.1 lies at x = 1, so a shift of 1 puts the copy at 0. The copy
    // goes into the same table under the old name with _N appended, and an empty table answers
    // false and stays empty.
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 6.0f);
    WZCImage empty;
    EXPECT_FALSE(empty.addShiftedTargets(Vector(1, 1, 1)));
    EXPECT_TRUE(empty.getTargets().empty());
}

TEST(WZCImageTargets, CollectSkipsKnownAndUnusedTargets)
{
    WZCImage scan;
    makeScan(scan, 10, 10);
    TargetTable known, out;
    const double m[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    scan.collectTransformedTargets(known, out, m);
    ASSERT_EQ(out.size(), 1u);
    // T1.1 moves from x = 1 to 11 through the translation of 10 in element 3 of the matrix. T2 is
    // missing from the result because it is not in use.
    EXPECT_FLOAT_EQ(out.at("T1.1").position.x, 11.0f);
    // Targets count as known by name alone: an entry with default contents under the same label is
    // enough to keep T1.1 out.
    known.emplace("T1.1", TargetPos());
    out.clear();
    scan.collectTransformedTargets(known, out, m);
    EXPECT_TRUE(out.empty());
}

TEST(WZCImageTargets, NearestTarget)
{
    WZCImage scan;
    makeScan(scan, 10, 10);
    TargetPos probe;
    probe.name.clear();
    probe.x = 3;
    probe.y = 2;
    EXPECT_FALSE(scan.findNearestTarget(0.0f, probe));
    // The search writes the name of the target it finds into the probe, which is why the name was
    // emptied beforehand.
    EXPECT_TRUE(scan.findNearestTarget(2.0f, probe));
    EXPECT_EQ(probe.name, "T1.1");
    TargetPos ref("R9", FloatVector(), FloatVector(), 0);
    ref.x = 8;
    ref.y = 8;
    scan.insertTarget(ref, true);
    TargetPos named;
    named.name = "R9";
    named.x = 8;
    named.y = 8;
    EXPECT_TRUE(scan.findNearestTarget(1.0f, named));
    EXPECT_EQ(named.name, "R9");
}

TEST(WZCImageTargets, TargetFileRecordsAre164BytesOfSingleFloats)
{
    TargetTable table;
    TargetPos a("A", FloatVector(1.5f, 2, 3), FloatVector(), 0);
    a.x = 4.25f;
    table.emplace("A", a);
    table.emplace("B", TargetPos("B", FloatVector(), FloatVector(), 0));
    const QByteArray bytes = WZCImage::targetFileBytes(table);
    // Four bytes of count are followed by one record per target: 4 bytes of length, 128 of name, 4
    // of flags and 28 for seven floats, together 164. Two targets make 332 bytes.
    ASSERT_EQ(bytes.size(), 4 + 2 * 164);
    // The size must be given, since the text starts with a zero byte and would otherwise count as
    // empty.
    EXPECT_EQ(bytes.left(4), QByteArray("\0\0\0\2", 4));
    // The record: length 128, name block, flags word, then 4-byte floats.
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("\0\0\0\x80", 4));
    EXPECT_EQ(bytes.at(8), 'A');
    EXPECT_EQ(bytes.mid(4 + 4 + 128 + 4, 4), QByteArray("\x40\x88\0\0", 4)) << "x = 4.25 as a big-endian float";
    std::vector<TargetPos> back;
    ASSERT_TRUE(WZCImage::readTargetFileBytes(bytes, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_FLOAT_EQ(back[0].x, 4.25f);
    EXPECT_FLOAT_EQ(back[0].position.x, 1.5f);
}

TEST(WZCImageTargets, DamagedTargetFilesAreRefused)
{
    TargetTable table;
    table.emplace("A", TargetPos("A", FloatVector(), FloatVector(), 0));
    const QByteArray good = WZCImage::targetFileBytes(table);
    std::vector<TargetPos> out;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray hugeCount = good;
    // Numbers are stored with the high byte first, so byte 0 is the top of the count: 0x7f turns 1
    // into more than two thousand million, and 0xff makes it negative. Byte 7 is the low end of
    // the first name length and turns 128 into 129.
    hugeCount[0] = '\x7f';
    QByteArray negative = good;
    negative[0] = '\xff';
    QByteArray badLength = good;
    badLength[7] = '\x81';
    for (const Case& c : {Case{"empty", QByteArray()}, Case{"cut short", good.left(100)},
                          Case{"count too large", hugeCount}, Case{"negative count", negative},
                          Case{"name length", badLength}, Case{"trailing bytes", good + "x"}}) {
        out.clear();
        EXPECT_FALSE(WZCImage::readTargetFileBytes(c.bytes, out)) << c.what;
    }
}

TEST(WZCImageTargets, LoadAndSaveTargetFiles)
{
    QTemporaryDir dir;
    MessageRecorder messages;
    WZCImage scan;
    makeScan(scan, 10, 10);
    const std::string path = (dir.path() + "/t.tgt").toStdString();
    EXPECT_EQ(scan.saveTargetsIfWritten(path), ScanWritten);
    EXPECT_EQ(scan.getStoredTargets().size(), 2u);
    EXPECT_EQ(fileBytes(QString::fromStdString(path)).size(), 4 + 2 * 164);
    WZCImage other;
    EXPECT_EQ(other.loadTargetFile(path, false), ScanOperationSuccessful);
    EXPECT_EQ(other.getTargets().size(), 2u);
    // loadTargetFile fills the working table, loadTargets the stored one; each is checked through
    // its own getter.
    EXPECT_EQ(other.loadTargets(path), ScanOperationSuccessful);
    EXPECT_EQ(other.getStoredTargets().size(), 2u);
    EXPECT_EQ(other.loadTargetFile((dir.path() + "/none.tgt").toStdString(), false), ScanCannotOpen);
    EXPECT_EQ(other.lastStatus, ScanCannotOpen);
    EXPECT_EQ(messages.last, "Could not open file 'none.tgt' ");
    // The first four bytes announce 256 targets, which would need 4 + 256 * 164 = 41988 bytes, but
    // only three more follow. That is reported as a length mismatch, unlike a file that cannot be
    // opened.
    writeBytes(dir.path() + "/bad.tgt", QByteArray("\0\0\1\0abc", 7));
    EXPECT_EQ(other.loadTargetFile((dir.path() + "/bad.tgt").toStdString(), false), ScanLengthMismatch);
    EXPECT_EQ(scan.writeTargetFile((dir.path() + "/no/such/dir/t.tgt").toStdString()), ScanCannotWrite);
}

// ---- display ---------------------------------------------------------------------

TEST(WZCImageDisplay, AutoContrastKeepsHighAboveLow)
{
    WZCImage scan;
    makeScan(scan, 40, 40);
    scan.autoContrast(0);
    EXPECT_LE(scan.ImageCore::intensityMin, scan.ImageCore::intensityMax);
    scan.addPartialBox(0, 0, 20, 20);
    scan.autoContrast(0);
    EXPECT_LE(scan.ImageCore::intensityMin, scan.ImageCore::intensityMax);
}

TEST(WZCImageDisplay, IntensityPngSizeAndFailure)
{
    QTemporaryDir dir;
    WZCImage scan;
    makeScan(scan, 30, 12);
    const QString path = dir.path() + "/grey.png";
    EXPECT_EQ(scan.saveIntensityPng(path.toStdString()), ScanOperationSuccessful);
    QImage picture(path);
    // The picture holds a third of the scan in each direction: 30 / 3 = 10 wide and 12 / 3 = 4
    // high.
    EXPECT_EQ(picture.width(), 10);
    EXPECT_EQ(picture.height(), 4);
    EXPECT_EQ(scan.saveIntensityPng((dir.path() + "/none/grey.png").toStdString()), ScanCannotWrite);
    EXPECT_EQ(scan.lastStatus, ScanCannotWrite);
    QDir d(dir.path());
    EXPECT_EQ(d.entryList(QDir::Files).size(), 1) << "no temporary left behind";
}

TEST(WZCImageDisplay, HistogramCountsEveryIntensity)
{
    QTemporaryDir dir;
    WZCImage scan;
    makeScan(scan, 4, 3);
    const QString path = dir.path() + "/histogram.asc";
    EXPECT_EQ(scan.writeHistogram(path.toStdString()), 0);
    const std::string text = readText(path);
    // There is one line for each possible 16-bit value, including those that do not occur, so the
    // line number alone gives the intensity.
    EXPECT_EQ(countLines(text), 65536);
    std::istringstream in(text);
    std::vector<int> counts(65536);
    for (int& c : counts)
        in >> c;
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2 * (3 * 7 + 2) + 1], 1);
    EXPECT_EQ(counts[0], 0);
}

TEST(WZCImageDisplay, MaskCodesPaintTheFirstMaskFirst)
{
    WZCImage scan;
    makeScan(scan, 10, 8);
    ImageMask* deletion = scan.getImageMask(DeletionMask, false);
    ImageMask* mixed = scan.getImageMask(MixedPixelMask, false);
    ImageMask* partial = scan.getImageMask(PartialMask, false);
    for (ImageMask* m : {deletion, mixed, partial}) {
        m->setAll(1);
        // Only a hidden mask is toggled; calling toggleVisible on a visible one would hide it and
        // take its code out of the result.
        if (!m->isVisible())
            m->toggleVisible();
    }
    // Clearing a bit masks the pixel. Pixel (2, 2) is in the deletion and mixed masks and gets 64,
    // (4, 4) only in the mixed mask and gets 65. Pixel (6, 6) is in the partial and deletion masks
    // and gets 70, so partial goes before deletion and deletion before mixed.
    deletion->clearPixel(2, 2);
    mixed->clearPixel(2, 2);
    mixed->clearPixel(4, 4);
    partial->clearPixel(6, 6);
    deletion->clearPixel(6, 6);
    const uint8_t* codes = scan.subsampleImage(2);
    ASSERT_NE(codes, nullptr);
    // At a factor of 2 the 10 columns become 5 cells a row. Pixel (6, 6) falls into cell (3, 3),
    // at index 3 + 5 * 3 = 18.
    const int C = 5;
    EXPECT_EQ(codes[1 + C * 1], 64);
    EXPECT_EQ(codes[2 + C * 2], 65);
    EXPECT_EQ(codes[3 + C * 3], 70);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(scan.mixedPixelCode(4, 4, false), 65);
    EXPECT_EQ(scan.mixedPixelCode(0, 0, false), 0);
    EXPECT_EQ(scan.pixelMaskCode(6, 6), 70);
    WZCImage odd;
    makeScan(odd, 9, 8);
    ASSERT_NE(odd.subsampleImage(2), nullptr);
    EXPECT_EQ(odd.getMaskCodeFactor(), 2);
}

// ---- masks -----------------------------------------------------------------------

TEST(WZCImageMasks, CountUnmaskedPixels)
{
    WZCImage scan;
    makeScan(scan, 10, 8);
    scan.countUnmaskedPixels();
    EXPECT_EQ(scan.getHeaderInt(15900, 0), 80);
    ImageMask* mixed = scan.getImageMask(MixedPixelMask, false);
    mixed->setAll(1);
    mixed->clearPixel(1, 1);
    mixed->clearPixel(2, 1);
    scan.countUnmaskedPixels();
    // The count goes into header key 15900 and is taken afresh at each call: 10 * 8 = 80 pixels,
    // less the two cleared ones, gives 78.
    EXPECT_EQ(scan.getHeaderInt(15900, 0), 78);
}

TEST(WZCImageMasks, ThinningOutsideTheGridKeepsEveryValidPixel)
{
    WZCImage scan;
    makeScan(scan, 10, 8);
    scan.getImageMask(DeletionMask, false)->clearPixel(3, 3);
    // Clearing a bit in one mask does not reach the combined draw mask by itself; it has to be
    // rebuilt before an operation that picks its pixels by it.
    scan.rebuildDrawMask();
    // The box lies far from every point, so no pixel falls into a cell. The result must then keep
    // all valid pixels instead of dropping them, while the deleted pixel (3, 3) stays out.
    EXPECT_EQ(scan.thinForRegistration(FloatVector(1000, 1000, 1000), FloatVector(1001, 1001, 1001), 0.5f), 0);
    const ImageMask* thin = scan.findMask(ThinPointsMask);
    ASSERT_NE(thin, nullptr);
    EXPECT_EQ(thin->testPixel(3, 3), 0);
    EXPECT_EQ(thin->testPixel(0, 0), 1);
    EXPECT_EQ(thin->testPixel(7, 9), 1);
}

TEST(WZCImageMasks, ThinningKeepsOnePixelPerCell)
{
    WZCImage scan;
    makeScan(scan, 10, 8);
    // One big cell around every point: exactly one pixel stays.
    EXPECT_EQ(scan.thinForRegistration(FloatVector(-100, -100, -100), FloatVector(100, 100, 100), 150.0f), 0);
    const ImageMask* thin = scan.findMask(ThinPointsMask);
    int kept = 0;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y)
            kept += thin->testPixel(y, x);
    EXPECT_EQ(kept, 1);
}

TEST(WZCImageMasks, MixedPixelsWithoutBoxesLeaveNoBox)
{
    WZCImage scan;
    makeScan(scan, 10, 8);
    ProgressCounter::begins = 0;
    // The hook is shared by all tests, so the earlier one is kept and put back straight after the
    // call.
    const auto saved = scanHooks.progressBegin;
    scanHooks.progressBegin = ProgressCounter::begin;
    scan.maskMixedPixels(80.0f, 2, 1);
    scanHooks.progressBegin = saved;
    EXPECT_EQ(ProgressCounter::begins, 1);
    EXPECT_EQ(scan.getPartialBoxCount(), 0);
    EXPECT_NE(scan.findMask(MixedPixelMask), nullptr);
}

// ---- exports ---------------------------------------------------------------------

TEST(WZCImageExport, AsciiWholeImageOneLinePerValidPixel)
{
    QTemporaryDir dir;
    MessageRecorder messages;
    WZCImage scan;
    makeScan(scan, 6, 4);
    scan.getImageMask(DeletionMask, false)->clearPixel(1, 2);
    scan.rebuildDrawMask();
    const QString path = dir.path() + "/points.asc";
    EXPECT_EQ(scan.exportAscii(path.toStdString(), 0), 1);
    EXPECT_EQ(messages.last, "There Are No Active Clouds\nThe Whole Image/ any partial area selected will be exported as ascii");
    const std::string text = readText(path);
    // 6 * 4 = 24 pixels less the deleted one leave 23 lines; masked pixels get no line here,
    // unlike in the PTX export.
    EXPECT_EQ(countLines(text), 23);
    std::istringstream in(text);
    std::string first;
    std::getline(in, first);
    float p[3];
    scan.getPoint(0, 0, p);
    std::ostringstream expected;
    expected << std::fixed << std::setprecision(4) << double(p[0]) << " " << double(p[1]) << " " << double(p[2])
             << " " << scan.getIntensity(0, 0);
    EXPECT_EQ(first, expected.str());
    // Declined questions.
    MessageRecorder::answer = 0;
    EXPECT_EQ(scan.exportAscii(path.toStdString(), 0), -1);
    int asked = 0;
    // The general answer goes back to 1 and the counter to 0 before the special hook is installed.
    // The first question is then accepted and the second, about the existing file, declined, which
    // gives ScanFileExists instead of the -1 of an early refusal.
    MessageRecorder::answer = 1;
    secondQuestionCount = 0;
    scanHooks.message = declineSecondQuestion;
    EXPECT_EQ(scan.exportAscii(path.toStdString(), 0), ScanFileExists);
    EXPECT_EQ(scan.lastStatus, ScanFileExists);
    (void)asked;
    // The recorder has to be back before the next export, or its message would not reach
    // messages.last.
    scanHooks.message = MessageRecorder::hook;
    EXPECT_EQ(scan.exportAscii((dir.path() + "/none/p.asc").toStdString(), 0), ScanCannotWrite);
    EXPECT_EQ(messages.last, "Do not have permission to write file 'p.asc'");
}

TEST(WZCImageExport, PtxHeaderAndPointCounts)
{
    WZCImage scan;
    makeScan(scan, 100, 50);
    const double m[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    std::ostringstream out;
    EXPECT_EQ(scan.writePtxFile(out, m, 2), 1);
    const std::string text = out.str();
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    // A step of 2 leaves 50 columns of 25 rows, 1250 points. Before them come ten header lines:
    // two sizes, the position, three axes and four matrix rows.
    ASSERT_EQ(lines.size(), 10u + 1250u);
    EXPECT_EQ(lines[0], "50");
    EXPECT_EQ(lines[1], "25");
    EXPECT_EQ(lines[2], "5.000000 6.000000 7.000000");
    EXPECT_EQ(lines[3], "1.000000 0.000000 0.000000");
    EXPECT_EQ(lines[6], "1.000000 0.000000 0.000000 0.000000");
    // The matrix is written transposed: the translation, held in elements 3, 7 and 11, comes out
    // as the fourth row.
    EXPECT_EQ(lines[9], "5.000000 6.000000 7.000000 1.000000");
}

TEST(WZCImageExport, PtxIntensityScaleAndInvalidPixels)
{
    WZCImage scan;
    makeScan(scan, 4, 2);
    // Intensities are divided by 32000 and capped at 1: 16000 gives 0.5, and 40000 would give 1.25
    // but is written as 1.
    scan.intensityImageRef().setPixel(0, 0, 40000);
    scan.intensityImageRef().setPixel(0, 1, 16000);
    // The mask takes the row first, so this is column 1, row 0. Points are written column by
    // column, two rows each, which makes it the third point, at lines[12]. It stays as a line of
    // zeros so that the number of lines matches the sizes in the header.
    scan.getImageMask(DeletionMask, false)->clearPixel(0, 1);
    scan.rebuildDrawMask();
    const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::ostringstream out;
    scan.writePtxFile(out, id, 1);
    std::istringstream in(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_TRUE(lines[10].size() > 9 && lines[10].substr(lines[10].size() - 9) == " 1.000000") << lines[10];
    EXPECT_TRUE(lines[11].substr(lines[11].size() - 9) == " 0.500000") << lines[11];
    EXPECT_EQ(lines[12], "0.000000 0.000000 0.000000 0.00000");
    // The box ends at column 10 although the scan has 4 columns. The sizes come from the box, (10
    // - 3) / 2 = 3 by 2 / 2 = 1, and positions outside the scan are filled with zeros, in a text
    // that differs from that of a masked pixel.
    scan.addPartialBox(3, 0, 10, 2);
    std::ostringstream boxOut;
    scan.writePtxFile(boxOut, id, 2);
    std::istringstream boxIn(boxOut.str());
    lines.clear();
    for (std::string line; std::getline(boxIn, line);)
        lines.push_back(line);
    EXPECT_EQ(lines[0], "3");
    EXPECT_EQ(lines[1], "1");
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[12], "0.000000 0.000000 0.000000  0.000000") << "column 6 lies outside the scan";
}

TEST(WZCImageExport, PtxFileFailureIsReported)
{
    QTemporaryDir dir;
    MessageRecorder messages;
    WZCImage scan;
    makeScan(scan, 4, 2);
    // A null transform is accepted. Only a.ptx may be in the directory at the end, so the failed
    // export leaves no partial file behind.
    EXPECT_EQ(scan.exportPtx((dir.path() + "/a.ptx").toStdString(), nullptr, 1), 1);
    EXPECT_EQ(scan.exportPtx((dir.path() + "/none/a.ptx").toStdString(), nullptr, 1), ScanCannotWrite);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(WZCImageExport, SimpleScanGridRoundTrip)
{
    QTemporaryDir dir;
    MessageRecorder messages;
    WZCImage scan;
    makeScan(scan, 6, 4);
    const std::string path = (dir.path() + "/g.xyz").toStdString();
    EXPECT_EQ(scan.exportSimpleScan(path), 1);
    SimpleScan back;
    ASSERT_TRUE(back.readFile(path, false));
    EXPECT_EQ(back.lineCount(), 6);
    EXPECT_EQ(back.pointsPerLine(), 4);
    float xyz[3];
    int16_t intensity = 0;
    float range = 0;
    ASSERT_TRUE(back.readPoint(2, 1, xyz, &intensity, &range));
    float p[3];
    scan.getPoint(2, 1, p);
    EXPECT_NEAR(xyz[0], p[0], 1e-5);
    // The grid file holds signed 16-bit intensities, so the scan's value is narrowed the same way
    // before comparing.
    EXPECT_EQ(intensity, int16_t(scan.getIntensity(2, 1)));
    EXPECT_EQ(scan.exportSimpleScan((dir.path() + "/none/g.xyz").toStdString()), ScanCannotWrite);
}
