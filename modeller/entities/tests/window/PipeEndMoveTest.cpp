/*
 * Moves one end of a pipe with moveConnectorTo and checks what happens to everything joined to it.
 * The runs lie along x, and joints are made before the move, since they decide what has to follow.
 * Fittings at the moved end shift by the same amount, pipes beyond them change length so that
 * their far ends stay put, and a refused move leaves lengths and positions as they were. Tests
 * that loop over cases build a new run each time and call freshNode at the end of the pass.
 */
#include "PipeRunFixture.h"

#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/MainWindowServices.h"

#include <QApplication>
#include <QTextEdit>

#include <string>

namespace {

// Adds nothing to the fixture and only gives these tests a suite name of their own.
class PipeEndMove : public PipeRunTest {};

TEST_F(PipeEndMove, TheFittingsAtTheEndFollowItAndTheNextPipeStretches)
{
    // One move along x: target is where the end goes, near is a point that picks which end is
    // meant, shift is the resulting displacement of the fittings, and the lengths are those
    // expected for the two pipes afterwards.
    struct Case {
        const char* what;
        bool fromPipe1;
        double target, near, shift, length1, length2;
    };
    // The run starts with pipe 1 from 0 to 1 and pipe 2 from 1.6 to 3. In the first case the joint
    // at 1.6 moves to 1.8, leaving pipe 2 with 3 - 1.8 = 1.2. In the second, near is 0.95: it need
    // not hit the end exactly, only lie closest to it.
    const Case cases[] = {
        {"pipe 1's end out by 0.2", true, 1.2, 1.0, 0.2, 1.2, 1.2},
        {"pipe 1's end back by 0.3", true, 0.7, 0.95, -0.3, 0.7, 1.7},
        {"pipe 2's start back by 0.1", false, 1.5, 1.7, -0.1, 0.9, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets up the pipes and fittings again, because the previous case has moved them.
        buildValveRun(true);
        PipeObject* moved = c.fromPipe1 ? pipe1 : pipe2;
        ASSERT_TRUE(moved->moveConnectorTo(v(c.target, 0, 0), v(c.near, 0, 0)));
        EXPECT_NEAR(pipe1->updateLength(), c.length1, 1e-6);
        EXPECT_NEAR(pipe2->updateLength(), c.length2, 1e-6);
        // Every fitting between the pipes shifts by the same amount, whichever pipe was pulled.
        EXPECT_NEAR(xOf(flange1, flange1->getConnector(0, 0)), 1.0 + c.shift, 1e-9);
        EXPECT_NEAR(xOf(valve, valve->getConnector(2, 0)), 1.1 + c.shift, 1e-9);
        EXPECT_NEAR(xOf(actuator, actuator->getConnector(3, 0)), 1.2 + c.shift, 1e-9);
        EXPECT_NEAR(xOf(flange2, flange2->getConnector(0, 0)), 1.6 + c.shift, 1e-9);
        EXPECT_NEAR(xOf(pipe2, pipe2->getConnector(0, 0)), 1.6 + c.shift, 1e-9);
        // The outer ends of the run stay at 3 and 0; the pipes take up the whole difference in
        // their lengths.
        EXPECT_NEAR(xOf(pipe2, pipe2->getConnector(0, 1)), 3.0, 1e-9);
        EXPECT_NEAR(xOf(pipe1, pipe1->getConnector(0, 0)), 0.0, 1e-9);
        // Every joint stays made.
        EXPECT_EQ(pipe1->getConnector(0, 1)->getConnectedPartner(), flange1->getConnector(0, 0));
        EXPECT_EQ(valve->getConnector(3, 0)->getConnectedPartner(), actuator->getConnector(3, 0));
        EXPECT_EQ(pipe2->getConnector(0, 0)->getConnectedPartner(), flange2->getConnector(0, 0));
        freshNode();
    }
}

TEST_F(PipeEndMove, AFreeEndMayNotPassAComponentJoinedAtTheOtherEnd)
{
    PipeObject* p = pipe("p", 0, 1);
    // The two numbers after the keys are the x positions of the connectors, followed by type and
    // subtype of each. Here the flange has its type 0 connector at 0, on the pipe's start, and its
    // type 2 connector at -0.1.
    StandardComponent* flange = component("flange", "oc-100", -0.1, 0, 2, 0, 0, 0);
    join(p->getConnector(0, 0), flange->getConnector(0, 0));
    // The free end at 1 would land at -0.5, beyond the flange at 0, which would turn the pipe
    // round.
    EXPECT_FALSE(p->moveConnectorTo(v(-0.5, 0, 0), v(1, 0, 0)));
    EXPECT_TRUE(shows("Cannot extend pipe beyond connected object."));
    EXPECT_NEAR(p->updateLength(), 1.0, 1e-6);
    // Shortening towards the component and extending away from it are allowed.
    ASSERT_TRUE(p->moveConnectorTo(v(0.5, 0, 0), v(1, 0, 0)));
    EXPECT_NEAR(p->updateLength(), 0.5, 1e-6);
    // The end now lies at 0.5 after the move before, so that is the point that picks it.
    ASSERT_TRUE(p->moveConnectorTo(v(1.5, 0, 0), v(0.5, 0, 0)));
    EXPECT_NEAR(p->updateLength(), 1.5, 1e-6);
    EXPECT_NEAR(xOf(flange, flange->getConnector(0, 0)), 0.0, 1e-9);
    EXPECT_EQ(p->getConnector(0, 0)->getConnectedPartner(), flange->getConnector(0, 0));
}

TEST_F(PipeEndMove, SomeComponentsAtTheEndRefuseToMove)
{
    struct Case {
        const char* what;
        const char* keys;
        const char* message;
    };
    const Case cases[] = {
        {"an actuator", "oc-106", "Cannot move an actuator."},
        {"a tee with a side connection", "oc-104",
         "Cannot move a tee with a side connection.  Break the connections before proceeding."},
        {"an elbow carrying a pipe", "oc-101",
         "Cannot move a bend with a connected component.  Break the connections before proceeding."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that a message from the case before cannot satisfy the check.
        status.clear();
        PipeObject* p = pipe("p", 0, 1);
        // The actuator is joined through a connector of type 3, the other fittings through type 0.
        const bool actuatorCase = std::string(c.keys) == "oc-106";
        StandardComponent* fitting =
            component("fitting", c.keys, 1, 1.2, actuatorCase ? 3 : 0, 0, actuatorCase ? 3 : 0, 1);
        join(p->getConnector(0, 1), fitting->getConnector(actuatorCase ? 3 : 0, 0));
        // The tee gets a third connector at its side with a pipe on it, since it is this side
        // connection that the message is about.
        if (std::string(c.keys) == "oc-104") {
            addConnector(fitting->getBody(), SPAposition(1.1, 0, 0.1), SPAvector(0, 0, 1), 0, 2);
            auto* side = new PipeObject(v(1.1, 0, 0.1), v(1.1, 0, 1), v(1.2, 0, 0.1), 0.05, node, "side", nullptr, "4");
            node->getObjectList().addTail(side);
            join(fitting->getConnector(0, 2), side->getConnector(0, 0));
        }
        // The elbow refuses because of the pipe on its far end; an elbow with nothing beyond it
        // does follow, as the next test shows.
        if (std::string(c.keys) == "oc-101") {
            PipeObject* beyond = pipe("beyond", 1.2, 2);
            join(fitting->getConnector(0, 1), beyond->getConnector(0, 0));
        }
        EXPECT_FALSE(p->moveConnectorTo(v(1.3, 0, 0), v(1, 0, 0)));
        // The status field shows messages as rich text, which folds their double spaces.
        std::string shown = c.message;
        // Removes one space of a pair and searches again from the start, until no two spaces stand
        // together.
        for (std::size_t at; (at = shown.find("  ")) != std::string::npos;)
            shown.erase(at, 1);
        EXPECT_TRUE(shows(shown)) << status.toPlainText().toStdString();
        // The refusal has to come before anything is changed: neither the pipe nor the fitting may
        // have moved.
        EXPECT_NEAR(p->updateLength(), 1.0, 1e-6);
        EXPECT_NEAR(xOf(fitting, fitting->getConnector(actuatorCase ? 3 : 0, 0)), 1.0, 1e-9);
        freshNode();
    }
}

TEST_F(PipeEndMove, AnElbowAloneAndAPipeJoinedStraightOnFollowTheEnd)
{
    PipeObject* p = pipe("p", 0, 1);
    StandardComponent* elbow = component("elbow", "oc-101", 1, 1.2, 0, 0, 0, 1);
    join(p->getConnector(0, 1), elbow->getConnector(0, 0));
    // The elbow moves as a whole by 0.3, its ends going from 1 to 1.3 and from 1.2 to 1.5.
    ASSERT_TRUE(p->moveConnectorTo(v(1.3, 0, 0), v(1, 0, 0)));
    EXPECT_NEAR(p->updateLength(), 1.3, 1e-6);
    EXPECT_NEAR(xOf(elbow, elbow->getConnector(0, 0)), 1.3, 1e-9);
    EXPECT_NEAR(xOf(elbow, elbow->getConnector(0, 1)), 1.5, 1e-9);
    EXPECT_EQ(p->getConnector(0, 1)->getConnectedPartner(), elbow->getConnector(0, 0));

    PipeObject* next = pipe("next", -2, 0);
    join(p->getConnector(0, 0), next->getConnector(0, 1));
    // Now the other end is pulled. The pipe spans -0.5 to 1.3, which is 1.8, and its neighbour
    // spans -2 to -0.5, which is 1.5.
    ASSERT_TRUE(p->moveConnectorTo(v(-0.5, 0, 0), v(0, 0, 0)));
    EXPECT_NEAR(p->updateLength(), 1.8, 1e-6);
    EXPECT_NEAR(next->updateLength(), 1.5, 1e-6);
    EXPECT_NEAR(xOf(next, next->getConnector(0, 0)), -2.0, 1e-9);
    EXPECT_EQ(p->getConnector(0, 0)->getConnectedPartner(), next->getConnector(0, 1));
}

TEST_F(PipeEndMove, FittingsJoinedToBothEndsCannotFollowOne)
{
    PipeObject* p = pipe("p", 0, 1);
    StandardComponent* a = component("a", "oc-100", 1, 1.1, 0, 0, 2, 0);
    // The second fitting reaches from 1.1 back to 0 and closes a ring: pipe end, a, b, pipe start.
    // Shifting the fittings with one end would also drag the other end along, so the move is
    // refused.
    StandardComponent* b = component("b", "oc-100", 1.1, 0, 2, 0, 0, 0);
    join(p->getConnector(0, 1), a->getConnector(0, 0));
    join(a->getConnector(2, 0), b->getConnector(2, 0));
    join(b->getConnector(0, 0), p->getConnector(0, 0));
    EXPECT_FALSE(p->moveConnectorTo(v(1.2, 0, 0), v(1, 0, 0)));
    EXPECT_NEAR(p->updateLength(), 1.0, 1e-6);
    EXPECT_NEAR(xOf(a, a->getConnector(0, 0)), 1.0, 1e-9);
}

TEST_F(PipeEndMove, ABendKeepsItsShape)
{
    BendObject bend(nullptr, node, ArBEND);
    BODY* before = bend.getBody();
    // The result is true although nothing moves, so for a bend it does not mean that the end is at
    // the target.
    EXPECT_TRUE(bend.moveConnectorTo(v(1, 2, 3), v(0, 0, 0)));
    EXPECT_EQ(bend.getBody(), before);
}

}  // namespace

namespace {

TEST_F(PipeEndMove, EveryPipeBeyondTheFittingsStretchesToStayJoined)
{
    // pipe (0..1) | flange (1..1.1) | tee (1.1..1.4) | run pipe (1.4..3), with a branch pipe
    // leaving the tee's side at 1.25 along y.
    PipeObject* p = pipe("p", 0, 1);
    StandardComponent* flange = component("flange", "oc-100", 1.1, 1.0, 2, 0, 0, 0);
    StandardComponent* tee = component("tee", "oc-104", 1.1, 1.4, 0, 0, 0, 1);
    addConnector(tee->getBody(), SPAposition(1.25, 0.1, 0), SPAvector(0, 1, 0), 0, 2);
    PipeObject* run = pipe("run", 1.4, 3);
    auto* branch = new PipeObject(v(1.25, 0.1, 0), v(1.25, 2, 0), v(1.25, 0.1, 1), 0.05, node, "branch", nullptr, "4");
    node->getObjectList().addTail(branch);
    // The flange stands between the pipe and the tee. A tee with a side pipe refuses to move when
    // it is joined directly to the moved pipe, but here it follows.
    join(p->getConnector(0, 1), flange->getConnector(0, 0));
    join(flange->getConnector(2, 0), tee->getConnector(0, 0));
    join(tee->getConnector(0, 1), run->getConnector(0, 0));
    join(tee->getConnector(0, 2), branch->getConnector(0, 0));
    ASSERT_TRUE(p->moveConnectorTo(v(1.2, 0, 0), v(1, 0, 0)));
    // The shift is 0.2: the tee goes from 1.1 to 1.3, and the run pipe now starts at 1.6 and is 3
    // - 1.6 = 1.4 long.
    EXPECT_NEAR(xOf(tee, tee->getConnector(0, 0)), 1.3, 1e-9);
    EXPECT_NEAR(run->updateLength(), 1.4, 1e-6);
    Vector start, end;
    branch->getConnectorPosition(start, branch->getConnector(0, 0));
    branch->getConnectorPosition(end, branch->getConnector(0, 1));
    // Only the branch's start follows the tee, from 1.25 to 1.45, while its far end stays at
    // (1.25, 2). The branch is therefore no longer parallel to y: a pipe may change direction as
    // well as length to stay joined.
    EXPECT_NEAR(start.x, 1.45, 1e-9);
    EXPECT_NEAR(start.y, 0.1, 1e-9);
    EXPECT_NEAR(end.x, 1.25, 1e-9);
    EXPECT_NEAR(end.y, 2.0, 1e-9);
    EXPECT_EQ(run->getConnector(0, 0)->getConnectedPartner(), tee->getConnector(0, 1));
    EXPECT_EQ(branch->getConnector(0, 0)->getConnectedPartner(), tee->getConnector(0, 2));
}

}  // namespace
