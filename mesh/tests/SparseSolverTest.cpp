/*
 * Checks an iterative sparse least-squares solver, with its multiply and transpose helpers,
 * against answers worked by hand and one found by Eigen's dense QR. Matrices are lists of row,
 * column and value entries, in no required order, and repeated pairs add up. Results come back
 * through a pointer the callee may set: null asks for a new array, which the test then owns and
 * frees with delete[], while a buffer given to the solver holds the guess and is overwritten.
 */
#include "mesh/SparseSolver.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

std::vector<SparseEntry> identity2() { return {{0, 0, 1.0}, {1, 1, 1.0}}; }

TEST(SparseSolver, IdentityIsSolvedByTheFirstUpdate)
{
    const auto a = identity2();
    const double b[2] = {3.0, 4.0};
    double guess[2] = {1.0, 1.0};
    double* x = guess;
    // The residual at the guess is (2, 3), and for the identity the first step has length 1, so
    // one update lands on (3, 4). The result is still 0, so it does not count updates made.
    EXPECT_EQ(cgneSolveSparse(a.data(), 2, 2, 2, b, x, 1e-5, 200), 0);
    EXPECT_EQ(x, guess);
    EXPECT_DOUBLE_EQ(x[0], 3.0);
    EXPECT_DOUBLE_EQ(x[1], 4.0);
}

TEST(SparseSolver, NoIterationsLeaveTheGuessAndANullGuessIsAllocated)
{
    const auto a = identity2();
    const double b[2] = {3.0, 4.0};
    double* x = nullptr;
    EXPECT_EQ(cgneSolveSparse(a.data(), 2, 2, 2, b, x, 1e-5, 0), 0);
    ASSERT_NE(x, nullptr);
    std::unique_ptr<double[]> owned(x);
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], 1.0);
    // The array from the first call now serves as the guess, so owned still frees the right
    // memory.
    EXPECT_EQ(cgneSolveSparse(a.data(), 2, 2, 2, b, x, 1e-5, 10), 0);
    EXPECT_DOUBLE_EQ(x[0], 3.0);
}

TEST(SparseSolver, OverdeterminedSystemMatchesDenseLeastSquares)
{
    // Seven equations in four unknowns, some entries given as two parts.
    const int m = 7, n = 4;
    Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(m, n);
    std::vector<SparseEntry> entries;
    auto add = [&](int r, int c, double v) {
        entries.push_back({r, c, v});
        dense(r, c) += v;
    };
    add(0, 0, 2.0);
    add(0, 1, -1.0);
    add(1, 1, 3.0);
    add(1, 2, 0.5);
    add(2, 2, 1.5);
    add(2, 3, -2.0);
    add(3, 0, 1.0);
    add(3, 3, 1.0);
    add(4, 0, 0.25);
    add(4, 1, 0.25);
    add(4, 2, 0.25);
    add(4, 3, 0.25);
    add(5, 1, -1.0);
    add(5, 3, 2.0);
    add(6, 2, 1.0);
    add(6, 2, 1.0);  // repeated pair: 2.0 in all
    Eigen::VectorXd b(m);
    b << 1.0, -2.0, 0.5, 3.0, 1.25, -0.75, 2.0;
    // The matrix has full column rank, so the least-squares solution is unique and the two can be
    // compared entry by entry.
    const Eigen::VectorXd expected = dense.colPivHouseholderQr().solve(b);

    double* x = nullptr;
    const int iterations = cgneSolveSparse(entries.data(), static_cast<int>(entries.size()), m, n, b.data(), x,
                                           1e-12, 200);
    std::unique_ptr<double[]> owned(x);
    // Staying under the limit shows that the loop ended by itself and did not run out of
    // iterations.
    EXPECT_LT(iterations, 200);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x[i], expected(i), 1e-9) << i;
}

TEST(SparseSolver, ExhaustedDirectionsEndWithoutNaN)
{
    struct Case {
        const char* name;
        std::vector<SparseEntry> a;
        int m, n;
        std::vector<double> b, guess;
        double tolerance;
    };
    const std::vector<Case> cases = {
        // The guess already solves the system exactly: the normal residual is
        // zero from the start and a zero tolerance never stops the loop.
        {"exact guess", {{0, 0, 1.0}, {1, 1, 1.0}}, 2, 2, {1.0, 1.0}, {1.0, 1.0}, 0.0},
        // Solved in one step, then the residual vanishes with tolerance 0.
        {"solved, tolerance 0", {{0, 0, 1.0}, {1, 1, 1.0}}, 2, 2, {3.0, 4.0}, {1.0, 1.0}, 0.0},
        // An all-zero matrix: A p = 0 for every direction.
        {"zero matrix", {{0, 0, 0.0}, {1, 1, 0.0}}, 2, 2, {3.0, 4.0}, {1.0, 1.0}, 0.0},
        // A column no equation touches stays at its guess.
        {"free column", {{0, 0, 2.0}, {1, 0, 1.0}}, 2, 2, {2.0, 1.0}, {5.0, 7.0}, 0.0},
    };
    for (const Case& c : cases) {
        std::vector<double> x = c.guess;
        double* px = x.data();
        const int iterations = cgneSolveSparse(c.a.data(), static_cast<int>(c.a.size()), c.m, c.n, c.b.data(), px,
                                               c.tolerance, 50);
        // In these cases a step length or direction update can come to 0 / 0, so the solver has to
        // stop before dividing. Only an early end and finite values are asked for, not the
        // solution.
        EXPECT_LT(iterations, 50) << c.name;
        for (double v : x)
            EXPECT_TRUE(std::isfinite(v)) << c.name;
    }
}

TEST(SparseSolver, MultiplyAndTransposeAllocateWhenAsked)
{
    // The rows are (0, 2), (3, 1) and (0, -1), so multiplying by (1, 2) gives 4, 3 + 2 = 5 and -2.
    const std::vector<SparseEntry> a = {{0, 1, 2.0}, {1, 0, 3.0}, {1, 1, 1.0}, {2, 1, -1.0}};
    const double in[2] = {1.0, 2.0};
    double* out = nullptr;
    sparseMultiply(a.data(), 4, 3, 2, in, out);
    std::unique_ptr<double[]> ownedOut(out);
    EXPECT_EQ(out[0], 4.0);
    EXPECT_EQ(out[1], 5.0);
    EXPECT_EQ(out[2], -2.0);
    SparseEntry* t = nullptr;
    // Entries keep their places and only swap indices: the first, at (0, 1), becomes (1, 0).
    sparseTranspose(a.data(), t, 4);
    std::unique_ptr<SparseEntry[]> ownedT(t);
    EXPECT_EQ(t[0].row, 1);
    EXPECT_EQ(t[0].column, 0);
    EXPECT_EQ(t[0].value, 2.0);
    EXPECT_EQ(sumOfSquares(3, out), 16.0 + 25.0 + 4.0);
}

}  // namespace
