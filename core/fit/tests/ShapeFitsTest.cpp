/*
 * Checks the shape residuals and the robust fits of spheres, cylinders, cones and planes against
 * clouds whose true shape is known. The typical fit test lets a seeded Generator build a surface
 * cloud, may spoil a share of it with addOutliers, runs a fit through a RobustFitter over the
 * points and compares the result with the generator's inputs. Other tests set parameters, flags or
 * thresholds by hand to reach one step of the engine directly. Tests that check messages read them
 * from MessageRecorder, whose list is shared by the whole process, so they hold a HookGuard while
 * they run.
 */
#include "fit/AlgebraicModel.h"
#include "fit/PlaneFits.h"
#include "fit/ShapeFits.h"
#include "core/Matrix.h"
#include "SyntheticClouds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using synthetic::Generator;
using synthetic::MessageRecorder;

namespace {

// Clears the shared list before installing the hook, so a test sees only the messages of its own
// fits. The destructor also runs when an ASSERT leaves the test early, so the hook does not stay
// set for later tests.
struct HookGuard {
    HookGuard()
    {
        MessageRecorder::messages().clear();
        setFitterMessageHook(&MessageRecorder::hook);
    }
    ~HookGuard() { setFitterMessageHook(nullptr); }
};

// Residuals of a function against numeric derivatives.
void checkDerivatives(ResidualFunction f, const Vector& q, const std::vector<double>& p)
{
    const int n = static_cast<int>(p.size());
    Matrix m(1, n, 0.0);
    for (int i = 0; i < n; ++i)
        m[i] = p[i];
    double r, d[10];
    f(q, m, &r, d);
    for (int i = 0; i < n; ++i) {
        // A central difference errs by the order of h squared, about 1e-12, and rounding adds
        // roughly 1e-16 / 1e-6 = 1e-10. Both stay far below the 1e-5 tolerance.
        const double h = 1e-6;
        Matrix a(m), b(m);
        a[i] += h;
        b[i] -= h;
        double ra, rb;
        // A null derivative pointer asks for the residual alone, so these calls cover that form
        // too.
        f(q, a, &ra, nullptr);
        f(q, b, &rb, nullptr);
        EXPECT_NEAR(d[i], (ra - rb) / (2 * h), 1e-5) << "parameter " << i;
    }
}

}  // namespace

TEST(ShapeResiduals, AnalyticDerivativesMatchNumericOnes)
{
    // Sphere parameters are the radius followed by the centre, here 0.5 and (0.1, 0.2, -0.1).
    checkDerivatives(sphereResidual, Vector(1.2, -0.3, 0.8), {0.5, 0.1, 0.2, -0.1});
    checkDerivatives(cylinderResidual, Vector(1.2, -0.3, 0.8), {0.3, -0.2, 0.4, 0.1, 0.2, -0.1});
    checkDerivatives(coneResidual, Vector(1.2, -0.3, 0.8), {0.3, -0.2, 0.4, 0.1, 0.2, -0.1});
    // The same cone with the point negated checks the derivatives from the opposite side of the
    // origin.
    checkDerivatives(coneResidual, Vector(-1.2, 0.3, -0.8), {0.3, -0.2, 0.4, 0.1, 0.2, -0.1});
    // This normal has length sqrt(0.09 + 0.04 + 0.81), about 0.97, so the derivatives must also
    // hold for a normal that is not of unit length.
    checkDerivatives(planeResidual, Vector(1.2, -0.3, 0.8), {0.3, -0.2, 0.9, 0.1});
}

TEST(ShapeResiduals, ConeResidualIsTheSurfaceDistance)
{
    // Cone along +z from the origin, half-angle 45 degrees.
    Matrix m(1, 6, 0.0);
    // For the residual, entry 2 is the half-angle itself. A value fixed through fixParameter
    // before fitCone is its tangent instead, so the two must not be mixed.
    m[2] = M_PI / 4;
    double r;
    coneResidual(Vector(1, 0, 1), m, &r, nullptr);
    EXPECT_NEAR(r, 0.0, 1e-12);
    // One unit outside the surface along x; with the surface at 45 degrees the perpendicular
    // distance is cos(45 degrees), about 0.707.
    coneResidual(Vector(2, 0, 1), m, &r, nullptr);
    EXPECT_NEAR(r, std::sqrt(0.5), 1e-12);
    // Behind the apex: the distance from the apex.
    coneResidual(Vector(0, 3, -4), m, &r, nullptr);
    // The 3-4-5 triangle gives 5. The surface line extended past the apex would pass at (3 + 4) *
    // sqrt(0.5), about 4.95, so the tolerance tells the two answers apart.
    EXPECT_NEAR(r, 5.0, 1e-12);
}

// The parameter is the share of points replaced by outliers. It also sets the lower bound on the
// inlier fraction in the tests that check one.
class NoisyShapes : public testing::TestWithParam<double> {
};

TEST_P(NoisyShapes, SphereRecoveredAmongOutliers)
{
    Generator gen(21);
    const Vector centre(1.0, -2.0, 0.5);
    auto cloud = gen.sphere(centre, 0.4, 4000, 0.001);
    // Outliers replace surface points, so the cloud keeps its 4000 points; at a share of 0.5 only
    // 2000 still lie on the sphere.
    gen.addOutliers(cloud, GetParam(), 0.2);
    RobustFitter e(cloud.data(), static_cast<int>(cloud.size()), nullptr, 1);
    // The fit hands back a raw pointer that the caller owns, null on failure; the reason is then
    // in e.status.
    std::unique_ptr<SphereCore> s(fitSphere(e));
    ASSERT_TRUE(s) << fitStatusMessage(e.status);
    EXPECT_EQ(e.status, FitOk);
    EXPECT_NEAR(s->radius, 0.4, 0.001);
    EXPECT_LT(vectorLength(s->centre - centre), 0.002);
    // The fraction counts inliers against the whole cloud, outliers included. At a share of 0.5
    // the bound is 0.45, which allows a tenth of the true surface points to be missed.
    EXPECT_GT(e.inlierFraction, (1.0 - GetParam()) * 0.9);
}

TEST_P(NoisyShapes, CylinderRecoveredAmongOutliers)
{
    Generator gen(22);
    const Vector start(0.3, 0.2, -0.1), axis = unitVector(Vector(0.3, 0.1, 1.0));
    auto cloud = gen.cylinder(start, axis, 0.1, 1.5, 5000, 0.001);
    gen.addOutliers(cloud, GetParam(), 0.1);
    RobustFitter e(cloud.data(), static_cast<int>(cloud.size()), nullptr, 1);
    std::unique_ptr<CylinderCore> c(fitCylinder(e));
    ASSERT_TRUE(c) << fitStatusMessage(e.status);
    EXPECT_NEAR(c->radius, 0.1, 0.001);
    // A cylinder looks the same along either axis direction, so the comparison ignores the sign.
    // In the same way the start may slide along the axis, and only its distance from the true line
    // is checked.
    EXPECT_LT(synthetic::axisAngle(c->direction, axis), 0.003);
    EXPECT_LT(synthetic::distanceToLine(c->start, start, axis), 0.002);
    EXPECT_GT(e.inlierFraction, (1.0 - GetParam()) * 0.9);
}

TEST_P(NoisyShapes, ConeRecoveredAmongOutliers)
{
    Generator gen(23);
    const Vector apex(0.1, -0.3, 0.2), axis = unitVector(Vector(-0.2, 0.1, 1.0));
    const double half = 0.35;
    // The samples begin 0.3 along the axis from the apex, so the fit has to extrapolate the apex
    // from the slanted surface.
    auto cloud = gen.cone(apex, axis, half, 0.3, 1.2, 5000, 0.001);
    gen.addOutliers(cloud, GetParam(), 0.1);
    RobustFitter e(cloud.data(), static_cast<int>(cloud.size()), nullptr, 1);
    std::unique_ptr<ConeCore> c(fitCone(e));
    ASSERT_TRUE(c) << fitStatusMessage(e.status);
    EXPECT_NEAR(std::atan(c->slope), half, 0.003);
    // Unlike the cylinder's, a cone's direction has a meaning: it points from the apex into the
    // cone. The signed product therefore fails if the axis comes out reversed.
    EXPECT_GT(c->direction * axis, std::cos(0.005));
    EXPECT_LT(vectorLength(c->apex - apex), 0.01);
}

TEST_P(NoisyShapes, PlaneRecoveredAmongOutliers)
{
    Generator gen(24);
    const Vector normal = unitVector(Vector(0.2, -0.4, 1.0)), origin(0.5, 0.5, 2.0);
    auto cloud = gen.plane(normal, origin, 1.0, 5000, 0.001);
    gen.addOutliers(cloud, GetParam(), 0.3);
    RobustFitter e(cloud.data(), static_cast<int>(cloud.size()), nullptr, 1);
    std::unique_ptr<PlaneCore> p(e.fitPlane(false));
    ASSERT_TRUE(p) << fitStatusMessage(e.status);
    // A normal and distance with both signs reversed describe the same plane. The true distance
    // here is 1.9 / sqrt(1.2), about 1.734, so a reversed normal must come with about -1.734.
    const double sign = p->normal * normal > 0 ? 1.0 : -1.0;
    EXPECT_LT(synthetic::axisAngle(p->normal, normal), 0.001);
    EXPECT_NEAR(sign * p->distance, normal * origin, 0.001);
    EXPECT_GT(e.inlierFraction, (1.0 - GetParam()) * 0.9);
}

INSTANTIATE_TEST_SUITE_P(OutlierShares, NoisyShapes, testing::Values(0.3, 0.5));

TEST(ShapeFits, FixedSphereCentreAndCylinderRadiusAreKept)
{
    Generator gen(31);
    auto cloud = gen.sphere(Vector(0, 0, 0), 0.5, 1000, 0.001);
    RobustFitter e(cloud.data(), 1000, nullptr, 1);
    // Entries 1 to 3 of the sphere's parameters are the centre; entry 0, the radius, stays free.
    for (int i = 1; i <= 3; ++i)
        e.fixParameter(i, 0.0);
    std::unique_ptr<SphereCore> s(fitSphere(e));
    ASSERT_TRUE(s);
    // Exact equality is intended: a fixed value must come through the fit unchanged, not merely
    // close.
    EXPECT_EQ(s->centre.x, 0.0);
    EXPECT_EQ(s->centre.y, 0.0);
    EXPECT_EQ(s->centre.z, 0.0);
    EXPECT_NEAR(s->radius, 0.5, 0.001);

    auto pipe = gen.cylinder(Vector(0, 0, 0), Vector(0, 0, 1), 0.2, 1.0, 2000, 0.001);
    RobustFitter c(pipe.data(), 2000, nullptr, 1);
    // Entry 2 of the cylinder's parameters is the radius.
    c.fixParameter(2, 0.2);
    std::unique_ptr<CylinderCore> cyl(fitCylinder(c));
    ASSERT_TRUE(cyl);
    EXPECT_EQ(cyl->radius, 0.2);
    EXPECT_LT(synthetic::distanceToLine(cyl->start, Vector(0, 0, 0), Vector(0, 0, 1)), 0.002);
}

// An engine that fits cloud after cloud, larger and smaller, gives each the
// fit a fresh engine gives it: nothing an earlier fit left behind reaches
// the next one.
TEST(ShapeFits, EngineReusedForSeveralCloudsFitsEachAsAFreshOne)
{
    HookGuard guard;
    struct Cloud {
        Vector centre;
        double radius;
        int count;
    };
    // The sizes go down, up and down again, so arrays left from a larger cloud would show. The
    // last entry repeats the first, count and therefore generator seed included, which gives the
    // same cloud after other fits have run.
    const Cloud clouds[] = {{Vector(1.0, -2.0, 0.5), 0.4, 60000},
                            {Vector(0.2, 0.1, 3.0), 1.2, 20000},
                            {Vector(-3.0, 4.0, 1.0), 0.25, 100000},
                            {Vector(1.0, -2.0, 0.5), 0.4, 60000}};
    struct Result {
        bool ok = false;
        std::vector<double> parameters;
        int inliers = 0;
        double rms = 0.0;
        std::vector<std::uint8_t> flags;
        // The defaulted comparison covers each field, the doubles exactly, so a difference in the
        // last bit of one parameter or one flag counts as a mismatch.
        bool operator==(const Result&) const = default;
    };
    // Sets threshold and seed before each fit, so both engines start from the same settings and
    // random sequence. Results are copied out of the engine's own arrays; the returned sphere is
    // used only to tell success from failure.
    auto fit = [](RobustFitter& e) {
        e.setInlierThreshold(0.003);
        e.setRandomSeed(77);
        Result r;
        r.ok = std::unique_ptr<SphereCore>(fitSphere(e)) != nullptr;
        r.parameters.assign(e.parameters, e.parameters + e.parameterCount);
        r.inliers = e.inlierCount;
        r.rms = e.rmsResidual;
        r.flags.assign(e.inlierFlags, e.inlierFlags + e.pointCount);
        return r;
    };
    RobustFitter reused;
    for (const Cloud& c : clouds) {
        SCOPED_TRACE(c.count);
        Generator gen(41 + c.count);
        auto cloud = gen.sphere(c.centre, c.radius, c.count, 0.001);
        gen.addOutliers(cloud, 0.3, 0.1);
        const int n = static_cast<int>(cloud.size());
        RobustFitter fresh(cloud.data(), n, nullptr, 1);
        const Result expected = fit(fresh);
        // Two failed fits could compare equal, so the fresh engine has to succeed before the
        // comparison means anything.
        ASSERT_TRUE(expected.ok);
        ASSERT_TRUE(reused.setPoints(cloud.data(), n, nullptr, 1));
        EXPECT_TRUE(fit(reused) == expected);
    }
}

TEST(ShapeFits, FailuresReportTheirStatus)
{
    HookGuard guard;
    // An empty cloud.
    RobustFitter empty(nullptr, 0, nullptr, 1);
    EXPECT_EQ(fitSphere(empty), nullptr);
    EXPECT_EQ(empty.status, FitCloudTooSmall);
    ASSERT_FALSE(MessageRecorder::messages().empty());
    EXPECT_EQ(MessageRecorder::messages().back(), "Insufficient cloud size.");

    // Fewer points than a minimal set.
    std::vector<Vector> five = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    RobustFitter small(five.data(), 5, nullptr, 1);
    // Clearing between fits makes the later count cover this fit alone.
    MessageRecorder::messages().clear();
    EXPECT_EQ(fitCylinder(small), nullptr);
    EXPECT_EQ(small.status, FitCloudTooSmall);
    EXPECT_EQ(MessageRecorder::messages().size(), 1u);

    // Pure noise gives no support.
    Generator gen(32);
    std::vector<Vector> noise;
    for (int i = 0; i < 500; ++i)
        noise.emplace_back(gen.uniform(-1, 1), gen.uniform(-1, 1), gen.uniform(-1, 1));
    RobustFitter e(noise.data(), 500, nullptr, 1);
    MessageRecorder::messages().clear();
    EXPECT_EQ(fitSphere(e), nullptr);
    EXPECT_EQ(e.status, FitNoSupport);
    ASSERT_EQ(MessageRecorder::messages().size(), 1u);
    EXPECT_EQ(MessageRecorder::messages()[0], "The data does not provide enough\n support for the desired model.");

    // Collinear points: the algebraic estimate has nothing to hold on to.
    std::vector<Vector> line;
    // Forty points pass the size check that stopped the earlier clouds, so the failure comes later
    // and carries a different status.
    for (int i = 0; i < 40; ++i)
        line.emplace_back(i * 0.01, 0, 0);
    RobustFitter l(line.data(), 40, nullptr, 1);
    MessageRecorder::messages().clear();
    EXPECT_EQ(fitSphere(l), nullptr);
    EXPECT_EQ(l.status, FitNoSupport);
}

TEST(ShapeFits, TooFewInliersBeforeRefinement)
{
    // A minimal set that the estimate cannot keep: with every point flagged
    // the driver needs at least the minimal set of points.
    std::vector<Vector> pts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    RobustFitter e(pts.data(), 4, nullptr, 1);
    e.setParameterCount(4);
    e.setMinimalSetSize(3);
    e.inlierThreshold = -1.0;   // nothing can be an inlier
    e.minInlierFraction = 0.0;  // so the empty labelling is kept
    // With no inliers, the fraction 0 still meets the minimum of 0, so the fit gets past the
    // support check and stops at the next one: 0 inliers against a minimal set of 3.
    EXPECT_FALSE(e.fitModel(AlgebraicPlane, planeResidual));
    EXPECT_EQ(e.status, FitTooFewInliers);
}

TEST(ShapeFits, CylinderSpanCoversTheInliers)
{
    Generator gen(33);
    const Vector start(0, 0, 0.2), axis(1, 0, 0);
    auto cloud = gen.cylinder(start, axis, 0.1, 2.0, 2000, 0.0005);
    // One flag per point: the fit writes into this array, so it must be as long as the cloud.
    std::vector<std::uint8_t> flags(cloud.size());
    Vector s, e;
    double radius, fraction, rms;
    ASSERT_TRUE(fitCylinderSpan(cloud.data(), flags.data(), static_cast<int>(cloud.size()), nullptr, s, e, radius,
                                fraction, rms));
    EXPECT_NEAR(radius, 0.1, 0.001);
    EXPECT_NEAR(vectorLength(e - s), 2.0, 0.01);
    // The two ends may come back in either order, hence the min and max. The cylinder starts at x
    // = 0 and runs 2.0 along +x.
    EXPECT_NEAR(std::min(s.x, e.x), 0.0, 0.01);
    EXPECT_NEAR(std::max(s.x, e.x), 2.0, 0.01);
    EXPECT_GT(fraction, 0.99);
    int flagged = 0;
    // Flags are 0 or 1, so their sum is the inlier count; 1980 is 99 % of the 2000 points.
    for (auto f : flags)
        flagged += f;
    EXPECT_GT(flagged, 1980);
}

TEST(ShapeFits, PlaneFitsAndOutline)
{
    double r, d[4];
    // A zero normal defines no plane. The residual must answer zeros here rather than divide by
    // the zero length and return NaN.
    Matrix zero(1, 4, 0.0);
    planeResidual(Vector(1, 2, 3), zero, &r, d);
    EXPECT_EQ(r, 0.0);
    for (double v : d)
        EXPECT_EQ(v, 0.0);

    std::vector<Vector> pts;
    // A 31 by 31 grid with x from -1 to 2 and y from 0 to 3 at height 5, so the mean x is 0.5.
    for (int i = 0; i <= 30; ++i)
        for (int j = 0; j <= 30; ++j)
            pts.emplace_back(-1.0 + 3.0 * i / 30, 3.0 * j / 30, 5.0);
    RobustFitter e(pts.data(), static_cast<int>(pts.size()), nullptr, 1);
    std::unique_ptr<PlaneCore> p(e.fitPlane(false));
    ASSERT_TRUE(p);
    if (p->normal.z < 0)
        p->flip();
    EXPECT_NEAR(p->normal.z, 1.0, 1e-9);
    EXPECT_NEAR(p->distance, 5.0, 1e-9);
    EXPECT_NEAR(p->centre.x, 0.5, 1e-6);

    // Put the cloud on the plane z = 0 exactly, so the outline corners carry no rounding.
    e.parameters[0] = 0;
    e.parameters[1] = 0;
    e.parameters[2] = 2;
    e.parameters[3] = 0;
    for (auto& q : pts)
        q.z = 0;
    // No fit runs on this engine, so the parameters and inlier flags that planeOutline works from
    // are filled in by hand.
    RobustFitter flat(pts.data(), static_cast<int>(pts.size()), nullptr, 1);
    flat.setParameterCount(4);
    // The normal (0, 0, 2) is deliberately not of unit length; the corners must come out in the
    // cloud's own scale.
    flat.parameters[2] = 2.0;
    for (int i = 0; i < flat.pointCount; ++i)
        flat.inlierFlags[i] = 1;
    Vector corners[4];
    flat.planeOutline(corners);
    // Fixes the order as well as the positions: counter-clockwise seen from +z, starting at the
    // largest x and y.
    const Vector expected[4] = {{2, 3, 0}, {-1, 3, 0}, {-1, 0, 0}, {2, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-6);
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-6);
        EXPECT_NEAR(corners[i].z, expected[i].z, 1e-6);
    }

    Vector n;
    double offset, fraction, rms;
    std::vector<std::uint8_t> flags(pts.size());
    ASSERT_TRUE(fitPlaneToPoints(pts.data(), static_cast<int>(pts.size()), nullptr, n, offset, fraction, rms,
                                 flags.data()));
    EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-9);
    EXPECT_NEAR(offset, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(fraction, 1.0);
}

TEST(ShapeFits, PlaneWithFixedNormalEstimatesOnlyTheOffset)
{
    Generator gen(34);
    auto cloud = gen.plane(Vector(0, 0, 1), Vector(0, 0, 1.5), 1.0, 1000, 0.001);
    RobustFitter e(cloud.data(), 1000, nullptr, 1);
    // Entries 0 to 2 are the normal and entry 3 the offset, so only the offset is left to
    // estimate. With the normal's sign fixed too, the distance can be compared directly with 1.5.
    e.fixParameter(0, 0.0);
    e.fixParameter(1, 0.0);
    e.fixParameter(2, 1.0);
    std::unique_ptr<PlaneCore> p(e.fitPlane(true));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->normal.x, 0.0);
    EXPECT_EQ(p->normal.y, 0.0);
    EXPECT_NEAR(p->distance, 1.5, 0.0005);
}

TEST(ShapeFits, SilentPlaneFitSaysNothing)
{
    HookGuard guard;
    std::vector<Vector> two = {{0, 0, 0}, {1, 0, 0}};
    RobustFitter e(two.data(), 2, nullptr, 1);
    // The same failing fit runs twice, and only the argument differs: true suppresses the message,
    // false lets it through.
    EXPECT_EQ(e.fitPlane(true), nullptr);
    EXPECT_TRUE(MessageRecorder::messages().empty());
    EXPECT_EQ(e.fitPlane(false), nullptr);
    ASSERT_EQ(MessageRecorder::messages().size(), 1u);
    EXPECT_EQ(MessageRecorder::messages()[0], "Insufficient cloud size.");
}

namespace {
// Stops the fit from its progress read-out, as the user's cancel does.
void abortOnReport(void* userData, int, int, double, double)
{
    // The user data is the engine itself, and the fit stops because this status is written while
    // it is running.
    static_cast<RobustFitter*>(userData)->status = FitAborted;
}
}  // namespace

TEST(ShapeFits, UserAbortStopsTheFitSilentlyWithPointsInTheirFrame)
{
    HookGuard guard;
    Generator gen(35);
    auto cloud = gen.cylinder(Vector(0, 0, 0), Vector(0, 0, 1), 0.1, 1.0, 500, 0.001);
    RobustFitter e(cloud.data(), 500, nullptr, 1);
    e.reportCallback = abortOnReport;
    e.reportUserData = &e;
    EXPECT_EQ(fitCylinder(e), nullptr);
    EXPECT_EQ(e.status, FitAborted);
    EXPECT_TRUE(MessageRecorder::messages().empty());
    // The abort must not leave the points in a moved or rotated working frame. The tolerance
    // allows for rounding.
    for (int i = 0; i < 500; ++i) {
        EXPECT_NEAR(e.points[i].x, cloud[i].x, 1e-5);
        EXPECT_NEAR(e.points[i].y, cloud[i].y, 1e-5);
    }
}

TEST(ShapeFits, TraceShowsTheBendRefinement)
{
    const std::vector<Vector> pts = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    RobustFitter e(pts.data(), 6, nullptr, 1);
    e.setParameterCount(4);
    e.setMinimalSetSize(4);
    // Radius 1 about the origin passes through the six points exactly, so the refinement starts at
    // a perfect fit.
    const double exact[4] = {1, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        e.parameters[i] = exact[i];
    for (int i = 0; i < 6; ++i)
        e.inlierFlags[i] = 1;
    // The count must agree with the flags above, since no labelling step has run to set it.
    e.inlierCount = 6;
    setFitterTrace(true);
    testing::internal::CaptureStdout();
    const int result = e.refineToConvergence(sphereResidual);
    const std::string out = testing::internal::GetCapturedStdout();
    // The trace is a global switch, so it goes off before the checks and later tests stay quiet.
    setFitterTrace(false);
    EXPECT_EQ(result, 1);
    // The first 20 characters are the parameter line (9 with its newline), the second line (6) and
    // the start of the parameters printed again (5).
    EXPECT_EQ(out.substr(0, 20), "1 0 0 0 \n1e+10\n1 0 0");
}

TEST(ShapeFits, CleanCloudConvergesWithoutSampling)
{
    Generator gen(36);
    auto cloud = gen.sphere(Vector(0.2, 0.1, 0), 0.3, 800, 0.0005);
    RobustFitter e(cloud.data(), 800, nullptr, 1), fresh;
    std::unique_ptr<SphereCore> s(fitSphere(e));
    ASSERT_TRUE(s);
    EXPECT_EQ(e.inlierCount, 800);
    // The random source was never drawn from.
    fresh.setPoints(cloud.data(), 800, nullptr, 1);
    // Both engines start from the same default random state, so their next draws agree only if the
    // fit consumed none.
    EXPECT_EQ(e.drawIndex(), fresh.drawIndex());
}

TEST(ShapeFits, ConeWithFixedHalfAngleTakesItsTangent)
{
    Generator gen(37);
    const double half = 0.35;
    auto cloud = gen.cone(Vector(0, 0, 0), Vector(0, 0, 1), half, 0.3, 1.2, 2000, 0.0005);
    RobustFitter e(cloud.data(), 2000, nullptr, 1);
    // The fixed value is the slope, tan(0.35), about 0.365, not the angle.
    e.fixParameter(2, std::tan(half));
    std::unique_ptr<ConeCore> c(fitCone(e));
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->getSlope(), std::tan(half), 1e-12);
    EXPECT_GT(c->getAxis().z, 0.9999);
}

// A shape that holds 40 % of the points among 60 % outliers, in sparse
// clouds (where most random models label no point beyond their own sample),
// in clouds labelled whole by the random pass and in clouds scored on a
// subset: each fit
// either recovers the shape or fails with a status, and never answers a
// degenerate model (a plane without a normal labels every point).
TEST(ShapeFits, SparseShapeIsFoundOrRefusedNeverDegenerate)
{
    HookGuard guard;
    const Vector normal = unitVector(Vector(0.2, -0.4, 1.0)), origin(0.5, 0.5, 2.0);
    const Vector centre(1.0, -2.0, 0.5);
    struct Case {
        bool sphere;
        int points;
    };
    const Case cases[] = {{false, 200}, {false, 2000}, {false, 20000}, {true, 200}, {true, 20000}};
    for (const Case& c : cases) {
        int found = 0;
        // The seed drives both the cloud and the engine's sampling, so each round is a different
        // but repeatable problem.
        for (unsigned seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(testing::Message() << (c.sphere ? "sphere" : "plane") << " of " << c.points
                                            << " points, seed " << seed);
            Generator gen(seed);
            auto cloud = c.sphere ? gen.sphere(centre, 0.4, c.points, 0.001)
                                  : gen.plane(normal, origin, 1.0, c.points, 0.001);
            gen.addOutliers(cloud, 0.6, 0.3);
            RobustFitter e(cloud.data(), c.points, nullptr, 1);
            e.setRandomSeed(seed);
            if (c.sphere) {
                std::unique_ptr<SphereCore> s(fitSphere(e));
                if (!s) {
                    // A refusal is acceptable only with a failure status. It skips the checks
                    // below and is not added to found.
                    EXPECT_NE(e.status, FitOk);
                    continue;
                }
                EXPECT_NEAR(s->radius, 0.4, 0.002);
                EXPECT_LT(vectorLength(s->centre - centre), 0.004);
            } else {
                std::unique_ptr<PlaneCore> p(e.fitPlane(true));
                if (!p) {
                    EXPECT_NE(e.status, FitOk);
                    continue;
                }
                // A degenerate plane with a zero normal would fail here even if its inlier count
                // looked good.
                EXPECT_NEAR(vectorLength(p->normal), 1.0, 1e-9);
                EXPECT_LT(synthetic::axisAngle(p->normal, normal), 0.002);
            }
            ++found;
            EXPECT_EQ(e.status, FitOk);
            // The true share is 0.4; the upper bound catches a model that labels far more points
            // than the shape holds.
            EXPECT_GT(e.inlierFraction, 0.3);
            EXPECT_LT(e.inlierFraction, 0.5);
        }
        // Its trial bound is set for half the points on the shape, so the
        // search misses some of these clouds; it must find it in many.
        EXPECT_GE(found, 6) << (c.sphere ? "sphere" : "plane") << " of " << c.points << " points";
    }
}

TEST(ShapeFits, AnOutlineOfANormalAlongAnAxisButForRoundingNoiseSpansTheInliers)
{
    // A normal of (1e-172, 0, -1): the cross product the outline's first
    // direction comes from is too small to scale to unit length.
    std::vector<Vector> pts = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {1, 0.5, 0}};
    RobustFitter flat(pts.data(), static_cast<int>(pts.size()), nullptr, 1);
    flat.setParameterCount(4);
    // Squared, this component is 1e-344, below the smallest positive double of about 4.9e-324, so
    // a length computed from squares becomes zero.
    flat.parameters[0] = 1e-172;
    flat.parameters[1] = 0;
    flat.parameters[2] = -1;
    flat.parameters[3] = 0;
    for (int i = 0; i < flat.pointCount; ++i)
        flat.inlierFlags[i] = 1;
    Vector corners[4];
    flat.planeOutline(corners);
    // Compares extents, not corners in order. The extents match only if the rectangle's sides run
    // along x and y, since a turned rectangle around the same points would reach further.
    double xMin = 1e9, xMax = -1e9, yMin = 1e9, yMax = -1e9;
    for (const Vector& c : corners) {
        xMin = std::min(xMin, c.x);
        xMax = std::max(xMax, c.x);
        yMin = std::min(yMin, c.y);
        yMax = std::max(yMax, c.y);
        EXPECT_NEAR(c.z, 0.0, 1e-9);
    }
    EXPECT_NEAR(xMin, 0.0, 1e-9);
    EXPECT_NEAR(xMax, 2.0, 1e-9);
    EXPECT_NEAR(yMin, 0.0, 1e-9);
    EXPECT_NEAR(yMax, 1.0, 1e-9);
}
