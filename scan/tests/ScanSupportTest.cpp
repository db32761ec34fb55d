/*
 * Checks the scan library's small building blocks against values worked out by hand: rotation and
 * path helpers, option parsing, header and parameter records, raw samples, the sensor model, the
 * spline and the image base class. Inputs are built in memory, often byte by byte, so the tests
 * also pin down the byte layouts. Two tests touch shared static state, the option index and the
 * swap directory, and reset it at their end so that later tests do not inherit it.
 */
#include "scan/formats/ByteOrder.h"
#include "scan/formats/ParameterRecord.h"
#include "scan/formats/RawLineBuffer.h"
#include "scan/images/ImageCore.h"
#include "scan/scanner/SensorModel.h"
#include "scan/scanner/WZSpline.h"
#include "scan/support/ScanUtilities.h"
#include "tests/support/EmptyScanImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

TEST(ScanUtilities, RotationVectors)
{
    const Vector none = quaternionToRotationVector(1, 0, 0, 0);
    EXPECT_EQ(vectorLength(none), 0.0);
    // The scalar part comes first and holds the cosine of half the angle, so this is a turn of 1
    // radian about x. The result is -1 because the function returns the vector of the inverse
    // rotation.
    const Vector inverse = quaternionToRotationVector(std::cos(0.5), std::sin(0.5), 0, 0);
    EXPECT_NEAR(inverse.x, -1.0, 1e-12);
    // Read row by row, this matrix takes x to y, a quarter turn about +z. Unlike the quaternion
    // function, this one gives the turn with its own sign.
    const double quarterTurn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    Vector r;
    rotationVectorFromMatrix(quarterTurn, &r);
    EXPECT_NEAR(r.x, 0.0, 1e-12);
    EXPECT_NEAR(r.y, 0.0, 1e-12);
    EXPECT_NEAR(r.z, M_PI / 2, 1e-12);
}

TEST(ScanUtilities, BaseNames)
{
    EXPECT_STREQ(baseName("dir\\file.txt"), "file.txt");
    // A trailing separator leaves an empty name, but a path that is only a separator comes back
    // whole.
    EXPECT_STREQ(baseName("a/b/"), "");
    EXPECT_STREQ(baseName("/"), "/");
    EXPECT_STREQ(baseName("plain"), "plain");
    EXPECT_STREQ(baseName(""), "");
}

TEST(ScanUtilities, CommandOptions)
{
    const char* args[] = {"prog", "-f", "name", "x", "-q", "/b"};
    char* argv[6];
    for (int i = 0; i < 6; ++i)
        argv[i] = const_cast<char*>(args[i]);
    // The parser keeps its place in this global between calls; 1 steps over the program name.
    optionIndex = 1;
    // The colon says that f takes an argument, so this call uses up both "-f" and "name".
    EXPECT_EQ(nextCommandOption(6, argv, "f:b"), 'f');
    EXPECT_STREQ(optionArgument, "name");
    EXPECT_EQ(nextCommandOption(6, argv, "f:b"), 0);  // "x" skipped
    EXPECT_EQ(nextCommandOption(6, argv, "f:b"), 0);  // "-q" unknown
    // A slash introduces an option just as a dash does.
    EXPECT_EQ(nextCommandOption(6, argv, "f:b"), 'b');
    EXPECT_EQ(nextCommandOption(6, argv, "f:b"), -1);
    optionIndex = 1;
}

TEST(ScanUtilities, EqualisedTableOfOneValue)
{
    // With 1024 entries for 16-bit values, each entry spans 64 values, so 4000 falls in entry 62.
    // Entries below it map to 0 and those above to 239.
    std::vector<uint16_t> values(50, 4000);
    uint8_t table[1024];
    ASSERT_TRUE(equaliseHistogram(values.data(), uint32_t(values.size()), table, 1024));
    EXPECT_EQ(table[4000 / 64 - 1], 0);
    EXPECT_EQ(table[4000 / 64 + 1], 239);
    EXPECT_EQ(table[1023], 239);
    const uint16_t single = 700;
    EXPECT_TRUE(equaliseHistogram(&single, 1, table, 1024));  // stays inside the bins
}

TEST(ScanUtilities, SmallHelpers)
{
    FloatVector v(3, 4, 0);
    // Returns the length from before the scaling: (3, 4, 0) has length 5, and x becomes 3 / 5.
    EXPECT_FLOAT_EQ(normaliseFloatInPlace(v), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_EQ(toLowerCopy("AbC.WZC"), "abc.wzc");
    EXPECT_EQ(roundHalfUp(2.5f), 3.0f);
    EXPECT_EQ(hostByteOrder(), 1);
    uint8_t header[pointGridHeaderSize];
    // Filled with a pattern first, so that a checked byte which newPointGridHeader leaves alone
    // does not pass as set.
    std::fill(std::begin(header), std::end(header), 0xAB);
    newPointGridHeader(header);
    EXPECT_EQ(headerByteOrderCode(header), 0);
    EXPECT_EQ(header[4], 3);
    double z;
    // Copied out because a byte array need not be aligned for a double.
    std::memcpy(&z, header + 128, 8);
    EXPECT_EQ(z, 1.0);
}

TEST(ParameterRecord, EntriesStayInsideTheBlock)
{
    // The key is stored low byte first: 0x39, 0x30 is 0x3039 = 12345. The value 7 follows at byte
    // 4, and the result 1 counts 16-byte units used.
    const uint8_t intEntry[16] = {0x39, 0x30, 4, 0, 7, 0, 0, 0};
    ParameterRecord r;
    EXPECT_EQ(r.parse(intEntry, 16, 8), 1);
    EXPECT_EQ(r.key, 12345);
    EXPECT_EQ(r.intValue, 7);
    uint8_t text[48] = {2, 0, 20, 1};
    std::memcpy(text + 16, "twenty characters ok", 20);
    // One unit for the entry's head and two for 20 characters, 20 / 16 + 2 = 3, which is the whole
    // 48-byte block.
    EXPECT_EQ(r.parse(text, 48, 8), 20 / 16 + 2);
    EXPECT_STREQ(r.stringValue, "twenty characters ok");
    ParameterRecord copy = r;
    EXPECT_STREQ(copy.stringValue, "twenty characters ok");
    // The copy must own its text; a shared pointer would tie it to the lifetime and later parses
    // of r.
    EXPECT_NE(copy.stringValue, r.stringValue);
    EXPECT_EQ(r.parse(text, 30, 8), -1);  // the string would reach past the block
    // The key 0xFFFF ends the list and gives 0, even with only 4 bytes left in the block.
    const uint8_t end[4] = {0xFF, 0xFF, 4, 0};
    EXPECT_EQ(r.parse(end, 4, 8), 0);
}

TEST(RawLineBuffer, SampleFields)
{
    const uint8_t odd[6] = {0, 0, 0, 0x03, 0x12, 0};
    const uint8_t even[6] = {0, 0, 0, 0x02, 0x12, 0};
    // An odd low byte makes the intensity the full 16-bit value 0x1203; an even one leaves just
    // the high byte, 0x12.
    EXPECT_EQ(sampleIntensity(RawSample{6, odd}), 0x1203);
    EXPECT_EQ(sampleIntensity(RawSample{6, even}), 0x12);
    EXPECT_EQ(round10(15), 2);
    EXPECT_EQ(round10(14), 1);
    // Size 8 with round10(R) = 0x20000 (bit 17): interval 2 whatever bit 16 holds.
    const int64_t r = 0x30000 * 10;
    // Stored low byte first: 0x30000 * 10 is 0x1E0000, so the bytes are 00, 00, 1E.
    const uint8_t eight[8] = {uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16), 0, 0, 0, 0, 0};
    EXPECT_EQ(sampleRangeInterval(RawSample{8, eight}), 2);
    const uint8_t step[7] = {0, 0, 0, 0, 0, 0x34, 0x12};
    // The two functions read the same two bytes in opposite orders, 0x3412 here and 0x1234 below.
    EXPECT_EQ(sampleElevationStep(RawSample{7, step}), 0x3412);
    EXPECT_EQ(sampleStepValue(RawSample{7, step}), 0x1234);
}

TEST(RawLineBuffer, ReadLineConsumesItsHeader)
{
    struct Case {
        int size;
        size_t header;
    };
    // The header's length depends on the sample size: 12 bytes for size 5 and 24 for size 7. With
    // two samples the streams hold 22 and 38 bytes.
    for (const Case& c : {Case{5, 12}, Case{7, 24}}) {
        std::string bytes(c.header + 2 * size_t(c.size), '\0');
        bytes[0] = 9;                                                  // w0
        bytes[c.header + size_t(c.size) + (c.size == 5 ? 0 : 5)] = 3;  // second sample: positive step
        std::istringstream in(bytes);
        RawLineBuffer line(2, c.size);
        ASSERT_TRUE(line.readLine(in));
        EXPECT_EQ(line.w0, 9);
        // The header bytes for this are zero, so 1 is not read from the stream; it matches the
        // index of the second sample, the first with a positive step.
        EXPECT_EQ(line.w1, 1);
        // The line must use up exactly its own bytes, or a following line would be read from the
        // wrong place.
        EXPECT_EQ(in.tellg(), std::streampos(bytes.size()));
    }
    RawLineBuffer flat(3, 5);
    EXPECT_EQ(flat.firstPositiveSample(), -1);
}

TEST(SensorModel, ZeroRangeIsTheOffsetOnTheMirror)
{
    SensorModel model;
    const Vector p = model.beamPoint(0, 0, 0, 0);
    // The beam along -x from (0.16, 0, 0.43) meets the mirror through the
    // centre at the centre itself for elevation 0.
    EXPECT_NEAR(p.x, 0.0, 1e-12);
    EXPECT_NEAR(p.z, 0.0, 1e-12);
    const Vector far = model.beamPoint(0, 0, 0, 10);
    // Measured from the zero-range point, since range counts from the mirror and not from the
    // scanner's origin.
    EXPECT_NEAR(vectorLength(far - p), 10.0, 1e-9);
}

TEST(WZSpline, CurveEndsOnTheLastControlPoint)
{
    const Vector points[4] = {Vector(0, 1, 0), Vector(1, 2, 0), Vector(2, 2, 0), Vector(3, 4, 0)};
    WZSpline spline;
    ASSERT_TRUE(spline.build(points, 4, 11));
    // Eleven curve points run from 0 to 10, and the last must equal the last control point
    // exactly, without rounding.
    EXPECT_EQ(spline.curvePoints[10].x, 3.0);
    EXPECT_EQ(spline.curvePoints[10].y, 4.0);
    EXPECT_EQ(spline.lookup(11), 0.0);
    EXPECT_FALSE(spline.build(nullptr, 0, 11));
}

namespace {

using BareImage = testsupport::EmptyImageOf<ImageCore>;

}  // namespace

TEST(ImageCore, DefaultsNamesAndWindows)
{
    BareImage image;
    EXPECT_EQ(image.intensityMax, 65535);
    EXPECT_EQ(image.rangeMax, 64535);
    EXPECT_FALSE(image.isScanImage());
    EXPECT_FALSE(image.isPointGrid());
    EXPECT_FALSE(image.setImageType(3));
    EXPECT_EQ(image.getImageType(), 0);
    int c0 = 1, r0 = 1, c1 = 1, r1 = 1;
    // The four start at 1, so a call that wrote nothing would give a sum of 4.
    image.getFirstPartialBox(c0, r0, c1, r1);
    EXPECT_EQ(c0 + r0 + c1 + r1, 0);

    struct Case {
        const char* path;
        const char* name;
    };
    // The name is the last folder and the file joined by a backslash. A file directly under the
    // drive gets "." as its folder, a path without separators gives an empty name, and forward
    // slashes work too.
    for (const Case& c : {Case{"C:\\scans\\site\\a.wzc", "site\\a.wzc"}, Case{"C:\\a.wzc", ".\\a.wzc"},
                          Case{"plain.wzc", ""}, Case{"/data/x/b.wzc", "x\\b.wzc"}}) {
        image.setNameAndPath(c.path);
        EXPECT_EQ(image.getName(), c.name) << c.path;
        EXPECT_EQ(image.getPath(), c.path);
    }
    ImageCore::setSwapDirectory(true, "D:\\swap\\");
    // Only the last extension is replaced: a.b.dat becomes a.b.tmp.
    image.setNameAndPath("C:\\x\\a.b.dat");
    EXPECT_EQ(image.getTempFileName(), "D:\\swap\\a.b.tmp");
    image.setNameAndPath("C:\\x\\noext");
    EXPECT_EQ(image.getTempFileName(), "D:\\swap\\noext.tmp");
    // The swap directory is static and so shared by all images; it is switched off again for the
    // tests that follow.
    ImageCore::setSwapDirectory(false, "");

    static char window[ImageCore::windowSize];
    // Made-up addresses that serve as distinct identities; no line exists behind them.
    const VxLine* first = reinterpret_cast<const VxLine*>(0x10);
    const VxLine* second = reinterpret_cast<const VxLine*>(0x20);
    const uint64_t base = 2 * 1024 * 1024;
    image.recordFileWindow(first, window, window, base, 100);
    // Offset 1000 plus windowSize - 1001 ends one byte short of the window's end, so the window is
    // shared and second becomes a holder of it.
    EXPECT_NE(image.findFileWindow(second, base + 1000, ImageCore::windowSize - 1001), nullptr);
    // One byte more ends exactly at windowSize and is refused.
    EXPECT_EQ(image.findFileWindow(reinterpret_cast<const VxLine*>(0x30), base + 1000, ImageCore::windowSize - 1000),
              nullptr);
    // Null while second still holds the window. The last holder's release hands the pointer back.
    EXPECT_EQ(image.releaseFileWindow(first), nullptr);
    EXPECT_EQ(image.releaseFileWindow(second), window);
}
