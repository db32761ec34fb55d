/*
 * Moves one end of a pipe with moveConnectorTo() and checks which neighbours follow, which pipes
 * change length and which moves are refused. The fixture builds pipes and fittings mostly along
 * the x axis, gives the fittings connectors and links them in pairs; a test then passes a target
 * point and a point near the end to be moved. Outcomes are read back from the model through
 * updateLength(), getConnectorPosition() and getConnectedPartner(), and refusals from the text
 * widget registered as status line. Objects go into the node's list, so deleting the node clears
 * the scene between the cases of a table.
 */
#include "EntityFixture.h"

#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/MainWindowServices.h"

#include <QApplication>
#include <QTextEdit>

#include <string>

namespace {

QApplication& application()
{
    // QApplication keeps referring to argc and argv for as long as it lives, so all three are
    // static and not locals.
    static int argc = 1;
    static char name[] = "model_tests";
    static char* argv[] = {name, nullptr};
    // Qt permits one application object per process, so an existing instance is reused. The static
    // initialiser runs once, and later calls return the same object.
    static QApplication* app =
        QApplication::instance() ? static_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
    return *app;
}

Vector v(double x, double y, double z) { return Vector(x, y, z); }

class PipeEndMove : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        // Messages for the status line now land in the fixture's own widget, where shows() can
        // search them.
        registerMainWindow(nullptr, nullptr, nullptr, &status);
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        makeCube();
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        // The node was made with the window and its root node, so it goes first.
        delete node;
        delete window;
        // The status widget is destroyed with the fixture, after TearDown(), so its registration
        // is cleared while it still exists.
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        EntityTest::TearDown();
    }
    // A node of its own for the next case of a table (the old one takes its objects with it).
    void freshNode()
    {
        // After this, pipe1, valve and the other fixture pointers refer to deleted objects until
        // buildValveRun() sets them again.
        delete node;
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
    }
    // A catalogue component from x0 to x1 on the x axis, end a facing -x, end b facing +x.
    StandardComponent* component(const char* name, const char* keys, double x0, double x1, int typeA, int idA,
                                 int typeB, int idB)
    {
        BODY* b = makeCube();
        // The keys reach the component only as this attribute on its body, so it has to be
        // attached before parseKeyValues() runs.
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        // The two directions do not depend on the order of x0 and x1. Flange 1 is made with x0 =
        // 1.1 and x1 = 1.0, so its type 2 end stands at 1.1, still with direction -x, and its type
        // 0 end at 1.0.
        addConnector(b, SPAposition(x0, 0, 0), SPAvector(-1, 0, 0), typeA, idA);
        addConnector(b, SPAposition(x1, 0, 0), SPAvector(1, 0, 0), typeB, idB);
        auto* c = new StandardComponent(b, node);
        c->parseKeyValues();
        c->setName(name);
        node->getObjectList().addTail(c);
        return c;
    }
    PipeObject* pipe(const char* name, double x0, double x1)
    {
        // The third point lies off the axis in z. The pipe's connectors are later looked up as
        // type 0, with id 0 at x0 and id 1 at x1.
        auto* p = new PipeObject(v(x0, 0, 0), v(x1, 0, 0), v(x0, 0, 1), 0.05, node, name, nullptr, "4");
        node->getObjectList().addTail(p);
        return p;
    }
    static void join(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b)
    {
        // The link can be read from either side: the tests ask pipe 2 for its partner although
        // flange 2 was passed first.
        inBracket([&] { api_connect_attribs(a, b); });
    }
    static double xOf(Global3DEntity* o, ATTRIB_CONNECT* c)
    {
        Vector p;
        return o->getConnectorPosition(p, c).x;
    }
    bool shows(const std::string& line) const
    {
        // The whole text is searched, so an older message would match as well. A test that expects
        // several messages in turn has to clear the widget between them.
        return status.toPlainText().toStdString().find(line) != std::string::npos;
    }
    // pipe 1 (0..1) | flange 1 (1..1.1) | valve (1.1..1.5) | flange 2 (1.5..1.6) | pipe 2 (1.6..3),
    // with an actuator on the valve's stem.
    void buildValveRun()
    {
        pipe1 = pipe("pipe1", 0, 1);
        flange1 = component("flange1", "oc-100", 1.1, 1.0, 2, 0, 0, 0);
        valve = component("valve", "oc-102", 1.1, 1.5, 2, 0, 2, 1);
        // The stem is a third connector, added to the body after the component was made. Its type
        // 3 keeps it apart from the valve's two type 2 ends.
        addConnector(valve->getBody(), SPAposition(1.3, 0, 0.2), SPAvector(0, 0, 1), 3, 0);
        // The actuator's connector stands at x = 1.2 and the stem at 1.3, so this joint rests on
        // the link and not on meeting points. The test expects 1.2 plus the shift.
        actuator = component("actuator", "oc-106", 1.2, 1.4, 3, 0, 3, 1);
        flange2 = component("flange2", "oc-100", 1.5, 1.6, 2, 0, 0, 0);
        pipe2 = pipe("pipe2", 1.6, 3);
        // Each joint of this run pairs connectors of the same type: 0 between pipe and flange, 2
        // between flange and valve, 3 at the stem.
        join(pipe1->getConnector(0, 1), flange1->getConnector(0, 0));
        join(flange1->getConnector(2, 0), valve->getConnector(2, 0));
        join(valve->getConnector(3, 0), actuator->getConnector(3, 0));
        join(valve->getConnector(2, 1), flange2->getConnector(2, 0));
        join(flange2->getConnector(0, 0), pipe2->getConnector(0, 0));
    }
    // The application comes first: the status line is a widget, made with the fixture.
    QApplication& app = application();
    QTextEdit status;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    PipeObject *pipe1 = nullptr, *pipe2 = nullptr;
    StandardComponent *flange1 = nullptr, *valve = nullptr, *actuator = nullptr, *flange2 = nullptr;
};

TEST_F(PipeEndMove, TheFittingsAtTheEndFollowItAndTheNextPipeStretches)
{
    struct Case {
        const char* what;
        bool fromPipe1;
        // The near point need not lie on the end, it only has to be closer to that end than to the
        // other: 0.95 picks pipe 1's end at 1.0, and 1.7 picks pipe 2's start at 1.6. The shift is
        // the target minus the old position of the end. For the first case 1.2 - 1.0 = 0.2, so
        // pipe 2 starts at 1.8 and keeps 3 - 1.8 = 1.2 of its length.
        double target, near, shift, length1, length2;
    };
    const Case cases[] = {
        {"pipe 1's end out by 0.2", true, 1.2, 1.0, 0.2, 1.2, 1.2},
        {"pipe 1's end back by 0.3", true, 0.7, 0.95, -0.3, 0.7, 1.7},
        {"pipe 2's start back by 0.1", false, 1.5, 1.7, -0.1, 0.9, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        buildValveRun();
        PipeObject* moved = c.fromPipe1 ? pipe1 : pipe2;
        // A failed assertion leaves the test before freshNode(); TearDown() then deletes the node
        // with this case's objects.
        ASSERT_TRUE(moved->moveConnectorTo(v(c.target, 0, 0), v(c.near, 0, 0)));
        EXPECT_NEAR(pipe1->updateLength(), c.length1, 1e-6);
        EXPECT_NEAR(pipe2->updateLength(), c.length2, 1e-6);
        EXPECT_NEAR(xOf(flange1, flange1->getConnector(0, 0)), 1.0 + c.shift, 1e-9);
        EXPECT_NEAR(xOf(valve, valve->getConnector(2, 0)), 1.1 + c.shift, 1e-9);
        EXPECT_NEAR(xOf(actuator, actuator->getConnector(3, 0)), 1.2 + c.shift, 1e-9);
        EXPECT_NEAR(xOf(flange2, flange2->getConnector(0, 0)), 1.6 + c.shift, 1e-9);
        EXPECT_NEAR(xOf(pipe2, pipe2->getConnector(0, 0)), 1.6 + c.shift, 1e-9);
        // The outer ends of the run stay fixed, so what one pipe gains in length the other loses.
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
    // The flange reaches from -0.1 to 0, with its type 0 end on the pipe's start.
    StandardComponent* flange = component("flange", "oc-100", -0.1, 0, 2, 0, 0, 0);
    join(p->getConnector(0, 0), flange->getConnector(0, 0));
    // The free end at 1 would land at -0.5, beyond the joint at 0. The refusal leaves the length
    // at 1.
    EXPECT_FALSE(p->moveConnectorTo(v(-0.5, 0, 0), v(1, 0, 0)));
    EXPECT_TRUE(shows("Cannot extend pipe beyond connected object."));
    EXPECT_NEAR(p->updateLength(), 1.0, 1e-6);
    // Shortening towards the component and extending away from it are allowed.
    ASSERT_TRUE(p->moveConnectorTo(v(0.5, 0, 0), v(1, 0, 0)));
    EXPECT_NEAR(p->updateLength(), 0.5, 1e-6);
    // The near point has to follow the end, which stands at 0.5 after the move above.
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
        status.clear();
        PipeObject* p = pipe("p", 0, 1);
        // The actuator gets type 3 at both ends and the other fittings type 0, so each lookup of
        // the fitting's first connector repeats this choice.
        const bool actuatorCase = std::string(c.keys) == "oc-106";
        StandardComponent* fitting =
            component("fitting", c.keys, 1, 1.2, actuatorCase ? 3 : 0, 0, actuatorCase ? 3 : 0, 1);
        join(p->getConnector(0, 1), fitting->getConnector(actuatorCase ? 3 : 0, 0));
        if (std::string(c.keys) == "oc-104") {
            // The tee's message concerns a connected side, so the case needs both a third
            // connector and a pipe joined to it.
            addConnector(fitting->getBody(), SPAposition(1.1, 0, 0.1), SPAvector(0, 0, 1), 0, 2);
            auto* side = new PipeObject(v(1.1, 0, 0.1), v(1.1, 0, 1), v(1.2, 0, 0.1), 0.05, node, "side", nullptr, "4");
            node->getObjectList().addTail(side);
            join(fitting->getConnector(0, 2), side->getConnector(0, 0));
        }
        // The elbow is refused because of the pipe beyond it; an elbow with nothing at its far end
        // follows the move, as a later test shows.
        if (std::string(c.keys) == "oc-101") {
            PipeObject* beyond = pipe("beyond", 1.2, 2);
            join(fitting->getConnector(0, 1), beyond->getConnector(0, 0));
        }
        EXPECT_FALSE(p->moveConnectorTo(v(1.3, 0, 0), v(1, 0, 0)));
        // The status field shows messages as rich text, which folds their double spaces.
        std::string shown = c.message;
        // One space of a pair is erased per pass until no pair is left, so a run of any length
        // folds to one: "connection.  Break" becomes "connection. Break".
        for (std::size_t at; (at = shown.find("  ")) != std::string::npos;)
            shown.erase(at, 1);
        EXPECT_TRUE(shows(shown)) << status.toPlainText().toStdString();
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
    // The elbow is carried along whole: both its ends shift by 0.3, from 1 to 1.3 and from 1.2 to
    // 1.5.
    ASSERT_TRUE(p->moveConnectorTo(v(1.3, 0, 0), v(1, 0, 0)));
    EXPECT_NEAR(p->updateLength(), 1.3, 1e-6);
    EXPECT_NEAR(xOf(elbow, elbow->getConnector(0, 0)), 1.3, 1e-9);
    EXPECT_NEAR(xOf(elbow, elbow->getConnector(0, 1)), 1.5, 1e-9);
    EXPECT_EQ(p->getConnector(0, 1)->getConnectedPartner(), elbow->getConnector(0, 0));

    PipeObject* next = pipe("next", -2, 0);
    join(p->getConnector(0, 0), next->getConnector(0, 1));
    // Now the start moves from 0 to -0.5. The pipe reaches from -0.5 to 1.3, a length of 1.8, and
    // its neighbour gives way from 2 to 1.5 with its far end held at -2.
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
    StandardComponent* b = component("b", "oc-100", 1.1, 0, 2, 0, 0, 0);
    join(p->getConnector(0, 1), a->getConnector(0, 0));
    join(a->getConnector(2, 0), b->getConnector(2, 0));
    // This joint closes a loop from the pipe's end through both fittings back to its start.
    // Shifting them by 0.2 would pull b's end off the pipe's start at 0, so the move is refused
    // and nothing changes.
    join(b->getConnector(0, 0), p->getConnector(0, 0));
    EXPECT_FALSE(p->moveConnectorTo(v(1.2, 0, 0), v(1, 0, 0)));
    EXPECT_NEAR(p->updateLength(), 1.0, 1e-6);
    EXPECT_NEAR(xOf(a, a->getConnector(0, 0)), 1.0, 1e-9);
}

TEST_F(PipeEndMove, ABendKeepsItsShape)
{
    // The bend lives on the stack and is not added to the node's list, so it is gone before
    // TearDown() deletes the node.
    BendObject bend(node, nullptr);
    BODY* before = bend.getBody();
    // True does not mean that something moved: the call succeeds and the body pointer stays the
    // same.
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
    join(p->getConnector(0, 1), flange->getConnector(0, 0));
    // The flange between pipe and tee matters. A tee with a side connection joined directly to the
    // moved end makes the move fail, while one joint further on it is carried along.
    join(flange->getConnector(2, 0), tee->getConnector(0, 0));
    join(tee->getConnector(0, 1), run->getConnector(0, 0));
    join(tee->getConnector(0, 2), branch->getConnector(0, 0));
    ASSERT_TRUE(p->moveConnectorTo(v(1.2, 0, 0), v(1, 0, 0)));
    EXPECT_NEAR(xOf(tee, tee->getConnector(0, 0)), 1.3, 1e-9);
    EXPECT_NEAR(run->updateLength(), 1.4, 1e-6);
    Vector start, end;
    branch->getConnectorPosition(start, branch->getConnector(0, 0));
    branch->getConnectorPosition(end, branch->getConnector(0, 1));
    // The branch's start follows the tee from 1.25 to 1.45 while its far end stays at x = 1.25, so
    // the branch no longer runs parallel to y.
    EXPECT_NEAR(start.x, 1.45, 1e-9);
    EXPECT_NEAR(start.y, 0.1, 1e-9);
    EXPECT_NEAR(end.x, 1.25, 1e-9);
    EXPECT_NEAR(end.y, 2.0, 1e-9);
    EXPECT_EQ(run->getConnector(0, 0)->getConnectedPartner(), tee->getConnector(0, 1));
    EXPECT_EQ(branch->getConnector(0, 0)->getConnectedPartner(), tee->getConnector(0, 2));
}

}  // namespace
