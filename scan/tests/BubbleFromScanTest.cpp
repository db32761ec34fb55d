/*
 * Fills bubble stores from small synthetic scans and checks the picture, the range grid, the file
 * left behind and the mapping between pixels and directions. Given a scan name,
 * createBubbleFromScan fills scan.create.int, which becomes scan.int once complete; given an empty
 * name, it stays in memory. Other tests open a store in memory at a chosen size and run the fill
 * themselves, which lets them pick the step, the first column and the mask options. The message
 * hook and the build flavour reach beyond a single store, so they are set before a store is
 * opened.
 */
#include "ScanImageFixtures.h"
#include "scan/bubbles/BubbleFromScan.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/support/ScanHooks.h"

#include "core/BuildFlavour.h"
#include "core/NativePath.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// Text and kind of the messages raised since SetUp emptied the list, in the order they came.
std::vector<std::pair<std::string, int>> shown;

int recordShown(const char* text, int kind)
{
    // The text is copied into a string, so the entry stays readable after the caller's buffer is
    // gone.
    shown.emplace_back(text, kind);
    return 1;
}

// A scan whose turn is its first `endLine` columns, over 0 to 3 radians.
class TurnScan : public WZCImage {
public:
    // Half the width of the picture made from this scan: 20 here gives 40 columns. It has to be
    // set before the scan is handed to createBubbleFromScan, which takes the size of the turn from
    // it.
    int endColumn = 0;
    void getAzimuthRange(bool, double& start, double& end, int& startLine, int& stopLine, int& endLine) override
    {
        start = 0.0;
        end = 3.0;
        startLine = 0;
        stopLine = endColumn;
        endLine = endColumn;
    }
};

// Gives a test an empty folder and a 40 x 12 scan whose raw range at column x, row y is 1000 + 10
// x + y. The ranges expected below follow from that rule: column 4, row 0 holds 1040.
class BubbleFromScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Saved before the recorder goes in, so that TearDown can put back the hooks as they were.
        saved = scanHooks;
        scanHooks.message = recordShown;
        shown.clear();
        setBuildFlavour(BuildFlavour::ModellingProgram);
        makeScan(scan, 40, 12);
        scan.endColumn = 20;
        // The expected grey levels are looked up in this table, so it has to exist before a fill
        // or a comparison uses it.
        scan.buildDisplayLookupTable();
    }
    void TearDown() override { scanHooks = saved; }
    std::string path(const char* name) const { return dir.path().toStdString() + "/" + name; }
    std::vector<std::string> folder() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString()))
            names.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    QTemporaryDir dir;
    ScanHooks saved;
    TurnScan scan;
};

// Tells whether some other open of the file holds a lock on it. It also answers false when the
// file can't be opened, so false alone does not prove that the file exists.
bool lockedElsewhere(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    // A flock lock belongs to one opening of a file, so this second opening conflicts with the
    // store's even though both are in the same process. LOCK_NB makes the call fail at once where
    // it would otherwise wait for ever on a lock held by this very thread. If the probe does get
    // the lock, the close below gives it up again.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

TEST_F(BubbleFromScanTest, CompleteBubbleTakesItsNameOnReleaseAndIsReadBackAsIs)
{
    auto store = createBubbleFromScan(&scan, suitePath(path("scan.wzc")), nullptr, 1, false, false);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getWidth(), 40) << "twice the end line";
    EXPECT_EQ(store->getHeight(), 12);
    EXPECT_EQ(store->getRangeGridWidth(), 10);
    EXPECT_EQ(store->getVersionRead(), 0) << "built, not read";
    EXPECT_EQ(folder(), std::vector<std::string>{"scan.create.int"}) << "the name it carries while it fills";
    EXPECT_TRUE(lockedElsewhere(path("scan.create.int")));
    // Copied out now, while the store still has its picture, to compare with what the second store
    // reads from the file.
    const uint8_t corner = store->pixels()[0];
    EXPECT_TRUE(store->release());
    EXPECT_EQ(folder(), std::vector<std::string>{"scan.int"});
    // Header 8192, picture 40 x 12 = 480, range grid 10 x 3 cells of 2 bytes = 60: 8732 bytes in
    // total.
    EXPECT_EQ(std::filesystem::file_size(path("scan.int")), 8192u + 40u * 12u + 10u * 3u * 2u);

    // The same call now finds scan.int and opens it. The version read tells the two paths apart: 0
    // for a picture that was built, the file's own version for one that was read.
    auto again = createBubbleFromScan(&scan, suitePath(path("scan.wzc")), nullptr, 1, false, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getVersionRead(), 3) << "scanner type 0 writes version 3";
    EXPECT_TRUE(again->wasOpenedExisting());
    EXPECT_TRUE(again->isMapped());
    EXPECT_EQ(again->pixels()[0], corner);
    EXPECT_EQ(again->scanFileName(), suitePath(path("scan.wzc")));
}

// The file a complete bubble leaves holds, after its header, the picture
// and the range grid exactly as the store held them when it was released.
TEST_F(BubbleFromScanTest, CompleteBubbleFileHoldsThePictureAndRangeGridAsBuilt)
{
    auto store = createBubbleFromScan(&scan, suitePath(path("scan.wzc")), nullptr, 1, false, false);
    ASSERT_TRUE(store);
    const std::size_t pictureBytes = std::size_t(store->getWidth()) * std::size_t(store->getHeight());
    // Twelve rows at one cell per 4 rows make 3 grid rows, and a cell takes 2 bytes: 10 x 3 x 2 =
    // 60.
    const std::size_t gridBytes = std::size_t(store->getRangeGridWidth()) * 3u * 2u;
    const std::size_t header = store->getHeaderLength();
    // Picture and grid are copied before release, so the file is compared with what the store held
    // and not with the file itself.
    const std::vector<uint8_t> picture(store->pixels(), store->pixels() + pictureBytes);
    const std::vector<uint8_t> grid(store->writableRangeData(), store->writableRangeData() + gridBytes);
    // A cell without a range reads 65535, two bytes of 0xFF. A grid made only of such bytes would
    // pass the comparison below without proving that ranges reach the file.
    EXPECT_NE(std::count(grid.begin(), grid.end(), uint8_t(0xFF)), std::ptrdiff_t(gridBytes)) << "some ranges were stored";
    EXPECT_TRUE(store->release());

    std::ifstream in(path("scan.int"), std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Has to stop the test on a mismatch: std::equal is given no end for the file's bytes and
    // would read past a shorter one.
    ASSERT_EQ(file.size(), header + pictureBytes + gridBytes);
    int32_t version = 0;
    uint32_t length = 0;
    // The file starts with two 4-byte numbers, the version and then the header length. The picture
    // follows directly after the header and the grid directly after the picture.
    std::memcpy(&version, file.data(), 4);
    std::memcpy(&length, file.data() + 4, 4);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(length, header);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), file.begin() + std::ptrdiff_t(header)));
    EXPECT_TRUE(std::equal(grid.begin(), grid.end(), file.begin() + std::ptrdiff_t(header + pictureBytes)));
}

TEST_F(BubbleFromScanTest, IncompleteBubbleIsRemovedAndAMemoryBubbleWritesNothing)
{
    // A step of 16 walks columns 0, 16 and 32 of the 40, so the bubble is still incomplete when it
    // is dropped, and its creation file goes with it.
    auto partial = createBubbleFromScan(&scan, suitePath(path("scan.wzc")), nullptr, 16, false, false);
    ASSERT_TRUE(partial);
    EXPECT_NE(partial->filledColumns()[0], 0);
    EXPECT_EQ(partial->filledColumns()[1], 0) << "every 16th column only";
    partial.reset();
    EXPECT_TRUE(folder().empty());

    // An empty name asks for a picture without a file, so the folder has to stay empty both while
    // the store lives and after it is gone.
    auto memory = createBubbleFromScan(&scan, "", nullptr, 1, false, false);
    ASSERT_TRUE(memory);
    EXPECT_TRUE(memory->isMemoryOnly());
    EXPECT_FALSE(memory->isMapped());
    memory.reset();
    EXPECT_TRUE(folder().empty());
}

TEST_F(BubbleFromScanTest, PixelCodesByMaskAndMaskedPixelsAddNoRange)
{
    // Pixel (0, 0) would be the smallest range of its cell (1000 + 10 x + y).
    scan.getImageMask(PartialMask, false)->clearPixel(0, 0);
    // Masks take the row first and the store takes the column first: clearing (5, 2) here changes
    // the pixel read below as pixelAt(2, 5).
    scan.getImageMask(ClipMask, false)->clearPixel(5, 2);
    // Needed after the masks are edited, so that the fill sees the cleared pixels.
    scan.rebuildDrawMask();
    struct Case {
        bool kind4, kinds11To14;
        uint8_t partial, clip;
    };
    // The partial mask shows as 252 with and without kind4. The clip mask's 0 is expected only
    // without kind4, which is why that check is skipped in the second case.
    for (const Case& c : {Case{false, false, 252, 0}, Case{true, false, 252, 0}}) {
        BubbleStore store;
        store.setRangeSubsample(4);
        ASSERT_TRUE(store.open("", 40, 12));
        fillBubbleFromScan(&store, &scan, nullptr, 1, 0, 40, c.kind4, c.kinds11To14);
        EXPECT_EQ(store.pixelAt(0, 0), c.partial);
        if (!c.kind4) {
            EXPECT_EQ(store.pixelAt(2, 5), c.clip);
        }
        // The cell covers columns 0 to 3 and rows 0 to 3. Without (0, 0) and its 1000, the
        // smallest range left is 1001 at column 0, row 1; the next column starts at 1010.
        EXPECT_EQ(store.rangeAt(0, 0), 1001) << "the masked pixel leaves its cell to the others";
        EXPECT_EQ(store.pixelAt(3, 11), 0u) << "the last two rows stay empty";
        // The table is indexed with the intensity shifted down by 6 bits, here and wherever a grey
        // level is expected.
        EXPECT_EQ(store.pixelAt(3, 9), uint32_t(scan.displayLookupTable()[scan.intensityAt(3, 9) >> 6]));
    }
}

TEST_F(BubbleFromScanTest, LaterFillsKeepTheRangesOfColumnsFilledBefore)
{
    BubbleStore store;
    store.setRangeSubsample(4);
    ASSERT_TRUE(store.open("", 40, 12));
    // Only columns 0, 16 and 32 are walked. The cell at column 4 covers columns 4 to 7, so it has
    // no range yet, while the first cell already holds 1000 from column 0.
    fillBubbleFromScan(&store, &scan, nullptr, 16, 0, 40, false, false);
    EXPECT_EQ(store.rangeAt(0, 0), 1000);
    EXPECT_EQ(store.rangeAt(4, 0), 65535) << "not filled yet";
    int steps = 0;
    // The second walk reports 40 steps, so columns that were filled before still count as
    // progress. Columns 1 to 3 offer the first cell 1010 and more; if the walk started that cell
    // afresh, the 1000 from column 0 would be lost.
    fillBubbleColumns(
        &store, &scan, [&] { ++steps; }, 1, 0, 40, false, false);
    EXPECT_EQ(steps, 40);
    EXPECT_EQ(store.rangeAt(0, 0), 1000) << "column 0 was filled by the first walk";
    EXPECT_EQ(store.rangeAt(4, 0), 1040);
    EXPECT_FALSE(fillBubbleColumns(nullptr, &scan, nullptr, 1, 0, 40, false, false));
}

// A bubble measures in its scan's range unit: the raw range 1000 of the
// scan's first pixel is 1 m for the scanners that count millimetres and
// 3.2 m for those that count 3.2 mm, the encoder scanners among them.
TEST_F(BubbleFromScanTest, RangesAreInTheUnitOfTheScansScanner)
{
    // The unit also decides the file version. Version 3 files are read with a unit of 1 whatever
    // their header says, so a scan counting in 3.2 mm needs version 4 to keep its scale: 1000 x
    // 3.2 mm = 3.2 m.
    const struct {
        int scannerType;
        double metres;
        int version;
    } cases[] = {{0, 1.0, 3}, {1, 1.0, 3}, {2, 3.2, 4}, {-1, 3.2, 4}};
    for (const auto& c : cases) {
        scan.setScannerType(c.scannerType);
        BubbleStore store;
        store.setRangeSubsample(4);
        ASSERT_TRUE(store.open("", 40, 12));
        // The store is opened without a unit being set, so the unit and version checked below come
        // from the fill.
        fillBubbleFromScan(&store, &scan, nullptr, 1, 0, 40, false, false);
        ASSERT_EQ(store.rangeAt(0, 0), 1000) << c.scannerType;
        EXPECT_NEAR(store.rangeInMetres(0, 0), c.metres, 1e-6) << "scanner type " << c.scannerType;
        EXPECT_EQ(store.getFileVersion(), c.version) << "scanner type " << c.scannerType;
    }
}

TEST_F(BubbleFromScanTest, FileOfAnotherSizeIsLeftAloneAndThePictureBuiltInMemory)
{
    {
        // Leaves a finished scan.int of 30 x 12 where the scan calls for 40 x 12, so the existing
        // file can't serve as its picture.
        BubbleStore other;
        other.setCreateInFile(true);
        other.setRangeSubsample(4);
        other.setAzimuth(0, 180);
        other.setElevation(0, 90);
        ASSERT_EQ(other.create(suitePath(path("scan.int")), 30, 12, nullptr), 1);
        ASSERT_TRUE(other.release());
    }
    const auto before = std::filesystem::file_size(path("scan.int"));
    auto store = createBubbleFromScan(&scan, suitePath(path("scan.wzc")), nullptr, 1, false, false);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getVersionRead(), 0);
    EXPECT_TRUE(store->isMemoryOnly());
    EXPECT_EQ(store->getWidth(), 40);
    EXPECT_EQ(store->pixelAt(3, 9), uint32_t(scan.displayLookupTable()[scan.intensityAt(3, 9) >> 6]))
        << "filled from the scan";
    store.reset();
    // One name in the folder also shows that no creation file was started beside the existing
    // bubble.
    EXPECT_EQ(folder(), std::vector<std::string>{"scan.int"});
    EXPECT_EQ(std::filesystem::file_size(path("scan.int")), before);
}

TEST_F(BubbleFromScanTest, CreationFileOfAnotherInstanceIsLeftAloneAndALeftoverIsReplaced)
{
    const std::string creation = path("scan.create.int");
    std::ofstream(creation) << "filling";
    // Stands in for a second program still filling the file. The lock is tied to this descriptor,
    // so the store's own attempt to lock the file fails although it runs in the same process.
    const int held = ::open(creation.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    {
        auto store = createBubbleFromScan(&scan, suitePath(path("scan.wzc")), nullptr, 1, false, false);
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->isMapped()) << "the picture is built in memory";
        EXPECT_EQ(store->pixelAt(3, 9), uint32_t(scan.displayLookupTable()[scan.intensityAt(3, 9) >> 6]));
    }
    EXPECT_EQ(folder(), std::vector<std::string>{"scan.create.int"});
    // Seven bytes is the length of the word written above, so the file was neither truncated nor
    // extended.
    EXPECT_EQ(std::filesystem::file_size(creation), 7u) << "another instance's file is not touched";
    ::close(held);

    // Nobody holds it now: a creation that never finished.
    {
        // Nothing calls release here: going out of scope is enough for a completely filled bubble
        // to take its final name, whereas a partly filled one is removed.
        auto store = createBubbleFromScan(&scan, suitePath(path("scan.wzc")), nullptr, 1, false, false);
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->isMapped());
    }
    EXPECT_EQ(folder(), std::vector<std::string>{"scan.int"});
}

TEST_F(BubbleFromScanTest, SharesReadLikeTheirOwnerAndOutliveIt)
{
    auto owner = std::make_unique<BubbleStore>();
    owner->setRangeSubsample(4);
    ASSERT_TRUE(owner->open("", 40, 12));
    // Unit, colour mode, palette and pixels are set before the first share is taken, and are then
    // expected to read the same through a share of that share.
    owner->setRangeUnit(3.2f);
    owner->setColourMode(2);
    std::vector<int32_t> palette(256, 0);
    palette[7] = 0x123456;
    owner->setPalette(palette);
    owner->setRange(5, 5, 1000);
    // Pixels lie row by row, so column 5 of row 5 is at 40 x 5 + 5 = 205.
    owner->intensityArray()[40 * 5 + 5] = 99;

    auto first = owner->share();
    auto second = first->share();
    EXPECT_TRUE(first->isOwnedBy(owner.get()));
    EXPECT_TRUE(second->isOwnedBy(owner.get())) << "a share of a share is taken from the owner";
    EXPECT_NEAR(second->rangeInMetres(5, 5), 3.2, 1e-6);
    EXPECT_EQ(second->getColourMode(), 2);
    EXPECT_EQ(second->paletteEntry(7), 0x123456);

    // When the owner goes, the first share becomes the owner and the second one is handed over to
    // it. When that one goes too, the last share stands alone, and the pixels are still readable.
    owner->release();
    owner.reset();
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_TRUE(second->isOwnedBy(first.get()));
    EXPECT_EQ(second->pixelAt(5, 5), 99u);
    first.reset();
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(second->pixelAt(5, 5), 99u);
}

TEST_F(BubbleFromScanTest, RangeInMetresAndDirectionEdgeCases)
{
    BubbleStore plain;
    plain.setRangeSubsample(0);
    ASSERT_TRUE(plain.open("", 40, 12));
    EXPECT_EQ(plain.rangeInMetres(3, 3), 0.0) << "no range grid";

    BubbleStore partial;
    partial.setRangeSubsample(4);
    partial.setCentreOffset(0);
    ASSERT_TRUE(partial.open("", 400, 200));
    // The picture spans azimuths 0 to 90 degrees. The direction (1, -1, 0) lies at 135 degrees,
    // outside that span, and is answered with true and pixel (0, 0), so true alone does not mean
    // that the picture shows the direction. Only the almost zero vector, which points nowhere,
    // gives false.
    partial.setAngles(0, 90, 0, 150);
    int c = -1, r = -1;
    EXPECT_FALSE(partial.directionToPixel(Vector(0, 0, 0.00001), c, r, false));
    EXPECT_TRUE(partial.directionToPixel(Vector(1, -1, 0), c, r, false)) << "outside the covered azimuths";
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 0);
    Vector d;
    // Columns run from 0 to 399 and rows from 0 to 199, so both calls ask for the first position
    // past the end.
    EXPECT_FALSE(partial.pixelToDirection(400, 0, d));
    EXPECT_FALSE(partial.pixelToDirection(0, 200, d));
}

TEST_F(BubbleFromScanTest, DirectionsAndPixelsRoundTrip)
{
    struct Geometry {
        int width, height, offset;
        float startAzimuth, endAzimuth, endElevation;
    };
    for (const Geometry& g : {Geometry{720, 300, 0, 0, 180, 150}, Geometry{1000, 400, 0, 20, 200, 160},
                              Geometry{600, 256, 0, 0, 90, 128}}) {
        BubbleStore store;
        store.setCentreOffset(g.offset);
        store.setRangeSubsample(4);
        ASSERT_TRUE(store.open("", g.width, g.height));
        store.setAngles(g.startAzimuth, g.endAzimuth, 0, g.endElevation);
        // The columns run from near the left edge to just before the middle: 5, 90, 180 and 355
        // for a width of 720. Rows are taken near the top, at a third and near the bottom.
        for (int column : {5, g.width / 8, g.width / 4, g.width / 2 - g.offset - 5})
            for (int row : {3, g.height / 3, g.height - 4}) {
                Vector d;
                ASSERT_TRUE(store.pixelToDirection(column, row, d));
                EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0, 1e-9);
                int c = -1, r = -1;
                ASSERT_TRUE(store.directionToPixel(d, c, r, true));
                // One pixel of difference is allowed, as a direction has to be rounded to a whole
                // column and row on the way back.
                EXPECT_NEAR(c, column, 1) << g.width << " " << column << " " << row;
                EXPECT_NEAR(r, row, 1) << g.width << " " << column << " " << row;
                Vector pair;
                float other[3];
                // Not every pixel has a second direction, so the pair is checked only where one is
                // given. A product of 0 means a right angle; 0.05 allows for just under 3 degrees.
                if (store.pixelToDirectionPair(column, row, pair, other, false)) {
                    EXPECT_NEAR(pair.x * other[0] + pair.y * other[1] + pair.z * other[2], 0.0, 0.05)
                        << "a quarter of the vertical turn apart";
                }
            }
    }
}

TEST_F(BubbleFromScanTest, VersionOneFileIsUsedWithItsMessage)
{
    // A version 1 header has no keyed slots: version, width and height come as integers, then four
    // angles as floats from byte 12. In this build flavour the pixels start at byte 8192.
    std::vector<uint8_t> v1(8192 + 40 * 12, 5);
    const int32_t record[3] = {1, 40, 12};
    std::memcpy(v1.data(), record, 12);
    const float angles[4] = {0, 180, 0, 90};
    std::memcpy(v1.data() + 12, angles, 16);
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the store opens it.
    std::ofstream(path("old.int"), std::ios::binary)
        .write(reinterpret_cast<const char*>(v1.data()), std::streamsize(v1.size()));
    BubbleStore store;
    store.setRangeSubsample(0);
    ASSERT_TRUE(store.open(suitePath(path("old.int")), 40, 12));
    EXPECT_EQ(store.getVersionRead(), 1);
    // The message comes from opening with an expected size; opening the same kind of file by name
    // alone is silent in this flavour.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, 7);
    EXPECT_NE(shown[0].first.find("This is a version 1 bubble file"), std::string::npos);
}

}  // namespace

// A wide scan's columns are filled on several threads when nothing but the
// scan is read; with a progress callback they are filled in turn on the
// calling thread. Both give the same picture and range cells, byte for
// byte, whatever the step and the mask codes shown.
TEST(BubbleColumnWalk, ColumnsFilledSideBySideGiveThePictureAndRangesFilledInTurn)
{
    // This test has no fixture, so it chooses the flavour itself.
    setBuildFlavour(BuildFlavour::ModellingProgram);
    // Neither number is a multiple of 4, so the grid's last column and last row cover fewer pixels
    // than the others; 1203 is no multiple of 16 either.
    constexpr int columns = 1203, rows = 37;
    WZCImage scan;
    makeScan(scan, columns, rows);
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y) {
            // Ranges falling and rising across each cell, so that the cell's
            // smallest comes from different columns.
            scan.rangeImageRef().setPixel(x, y, uint32_t(2000 + (x * 37 + y * 11) % 977));
            // The three masks are thinned by different patterns, so that a pixel may be left out
            // by none, one or several of them and the order in which the codes win is tested too.
            if ((x * 7 + y) % 13 == 0)
                scan.getImageMask(PartialMask, false)->clearPixel(y, x);
            if ((x + 3 * y) % 17 == 0)
                scan.getImageMask(ClipMask, false)->clearPixel(y, x);
            if ((x * 5 + y) % 19 == 0)
                scan.getImageMask(DeletionMask, false)->clearPixel(y, x);
        }
    // Starts with nothing masked, then clears one pixel in every 23rd column, at row x % 37: row 0
    // of column 0, row 23 of column 23, row 9 of column 46.
    ImageMask* mixed = scan.getImageMask(MixedPixelMask, false);
    mixed->setAll(1);
    for (int x = 0; x < columns; x += 23)
        mixed->clearPixel(x % rows, x);
    // Toggling flips the state, so a mask that is already visible must be left as it is or it
    // would be hidden.
    if (!mixed->isVisible())
        mixed->toggleVisible();
    // The ranges set above run from 2000 to 2976, so both limits lie inside them.
    scan.ClipOptions::rangeMin = 2100;
    scan.ClipOptions::rangeMax = 2900;
    scan.limitRangeIntensity(1, 0, 0);
    for (int type : {TooNearMask, TooFarMask})
        if (!scan.findMask(type)->isVisible())
            scan.findMask(type)->toggleVisible();
    scan.rebuildDrawMask();
    scan.buildDisplayLookupTable();
    scan.intensityImageRef().compressAll(0);
    scan.rangeImageRef().compressAll(0);

    struct Case {
        int step, first;
        bool kind4, kinds11To14;
    };
    // A first column that is no multiple of the step is rounded down to one: 40 with step 16
    // starts at 32.
    for (const Case& c : {Case{1, 0, false, false}, Case{1, 5, false, true}, Case{3, 0, true, false},
                          Case{16, 0, false, false}, Case{16, 40, false, true}}) {
        BubbleStore inTurn, sideBySide;
        for (BubbleStore* store : {&inTurn, &sideBySide}) {
            store->setRangeSubsample(4);
            ASSERT_TRUE(store->open("", columns, rows));
        }
        int steps = 0;
        // The callback is the only difference between the two fills: with it the columns are
        // filled in turn, without it on several threads.
        fillBubbleFromScan(
            &inTurn, &scan, [&] { ++steps; }, c.step, c.first, columns, c.kind4, c.kinds11To14);
        fillBubbleFromScan(&sideBySide, &scan, nullptr, c.step, c.first, columns, c.kind4, c.kinds11To14);
        // With step 16 from column 40 the walk starts at 32: (1203 - 32 + 15) / 16 gives 74 steps,
        // the last at column 1200.
        EXPECT_EQ(steps, (columns - c.first / c.step * c.step + c.step - 1) / c.step);
        const std::size_t pictureBytes = std::size_t(columns) * rows;
        // Rows are rounded up to whole cells, (37 + 3) / 4 = 10, at 2 bytes a cell.
        const std::size_t rangeBytes = std::size_t(inTurn.getRangeGridWidth()) * ((rows + 3) / 4) * 2;
        EXPECT_EQ(std::memcmp(inTurn.pixels(), sideBySide.pixels(), pictureBytes), 0) << "step " << c.step;
        EXPECT_EQ(std::memcmp(inTurn.rangeData(), sideBySide.rangeData(), rangeBytes), 0) << "step " << c.step;
        EXPECT_EQ(std::memcmp(inTurn.filledColumns(), sideBySide.filledColumns(), std::size_t(columns)), 0);
        // Each pixel walked shows its grey level or the code of the mask
        // that leaves it out, as the scan's own mask code readers give it.
        int kept = 0, wrong = 0;
        // Grey levels all go in as 1, so the size counts the different mask codes plus one.
        std::set<uint8_t> codes;
        for (int x = c.first / c.step * c.step; x < columns; x += c.step)
            for (int y = 0; y < rows - 2; ++y) {
                // The expected value starts as the grey level, and a masked pixel keeps it when
                // the chosen options show no code for its mask. The first test that matches wins,
                // so the order of the branches matters.
                const uint32_t grey = scan.displayLookupTable()[scan.intensityAt(x, y) >> 6];
                uint32_t expected = grey;
                if (scan.isValid(y, x))
                    ++kept;
                else if (scan.pixelMaskCode(x, y) == 'F')
                    expected = 252;
                else if (c.kind4 && scan.mixedPixelCode(x, y, false) == 'A')
                    expected = 245;
                else if (!c.kind4 && !c.kinds11To14 && scan.kind7MaskCode(x, y) == 246)
                    expected = 0;
                else if (c.kinds11To14 && scan.maskCodeAt(x, y) == 'D')
                    expected = 254;
                else if (c.kinds11To14 && scan.maskCodeAt(x, y) == 'E')
                    expected = 242;
                codes.insert(uint8_t(expected == grey ? 1 : expected));
                // Mismatches are counted and checked once per case, so a broken fill gives one
                // failure and not thousands.
                wrong += sideBySide.pixelAt(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << "step " << c.step;
        EXPECT_GT(kept, 0);
        EXPECT_GE(codes.size(), 3u) << "grey levels and at least two mask codes";
    }
}

// Directions on the seams between the two halves of the picture (straight
// ahead, straight behind, the same reached the other way round) and at the
// poles land on a pixel of the picture that looks where they do.
TEST_F(BubbleFromScanTest, DirectionsOnTheSeamsAndAtThePolesLandOnTheirPixels)
{
    struct Geometry {
        const char* what;
        int width;
        float endAzimuth;
    };
    struct Direction {
        const char* what;
        double azimuth, elevation;
    };
    const Direction directions[] = {
        {"ahead, up", 0, 30},
        {"ahead, down", 0, -30},
        {"behind, up", 180, 30},
        {"behind, down", 180, -30},
        {"behind the other way", -180, 30},
        {"a whole turn", 360, -30},
        {"zenith", 0, 90},
        {"nadir", 0, -90},
        {"zenith from behind", 180, 90},
        {"nadir from behind", 180, -90},
    };
    // Half the width covers the azimuth span, so 720 / 360 and 360 / 180 both give two columns a
    // degree; 360 rows over 180 degrees give two rows a degree.
    for (const Geometry& g : {Geometry{"full turn", 1440, 360}, Geometry{"half turn", 720, 180}}) {
        BubbleStore store;
        store.setCentreOffset(0);
        store.setRangeSubsample(4);
        ASSERT_TRUE(store.open("", g.width, 360));
        store.setAngles(0, g.endAzimuth, 0, 180);
        for (const Direction& d : directions) {
            const double a = d.azimuth * M_PI / 180, e = d.elevation * M_PI / 180;
            // Azimuth turns from the y axis towards the x axis and elevation rises from the
            // horizontal: 180 and 30 degrees give about (0, -0.87, 0.5).
            const Vector asked(std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e));
            int c = -1, r = -1;
            ASSERT_TRUE(store.directionToPixel(asked, c, r, true)) << g.what << ", " << d.what;
            Vector seen;
            // Fails for a position outside the picture, so a seam direction rounded to one column
            // past the edge is caught here.
            ASSERT_TRUE(store.pixelToDirection(c, r, seen)) << g.what << ", " << d.what << ": " << c << " " << r;
            // Rounding can push the product of two unit vectors slightly past 1, where acos gives
            // no number.
            const double cosine = std::clamp(seen.x * asked.x + seen.y * asked.y + seen.z * asked.z, -1.0, 1.0);
            // A pixel is half a degree wide, so 0.75 allows an error of one and a half pixels.
            EXPECT_LT(std::acos(cosine) * 180 / M_PI, 0.75)
                << g.what << ", " << d.what << ": pixel " << c << " " << r << " (two pixels a degree)";
        }
    }
}
