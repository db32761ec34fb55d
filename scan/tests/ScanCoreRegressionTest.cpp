/*
 * Saves synthetic scans to temporary files, loads them into other scan objects and compares
 * pixels, header values and raw bytes. The tests cover saves that must be refused, copies,
 * elevation counts that must follow the current data, edited lines and a reset raw line. In most
 * tests fillSyntheticScan supplies pixels computed from x and y, so expected values can be worked
 * out by hand. A MessageRecorder is set up before the scan work in those tests, because it answers
 * the library's questions through a shared hook and puts the old hook back when the test ends.
 */
#include "ScanFixtures.h"
#include "scan/formats/RawLineBuffer.h"
#include "scan/support/ScanStatusCode.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int headerFixedBytes = 223;  // items 1-29 of a version-2 file

std::string pathIn(const QTemporaryDir& dir, const char* name)
{
    return QDir(dir.path()).filePath(name).toStdString();
}

// A file that cannot be opened gives an empty array, as fileBytes does.
QByteArray bytesOf(const std::string& path)
{
    return fileBytes(QString::fromStdString(path));
}

// Writes a filled scan to the test's directory and returns its path. Files of equal size made with
// different firstElevation values differ in their encoder records, which is what the elevation
// tests rely on. The save is checked with EXPECT because gtest's ASSERT macros need a function
// returning void.
std::string savedSyntheticScan(const QTemporaryDir& dir, const char* name, int sx, int sy, int32_t firstElevation = 0)
{
    WZCImageCore scan;
    fillSyntheticScan(scan, sx, sy);
    for (EncoderRecord& record : scan.encoderList())
        record.w1 = firstElevation;
    const std::string path = pathIn(dir, name);
    EXPECT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    return path;
}

}  // namespace

// ---- saving a scan whose images were never loaded -----------------------------------

TEST(ScanCoreRegression, FullSaveAfterHeaderOnlyLoadRefusesAndKeepsTheFile)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    const std::string path = savedSyntheticScan(dir, "whole.wzc", 12, 8);
    const QByteArray before = bytesOf(path);

    WZCImageCore header;
    // The second argument, true, loads the header without the images, and that is the state the
    // refusals below depend on.
    ASSERT_EQ(header.loadFile(path, true, 0), ScanRead);
    EXPECT_EQ(header.saveWzcFile(path, false, false), ScanCannotWrite);
    EXPECT_EQ(messages.last, "Do not have permission to write file 'whole.wzc'");
    EXPECT_EQ(bytesOf(path), before);
    // The listing also shows that the refused save left no temporary or partial file beside the
    // original.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"whole.wzc"});

    // Nor may it be written under a new name as a scan without images.
    EXPECT_EQ(header.saveWzcFile(pathIn(dir, "copy.wzc"), false, false), ScanCannotWrite);
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("copy.wzc")));

    WZCImageCore back;
    EXPECT_EQ(back.loadFile(path, false, 0), ScanRead);
}

TEST(ScanCoreRegression, TargetsOnlySaveOfAHeaderOnlyScanKeepsItHeaderOnly)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    const std::string path = savedSyntheticScan(dir, "targets.wzc", 12, 8);
    const qint64 length = bytesOf(path).size();

    WZCImageCore header;
    ASSERT_EQ(header.loadFile(path, true, 0), ScanRead);
    // The fixture stored 12 / 2 = 6 under parameter 4, so reading 5 back proves that the update
    // reached the file.
    ASSERT_TRUE(header.setHeaderParameter(4, int32_t(5)));
    // With true as second argument the save updates the existing file and leaves its images there,
    // hence the unchanged length.
    ASSERT_EQ(header.saveWzcFile(path, true, false), ScanWritten);
    const QByteArray updated = bytesOf(path);
    EXPECT_EQ(updated.size(), length);

    // A successful partial save must not make the scan count as complete: it still holds no
    // images, so a full save is refused as before.
    EXPECT_EQ(header.saveWzcFile(path, false, false), ScanCannotWrite);
    EXPECT_EQ(bytesOf(path), updated);
    WZCImageCore back;
    ASSERT_EQ(back.loadFile(path, false, 0), ScanRead);
    EXPECT_EQ(back.getHeaderInt(4, 0), 5);
    // Pixel (3, 2) is 2 * 23 + 1 = 47, the value first written, so the images survived the partial
    // update.
    EXPECT_EQ(back.getIntensity(3, 2), 2 * (3 * 7 + 2) + 1);
}

// ---- copies keep the sensor model and the image-core fields ---------------------------

namespace {

// Gives the fields values that differ from one another, so that a copy which skips or swaps one is
// noticed. A field added to the sensor model or image core needs a line here and one in
// expectSameSensorAndImageFields.
void setSensorAndImageFields(WZCImageCore& scan)
{
    scan.beamAxis = Vector(0.0, 0.6, 0.8);
    scan.cotanCorrection = 0.125;
    scan.mirrorAngle = 0.3;
    scan.azimuthEncoderGain = 1.5;
    scan.azimuthEncoderPhase = 0.25;
    scan.elevationEncoderGain = 2.5;
    scan.elevationEncoderPhase = 0.75;
    scan.setImageType(1);
    // Sets the path and the name derived from it in one call, so both are compared later.
    scan.setNameAndPath("C:\\scans\\tree.wzc");
    // The ImageCore:: prefix selects the base class's own limits, whatever the derived class
    // declares under the same names.
    scan.ImageCore::intensityMax = 4000;
    scan.ImageCore::intensityMin = 12;
    scan.ImageCore::rangeMax = 30000;
    scan.ImageCore::rangeMin = 900;
}

// Compares doubles exactly, since a copy involves no arithmetic that could round them.
void expectSameSensorAndImageFields(const WZCImageCore& copy, const WZCImageCore& original)
{
    EXPECT_EQ(copy.beamAxis.x, original.beamAxis.x);
    EXPECT_EQ(copy.beamAxis.y, original.beamAxis.y);
    EXPECT_EQ(copy.beamAxis.z, original.beamAxis.z);
    EXPECT_EQ(copy.cotanCorrection, original.cotanCorrection);
    EXPECT_EQ(copy.mirrorAngle, original.mirrorAngle);
    EXPECT_EQ(copy.azimuthEncoderGain, original.azimuthEncoderGain);
    EXPECT_EQ(copy.azimuthEncoderPhase, original.azimuthEncoderPhase);
    EXPECT_EQ(copy.elevationEncoderGain, original.elevationEncoderGain);
    EXPECT_EQ(copy.elevationEncoderPhase, original.elevationEncoderPhase);
    EXPECT_EQ(copy.getImageType(), original.getImageType());
    EXPECT_EQ(copy.getName(), original.getName());
    EXPECT_EQ(copy.getPath(), original.getPath());
    EXPECT_EQ(copy.ImageCore::intensityMax, original.ImageCore::intensityMax);
    EXPECT_EQ(copy.ImageCore::intensityMin, original.ImageCore::intensityMin);
    EXPECT_EQ(copy.ImageCore::rangeMax, original.ImageCore::rangeMax);
    EXPECT_EQ(copy.ImageCore::rangeMin, original.ImageCore::rangeMin);
}

}  // namespace

TEST(ScanCoreRegression, CopyAndAssignmentKeepSensorModelAndImageCore)
{
    MessageRecorder messages;
    WZCImageCore original;
    fillSyntheticScan(original, 6, 4);
    setSensorAndImageFields(original);

    WZCImageCore copied(original);
    expectSameSensorAndImageFields(copied, original);

    WZCImageCore assigned;
    // The target already holds a 3 x 3 scan, so the assignment has to replace existing state and
    // not just fill an empty object.
    fillSyntheticScan(assigned, 3, 3);
    assigned = original;
    expectSameSensorAndImageFields(assigned, original);
}

TEST(ScanCoreRegression, SavedCopyHasTheOriginalsFixedHeader)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore original;
    fillSyntheticScan(original, 6, 4);
    setSensorAndImageFields(original);
    WZCImageCore copied(original);
    WZCImageCore assigned;
    assigned = original;

    const std::string first = pathIn(dir, "original.wzc");
    const std::string second = pathIn(dir, "copied.wzc");
    const std::string third = pathIn(dir, "assigned.wzc");
    ASSERT_EQ(original.saveWzcFile(first, false, false), ScanWritten);
    ASSERT_EQ(copied.saveWzcFile(second, false, false), ScanWritten);
    ASSERT_EQ(assigned.saveWzcFile(third, false, false), ScanWritten);
    // Only the fixed header is compared. Filler target records further on carry a running number
    // in their names, so whole files differ from one write to the next.
    const QByteArray expected = bytesOf(first).left(headerFixedBytes);
    EXPECT_EQ(bytesOf(second).left(headerFixedBytes), expected);
    EXPECT_EQ(bytesOf(third).left(headerFixedBytes), expected);
}

// ---- the elevation count cache across loads ------------------------------------------

TEST(ScanCoreRegression, ElevationCountsFollowTheFileLoadedLast)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    // Three rows against forty: row 30, asked for later, does not exist in this file, so counts
    // kept from it cannot serve the larger one.
    const std::string small = savedSyntheticScan(dir, "small.wzc", 4, 3, 100);
    const std::string large = savedSyntheticScan(dir, "large.wzc", 4, 40, 5000);
    const std::string shifted = savedSyntheticScan(dir, "shifted.wzc", 4, 40, 7000);

    int32_t expectedLarge = 0, expectedShifted = 0;
    {
        // Scans that have loaded a single file have nothing left over from an earlier one, so
        // their answers serve as the reference.
        WZCImageCore fresh;
        ASSERT_EQ(fresh.loadFile(large, false, 0), ScanRead);
        ASSERT_TRUE(fresh.elevationCountAt(0, 30, expectedLarge));
        WZCImageCore other;
        ASSERT_EQ(other.loadFile(shifted, false, 0), ScanRead);
        ASSERT_TRUE(other.elevationCountAt(0, 30, expectedShifted));
        // If both files gave the same count at row 30, a stale answer could not be told from a
        // right one.
        ASSERT_NE(expectedLarge, expectedShifted);
    }

    WZCImageCore scan;
    int32_t count = 0;
    ASSERT_EQ(scan.loadFile(small, false, 0), ScanRead);
    // Asking here makes the scan work out counts for the small file before the next load replaces
    // it.
    ASSERT_TRUE(scan.elevationCountAt(0, 2, count));
    ASSERT_EQ(scan.loadFile(large, false, 0), ScanRead);
    ASSERT_TRUE(scan.elevationCountAt(0, 30, count));
    EXPECT_EQ(count, expectedLarge);
    // A second file of the same size must not answer the first one's counts.
    ASSERT_EQ(scan.loadFile(shifted, false, 0), ScanRead);
    ASSERT_TRUE(scan.elevationCountAt(0, 30, count));
    EXPECT_EQ(count, expectedShifted);
}

// Here the size changes by refilling the same object, without a file load, so the counts must be
// renewed on that path too.
TEST(ScanCoreRegression, ElevationCacheFollowsASizeChange)
{
    MessageRecorder messages;
    WZCImageCore scan;
    fillSyntheticScan(scan, 4, 3);
    int32_t count = 0;
    // Row 3 is one past the last of the three rows (0 to 2) and is still answered.
    ASSERT_TRUE(scan.elevationCountAt(0, 3, count));
    fillSyntheticScan(scan, 4, 40);
    ASSERT_TRUE(scan.elevationCountAt(0, 30, count));
    WZCImageCore fresh;
    fillSyntheticScan(fresh, 4, 40);
    int32_t expected = 0;
    ASSERT_TRUE(fresh.elevationCountAt(0, 30, expected));
    EXPECT_EQ(count, expected);
}

// ---- edits to a decompressed line are saved ------------------------------------------

TEST(ScanCoreRegression, EditsToADecompressedLineAreSaved)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    const std::string path = savedSyntheticScan(dir, "edit.wzc", 6, 4);
    struct Case {
        const char* name;
        bool wholeLine;
    };
    // An edit can reach a line as one pixel or as a whole replaced line, and each way must be
    // carried into the saved file. Both cases start from the same source file and write to their
    // own.
    for (const Case& c : {Case{"pixel.wzc", false}, Case{"line.wzc", true}}) {
        SCOPED_TRACE(c.name);
        WZCImageCore scan;
        ASSERT_EQ(scan.loadFile(path, false, 0), ScanRead);
        scan.decompressLine(2);
        // Confirms the starting point: an edit to a line in another state would not exercise this
        // case.
        ASSERT_EQ(scan.intensityImageRef().getLine(2)->getStatus(), VxLine::LineDecompressed);
        if (c.wholeLine) {
            std::vector<uint16_t> samples(4);
            for (int y = 0; y < 4; ++y)
                samples[size_t(y)] = uint16_t(scan.getIntensity(2, y));
            samples[1] = 999;
            scan.intensityImageRef().setLine(2, samples.data());
        } else {
            scan.setIntensityAt(2, 1, 999);
        }
        EXPECT_EQ(scan.getIntensity(2, 1), 999);
        const std::string out = pathIn(dir, c.name);
        ASSERT_EQ(scan.saveWzcFile(out, false, false), ScanWritten);
        WZCImageCore back;
        ASSERT_EQ(back.loadFile(out, false, 0), ScanRead);
        // The pixel was 2 * 15 + 1 = 31 before the edit, so 999 cannot be the old value.
        EXPECT_EQ(back.getIntensity(2, 1), 999);
        // Neighbours in the same line and in the next one keep 29 and 45, so the edit did not
        // spill over.
        EXPECT_EQ(back.getIntensity(2, 0), 2 * (2 * 7 + 0) + 1);
        EXPECT_EQ(back.getIntensity(3, 1), 2 * (3 * 7 + 1) + 1);
    }
}

// ---- a reset raw line holds no samples -----------------------------------------------

TEST(ScanCoreRegression, ResetRawLineHasNoSamples)
{
    RawLineBuffer line(6, 5);
    // Puts a non-zero byte into sample 3 of the six, so that the line is not blank before the
    // reset.
    line.sampleBytes(3)[4] = 1;
    line.reset();
    EXPECT_EQ(line.getCount(), 0);
    // -1 means that no sample qualifies; 0 would name the first sample.
    EXPECT_EQ(line.firstPositiveSample(), -1);
    EXPECT_EQ(line.makeEncoderRecord().sampleCount, 0);
}
