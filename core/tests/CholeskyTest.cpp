/*
 * Checks Cholesky factoring and solving on matrices passed as arrays of row pointers. chdcmp
 * writes the lower factor into l and returns l's rows, or null when the matrix is not positive
 * definite; chdsol then solves from that l, so each solve here follows a successful factorisation.
 * Expected values are worked by hand or taken from Eigen.
 */
#include "core/Cholesky.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A square matrix held contiguously with its row pointers.
struct Square {
    // Without v the matrix starts as zeros. The rows point into this object's own values, for n 2
    // at elements 0 and 2, so a copy's rows would still point into the source.
    explicit Square(int n_, std::vector<double> v = {}) : n(n_), values(v.empty() ? std::vector<double>(n_ * n_) : v)
    {
        for (int i = 0; i < n; ++i)
            rows.push_back(values.data() + i * n);
    }
    int n;
    std::vector<double> values;
    std::vector<double*> rows;
};

TEST(Cholesky, FactorsAndSolvesSmallPositiveDefiniteSystems)
{
    struct Case {
        const char* name;
        int n;
        std::vector<double> a;
        std::vector<double> l;
        std::vector<double> b;
        std::vector<double> x;
    };
    // For 2x2 the factor is 2, then 2 / 2 = 1, then sqrt(3 - 1 * 1). Forward substitution of {6,
    // 5} gives 3 and sqrt(2), back substitution 1 and 1.
    const Case cases[] = {
        {"1x1", 1, {4}, {2}, {8}, {2}},
        {"2x2", 2, {4, 2, 2, 3}, {2, 0, 1, std::sqrt(2.0)}, {6, 5}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Square a(c.n, c.a), l(c.n);
        ASSERT_EQ(chdcmp(a.rows.data(), c.n, l.rows.data()), l.rows.data());
        for (size_t i = 0; i < c.l.size(); ++i)
            EXPECT_NEAR(l.values[i], c.l[i], 1e-15);
        std::vector<double> x(c.n);
        chdsol(l.rows.data(), c.n, c.b.data(), x.data());
        for (int i = 0; i < c.n; ++i)
            EXPECT_NEAR(x[i], c.x[i], 1e-14);
        // x may be b.
        std::vector<double> bx = c.b;
        chdsol(l.rows.data(), c.n, bx.data(), bx.data());
        for (int i = 0; i < c.n; ++i)
            EXPECT_NEAR(bx[i], c.x[i], 1e-14);
    }
}

TEST(Cholesky, NotPositiveDefinite)
{
    struct Case {
        const char* name;
        int n;
        std::vector<double> a;
    };
    // The second pivot is 1 - 2 * 2 = -3 in the indefinite case and 1 - 1 * 1 = 0 in the singular
    // one: zero must be refused like a negative.
    const Case cases[] = {
        {"indefinite", 2, {1, 2, 2, 1}},
        {"zero first pivot", 2, {0, 0, 0, 1}},
        {"negative first pivot", 1, {-1}},
        {"singular", 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Square a(c.n, c.a), l(c.n);
        EXPECT_EQ(chdcmp(a.rows.data(), c.n, l.rows.data()), nullptr) << c.name;
    }
}

TEST(Cholesky, UpperTriangleIsNeverReadAndInputKept)
{
    Square a(2, {4, 2, 2, 3}), b(2, {4, -99, 2, 3}), la(2), lb(2);
    const std::vector<double> before = b.values;
    ASSERT_NE(chdcmp(a.rows.data(), 2, la.rows.data()), nullptr);
    ASSERT_NE(chdcmp(b.rows.data(), 2, lb.rows.data()), nullptr);
    EXPECT_EQ(la.values, lb.values);
    EXPECT_EQ(b.values, before);
}

TEST(Cholesky, FactorAndSolveAgainstEigen)
{
    const int n = 6;
    Eigen::MatrixXd m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m(i, j) = std::cos(i * 1.3 + j * 0.7 + 0.2);
    // The cosine of a sum splits into two products, so m has rank 2 and m times its transpose is
    // singular. The identity raises every eigenvalue to at least 1.
    const Eigen::MatrixXd spd = m * m.transpose() + Eigen::MatrixXd::Identity(n, n);
    Square a(n), l(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a.values[i * n + j] = spd(i, j);
    ASSERT_NE(chdcmp(a.rows.data(), n, l.rows.data()), nullptr);
    const Eigen::MatrixXd expected = spd.llt().matrixL();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR(l.values[i * n + j], expected(i, j), 1e-12);
    Eigen::VectorXd b(n);
    b << 1, -2, 3, 0.5, 0, 4;
    Eigen::VectorXd x(n);
    chdsol(l.rows.data(), n, b.data(), x.data());
    EXPECT_LT((spd * x - b).norm(), 1e-12);
}

}  // namespace
