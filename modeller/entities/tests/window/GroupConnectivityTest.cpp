/*
 * Tests how a group judges the joints between its members: the branch report, the open-end and
 * open-branch bits, and the cutting of joints that leave the group. The fixture builds a group
 * "Run" inside "Plant" and fills it with cubes carrying two connectors, which the tests join end
 * to end. Member order matters as much as the joints, because the first and last members of a
 * branch may have free ends that an inner member may not.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"

#include <QApplication>

#include <memory>

namespace {

// A plain object that differs only in calling itself an actuator, for the case of a valve with its
// handwheel.
class Actuator : public PlainObject {
public:
    using PlainObject::PlainObject;
    bool isActuator() const override { return true; }
};

class GroupConnectivity : public EntityTest {
public:
    void SetUp() override
    {
        // Called before the window is made, as Qt widgets need the application object first.
        application();
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        outer = addGroup("Plant", nullptr);
        run = addGroup("Run", outer);
    }
    void TearDown() override
    {
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    GenericGroupObjectL* addGroup(const char* name, ThreeDEntity* parent)
    {
        auto* g = new GenericGroupObjectL(node, parent, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
        if (parent)
            parent->getChildren().addTail(g);
        else
            node->getObjectList().addTail(g);
        return g;
    }
    // A run piece with ends (type, 0) at x = 0 looking along -x and (type, 1) at x = 1 looking along +x.
    PlainObject* piece(const char* name, ThreeDEntity* parent, int type = 0, bool actuator = false)
    {
        BODY* b = makeCube();
        addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), type, 0);
        addConnector(b, SPAposition(1, 0, 0), SPAvector(1, 0, 0), type, 1);
        PlainObject* o = actuator ? new Actuator(b, node) : new PlainObject(b, node);
        o->setName(name);
        o->setParentEntity(parent);
        parent->getChildren().addTail(o);
        return o;
    }
    // Finds a connector by its id alone and skips type 3, the branch points, whose ids may repeat
    // those of the ends. The result is null when no connector matches, and join passes it on
    // unchecked, so tests must name ends that exist.
    static ATTRIB_CONNECT* end(Global3DEntity* o, int i)
    {
        for (ATTRIB_CONNECT* c : o->connectorList()) {
            int t = -1, s = -1;
            c->getTypeAndId(t, s);
            if (s == i && t != 3)
                return c;
        }
        return nullptr;
    }
    static void join(Global3DEntity* a, int ea, Global3DEntity* b, int eb)
    {
        inBracket([&] { api_connect_attribs(end(a, ea), end(b, eb)); });
    }
    // The members' own status as the caller prepares it, then the check.
    std::string check(GenericGroupObjectL* g)
    {
        for (ThreeDEntity* m : listElements(g->getChildren()))
            m->updateOpenConnectionStatus();
        // The report is an array the caller has to release with delete[], and null means there is
        // nothing to report. Null is turned into "(null)" so that both outcomes compare as
        // strings.
        std::unique_ptr<char[]> text(g->checkBranchConnectivity());
        return text ? std::string(text.get()) : std::string("(null)");
    }
    // Builds the full expected report; several objects are passed joined by a newline and a tab.
    // The heading is fixed, so it only fits a group named "Run" directly inside "Plant".
    static std::string report(const std::string& objects)
    {
        return "Detected problems in branch connectivity. \nReview connections on the following objects:\n\n"
               "Branch:\n\tRun -> Plant\n\nObjects:\n\t" +
               objects + "\n\nThese may include the valid head and tail objects";
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    GenericGroupObjectL* outer = nullptr;
    GenericGroupObjectL* run = nullptr;
};

TEST_F(GroupConnectivity, ASoundBranchHasNoReport)
{
    PlainObject* a = piece("PipeA", run);
    PlainObject* bend = piece("Bend", run);
    PlainObject* c = piece("PipeC", run);
    join(a, 1, bend, 0);
    join(bend, 1, c, 0);
    // The free head of PipeA and the free tail of PipeC are the branch's own two ends and cause no
    // report.
    EXPECT_EQ(check(run), "(null)");

    // The tail also leads on into another group's pipe: one open head, one other branch connection.
    GenericGroupObjectL* next = addGroup("Next", outer);
    join(c, 1, piece("PipeN", next), 0);
    EXPECT_EQ(check(run), "(null)");
}

TEST_F(GroupConnectivity, LoosePiecesAreReportedInMemberOrder)
{
    piece("A", run);
    addGroup("Sub", run);
    piece("B", run);
    piece("C", run);
    // With no joints at all, every piece is listed. The sub-group standing between A and B is left
    // out of the list.
    EXPECT_EQ(check(run), report("A: open connection!\n\tB: open connection!\n\tC: open connection!"));
    EXPECT_EQ(check(run).find("[1]"), std::string::npos);
}

TEST_F(GroupConnectivity, SmallGroupsAndGroupsOfGroups)
{
    piece("Valve", run);
    piece("Handwheel", run, 0, true);
    // Two loose members, one of them an actuator, give no report, although three loose pieces do.
    // The same holds below for a group of groups and for a group with one piece.
    EXPECT_EQ(check(run), "(null)");

    GenericGroupObjectL* groups = addGroup("Groups", nullptr);
    addGroup("G1", groups);
    addGroup("G2", groups);
    addGroup("G3", groups);
    EXPECT_EQ(check(groups), "(null)");

    GenericGroupObjectL* single = addGroup("Single", nullptr);
    piece("Alone", single);
    EXPECT_EQ(check(single), "(null)");
}

TEST_F(GroupConnectivity, InnerJointsAreJudged)
{
    // A valve's component ends (2,x) between two pipes' run ends (0,x).
    PlainObject* a = piece("PipeA", run);
    PlainObject* valve = piece("Valve", run, 2);
    PlainObject* c = piece("PipeC", run);
    join(a, 1, valve, 0);
    join(valve, 1, c, 0);
    // All inner joints are made, but the valve's type 2 ends meet type 0 ends. Once there is a
    // real problem, the free ends of PipeA and PipeC are listed too, though they are passed over
    // in a sound branch.
    EXPECT_EQ(check(run), report("PipeA: open connection!\n\tValve: Connected to incompatible connector on another "
                                 "object!\n\tPipeC: open connection!"));

    // A leave connector looking the same way as its partner.
    GenericGroupObjectL* turned = addGroup("Run", outer);
    PlainObject* p = piece("P", turned);
    // Built by hand since piece always turns its two ends opposite ways. Here both look along +x,
    // so end 0 faces the same way as end 1 of P, to which it is joined.
    BODY* b = makeCube();
    addConnector(b, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    addConnector(b, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
    auto* wrong = new PlainObject(b, node);
    wrong->setName("Wrong");
    wrong->setParentEntity(turned);
    turned->getChildren().addTail(wrong);
    PlainObject* q = piece("Q", turned);
    join(p, 1, wrong, 0);
    join(wrong, 1, q, 0);
    EXPECT_EQ(check(turned), report("P: open connection!\n\tWrong: Invalid direction on leave connector\n\tQ: open "
                                    "connection!"));
}

TEST_F(GroupConnectivity, OpenStatusOfTheGroupFromInnerMembers)
{
    PlainObject* a = piece("A", run);
    PlainObject* b = piece("B", run);
    PlainObject* c = piece("C", run);
    join(a, 1, b, 0);
    join(b, 1, c, 0);
    run->updateOpenConnectionStatus();
    // A and C each have a free end, but they are first and last in the group; only B between them
    // counts, and both its ends are joined.
    EXPECT_EQ(run->getConnectionStatus() & CsOPEN_END, 0);
    EXPECT_TRUE(a->hasOpenConnection());

    // An inner member with a free end marks the group.
    addConnector(b->getBody(), SPAposition(0.5, 0, 0), SPAvector(0, 1, 0), 0, 2);
    run->updateOpenConnectionStatus();
    EXPECT_NE(run->getConnectionStatus() & CsOPEN_END, 0);

    // A tee with one free end of three does not.
    run->clearConnectionStatusBits(CsOPEN_END);
    // B keeps its three connectors, two joined and one free; only its key and type change. The key
    // string must be on the body before parseKeyValues runs.
    inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b->getBody(), "oc-104", nullptr); });
    b->parseKeyValues();
    b->setType(ArSTANDARD_COMPONENT);
    run->updateOpenConnectionStatus();
    EXPECT_EQ(run->getConnectionStatus() & CsOPEN_END, 0);

    // An open sub-group marks its group wherever it stands.
    GenericGroupObjectL* top = addGroup("Top", nullptr);
    // The sub-group is the first of two members, a place where a plain piece's free end would be
    // passed over. It is open through its own inner piece Y.
    GenericGroupObjectL* sub = addGroup("Sub", top);
    PlainObject* x = piece("X", sub);
    PlainObject* y = piece("Y", sub);
    PlainObject* z = piece("Z", sub);
    join(x, 1, y, 0);
    join(y, 1, z, 0);
    addConnector(y->getBody(), SPAposition(0.5, 0, 0), SPAvector(0, 1, 0), 0, 2);
    piece("W", top);
    top->updateOpenConnectionStatus();
    // Only the top group was asked to update, so the sub-group's bit shows that the update reaches
    // down into nested groups.
    EXPECT_NE(sub->getConnectionStatus() & CsOPEN_END, 0);
    EXPECT_NE(top->getConnectionStatus() & CsOPEN_END, 0);

    // Branch points: any member's free one marks the group.
    GenericGroupObjectL* branches = addGroup("Branches", nullptr);
    PlainObject* v = piece("V", branches);
    branches->updateOpenBranchStatus();
    // V has two free run ends, but these do not count as open branches; the type 3 connector added
    // next does. V is the only member, so the exemption for first and last members does not apply
    // here.
    EXPECT_EQ(branches->getConnectionStatus() & CsOPEN_BRANCH, 0);
    addConnector(v->getBody(), SPAposition(0.5, 0, 0), SPAvector(0, 1, 0), 3, 0);
    branches->updateOpenBranchStatus();
    EXPECT_NE(branches->getConnectionStatus() & CsOPEN_BRANCH, 0);
}

TEST_F(GroupConnectivity, ConnectionsLeavingTheGroupAreCut)
{
    PlainObject* a = piece("A", run);
    PlainObject* b = piece("B", run);
    GenericGroupObjectL* sub = addGroup("Sub", run);
    PlainObject* s = piece("S", sub);
    PlainObject* t = piece("T", sub);
    GenericGroupObjectL* other = addGroup("Other", outer);
    PlainObject* x = piece("X", other);
    // The joints form a ring, A-B-S-T-X and back to A, crossing the borders of Run and of Sub
    // several times.
    join(a, 1, b, 0);
    join(b, 1, s, 0);
    join(s, 1, t, 0);
    join(t, 1, x, 0);
    join(a, 0, x, 1);
    // One call on the outer group also treats the sub-group as a unit of its own. B-S is cut
    // although both pieces lie below Run, and only A-B and S-T, whose two pieces share the same
    // direct group, stay joined.
    run->walkMemberConnections();
    EXPECT_TRUE(end(a, 1)->isConnected());   // inside the group
    EXPECT_FALSE(end(b, 1)->isConnected());  // into the sub-group
    EXPECT_FALSE(end(s, 0)->isConnected());
    EXPECT_TRUE(end(s, 1)->isConnected());   // inside the sub-group
    EXPECT_FALSE(end(t, 1)->isConnected());  // out of the sub-group
    EXPECT_FALSE(end(a, 0)->isConnected());  // out of the group
    // The cut is seen from the far side as well, on a piece in a group that was not walked.
    EXPECT_FALSE(end(x, 1)->isConnected());
}

}  // namespace
