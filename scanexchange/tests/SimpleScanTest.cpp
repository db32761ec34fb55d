/*
 * Checks the grid file format and its readers and writer, mostly by building a file in memory,
 * patching or cutting its bytes and reading it back. A file is a header, by default 1024 bytes,
 * then 2 bytes of intensity and 12 of coordinates for each point, 4 for each colour map entry and,
 * with a byte scale, 4 of range for each point. Fixture points carry their storage element i in
 * their values (intensity 100 + i, x of i, range byte 7 x i), so a wrong offset or storage order
 * shows as a wrong number.
 */
#include "SimpleScan.h"
#include "SimpleScanXLCore.h"

#include "GridFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace gridfixture;

// The round trip loses detail twice. Storing divides by the scale, goes up at a half (2.5 gives 3,
// -2.5 gives -2) and keeps the low 8 bits; reading multiplies by the scale and drops the fraction.
// Only a value such as 12.0 at scale 0.5 survives: 24, then 12.0.
TEST(SimpleScanHeader, RangeValueQuantisation)
{
    struct Case {
        float value;
        float scale;
        uint8_t stored;
        float returned;
    };
    const Case cases[] = {
        {0.25f, 0.1f, 3, 0.0f},   // trunc(0.3) = 0
        {30.0f, 0.1f, 44, 4.0f},  // 300 mod 256; trunc(4.4) = 4
        {0.0f, 0.1f, 0, 0.0f},
        {12.0f, 0.5f, 24, 12.0f},
        {-0.25f, 0.1f, 254, 25.0f},  // ceil(-2.5) = -2, two's-complement byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stored, quantiseRangeValue(c.value, c.scale)) << c.value;
        EXPECT_FLOAT_EQ(c.returned, rangeValueFromByte(c.stored, c.scale)) << c.value;
    }
    // Values that do not fit any integer store 0 rather than overflowing.
    EXPECT_EQ(0, quantiseRangeValue(std::numeric_limits<float>::infinity(), 0.1f));
    // C++ leaves converting a NaN or an infinity to an integer undefined, so both must be caught
    // before the cast.
    EXPECT_EQ(0, quantiseRangeValue(std::nanf(""), 0.1f));
    // The way back keeps the same rule: 3 times an infinite scale has no whole value and yields 0.
    EXPECT_FLOAT_EQ(0.0f, rangeValueFromByte(3, std::numeric_limits<float>::infinity()));
}

// Version 0 and below accept only offset 1024, and a bad offset also discards the stored order:
// 2048 with order 1 gives 1024 and point-major. Version 1 keeps its offset. The byte scale and
// image size count only from version 2 on, and a later version such as 5 is read like 2.
TEST(SimpleScanHeader, VersionRulesForOffsets148On)
{
    struct Case {
        int32_t version;
        int32_t storedOffset;
        int32_t storedOrder;
        float storedScale;
        int32_t offset;
        bool lineMajor;
        float scale;
        int32_t imageColumns;
    };
    const Case cases[] = {
        {0, 1024, 1, 0.5f, 1024, true, 0.0f, 0},
        {0, 1024, 7, 0.5f, 1024, false, 0.0f, 0},  // bad order: point-major
        {0, 2048, 1, 0.5f, 1024, false, 0.0f, 0},  // bad offset: defaults
        {-3, 1024, 1, 0.5f, 1024, true, 0.0f, 0},
        {1, 2048, 1, 0.5f, 2048, true, 0.0f, 0},  // kept as stored
        {2, 1024, 0, 0.5f, 1024, false, 0.5f, 640},
        {5, 1024, 1, 0.25f, 1024, true, 0.25f, 640},
    };
    for (const Case& c : cases) {
        GridSpec spec;
        spec.version = 2;  // fill every field, then patch the version
        spec.dataOffset = c.storedOffset;
        spec.storageOrder = c.storedOrder;
        spec.byteScale = c.storedScale;
        spec.imageColumns = 640;
        Bytes bytes = buildGridFile(spec);
        // Only the version changes here, so the bytes from 156 on still hold a scale and 640
        // columns. Versions below 2 must report 0 for both although the data is there.
        putI32(bytes, 0, c.version);
        SimpleScanHeader h;
        ASSERT_TRUE(h.decode(bytes.data(), bytes.size())) << c.version;
        EXPECT_EQ(c.offset, h.dataOffset) << c.version;
        EXPECT_EQ(c.lineMajor, h.isLineMajor()) << c.version;
        EXPECT_FLOAT_EQ(c.scale, h.byteScale) << c.version;
        EXPECT_EQ(c.imageColumns, h.imageColumns) << c.version;
    }
}

// Carries the version 0 rule from the header through a whole-file read: a storage order other than
// 1 must reach the point lookup as point-major, not make the file unreadable.
TEST(SimpleScan, Version0OrderSevenReadsPointMajor)
{
    TempDir dir;
    GridSpec spec;
    spec.version = 0;
    spec.storageOrder = 7;
    Bytes bytes = buildGridFile(spec);
    writeBytes(dir.file("v0.xyz"), bytes);

    SimpleScan scan;
    ASSERT_TRUE(scan.readFile(dir.file("v0.xyz"), false));
    EXPECT_FALSE(scan.isLineMajor());
    EXPECT_EQ(1024, scan.header().dataOffset);
    // Point-major: (line 1, point 2) is element 2 x 2 + 1 = 5.
    float xyz[3];
    int16_t intensity = 0;
    ASSERT_TRUE(scan.readPoint(1, 2, xyz, &intensity, nullptr));
    EXPECT_EQ(105, intensity);
    EXPECT_FLOAT_EQ(5.0f, xyz[0]);
    EXPECT_FLOAT_EQ(25.0f, xyz[2]);
}

// A file must be at least one byte longer than its last header field. For version 2 that means 168
// bytes are refused and 169 are enough for a header-only read. The whole read fails at both
// lengths because no planes follow.
TEST(SimpleScan, HeaderEndingExactlyAtItsFieldsIsRefused)
{
    TempDir dir;
    struct Case {
        int32_t version;
        std::size_t fieldsEnd;
    };
    for (const Case& c : {Case{0, 156}, Case{1, 156}, Case{2, 168}}) {
        GridSpec spec;
        spec.version = c.version;
        Bytes bytes = buildGridFile(spec);
        const std::string path = dir.file("short.xyz");

        bytes.resize(c.fieldsEnd);
        writeBytes(path, bytes);
        SimpleScan a;
        EXPECT_FALSE(a.readFile(path, true)) << c.version;
        EXPECT_FALSE(a.readFile(path, false)) << c.version;

        // One byte past the fields is the smallest file whose header is accepted, which pins the
        // comparison as strict.
        bytes.resize(c.fieldsEnd + 1);
        writeBytes(path, bytes);
        SimpleScan b;
        EXPECT_TRUE(b.readFile(path, true)) << c.version;
        EXPECT_FALSE(b.readFile(path, false)) << c.version;
    }
}

// A header-only read gives the sizes but no planes, even when the file holds them. Callers must
// ask planesValid before using a plane pointer, which is null here.
TEST(SimpleScan, HeaderOnlyReadOfCompleteFileLeavesPlanesAlone)
{
    TempDir dir;
    writeBytes(dir.file("g.xyz"), buildGridFile(GridSpec{}));
    SimpleScan scan;
    ASSERT_TRUE(scan.readFile(dir.file("g.xyz"), true));
    EXPECT_EQ(2, scan.lineCount());
    EXPECT_EQ(3, scan.pointsPerLine());
    EXPECT_FALSE(scan.planesValid());
    EXPECT_EQ(nullptr, scan.intensities());
}

TEST(SimpleScan, RefusesBadSizesAndColourMaps)
{
    TempDir dir;
    struct Case {
        const char* name;
        int32_t lines;
        int32_t points;
        uint32_t colourEntries;
        bool ok;
    };
    const Case cases[] = {
        {"zero lines", 0, 3, 0, false},
        {"zero points", 2, 0, 0, false},
        {"negative lines", -2, 3, 0, false},
        {"65536 colours", 1, 2, 65536, true},
        {"65537 colours", 1, 2, 65537, false},
    };
    for (const Case& c : cases) {
        GridSpec spec;
        // The builder gets sizes of at least 1 so that it can lay out planes; the sizes under test
        // are then patched over offsets 4 and 8. A refusal therefore comes from the header values,
        // not from a file that could not be built.
        spec.lines = c.lines > 0 ? c.lines : 1;
        spec.points = c.points > 0 ? c.points : 1;
        spec.colourEntries = c.colourEntries;
        Bytes bytes = buildGridFile(spec);
        putI32(bytes, 4, c.lines);
        putI32(bytes, 8, c.points);
        writeBytes(dir.file("c.xyz"), bytes);
        SimpleScan scan;
        EXPECT_EQ(c.ok, scan.readFile(dir.file("c.xyz"), false)) << c.name;
    }
    // The largest map allowed must also be kept whole. Entry i holds 0xC0000000 + i, so the last
    // one, 65535, shows that nothing was cut off.
    GridSpec spec;
    spec.lines = 1;
    spec.points = 2;
    spec.colourEntries = 65536;
    writeBytes(dir.file("map.xyz"), buildGridFile(spec));
    SimpleScan scan;
    ASSERT_TRUE(scan.readFile(dir.file("map.xyz"), false));
    EXPECT_EQ(0xC0000000u + 65535u, scan.colourMapEntry(65535));
}

// Sizes must be weighed against the file length before memory is reserved. The 3 x 1000 case is
// harmless as a number, but asks for 3000 points from a file that holds 6.
TEST(SimpleScan, CorruptSizesFailWithoutAllocatingTheAnnouncedPlanes)
{
    TempDir dir;
    struct Case {
        int32_t lines;
        int32_t points;
    };
    // 2^31-1 x 2^31-1 is beyond 32-bit counts; 65536 x 65535 fits but the
    // file is far too short for 60 GB of planes.
    for (const Case& c : {Case{2147483647, 2147483647}, Case{65536, 65535}, Case{3, 1000}}) {
        Bytes bytes = buildGridFile(GridSpec{});
        putI32(bytes, 4, c.lines);
        putI32(bytes, 8, c.points);
        writeBytes(dir.file("big.xyz"), bytes);
        SimpleScan scan;
        EXPECT_FALSE(scan.readFile(dir.file("big.xyz"), false)) << c.lines << "x" << c.points;
        SimpleScanXLCore core;
        EXPECT_FALSE(core.openXyzFile(dir.file("big.xyz"), false, false));
    }
}

// The colour map and byte scale make every section present, so the cut passes through header,
// intensities, coordinates, map and ranges: 1024 + 84 + 8 + 24 = 1140 bytes. A whole read must
// refuse each shorter length, while the two line readers may accept the header and then have to
// fail on a line.
TEST(SimpleScan, EveryTruncationOfAValidFileIsRefused)
{
    TempDir dir;
    GridSpec spec;
    spec.colourEntries = 2;
    spec.byteScale = 0.1f;
    const Bytes full = buildGridFile(spec);
    const std::string path = dir.file("t.xyz");
    for (std::size_t length = 0; length < full.size(); ++length) {
        writeBytes(path, Bytes(full.begin(), full.begin() + std::ptrdiff_t(length)));
        SimpleScanXLCore core;
        EXPECT_FALSE(core.openXyzFile(path, false, false)) << length;
        // Line reading of a truncated file fails by result, never reads
        // beyond what is there.
        if (core.openXyzFile(path, true, false)) {
            std::vector<float> xyz(3 * 3);
            std::vector<int16_t> in(3);
            std::vector<float> range(3);
            bool all = true;
            for (uint32_t l = 0; l < 2; ++l)
                all = core.readScanLine(l, xyz.data(), in.data(), range.data()) && all;
            EXPECT_FALSE(all) << length;
        }
        // The third way in: the object holds only the header and the caller supplies the stream.
        // Even at 1139 bytes, where just the last range byte is gone, one of the two blocks must
        // fail.
        SimpleScan streamed;
        if (streamed.readFile(path, true)) {
            std::ifstream stream(path, std::ios::binary);
            float xyz[9];
            int16_t in[3];
            float range[3];
            const bool all = streamed.readXyzBlock(0, stream, xyz, in, range) &&
                             streamed.readXyzBlock(1, stream, xyz, in, range);
            EXPECT_FALSE(all) << length;
        }
    }
    // The uncut file has to open, otherwise the refusals above would prove nothing about length.
    writeBytes(path, full);
    SimpleScanXLCore core;
    EXPECT_TRUE(core.openXyzFile(path, false, false));
}

TEST(SimpleScan, MissingFileIsRefused)
{
    TempDir dir;
    SimpleScan scan;
    EXPECT_FALSE(scan.readFile(dir.file("none.xyz"), false));
    SimpleScanXLCore core;
    EXPECT_FALSE(core.openXyzFile(dir.file("none.xyz"), true, true));
}

// Checks the written bytes at fixed offsets before reading them back, because a writer and reader
// that shared the same wrong order would still agree with each other. In point-major order,
// element = point x lines + line.
TEST(SimpleScan, WholeFileWriterPointMajorLayout)
{
    TempDir dir;
    SimpleScan scan(3, 4, false);
    ASSERT_TRUE(scan.planesValid());
    for (int32_t l = 0; l < 3; ++l)
        for (int32_t p = 0; p < 4; ++p)
            scan.putPoint(l, p, l + 0.5, p + 0.25, 1.0, int16_t(10 * l + p));
    scan.setNonZeroPoints(12);
    ASSERT_TRUE(scan.writeFile(dir.file("pm.xyz")));

    const Bytes b = readBytes(dir.file("pm.xyz"));
    ASSERT_EQ(1024u + 14u * 12u, b.size());
    EXPECT_EQ(2, getI32(b, 0));
    EXPECT_EQ(0, getI32(b, 152));
    EXPECT_EQ(12u, getU32(b, 144));
    EXPECT_EQ(1024, getI32(b, 148));
    EXPECT_EQ(12, getI16(b, 1024 + 2 * (2 * 3 + 1)));  // line 1, point 2
    // The image size at 160 was not set and the rest of the header is padding, so all of it must
    // be zero rather than leftover memory.
    for (std::size_t i = 160; i < 1024; ++i)
        ASSERT_EQ(0, b[i]) << i;
    // Cartesian element of (line 2, point 3): index 3 x 3 + 2 = 11.
    EXPECT_FLOAT_EQ(2.5f, getF32(b, 1024 + 2 * 12 + 12 * 11));

    SimpleScan back;
    ASSERT_TRUE(back.readFile(dir.file("pm.xyz"), false));
    for (int32_t l = 0; l < 3; ++l)
        for (int32_t p = 0; p < 4; ++p) {
            float xyz[3];
            int16_t in = -1;
            ASSERT_TRUE(back.readPoint(l, p, xyz, &in, nullptr));
            EXPECT_EQ(10 * l + p, in);
            EXPECT_FLOAT_EQ(float(l + 0.5), xyz[0]);
            EXPECT_FLOAT_EQ(float(p + 0.25), xyz[1]);
        }
}

// With a byte scale set, the file gains a range plane of 4 bytes a point, with the quantised value
// in the first byte. The grid is line-major, so loop index i is also the storage element.
TEST(SimpleScan, WholeFileWriterRangePlane)
{
    TempDir dir;
    SimpleScan scan(2, 2, true);
    scan.setByteScale(0.1f);
    ASSERT_TRUE(scan.planesValid());
    const float values[4] = {0.25f, 30.0f, 1.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        scan.putPoint(i / 2, i % 2, 1.0, 2.0, 3.0, 5, values[i]);
    ASSERT_TRUE(scan.writeFile(dir.file("r.xyz")));
    const Bytes b = readBytes(dir.file("r.xyz"));
    // Four points take 4 x 14 = 56 bytes of intensity and coordinates, then 4 x 4 = 16 of ranges.
    ASSERT_EQ(1024u + 56u + 16u, b.size());
    const unsigned char expected[4] = {3, 44, 10, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i], b[1024 + 56 + 4 * i]) << i;
        EXPECT_EQ(0, b[1024 + 56 + 4 * i + 1]);
    }

    SimpleScan back;
    ASSERT_TRUE(back.readFile(dir.file("r.xyz"), false));
    float range = -1;
    float xyz[3];
    // Outputs that are not wanted may be null. The 30.0 put at (0, 1) comes back as 4.0, since 300
    // wrapped to 44 when stored.
    ASSERT_TRUE(back.readPoint(0, 1, xyz, nullptr, &range));
    EXPECT_FLOAT_EQ(4.0f, range);
    ASSERT_EQ(3, back.rangePlane()[0]);
}

// Writing fails by result in two ways: the path cannot be created, or the grid was given no size
// and has no planes to write.
TEST(SimpleScan, WriteToUncreatableFileWritesNothing)
{
    SimpleScan scan(1, 1, true);
    EXPECT_FALSE(scan.writeFile("/nonexistent-dir/x.xyz"));
    SimpleScan empty;
    TempDir dir;
    EXPECT_FALSE(empty.writeFile(dir.file("e.xyz")));
}

// The map lies between the coordinates and the ranges, so two entries move the range plane from
// 1108 to 1116. The whole, line and stream readers are each held to that shift.
TEST(SimpleScan, ColourMapShiftsTheRangePlaneForEveryReader)
{
    TempDir dir;
    for (uint32_t entries : {0u, 2u}) {
        GridSpec spec;
        spec.colourEntries = entries;
        spec.byteScale = 1.0f;
        const Bytes bytes = buildGridFile(spec);
        const std::size_t rangeStart = 1024 + 14 * 6 + 4 * entries;
        ASSERT_EQ(rangeStart + 4 * 6, bytes.size());
        writeBytes(dir.file("cm.xyz"), bytes);

        SimpleScan whole;
        ASSERT_TRUE(whole.readFile(dir.file("cm.xyz"), false));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(7 * i, whole.rangePlane()[i]);
        // Asking for an entry when there is no map answers 0 instead of reading past the end.
        EXPECT_EQ(entries ? 0xC0000001u : 0u, whole.colourMapEntry(1));

        SimpleScanXLCore lines;
        ASSERT_TRUE(lines.openXyzFile(dir.file("cm.xyz"), true, false));
        float xyz[9];
        int16_t in[3];
        float range[3];
        ASSERT_TRUE(lines.readScanLine(1, xyz, in, range));
        EXPECT_FLOAT_EQ(21.0f, range[0]);
        EXPECT_FLOAT_EQ(35.0f, range[2]);

        std::ifstream stream(dir.file("cm.xyz"), std::ios::binary);
        SimpleScan streamed;
        ASSERT_TRUE(streamed.readFile(dir.file("cm.xyz"), true));
        ASSERT_TRUE(streamed.readXyzBlock(1, stream, xyz, in, range));
        EXPECT_FLOAT_EQ(28.0f, range[1]);
        EXPECT_EQ(104, in[1]);
    }
}

// A put outside the grid has no effect, and a read there fails by result. The zero intensities
// also show that a new grid starts cleared.
TEST(SimpleScan, PutPointOutsideTheGridIsIgnored)
{
    SimpleScan scan(2, 2, true);
    scan.putPoint(2, 0, 1, 1, 1, 9);
    scan.putPoint(0, -1, 1, 1, 1, 9);
    float xyz[3];
    int16_t in = 0;
    EXPECT_FALSE(scan.readPoint(2, 0, xyz, &in, nullptr));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, scan.intensities()[i]);
    // A refused size leaves the earlier grid in place instead of emptying it.
    EXPECT_FALSE(scan.setSize(0, 5));
    EXPECT_EQ(2, scan.lineCount());
}
