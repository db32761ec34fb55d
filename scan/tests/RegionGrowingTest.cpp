// Region growing over a scan image and the outline of a plane region.
#include "scan/images/ImageInterface.h"
#include "scan/regions/ImageRegionGrow.h"
#include "scan/regions/PlaneOutline.h"
#include "scan/regions/RegionFit.h"
#include "scan/regions/RegionGrowing.h"

#include "core/fit/RobustFitter.h"

#include "tests/support/EmptyScanImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A synthetic image whose pixel (c, r) lies at the surface the test gives.
struct SurfaceImage : testsupport::PointGridImage {
    SurfaceImage() : PointGridImage(24, 16) {}
    std::function<Vector(int, int)> surface;
    bool getPoint(int c, int r, float* p) override
    {
        const Vector v = surface(c, r);
        p[0] = static_cast<float>(v.x);
        p[1] = static_cast<float>(v.y);
        p[2] = static_cast<float>(v.z);
        return true;
    }
};

struct Maps {
    std::vector<std::uint8_t> edges;
    std::vector<std::int32_t> labels;
    Maps(int w, int h) : edges(static_cast<std::size_t>(w * h), 0), labels(static_cast<std::size_t>(w * h), -1) {}
};

// A flat wall at z = 1 with an edge column at 12.
struct WallCase {
    SurfaceImage image;
    Maps maps{24, 16};
    RobustFitter settings;
    WallCase()
    {
        image.surface = [](int c, int r) { return Vector(c / 100.0, r / 100.0, 1.0); };
        for (int r = 0; r < image.h; ++r)
            maps.edges[static_cast<std::size_t>(r * image.w + 12)] = 1;
        settings.setRandomSeed(1);
    }
    int grow(int r0, int c0, int r1, int c1, RegionFit& segment, RegionFitKinds modes = {true, false})
    {
        testing::internal::CaptureStdout();
        const int result = growRegion(&image, maps.edges.data(), maps.labels.data(), r0, c0, r1, c1, 4, segment,
                                      modes, &settings);
        stdoutText = testing::internal::GetCapturedStdout();
        return result;
    }
    std::string stdoutText;
};

TEST(GrowRegion, AWallGrowsUpToItsEdgeAndAwayFromTheImageMargin)
{
    WallCase c;
    RegionFit segment;
    ASSERT_EQ(c.grow(5, 3, 7, 6, segment), 1);
    EXPECT_EQ(segment.kind, 1);
    EXPECT_EQ(segment.firstRow, 1);
    EXPECT_EQ(segment.lastRow, 14);
    EXPECT_EQ(segment.firstColumn, 1);
    EXPECT_EQ(segment.lastColumn, 11);
    EXPECT_EQ(segment.pixels.size(), 14u * 11u);
    EXPECT_EQ(c.maps.labels[5 * 24 + 3], 4);
    EXPECT_EQ(c.maps.labels[0 * 24 + 3], -1);
    EXPECT_EQ(c.maps.labels[5 * 24 + 13], -1);
    EXPECT_NEAR(std::fabs(segment.plane.normal.z), 1.0, 1e-6);
    for (const char* line : {"2D dilation ==> CPU Seconds: ", "First fitting ==> CPU Seconds: ",
                             "Final fitting stage ==> CPU Seconds: ", "Fitted points: ", "distance: "})
        EXPECT_NE(c.stdoutText.find(line), std::string::npos) << line;
}

TEST(GrowRegion, UnusableSeedsLeaveEveryMapAlone)
{
    WallCase c;
    RegionFit segment;
    // An end on the edge.
    EXPECT_EQ(c.grow(5, 12, 5, 3, segment), -1);
    // A diagonal line crossing the edge away from its ends.
    EXPECT_EQ(c.grow(2, 10, 6, 14, segment), -1);
    for (std::int32_t l : c.maps.labels)
        ASSERT_EQ(l, -1);
    // A labelled end.
    c.maps.labels[3 * 24 + 3] = 9;
    EXPECT_EQ(c.grow(3, 3, 3, 5, segment), -1);
}

TEST(GrowRegion, APlaneAcrossASawtoothIsRejected)
{
    // Teeth rising 3 cm a column and dropping every fifth: a horizontal
    // plane holds every point within 7 cm, but the pixels' own surface
    // normals lean more than 50 degrees away from it.
    WallCase c;
    c.image.surface = [](int col, int r) { return Vector(col / 100.0, r / 100.0, 1.0 + 0.03 * (col % 5)); };
    c.settings.setInlierThreshold(0.07);
    RegionFit segment;
    EXPECT_EQ(c.grow(8, 4, 8, 7, segment), 0);
    EXPECT_EQ(segment.kind, 0);
    EXPECT_NE(c.stdoutText.find("In case of plane fitting, test if the obtained one is valid ==> CPU Seconds: "),
              std::string::npos);
    EXPECT_EQ(c.stdoutText.find("First 3D growing stage"), std::string::npos);
    for (std::int32_t l : c.maps.labels)
        ASSERT_EQ(l, -1);
}

struct SampleCase {
    bool extraPixel;
    const char* fitted;
};

class RefitSampling : public ::testing::TestWithParam<SampleCase> {
};

TEST_P(RefitSampling, UsesEveryPixelUpToAHundredAndEveryFourthBeyond)
{
    // A 12 x 13 wall: ten by ten pixels inside the margin, and on row 11
    // an edge everywhere but, in one case, one pixel.
    WallCase c;
    c.image.w = 12;
    c.image.h = 13;
    c.maps = Maps(12, 13);
    for (int col = 0; col < 12; ++col)
        c.maps.edges[static_cast<std::size_t>(11 * 12 + col)] = GetParam().extraPixel && col == 5 ? 0 : 1;
    RegionFit segment;
    ASSERT_EQ(c.grow(4, 4, 4, 6, segment), 1);
    EXPECT_EQ(segment.pixels.size(), GetParam().extraPixel ? 101u : 100u);
    EXPECT_NE(c.stdoutText.find(GetParam().fitted), std::string::npos) << c.stdoutText;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RefitSampling,
                         ::testing::Values(SampleCase{false, "Fitted points: 100\n"}, SampleCase{true, "Fitted points: 25\n"}));

TEST(GrowRegionGeometry, NormalsDistancesAndAngles)
{
    const Vector n = triangleNormal({0, 0, 0}, {1, 0, 0}, {1, 1, 0});
    EXPECT_DOUBLE_EQ(n.z, 1.0);
    const Vector zero = triangleNormal({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    EXPECT_EQ(vectorLength(zero), 0.0);
    EXPECT_DOUBLE_EQ(distanceToSegment({0.5, 1, 0}, {0, 0, 0}, {1, 0, 0}), 1.0);
    EXPECT_DOUBLE_EQ(distanceToSegment({3, 0, 0}, {0, 0, 0}, {1, 0, 0}), 2.0);
    EXPECT_DOUBLE_EQ(distanceToSegment({0, 2, 0}, {0, 0, 0}, {1e-8, 0, 0}), 2.0);
    EXPECT_DOUBLE_EQ(angleBetweenVectors({1, 0, 0}, {0, 1, 0}), M_PI / 2);
    EXPECT_EQ(angleBetweenVectors({1, 0, 0}, {1, 1e-9, 0}), 0.0);
    EXPECT_DOUBLE_EQ(angleBetweenVectors({1, 0, 0}, {-1, 0, 0}), M_PI);
    EXPECT_EQ(angleBetweenVectors({0, 0, 0}, {1, 0, 0}), 0.0);
    PlaneCore plane(Vector(0, 0, 1), -1.0);
    CylinderCore cylinder;
    cylinder.setGeometry(0.5, Vector(0, 0, 0), Vector(0, 0, 1));
    EXPECT_TRUE(fitsModel({3, 3, 1.004}, true, false, plane, cylinder, 0.005));
    EXPECT_FALSE(fitsModel({3, 3, 1.006}, true, false, plane, cylinder, 0.005));
    EXPECT_TRUE(fitsModel({0.503, 0, 0.5}, false, true, plane, cylinder, 0.005));
    EXPECT_FALSE(fitsModel({0.503, 0, 0.5}, true, false, plane, cylinder, 0.005));
}

// Labels of a rectangle of pixels rows 2..4, columns 3..6 in an 10 x 8 image.
std::vector<std::int32_t> rectangleLabels(int label)
{
    std::vector<std::int32_t> labels(80, -1);
    for (int r = 2; r <= 4; ++r)
        for (int c = 3; c <= 6; ++c)
            labels[static_cast<std::size_t>(r * 10 + c)] = label;
    return labels;
}

RegionFit boxOf(int r0, int c0, int r1, int c1)
{
    RegionFit s;
    s.firstRow = r0;
    s.firstColumn = c0;
    s.lastRow = r1;
    s.lastColumn = c1;
    return s;
}

TEST(PlaneOutline, ASinglePixelHasNoContour)
{
    std::vector<std::int32_t> labels(80, -1);
    labels[3 * 10 + 4] = 2;
    PlaneOutline outline;
    outline.traceContour(labels.data(), boxOf(3, 4, 3, 4), 2, 10, 8);
    EXPECT_TRUE(outline.contour.empty());
}

TEST(PlaneOutline, ARectangleOfPixelsIsTracedByItsCorners)
{
    const std::vector<std::int32_t> labels = rectangleLabels(2);
    PlaneOutline outline;
    outline.traceContour(labels.data(), boxOf(2, 3, 4, 6), 2, 10, 8);
    ASSERT_FALSE(outline.contour.empty());
    // Every traced point lies on the rectangle's rim of pixel corners and
    // the trace goes all the way round.
    double r0 = 1e9, r1 = -1e9, c0 = 1e9, c1 = -1e9;
    for (const auto& [r, c] : outline.contour) {
        r0 = std::min(r0, r);
        r1 = std::max(r1, r);
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
        EXPECT_GE(r, 2.0);
        EXPECT_LE(r, 5.0);
        EXPECT_GE(c, 3.0);
        EXPECT_LE(c, 7.0);
    }
    EXPECT_GT(r1 - r0, 1.0);
    EXPECT_GT(c1 - c0, 2.0);
    // Ten boundary pixels, each step one point.
    EXPECT_EQ(outline.contour.size(), 10u);
}

TEST(PlaneOutline, TheFrameSpansThePlane)
{
    for (const Vector& n : {Vector(0, 0, 1), Vector(1, 0, 0), Vector(M_SQRT1_2, M_SQRT1_2, 0), Vector(0, 0.6, 0.8)}) {
        PlaneOutline o;
        o.setFrame(n, -2.0);
        EXPECT_NEAR(vectorLength(o.axisU), 1.0, 1e-12);
        EXPECT_NEAR(o.axisU * n, 0.0, 1e-12);
        EXPECT_NEAR(o.axisV * n, 0.0, 1e-12);
        EXPECT_NEAR(o.axisU * o.axisV, 0.0, 1e-12);
        EXPECT_NEAR(o.origin * n, 2.0, 1e-12);
    }
}

// A plane z = 1 seen from the origin: pixel (c, r) looks at (c, r, 1)/|.|.
struct PlaneScan : SurfaceImage {
    explicit PlaneScan(int size = 40)
    {
        w = size;
        h = size;
        surface = [](int c, int r) { return Vector(c, r, 1.0); };
    }
};

struct RectangleCase {
    double degrees;
    double expectedTurn;
};

class MinimumRectangle : public ::testing::TestWithParam<RectangleCase> {
};

TEST_P(MinimumRectangle, FindsTheSquaresOwnSides)
{
    const RectangleCase rc = GetParam();
    PlaneScan scan(400);
    PlaneOutline o;
    // A square of side 200 centred at (200, 200), turned in the plane; the
    // contour points are rounded to pixels, whose points the projection
    // gives back.
    const double a = rc.degrees * M_PI / 180.0;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 20; ++k) {
            const double s = -100.0 + 10.0 * k, t = -100.0;
            double u = 0, v = 0;
            switch (i) {
            case 0: u = s, v = t; break;
            case 1: u = -t, v = s; break;
            case 2: u = -s, v = -t; break;
            default: u = t, v = -s; break;
            }
            const double x = 200 + u * std::cos(a) - v * std::sin(a), y = 200 + u * std::sin(a) + v * std::cos(a);
            o.contour.emplace_back(y, x);
        }
    o.minimumRectangle(&scan, Vector(0, 0, 1), -1.0);
    ASSERT_EQ(o.outline.size(), 4u);
    // Side lengths near 200 (the pixel rounding moves points by up to half
    // a pixel).
    for (int i = 0; i < 4; ++i) {
        const auto& p = o.outline[static_cast<std::size_t>(i)];
        const auto& q = o.outline[static_cast<std::size_t>((i + 1) % 4)];
        EXPECT_NEAR(std::hypot(q.first - p.first, q.second - p.second), 200.0, 1.5);
    }
    // The first side's direction tells the winning rotation.
    const double dir = std::atan2(o.outline[1].second - o.outline[0].second, o.outline[1].first - o.outline[0].first);
    double turned = std::fmod(-dir * 180.0 / M_PI + 360.0, 360.0);
    EXPECT_NEAR(turned, rc.expectedTurn, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Turns, MinimumRectangle,
                         ::testing::Values(RectangleCase{0.0, 0.0}, RectangleCase{30.0, 60.0}));

TEST(PlaneOutline, FromLabelsSimplifiesTheTracedRim)
{
    PlaneScan scan;
    std::vector<std::int32_t> labels(1600, -1);
    for (int r = 10; r <= 25; ++r)
        for (int c = 5; c <= 30; ++c)
            labels[static_cast<std::size_t>(r * 40 + c)] = 3;
    PlaneOutline o;
    o.traceContour(labels.data(), boxOf(10, 5, 25, 30), 3, 40, 40);
    const std::size_t traced = o.contour.size();
    o.fromLabels(labels.data(), boxOf(10, 5, 25, 30), 3, &scan, Vector(0, 0, 1), -1.0);
    EXPECT_LT(o.contour.size(), traced);
    EXPECT_GE(o.contour.size(), 4u);
    EXPECT_EQ(o.outline.size(), o.contour.size());
    for (const auto& [r, c] : o.contour) {
        EXPECT_GT(r, 8.0);
        EXPECT_LT(r, 28.0);
        EXPECT_GT(c, 3.0);
        EXPECT_LT(c, 33.0);
    }
}

}  // namespace
