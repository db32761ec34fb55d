/*
 * Exercises WZCImageCore end to end: its header block, targets, masks, copying, range and
 * intensity reading, geometry, partial loading, limiting and mixed pixel search. Most tests size a
 * scan with setSize, create raw images, fill them by setPixel, run one operation and compare the
 * outcome with fixed numbers, a plain recomputation or a second scan treated differently. Images
 * are addressed by column and then row, masks by row and then column, and a mask bit of 0 means
 * the pixel is marked or hidden. The build flavour and the progress hook outlive a single scan, so
 * the tests that change them put them back before they end.
 */
#include "ScanFixtures.h"
#include "core/BuildFlavour.h"
#include "scan/support/ScanStatusCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <utility>
#include <vector>

TEST(WZCImageCore, NewScanDefaults)
{
    WZCImageCore scan;
    EXPECT_EQ(scan.getStatusCode(), ScanOperationSuccessful);
    EXPECT_EQ(scan.wzcVersionNumber, 2);
    EXPECT_EQ(scan.getHeaderBlockLength(), 8192);
    const auto& block = scan.headerBlockBytes();
    EXPECT_EQ(block[0], 'W');
    EXPECT_EQ(block[2], 'S');
    // 8192 is 0x2000, so the length's low byte 0x00 sits at offset 4 and 0x20 at offset 5.
    EXPECT_EQ(block[5], 0x20);  // 8192 little-endian
    // A new block holds no entries, so the end marker stands where the first entry would go, at
    // byte 8, with its key byte 0xFF and a type of 4.
    EXPECT_EQ(block[8], 0xFF);
    EXPECT_EQ(block[10], 4);
    EXPECT_EQ(scan.ClipOptions::rangeMax, 32000);
    EXPECT_EQ(scan.ImageCore::rangeMin, 800);
}

TEST(WZCImageCore, HeaderParameterEntriesAndRoom)
{
    WZCImageCore scan;
    // An entry takes 16 bytes: the key in two bytes, low byte first, the type two bytes in, and
    // the value four bytes in. The first entry starts at byte 8, so 0x01020304 lies in bytes 12 to
    // 15 with 0x04 first.
    ASSERT_TRUE(scan.setHeaderParameter(77, int32_t(0x01020304)));
    const auto& b = scan.headerBlockBytes();
    EXPECT_EQ(b[8], 77);
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(b[10], 4);
    EXPECT_EQ(b[12], 0x04);
    EXPECT_EQ(b[15], 0x01);
    // Writing the entry pushes the end marker on by one unit, from byte 8 to byte 24. The marker
    // has to follow the last entry, since it shows where the table stops.
    EXPECT_EQ(b[24], 0xFF);
    EXPECT_EQ(b[25], 0xFF);
    EXPECT_EQ(b[26], 4);
    EXPECT_TRUE(scan.getHeaderChanged());
    EXPECT_EQ(scan.getHeaderInt(77, 0), 0x01020304);
    EXPECT_EQ(scan.getHeaderType(77), 4);
    ASSERT_TRUE(scan.setHeaderParameter(78, 2.5));
    EXPECT_EQ(scan.getHeaderDouble(78, 0), 2.5);
    // Changing a value rewrites its entry; parsing the block gives it back.
    ASSERT_TRUE(scan.setHeaderParameter(77, int32_t(9)));
    scan.parseHeaderBlock();
    EXPECT_EQ(scan.getHeaderInt(77, 0), 9);
    EXPECT_EQ(scan.getHeaderDouble(78, 0), 2.5);
    // Two keys were stored by three calls. The end at 2 rather than 3 shows that the second write
    // of 77 reused its entry instead of appending another.
    EXPECT_EQ(scan.getHeaderTableEnd(), 2);
    // A key that is absent gives back the caller's default, a type of 0 and a null entry, so a
    // caller of findParameter has to test the pointer before using it.
    EXPECT_EQ(scan.getHeaderInt(5555, -3), -3);
    EXPECT_EQ(scan.getHeaderType(5555), 0);
    EXPECT_EQ(scan.findParameter(5555), nullptr);

    // Fill the block: an end marker at unit 510 still takes one entry, at 511 none.
    WZCImageCore full;
    // The 8192 bytes less the 8 in front leave room for 511 whole units of 16, numbered 0 to 510.
    // These 510 entries fill units 0 to 509 and leave the end marker in unit 510.
    for (int key = 1; key <= 510; ++key)
        ASSERT_TRUE(full.setHeaderParameter(1000 + key, int32_t(key)));
    EXPECT_EQ(full.getHeaderTableEnd(), 510);
    // This entry takes the last whole unit, the one the marker held. The next new key has nowhere
    // to go and is refused, while key 1005 only rewrites an entry it already has.
    EXPECT_TRUE(full.setHeaderParameter(3000, int32_t(1)));
    EXPECT_FALSE(full.setHeaderParameter(3001, int32_t(1)));
    EXPECT_TRUE(full.setHeaderParameter(1005, int32_t(7)));  // existing keys still change
}

TEST(WZCImageCore, ScanDateText)
{
    WZCImageCore scan;
    // Keys 11304 to 11306 carry year, month and day, and 11300 to 11302 hour, minute and second.
    // The single-digit values 5, 7, 4 and 9 show that the text pads them to two digits.
    const int values[6][2] = {{11304, 2009}, {11305, 5}, {11306, 7}, {11300, 13}, {11301, 4}, {11302, 9}};
    for (const auto& kv : values)
        scan.setHeaderParameter(kv[0], int32_t(kv[1]));
    EXPECT_EQ(scan.scanDateText(), "2009-05-07 13:04:09");
}

TEST(WZCImageCore, TargetInsertionLimitAndReplaceQuestion)
{
    MessageRecorder messages;
    WZCImageCore scan;
    TargetPos first;
    first.name = "A";
    first.x = 1;
    ASSERT_NE(scan.insertTarget(first, false), nullptr);
    // A stored target points back to the list that holds it, not to any list of the object passed
    // in.
    EXPECT_EQ(scan.getTargets().at("A").ownerList, &scan.getTargets());
    // Inserting the first target changed the header flag, so it is cleared here. Otherwise the
    // check after the declined replacement could not tell whether that call had touched it.
    scan.setHeaderChanged(false);

    TargetPos second = first;
    second.x = 2;
    // An answer of 0 declines: the insertion returns null, and the old target with x of 1 and the
    // header flag stay as they were. An answer of 1 replaces the target and sets the flag.
    messages.answer = 0;
    EXPECT_EQ(scan.insertTarget(second, false), nullptr);
    EXPECT_EQ(messages.last, "A Target of name \"A\" already exists\n      Do you want to replace it?");
    EXPECT_EQ(scan.getTargets().at("A").x, 1);
    EXPECT_FALSE(scan.getHeaderChanged());
    messages.answer = 1;
    ASSERT_NE(scan.insertTarget(second, false), nullptr);
    EXPECT_EQ(scan.getTargets().at("A").x, 2);
    EXPECT_TRUE(scan.getHeaderChanged());

    // N1 to N511 together with A make 512 targets, which is as many as the list takes.
    for (int i = 1; i < 512; ++i) {
        TargetPos t;
        t.name = "N" + std::to_string(i);
        ASSERT_NE(scan.insertTarget(t, false), nullptr);
    }
    // With the counter at zero, the check below shows that the limit is tested before the name:
    // the name A is taken, yet no question is asked.
    messages.count = 0;
    TargetPos extra;
    extra.name = "A";  // even a replacement is refused once full
    EXPECT_EQ(scan.insertTarget(extra, false), nullptr);
    EXPECT_EQ(messages.count, 0);
    EXPECT_NE(scan.insertTarget(extra, true), nullptr);  // the reference set is separate
}

TEST(WZCImageCore, DuplicateBaseNames)
{
    WZCImageCore scan;
    // The base name is the part before the dot. T1.1 and T1.2 share T1, while T2.1 shares only its
    // ending with T1.1, which does not count as a duplicate.
    for (const char* n : {"T1.1", "T2.1", "T1.2"}) {
        TargetPos t;
        t.name = n;
        scan.insertTarget(t, false);
    }
    std::string base;
    EXPECT_TRUE(scan.findDuplicateBaseName(base));
    EXPECT_EQ(base, "T1");
}

TEST(WZCImageCore, MasksOnDemand)
{
    MessageRecorder messages;
    WZCImageCore scan;
    scan.setSize(5, 4);
    // With false, getImageMask returns the existing mask of the type and makes one only if there
    // is none. With true it adds another, so one type can have several masks.
    ImageMask* a = scan.getImageMask(DeletionMask, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(scan.getImageMask(DeletionMask, false), a);
    ImageMask* b = scan.getImageMask(DeletionMask, true);
    EXPECT_NE(b, a);
    EXPECT_EQ(scan.masksOfType(DeletionMask).size(), 2u);
    // Type 1 is answered with the scan's own draw mask rather than with a mask made on demand.
    // Type 16 is unknown: it gives null and a message, so callers must allow for null.
    EXPECT_EQ(scan.getImageMask(1, false), &scan.getDrawMask());
    EXPECT_EQ(scan.getImageMask(16, false), nullptr);
    EXPECT_EQ(messages.last, "getImageMask() ==> type 16 = (none) unknown!!");
}

TEST(WZCImageCore, DrawMaskCombinesEnabledMasks)
{
    MessageRecorder messages;
    WZCImageCore scan;
    scan.setSize(4, 3);
    // The sizes go in as columns and rows, but the pixel calls below take the row first. On this
    // scan of 4 columns by 3 rows, clearVolumeClipBit(2, 3) is the last row and last column.
    scan.getDrawMask().init("d", DrawMask, 4, 3, true, true);
    scan.clearDeletionBit(1, 2);
    scan.clearVolumeClipBit(2, 3);
    ImageMask* off = scan.getImageMask(ClipMask, false);
    off->clearPixel(0, 0);
    off->setFlag(false);
    scan.rebuildDrawMask();
    EXPECT_EQ(scan.isValid(1, 2), 0);
    EXPECT_EQ(scan.isValid(2, 3), 0);
    EXPECT_EQ(scan.isValid(0, 0), 1);  // a disabled mask hides nothing
    // The pixel is visible again without a rebuild by the test, so resetting the volume clip also
    // brings the draw mask up to date.
    scan.resetVolumeClip();
    EXPECT_EQ(scan.isValid(2, 3), 1);
    // Opening the masks is followed by a rebuild of column 2 alone. The pixel checked next, row 1
    // of column 2, lies in that column, so it must come back.
    scan.openAllMasks();
    scan.rebuildDrawMaskColumn(2);
    EXPECT_EQ(scan.isValid(1, 2), 1);
}

// Masks large enough to be combined on several threads: every pixel of the
// draw mask is the AND of the enabled masks of its size, whatever the
// disabled masks and masks of another size hold.
TEST(WZCImageCore, DrawMaskOfALargeScanCombinesEnabledMasksOnly)
{
    MessageRecorder messages;
    constexpr int lines = 1500, rows = 400;
    WZCImageCore scan;
    scan.setSize(lines, rows);
    scan.getDrawMask().init("d", DrawMask, lines, rows, true, true);
    // The pairs are row and then line. Together with the clipped ones they include the four
    // corners of the scan, where a wrong split of the work or a wrong row width would show first.
    const std::vector<std::pair<int, int>> deleted = {{0, 0}, {1, 2}, {399, 1499}, {200, 750}, {37, 1023}};
    const std::vector<std::pair<int, int>> clipped = {{399, 0}, {0, 1499}, {123, 456}};
    for (const auto& [row, line] : deleted)
        scan.clearDeletionBit(row, line);
    for (const auto& [row, line] : clipped)
        scan.clearVolumeClipBit(row, line);
    ImageMask* off = scan.getImageMask(ClipMask, false);
    // Neither this pixel nor (6, 6) of the 7 by 7 mask is in the hidden set. If the disabled mask
    // or the mask of another size were combined, one of them would count as wrong.
    off->clearPixel(5, 5);
    off->setFlag(false);
    auto* otherSize = new ImageMask("other", ClipMask, 7, 7, true, true);
    otherSize->clearPixel(6, 6);
    scan.addMask(otherSize);
    scan.rebuildDrawMask();
    // The expected answer is the union of both lists, built without the masks, so the comparison
    // does not rest on the code under test.
    std::set<std::pair<int, int>> hidden(deleted.begin(), deleted.end());
    hidden.insert(clipped.begin(), clipped.end());
    int wrong = 0;
    for (int row = 0; row < rows; ++row)
        for (int line = 0; line < lines; ++line)
            wrong += scan.isValid(row, line) != (hidden.count({row, line}) ? 0 : 1);
    EXPECT_EQ(wrong, 0);
}

TEST(WZCImageCore, StatusReportWithoutTargets)
{
    WZCImageCore scan;
    scan.setScannerType(0);
    scan.scannerID = 12;
    // The capture starts just before printStatus, as the whole text is compared and any other
    // output would spoil the match. Scanner type 0 prints as Birch.
    testing::internal::CaptureStdout();
    scan.printStatus();
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "\n   Scanner Type:      Birch\n   Scanner Serial No: 12\n   WZC Version No.    2\n"
                    "   Target List:       Empty\n");
}

TEST(WZCImageCore, HeaderDump)
{
    WZCImageCore scan;
    scan.scannerID = 3;
    scan.setSize(10, 20);
    scan.setScannerPose(Vector(1, 2, 3), Vector(0, 0, 0), false);
    const std::string dump = scan.dumpHeader();
    EXPECT_NE(dump.find("         scannerID = \"3\"\n"), std::string::npos);
    EXPECT_NE(dump.find("         SizeXY = \"10,20\"\n"), std::string::npos);
    EXPECT_NE(dump.find("         scannerPosition = \"1.0000000000000000 ,2.0000000000000000 ,3.0000000000000000\"\n"),
              std::string::npos);
    // A zero second vector gives an identity rotation, so the first matrix row reads 1, 0, 0 and
    // then the x position, 1. The position is thus in the fourth column.
    EXPECT_NE(dump.find("scannerMatrix = \"\n1.0000000000000000\t0.0000000000000000\t0.0000000000000000\t1.0000000000000000\n"),
              std::string::npos);
    EXPECT_EQ(dump.substr(dump.size() - 2), "\">");
}

TEST(WZCImageCore, CopyIsDeepAndKeepsOwners)
{
    MessageRecorder messages;
    WZCImageCore scan;
    fillSyntheticScan(scan, 6, 4);
    scan.edgeFactor = 3.0f;
    // Copy construction and assignment differ on purpose of this check: the constructed copy has
    // an edgeFactor of 1, whereas the assigned scan below takes over the 3.
    WZCImageCore copy(scan);
    EXPECT_EQ(copy.getTargets().size(), 2u);
    // A copied target must point to the list of the copy. If the pointer were merely duplicated it
    // would still lead to the source scan's list.
    EXPECT_EQ(copy.getTargets().at("T2").ownerList, &copy.getTargets());
    EXPECT_EQ(copy.intensityAt(3, 2), scan.intensityAt(3, 2));
    EXPECT_EQ(copy.edgeFactor, 1.0f);
    // Writing to the copy and then reading the source shows that the two do not share pixel
    // storage. The mask comparison after it does the same for masks.
    copy.setIntensityAt(3, 2, 1);
    EXPECT_NE(scan.intensityAt(3, 2), 1);
    EXPECT_NE(copy.findMask(DeletionMask), scan.findMask(DeletionMask));
    WZCImageCore assigned;
    assigned = scan;
    EXPECT_EQ(assigned.edgeFactor, 3.0f);
    EXPECT_EQ(assigned.getHeaderInt(1, 0), 14);
}

TEST(WZCImageCore, ScannerTypesAndNames)
{
    WZCImageCore scan;
    std::string name = "unchanged";
    scan.setScannerType(5);
    // A type without a name returns 1 and leaves the caller's string alone, so the result has to
    // be checked before the string is used.
    EXPECT_EQ(scan.getScannerTypeName(name), 1);
    EXPECT_EQ(name, "unchanged");
    EXPECT_TRUE(scan.setScannerType(-1));
    EXPECT_EQ(scan.getBubbleVersion(), 4);
    // Type -1 scales stored ranges by 3.2. The limiting tests write the same factor as 16 / 5 to
    // stay in whole numbers.
    EXPECT_FLOAT_EQ(scan.getBubbleRangeScale(), 3.2f);
    EXPECT_FALSE(scan.setScannerType(0));
    EXPECT_EQ(scan.getBubbleVersion(), 3);
    EXPECT_FALSE(scan.setScannerType(2));  // no fine range or range image
}

TEST(WZCImageCore, RangeHooks)
{
    WZCImageCore scan;
    scan.setSize(2, 2);
    scan.setHasRange(true);
    scan.rangeCorrected = 1;
    scan.rangeImageRef().createRaw(2, 2, 0);
    scan.rangeImageRef().setPixel(0, 0, 1500);
    scan.rangeImageRef().setPixel(1, 0, 0);
    scan.rangeImageRef().setPixel(1, 1, 1000);
    // Stored ranges are in thousandths, so 1500 reads as 1.5. A stored 0 does not read as 0
    // through extendedCountRange but as 0.001, the value of a single count.
    EXPECT_FLOAT_EQ(scan.standardRange(0, 0), 1.5f);
    EXPECT_FLOAT_EQ(scan.extendedCountRange(1, 0), 0.001f);
    // Long-range masks: the pixel set in the first two adds two wraps.
    for (int i = 0; i < 2; ++i)
        scan.addMask(new ImageMask("lr", LongRangeMask, 2, 2, true, true));
    MessageRecorder messages;
    QTemporaryDir dir;
    // The long-range list is built when a file is read; simulate through a save and load.
    scan.setHasIntensity(true);
    scan.intensityImageRef().createRaw(2, 2, 0);
    scan.setHeaderParameter(1, int32_t(114));
    const std::string path = QDir(dir.path()).filePath("lr.wzc").toStdString();
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    WZCImageCore back;
    ASSERT_EQ(back.loadFile(path, false, 0), ScanRead);
    EXPECT_EQ(back.getLongRangeMasks().size(), 2u);
    // One wrap of the 16-bit sample is 65536 counts, or 65.536. The stored 1000 gives 1, and two
    // masks with this pixel set add 131.072, so the range is 132.072.
    EXPECT_FLOAT_EQ(back.extendedCountRange(1, 1), float(1 + 2 * 65.536));
}

TEST(WZCImageCore, ABlockOfRangesAndIntensitiesIsWhatSingleReadsGive)
{
    // Each scanner type's range, from plain and fine range images kept in
    // compressed lines.
    struct Case {
        int type;
        bool fine;
        bool corrected;
    };
    for (const Case c : {Case{0, false, false}, Case{0, false, true}, Case{1, false, true}, Case{1, true, false},
                         Case{2, true, true}, Case{-1, true, true}}) {
        WZCImageCore scan;
        scan.setSize(7, 9);
        scan.setHasRange(true);
        scan.setHasIntensity(true);
        scan.setHasFineRange(c.fine);
        scan.rangeCorrected = c.corrected ? 1 : 0;
        // All three images are created, even where the case has no fine range, so the cases differ
        // only in type and flags and not in the samples available.
        for (VxImage* image : {&scan.rangeImageRef(), &scan.fineRangeImageRef(), &scan.intensityImageRef()})
            image->createRaw(7, 9, 0);
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 9; ++y) {
                scan.rangeImageRef().setPixel(x, y, uint32_t(1234 * x + 77 * y + 3));
                scan.fineRangeImageRef().setPixel(x, y, uint32_t(31 * x + 5 * y));
                scan.intensityImageRef().setPixel(x, y, uint32_t(900 * x + 11 * y));
            }
        scan.setScannerType(c.type);
        // The copy is taken after the type is set but before the lines are compressed. Single
        // reads therefore come from raw lines and block reads from compressed ones, and both have
        // to agree.
        WZCImageCore single = scan;
        scan.rangeImageRef().compressAll();
        scan.intensityImageRef().compressAll();
        // The ends are exclusive: columns 1 to 6 and rows 2 to 8 make 42 values. The block starts
        // off the origin so that a forgotten offset shows.
        const int x0 = 1, x1 = 7, y0 = 2, y1 = 9;
        const size_t h = size_t(y1 - y0);
        std::vector<double> range(size_t(x1 - x0) * h), intensity(range.size());
        scan.readRangeIntensityBlock(x0, x1, y0, y1, range.data(), intensity.data());
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y) {
                // Values lie column by column. With 7 rows to a column, the pixel at column 2, row
                // 3 is at index 1 * 7 + 1 = 8.
                const size_t i = size_t(x - x0) * h + size_t(y - y0);
                // The doubles are compared exactly, so the block read must do the same arithmetic
                // as getRange; a result that differs only by rounding fails.
                EXPECT_EQ(range[i], single.getRange(x, y)) << "type " << c.type << " at " << x << ", " << y;
                EXPECT_EQ(intensity[i], single.getIntensity(x, y)) << "type " << c.type << " at " << x << ", " << y;
            }
    }
}

TEST(WZCImageCore, ValueHooks)
{
    WZCImageCore scan;
    scan.setSize(1, 1);
    scan.intensityImageRef().createRaw(1, 1, 0);
    scan.rangeImageRef().createRaw(1, 1, 0);
    scan.intensityImageRef().setPixel(0, 0, 1000);
    scan.rangeImageRef().setPixel(0, 0, 4700);
    // The corrected value is 14 above the stored intensity, while rawValue further down returns
    // the stored 1000 itself.
    EXPECT_EQ(scan.correctedValue(0, 0), 1014);
    EXPECT_FLOAT_EQ(WZCImageCore::defaultIntensityCorrection(0.05), 24.0f);
    EXPECT_FLOAT_EQ(WZCImageCore::defaultIntensityCorrection(200.0), 27.436f);
    EXPECT_EQ(scan.rawValue(0, 0), 1000);
}

TEST(WZCImageCore, EncoderProjectionWithoutJitter)
{
    WZCImageCore scan;
    scan.setSize(8, 4);
    scan.setHasRange(true);
    scan.setScannerType(-1);
    scan.rangeImageRef().createRaw(8, 4, 0);
    scan.fineRangeImageRef().createRaw(8, 4, 0);
    scan.encoderImageRef().createRaw(8, 4, 0);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y) {
            scan.rangeImageRef().setPixel(x, y, 1000);
            scan.fineRangeImageRef().setPixel(x, y, 0);
            // Encoder samples of zero leave no jitter, so the direction follows from the column
            // and row alone.
            scan.encoderImageRef().setPixel(x, y, 0);
        }
    float p[3];
    ASSERT_TRUE(scan.getPoint(2, 1, p));
    // The stored 1000 becomes 1 and then 3.2 through the factor of type -1. Row 1 lies 0.005
    // radians off the vertical, and column 2 of 8 is a quarter turn, so the point is near x =
    // 0.016, y = 0, z = 3.2.
    const double d = 3.2, el = M_PI / 2 - 0.005, az = 2.0 / 8 * 2 * M_PI;
    EXPECT_NEAR(p[0], d * std::cos(el) * std::sin(az), 1e-5);
    EXPECT_NEAR(p[1], d * std::cos(el) * std::cos(az), 1e-5);
    EXPECT_NEAR(p[2], d * std::sin(el), 1e-5);
    scan.rangeImageRef().setPixel(2, 1, 0);
    EXPECT_FALSE(scan.getPoint(2, 1, p));  // no range, no point
    scan.setHasRange(false);
    EXPECT_FALSE(scan.getPoint(2, 1, p));
}

TEST(WZCImageCore, LimitingAlderRanges)
{
    struct Case {
        BuildFlavour build;
        bool farCleared;
    };
    // Under ScanProcessor, type -1 ranges are scaled before they are judged: 10001 * 16 / 5 gives
    // 32003, beyond the default limit of 32000, and 10000 gives exactly 32000, which is still
    // inside. Under ModellingProgram the stored 10001 is judged as it is and passes.
    for (const Case& c : {Case{BuildFlavour::ScanProcessor, true}, Case{BuildFlavour::ModellingProgram, false}}) {
        setBuildFlavour(c.build);
        WZCImageCore scan;
        scan.setSize(2, 1);
        scan.setScannerType(-1);
        scan.rangeImageRef().createRaw(2, 1, 0);
        scan.intensityImageRef().createRaw(2, 1, 0);
        scan.rangeImageRef().setPixel(0, 0, 10001);
        scan.rangeImageRef().setPixel(1, 0, 10000);
        scan.limitRangeIntensity(1, 0, 0);
        ImageMask* tooFar = scan.findMask(TooFarMask);
        ASSERT_NE(tooFar, nullptr);
        EXPECT_EQ(tooFar->testPixel(0, 0) == 0, c.farCleared);
        EXPECT_EQ(tooFar->testPixel(0, 1), 1);
        // The far limit used is written to header entry 15051, in the unscaled form it was given,
        // under both flavours.
        EXPECT_EQ(scan.getHeaderInt(15051, 0), 32000);
    }
    // The flavour is not part of a scan, so it would carry over into the tests that run
    // afterwards.
    setBuildFlavour(BuildFlavour::ModellingProgram);
}

// A scan wide enough that its lines split across threads, with a height
// that leaves mask rows sharing words, compressed lines and an empty one:
// every pixel lands in the right mask, and the progress steps all come from
// the calling thread in order.
namespace {
// The hook is a plain function without an argument for the caller's own data, so it records into
// this list. The list has no lock, which is enough only while the steps come from one thread.
std::vector<std::pair<int, std::thread::id>> limitSteps;
void recordLimitStep(int step, int, int) { limitSteps.emplace_back(step, std::this_thread::get_id()); }
}  // namespace

TEST(WZCImageCore, LimitingAWideScanMarksEveryPixelOnce)
{
    constexpr int columns = 3001, rows = 37;
    WZCImageCore scan;
    scan.setSize(columns, rows);
    scan.setScannerType(0);
    scan.intensityImageRef().createRaw(columns, rows, 0);
    scan.rangeImageRef().createRaw(columns, rows, 0);
    // The remainders run past the limits set below on both sides, 0 to 39999 for intensities and 0
    // to 32999 for ranges, so the four masks each get pixels to mark.
    auto intensity = [](int x, int y) { return uint16_t((x * 7919 + y * 104729) % 40000); };
    auto range = [](int x, int y) { return uint16_t((x * 31 + y * 977) % 33000); };
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y) {
            scan.intensityImageRef().setPixel(x, y, intensity(x, y));
            scan.rangeImageRef().setPixel(x, y, range(x, y));
        }
    scan.intensityImageRef().compressAll(0);
    scan.rangeImageRef().compressAll(0);
    scan.intensityImageRef().getLine(5)->release();  // a line without data is left alone
    scan.ClipOptions::intensityMin = 1000;
    scan.ClipOptions::intensityMax = 30000;
    scan.ClipOptions::rangeMin = 2000;
    scan.ClipOptions::rangeMax = 31000;

    limitSteps.clear();
    // The hook is removed straight after the call, since later tests limit scans too and would
    // otherwise add to this list.
    WZCImageCore::setProgressStepHook(recordLimitStep);
    // The first argument asks for ranges, the second for intensities and the third for progress
    // steps.
    scan.limitRangeIntensity(1, 1, 1);
    WZCImageCore::setProgressStepHook(nullptr);

    ImageMask* low = scan.findMask(TooLowMask);
    ImageMask* high = scan.findMask(TooHighMask);
    ImageMask* nearMask = scan.findMask(TooNearMask);
    ImageMask* farMask = scan.findMask(TooFarMask);
    ASSERT_TRUE(low && high && nearMask && farMask);
    int wrong = 0;
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y) {
            // Column 5 lost its intensity samples, and -1 stands for that. It is neither from 0 to
            // 999 nor above 30000, so the low and high masks are expected to stay set there.
            const int i = x == 5 ? -1 : intensity(x, y);
            const int r = range(x, y);
            wrong += low->testPixel(y, x) != (i >= 0 && i < 1000 ? 0 : 1);
            wrong += high->testPixel(y, x) != (i > 30000 ? 0 : 1);
            wrong += nearMask->testPixel(y, x) != (r < 2000 ? 0 : 1);
            wrong += farMask->testPixel(y, x) != (r > 31000 ? 0 : 1);
        }
    EXPECT_EQ(wrong, 0);
    // 3001 / 120 rounds up to 26 blocks, the last with a single column. Ranges and intensities are
    // separate passes, so steps 0 to 25 arrive twice, 52 in all.
    ASSERT_EQ(limitSteps.size(), 2u * 26u);  // 3001 columns in blocks of 120
    for (size_t k = 0; k < limitSteps.size(); ++k) {
        EXPECT_EQ(limitSteps[k].first, int(k % 26));
        EXPECT_EQ(limitSteps[k].second, std::this_thread::get_id());
    }
}

// Every sample value 0 to 65535 once (the last few again), on a width and
// height that leave mask rows sharing words and lines in more than one
// block: each pixel's verdict must be the one its scaled value gives,
// for each scaling of the stored ranges and for limits at, inside and
// beyond the samples' reach.
TEST(WZCImageCore, LimitingJudgesEverySampleValueByItsScaledValue)
{
    constexpr int columns = 65, rows = 1009;
    // 65 columns of 1009 rows make 65585 pixels, 49 more than there are 16-bit values, so the last
    // 49 pixels repeat the values 0 to 48.
    auto sample = [](int x, int y) { return uint16_t((x * rows + y) & 0xFFFF); };
    auto makeScan = [&](WZCImageCore& scan) {
        scan.setSize(columns, rows);
        scan.intensityImageRef().createRaw(columns, rows, 0);
        scan.rangeImageRef().createRaw(columns, rows, 0);
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y) {
                scan.intensityImageRef().setPixel(x, y, sample(x, y));
                scan.rangeImageRef().setPixel(x, y, sample(x, y));
            }
        scan.intensityImageRef().compressAll(0);
        scan.rangeImageRef().compressAll(0);
    };

    // The scale a case expects depends on the build flavour, the model code, the scanner type and
    // the fine range flag together, so a row sets all four. Changing just one, such as the fine
    // flag in the last row, can bring the scale back to 1.
    struct RangeCase {
        int model, type;
        bool fine;
        BuildFlavour build;
        int least, most;
        uint64_t scale, divisor;  // millimetres = sample * scale / divisor
    };
    const BuildFlavour modelling = BuildFlavour::ModellingProgram, processor = BuildFlavour::ScanProcessor;
    const RangeCase ranges[] = {
        {1, 0, false, modelling, 1, 32000, 1, 1},
        {1, 0, false, modelling, 0, 65535, 1, 1},      // nothing limited
        {1, 0, false, modelling, 70000, 80000, 1, 1},  // everything too near
        {1, 0, false, modelling, -5, -1, 1, 1},        // a negative far limit limits nothing
        {1, 0, false, modelling, 40000, 20000, 1, 1},  // too far wins where both hold
        {1, 0, false, modelling, 1, 0, 1, 1},
        {1, -1, false, processor, 3001, 150001, 16, 5},
        {1, -1, false, processor, 7, 209711, 16, 5},    // one below the largest scaled value
        {1, -1, false, modelling, 3001, 150001, 1, 1},  // the modelling program reads these as stored
        {1005, 1, true, modelling, 777, 99999, 8, 5},
        {1005, 2, true, modelling, 5, 31999, 16, 5},
        {1005, 0, true, modelling, 12345, 54321, 1, 1},
        {1005, 1, false, modelling, 100, 60000, 1, 1},  // no long-range masks: as stored
    };
    for (const RangeCase& c : ranges) {
        setBuildFlavour(c.build);
        WZCImageCore scan;
        makeScan(scan);
        scan.scannerModelCode = c.model;
        scan.setScannerType(c.type);
        scan.setHasFineRange(c.fine);
        scan.ClipOptions::rangeMin = c.least;
        scan.ClipOptions::rangeMax = c.most;
        scan.limitRangeIntensity(1, 0, 0);
        const ImageMask* nearMask = scan.findMask(TooNearMask);
        const ImageMask* farMask = scan.findMask(TooFarMask);
        ASSERT_TRUE(nearMask && farMask);
        int wrong = 0;
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y) {
                // The product is formed before the division, which drops the fraction. With 16 / 5
                // and a near limit of 3001, sample 937 gives 2998 and is too near, while 938 gives
                // 3001 and is kept.
                const uint64_t v = sample(x, y) * c.scale / c.divisor;
                // A far limit of -1 turns into the largest 64-bit number here, so no range exceeds
                // it. The near limit is raised to 0 first, because a negative one converted the
                // same way would make every range too near.
                const bool far = v > uint64_t(int64_t(c.most));
                // A pixel is marked in one mask at most. With limits 40000 and 20000, a value of
                // 30000 breaks both but counts only as too far, while 10000 counts as too near.
                const bool near = !far && v < uint64_t(std::max(0, c.least));
                wrong += farMask->testPixel(y, x) != (far ? 0 : 1);
                wrong += nearMask->testPixel(y, x) != (near ? 0 : 1);
            }
        EXPECT_EQ(wrong, 0) << "model " << c.model << " type " << c.type << " limits " << c.least << " to "
                            << c.most;
    }
    setBuildFlavour(BuildFlavour::ModellingProgram);

    const std::pair<int, int> intensities[] = {{1000, 30000}, {0, 65535}, {-5, -1}, {70000, 80000}, {40000, 20000}, {1, 0}, {65535, 65534}};
    for (const auto& [least, most] : intensities) {
        WZCImageCore scan;
        makeScan(scan);
        scan.ClipOptions::intensityMin = least;
        scan.ClipOptions::intensityMax = most;
        scan.limitRangeIntensity(0, 1, 0);
        const ImageMask* low = scan.findMask(TooLowMask);
        const ImageMask* high = scan.findMask(TooHighMask);
        ASSERT_TRUE(low && high);
        int wrong = 0;
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y) {
                const int m = sample(x, y);
                // Intensity limits are compared as signed numbers, unlike the far limit of ranges.
                // With a most of -1, every sample is therefore too high, where the same range
                // limit marks nothing.
                const bool tooHigh = m > most;
                const bool tooLow = !tooHigh && m < least;
                wrong += high->testPixel(y, x) != (tooHigh ? 0 : 1);
                wrong += low->testPixel(y, x) != (tooLow ? 0 : 1);
            }
        EXPECT_EQ(wrong, 0) << "intensity limits " << least << " to " << most;
    }
}

// Lines whose samples lie wholly inside the limits, wholly beyond one of
// them, exactly at them or across them, limited again and again with new
// limits, with lines changed between the passes (one left raw, one written
// back compressed): every pass marks the masks as the samples give, and
// leaves the masks, the display table and the stored limits as a scan
// made afresh and limited image by image (with progress shown) does.
namespace {
// Does nothing by itself. It is there so that a hook is installed when the fresh scan is limited
// with progress steps requested.
void noteStep(int, int, int) {}
}  // namespace

TEST(WZCImageCore, LimitingAgainWithNewLimitsJudgesEveryLineAfresh)
{
    constexpr int columns = 97, rows = 45;
    // Line x holds the values base(x) + y * step(x): a line of one value,
    // narrow lines and lines spanning most of the 16 bits.
    auto value = [](int x, int y, int pass) {
        // Over the 45 rows a line covers a span of 0, 132 or 5280, depending on the remainder of
        // its number by 3. Some lines can thus be judged from their extremes alone, and others
        // must be judged sample by sample.
        const int base = (x * 683) % 60000, step = x % 3 == 0 ? 0 : x % 3 == 1 ? 3
                                                                               : 120;
        const int v = base + y * step;
        // Changed after the first pass: line 10 and line 11 take new values.
        if (pass > 0 && (x == 10 || x == 11))
            return uint16_t((v + 20000 + 7 * y) % 65536);
        return uint16_t(v % 65536);
    };
    auto makeScan = [&](WZCImageCore& scan, int pass) {
        scan.setSize(columns, rows);
        scan.setScannerType(0);
        scan.intensityImageRef().createRaw(columns, rows, 0);
        scan.rangeImageRef().createRaw(columns, rows, 0);
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y) {
                scan.intensityImageRef().setPixel(x, y, value(x, y, pass));
                scan.rangeImageRef().setPixel(x, y, value(x, y, pass));
            }
        scan.intensityImageRef().compressAll(0);
        scan.rangeImageRef().compressAll(0);
        // The range line is emptied while the intensity line of the same column keeps its samples,
        // so column 7 is expected to be marked only in the intensity masks.
        scan.rangeImageRef().getLine(7)->release();
        scan.getDrawMask().init("draw", DrawMask, columns, rows, true, true);
        scan.rebuildDrawMask();
        scan.setImageType(1);
    };
    auto setLimits = [](WZCImageCore& scan, int least, int most) {
        scan.ClipOptions::intensityMin = least;
        scan.ClipOptions::intensityMax = most;
        scan.ClipOptions::rangeMin = least;
        scan.ClipOptions::rangeMax = most;
    };
    // Compares whole words, not just pixels. The word counts are tested first, as std::equal reads
    // as many words from the second mask as the first one has.
    auto sameMask = [](WZCImageCore& one, WZCImageCore& other, int type) {
        const ImageMask* a = one.findMask(type);
        const ImageMask* b = other.findMask(type);
        return a && b && a->getWordCount() == b->getWordCount() &&
               std::equal(a->getWords(), a->getWords() + a->getWordCount(), b->getWords());
    };

    // This scan is kept through the loop, so anything it remembers from earlier limits or samples
    // would show as a difference from the fresh scan made in each pass.
    WZCImageCore scan;
    makeScan(scan, 0);
    const std::pair<int, int> limits[] = {
        {1000, 30000},
        {4098, 34150},
        {683 * 6, 683 * 6},
        {0, 65535},
        {60000, 100},
        {30000, 30001},
        {1000, 30000},
    };
    int pass = 0;
    for (const auto& [least, most] : limits) {
        if (pass == 1) {
            // Between passes: one line stays raw, the other is compressed anew.
            for (int y = 0; y < rows; ++y)
                for (VxImage* image : {&scan.intensityImageRef(), &scan.rangeImageRef()}) {
                    // The values for pass 1 also hold in the later passes, so the samples are
                    // rewritten once and value() gives the right expectation from then on.
                    image->setPixel(10, y, value(10, y, 1));
                    image->setPixel(11, y, value(11, y, 1));
                }
            scan.intensityImageRef().getLine(11)->compress();
            scan.rangeImageRef().getLine(11)->compress();
        }
        setLimits(scan, least, most);
        scan.limitRangeIntensity(1, 1, 0);
        const ImageMask* low = scan.findMask(TooLowMask);
        const ImageMask* high = scan.findMask(TooHighMask);
        const ImageMask* nearMask = scan.findMask(TooNearMask);
        const ImageMask* farMask = scan.findMask(TooFarMask);
        ASSERT_TRUE(low && high && nearMask && farMask);
        int wrong = 0;
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y) {
                const int v = value(x, y, pass);
                const bool above = v > most, below = !above && v < least;
                wrong += high->testPixel(y, x) != (above ? 0 : 1);
                wrong += low->testPixel(y, x) != (below ? 0 : 1);
                // The empty range line is left alone.
                wrong += farMask->testPixel(y, x) != (above && x != 7 ? 0 : 1);
                wrong += nearMask->testPixel(y, x) != (below && x != 7 ? 0 : 1);
            }
        EXPECT_EQ(wrong, 0) << "pass " << pass << ", limits " << least << " to " << most;

        WZCImageCore fresh;
        makeScan(fresh, pass);
        setLimits(fresh, least, most);
        WZCImageCore::setProgressStepHook(noteStep);
        fresh.limitRangeIntensity(1, 1, 1);
        WZCImageCore::setProgressStepHook(nullptr);
        for (const int type : {TooLowMask, TooHighMask, TooNearMask, TooFarMask})
            EXPECT_TRUE(sameMask(scan, fresh, type)) << "pass " << pass << ", mask " << type;
        // The 1024 entries of the display table must not depend on the limits that were applied
        // earlier.
        EXPECT_TRUE(std::equal(scan.displayLookupTable(), scan.displayLookupTable() + 1024,
                               fresh.displayLookupTable()))
            << "pass " << pass;
        // The table has to hold at least two different values. Without this, two tables left blank
        // would also compare as equal.
        EXPECT_NE(std::count(scan.displayLookupTable(), scan.displayLookupTable() + 1024, scan.displayLookupTable()[0]),
                  1024);
        // The two defaults differ, -1 and -2, so a limit missing from both headers fails instead
        // of passing as equal.
        for (const int key : {15050, 15051, 15052, 15053})
            EXPECT_EQ(scan.getHeaderInt(key, -1), fresh.getHeaderInt(key, -2)) << "pass " << pass;
        ++pass;
    }
}

TEST(WZCImageCore, LineRangeCorrection)
{
    WZCImageCore scan;
    scan.setSize(10, 2);
    scan.headerValue425 = 300;
    scan.headerValue410 = 100;
    // 300 - 100 = 200, divided by 1000, gives 0.2. Until the next two values are set the line
    // number plays no part, so the first and last lines agree.
    EXPECT_DOUBLE_EQ(scan.lineRangeCorrection(0), 0.2);
    EXPECT_DOUBLE_EQ(scan.lineRangeCorrection(9), 0.2);
    scan.headerValue428 = 100;
    scan.headerValue427 = 10;
    EXPECT_DOUBLE_EQ(scan.lineRangeCorrection(2), 0.18);
    EXPECT_DOUBLE_EQ(scan.lineRangeCorrection(7), 0.18);  // second half counts from its own start
}

TEST(WZCImageCore, AzimuthGeometry)
{
    WZCImageCore scan;
    scan.setSize(8, 2);
    // Front half 0..3 at counts 0, 1000, 2000, 3000; back half at 18000 onwards.
    for (int i = 0; i < 8; ++i)
        scan.encoderList().push_back(EncoderRecord{2, 0, 0, (i < 4 ? 0 : 18000) + 1000 * (i % 4), 0, 0});
    EXPECT_FLOAT_EQ(scan.azimuthSweep(), 30.0f);
    EXPECT_FLOAT_EQ(scan.lineAzimuth(3), 30.0f * 3 / 4);
    EXPECT_FLOAT_EQ(scan.lineAzimuth(4), 180.0f);  // the back half lies 180 degrees on
    EXPECT_FLOAT_EQ(scan.lineAzimuthUnwrapped(4) - scan.lineAzimuthUnwrapped(0), 360.0f);
    // Wrapping counts still sweep forwards.
    WZCImageCore wrap;
    wrap.oneSidedScan = 1;
    wrap.encoderList() = {EncoderRecord{0, 0, 0, 35000, 0, 0}, EncoderRecord{0, 0, 0, 1000, 0, 0}};
    // The count runs from 35000 past the end of the turn to 1000. The difference of -34000 plus
    // 36000 gives 2000 counts, or 20 degrees, with both records taken as one sweep because the
    // scan is one-sided.
    EXPECT_FLOAT_EQ(wrap.azimuthSweep(), 20.0f);
}

TEST(WZCImageCore, PointOfPixelInTheFrontHalfLooksUp)
{
    WZCImageCore scan;
    scan.setSize(4, 3);
    scan.setHasRange(true);
    scan.rangeCorrected = 1;
    scan.setScannerType(0);
    scan.rangeImageRef().createRaw(4, 3, 0);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            scan.rangeImageRef().setPixel(x, y, 2000);
    for (int i = 0; i < 4; ++i)
        scan.encoderList().push_back(EncoderRecord{3, 0, 0, 100 * i, 0, 0});
    float p[3];
    ASSERT_TRUE(scan.pointOfPixel(0, 0, p));
    // Half a turn is divided into 10000 steps, and row 0 lies one step short of straight up. At a
    // range of 2 the height is therefore almost 2.
    const double phi = (10000.0 - 1) / 10000 * M_PI - M_PI / 2;
    EXPECT_NEAR(p[2], 2.0 * std::sin(phi), 1e-5);
    EXPECT_GT(p[2], 1.99f);
    // Columns run from 0 to 3, so 4 is the first one outside and is refused.
    EXPECT_FALSE(scan.pointOfPixel(4, 0, p));
}

TEST(WZCImageCore, AzimuthCountsPerLineNeedsThreeLines)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore scan;
    fillSyntheticScan(scan, 2, 2);
    const std::string path = QDir(dir.path()).filePath("two.wzc").toStdString();
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    WZCImageCore back;
    ASSERT_EQ(back.loadFile(path, false, 0), ScanRead);
    // Loading succeeds with two lines, but the count per line stays at 0, so code that divides by
    // it has to allow for that.
    EXPECT_EQ(back.azimuthCountsPerLine, 0.0f);
}

TEST(WZCImageCore, ReduceResolutionHalvesTheScan)
{
    // The capture keeps the printed text out of the test output. GoogleTest allows one stdout
    // capture at a time, so it has to be fetched before another test starts its own.
    testing::internal::CaptureStdout();
    WZCImageCore scan;
    fillSyntheticScan(scan, 1000, 500);
    scan.reduceResolution(2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(scan.getSizeX(), 500);
    EXPECT_EQ(scan.getSizeY(), 250);
    // The encoder list must shrink along with the columns, since it is indexed by line. The step
    // of 2 is also recorded in header entry 65, and target positions are divided by it, 3.5
    // becoming 1.75.
    EXPECT_EQ(scan.encoderList().size(), 500u);
    EXPECT_EQ(scan.rowStep(), 2);
    EXPECT_EQ(scan.getHeaderInt(65, 0), 2);
    EXPECT_EQ(scan.getTargets().at("T1.1").x, 3.5f / 2);
}

TEST(WZCImageCore, PartialBoxBookkeeping)
{
    testing::internal::CaptureStdout();
    WZCImageCore scan;
    scan.setSize(1000, 10);
    bool all = false, fresh = false;
    LoadBoxList request{{100, 200, 0}};
    // The call rewrites the list it is given into the columns that still have to be loaded, and
    // records them as loaded. A box runs from firstColumn up to but not including endColumn.
    scan.loadPartialBoxes(request, all, fresh);
    EXPECT_TRUE(fresh);
    EXPECT_FALSE(all);
    LoadBoxList whole{{0, 1000, 0}};
    scan.loadPartialBoxes(whole, all, fresh);
    // Columns 100 to 199 are already there, so the request for everything splits into the parts
    // before and after them. The record then closes up into one box.
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].endColumn, 100);
    EXPECT_EQ(whole[1].firstColumn, 200);
    ASSERT_EQ(scan.getLoadedBoxes().size(), 1u);
    EXPECT_EQ(scan.getLoadedBoxes()[0].endColumn, 1000);

    struct Case {
        LoadBoxList loaded;
        LoadBox request;
        LoadBoxList toLoad;
        LoadBoxList nowLoaded;
    };
    // In the first case the gap from 20 to 30 is loaded as well, so a single box remains, while in
    // the second the wide gap from 60 to 900 stays open. The third loads only the hole in the
    // middle. In the fourth the overlapping boxes merge, and a request inside them leaves nothing
    // to load.
    const Case cases[] = {
        {{{10, 20, 0}}, {30, 40, 0}, {{20, 40, 0}}, {{10, 40, 0}}},
        {{{0, 50, 0}, {900, 1000, 0}}, {40, 60, 0}, {{50, 60, 0}}, {{0, 60, 0}, {900, 1000, 0}}},
        {{{0, 50, 0}, {900, 1000, 0}}, {0, 1000, 0}, {{50, 900, 0}}, {{0, 1000, 0}}},
        {{{0, 50, 0}, {40, 1000, 0}}, {10, 20, 0}, {}, {{0, 1000, 0}}},
    };
    for (const Case& c : cases) {
        WZCImageCore s;
        s.setSize(1000, 10);
        // A copy is passed because the call changes its list, and the case itself is constant.
        LoadBoxList first = c.loaded;
        bool a = false, f = false;
        s.loadPartialBoxes(first, a, f);
        LoadBoxList r{c.request};
        s.loadPartialBoxes(r, a, f);
        ASSERT_EQ(r.size(), c.toLoad.size());
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].firstColumn, c.toLoad[i].firstColumn);
            EXPECT_EQ(r[i].endColumn, c.toLoad[i].endColumn);
        }
        ASSERT_EQ(s.getLoadedBoxes().size(), c.nowLoaded.size());
        for (size_t i = 0; i < c.nowLoaded.size(); ++i) {
            EXPECT_EQ(s.getLoadedBoxes()[i].firstColumn, c.nowLoaded[i].firstColumn);
            EXPECT_EQ(s.getLoadedBoxes()[i].endColumn, c.nowLoaded[i].endColumn);
        }
    }
    testing::internal::GetCapturedStdout();
}

TEST(WZCImageCore, MixedPixels)
{
    WZCImageCore scan;
    const int w = 12, h = 8;
    scan.setSize(w, h);
    scan.intensityImageRef().createRaw(w, h, 0);
    scan.rangeImageRef().createRaw(w, h, 0);
    scan.azimuthCountsPerLine = 10;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            // The two outer columns on either side are dark, 100 against 1000. The outermost ones
            // are expected to be cleared below, whereas in the test with 1000 everywhere the
            // border columns stay set.
            scan.intensityImageRef().setPixel(x, y, (x < 2 || x >= w - 2) ? 100 : 1000);
            scan.rangeImageRef().setPixel(x, y, 5000);
        }
    scan.rangeImageRef().setPixel(5, 4, 0);     // no return
    scan.rangeImageRef().setPixel(7, 3, 9000);  // one steep step
    scan.getDrawMask().init("d", DrawMask, w, h, true, true);
    ImageMask* mask = scan.mixedPixelMask(5.0f, 0, true, 0, 0, 0, 0, false);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->testPixel(4, 5), 0);
    EXPECT_EQ(mask->testPixel(3, 7), 0);
    EXPECT_EQ(mask->testPixel(3, 6), 0);  // its neighbours see the step too
    // Row 5, column 4 touches the pixel without a return at column 5, row 4, yet it stays set. A
    // missing return clears only itself, while a steep step also clears its neighbours.
    EXPECT_EQ(mask->testPixel(5, 4), 1);
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(mask->testPixel(y, 0), 0);
        EXPECT_EQ(mask->testPixel(y, w - 1), 0);
    }
    // The pixel is hidden in the draw mask without a rebuild by the test, so mixedPixelMask has
    // already combined its result.
    EXPECT_EQ(scan.isValid(3, 7), 0);
}

// Wide scans are tested on several threads at once; the mask must be the
// one that narrow strips of columns, each tested alone, give.
TEST(WZCImageCore, MixedPixelsOfAWideScanMatchThoseOfNarrowStrips)
{
    const int w = 900, h = 40;
    auto makeScan = [&](WZCImageCore& scan) {
        scan.setSize(w, h);
        scan.intensityImageRef().createRaw(w, h, 0);
        scan.rangeImageRef().createRaw(w, h, 0);
        scan.azimuthCountsPerLine = 10;
        // The seed starts afresh for each scan, so both get identical samples. The unsigned
        // arithmetic wraps by definition, and the low 8 bits are dropped because in such a
        // generator they repeat quickly.
        uint32_t seed = 12345;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                seed = seed * 1664525u + 1013904223u;
                const uint32_t r = seed >> 8;
                scan.intensityImageRef().setPixel(x, y, 150 + r % 1000);
                // Smooth ranges with holes and steps here and there.
                const int range = r % 41 == 0 ? 0 : r % 29 == 0 ? 9000
                                                                : 5000 + (x + y) % 7;
                scan.rangeImageRef().setPixel(x, y, uint16_t(range));
            }
        scan.getDrawMask().init("d", DrawMask, w, h, true, true);
    };
    WZCImageCore whole, strips;
    makeScan(whole);
    makeScan(strips);
    ImageMask* wholeMask = whole.mixedPixelMask(5.0f, 1, true, 0, 0, 0, 0, false);
    ImageMask* stripMask = nullptr;
    // Strips advance by 8 columns but reach 10 ahead, so they overlap and pixels near a strip's
    // edge still see their neighbours. The last pointer returned is compared with the whole, so
    // the calls must gather their marks in one mask.
    for (int first = 1; first < w - 2; first += 8)
        stripMask = strips.mixedPixelMask(5.0f, 1, true, first, 0, std::min(first + 10, w - 1), 0, false);
    ASSERT_NE(wholeMask, nullptr);
    ASSERT_NE(stripMask, nullptr);
    int cleared = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            ASSERT_EQ(wholeMask->testPixel(y, x), stripMask->testPixel(y, x)) << x << " " << y;
            cleared += wholeMask->testPixel(y, x) == 0;
        }
    // The bounds rule out a trivial match, such as two masks with nothing cleared or with nearly
    // everything cleared.
    EXPECT_GT(cleared, 1000);
    EXPECT_LT(cleared, w * h / 2);
}

// One steep pixel clears itself and the eight around it that are tested,
// wherever it sits: beside lines without samples (alone, in pairs, in runs),
// at the first and last columns of the pieces tested on different threads
// and of the rounds of them.
TEST(WZCImageCore, MixedPixelsBesideEmptyLinesAndAtPieceEdges)
{
    const int w = 600, h = 12;
    const std::vector<int> emptyLines = {34, 100, 102, 150, 151, 152, 153, 300, 301};
    // Column and row of each steep pixel. Column 101 has an empty line on both sides, 99 and 103
    // lie outside that pair, and 149 and 154 enclose the run of four.
    const std::vector<std::pair<int, int>> steep = {
        {3, 5}, {17, 4}, {18, 7}, {19, 2}, {33, 5}, {35, 6}, {99, 4}, {101, 6}, {103, 3}, {149, 5}, {154, 8}, {257, 5}, {258, 2}, {259, 9}, {302, 4}, {513, 6}, {514, 3}, {596, 5}};
    for (const bool compressed : {false, true}) {
        WZCImageCore scan;
        scan.setSize(w, h);
        scan.intensityImageRef().createRaw(w, h, 0);
        scan.rangeImageRef().createRaw(w, h, 0);
        scan.azimuthCountsPerLine = 10;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                scan.intensityImageRef().setPixel(x, y, 1000);
                scan.rangeImageRef().setPixel(x, y, 5000);
            }
        for (const auto& [x, y] : steep)
            scan.rangeImageRef().setPixel(x, y, 9000);
        for (const int x : emptyLines)
            scan.rangeImageRef().getLine(x)->release();
        if (compressed)
            scan.rangeImageRef().compressAll();
        // Confirms that the lines really are in the state this round is meant to cover; otherwise
        // both rounds could run on the same kind of line.
        ASSERT_EQ(scan.rangeImageRef().getLine(3)->getStatus(), compressed ? VxLine::LineCompressed : VxLine::LineRaw);
        scan.getDrawMask().init("d", DrawMask, w, h, true, true);
        ImageMask* mask = scan.mixedPixelMask(5.0f, 0, true, 0, 0, 0, 0, false);
        ASSERT_NE(mask, nullptr);
        auto emptyLine = [&](int x) { return std::find(emptyLines.begin(), emptyLines.end(), x) != emptyLines.end(); };
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                bool cleared = false;
                // The two outermost rows and columns are not judged, and neither are empty lines.
                // The steep pixel at column 19, row 2 therefore clears rows 2 and 3 but not row 1,
                // and the one at column 596 reaches up to 597, the last column judged.
                if (x >= 2 && x < w - 2 && y >= 2 && y < h - 2 && !emptyLine(x))
                    for (const auto& [sx, sy] : steep)
                        cleared = cleared || (std::abs(x - sx) <= 1 && std::abs(y - sy) <= 1);
                ASSERT_EQ(mask->testPixel(y, x), cleared ? 0 : 1) << x << " " << y << " " << compressed;
            }
    }
}

TEST(WZCImageCore, UsableRowsAndRawSamples)
{
    WZCImageCore scan;
    scan.rowStepValue = 2;
    scan.rowLimits[0] = 100;
    scan.rowLimits[1] = 200;
    // With a row step of 2 the limits 100 and 200 take off 150 together, half their sum, which
    // leaves 9850. Type -1 has no usable rows whatever the limits are.
    EXPECT_EQ(scan.usableRows(), 10000 - 100 - 50);
    scan.setScannerType(-1);
    EXPECT_EQ(scan.usableRows(), 0);
}

TEST(WZCImageCore, StatusTexts)
{
    EXPECT_STREQ(scanStatusText(27), "Successful read of Scan file.");
    EXPECT_STREQ(scanStatusText(39), "Unrecognised Read File Format.\n  Must be either wzc or wzs");
    EXPECT_STREQ(scanStatusText(42), "Survey file contains duplicate points.  See measurement log area for details.");
    // A code without a text gives an empty string and not null, so the result can be printed
    // directly.
    EXPECT_STREQ(scanStatusText(43), "");
    // The name contains %s and must come out unchanged, so it may be inserted as text but never be
    // used as part of a format.
    EXPECT_EQ(formatScanStatus(2, "a%sb.wzc"), "Could not open file 'a%sb.wzc' ");
}

TEST(WZCImageCore, FormattedHeaderParameters)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    // wzs.ini is looked up under HOME, which applies to the whole process. It points to the
    // temporary directory for this test and is put back once the table has been built.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", dir.path().toUtf8());
    WZCImageCore scan;
    scan.setHeaderParameter(17, int32_t(5));
    scan.setHeaderParameter(18, 1.5);
    std::vector<std::vector<std::string>> table;
    EXPECT_FALSE(scan.formatHeaderParameters(table));  // no wzs.ini yet
    ASSERT_TRUE(writeBytes(QDir(dir.path()).filePath("wzs.ini"), "17,x,a description\n"));
    ASSERT_TRUE(scan.formatHeaderParameters(table));
    qputenv("HOME", savedHome);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0], (std::vector<std::string>{"17", "17", " ", "5", "a description"}));
    // Key 18 has no line in wzs.ini but still gets its row, with an empty description. Only a
    // missing file makes the call fail.
    EXPECT_EQ(table[1][0], "18");
    EXPECT_EQ(table[1][3], "1.5");
    EXPECT_EQ(table[1][4], "");
}

// Two scans limited at once, each pass on the workers, while another thread
// reads their limit masks' change stamps (as a view deciding whether to
// redraw does): the masks come out as one scan alone gives them.
TEST(WZCImageCore, LimitingScansOnSeveralThreadsWhileTheirStampsAreRead)
{
    constexpr int columns = 300, rows = 40;
    auto makeScan = [&](WZCImageCore& scan) {
        scan.setSize(columns, rows);
        scan.setScannerType(0);
        scan.intensityImageRef().createRaw(columns, rows, 0);
        scan.rangeImageRef().createRaw(columns, rows, 0);
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y) {
                const auto v = uint16_t((x * 683 + y * 91) % 60000);
                scan.intensityImageRef().setPixel(x, y, v);
                scan.rangeImageRef().setPixel(x, y, v);
            }
        scan.getDrawMask().init("draw", DrawMask, columns, rows, true, true);
        scan.rebuildDrawMask();
        scan.setImageType(1);
        scan.ClipOptions::intensityMin = 5000;
        scan.ClipOptions::intensityMax = 40000;
        scan.ClipOptions::rangeMin = 5000;
        scan.ClipOptions::rangeMax = 40000;
    };
    constexpr int types[] = {TooLowMask, TooHighMask, TooNearMask, TooFarMask};
    WZCImageCore alone;
    makeScan(alone);
    alone.limitRangeIntensity(1, 1, 0);

    WZCImageCore scans[2];
    std::vector<const ImageMask*> masks;
    for (WZCImageCore& scan : scans) {
        makeScan(scan);
        // The first pass creates the limit masks, so their pointers can be gathered before any
        // thread starts. The later passes must reuse these objects, since the reader goes on using
        // the pointers.
        scan.limitRangeIntensity(1, 1, 0);
        for (const int type : types)
            masks.push_back(scan.findMask(type));
    }
    // Checked before the threads start: a failed ASSERT leaves the function, and destroying a
    // thread that has not been joined ends the program.
    ASSERT_EQ(std::count(masks.begin(), masks.end(), nullptr), 0);
    std::atomic<bool> limiting = true;
    std::atomic<int> zeroStamps = 0;
    std::thread reader([&] {
        // Runs until both limiters have been joined, so stamps are read throughout the passes. A
        // stamp of 0 at any moment, even midway through a pass, counts as a failure.
        while (limiting)
            for (const ImageMask* mask : masks)
                zeroStamps += mask->changeStamp() == 0;
    });
    std::vector<std::thread> limiters;
    for (WZCImageCore& scan : scans)
        limiters.emplace_back([&scan] {
            for (int k = 0; k < 20; ++k)
                scan.limitRangeIntensity(1, 1, 0);
        });
    for (std::thread& t : limiters)
        t.join();
    limiting = false;
    reader.join();
    EXPECT_EQ(zeroStamps, 0);
    for (WZCImageCore& scan : scans)
        for (const int type : types) {
            const ImageMask* a = scan.findMask(type);
            const ImageMask* b = alone.findMask(type);
            ASSERT_TRUE(a && b);
            // Twenty further passes with the same limits must leave exactly the words that one
            // pass on a scan of its own gives.
            EXPECT_TRUE(a->getWordCount() == b->getWordCount() &&
                        std::equal(a->getWords(), a->getWords() + a->getWordCount(), b->getWords()))
                << "mask " << type;
        }
}
