/*
 * Pins down the plane, line, rotation and polygon helpers with small cases that can be worked out
 * by hand. Rotations are mostly checked by what they do to points: a helper fills a 4x4 matrix and
 * apply runs a vector through it. The fixture brackets each test with mmark, so a helper that
 * keeps matrix stack space fails its test even when its numbers are right. Several cases also fix
 * what comes back when there is no answer, such as a zero vector, 0 or -1.
 */
#include "core/PlaneLineGeometry.h"
#include "core/MatrixStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// An eps of 0 demands exact equality, which suits values that are copied or left untouched.
void expectVector(const Vector& v, const Vector& e, double eps = 1e-9)
{
    EXPECT_NEAR(v.x, e.x, eps);
    EXPECT_NEAR(v.y, e.y, eps);
    EXPECT_NEAR(v.z, e.z, eps);
}

// Reads m as row-major 4x4 with the translation in m[3], m[7] and m[11]. The bottom row is not
// used, so tests that care about it look at m[12] or m[15] themselves.
Vector apply(const double* m, const Vector& p)
{
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// Every frame function must give its stack space back.
class GeometryTest : public ::testing::Test {
protected:
    // The mark is compared, not assumed to be 0, so space held before the test does not matter.
    void SetUp() override { mark_ = mmark(); }
    void TearDown() override { EXPECT_EQ(mmark(), mark_); }

private:
    int mark_ = 0;
};

TEST_F(GeometryTest, PositionMatrixStartsAsSmallDiagonal)
{
    const PositionMatrix p(1, 2, 3);
    EXPECT_EQ(p.position[2], 3.0);
    // In a row-major 3x3 matrix the indices divisible by 4 are 0, 4 and 8, the diagonal.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(p.matrix[i], (i % 4 == 0) ? 0.01 : 0.0);
}

TEST_F(GeometryTest, LinePlaneIntersections)
{
    const Vector zUp(0, 0, 1);
    // Plane z = 2 through (5, 5, 2).
    expectVector(intersectLineWithPlaneAtPoint({1, 1, 0}, {0, 0, 3}, zUp, {5, 5, 2}), {1, 1, 2});
    // Parallel direction: zero vector.
    expectVector(intersectLineWithPlaneAtPoint({1, 1, 0}, {1, 0, 0}, zUp, {5, 5, 2}), {0, 0, 0}, 0);
    // Here the direction comes first and the point second, the reverse of
    // intersectLineWithPlaneAtPoint above. From (3, 4, 10) going down, the line meets z = 2 at (3,
    // 4, 2). In the next case d = 1.5 and n = (0, 0, 2) give the plane through (0, 0, 3); reading
    // it as n * x = d would give z = 0.75 instead.
    expectVector(intersectLineWithPlane({0, 0, -1}, {3, 4, 10}, zUp, 2.0), {3, 4, 2});
    // A non-unit normal: the plane through d n.
    expectVector(intersectLineWithPlane({0, 0, 1}, {0, 0, 0}, {0, 0, 2}, 1.5), {0, 0, 3});
    // The segment's line, beyond its ends.
    expectVector(intersectSegmentWithPlane({0, 0, 5}, {0, 0, 4}, zUp, 1.0), {0, 0, 1});
    // Both ends lie at z = 5, so the line never reaches z = 1 and the result is the zero vector,
    // as for a parallel direction.
    expectVector(intersectSegmentWithPlane({0, 0, 5}, {1, 0, 5}, zUp, 1.0), {0, 0, 0}, 0);
}

TEST_F(GeometryTest, ProjectionsAndDistances)
{
    expectVector(projectOntoPlane({1, 2, 3}, {0, 0, 1}, 1.0), {1, 2, 1});
    double offset = 0;
    expectVector(projectOntoPlaneWithOffset({1, 2, 3}, {0, 0, 1}, 1.0, offset), {1, 2, 1});
    // The offset is d - n * p, here 1 - 3 = -2, and p plus offset times n lands on the plane: z =
    // 3 - 2 = 1. It is therefore negative for a point on the normal's side.
    EXPECT_DOUBLE_EQ(offset, -2.0);
    EXPECT_DOUBLE_EQ(planeOffset({0, 0, 1}, {1, 2, 3}, 1.0), -2.0);
    // The arguments are the line's direction, a point on it and then the point to measure. The
    // direction need not have unit length: (2, 0, 0) gives the x axis, and (3, 4, 0) is 4 away
    // from it. Below, the gap (0, 8, 3) loses its part along y and leaves 3.
    EXPECT_DOUBLE_EQ(pointLineDistance({2, 0, 0}, {0, 0, 0}, {3, 4, 0}), 4.0);
    EXPECT_DOUBLE_EQ(pointLineDistance({0, 5, 0}, {1, 1, 1}, {1, 9, 4}), 3.0);
}

TEST_F(GeometryTest, IntersectPlanes)
{
    Vector dir(9, 9, 9), point(8, 8, 8);
    // The planes are z = 0 and x = 2. The direction follows the cross product of the normals in
    // this order, (0, 0, 1) x (1, 0, 0) = (0, 1, 0), so swapping the planes would turn it round.
    EXPECT_EQ(intersectPlanes({0, 0, 1}, {1, 0, 0}, 0.0, 2.0, dir, point), 1);
    expectVector(dir, {0, 1, 0});
    expectVector(point, {2, 0, 0});
    // Nearly parallel normals: 0 and outputs untouched.
    dir = Vector(9, 9, 9);
    point = Vector(8, 8, 8);
    // The cross product of these normals has length 0.00005, short enough to count as parallel.
    // Callers must test the return value before they use dir and point.
    EXPECT_EQ(intersectPlanes({0, 0, 1}, {0, 0.00005, 1}, 0.0, 2.0, dir, point), 0);
    expectVector(dir, {9, 9, 9}, 0);
    expectVector(point, {8, 8, 8}, 0);
    // A general pair: the point lies on both planes.
    const Vector g = unitVector(Vector(1, 2, 3)), h = unitVector(Vector(-2, 0.5, 1));
    ASSERT_EQ(intersectPlanes(g, h, 1.5, -0.7, dir, point), 1);
    EXPECT_NEAR(g * point, 1.5, 1e-12);
    EXPECT_NEAR(h * point, -0.7, 1e-12);
    EXPECT_NEAR(dir * g, 0.0, 1e-12);
}

TEST_F(GeometryTest, IntersectLinesXYTakesZFromSecondLine)
{
    // Only x and y decide where the lines cross, so lines at z = 0 and z = 5 still meet. In the
    // second case they are parallel in the xy plane and the result is the zero vector.
    expectVector(intersectLinesXY({0, 0, 0}, {1, 0, 0}, {3, -1, 5}, {3, 1, 5}), {3, 0, 5});
    expectVector(intersectLinesXY({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 7}), {0, 0, 0}, 0);
}

TEST_F(GeometryTest, IntersectLines3D)
{
    struct Case {
        Vector a1, a2, b1, b2, expected;
    };
    // For lines that pass without touching, the answer is the point on the second line closest to
    // the first. In the second row the nearest points are (0.5, 0.5, 0.5) and (1, 0, 0.5), and the
    // latter is expected, not the midpoint.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {2, -1, 3}, {2, 1, 3}, {2, 0, 3}},
        {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 0, 0.5}},
        // Parallel lines.
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 1, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        expectVector(intersectLines3D(c.a1, c.a2, c.b1, c.b2), c.expected, 1e-9);
}

TEST_F(GeometryTest, RotvecTransformRoundTrip)
{
    double m[16];
    transformFromRotvec({0, 0, pi / 2}, {1, 2, 3}, m);
    // Quarter turn about z: x goes to y, then the translation.
    expectVector(apply(m, {1, 0, 0}), {1, 3, 3}, 1e-12);
    EXPECT_EQ(m[12], 0.0);
    EXPECT_EQ(m[15], 1.0);
    Vector r, t;
    const Vector returned = rotvecFromTransform(m, r, t);
    expectVector(r, {0, 0, pi / 2}, 1e-12);
    expectVector(returned, r, 0);
    // The translation must come back bit for bit, while the rotation passes through trigonometry
    // and gets a tolerance.
    expectVector(t, {1, 2, 3}, 0);

    const Vector general(0.3, -0.4, 1.1);
    transformFromRotvec(general, {}, m);
    rotvecFromTransform(m, r, t);
    expectVector(r, general, 1e-12);
}

TEST_F(GeometryTest, TriadRotation)
{
    const Vector p(1, 2, 0.5), r(-1, 0.3, 2), q(0.2, -1, 0.7), s(1, 1, 1);
    Vector v;
    EXPECT_EQ(triadRotationVector(p, q, r, s, v), 1);
    double m[16];
    transformFromRotvec(v, {}, m);
    // p turns into q's direction, and r into the plane of (q, s) on s's side.
    expectVector(apply(m, unitVector(p)), unitVector(q), 1e-12);
    // The turned r lies in the plane of q and s exactly when it is at right angles to their cross
    // product.
    const Vector rr = apply(m, r);
    EXPECT_NEAR(rr * unitVector(crossProduct(q, s)), 0.0, 1e-12);
}

TEST_F(GeometryTest, FrameRotationOfIdenticalFramesIsZero)
{
    Vector out(5, 5, 5);
    // The product of identical orthonormal frames is the identity.
    const Vector a(1, 0, 0), c(0, 0, 1);
    const Vector returned = frameRotationVector(a, {1, 0, 0}, c, {0, 0, 1}, out);
    // A = rows (x, -y, z); A * A is the identity.
    expectVector(out, {0, 0, 0}, 1e-12);
    expectVector(returned, out, 0);
}

TEST_F(GeometryTest, RotationAngleAboutAxis)
{
    const Vector axis(0, 0, 1);
    EXPECT_NEAR(rotationAngleAboutAxis({1, 0, 0}, {0, 1, 0}, axis), pi / 2, 1e-12);
    // The vectors are 90 degrees apart in space, but across the z axis they point along +x and -x,
    // so the angle about it is pi. The tolerance of 1e-7 leaves room for an arc cosine, which near
    // 1 or -1 turns rounding of 1e-16 into about 1e-8.
    const double s = std::sqrt(0.5);
    EXPECT_NEAR(rotationAngleAboutAxis({s, 0, s}, {-s, 0, s}, axis), pi, 1e-7);
    EXPECT_NEAR(rotationAngleAboutAxis({s, 0, s}, {s, 0, s}, axis), 0.0, 1e-7);
}

TEST_F(GeometryTest, AxisAlignTransform)
{
    const Vector v(1, 1, 0), w(0, 0, 1);
    double m[16];
    axisAlignTransform(v, w, m);
    expectVector(apply(m, unitVector(v)), {1, 0, 0}, 1e-12);
    // v x w is (1, -1, 0) and has to land on -y. Since x cross z is -y, this fits v going to x and
    // w going to z.
    expectVector(apply(m, unitVector(crossProduct(v, w))), {0, -1, 0}, 1e-12);
    EXPECT_EQ(m[3], 0.0);
    EXPECT_EQ(m[15], 1.0);
}

TEST_F(GeometryTest, TransformPointF)
{
    double m[16];
    // The quarter turn takes (1, 2, 3) to (-2, 1, 3), and the translation then gives (8, 1, 3.5).
    transformFromRotvec({0, 0, pi / 2}, {10, 0, 0.5}, m);
    const FloatVector a = transformPointF({1, 2, 3}, m), b = transformPointF4({1, 2, 3}, m);
    EXPECT_FLOAT_EQ(a.x, 8.0f);
    EXPECT_FLOAT_EQ(a.y, 1.0f);
    EXPECT_FLOAT_EQ(a.z, 3.5f);
    // The two variants must agree exactly, not just within float tolerance.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

TEST_F(GeometryTest, NearestToCentroid)
{
    const Vector pts[] = {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(nearestToCentroid(pts, 3), 2);
    // An empty set gives -1, so the result must be checked before it is used as an index.
    EXPECT_EQ(nearestToCentroid(pts, 0), -1);
    // Both points are 1 away from the centroid at the origin, and the lower index wins.
    const Vector tie[] = {{-1, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(nearestToCentroid(tie, 2), 0);
}

TEST_F(GeometryTest, PolygonWinding)
{
    const Vector square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case {
        Vector normal, view;
        int clockwise;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0.5, 0.5, 10}, 0},
        {{0, 0, 1}, {0.5, 0.5, -10}, 1},
        {{0, 0, -3}, {0.5, 0.5, 10}, 0},  // the normal is turned toward the viewer
    };
    for (const Case& c : cases) {
        // The function takes the normal by reference, scales it to unit length and turns it toward
        // the viewer, so each case works on its own copy.
        Vector n = c.normal;
        EXPECT_EQ(isPolygonClockwise(n, c.view, square, 4), c.clockwise);
        EXPECT_NEAR(vectorLength(n), 1.0, 1e-15);
        EXPECT_GT(n * (c.view - square[0]), 0.0);
    }
    // A concave outline whose first reference point lies on the outline.
    const Vector arrow[] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 1, 0}, {0, 4, 0}};
    Vector n(0, 0, 1);
    EXPECT_EQ(isPolygonClockwise(n, {1, 1, 5}, arrow, 6), 0);
    Vector none(0, 0, 1);
    EXPECT_EQ(isPolygonClockwise(none, {0, 0, 1}, arrow, 0), 0);
}

TEST_F(GeometryTest, AllPointsOnOneSide)
{
    const Vector n(0, 0, 1), p(0, 0, 0);
    struct Case {
        std::vector<Vector> points;
        bool expected;
    };
    const Case cases[] = {
        {{}, true},
        {{{0, 0, -1}, {1, 1, -2}}, true},
        {{{0, 0, 1}, {1, 1, 2}}, true},
        {{{0, 0, 1}, {1, 1, -2}}, false},
        {{{5, 0, 0}, {1, 1, -2}}, true},  // on the plane counts with the positive side
        {{{5, 0, 0}, {1, 1, 2}}, false},
        {{{0, 0, -1}, {0, 0, 5e-7}}, false},  // one point within 1e-6 of p
    };
    // For the empty set data() may be null, so the count has to be looked at before the pointer is
    // used.
    for (const Case& c : cases)
        EXPECT_EQ(allPointsOnOneSide(n, p, c.points.data(), static_cast<int>(c.points.size())), c.expected);
}

}  // namespace
