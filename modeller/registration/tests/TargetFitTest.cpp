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

// A set of scan targets carried into the reference frame by a quarter turn
// about z and a shift of (1, 2, 3), optionally jittered on the reference side.
struct MotionCase {
    const char* name;
    std::vector<Eigen::Vector3d> scan;
    bool triangle;  // the triangle directions the target registration adds
    double noise;   // standard deviation of the jitter, metres
};

TEST(TargetFit, ThreeOrMoreTargetsOffOneLineFixTheMotion)
{
    const std::vector<Eigen::Vector3d> rightTriangle = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
    const std::vector<Eigen::Vector3d> floor = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {5, 6, 0}};
    const std::vector<Eigen::Vector3d> wall = {{2, -1, 0}, {2, 3, 0.5}, {2, 0, 2.5}, {2, 4, 3}};
    const std::vector<Eigen::Vector3d> room = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {1, 1, 2.5}, {5, 4, 1}};
    const std::vector<MotionCase> cases = {
        {"right triangle", rightTriangle, false, 0.0},
        {"right triangle with its directions", rightTriangle, true, 0.0},
        {"four on the floor", floor, false, 0.0},
        {"four on a wall with the triangle's directions", wall, true, 0.0},
        {"five off one plane", room, false, 0.0},
        {"right triangle, noisy", rightTriangle, false, 0.003},
        {"four on the floor, noisy", floor, false, 0.003},
        {"four on a wall, noisy", wall, false, 0.003},
        {"four on a wall with the triangle's directions, noisy", wall, true, 0.003},
        {"five off one plane, noisy", room, false, 0.003},
    };
    Eigen::Matrix3d quarterTurn;
    quarterTurn << 0, -1, 0, 1, 0, 0, 0, 0, 1;
    const Eigen::Vector3d shift(1, 2, 3);
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(17);
        std::normal_distribution<double> jitter(0.0, c.noise > 0.0 ? c.noise : 1.0);
        std::vector<TargetPair> pairs;
        for (const Eigen::Vector3d& s : c.scan) {
            Eigen::Vector3d reference = quarterTurn * s + shift;
            if (c.noise > 0.0)
                reference += Eigen::Vector3d(jitter(rng), jitter(rng), jitter(rng));
            pairs.push_back({reference, s});
        }
        const std::vector<TargetPair> directions = c.triangle ? triangleDirections(pairs) : std::vector<TargetPair>{};
        Eigen::Matrix3d R;
        Eigen::Vector3d t;
        const double residual = fitRigidTransformToTargets(pairs, directions, R, t);
        ASSERT_GE(residual, 0.0);
        EXPECT_NEAR(R.determinant(), 1.0, 1e-12);
        if (c.noise == 0.0) {
            EXPECT_NEAR(residual, 0.0, 1e-12);
            EXPECT_TRUE(R.isApprox(quarterTurn, 1e-12)) << R;
            EXPECT_TRUE(t.isApprox(shift, 1e-12)) << t;
        } else {
            EXPECT_LT(residual, 0.01);
            EXPECT_LT((R - quarterTurn).norm(), 0.01) << R;
            EXPECT_LT((t - shift).norm(), 0.02) << t;
        }
    }
}

TEST(TargetFit, DegenerateAndEmptyInputsGiveMinusOne)
{
    Eigen::Matrix3d R = Eigen::Matrix3d::Constant(7.0);
    Eigen::Vector3d t = Eigen::Vector3d::Constant(7.0);
    // Collinear targets without direction pairs: only the first singular
    // value is above 0, the turn about the line is open.
    const std::vector<TargetPair> line = {{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}, {{3, 0, 0}, {4, 1, 1}}};
    EXPECT_EQ(fitRigidTransformToTargets(line, {}, R, t), -1.0);
    // Collinear targets with the triangle's directions: the sides lie on the
    // line and the normal is zero.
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

TEST(TargetFit, MirrorImageIsNoRigidMotion)
{
    // Four targets off one plane and their mirror image in x = 0: the nearest
    // rotation leaves far more than the limit. (Targets on one plane have no
    // mirror image of their own: turned over they are it.)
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
    EXPECT_TRUE(R.isApprox(Eigen::Matrix3d::Identity(), 1e-12)) << R;
}

TEST(TargetFit, ResidualLimitIsInclusive)
{
    const Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
    const std::vector<TargetPair> exact = {{{0.04, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0.04, 0}}};
    EXPECT_EQ(targetPairResidual(I, exact), 0.04);
    const std::vector<TargetPair> over = {{{0.0401, 0, 0}, {0, 0, 0}}};
    EXPECT_EQ(targetPairResidual(I, over), -1.0);
    // The mean counts, not a single pair: one pair of 0.15 is no bar.
    const std::vector<TargetPair> mixed = {{{0.15, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}};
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

}  // namespace
