/*
 * Checks the point-in-polygon rule and the image window that a box-shaped frustum covers as seen
 * from a scanner. Most boxes are placed with an identity transform, so the scanner sits at the
 * origin and the expected columns, rows and ranges can be worked out by hand. Some tests go
 * through frustumScanWindow with a small synthetic scan; others hand a bare geometry to the corner
 * pass, which needs no scan but has to be told whether the frustum crosses the start direction.
 * Window values are passed in and changed in place, so the tests seed them with values that a
 * missing write would leave visible.
 */
#include "ScanFixtures.h"
#include "scan/images/WZCImage.h"
#include "scan/regions/PointInPolygon.h"
#include "scan/volumes/FrustumWindow.h"
#include "tests/support/EmptyScanImage.h"

#include <cmath>

namespace {

const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Equal lo and hi collapse the box to a single point, which later tests use to aim at one exact
// direction.
void boxFrustum(Frustum& f, FloatVector lo, FloatVector hi)
{
    FrustumBox box{FloatVector(), lo, hi, FloatVector()};
    frustumFromBox(f, box);
}

// Geometry of a full turn with one degree per column: 540 line records.
FrustumScanGeometry degreeColumns()
{
    FrustumScanGeometry g;
    g.width = 540;
    g.height = 500;
    g.lineRecords = 540;
    g.startAzimuth = 0.0;
    g.sweep = 360.0;
    // 500 rows of 0.36 degrees span 180 degrees, so a level direction falls at about row 250.
    g.rowAngle = 0.36;
    return g;
}

// No valid column or row is -7, so a value left unwritten shows up. The ranges start inverted, the
// minimum far above the maximum, so that real distances can replace both.
struct Window {
    int minX = -7, maxX = -7, minY = -7, maxY = -7;
    double minRange = 100000, maxRange = 0;
};

Window cornerPass(const Frustum& f, const FrustumScanGeometry& g, bool crosses)
{
    Window w;
    // The rows also start inverted, last row as minimum and 0 as maximum; the columns stay at -7,
    // so a column check passes only if the corner pass wrote them.
    w.minY = g.height - 1;
    w.maxY = 0;
    frustumWindowFromCorners(f, identity, g, crosses, w.minX, w.maxX, w.minY, w.maxY, w.minRange, w.maxRange);
    return w;
}

}  // namespace

TEST(PointInPolygon, EvenOddRule)
{
    List<BoundaryPoint> square;
    for (const Vector v : {Vector(0, 0), Vector(2, 0), Vector(2, 2), Vector(0, 2)})
        square.addTail(new BoundaryPoint(v, 0));
    struct Case {
        double x, y;
        int inside;
    };
    // A ray from (1, 1) towards +x cuts one side, an odd count, so the point is inside; from (-1,
    // 1) it cuts two and the point is outside. The last case lies on the bottom side and counts as
    // inside, unlike a point on a frustum face.
    for (const Case c : {Case{1, 1, 1}, Case{3, 1, 0}, Case{-1, 1, 0}, Case{1, 2.5, 0}, Case{0.5, 0, 1}})
        EXPECT_EQ(isPointInPolygon(square, Point(c.x, c.y)), c.inside) << c.x << ", " << c.y;
    square.freeNodes(1);
    List<BoundaryPoint> empty;
    EXPECT_EQ(isPointInPolygon(empty, Point(0, 0)), 0);
}

TEST(Frustum, PlanesPointInwardsAndFacesAreOpen)
{
    Frustum f;
    boxFrustum(f, FloatVector(0, 0, 0), FloatVector(2, 4, 6));
    EXPECT_TRUE(frustumContains(f, Vector(1, 2, 3)));
    EXPECT_FALSE(frustumContains(f, Vector(2, 2, 3))) << "a point on a face is outside";
    EXPECT_FALSE(frustumContains(f, Vector(-1, 2, 3)));
    EXPECT_NEAR(f.faces[0].normal.x, -1.0, 1e-12);
    EXPECT_NEAR(f.faces[4].normal.z, -1.0, 1e-12);
    EXPECT_EQ(f.faces[2].corners.size(), 4u);
    // With no extent in y, each point of the box lies on a face, and since faces are open even its
    // middle is outside.
    Frustum flat;
    boxFrustum(flat, FloatVector(0, 0, 0), FloatVector(2, 0, 6));
    EXPECT_FALSE(frustumContains(flat, Vector(1, 0, 3)));
}

TEST(Frustum, ScannerInsideGivesTheWholeImage)
{
    WZCImage scan;
    fillSyntheticScan(scan, 40, 20);
    Frustum f;
    boxFrustum(f, FloatVector(-1, -2, -3), FloatVector(1, 2, 3));
    // Window and flags start out opposite to the expected results, so each expectation needs a
    // real write.
    int x0 = -5, x1 = -5, y0 = -5, y1 = -5;
    bool inside = false, crosses = true, pierces = false;
    double rmin = 100000, rmax = 0;
    frustumScanWindow(f, identity, &scan, x0, x1, y0, y1, inside, crosses, pierces, rmin, rmax);
    EXPECT_TRUE(inside);
    EXPECT_TRUE(pierces);
    EXPECT_FALSE(crosses);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 39);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(y1, 19);
    EXPECT_LE(rmin, 1.0);
    // The farthest corner is (1, 2, 3), at a distance of sqrt(1 + 4 + 9).
    EXPECT_NEAR(rmax, std::sqrt(14.0), 1e-9);
}

TEST(Frustum, VolumeAboveTheScannerIsPierced)
{
    WZCImage scan;
    fillSyntheticScan(scan, 40, 20);
    Frustum f;
    // The box spans the vertical line through the scanner, so it is met at every azimuth and its
    // corners alone can't bound the columns; the whole image is expected though the scanner is
    // outside.
    boxFrustum(f, FloatVector(-1, -1, 5), FloatVector(1, 1, 6));
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool inside = true, crosses = true, pierces = false;
    double rmin = 100000, rmax = 0;
    frustumScanWindow(f, identity, &scan, x0, x1, y0, y1, inside, crosses, pierces, rmin, rmax);
    EXPECT_FALSE(inside);
    EXPECT_TRUE(pierces);
    EXPECT_EQ(x1, 39);
    EXPECT_EQ(y1, 19);
}

TEST(Frustum, OtherImagesAreLeftAlone)
{
    testsupport::EmptyScanImage other(1, 1);
    Frustum f;
    boxFrustum(f, FloatVector(-1, -1, -1), FloatVector(1, 1, 1));
    // The four distinct seeds have to come back as they were, because this image is not a
    // WZCImage.
    int x0 = 11, x1 = 12, y0 = 13, y1 = 14;
    bool inside = false, crosses = false, pierces = false;
    double rmin = 100000, rmax = 0;
    frustumScanWindow(f, identity, &other, x0, x1, y0, y1, inside, crosses, pierces, rmin, rmax);
    EXPECT_EQ(x0, 11);
    EXPECT_EQ(y1, 14);
    EXPECT_FALSE(inside);
    EXPECT_EQ(rmin, 100000);
}

TEST(Frustum, StraddlingTheStartDirectionCrosses)
{
    Frustum f;
    boxFrustum(f, FloatVector(-1, 5, -1), FloatVector(1, 6, 1));
    EXPECT_TRUE(frustumCrossesStartLine(f, identity, Vector(0, 1, 0)));
    EXPECT_FALSE(frustumCrossesStartLine(f, identity, Vector(0, -1, 0))) << "behind the scanner";
    const Window w = cornerPass(f, degreeColumns(), true);
    // The near corners lie atan(1/5) = 11.3 degrees to either side of the start, at about 348.7
    // and 11.3, so the window wraps and its minimum column is greater than its maximum.
    EXPECT_GT(w.minX, w.maxX);
    EXPECT_GE(w.minX, 270);
}

TEST(Frustum, CrossingToleranceAtAnEdgesEnd)
{
    struct Case {
        float gap;
        bool crosses;
    };
    // The box's nearest edge misses the start line by the gap; the two cases pin the tolerance
    // between 0.004 and 0.006.
    for (const Case c : {Case{0.004f, true}, Case{0.006f, false}}) {
        Frustum f;
        boxFrustum(f, FloatVector(c.gap, 5, 0), FloatVector(1, 6, 1));
        EXPECT_EQ(frustumCrossesStartLine(f, identity, Vector(0, 1, 0)), c.crosses) << c.gap;
    }
}

TEST(Frustum, CornerAzimuthsCountFromTheStartDirection)
{
    struct Case {
        FloatVector corner;
        int column;
    };
    // Azimuth runs from +y towards +x, so (-1, 1) is at -45 degrees, taken as 315. The last corner
    // is at 179.994 degrees, and column 179 shows that the fraction is cut off, not rounded.
    for (const Case c : {Case{FloatVector(1, 1, 0), 45}, Case{FloatVector(-1, 1, 0), 315},
                         Case{FloatVector(0.0001f, -1, 0), 179}}) {
        Frustum f;
        boxFrustum(f, c.corner, c.corner);
        const Window w = cornerPass(f, degreeColumns(), false);
        EXPECT_EQ(w.minX, c.column);
        EXPECT_EQ(w.maxX, c.column);
    }
}

TEST(Frustum, GapAfterAPartialSweepMapsToTheLastFrontColumn)
{
    FrustumScanGeometry g;
    // Two halves of 91 columns, one degree each: the front has 0 to 90 and the back 91 to 181.
    // Azimuth 120 lies past the front's sweep and before the back's start at 180.
    g.width = 182;
    g.height = 100;
    g.lineRecords = 182;
    g.sweep = 90.0;
    g.rowAngle = 1.0;
    Frustum f;
    const float a = float(120.0 * M_PI / 180.0);
    boxFrustum(f, FloatVector(std::sin(a), std::cos(a), 0), FloatVector(std::sin(a), std::cos(a), 0));
    const Window w = cornerPass(f, g, false);
    EXPECT_EQ(w.minX, 90);
    EXPECT_EQ(w.maxX, 90);
    // Half a turn and more: the back half, half a turn on.
    Frustum back;
    // The half degree keeps float rounding from tipping the azimuth into the column below; 20.5
    // degrees into the back half gives 20 + 91 = 111.
    const float b = float(200.5 * M_PI / 180.0);
    boxFrustum(back, FloatVector(std::sin(b), std::cos(b), 0), FloatVector(std::sin(b), std::cos(b), 0));
    EXPECT_EQ(cornerPass(back, g, false).minX, 200 - 180 + 91);
}

TEST(Frustum, RangeFromTheCorners)
{
    Frustum f;
    boxFrustum(f, FloatVector(4, 0, 0), FloatVector(9, 0, 0));
    const Window w = cornerPass(f, degreeColumns(), false);
    EXPECT_DOUBLE_EQ(w.minRange, 4.0);
    EXPECT_DOUBLE_EQ(w.maxRange, 9.0);
    // Written as the same kind of quotient, since a result so close to 250 may truncate to either
    // side of it.
    EXPECT_EQ(w.minY, int(std::trunc(M_PI / 2 / (0.36 * M_PI / 180.0))));
}

TEST(Frustum, ScannerPositionIsWhereTheTransformTakesTheOrigin)
{
    // Read row by row, this is a quarter turn about z and a shift by (3, 4, 5); the point it takes
    // to the origin is (-4, 3, -5).
    const double m[16] = {0, -1, 0, 3, 1, 0, 0, 4, 0, 0, 1, 5, 0, 0, 0, 1};
    const Vector s = frustumScannerPosition(m);
    const Vector back = frustumApply(m, s);
    EXPECT_NEAR(vectorLength(back), 0.0, 1e-12);
}

TEST(Frustum, PrintTracesTheEdges)
{
    Frustum f;
    boxFrustum(f, FloatVector(0, 0, 0), FloatVector(1, 1, 1));
    testing::internal::CaptureStdout();
    frustumPrint(f, true);
    // Fetching the text also ends the capture, which has to happen before the next one starts.
    const std::string plain = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 18);
    testing::internal::CaptureStdout();
    frustumPrint(f, false);
    const std::string spikes = testing::internal::GetCapturedStdout();
    // Without the plain flag there are four more lines for each of the six faces.
    EXPECT_EQ(std::count(spikes.begin(), spikes.end(), '\n'), 18 + 6 * 4);
}
