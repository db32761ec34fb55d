/*
 * Checks how links between connectors are judged, followed, broken and made again. Objects are
 * small bodies carrying connector attributes, linked through kernel calls, and the tests read back
 * status bits, partner lists and connector tables. Later tests cover what happens to links when an
 * object is destroyed, moved to the Clipboard and back, or taken away by undo. The history tests
 * extend the common fixture with a hook that brings the object list in line with the rolled kernel
 * state.
 */
#include "EntityFixture.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"

#include <QApplication>

#include <cmath>
#include <memory>

namespace {

// Makes a cube that carries the key text as an attribute. Null means no attribute at all, which
// the connection type test treats as a case of its own.
BODY* keyedCube(const char* text)
{
    BODY* b = makeCube();
    if (text)
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, text, nullptr); });
    return b;
}

class Reconnection : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
    }
    void TearDown() override
    {
        // The node was made from the window's root node, so it is deleted before the window.
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    GenericGroupObjectL* group(const char* name)
    {
        auto* g = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
        node->getObjectList().addTail(g);
        return g;
    }
    // A run piece along x from 0 to 1 with ends (0,0) and (0,1), in group or at the top of the node.
    PlainObject* piece(const char* name, ThreeDEntity* parent, const char* keys = nullptr)
    {
        BODY* b = keyedCube(keys);
        addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        addConnector(b, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
        return place(new PlainObject(b, node), name, parent);
    }
    // Puts the object in just one list: the parent's children, or the node's own list when there
    // is no parent. The back pointer to the parent is set along with the child entry, since group
    // membership is judged from the object's side.
    PlainObject* place(PlainObject* o, const char* name, ThreeDEntity* parent)
    {
        o->setName(name);
        if (parent) {
            o->setParentEntity(parent);
            parent->getChildren().addTail(o);
        } else {
            node->getObjectList().addTail(o);
        }
        return o;
    }
    // Looks up an end of type 0 by its id, so it does not find branch points of type 3 or
    // attachment points of type 4.
    static ATTRIB_CONNECT* end(Global3DEntity* o, int i) { return o->getConnector(0, i); }
    static void join(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b)
    {
        inBracket([&] { api_connect_attribs(a, b); });
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

TEST_F(Reconnection, OpenEndsAndForeignLinks)
{
    GenericGroupObjectL* run = group("Run");
    GenericGroupObjectL* other = group("Other");
    PlainObject* a = piece("a", run);
    PlainObject* b = piece("b", run);
    PlainObject* c = piece("c", other);

    // Two open ends give the open-end bit once; the foreign check stops at the first open end.
    a->updateOpenConnectionStatus();
    EXPECT_EQ(a->getConnectionStatus(), CsOPEN_END);

    join(end(a, 1), end(b, 0));
    // Piece b now has one link inside its own group and one into another group. The second alone
    // is enough for the foreign bit.
    join(end(b, 1), end(c, 0));
    b->updateOpenConnectionStatus();
    EXPECT_EQ(b->getConnectionStatus(), CsFOREIGN_LINK);
    EXPECT_TRUE(b->hasForeignConnection());
    EXPECT_FALSE(b->hasOpenConnection());
    // Closes the last open end of a with a link into the other group. The update drops the
    // open-end bit left from the first call, so the status is the foreign bit alone.
    join(end(a, 0), end(c, 1));
    a->updateOpenConnectionStatus();
    EXPECT_EQ(a->getConnectionStatus(), CsFOREIGN_LINK);

    // Structure members never show connection status.
    other->setAttributeMap({{"Structure", "S"}});
    // Both bits are set by hand, so that the zero afterwards shows they were cleared and not
    // merely left unset.
    c->setConnectionStatusBits(CsOPEN_END | CsFOREIGN_LINK);
    c->updateOpenConnectionStatus();
    EXPECT_EQ(c->getConnectionStatus(), 0);

    // A branch point does not count as an open end.
    PlainObject* d = piece("d", nullptr);
    // The connector of type 3 stays unlinked, while both ends of type 0 are joined below, so an
    // open end could be reported only because of it.
    addConnector(d->getBody(), SPAposition(0.5, 0, 0), SPAvector(0, 1, 0), 3, 0);
    join(end(d, 0), end(piece("e", nullptr), 1));
    join(end(d, 1), end(piece("f", nullptr), 0));
    d->updateOpenConnectionStatus();
    EXPECT_EQ(d->getConnectionStatus(), 0);
}

TEST_F(Reconnection, AlignmentWithinATenThousandthOfARadian)
{
    struct Case {
        double deviation;
        bool misaligned;
    };
    // The values lie on both sides of the limit of 0.0001: half of it passes, twice of it counts
    // as misaligned.
    for (const Case& k : {Case{0.0, false}, Case{0.00005, false}, Case{0.0002, true}}) {
        SCOPED_TRACE(k.deviation);
        PlainObject* a = piece("a", nullptr);
        BODY* b = makeCube();
        // Sits exactly on end 1 of the piece, so only the direction can differ. At deviation 0 it
        // points along -x, straight against the piece's +x, and otherwise it is turned by that
        // many radians.
        ATTRIB_CONNECT* q = addConnector(b, SPAposition(1, 0, 0),
                                         SPAvector(-std::cos(k.deviation), std::sin(k.deviation), 0), 0, 0);
        PlainObject* o = place(new PlainObject(b, node), "o", nullptr);
        join(end(a, 1), q);
        a->updateAlignmentStatus();
        EXPECT_EQ((a->getConnectionStatus() & CsMISALIGNED) != 0, k.misaligned);
        EXPECT_EQ(a->hasMisalignedConnection(), k.misaligned);
        // The bit is only ever set here.
        inBracket([&] { api_disconnect_attrib(q); });
        a->updateAlignmentStatus();
        EXPECT_EQ(a->hasMisalignedConnection(), k.misaligned);
        (void)o;
    }
}

TEST_F(Reconnection, PartnersAndReachableObjects)
{
    PlainObject* a = piece("a", nullptr);
    PlainObject* b = piece("b", nullptr);
    PlainObject* c = piece("c", nullptr);
    PlainObject* lone = piece("lone", nullptr);
    join(end(a, 1), end(b, 0));
    join(end(b, 1), end(c, 0));

    // The order follows b's own connectors, end 0 before end 1, and not the order in which the
    // links were made.
    EXPECT_EQ(b->getConnectedPartners(), (std::vector<ATTRIB_CONNECT*>{end(a, 1), end(c, 0)}));
    EXPECT_EQ(b->getConnectedObjects(), (std::vector<ThreeDEntity*>{a, c}));
    EXPECT_TRUE(lone->getConnectedObjects().empty());
    EXPECT_EQ(b->findConnectorLinkedTo(c), end(b, 1));
    EXPECT_EQ(b->findConnectorLinkedTo(lone), nullptr);
    EXPECT_FALSE(b->isLinkedToComponentConnectorType(end(b, 1), 0));
    // The same link gives another answer once the partner's object counts as a catalogue
    // component. The type asked for is compared with the partner's connector, which is 0 here, so
    // asking for 2 fails; and a, at b's other end, is still no component.
    c->setType(ArSTANDARD_COMPONENT);
    EXPECT_TRUE(b->isLinkedToComponentConnectorType(end(b, 1), 0));
    EXPECT_FALSE(b->isLinkedToComponentConnectorType(end(b, 1), 2));
    EXPECT_FALSE(b->isLinkedToComponentConnectorType(end(b, 0), 0));

    std::vector<Global3DEntity*> reached;
    // Starts at the given end and collects objects in the order they are reached, without the
    // starting object itself.
    EXPECT_FALSE(a->propagateAlongConnections(reached, end(a, 1)));
    EXPECT_EQ(reached, (std::vector<Global3DEntity*>{b, c}));
    // A ring ends at the first object reached again.
    join(end(c, 1), end(a, 0));
    reached.clear();
    // Once the chain is closed the start is reached like any other object, so a is listed last,
    // and the walk stops there instead of going round again.
    a->propagateAlongConnections(reached, end(a, 1));
    EXPECT_EQ(reached, (std::vector<Global3DEntity*>{b, c, a}));
    reached.clear();
    lone->propagateAlongConnections(reached, end(lone, 0));
    EXPECT_TRUE(reached.empty());
}

TEST_F(Reconnection, EndConnectorsAndOutermostConnectors)
{
    PlainObject* pipe = piece("pipe", nullptr);
    // In these cases true gives the connector farther from the origin and false the nearer one: x
    // = 1 against x = 0 for this piece.
    EXPECT_EQ(pipe->getEndConnector(true), end(pipe, 1));
    EXPECT_EQ(pipe->getEndConnector(false), end(pipe, 0));
    // The lowest identity first, however the connectors were added.
    BODY* b = makeCube();
    // The far connector is added first and has the higher id, so neither the order of adding nor
    // the id can be mistaken for the distance.
    ATTRIB_CONNECT* far = addConnector(b, SPAposition(0, 0, 2), SPAvector(0, 0, 1), 2, 1);
    ATTRIB_CONNECT* near = addConnector(b, SPAposition(0, 0, 1), SPAvector(0, 0, -1), 2, 0);
    PlainObject* valve = place(new PlainObject(b, node), "valve", nullptr);
    EXPECT_EQ(valve->getEndConnector(true), far);
    EXPECT_EQ(valve->getEndConnector(false), near);
    // Ties: far takes the first end, near the second.
    BODY* t = makeCube();
    // Both connectors are one unit from the origin, on opposite sides.
    ATTRIB_CONNECT* t0 = addConnector(t, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 0);
    ATTRIB_CONNECT* t1 = addConnector(t, SPAposition(-1, 0, 0), SPAvector(-1, 0, 0), 0, 1);
    PlainObject* tied = place(new PlainObject(t, node), "tied", nullptr);
    EXPECT_EQ(tied->getEndConnector(true), t0);
    EXPECT_EQ(tied->getEndConnector(false), t1);
    // One connector: only the near end answers; none: null.
    BODY* one = makeCube();
    ATTRIB_CONNECT* only = addConnector(one, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 4, 0);
    PlainObject* single = place(new PlainObject(one, node), "single", nullptr);
    EXPECT_EQ(single->getEndConnector(true), nullptr);
    EXPECT_EQ(single->getEndConnector(false), only);
    PlainObject* bare = place(new PlainObject(makeCube(), node), "bare", nullptr);
    EXPECT_EQ(bare->getEndConnector(false), nullptr);

    // An end is judged against the connectors registered in this map, so the answers below change
    // as more objects are added to it.
    std::map<ATTRIB_CONNECT*, Global3DEntity*> map;
    pipe->registerConnectors(map);
    map.emplace(end(pipe, 0), nullptr);  // an existing key stays
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map[end(pipe, 0)], pipe);
    EXPECT_TRUE(pipe->isOutermostConnector(end(pipe, 0), map));
    EXPECT_TRUE(pipe->isOutermostConnector(end(pipe, 1), map));
    valve->registerConnectors(map);
    EXPECT_EQ(map.size(), 4u);
    // (0,0) at the origin looks along -x: the valve's ends at x = 0 lie on its plane, the pipe's far end behind it.
    EXPECT_TRUE(pipe->isOutermostConnector(end(pipe, 0), map));
    // (0,1) looks along +x: a point beyond it on the far side makes it an inner connector.
    BODY* beyondBody = makeCube();
    addConnector(beyondBody, SPAposition(2, 0, 0), SPAvector(1, 0, 0), 0, 0);
    PlainObject* beyond = place(new PlainObject(beyondBody, node), "beyond", nullptr);
    // The object at x = 2 already exists but is not registered yet, so it does not count until the
    // next line adds it.
    EXPECT_TRUE(pipe->isOutermostConnector(end(pipe, 1), map));
    beyond->registerConnectors(map);
    EXPECT_FALSE(pipe->isOutermostConnector(end(pipe, 1), map));
    // End 0 looks along -x, so the new point at x = 2 lies behind it and changes nothing.
    EXPECT_TRUE(pipe->isOutermostConnector(end(pipe, 0), map));
    // A connector on the same place as another is never outermost.
    BODY* twinBody = makeCube();
    ATTRIB_CONNECT* twin = addConnector(twinBody, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    PlainObject* twinObject = place(new PlainObject(twinBody, node), "twin", nullptr);
    // A map of its own with just the two coinciding connectors, so that no other point can cause
    // the answer.
    std::map<ATTRIB_CONNECT*, Global3DEntity*> twins{{end(pipe, 0), pipe}, {twin, twinObject}};
    EXPECT_FALSE(pipe->isOutermostConnector(end(pipe, 0), twins));
}

// The numbers after "ct-" are read in threes as type, id and value. In the second case 0,1,7
// serves end (0,1), the end (0,0) without an entry gets -1, and 9,9,1 matches no connector and is
// dropped. Four numbers are no whole set of threes and leave the table empty, whereas a missing
// key gives -1 for both ends; both answer false.
TEST_F(Reconnection, ConnectionTypeTablesFromTheCtKey)
{
    using Table = std::map<std::pair<int, int>, int>;
    struct Case {
        const char* keys;
        bool answer;
        Table table;
    };
    const Case cases[] = {
        {"ct-0,0,5,0,1,7", true, {{{0, 0}, 5}, {{0, 1}, 7}}},
        {"ct-0,1,7,9,9,1", true, {{{0, 0}, -1}, {{0, 1}, 7}}},
        {"ct-0,0,5,0", false, {}},
        {nullptr, false, {{{0, 0}, -1}, {{0, 1}, -1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys ? k.keys : "(none)");
        PlainObject* o = piece("o", nullptr, k.keys);
        o->parseKeyValues();
        // The entry that belongs to no connector shows that the table is emptied before it is
        // filled.
        Table table{{{8, 8}, 8}};
        EXPECT_EQ(o->buildConnectionTypeTable(table), k.answer);
        EXPECT_EQ(table, k.table);
        Table entry;
        // Fills in just the one connector asked about, with the same value as the full table.
        o->buildConnectorTypeEntry(entry, end(o, 1));
        if (k.answer) {
            EXPECT_EQ(entry, (Table{{{0, 1}, k.table.at({0, 1})}}));
        }
    }
    // The key is well formed, but the body has no connectors to match it, so the answer is false
    // and the table stays empty.
    PlainObject* bare = place(new PlainObject(keyedCube("ct-0,0,5"), node), "bare", nullptr);
    bare->parseKeyValues();
    Table table;
    EXPECT_FALSE(bare->buildConnectionTypeTable(table));
    EXPECT_TRUE(table.empty());

    std::vector<int> keys{99};
    // The result holds the first numbers found in both lists, 1 and 5, whatever their second
    // numbers are. The 99 put in beforehand is gone.
    Global3DEntity::commonConnectionKeys(keys, {{1, 0}, {3, 0}, {5, 0}}, {{5, 1}, {2, 1}, {1, 1}});
    EXPECT_EQ(keys, (std::vector<int>{1, 5}));
}

TEST_F(Reconnection, AddActuatorOnlyOnAFreeBranchPoint)
{
    PlainObject* valve = piece("valve", nullptr);
    ATTRIB_CONNECT* seat = addConnector(valve->getBody(), SPAposition(0.5, 0, 0), SPAvector(0, 1, 0), 3, 0);
    struct Case {
        int type, subtype;
        bool connected;
        bool hidden;
    };
    // The menu entry is offered only for the free branch point of type 3. The connected case has
    // to come last, because the link made for it is not undone.
    for (const Case& k : {Case{-1, -1, false, true}, Case{0, 0, false, true}, Case{3, 0, false, false},
                          Case{3, 0, true, true}}) {
        if (k.connected)
            join(seat, end(piece("actuator", nullptr), 0));
        // The subtype comes before the type in this call, the reverse of the order in the table.
        valve->highlightConnector(k.subtype, k.type, 0);
        int count = 1;
        std::vector<std::string> hidden{"x"};
        fillConnectorMenuFilter(valve, count, hidden);
        EXPECT_EQ(hidden.size() == 2, k.hidden);
        // The count grows together with the list of hidden entries: from 1 to 2 when the entry is
        // hidden, unchanged when it is shown.
        EXPECT_EQ(count, k.hidden ? 2 : 1);
        if (k.hidden) {
            EXPECT_EQ(hidden.back(), "&Add Actuator");
        }
    }
}

TEST_F(Reconnection, DestroyingAnObjectDeletesAttachmentPointsAndBreaksOtherLinks)
{
    PlainObject* pipe = piece("pipe", nullptr);
    PlainObject* flange = piece("flange", nullptr);
    BODY* ob = makeCube();
    ATTRIB_CONNECT* seat = addConnector(ob, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 4, 0);
    PlainObject* olet = place(new PlainObject(ob, node), "olet", nullptr);
    join(end(pipe, 0), seat);
    join(end(pipe, 1), end(flange, 0));
    // Deleting the object does not rely on the list to notice: it is taken out first, as the node
    // is deleted later with what its list still holds.
    node->getObjectList().removeElement(pipe);
    delete pipe;
    // The partner of type 4 is removed from the olet's body altogether, while the flange's end of
    // type 0 merely loses its link and the flange keeps both connectors.
    EXPECT_TRUE(olet->connectorList().empty());
    EXPECT_FALSE(end(flange, 0)->isConnected());
    EXPECT_EQ(flange->connectorList().size(), 2u);
}

TEST_F(Reconnection, TheClipboardKeepsConnectionsUntilTheObjectLeavesIt)
{
    RotVkNode* clipboard = clipboardViewpointOf(node);
    ASSERT_NE(clipboard, nullptr);
    ASSERT_STREQ(clipboard->getName(), "Clipboard");
    PlainObject* a = piece("a", nullptr);
    PlainObject* b = piece("b", nullptr);
    PlainObject* c = piece("c", nullptr);
    join(end(a, 1), end(b, 0));
    join(end(a, 0), end(c, 1));

    a->reparent(clipboard, nullptr, nullptr);
    EXPECT_EQ(a->getHostNode(), clipboard);
    EXPECT_FALSE(end(a, 0)->isConnected());
    EXPECT_FALSE(end(a, 1)->isConnected());
    EXPECT_FALSE(end(b, 0)->isConnected());
    EXPECT_FALSE(end(c, 1)->isConnected());
    // Two broken links leave four stored entries.
    EXPECT_EQ(clipboard->getConnectorLinks().size(), 4u);

    // c follows into the Clipboard: its link to a stays stored and is not made outside.
    c->reparent(clipboard, nullptr, nullptr);
    // The move back prints a line to standard output, which is caught here and compared.
    testing::internal::CaptureStdout();
    a->reparent(node, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "reconnecting\n");
    EXPECT_EQ(a->getHostNode(), node);
    EXPECT_EQ(end(a, 1)->getConnectedPartner(), end(b, 0));
    // Of the two links only the one to b is made again, because c is still in the Clipboard.
    EXPECT_FALSE(end(a, 0)->isConnected());
    // The returning object is appended at the end of the node's list, not put back in its old
    // place.
    EXPECT_EQ(node->getObjectList().tail->element, a);

    // A partner that went with its object is never followed.
    clipboard->getConnectorLinks().clear();
    b->reparent(clipboard, nullptr, nullptr);
    // The partner is destroyed while its link is still stored. The move back must leave b
    // unconnected, and it empties the store as well.
    node->getObjectList().removeElement(a);
    delete a;
    testing::internal::CaptureStdout();
    b->reparent(node, nullptr, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(end(b, 0)->isConnected());
    EXPECT_TRUE(clipboard->getConnectorLinks().empty());
}

// Undo drops an object without kernel calls: the rolled state already holds its partners as they were.
class ReconnectionHistory : public Reconnection {
public:
    void SetUp() override
    {
        Reconnection::SetUp();
        // Installed after the base set-up, and before the first state is noted below.
        installEntitySync();
        makeCube();  // the loaded state, which cannot be undone
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        // The hook is shared by all windows and outlives this one, so it is taken out before the
        // window and node are deleted.
        threeDrawClass_c::objectSyncHook() = nullptr;
        Reconnection::TearDown();
    }
};

TEST_F(ReconnectionHistory, UndoneObjectLeavesItsPartnersToTheRoll)
{
    PlainObject* flange = piece("flange", nullptr);
    BODY* ob = makeCube();
    ATTRIB_CONNECT* seat = addConnector(ob, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 4, 0);
    PlainObject* olet = place(new PlainObject(ob, node), "olet", nullptr);
    // This is the state undo goes back to: flange and olet exist and are not linked. The pipe and
    // both links belong to the next state.
    window->noteHistoryState(1);

    PlainObject* pipe = piece("pipe", nullptr);
    join(end(pipe, 0), seat);
    join(end(pipe, 1), end(flange, 0));
    window->noteHistoryState(1);
    ASSERT_TRUE(seat->isConnected());

    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(node->getObjectList().count, 2);
    // Unlike an ordinary delete, which removes the attachment point, undo leaves the very same
    // connector on the olet.
    ASSERT_EQ(olet->connectorList().size(), 1u);
    EXPECT_EQ(olet->connectorList()[0], seat);
    EXPECT_FALSE(seat->isConnected());
    EXPECT_FALSE(end(flange, 0)->isConnected());

    ASSERT_NE(window->redo(), 0);
    ASSERT_EQ(node->getObjectList().count, 3);
    // No link is made by the test here: the connections come back with the rolled state, and the
    // olet still has a single connector, not a second copy.
    EXPECT_TRUE(seat->isConnected());
    EXPECT_TRUE(end(flange, 0)->isConnected());
    EXPECT_EQ(olet->connectorList().size(), 1u);
}

}  // namespace
