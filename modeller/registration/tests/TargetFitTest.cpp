#include "modeller/registration/TargetFit.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// The sides and the normal of the triangle of the first three pairs.
std::vector<TargetPair> triangleDirections(const std::vector<TargetPair>& p)
{
    std::vector<TargetPair> d;
    const Eigen::Vector3d ra = p[1].reference - p[0].reference, rb = p[2].reference - p[0].reference;
    const Eigen::Vector3d sa = p[1].scan - p[0].scan, sb = p[2].scan - p[0].scan;
    d.push_back({ra, sa});
    d.push_back({rb, sb});
    d.push_back({ra.cross(rb), sa.cross(sb)});
    return d;
}

TEST(TargetFit, RightTriangleTurnedAboutZAndShiftedIsRecoveredExactly)
{
    // Scan frame: a right triangle; reference = Rz(90 degrees) scan + (10, 20, 1).
    const std::vector<Eigen::Vector3d> scan = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
    std::vector<TargetPair> pairs;
    for (const Eigen::Vector3d& s : scan)
        pairs.push_back({Eigen::Vector3d(-s.y() + 10, s.x() + 20, s.z() + 1), s});
    Eigen::Matrix3d R;
    Eigen::Vector3d t;
    const double residual = fitRigidTransformToTargets(pairs, triangleDirections(pairs), R, t);
    EXPECT_NEAR(residual, 0.0, 1e-12);
    Eigen::Matrix3d expected;
    expected << 0, -1, 0, 1, 0, 0, 0, 0, 1;
    EXPECT_TRUE(R.isApprox(expected, 1e-12)) << R;
    EXPECT_TRUE(t.isApprox(Eigen::Vector3d(10, 20, 1), 1e-12)) << t;
}

TEST(TargetFit, DegenerateAndEmptyInputsGiveMinusOne)
{
    Eigen::Matrix3d R = Eigen::Matrix3d::Constant(7.0);
    Eigen::Vector3d t = Eigen::Vector3d::Constant(7.0);
    // Collinear targets without direction pairs: the third singular value is 0.
    const std::vector<TargetPair> line = {{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}, {{3, 0, 0}, {4, 1, 1}}};
    EXPECT_EQ(fitRigidTransformToTargets(line, {}, R, t), -1.0);
    // Collinear targets with the triangle's directions: the normal is zero.
    EXPECT_EQ(fitRigidTransformToTargets(line, triangleDirections(line), R, t), -1.0);
    // One pair, two pairs: no rotation is fixed.
    EXPECT_EQ(fitRigidTransformToTargets(std::span(line).first(1), {}, R, t), -1.0);
    EXPECT_EQ(fitRigidTransformToTargets(std::span(line).first(2), {}, R, t), -1.0);
    // No point pair at all, even with directions.
    const std::vector<TargetPair> axes = {{{1, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}}};
    EXPECT_EQ(fitRigidTransformToTargets({}, axes, R, t), -1.0);
    // Not a number anywhere.
    std::vector<TargetPair> bad = {{{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}};
    bad[1].scan.x() = std::nan("");
    EXPECT_EQ(fitRigidTransformToTargets(bad, axes, R, t), -1.0);
    // The outputs are left alone on failure.
    EXPECT_EQ(R(0, 0), 7.0);
    EXPECT_EQ(t(0), 7.0);
}

TEST(TargetFit, MirrorImageIsRefused)
{
    // Four targets off one plane and their mirror image in x = 0: the best
    // orthogonal fit is the reflection, with no residual.
    const std::vector<Eigen::Vector3d> scan = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 1, 1}};
    std::vector<TargetPair> pairs;
    for (const Eigen::Vector3d& s : scan)
        pairs.push_back({Eigen::Vector3d(-s.x(), s.y(), s.z()), s});
    Eigen::Matrix3d R;
    Eigen::Vector3d t;
    EXPECT_EQ(fitRigidTransformToTargets(pairs, {}, R, t), -1.0);
    // The same targets unmirrored fit.
    for (size_t i = 0; i < scan.size(); ++i)
        pairs[i].reference = scan[i];
    EXPECT_NEAR(fitRigidTransformToTargets(pairs, {}, R, t), 0.0, 1e-12);
}

TEST(TargetFit, ResidualLimitIsInclusive)
{
    const Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
    const std::vector<TargetPair> exact = {{{0.04, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0.04, 0}}};
    EXPECT_EQ(targetPairResidual(I, exact), 0.04);
    const std::vector<TargetPair> over = {{{0.0401, 0, 0}, {0, 0, 0}}};
    EXPECT_EQ(targetPairResidual(I, over), -1.0);
    // The mean counts, not a single pair: one pair of 0.15 is no bar.
    const std::vector<TargetPair> mixed = {{{0.15, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}},
                                           {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}},
                                           {{0, 0, 0}, {0, 0, 0}}};
    EXPECT_NEAR(targetPairResidual(I, mixed), 0.03, 1e-15);
    EXPECT_EQ(targetPairResidual(I, {}), -1.0);
    const std::vector<TargetPair> none = {{{0, 0, 0}, {0, 0, 0}}};
    EXPECT_EQ(targetPairResidual(I, none), 0.0);
}

TEST(TargetFit, RandomRigidMotionsAreRecovered)
{
    std::mt19937 rng(20261227);
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    std::uniform_real_distribution<double> angle(0.0, std::numbers::pi);
    std::normal_distribution<double> noise(0.0, 0.002);
    for (int run = 0; run < 50; ++run) {
        const Eigen::Vector3d axis = Eigen::Vector3d(coordinate(rng), coordinate(rng), coordinate(rng)).normalized();
        const Eigen::Matrix3d motion = Eigen::AngleAxisd(angle(rng), axis).toRotationMatrix();
        const Eigen::Vector3d shift(coordinate(rng), coordinate(rng), coordinate(rng));
        std::vector<TargetPair> pairs;
        for (int i = 0; i < 8; ++i) {
            const Eigen::Vector3d s(coordinate(rng), coordinate(rng), coordinate(rng));
            const Eigen::Vector3d jitter(noise(rng), noise(rng), noise(rng));
            pairs.push_back({motion * s + shift + jitter, s});
        }
        Eigen::Matrix3d R;
        Eigen::Vector3d t;
        const double residual = fitRigidTransformToTargets(pairs, {}, R, t);
        ASSERT_GE(residual, 0.0) << "run " << run;
        EXPECT_LT(residual, 0.01) << "run " << run;
        EXPECT_TRUE(R.isApprox(motion, 1e-3)) << "run " << run;
        EXPECT_LT((t - shift).norm(), 0.01) << "run " << run;
    }
}

TargetPos target(const std::string& name, float x, float y, float z, bool used = true)
{
    TargetPos t;
    t.name = name;
    t.position = FloatVector(x, y, z);
    t.usedForRegistration = used ? 1 : 0;
    return t;
}

TEST(SurveyTargetLookup, OffsetTakesTheFirstFlaggedTargetOfTheName)
{
    TargetTable survey;
    survey.emplace("a", target("T1", 5, 5, 5, false));
    survey.emplace("b", target("T1", 1.5f, 2, 3));
    survey.emplace("c", target("T1", 9, 9, 9));
    Vector offset(42, 42, 42);
    ASSERT_TRUE(findSurveyTargetOffset(survey, "T1", Vector(1, 1, 1), offset));
    EXPECT_DOUBLE_EQ(offset.x, 0.5);
    EXPECT_DOUBLE_EQ(offset.y, 1.0);
    EXPECT_DOUBLE_EQ(offset.z, 2.0);

    offset = Vector(42, 42, 42);
    EXPECT_FALSE(findSurveyTargetOffset(survey, "T2", Vector(), offset));
    EXPECT_EQ(offset.x, 42.0);
    survey.erase("b");
    survey.erase("c");
    EXPECT_FALSE(findSurveyTargetOffset(survey, "T1", Vector(), offset));
}

TEST(SurveyTargetLookup, BearingIsCounterClockwiseFromAbove)
{
    TargetTable targets;
    // Keyed differently from its name: the name field decides.
    targets.emplace("key", target("N", 10, 21, 5));
    const Vector centre(10, 20, 0);
    struct Case {
        Vector scan;
        double angle;
    };
    const Case cases[] = {
        {{11, 20, 5}, std::numbers::pi / 2},     // east to north
        {{9, 20, 5}, 3 * std::numbers::pi / 2},  // west to north
        {{10, 23, 5}, 0.0},                      // north to north
        {{10, 17, 5}, std::numbers::pi},         // south to north
    };
    for (const Case& c : cases) {
        double angle = -1;
        bool high = true;
        ASSERT_TRUE(findSurveyTargetBearing(targets, "N", c.scan, angle, centre, 0.1, high));
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.scan.x << "," << c.scan.y;
        EXPECT_GE(angle, 0.0);
        EXPECT_LT(angle, 2 * std::numbers::pi);
        EXPECT_FALSE(high);
    }
    double angle = 0;
    bool high = false;
    ASSERT_TRUE(findSurveyTargetBearing(targets, "N", Vector(11, 20, 5.2), angle, centre, 0.1, high));
    EXPECT_TRUE(high);
    ASSERT_TRUE(findSurveyTargetBearing(targets, "N", Vector(11, 20, 5.05), angle, centre, 0.1, high));
    EXPECT_FALSE(high);
    EXPECT_FALSE(findSurveyTargetBearing(targets, "key", Vector(11, 20, 5), angle, centre, 0.1, high));
}

} // namespace
