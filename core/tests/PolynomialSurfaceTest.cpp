/*
 * Tests the fit of a polynomial height field z = f(x, y) and the derivatives computed from its
 * coefficients. PolyFit takes points, then an order from 1 to 4, and hands out a 5x5 table;
 * GaussMean takes such a table and a point and yields slopes and a Hessian. The fit is compared
 * with known polynomials, with a separate least-squares solve in Eigen and with itself after
 * changes of order. Degenerate points and bad orders have fixed outcomes too.
 */
#include "core/PolynomialSurface.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Samples f exactly on a slightly sheared lattice, so x and y each depend on both indices. The
// default 30 points are more than the 15 terms of order 4 need.
std::vector<Vector> grid(const std::function<double(double, double)>& f, int nx = 6, int ny = 5)
{
    std::vector<Vector> pts;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const double x = -1.0 + 0.4 * i + 0.03 * j, y = -0.8 + 0.35 * j - 0.02 * i;
            pts.emplace_back(x, y, f(x, y));
        }
    return pts;
}

// Each call uses a fresh PolyFit, so the result is a direct fit with no sums left from another
// order. The table always has 25 slots, with the coefficient of x^i y^j at i * 5 + j, whatever the
// order.
std::vector<double> fit(const std::vector<Vector>& pts, int order)
{
    PolyFit f;
    f.setPoints(pts.data(), static_cast<int>(pts.size()));
    f.computeCoefficientsForCloudyPoints(order);
    std::vector<double> c(25);
    f.getCoefficients(c.data());
    return c;
}

// Expected coefficients as (i, j, value); every other entry must be 0.
void expectCoefficients(const std::vector<double>& c, std::vector<std::tuple<int, int, double>> nonzero, double tol)
{
    std::vector<double> expected(25, 0.0);
    for (auto [i, j, v] : nonzero)
        expected[i * 5 + j] = v;
    // Index k unpacks the same way: k = 11 is row 2, column 1, the x^2 y term. The loop covers all
    // 25 entries, so a stray value in an unused slot fails as well.
    for (int k = 0; k < 25; ++k)
        EXPECT_NEAR(c[k], expected[k], tol) << "x^" << k / 5 << " y^" << k % 5;
}

TEST(PolyFit, ExactSurfaces)
{
    struct Case {
        const char* name;
        std::function<double(double, double)> f;
        int order;
        std::vector<std::tuple<int, int, double>> coefficients;
    };
    // The plane is fitted at order 1 and again at order 2, where the surplus quadratic terms have
    // to come out as 0.
    const Case cases[] = {
        {"plane order 1", [](double x, double y) { return 2 + 3 * x - y; }, 1, {{0, 0, 2}, {1, 0, 3}, {0, 1, -1}}},
        {"plane order 2", [](double x, double y) { return 2 + 3 * x - y; }, 2, {{0, 0, 2}, {1, 0, 3}, {0, 1, -1}}},
        {"paraboloid", [](double x, double y) { return x * x + y * y; }, 2, {{2, 0, 1}, {0, 2, 1}}},
        {"cubic", [](double x, double) { return x * x * x; }, 3, {{3, 0, 1}}},
        {"quartic", [](double x, double y) { return 1 - x * y + 0.5 * x * x * y * y + y * y * y * y; }, 4, {{0, 0, 1}, {1, 1, -1}, {2, 2, 0.5}, {0, 4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectCoefficients(fit(grid(c.f), c.order), c.coefficients, 1e-9);
    }
}

TEST(PolyFit, LeastSquaresAgainstEigen)
{
    // This surface is no polynomial, so the fit leaves a residual. The exact cases above cannot
    // show whether that residual is really minimised.
    std::vector<Vector> pts = grid([](double x, double y) { return std::sin(x) * std::cos(2 * y); }, 9, 8);
    for (int order = 1; order <= 4; ++order) {
        SCOPED_TRACE(order);
        // A full polynomial of this order has (order + 1)(order + 2) / 2 terms: 3, 6, 10 or 15.
        const int n = order == 1 ? 3 : order == 2 ? 6
                                   : order == 3   ? 10
                                                  : 15;
        // Exponents of x and y for each term, ordered by total degree so that the first n entries
        // are a complete basis for every order. Entries 3 to 5, for example, are xy, x^2 and y^2.
        // A reordering must keep each degree together and change both arrays alike.
        const int ex[15] = {0, 1, 0, 1, 2, 0, 2, 1, 3, 0, 3, 2, 1, 4, 0};
        const int ey[15] = {0, 0, 1, 1, 0, 2, 1, 2, 0, 3, 1, 2, 3, 0, 4};
        Eigen::MatrixXd A(pts.size(), n);
        Eigen::VectorXd z(pts.size());
        for (size_t p = 0; p < pts.size(); ++p) {
            for (int k = 0; k < n; ++k)
                A(p, k) = std::pow(pts[p].x, ex[k]) * std::pow(pts[p].y, ey[k]);
            z[p] = pts[p].z;
        }
        // Eigen solves the system by QR on A itself, without forming sums of products, which makes
        // it an independent reference.
        const Eigen::VectorXd expected = A.colPivHouseholderQr().solve(z);
        const std::vector<double> c = fit(pts, order);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(c[ex[k] * 5 + ey[k]], expected[k], 1e-8) << k;
    }
}

TEST(PolyFit, DegeneratePointsGiveZeroCoefficients)
{
    // Ten copies of one point cannot determine a surface. Not even the constant 3 survives: the
    // whole table must be exactly 0.
    std::vector<Vector> pts(10, Vector(0, 0, 3));
    for (int order = 1; order <= 4; ++order)
        expectCoefficients(fit(pts, order), {}, 0.0);
    // Too few points for order 2.
    std::vector<Vector> few = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}};
    expectCoefficients(fit(few, 2), {}, 0.0);
}

TEST(PolyFit, HigherOrderAfterLowerMatchesADirectFit)
{
    const std::vector<Vector> pts = grid([](double x, double y) { return std::exp(0.3 * x) - y * y * x; }, 7, 7);
    PolyFit f;
    f.setPoints(pts.data(), static_cast<int>(pts.size()));
    f.computeCoefficientsForCloudyPoints(2);
    // Raising the order has to extend the sums already gathered for order 2. The comparison below
    // is exact, so the staged fit must give the same bits as a direct one, not merely a close
    // result.
    f.computeCoefficientsForCloudyPoints(4);
    std::vector<double> staged(25);
    f.getCoefficients(staged.data());
    EXPECT_EQ(staged, fit(pts, 4));
    // And back down: the sums are kept, not counted again.
    f.computeCoefficientsForCloudyPoints(2);
    f.computeCoefficientsForCloudyPoints(4);
    std::vector<double> again(25);
    f.getCoefficients(again.data());
    EXPECT_EQ(again, staged);
    std::vector<double> low(25);
    // After order 4, a fit of order 2 must again match a direct one and leave no higher terms in
    // the table.
    f.computeCoefficientsForCloudyPoints(2);
    f.getCoefficients(low.data());
    EXPECT_EQ(low, fit(pts, 2));
}

TEST(PolyFit, BadOrderIsReported)
{
    const std::vector<Vector> pts = grid([](double x, double) { return x; });
    PolyFit f;
    f.setPoints(pts.data(), static_cast<int>(pts.size()));
    f.computeCoefficientsForCloudyPoints(1);
    std::vector<double> before(25), after(25);
    f.getCoefficients(before.data());
    // The message is part of the checked behaviour. Order 5 is refused with a line on stderr, and
    // both the earlier coefficients and accumulatedOrder stay as the order 1 fit left them.
    testing::internal::CaptureStderr();
    f.computeCoefficientsForCloudyPoints(5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PolyFit::computeCoefficientsForCloudyPoints\t- error in fitOrder=5\n");
    f.getCoefficients(after.data());
    EXPECT_EQ(before, after);
    EXPECT_EQ(f.accumulatedOrder, 1);
}

TEST(GaussMean, DerivativesOfKnownPolynomials)
{
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, double>> c;
        int order;
        double x, y;
        double zx, zy, zxx, zxy, zyy;
    };
    // After the coefficients come the order, the point and the expected derivatives, written as
    // the sums of their terms. For the cubic at (1, 2), fx = 2xy + 2y^2 + 3x^2 gives 4 + 8 + 3 =
    // 15.
    const Case cases[] = {
        {"plane", {{0, 0, 2}, {1, 0, 3}, {0, 1, -1}}, 1, 5, 7, 3, -1, 0, 0, 0},
        {"paraboloid at origin", {{2, 0, 1}, {0, 2, 1}}, 2, 0, 0, 0, 0, 2, 0, 2},
        // f = x^2 y + 2 x y^2 + x^3: fx = 2xy + 2y^2 + 3x^2, fy = x^2 + 4xy,
        // fxx = 2y + 6x, fxy = 2x + 4y, fyy = 4x
        {"cubic", {{2, 1, 1}, {1, 2, 2}, {3, 0, 1}}, 3, 1, 2, 2 * 2 + 8 + 3, 1 + 8, 4 + 6, 2 + 8, 4},
        // f = x^2 y^2 + x y^3: fx = 2xy^2 + y^3, fy = 2x^2 y + 3xy^2,
        // fxx = 2y^2, fxy = 4xy + 3y^2, fyy = 2x^2 + 6xy
        {"quartic", {{2, 2, 1}, {1, 3, 1}}, 4, 2, -1, 4 - 1, -8 + 6, 2, -8 + 3, 8 - 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> coefficients(25, 0.0);
        for (auto [i, j, v] : c.c)
            coefficients[i * 5 + j] = v;
        GaussMean g;
        g.setCoefficients(coefficients.data());
        // The derivatives depend on x and y alone; the odd height of 99 would show up if z leaked
        // into them.
        g.setPoint(Vector(c.x, c.y, 99));
        g.calDerivatives(c.order);
        EXPECT_DOUBLE_EQ(g.zx, c.zx);
        EXPECT_DOUBLE_EQ(g.zy, c.zy);
        double h[4];
        // The Hessian is a 2x2 matrix stored flat, so the mixed derivative appears twice, at 1 and
        // 2.
        g.getHessian(h);
        EXPECT_DOUBLE_EQ(h[0], c.zxx);
        EXPECT_DOUBLE_EQ(h[1], c.zxy);
        EXPECT_DOUBLE_EQ(h[2], c.zxy);
        EXPECT_DOUBLE_EQ(h[3], c.zyy);
    }
}

TEST(GaussMean, FittedParaboloidHasHessianTwoIdentity)
{
    const std::vector<double> c = fit(grid([](double x, double y) { return x * x + y * y; }), 2);
    GaussMean g;
    g.setCoefficients(c.data());
    // No point is set, so this relies on a new GaussMean sitting at x = y = 0, where the slopes 2x
    // and 2y vanish.
    g.calDerivatives(2);
    EXPECT_NEAR(g.zx, 0, 1e-10);
    EXPECT_NEAR(g.zy, 0, 1e-10);
    double h[4];
    g.getHessian(h);
    EXPECT_NEAR(h[0], 2, 1e-10);
    EXPECT_NEAR(h[1], 0, 1e-10);
    EXPECT_NEAR(h[3], 2, 1e-10);
}

TEST(GaussMean, BadOrderLeavesTheDerivatives)
{
    GaussMean g;
    std::vector<double> c(25, 0.0);
    // Row 1, column 0 is the x term, so the surface is z = 4x and zx is 4. The refused order 0
    // below must not disturb that value.
    c[1 * 5 + 0] = 4;
    g.setCoefficients(c.data());
    g.calDerivatives(1);
    testing::internal::CaptureStderr();
    g.calDerivatives(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GaussMean::calDerivatives - unrecognised polynomial order\n");
    EXPECT_EQ(g.zx, 4);
}

}  // namespace
