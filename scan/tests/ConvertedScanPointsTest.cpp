// The points the scan library takes from a scan's pixels, over both kinds of
// scan: one converted from a point grid, whose pixels keep the angles of
// their own points, and an angular scan, whose pixels follow its line
// encoders and must give the same points as they always did.

#include "ScanImageFixtures.h"
#include "scan/images/CartImage.h"
#include "scan/images/WZCImage.h"
#include "scan/scanner/ScannerAlder.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/volumes/PointThinning.h"
#include "scan/volumes/VolumeSections.h"

#include "scanexchange/SimpleScanXLCore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The converted scan's picture: one degree per pixel. The grid's points
// fill columns 100-139 and rows 70-99 of it, one point to a pixel.
constexpr int kWidth = 360;
constexpr int kHeight = 180;
constexpr int kLines = 40;
constexpr int kPointsPerLine = 30;
constexpr int kFirstColumn = 100;
constexpr int kFirstRow = 70;

const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Point i of grid line l: its angles lie off the pixel centres by uneven
// fractions, as a measured grid's do, and its range grows across the grid.
Vector gridPoint(int l, int i)
{
    const double degree = M_PI / 180.0;
    const double azimuth = (kFirstColumn + l + 0.2 + 0.06 * ((l * 7 + i * 3) % 10)) * degree;
    const double zenith = (kFirstRow + i + 0.2 + 0.06 * ((l * 3 + i * 7) % 10)) * degree;
    const double d = 5.0 + 0.02 * l + 0.01 * i;
    return Vector(d * std::sin(zenith) * std::sin(azimuth), d * std::sin(zenith) * std::cos(azimuth),
                  d * std::cos(zenith));
}

double distance(const Vector& a, const Vector& b)
{
    return vectorLength(a - b);
}

// A scan of one kind with the point each of its pixels holds: the grid's
// own point for the converted scan, the line-encoder placement for the
// angular one.
struct KindScan {
    explicit KindScan(bool convertedFromGrid) : converted(convertedFromGrid) {}

    void build()
    {
        if (converted)
            buildConverted();
        else
            buildAngular();
    }

    void buildConverted()
    {
        ASSERT_TRUE(dir.isValid());
        const std::string grid = dir.path().toStdString() + "/grid.xyz";
        SimpleScanXLCore xl;
        ASSERT_TRUE(xl.setSize(kLines, kPointsPerLine));
        ASSERT_TRUE(xl.setImageSize(kWidth, kHeight));
        xl.beginBlocks(16, grid);
        for (int l = 0; l < kLines; ++l)
            for (int i = 0; i < kPointsPerLine; ++i) {
                const Vector p = gridPoint(l, i);
                ASSERT_TRUE(xl.putPoint(l, i, p.x, p.y, p.z, int16_t(1000 + 10 * i)));
            }
        ASSERT_TRUE(xl.closeXyzFile());
        ScannerAlderXL converter;
        testing::internal::CaptureStdout();
        const bool done = converter.convertSimpleScan(grid);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(done);
        const std::string wzc = dir.path().toStdString() + "/grid.wzc";
        ASSERT_EQ(converter.saveWzcFile(wzc, false, false), ScanWritten);
        ASSERT_EQ(scan.loadFile(wzc, false, 0), ScanRead);
        ASSERT_EQ(scan.getScannerType(), -1);
        for (int l = 0; l < kLines; ++l)
            for (int i = 0; i < kPointsPerLine; ++i) {
                ASSERT_TRUE(scan.isValid(kFirstRow + i, kFirstColumn + l));
                pixels.push_back({kFirstColumn + l, kFirstRow + i, gridPoint(l, i)});
            }
        tolerance = 1e-3;
    }

    void buildAngular()
    {
        makeScan(scan, 40, 30);
        for (int c = 0; c < 40; ++c)
            for (int r = 0; r < 30; ++r) {
                float p[3] = {0, 0, 0};
                ASSERT_TRUE(scan.computePoint(c, r, p));
                pixels.push_back({c, r, Vector(p[0], p[1], p[2])});
            }
        tolerance = 0.0;
    }

    // Exactly the same for the angular scan; within the converted scan's
    // coding of a point (a fifth of a millimetre of range, 1/255 of a pixel).
    void expectNear(const Vector& got, const Vector& expected, const std::string& what) const
    {
        if (tolerance == 0.0) {
            EXPECT_EQ(float(got.x), float(expected.x)) << what;
            EXPECT_EQ(float(got.y), float(expected.y)) << what;
            EXPECT_EQ(float(got.z), float(expected.z)) << what;
        } else {
            EXPECT_LE(distance(got, expected), tolerance)
                << what << ": (" << got.x << ", " << got.y << ", " << got.z << ") against (" << expected.x << ", "
                << expected.y << ", " << expected.z << ")";
        }
    }

    struct Pixel {
        int column;
        int row;
        Vector point;
    };

    const char* name() const { return converted ? "converted from a point grid" : "angular"; }

    bool converted;
    QTemporaryDir dir;
    WZCImage scan;
    std::vector<Pixel> pixels;
    double tolerance = 0.0;
};

// The cases of every test: each kind of scan.
const bool kinds[] = {true, false};

std::string at(const KindScan& k, const KindScan::Pixel& p)
{
    return std::string(k.name()) + " pixel " + std::to_string(p.column) + "," + std::to_string(p.row);
}

}  // namespace

TEST(ConvertedScanPoints, EachPixelGivesThePointItsScanPlacesThere)
{
    for (const bool converted : kinds) {
        KindScan k(converted);
        ASSERT_NO_FATAL_FAILURE(k.build());
        SCOPED_TRACE(k.name());
        for (const KindScan::Pixel& p : k.pixels) {
            float q[3] = {0, 0, 0};
            ASSERT_TRUE(k.scan.pixelPoint(p.column, p.row, q));
            k.expectNear(Vector(q[0], q[1], q[2]), p.point, at(k, p) + " pixelPoint");
            Vector v;
            ASSERT_TRUE(k.scan.getPointD(p.column, p.row, v));
            k.expectNear(v, p.point, at(k, p) + " getPointD");
            Vector w;
            ASSERT_TRUE(k.scan.WZCImageCore::getPointD(p.column, p.row, w));
            k.expectNear(w, p.point, at(k, p) + " the core's getPointD");
            const int cell[4] = {p.column, p.column, p.row, p.row};
            Vector u;
            double intensity = 0;
            k.scan.interpolatePixel(p.column, p.row, cell, u, intensity);
            k.expectNear(u, p.point, at(k, p) + " interpolatePixel");
        }
        float outside[3] = {0, 0, 0};
        EXPECT_FALSE(k.scan.pixelPoint(-1, 0, outside));
        EXPECT_FALSE(k.scan.pixelPoint(0, k.scan.getSizeY(), outside));
    }
}

TEST(ConvertedScanPoints, AGridOfA3DViewHoldsThePointsOfItsPixels)
{
    for (const bool converted : kinds) {
        KindScan k(converted);
        ASSERT_NO_FATAL_FAILURE(k.build());
        SCOPED_TRACE(k.name());
        const int c0 = k.pixels.front().column, r0 = k.pixels.front().row;
        const int across = k.pixels.back().column - c0 + 1, down = k.pixels.back().row - r0 + 1;
        for (const bool limited : {false, true}) {
            CartImage grid;
            ASSERT_TRUE(grid.allocate(k.scan.getSizeX(), k.scan.getSizeY(), c0, r0, across, down, 1, 1, &k.scan));
            if (limited)
                grid.fill(0.0, 1e9, nullptr, true);
            else
                grid.fill(nullptr, true);
            for (const KindScan::Pixel& p : k.pixels) {
                const float* q = grid.cellPoint(int64_t(p.row - r0) * across + (p.column - c0));
                k.expectNear(Vector(q[0], q[1], q[2]), p.point, at(k, p) + (limited ? " between limits" : ""));
            }
        }
    }
}

TEST(ConvertedScanPoints, ClippingToAVolumeKeepsThePixelsWhosePointsLieInside)
{
    for (const bool converted : kinds) {
        KindScan k(converted);
        ASSERT_NO_FATAL_FAILURE(k.build());
        SCOPED_TRACE(k.name());
        // A box round every point, cut in height midway between two of the
        // points' heights, so that no point lies near its top.
        Vector low = k.pixels.front().point, high = low;
        std::vector<double> heights;
        for (const KindScan::Pixel& p : k.pixels) {
            low = Vector(std::min(low.x, p.point.x), std::min(low.y, p.point.y), std::min(low.z, p.point.z));
            high = Vector(std::max(high.x, p.point.x), std::max(high.y, p.point.y), std::max(high.z, p.point.z));
            heights.push_back(p.point.z);
        }
        std::sort(heights.begin(), heights.end());
        double cut = heights[heights.size() / 2];
        for (size_t i = heights.size() / 2; i + 1 < heights.size(); ++i)
            if (heights[i + 1] - heights[i] > 1e-4) {
                cut = 0.5 * (heights[i] + heights[i + 1]);
                break;
            }
        VoxelGrid volume;
        volume.low = FloatVector(float(low.x - 1), float(low.y - 1), float(low.z - 1));
        volume.high = FloatVector(float(high.x + 1), float(high.y + 1), float(cut));
        volume.cellSize = 0.125f;
        testing::internal::CaptureStdout();
        clipImageToVolume(volume, &k.scan, identity, 1);
        testing::internal::GetCapturedStdout();
        k.scan.rebuildDrawMask();
        int inside = 0, outside = 0;
        for (const KindScan::Pixel& p : k.pixels) {
            const bool below = p.point.z < cut;
            (below ? inside : outside)++;
            EXPECT_EQ(k.scan.isValid(p.row, p.column) != 0, below) << at(k, p);
        }
        EXPECT_GT(inside, 0);
        EXPECT_GT(outside, 0);
    }
}

TEST(ConvertedScanPoints, ThinningAWindowsScansKeepsPixelsWhosePointsLieApart)
{
    for (const bool converted : kinds) {
        KindScan k(converted);
        ASSERT_NO_FATAL_FAILURE(k.build());
        SCOPED_TRACE(k.name());
        // Cells far smaller than the nearest two points lie apart: each
        // pixel's point has a cell of its own and keeps its bit.
        double nearest = 1e300;
        for (size_t i = 0; i < k.pixels.size(); ++i)
            for (size_t j = i + 1; j < k.pixels.size(); ++j)
                nearest = std::min(nearest, distance(k.pixels[i].point, k.pixels[j].point));
        ASSERT_GT(nearest, 1e-3);
        ImageMask* thin = k.scan.getImageMask(ThinPointsMask, false);
        ASSERT_NE(thin, nullptr);
        thin->setAll(1);
        thinWindowScans({&k.scan}, {nullptr}, float(nearest / 4), 1);
        int dropped = 0;
        for (const KindScan::Pixel& p : k.pixels)
            dropped += thin->testPixel(p.row, p.column) ? 0 : 1;
        EXPECT_EQ(dropped, 0);
    }
}

TEST(ConvertedScanPoints, TheTargetListingGivesThePointOfTheTargetsPixel)
{
    for (const bool converted : kinds) {
        KindScan k(converted);
        ASSERT_NO_FATAL_FAILURE(k.build());
        SCOPED_TRACE(k.name());
        const KindScan::Pixel& p = k.pixels[k.pixels.size() / 2 + 7];
        TargetPos target;
        target.name = "Listed";
        target.x = float(p.column) + 0.4f;
        target.y = float(p.row) + 0.7f;
        ASSERT_NE(k.scan.insertTarget(target, false), nullptr);
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/targets.tgt";
        ASSERT_EQ(k.scan.saveTargetFile(path), ScanWritten);
        std::ifstream in(dir.path().toStdString() + "/targets.asc");
        ASSERT_TRUE(in.is_open());
        std::string line, listed;
        while (std::getline(in, line))
            if (line.rfind("Listed ", 0) == 0)
                listed = line;
        ASSERT_FALSE(listed.empty());
        // The second line of the target: its name, raw line, row, azimuth,
        // elevation, position and the point of its pixel.
        const std::string last = listed.substr(listed.find_last_of(' ') + 1);
        Vector point;
        char comma = 0;
        std::istringstream fields(last);
        fields >> point.x >> comma >> point.y >> comma >> point.z;
        ASSERT_FALSE(fields.fail()) << listed;
        if (k.tolerance == 0.0)
            EXPECT_LE(distance(point, p.point), 1e-6) << listed;
        else
            k.expectNear(point, p.point, at(k, p));
    }
}

TEST(ConvertedScanPoints, AWindowForAPhysicalSizeWidensByThePolarAngleOfThePixelsPoint)
{
    for (const bool converted : kinds) {
        KindScan k(converted);
        ASSERT_NO_FATAL_FAILURE(k.build());
        SCOPED_TRACE(k.name());
        for (const double size : {0.2, 0.45})
            for (size_t i = 0; i < k.pixels.size(); i += 97) {
                const KindScan::Pixel& p = k.pixels[i];
                int columns = 0, rows = 0;
                k.scan.windowForSize(p.column, p.row, size, columns, rows);
                // The window's pixels are those of the nominal step at the
                // pixel's range, for either kind of scan.
                const double spacing = std::tan(M_PI / 2000) * k.scan.getRange(p.column, p.row);
                EXPECT_EQ(rows, int(size / spacing)) << at(k, p) << " size " << size;
                if (!converted)
                    continue;
                // Across, the pixels of a row come closer towards the poles
                // by the sine of the point's polar angle.
                const Vector& q = p.point;
                const double sine = std::hypot(q.x, q.y) / vectorLength(q);
                EXPECT_NEAR(columns, size / (sine * spacing), 1.0) << at(k, p) << " size " << size;
            }
    }
}

TEST(ConvertedScanPoints, EachPointOfTheGridProjectsIntoItsOwnPixel)
{
    KindScan k(true);
    ASSERT_NO_FATAL_FAILURE(k.build());
    for (const KindScan::Pixel& p : k.pixels) {
        int column = -1, row = -1;
        ASSERT_TRUE(k.scan.pointToPixel(p.point, column, row)) << at(k, p);
        EXPECT_EQ(column, p.column) << at(k, p);
        EXPECT_EQ(row, p.row) << at(k, p);
        // And the point the pixel gives back.
        float q[3] = {0, 0, 0};
        ASSERT_TRUE(k.scan.pixelPoint(column, row, q));
        ASSERT_TRUE(k.scan.pointToPixel(Vector(q[0], q[1], q[2]), column, row));
        EXPECT_EQ(column, p.column) << at(k, p);
        EXPECT_EQ(row, p.row) << at(k, p);
    }
}
