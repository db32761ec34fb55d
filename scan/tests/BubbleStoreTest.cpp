/*
 * Writes bubble files through the store and by hand, then reads them back to check sizes, header
 * keys, stored colours, refusals and what stays on disk when a write is cut short. RawBubble lays
 * out headers byte by byte for versions and damage that the store would not write itself. The
 * store's own writes go through create, the pixels and release, and the target's name changes only
 * at release. The tests with killed writers run the same writer in a child process and inspect the
 * folder from the parent. The last test works on a bare header area without a file.
 */
#include "scan/bubbles/BubbleStore.h"
#include "scan/support/ScanHooks.h"

#include "core/BuildFlavour.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Texts of the messages raised since the list was last cleared; the recorder and the tests share
// it.
std::vector<std::string> messages;

int recordMessage(const char* text, int)
{
    messages.emplace_back(text);
    return 1;
}

// Builds a bubble file byte by byte, so damaged ones can be made.
struct RawBubble {
    // The whole file as it will be saved: version and header length in the first 8 bytes, then
    // slots of 16 bytes, then whatever grow adds.
    std::vector<uint8_t> bytes;
    // The stated length is written as given, but at least 8 bytes are made so that both numbers
    // fit. A length of 4 or -16 can therefore be stated without a buffer too small to hold it.
    explicit RawBubble(int32_t version, int32_t headerLength = 8192) : bytes(std::size_t(std::max(headerLength, 8)), 0)
    {
        put32(0, version);
        put32(4, headerLength);
    }
    void put32(std::size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    // Slot n starts at byte 8 + 16 n and holds a 2-byte key, the value's size in byte 2 and the
    // value from byte 4. The slot must lie inside the bytes already made: a 64-byte header has
    // room for slots 0 to 2, as slot 3 would end at byte 72.
    void slotInt(int slot, int16_t key, int32_t v)
    {
        uint8_t* s = bytes.data() + 8 + std::size_t(slot) * 16;
        std::memcpy(s, &key, 2);
        s[2] = 4;
        std::memcpy(s + 4, &v, 4);
    }
    // Same layout with a size of 8, so the value fills bytes 4 to 11 of the slot.
    void slotDouble(int slot, int16_t key, double v)
    {
        uint8_t* s = bytes.data() + 8 + std::size_t(slot) * 16;
        std::memcpy(s, &key, 2);
        s[2] = 8;
        std::memcpy(s + 4, &v, 8);
    }
    // Adds zero bytes after the header, where the picture is expected.
    void grow(std::size_t extra) { bytes.resize(bytes.size() + extra, 0); }
    void save(const std::string& path) const
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

class BubbleStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = scanHooks;
        scanHooks.message = recordMessage;
        messages.clear();
    }
    void TearDown() override
    {
        scanHooks = saved;
        // Some tests switch to the scan processor, and the setting would otherwise carry over into
        // the next test.
        setBuildFlavour(BuildFlavour::ModellingProgram);
    }
    std::string path(const char* name) const { return dir.path().toStdString() + "/" + name; }
    static std::string text(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> folder() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString()))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted for comparison with fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    QTemporaryDir dir;
    ScanHooks saved;
};

TEST_F(BubbleStoreTest, LargePictureFileHoldsHeaderPixelsAndRangeGridAndAppearsWhenComplete)
{
    const std::string file = path("big.int");
    {
        BubbleStore store;
        // Grid, angles and file mode are set before create, which lays out the file from them.
        store.setCreateInFile(true);
        store.setRangeSubsample(4);
        store.setAzimuth(0, 180);
        store.setElevation(0, 90);
        ASSERT_EQ(store.create(suitePath(file), 10000, 5000, nullptr), 1);
        EXPECT_EQ(store.getRangeGridWidth(), 2500);
        EXPECT_FALSE(std::filesystem::exists(file)) << "no file of the target's name before it is complete";
        store.setPixel(9999, 4999, 0xFF808080);
        // Pixel (9999, 4999) falls in cell (2499, 1249), the last of the grid, so this also proves
        // that the file reaches its full size.
        store.setRange(9999, 4999, 1234);
        EXPECT_TRUE(store.release());
    }
    // 8192 for the header, 10000 x 5000 for the pixels and 2500 x 1250 x 2 = 6250000 for the grid.
    EXPECT_EQ(std::filesystem::file_size(file), 56258192u);
    EXPECT_EQ(folder(), std::vector<std::string>{"big.int"});

    BubbleStore read;
    ASSERT_EQ(read.open(suitePath(file)), 1);
    EXPECT_EQ(read.getVersionRead(), 4);
    EXPECT_EQ(read.getHeaderLength(), 8192u);
    EXPECT_EQ(read.getWidth(), 10000);
    EXPECT_EQ(read.getHeight(), 5000);
    EXPECT_EQ(read.pixelAt(9999, 4999), 119u);
    EXPECT_EQ(read.rangeAt(9999, 4999), 1234);
    EXPECT_EQ(read.rangeAt(9996, 4996), 1234) << "one cell per 4 x 4 pixels";
    EXPECT_EQ(read.rangeAt(0, 0), 0);
    // Half the width covers the 180 degrees, hence 5000 / 180 columns a degree and 10000 a turn.
    // The 5000 rows cover 90 degrees, hence 20000 a turn.
    EXPECT_FLOAT_EQ(read.getColumnsPerDegree(), 5000.0f / 180.0f);
    EXPECT_EQ(read.getColumnsPerTurn(), 10000);
    EXPECT_EQ(read.getCentreColumn(), 5000);
    EXPECT_EQ(read.getRowsPerTurn(), 20000);
}

TEST_F(BubbleStoreTest, PixelsAreStoredByColourMode)
{
    // In mode 3 the colour is packed into 5 bits a channel: FF, 80 and 10 lose their low three
    // bits and become 31, 16 and 2. Mode 4 keeps the 32 bits unchanged.
    struct Case {
        int32_t mode;
        uint32_t colour;
        uint32_t stored;
    };
    const Case cases[] = {
        {0, 0xFF7F00FF, 250},  // the marker 7F00FF
        {0, 0xFF808080, 119},  // mid grey onto the ramp
        {0, 0xFFFF0000, 240},
        {0, 0x00FF0000, 0},  // not opaque: the blue channel only
        {0, 0xFF0000FF, 242},
        {0, 0x800000FF, 238},
        {3, 0xFFFF8010, (31u << 10) | (16u << 5) | 2u},
        {4, 0x12345678, 0x12345678},
    };
    for (const Case& c : cases) {
        BubbleStore store;
        store.setColourMode(c.mode);
        // In a 4 x 2 picture (3, 1) is the last pixel, so (4, 1) would fall just past the end of
        // the pixels and (-1, 0) just before their start.
        ASSERT_EQ(store.create(suitePath(path("memory.int")), 4, 2, nullptr), 1);
        store.setPixel(3, 1, c.colour);
        EXPECT_EQ(store.pixelAt(3, 1), c.stored) << c.mode << " " << std::hex << c.colour;
        store.setPixel(4, 1, c.colour);  // outside: ignored
        store.setPixel(-1, 0, c.colour);
    }
}

TEST_F(BubbleStoreTest, PaletteModeStoresTheFirstMatchingEntryAndIsReadBack)
{
    // Entries 7 and 9 hold the same colour, so the stored 7 shows that the first match wins. The
    // remaining entries share one other value.
    std::vector<int32_t> palette(256, 0x10);
    palette[7] = int32_t(0xFF00FF00);
    palette[9] = int32_t(0xFF00FF00);
    const std::string file = path("palette.int");
    {
        BubbleStore store;
        store.setCreateInFile(true);
        store.setColourMode(2);
        ASSERT_EQ(store.create(suitePath(file), 3, 3, palette.data()), 1);
        store.setPixel(0, 0, 0xFF00FF00);
        store.setPixel(1, 0, 0xFF00FF00);
        store.setPixel(1, 0, 0xFF123456);  // in no entry: the pixel keeps 7
        ASSERT_TRUE(store.release());
    }
    BubbleStore read;
    ASSERT_EQ(read.open(suitePath(file)), 1);
    EXPECT_EQ(read.getColourMode(), 2);
    EXPECT_EQ(read.pixelAt(0, 0), 7u);
    EXPECT_EQ(read.pixelAt(1, 0), 7u);
    EXPECT_EQ(read.pixelAt(2, 0), 0u);
    // Checked with an assertion that ends the test, since the entries are indexed below.
    ASSERT_EQ(read.getPalette().size(), 256u);
    EXPECT_EQ(read.getPalette()[9], int32_t(0xFF00FF00));
    EXPECT_EQ(read.getPalette()[200], 0x10);
}

TEST_F(BubbleStoreTest, HeaderKeysAreWrittenInOrderAndReadWithDefaults)
{
    const std::string file = path("keys.int");
    {
        BubbleStore store;
        store.setCreateInFile(true);
        store.setCentreOffset(25);
        store.setRangeUnit(0.5f);
        ASSERT_EQ(store.create(suitePath(file), 8, 4, nullptr), 1);
        // Half the width less the offset, 4 - 25 = -21: the centre column may lie outside a narrow
        // picture.
        EXPECT_EQ(store.getCentreColumn(), 4 - 25);
        ASSERT_TRUE(store.release());
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(8192);
    in.read(reinterpret_cast<char*>(bytes.data()), 8192);
    std::vector<int16_t> keys;
    // Looks at the first 40 slots, more than the 21 keys expected. A size byte of 0 marks an
    // unused slot.
    for (int slot = 0; slot < 40; ++slot) {
        int16_t key;
        std::memcpy(&key, bytes.data() + 8 + slot * 16, 2);
        if (bytes[8 + std::size_t(slot) * 16 + 2] != 0)
            keys.push_back(key);
    }
    std::vector<int16_t> expected = {20000, 20001, 20002, 20003, 20004, 20005, 20006, 20007, 20008, 20010};
    for (int16_t k = 15002; k <= 15012; ++k)
        expected.push_back(k);
    EXPECT_EQ(keys, expected);

    // A file of no keys at all reads with the table's defaults.
    RawBubble bare(4);
    // The default size is 10100 x 4334 at one byte a pixel. The file has to be that long, or it
    // would be refused for a picture reaching past its end.
    bare.grow(10100u * 4334u);
    bare.save(path("bare.int"));
    BubbleStore read;
    ASSERT_EQ(read.open(suitePath(path("bare.int"))), 1);
    EXPECT_EQ(read.getWidth(), 10100);
    EXPECT_EQ(read.getHeight(), 4334);
    EXPECT_EQ(read.getEndAzimuth(), 180.0f);
    EXPECT_EQ(read.getEndElevation(), 156.0f);
    EXPECT_EQ(read.getCentreOffset(), 25);
    EXPECT_EQ(read.getScanPosition(0), -1.0);
    EXPECT_EQ(read.getScanPosition(1), 0.0);
    EXPECT_EQ(read.getRangeUnit(), 1.0f);
    EXPECT_EQ(read.getPalette(), BubbleStore::greyPalette());
}

TEST_F(BubbleStoreTest, RangeUnitAzimuthWrapAndCentreColumnByVersion)
{
    // Azimuths from 270 to 450 are read one turn lower, as -90 to 90. With a span the centre
    // column is half of 100 and the offset of 3 is not applied; without one it is 50 - 3 = 47.
    struct Case {
        int32_t version;
        double scale, startAzimuth, endAzimuth;
        float unit, readStart, readEnd;
        int32_t centreColumn;
    };
    const Case cases[] = {
        {3, 3.2, 0, 180, 1.0f, 0, 180, 50},  // version 3: unit 1.0
        {4, 3.2, 0, 180, 3.2f, 0, 180, 50},
        {4, 1.0, 270, 450, 1.0f, -90, 90, 50},
        {2, 1.0, 10, 10, 1.0f, 10, 10, 50 - 3},  // no span: width / 2 - offset
    };
    for (const Case& c : cases) {
        RawBubble raw(c.version);
        raw.slotInt(0, BubbleWidth, 100);
        raw.slotInt(1, BubbleHeight, 10);
        raw.slotDouble(2, BubbleStartAzimuth, c.startAzimuth);
        raw.slotDouble(3, BubbleEndAzimuth, c.endAzimuth);
        raw.slotDouble(4, BubbleEndElevation, 90);
        raw.slotInt(5, BubbleCentreOffset, 3);
        raw.slotDouble(6, BubbleRangeScale, c.scale);
        raw.slotInt(7, BubbleWidth, 999);  // a repeated key keeps its first value
        // Exactly the 100 x 10 pixels named by the first width; the 999 in the last slot would
        // need far more.
        raw.grow(1000);
        raw.save(path("v.int"));
        BubbleStore read;
        ASSERT_EQ(read.open(suitePath(path("v.int"))), 1) << c.version;
        EXPECT_EQ(read.getWidth(), 100);
        EXPECT_FLOAT_EQ(read.getRangeUnit(), c.unit) << c.version;
        EXPECT_EQ(read.getStartAzimuth(), c.readStart);
        EXPECT_EQ(read.getEndAzimuth(), c.readEnd);
        EXPECT_EQ(read.getCentreColumn(), c.centreColumn) << c.startAzimuth;
    }
}

TEST_F(BubbleStoreTest, UnknownVersionIsReportedAndVersionOneReadFromItsFixedRecord)
{
    // The expected messages belong to this flavour, so it is set before the file is opened.
    setBuildFlavour(BuildFlavour::ScanProcessor);
    RawBubble v5(5);
    v5.grow(16);
    v5.save(path("v5.int"));
    BubbleStore store;
    EXPECT_EQ(store.open(suitePath(path("v5.int"))), 1) << "an in-memory picture of the rest of the file";
    EXPECT_EQ(messages, (std::vector<std::string>{"Unsupported header version 5", "Unsupported bubble file version 5"}));

    // Version 1: pixels from 1024 in the scan processor, 8192 in the modelling program.
    std::vector<uint8_t> v1(8192 + 6, 0);
    const int32_t record[3] = {1, 3, 2};
    std::memcpy(v1.data(), record, 12);
    const float angles[4] = {0, 180, 0, 90};
    std::memcpy(v1.data() + 12, angles, 16);
    // Pixel (2, 1) of a 3 x 2 picture has index 1 x 3 + 2 = 5. A different value at each possible
    // start shows which one was used.
    v1[1024 + 5] = 77;
    v1[8192 + 5] = 99;
    std::ofstream(path("v1.int"), std::ios::binary).write(reinterpret_cast<const char*>(v1.data()), std::streamsize(v1.size()));
    struct Case {
        BuildFlavour flavour;
        uint32_t pixel;
        std::size_t messageCount;
    };
    for (const Case& c : {Case{BuildFlavour::ScanProcessor, 77, 1}, Case{BuildFlavour::ModellingProgram, 99, 0}}) {
        setBuildFlavour(c.flavour);
        // The count is per case, so what the previous flavour reported has to go first.
        messages.clear();
        BubbleStore read;
        ASSERT_EQ(read.open(suitePath(path("v1.int"))), 1);
        EXPECT_EQ(read.pixelAt(2, 1), c.pixel);
        EXPECT_EQ(read.getCentreColumn(), 1);
        EXPECT_EQ(messages.size(), c.messageCount);
        EXPECT_EQ(read.getColourMode(), 0);
    }
}

TEST_F(BubbleStoreTest, DamagedFilesAreRefusedWithoutReadingPastThem)
{
    struct Case {
        const char* what;
        RawBubble raw;
        int expected;
    };
    // The cases hold copies of their bytes, so a RawBubble can be changed and added again as a
    // further case.
    std::vector<Case> cases;
    {
        RawBubble r(4, 8192);
        r.bytes.resize(100);  // header longer than the file
        cases.push_back({"short header", r, -3});
    }
    cases.push_back({"header below 8", RawBubble(4, 4), -3});
    cases.push_back({"negative header", RawBubble(4, -16), -3});
    {
        // A million pixels are named, but the file ends with its 64-byte header.
        RawBubble r(4, 64);
        r.slotInt(0, BubbleWidth, 1000);
        r.slotInt(1, BubbleHeight, 1000);
        cases.push_back({"picture beyond the file", r, -4});
        // The same header with a range grid named as well; the answer is then -3 in place of -4.
        r.slotInt(2, BubbleRangeSubsample, 2);
        cases.push_back({"range grid beyond the file", r, -3});
    }
    {
        RawBubble r(4, 64);
        // At 4 bytes a pixel this needs 2 to the power 34 bytes. Counted in 32 bits the sum would
        // come out as 0 and seem to fit any file.
        r.slotInt(0, BubbleWidth, 65536);
        r.slotInt(1, BubbleHeight, 65536);
        r.slotInt(2, ColourMode, 4);
        cases.push_back({"size past 32 bits", r, -4});
    }
    {
        RawBubble r(4, 64);
        r.slotInt(0, BubbleWidth, -5);
        cases.push_back({"negative width", r, -3});
    }
    {
        RawBubble r(4, 64);
        uint8_t* s = r.bytes.data() + 8;
        const int16_t key = 100;
        std::memcpy(s, &key, 2);
        // The area after the first 8 bytes is only 56 bytes long, and this one value claims 200 of
        // them. The 1 x 1 picture named in the next slots would fit in the 4 bytes added.
        s[2] = 200;  // a text running far past the area
        s[3] = 1;
        r.slotInt(1, BubbleWidth, 1);
        r.slotInt(2, BubbleHeight, 1);
        r.grow(4);
        cases.push_back({"text past the area", r, -4});
    }
    {
        RawBubble r(4, 64);
        // Too short even for the version and header length, which take 8 bytes.
        r.bytes.resize(5);
        cases.push_back({"five bytes", r, -3});
    }
    for (const Case& c : cases) {
        c.raw.save(path("bad.int"));
        BubbleStore read;
        EXPECT_EQ(read.open(suitePath(path("bad.int"))), c.expected) << c.what;
        // A refused file leaves the store without a picture, and reading a pixel then answers 0
        // and does not touch memory.
        EXPECT_EQ(read.pixels(), nullptr) << c.what;
        EXPECT_EQ(read.pixelAt(0, 0), 0u);
    }
}

TEST_F(BubbleStoreTest, FailedOrDroppedWritesLeaveNoFileAndTheOldCopyStays)
{
    BubbleStore store;
    store.setCreateInFile(true);
    // One store goes through three refusals, each with its own answer: a folder that doesn't
    // exist, an empty name and a width of 0. It is then used again for a create that succeeds.
    EXPECT_EQ(store.create(suitePath(path("missing/folder.int")), 4, 4, nullptr), -2);
    EXPECT_EQ(store.create("", 4, 4, nullptr), -1);
    EXPECT_EQ(store.create(suitePath(path("empty.int")), 0, 4, nullptr), -6);

    std::ofstream(path("scan.int")) << "previous bubble";
    // Leaves scan.int in place and puts the same contents beside it, so both names exist while the
    // new bubble is written.
    BubbleStore::keepOldCopy(suitePath(path("scan.int")));
    ASSERT_EQ(store.create(suitePath(path("scan.int")), 4, 4, nullptr), 1);
    store.setPixel(0, 0, 0xFFFF0000);
    // Drops the new bubble after a pixel was set; the finished file under the target's name has
    // not been touched by it.
    store.discard();
    EXPECT_EQ(folder(), (std::vector<std::string>{"scan.int", "scan.int.old"}));
    EXPECT_EQ(text(path("scan.int")), "previous bubble");
    EXPECT_EQ(text(path("scan.int.old")), "previous bubble");

    // A writer that is destroyed part way (an error or exception leaving it
    // before release) drops its file too.
    {
        BubbleStore dropped;
        dropped.setCreateInFile(true);
        ASSERT_EQ(dropped.create(suitePath(path("scan.int")), 4, 4, nullptr), 1);
        dropped.setPixel(0, 0, 0xFFFF0000);
    }
    EXPECT_EQ(folder(), (std::vector<std::string>{"scan.int", "scan.int.old"}));
    EXPECT_TRUE(text(path("scan.int")) == "previous bubble") << "the old bubble was replaced";
}

// Writes a 64 x 32 grey bubble of one value the way the writers do: the old
// file kept as ".old" first. With `killAtRow` the process dies there.
int writeGreyBubble(const std::string& file, uint32_t grey, int killAtRow = -1)
{
    // Done before create, so a writer that dies at any later row leaves the current bubble under
    // both names.
    BubbleStore::keepOldCopy(suitePath(file));
    BubbleStore store;
    store.setCreateInFile(true);
    store.setAzimuth(0, 180);
    store.setElevation(0, 90);
    if (store.create(suitePath(file), 64, 32, nullptr) != 1)
        return -1;
    for (int y = 0; y < 32; ++y) {
        // SIGKILL can't be caught, so no destructor or clean-up of the store runs. At row 0 no
        // pixel has been written yet; at 31 only the last row is missing.
        if (y == killAtRow)
            ::raise(SIGKILL);
        // The multiplication copies the grey level into the three colour channels: 0x80 becomes
        // 0xFF808080.
        for (int x = 0; x < 64; ++x)
            store.setPixel(x, y, 0xFF000000u | grey * 0x010101u);
    }
    // 1 for a bubble that took its name, 0 when release failed; -1 above means that create did.
    return store.release() ? 1 : 0;
}

// The stored value of every pixel when all are the same, else -1.
int uniformPixel(const std::string& file)
{
    BubbleStore read;
    // A file that is missing, refused or of another size also gives -1, so callers can treat any
    // negative answer as no intact bubble.
    if (read.open(suitePath(file)) != 1 || read.getWidth() != 64 || read.getHeight() != 32)
        return -1;
    const uint32_t first = read.pixelAt(0, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (read.pixelAt(x, y) != first)
                return -1;
    return int(first);
}

// Runs the body in a forked child and answers the signal that ended it, or 0 if the body came to
// its end.
int killedChild(const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child leaves through _exit, so it does not run the exit handlers and static
        // destructors it inherited from the test program.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST_F(BubbleStoreTest, KilledWritesLeaveTheBubbleItsOldCopyAndNothingElse)
{
    for (const bool unnamed : {true, false}) {
        // The first pass lets the writer use temporaries without a name, which vanish with the
        // process; the second makes it use a named one.
        ReplaceFile::setUnnamedTemporariesAllowed(unnamed);
        const std::string file = path("scan.int");
        ASSERT_EQ(writeGreyBubble(file, 0x80), 1);
        const int first = uniformPixel(file);
        ASSERT_GE(first, 0);
        ASSERT_EQ(writeGreyBubble(file, 0x20), 1);
        const int second = uniformPixel(file);
        ASSERT_GE(second, 0);
        // Both greys must be stored as different values, or the checks below could not tell the
        // old bubble from the new.
        ASSERT_NE(first, second);
        EXPECT_EQ(uniformPixel(file + ".old"), first);
        for (const int row : {0, 5, 16, 31}) {
            // The child gets as far as keeping the old copy, so afterwards the target and its .old
            // both hold the second bubble, and the first one is gone.
            EXPECT_EQ(killedChild([&] { writeGreyBubble(file, 0xF0, row); }), SIGKILL);
            EXPECT_EQ(uniformPixel(file), second) << "killed at row " << row;
            EXPECT_EQ(uniformPixel(file + ".old"), second) << "killed at row " << row;
        }
        std::vector<std::string> left = folder();
        if (!unnamed) {
            // Without unnamed files one temporary survives, and the next
            // write takes it over.
            ASSERT_EQ(left.size(), 3u);
            // Four killed writes leave a single .saving file. It is taken out of the list so that
            // both passes share the check that follows.
            left.erase(std::find(left.begin(), left.end(), "scan.int.saving"));
        }
        EXPECT_EQ(left, (std::vector<std::string>{"scan.int", "scan.int.old"}));
        // A complete write after the kills has to succeed with the leftover still there and remove
        // it from the folder.
        ASSERT_EQ(writeGreyBubble(file, 0xF0), 1);
        EXPECT_NE(uniformPixel(file), second);
        EXPECT_EQ(uniformPixel(file + ".old"), second);
        EXPECT_EQ(folder(), (std::vector<std::string>{"scan.int", "scan.int.old"}));
        // The second pass starts from an empty folder, as the first did.
        std::filesystem::remove(file);
        std::filesystem::remove(file + ".old");
    }
    // The setting outlasts the test, so it is put back for the tests that follow.
    ReplaceFile::setUnnamedTemporariesAllowed(true);
}

TEST_F(BubbleStoreTest, NewBubblesFollowTheUmaskAndRewrittenOnesKeepModeLinkAndLongName)
{
    auto modeOf = [](const std::string& name) {
        struct stat st {};
        return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    };
    // A umask of 027 turns 0666 into 0640. It applies to the whole process, so it is restored
    // straight after the write and before anything is checked.
    const mode_t kept = ::umask(027);
    const int written = writeGreyBubble(path("fresh.int"), 0x40);
    ::umask(kept);
    ASSERT_EQ(written, 1);
    EXPECT_EQ(modeOf(path("fresh.int")), mode_t(0640));
    // The umask would not give 0604, so finding it after the rewrite shows that the mode came from
    // the file replaced.
    ASSERT_EQ(::chmod(path("fresh.int").c_str(), 0604), 0);
    ASSERT_EQ(writeGreyBubble(path("fresh.int"), 0x50), 1);
    EXPECT_EQ(modeOf(path("fresh.int")), mode_t(0604));

    // Through a link: the linked file is replaced, the link stays, and the
    // old copy beside the link holds the old picture.
    std::filesystem::create_directory(path("store"));
    ASSERT_EQ(writeGreyBubble(path("store/real.int"), 0x40), 1);
    const int before = uniformPixel(path("store/real.int"));
    // The link's target is relative and is resolved from the folder holding the link, not from the
    // working directory.
    ASSERT_EQ(::symlink("store/real.int", path("linked.int").c_str()), 0);
    ASSERT_EQ(writeGreyBubble(path("linked.int"), 0xA0), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(path("linked.int")));
    EXPECT_NE(uniformPixel(path("store/real.int")), before);
    EXPECT_EQ(uniformPixel(path("linked.int.old")), before);

    // The longest name the folder takes, new and rewritten.
    const std::string longest = std::string(251, 'b') + ".int";
    ASSERT_EQ(writeGreyBubble(path(longest.c_str()), 0x40), 1);
    ASSERT_EQ(writeGreyBubble(path(longest.c_str()), 0x60), 1);
    EXPECT_GE(uniformPixel(path(longest.c_str())), 0);
    EXPECT_EQ(folder(), (std::vector<std::string>{longest, "fresh.int", "fresh.int.old", "linked.int", "linked.int.old",
                                                  "store"}));
}

TEST(TaggedHeader, NewKeysFillTheAreaAndTheFullAreaStillUpdatesKeys)
{
    // The size of the area after the version and header length of an 8192-byte header: 8184 / 16
    // gives 511 whole slots, with 8 bytes left over.
    std::vector<uint8_t> area(8192 - 8, 0);
    TaggedHeader header;
    EXPECT_EQ(header.attachHeaderArea(area.data(), uint32_t(area.size()), true), 511);
    int accepted = 0;
    // Of the 599 keys offered, 1 to 511 take the slots and the other 88 are refused.
    for (int16_t key = 1; key < 600; ++key)
        accepted += header.setInt(key, key) ? 1 : 0;
    EXPECT_EQ(accepted, 511);
    // Key 5 changes from a 4-byte to an 8-byte value in its own slot, so it needs no free one.
    EXPECT_TRUE(header.setDouble(5, 2.5)) << "existing keys are still updated";
    TaggedHeader reread;
    // Reads the same bytes through a second header, which shows that the values were written into
    // the area itself. Key 512 was refused, so asking for it gives the default passed in.
    reread.attachHeaderArea(area.data(), uint32_t(area.size()), false);
    EXPECT_EQ(reread.getInt(511, 0), 511);
    EXPECT_EQ(reread.getDouble(5, 0), 2.5);
    EXPECT_EQ(reread.getInt(512, -7), -7);
    EXPECT_FALSE(reread.setInt(1, 3)) << "a read-only area takes no value";
}

}  // namespace
