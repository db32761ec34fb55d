// The 2D polygon fitted to an ordered ring of outline points.
#include "scan/regions/OutlineOptimiser.h"
#include "scan/support/RandomUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<OutlinePoint> ring(const std::vector<std::pair<double, double>>& xy)
{
    std::vector<OutlinePoint> points(xy.size());
    for (std::size_t i = 0; i < xy.size(); ++i) {
        points[i].x = xy[i].first;
        points[i].y = xy[i].second;
    }
    return points;
}

// The points of a rectangle's sides, `perSide` each, counter-clockwise.
std::vector<OutlinePoint> rectanglePoints(double w, double h, int perSide)
{
    // Each side leaves out its end corner, which is the first point of the next side, so no point
    // appears twice and the ring has 4 * perSide points. With w = 2 and perSide = 3 the bottom
    // gives x = 0, 2/3 and 4/3, and (2, 0) opens the right side.
    std::vector<std::pair<double, double>> xy;
    for (int i = 0; i < perSide; ++i)
        xy.emplace_back(w * i / perSide, 0.0);
    for (int i = 0; i < perSide; ++i)
        xy.emplace_back(w, h * i / perSide);
    for (int i = 0; i < perSide; ++i)
        xy.emplace_back(w - w * i / perSide, h);
    for (int i = 0; i < perSide; ++i)
        xy.emplace_back(0.0, h - h * i / perSide);
    return ring(xy);
}

TEST(OutlinePolygon, ThreePointsGiveMidpointVerticesAndFlankingEdges)
{
    std::vector<OutlinePoint> points = ring({{0, 0}, {2, 0}, {0, 2}});
    OutlinePolygon polygon(points);
    ASSERT_EQ(polygon.vertices().size(), 3u);
    ASSERT_EQ(polygon.edges().size(), 3u);
    EXPECT_TRUE(polygon.isValid());
    // Vertex 1 is the midpoint of points 0 and 1, that is of (0, 0) and (2, 0).
    const OutlineVertex& v1 = polygon.vertices().at(1);
    EXPECT_DOUBLE_EQ(v1.x, 1.0);
    EXPECT_DOUBLE_EQ(v1.y, 0.0);
    // Point i lies on edge i, between the midpoints on either side of it.
    for (std::size_t i = 0; i < 3; ++i) {
        OutlineEdge* e = points[i].closestEdge;
        ASSERT_NE(e, nullptr);
        // Edge ids count from 1, while the point numbers listed on an edge count from 0.
        EXPECT_EQ(e->id, static_cast<std::int32_t>(i) + 1);
        EXPECT_EQ(e->points, std::vector<std::int32_t>{static_cast<std::int32_t>(i)});
    }
    // Point 0 at (0, 0) between (0, 1) and (1, 0): half a diagonal away.
    EXPECT_NEAR(points[0].squaredDistance, 0.5, 1e-12);
}

TEST(OutlineGeometry, AProjectionOntoTheStartCountsFromTheMidpoint)
{
    double t;
    // The foot of (0, 1) is exactly the start (0, 0), yet the distance is taken to the midpoint
    // (1, 0): 1 + 1 = 2, with t = 0.5.
    EXPECT_DOUBLE_EQ(segmentDistance2(0, 1, 0, 0, 2, 0, t), 2.0);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(segmentDistance2(-1, 0, 0, 0, 2, 0, t), 1.0);  // clamped onto the start
    EXPECT_DOUBLE_EQ(t, 0.0);
    EXPECT_DOUBLE_EQ(turningCosine(0, 0, 1, 0, 2, 0), 1.0);
    EXPECT_DOUBLE_EQ(turningCosine(0, 0, 1, 0, 0, 0), -1.0);
    // The first two points coincide and give no direction; -2 lies outside the range of a cosine,
    // so it cannot be mistaken for an angle.
    EXPECT_DOUBLE_EQ(turningCosine(0, 0, 0, 0, 1, 0), -2.0);
}

TEST(OutlinePolygon, SplitThenCollapseRestoresTheVertexCount)
{
    std::vector<OutlinePoint> points = rectanglePoints(2, 1, 3);
    OutlinePolygon polygon(points);
    const std::size_t n = polygon.vertices().size();
    OutlineEdge* e = polygon.edgeById(2);
    OutlineVertex* v = polygon.splitEdge(e);
    EXPECT_EQ(polygon.vertices().size(), n + 1);
    EXPECT_TRUE(polygon.isValid());
    // Removing the edge that leaves the new vertex undoes the split in number only; the vertex
    // positions are not compared.
    polygon.removeEdge(v->outgoing);
    EXPECT_EQ(polygon.vertices().size(), n);
    EXPECT_TRUE(polygon.isValid());
}

TEST(OutlinePolygon, TwoEdgesCannotLoseAnother)
{
    std::vector<OutlinePoint> points = ring({{0, 0}, {1, 0}});
    OutlinePolygon polygon(points);
    ASSERT_EQ(polygon.edges().size(), 2u);
    EXPECT_FALSE(polygon.edgeById(1)->canCollapse());
    OutlineOptimiser optimiser(polygon, points, 0.0, 0.01);
    // With two edges left the collapse is turned down, and 3 is the result code for that.
    EXPECT_EQ(optimiser.tryCollapse(polygon.edgeById(1), 4), 3);
}

TEST(OutlineOptimiser, ARectangleOfPointsCollapsesToFewCorners)
{
    // A fixed seed makes the random sequence the same on every run.
    seedRandomUnit(3);
    std::vector<OutlinePoint> points = rectanglePoints(1.0, 0.5, 20);
    OutlinePolygon polygon(points);
    // Points and polygon must share one box, or their distances would no longer match; the same
    // box restores both before the checks in original units.
    const NormalisingBox2D box = pointsBox(points).unite(polygon.boundingBox());
    normalisePoints(points, box);
    polygon.normalise(box);
    // Each round starts from the polygon the previous one left, with a smaller kappa. The
    // optimiser takes kappa when constructed, so each round needs a new one.
    for (double kappa : {0.01, 0.001, 0.0001, 1e-8}) {
        polygon.relaxVertices(points, kappa, 2, 3);
        OutlineOptimiser optimiser(polygon, points, 1e-4, kappa);
        optimiser.run();
        EXPECT_EQ(optimiser.candidateCount(), 0u);
        polygon.relaxVertices(points, kappa, 2, 3);
    }
    denormalisePoints(points, box);
    polygon.denormalise(box);
    EXPECT_TRUE(polygon.isValid());
    EXPECT_LE(polygon.vertices().size(), 12u);
    EXPECT_GE(polygon.vertices().size(), 4u);
    // Every vertex stays near the rectangle's sides, and every point names
    // an edge that lists it.
    for (const auto& [id, v] : polygon.vertices()) {
        // This is the distance to the nearest of the four lines through the sides.
        const double d = std::min({std::fabs(v.x), std::fabs(v.x - 1.0), std::fabs(v.y), std::fabs(v.y - 0.5)});
        EXPECT_LT(d, 0.05) << v.x << " " << v.y;
    }
    for (const OutlinePoint& p : points) {
        ASSERT_NE(p.closestEdge, nullptr);
        // binary_search needs sorted input, so this also relies on each edge keeping its point
        // numbers in ascending order.
        EXPECT_TRUE(std::binary_search(p.closestEdge->points.begin(), p.closestEdge->points.end(), p.index));
    }
    EXPECT_EQ(polygon.ordered().size(), polygon.vertices().size());
}

TEST(NormalisingBox2D, NormaliseAndRestore)
{
    const NormalisingBox2D box(2, 4, 6, 5);
    // The box is 4 wide and 1 high, and the larger extent scales both axes, which keeps
    // proportions. From the centre (4, 4.5), the corner (6, 5) becomes 2/4 = 0.5 and 0.5/4 =
    // 0.125.
    EXPECT_DOUBLE_EQ(box.scale, 4.0);
    double x = 6, y = 5;
    box.normalise(x, y);
    EXPECT_DOUBLE_EQ(x, 0.5);
    EXPECT_DOUBLE_EQ(y, 0.125);
    box.denormalise(x, y);
    EXPECT_DOUBLE_EQ(x, 6.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
}

}  // namespace
