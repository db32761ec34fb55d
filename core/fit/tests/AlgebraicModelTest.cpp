/*
 * Gives estimateModel points taken from known shapes and checks that the shape comes back in the
 * parameter array, whose layout depends on the kind set on the model. A result of 0 means success,
 * and the parameters are read only after that; the degenerate and unknown cases check the other
 * codes. One test compares float input with double input exactly, and the last checks the
 * conversion between an axis and its two angles, on which the cylinder and cone checks rely.
 */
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
        // The shift of 0.1 radian keeps the points of the 12-point ring off the coordinate
        // directions through its centre. The ring lies in z = 0 whatever c.z is.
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
    // The circle puts its centre first and its radius last, whereas the sphere's radius comes
    // first.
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
    // A plane and its negated coefficients are the same plane, so either answer is accepted: (0,
    // 0, 1, -5) and (0, 0, -1, 5) both describe z = 5, and multiplying by sign brings them to the
    // first form.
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

// Float points give the coefficients and the sphere of their copy as
// doubles, bit for bit, over clouds of one block and of several, far from
// the origin and about it.
TEST(AlgebraicModel, FloatPointsGiveTheSphereOfTheirDoubles)
{
    struct Case {
        Vector centre;
        double radius;
        int count;
        double outliers;
    };
    const Case cases[] = {{Vector(1, 1, 1), 2.0, 40, 0.0},
                          {Vector(1.0, -2.0, 0.5), 0.4, 30000, 0.3},
                          {Vector(250.0, -120.0, 30.0), 1.5, 20000, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        synthetic::Generator gen(5);
        auto cloud = gen.sphere(c.centre, c.radius, c.count, 0.001);
        gen.addOutliers(cloud, c.outliers, 0.1);
        std::vector<FloatVector> floats;
        std::vector<Vector> doubles;
        for (const Vector& v : cloud) {
            floats.emplace_back(v);
            // Built from the stored float, not from v: rounding to float has already happened, so
            // both clouds hold the same values and exact equality can be demanded.
            doubles.emplace_back(floats.back());
        }
        const int n = static_cast<int>(floats.size());
        AlgebraicModel m;
        m.setKind(AlgebraicSphere);
        m.threads = 1;
        double fromFloats[AlgebraicModel::maxTerms] = {}, fromDoubles[AlgebraicModel::maxTerms] = {};
        ASSERT_EQ(m.solveCoefficients(floats.data(), n, fromFloats), 0);
        ASSERT_EQ(m.solveCoefficients(doubles.data(), n, fromDoubles), 0);
        // Only the first termCount entries belong to the chosen kind; the arrays are sized for the
        // largest one.
        for (int i = 0; i < m.termCount; ++i)
            EXPECT_EQ(fromFloats[i], fromDoubles[i]) << i;
        double a[4] = {}, b[4] = {};
        ASSERT_EQ(m.estimateSphere(floats.data(), n, a), 0);
        ASSERT_EQ(estimateModel(m, doubles.data(), n, b), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(a[i], b[i]) << i;
        // The estimate uses all the points and outliers pull it away, so only the case without
        // them is compared with the true radius.
        if (c.outliers == 0.0) {
            EXPECT_NEAR(a[0], c.radius, 1e-3);
        }
    }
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
    // The fitted point may lie anywhere along the axis, so its distance to the true line is
    // checked and not its coordinates.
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
    // A dot product tells an axis from its opposite: above 0.999999 the two directions agree
    // within about 0.0014 radian, while a reversed axis would give nearly -1.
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
    // An unknown kind is reported as 2 and leaves no terms, which sets it apart from the 1 that a
    // known kind gives for points it cannot fit.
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
    // No component is zero and y is negative, so a lost sign or swapped angle would show. Only the
    // rebuilt axis is compared, which leaves the choice of angles open.
    const Vector a = unitVector(Vector(0.3, -0.5, 0.8));
    double theta, phi;
    axisToAngles(a, theta, phi);
    const Vector b = anglesToAxis(theta, phi);
    EXPECT_NEAR(b.x, a.x, 1e-12);
    EXPECT_NEAR(b.y, a.y, 1e-12);
    EXPECT_NEAR(b.z, a.z, 1e-12);
}
