/*
 * Tests how a rigid motion is solved from matched points, spheres, pipes and planes. The pose
 * tests build the viewpoint's objects in their own frame, carry them into the world with a known
 * Pose, change the unregistered side where a case asks for it, and compare the solver's answer
 * with what the pose or the change implies. The reference side has to be made before that change,
 * or both sides would change together and still agree. The remaining tests call the row building,
 * the residual and the coincidence check directly, with coordinates that can be worked out by
 * hand.
 */
#include "modeller/registration/ObjectMatching.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Takes viewpoint coordinates to world coordinates, turning first and shifting after, so t is
// measured along the world's axes. The solver's rotation and translation are compared with R and t
// in this same sense.
struct Pose {
    Eigen::Matrix3d R;
    Eigen::Vector3d t;
    Eigen::Vector3d map(const Eigen::Vector3d& p) const { return R * p + t; }
};

Pose turnedAndShifted(double degrees, const Eigen::Vector3d& axis, const Eigen::Vector3d& t)
{
    // AngleAxisd needs a unit axis. {1, 2, 3} has a length of about 3.74, and without normalizing
    // it the matrix would not be a rotation.
    return {Eigen::AngleAxisd(degrees * M_PI / 180.0, axis.normalized()).toRotationMatrix(), t};
}

// The reference side: the viewpoint's objects carried into the world.
MatchedObjects carried(const MatchedObjects& local, const Pose& pose)
{
    MatchedObjects world;
    for (const auto& p : local.points)
        world.points.push_back(pose.map(p));
    for (const auto& s : local.spheres)
        world.spheres.push_back(pose.map(s));
    for (const auto& a : local.pipes)
        world.pipes.push_back({pose.map(a.start), pose.map(a.end)});
    // A normal is a direction, so it is turned but not shifted, while the plane's point takes the
    // whole pose.
    for (const auto& p : local.planes)
        world.planes.push_back({pose.R * p.normal, pose.map(p.point)});
    return world;
}

// Lets a case write a normal of any length above zero, such as {1, 0, 0.2}.
MatchedPlane plane(const Eigen::Vector3d& normal, const Eigen::Vector3d& point) { return {normal.normalized(), point}; }

struct RecoveryCase {
    std::string name;
    Pose pose;
    MatchedObjects local;
    // Applied to the unregistered side after the reference side was made.
    std::function<void(MatchedObjects&)> change;
};

TEST(ObjectMatching, KnownPosesAreRecoveredFromMatchedObjects)
{
    const Pose general = turnedAndShifted(30, {1, 2, 3}, {5, -2, 1});
    // Two points leave the roll about their joining line open, so their case uses a turn about z
    // alone. One point fixes no turn at all, which is why its pose below only shifts.
    const Pose level = turnedAndShifted(-70, {0, 0, 1}, {10, 20, 0.5});
    const Pose shifted = turnedAndShifted(0, {0, 0, 1}, {-3, 4, 2});

    MatchedObjects three;
    three.points = {{0, 0, 0}, {4, 0, 0}, {0, 3, 1}};
    MatchedObjects four = three;
    four.points.push_back({2, 2, 5});
    MatchedObjects two;
    two.points = {{1, 1, 0}, {6, 2, 0}};
    MatchedObjects one;
    one.points = {{3, 1, 2}};
    MatchedObjects pipesAndPlane;
    // The second pipe leans by 1 in 5, so the axes are not all parallel. The pipes cross the plane
    // z = 2 at (0, 0, 2) and (4, 0.4, 2).
    pipesAndPlane.pipes = {{{0, 0, 0}, {0, 0, 5}}, {{4, 0, 0}, {4, 1, 5}}};
    pipesAndPlane.planes = {plane({0, 0, 1}, {0, 0, 2})};
    MatchedObjects planesAndPipe;
    planesAndPipe.pipes = {{{1, 1, -2}, {1, 1, 4}}, {{0, 3, 1}, {6, 3, 2.2}}};
    planesAndPipe.planes = {plane({0, 0, 1}, {0, 0, 0}), plane({1, 0, 0.2}, {3, 0, 0})};
    MatchedObjects spheresAndPoints;
    spheresAndPoints.points = {{0, 0, 0}, {2, 5, 1}};
    spheresAndPoints.spheres = {{6, 1, 3}};

    const std::vector<RecoveryCase> cases = {
        {"three points", general, three, nullptr},
        {"four points", general, four, nullptr},
        {"two points give no tilt", level, two, nullptr},
        // The reference point (0, 5, 4) and its partner (3, 1, 2) lean
        // different ways; the auxiliary points must still agree.
        {"one point moves only", shifted, one, nullptr},
        {"two pipes and a plane", general, pipesAndPlane, nullptr},
        {"one pipe drawn the other way", general, pipesAndPlane,
         [](MatchedObjects& side) { std::swap(side.pipes[1].start, side.pipes[1].end); }},
        {"planes with a normal turned over", general, planesAndPipe,
         [](MatchedObjects& side) { side.planes[1].normal = -side.planes[1].normal; }},
        {"spheres count as points", general, spheresAndPoints, nullptr},
    };
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MatchedObjects reference = carried(c.local, c.pose);
        MatchedObjects unregistered = c.local;
        // Swapped pipe ends or a turned normal still describe the same object, so the expected
        // pose stays c.pose after the change.
        if (c.change)
            c.change(unregistered);
        const ObjectRegistrationResult r = solveObjectRegistration(reference, unregistered);
        ASSERT_EQ(r.status, objectRegistrationSuccess);
        // The norm of a matrix sums over its nine entries, so this one limit bounds the error of
        // each of them.
        EXPECT_LT((r.rotation - c.pose.R).norm(), 1e-9);
        EXPECT_LT((r.translation - c.pose.t).norm(), 1e-9);
        const Eigen::Vector3d v = r.rotationVector;
        // The vector's length is the angle and its direction the axis. With no turn, as in the
        // case that only moves, there is no axis to normalize, so the identity stands.
        Eigen::Matrix3d fromVector = Eigen::Matrix3d::Identity();
        if (v.norm() > 0)
            fromVector = Eigen::AngleAxisd(v.norm(), v.normalized()).toRotationMatrix();
        EXPECT_LT((fromVector - c.pose.R).norm(), 1e-9);
        // registrationResidual answers -1.0 when it refuses a fit, so a solved case must not carry
        // a negative value.
        EXPECT_GE(r.residual, 0.0);
    }
}

TEST(ObjectMatching, RowsFollowTheirKindsAndTheUnregisteredSideHasBothOrientations)
{
    MatchedObjects side;
    side.points = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 3}};
    // The first pipe crosses the plane z = 0.5 at (5, 5, 0.5). The second runs level at z = 1 and
    // never meets the plane, so it adds a direction but no point.
    side.pipes = {{{5, 5, -1}, {5, 5, 1}}, {{0, 0, 1}, {3, 0, 1}}};
    side.planes = {plane({0, 0, 1}, {0, 0, 0.5})};
    const MatchingRows ref = buildMatchingRows(side, false);
    // Four points, then the steep pipe's crossing with the plane only.
    ASSERT_EQ(ref.points.size(), 5u);
    EXPECT_LT((ref.points[4] - Eigen::Vector3d(5, 5, 0.5)).norm(), 1e-12);
    // Two pipe axes and one plane normal make three rows. They are unit vectors: the first pipe is
    // 2 long, yet its row is (0, 0, 1).
    ASSERT_EQ(ref.directions.size(), 3u);
    EXPECT_LT((ref.directions[0] - Eigen::Vector3d(0, 0, 1)).norm(), 1e-12);
    EXPECT_LT((ref.directions[2] - Eigen::Vector3d(0, 0, 1)).norm(), 1e-12);
    // b - a, c - a, their normal, then one row for each further point.
    ASSERT_EQ(ref.constellation.size(), 5u);
    // (2, 0, 0) x (0, 2, 0) is (0, 0, 4), kept at unit length. The two further points are (1, 1,
    // 3) and the pipe's crossing, which brings the count to five.
    EXPECT_LT((ref.constellation[2] - Eigen::Vector3d(0, 0, 1)).norm(), 1e-12);
    const MatchingRows unreg = buildMatchingRows(side, true);
    // Three directions give six rows, a direction next to its opposite. Negation is exact in
    // floating point, so the next check needs no tolerance.
    ASSERT_EQ(unreg.directions.size(), 6u);
    EXPECT_EQ(unreg.directions[1], -unreg.directions[0]);

    MatchedObjects corner;
    corner.planes = {plane({1, 0, 0}, {1, 0, 0}), plane({0, 1, 0}, {0, 2, 0}), plane({0, 0, 1}, {0, 0, 3})};
    const MatchingRows planes = buildMatchingRows(corner, false);
    // The planes x = 1, y = 2 and z = 3 meet in a single point, so planes alone can supply a point
    // row.
    ASSERT_EQ(planes.points.size(), 1u);
    EXPECT_LT((planes.points[0] - Eigen::Vector3d(1, 2, 3)).norm(), 1e-12);
}

TEST(ObjectMatching, FailuresGiveTheirStatusAndNeverANumberThatIsNot)
{
    const Pose pose = turnedAndShifted(25, {0, 1, 1}, {1, 2, 3});
    MatchedObjects three;
    three.points = {{0, 0, 0}, {4, 0, 0}, {0, 3, 1}};
    MatchedObjects many;
    many.points = {{0, 0, 0}, {4, 0, 0}, {0, 3, 1}, {2, 2, 2}, {5, 5, 0}, {1, 4, 3}, {3, 1, 4}, {6, 0, 2}};
    MatchedObjects onePipe;
    onePipe.pipes = {{{0, 0, 0}, {0, 0, 2}}};
    MatchedObjects inLine;
    // Points on one line leave the turn about that line open.
    inLine.points = {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}};
    MatchedObjects coincident;
    coincident.points = {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}};
    MatchedObjects parallel;
    // Both pipe axes and the plane's normal run along z, so there is no second direction beside
    // it.
    parallel.pipes = {{{0, 0, 0}, {0, 0, 5}}, {{3, 0, 0}, {3, 0, 5}}};
    parallel.planes = {plane({0, 0, 1}, {0, 0, 1})};

    struct FailureCase {
        std::string name;
        MatchedObjects local;
        std::function<void(MatchedObjects&)> change;
        int status;
    };
    const std::vector<FailureCase> cases = {
        {"lists of different length", three, [](MatchedObjects& s) { s.points.pop_back(); },
         objectRegistrationMismatch},
        {"same length, different kinds", three,
         [](MatchedObjects& s) {
             // The sphere takes the removed point's place at (0, 3, 1), so the total stays three
             // and only the counts of each kind differ.
             s.points.pop_back();
             s.spheres.push_back({0, 3, 1});
         },
         objectRegistrationMismatch},
        {"one pipe is too few", onePipe, nullptr, objectRegistrationTooFew},
        {"points on one line", inLine, nullptr, objectRegistrationUnderfixed},
        {"coincident points", coincident, nullptr, objectRegistrationUnderfixed},
        {"all axes parallel", parallel, nullptr, objectRegistrationUnderfixed},
        {"one pair of eight 0.3 off", many, [](MatchedObjects& s) { s.points[4].x() += 0.3; },
         objectRegistrationMismatch},
        {"a point that is not a number", three,
         [](MatchedObjects& s) { s.points[2].x() = std::nan(""); }, objectRegistrationMismatch},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MatchedObjects reference = carried(c.local, pose);
        MatchedObjects unregistered = c.local;
        if (c.change)
            c.change(unregistered);
        const ObjectRegistrationResult r = solveObjectRegistration(reference, unregistered);
        EXPECT_EQ(r.status, c.status);
        // Checked whatever the status, so the NaN put into one case must not come out again in the
        // motion.
        EXPECT_TRUE(r.rotationVector.allFinite());
        EXPECT_TRUE(r.translation.allFinite());
    }
}

TEST(ObjectMatching, ResidualRefusesOnePairTooFarEvenWhenTheMeanIsSmall)
{
    const Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
    // Nine of the ten pairs match exactly, so a single shifted pair counts for only a tenth of its
    // distance in the mean.
    std::vector<Eigen::Vector3d> a(10, Eigen::Vector3d::Zero()), b = a;
    b[0].x() = 0.11;  // mean 0.011
    EXPECT_EQ(registrationResidual(I, a, b), -1.0);
    b[0].x() = 0.09;
    // 0.09 / 10 = 0.009: the one pair is near enough now, and the mean itself is returned.
    EXPECT_NEAR(registrationResidual(I, a, b), 0.009, 1e-12);
    // Both pairs are nearer than the 0.09 accepted above, but here the mean is 0.05 too, and that
    // is refused.
    std::vector<Eigen::Vector3d> far(2, Eigen::Vector3d(0.05, 0, 0));
    EXPECT_EQ(registrationResidual(I, std::vector<Eigen::Vector3d>(2, Eigen::Vector3d::Zero()), far), -1.0);
    // With no pairs there is no mean to form, and the answer is the same -1.0.
    EXPECT_EQ(registrationResidual(I, {}, {}), -1.0);
}

TEST(ObjectMatching, ObjectsCoincideOnlyWhenEachLiesOnItsPartner)
{
    const Pose pose = turnedAndShifted(40, {1, 0, 0}, {0, 1, 0});
    MatchedObjects local;
    local.points = {{1, 2, 3}};
    local.pipes = {{{0, 0, 0}, {0, 0, 4}}};
    local.planes = {plane({0, 1, 0}, {0, 2, 0})};
    const MatchedObjects reference = carried(local, pose);
    EXPECT_TRUE(objectsCoincide(reference, local, pose.R, pose.t));
    // A pipe slid along its own axis is the same pipe; one moved aside is not.
    MatchedObjects slid = local;
    // Both ends stay on the line x = y = 0 although the length is now 5 instead of 4, so the axes
    // are compared and not the end points.
    slid.pipes[0] = {{0, 0, 1}, {0, 0, 6}};
    EXPECT_TRUE(objectsCoincide(reference, slid, pose.R, pose.t));
    MatchedObjects aside = local;
    // The direction is unchanged, so only the distance of 0.5 between the two axes can tell these
    // pipes apart.
    aside.pipes[0] = {{0.5, 0, 0}, {0.5, 0, 4}};
    EXPECT_FALSE(objectsCoincide(reference, aside, pose.R, pose.t));
    MatchedObjects tilted = local;
    // The plane still passes through (0, 2, 0) but leans by about 26.6 degrees, so a check of that
    // point alone would miss it.
    tilted.planes[0] = plane({0, 1, 0.5}, {0, 2, 0});
    EXPECT_FALSE(objectsCoincide(reference, tilted, pose.R, pose.t));
}

}  // namespace
