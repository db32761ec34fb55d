/*
 * Checks the inverse, the LU factorisation and the solver against Eigen and against small matrices
 * worked by hand, then the temporary stack and the numeric helpers beneath them. minv goes
 * straight from matrix to inverse, while ludcmp overwrites the matrix with its factors and fills a
 * permutation that lusolve needs afterwards. Matrices are row-major arrays of doubles throughout.
 * Tests that touch the temporary stack take a mark first and release back to it, because that
 * stack is shared state.
 */
#include "core/LUDecomposition.h"
#include "core/MatrixStack.h"
#include "core/NumericServices.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Eigen stores matrices by column unless told otherwise, so without the RowMajor type the map
// would read the transpose. Returning by value copies the numbers out of the caller's array.
RowMatrix toEigen(int n, const double* a)
{
    return Eigen::Map<const RowMatrix>(a, n, n);
}

struct InverseCase {
    const char* name;
    int n;
    std::vector<double> a;
};

TEST(LUDecomposition, InverseMatchesEigenAndGivesIdentity)
{
    const InverseCase cases[] = {
        {"1x1", 1, {4}},
        {"identity 4", 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"general 3", 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}},
        {"needs pivoting", 3, {0, 1, 2, 1, 0, 3, 4, -3, 8}},
        {"badly scaled rows", 3, {1e-6, 2e-6, 1e-6, 3e4, 1e4, -2e4, 5, 6, 7}},
        {"general 5", 5, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3}},
    };
    for (const InverseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> inv(c.a.size());
        ASSERT_EQ(minv(c.n, c.a.data(), inv.data()), inv.data());
        const RowMatrix A = toEigen(c.n, c.a.data());
        const RowMatrix X = toEigen(c.n, inv.data());
        // The bound grows with the norms of A and X, so the badly scaled case is held to the same
        // relative accuracy as the identity.
        EXPECT_LT((A * X - RowMatrix::Identity(c.n, c.n)).norm(), 1e-13 * A.norm() * X.norm());
        EXPECT_LT((X - A.inverse()).norm(), 1e-9 * (1.0 + X.norm()));
    }
}

TEST(LUDecomposition, RigidTransformInvertsToTransposedRotation)
{
    const double c = std::cos(0.3), s = std::sin(0.3);
    const double T[16] = {c, -s, 0, 1, s, c, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    double inv[16];
    ASSERT_NE(minv(4, T, inv), nullptr);
    // For a rotation R and translation t = (1, 2, 3), the inverse holds R transposed and -R^T t;
    // its first translation entry is therefore -(c * 1 + s * 2).
    const double expected[16] = {c, s, 0, -(c * 1 + s * 2), -s, c, 0, -(-s * 1 + c * 2), 0, 0, 1, -3, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(inv[i], expected[i], 1e-12) << i;
}

TEST(LUDecomposition, InvertsInPlaceAndLeavesInputOtherwiseUntouched)
{
    double a[4] = {4, 7, 2, 6};
    const double original[4] = {4, 7, 2, 6};
    double out[4];
    minv(2, a, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a[i], original[i]);
    // Source and destination are the same array here, and the result must agree with the
    // separate-output call above.
    ASSERT_EQ(minv(2, a, a), a);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(a[i], out[i]);
    // The determinant is 4 * 6 - 7 * 2 = 10, so the first row of the inverse is 6/10 and -7/10.
    EXPECT_NEAR(a[0], 0.6, 1e-15);
    EXPECT_NEAR(a[1], -0.7, 1e-15);
}

TEST(LUDecomposition, SingularInputs)
{
    struct Case {
        const char* name;
        std::vector<double> a;
        bool null;
    };
    // A null result depends on a row whose entries are all tiny, not on singularity: two equal
    // ordinary rows still yield a pointer, with huge values behind it.
    const Case cases[] = {
        {"zero row", {1, 2, 3, 0, 0, 0, 4, 5, 6}, true},
        {"tiny row", {1, 2, 3, 1e-12, -1e-12, 5e-13, 4, 5, 6}, true},
        {"uniformly tiny matrix", {1e-13, 2e-13, 0, -1e-13, 3e-13, 1e-13, 2e-13, 0, 1e-13}, true},
        {"equal rows of ordinary size", {1, 2, 3, 1, 2, 3, 4, 5, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double out[9];
        const double* result = minv(3, c.a.data(), out);
        EXPECT_EQ(result == nullptr, c.null);
        if (result) {
            // A zero pivot became 1e-20: the inverse is enormous.
            double biggest = 0;
            for (double v : out)
                biggest = std::max(biggest, std::fabs(v));
            EXPECT_GT(biggest, 1e15);
        }
    }
}

TEST(LUDecomposition, EqualScaledCandidatesPickTheLaterRow)
{
    double m[4] = {1, 0, 1, 1};
    double* rows[2] = {m, m + 2};
    int perm[2];
    double parity = 0;
    // Each row's largest entry is 1, so both candidates for the first pivot scale to 1 / 1. The
    // tie goes to row 1, and the single swap turns the parity to -1.
    ASSERT_EQ(ludcmp(2, rows, perm, &parity), 0);
    EXPECT_EQ(perm[0], 1);
    EXPECT_EQ(parity, -1.0);
    // Rows swapped: U = [[1, 1], [0, -1]], L(1,0) = 1.
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[1], 1);
    EXPECT_EQ(m[2], 1);
    EXPECT_EQ(m[3], -1);
    // The right-hand side is given in the original row order. Permuted to (5, 2), it goes forward
    // to (5, -3) and back to 3 and 5 - 3 = 2.
    double b[2] = {2, 5};  // x = (2, 3)
    lusolve(2, rows, perm, b);
    EXPECT_DOUBLE_EQ(b[0], 2);
    EXPECT_DOUBLE_EQ(b[1], 3);
}

TEST(LUDecomposition, SolveResidualAgainstEigen)
{
    const int n = 6;
    RowMatrix A(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            A(i, j) = std::sin(1.0 + i * 7 + j * 3) + (i == j ? 3.0 : 0.0);
    // The factorisation overwrites its matrix through the row pointers, so it gets a copy and A
    // stays available for the residual.
    RowMatrix work = A;
    std::vector<double*> rows(n);
    for (int i = 0; i < n; ++i)
        rows[i] = work.data() + i * n;
    std::vector<int> perm(n);
    double parity;
    ASSERT_EQ(ludcmp(n, rows.data(), perm.data(), &parity), 0);
    Eigen::VectorXd b(n);
    b << 0, 0, 1, -2, 0.5, 3;  // leading zeros exercise the skipped start
    Eigen::VectorXd x = b;
    lusolve(n, rows.data(), perm.data(), x.data());
    EXPECT_LT((A * x - b).norm(), 1e-12);
    // U's diagonal ends up on the diagonal of work; its product, with the sign from the row swaps,
    // is the determinant.
    EXPECT_NEAR(parity * work.diagonal().prod(), A.determinant(), 1e-9);
}

TEST(LUDecomposition, NullDestinationUsesTheTemporaryStack)
{
    const int mark = mmark();
    const double a[4] = {2, 0, 0, 4};
    double* inv = minv(2, a, nullptr);
    ASSERT_NE(inv, nullptr);
    // The mark counts doubles: a 2x2 inverse moves it by four.
    EXPECT_EQ(mmark(), mark + 4);
    EXPECT_DOUBLE_EQ(inv[0], 0.5);
    EXPECT_DOUBLE_EQ(inv[3], 0.25);
    mrelease(mark);
    // A later stack user overwrites the released result.
    double* next = mtmp(4);
    // Getting the same address back shows that inv must not be read once its mark is released.
    EXPECT_EQ(next, inv);
    mrelease(mark);

    const double singular[4] = {0, 0, 1, 1};
    EXPECT_EQ(minv(2, singular, nullptr), nullptr);
    // A failed call does not give its block back, so the caller has to release to its own mark in
    // either case.
    EXPECT_EQ(mmark(), mark + 4);  // the block stays taken
    mrelease(mark);
}

TEST(NumericServices, ReportRowPointersAndFormatting)
{
    EXPECT_EQ(numericError("memory allocation 1 failed in minv", 1), 42);

    double block[12];
    double** rows = makeRowPointers(3, 4, block);
    ASSERT_NE(rows, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i], block + 4 * i);
    // Only the pointer array is freed; the doubles it points into belong to the caller.
    std::free(rows);

    const char* first = formatToStaticBuffer("%12.5e ", 1.5);
    EXPECT_STREQ(first, " 1.50000e+00 ");
    const char* second = formatToStaticBuffer(" %.8f ", -2.0);
    // Both calls return one shared buffer, so the first text had to be checked before the second
    // call replaced it.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, " -2.00000000 ");
    const std::string longText(4000, 'x');
    // Long output is cut, not refused: 2559 characters and the terminator take 2560 bytes.
    EXPECT_EQ(std::string(formatToStaticBuffer("%s", longText.c_str())).size(), 2559u);
}

}  // namespace
