/*
 * Checks how a group's members are named, ordered along their connections, inserted, reported on
 * and cloned. The fixture makes pieces with two connectors and keeps two things apart: the links
 * made by join() and the sequence of the group's child list. A typical test links some pieces,
 * shuffles the list with reorder(), runs the ordering and compares the names from order(). Pieces
 * in the list go away with the node, whereas a piece outside any list has to be deleted or added
 * by the test itself.
 */
#include "EntityFixture.h"

#include "modeller/entities/BranchOrdering.h"
#include "modeller/entities/GenericGroupObjectL.h"

#include <QApplication>

#include <cstring>

namespace {

// Tree items are widgets.
class Actuator : public PlainObject {
public:
    using PlainObject::PlainObject;
    // This override is all that sets such a piece apart for the ordering; its body and connectors
    // are those of any other piece.
    bool isActuator() const override { return true; }
};

class BranchOrdering : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Run", GbGROUP);
        node->getObjectList().addTail(group);
    }
    void TearDown() override
    {
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    // A piece of run with two ends (connectors 0 and 1), in the group unless told otherwise.
    PlainObject* piece(const char* name, bool member = true, bool actuator = false)
    {
        BODY* b = makeCube();
        addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        addConnector(b, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
        PlainObject* o = actuator ? new Actuator(b, node) : new PlainObject(b, node);
        o->setName(name);
        // A piece that is not a member has no parent and stands in no list, so the test decides
        // where it goes and who deletes it.
        if (member) {
            o->setParentEntity(group);
            group->getChildren().addTail(o);
        }
        return o;
    }
    static ATTRIB_CONNECT* end(PlainObject* o, int i) { return o->getConnector(0, i); }
    // The usual chain joins end 1 of one piece to end 0 of the next, which leaves end 0 of the
    // first and end 1 of the last open.
    static void join(PlainObject* a, int ea, PlainObject* b, int eb) { api_connect_attribs(end(a, ea), end(b, eb)); }
    std::vector<std::string> order() const
    {
        std::vector<std::string> names;
        for (ThreeDEntity* e : listElements(group->getChildren()))
            names.emplace_back(e->getName());
        return names;
    }
    void reorder(const std::vector<ThreeDEntity*>& entities)
    {
        // Removing all entries only unlinks the pieces, so the same objects can be added again in
        // the new sequence. The joints are not touched.
        group->getChildren().removeAll();
        for (ThreeDEntity* e : entities)
            group->getChildren().addTail(e);
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    GenericGroupObjectL* group = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(BranchOrdering, UniqueNamesCountTheTrailingNumberUp)
{
    // A name that is free comes back unchanged, and case counts, so "pipe" does not block "Pipe".
    // Otherwise the trailing number counts up until the name is free: with "Pipe1" and "Pipe2"
    // taken the result is "Pipe3". The last row's number does not fit into 64 bits, so it must not
    // pass through a built-in integer.
    struct Case {
        const char* name;
        Names siblings;
        const char* expected;
    };
    const Case cases[] = {
        {"Pipe", {"Pipe"}, "Pipe1"},
        {"Pipe1", {"Pipe1", "Pipe2"}, "Pipe3"},
        {"Pipe09", {"Pipe09"}, "Pipe10"},
        {"12", {"12"}, "13"},
        {"Free", {"Pipe"}, "Free"},
        {"Pipe", {"pipe"}, "Pipe"},
        {"x99999999999999999999", {"x99999999999999999999"}, "x100000000000000000000"},
    };
    for (const Case& c : cases) {
        group->getChildren().removeAll();
        std::vector<PlainObject*> made;
        for (const std::string& s : c.siblings)
            made.push_back(piece(s.c_str()));
        EXPECT_EQ(makeUniqueName(*group, c.name, group), c.expected) << c.name;
        // The name is replaced in place and may grow, so the buffer has the full size and not just
        // the length of the input.
        char buffer[uniqueNameBufferSize];
        std::strcpy(buffer, c.name);
        makeUniqueNameInBuffer(*group, buffer, group);
        EXPECT_STREQ(buffer, c.expected);
        // The pieces are unlinked first and then deleted, which leaves no dangling entries in the
        // child list for the next case.
        group->getChildren().removeAll();
        for (PlainObject* o : made)
            delete o;
    }
}

TEST_F(BranchOrdering, LongNamesStayWithinTheBuffer)
{
    // With its terminator this name fills the buffer exactly. Adding "1" therefore costs the last
    // letter.
    const std::string longest(uniqueNameBufferSize - 1, 'a');
    piece(longest.c_str());
    const std::string first = makeUniqueName(*group, longest, group);
    EXPECT_EQ(first, longest.substr(0, longest.size() - 1) + "1");
    piece(first.c_str());
    // "a...a9" taken: the base shrinks for "10" and never ends in a digit.
    const std::string nines = std::string(uniqueNameBufferSize - 2, 'a') + "9";
    piece(nines.c_str());
    const std::string next = makeUniqueName(*group, nines, group);
    EXPECT_EQ(next, std::string(uniqueNameBufferSize - 3, 'a') + "10");
    char buffer[uniqueNameBufferSize];
    // The extra byte copies the terminator, so exactly the whole buffer is filled.
    std::memcpy(buffer, nines.c_str(), nines.size() + 1);
    makeUniqueNameInBuffer(*group, buffer, group);
    EXPECT_EQ(std::string(buffer), next);
    // Without a parent the siblings are the node's objects.
    EXPECT_EQ(makeUniqueName(*group, "Run", nullptr), "Run1");
}

TEST_F(BranchOrdering, NeighboursAlongTheRun)
{
    PlainObject* a = piece("A");
    PlainObject* b = piece("B");
    PlainObject* c = piece("C");
    PlainObject* outside = piece("Out", false);
    join(a, 1, b, 0);
    join(b, 1, c, 0);
    join(c, 1, outside, 0);
    // A null cursor starts the search. Each hit leaves the cursor on b's own connector where the
    // neighbour was found, and the next call goes on from there.
    ATTRIB_CONNECT* cursor = nullptr;
    EXPECT_EQ(nextConnectedInGroup(*b, cursor), a);
    EXPECT_EQ(cursor, end(b, 0));
    EXPECT_EQ(nextConnectedInGroup(*b, cursor), c);
    EXPECT_EQ(cursor, end(b, 1));
    // Starting after end 0 leaves end 1, whose partner lies outside the group. Nothing is found,
    // and the cursor keeps its value.
    cursor = end(c, 0);
    EXPECT_EQ(nextConnectedInGroup(*c, cursor), nullptr);  // the other parent does not count
    EXPECT_EQ(cursor, end(c, 0));
    EXPECT_EQ(countConnections(*b), 2);
    // The new connector is not joined to anything, so the count stays at 2.
    addConnector(b->getBody(), SPAposition(0.5, 0.5, 0), SPAvector(0, 1, 0), 3, 0);
    EXPECT_EQ(countConnections(*b), 2);
    delete outside;
}

TEST_F(BranchOrdering, OrderedFromOneEndWithActuatorsFirst)
{
    PlainObject* a = piece("A");
    PlainObject* b = piece("B");
    PlainObject* c = piece("C");
    // X has no joints at all, yet it does not break the branch; as an actuator it is placed ahead
    // of the run.
    PlainObject* x = piece("X", true, true);
    join(a, 1, b, 0);
    join(b, 1, c, 0);
    reorder({b, x, c, a});
    EXPECT_TRUE(orderBranchByConnectivity(*group, true));
    EXPECT_EQ(order(), (Names{"X", "A", "B", "C"}));
    // In order already: nothing changes.
    EXPECT_TRUE(orderBranchByConnectivity(*group, true));
    EXPECT_EQ(order(), (Names{"X", "A", "B", "C"}));
    // Starting at an end: that end comes first.
    reorder({c, a, b, x});
    // With false the walk begins at the first piece in the list. C is an end of the run, so the
    // result is C, B, A, the reverse of the order above.
    EXPECT_TRUE(orderBranchByConnectivity(*group, false));
    EXPECT_EQ(order(), (Names{"X", "C", "B", "A"}));
}

TEST_F(BranchOrdering, SmallGroupsAndUnorderableGroups)
{
    PlainObject* a = piece("A");
    PlainObject* b = piece("B");
    reorder({b, a});
    // Two loose pieces are no branch: the check's report is shown and the order stays.
    messages().clear();
    EXPECT_FALSE(orderBranchByConnectivity(*group, true));
    EXPECT_EQ(order(), (Names{"B", "A"}));
    ASSERT_EQ(messages().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text and leaves the rest of the report open.
    EXPECT_EQ(messages()[0].first.rfind("Detected problems in branch connectivity. \n", 0), 0u);

    // A sub-group never enters the run.
    join(a, 1, b, 0);
    auto* sub = new GenericGroupObjectL(node, group, 0, ArCOMPOSITE_GROUP, "Sub", GbGROUP);
    group->getChildren().addTail(sub);
    messages().clear();
    EXPECT_FALSE(orderBranchByConnectivity(*group, true));
    EXPECT_EQ(order(), (Names{"B", "A", "Sub"}));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first, "Problem ordering branch by connectivity, aborting!");
    messages().clear();
    // The same failure with false as second argument shows no message.
    EXPECT_FALSE(orderBranchByConnectivity(*group, false));
    EXPECT_TRUE(messages().empty());
}

TEST_F(BranchOrdering, AStartWithoutConnectionsAndGroupsOfGroups)
{
    piece("A");
    piece("B");
    piece("C");
    EXPECT_FALSE(orderBranchByConnectivity(*group, false));  // the run holds A alone
    EXPECT_EQ(order(), (Names{"A", "B", "C"}));

    GenericGroupObjectL* outer = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Outer", GbGROUP);
    node->getObjectList().addTail(outer);
    for (const char* n : {"G1", "G2", "G3"})
        outer->getChildren().addTail(new GenericGroupObjectL(node, outer, 0, ArCOMPOSITE_GROUP, n, GbGROUP));
    // The members are groups only, so there is no run to order and the call succeeds.
    EXPECT_TRUE(orderBranchByConnectivity(*outer, true));
}

TEST_F(BranchOrdering, ARingEnds)
{
    PlainObject* a = piece("A");
    PlainObject* b = piece("B");
    PlainObject* c = piece("C");
    join(a, 1, b, 0);
    join(b, 1, c, 0);
    // This joint closes the ring: no connector is left open, and a walk that merely followed
    // partners would not end.
    join(c, 1, a, 0);
    reorder({b, c, a});
    // A ring has no head and no tail: the branch check refuses it.
    EXPECT_FALSE(orderBranchByConnectivity(*group, false));
    EXPECT_EQ(order(), (Names{"B", "C", "A"}));
    EXPECT_FALSE(reportGroupConnectivity(group));  // the walk comes back to its first member
}

TEST_F(BranchOrdering, ConnectivityReport)
{
    PlainObject* a = piece("A");
    PlainObject* b = piece("B");
    piece("C");
    // True does not mean connected: three loose pieces, a piece that is no group and a null
    // pointer all give it. The details are in the log text.
    EXPECT_TRUE(reportGroupConnectivity(group));
    EXPECT_NE(runLogText().find("No connected objects in group Run\n"), std::string::npos);
    join(a, 1, b, 0);
    EXPECT_TRUE(reportGroupConnectivity(group));
    // Only A and B are joined, so the log counts 2 connected objects out of 3.
    EXPECT_NE(runLogText().find("2 connected objects in group Run which contains 3 objects\n"), std::string::npos);
    EXPECT_TRUE(reportGroupConnectivity(a));
    EXPECT_TRUE(reportGroupConnectivity(nullptr));
}

TEST_F(BranchOrdering, InsertionByConnection)
{
    PlainObject* a = piece("A", false);
    group->getChildren().removeAll();
    insertChildByConnection(*group, a, nullptr, false);  // empty list: head
    EXPECT_EQ(order(), (Names{"A"}));
    PlainObject* b = piece("B", false);
    join(b, 1, a, 0);
    insertChildByConnection(*group, b, nullptr, false);  // only to the first member: head
    EXPECT_EQ(order(), (Names{"B", "A"}));
    PlainObject* c = piece("C", false);
    join(a, 1, c, 0);
    insertChildByConnection(*group, c, nullptr, false);  // only to the last: end
    EXPECT_EQ(order(), (Names{"B", "A", "C"}));
    PlainObject* d = piece("D", false);
    join(d, 0, b, 0);
    // D is joined to B, the first member, which would put it at the head; the append flag takes
    // precedence.
    insertChildByConnection(*group, d, nullptr, true);  // append flag: end
    EXPECT_EQ(order(), (Names{"B", "A", "C", "D"}));
    PlainObject* e = piece("E", false);
    // E has no joints, so its place comes from the neighbour passed in, here A.
    insertChildByConnection(*group, e, a, false);  // before the neighbour
    EXPECT_EQ(order(), (Names{"B", "E", "A", "C", "D"}));
    PlainObject* f = piece("F", false);
    join(f, 0, c, 1);
    join(f, 1, d, 1);
    // F is joined to both C and D. C stands earlier in the list, so F goes in front of it.
    insertChildByConnection(*group, f, nullptr, false);  // both ends: before the first of them
    EXPECT_EQ(order(), (Names{"B", "E", "A", "F", "C", "D"}));
    for (PlainObject* o : {a, b, c, d, e, f})
        o->setParentEntity(group);
}

TEST_F(BranchOrdering, CloningByThreeMakesAGroupOfMovedCopies)
{
    PlainObject* a = piece("Beam");
    double before[16];
    a->getMatrix(before);
    // The first vector is a fixed offset and the second gives only a direction, since its length 2
    // has no effect. Copy q is moved by q times 100 along x plus 5 in z, so the third one stands
    // at (300, 0, 5).
    EXPECT_EQ(cloneAlongVector(*a, Vector(0, 0, 5), Vector(2, 0, 0), 3, 100.0, node, group), 42);
    // The new group takes over the plain name "Beam"; the numbers go to the copies inside it.
    ASSERT_EQ(order(), (Names{"Beam", "Beam"}));
    ThreeDEntity* made = listElements(group->getChildren()).back();
    EXPECT_EQ(made->getEntityKind(), EkGROUP);
    const std::vector<ThreeDEntity*> copies = listElements(made->getChildren());
    ASSERT_EQ(copies.size(), 3u);
    for (int q = 1; q <= 3; ++q) {
        ThreeDEntity* copy = copies[static_cast<std::size_t>(q - 1)];
        EXPECT_EQ(std::string(copy->getName()), "Beam" + std::to_string(q));
        EXPECT_EQ(copy->getParentEntity(), made);
        const SPAtransf t = copy->getTransform();
        EXPECT_NEAR(t.translation().x(), 100.0 * q, 1e-9);
        EXPECT_NEAR(t.translation().z(), 5.0, 1e-9);
    }
}

TEST_F(BranchOrdering, CloningOnceOrNotAtAll)
{
    PlainObject* a = piece("Beam");
    piece("Beam1");
    // A single copy gets no group of its own but joins the siblings directly, so its name has to
    // be unique there: "Beam1" is taken and "Beam2" is used. It is moved by 1 in x and by 2 in z,
    // although the direction has length 3.
    EXPECT_EQ(cloneAlongVector(*a, Vector(1, 0, 0), Vector(0, 0, 3), 1, 2.0, node, group), 42);
    EXPECT_EQ(order(), (Names{"Beam", "Beam1", "Beam2"}));
    const SPAtransf t = listElements(group->getChildren()).back()->getTransform();
    EXPECT_NEAR(t.translation().x(), 1.0, 1e-9);
    EXPECT_NEAR(t.translation().z(), 2.0, 1e-9);
    const int repaints = window->getRepaintCount();
    // A count of zero makes no copy, but the window is still repainted.
    EXPECT_EQ(cloneAlongVector(*a, Vector(), Vector(), 0, 0.0, node, group), 42);
    EXPECT_EQ(order().size(), 3u);
    EXPECT_GT(window->getRepaintCount(), repaints);
}

}  // namespace

namespace {

TEST_F(BranchOrdering, CloningAtTheTopLevelUsesTheNodesObjects)
{
    PlainObject* beam = piece("Beam", false);
    node->getObjectList().addTail(beam);
    // Without a parent group the new group is added to the node's object list.
    EXPECT_EQ(cloneAlongVector(*beam, Vector(), Vector(0, 1, 0), 2, 10.0, node, nullptr), 42);
    const std::vector<ThreeDEntity*> top = listElements(node->getObjectList());
    ASSERT_EQ(top.size(), 3u);  // the group Run, the beam and the new group
    EXPECT_EQ(top.back()->getEntityKind(), EkGROUP);
    EXPECT_STREQ(top.back()->getName(), "Beam");
    const std::vector<ThreeDEntity*> copies = listElements(top.back()->getChildren());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_STREQ(copies[1]->getName(), "Beam2");
    // The second copy is moved by twice the distance, 2 * 10 = 20.
    EXPECT_NEAR(copies[1]->getTransform().translation().y(), 20.0, 1e-9);
}

}  // namespace
