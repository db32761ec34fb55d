/*
 * Checks how pipe run objects move along their axis, in scenes built with the helpers of
 * PipeRunTest. The tests first pin down what collectComponentRun gathers, then slide by a given
 * distance with slideConnectedObjects. An interactive slide starts with slideAlongRun, which fills
 * the window's ManipulationState, may put a Constraint on the node, and lasts until
 * clearConstraints. The mating tests go through mateAndConnect, which brings a loose component to
 * a pipe end. Links are made with join before a slide, since what is connected decides what
 * stretches, moves along or is refused.
 */
#include "PipeRunFixture.h"

#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/Constraint.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/shell/MainWindowServices.h"

#include <QApplication>
#include <QTextEdit>

#include <cmath>

namespace {

class Sliding : public PipeRunTest {};

TEST_F(Sliding, AValveRunIsTheValveAndItsFlangesBetweenThePipes)
{
    buildValveRun();
    std::vector<Global3DEntity*> run;
    ATTRIB_CONNECT *pipeEnd1 = nullptr, *end1 = nullptr, *end2 = nullptr, *pipeEnd2 = nullptr;
    // The run starts with the object asked, then its flanges, and leaves the pipes out. end1 and
    // end2 are the outer connectors of the run; pipeEnd1 and pipeEnd2 are the far ends of the
    // pipes there, not the ends that touch the flanges.
    ASSERT_TRUE(valve->collectComponentRun(run, pipeEnd1, end1, end2, pipeEnd2, false));
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[0], valve);
    EXPECT_EQ(run[1], flange1);
    EXPECT_EQ(run[2], flange2);
    EXPECT_EQ(end1, flange1->getConnector(0, 0));
    EXPECT_EQ(end2, flange2->getConnector(0, 0));
    EXPECT_EQ(pipeEnd1, pipe1->getConnector(0, 0));
    EXPECT_EQ(pipeEnd2, pipe2->getConnector(0, 1));
    EXPECT_TRUE(Global3DEntity::isObjectOfEntityInList(run, flange2->getBody()));
    EXPECT_FALSE(Global3DEntity::isObjectOfEntityInList(run, pipe1->getBody()));
    // Only catalogue components have runs.
    run.clear();
    EXPECT_FALSE(pipe1->collectComponentRun(run, pipeEnd1, end1, end2, pipeEnd2, false));
}

TEST_F(Sliding, SlidingTheValveStretchesOnePipeAndShortensTheOther)
{
    buildValveRun();
    const Vector axis(1, 0, 0);
    ASSERT_EQ(valve->slideConnectedObjects(0.1, false, &axis), 1);
    // Moving by +0.1 along x, pipe1 gains what pipe2 loses, so the two lengths still add up to
    // 2.4.
    EXPECT_NEAR(pipe1->updateLength(), 1.1, 1e-6);
    EXPECT_NEAR(pipe2->updateLength(), 1.3, 1e-6);
    EXPECT_NEAR(xOf(valve, valve->getConnector(2, 0)), 1.2, 1e-9);
    EXPECT_NEAR(xOf(flange2, flange2->getConnector(0, 0)), 1.7, 1e-9);
    // The links stay made.
    EXPECT_EQ(pipe1->getConnector(0, 1)->getConnectedPartner(), flange1->getConnector(0, 0));
    EXPECT_EQ(pipe2->getConnector(0, 0)->getConnectedPartner(), flange2->getConnector(0, 0));
    EXPECT_EQ(valve->getLastManipulationAxis().x, 1.0);
}

TEST_F(Sliding, AFreePipeSlidesAConnectedOneIsRefused)
{
    PipeObject* free = pipe("free", 0, 1);
    // Without an axis the pipe takes its direction from its own two ends.
    ASSERT_EQ(free->slideConnectedObjects(0.25, false, nullptr), 1);
    // Along (0,0) - (0,1), that is towards -x.
    EXPECT_NEAR(xOf(free, free->getConnector(0, 0)), -0.25, 1e-9);
    PipeObject* held = pipe("held", 5, 6);
    StandardComponent* flange = component("f", "oc-100", 6, 6.1, 0, 0, 2, 0);
    join(held->getConnector(0, 1), flange->getConnector(0, 0));
    // A refusal returns 0, tells the user why and moves nothing: the pipe still starts at 5.
    EXPECT_EQ(held->slideConnectedObjects(0.25, false, nullptr), 0);
    EXPECT_TRUE(shows("Cannot slide a connected pipe, slide the connected object instead"));
    EXPECT_NEAR(xOf(held, held->getConnector(0, 0)), 5.0, 1e-9);
}

TEST_F(Sliding, AnOpeningGapAgainstAnElbowGetsANewPipe)
{
    // The two distances lie on either side of the smallest gap that gets filled: 0.0004 leaves the
    // number of objects as it was, 0.001 adds one pipe.
    struct Case {
        double distance;
        bool newPipe;
    } cases[] = {{0.0004, false}, {0.001, true}};
    for (const Case& k : cases) {
        StandardComponent* elbow = component("elbow", "oc-101+dd-0.1", -0.5, 0, 0, 0, 0, 1);
        StandardComponent* flange = component("flange", "oc-100", 0, 0.1, 0, 0, 2, 0);
        join(elbow->getConnector(0, 1), flange->getConnector(0, 0));
        // Counted once both components are in the list, so the difference is the gap pipe alone.
        const int before = node->getObjectList().count;
        const Vector axis(1, 0, 0);
        ASSERT_EQ(flange->slideConnectedObjects(k.distance, false, &axis), 1);
        EXPECT_EQ(node->getObjectList().count, before + (k.newPipe ? 1 : 0)) << k.distance;
        if (!k.newPipe) {
            // Both must leave the node's list before they are deleted, or it would keep pointers
            // to freed objects. The second case then starts without them.
            node->getObjectList().removeElement(elbow);
            node->getObjectList().removeElement(flange);
            delete elbow;
            delete flange;
            continue;
        }
        auto* gapPipe = dynamic_cast<PipeObject*>(node->getObjectList().tail->element);
        ASSERT_NE(gapPipe, nullptr);
        EXPECT_STREQ(gapPipe->getName(), "p0");
        // Connector 0,0 of the new pipe goes to the flange that moved, 0,1 to the elbow that
        // stayed.
        EXPECT_EQ(gapPipe->getConnector(0, 0)->getConnectedPartner(), flange->getConnector(0, 0));
        EXPECT_EQ(gapPipe->getConnector(0, 1)->getConnectedPartner(), elbow->getConnector(0, 1));
        // The new pipe spans the gap from the moved end to the component beyond it.
        EXPECT_NEAR(gapPipe->updateLength(), 0.001, 1e-6);
        Vector start;
        gapPipe->getConnectorPosition(start, gapPipe->getConnector(0, 0));
        EXPECT_NEAR(start.x, xOf(flange, flange->getConnector(0, 0)), 1e-9);
        EXPECT_NEAR(gapPipe->getRadius(), 0.05, 1e-9);
    }
}

TEST_F(Sliding, ATeesFreeBranchIsNoRunEnd)
{
    BODY* b = makeCube();
    inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, "oc-104", nullptr); });
    addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    addConnector(b, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
    // This branch along y is as free as the connector at x = 1, but only the latter may come out
    // as end2.
    addConnector(b, SPAposition(0.5, 0.5, 0), SPAvector(0, 1, 0), 0, 2);
    auto* tee = new StandardComponent(b, node);
    tee->parseKeyValues();
    node->getObjectList().addTail(tee);
    PipeObject* p = pipe("p", -1, 0);
    join(p->getConnector(0, 1), tee->getConnector(0, 0));
    std::vector<Global3DEntity*> run;
    ATTRIB_CONNECT *pipeEnd1 = nullptr, *end1 = nullptr, *end2 = nullptr, *pipeEnd2 = nullptr;
    ASSERT_TRUE(tee->collectComponentRun(run, pipeEnd1, end1, end2, pipeEnd2, false));
    EXPECT_EQ(end1, tee->getConnector(0, 0));
    EXPECT_EQ(pipeEnd1, p->getConnector(0, 0));
    EXPECT_EQ(end2, tee->getConnector(0, 1));
    // No pipe hangs on the free end, so this pointer stays null although end2 is set.
    EXPECT_EQ(pipeEnd2, nullptr);
}

TEST_F(Sliding, AnInteractiveSlideIsLimitedByThePipesAtItsEnds)
{
    PipeObject* shortPipe = pipe("short", 0.996, 1.0);
    StandardComponent* flange = component("flange", "oc-100", 1.0, 1.1, 0, 0, 2, 0);
    join(shortPipe->getConnector(0, 1), flange->getConnector(0, 0));
    EXPECT_TRUE(flange->slideAlongRun(nullptr));
    Constraint* limits = node->getConstraint();
    ASSERT_NE(limits, nullptr);
    double upper = 0, lower = 0;
    // The upper limit is handed over before the lower one; both are doubles, so swapping them
    // would still compile.
    EXPECT_TRUE(limits->getLimits(0, upper, lower));
    EXPECT_EQ(lower, 0.0);       // the 0.004 pipe leaves nothing to slide into
    EXPECT_EQ(upper, 100000.0);  // the free flange end
    ManipulationState& state = window->getManipulationState();
    // Just the flange is dragged; the pipe at its end is not in the list.
    ASSERT_EQ(state.entities.size(), 1u);
    EXPECT_EQ(state.entities[0], flange);
    EXPECT_EQ(state.startMatrices.size(), 1u);
    EXPECT_EQ(state.snapAngles, (std::vector<int>{0, 45, 90, 135, 180, -45, -90, -135}));
    EXPECT_EQ(state.freeMove, 0);
    EXPECT_TRUE(flange->isHighlighted());

    // The false result does not mean that nothing was done: the constraint is gone afterwards and
    // the entity and snap angle lists are empty.
    EXPECT_FALSE(flange->clearConstraints());
    EXPECT_EQ(node->getConstraint(), nullptr);
    EXPECT_TRUE(state.entities.empty());
    EXPECT_TRUE(state.snapAngles.empty());
    EXPECT_FLOAT_EQ(state.highlightColour[0], 0.7f);
}

TEST_F(Sliding, MatingAComponentBehindTheConnectorSlidesItsRunBack)
{
    buildValveRun();
    // pipe 3 ends at x = -0.2; the run's free side faces it.
    PipeObject* p3 = pipe("p3", -1, -0.2);
    StandardComponent* loose = component("loose", "oc-100", 0.3, 0.4, 0, 0, 2, 0);
    ATTRIB_CONNECT* K = p3->getConnector(0, 1);
    ATTRIB_CONNECT* Q = loose->getConnector(0, 0);
    // Q starts at x = 0.3 and K lies at -0.2, so the loose flange has to travel 0.5 towards -x to
    // meet it.
    EXPECT_TRUE(p3->mateAndConnect(loose, 0, K, Q));
    EXPECT_NEAR(xOf(loose, Q), -0.2, 1e-9);
    EXPECT_EQ(K->getConnectedPartner(), Q);
}

TEST_F(Sliding, MatingAComponentInFrontOrBehindTheConnectorMeetsIt)
{
    // The loose flange's free end lies ahead of K (x = 0.3) or behind it (x = -1).
    for (double x : {0.3, -1.0}) {
        PipeObject* p3 = pipe("p3", -2, -0.2);
        StandardComponent* loose = component("loose", "oc-100", x, x + 0.1, 0, 0, 2, 0);
        ATTRIB_CONNECT* Q = loose->getConnector(0, 0);
        // From 0.3 the flange has to move by -0.5, from -1 by +0.8, so both signs of the offset
        // are covered.
        EXPECT_TRUE(p3->mateAndConnect(loose, 0, p3->getConnector(0, 1), Q));
        EXPECT_NEAR(xOf(loose, Q), -0.2, 1e-9) << x;
    }
}

TEST_F(Sliding, ACataloguePipeDragsWhatHangsOnItsEnds)
{
    BODY* b = makeCube();
    inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, "oc-107", nullptr); });
    addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    addConnector(b, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
    // The pipe here is a PlainObject with a catalogue key, not the PipeObject that pipe() makes.
    auto* run = new PlainObject(b, node, ArPIPE_FLOW);
    run->parseKeyValues();
    node->getObjectList().addTail(run);
    // The index pairs are swapped compared with the right flange, so that connector 0,0 sits at x
    // = 0 on the pipe's start and 2,0 faces outwards at -0.1.
    StandardComponent* left = component("left", "oc-100", -0.1, 0, 2, 0, 0, 0);
    StandardComponent* right = component("right", "oc-100", 1, 1.1, 0, 0, 2, 0);
    join(run->getConnector(0, 0), left->getConnector(0, 0));
    join(run->getConnector(0, 1), right->getConnector(0, 0));
    EXPECT_TRUE(run->slideAlongRun(nullptr));
    ManipulationState& state = window->getManipulationState();
    // Pipe and flanges move as one, the pipe first. With no further pipe at the outer ends to
    // limit them, freeMove is 1 and the node gets no constraint.
    ASSERT_EQ(state.entities.size(), 3u);
    EXPECT_EQ(state.entities[0], run);
    EXPECT_EQ(state.entities[1], left);
    EXPECT_EQ(state.entities[2], right);
    EXPECT_EQ(state.freeMove, 1);
    EXPECT_EQ(node->getConstraint(), nullptr);
    // Ends the slide while the objects listed in the window's state still exist.
    run->clearConstraints();
}

}  // namespace
