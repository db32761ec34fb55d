/*
 * Samples a quarter of a torus, sets two pipes at its ends and checks the bend that fitBend
 * returns, along with the pipe ends it moves. The other tests give it pipes or radii that admit no
 * bend and expect null together with a particular message, caught by MessageRecorder while a
 * HookGuard is alive. The successful fits own their result through a unique_ptr and print the
 * engine's status when there is none.
 */
#include "fit/BendFit.h"
#include "SyntheticClouds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using synthetic::MessageRecorder;

namespace {

// Routes fitter messages to the recorder for the length of a test. The recorded list is static, so
// it is emptied first; the destructor runs even when an ASSERT leaves the test early, and then
// sets the hook to null.
struct HookGuard {
    HookGuard()
    {
        MessageRecorder::messages().clear();
        setFitterMessageHook(&MessageRecorder::hook);
    }
    ~HookGuard() { setFitterMessageHook(nullptr); }
};

// A 90 degree bend of centre-line radius R about (0, 0, z0) in the plane
// z = z0, from (0, -R) (first pipe along x) to (R, 0) (second pipe along y).
std::vector<Vector> torusCloud(synthetic::Generator& gen, double R, double r, double z0, int n, double sigma)
{
    std::vector<Vector> out;
    for (int i = 0; i < n; ++i) {
        // Angle a runs along the bend and b around the pipe. With a = -90 degrees and b = 0 the
        // point is (0, -(R + r), z0), on the outer side of the bend. Even steps in b crowd the
        // points on the inner side, where the surface is shorter.
        const double a = gen.uniform(-M_PI / 2, 0.0), b = gen.uniform(0.0, 2 * M_PI);
        const Vector radial(std::cos(a), std::sin(a), 0.0);
        const Vector centre = radial * R + Vector(0, 0, z0);
        // A unit vector, since radial and the z axis are perpendicular, so normal * r lands
        // exactly on the pipe's surface before noise is added.
        const Vector normal = radial * std::cos(b) + Vector(0, 0, std::sin(b));
        out.push_back(gen.noisy(centre + normal * r, normal, sigma));
    }
    return out;
}

void pipes(double R, double r, double z0, CylinderCore& p1, CylinderCore& p2)
{
    // Each start is the end next to the bend, 0.05 short of the tangent point, and each end is the
    // far one. The tests depend on this order, because the fit moves the starts.
    p1.setGeometry(r, Vector(-0.05, -R, z0), Vector(-1.0, -R, z0));
    p2.setGeometry(r, Vector(R, 0.05, z0), Vector(R, 1.0, z0));
}

}  // namespace

TEST(BendFit, RecoversABendAmongOutliers)
{
    synthetic::Generator gen(51);
    const double R = 0.5, r = 0.05, z0 = 0.3;
    auto cloud = torusCloud(gen, R, r, z0, 3000, 0.001);
    gen.addOutliers(cloud, 0.3, 0.05);
    CylinderCore p1, p2;
    pipes(R, r, z0, p1, p2);
    RobustFitter e(cloud.data(), static_cast<int>(cloud.size()), nullptr, 1);
    e.maxOutlierFraction = 0.3;
    std::unique_ptr<BendFit> bend(fitBend(p1, p2, e));
    ASSERT_TRUE(bend) << fitStatusMessage(e.status);
    EXPECT_LT(vectorLength(bend->getCentre() - Vector(0, 0, z0)), 0.005);
    EXPECT_NEAR(bend->getBendAngle(), M_PI / 2, 0.01);
    // Compared exactly although the cloud is noisy: the pipe radius has to be the one the pipes
    // were given, not an estimate from the points.
    EXPECT_EQ(bend->getPipeRadius(), r);
    EXPECT_LT(vectorLength(bend->getFirstPoint() - Vector(0, -R, z0)), 0.005);
    EXPECT_NEAR(bend->startDirection.x, 1.0, 1e-6);
    // The pipes end at the tangent points; their far ends stay.
    EXPECT_NEAR(p1.start.x, 0.0, 0.005);
    // The start slides along its own pipe, so y keeps the pipe's value to 1e-6, while x depends on
    // the fitted bend and gets the wider tolerance.
    EXPECT_NEAR(p1.start.y, -R, 1e-6);
    EXPECT_NEAR(p2.start.y, 0.0, 0.005);
    EXPECT_EQ(p1.end.x, -1.0);
    EXPECT_EQ(p2.end.y, 1.0);
}

TEST(BendFit, PipeConfigurationsThatAdmitNoBend)
{
    HookGuard guard;
    std::vector<Vector> cloud(100);
    // Antiparallel axes. The end points are placed so that their principal
    // axes are exactly the coordinate axes and the test c = 0 holds exactly.
    CylinderCore a, b;
    a.setGeometry(0.05, Vector(1, -0.5, 0), Vector(-1, -0.5, 0));
    b.setGeometry(0.05, Vector(-1, 0.5, 0), Vector(1, 0.5, 0));
    RobustFitter e(cloud.data(), 100, nullptr, 1);
    EXPECT_EQ(fitBend(a, b, e), nullptr);
    ASSERT_EQ(MessageRecorder::messages().size(), 1u);
    EXPECT_EQ(MessageRecorder::messages()[0],
              " Given the pipes and the cloud, we can't fit a bend.\n Either modify your cloud or extend your pipes.\n");
    // Parallel on one line.
    MessageRecorder::messages().clear();
    // Both axes lie on the x axis, so there is no offset between them for a bend to span, and the
    // message differs from the antiparallel case.
    a.setGeometry(0.05, Vector(-1, 0, 0), Vector(-2, 0, 0));
    b.setGeometry(0.05, Vector(2, 0, 0), Vector(1, 0, 0));
    RobustFitter f(cloud.data(), 100, nullptr, 1);
    EXPECT_EQ(fitBend(a, b, f), nullptr);
    ASSERT_EQ(MessageRecorder::messages().size(), 1u);
    EXPECT_EQ(MessageRecorder::messages()[0], " We can't fit a bend to colinear pipes.\n");
}

TEST(BendFit, ParallelOffsetPipesFindNoSupport)
{
    HookGuard guard;
    synthetic::Generator gen(52);
    auto cloud = torusCloud(gen, 0.5, 0.05, 0.0, 500, 0.001);
    CylinderCore a, b;
    // The pipes run side by side, 1 apart, and both reach from x = 0 to x = -1, while the cloud
    // holds a quarter bend. This refusal is also visible in the engine's status.
    a.setGeometry(0.05, Vector(0, -0.5, 0), Vector(-1, -0.5, 0));
    b.setGeometry(0.05, Vector(0, 0.5, 0), Vector(-1, 0.5, 0.0));
    RobustFitter e(cloud.data(), static_cast<int>(cloud.size()), nullptr, 1);
    EXPECT_EQ(fitBend(a, b, e), nullptr);
    EXPECT_EQ(e.status, FitNoSupport);
    ASSERT_FALSE(MessageRecorder::messages().empty());
    EXPECT_EQ(MessageRecorder::messages().back(),
              "The data does not provide enough\n support for the desired model.");
}

TEST(BendFit, BendTighterThanThePipeIsRefused)
{
    HookGuard guard;
    synthetic::Generator gen(53);
    // With R smaller than r the torus crosses its own axis: at b = 180 degrees a point lies at R -
    // r = -0.005 along radial.
    const double R = 0.045, r = 0.05;
    auto cloud = torusCloud(gen, R, r, 0.0, 2000, 0.0005);
    CylinderCore p1, p2;
    pipes(R, r, 0.0, p1, p2);
    RobustFitter e(cloud.data(), static_cast<int>(cloud.size()), nullptr, 1);
    e.fixParameter(1, R);  // the bend radius the cloud was made with
    EXPECT_EQ(fitBend(p1, p2, e), nullptr);
    ASSERT_FALSE(MessageRecorder::messages().empty());
    EXPECT_EQ(MessageRecorder::messages().back(),
              " The bend's curvature is smaller than the pipe radius.\n Operation cancelled.\n");
}

TEST(BendFit, LargeCloudLabelledOnSeveralThreads)
{
    // Above the size from which the engine labels on several threads; the
    // bend's callbacks must see their frame on every one of them.
    synthetic::Generator gen(52);
    const double R = 0.5, r = 0.05, z0 = 0.3;
    auto cloud = torusCloud(gen, R, r, z0, 70000, 0.001);
    CylinderCore p1, p2;
    pipes(R, r, z0, p1, p2);
    RobustFitter e(cloud.data(), static_cast<int>(cloud.size()), nullptr, 1);
    e.setLabellingThreads(4);
    std::unique_ptr<BendFit> bend(fitBend(p1, p2, e));
    ASSERT_TRUE(bend) << fitStatusMessage(e.status);
    EXPECT_LT(vectorLength(bend->getCentre() - Vector(0, 0, z0)), 0.005);
    EXPECT_NEAR(bend->getBendAngle(), M_PI / 2, 0.01);
    // No outliers were added, so nearly all points should count as inliers; points labelled
    // without the bend's frame would bring the fraction down.
    EXPECT_GT(e.inlierFraction, 0.9);
    // The fit must leave the caller's thread setting as it was.
    EXPECT_EQ(e.getLabellingThreads(), 4);
}
