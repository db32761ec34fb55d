/*
 * Tests the least-squares refinement from its linear algebra upwards: the Gauss-Jordan solver, the
 * spreading of a covariance over fixed parameters, then whole runs on plane clouds. The refinement
 * tests set parameters, inlier flags and inlier count by hand, because no search or labelling pass
 * runs first to fill them. The last test compares two ways of evaluating the same plane model.
 */
#include "fit/LevenbergMarquardt.h"
#include "fit/PlaneFits.h"
#include "core/Matrix.h"
#include "SyntheticClouds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// Row stride of the matrices below. Even a 2 x 2 system sits in an M x M array, so element (i, j)
// is at i * M + j.
constexpr int M = levenbergMaxParameters;
}

TEST(GaussJordan, SolvesAndInverts)
{
    double a[M * M] = {};
    a[0 * M + 0] = 2;
    a[0 * M + 1] = 1;
    a[1 * M + 0] = 1;
    a[1 * M + 1] = 3;
    double b[M] = {3, 5};
    // Both arguments are overwritten. The system 2x + y = 3, x + 3y = 5 has determinant 5, so b
    // becomes (0.8, 1.4) and a becomes its inverse, (3, -1; -1, 2) / 5.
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
    a[0] = 1;
    a[1] = 2;
    a[M] = 2;
    a[M + 1] = 4;
    double b[M] = {1, 2};
    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0. The right side
    // is consistent, yet the solver must still report failure since there is no unique solution.
    EXPECT_FALSE(gaussJordan(a, 2, M, b, 1, 1));
}

TEST(ExpandCovariance, FixedParametersGetZeroRowsAndColumns)
{
    double c[M * M] = {};
    c[0] = 1;
    c[1] = 2;
    c[M] = 2;
    c[M + 1] = 4;
    // The packed 2 x 2 block belongs to the free parameters 0 and 2. Expanding moves its entry (1,
    // 1), the 4, to (2, 2), and its off-diagonal 2 to (0, 2) and (2, 0).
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
    // Starts at the opposite of the expected answer, so the test fails if refineModel leaves it
    // unwritten.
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
    // The points lie on z = 0.3 + 0.2x, which is (-0.2, 0, 1, -0.3) up to scale. The start misses
    // that in three of its four values.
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
        EXPECT_NEAR(r, 0.0, 1e-7);  // the points are floats
    }

    for (int i = 0; i < 4; ++i)
        e.parameters[i] = start[i];
    // The first run moved the parameters, hence the reload of the start. Clearing the flag then
    // holds the z coefficient at 1.0 while the other three may move.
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
    // Two inliers are fewer than both the minimal set of 3 and the 4 parameters, so the run must
    // return 0.
    e.inlierCount = 2;
    EXPECT_EQ(e.refineToConvergence(planeResidual), 0);
}

namespace {
// The plane residual under another name: the refinement then evaluates it
// point by point instead of from the inliers' moments.
void planeResidualPerPoint(const Vector& q, const Matrix& m, double* residual, double* derivatives)
{
    planeResidual(q, m, residual, derivatives);
}
}  // namespace

// A plane run works from the inliers' sums and moments; it must land where
// the point-by-point run lands, for clouds near and far from the origin,
// with outliers flagged off and with a parameter held fixed.
TEST(LevenbergMarquardt, PlaneRunFromMomentsMatchesThePointByPointRun)
{
    struct Case {
        Vector offset;
        int fixed;
    };
    const Case cases[] = {{Vector(0, 0, 0), -1}, {Vector(2500, -1800, 120), -1}, {Vector(0.3, 0.1, 2), 3}};
    for (const Case& c : cases) {
        synthetic::Generator gen(77);
        std::vector<Vector> pts = gen.plane(unitVector(Vector(0.1, -0.3, 1)), c.offset, 2.0, 5000, 0.001);
        gen.addOutliers(pts, 0.25, 0.2);
        // The last value is chosen so that the start plane misses the cloud's centre by the same
        // residual, 0.002, at any offset.
        const double start[4] = {0.12, -0.29, 1.01, -(Vector(0.12, -0.29, 1.01) * c.offset) + 0.002};
        double result[2][4];
        bool improved[2];
        for (int run = 0; run < 2; ++run) {
            // A new fitter for each run keeps the first run's parameters and flags from leaking
            // into the second.
            RobustFitter e(pts.data(), static_cast<int>(pts.size()), nullptr, 1);
            e.setParameterCount(4);
            e.setMinimalSetSize(3);
            for (int i = 0; i < 4; ++i)
                e.parameters[i] = start[i];
            if (c.fixed >= 0)
                e.fixParameter(c.fixed, start[c.fixed]);
            // Every third point is left out, the rest are the run's inliers.
            e.inlierCount = 0;
            for (int i = 0; i < e.pointCount; ++i) {
                e.inlierFlags[i] = i % 3 != 0;
                e.inlierCount += e.inlierFlags[i];
            }
            ASSERT_TRUE(e.refineModel(run == 0 ? planeResidual : planeResidualPerPoint, improved[run]));
            for (int i = 0; i < 4; ++i)
                result[run][i] = e.parameters[i];
        }
        EXPECT_EQ(improved[0], improved[1]);
        // The same plane: normals within 1e-8 rad, and the same distance to
        // the cloud's centre within 1e-7 m (both runs stop within their own
        // convergence tolerance, not at one exact point).
        Vector normal[2];
        double atCentre[2];
        for (int run = 0; run < 2; ++run) {
            const Vector n(result[run][0], result[run][1], result[run][2]);
            normal[run] = unitVector(n);
            // Dividing by the normal's length removes the free scale of the four parameters.
            // Comparing the raw fourth value would be too strict far out: 3000 m from the origin,
            // a normal difference of 1e-8 rad already shifts it by about 3e-5 m.
            atCentre[run] = (n * c.offset + result[run][3]) / vectorLength(n);
        }
        EXPECT_LT(vectorLength(normal[0] - normal[1]), 1e-8) << "offset " << c.offset.x;
        EXPECT_NEAR(atCentre[0], atCentre[1], 1e-7) << "offset " << c.offset.x;
        if (c.fixed >= 0) {
            EXPECT_EQ(result[0][c.fixed], start[c.fixed]);
        }
    }
}
