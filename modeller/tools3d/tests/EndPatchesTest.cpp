// Dished-end and flange patches on a picked pipe: the end nearer the pick
// (the start on a tie), standard pipes refused, a dished end the kernel
// cannot build leaving no object, and cancelled picks.
#include "ToolRunFixture.h"

#include "modeller/primitives/DishedEndObject.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/PlaneBuilders.h"
#include "scan/regions/BoundaryPoint.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/tools3d/EndPatches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class EndPatchesTest : public ToolRunTest {
public:
    // A fitted pipe of radius 0.05 on the x axis (no key string).
    PipeObject* plainPipe(const char* name, double x0, double x1)
    {
        auto* p = new PipeObject(v(x0, 0, 0), v(x1, 0, 0), 0.05, node);
        p->setName(name);
        node->getObjectList().addTail(p);
        return p;
    }
    // A wall x = 2 across the pipe's axis.
    PlaneObject* wallAt(double x)
    {
        std::vector<BoundaryPoint> b;
        for (const Vector& p : {v(x, -1, -1), v(x, 1, -1), v(x, 1, 1), v(x, -1, 1)}) b.emplace_back(p, 0);
        auto* plane = new PlaneObject(makePlaneSlab(b.data(), 4, 0.01), node, ArPLANE);
        plane->setName("wall");
        node->getObjectList().addTail(plane);
        return plane;
    }
    std::vector<DishedEndObject*> dishedEnds() const
    {
        std::vector<DishedEndObject*> out;
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (auto* d = dynamic_cast<DishedEndObject*>(e)) out.push_back(d);
        return out;
    }
    std::vector<FlangeObject*> flanges() const
    {
        std::vector<FlangeObject*> out;
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (auto* f = dynamic_cast<FlangeObject*>(e)) out.push_back(f);
        return out;
    }
};

TEST_F(EndPatchesTest, TheDishedEndClosesTheEndNearerThePickAndATieTakesTheStart)
{
    const struct {
        double pickX;
        bool atStart;
    } cases[] = {{0.5, true}, {0.2, true}, {0.8, false}};
    for (const auto& c : cases) {
        freshNode();
        plainPipe("pipe", 0, 1);
        const int states = window->getNamedStateCount();
        script({on("pipe", v(c.pickX, 0, 0.05))});
        EXPECT_EQ(window->patchPipeEnd(ArDISHED_END), 1) << statusText();
        EXPECT_EQ(lastStatus(), "Dished-end patch: done.");
        const auto made = dishedEnds();
        ASSERT_EQ(made.size(), 1u) << c.pickX;
        // The apex stands just beyond the patched end.
        BODY* body = made[0]->getBody();
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->transform(), nullptr);
        Vector apex;
        made[0]->getCentre(apex, &body->transform()->transform());
        EXPECT_NEAR(apex.x, c.atStart ? -0.02 : 1.02, 0.01) << c.pickX;
        EXPECT_EQ(window->getNamedStateCount(), states + 1);
    }
}

TEST_F(EndPatchesTest, AStandardPipeOrACancelMakesNothing)
{
    PipeObject* standard = pipe("standard", 0, 1);  // a size text makes it a standard pipe
    ASSERT_NE(standard->getKeyStringText(), nullptr);
    script({on("standard", v(0.9, 0, 0.05))});
    EXPECT_EQ(window->patchPipeEnd(ArDISHED_END), 0);
    EXPECT_TRUE(boxShown("Cannot patch a dished-end onto a standard pipe, use standard end cap instead"));
    script({escape()});
    EXPECT_EQ(window->patchPipeEnd(ArDISHED_END), 0);
    EXPECT_EQ(lastStatus(), "No pipe selected! Dished-end construction cancelled.");
    EXPECT_TRUE(dishedEnds().empty());
}

TEST_F(EndPatchesTest, ADishedEndTheKernelCannotBuildLeavesNoObject)
{
    // A pipe body of no radius: the dished end has no diameter to be built with.
    auto* flat = new PipeObject(makeCube(), node);
    flat->setName("flat");
    node->getObjectList().addTail(flat);
    ASSERT_EQ(flat->getRadius(), 0.0);
    const int states = window->getNamedStateCount();
    script({on("flat", v(0.9, 0.5, 0.5))});
    EXPECT_EQ(window->patchPipeEnd(ArDISHED_END), 0);
    EXPECT_EQ(lastStatus(), dishedEndFailedText);
    EXPECT_TRUE(dishedEnds().empty());
    EXPECT_EQ(window->getNamedStateCount(), states);
}

TEST_F(EndPatchesTest, TheFlangeNeedsAllThreePositions)
{
    plainPipe("pipe", 0, 1);
    script({on("pipe", v(0.9, 0, 0.05)), escape()});
    EXPECT_EQ(window->patchPipeEnd(ArFLANGE), 0);
    EXPECT_EQ(lastStatus(), "Selection invalid! Flange construction cancelled.");
    EXPECT_TRUE(flanges().empty());
    script({escape()});
    EXPECT_EQ(window->patchPipeEnd(ArFLANGE), 0);
    EXPECT_EQ(lastStatus(), "No pipe selected! Flange construction cancelled.");

    gl->setPointsShown(0);  // positions are picked on the objects
    script({on("pipe", v(0.9, 0, 0.05)), on("pipe", v(0.9, 0, 0.05)), on("pipe", v(1.0, 0, 0.05)),
            on("pipe", v(0.95, 0, 0.1))});
    EXPECT_EQ(window->patchPipeEnd(ArFLANGE), 1) << statusText();
    EXPECT_EQ(lastStatus(), "Flange patch: done.");
    EXPECT_EQ(flanges().size(), 1u);
}

TEST_F(EndPatchesTest, APipeEndIsExtendedOntoAPickedPlane)
{
    PipeObject* p = plainPipe("pipe", 0, 1);
    wallAt(2);
    gl->setPointsShown(0);
    // The wall has no end to move: the object is asked for again.
    script({on("wall", v(2, 0, 0)), on("pipe", v(0.9, 0, 0.05)), on("wall", v(2, 0.2, 0.1))});
    EXPECT_NE(window->extendToPlane(0, "pipe/section"), 0) << statusText();
    EXPECT_TRUE(allStepsTaken());
    Global3DEntity* extended = nodePipes().empty() ? nullptr : nodePipes().front();
    ASSERT_NE(extended, nullptr);
    EXPECT_NEAR(endOf(extended).x, 2.0, 0.02);
    EXPECT_NEAR(startOf(extended).x, 0.0, 1e-9);
    (void)p;
    // The temporary plane is gone again.
    int planes = 0;
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        if (dynamic_cast<PlaneObject*>(e) != nullptr) ++planes;
    EXPECT_EQ(planes, 1);
}

TEST_F(EndPatchesTest, TheExtensionCancelledAtEitherPick)
{
    plainPipe("pipe", 0, 1);
    wallAt(2);
    script({escape()});
    EXPECT_EQ(window->extendToPlane(0, "pipe/section"), 0);
    EXPECT_EQ(lastStatus(), "Extension cancelled.");
    script({on("pipe", v(0.9, 0, 0.05)), escape()});
    EXPECT_EQ(window->extendToPlane(0, "pipe/section"), 0);
    EXPECT_EQ(lastStatus(), "Function cancelled.");
    EXPECT_NEAR(endOf(nodePipes().front()).x, 1.0, 1e-9);
}

}  // namespace
