/*
 * Runs the QZ stages on small matrix pencils and checks the results against hand-computed answers,
 * the defining relation and Eigen's own solver. Most tests go through solve, which copies A and B
 * into one-based arrays, calls the four stages in a fixed order and returns alpha, beta and the
 * vectors. expectEigenpairs then puts those back into the original matrices, so it depends on how
 * complex pairs are packed into the columns. The last test calls the first two stages directly to
 * see what they leave in the arrays.
 */
#include "core/QZ.h"

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

// n x n matrix with rows indexed 1..n, each row n + 1 doubles.
struct OneBased {
    // Row 0 and column 0 exist but hold no matrix entry. The row pointers refer into storage's
    // heap buffer; moving the vectors hands that buffer over, so the pointers still hold after a
    // move.
    explicit OneBased(int n_) : n(n_), storage((n_ + 1) * (n_ + 1), 0.0), rows(n_ + 1)
    {
        for (int i = 0; i <= n; ++i)
            rows[i] = storage.data() + i * (n + 1);
    }
    OneBased(int n_, const Eigen::MatrixXd& m) : OneBased(n_)
    {
        // For n = 3 each row takes 4 doubles, so m(0, 0) goes to rows[1][1], which is storage[5].
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                rows[i][j] = m(i - 1, j - 1);
    }
    double** ptr() { return rows.data(); }
    double operator()(int i, int j) const { return rows[i][j]; }
    int n;
    std::vector<double> storage;
    std::vector<double*> rows;
};

// Output of one run, indexed from 1 like the matrices. Eigenvalue j is (alfr[j] + i alfi[j]) /
// beta[j], kept as a fraction so that an infinite one can be held as beta near 0.
struct Solution {
    std::vector<double> alfr, alfi, beta;
    OneBased z;
    explicit Solution(int n) : alfr(n + 1), alfi(n + 1), beta(n + 1), z(n) {}
};

Solution solve(const Eigen::MatrixXd& A, const Eigen::MatrixXd& B, double tolerance = 1e-15)
{
    const int n = static_cast<int>(A.rows());
    // The stages get these copies to work in, so the caller's A and B stay intact for the residual
    // check.
    OneBased a(n, A), b(n, B);
    Solution s(n);
    // Each stage takes up the arrays as the one before left them, so the order is fixed.
    qzHessenberg(n, a.ptr(), b.ptr(), s.z.ptr());
    qzIterate(n, a.ptr(), b.ptr(), s.z.ptr(), tolerance);
    qzEigenvalues(n, a.ptr(), b.ptr(), s.alfr.data(), s.alfi.data(), s.beta.data(), s.z.ptr());
    qzEigenvectors(n, a.ptr(), b.ptr(), s.alfr.data(), s.alfi.data(), s.beta.data(), s.z.ptr());
    return s;
}

// Checks the defining relation (beta A - alpha B) x = 0 for every eigenpair
// and the modulus-1 scaling of the vectors.
void expectEigenpairs(const Eigen::MatrixXd& A, const Eigen::MatrixXd& B, const Solution& s, double tol)
{
    const int n = static_cast<int>(A.rows());
    using C = std::complex<double>;
    for (int j = 1; j <= n; ++j) {
        EXPECT_GE(s.beta[j], 0.0) << j;
        Eigen::VectorXcd x(n);
        C alpha(s.alfr[j], s.alfi[j]);
        // An exact zero marks a real eigenvalue, whose vector is column j alone. A complex pair
        // shares two columns: real parts in the first, imaginary parts in the second.
        if (s.alfi[j] == 0.0) {
            for (int i = 1; i <= n; ++i)
                x[i - 1] = s.z(i, j);
        } else if (s.alfi[j] > 0.0) {
            // Stops before column j + 1 is read past the end when a pair would start in the last
            // column.
            ASSERT_LT(j, n);
            EXPECT_LT(s.alfi[j + 1], 0.0);
            for (int i = 1; i <= n; ++i)
                x[i - 1] = C(s.z(i, j), s.z(i, j + 1));
        } else {
            // Second of a pair: the conjugate of the vector in columns j - 1 and j, hence the
            // minus sign.
            for (int i = 1; i <= n; ++i)
                x[i - 1] = C(s.z(i, j - 1), -s.z(i, j));
        }
        double biggest = 0.0;
        for (int i = 0; i < n; ++i)
            biggest = std::max(biggest, std::abs(x[i]));
        EXPECT_NEAR(biggest, 1.0, 1e-12) << j;
        // Multiplied out by beta instead of divided, so the relation can also be tested when beta
        // is 0 and the eigenvalue infinite.
        const Eigen::VectorXcd residual = (s.beta[j] * A.cast<C>() - alpha * B.cast<C>()) * x;
        // The limit grows with the sizes of A, B, alpha and beta, because rounding errors in the
        // residual do too.
        EXPECT_LT(residual.norm(), tol * (A.norm() + B.norm()) * (1.0 + std::abs(alpha) + s.beta[j])) << j;
    }
}

// Leaves out eigenvalues whose beta is 1e-13 or less, so the result may hold fewer than n values.
// They are sorted by real part, then by imaginary part.
std::vector<std::complex<double>> finiteEigenvalues(const Solution& s, int n)
{
    std::vector<std::complex<double>> v;
    for (int j = 1; j <= n; ++j)
        if (s.beta[j] > 1e-13)
            v.emplace_back(s.alfr[j] / s.beta[j], s.alfi[j] / s.beta[j]);
    auto less = [](std::complex<double> a, std::complex<double> b) {
        return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
    };
    std::sort(v.begin(), v.end(), less);
    return v;
}

TEST(QZ, TransferSign)
{
    struct Case {
        double a, b, result;
    };
    // The result has the size of a and the sign of b. A b of -0.0 counts as positive here, where
    // std::copysign would give -3. EXPECT_EQ treats 0.0 and -0.0 as equal, so the fifth case
    // doesn't test the sign of zero.
    const Case cases[] = {{3, -0.0, 3}, {-3, 2, 3}, {3, -2, -3}, {-3, -2, -3}, {0, -1, -0.0}, {5, 0, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(transferSign(c.a, c.b), c.result) << c.a << " " << c.b;
}

TEST(QZ, DiagonalPencil)
{
    const Eigen::MatrixXd A = Eigen::Vector3d(1, 2, 3).asDiagonal();
    const Eigen::MatrixXd B = Eigen::MatrixXd::Identity(3, 3);
    const Solution s = solve(A, B);
    std::vector<double> values;
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(s.alfi[j], 0.0);
        EXPECT_NEAR(s.beta[j], 1.0, 1e-15);
        values.push_back(s.alfr[j] / s.beta[j]);
        // Each eigenvector is a unit vector with a component of magnitude 1.
        for (int i = 1; i <= 3; ++i) {
            const double m = std::fabs(s.z(i, j));
            EXPECT_TRUE(m < 1e-15 || std::fabs(m - 1.0) < 1e-15) << i << "," << j;
        }
    }
    // The test expects no particular order from the solver, so the values are sorted first.
    std::sort(values.begin(), values.end());
    EXPECT_NEAR(values[0], 1, 1e-14);
    EXPECT_NEAR(values[1], 2, 1e-14);
    EXPECT_NEAR(values[2], 3, 1e-14);
    expectEigenpairs(A, B, s, 1e-13);
}

TEST(QZ, RotationGivesAComplexPair)
{
    Eigen::MatrixXd A(2, 2);
    // The characteristic polynomial is lambda^2 + 1, with roots i and -i. The root with the
    // positive imaginary part has to come first.
    A << 0, -1, 1, 0;
    const Eigen::MatrixXd B = Eigen::MatrixXd::Identity(2, 2);
    const Solution s = solve(A, B);
    EXPECT_NEAR(s.alfr[1] / s.beta[1], 0.0, 1e-14);
    EXPECT_NEAR(s.alfr[2] / s.beta[2], 0.0, 1e-14);
    EXPECT_NEAR(s.alfi[1] / s.beta[1], 1.0, 1e-14);
    EXPECT_NEAR(s.alfi[2] / s.beta[2], -1.0, 1e-14);
    expectEigenpairs(A, B, s, 1e-13);
}

TEST(QZ, SingularBGivesAnInfiniteEigenvalue)
{
    Eigen::MatrixXd A(3, 3), B(3, 3);
    A << 1, 2, 0, 0, 3, 1, 1, 0, 2;
    // The zero in B lowers the degree: det(A - lambda B) = 2 (lambda - 2)^2, so two eigenvalues
    // are finite and the third is infinite.
    B << 1, 0, 0, 0, 1, 0, 0, 0, 0;
    const Solution s = solve(A, B);
    int infinite = 0;
    for (int j = 1; j <= 3; ++j)
        if (s.beta[j] < 1e-13)
            ++infinite;
    EXPECT_EQ(infinite, 1);
    expectEigenpairs(A, B, s, 1e-12);
}

TEST(QZ, OneByOne)
{
    struct Case {
        double a, b, alfr, beta;
    };
    // Beta must come out non-negative, so a negative b passes its sign to alpha: 3 / -2 is
    // returned as -3 over 2.
    const Case cases[] = {{3, 2, 3, 2}, {3, -2, -3, 2}, {-4, 0.5, -4, 0.5}};
    for (const Case& c : cases) {
        Eigen::MatrixXd A(1, 1), B(1, 1);
        A << c.a;
        B << c.b;
        const Solution s = solve(A, B);
        EXPECT_EQ(s.z(1, 1), 1.0);
        EXPECT_EQ(s.alfr[1], c.alfr);
        EXPECT_EQ(s.beta[1], c.beta);
        EXPECT_EQ(s.alfi[1], 0.0);
    }
}

TEST(QZ, NonPositiveToleranceMeansTheDefault)
{
    Eigen::MatrixXd A(4, 4), B(4, 4);
    A << 4, 1, 2, 0, 1, 3, 0, 1, 2, 0, 5, 1, 0, 1, 1, 2;
    B << 2, 0, 1, 0, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 1, 4;
    const Solution reference = solve(A, B, 1e-15);
    for (double tolerance : {0.0, -1.0}) {
        const Solution s = solve(A, B, tolerance);
        // Compared exactly, not within a tolerance: the same effective tolerance must lead to the
        // same arithmetic.
        EXPECT_EQ(s.alfr, reference.alfr);
        EXPECT_EQ(s.alfi, reference.alfi);
        EXPECT_EQ(s.beta, reference.beta);
        EXPECT_EQ(s.z.storage, reference.z.storage);
    }
}

TEST(QZ, AgreesWithEigensGeneralizedSolver)
{
    for (int seed = 0; seed < 30; ++seed) {
        SCOPED_TRACE(seed);
        const int n = 2 + seed % 9;  // orders 2 to 10, as the fits use
        Eigen::MatrixXd A(n, n), B(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Sines and cosines of the seed give varied matrices that are the same on every
                // run.
                A(i, j) = std::sin(seed * 7.1 + i * 1.3 + j * 2.9);
                B(i, j) = std::cos(seed * 3.7 + i * 0.7 - j * 1.1) + (i == j ? 2.0 : 0.0);
            }
        const Solution s = solve(A, B);
        expectEigenpairs(A, B, s, 1e-10);

        // The false asks for eigenvalues without vectors.
        Eigen::GeneralizedEigenSolver<Eigen::MatrixXd> ges(A, B, false);
        std::vector<std::complex<double>> expected;
        for (int j = 0; j < n; ++j)
            expected.push_back(ges.alphas()[j] / ges.betas()[j]);
        std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
            return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
        });
        auto actual = finiteEigenvalues(s, n);
        ASSERT_EQ(actual.size(), expected.size());
        // Conjugates may sort either way round: match each to its nearest.
        for (const auto& e : expected) {
            auto nearest = std::min_element(actual.begin(), actual.end(), [&](auto a, auto b) {
                return std::abs(a - e) < std::abs(b - e);
            });
            EXPECT_LT(std::abs(*nearest - e), 1e-8 * (1.0 + std::abs(e)));
            // A matched value is removed so that it can't serve twice; a double eigenvalue has to
            // be found two times.
            actual.erase(nearest);
        }
    }
}

TEST(QZ, AveragedOuterProductPencilsAsTheFitsBuildThem)
{
    // M = sum m m^T and N = sum of gradient products for a sphere, points on
    // a sphere of radius 2 about (1, -1, 0.5): the smallest eigenvalue is 0.
    const int n = 5;
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(n, n), N = Eigen::MatrixXd::Zero(n, n);
    int count = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 6; ++j) {
            const double th = 0.4 + i * 0.7, ph = 0.2 + j * 0.5;
            const double x = 1 + 2 * std::sin(ph) * std::cos(th), y = -1 + 2 * std::sin(ph) * std::sin(th),
                         z = 0.5 + 2 * std::cos(ph);
            Eigen::VectorXd m(n);
            // A sphere is the vector a with a . m = 0 at each point. For this one a is (1, -1, 1,
            // -0.5, -1.75) up to scale, where -1.75 is 2.25 - 4, the squared distance of the
            // centre from the origin less the squared radius.
            m << x * x + y * y + z * z, 2 * x, 2 * y, 2 * z, 1;
            Eigen::MatrixXd g(n, 3);
            // Row k holds the x, y and z derivatives of m[k]. The constant last entry gives a zero
            // row, so N is singular and the search below has to skip small betas.
            g << 2 * x, 2 * y, 2 * z, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0;
            M += m * m.transpose();
            N += g * g.transpose();
            ++count;
        }
    // Dividing both matrices by the same count leaves the eigenvalues unchanged.
    M /= count;
    N /= count;
    const Solution s = solve(M, N);
    // Columns count from 1, so 0 can mean that no finite real eigenvalue has been found yet.
    int best = 0;
    for (int j = 1; j <= n; ++j)
        if (s.beta[j] > 1e-13 && s.alfi[j] == 0.0 &&
            (best == 0 || std::fabs(s.alfr[j]) / s.beta[j] < std::fabs(s.alfr[best]) / s.beta[best]))
            best = j;
    ASSERT_GT(best, 0);
    EXPECT_NEAR(s.alfr[best] / s.beta[best], 0.0, 1e-9);
    // Dividing by the first component removes the vector's free scale and sign; the centre is then
    // minus the next three.
    const double a0 = s.z(1, best);
    EXPECT_NEAR(-s.z(2, best) / a0, 1.0, 1e-8);
    EXPECT_NEAR(-s.z(3, best) / a0, -1.0, 1e-8);
    EXPECT_NEAR(-s.z(4, best) / a0, 0.5, 1e-8);
}

}  // namespace

namespace {

TEST(QZ, IterationStoresTheToleranceOfB)
{
    // n = 2: no step, but B(2, 1) carries epsb = 1e-15 * bnorm.
    Eigen::MatrixXd A(2, 2), B(2, 2);
    A << 1, 2, 3, 4;
    B << 2, 1, 0, 3;  // already triangular: rows sum to 3 and 3
    OneBased a(2, A), b(2, B), z(2);
    qzHessenberg(2, a.ptr(), b.ptr(), z.ptr());
    // A tolerance of 0.0 selects the default 1e-15, which times the norm 3 gives the 3e-15
    // expected below.
    qzIterate(2, a.ptr(), b.ptr(), z.ptr(), 0.0);
    EXPECT_DOUBLE_EQ(b(2, 1), 3e-15);
    EXPECT_EQ(a(2, 1), 3.0);  // no QZ step on a 2 x 2 pencil

    // n = 1: nothing is stored.
    OneBased a1(1), b1(1), z1(1);
    a1.rows[1][1] = 5;
    b1.rows[1][1] = 7;
    qzHessenberg(1, a1.ptr(), b1.ptr(), z1.ptr());
    qzIterate(1, a1.ptr(), b1.ptr(), z1.ptr(), 1e-15);
    EXPECT_EQ(b1(1, 1), 7.0);
    EXPECT_EQ(z1(1, 1), 1.0);
}

}  // namespace
