/*
 * Checks the steps that turn a scan into registration data: planes fitted to neighbourhoods,
 * neighbourhood widths by range, the overlap mask, thinning to one pixel per cell, and the .wzr
 * file. Thinning creates the mask with id 5, which prepareRegistrationData needs, so a scan is
 * made or loaded, then thinned, then prepared. The file tests read the bytes back: 140 bytes of
 * header, ending in the node count, then 42 bytes a node. Raw scans with a constant range of 5 m
 * make the right answers easy to compute.
 */
#include "ProcessorWindowFixture.h"

#include "scanprocessor/RegistrationPreparation.h"
#include "scanprocessor/ScanSampling.h"

#include "core/PrincipalAxes.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/ImageMask.h"
#include "scan/tests/ScanImageFixtures.h"
#include "scan/tests/WzsFixtures.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <set>

namespace {

// Points of the plane z = 5 on a 0.01 grid around the point seen at
// `degrees` from the plane's normal.
std::vector<Vector> planePatch(double degrees, int count, Vector& candidate)
{
    // The ray to a point at x0 on the plane z = 5 leaves the normal by the given angle: 75 degrees
    // puts it at x = 18.66, 85 degrees at 57.15.
    const double x0 = 5 * std::tan(degrees * M_PI / 180);
    candidate = Vector(x0, 0, 5);
    std::vector<Vector> points;
    // Rows of four points: i % 4 steps along x and i / 4, an integer division, along y. Twelve
    // points make three full rows.
    for (int i = 0; int(points.size()) < count; ++i)
        points.emplace_back(x0 + 0.01 * (i % 4), 0.01 * (i / 4), 5);
    return points;
}

// A raw scan of `lines` lines of `samples` samples 5 m out; each line turns
// `azimuthStep` azimuth counts on, a sample is `rowStep` elevation counts of
// `countsPerTurn`.
bool writeRawScan(const std::string& path, int samples, int lines, int azimuthStep, int rowStep, int countsPerTurn)
{
    WzsBuilder b;
    for (auto [key, value] : std::vector<std::pair<int16_t, int32_t>>{{1, 14},
                                                                      {2, samples},
                                                                      {3, 5},
                                                                      {4, lines},
                                                                      {7, 12},
                                                                      {8, 0},
                                                                      {21, samples},
                                                                      {65, rowStep},
                                                                      {73, countsPerTurn}})
        b.addInt(key, value);
    // Degrees per elevation count, for example 360 / 400 = 0.9.
    b.addDouble(44, 360.0 / countsPerTurn);
    for (int n = 0; n < lines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < samples; ++j) {
            // A record is five bytes: a flag, set only for sample 5, then range and intensity with
            // the low byte first. 5000 is 0x1388 and goes in as 0x88, 0x13. Intensity reaches 799
            // for 400 samples, so it needs its high byte.
            const int range = 5000, intensity = 2 * j + 1;
            for (int v : {j == 5 ? 1 : 0, range & 0xFF, range >> 8, intensity & 0xFF, intensity >> 8})
                records.push_back(uint8_t(v));
        }
        b.addDirectLine(n, 0, azimuthStep * n, records);
    }
    return b.write(path);
}

}  // namespace

TEST(RegistrationPlanes, TwelvePointsAndLessThanEightyDegrees)
{
    PrincipalAxes axes(0, nullptr, true);
    struct Case {
        double degrees;
        int points;
        bool plane;
    };
    // The first two cases differ only in the number of points and the first and third only in the
    // angle, so each limit is tested alone.
    for (const Case& c : {Case{75, 12, true}, Case{75, 11, false}, Case{85, 12, false}, Case{10, 40, true}}) {
        Vector candidate;
        std::vector<Vector> points = planePatch(c.degrees, c.points, candidate);
        float plane[3] = {0, 0, 0};
        EXPECT_EQ(neighbourhoodPlane(axes, points, candidate, plane), c.plane) << c.degrees << " " << c.points;
        // The plane is given as a vector from the scanner to its nearest point, so z = 5 comes out
        // as (0, 0, 5) wherever on the plane the patch lies. After a refusal its contents are not
        // looked at.
        if (c.plane) {
            EXPECT_NEAR(plane[0], 0, 1e-4);
            EXPECT_NEAR(plane[1], 0, 1e-4);
            EXPECT_NEAR(plane[2], 5, 1e-4);  // away from the scanner, of length 5
        }
    }
}

TEST(RegistrationTables, NeighbourhoodWidthsByRange)
{
    WZCImage scan;
    makeScan(scan, 12, 10);
    scan.oneSidedScan = 1;
    scan.azimuthCountsPerRevolution = 360000;
    // The two records replace the scan's own lines, so the line spacing is known: 36 counts of
    // 360000 are 0.036 degrees, about 0.000628 radians.
    scan.encoderList().clear();
    scan.encoderList().push_back(EncoderRecord{10, 0, 0, 0, 0, 0});
    scan.encoderList().push_back(EncoderRecord{10, 1, 0, 36, 0, 0});
    ASSERT_NEAR(scan.lineAzimuth(1) - scan.lineAzimuth(0), 0.036, 1e-6);
    const std::vector<int32_t> table = registrationRangeTable(scan, 0.04);
    ASSERT_EQ(table.size(), 200u);
    // Index 0 must not lead to a division by a zero range. Beyond it the width shrinks as the
    // lines spread apart with range. A plain fall with the index from 254 would reach about 1.3 at
    // 199, yet 2 is expected there.
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 254);
    EXPECT_EQ(table[199], 2);
}

TEST(OverlapMask, ShortMaskKeepsEveryPixelAndCellsKeepTheirFirstSample)
{
    processorTestApplication();
    ImageMask shortMask("m", 0, 40, 4, true, true);
    // Cleared first, so that the ones found below must have been set by buildOverlapMask.
    shortMask.setAll(0);
    buildOverlapMask(shortMask, 40, 4, false);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 40; ++c)
            EXPECT_EQ(shortMask.testPixel(r, c), 1);

    ImageMask mask("m", 0, 40, 20, true, true);
    buildOverlapMask(mask, 40, 4, false);
    // Rows 0 to 3 are examined; below them the mask stays set.
    for (int c = 0; c < 40; ++c)
        EXPECT_EQ(mask.testPixel(10, c), 1);
    // Counts what is left of the first 24 columns of the examined rows, 96 pixels. Some must stay
    // and some must go, since a sample in a cell already taken is dropped.
    int kept = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 24; ++c)
            kept += mask.testPixel(r, c);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 4 * 24);
    EXPECT_EQ(mask.testPixel(0, 0), 1);  // the first sample of its cell

    // The scale is a global read by the cell functions, so it is set before the call. At 1.0 a
    // cell number is the angle in radians without its fraction. Starting from -1 would show an
    // output that was not written.
    directionCellScale = 1.0;
    int32_t cellY = -1, cellX = -1;
    const double up[3] = {0, 0, 2};
    directionCellAngles(up, cellY, cellX);
    EXPECT_EQ(cellX, 1);  // acos(0) = 1.57 truncated
    EXPECT_EQ(cellY, 1);
}

TEST(RegistrationData, RefusalsAndTheNodeCountOfTheFile)
{
    processorTestApplication();
    QTemporaryDir dir;
    const std::string base = suitePath(dir.path().toStdString() + "/scan");
    WZCImage scan;
    makeScan(scan, 60, 40);
    RegistrationBuffers buffers;
    EXPECT_FALSE(prepareRegistrationData(buffers, base, scan, 1, 0.04).built);
    EXPECT_FALSE(prepareRegistrationData(buffers, base, scan, 10, 0.04).built);  // no sample mask yet
    // A refusal must not leave a file behind.
    EXPECT_FALSE(fileExists(base + ".wzr"));

    // Makes the mask with id 5 that the refused call above lacked. The box of 40 m each way holds
    // the whole scan, and cells are 4 cm wide.
    scan.thinForRegistration(FloatVector(-40, -40, -40), FloatVector(40, 40, 40), 0.04f);
    ASSERT_NE(scan.findMask(5), nullptr);
    const RegistrationPreparationResult result = prepareRegistrationData(buffers, base, scan, 10, 0.04);
    EXPECT_TRUE(result.built);
    EXPECT_TRUE(result.written);
    // The work buffers are handed back empty after the file is written.
    EXPECT_TRUE(buffers.empty());
    std::ifstream in(nativePath(base + ".wzr"), std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size ties the file to the reported count: 10 nodes, for example, would take 140 + 420 =
    // 560 bytes.
    ASSERT_EQ(bytes.size(), 140u + 42u * uint32_t(result.planeCount));
    EXPECT_EQ(bytes.substr(0, 3), "WZR");
    int32_t count = -1;
    std::memcpy(&count, bytes.data() + 136, 4);
    EXPECT_EQ(count, result.planeCount);
    // Every node written carries a plane.
    for (int i = 0; i < count; ++i) {
        float plane[3];
        // The plane is three floats at byte 26 of a node. Nodes of 42 bytes leave the floats
        // unaligned, so they are copied out instead of read through a cast pointer.
        std::memcpy(plane, bytes.data() + 140 + 42 * i + 26, 12);
        EXPECT_GT(std::fabs(plane[0]) + std::fabs(plane[1]) + std::fabs(plane[2]), 0.0f) << i;
    }
    // The sample mask stays, switched off.
    EXPECT_FALSE(scan.findMask(5)->isActive());
}

TEST(RegistrationData, EveryNodeOfARawScanCarriesAPlane)
{
    processorTestApplication();
    QTemporaryDir dir;
    // 60 lines of 400 samples, all 5 m out. The scanner's geometry takes
    // 20000 elevation and 36000 azimuth counts a turn whatever the header
    // says, so these samples cover a patch of some 6 by 54 cm, not a sphere.
    const std::string path = dir.path().toStdString() + "/raw.wzs";
    ASSERT_TRUE(writeRawScan(path, 400, 60, 10, 1, 400));
    WZCImage scan;
    ASSERT_EQ(scan.loadFile(suitePath(path), 0, 24.0f), ScanRead);
    scan.thinForRegistration(FloatVector(-40, -40, -40), FloatVector(40, 40, 40), 0.04f);
    // Every pixel a sample, so that neighbourhoods are full.
    scan.findMask(5)->setAll(1);
    RegistrationBuffers buffers;
    const std::string base = suitePath(dir.path().toStdString() + "/raw");
    const RegistrationPreparationResult result = prepareRegistrationData(buffers, base, scan, 10, 0.04);
    ASSERT_TRUE(result.written);
    // Keeps the loop below from passing on an almost empty file.
    EXPECT_GT(result.planeCount, 100);
    std::ifstream in(nativePath(base + ".wzr"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 140u + 42u * uint32_t(result.planeCount));
    for (int i = 0; i < result.planeCount; ++i) {
        float point[3], plane[3];
        std::memcpy(point, bytes.data() + 140 + 42 * i + 14, 12);
        std::memcpy(plane, bytes.data() + 140 + 42 * i + 26, 12);
        // The length of the vector is the plane's distance from the scanner. A plane through a
        // point 5 m out whose normal leans by t from the ray lies at 5 cos t, so the lower bound
        // of 4.5 allows a lean of about 26 degrees.
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        ASSERT_GT(length, 4.5f) << i;  // the sphere's tangent planes lie about 5 m out
        ASSERT_LT(length, 5.1f) << i;
    }
}

TEST(RegistrationThinning, OnePixelPerOccupiedCellOfAPatchAndOfAWideScan)
{
    processorTestApplication();
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int samples, lines, azimuthStep, rowStep, countsPerTurn;
        // Bounds on the pixels kept. Equal bounds ask for an exact number, and INT64_MAX leaves
        // the upper end open.
        int64_t fewestKept, mostKept;
    };
    // The patch: 400 elevation counts a turn in the header, read as 400 of
    // the scanner's 20000; some 20000 valid samples in 20 cells of 4 cm. The
    // wide scan: 50 counts a sample, nearly a half turn in elevation.
    for (const Case& c : {Case{"patch", 400, 60, 10, 1, 400, 20, 20}, Case{"wide", 400, 60, 300, 50, 20000, 5000, INT64_MAX}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path().toStdString() + "/" + c.name + ".wzs";
        ASSERT_TRUE(writeRawScan(path, c.samples, c.lines, c.azimuthStep, c.rowStep, c.countsPerTurn));
        WZCImage scan;
        ASSERT_EQ(scan.loadFile(suitePath(path), 0, 24.0f), ScanRead);
        const int W = scan.getSizeX(), H = scan.getSizeY();
        // Column by column, the first valid pixel of each cell of the grid
        // stays, and so does every valid pixel outside it.
        const float cell = 0.04f, low = -40.0f - cell;
        // The grid spans 80 m plus one cell at either end, and the division and multiplication by
        // 2 bring an odd count down to the even number below it.
        const int64_t count = int64_t(std::ceil(80.08f / cell) + 1) / 2 * 2;
        std::vector<uint8_t> expected(size_t(W) * size_t(H), 0);
        std::set<int64_t> cells;
        int64_t valid = 0;
        // The order decides which pixel is the first of its cell, so columns have to be the outer
        // loop here.
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < H; ++y) {
                if (!scan.isValid(y, x))
                    continue;
                ++valid;
                float P[3] = {0, 0, 0};
                // Takes the column first, whereas isValid and testPixel take the row first.
                scan.getPointAt(float(x), float(y), P);
                const int64_t ix = int64_t((P[0] - low) / cell), iy = int64_t((P[1] - low) / cell),
                              iz = int64_t((P[2] - low) / cell);
                // For P = 0 the index is 40.04 / 0.04, about 1001. The conversion truncates
                // towards zero, so a point slightly below the grid also gets index 0; asking for
                // more than 0 excludes it along with the outermost cell.
                const bool inside = ix > 0 && ix < count && iy > 0 && iy < count && iz > 0 && iz < count;
                // The second member is true only when the cell was not in the set yet. Points
                // outside never reach the insert and are always expected to stay. The combined key
                // can pass 8 billion, hence 64 bits.
                if (!inside || cells.insert((iz * count + iy) * count + ix).second)
                    expected[size_t(y) * size_t(W) + size_t(x)] = 1;
            }
        scan.thinForRegistration(FloatVector(-40, -40, -40), FloatVector(40, 40, 40), cell);
        const ImageMask* thin = scan.findMask(5);
        ASSERT_NE(thin, nullptr);
        // Mismatches are counted and compared once, which avoids a separate failure for each
        // pixel.
        int64_t kept = 0, wrong = 0;
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < H; ++y) {
                kept += thin->testPixel(y, x);
                wrong += thin->testPixel(y, x) != expected[size_t(y) * size_t(W) + size_t(x)];
            }
        // Of 24000 samples a good part must be valid, or the comparison would prove little.
        EXPECT_GT(valid, 10000);
        EXPECT_EQ(wrong, 0);
        // Equal only if no kept pixel lies outside the grid, which fits points 5 m from the
        // scanner in a box of 40 m.
        EXPECT_EQ(kept, int64_t(cells.size()));
        EXPECT_GE(kept, c.fewestKept);
        EXPECT_LE(kept, c.mostKept);
    }
}
