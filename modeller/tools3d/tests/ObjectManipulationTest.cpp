// The object manipulation tool and the end of a manipulation: the gizmo put
// around a picked pipe, the right button applying a drag as one undo step
// (none when nothing moved), Escape putting the pipe back.
#include "ToolRunFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/tools3d/BendManipulation.h"
#include "modeller/tools3d/ObjectManipulation.h"
#include "modeller/view3d/TransformFrame.h"

#include "kernel/History.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs the window's object and bend manipulation from scripted picks and synthetic mouse and key
// events, then checks the gizmo, the pipe's position and the history. A test that drags takes one
// path: a pick starts the manipulation, sendToTarget feeds a movement to the active chain, and the
// right button, Escape or another manipulation ends it. SetUp notes a state of its own, so the
// tests compare namedStates before and after instead of expecting a fixed count. The bend tests
// reuse the same fixture and add a joined run of pipes, while the last two tests call free
// functions and need no window.
class ObjectManipulation : public ToolRunTest {
public:
    void SetUp() override
    {
        // The base fixture goes first because window and node, used just below, are inherited from
        // it.
        ToolRunTest::SetUp();
        // Enough states kept to count them.
        window->setHistoryLevel(20);
        // The radius 0.1 sets the gizmo size and the span 0 to 1 sets the positions the tests
        // check: start at x = 0, centre at x = 0.5.
        big = new PipeObject(v(0, 0, 0), v(1, 0, 0), v(0, 0, 1), 0.1, node, "big", nullptr, "4");
        node->getObjectList().addTail(big);
        // With the new pipe in a state of its own, undoing a drag goes back to the pipe at x = 0
        // and not to a node without it.
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        // A failed ASSERT can leave a manipulation running, so it is dropped without being applied
        // before the base fixture is torn down.
        window->endManipulation(nullptr, false);
        ToolRunTest::TearDown();
    }
    // Counts the delta states that carry a name. Unnamed ones are passed over, so one applied
    // manipulation has to raise the result by exactly one.
    int namedStates() const
    {
        DELTA_STATE_LIST states;
        window->getHistoryStream()->list_delta_states(states);
        int named = 0;
        for (int i = 0; i < states.count(); ++i)
            if (states[i]->name() != nullptr) ++named;
        return named;
    }
    // Queues a pick at the middle of the pipe's axis and hands back the tool's own answer, 1 when
    // a manipulation has started. Callers assert on it before they touch the active chain.
    int startOnBig()
    {
        script({on("big", v(0.5, 0, 0))});
        return window->manipulateObjects();
    }
    // The click is delivered synchronously, so callers can check the result of the ending straight
    // after it.
    void rightClick() { QTest::mouseClick(gl.get(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50)); }
    double bigX() const
    {
        Vector s;
        // The cached matrix is refreshed before the start point is read, so that a transform
        // changed by a drag, an undo or Escape shows in the result.
        big->updateMatrixCache();
        return big->getStartPoint(s, nullptr).x;
    }

    PipeObject* big = nullptr;
};

TEST_F(ObjectManipulation, APipePickedWithTheLeftButtonGetsAGizmoOfFourRadiiAndATenth)
{
    ASSERT_EQ(startOnBig(), 1);
    ShapeChain* chain = window->getActiveChain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(window->getManipulatedObject(), big);
    BboxObject* box = chain->getEnclosingBox();
    // The box stores half sizes. The full edge is four radii plus a tenth of that: 4 * 0.1 * 1.1 =
    // 0.44, the same on all three axes although the pipe is much longer than it is wide.
    EXPECT_NEAR(2.0 * box->halfX, 0.44, 1e-9);
    EXPECT_NEAR(2.0 * box->halfY, 0.44, 1e-9);
    EXPECT_NEAR(2.0 * box->halfZ, 0.44, 1e-9);
    // The frame's radius follows from the box edge: 0.44 * 1.4142 / 4 = 0.15556. The next line
    // pins the rounded number as well, which is why its tolerance is wider.
    EXPECT_NEAR(chain->getFrame()->radius, 0.44 * std::sqrt(2.0) / 4.0, 1e-9);
    EXPECT_NEAR(chain->getFrame()->radius, 0.1556, 1e-4);
    // A pipe on its own moves freely: every axis and ring.
    EXPECT_TRUE(chain->settings().translationAxes[1]);
    EXPECT_TRUE(chain->settings().rotationAxes[2]);
    EXPECT_TRUE(chain->settings().isEnabled(ManipulationSettings::freeTransform));
    // A running manipulation holds both the view's event hook and the modal event muncher. The
    // tests that end one check that the hook has been let go.
    EXPECT_FALSE(gl->hasNoEventHook());
    EXPECT_NE(activeModalEventMuncher, nullptr);
}

TEST_F(ObjectManipulation, ACancelledPickStartsNothing)
{
    script({escape()});
    EXPECT_EQ(window->manipulateObjects(), 0);
    EXPECT_EQ(lastStatus(), "Object Selection Cancelled.");
    EXPECT_EQ(window->getActiveChain(), nullptr);
    EXPECT_TRUE(gl->hasNoEventHook());
}

TEST_F(ObjectManipulation, TheRightButtonAfterNoMovementLeavesNoHistoryState)
{
    // Counted before the start, so a state noted by either the start or the end of the
    // manipulation would show.
    const int before = namedStates();
    ASSERT_EQ(startOnBig(), 1);
    rightClick();
    EXPECT_EQ(window->getActiveChain(), nullptr);
    EXPECT_TRUE(gl->hasNoEventHook());
    EXPECT_EQ(window->getManipulatedObject(), nullptr);
    EXPECT_EQ(namedStates(), before);
    EXPECT_NEAR(bigX(), 0.0, 1e-9);
}

TEST_F(ObjectManipulation, AnAppliedDragIsOneUndoStep)
{
    const int before = namedStates();
    ASSERT_EQ(startOnBig(), 1);
    window->getActiveChain()->restart = true;
    // Feeds the chain a drag directly, without mouse moves: direction x, amount 0.25, kind 0,
    // which is counted as translation.
    window->getActiveChain()->sendToTarget(Vector(1, 0, 0), 0.25, 0);
    // The running amount can be read from the window while the drag is still pending, before the
    // right button applies it.
    EXPECT_NEAR(window->getManipulationAmounts().runTranslation, 0.25, 1e-12);
    rightClick();
    EXPECT_EQ(window->getActiveChain(), nullptr);
    EXPECT_EQ(namedStates(), before + 1);
    EXPECT_NEAR(bigX(), 0.25, 1e-9);
    // One undo has to take back the whole drag, from 0.25 to 0.
    window->undo();
    EXPECT_NEAR(bigX(), 0.0, 1e-9);
}

TEST_F(ObjectManipulation, EscapePutsTheObjectBackAndNotesNothing)
{
    const int before = namedStates();
    ASSERT_EQ(startOnBig(), 1);
    window->getActiveChain()->restart = true;
    // The pipe has to be moved first. Without a drag the position check at the end would pass even
    // if Escape restored nothing.
    window->getActiveChain()->sendToTarget(Vector(1, 0, 0), 0.25, 0);
    QTest::keyClick(gl.get(), Qt::Key_Escape);
    EXPECT_EQ(window->getActiveChain(), nullptr);
    EXPECT_EQ(namedStates(), before);
    EXPECT_NEAR(bigX(), 0.0, 1e-9);
}

// The middle button moves the picked object's whole group: the drag moves
// its members, the right button applies it as one undo step.
TEST_F(ObjectManipulation, TheMiddleButtonMovesTheParentGroupAsOne)
{
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Line", GbGROUP);
    node->getObjectList().addTail(group);
    big->reparent(node, group, nullptr);
    // The regrouping gets its own state, so the undo below takes back only the drag and leaves the
    // pipe in its group.
    window->noteHistoryState(1);
    const int before = namedStates();
    script({on("big", v(0.5, 0, 0), Qt::MiddleButton)});
    ASSERT_EQ(window->manipulateObjects(), 1);
    EXPECT_TRUE(allStepsTaken());
    EXPECT_EQ(window->getManipulatedObject(), group);
    ASSERT_NE(window->getActiveChain(), nullptr);
    window->getActiveChain()->restart = true;
    window->getActiveChain()->sendToTarget(Vector(1, 0, 0), 0.25, 0);
    rightClick();
    EXPECT_EQ(window->getActiveChain(), nullptr);
    EXPECT_EQ(namedStates(), before + 1);
    // The group carries the move: the pipe's centre in the world follows it.
    auto worldCentreX = [&] {
        // The inverse of what getTransfToWorld answers is the transform getCentre needs here to
        // give the centre in world coordinates. The pipe's own coordinates would not do, since the
        // group holds the movement.
        const SPAtransf toWorld = ThreeDEntity::getTransfToWorld(big, big->getHostNode(), true).inverse();
        Vector c;
        big->getCentre(c, &toWorld);
        return c.x;
    };
    // The centre of a pipe from 0 to 1 is at 0.5, and the drag adds 0.25.
    EXPECT_NEAR(worldCentreX(), 0.75, 1e-9);
    window->undo();
    EXPECT_NEAR(worldCentreX(), 0.5, 1e-9);
}

TEST_F(ObjectManipulation, TheMiddleButtonOnAnObjectWithoutAGroupManipulatesTheObject)
{
    // The same middle button pick as for the group, but the pipe sits directly in the node, so the
    // tool falls back to the picked object and the gizmo has the size a left pick gives.
    script({on("big", v(0.5, 0, 0), Qt::MiddleButton)});
    ASSERT_EQ(window->manipulateObjects(), 1);
    EXPECT_EQ(window->getManipulatedObject(), big);
    EXPECT_NEAR(2.0 * window->getActiveChain()->getEnclosingBox()->halfX, 0.44, 1e-9);
}

// pipe1 (0..1) | bend (1..1.2) | pipe2 (1.2..2), and a flange at pipe2's far end.
class BendManipulation : public ObjectManipulation {
public:
    void SetUp() override
    {
        // Keeps the single pipe of the base fixture in the node, so a test can start an object
        // manipulation and a bend manipulation on the same scene.
        ObjectManipulation::SetUp();
        pipe1 = pipe("pipe1", 0, 1);
        // The values ro 0.5 and ri 0.3 decide the gizmo's size: 2 * (0.5 - 0.3) = 0.4.
        bend = component("bend", "oc+101-ro+0.5-ri+0.3-an+90", 1.0, 1.2, 0, 0, 0, 1);
        pipe2 = pipe("pipe2", 1.2, 2);
        flange1 = component("flange1", "oc+100", 2.0, 2.1, 0, 0, 2, 0);
        // Each join links the far connector of one part, index 1, to the near connector of the
        // next, index 0. The bend needs both of its ends joined, or its manipulation does not
        // start.
        join(pipe1->getConnector(0, 1), bend->getConnector(0, 0));
        join(bend->getConnector(0, 1), pipe2->getConnector(0, 0));
        join(pipe2->getConnector(0, 1), flange1->getConnector(0, 0));
        // The joined run becomes part of the starting state, so the tests count only what a
        // manipulation adds.
        window->noteHistoryState(1);
    }
    StandardComponent* bend = nullptr;
};

TEST_F(BendManipulation, ABendBetweenTwoPipesGetsTheGizmoOnItsFirstEnd)
{
    ASSERT_EQ(window->manipulateBend(bend), 1);
    EXPECT_EQ(window->getManipulationMode(), 1);
    ShapeChain* chain = window->getActiveChain();
    ASSERT_NE(chain, nullptr);
    // 2 (ro - ri).
    EXPECT_NEAR(2.0 * chain->getEnclosingBox()->halfX, 0.4, 1e-9);
    // Unlike a pipe on its own, a bend can only be slid: rotation and free transform are off, and
    // so is the translation axis with index 1.
    EXPECT_TRUE(chain->settings().isEnabled(ManipulationSettings::translation));
    EXPECT_FALSE(chain->settings().isEnabled(ManipulationSettings::rotation));
    EXPECT_FALSE(chain->settings().isEnabled(ManipulationSettings::freeTransform));
    EXPECT_FALSE(chain->settings().translationAxes[1]);
}

TEST_F(BendManipulation, DroppingABendManipulationCommitsNothing)
{
    const int before = namedStates();
    ASSERT_EQ(window->manipulateBend(bend), 1);
    // False as the second argument drops the edit, and the answer is 0 because nothing was
    // applied.
    EXPECT_EQ(window->endManipulation(nullptr, false), 0);
    EXPECT_EQ(window->getActiveChain(), nullptr);
    EXPECT_TRUE(gl->hasNoEventHook());
    EXPECT_EQ(namedStates(), before);
}

TEST_F(BendManipulation, StartingABendManipulationDropsTheObjectManipulation)
{
    const int before = namedStates();
    ASSERT_EQ(startOnBig(), 1);
    window->getActiveChain()->restart = true;
    window->getActiveChain()->sendToTarget(Vector(1, 0, 0), 0.25, 0);
    // The object drag of 0.25 is still pending here. Starting the bend manipulation has to put the
    // pipe back to 0 and note no state before it takes over.
    ASSERT_EQ(window->manipulateBend(bend), 1);
    EXPECT_NEAR(bigX(), 0.0, 1e-9);
    EXPECT_EQ(namedStates(), before);
    EXPECT_EQ(window->getManipulationMode(), 1);
}

TEST_F(BendManipulation, OnlyABendIsManipulatedAsOne)
{
    // A null bend makes the tool ask for a pick, so each call with nullptr needs a scripted step.
    script({escape()});
    EXPECT_EQ(window->manipulateBend(nullptr), 0);
    EXPECT_EQ(lastStatus(), "Object Selection Cancelled.");

    script({on("flange1", v(2.05, 0, 0))});
    EXPECT_EQ(window->manipulateBend(nullptr), 0);
    EXPECT_EQ(lastStatus(), "Not a bend");
    EXPECT_EQ(window->getActiveChain(), nullptr);

    // A bend with one pipe only has no solver.
    inBracket([&] { bend->getConnector(0, 1)->disconnect(true); });
    // The bend is passed in directly, so no pick takes part in this refusal.
    EXPECT_EQ(window->manipulateBend(bend), 0);
    EXPECT_EQ(window->getActiveChain(), nullptr);
}

TEST_F(BendManipulation, ABendWithOneNeighbourIsNotReplaced)
{
    inBracket([&] { bend->getConnector(0, 1)->disconnect(true); });
    // The solver is built by hand because manipulateBend does not start for a bend with one
    // neighbour, and rebuildStandardBend has to be reached with just such a bend.
    BendSolver solver(v(1, 0, 0), v(0, 0, 0), v(1.2, 0, 0), v(2, 0, 0), 0.4, 0.1, 1.0);
    EXPECT_EQ(window->rebuildStandardBend(&solver, bend), nullptr);
    // A null answer alone is not enough: the end that is still joined has to stay joined, and the
    // bend has to remain in the node's list.
    EXPECT_EQ(bend->getConnector(0, 0)->getConnectedPartner(), pipe1->getConnector(0, 1));
    bool inNode = false;
    for (ThreeDEntity* e : listElements(node->getObjectList())) inNode = inNode || e == bend;
    EXPECT_TRUE(inNode);
}

// The pipes run straight on: no catalogue bend fits between them, and the
// applied edit keeps the old bend joined to both.
TEST_F(BendManipulation, AReplacementThatCannotBePatchedKeepsTheOldBendJoined)
{
    const int before = namedStates();
    ASSERT_EQ(window->manipulateBend(bend), 1);
    // The edit is applied this time, yet the answer is 0 because no replacement could be put in.
    EXPECT_EQ(window->endManipulation(nullptr, true), 0);
    EXPECT_EQ(window->getActiveChain(), nullptr);
    EXPECT_EQ(namedStates(), before);
    EXPECT_EQ(bend->getConnector(0, 0)->getConnectedPartner(), pipe1->getConnector(0, 1));
    EXPECT_EQ(bend->getConnector(0, 1)->getConnectedPartner(), pipe2->getConnector(0, 0));
    EXPECT_NE(statusText().find("Return bends must be patched"), std::string::npos);
    // The old bend does not have code 111, so the count has to be 0 while that bend is still in
    // the node.
    int bends = 0;
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        if (auto* c = dynamic_cast<StandardComponent*>(e); c != nullptr && c->getObjectCode() == 111) ++bends;
    EXPECT_EQ(bends, 0);
}

TEST(ManipulationAmounts, DragStepsAddUpByKind)
{
    threeDrawClass_c::ManipulationAmounts amounts;
    double last = 0.0;
    // The first flag marks a value to be added whole. Without it the value is a total, and only
    // its difference from the last one is added: 0.1, then 0.3 - 0.1 = 0.2, then -0.05 give 0.25.
    manipulation::accumulate(amounts, last, 0.1, 0, true, true);
    manipulation::accumulate(amounts, last, 0.3, 0, false, true);  // the drag's total, not a step
    manipulation::accumulate(amounts, last, -0.05, 0, true, false);
    manipulation::accumulate(amounts, last, 0.5, 1, true, false);
    EXPECT_NEAR(amounts.runTranslation, 0.25, 1e-12);
    // The slide distance takes 0.1 and 0.2 but not the -0.05, whose second flag is false.
    EXPECT_NEAR(amounts.slideDistance, 0.3, 1e-12);
    // Kind 1 goes to the rotation and leaves both translation sums alone.
    EXPECT_NEAR(amounts.rotation, 0.5, 1e-12);
}

TEST(ManipulationKeys, QtKeysBecomeTheChainsKeys)
{
    EXPECT_EQ(manipulation::chainKey(Qt::Key_Escape), ShapeChain::keyEscape);
    EXPECT_EQ(manipulation::chainKey(Qt::Key_Control), ShapeChain::keyControl);
    EXPECT_EQ(manipulation::chainKey(Qt::Key_T), ShapeChain::keyT);
    // A key the chain has no use for becomes 0.
    EXPECT_EQ(manipulation::chainKey(Qt::Key_F1), 0);
}

}  // namespace
