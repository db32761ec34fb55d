/*
 * Checks how pipes and catalogue components move between nodes and groups, report their sizes and
 * are joined end to end. The fixture supplies a window with one view node and builds objects from
 * cube bodies that carry connector attributes, entering them in the node's object list or in a
 * parent's member list. The tests then compare connector positions and directions, list order and
 * partner links around a call. Messages are read back through a text field registered with the
 * main window. The last test swaps callbacks into the standards tables dialog and must clear them
 * again, because that dialog outlives the test.
 */
#include "PipeRunFixture.h"

#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/shell/MainWindowWidgets.h"

#include <QApplication>
#include <QTextEdit>

#include <cmath>
#include <numbers>

namespace {

// Owns the window and the node. Objects made through place are not deleted by the tests
// themselves; TearDown deletes just the node and the window.
class Connecting : public EntityTest {
public:
    void SetUp() override
    {
        // Comes first because Qt requires an application object before a widget such as the
        // QTextEdit of StatusField is created.
        application();
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        makeCube();  // the loaded state, which cannot be undone
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        // The node was built on the window and its root node, so it goes before the window.
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    // Enters the object in one list: the parent's members if a parent is given, otherwise the list
    // of the node. With a parent, the argument on has no effect.
    template <class T>
    T* place(T* o, const char* name, ThreeDEntity* parent = nullptr, RotVkNode* on = nullptr)
    {
        RotVkNode* n = on ? on : node;
        o->setName(name);
        if (parent) {
            o->setParentEntity(parent);
            parent->getChildren().addTail(o);
        } else {
            n->getObjectList().addTail(o);
        }
        return o;
    }
    // A catalogue component along x from 0 to 1: end a at the origin facing -x, end b at x = 1 facing +x.
    StandardComponent* component(const char* name, const char* keys, int typeA, int idA, int typeB, int idB)
    {
        BODY* b = makeCube();
        // The key string must be on the body before parseKeyValues runs, as the expected sizes and
        // end types come from it: "d1-6+d2-4" gives 6 for index 0 and 4 for index 1.
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), typeA, idA);
        addConnector(b, SPAposition(1, 0, 0), SPAvector(1, 0, 0), typeB, idB);
        auto* c = new StandardComponent(b, node);
        c->parseKeyValues();
        return place(c, name);
    }
    PipeObject* pipe(const char* name, const Vector& a, const Vector& b, const char* size = "")
    {
        // The third point lies one unit above a in z. That is off the axis for the pipes used
        // here, which all run at constant z.
        auto* p = new PipeObject(a, b, a + v(0, 0, 1), 0.05, node, name, nullptr, size);
        p->parseKeyValues();
        return place(p, name);
    }
    static void join(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b)
    {
        inBracket([&] { api_connect_attribs(a, b); });
    }
    // For comparing objects on the same node; a test that changes the node compares through world
    // instead.
    static Vector at(Global3DEntity* o, ATTRIB_CONNECT* c)
    {
        Vector p;
        return o->getConnectorPosition(p, c);
    }
    static Vector facing(Global3DEntity* o, ATTRIB_CONNECT* c)
    {
        Vector d;
        return o->getConnectorDirection(d, c);
    }
    static Vector world(Global3DEntity* o, ATTRIB_CONNECT* c)
    {
        Vector p;
        return o->getConnectorPositionWorld(p, c);
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The status field of the main window, read back as plain text.
class StatusField {
public:
    // Use one instance at a time: a second would replace this registration, and its destructor
    // would clear it.
    StatusField() { registerMainWindow(nullptr, nullptr, nullptr, &field_); }
    // The registered pointer leads to a member, so it has to be withdrawn before field_ is
    // destroyed.
    ~StatusField() { registerMainWindow(nullptr, nullptr, nullptr, nullptr); }
    std::string text() const { return field_.toPlainText().toStdString(); }
    // Searches for a substring anywhere in the field, so earlier messages do no harm, and "Pipe
    // size: 4" is also found in "Pipe size: 4.5".
    bool shows(const std::string& line) const { return text().find(line) != std::string::npos; }

private:
    QTextEdit field_;
};

TEST_F(Connecting, ReparentKeepsTheWorldPlaceAndNotesOneState)
{
    auto* other = new RotVkNode(window, window->getRootNode(), "ViewNode");
    // The target node is turned by 90 degrees and shifted by 5, so the world position can stay
    // only if the object's own matrix changes.
    other->setTransform(v(0, 0, std::numbers::pi / 2), v(5, 0, 0));
    PipeObject* p = pipe("p", v(0, 0, 0), v(2, 0, 0));
    BODY* childBody = makeCube();
    addConnector(childBody, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    auto* child = place(new PlainObject(childBody, node), "child", p);
    const Vector before = world(p, p->getConnector(0, 1));
    const Vector childBefore = world(child, child->getConnector(0, 0));
    // Closes the setup into its own state, so that the count taken next grows by the one state
    // that reparent notes.
    window->noteHistoryState(1);
    const int states = window->getNamedStateCount();

    p->reparent(other, nullptr, nullptr);
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    EXPECT_EQ(p->getHostNode(), other);
    // The body's node pointer attribute has to follow as well, not just the host node and the two
    // object lists.
    EXPECT_EQ(findNodePtrAttrib(p->getBody())->node, other->getAcisNode());
    EXPECT_EQ(node->getObjectList().count, 0);
    EXPECT_EQ(other->getObjectList().tail->element, p);
    expectNear(world(p, p->getConnector(0, 1)), before);
    // Members follow their object to the node.
    EXPECT_EQ(child->getHostNode(), other);
    expectNear(world(child, child->getConnector(0, 0)), childBefore);
    double kernel[16];
    // The kernel's matrix and the one held by the object must agree exactly in all 16 values.
    p->getMatrix(kernel);
    EXPECT_TRUE(std::equal(kernel, kernel + 16, p->matrixData()));
    // This node belongs to the test and hangs under the window's root, so it is deleted before
    // TearDown removes the window.
    delete other;
}

TEST_F(Connecting, ReparentIntoAGroupGoesAfterTheGivenMemberOrByConnection)
{
    auto* g = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "run", GbGROUP);
    node->getObjectList().addTail(g);
    PipeObject* a = pipe("a", v(0, 0, 0), v(1, 0, 0));
    PipeObject* b = pipe("b", v(1, 0, 0), v(2, 0, 0));
    PipeObject* c = pipe("c", v(2, 0, 0), v(3, 0, 0));
    a->reparent(node, g, nullptr);
    c->reparent(node, g, nullptr);
    // The third argument names the member to follow: b arrives last but lands behind a, giving a,
    // b, c instead of a, c, b.
    b->reparent(node, g, a);
    std::vector<ThreeDEntity*> order = listElements(g->getChildren());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], a);
    EXPECT_EQ(order[1], b);
    EXPECT_EQ(order[2], c);
    // The parent is recorded in the kernel too, as the group's entity in the body's node pointer
    // attribute.
    EXPECT_EQ(findNodePtrAttrib(b->getBody())->getParentEntity(), g->getAcisEntity());

    // Without a member to follow, the connections place it: next to its partner at the head.
    PipeObject* d = pipe("d", v(-1, 0, 0), v(0, 0, 0));
    // The end of d meets the start of a, so d belongs before a, and the members become d, a, b, c.
    join(d->getConnector(0, 1), a->getConnector(0, 0));
    d->reparent(node, g, nullptr);
    EXPECT_EQ(g->getChildren().head->element, d);

    // Back to the node without a parent: at the end of its object list, parent link cleared.
    b->reparent(node, nullptr, nullptr);
    EXPECT_EQ(node->getObjectList().tail->element, b);
    EXPECT_EQ(findNodePtrAttrib(b->getBody())->getParentEntity(), nullptr);
    // After b has left, d, a and c remain.
    EXPECT_EQ(g->getChildren().count, 3);
}

TEST_F(Connecting, ReparentWithoutNodePointerOnlyMovesTheListEntry)
{
    auto* other = new RotVkNode(window, window->getRootNode(), "ViewNode");
    other->setTransform(v(0, 0, 0), v(5, 0, 0));
    // Without a body there is no node pointer attribute to update, which leaves the lists and the
    // host node.
    auto* bare = new PlainObject(nullptr, node);
    node->getObjectList().addTail(bare);
    bare->reparent(other, nullptr, nullptr);
    EXPECT_EQ(node->getObjectList().count, 0);
    EXPECT_EQ(other->getObjectList().tail->element, bare);
    // The host node follows the list that holds the object.
    EXPECT_EQ(bare->getHostNode(), other);
    delete other;
}

TEST_F(Connecting, MatingSizesAndTheirStatusTexts)
{
    StatusField status;
    PipeObject* p = pipe("p", v(0, 0, 0), v(1, 0, 0), "4.5");
    StandardComponent* tee = component("tee", "oc-104+d1-6+d2-4+d3-2", 0, 0, 0, 1);
    // With no other object given, both halves of the pair are the pipe's own size.
    EXPECT_EQ(p->getMatingSizes(nullptr, nullptr), std::make_pair(4.5, 4.5));
    EXPECT_TRUE(status.shows("Pipe size: 4")) << status.text();
    // The first value is the tee's own size at the given connector, 4 from d2, and the second is
    // the size of the pipe to be mated.
    EXPECT_EQ(tee->getMatingSizes(p, tee->getConnector(0, 1)), std::make_pair(4.0, 4.5));
    EXPECT_TRUE(status.shows("Component size: 4")) << status.text();
    EXPECT_EQ(tee->getConnectionNominalSize(0), 6.0f);
    // A single sz value answers for either end, so index 1 gives 3 here.
    StandardComponent* valve = component("valve", "oc-102+sz-3", 2, 0, 2, 1);
    EXPECT_EQ(valve->getConnectionNominalSize(1), 3.0f);
}

// The size that fits a connector: by index, or (-1) by the first run end
// still free.
TEST_F(Connecting, ConnectionNominalSizeFollowsTheFreeRunEnd)
{
    StandardComponent* reducer = component("reducer", "oc-103+d1-6+d2-4", 0, 0, 0, 1);
    StandardComponent* tee = component("tee", "oc-104+d1-6+d2-4+d3-2", 0, 0, 0, 1);
    StandardComponent* bare = component("bare", "sz-3", 0, 0, 0, 1);
    EXPECT_EQ(reducer->getConnectionNominalSize(0), 6.0f);
    EXPECT_EQ(reducer->getConnectionNominalSize(1), 4.0f);
    EXPECT_EQ(reducer->getConnectionNominalSize(-1), 6.0f);  // (0,0) is free
    EXPECT_EQ(tee->getConnectionNominalSize(2), 2.0f);
    // The tee has sizes for indexes 0 to 2; an index beyond them gives 0 rather than an error.
    EXPECT_EQ(tee->getConnectionNominalSize(3), 0.0f);
    EXPECT_EQ(tee->getConnectionNominalSize(-1), 6.0f);
    EXPECT_EQ(bare->getConnectionNominalSize(0), 0.0f);  // no "oc"
    // With (0,0) joined the next free end decides; with both joined the
    // reducer's small end and the tee's branch answer.
    PipeObject* p = pipe("p", v(-1, 0, 0), v(0, 0, 0), "6");
    // This pipe ends at y = 1, away from the tee's end at the origin. The link alone makes an end
    // count as taken, not its position.
    PipeObject* q = pipe("q", v(-1, 1, 0), v(0, 1, 0), "6");
    inBracket([&] { api_connect_attribs(reducer->getConnector(0, 0), p->getConnector(0, 1)); });
    inBracket([&] { api_connect_attribs(tee->getConnector(0, 0), q->getConnector(0, 1)); });
    EXPECT_EQ(reducer->getConnectionNominalSize(-1), 4.0f);
    EXPECT_EQ(tee->getConnectionNominalSize(-1), 4.0f);
    PipeObject* r = pipe("r", v(0, 0, 0), v(1, 0, 0), "4");
    PipeObject* t = pipe("t", v(0, 1, 0), v(1, 1, 0), "4");
    inBracket([&] { api_connect_attribs(reducer->getConnector(0, 1), r->getConnector(0, 0)); });
    inBracket([&] { api_connect_attribs(tee->getConnector(0, 1), t->getConnector(0, 0)); });
    EXPECT_EQ(reducer->getConnectionNominalSize(-1), 4.0f);
    EXPECT_EQ(tee->getConnectionNominalSize(-1), 2.0f);
}

TEST_F(Connecting, EndTypesMustAgree)
{
    StatusField status;
    StandardComponent* plainA = component("a", "oc-100", 0, 0, 2, 0);
    StandardComponent* plainB = component("b", "oc-100", 0, 0, 2, 0);
    EXPECT_TRUE(plainA->checkConnectorSubtypes(plainB, plainB->getConnector(0, 0), plainA->getConnector(0, 0)));
    // The ct list is read in triples of type, id and subtype: here the ends (2,0) and (2,1) both
    // get subtype 2. The next component lists a subtype for its end (0,0) alone, so its end (2,0)
    // does not agree.
    StandardComponent* typed = component("typed", "oc-102+ct-2,0,2,2,1,2", 2, 0, 2, 1);
    StandardComponent* other = component("other", "oc-100+ct-0,0,1", 0, 0, 2, 0);
    EXPECT_FALSE(typed->checkConnectorSubtypes(other, other->getConnector(2, 0), typed->getConnector(2, 0)));
    EXPECT_TRUE(status.shows("Incompatible connector subtypes"));
    StandardComponent* match = component("match", "oc-100+ct-2,0,2", 0, 0, 2, 0);
    EXPECT_TRUE(typed->checkConnectorSubtypes(match, match->getConnector(2, 0), typed->getConnector(2, 1)));
}

TEST_F(Connecting, AttachComponentPicksItsConnectorBySize)
{
    struct Case {
        const char* pipeSize;
        // Size 6 equals d1 and selects connector (0,0). Size 4.0005 selects (0,2) through d2 = 4,
        // so sizes are compared with a tolerance that admits a difference of 0.0005.
        int expectedSubtype;
    } cases[] = {{"6", 0}, {"4.0005", 2}};
    for (const Case& k : cases) {
        PipeObject* p = pipe("p", v(0, 0, 0), v(1, 0, 0), k.pipeSize);
        BODY* b = makeCube();
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, "oc-103+d1-6+d2-4", nullptr); });
        addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        inBracket([&] { ACIS_NEW ATTRIB_CONNECT(b, SPAposition(0, 0, 1), SPAvector(0, 0, 1), SPAvector(1, 0, 0), 0, 2); });
        auto* r = place(new StandardComponent(b, node), "r");
        r->parseKeyValues();
        ATTRIB_CONNECT* K = p->getConnector(0, 1);
        // A null result means success; a refusal returns its message text. With no connector
        // given, the call chooses one itself.
        EXPECT_EQ(p->attachComponent(r, K, true, nullptr), nullptr) << k.pipeSize;
        ATTRIB_CONNECT* P = K->getConnectedPartner();
        ASSERT_NE(P, nullptr);
        // Neither connector has the id -1, so values left untouched would fail the check below.
        int t = -1, s = -1;
        P->getTypeAndId(t, s);
        EXPECT_EQ(s, k.expectedSubtype) << k.pipeSize;
        // The mated end sits on K, facing it.
        expectNear(at(r, P), at(p, K));
        expectNear(facing(r, P), -facing(p, K));
    }
}

TEST_F(Connecting, AttachComponentRefusesBeforeChangingAnything)
{
    PipeObject* p = pipe("p", v(0, 0, 0), v(1, 0, 0), "6");
    StandardComponent* valve = component("valve", "oc-102", 2, 1, 3, 1);
    EXPECT_STREQ(p->attachComponent(valve, p->getConnector(0, 1), false, nullptr), "No free connector on this object");
    EXPECT_FALSE(p->getConnector(0, 1)->isConnected());
    StandardComponent* flange = component("flange", "oc-100+ct-0,0,1,2,0,2", 0, 0, 2, 0);
    // Both ends of this valve have subtype 3, while the flange's end (2,0) has subtype 2, so the
    // pair must be refused.
    StandardComponent* typedValve = component("tv", "oc-102+ct-2,0,3,2,1,3", 2, 0, 2, 1);
    double before[16];
    // The matrix is copied beforehand to show that a refused component has not been moved, not
    // even by a rounding error.
    std::copy(typedValve->matrixData(), typedValve->matrixData() + 16, before);
    EXPECT_STREQ(flange->attachComponent(typedValve, flange->getConnector(2, 0), false, typedValve->getConnector(2, 0)),
                 "Incompatible connector subtypes");
    EXPECT_FALSE(typedValve->getConnector(2, 0)->isConnected());
    EXPECT_TRUE(std::equal(before, before + 16, typedValve->matrixData()));
}

TEST_F(Connecting, AttachWithGapLeavesTheGasketBetweenTheEnds)
{
    struct Case {
        const char* ct;
        double gap;
    } cases[] = {{"2,0,0", 0.003}, {"0,0,1,2,0,1", 0.0}};
    for (const Case& k : cases) {
        const std::string keys = std::string("oc-100+ct-") + k.ct;
        StandardComponent* flange = component("flange", keys.c_str(), 0, 0, 2, 0);
        StandardComponent* valve = component("valve", "oc-102", 2, 0, 2, 1);
        ATTRIB_CONNECT* K = flange->getConnector(2, 0);
        ATTRIB_CONNECT* P = valve->getConnector(2, 1);
        EXPECT_EQ(flange->attachComponentWithGap(valve, K, P), nullptr);
        EXPECT_EQ(K->getConnectedPartner(), P);
        expectNear(at(valve, P), at(flange, K) + k.gap * facing(flange, K), 1e-9);
        expectNear(facing(valve, P), -facing(flange, K));
    }
    // The catalogue's one gasket thickness wins over the default.
    catalogueDimensionValues() = [](const std::string& standard, int code, const std::string& dimension,
                                    const std::string& size) -> std::vector<std::string> {
        // Answers one exact request and returns an empty list for others, so 0.0045 can appear
        // only if standard, code, dimension and size are all asked for as written here.
        if (standard == "ANSI" && code == 113 && dimension == "bk" && size == "4")
            return {"0.0045"};
        return {};
    };
    StandardComponent* flange = component("flange", "oc-100+ct-2,0,0", 0, 0, 2, 0);
    StandardComponent* valve = component("valve", "oc-102+st-ANSI", 2, 0, 2, 1);
    ATTRIB_CONNECT* K = flange->getConnector(2, 0);
    // Neither component has a size key, so this radius is the size information given, and the
    // lookup has to turn it into "4" for the catalogue to answer.
    inBracket([&] { K->setRadius(2.2); });
    flange->attachComponentWithGap(valve, K, valve->getConnector(2, 0));
    expectNear(at(valve, valve->getConnector(2, 0)), at(flange, K) + 0.0045 * facing(flange, K), 1e-9);
    // The lookup is shared beyond this test, so it is emptied again.
    catalogueDimensionValues() = nullptr;
    // A missing component gives an empty text, which is still distinct from the null that reports
    // success.
    EXPECT_STREQ(flange->attachComponentWithGap(nullptr, K, nullptr), "");
    EXPECT_STREQ(flange->attachComponentWithGap(valve, nullptr, nullptr), "No free connector on this object");
}

TEST_F(Connecting, MateAndConnectStretchesAPipe)
{
    StandardComponent* valve = component("valve", "oc-102", 2, 0, 2, 1);
    // The pipe starts 0.5 away from the valve's end at x = 1. Mating pulls the near end there and
    // leaves the far end at x = 3, so the length grows from 1.5 to 2.
    PipeObject* p = pipe("p", v(1.5, 0, 0), v(3, 0, 0));
    ATTRIB_CONNECT* K = valve->getConnector(2, 1);
    ATTRIB_CONNECT* Q = p->getConnector(0, 0);
    EXPECT_TRUE(valve->mateAndConnect(p, 0, K, Q));
    EXPECT_EQ(K->getConnectedPartner(), Q);
    expectNear(at(p, Q), v(1, 0, 0));
    expectNear(at(p, p->getConnector(0, 1)), v(3, 0, 0));
    EXPECT_NEAR(p->updateLength(), 2.0, 1e-6);
    // This object has no connectors and none is passed, so there is nothing to mate with.
    auto* plain = place(new PlainObject(makeCube(), node, ArPLANE), "plain");
    EXPECT_FALSE(valve->mateAndConnect(plain, 0, valve->getConnector(2, 0), nullptr));
}

TEST_F(Connecting, AlignConnectorRefusesAnAxisAlmostInThePlane)
{
    struct Case {
        double degrees;
        bool moves;
    } cases[] = {{89.5, false}, {88.0, true}};
    for (const Case& k : cases) {
        const double a = k.degrees * std::numbers::pi / 180.0;
        // The plane's normal is +x; the pipe's axis makes the given angle with it.
        PipeObject* p = pipe("p", v(0, 0, 0), v(std::cos(a), std::sin(a), 0));
        StandardComponent* target = component("t", "oc-100", 0, 0, 2, 0);
        EXPECT_EQ(p->alignConnectorTo(target, target->getConnector(2, 0), p->getConnector(0, 1)), k.moves);
        if (k.moves) {
            EXPECT_NEAR(at(p, p->getConnector(0, 1)).x, 1.0, 1e-9);
        }
    }
}

// A dialog of the catalogue tables answered here: made or not, choosing or cancelling.
struct FakeTables {
    // These settings are static because the callbacks capture nothing. They keep their values
    // between tests, so a test that changes one has to set it back.
    static inline bool makes = true;
    static inline bool chooses = true;
    static inline std::vector<int> shownCategories;
    static inline std::string shownSizeFilter;
    static void install()
    {
        StandardsTablesDialog& d = standardsTablesDialog();
        // Zero means the dialog was made; show likewise returns 0 for a choice and 1 for a cancel.
        d.create = [] { return makes ? 0 : -5; };
        d.show = [](const std::vector<int>& categories, int, int, const std::string&, const std::string& size) {
            shownCategories = categories;
            shownSizeFilter = size;
            return chooses ? 0 : 1;
        };
        d.getStandardParameters = [](std::string& out, const std::string& request) {
            out = "params of " + request;
            return 0;
        };
        d.list = [](const std::vector<int>& categories, const std::string& size, const std::string&) {
            return std::vector<std::string>{std::to_string(categories.at(0)) + " " + size};
        };
    }
    // Assigning a fresh dialog drops the callbacks, which restores the state that the first part
    // of the picking test starts from.
    static void remove() { standardsTablesDialog() = StandardsTablesDialog{}; }
};

TEST_F(Connecting, PickingFromTheStandardsTables)
{
    StatusField status;
    std::string out = "stale";
    // Without a dialog nothing can be picked.
    EXPECT_EQ(selectComponentFromStandardsTable(out, 102, "4", "", "valve"), "");
    EXPECT_TRUE(status.shows("Double-Click the desired Component from the list"));
    EXPECT_TRUE(status.shows("Unable to Create Standard Table: Operation Cancelled."));
    // Filled beforehand to show that old rows do not come back as a result when there is no
    // dialog.
    std::vector<std::string> rows{"stale"};
    EXPECT_TRUE(selectComponentsFromStandardsTable(rows, 102, "", "4").empty());

    FakeTables::install();
    EXPECT_EQ(selectComponentFromStandardsTable(out, 102, "4", "", "valve"), "params of valve");
    EXPECT_EQ(out, "params of valve");
    EXPECT_EQ(FakeTables::shownCategories, std::vector<int>{102});
    EXPECT_EQ(FakeTables::shownSizeFilter, "4");
    // The size is the last argument here, whereas selectComponentFromStandardsTable takes it as
    // the third.
    EXPECT_EQ(selectComponentsFromStandardsTable(rows, 104, "", "6"), std::vector<std::string>{"104 6"});
    FakeTables::chooses = false;
    EXPECT_EQ(selectComponentFromStandardsTable(out, 102, "4", "", "valve"), "");
    EXPECT_TRUE(status.shows("No Object Selected: Operation Cancelled."));
    FakeTables::chooses = true;
    FakeTables::remove();
}

}  // namespace
