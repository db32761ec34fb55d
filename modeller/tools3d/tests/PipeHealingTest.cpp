// Pipework healing between two picked components (the gap closed, the
// refusals and their texts, one undo step), and clouds from an outline drawn
// on a scan's image: the pixels inside the outline, the cloud's name and
// selection, and outlines that select nothing.
#include "ToolRunFixture.h"

#include "modeller/entities/tests/window/CloudFixture.h"
#include "modeller/view3d/WindowCommands.h"

#include "modeller/entities/Cloud.h"
#include "modeller/tools3d/PipeHealing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Covers two tools that make or change objects in a node and then looks at what the node holds. An
// outline of image points is turned into a cloud whose mask marks the pixels inside, with a
// running counter supplying its name. Healing takes two picked components, compares their sizes
// and connectors, stretches the second pipe to the first and links them. The healing tests run it
// as a view command, whose answer decides between commit and rollback, so the geometry and the
// undo step can both be checked.
class OutlineCloudTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // The counter outlives a single test, so it is reset for the expected names to start at
        // Cloud0 whatever ran before.
        outlineCloudCounter() = 0;
    }
    std::vector<Cloud*> clouds(RotVkNode* n) const
    {
        std::vector<Cloud*> out;
        for (ThreeDEntity* e : listElements(n->getObjectList()))
            if (auto* c = dynamic_cast<Cloud*>(e)) out.push_back(c);
        return out;
    }
};

TEST_F(OutlineCloudTest, AThreePixelOutlineAroundAPixelSelectsThatPixel)
{
    ImageNode* node = nullptr;
    XYZImage* grid = addGrid("grid", view, &node, 5, 5);
    // Pixels on an outline's left and top edges are inside, on its right and
    // bottom edges outside: of this outline only its corner pixel (2, 2) is.
    EXPECT_EQ(cloudFromImageOutline(window, {Vector(2, 2, 0), Vector(3, 2, 0), Vector(2, 3, 0)}, grid), 1);
    const std::vector<Cloud*> made = clouds(node);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_STREQ(made[0]->getName(), "Cloud0");
    EXPECT_TRUE(made[0]->isSelected());
    // An ASSERT guards the access to sub cloud 0 on the next line.
    ASSERT_EQ(made[0]->getSubClouds().count, 1);
    const SubMask* mask = subCloud(*made[0], 0).getSubMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->testPixel(2, 2));
    // All 25 pixels are counted, so a mask that also took in a neighbour of (2, 2) would be
    // noticed.
    int set = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) set += mask->testPixel(r, c) ? 1 : 0;
    EXPECT_EQ(set, 1);
}

TEST_F(OutlineCloudTest, AnOutlineThatSelectsNothingMakesNoCloudButUsesItsNumber)
{
    ImageNode* node = nullptr;
    XYZImage* grid = addGrid("grid", view, &node, 5, 5);
    // Entirely off the image.
    EXPECT_EQ(cloudFromImageOutline(window, {Vector(10, 10, 0), Vector(12, 10, 0), Vector(11, 12, 0)}, grid), 1);
    // The call answered 1 although no cloud was made, so its answer cannot be used to tell whether
    // one exists.
    EXPECT_TRUE(clouds(node).empty());
    EXPECT_EQ(cloudFromImageOutline(window, {Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)}, grid), 1);
    ASSERT_EQ(clouds(node).size(), 1u);
    // The empty outline has used up number 0, so the first real cloud is number 1.
    EXPECT_STREQ(clouds(node)[0]->getName(), "Cloud1");
}

class PipeworkHealingTest : public ToolRunTest {
public:
    // Undo brings the objects' own geometry back with their bodies.
    void SetUp() override
    {
        ToolRunTest::SetUp();
        installEntitySync();
    }
    void TearDown() override
    {
        // The base fixture is torn down while the sync hook is still installed. The hook is
        // static, so it is then cleared to keep it from reaching later tests.
        ToolRunTest::TearDown();
        threeDrawClass_c::objectSyncHook() = nullptr;
    }
    PipeObject* tube(const char* name, double x0, double x1, double radius, const char* keys)
    {
        auto* p = new PipeObject(v(x0, 0, 0), v(x1, 0, 0), radius, node, name, nullptr);
        node->getObjectList().addTail(p);
        // A null text leaves the pipe without a key string, which is how the cases without a size
        // are made.
        if (keys != nullptr) p->setKeyStringText(keys);
        return p;
    }
    // Runs the healing as its command entry does: committed when it answers
    // non-zero, rolled back otherwise.
    int heal(std::vector<Step> steps)
    {
        script(std::move(steps));
        // Static, so the lambda can write it without a capture and still convert to a plain
        // function pointer.
        static int answer;
        // The static keeps the answer of the last call. Setting it to -1 shows up a command that
        // never ran, since the tests expect 0 or 1.
        answer = -1;
        // The assignment is also the lambda's return value, so the answer the test sees is the one
        // that decides between commit and rollback.
        runViewCommand(0, [](threeDrawClass_c* w) { return answer = w->healPipeworkRun(); });
        EXPECT_TRUE(allStepsTaken());
        return answer;
    }
};

TEST_F(PipeworkHealingTest, TheSecondPipeIsStretchedAcrossTheGapAndLinkedAsOneUndoStep)
{
    PipeObject* a = tube("a", 0, 1, 0.05, "sz-100");
    PipeObject* b = tube("b", 1.5, 3, 0.05, "sz-100");
    // The state to undo to: both pipes in place, with the gap from 1 to 1.5 still open.
    window->noteHistoryState(1);
    EXPECT_EQ(heal({on("a", v(0.9, 0, 0)), on("b", v(1.6, 0, 0))}), 1) << statusText();
    // Only the near end of the second pipe moves, from 1.5 to 1. Its far end stays at 3, so the
    // pipe grows from 1.5 to 2 in length.
    EXPECT_NEAR(vectorLength(startOf(b) - v(1, 0, 0)), 0.0, 1e-6);
    EXPECT_NEAR(vectorLength(endOf(b) - v(3, 0, 0)), 0.0, 1e-6);
    ASSERT_NE(a->getConnector(0, 1), nullptr);
    // The link joins the far connector of the first pipe to the near one of the second. The first
    // pipe's other end must stay free.
    EXPECT_TRUE(a->getConnector(0, 1)->isConnected());
    EXPECT_TRUE(b->getConnector(0, 0)->isConnected());
    EXPECT_FALSE(a->getConnector(0, 0)->isConnected());

    // Undo makes the objects again from their restored bodies: found afresh.
    window->undo();
    PipeObject* restored = nullptr;
    for (PipeObject* p : nodePipes())
        if (p->getName() != nullptr && std::string(p->getName()) == "b") restored = p;
    ASSERT_NE(restored, nullptr);
    EXPECT_NEAR(vectorLength(startOf(restored) - v(1.5, 0, 0)), 0.0, 1e-6);
}

TEST_F(PipeworkHealingTest, RefusalsAndCancelsTellWhyAndChangeNothing)
{
    struct Case {
        const char* name;
        const char* firstKeys;
        const char* secondKeys;
        double secondRadius;
        bool samePipe;
        int cancelAt;  // 0 none, 1 the first pick, 2 the second
        const char* text;
    };
    // Either difference is enough for a refusal: radii of 0.05 and 0.051 with equal sizes, or
    // sizes 100 and 101 with equal radii. A two-part size does not excuse a difference in radius.
    const Case cases[] = {
        {"radii 0.001 apart", "sz-100", "sz-100", 0.051, false, 0, "Cannot connect these objects - incompatible sizes"},
        {"sizes apart", "sz-100", "sz-101", 0.05, false, 0, "Cannot connect these objects - incompatible sizes"},
        {"two-part size, radii apart", "sz-6x4", "sz-100", 0.051, false, 0,
         "Cannot connect these objects - incompatible sizes"},
        {"same pipe twice", "sz-100", "sz-100", 0.05, true, 0, "Cannot blend a pipe to itself!"},
        {"first cancelled", nullptr, nullptr, 0.05, false, 1, "Nothing selected! Pipework healing cancelled."},
        {"second cancelled", nullptr, nullptr, 0.05, false, 2, "Nothing selected! Pipework healing cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node and an empty status for each case, so neither pipes nor texts of an earlier
        // case can satisfy the checks.
        freshNode();
        status.clear();
        PipeObject* a = tube("a", 0, 1, 0.05, c.firstKeys);
        PipeObject* b = tube("b", 1.5, 3, c.secondRadius, c.secondKeys);
        window->noteHistoryState(1);
        std::vector<Step> steps;
        if (c.cancelAt == 1) {
            steps = {escape()};
        } else {
            steps = {on("a", v(0.9, 0, 0))};
            // The second step is Escape, the first pipe again at 0.2, or the second pipe at 1.6,
            // just inside its near end.
            steps.push_back(c.cancelAt == 2 ? escape() : on(c.samePipe ? "a" : "b", v(c.samePipe ? 0.2 : 1.6, 0, 0)));
        }
        EXPECT_EQ(heal(steps), 0);
        EXPECT_EQ(lastStatus(), c.text);
        // The near end is still at 1.5 and both facing connectors are free, so a refusal leaves
        // neither a stretched pipe nor half a link.
        EXPECT_NEAR(vectorLength(startOf(b) - v(1.5, 0, 0)), 0.0, 1e-9);
        EXPECT_FALSE(a->getConnector(0, 1)->isConnected());
        EXPECT_FALSE(b->getConnector(0, 0)->isConnected());
    }
}

TEST_F(PipeworkHealingTest, ATwoPartSizeLeavesTheComparisonToTheRadii)
{
    // The texts 6x4 and 100 differ, but a two-part size is not compared as a number. The equal
    // radii of 0.05 decide, and the gap is closed.
    tube("a", 0, 1, 0.05, "sz-6x4");
    PipeObject* b = tube("b", 1.5, 3, 0.05, "sz-100");
    window->noteHistoryState(1);
    EXPECT_EQ(heal({on("a", v(0.9, 0, 0)), on("b", v(1.6, 0, 0))}), 1) << statusText();
    EXPECT_NEAR(vectorLength(startOf(b) - v(1, 0, 0)), 0.0, 1e-6);
}

TEST_F(PipeworkHealingTest, ComponentsWithoutACommonConnectorTypeAreRefused)
{
    tube("a", 0, 1, 0.05, nullptr);
    // Both ends of this component have connectors of type 2, while the pipe's are of type 0, so
    // there is no pair to link.
    StandardComponent* lug = component("lug", "oc-120", 1.5, 1.7, 2, 0, 2, 1);
    window->noteHistoryState(1);
    EXPECT_EQ(heal({on("a", v(0.9, 0, 0)), on("lug", v(1.6, 0, 0))}), 0);
    EXPECT_EQ(lastStatus(), "Cannot connect these objects - incompatible connectors");
    EXPECT_FALSE(lug->getConnector(2, 0)->isConnected());
}

}  // namespace
