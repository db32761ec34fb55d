#include "fit/FlangeFit.h"
#include "fit/LevelCompensator.h"
#include "SyntheticClouds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

TEST(FlangeFit, EstimateCountsOnlyPointsStrictlyInsideTheBand)
{
    // Reduced points (t, rho): t from 0 to 2, so mean 1 and half-length 1.
    std::vector<Vector> pts = {{0, 5, -1}, {0.5, 1, -1}, {1, 2, -1}, {1.5, 3, -1}, {2, 9, -1}};
    RobustFitter e(pts.data(), 5, nullptr, 1);
    e.setParameterCount(3);
    e.setMinimalSetSize(3);
    for (int i = 0; i < 5; ++i)
        e.inlierFlags[i] = 1;
    ASSERT_EQ(flangeEstimate(&e), 1);
    EXPECT_DOUBLE_EQ(e.parameters[0], 1.0);
    EXPECT_DOUBLE_EQ(e.parameters[1], 1.0);
    EXPECT_DOUBLE_EQ(e.parameters[2], 2.0);
    e.fixParameter(2, 0.7);
    ASSERT_EQ(flangeEstimate(&e), 1);
    EXPECT_DOUBLE_EQ(e.parameters[2], 0.7);
}

TEST(FlangeFit, BandOnAPipeEndAmongOutliers)
{
    synthetic::Generator gen(41);
    const Vector axis(0, 0, 1);
    // The pipe runs from z = 0 to z = 2; the flange (radius 0.15) spans z 1.8 .. 1.9.
    auto cloud = gen.cylinder(Vector(0, 0, 1.8), axis, 0.15, 0.1, 1500, 0.001);
    gen.addOutliers(cloud, 0.3, 0.05);
    CylinderCore pipe;
    pipe.setGeometry(0.1, Vector(0, 0, 0), Vector(0, 0, 2));
    pipe.direction = axis;
    RobustFitter e(cloud.data(), static_cast<int>(cloud.size()), nullptr, 1);
    std::unique_ptr<FlangeBand> band(fitFlange(pipe, e));
    ASSERT_TRUE(band) << fitStatusMessage(e.status);
    EXPECT_NEAR(band->radius, 0.15, 0.002);
    EXPECT_NEAR(std::min(band->firstEnd.z, band->secondEnd.z), 1.8, 0.01);
    EXPECT_NEAR(std::max(band->firstEnd.z, band->secondEnd.z), 1.9, 0.01);
    // The band lies nearer the pipe's end: the pipe now ends at its far face.
    EXPECT_EQ(pipe.start.z, 0.0);
    EXPECT_NEAR(pipe.end.z, 1.9, 0.01);
}

TEST(FlangeFit, FlangeInTheMiddleKeepsTheStart)
{
    synthetic::Generator gen(42);
    auto cloud = gen.cylinder(Vector(0, 0, 0.95), Vector(0, 0, 1), 0.2, 0.1, 1000, 0.0005);
    CylinderCore pipe;
    pipe.setGeometry(0.1, Vector(0, 0, 0), Vector(0, 0, 2));
    RobustFitter e(cloud.data(), 1000, nullptr, 1);
    e.fixParameter(0, 1.0);  // the centre exactly halfway
    std::unique_ptr<FlangeBand> band(fitFlange(pipe, e));
    ASSERT_TRUE(band);
    EXPECT_EQ(pipe.start.z, 0.0);
    EXPECT_NEAR(pipe.end.z, 1.05, 0.01);
}

namespace {
struct Header : LevelReadingSource {
    std::map<int, double> values;
    double getHeaderDouble(int code, double d) const override
    {
        auto it = values.find(code);
        return it == values.end() ? d : it->second;
    }
    bool findParameter(int code) const override { return values.count(code) != 0; }
};
}  // namespace

TEST(LevelCompensator, EulerAndJacobi)
{
    double m[9];
    eulerMatrix(0, 0, 0, m);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], (i % 4 == 0) ? 1.0 : 0.0);
    eulerMatrix(0, 0, M_PI / 2, m);
    EXPECT_NEAR(m[3], 1.0, 1e-15);  // x turns into y
    eulerMatrix(0.1, 0.2, 0.3, nullptr);

    double diag[16] = {1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}, v[16];
    EXPECT_EQ(symmetricJacobi(diag, v, 3, true), 0);
    EXPECT_EQ(diag[0], 1.0);  // unsorted: nothing to rotate
    EXPECT_EQ(diag[5], 3.0);
    EXPECT_EQ(symmetricJacobi(diag, v, 5, true), -1);

    double a[16] = {2, 1, 0, 0, 99, 2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0};
    ASSERT_EQ(symmetricJacobi(a, v, 3, true), 0);
    EXPECT_NEAR(a[0], 5.0, 1e-12);
    EXPECT_NEAR(a[5], 3.0, 1e-12);
    EXPECT_NEAR(a[10], 1.0, 1e-12);
    // The eigenvector of 3 is (1, 1, 0) / sqrt 2 up to sign.
    EXPECT_NEAR(std::fabs(v[4]), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(std::fabs(v[5]), std::sqrt(0.5), 1e-12);
}

TEST(LevelCompensator, ComputeFromReadings)
{
    LevelCompensator lc;
    EXPECT_EQ(lc.levelVector[2], 0.0);
    EXPECT_FALSE(lc.compute(nullptr, -0.3373, 2));
    Header h;
    EXPECT_FALSE(lc.compute(&h, -0.3373, 2));  // both third angles 0
    // A level scanner: head turned by 180 degrees between the sets.
    h.values[22022] = 10.0;
    h.values[22122] = 190.0;
    for (int mode = 0; mode <= 2; ++mode) {
        ASSERT_TRUE(lc.compute(&h, -0.3373, mode)) << mode;
        EXPECT_EQ(lc.levelTransform[15], 1.0);
        EXPECT_EQ(lc.levelTransform[3], 0.0);
        // The rotation part stays a rotation.
        const double* t = lc.levelTransform;
        const Vector c0(t[0], t[4], t[8]), c1(t[1], t[5], t[9]);
        EXPECT_NEAR(vectorLength(c0), 1.0, 1e-9);
        EXPECT_NEAR(c0 * c1, 0.0, 1e-9);
    }
    ASSERT_TRUE(lc.compute(&h, -0.3373, 0));
    EXPECT_NEAR(std::fabs(lc.levelVector[2]), 1.0, 1e-9);
    // Small tilts give a level vector tilted the same small amount.
    h.values[22020] = 0.05;
    h.values[22120] = -0.05;
    ASSERT_TRUE(lc.compute(&h, -0.3373, 0));
    EXPECT_NEAR(std::acos(std::fabs(lc.levelVector[2])), 0.05 * M_PI / 180, 1e-6);
    EXPECT_NEAR(lc.readings[0], -0.05 * M_PI / 180, 1e-15);
    // Without set 3, set 1 stands in for it.
    EXPECT_DOUBLE_EQ(lc.readings[2], lc.readings[0]);
    clearLevelReadings(lc);
    EXPECT_EQ(lc.readings[0], 0.0);
    EXPECT_EQ(lc.levelVector[2], 0.0);
}
