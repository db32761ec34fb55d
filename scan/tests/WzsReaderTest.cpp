// Raw scan files built from the record layouts: header, line storage forms,
// the four data formats, failures of corrupt files and the round trip of a
// decoded scan through the converted scan file.

#include "WzsFixtures.h"
#include "scan/images/WZCImageCore.h"
#include "scan/support/ScanStatusCode.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Captures the reader's messages for a test by replacing the global message hook, and puts the
// former hook back on destruction. The hook is a plain function pointer with no object behind it,
// so the texts have to be static; the constructor clears them so that one test does not see the
// messages of another.
struct MessageLog {
    static inline std::vector<std::string> texts;
    static int hook(const char* text, int)
    {
        // A null text is logged as an empty string, since building a std::string from null is
        // undefined.
        texts.push_back(text ? text : "");
        return 1;
    }
    MessageLog()
    {
        saved = scanHooks.message;
        scanHooks.message = hook;
        texts.clear();
    }
    ~MessageLog() { scanHooks.message = saved; }
    bool saw(const std::string& part) const
    {
        for (const auto& t : texts)
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    }
    ScanMessageHook saved;
};

// Gives each test its own temporary directory, with HOME pointing at it, and a fresh message log.
// Code that looks something up under HOME therefore finds this directory instead of the settings
// of whoever runs the tests.
class WzsReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const char* home = std::getenv("HOME");
        // Copied before setenv, which may invalidate the pointer getenv returned; getenv gives
        // null when HOME is not set.
        savedHome = home ? home : "";
        setenv("HOME", dir.path().toStdString().c_str(), 1);
    }
    void TearDown() override { setenv("HOME", savedHome.c_str(), 1); }
    std::string file(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    // Writes the built file and loads it through loadScanFile, the same entry point used for
    // converted scans. A failed write is reported but does not stop the load, so the caller still
    // gets a status to check.
    int load(WZCImageCore& scan, const WzsBuilder& b, const std::string& name = "scan.wzs", bool headerOnly = false)
    {
        const std::string path = file(name);
        EXPECT_TRUE(b.write(path));
        LoadBoxList boxes;
        return scan.loadScanFile(path, boxes, headerOnly, 0);
    }

    QTemporaryDir dir;
    std::string savedHome;
    MessageLog messages;
};

// 42 samples split into 21 for the front column and 21 for the back. Four lines survive the
// rounding down to a multiple of four, so a two-sided scan comes out 8 columns wide.
constexpr int kSamples = 42;  // samples per line, one revolution
constexpr int kLines = 4;

// Geometry shared by the synthetic scans: 42 samples per revolution of 42
// elevation counts, one count per sample, a 24 degree dead region; so the
// polar split is sample 21, columns are 18 rows high and the image is 18 rows.
WzsBuilder geometry(int32_t key1, int storedBytes, int headerBytes, int lines = kLines)
{
    WzsBuilder b;
    b.addInt(1, key1);
    b.addInt(2, kSamples);
    b.addInt(3, storedBytes);
    b.addInt(4, lines);
    b.addInt(7, headerBytes);
    b.addInt(8, 0);
    b.addInt(21, kSamples);
    b.addInt(65, 1);
    b.addInt(73, kSamples);
    b.addDouble(44, 360.0 / kSamples);
    return b;
}

// Five-byte record: step, then range and intensity as 16-bit words, low byte first. A range above
// 65535 loses its high bits here.
std::vector<uint8_t> record5(int step, int range, int intensity)
{
    return {uint8_t(step), uint8_t(range & 0xFF), uint8_t(range >> 8), uint8_t(intensity & 0xFF),
            uint8_t(intensity >> 8)};
}

// Six-byte record: a 24-bit value in tenths of a range unit, a 16-bit intensity word and a zero
// byte. A value of 10054 reads back as range 1005.
std::vector<uint8_t> record6(int64_t v, int w)
{
    return {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t((v >> 16) & 0xFF), uint8_t(w & 0xFF),
            uint8_t(w >> 8), 0};
}

// Extends the six-byte record: the step replaces its last byte and one more byte follows. The
// reader joins the two into the encoder pixel, so step 1 and low byte 0x20 give 0x0120.
std::vector<uint8_t> record7(int64_t v, int w, int step, int low)
{
    std::vector<uint8_t> r = record6(v, w);
    r[5] = uint8_t(step);
    r.push_back(uint8_t(low));
    return r;
}

// Eight-byte record: the step in byte 5 and a 16-bit azimuth after it, low byte first. Here the
// 24-bit value counts in 1/32 of a range unit, not in tenths.
std::vector<uint8_t> record8(int64_t v, int w, int step, int azimuth)
{
    std::vector<uint8_t> r = record6(v, w);
    r[5] = uint8_t(step);
    r.push_back(uint8_t(uint16_t(azimuth) & 0xFF));
    r.push_back(uint8_t(uint16_t(azimuth) >> 8));
    return r;
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& r)
{
    out.insert(out.end(), r.begin(), r.end());
}

// Encodes line and sample in the range, 1000 * n + j, so a misplaced pixel shows where it came
// from. Sample 5 alone has a positive step. With many lines the 16-bit range wraps from n = 66 on,
// so the 1003-line test looks at sizes and not at pixels.
WzsBuilder format14Direct(int lines = kLines)
{
    WzsBuilder b = geometry(14, 5, 12, lines);
    for (int n = 0; n < lines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < kSamples; ++j)
            append(records, record5(j == 5 ? 1 : 0, 1000 * n + j, 2 * j + 1));
        b.addDirectLine(n, 0, 100 * n, records);
    }
    return b;
}

}  // namespace

TEST_F(WzsReader, Format14DirectSplitsEachLineIntoFrontAndBackColumns)
{
    WZCImageCore scan;
    ASSERT_EQ(load(scan, format14Direct()), ScanOperationSuccessful);
    ASSERT_EQ(scan.getSizeX(), 2 * kLines);
    ASSERT_EQ(scan.getSizeY(), 18);
    EXPECT_EQ(scan.getScannerType(), 0);
    // A front column runs backwards from the split: row 0 is sample 20 and row 17 is sample 3. A
    // back column runs forwards, from sample 21 at row 0 to sample 38 at row 17.
    const int S = kSamples / 2, H = 18;
    for (int n = 0; n < kLines; ++n)
        for (int row = 0; row < H; ++row) {
            EXPECT_EQ(scan.rangeImageRef().getPixel(n, row), 1000 * n + S - 1 - row) << n << "," << row;
            EXPECT_EQ(scan.intensityAt(n, row), 2 * (S - 1 - row) + 1);
            EXPECT_EQ(scan.rangeImageRef().getPixel(kLines + n, row), 1000 * n + S + row);
        }
    // Every back column has the record of its line.
    ASSERT_EQ(scan.encoderList().size(), size_t(2 * kLines));
    EXPECT_EQ(scan.encoderList()[kLines + 2].w2, 200);
    // The direct form's second word is the first sample with a positive step.
    EXPECT_EQ(scan.encoderList()[0].w1, 5);
    EXPECT_TRUE(messages.saw("No offset found in for this Scan. Will try .ini file"));
    EXPECT_TRUE(scan.getName(&scan).ends_with("scan.wzc")) << scan.getName(&scan);
    // Standard masks: four limit masks and the deletion mask.
    for (int type : {11, 12, 13, 14, 3})
        EXPECT_NE(scan.findMask(type), nullptr) << type;
}

TEST_F(WzsReader, StoredFourByteSamplesGetAZeroFirstByte)
{
    // The top bit of key 1 is set on top of format 14, and key 3 gives 4 stored bytes for a 5-byte
    // record.
    WzsBuilder b = geometry(int32_t(0x80000000u | 14u), 4, 12);
    for (int n = 0; n < kLines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < kSamples; ++j)
            append(records, record5(0, 500 + j, 7));
        // The planes leave out byte 0, the step, so a line stores 42 range words followed by 42
        // intensity words, 168 bytes in place of 210.
        b.addBlock({n, 0, 0}, toPlanes(records, 5, {{1, 2}, {3, 2}}), false);
    }
    WZCImageCore scan;
    ASSERT_EQ(load(scan, b), ScanOperationSuccessful);
    // The last row of a back column is the last record unpacked.
    EXPECT_EQ(scan.rangeImageRef().getPixel(kLines, 17), 500 + 21 + 17);
    EXPECT_EQ(scan.rangeImageRef().getPixel(0, 0), 500 + 20);
    EXPECT_EQ(scan.intensityAt(1, 3), 7);
}

TEST_F(WzsReader, Format114PlacesSamplesAroundTheSearchedSplit)
{
    // Key 12 chooses between interleaved records and byte planes, key 13 between plain and zlib
    // blocks; the four combinations have to decode to the same image.
    for (int key12 : {0, 1})
        for (bool compressed : {false, true}) {
            WzsBuilder b = geometry(114, 6, 24);
            b.addInt(12, key12);
            b.addInt(13, compressed ? 1 : 0);
            for (int n = 0; n < kLines; ++n) {
                std::vector<uint8_t> records;
                for (int j = 0; j < kSamples; ++j)
                    append(records, record6(10 * (1000 * n + j) + 4, 2 * j + 1));
                const auto stored = key12 < 1 ? records : toPlanes(records, 6, {{0, 3}, {3, 2}, {5, 1}});
                b.addBlock({n, 0, 10 * n, 0, 0, 250}, stored, compressed);
            }
            WZCImageCore scan;
            ASSERT_EQ(load(scan, b), ScanOperationSuccessful) << key12 << compressed;
            EXPECT_EQ(scan.getScannerType(), 1);
            // The reader records under key 15902 how far it moved the split from sample 21. The
            // expectations follow that shift, so the test checks the placement around the split
            // without fixing the result of the search.
            const int k = scan.getHeaderInt(15902, -999);
            ASSERT_NE(k, -999);
            const int S = kSamples / 2 - k;
            for (int n = 0; n < kLines; ++n)
                for (int row = 0; row < 10; ++row) {
                    const int j = S - 1 - row;
                    // A shifted split can push a row outside the 42 measured samples; such rows
                    // have no expected value and are skipped.
                    if (j >= 0 && j < kSamples) {
                        EXPECT_EQ(scan.rangeImageRef().getPixel(n, row), 1000 * n + j);
                    }
                    const int g = S + row;
                    if (g >= 0 && g < kSamples) {
                        EXPECT_EQ(scan.rangeImageRef().getPixel(kLines + n, row), 1000 * n + g);
                    }
                }
            // Mean line range offset: 250 hundredths of a millimetre.
            EXPECT_DOUBLE_EQ(scan.getHeaderDouble(410, 0.0), 2.5);
            EXPECT_FLOAT_EQ(scan.headerValue410, 2.5f);
            ASSERT_NE(scan.findMask(15), nullptr);
        }
}

TEST_F(WzsReader, Record6FieldCases)
{
    // One stored record and what it must decode to. An even intensity word is reduced to its high
    // byte, 0x1234 to 0x12, while an odd one is kept whole.
    struct Case {
        int64_t v;
        int w;
        int range;
        int intensity;
        bool longRange;
    };
    const Case cases[] = {
        {655355, 0x1234, 0, 0x12, true},  // round(v / 10) = 65536 loses its high bits
        {14, 0x1235, 1, 0x1235, false},   // odd intensity words stay
        {15, 0x0302, 2, 0x03, false},     // halves round up
    };
    for (const Case& c : cases) {
        WzsBuilder b = geometry(114, 6, 24);
        for (int n = 0; n < kLines; ++n) {
            std::vector<uint8_t> records;
            for (int j = 0; j < kSamples; ++j)
                append(records, record6(c.v, c.w));
            b.addBlock({n, 0, 0, 0, 0, 0}, records, false);
        }
        WZCImageCore scan;
        // Set before the load, so that the correction does not move the samples this test looks
        // at.
        scan.offsetCorrection = 0;
        ASSERT_EQ(load(scan, b), ScanOperationSuccessful);
        EXPECT_EQ(scan.rangeImageRef().getPixel(1, 2), c.range);
        EXPECT_EQ(scan.intensityAt(1, 2), c.intensity);
        ImageMask* mask = scan.findMask(15);
        ASSERT_NE(mask, nullptr);
        // Masks are addressed row first and images column first, so this is the same pixel as (1,
        // 2) above. The sample whose range overflowed 16 bits must be marked here, as its pixel
        // alone reads 0.
        EXPECT_EQ(mask->testPixel(2, 1) != 0, c.longRange) << c.v;
    }
}

TEST_F(WzsReader, Format115ReportsItsRegionsAndFillsTheBackFromTheFirstBackSample)
{
    WzsBuilder b = geometry(115, 7, 24);
    b.addInt(13, 1);
    for (int n = 0; n < kLines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < kSamples; ++j)
            append(records, record7(10 * (100 * n + j), 2 * j + 1, 1, 0x20));
        b.addBlock({n, 0, 0, 0, 0, 0}, toPlanes(records, 7, {{0, 3}, {3, 2}, {5, 2}}), true);
    }
    WZCImageCore scan;
    // The status is kept and asserted after the capture has ended: a failing ASSERT returns at
    // once, and a capture left open would break the next test that starts one.
    testing::internal::CaptureStdout();
    const int status = load(scan, b);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, ScanOperationSuccessful);
    for (const char* line : {"WARNING: REWRITE THIS BLOCK FOR TYPE 115\n", "frontStart 2\n", "frontEnd 21\n",
                             "polarElevationOffset 21\n", "backStart 22\n", "backEnd 39\n",
                             "Lieca (spit) Scan No\n", "Not incremented\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_TRUE(scan.hasEncoderImage());
    for (int n = 0; n < kLines; ++n) {
        // backStart is 22, not the split at 21, so row 0 holds sample 22 and row 17 holds sample
        // 39, the reported backEnd.
        for (int row = 0; row < 18; ++row)
            EXPECT_EQ(scan.rangeImageRef().getPixel(kLines + n, row), 100 * n + 22 + row);
        // The front is checked on rows 1 to 16, samples 18 down to 3; its first and last rows are
        // left out.
        for (int row = 1; row <= 16; ++row)
            EXPECT_EQ(scan.rangeImageRef().getPixel(n, row), 100 * n + 19 - row);
        // The step word of the sample one row below goes to the row above it.
        EXPECT_EQ(scan.encoderImageRef().getPixel(kLines + n, 3), 0x0120);
    }
}

namespace {

// A scan in the 8-byte format. Range 100 * n + j is stored as 32 times that plus 10, and the
// remainder of 10 must not change the decoded range. Azimuths are multiples of 8, so that the
// reader's reduction by 8 leaves whole numbers: 8 * j becomes j.
WzsBuilder format215(bool compressed, int lines = kLines)
{
    WzsBuilder b = geometry(215, 8, 24, lines);
    b.addInt(12, 1);
    b.addInt(13, compressed ? 1 : 0);
    b.addString(500, "fixed");
    for (int n = 0; n < lines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < kSamples; ++j)
            append(records, record8(32 * (100 * n + j) + 10, 0x1235, 3, 8 * j));
        // Splits the record into eight planes of one byte, the form that goes with key 12 set to
        // 1.
        b.addBlock({n, 0, 800 * n, 0, 0, 0},
                   toPlanes(records, 8, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}), compressed);
    }
    return b;
}

}  // namespace

TEST_F(WzsReader, Format215DecodesCoarseFineIntensityAndAzimuthSteps)
{
    for (bool compressed : {false, true}) {
        WZCImageCore scan;
        ASSERT_EQ(load(scan, format215(compressed)), ScanOperationSuccessful);
        EXPECT_EQ(scan.getScannerType(), 2);
        ASSERT_EQ(scan.getSizeX(), 2 * kLines);
        ASSERT_EQ(scan.getSizeY(), 18);
        // 36000 counts over 42 lines is reduced by 8 to at most 200 a line.
        EXPECT_EQ(scan.getHeaderInt(74, 0), 4500);
        EXPECT_NEAR(scan.getHeaderDouble(40, 0.0), 0.08, 1e-6);
        EXPECT_EQ(scan.azimuthCountsPerRevolution, 4500);
        for (int n = 0; n < kLines; ++n)
            for (int row = 0; row < 18; ++row) {
                const int j = 20 - row;
                EXPECT_EQ(scan.rangeImageRef().getPixel(n, row), 100 * n + j);
                // The odd word 0x1235 keeps its high bits here and loses the lowest one, unlike in
                // the 6-byte format, where it stays as it is.
                EXPECT_EQ(scan.intensityAt(n, row), 0x1234);
                // Step 3 sits in the high byte and the reduced azimuth j in the low one.
                EXPECT_EQ(scan.encoderImageRef().getPixel(n, row), 0x0300 | j);
                EXPECT_EQ(scan.rangeImageRef().getPixel(kLines + n, row), 100 * n + 21 + row);
            }
        // Line azimuths reduced by the same factor.
        EXPECT_EQ(scan.encoderList()[2].w2, 200);
        EXPECT_TRUE(scan.hasFineRange());
    }
}

TEST_F(WzsReader, Format215ConvertedScanRoundTripsThroughWzc)
{
    WZCImageCore scan;
    ASSERT_EQ(load(scan, format215(true)), ScanOperationSuccessful);
    const std::string wzc = file("scan.wzc");
    ASSERT_EQ(scan.saveWzcFile(wzc, false, false), ScanWritten);
    WZCImageCore back;
    LoadBoxList boxes;
    // Reading a converted scan answers ScanRead, whereas a decoded raw scan answers
    // ScanOperationSuccessful.
    ASSERT_EQ(back.loadScanFile(wzc, boxes, false, 0), ScanRead);
    ASSERT_EQ(back.getSizeX(), scan.getSizeX());
    ASSERT_EQ(back.getSizeY(), scan.getSizeY());
    for (int x = 0; x < scan.getSizeX(); ++x)
        for (int y = 0; y < scan.getSizeY(); ++y) {
            // ASSERT stops at the first differing pixel, so a broken image does not flood the log.
            ASSERT_EQ(back.rangeImageRef().getPixel(x, y), scan.rangeImageRef().getPixel(x, y));
            ASSERT_EQ(back.intensityAt(x, y), scan.intensityAt(x, y));
            ASSERT_EQ(back.encoderImageRef().getPixel(x, y), scan.encoderImageRef().getPixel(x, y));
        }
    // The reduced count must come back as stored; a second reduction on reading would show up
    // here.
    EXPECT_EQ(back.getHeaderInt(74, 0), 4500);
    EXPECT_EQ(back.getScannerType(), 2);
}

namespace {

// The bytes of a file, with the names of the filler target records blanked:
// they carry a running number that differs from one save to the next.
std::string savedBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Integers in the converted file are big-endian. Past the end of the data this answers 0, so a
    // short file cannot cause a read outside the string.
    auto be32 = [&](size_t at) {
        return at + 4 <= b.size() ? (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
                                        (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]))
                                  : 0u;
    };
    // The 4-byte length at offset 223 belongs to the embedded header block, and the target area
    // follows that block. With a block of 8192 bytes the area would start at 8419.
    const size_t area = 223 + 4 + be32(223);
    // The area opens with the number of real targets and the slot count, 8 bytes together, so
    // blanking starts at the first filler. The extra 4 skips the length in front of the name: for
    // slot 1 that is area + 8 + 164 + 4.
    for (size_t i = be32(area); i < 512; ++i) {
        const size_t name = area + 8 + i * 164 + 4;
        if (name + 128 <= b.size())
            std::fill(b.begin() + long(name), b.begin() + long(name + 128), '\0');
    }
    return b;
}

}  // namespace

TEST_F(WzsReader, ConvertedScanIsStableFromItsFirstSave)
{
    WZCImageCore scan;
    ASSERT_EQ(load(scan, format215(true)), ScanOperationSuccessful);
    // Made by the raw read: the four limit masks, the deletion mask and the
    // long-range mask; each as the converted-scan reader will read it back.
    std::vector<std::pair<int, bool>> made;
    // Type and visibility are compared in list order, so a mask that is lost, added or moved fails
    // the test.
    for (const ImageMask* mask : scan.getMasks())
        made.emplace_back(mask->getType(), mask->isVisible());
    std::string from = file("round0.wzc");
    ASSERT_EQ(scan.saveWzcFile(from, false, false), ScanWritten);
    // Each round loads the previous file and saves it again. Comparing neighbouring rounds shows
    // whether the first save already has its final form and whether the next one still agrees.
    for (int round = 1; round <= 2; ++round) {
        WZCImageCore back;
        LoadBoxList boxes;
        ASSERT_EQ(back.loadScanFile(from, boxes, false, 0), ScanRead) << round;
        std::vector<std::pair<int, bool>> read;
        for (const ImageMask* mask : back.getMasks())
            read.emplace_back(mask->getType(), mask->isVisible());
        EXPECT_EQ(read, made) << round;
        const std::string to = file("round" + std::to_string(round) + ".wzc");
        ASSERT_EQ(back.saveWzcFile(to, false, false), ScanWritten) << round;
        EXPECT_EQ(savedBytes(to), savedBytes(from)) << round;
        from = to;
    }
}

TEST_F(WzsReader, LineCountIsRoundedDownToAMultipleOfFour)
{
    WZCImageCore scan;
    // 1003 lines are cut to 1000, which gives 2000 columns; key 15903 keeps the 3 lines dropped.
    ASSERT_EQ(load(scan, format14Direct(1003)), ScanOperationSuccessful);
    EXPECT_EQ(scan.getSizeX(), 2000);
    EXPECT_EQ(scan.getHeaderInt(15903, -1), 3);
}

TEST_F(WzsReader, HeaderOnlyLoadLeavesTheImagesEmpty)
{
    WZCImageCore scan;
    // A header-only load answers ScanRead, not the status of a decoded scan, and the header table
    // can be queried afterwards.
    EXPECT_EQ(load(scan, format14Direct(), "scan.wzs", true), ScanRead);
    EXPECT_EQ(scan.rangeImageRef().getSizeX(), 0);
    EXPECT_EQ(scan.getHeaderInt(2, 0), kSamples);
}

TEST_F(WzsReader, PartialLoadDecodesOnlyTheRequestedLines)
{
    WZCImageCore scan;
    scan.rawPartialLoad.enabled = 1;
    scan.rawPartialLoad.firstLine = 1;
    scan.rawPartialLoad.lineCount = 2;
    ASSERT_EQ(load(scan, format14Direct()), ScanOperationSuccessful);
    ASSERT_EQ(scan.getSizeX(), 4);
    EXPECT_EQ(scan.rangeImageRef().getPixel(0, 0), 1000 + 20);
    EXPECT_EQ(scan.rangeImageRef().getPixel(1, 0), 2000 + 20);
    EXPECT_EQ(scan.rangeImageRef().getPixel(2, 0), 1000 + 21);
}

// Checks which of two refusals a bad file gets: ScanNotRawScan for a wrong signature, an empty
// table, another data format or overlapping windows, and ScanRawCorrupt for sizes or data that do
// not hold together. In either case the image must stay empty.
TEST_F(WzsReader, RefusedFiles)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int status;
    };
    std::vector<Case> cases;
    cases.push_back({"no magic", {'W', 'Z', 'C', 0, 0, 64, 0, 0}, ScanNotRawScan});
    {
        WzsBuilder empty;
        cases.push_back({"end marker first", empty.bytes(), ScanNotRawScan});
    }
    for (int code : {214, 216, 0}) {
        WzsBuilder b = geometry(code, 8, 24);
        cases.push_back({"other data type", b.bytes(), ScanNotRawScan});
    }
    {
        auto bytes = format14Direct().bytes();
        // A line takes 12 + 42 * 5 = 222 bytes, so the last one is left with 122.
        bytes.resize(bytes.size() - 100);
        cases.push_back({"truncated lines", bytes, ScanRawCorrupt});
    }
    {
        auto bytes = format14Direct().bytes();
        // Cuts inside the first 16-byte entry, which spans offsets 8 to 23.
        bytes.resize(20);
        cases.push_back({"truncated header", bytes, ScanRawCorrupt});
    }
    // Zero, negative and oversized block lengths, with 64 bytes actually following.
    for (int32_t n : {0, -5, 600000, 2000000000}) {
        WzsBuilder b = geometry(114, 6, 24);
        b.addInt(13, 1);
        WzsBuilder::put32(b.body, n);
        b.body.resize(b.body.size() + 64, 0);
        cases.push_back({"compressed length out of range", b.bytes(), ScanRawCorrupt});
    }
    {
        WzsBuilder b = geometry(114, 6, 24);
        b.addInt(13, 1);
        for (int n = 0; n < kLines; ++n) {
            WzsBuilder::put32(b.body, 40);
            // A first byte of 0xAB does not name the deflate method in its low four bits, so zlib
            // rejects the stream at its header.
            b.body.resize(b.body.size() + 40, 0xAB);
        }
        cases.push_back({"not a zlib stream", b.bytes(), ScanRawCorrupt});
    }
    {
        WzsBuilder b = geometry(114, 5, 24);
        cases.push_back({"stored size not the format's", b.bytes(), ScanRawCorrupt});
    }
    {
        WzsBuilder b = geometry(114, 6, 24, 0);
        cases.push_back({"no lines", b.bytes(), ScanRawCorrupt});
    }
    {
        WzsBuilder b = geometry(114, 6, 24);
        b.addInt(2, 1 << 20);
        cases.push_back({"line longer than the buffer", b.bytes(), ScanRawCorrupt});
    }
    {
        WzsBuilder b = geometry(115, 7, 24);
        // Keys 61 and 62 bound the first window, 20 to 30, and keys 63 and 64 the second, 25 to
        // 35, which begins before the first has ended.
        b.addInt(61, 20);
        b.addInt(62, 30);
        b.addInt(63, 25);
        b.addInt(64, 35);
        cases.push_back({"second window inside the first", b.bytes(), ScanNotRawScan});
    }
    for (const Case& c : cases) {
        WZCImageCore scan;
        const std::string path = file("bad.wzs");
        {
            // The inner scope closes the stream, so the bytes are on disk before the load opens
            // the file.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        LoadBoxList boxes;
        EXPECT_EQ(scan.loadScanFile(path, boxes, false, 0), c.status) << c.what;
        // The object must keep the same status it returned, for callers that ask later.
        EXPECT_EQ(scan.getStatusCode(), c.status) << c.what;
        EXPECT_EQ(scan.rangeImageRef().getSizeX(), 0) << c.what;
    }
    // The log collects over the whole loop, so one look at the end covers the cases.
    EXPECT_TRUE(messages.saw("Signature indicates the file is NOT really a WZS"));
    EXPECT_TRUE(messages.saw("WZS file corrupted"));
}

// Header integers near the int32 limits: every sum, quotient and offset the
// reader derives from them is taken in 64 bits and refused when it leaves the
// sizes a line can have, never wrapped round.
TEST_F(WzsReader, HeaderIntegersAtTheInt32LimitsAreRefused)
{
    struct Case {
        const char* what;
        WzsBuilder b;
    };
    std::vector<Case> cases;
    for (int code : {114, 215}) {
        WzsBuilder b = geometry(code, code == 215 ? 8 : 6, 0);
        // The two values add up to -2155937767. Wrapped to 32 bits that would be 2139029529, a
        // positive size that a test for negative values would let through.
        b.addInt(7, int32_t(0x80000018u));
        b.addInt(8, int32_t(0xFF7F0001u));
        b.body.resize(300, 0);
        cases.push_back({"header bytes summing below int32", b});
    }
    {
        WzsBuilder b = geometry(114, 6, 24);
        // Adds up to 2147483671, just above the largest int32.
        b.addInt(7, INT32_MAX);
        b.addInt(8, 24);
        b.body.resize(300, 0);
        cases.push_back({"header bytes summing above int32", b});
    }
    for (int code : {114, 215}) {
        // The smallest count over a step of -1 has no int32 quotient.
        WzsBuilder b = geometry(code, code == 215 ? 8 : 6, 24);
        b.addInt(73, INT32_MIN);
        b.addInt(65, -1);
        b.addInt(61, 4);
        b.body.resize(300, 0);
        cases.push_back({"rows per revolution of the smallest count", b});
    }
    for (const Case& c : cases) {
        WZCImageCore scan;
        EXPECT_EQ(load(scan, c.b), ScanRawCorrupt) << c.what;
        EXPECT_EQ(scan.rangeImageRef().getSizeX(), 0) << c.what;
    }
}

TEST_F(WzsReader, Format215OneSidedWindowStartingAtTheInt32LimitIsDecodedWithoutOverflow)
{
    // The window start plus the elevation offset in rows leaves int32.
    WzsBuilder b = geometry(215, 8, 24);
    b.addInt(2, 11);
    b.addInt(61, INT32_MAX);
    b.addInt(62, 40);
    // 20 degrees at 360 / 42 degrees a count is a little over two rows, enough to carry a start of
    // INT32_MAX past the limit.
    b.addDouble(45, 20.0);
    b.addString(500, "fixed");
    for (int n = 0; n < kLines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < 11; ++j)
            append(records, record8(32 * (100 * n + j), 0x0400, 1, 0));
        b.addBlock({n, 0, 0, 0, 0, 0}, records, false);
    }
    WZCImageCore scan;
    ASSERT_EQ(load(scan, b), ScanOperationSuccessful);
    EXPECT_EQ(scan.getSizeX(), kLines);
    EXPECT_FLOAT_EQ(scan.oneSidedScan, 1.0f);
}

TEST_F(WzsReader, MissingFileAnswersCannotOpen)
{
    WZCImageCore scan;
    LoadBoxList boxes;
    EXPECT_EQ(scan.loadScanFile(file("absent.wzs"), boxes, false, 0), ScanCannotOpen);
    // The message names the file without its directory.
    EXPECT_TRUE(messages.saw("Could not open file 'absent.wzs'"));
}

TEST_F(WzsReader, EndMarkerFirstGivesAnEmptyTable)
{
    WZCImageCore scan;
    WzsBuilder empty;
    EXPECT_EQ(load(scan, empty), ScanNotRawScan);
    EXPECT_EQ(scan.getHeaderTableEnd(), 0);
}

TEST_F(WzsReader, OneSidedWindowedScanHasNoBackColumns)
{
    // Window of elevation counts 4-20 of a 42-count revolution.
    WzsBuilder b = geometry(114, 6, 24);
    // Counts 4 to 20 make 17 samples, replacing the 42 set by geometry. The window ends before the
    // split at 21, so there is nothing for a back column.
    b.addInt(2, 17);
    b.addInt(61, 4);
    b.addInt(62, 20);
    for (int n = 0; n < kLines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < 17; ++j)
            append(records, record6(10 * (100 * n + j + 4), 2 * j + 1));
        b.addBlock({n, 0, 0, 0, 0, 0}, records, false);
    }
    WZCImageCore scan;
    scan.offsetCorrection = 0;
    ASSERT_EQ(load(scan, b), ScanOperationSuccessful);
    EXPECT_EQ(scan.getSizeX(), kLines);
    EXPECT_FLOAT_EQ(scan.oneSidedScan, 1.0f);
    ImageMask* scratch = scan.findMask(PartialMask);
    ASSERT_NE(scratch, nullptr);
    EXPECT_STREQ(scratch->getImageName(), "ScratchPad");
    ASSERT_EQ(scan.encoderList().size(), size_t(kLines));
    // Revolution position 20 is the last sample of the window: row 0.
    EXPECT_EQ(scan.rangeImageRef().getPixel(1, 0), 100 + 20);
    // The scratch mask marks measured pixels, row first: row 0 is position 20 and row 16 is
    // position 4, so row 17 falls outside the window.
    EXPECT_TRUE(scratch->testPixel(0, 1));
    // Positions below the window were not measured.
    EXPECT_FALSE(scratch->testPixel(17, 1));
}

TEST_F(WzsReader, PayloadLongerThanTheLineIsCutWithAWarning)
{
    WzsBuilder b = geometry(114, 6, 24);
    b.addInt(13, 1);
    for (int n = 0; n < kLines; ++n) {
        std::vector<uint8_t> records;
        // 50 records unpack to 300 bytes where the line has room for 252. The surplus must be
        // dropped with a warning, and the scan still loads at its full width.
        for (int j = 0; j < kSamples + 8; ++j)
            append(records, record6(10 * (1000 * n + j), 2 * j + 1));
        b.addBlock({n, 0, 0, 0, 0, 0}, records, true);
    }
    WZCImageCore scan;
    scan.offsetCorrection = 0;
    testing::internal::CaptureStdout();
    const int status = load(scan, b);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, ScanOperationSuccessful);
    EXPECT_NE(out.find("Warning: corrupt compression detected\n"), std::string::npos);
    EXPECT_EQ(scan.getSizeX(), 2 * kLines);
}

TEST_F(WzsReader, Format215OneSidedBackHalfWindow)
{
    WzsBuilder b = geometry(215, 8, 24);
    b.addInt(2, 11);
    // Counts 30 to 40 lie wholly behind the split, so the 11 samples form back columns alone and
    // the image is 11 rows high.
    b.addInt(61, 30);
    b.addInt(62, 40);
    b.addInt(12, 0);
    b.addString(500, "fixed");
    for (int n = 0; n < kLines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < 11; ++j)
            append(records, record8(32 * (100 * n + j), 0x0400, 1, 0));
        b.addBlock({n, 0, 0, 0, 0, 0}, records, false);
    }
    WZCImageCore scan;
    ASSERT_EQ(load(scan, b), ScanOperationSuccessful);
    EXPECT_EQ(scan.getSizeX(), kLines);
    EXPECT_EQ(scan.getSizeY(), 11);
    EXPECT_FLOAT_EQ(scan.oneSidedScan, 1.0f);
    for (int row = 0; row < 11; ++row)
        EXPECT_EQ(scan.rangeImageRef().getPixel(2, row), 200 + row);
    // 0x0400 is even, so the intensity is its high byte, 4.
    EXPECT_EQ(scan.intensityAt(2, 3), 4);
    ImageMask* scratch = scan.findMask(PartialMask);
    ASSERT_NE(scratch, nullptr);
    EXPECT_TRUE(scratch->testPixel(5, 2));
}
