// The scans a scan node shares its viewpoint with, the consistency of two
// position sets of the same targets, and the targets of the one open model.

#include "RegistrationTestModel.h"

#include "modeller/view3d/SingleModelTargets.h"

#include "scan/images/WZCImage.h"
#include "scan/tests/ScanImageFixtures.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

class ViewpointScans : public RegistrationModelTest {
protected:
    // Makes a named scan node under the viewpoint with an 8 by 6 image in memory. The image is
    // handed to the node and not deleted here.
    ImageNode* loadedScan(RotVkNode* viewpoint, const char* text)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(text);
        auto* image = new WZCImage;
        makeScan(*image, 8, 6);
        node->adoptImage(image);
        return node;
    }
};

}  // namespace

TEST(TargetConsistency, ResidualsAreTheMeanChangeOfEachTargetsDistancesToTheOthers)
{
    const std::vector<std::string> names{"A", "B", "C"};
    const std::vector<Vector> first{Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)};
    const double root2 = std::sqrt(2.0), root5 = std::sqrt(5.0);
    struct Case {
        const char* what;
        std::vector<Vector> second;
        std::map<std::string, double> residuals;
    };
    // In the first set AB and AC are 1 and BC is root 2. Moving C to (0, 2, 0) makes AC 2 and BC
    // root 5, so A has the mean of 0 and 1, B the mean of 0 and root5 - root2, and C the mean of 1
    // and root5 - root2.
    const std::vector<Case> cases{
        {"the same pattern moved and turned",
         {Vector(5, 5, 1), Vector(5, 6, 1), Vector(4, 5, 1)},
         {{"A", 0.0}, {"B", 0.0}, {"C", 0.0}}},
        {"C moved one further from A",
         {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 2, 0)},
         {{"A", 0.5}, {"B", (root5 - root2) / 2}, {"C", (1 + root5 - root2) / 2}}},
    };
    for (const Case& c : cases) {
        std::map<std::string, double> out;
        ASSERT_TRUE(checkTargetConsistency(names, first, c.second, out)) << c.what;
        // The sizes are compared first, since the loop below looks only for the expected names and
        // would miss an extra one.
        ASSERT_EQ(out.size(), c.residuals.size()) << c.what;
        for (const auto& [name, residual] : c.residuals) EXPECT_NEAR(out.at(name), residual, 1e-12) << c.what << " " << name;
    }
}

TEST(TargetConsistency, OneTargetHasNoResidual)
{
    // A lone target has no other to measure a distance to, so its move by (1, 2, 3) goes
    // unreported and the check still succeeds.
    std::map<std::string, double> out;
    EXPECT_TRUE(checkTargetConsistency({"A"}, {Vector(0, 0, 0)}, {Vector(1, 2, 3)}, out));
    EXPECT_TRUE(out.empty());
    // Sets of unequal length are taken to the shortest.
    EXPECT_TRUE(checkTargetConsistency({"A", "B", "C"}, {Vector(0, 0, 0), Vector(1, 0, 0)},
                                       {Vector(0, 0, 0), Vector(3, 0, 0), Vector(9, 9, 9)}, out));
    // Two targets are left after the cut. Their distance goes from 1 to 3, and each has just the
    // one other, so both residuals are 2; C gets no entry.
    EXPECT_EQ(out, (std::map<std::string, double>{{"A", 2.0}, {"B", 2.0}}));
}

TEST_F(ViewpointScans, TheLoadedScansOfTheViewpointInItsOrder)
{
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    RotVkNode* other = addViewpointAt("V2", Vector(), Vector());
    ImageNode* first = loadedScan(viewpoint, "Scans\\a.wzc");
    auto* unloaded = new ImageNode(window.get(), viewpoint, "ImageNode");
    unloaded->setName("Scans\\b.wzc");
    ImageNode* third = loadedScan(viewpoint, "Scans\\c.wzc");
    // A loaded scan under the second viewpoint shows that the search stays within one viewpoint.
    loadedScan(other, "Scans\\d.wzc");
    EXPECT_EQ(first->collectViewpointScans(), (std::vector<ImageNode*>{first, third}));
    EXPECT_EQ(unloaded->collectViewpointScans(), (std::vector<ImageNode*>{first, third}))
        << "an unloaded scan finds its loaded neighbours";
    // The cast picks the constructor that takes a viewpoint, as a bare null could stand for
    // another kind of parent.
    ImageNode orphan(window.get(), static_cast<RotVkNode*>(nullptr), "ImageNode");
    EXPECT_TRUE(orphan.collectViewpointScans().empty());
}

TEST_F(ViewpointScans, AScanInMemoryGivesItsTargetsWithoutBeingUnloaded)
{
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    ImageNode* node = loadedScan(viewpoint, "Scans\\a.wzc");
    auto* image = dynamic_cast<WZCImage*>(node->getImage());
    ASSERT_NE(image, nullptr);
    TargetPos t("T1", FloatVector(1, 2, 3), FloatVector(0, 0, 0), 0);
    ASSERT_NE(image->insertTarget(t, false), nullptr);
    TargetMap collected;
    viewpoint->collectTargets(collected);
    // The same pointer as before the call means that the image was neither dropped nor read in
    // again.
    EXPECT_EQ(node->getImage(), image) << "the scan stays loaded";
    ASSERT_EQ(collected.count("T1"), 1u);
    EXPECT_FLOAT_EQ(collected.at("T1").position.z, 3.0f);
}

TEST_F(ViewpointScans, OnlyASingleOpenModelGivesItsTargets)
{
    addTargetPoint(world(), "T1", Vector(1, 2, 3), Vector(0, 0, 1));
    addTargetPoint(world(), "T2", Vector(4, 5, 6), Vector(0, 0, 1));
    window->setHolderName("plant.mdl");
    TargetMap targets;
    // An entry from earlier use must be gone after the call, which is why two targets are expected
    // below and not three.
    targets["stale"] = TargetPos();
    ASSERT_TRUE(collectSingleModelTargets(targets));
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_FLOAT_EQ(targets.at("T2").position.y, 5.0f);
    std::string name;
    ASSERT_TRUE(getSingleModelName(name));
    EXPECT_EQ(name, window->getHolderName());

    {
        // The mere existence of a second 3D window makes the model ambiguous; it counts until the
        // end of this block.
        threeDrawMulti_c second(true);
        TargetMap none;
        EXPECT_FALSE(collectSingleModelTargets(none));
        EXPECT_TRUE(none.empty());
        // On failure the name is left as it was, unlike the target map, which is emptied (see the
        // end of the test).
        std::string unchanged = "kept";
        EXPECT_FALSE(getSingleModelName(unchanged));
        EXPECT_EQ(unchanged, "kept");
    }
    EXPECT_TRUE(collectSingleModelTargets(targets)) << "one model again once the second is closed";
    // With no window left the call fails too, and it clears the two targets that the map still
    // holds from the call above.
    window.reset();
    EXPECT_FALSE(collectSingleModelTargets(targets));
    EXPECT_TRUE(targets.empty());
}
