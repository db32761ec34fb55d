/*
 * Checks target registration from end to end: each test builds a reference and a scan table of
 * named targets from a known motion, registers them and compares status, pair count and motion
 * with what was put in. The motion runs from scan to reference, so the tables are built with its
 * inverse. Failure cases preset the results with stale values, which shows that a call really
 * overwrites them. In the cases below, the second result has status 1 when one or two target pairs
 * were found, and 0 with none, with three or more, or after a declined question. The viewpoint
 * tests also replace the application's message box through a fixture, and they share the recorded
 * questions and the prepared answer as globals.
 */
#include "modeller/registration/TargetRegistration.h"

#include "core/MatrixStack.h"
#include "modeller/shell/MessageBox.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// A rigid motion p -> R * p + t from scan to reference coordinates. The initialisers matter
// because Eigen leaves fixed-size matrices uninitialised; with them Motion{} is the identity.
struct Motion {
    Eigen::Matrix3d R = Eigen::Matrix3d::Identity();
    Eigen::Vector3d t = Eigen::Vector3d::Zero();
    Eigen::Vector3d apply(const Eigen::Vector3d& p) const { return R * p + t; }
};

// Positive degrees turn counter-clockwise seen from +z: 90 takes (1, 0, 0) to (0, 1, 0) before the
// shift is added. Such a motion leaves the z direction as it is, so a scan made with it stays
// level.
Motion aboutZ(double degrees, const Eigen::Vector3d& t)
{
    return {Eigen::AngleAxisd(degrees * std::numbers::pi / 180.0, Eigen::Vector3d::UnitZ()).toRotationMatrix(), t};
}

// Positions are narrowed to float, which sets the tolerances of the tests. Small whole coordinates
// survive exactly and allow 1e-9; turned coordinates are rounded in about the seventh digit and
// need 1e-5 or more. The orientation fields are written only if a normal is given.
TargetPos makeTarget(const std::string& name, const Eigen::Vector3d& p, bool used = true, int kind = 0,
                     std::optional<Eigen::Vector3d> normal = std::nullopt)
{
    TargetPos t;
    t.name = name;
    t.position = FloatVector(float(p.x()), float(p.y()), float(p.z()));
    t.usedForRegistration = used ? 1 : 0;
    t.symbol = kind;
    if (normal) {
        t.hasOrientation = 1;
        t.orientation = FloatVector(float(normal->x()), float(normal->y()), float(normal->z()));
    }
    return t;
}

// Reference targets at the given places and the scan's targets that the
// motion carries onto them.
void makeMaps(const std::vector<std::pair<std::string, Eigen::Vector3d>>& places, const Motion& scanToReference,
              TargetTable& reference, TargetTable& scan)
{
    // The scan position is the inverse motion of the place, and for a rotation the transpose is
    // the inverse. With a turn of 90 degrees and t = (10, 20, 1), the place (10, 24, 1) is (0, 4,
    // 0) after the shift is taken off and (4, 0, 0) in the scan.
    for (const auto& [name, p] : places) {
        reference.emplace(name, makeTarget(name, p));
        scan.emplace(name, makeTarget(name, scanToReference.R.transpose() * (p - scanToReference.t)));
    }
}

// Compares rotation matrices, not rotation vectors, because near a half turn two quite different
// vectors describe almost the same rotation. The shift gets ten times the tolerance, since a small
// error in the rotation is multiplied by the distance of the targets from the origin. The checks
// do not abort, so callers test the status themselves.
void expectMotion(const RegistrationResult& r, const Motion& m, double tolerance)
{
    double rotation[9];
    rotvec2mat(r.rotation, rotation);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(rotation[i * 3 + j], m.R(i, j), tolerance) << i << "," << j;
        EXPECT_NEAR(r.translation[i], m.t(i), tolerance * 10) << i;
        // The shift is also the last column of the row-major matrix, at indices 3, 7 and 11.
        EXPECT_NEAR(r.matrix[i * 4 + 3], m.t(i), tolerance * 10) << i;
    }
}

// The up direction of a level scan, handed to each call that does not draw its own. It matters
// where the targets alone leave a turn open.
const FloatVector up(0.0f, 0.0f, 1.0f);

// A corner and three points 10 along the axes, so the set is off one plane. A is 10 from each of
// the others, and B, C and D are 14.14 apart. List mode below picks entries by index, so the order
// A to D must stay.
const std::vector<std::pair<std::string, Eigen::Vector3d>> fourPlaces = {
    {"A", {0, 0, 0}}, {"B", {10, 0, 0}}, {"C", {0, 10, 0}}, {"D", {0, 0, 10}}};

TEST(TargetFitAcceptance, PerfectMatchRegistersAndTheLimitDoesNot)
{
    struct Case {
        double fit;
        bool accepted;
    };
    // The limit is exclusive here, while targetPairResidual still returns a mean of exactly 0.04
    // as valid: such a fit has a residual but is not accepted. The -1 of a failed fit lies below
    // the accepted range, and not-a-number must fall out too, which a test written as "reject if
    // too large" would miss.
    const Case cases[] = {{-1.0, false}, {0.0, true}, {1e-17, true}, {0.0399999, true}, {0.04, false}, {0.0401, false}, {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const Case& c : cases)
        EXPECT_EQ(isAcceptedTargetFit(c.fit), c.accepted) << c.fit;
}

TEST(RegisterImageByTargets, IdenticalTargetsRegisterWithIdentity)
{
    TargetTable reference, scan;
    makeMaps(fourPlaces, Motion{}, reference, scan);
    RegistrationResult engine, second;
    // Starts at a value no count can have, so the check below also proves that the call wrote it.
    int count = -1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    EXPECT_EQ(engine.status, 1);
    EXPECT_EQ(count, 4);
    expectMotion(engine, Motion{}, 1e-9);
}

TEST(RegisterImageByTargets, FourPairsAreFullyConstrained)
{
    // A turn about a skew axis, so that all nine rotation entries are involved and a mix-up of
    // rows and columns would show.
    const Motion m{Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix(), {5, -3, 2}};
    TargetTable reference, scan;
    makeMaps(fourPlaces, m, reference, scan);
    // A reference target nobody sees, a scan target the reference lacks.
    reference.emplace("Z", makeTarget("Z", {50, 50, 50}));
    scan.emplace("Y", makeTarget("Y", {-50, 0, 0}));
    RegistrationResult engine, second;
    // Neither 0 nor 1, so the 0 expected below can only come from the call.
    second.status = 7;
    int count = -1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(engine.status, 1);
    EXPECT_EQ(second.status, 0);
    expectMotion(engine, m, 1e-5);
}

// The scan side comes out as the triangle (0, 0, 0), (4, 0, 0), (0, 3, 0). Three real pairs are
// enough without the second result, and the count stays 3 whatever directions are added to steady
// the fit.
TEST(RegisterImageByTargets, RightTriangleTurnedAboutZIsRecoveredExactly)
{
    const Motion m = aboutZ(90, {10, 20, 1});
    TargetTable reference, scan;
    makeMaps({{"A", {10, 20, 1}}, {"B", {10, 24, 1}}, {"C", {7, 20, 1}}}, m, reference, scan);
    RegistrationResult engine, second;
    int count = -1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(engine.status, 1);
    EXPECT_EQ(second.status, 0);
    // The rotation vector is the axis times the angle, so a quarter turn about z shows up as pi /
    // 2 in the third entry alone.
    EXPECT_NEAR(engine.rotation[2], std::numbers::pi / 2, 1e-9);
    expectMotion(engine, m, 1e-9);
}

TEST(RegisterImageByTargets, FirstThreeTargetsOnALineAndAFourthOffItRegister)
{
    // In name order A, B and C lie on one line, so the triangle they span
    // adds no direction; D off the line still fixes the motion.
    const Motion m = aboutZ(90, {1, 2, 3});
    TargetTable reference, scan;
    // All four lie in z = 0. Two independent directions are enough, because in a rotation the
    // third axis is the cross product of the other two.
    makeMaps({{"A", {0, 0, 0}}, {"B", {4, 0, 0}}, {"C", {8, 0, 0}}, {"D", {2, 3, 0}}}, m, reference, scan);
    RegistrationResult engine, second;
    int count = -1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(engine.status, 1);
    expectMotion(engine, m, 1e-5);
}

// Only the scan's flag decides here. Dropping D leaves the right triangle A, B, C, which still
// fixes the motion; list mode further down does look at the flags of the maps.
TEST(RegisterImageByTargets, UnflaggedScanTargetNeverPairs)
{
    const Motion m = aboutZ(40, {1, 2, 3});
    TargetTable reference, scan;
    makeMaps(fourPlaces, m, reference, scan);
    scan.at("D").usedForRegistration = 0;
    // An unflagged reference target still pairs.
    reference.at("A").usedForRegistration = 0;
    RegistrationResult engine, second;
    int count = -1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(engine.status, 1);
    EXPECT_EQ(second.status, 0);
    expectMotion(engine, m, 1e-5);
}

// If pairs were formed by key, B would find no partner and the count would be 3.
TEST(RegisterImageByTargets, PairsFollowTheNameFieldsNotTheKeys)
{
    const Motion m = aboutZ(-25, {0, 0, 1});
    TargetTable reference, scan;
    makeMaps(fourPlaces, m, reference, scan);
    TargetPos renamed = reference.at("B");
    reference.erase("B");
    reference.emplace("other key", renamed);
    RegistrationResult engine, second;
    int count = -1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(engine.status, 1);
}

// Two points leave the turn about their connecting line open, and the up direction closes it. That
// works because the motion is about z, so up is the same on both sides, and because the line (-5,
// 5, 1) is not parallel to up.
TEST(RegisterImageByTargets, TwoPairsOnALevelScanUseTheUpDirection)
{
    const Motion m = aboutZ(30, {4, -2, 0.5});
    // The second set uses names of the kind given to auxiliary pairs. Real targets with such names
    // must register like others.
    for (const auto& names : {std::pair<std::string, std::string>{"P1", "P2"}, {"false10", "false2"}}) {
        TargetTable reference, scan;
        makeMaps({{names.first, {3, 1, 0}}, {names.second, {-2, 6, 1}}}, m, reference, scan);
        RegistrationResult engine, second;
        int count = -1;
        registerImageByTargets(engine, second, reference, scan, count, up);
        EXPECT_EQ(count, 2) << names.first;
        EXPECT_EQ(second.status, 1) << names.first;
        EXPECT_EQ(engine.status, 1) << names.first;
        expectMotion(engine, m, 1e-5);
    }
}

TEST(RegisterImageByTargets, OnePairWithNormalsOnBothSides)
{
    const Motion m = aboutZ(60, {1, 1, 0});
    const Eigen::Vector3d p(5, 2, 1);
    const Eigen::Vector3d n(1, 0, 0);
    TargetTable reference, scan;
    reference.emplace("T", makeTarget("T", p, true, 0, n));
    // The normal is a direction, so it is only turned back; the shift applies to the position
    // alone.
    scan.emplace("T", makeTarget("T", m.R.transpose() * (p - m.t), true, 0, m.R.transpose() * n));
    RegistrationResult engine, second;
    int count = -1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    // One target pair, yet the count is 2: the normals on both sides supply the second one.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(engine.status, 1);
    expectMotion(engine, m, 1e-5);
}

// With a single pair the count tells how far it got: 0 if the scan target has no normal, whether
// or not the reference has one, 1 if only the scan has one, and 2 if both do. The second result is
// marked 1 in each case, even though no motion comes out.
TEST(RegisterImageByTargets, OnePairNeedsTheScanTargetsNormal)
{
    const Eigen::Vector3d p(5, 2, 1);
    for (const bool referenceNormal : {true, false}) {
        TargetTable reference, scan;
        reference.emplace("T", referenceNormal ? makeTarget("T", p, true, 0, Eigen::Vector3d(0, 1, 0))
                                               : makeTarget("T", p));
        scan.emplace("T", makeTarget("T", p));
        RegistrationResult engine, second;
        engine.status = 1;
        int count = -1;
        registerImageByTargets(engine, second, reference, scan, count, up);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(engine.status, 0);
        EXPECT_EQ(second.status, 1);
    }
    // A normal on the scan side only: the count stays 1.
    TargetTable reference, scan;
    reference.emplace("T", makeTarget("T", p));
    scan.emplace("T", makeTarget("T", p, true, 0, Eigen::Vector3d(0, 1, 0)));
    RegistrationResult engine, second;
    int count = -1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(second.status, 1);
}

TEST(RegisterImageByTargets, FailuresKeepStatusZeroAndReportTheCount)
{
    // No pair at all.
    TargetTable reference, scan;
    reference.emplace("A", makeTarget("A", {0, 0, 0}));
    scan.emplace("B", makeTarget("B", {0, 0, 0}));
    RegistrationResult engine, second;
    // Leftovers of an earlier registration: a failed call must clear both the status and the
    // rotation, or a caller could take the old motion for a new one.
    engine.status = 1;
    engine.rotation[0] = 1.0;
    int count = -1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(engine.status, 0);
    EXPECT_EQ(engine.rotation[0], 0.0);
    EXPECT_EQ(second.status, 0);

    // Three collinear pairs: degenerate, the count is still given.
    reference.clear();
    scan.clear();
    makeMaps({{"A", {0, 0, 0}}, {"B", {1, 0, 0}}, {"C", {3, 0, 0}}}, aboutZ(10, {1, 0, 0}), reference, scan);
    engine.status = 1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(engine.status, 0);

    // Four pairs, one 0.5 out: the mean residual is far over the limit.
    reference.clear();
    scan.clear();
    makeMaps(fourPlaces, Motion{}, reference, scan);
    // With the best shift and no turn, A, B and C would be 0.125 out and D 0.375, a mean of 0.1875
    // against the limit of 0.04.
    scan.at("D").position.z += 0.5f;
    registerImageByTargets(engine, second, reference, scan, count, up);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(engine.status, 0);
}

// The user data must point to a vector of strings that outlives the reporting calls. Each text is
// copied, so the pointer need not stay valid afterwards.
void collectLine(void* userData, const char* text) { static_cast<std::vector<std::string>*>(userData)->push_back(text); }

TEST(RegisterImageByTargets, ReportListsTheDistancesOfBothSides)
{
    TargetTable reference, scan;
    makeMaps({{"A", {0, 0, 0}}, {"B", {3, 4, 0}}, {"C", {0, 0, 2}}}, Motion{Eigen::Matrix3d::Identity(), {1, 0, 0}},
             reference, scan);
    std::vector<std::string> lines;
    RegistrationResult engine, second;
    engine.report = collectLine;
    engine.reportUserData = &lines;
    int count = -1;
    registerImageByTargets(engine, second, reference, scan, count, up);
    // A rigid motion keeps distances, so one list serves both sides. Each target is listed with
    // itself and the later ones, six lines for three targets; B to C is the root of 9 + 16 + 4,
    // which is 5.385165.
    const std::vector<std::string> distances = {"A --- A 0.000000", "A --- B 5.000000", "A --- C 2.000000",
                                                "B --- B 0.000000", "B --- C 5.385165", "C --- C 0.000000"};
    std::vector<std::string> expected = {"Registering Image", "Survey"};
    expected.insert(expected.end(), distances.begin(), distances.end());
    expected.push_back("Scan");
    expected.insert(expected.end(), distances.begin(), distances.end());
    expected.push_back("\n");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(engine.status, 1);
    EXPECT_NEAR(engine.translation[0], 1.0, 1e-6);
}

TEST(RegisterImageByTargets, RandomRigidMotionsAreRecovered)
{
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> coordinate(-15.0, 15.0);
    // Ends below pi, clear of the half turn where the sign of the rotation axis is ambiguous.
    std::uniform_real_distribution<double> angle(0.0, 3.0);
    for (int run = 0; run < 40; ++run) {
        const Eigen::Vector3d axis = Eigen::Vector3d(coordinate(rng), coordinate(rng), coordinate(rng)).normalized();
        const Motion m{Eigen::AngleAxisd(angle(rng), axis).toRotationMatrix(),
                       {coordinate(rng), coordinate(rng), coordinate(rng)}};
        std::vector<std::pair<std::string, Eigen::Vector3d>> places;
        for (int i = 0; i < 6; ++i)
            places.push_back({"T" + std::to_string(i), {coordinate(rng), coordinate(rng), coordinate(rng)}});
        TargetTable reference, scan;
        makeMaps(places, m, reference, scan);
        RegistrationResult engine, second;
        int count = -1;
        registerImageByTargets(engine, second, reference, scan, count, up);
        // Stops the test at the first failed run, since the motion of a failed registration means
        // nothing.
        ASSERT_EQ(engine.status, 1) << "run " << run;
        EXPECT_EQ(count, 6);
        // Wider than elsewhere: a place and the shift can differ by 30 on each axis, so scan
        // coordinates reach out to about 52 and their float rounding grows with them.
        expectMotion(engine, m, 1e-4);
    }
}

// The message box of the tests: records each question and answers it.
std::vector<std::string> questions;
// The reply to the next questions: 1 goes on without the listed targets, 0 declines. SetUp puts it
// back to 1, so a test that declines does not affect the next.
int answer = 1;
int answerBox(const char* text, int kind)
{
    EXPECT_EQ(kind, 2);
    questions.push_back(text);
    return answer;
}

// Redirects the process-wide message box entry to answerBox for the length of one test. The old
// entry is restored in TearDown, which also runs after a fatal assertion, so later tests do not
// inherit the replacement.
class RegisterViewpointByTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = setMessageBoxEntry(answerBox);
        questions.clear();
        answer = 1;
    }
    void TearDown() override { setMessageBoxEntry(previous); }
    MessageBoxEntry previous = nullptr;
};

// Compared character by character, line break included, so a change of the wording in the
// registration has to be repeated here.
const std::string questionAboutD = "The following targets in the scan are inconsistently named: D.\n"
                                   "Do you wish to continue adding the Viewpoint with them removed?";

// A null list selects map mode, in which the two tables are matched directly. The moved D is about
// 6.6 from C in the scan but 14.1 in the reference, and it fits A and B no better, so it alone is
// named.
TEST_F(RegisterViewpointByTargets, InconsistentNameIsAskedAboutAndDropped)
{
    const Motion m = aboutZ(20, {1, 2, 0});
    TargetTable reference, scan;
    makeMaps(fourPlaces, m, reference, scan);
    // The scan's "D" is another target altogether.
    scan.at("D").position = FloatVector(5, 5, 5);
    // Map mode does not look at the flags.
    scan.at("A").usedForRegistration = 0;

    RegistrationResult engine, second;
    int count = -1;
    registerViewpointByTargets(engine, second, scan, reference, nullptr, count, up, false);
    EXPECT_EQ(questions, std::vector<std::string>{questionAboutD});
    // A, B and C remain; A counts although its flag was cleared.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(engine.status, 1);
    EXPECT_EQ(second.status, 0);
    expectMotion(engine, m, 1e-5);

    // Quiet: the same without the question.
    questions.clear();
    registerViewpointByTargets(engine, second, scan, reference, nullptr, count, up, true);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(count, 3);
    EXPECT_EQ(engine.status, 1);

    // Declined: nothing is registered.
    answer = 0;
    // Set to 1 so that the 0 below proves that declining resets this result as well.
    second.status = 1;
    registerViewpointByTargets(engine, second, scan, reference, nullptr, count, up, false);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(engine.status, 0);
    EXPECT_EQ(second.status, 0);
}

TEST_F(RegisterViewpointByTargets, TargetsOfKind126HaveAWiderTolerance)
{
    TargetTable reference, scan;
    makeMaps(fourPlaces, Motion{}, reference, scan);
    // D is now 10.5 from A instead of 10, and 14.5 from B and C instead of 14.14. The smallest
    // disagreement, 0.36, is too much for an ordinary target but passes for symbol 126, which is
    // set on the reference side only.
    scan.at("D").position.z += 0.5f;
    RegistrationResult engine, second;
    int count = -1;
    answer = 0;
    registerViewpointByTargets(engine, second, scan, reference, nullptr, count, up, false);
    EXPECT_EQ(questions, std::vector<std::string>{questionAboutD});

    questions.clear();
    reference.at("D").symbol = 126;
    registerViewpointByTargets(engine, second, scan, reference, nullptr, count, up, false);
    EXPECT_TRUE(questions.empty());
    // Consistent, but 0.5 out is no registration.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(engine.status, 0);
}

TEST_F(RegisterViewpointByTargets, ListModeLooksInTheFirstMapThenTheSecond)
{
    const Motion m = aboutZ(-70, {3, 0, -1});
    TargetTable first, secondMap, scan, unused;
    // Only the scan side is needed. The reference targets are spread over the two maps by hand.
    makeMaps(fourPlaces, m, unused, scan);
    first.emplace("A", makeTarget("A", fourPlaces[0].second));
    // Unflagged in the first map: the second map's B is taken.
    first.emplace("B", makeTarget("B", {99, 99, 99}, false));
    secondMap.emplace("B", makeTarget("B", fourPlaces[1].second));
    secondMap.emplace("C", makeTarget("C", fourPlaces[2].second));
    // Present on both sides but the scan's is unflagged: no pair.
    secondMap.emplace("D", makeTarget("D", fourPlaces[3].second));
    scan.at("D").usedForRegistration = 0;

    RegistrationResult engine, second;
    int count = -1;
    // The map passed second is the one searched first. B shows this together with the flag: its
    // unflagged entry at (99, 99, 99) would ruin the fit if it were taken.
    registerViewpointByTargets(engine, second, secondMap, first, &scan, count, up, false);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(count, 3);
    EXPECT_EQ(engine.status, 1);
    expectMotion(engine, m, 1e-5);
}

// A pair is judged by its distances to other pairs, so a lone one cannot be found inconsistent;
// its normals still complete the registration with a count of 2.
TEST_F(RegisterViewpointByTargets, LonePairAndLargeSetsAreNotJudged)
{
    // One pair with normals: nothing to compare it with, no question.
    TargetTable reference, scan;
    reference.emplace("T", makeTarget("T", {1, 2, 3}, true, 0, Eigen::Vector3d(0, 1, 0)));
    scan.emplace("T", makeTarget("T", {1, 2, 3}, true, 0, Eigen::Vector3d(0, 1, 0)));
    RegistrationResult engine, second;
    int count = -1;
    registerViewpointByTargets(engine, second, scan, reference, nullptr, count, up, false);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(count, 2);
    EXPECT_EQ(engine.status, 1);
    EXPECT_EQ(second.status, 1);

    // Twenty pairs are not checked, even with one far out.
    reference.clear();
    scan.clear();
    std::vector<std::pair<std::string, Eigen::Vector3d>> places;
    for (int i = 0; i < 20; ++i)
        places.push_back({"T" + std::to_string(100 + i), {double(i), double(i * i % 7), double(i % 3)}});
    makeMaps(places, Motion{}, reference, scan);
    scan.at("T105").position = FloatVector(40, 40, 40);
    registerViewpointByTargets(engine, second, scan, reference, nullptr, count, up, false);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(count, 20);
    // The misplaced T105 stays among the 20 pairs and pushes the residual over the limit, so the
    // fit itself rejects what the name check let through.
    EXPECT_EQ(engine.status, 0);
}

TEST(InconsistentTargetNames, PairsThatAgreeWithNoOtherPair)
{
    TargetTable reference, scan;
    makeMaps(fourPlaces, Motion{}, reference, scan);
    // C and D are moved so that they disagree with A, with B and with each other: C to D is 53.9
    // in the scan against 14.14. A and B still agree on 10 and so vouch for one another.
    scan.at("C").position = FloatVector(20, 20, 0);
    scan.at("D").position = FloatVector(-20, 0, 30);
    // The pairs hold pointers into the two tables, which must outlive them and keep these entries.
    std::vector<TargetPairing> pairs;
    for (const auto& [name, place] : fourPlaces)
        pairs.push_back({name, &reference.at(name), &scan.at(name)});
    EXPECT_EQ(inconsistentTargetNames(pairs), (std::vector<std::string>{"C", "D"}));
    // Two pairs of one name are never compared with each other.
    pairs = {{"A", &reference.at("A"), &scan.at("A")}, {"A", &reference.at("B"), &scan.at("C")}};
    EXPECT_TRUE(inconsistentTargetNames(pairs).empty());
    // Two pairs of different names that disagree: both.
    pairs = {{"A", &reference.at("A"), &scan.at("A")}, {"C", &reference.at("C"), &scan.at("C")}};
    // The distance from A to C is 10 in the reference and 28.3 in the scan. With only two pairs
    // nothing tells which one is wrong, so both are named.
    EXPECT_EQ(inconsistentTargetNames(pairs), (std::vector<std::string>{"A", "C"}));
}

}  // namespace

namespace {

TEST_F(RegisterViewpointByTargets, OddInputsNeverRegisterNonsense)
{
    // Seeded maps with repeated places, zero and non-finite coordinates, zero
    // normals and names of the auxiliary pairs: no crash, defined statuses,
    // and whatever is registered has a finite motion.
    std::mt19937 rng(99);
    const float odd[] = {0.0f, 1.0f, -1.0f, 1e-7f, 1e7f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    const char* names[] = {"A", "B", "false1", "false2", "false3", "false10", "C"};
    // One distribution draws the index for both odd and names, so both arrays must keep seven
    // entries.
    std::uniform_int_distribution<int> pick(0, 6);
    std::uniform_int_distribution<int> size(0, 5);
    answer = 1;
    for (int run = 0; run < 2000; ++run) {
        TargetTable reference, scan;
        for (TargetTable* table : {&reference, &scan}) {
            // From 0 to 5 draws, so empty tables occur, and repeated names can leave fewer targets
            // than draws.
            const int n = size(rng);
            for (int i = 0; i < n; ++i) {
                const std::string name = names[pick(rng)];
                TargetPos t = makeTarget(name, Eigen::Vector3d::Zero(), pick(rng) != 0, pick(rng) == 0 ? 126 : 0);
                t.position = FloatVector(odd[pick(rng)], odd[pick(rng)], odd[pick(rng)]);
                if (pick(rng) < 3) {
                    t.hasOrientation = 1;
                    t.orientation = FloatVector(odd[pick(rng)], odd[pick(rng)], odd[pick(rng)]);
                }
                table->emplace(name, t);
            }
        }
        RegistrationResult engine, second;
        int count = -1;
        const FloatVector scanUp(odd[pick(rng)], odd[pick(rng)], odd[pick(rng)]);
        // Odd runs register an image. Even runs register a viewpoint: run 2 uses list mode with
        // the scan as both list and map, run 4 uses map mode. Every third run is quiet.
        if (run % 2)
            registerImageByTargets(engine, second, reference, scan, count, scanUp);
        else
            registerViewpointByTargets(engine, second, scan, reference, run % 4 ? &scan : nullptr, count, scanUp,
                                       run % 3 == 0);
        ASSERT_GE(count, 0) << "run " << run;
        ASSERT_TRUE(engine.status == 0 || engine.status == 1) << "run " << run;
        ASSERT_TRUE(second.status == 0 || second.status == 1) << "run " << run;
        // A motion is checked only if it was reported as registered; for the others defined status
        // values and a count that is not negative are enough.
        if (engine.status == 1) {
            for (int i = 0; i < 3; ++i) {
                ASSERT_TRUE(std::isfinite(engine.rotation[i]) && std::isfinite(engine.translation[i])) << run;
            }
        }
    }
}

}  // namespace
