/*
 * Checks the singular value decomposition at two levels, using Eigen as the independent reference.
 * The lower level calls svdcmp through arrays of row pointers and accepts the singular values in
 * any order. The upper level calls the static functions of Matrix, which sort the values, invert
 * them, and build pseudo-inverses from them. Errors are reported through the global matrixStatus,
 * so the fixture zeroes it around each test.
 */
#include "core/Matrix.h"
#include "core/SingularValueDecomposition.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

class SingularValueDecompositionTest : public ::testing::Test {
protected:
    void SetUp() override { matrixStatus = 0; }
    void TearDown() override { matrixStatus = 0; }
};

RowMatrix toEigen(const Matrix& m)
{
    // The map reads m.data row by row without copying, which matches RowMatrix only because both
    // are row-major. Returning it by value then makes a copy that no longer depends on m.
    return Eigen::Map<const RowMatrix>(m.data, m.rows, m.cols);
}

// v must hold rows * cols values, listed row by row.
Matrix fromRows(int rows, int cols, std::vector<double> v)
{
    return Matrix(rows, cols, v.data());
}

struct Decomposed {
    RowMatrix U, V;
    Eigen::VectorXd w;
};

// Runs svdcmp on a copy of a (m x n), checking its return code.
Decomposed decompose(const RowMatrix& a, int expectedResult = 0)
{
    const int m = static_cast<int>(a.rows()), n = static_cast<int>(a.cols());
    // svdcmp works in place: U goes in as a copy of a and comes out as the left factor, so the
    // caller's a stays available for comparison.
    Decomposed d{a, RowMatrix::Zero(n, n), Eigen::VectorXd::Zero(n)};
    // svdcmp wants one pointer per row. Rows lie n doubles apart, so for a 3x2 matrix they start
    // at offsets 0, 2 and 4.
    std::vector<double*> up(m), vp(n);
    for (int i = 0; i < m; ++i)
        up[i] = d.U.data() + i * n;
    for (int i = 0; i < n; ++i)
        vp[i] = d.V.data() + i * n;
    EXPECT_EQ(svdcmp(up.data(), m, n, d.w.data(), vp.data()), expectedResult);
    return d;
}

void expectDecomposition(const RowMatrix& a, const Decomposed& d, double tol)
{
    const int n = static_cast<int>(a.cols());
    // The 1 in the bound keeps it above zero for the zero matrix, while the norm lets the
    // permitted error grow with the size of the entries.
    EXPECT_LT((d.U * d.w.asDiagonal() * d.V.transpose() - a).norm(), tol * (1.0 + a.norm()));
    EXPECT_LT((d.V.transpose() * d.V - RowMatrix::Identity(n, n)).norm(), tol);
    for (int k = 0; k < n; ++k) {
        EXPECT_GE(d.w[k], 0.0);
        // Columns of U belonging to non-zero singular values are orthonormal.
        if (d.w[k] > 1e-12) {
            // For a zero singular value the product doesn't depend on this column, so nothing is
            // asked of it.
            EXPECT_NEAR(d.U.col(k).norm(), 1.0, tol);
        }
    }
    // svdcmp promises no order, whereas Eigen returns its values in decreasing order, so a sorted
    // copy is compared.
    Eigen::VectorXd sorted = d.w;
    std::sort(sorted.data(), sorted.data() + n, std::greater<double>());
    const Eigen::VectorXd expected = Eigen::JacobiSVD<RowMatrix>(a).singularValues();
    EXPECT_LT((sorted - expected).norm(), tol * (1.0 + expected.norm()));
}

TEST_F(SingularValueDecompositionTest, ReconstructsAndAgreesWithEigen)
{
    struct Case {
        const char* name;
        int m, n;
        std::vector<double> a;
    };
    // Singular values are never negative, so -7 must give 7 with the sign carried by U or V. The
    // rank one case is the outer product of (1, 2, 3) with itself and has the values 14, 0, 0.
    const Case cases[] = {
        {"3x2", 3, 2, {1, 2, 3, 4, 5, 6}},
        {"diagonal", 3, 3, {1, 0, 0, 0, 5, 0, 0, 0, 3}},
        {"negative diagonal", 2, 2, {-2, 0, 0, 1}},
        {"rank one", 3, 3, {1, 2, 3, 2, 4, 6, 3, 6, 9}},
        {"rank two", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"zero column", 4, 3, {1, 0, 2, 3, 0, 1, -1, 0, 4, 2, 0, 2}},
        {"zero matrix", 2, 2, {0, 0, 0, 0}},
        {"tall", 6, 3, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3}},
        {"1x1", 1, 1, {-7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowMatrix a = Eigen::Map<const RowMatrix>(c.a.data(), c.m, c.n);
        expectDecomposition(a, decompose(a), 1e-12);
    }
}

TEST_F(SingularValueDecompositionTest, RankDeficientMatricesReconstruct)
{
    // Exactly singular pencils reach the cancellation step of the iteration.
    for (int seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE(seed);
        // The size runs from 3 to 6. The product of an (n+1)x2 and a 2xn matrix has rank 2 at
        // most, so at least n - 2 singular values are zero. Seed 5, for example, gives a 5x4
        // matrix whose column 1 is cleared as well.
        const int n = 3 + seed % 4;
        RowMatrix left(n + 1, 2), right(2, n);
        for (int i = 0; i < n + 1; ++i)
            for (int j = 0; j < 2; ++j)
                left(i, j) = std::sin(seed * 13.0 + i * 3.1 + j * 1.7);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < n; ++j)
                right(i, j) = std::cos(seed * 5.0 + i * 2.3 + j * 0.9);
        RowMatrix a = left * right;
        a.col(seed % n).setZero();
        expectDecomposition(a, decompose(a), 1e-11);
    }
}

TEST_F(SingularValueDecompositionTest, WideMatrixIsRefusedUntouched)
{
    const RowMatrix a = (RowMatrix(2, 3) << 1, 2, 3, 4, 5, 6).finished();
    // With fewer rows than columns svdcmp must return 2 before it writes anything: U still equals
    // the input, and V and w keep the zeros that decompose gave them.
    const Decomposed d = decompose(a, 2);
    EXPECT_EQ(d.U, a);
    EXPECT_EQ(d.V, RowMatrix::Zero(3, 3));
    EXPECT_EQ(d.w, Eigen::VectorXd::Zero(3));
}

TEST_F(SingularValueDecompositionTest, SVDecmpSortsDescending)
{
    Matrix *u = nullptr, *w = nullptr, *v = nullptr;
    const Matrix a = fromRows(3, 3, {1, 0, 0, 0, 5, 0, 0, 0, 3});
    // SVDecmp hands back three new matrices through the pointers, and the caller deletes them.
    Matrix::SVDecmp(a, &u, &w, &v);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(w->rows, 3);
    ASSERT_EQ(w->cols, 1);
    EXPECT_NEAR((*w)[0], 5, 1e-14);
    EXPECT_NEAR((*w)[1], 3, 1e-14);
    EXPECT_NEAR((*w)[2], 1, 1e-14);
    // U and V are signed permutations.
    for (const Matrix* m : {u, v})
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(std::fabs(m->data[i]), std::fabs(m->data[i]) > 0.5 ? 1.0 : 0.0, 1e-14);
    // Storing the result in a RowMatrix evaluates the product at once, while the temporaries from
    // toEigen still exist. An auto here would keep references to them.
    const RowMatrix back = toEigen(*u) * Eigen::Map<Eigen::VectorXd>(w->data, 3).asDiagonal() * toEigen(*v).transpose();
    EXPECT_LT((back - toEigen(a)).norm(), 1e-13);
    delete u;
    delete w;
    delete v;
}

TEST_F(SingularValueDecompositionTest, SVDecmpKeepsTheOrderOfEqualValues)
{
    // Singular values 2, 2, 1 with the pair in known columns.
    const Matrix a = fromRows(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 2});
    Matrix *u = nullptr, *w = nullptr, *v = nullptr;
    Matrix::SVDecmp(a, &u, &w, &v);
    // The member svd supplies the unsorted decomposition to compare with.
    Matrix uu(3, 3, 0.0), ww(3, 1, 0.0), vv(3, 3, 0.0);
    a.svd(uu, ww, vv);
    // The stable sort keeps the two 2s in the order svdcmp produced them.
    std::vector<int> order;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(ww[k] - 2) < 1e-12)
            order.push_back(k);
    ASSERT_EQ(order.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        // Exact equality is right here, since sorting moves whole columns and recomputes nothing.
        // If svd gave 1, 2, 2, order would be {1, 2}, and columns 0 and 1 of v must be columns 1
        // and 2 of vv.
        EXPECT_EQ((*v)(i, 0), vv(i, order[0]));
        EXPECT_EQ((*v)(i, 1), vv(i, order[1]));
    }
    EXPECT_NEAR((*w)[2], 1.0, 1e-14);
    delete u;
    delete w;
    delete v;
}

TEST_F(SingularValueDecompositionTest, SVDecmpOfTallMatrixReconstructs)
{
    const Matrix a = fromRows(4, 2, {1, 2, 3, 4, 5, 6, 7, 9});
    Matrix *u = nullptr, *w = nullptr, *v = nullptr;
    Matrix::SVDecmp(a, &u, &w, &v);
    EXPECT_EQ(u->rows, 4);
    EXPECT_EQ(u->cols, 2);
    EXPECT_EQ(v->rows, 2);
    EXPECT_GE((*w)[0], (*w)[1]);
    const RowMatrix back = toEigen(*u) * Eigen::Map<Eigen::VectorXd>(w->data, 2).asDiagonal() * toEigen(*v).transpose();
    EXPECT_LT((back - toEigen(a)).norm(), 1e-12);
    EXPECT_EQ(matrixStatus, 0);
    delete u;
    delete w;
    delete v;
}

TEST_F(SingularValueDecompositionTest, SVDecmpRestoresTheCallersStatus)
{
    // A non-zero status set beforehand shows that a successful call leaves the earlier error in
    // place instead of clearing it.
    matrixStatus = -1;
    Matrix *u = nullptr, *w = nullptr, *v = nullptr;
    Matrix::SVDecmp(fromRows(2, 2, {1, 2, 3, 4}), &u, &w, &v);
    EXPECT_EQ(matrixStatus, -1);
    delete u;
    delete w;
    delete v;
}

TEST_F(SingularValueDecompositionTest, InvdiagAndRowPointers)
{
    Matrix w = fromRows(3, 1, {2, 1e-8, 0.5});
    // invdiag replaces each kept value by its reciprocal, sets the others to zero and returns how
    // many it kept. Here 2 becomes 0.5, 1e-8 falls below the limit, and 0.5 becomes 2.
    EXPECT_EQ(Matrix::invdiag(w, 1e-7), 2);
    EXPECT_EQ(w[0], 0.5);
    EXPECT_EQ(w[1], 0.0);
    EXPECT_EQ(w[2], 2.0);

    // A value equal to the limit is kept. The comparison uses the signed value, so -4 is dropped
    // despite its size.
    Matrix edge = fromRows(3, 1, {1e-7, -4, 4});
    EXPECT_EQ(Matrix::invdiag(edge, 1e-7), 2);
    EXPECT_EQ(edge[0], 1e7);
    EXPECT_EQ(edge[1], 0.0);

    Matrix row = fromRows(1, 3, {1, 2, 3});
    testing::internal::CaptureStdout();
    // A refused matrix also returns a plausible count, 1, so only matrixStatus tells the refusal
    // apart. The values stay as they were.
    EXPECT_EQ(Matrix::invdiag(row, 1e-7), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Matrix::invdiag needs a column matrix 0\n");
    EXPECT_EQ(matrixStatus, 14);
    EXPECT_EQ(row[2], 3.0);

    const Matrix m(3, 4, 1.0);
    // The pointers lead into m's own storage, so only the array of pointers is deleted, and it
    // must not be used after m is gone.
    double** rows = m.genNRPtr();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[0], m.data);
    EXPECT_EQ(rows[1], m.data + 4);
    EXPECT_EQ(rows[2], m.data + 8);
    delete[] rows;
}

TEST_F(SingularValueDecompositionTest, PseudoInverse)
{
    const Matrix a = fromRows(3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2});
    // This matrix has determinant 4, so its pseudo-inverse is the ordinary inverse.
    const Matrix product = Matrix::svdPseudoInverse(a) * a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(product(i, j), i == j ? 1.0 : 0.0, 1e-12);

    // The outer rows add up to twice the middle one, so the rank is 2 and no inverse exists. The
    // tiny third singular value must be dropped, not inverted, to match Eigen.
    const Matrix singular = fromRows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const RowMatrix expected = toEigen(singular).completeOrthogonalDecomposition().pseudoInverse();
    const Matrix pinv = Matrix::svdPseudoInverse(singular);
    EXPECT_LT((toEigen(pinv) - expected).norm(), 1e-9);
    EXPECT_EQ(matrixStatus, 0);
}

TEST_F(SingularValueDecompositionTest, RecomposeReadsThroughTheIndexOperator)
{
    const Matrix u = fromRows(2, 2, {1, 0, 0, 1});
    const Matrix w = fromRows(2, 1, {2, 3});
    const Matrix v = fromRows(2, 2, {0, 1, 1, 0});
    // Starting from 5 shows that the zeros in the result were written. The unequal weights 2 and 3
    // tell this product from u * diag(w) * v^T, which would swap the two.
    Matrix out(2, 2, 5.0);
    Matrix::svdRecompose(u, w, v, out);
    // v * diag(w) * u^T
    EXPECT_EQ(out(0, 0), 0);
    EXPECT_EQ(out(0, 1), 3);
    EXPECT_EQ(out(1, 0), 2);
    EXPECT_EQ(out(1, 1), 0);
}

}  // namespace
