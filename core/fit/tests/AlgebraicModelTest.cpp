#include "fit/AlgebraicModel.h"
#include "SyntheticClouds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
std::vector<Vector> ring(const Vector& c, double r, int n)
{
    std::vector<Vector> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n + 0.1;
        out.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a), 0.0);
    }
    return out;
}
}  // namespace

TEST(AlgebraicModel, CircleCentreAndRadius)
{
    const auto pts = ring(Vector(1, 2, 0), 3, 12);
    AlgebraicModel m;
    m.setKind(AlgebraicCircle);
    double p[3];
    ASSERT_EQ(estimateModel(m, pts.data(), 12, p), 0);
    EXPECT_NEAR(p[0], 1.0, 1e-9);
    EXPECT_NEAR(p[1], 2.0, 1e-9);
    EXPECT_NEAR(p[2], 3.0, 1e-9);
}

TEST(AlgebraicModel, PlaneNormalAndOffsetEitherSign)
{
    std::vector<Vector> pts;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            pts.emplace_back(i * 0.7, j * 1.3 - 2, 5.0);
    AlgebraicModel m;
    m.setKind(AlgebraicPlane);
    double p[4];
    ASSERT_EQ(estimateModel(m, pts.data(), static_cast<int>(pts.size()), p), 0);
    const double sign = p[2] > 0 ? 1.0 : -1.0;
    EXPECT_NEAR(p[0], 0.0, 1e-9);
    EXPECT_NEAR(p[1], 0.0, 1e-9);
    EXPECT_NEAR(p[2] * sign, 1.0, 1e-9);
    EXPECT_NEAR(p[3] * sign, -5.0, 1e-9);
}

TEST(AlgebraicModel, SphereFromSurfacePoints)
{
    synthetic::Generator gen(3);
    const auto pts = gen.sphere(Vector(1, 1, 1), 2.0, 40, 0.0);
    AlgebraicModel m;
    m.setKind(AlgebraicSphere);
    double p[4];
    ASSERT_EQ(estimateModel(m, pts.data(), 40, p), 0);
    EXPECT_NEAR(p[0], 2.0, 1e-8);
    EXPECT_NEAR(p[1], 1.0, 1e-8);
    EXPECT_NEAR(p[2], 1.0, 1e-8);
    EXPECT_NEAR(p[3], 1.0, 1e-8);
}

TEST(AlgebraicModel, CylinderAxisRadiusAndPoint)
{
    synthetic::Generator gen(4);
    const Vector axis = unitVector(Vector(0.2, 0.3, 1.0));
    const auto pts = gen.cylinder(Vector(0.5, -0.2, 0.1), axis, 0.15, 1.0, 200, 0.0);
    AlgebraicModel m;
    m.setKind(AlgebraicCylinder);
    double p[6];
    ASSERT_EQ(estimateModel(m, pts.data(), 200, p), 0);
    EXPECT_LT(synthetic::axisAngle(anglesToAxis(p[0], p[1]), axis), 1e-6);
    EXPECT_NEAR(p[2], 0.15, 1e-6);
    EXPECT_LT(synthetic::distanceToLine(Vector(p[3], p[4], p[5]), Vector(0.5, -0.2, 0.1), axis), 1e-6);
}

TEST(AlgebraicModel, ConeHalfAngleAndAxisTowardThePoints)
{
    synthetic::Generator gen(6);
    const Vector apex(0.3, 0.1, -0.2), axis = unitVector(Vector(0.1, -0.2, 1.0));
    const double half = M_PI / 6;
    const auto pts = gen.cone(apex, axis, half, 0.2, 1.0, 300, 0.0);
    AlgebraicModel m;
    m.setKind(AlgebraicCone);
    double p[6];
    ASSERT_EQ(estimateModel(m, pts.data(), 300, p), 0);
    EXPECT_NEAR(p[2], 0.5236, 1e-4);
    EXPECT_GT(anglesToAxis(p[0], p[1]) * axis, 0.999999);
    EXPECT_LT(vectorLength(Vector(p[3], p[4], p[5]) - apex), 1e-6);

    // With the points on the other side the axis turns toward them.
    const auto back = gen.cone(apex, -axis, half, 0.2, 1.0, 300, 0.0);
    ASSERT_EQ(estimateModel(m, back.data(), 300, p), 0);
    EXPECT_LT(anglesToAxis(p[0], p[1]) * axis, -0.999999);
}

TEST(AlgebraicModel, DegenerateAndUnknownKinds)
{
    AlgebraicModel m;
    m.setKind(9);
    double p[6];
    const auto pts = ring(Vector(0, 0, 0), 1, 8);
    EXPECT_EQ(estimateModel(m, pts.data(), 8, p), 2);
    EXPECT_EQ(m.termCount, 0);

    // A sphere fit to coplanar points on a line has its first coefficient 0.
    std::vector<Vector> line;
    for (int i = 0; i < 10; ++i)
        line.emplace_back(i, 0, 0);
    m.setKind(AlgebraicSphere);
    EXPECT_EQ(estimateModel(m, line.data(), 10, p), 1);
}

TEST(AlgebraicModel, AxisAnglesRoundTrip)
{
    const Vector a = unitVector(Vector(0.3, -0.5, 0.8));
    double theta, phi;
    axisToAngles(a, theta, phi);
    const Vector b = anglesToAxis(theta, phi);
    EXPECT_NEAR(b.x, a.x, 1e-12);
    EXPECT_NEAR(b.y, a.y, 1e-12);
    EXPECT_NEAR(b.z, a.z, 1e-12);
}
