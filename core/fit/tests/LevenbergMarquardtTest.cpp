#include "fit/LevenbergMarquardt.h"
#include "fit/PlaneFits.h"
#include "core/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
constexpr int M = levenbergMaxParameters;
}

TEST(GaussJordan, SolvesAndInverts)
{
    double a[M * M] = {};
    a[0 * M + 0] = 2; a[0 * M + 1] = 1;
    a[1 * M + 0] = 1; a[1 * M + 1] = 3;
    double b[M] = {3, 5};
    ASSERT_TRUE(gaussJordan(a, 2, M, b, 1, 1));
    EXPECT_NEAR(b[0], 0.8, 1e-12);
    EXPECT_NEAR(b[1], 1.4, 1e-12);
    EXPECT_NEAR(a[0 * M + 0], 0.6, 1e-12);
    EXPECT_NEAR(a[0 * M + 1], -0.2, 1e-12);
    EXPECT_NEAR(a[1 * M + 1], 0.4, 1e-12);
}

TEST(GaussJordan, SingularSystemFails)
{
    double a[M * M] = {};
    a[0] = 1; a[1] = 2; a[M] = 2; a[M + 1] = 4;
    double b[M] = {1, 2};
    EXPECT_FALSE(gaussJordan(a, 2, M, b, 1, 1));
}

TEST(ExpandCovariance, FixedParametersGetZeroRowsAndColumns)
{
    double c[M * M] = {};
    c[0] = 1; c[1] = 2; c[M] = 2; c[M + 1] = 4;
    const std::uint8_t flags[3] = {1, 0, 1};
    expandCovariance(c, 3, flags, 2);
    EXPECT_EQ(c[0 * M + 0], 1);
    EXPECT_EQ(c[0 * M + 2], 2);
    EXPECT_EQ(c[2 * M + 0], 2);
    EXPECT_EQ(c[2 * M + 2], 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c[1 * M + i], 0);
        EXPECT_EQ(c[i * M + 1], 0);
    }
}

TEST(LevenbergMarquardt, ExactModelReportsNoImprovementAndKeepsParameters)
{
    std::vector<Vector> pts;
    for (int i = 0; i < 10; ++i)
        pts.emplace_back(i * 0.1, (i % 3) * 0.2, 1.0);
    RobustFitter e(pts.data(), 10, nullptr, 1);
    e.setParameterCount(4);
    e.setMinimalSetSize(3);
    const double exact[4] = {0, 0, 1, -1};
    for (int i = 0; i < 4; ++i)
        e.parameters[i] = exact[i];
    for (int i = 0; i < 10; ++i)
        e.inlierFlags[i] = 1;
    e.inlierCount = 10;
    bool improved = true;
    ASSERT_TRUE(e.refineModel(planeResidual, improved));
    EXPECT_FALSE(improved);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(e.parameters[i], exact[i]);
}

TEST(LevenbergMarquardt, RefinesAPerturbedPlaneAndRespectsFixedParameters)
{
    std::vector<Vector> pts;
    for (int i = 0; i < 20; ++i)
        pts.emplace_back(i * 0.05, (i % 4) * 0.1, 0.3 + 0.2 * i * 0.05);
    RobustFitter e(pts.data(), 20, nullptr, 1);
    e.setParameterCount(4);
    e.setMinimalSetSize(3);
    const double start[4] = {-0.15, 0.05, 1.0, -0.25};
    for (int i = 0; i < 4; ++i)
        e.parameters[i] = start[i];
    for (int i = 0; i < 20; ++i)
        e.inlierFlags[i] = 1;
    e.inlierCount = 20;
    bool improved = false;
    ASSERT_TRUE(e.refineModel(planeResidual, improved));
    EXPECT_TRUE(improved);
    Matrix row(1, 4, 0.0);
    for (int i = 0; i < 4; ++i)
        row[i] = e.parameters[i];
    for (const Vector& p : pts) {
        double r;
        planeResidual(p, row, &r, nullptr);
        EXPECT_NEAR(r, 0.0, 1e-7); // the points are floats
    }

    for (int i = 0; i < 4; ++i)
        e.parameters[i] = start[i];
    e.freeFlags[2] = 0;
    EXPECT_EQ(e.refineToConvergence(planeResidual), 1);
    EXPECT_DOUBLE_EQ(e.parameters[2], 1.0);
}

TEST(LevenbergMarquardt, ConvergenceRunNeedsEnoughInliers)
{
    std::vector<Vector> pts(5);
    RobustFitter e(pts.data(), 5, nullptr, 1);
    e.setParameterCount(4);
    e.setMinimalSetSize(3);
    e.inlierCount = 2;
    EXPECT_EQ(e.refineToConvergence(planeResidual), 0);
}
