/*
 * Checks that undo and redo keep the entity objects of a window in step with its recorded history:
 * names, groups, host nodes, list order, connections and place in the world. The tests change
 * entities, close each change with noteHistoryState, then step back and forth with undo and redo
 * and compare. EntitySync supplies a window with one viewpoint node and a noted baseline;
 * WorldViewHistory adds a second, turned viewpoint and the helpers that check where an object is.
 * Undoing a creation drops the entity object and redoing makes another, so a pointer taken earlier
 * is good only while no step passes its creation or deletion.
 */
#include "EntityFixture.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/BranchOrdering.h"
#include "modeller/entities/UnFit.h"
#include "modeller/model/ModelItems.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"

#include "core/NativePath.h"

#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

namespace {

// Installs the entity hook for the length of one test. The hook sits in a static slot that
// outlives the fixture, so TearDown has to empty it or the next test would start with it still
// set.
class EntitySync : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        installEntitySync();
        window = new threeDrawMulti_c(true);
        window->setHistoryLevel(1000);  // every step stays undoable
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        node->setName("VP");
        makeCube();  // the loaded state, which cannot be undone
        // Closes the baseline, so that what a test makes afterwards belongs to a later state and
        // can be undone on its own.
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        // The node was built on the window, so it goes first. The hook is emptied only after both
        // are gone.
        delete node;
        delete window;
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

// Steps through two noted states: the creation of a group, an unfit and an object, then a swap in
// which the unfit enters the group while the object leaves it and is renamed.
TEST_F(EntitySync, UndoAndRedoOfObjectsAndGroups)
{
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    node->getObjectList().addTail(group);
    auto* unfit = new UnFit(node, nullptr, 0, ArPIPE, "pipe9");
    node->getObjectList().addTail(unfit);
    BODY* body = makeCube();
    auto* object = new PlainObject(body, node);
    object->setName("first");
    object->reparent(node, group, nullptr);
    node->getObjectList().addTail(object);
    // Adding and removing cancel out, so the node's list holds just the group and the unfit, and
    // the object is held by the group alone. The count of 2 after the first undo depends on this.
    node->getObjectList().removeElement(object);
    window->noteHistoryState(1);
    ASSERT_EQ(object->getParentEntity(), group);

    // A move notes its own state: the rename and the other move join it.
    unfit->reparent(node, group, nullptr);
    object->setName("second");
    object->reparent(node, nullptr, nullptr);
    window->noteHistoryState(1);
    ASSERT_EQ(object->getParentEntity(), nullptr);

    // One undo has to reverse both moves and the rename together. The group again has one child,
    // "first", and the node's list has two entries, the group and the unfit.
    ASSERT_NE(window->undo(), 0);
    EXPECT_STREQ(object->getName(), "first");
    EXPECT_EQ(object->getParentEntity(), group);
    EXPECT_EQ(unfit->getParentEntity(), nullptr);
    EXPECT_EQ(group->getChildren().count, 1);
    EXPECT_EQ(node->getObjectList().count, 2);

    // The group's count is 1 in either state because the two entities swap places, so only the
    // parent checks tell the states apart.
    ASSERT_NE(window->redo(), 0);
    EXPECT_STREQ(object->getName(), "second");
    EXPECT_EQ(object->getParentEntity(), nullptr);
    EXPECT_EQ(unfit->getParentEntity(), group);
    EXPECT_EQ(group->getChildren().count, 1);

    // Undoing the creation drops the entities without kernel calls; redoing makes them again.
    ASSERT_NE(window->undo(), 0);
    // The first of the two undos returns to the creation state, this one to the baseline, where
    // the list is empty.
    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(node->getObjectList().count, 0);
    ASSERT_NE(window->redo(), 0);
    ASSERT_EQ(node->getObjectList().count, 2);
    // The entities were made anew, so the old group pointer is no longer usable and the group is
    // searched for by kind.
    ThreeDEntity* g = nullptr;
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        if (e->getEntityKind() == EkGROUP)
            g = e;
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->getName(), "G");
    ASSERT_EQ(g->getChildren().count, 1);
    EXPECT_STREQ(g->getChildren().head->element->getName(), "first");
    // The entity object is new but must stand on the very same BODY pointer as before: the history
    // brings the body back, not a copy of it.
    EXPECT_EQ(g->getChildren().head->element->getBody(), body);
    // This redo repeats the swap: the unfit is now the group's one child, and the node's list
    // holds the group and the renamed object, 2 again.
    ASSERT_NE(window->redo(), 0);
    EXPECT_EQ(g->getChildren().count, 1);
    EXPECT_EQ(g->getChildren().head->element->getEntityKind(), EkUNFIT);
    EXPECT_EQ(node->getObjectList().count, 2);
}

}  // namespace

// ---- the world view's own list, and the order of lists ----------------------

namespace {

// A viewpoint turned half a radian about z and shifted, beside the plain one.
class WorldViewHistory : public EntitySync {
public:
    void SetUp() override
    {
        EntitySync::SetUp();
        // The root node belongs to the window, so unlike the turned node it is not deleted in
        // TearDown.
        world = window->getRootNode();
        turned = new RotVkNode(window, world, "ViewNode");
        turned->setName("Turned");
        turned->setFullTransform(Vector(0, 0, 0.5), Vector(2, 1, 0.5));
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        delete turned;
        EntitySync::TearDown();
    }
    // Makes a named cube object at the end of the node's list. With a parent given, reparent then
    // takes it out of that list and into the parent's children, so members made one after another
    // stand in the order of the calls.
    PlainObject* add(RotVkNode* on, const char* name, int type, ThreeDEntity* parent = nullptr)
    {
        auto* o = new PlainObject(makeCube(), on, type);
        o->setName(name);
        on->getObjectList().addTail(o);
        if (parent)
            o->reparent(on, parent, nullptr);
        return o;
    }
    // Where two corners of the object's body stand in the world.
    static std::vector<double> worldPlace(ThreeDEntity* e)
    {
        const SPAtransf T = ThreeDEntity::getTransfToWorld(e, e->getHostNode(), true);
        std::vector<double> out;
        // Two points are needed: the origin alone would show a changed shift but miss a changed
        // rotation. The result is six numbers, three for each point.
        for (const SPAposition& p : {SPAposition(0, 0, 0), SPAposition(1, 2, 3)}) {
            const SPAposition q = p * T;
            out.insert(out.end(), {q.x(), q.y(), q.z()});
        }
        return out;
    }
    static void expectNear(const std::vector<double>& a, const std::vector<double>& b, const char* what)
    {
        // A failed ASSERT leaves this helper at once, so the loop cannot read past the shorter
        // vector. The calling test goes on.
        ASSERT_EQ(a.size(), b.size()) << what;
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1e-9) << what << " coordinate " << i;
    }
    // Where the object is: its host, its holder and whether exactly that holder lists it.
    void expectIn(ThreeDEntity* e, RotVkNode* host, ThreeDEntity* parent, const char* what)
    {
        EXPECT_EQ(e->getHostNode(), host) << what;
        EXPECT_EQ(e->getParentEntity(), parent) << what;
        if (parent)
            EXPECT_NE(parent->getChildren().findNode(e), nullptr) << what;
        else
            EXPECT_NE(host->getObjectList().findNode(e), nullptr) << what;
        // The object must be in no other list. The host's own list is exempt only if there is no
        // parent; a member of a group may not be listed by its host as well.
        for (RotVkNode* n : {world, node, turned})
            if (n != host || parent) {
                EXPECT_EQ(n->getObjectList().findNode(e), nullptr) << what << " also in " << n->getName();
            }
        // The host is recorded twice, as a pointer in the entity object and as an attribute on its
        // ACIS entity. Both have to name the same node, or a model rebuilt from the attributes
        // would differ from the objects.
        const ATTRIB_NODE_PTR* a = findNodePtrAttrib(e->getAcisEntity());
        ASSERT_NE(a, nullptr) << what;
        EXPECT_EQ(a->node, host->getAcisNode()) << what;
    }
    // A catalogue component from x0 to x1 on the x axis (ends of the given types, id 0).
    StandardComponent* component(RotVkNode* on, const char* name, const char* keys, double x0, double x1, int typeA,
                                 int typeB)
    {
        BODY* b = makeCube();
        // The key string and both connectors are put on the body before the component is built on
        // it and parses its keys. The connector directions point outwards, -x at x0 and +x at x1.
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        addConnector(b, SPAposition(x0, 0, 0), SPAvector(-1, 0, 0), typeA, 0);
        addConnector(b, SPAposition(x1, 0, 0), SPAvector(1, 0, 0), typeB, 0);
        auto* c = new StandardComponent(b, on);
        c->setName(name);
        c->attachNodePointer();
        c->parseKeyValues();
        on->getObjectList().addTail(c);
        return c;
    }
    // Every connected end of the object finds the object at its other side.
    static void expectPartnersFound(Global3DEntity* o, const char* what)
    {
        // Ends without a partner are skipped, so an object with no connection passes. Callers that
        // need a certain number of connections must count them separately.
        for (ATTRIB_CONNECT* c : o->connectorList())
            if (ATTRIB_CONNECT* partner = c->getConnectedPartner()) {
                Global3DEntity* owner = o->ownerObjectOf(partner);
                EXPECT_NE(owner, nullptr) << what;
                if (owner) {
                    // The search is also made backwards: the owner of the partner must lead from
                    // this connector to the object the check began with.
                    EXPECT_EQ(owner->ownerObjectOf(c), o) << what;
                }
            }
    }
    static std::vector<std::string> names(const List<ThreeDEntity>& list)
    {
        std::vector<std::string> out;
        // Keeps the order of the list. An unnamed entity gives an empty string, since a
        // std::string must not be built from a null pointer.
        for (ThreeDEntity* e : listElements(list))
            out.emplace_back(e->getName() ? e->getName() : "");
        return out;
    }
    RotVkNode* world = nullptr;
    RotVkNode* turned = nullptr;
};

}  // namespace

TEST_F(WorldViewHistory, MovesThroughTheModellingControlIntoAndOutOfTheWorldView)
{
    // A cone moves from the world view onto a viewpoint.
    PlainObject* cone = add(world, "cone", ArCONE);
    window->noteHistoryState(1);
    ASSERT_TRUE(copyEntityToModCntrl(world, node, cone, nullptr, true, 0));
    expectIn(cone, node, nullptr, "cone moved");
    // No state was noted after the move, yet a single undo must reverse it: copyEntityToModCntrl
    // is expected to note its own state.
    ASSERT_NE(window->undo(), 0);
    expectIn(cone, world, nullptr, "cone after undo");
    ASSERT_NE(window->redo(), 0);
    expectIn(cone, node, nullptr, "cone after redo");

    // A sphere moves from the turned viewpoint onto the world view and keeps its place in the world.
    PlainObject* sphere = add(turned, "sphere", ArSPHERE);
    // Gives the sphere a transform of its own on top of that of the turned node. The move must
    // then combine the two to keep the place, not merely copy one of them.
    sphere->rotateTranslate(Vector(0, 0, 0.25), Vector(1, 0, 0));
    window->noteHistoryState(1);
    const std::vector<double> before = worldPlace(sphere);
    ASSERT_TRUE(copyEntityToModCntrl(turned, world, sphere, nullptr, true, 0));
    expectIn(sphere, world, nullptr, "sphere moved");
    expectNear(worldPlace(sphere), before, "sphere moved");
    ASSERT_NE(window->undo(), 0);
    expectIn(sphere, turned, nullptr, "sphere after undo");
    expectNear(worldPlace(sphere), before, "sphere after undo");
    ASSERT_NE(window->redo(), 0);
    expectIn(sphere, world, nullptr, "sphere after redo");
    expectNear(worldPlace(sphere), before, "sphere after redo");
}

TEST_F(WorldViewHistory, AConnectedPipeReparentedToTheWorldViewUndoesAndRedoes)
{
    auto* pipe = new PipeObject(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, 1), 0.05, turned, "pipe", nullptr, "4");
    turned->getObjectList().addTail(pipe);
    StandardComponent* flange = component(turned, "flange", "oc-100", 1, 1.1, 0, 2);
    // Only the pipe is moved later, so the connection then joins objects on two nodes and each
    // owner has to be found across them.
    inBracket([&] { api_connect_attribs(pipe->getConnector(0, 1), flange->getConnector(0, 0)); });
    window->noteHistoryState(1);
    const std::vector<double> before = worldPlace(pipe);
    pipe->reparent(world, nullptr, nullptr);
    window->noteHistoryState(1);
    expectIn(pipe, world, nullptr, "moved");
    expectNear(worldPlace(pipe), before, "moved");
    expectPartnersFound(pipe, "moved");
    // The second round starts from objects that have already been through an undo and a redo. The
    // steps do not go back past their creation, so the same pipe and flange pointers stay in use
    // and must be updated in place.
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(window->undo(), 0);
        expectIn(pipe, turned, nullptr, "after undo");
        expectNear(worldPlace(pipe), before, "after undo");
        expectPartnersFound(pipe, "after undo");
        ASSERT_NE(window->redo(), 0);
        expectIn(pipe, world, nullptr, "after redo");
        expectNear(worldPlace(pipe), before, "after redo");
        expectPartnersFound(pipe, "after redo");
        expectPartnersFound(flange, "after redo");
    }
}

TEST_F(WorldViewHistory, AGapPipeMadeOnTheWorldViewFindsItsPartnersAfterUndoAndRedo)
{
    // The gap pipe is made on the node of the component the slide meets, then joins the slid one's.
    struct Case {
        bool elbowOnWorld, flangeOnWorld;
    } cases[] = {{true, true}, {true, false}, {false, true}};
    for (const Case& k : cases) {
        const std::string what = std::string("elbow on ") + (k.elbowOnWorld ? "world" : "viewpoint") + ", flange on " +
                                 (k.flangeOnWorld ? "world" : "viewpoint");
        RotVkNode* elbowNode = k.elbowOnWorld ? world : node;
        RotVkNode* flangeNode = k.flangeOnWorld ? world : node;
        StandardComponent* elbow = component(elbowNode, "elbow", "oc-101+dd-0.1", -0.5, 0, 0, 0);
        // The elbow ends at x = 0 where the flange begins, so a slide of 0.01 along x opens a gap
        // that a new pipe has to fill.
        StandardComponent* flange = component(flangeNode, "flange", "oc-100", 0, 0.1, 0, 2);
        inBracket([&] { api_connect_attribs(elbow->getConnector(0, 0), flange->getConnector(0, 0)); });
        window->noteHistoryState(1);
        const Vector axis(1, 0, 0);
        // The cases share one window, and the objects of earlier ones stay in the lists. Counts
        // are therefore compared with a value taken afresh for each case.
        const int before = flangeNode->getObjectList().count;
        const int states = window->getNamedStateCount();
        ASSERT_EQ(flange->slideConnectedObjects(0.01, false, &axis), 1) << what;
        window->noteHistoryState(1);
        // The slide notes states of its own on the way: one undo step each.
        const int steps = window->getNamedStateCount() - states;
        ASSERT_EQ(flangeNode->getObjectList().count, before + 1) << what;
        // The new pipe is taken from the tail, which relies on new objects being appended to the
        // list.
        auto* gap = dynamic_cast<Global3DEntity*>(flangeNode->getObjectList().tail->element);
        ASSERT_NE(gap, nullptr) << what;
        ASSERT_EQ(gap->getType(), ArPIPE) << what;
        // Copied now, because the undo steps drop this object and its name with it. The name is
        // what finds the pipe made by redo.
        const std::string gapName = gap->getName();
        expectPartnersFound(gap, what.c_str());
        for (int i = 0; i < steps; ++i)
            ASSERT_NE(window->undo(), 0) << what;
        EXPECT_EQ(flangeNode->getObjectList().count, before) << what;
        expectPartnersFound(flange, what.c_str());
        for (int i = 0; i < steps; ++i)
            ASSERT_NE(window->redo(), 0) << what;
        ASSERT_EQ(flangeNode->getObjectList().count, before + 1) << what;
        gap = nullptr;
        for (ThreeDEntity* e : listElements(flangeNode->getObjectList()))
            if (e->getName() == gapName)
                gap = dynamic_cast<Global3DEntity*>(e);
        ASSERT_NE(gap, nullptr) << what;
        expectIn(gap, flangeNode, nullptr, what.c_str());
        // Unconnected ends would slip through expectPartnersFound, so the count makes sure that
        // both ends of the gap pipe are connected again.
        int partners = 0;
        for (ATTRIB_CONNECT* c : gap->connectorList())
            if (c->getConnectedPartner())
                ++partners;
        EXPECT_EQ(partners, 2) << what;
        expectPartnersFound(gap, what.c_str());
        expectPartnersFound(flange, what.c_str());
        expectPartnersFound(elbow, what.c_str());
    }
}

TEST_F(WorldViewHistory, CloningAWorldViewObjectLeavesTheViewpointsObjectsWhereTheyAre)
{
    PlainObject* plane = add(world, "plane", ArPLANE);
    PlainObject* pipe = add(turned, "pipe", ArPIPE);
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    node->getObjectList().addTail(group);
    PlainObject* member = add(node, "member", ArCONE, group);
    window->noteHistoryState(1);
    ASSERT_EQ(cloneAlongVector(*plane, Vector(0, 0, 0), Vector(0, 0, 0), 1, 0.0, world, nullptr), 42);
    ASSERT_EQ(world->getObjectList().count, 2);
    // Cloning on the root node must not take over objects hosted on the nodes below it, whether
    // they are listed directly or held in a group.
    EXPECT_EQ(pipe->getHostNode(), turned);
    EXPECT_EQ(group->getHostNode(), node);
    EXPECT_EQ(member->getHostNode(), node);
    EXPECT_EQ(world->getObjectList().tail->element->getHostNode(), world);

    // The next save keeps every object.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = suitePath(folder.path().toStdString()) + "\\cloned.sat";
    ASSERT_TRUE(window->saveModelFile(path));
    SatFileReader reader;
    ASSERT_EQ(reader.read(path.c_str(), true), SatRead);
    threeDrawMulti_c reopened(false);
    reopened.loadModel(reader);
    std::vector<std::string> found;
    // A std::function is used so that the lambda can call itself by name. It writes a node's own
    // objects before going down to its child nodes, and looks one level into groups.
    std::function<void(RotVkNode*)> walk = [&](RotVkNode* n) {
        for (ThreeDEntity* e : listElements(n->getObjectList())) {
            found.push_back(std::string(n->getName()) + ":" + e->getName());
            for (ThreeDEntity* m : listElements(e->getChildren()))
                found.push_back(std::string(n->getName()) + ":" + e->getName() + "/" + m->getName());
        }
        for (int i = 0; i < n->getChildCount(); ++i)
            walk(n->getChildNode(i));
    };
    walk(reopened.getRootNode());
    // The root node has an empty name, hence the leading colon. The comparison is exact, so a
    // lost, doubled or misplaced object fails it, as does a changed order.
    EXPECT_EQ(found, (std::vector<std::string>{":plane", ":plane1", "VP:G", "VP:G/member", "Turned:pipe"}));
}

TEST_F(WorldViewHistory, UndoPutsObjectsBackAtTheirPlaceInTheirListOrGroup)
{
    using Names = std::vector<std::string>;
    auto* branch = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "branch", GbGROUP);
    PlainObject* first = add(node, "first", ArCONE);
    // The branch joins the list only here, after "first", which gives the order first, branch,
    // second. Making it earlier does not list it.
    node->getObjectList().addTail(branch);
    add(node, "second", ArSPHERE);
    PlainObject* a = add(node, "a", ArCONE, branch);
    add(node, "b", ArCONE, branch);
    add(node, "c", ArCONE, branch);
    window->noteHistoryState(1);
    const Names nodeOrder{"first", "branch", "second"};
    const Names branchOrder{"a", "b", "c"};
    ASSERT_EQ(names(node->getObjectList()), nodeOrder);
    ASSERT_EQ(names(branch->getChildren()), branchOrder);
    // Compares names, not pointers, because undoing a delete makes a new object.
    auto expectOrders = [&](const char* what) {
        EXPECT_EQ(names(node->getObjectList()), nodeOrder) << what;
        EXPECT_EQ(names(branch->getChildren()), branchOrder) << what;
    };

    // Deleted, then brought back by undo.
    node->getObjectList().removeElement(first);
    delete first;
    window->noteHistoryState(1);
    ASSERT_NE(window->undo(), 0);
    expectOrders("after undoing the delete of the first object");
    branch->getChildren().removeElement(a);
    delete a;
    window->noteHistoryState(1);
    ASSERT_NE(window->undo(), 0);
    expectOrders("after undoing the delete of the first member");

    // Moved out to the world view and into another group, then back by undo.
    for (const char* name : {"first", "a", "b"}) {
        // Searched for by name in both lists, because the objects first made as "first" and "a"
        // were deleted above. The names cover the head of the node's list, the head of the group
        // and a middle member.
        ThreeDEntity* moving = nullptr;
        for (const List<ThreeDEntity>* list : {&node->getObjectList(), &branch->getChildren()})
            for (ThreeDEntity* e : listElements(*list))
                if (e->getName() == std::string(name))
                    moving = e;
        ASSERT_NE(moving, nullptr) << name;
        moving->reparent(world, nullptr, nullptr);
        window->noteHistoryState(1);
        ASSERT_NE(window->undo(), 0);
        expectOrders(name);
        ASSERT_NE(window->redo(), 0);
        // Undone a second time after the redo, since the redo rewrites the lists and the old place
        // must still be known.
        ASSERT_NE(window->undo(), 0);
        expectOrders(name);
    }
}

TEST_F(WorldViewHistory, AnObjectGivenANewBodyKeepsItsPlaceInItsListThroughUndo)
{
    add(node, "a", ArCONE);
    PlainObject* b = add(node, "b", ArCONE);
    add(node, "c", ArCONE);
    window->noteHistoryState(1);
    // A new body changes no list: the order noted with it must name the new body.
    b->replaceBody(makeCube(), false);
    window->noteHistoryState(1);
    const std::vector<std::string> order = names(node->getObjectList());
    ASSERT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    b->setName("b2");
    // Removing and adding again changes nothing but the order: a, b, c becomes a, c, b2. The state
    // noted next therefore tests the recorded order by itself.
    node->getObjectList().removeElement(b);
    node->getObjectList().addTail(b);
    window->noteHistoryState(1);
    ASSERT_EQ(names(node->getObjectList()), (std::vector<std::string>{"a", "c", "b2"}));
    // One step must restore both the old name and the middle place, although b has had another
    // body since it was first listed.
    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(names(node->getObjectList()), order);
    ASSERT_NE(window->redo(), 0);
    EXPECT_EQ(names(node->getObjectList()), (std::vector<std::string>{"a", "c", "b2"}));
}
