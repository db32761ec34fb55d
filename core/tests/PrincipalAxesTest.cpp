/*
 * Checks the principal axes of point sets and the symmetric eigen-decomposition beneath them, then
 * some rigid transform helpers. Points go to a covariance matrix, which is decomposed into
 * eigenvectors stored as rows and eigenvalues sorted by falling magnitude. The build flavour is
 * process-wide state that affects rounding, so the parameterised tests run under both flavours and
 * each test that changes it puts ModellingProgram back. The sign of an axis is arbitrary, which is
 * why many comparisons take absolute values.
 */
#include "core/BuildFlavour.h"
#include "core/Matrix.h"
#include "core/MatrixStack.h"
#include "core/PrincipalAxes.h"

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Restores the process-wide flavour after each test.
class PrincipalAxesTest : public ::testing::TestWithParam<BuildFlavour> {
protected:
    void SetUp() override { setBuildFlavour(GetParam()); }
    void TearDown() override { setBuildFlavour(BuildFlavour::ModellingProgram); }
};

INSTANTIATE_TEST_SUITE_P(Flavours, PrincipalAxesTest,
                         ::testing::Values(BuildFlavour::ModellingProgram, BuildFlavour::ScanProcessor),
                         [](const auto& info) {
                             // These strings become part of the test names, where gtest accepts
                             // only letters, digits and underscores.
                             return info.param == BuildFlavour::ModellingProgram ? "ModellingProgram"
                                                                                 : "ScanProcessor";
                         });

TEST_P(PrincipalAxesTest, RectangleInThePlane)
{
    Vector pts[4] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}};
    PrincipalAxes axes(4, pts, true);
    double cov[9];
    axes.computeCovariance(cov);
    EXPECT_DOUBLE_EQ(axes.centroid.x, 1);
    EXPECT_DOUBLE_EQ(axes.centroid.y, 0.5);
    EXPECT_DOUBLE_EQ(axes.centroid.z, 0);
    const Vector box = axes.getBoxCentre();
    EXPECT_DOUBLE_EQ(box.x, 1);
    EXPECT_DOUBLE_EQ(box.y, 0.5);
    // The sums are divided by n - 1. All four points are 1 away from the centroid in x, giving 4 /
    // 3, and 0.5 away in y, giving 4 * 0.25 / 3 = 1 / 3.
    EXPECT_NEAR(cov[0], 4.0 / 3, 1e-15);
    EXPECT_NEAR(cov[4], 1.0 / 3, 1e-15);
    EXPECT_EQ(cov[8], 0);
    EXPECT_EQ(cov[1], 0);

    double rows[9];
    axes.axesOfStoredCovariance(rows);
    const double expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(std::fabs(rows[i]), expected[i], 1e-15) << i;
    // getEigenvalues allocates the array and returns its length; the caller owns it and frees it
    // with delete[].
    double* values = nullptr;
    ASSERT_EQ(axes.getEigenvalues(&values), 3);
    EXPECT_NEAR(values[0], 4.0 / 3, 1e-15);
    EXPECT_NEAR(values[1], 1.0 / 3, 1e-15);
    EXPECT_EQ(values[2], 0);
    delete[] values;
    // The covariance of this rectangle is already diagonal, so there is nothing to rotate away.
    EXPECT_EQ(axes.rotationCount, 0);
}

TEST_P(PrincipalAxesTest, DiagonalMatrixMakesNoRotationAndSortsByMagnitude)
{
    // Sorting goes by magnitude and keeps the sign: -5, 3, 1. The rows move along with their
    // values, so the first row is (0, 1, 0), the axis that held -5.
    const double a[9] = {3, 0, 0, 0, -5, 0, 0, 0, 1};
    PrincipalAxes axes;
    double rows[9];
    axes.eigenDecompose(3, a, rows);
    EXPECT_EQ(axes.rotationCount, 0);
    EXPECT_EQ(axes.eigenvalues[0], -5);
    EXPECT_EQ(axes.eigenvalues[1], 3);
    EXPECT_EQ(axes.eigenvalues[2], 1);
    const double expected[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(rows[i], expected[i]) << i;
}

TEST_P(PrincipalAxesTest, EqualMagnitudesPreferTheLaterIndex)
{
    // Both values have magnitude 2, and the one at index 1 comes first. The order of ties decides
    // which axis is reported first, so it is fixed here.
    const double a[4] = {2, 0, 0, -2};
    PrincipalAxes axes;
    double rows[4];
    axes.eigenDecompose(2, a, rows);
    EXPECT_EQ(axes.eigenvalues[0], -2);
    EXPECT_EQ(axes.eigenvalues[1], 2);
}

TEST_P(PrincipalAxesTest, AgreesWithEigensSelfAdjointSolver)
{
    // Taken once around all 40 decompositions, so stack space lost in any of them shows at the
    // end.
    const int mark = mmark();
    for (int seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        // Sizes run from 2 to 8: seed 0 gives 2, seed 6 gives 8 and seed 7 starts again at 2.
        const int n = 2 + seed % 7;
        RowMatrix m(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                m(i, j) = std::sin(seed * 3.3 + i * 1.9 + j * 0.7) * (seed % 3 == 0 ? 1e3 : 1.0);
        // Adding the transpose makes the matrix symmetric, as both solvers require.
        const RowMatrix a = m + m.transpose();
        std::vector<double> rows(n * n);
        PrincipalAxes axes;
        axes.eigenDecompose(n, a.data(), rows.data());
        const RowMatrix V = Eigen::Map<const RowMatrix>(rows.data(), n, n);
        const Eigen::VectorXd d = Eigen::Map<const Eigen::VectorXd>(axes.eigenvalues, n);
        // The scan processor's single-precision rounding tests stop earlier.
        const double scale = a.norm() * (GetParam() == BuildFlavour::ScanProcessor ? 1e6 : 1.0);
        // a = V^T diag(d) V with orthonormal rows.
        EXPECT_LT((V.transpose() * d.asDiagonal() * V - a).norm(), 1e-12 * scale);
        // Orthonormality does not depend on the size of a, so its norm is divided out again and
        // only the allowance for the flavour stays.
        EXPECT_LT((V * V.transpose() - RowMatrix::Identity(n, n)).norm(), 1e-12 * scale / a.norm());
        for (int i = 0; i + 1 < n; ++i)
            EXPECT_GE(std::fabs(d[i]), std::fabs(d[i + 1]));
        Eigen::VectorXd expected = Eigen::SelfAdjointEigenSolver<RowMatrix>(a).eigenvalues();
        // Eigen returns the eigenvalues in ascending order by value, so they are put in order of
        // magnitude before the comparison.
        std::sort(expected.data(), expected.data() + n, [](double x, double y) { return std::fabs(x) > std::fabs(y); });
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(d[i], expected[i], 1e-12 * scale);
    }
    EXPECT_EQ(mmark(), mark);
}

TEST_P(PrincipalAxesTest, TiltedPlaneHasItsNormalLast)
{
    std::vector<Vector> pts;
    // u and w span the plane. The points have no spread across it, so the eigenvalue along the
    // normal is 0, the smallest in magnitude, and the normal ends up in the last row.
    const Vector u(1, 1, 0), w(0, 0.6, 0.8);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 5; ++j)
            pts.push_back(Vector(3, -2, 1) + (i * 0.5) * unitVector(u) + (j * 0.3) * w);
    PrincipalAxes axes(static_cast<int>(pts.size()), pts.data());
    double cov[9], rows[9];
    axes.computeCovariance(cov);
    axes.fromCovariance(cov, rows);
    const Vector normal = unitVector(crossProduct(u, w));
    EXPECT_NEAR(std::fabs(rows[6] * normal.x + rows[7] * normal.y + rows[8] * normal.z), 1.0, 1e-12);
    EXPECT_NEAR(axes.eigenvalues[2], 0.0, 1e-12);
    // fromCovariance leaves its input alone.
    double again[9];
    axes.computeCovariance(again);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(cov[i], again[i]);
}

TEST_P(PrincipalAxesTest, StoredCovarianceKeepsDiagonalAndLowerTriangle)
{
    Vector pts[5] = {{0, 0, 0}, {1, 2, 0}, {2, 1, 1}, {-1, 0, 2}, {0, 3, -1}};
    PrincipalAxes axes(5, pts);
    double cov[9], rows[9];
    axes.computeCovariance(cov);
    axes.axesOfStoredCovariance(rows);
    // Entries 1, 2 and 5 lie above the diagonal and end as exact zeros. After the call the stored
    // matrix is therefore no longer symmetric, and code that needs the full one must read the
    // lower triangle.
    EXPECT_EQ(axes.covariance[1], 0.0);
    EXPECT_EQ(axes.covariance[2], 0.0);
    EXPECT_EQ(axes.covariance[5], 0.0);
    for (int i : {0, 3, 4, 6, 7, 8})
        EXPECT_EQ(axes.covariance[i], cov[i]) << i;
}

TEST_P(PrincipalAxesTest, MatricesAndInverseLargestEigenvalue)
{
    const double a[4] = {2, 1, 1, 2};  // eigenvalues 3 and 1
    PrincipalAxes axes;
    Matrix vectors(2, 2, 0.0), values(2, 1, 0.0);
    axes.eigenToMatrices(2, a, vectors, values);
    EXPECT_NEAR(values[0], 3, 1e-14);
    EXPECT_NEAR(values[1], 1, 1e-14);
    // The eigenvector for 3 is (1, 1) / sqrt(2). Its two equal components are read from row 0, so
    // the Matrix form keeps eigenvectors in rows too.
    EXPECT_NEAR(std::fabs(vectors(0, 0)), std::sqrt(0.5), 1e-14);
    EXPECT_NEAR(vectors(0, 0), vectors(0, 1), 1e-14);
    double out[4];
    // The largest eigenvalue is 3, so the inverse is 1 / 3.
    EXPECT_NEAR(axes.inverseLargestEigenvalue(2, a, out), 1.0 / 3, 1e-14);
}

TEST(PrincipalAxes, NoEigenvaluesBeforeAnyDecomposition)
{
    Vector pts[2] = {{0, 0, 0}, {1, 1, 1}};
    PrincipalAxes copied(2, pts);
    double* sentinel = nullptr;
    // Having points is not enough: until something is decomposed the count is 0 and the pointer
    // stays null, so there is nothing to free.
    EXPECT_EQ(copied.getEigenvalues(&sentinel), 0);
    EXPECT_EQ(sentinel, nullptr);
    PrincipalAxes empty;
    EXPECT_EQ(empty.getEigenvalues(&sentinel), 0);
}

TEST(PrincipalAxes, FlavourChangesOnlyRounding)
{
    Vector pts[6] = {{0.1, 0.2, 0.3}, {1.7, -0.4, 2.2}, {3.1, 1.1, -0.9}, {-2.3, 0.8, 0.4}, {0.9, 2.7, 1.5}, {1.3, -1.9, 0.2}};
    double cov[2][9], rows[2][9];
    for (int f = 0; f < 2; ++f) {
        // The flavour is set before the object is built, so construction, covariance and
        // decomposition all run under it.
        setBuildFlavour(f == 0 ? BuildFlavour::ModellingProgram : BuildFlavour::ScanProcessor);
        PrincipalAxes axes(6, pts, true);
        axes.computeCovariance(cov[f]);
        axes.fromCovariance(cov[f], rows[f]);
    }
    // This test does not use the fixture, so it has to restore the flavour itself.
    setBuildFlavour(BuildFlavour::ModellingProgram);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(cov[0][i], cov[1][i], 1e-14);
        // The axes get a far wider tolerance than the covariance, because the scan processor's
        // decomposition stops earlier.
        EXPECT_NEAR(std::fabs(rows[0][i]), std::fabs(rows[1][i]), 1e-6);
    }
}

TEST(TransformMatrices, BuildAndRotation)
{
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double M[16];
    EXPECT_TRUE(buildTransformMatrix(M, I, Vector(1, 2, 3)));
    // The translation fills the last column, at 3, 7 and 11, and the bottom row is 0 0 0 1.
    const double expected[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(M[i], expected[i]);
    const double t[3] = {1, 2, 3};
    // This variant allocates the 16 values, and the caller has to release them with delete[].
    double* N = newTransformMatrix(I, t);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(N[i], expected[i]);
    delete[] N;

    double R[9];
    rotationFromVector(Vector(0, 0, std::numbers::pi / 2), R);
    EXPECT_NEAR(R[0], 0, 1e-15);  // (1, 0, 0) -> (0, 1, 0): column 0
    EXPECT_NEAR(R[3], 1, 1e-15);
    EXPECT_NEAR(R[6], 0, 1e-15);
    // An angle this small counts as no rotation and gives the exact identity; a computed matrix
    // would hold about 1e-6 off the diagonal.
    rotationFromVector(Vector(0, 0, 1e-6), R);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(R[i], I[i]);
    // Agrees with the stack routine away from tiny angles.
    const double v[3] = {0.4, -1.1, 0.7};
    double S[9];
    rotationFromVector(v, R);
    rotvec2mat(v, S);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(R[i], S[i], 1e-14);
}

TEST(TransformMatrices, DistanceToLine)
{
    struct Case {
        Vector r;
        double d;
    };
    // The distance is to the whole line, not to the segment between the two points: (5, 3, 0) lies
    // past the end at x = 2 and is still 3 away.
    const Case cases[] = {{{0, 1, 0}, 1}, {{5, 3, 0}, 3}, {{1, 0, 0}, 0}, {{0.3, 0, 0}, 0}, {{-4, 0, 2}, 2}};
    for (const Case& c : cases)
        EXPECT_NEAR(distanceToLineThroughPoints(Vector(0, 0, 0), Vector(2, 0, 0), c.r), c.d, 1e-12);
    // Points on a skew line give 0, never NaN.
    const Vector p(0.1, 0.7, 1.3), q(2.9, -1.3, 0.4);
    // On the line, rounding can push a squared distance slightly below 0, and its root would be
    // NaN. Any comparison with NaN is false, so EXPECT_GE catches that as well as a negative
    // result.
    for (double s : {0.0, 0.1, 0.37, 0.5, 0.93, 1.0, 2.5})
        EXPECT_GE(distanceToLineThroughPoints(p, q, p + s * (q - p)), 0.0);
}

}  // namespace
