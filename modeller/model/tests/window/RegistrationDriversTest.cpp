// Registration drivers on the model tree: one viewpoint against the survey
// and the bundle, the whole model with and without a survey, a locked
// bundle, the convergence test, propagation and the point conversions.

#include "RegistrationTestModel.h"

#include "modeller/model/NodeTransforms.h"
#include "modeller/shell/MeasurementLogText.h"

#include <cmath>
#include <deque>

namespace {

// Three points of this set span a plane and the fourth lies 2 above it. Three or more sightings
// therefore fix a pose completely, while the first two leave the turn about the x axis open. Tests
// take a prefix of the array by count, so a count above 4 would read past its end.
const Vector spread[] = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(0, 10, 0), Vector(10, 10, 2)};

// p in the frame of a node whose transform is (r, t): inverse(Rot(r)) (p - t).
Vector intoFrame(const Vector& r, const Vector& t, const Vector& p)
{
    // The shift is undone before the rotation, the reverse of the order in which a node applies
    // them. The rest is the axis-angle formula with the angle negated. With r = (0, 0, pi/2), t =
    // (1, 0, 0) and p = (1, 1, 0), d is (0, 1, 0), c is 0 and s is -1, which gives (1, 0, 0).
    const Vector d = p - t;
    const double angle = vectorLength(r);
    // A zero rotation vector has no axis, and dividing by its length below would yield NaN
    // coordinates.
    if (angle == 0.0) return d;
    const Vector k = r / angle;
    const double c = std::cos(-angle), s = std::sin(-angle);
    return d * c + crossProduct(k, d) * s + k * ((k * d) * (1 - c));
}

// Supplies scenes whose answer is known in advance: the survey holds the spread positions, and a
// scan holds the same positions converted into the frame of a chosen pose. A correct registration
// must give that pose back, so tests compare the result directly with the r and t they passed in.
class RegistrationDrivers : public RegistrationModelTest {
protected:
    // A survey node with S1 ... S4 at the spread positions.
    RotVkNode* addSurvey(int count = 4)
    {
        RotVkNode* node = addSurveyNode("control.crd");
        for (int i = 0; i < count; ++i)
            addTargetPoint(node, ("S" + std::to_string(i + 1)).c_str(), spread[i], Vector(0, 0, 1));
        return node;
    }
    // A viewpoint at the origin with one scan that sees the first count
    // spread positions, named S1 ..., as a scanner placed at (r, t) sees them.
    RotVkNode* addSeeingViewpoint(const char* text, const Vector& r, const Vector& t, int count,
                                  const char* prefix = "S")
    {
        // The node starts at the zero pose, not at (r, t). The wanted pose exists only in the
        // scan's coordinates, so a test cannot pass just because the viewpoint was already in
        // place.
        RotVkNode* viewpoint = addViewpointAt(text, Vector(), Vector());
        std::vector<std::pair<std::string, Vector>> seen;
        // A count of 0 still leaves a scan below, with no targets. Callers rely on that when they
        // put a target of their own into child 0.
        for (int i = 0; i < count; ++i)
            seen.emplace_back(std::string(prefix) + std::to_string(i + 1), intoFrame(r, t, spread[i]));
        addScan(viewpoint, (std::string("Scans\\") + text + ".wzc").c_str(), seen);
        return viewpoint;
    }
};

// The tolerance is absolute and applies to each component. Rotation vectors can be compared this
// way here because the expected angles stay well below pi, where a rotation has a single such
// vector.
void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-4)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST_F(RegistrationDrivers, AViewpointRegistersOnFourSurveyTargets)
{
    addSurvey();
    const Vector r(0, 0, 0.3), t(2, -1, 0.5);
    RotVkNode* viewpoint = addSeeingViewpoint("V1", r, t, 4);
    TargetMap survey, bundle;
    gatherSurveyTargets(world(), survey);
    Vector outR, outT;
    EXPECT_TRUE(viewpoint->reRegistration(survey, bundle, outR, outT, viewpoint, false));
    EXPECT_EQ(viewpoint->getRegistrationState(), 2);
    expectNear(viewpoint->getRotation(), r);
    expectNear(viewpoint->getTranslation(), t);
    expectNear(outR, r);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first,
              "4 image targets match against survey.\nThese correspondences will be used to register V1 .");
    EXPECT_EQ(messages().back().second, 1);
    // Survey targets are not bundle targets.
    EXPECT_TRUE(bundle.empty());
}

TEST_F(RegistrationDrivers, SilentRegistrationsNoteTheirWarnings)
{
    // The tree and the survey are shared by all cases, while the viewpoint, the bundle map and the
    // warning list are renewed for each one.
    addSurvey();
    TargetMap survey;
    gatherSurveyTargets(world(), survey);
    struct Case {
        int seen;
        int state;
        const char* warning;
    };
    // Two matches still register (state 2) but leave a warning, since the rotation about the line
    // through both points stays free. That is why no pose is checked here. No match gives state 3
    // and a different text.
    const Case cases[] = {
        {2, 2,
         "2 image targets match against survey. WARNING: Registration is not fully constrained! These "
         "correspondences will be used to register V .\n"},
        {1, 3, nullptr},
        {0, 3, "No targets match with the survey. This cannot be used to register V\n"},
    };
    for (const Case& c : cases) {
        // The list outlives a single registration, so without clearing it the size check of 1
        // would also count the warnings of earlier cases.
        suppressedRegistrationWarnings().clear();
        RotVkNode* viewpoint = addSeeingViewpoint("V", Vector(), Vector(1, 1, 0), c.seen, c.seen ? "S" : "X");
        // The scan needs a target that the survey does not know, so that the case is about missing
        // matches and not about an empty scan. The prefix passed above has no effect when the
        // count is 0.
        if (c.seen == 0) viewpoint->getChildNode(0)->getTargets().emplace("X9", TargetPos("X9", FloatVector(1, 1, 1), FloatVector(), 0));
        TargetMap bundle;
        viewpoint->reRegisterSilently(survey, bundle);
        EXPECT_EQ(viewpoint->getRegistrationState(), c.state) << c.seen;
        // One pair alone does not register; what the engine reports of it is its own.
        if (c.warning != nullptr) {
            ASSERT_EQ(suppressedRegistrationWarnings().size(), 1u) << c.seen;
            EXPECT_EQ(suppressedRegistrationWarnings()[0].first, "V");
            EXPECT_EQ(suppressedRegistrationWarnings()[0].second, c.warning);
        }
        // Removes this case's viewpoint from the shared tree before the next one adds another V
        // with the same scan path.
        rvkDelete(viewpoint);
    }
}

TEST_F(RegistrationDrivers, AFailedRegistrationKeepsTheTransform)
{
    addSurvey();
    TargetMap survey, bundle;
    gatherSurveyTargets(world(), survey);
    RotVkNode* viewpoint = addSeeingViewpoint("V1", Vector(), Vector(), 0);
    viewpoint->getChildNode(0)->getTargets().emplace("Q1", TargetPos("Q1", FloatVector(1, 2, 3), FloatVector(), 0));
    // A pose other than zero is needed here, because a viewpoint reset to zero on failure would
    // otherwise look the same as an untouched one.
    viewpoint->setFullTransform(Vector(0.1, 0, 0), Vector(4, 4, 4));
    // The outputs start at 9 so that the zero expected in outT proves the failing call wrote it.
    // The caller gets zeros while the node itself keeps (4, 4, 4).
    Vector outR(9, 9, 9), outT(9, 9, 9);
    EXPECT_FALSE(viewpoint->reRegistration(survey, bundle, outR, outT, viewpoint, false));
    EXPECT_EQ(viewpoint->getRegistrationState(), 3);
    expectNear(viewpoint->getTranslation(), Vector(4, 4, 4));
    expectNear(outT, Vector());
    EXPECT_EQ(messages().back().first, "No targets match with the survey.\nThis cannot be used to register V1");
}

TEST_F(RegistrationDrivers, ConvergenceNeedsFiveLoopsAndAFlatDeviation)
{
    // Each call adds its deviation to the history the caller owns, so one deque must be kept for
    // the whole run. Four equal values are not enough and the fifth gives true.
    std::deque<double> history;
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(bundleConverged(history, 1.0)) << i;
    EXPECT_TRUE(bundleConverged(history, 1.0));
    EXPECT_EQ(history.size(), 5u);
    // A steadily falling deviation is still moving: the slope's size decides.
    std::deque<double> falling;
    for (double d : {10.0, 8.0, 6.0, 4.0}) EXPECT_FALSE(bundleConverged(falling, d));
    // The fifth value completes the history with a slope of -2 per loop. A test on the signed
    // slope would accept that as small, and the rising series below covers the other sign with +1.
    EXPECT_FALSE(bundleConverged(falling, 2.0));
    std::deque<double> rising;
    for (double d : {1.0, 2.0, 3.0, 4.0}) bundleConverged(rising, d);
    EXPECT_FALSE(bundleConverged(rising, 5.0));
}

TEST_F(RegistrationDrivers, BundleTargetsAverageTheRegisteredViewpoints)
{
    RotVkNode* v1 = addViewpointAt("V1", Vector(), Vector(1, 0, 0));
    addScan(v1, "Scans\\a.wzc", {{"T1", Vector(0, 0, 0)}});
    v1->setRegistrationState(2);
    RotVkNode* v2 = addViewpointAt("V2", Vector(), Vector(3, 0, 0));
    addScan(v2, "Scans\\b.wzc", {{"T1", Vector(0, 0, 0)}, {"T2", Vector(0, 0, 1)}});
    v2->setRegistrationState(2);
    RotVkNode* v3 = addViewpointAt("V3", Vector(), Vector(50, 0, 0));
    addScan(v3, "Scans\\c.wzc", {{"T1", Vector(0, 0, 0)}});
    // State 3 keeps this sighting out of the average. With it, T1 would land at x = (1 + 3 + 50) /
    // 3 = 18 instead of (1 + 3) / 2 = 2.
    v3->setRegistrationState(3);
    TargetMap bundle;
    const double d = world()->computeBundleTargets(TargetMap(), bundle);
    ASSERT_EQ(bundle.size(), 2u);
    EXPECT_NEAR(bundle.at("T1").position.x, 2.0f, 1e-6);
    // The code is 1 for T1, which two registered viewpoints see, and 0 for T2, which only V2 sees.
    EXPECT_EQ(bundle.at("T1").typeCode, 1);
    EXPECT_EQ(bundle.at("T2").typeCode, 0);
    // The single sighting does not dilute the figure: a mean over all three distances would be 2 /
    // 3.
    EXPECT_NEAR(d, 1.0, 1e-9);  // T1 one unit from each sighting, T2 none
}

TEST_F(RegistrationDrivers, RegisteringAModelWithoutSurveyViewpointChangesNothing)
{
    auto bare = std::make_unique<threeDrawMulti_c>(false);
    RotVkNode* vpA = addViewpoint(*bare, "A");
    RotVkNode* vpB = addViewpoint(*bare, "B");  // child 3
    vpB->setFullTransform(Vector(), Vector(5, 0, 0));
    // State and translation are given values that a reset would change, so the checks below show
    // that the refused call left the viewpoint alone.
    vpB->setRegistrationState(2);
    (void)vpA;
    EXPECT_FALSE(bare->getRootNode()->registerModel(0));
    expectNear(vpB->getTranslation(), Vector(5, 0, 0));
    EXPECT_EQ(vpB->getRegistrationState(), 2);
}

TEST_F(RegistrationDrivers, RegisteringAModelWhoseViewpointsShareNothing)
{
    // The prefixes differ, so the scans have no target name in common and there is no survey to
    // match either. The call still returns true, but both viewpoints end in state 3 with their
    // poses zeroed.
    RotVkNode* v1 = addSeeingViewpoint("V1", Vector(), Vector(), 3, "A");
    RotVkNode* v2 = addSeeingViewpoint("V2", Vector(), Vector(), 3, "B");
    v1->setFullTransform(Vector(0.2, 0, 0), Vector(1, 2, 3));
    v2->setFullTransform(Vector(), Vector(7, 0, 0));
    // The scan gets its own offset as well, because the reset is expected to reach the children of
    // a viewpoint too.
    v2->getChildNode(0)->setFullTransform(Vector(), Vector(0, 1, 0));
    // A lambda without captures can use a static local. Being static, it keeps its contents when
    // the test is repeated in one process, hence the clear.
    static std::vector<std::string> headerCalls;
    headerCalls.clear();
    treeRegistrationHooks().updateScanHeaders = [](RotVkNode*, bool testOnly, const char* text) {
        headerCalls.push_back(testOnly ? "test" : text);
        return true;
    };
    EXPECT_TRUE(world()->registerModel(0));
    for (RotVkNode* v : {v1, v2}) {
        expectNear(v->getRotation(), Vector());
        expectNear(v->getTranslation(), Vector());
        EXPECT_EQ(v->getRegistrationState(), 3);
        expectNear(v->getChildNode(0)->getTranslation(), Vector());
    }
    // The order matters: a call that only tests comes first, and the call that writes follows it.
    EXPECT_EQ(headerCalls, (std::vector<std::string>{"test", "Updating Scan Headers"}));
    EXPECT_EQ(messages().front().first,
              "       You are about to register the entire model\nThe transforms will be written back to the source "
              "images.\n                Do you wish to continue?");
    EXPECT_NE(findBundleNode(world()), nullptr);
}

TEST_F(RegistrationDrivers, RegisteringWithoutSurveyGrowsFromTheBestConnectedViewpoint)
{
    // Both viewpoints see the same four names. V1 sees them from the zero pose and is expected to
    // stay there, so V2 must come out at exactly (r, t). Growing from V2 instead would give V1 the
    // inverse pose.
    const Vector r(0, 0, -0.4), t(3, 1, 0);
    RotVkNode* v1 = addSeeingViewpoint("V1", Vector(), Vector(), 4);
    RotVkNode* v2 = addSeeingViewpoint("V2", r, t, 4);
    EXPECT_TRUE(world()->registerModel(0));
    EXPECT_EQ(v1->getRegistrationState(), 2);
    EXPECT_EQ(v2->getRegistrationState(), 2);
    expectNear(v1->getTranslation(), Vector(), 1e-3);
    expectNear(v2->getRotation(), r, 1e-3);
    expectNear(v2->getTranslation(), t, 1e-3);
}

TEST_F(RegistrationDrivers, RegisteringAModelOnItsSurvey)
{
    addSurvey();
    const Vector r1(0, 0, 0.25), t1(1, 2, 0), r2(0, 0, -1.0), t2(-4, 0, 1);
    RotVkNode* v1 = addSeeingViewpoint("V1", r1, t1, 4);
    RotVkNode* v2 = addSeeingViewpoint("V2", r2, t2, 4);
    EXPECT_TRUE(world()->registerModel(0));
    EXPECT_EQ(v1->getRegistrationState(), 2);
    EXPECT_EQ(v2->getRegistrationState(), 2);
    expectNear(v1->getRotation(), r1, 1e-3);
    expectNear(v2->getTranslation(), t2, 1e-3);
    // The bundle averages the sightings with the surveyed positions.
    RotVkNode* bundle = findBundleNode(world());
    ASSERT_NE(bundle, nullptr);
    ThreeDEntity* s2 = bundle->findObjectByName("S2");
    ASSERT_NE(s2, nullptr);
    Vector centre;
    s2->getCentre(centre, nullptr);
    // Both sightings and the surveyed point agree on (10, 0, 0), so the average has to fall there
    // as well, within the wider tolerance.
    expectNear(centre, spread[1], 1e-3);
}

TEST_F(RegistrationDrivers, ALockedBundleWithOneSurveyMatchStaysAsItIs)
{
    addSurvey();
    RotVkNode* bundle = createBundleNode(world());
    // S1 is the only name shared with the survey, where it lies at the origin. If one match were
    // enough to move the bundle, its translation would become (-5, -5, -5) and the zero check
    // below would fail.
    addTargetPoint(bundle, "S1", Vector(5, 5, 5), Vector(0, 0, 1));
    addTargetPoint(bundle, "B2", Vector(6, 5, 5), Vector(0, 0, 1));
    bundle->setBundleState(true);
    RotVkNode* v1 = addViewpointAt("V1", Vector(), Vector(8, 0, 0));
    v1->setRegistrationState(2);
    static int headerWrites = 0;
    headerWrites = 0;
    treeRegistrationHooks().updateScanHeaders = [](RotVkNode*, bool testOnly, const char*) {
        // Only real writes count. A call that merely tests the headers is allowed even when
        // nothing gets registered.
        if (!testOnly) ++headerWrites;
        return true;
    };
    EXPECT_TRUE(world()->registerModel(0));
    bool shown = false;
    for (const auto& [text, kind] : messages())
        if (text == "1 bundle targets match against survey.\nThis cannot be used to register the bundle to the "
                    "survey." &&
            kind == 1)
            shown = true;
    EXPECT_TRUE(shown);
    expectNear(v1->getTranslation(), Vector(8, 0, 0));
    EXPECT_EQ(v1->getRegistrationState(), 2);
    // Comparing the pointers shows that the locked bundle was kept and not replaced by a new node.
    EXPECT_EQ(findBundleNode(world()), bundle);
    expectNear(bundle->getTranslation(), Vector());
    EXPECT_EQ(headerWrites, 0);
}

TEST_F(RegistrationDrivers, ManySuppressedWarningsGoToTheLog)
{
    addSurvey();
    for (int i = 0; i < 20; ++i) {
        RotVkNode* v = addSeeingViewpoint(("Viewpoint number " + std::to_string(i)).c_str(), Vector(), Vector(), 0);
        // The survey has no Z, so each of the 20 viewpoints fails to match it. Together their
        // warnings are too many for one message, and the pointer to the log file takes their place
        // as the last message.
        v->getChildNode(0)->getTargets().emplace("Z", TargetPos("Z", FloatVector(1, 1, 1), FloatVector(), 0));
    }
    EXPECT_TRUE(world()->registerModel(0));
    EXPECT_EQ(messages().back().first,
              "Warnings were suppressed during registration, too many to display here.  See log file for details.");
    EXPECT_EQ(messages().back().second, 7);
}

TEST_F(RegistrationDrivers, PropagatingTheWorldView)
{
    RotVkNode* v1 = addViewpointAt("V1", Vector(), Vector(1, 0, 0));
    world()->setFullTransform(Vector(0, 0, M_PI / 2), Vector(0, 0, 10));
    // With the model's system translation already set the children get the rotation only.
    Vector adopted;
    // This getter also sets: the first call adopts the value offered to it. The later call offers
    // zero and still gets (100, 0, 0) back.
    window->getSystemTranslation(adopted, Vector(100, 0, 0));
    world()->propagate(true);
    // The quarter turn takes (1, 0, 0) to (0, 1, 0). The world view's own shift of 10 in z is
    // missing because a system translation already existed.
    expectNear(v1->getTranslation(), Vector(0, 1, 0));
    expectNear(v1->getRotation(), Vector(0, 0, M_PI / 2));
    // The world view is back at zero once its transform has gone into the children; otherwise the
    // rotation would count twice.
    expectNear(world()->getTranslation(), Vector());
    Vector system;
    window->getSystemTranslation(system, Vector());
    expectNear(system, Vector(100, 0, 0));

    // From the drivers: the full transform, and the survey viewpoint is left out.
    world()->setFullTransform(Vector(), Vector(0, 0, 10));
    world()->propagate(false);
    expectNear(v1->getTranslation(), Vector(0, 1, 10));
    expectNear(surveyViewpoint()->getTranslation(), Vector());
}

TEST_F(RegistrationDrivers, PointsBetweenANodeAndTheWorld)
{
    RotVkNode* v1 = addViewpointAt("V1", Vector(0, 0, M_PI / 2), Vector(1, 0, 0));
    Vector w, back;
    v1->localToWorld(w, 1, 0, 0, 0, 0);
    // Rotation comes before translation: (1, 0, 0) turns to (0, 1, 0) and then shifts to (1, 1,
    // 0). The other order would give (0, 2, 0).
    expectNear(w, Vector(1, 1, 0));
    v1->worldToLocal(back, w.x, w.y, w.z, 0, 0);
    expectNear(back, Vector(1, 0, 0));
}

TEST_F(RegistrationDrivers, BundleAdjustmentEndsWhenTheDeviationStaysFlat)
{
    testApplication();
    MeasurementLogText log;
    registerMeasurementLog(&log, nullptr);
    addSurvey();
    addSeeingViewpoint("V1", Vector(0, 0, 0.25), Vector(1, 2, 0), 4);
    addSeeingViewpoint("V2", Vector(0, 0, -1.0), Vector(-4, 0, 1), 4);
    createBundleNode(world());
    TargetMap survey, bundle;
    gatherSurveyTargets(world(), survey);
    EXPECT_TRUE(world()->bundleAdjust(survey, bundle, 200));
    const QString text = log.toPlainText();
    // The log is a local object, so it must be unregistered before the test ends. Doing it ahead
    // of the checks matters because a failing ASSERT returns at once and would leave a pointer to
    // a destroyed log.
    registerMeasurementLog(nullptr, nullptr);
    EXPECT_TRUE(text.contains("Initial Deviation: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Terminated after: 4 loops")) << text.toStdString();
    RotVkNode* bundleNode = findBundleNode(world());
    ASSERT_NE(bundleNode, nullptr);
    // Survey and scans name the same four targets, so they merge into four bundle points instead
    // of adding up to twelve.
    EXPECT_EQ(bundleNode->getObjectList().count, 4);
}

TEST_F(RegistrationDrivers, RegisterWithTargetsSeedsTheBundle)
{
    RotVkNode* v1 = addSeeingViewpoint("V1", Vector(), Vector(), 4, "T");
    // This pose is not kept. Seeding the bundle puts the viewpoint at zero, so the bundle points
    // lie at the spread positions, which the second half of the test depends on.
    v1->setFullTransform(Vector(0.1, 0, 0), Vector(1, 1, 1));
    v1->registerWithTargets();
    // Without survey the first viewpoint seeds the bundle and stays where it is.
    EXPECT_EQ(v1->getRegistrationState(), 2);
    expectNear(v1->getTranslation(), Vector());
    RotVkNode* bundle = findBundleNode(world());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->getObjectList().count, 4);
    EXPECT_FALSE(registeringWithTargets());

    const Vector r(0, 0, 0.5), t(2, 0, 0);
    std::vector<std::pair<std::string, Vector>> seen;
    // The same names as in V1's scan, seen from (r, t). There are no survey targets, so V2 can
    // only find its pose through the bundle that V1 seeded.
    for (int i = 0; i < 4; ++i) seen.emplace_back("T" + std::to_string(i + 1), intoFrame(r, t, spread[i]));
    RotVkNode* v2 = addViewpointAt("V2", Vector(), Vector());
    addScan(v2, "Scans\\v2.wzc", seen);
    v2->registerWithTargets();
    EXPECT_EQ(v2->getRegistrationState(), 2);
    expectNear(v2->getRotation(), r);
    expectNear(v2->getTranslation(), t);
}

TEST_F(RegistrationDrivers, RegisterWithTargetsNeedsASurveyViewpoint)
{
    auto bare = std::make_unique<threeDrawMulti_c>(false);
    addViewpoint(*bare, "A");
    addViewpoint(*bare, "B");
    RotVkNode* v = addViewpoint(*bare, "C");
    // The method returns nothing, so the message is the only sign that it refused.
    v->registerWithTargets();
    EXPECT_EQ(messages().back().first, "No Survey Node Present");
    EXPECT_EQ(messages().back().second, 0);
}

TEST_F(RegistrationDrivers, ALockedBundleIsRegisteredToTheSurvey)
{
    addSurvey();
    const Vector r(0, 0, 0.3), t(5, -2, 1);
    RotVkNode* bundle = createBundleNode(world());
    // The bundle points are stored in the frame of (r, t). Laying them on the survey therefore has
    // to give the bundle node exactly that pose.
    for (int i = 0; i < 4; ++i)
        addTargetPoint(bundle, ("S" + std::to_string(i + 1)).c_str(), intoFrame(r, t, spread[i]), Vector(0, 0, 1));
    bundle->setBundleState(true);
    RotVkNode* v1 = addViewpointAt("V1", Vector(), Vector(1, 0, 0));
    static int headerWrites = 0;
    headerWrites = 0;
    treeRegistrationHooks().updateScanHeaders = [](RotVkNode*, bool testOnly, const char*) {
        if (!testOnly) ++headerWrites;
        return true;
    };
    EXPECT_TRUE(world()->registerModel(0));
    expectNear(bundle->getRotation(), r);
    expectNear(bundle->getTranslation(), t);
    EXPECT_EQ(bundle->getObjectList().count, 4);  // no scan is registered: the points stay
    // The world view's transform went into its children: V1 moved with it.
    expectNear(v1->getTranslation(), t + Vector(std::cos(0.3), std::sin(0.3), 0));
    expectNear(world()->getTranslation(), Vector());
    EXPECT_EQ(headerWrites, 1);
}

TEST_F(RegistrationDrivers, ALockedBundleWithTwoSurveyMatchesIsWarnedAbout)
{
    addSurvey();
    RotVkNode* bundle = createBundleNode(world());
    // Both points already lie on their survey positions. Two matches are enough to go ahead,
    // unlike one, but the turn about their line stays open, so only the warning is checked and no
    // pose.
    addTargetPoint(bundle, "S1", spread[0], Vector(0, 0, 1));
    addTargetPoint(bundle, "S2", spread[1], Vector(0, 0, 1));
    bundle->setBundleState(true);
    EXPECT_TRUE(world()->registerModel(0));
    bool warned = false;
    for (const auto& [text, kind] : messages())
        warned = warned || text == "2 bundle targets match against survey.\nWARNING: Registration is not fully "
                                   "constrained!\nThese correspondences will be used to register the bundle to the "
                                   "survey.";
    EXPECT_TRUE(warned);
}
