// Registration status of targets: the distance-pattern residuals, the
// pattern and position codes against survey and bundle, the angular
// tolerance, the task rule and the whole-model update.

#include "RegistrationTestModel.h"

namespace {

// The scan's targets and the survey or bundle maps are built from the same kind of name and
// position list, so a test states both sides next to each other and makes them differ only where a
// code should change.
class RegistrationStatus : public RegistrationModelTest {
protected:
    // V1 gets zero rotation and zero translation, so the scan's frame coincides with the world and
    // survey positions can be written directly in scan coordinates.
    RotVkNode* scanWith(const std::vector<std::pair<std::string, Vector>>& targets)
    {
        RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
        return addScan(viewpoint, "Scans\\s1.wzc", targets);
    }
    // The type byte goes unchanged into each target; the bundle test below uses it to tell targets
    // seen once (0) from others (1).
    static TargetMap mapOf(const std::vector<std::pair<std::string, Vector>>& targets, int typeByte = 0)
    {
        TargetMap map;
        for (const auto& [name, p] : targets) map.emplace(name, TargetPos(name, FloatVector(p), FloatVector(), typeByte));
        return map;
    }
};

}  // namespace

TEST(DistancePatternResiduals, MeanDistanceDifferences)
{
    ResidualMap out;
    // A single point has no partner to measure a distance to, so the call succeeds and leaves the
    // result empty.
    EXPECT_TRUE(distancePatternResiduals({"A"}, {Vector()}, {Vector(1, 1, 1)}, out));
    EXPECT_TRUE(out.empty());
    // B moves one unit along x in the second set.
    ASSERT_TRUE(distancePatternResiduals({"A", "B", "C"}, {Vector(0, 0, 0), Vector(10, 0, 0), Vector(0, 10, 0)},
                                         {Vector(0, 0, 0), Vector(11, 0, 0), Vector(0, 10, 0)}, out));
    ASSERT_EQ(out.size(), 3u);
    // A-B grows from 10 to 11 and A-C stays at 10. B-C grows from sqrt(200) = 14.142 to sqrt(221)
    // = 14.866, which is 0.724. A point's residual is the mean over its two distances: C (0 +
    // 0.724) / 2 = 0.362, A (1 + 0) / 2 = 0.5, B (1 + 0.724) / 2 = 0.862.
    const double bc = std::sqrt(121.0 + 100.0) - std::sqrt(200.0);
    // The residual is the key and the name the value, so iteration runs from the smallest residual
    // to the largest: C, A, B. The point that moved comes last.
    auto it = out.begin();
    EXPECT_EQ(it->second, "C");
    EXPECT_NEAR(it->first, bc / 2, 1e-12);
    ++it;
    EXPECT_EQ(it->second, "A");
    EXPECT_NEAR(it->first, 0.5, 1e-12);
    ++it;
    EXPECT_EQ(it->second, "B");
    EXPECT_NEAR(it->first, (1.0 + bc) / 2, 1e-12);
}

TEST_F(RegistrationStatus, OutsideTheRegistrationTaskNothingIsRated)
{
    RotVkNode* scan = scanWith({{"T1", Vector(1, 0, 0)}, {"T2", Vector(0, 1, 0)}});
    // Both codes start at 0, so a -1 afterwards can only have been written by the update.
    for (auto& entry : scan->getTargets()) entry.second.registrationStatus1 = entry.second.registrationStatus2 = 0;
    // The positions below match exactly, which leaves the task name as the only reason for no
    // rating.
    taskName() = "Modelling";
    scan->updateTargetStatus(mapOf({{"T1", Vector(1, 0, 0)}, {"T2", Vector(0, 1, 0)}}), TargetMap(), nullptr);
    for (const auto& entry : scan->getTargets()) {
        EXPECT_EQ(entry.second.registrationStatus1, -1);
        EXPECT_EQ(entry.second.registrationStatus2, -1);
    }
}

TEST_F(RegistrationStatus, MatchedTargetsGetBothCodes)
{
    window->setRegistrationThreshold(0.01, false);
    RotVkNode* scan = scanWith({{"T1", Vector(0, 0, 0.5)}, {"T2", Vector(10.015, 0, 0)}, {"T3", Vector(0, 10, 0)}, {"T4", Vector(3, 3, 3)}});
    scan->getTargets().at("T3").setSymbol(126);
    // T4 matches its survey position exactly; switching it off is what keeps both of its codes at
    // -1.
    scan->getTargets().at("T4").setUseForRegistration(false);
    const TargetMap survey = mapOf({{"T1", Vector(0, 0, 0.5)}, {"T2", Vector(10, 0, 0)}, {"T3", Vector(0, 10, 0)}, {"T4", Vector(3, 3, 3)}});
    ResidualMap residuals;
    scan->updateTargetStatus(survey, TargetMap(), &residuals);
    // Four targets match by name, but only three get a residual.
    EXPECT_EQ(residuals.size(), 3u);
    const TargetMap& t = scan->getTargets();
    // With a threshold of 0.01, an offset up to 0.01 gives code 0 and one up to 0.02 gives 1; the
    // next test reaches code 2 with 0.05.
    EXPECT_EQ(t.at("T2").registrationStatus2, 1);  // 0.015 off: within twice the threshold
    EXPECT_EQ(t.at("T1").registrationStatus2, 0);
    EXPECT_EQ(t.at("T3").registrationStatus1, -1);  // symbol 126 is never pattern-rated
    EXPECT_EQ(t.at("T4").registrationStatus1, -1);  // not used
    EXPECT_EQ(t.at("T4").registrationStatus2, -1);
    EXPECT_NE(t.at("T1").registrationStatus1, -1);
}

TEST_F(RegistrationStatus, OneMatchRatesThePositionOnly)
{
    window->setRegistrationThreshold(0.01, false);
    RotVkNode* scan = scanWith({{"T1", Vector(5, 0, 0)}, {"T2", Vector(0.0005, 0, 0)}});
    // The values 7 and 9 are none of the codes expected from a rating here, so finding them again
    // shows that the field was not written.
    scan->getTargets().at("T1").registrationStatus1 = 7;
    scan->getTargets().at("T2").registrationStatus2 = 9;
    scan->updateTargetStatus(mapOf({{"T1", Vector(5.05, 0, 0)}}), TargetMap(), nullptr);
    // A distance pattern needs at least two matched points, so with T1 alone the pattern code
    // keeps its old value.
    EXPECT_EQ(scan->getTargets().at("T1").registrationStatus1, 7);
    // The offset of 0.05 is more than twice the threshold of 0.01.
    EXPECT_EQ(scan->getTargets().at("T1").registrationStatus2, 2);
    EXPECT_EQ(scan->getTargets().at("T2").registrationStatus2, 9);  // at the node origin: kept
}

TEST_F(RegistrationStatus, AngularToleranceFarFromTheNode)
{
    RotVkNode* scan = scanWith({{"T1", Vector(50, 0, 0)}});
    const TargetMap survey = mapOf({{"T1", Vector(50, 0.25, 0)}});
    // With the flag set, the limit is an angle, 0.1 seen from a distance of 10. At 50 units this
    // allows about 0.5 sideways, so the offset of 0.25 passes.
    window->setRegistrationThreshold(0.1, true);
    scan->updateTargetStatus(survey, TargetMap(), nullptr);
    EXPECT_EQ(scan->getTargets().at("T1").registrationStatus2, 0);  // atan(0.005) below atan(0.01)
    // Without the flag, the same 0.1 is a plain distance, and 0.25 exceeds even twice that, hence
    // code 2 for unchanged positions.
    window->setRegistrationThreshold(0.1, false);
    scan->updateTargetStatus(survey, TargetMap(), nullptr);
    EXPECT_EQ(scan->getTargets().at("T1").registrationStatus2, 2);
}

TEST_F(RegistrationStatus, BundleTargetsSeenOnceAreRatedOnlyWhileRegisteringWithTargets)
{
    window->setRegistrationThreshold(0.01, false);
    const std::vector<std::pair<std::string, Vector>> seen = {{"B1", Vector(0, 0, 1)}, {"B2", Vector(10, 0, 1)}};
    RotVkNode* scan = scanWith(seen);
    const TargetMap once = mapOf(seen, 0);
    // The survey map is empty, so a rating could only come from the bundle.
    scan->updateTargetStatus(TargetMap(), once, nullptr);
    EXPECT_EQ(scan->getTargets().at("B1").registrationStatus1, -1);
    EXPECT_EQ(scan->getTargets().at("B1").registrationStatus2, -1);
    // Only this flag changes between the two calls, so it alone turns the codes from -1 to 0.
    registeringWithTargets() = true;
    scan->updateTargetStatus(TargetMap(), once, nullptr);
    EXPECT_EQ(scan->getTargets().at("B1").registrationStatus1, 0);
    EXPECT_EQ(scan->getTargets().at("B1").registrationStatus2, 0);
    registeringWithTargets() = false;
    scan->updateTargetStatus(TargetMap(), mapOf(seen, 1), nullptr);
    EXPECT_EQ(scan->getTargets().at("B2").registrationStatus2, 0);
}

TEST_F(RegistrationStatus, TheWholeModelIsRatedAgainstSurveyAndBundle)
{
    window->setRegistrationThreshold(0.01, false);
    RotVkNode* surveyNode = addSurveyNode("control.crd");
    addTargetPoint(surveyNode, "T1", Vector(1, 0, 0), Vector(0, 0, 1));
    addTargetPoint(surveyNode, "T2", Vector(0, 8, 0), Vector(0, 0, 1));
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector(1, 0, 0));
    // The viewpoint is shifted by (1, 0, 0), so survey T1 at (1, 0, 0) becomes (0, 0, 0) in the
    // scan's frame, 0.001 from the scanned target, and T2 at (0, 8, 0) becomes (-1, 8, 0), an
    // exact match. Compared without the shift, both would be about 1 off and get code 2.
    RotVkNode* scan = addScan(viewpoint, "Scans\\a.wzc", {{"T1", Vector(0, 0, 0.001)}, {"T2", Vector(-1, 8, 0)}});
    EXPECT_TRUE(world()->updateTrafficLights());
    // Carried into the scan's frame, the survey positions match.
    EXPECT_EQ(scan->getTargets().at("T1").registrationStatus2, 0);
    EXPECT_EQ(scan->getTargets().at("T2").registrationStatus2, 0);
    EXPECT_EQ(scan->getTargets().at("T2").registrationStatus1, 0);
}
