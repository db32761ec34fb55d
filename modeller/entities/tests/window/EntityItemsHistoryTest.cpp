/*
 * Tests how modelled objects keep in step with the browser tree, the window and the kernel's undo
 * history. The first fixture connects a list view to a model window, so that objects under its
 * node can get tree items, be highlighted and picked, or turn into scan targets. The second does
 * without the list: it rolls the history and then hands an object a copy of its link from before
 * the roll, from which the object catches up with the kernel. Both delete the node before the
 * window and leave the kernel running until the base TearDown. Tests that swap the global pick and
 * move functions have to put them back.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/ObjectFactory.h"
#include "modeller/entities/UnFit.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/ListEntityHooks.h"
#include "scan/targets/TargetPos.h"

#include "kernel/History.h"

#include <QApplication>

#include <memory>

namespace {

class EntityItems : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        // Qt needs its application object before the first widget, and the list view made next is
        // one.
        application();
        list = std::make_unique<GenericListView>(nullptr, nullptr, worldViewRole, nullptr, "ModellingControl");
        window = new threeDrawMulti_c(true);
        // The window gets a plain pointer; the fixture stays the owner of the list.
        window->setModellingControl(list.get());
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        node->setName("VP");
    }
    void TearDown() override
    {
        // The order matters: the node refers to the window and the window to the list, so they go
        // in that sequence, with the control detached before the window is deleted. The kernel is
        // stopped last, in the base class, after the objects that hold bodies.
        delete node;
        window->setModellingControl(nullptr);
        delete window;
        list.reset();
        EntityTest::TearDown();
    }
    std::unique_ptr<GenericListView> list;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

TEST_F(EntityItems, ItemsFollowTheTree)
{
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Line", GbGROUP);
    node->getObjectList().addTail(group);
    auto* first = new PlainObject(makeCube(), node);
    first->setName("pipe0");
    // Membership has two sides, the parent pointer and the group's child list. The test sets both
    // by hand, and the members are not put in the node's own list.
    first->setParentEntity(group);
    group->getChildren().addTail(first);
    auto* second = new PlainObject(makeCube(), node);
    second->setName("pipe1");
    second->setParentEntity(group);
    group->getChildren().addTail(second);

    EXPECT_EQ(second->createTreeItem(node), 0);  // its parent has no item yet
    EXPECT_NE(runLogText().find("ThreeDEntity::idItemCommon ==> treeObjectParent is NULL !!"), std::string::npos);
    ASSERT_EQ(group->createTreeItem(node), 1);
    // The second member gets its item before the first, so that the order checked below cannot
    // come from the order of creation.
    ASSERT_EQ(second->createTreeItem(node), 1);
    ASSERT_EQ(first->createTreeItem(node), 1);
    EntityListViewItem* groupItem = group->getTreeItem();
    ASSERT_NE(groupItem, nullptr);
    EXPECT_EQ(groupItem->kind, ArCOMPOSITE_GROUP);
    ASSERT_EQ(groupItem->childCount(), 2);
    // The first member goes before the second, whatever the order of creation.
    EXPECT_EQ(groupItem->child(0), first->getTreeItem());
    EXPECT_EQ(groupItem->child(1), second->getTreeItem());
    EXPECT_EQ(first->getTreeItem()->text(0), "pipe0");
    // No refresh is called: the rename itself must reach the item's text, as the deselect below
    // must reach its check box.
    first->setName("pipe9");
    EXPECT_EQ(first->getTreeItem()->text(0), "pipe9");
    second->deselect();
    EXPECT_EQ(second->getTreeItem()->checkState(0), Qt::Unchecked);
    EXPECT_EQ(group->createTreeItem(node), 0);  // it has one already

    // Qt deletes child items together with their parent, so the members' pointers have to be
    // cleared too or they would point at freed items.
    group->deleteTreeItem();
    EXPECT_EQ(group->getTreeItem(), nullptr);
    EXPECT_EQ(first->getTreeItem(), nullptr);
    EXPECT_EQ(second->getTreeItem(), nullptr);
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

TEST_F(EntityItems, ProblemObjectsAreDisabledWhenTheirItemIsMade)
{
    auto* o = new PlainObject(makeCube(), node);
    node->getObjectList().addTail(o);
    o->setProblem(true);
    // The flag was set before there was an item. Creation still succeeds with 1, so a problem
    // switches the object off without keeping it out of the tree.
    ASSERT_EQ(o->createTreeItem(node), 1);
    EXPECT_FALSE(o->isEnabled());
    EXPECT_FALSE(o->isSelected());
}

TEST_F(EntityItems, HiLiteAndCurrentEntityReachTheWindow)
{
    auto* o = new PlainObject(makeCube(), node);
    node->getObjectList().addTail(o);
    o->hiLiteIn3Draw(true);
    EXPECT_TRUE(o->isHighlighted());
    // The argument works in reverse of what the call suggests: false makes the object the current
    // one and true clears it.
    o->setCurrentEntity(false);
    EXPECT_EQ(window->getCurrentEntity(), o);
    o->setCurrentEntity(true);
    EXPECT_EQ(window->getCurrentEntity(), nullptr);
    // Without a node there is no way to a window; the call must log this and return.
    PlainObject homeless(makeCube(), nullptr);
    homeless.hiLiteIn3Draw(true);
    EXPECT_NE(runLogText().find("ThreeDEntity::hiLiteIn3Draw ==> ERROR !! no threeDrawClass_c !!"),
              std::string::npos);
    o->centreInView();
    // The eye ends two units out on the negative y side and looks along positive y, so the line of
    // sight runs through y = 0, where the object's centre lies.
    EXPECT_NEAR(window->getEyePosition().y, -2.0, 1e-12);
    EXPECT_NEAR(window->getViewDirection().y, 1.0, 1e-12);
}

std::vector<ThreeDEntity*>& pickQueue()
{
    // Static, so that the replacement functions below can reach it without capturing anything; the
    // list of moved entities is kept the same way.
    static std::vector<ThreeDEntity*> queue;
    return queue;
}

std::vector<ThreeDEntity*>& movedEntities()
{
    static std::vector<ThreeDEntity*> moved;
    return moved;
}

TEST_F(EntityItems, AddingPickedObjectsToAPipeFlow)
{
    auto* flow = new GenericGroupObjectL(node, nullptr, 0, ArPIPE_FLOW, "Flow", GbGROUP);
    node->getObjectList().addTail(flow);
    auto* pipe = new PlainObject(makeCube(), node, ArPIPE);
    auto* cone = new PlainObject(makeCube(), node, ArCONE);
    node->getObjectList().addTail(pipe);
    node->getObjectList().addTail(cone);
    for (ThreeDEntity* e : std::initializer_list<ThreeDEntity*>{flow, pipe, cone})
        ASSERT_EQ(e->createTreeItem(node), 1);
    // Both objects are offered, the pipe first. Assigning replaces whatever an earlier test left
    // in the static queue.
    pickQueue() = {pipe, cone};
    movedEntities().clear();
    PickObjectFunction savedPick = pickObjectFunction();
    // Hands out the queued objects in turn and then null, so that a caller that picks until
    // nothing comes back will end.
    pickObjectFunction() = [](threeDrawClass_c*, int) -> ThreeDEntity* {
        if (pickQueue().empty())
            return nullptr;
        ThreeDEntity* e = pickQueue().front();
        pickQueue().erase(pickQueue().begin());
        return e;
    };
    ListEntityHooks& hooks = listEntityHooks();
    auto savedMove = hooks.copyEntityToModCntrl;
    // Only records the entity and returns the move flag as its result; nothing is moved in the
    // tree.
    hooks.copyEntityToModCntrl = [](void*, void*, void* entity, void*, bool move, int) {
        movedEntities().push_back(static_cast<ThreeDEntity*>(entity));
        return move;
    };
    flow->addToFrom3D();
    // The cone was queued as well but never arrives at the move hook: the flow takes the pipe
    // alone.
    EXPECT_EQ(movedEntities(), (std::vector<ThreeDEntity*>{pipe}));
    EXPECT_TRUE(window->isActiveGroup(flow));
    EXPECT_TRUE(pipe->isHighlighted());
    // Both hooks are global and would stay in force for later tests. The checks since the swap are
    // EXPECT ones, which carry on after a failure, so these lines are still reached.
    pickObjectFunction() = savedPick;
    hooks.copyEntityToModCntrl = savedMove;
}

TEST_F(EntityItems, SurveyPointsBecomeTargetsOfTheirScanNode)
{
    RotVkNode* survey = node;
    auto* scan = new RotVkNode(window, survey, "ImageNode");
    scan->setName("S1");
    auto* other = new RotVkNode(window, survey, "ImageNode");
    other->setName("S2");
    // Only the first scan node gets a browser row. The other has none, and its point T3 is
    // expected to leave no target behind.
    auto* row = new EntityListViewItem(list.get(), scan, true, "S1", 140, 0, true, true, false, false, false, 0);
    scan->setBrowserItem(row);
    auto makePoint = [&](const char* name, RotVkNode* host) {
        BODY* body = makeCube();
        // The attribute carries the point's name and type and must be on the body before the
        // object is created from it; the name then serves as the key of the target.
        inBracket([&] { ACIS_NEW ATTRIB_NODE_PTR(body, nullptr, ArPOINT, name, nullptr); });
        return createObjectForBody(body, host, ArPOINT);
    };
    // Occupies the name T2 at (9, 9, 9) in advance. The point of that name made below sits at the
    // origin, so an overwritten target would read 0 instead of 9.
    TargetPos kept("T2", FloatVector(9, 9, 9), FloatVector(0, 0, 0), 1);
    scan->getTargets().emplace("T2", kept);
    ThreeDEntity* p1 = makePoint("T1", scan);
    ThreeDEntity* p2 = makePoint("T2", scan);
    ThreeDEntity* p3 = makePoint("T3", other);
    // Fatal if missing, because at() on the next line throws for an unknown key.
    ASSERT_EQ(scan->getTargets().count("T1"), 1u);
    const TargetPos& t1 = scan->getTargets().at("T1");
    EXPECT_EQ(t1.getSymbol(), 150);
    EXPECT_TRUE(t1.isUsedForRegistration());
    EXPECT_NEAR(t1.position.x, 0.0f, 1e-6);                           // the centre of the cube about the origin
    EXPECT_NEAR(scan->getTargets().at("T2").position.x, 9.0f, 1e-6);  // the existing target stays
    EXPECT_TRUE(other->getTargets().empty());
    delete p1;
    delete p2;
    delete p3;
    // Detached before the row is deleted, so that the scan node does not keep a pointer to it.
    // Both scan nodes then go before their parent, which TearDown deletes.
    scan->setBrowserItem(nullptr);
    delete row;
    delete other;
    delete scan;
}

// ---- undo and redo -------------------------------------------------------------

class EntityHistory : public EntityTest {
public:
    // Needs neither list view nor widget application, as these tests look at parents, lists and
    // names rather than at tree items.
    void SetUp() override
    {
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        node->setName("VP");
    }
    void TearDown() override
    {
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    // Notes the pending changes as one state of the default stream.
    DELTA_STATE* note()
    {
        DELTA_STATE* ds = nullptr;
        api_note_state(ds, nullptr);
        return ds;
    }
    // Free-standing copies of the links, as the history hands over the state before a roll.
    // Made outside the history, so that no roll takes them back.
    ATTRIB_NODE_PTR& snapshot(const ATTRIB_NODE_PTR* a)
    {
        ATTRIB_NODE_PTR* copy = nullptr;
        set_logging(FALSE);
        // The null first argument leaves the copy attached to no body, so searching a body's
        // attributes will not find it.
        inBracket([&] { copy = ACIS_NEW ATTRIB_NODE_PTR(nullptr, a->node, a->objectType, a->getName(), a->parentEntity); });
        // Recording has to resume here; left off, the changes that follow would not enter the
        // history and could not be rolled.
        set_logging(TRUE);
        return *copy;
    }
    GroupNode& snapshot(const GroupNode* g)
    {
        GroupNode* copy = nullptr;
        set_logging(FALSE);
        api_make_group_node(g->getParent(), g->getParentEntity(), g->getGroupName(), g->getPositionInList(),
                            g->getType(), g->getBehaviour(), copy);
        set_logging(TRUE);
        return *copy;
    }
    void roll(int n)
    {
        // Negative counts undo and positive ones redo. The number of states actually rolled is not
        // checked here; the tests look at the result.
        int done = 0;
        api_roll_n_states(nullptr, n, done);
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

TEST_F(EntityHistory, ObjectsFollowTheirNodePointerBack)
{
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    node->getObjectList().addTail(group);
    auto* o = new PlainObject(makeCube(), node);
    o->setName("before");
    node->getObjectList().addTail(o);
    // A move notes its state on the window's stream: this test keeps to that stream.
    auto note = [&] { window->noteHistoryState(1); };
    // This and the local note hide the fixture's functions of the same names, which work on the
    // default stream.
    auto roll = [&](int n) {
        int done = 0;
        api_roll_n_states(window->getHistoryStream(), n, done);
    };
    // Closes the creation of the objects into a state of its own. Without it, undoing one state
    // would take back the body together with the rename.
    note();
    // Rename and move into the group, recorded on the node pointer.
    ATTRIB_NODE_PTR* a = findNodePtrAttrib(o->getBody());
    ASSERT_NE(a, nullptr);
    // Two copies are needed: this one from before the rename and the later one from after it. Each
    // is used as the starting point of one roll.
    ATTRIB_NODE_PTR& earlier = snapshot(a);
    o->setName("after");
    o->reparent(node, group, nullptr);
    // The attribute names the parent by the group's kernel entity, whereas the object points to
    // the group object itself; the two links are checked separately.
    EXPECT_EQ(a->getParentEntity(), group->getAcisEntity());
    note();
    ATTRIB_NODE_PTR& later = snapshot(a);

    roll(-1);  // undo: the attribute is back, the object follows it
    EXPECT_STREQ(a->getName(), "before");
    EXPECT_EQ(a->getParentEntity(), nullptr);
    // The roll changed only the attribute; the object is still named "after" and sits in the
    // group. It is given the link as it stood before the roll and takes over what the attribute
    // holds now.
    o->syncWithNodePointer(&later);
    EXPECT_STREQ(o->getName(), "before");
    EXPECT_EQ(o->getParentEntity(), nullptr);
    // An object is in one list at a time: undo returns it to the node's list and empties the
    // group, and redo reverses both.
    EXPECT_NE(node->getObjectList().findNode(o), nullptr);
    EXPECT_EQ(group->getChildren().count, 0);

    roll(1);  // redo
    EXPECT_STREQ(a->getName(), "after");
    // After a redo the state before the roll is the undone one, so the earlier copy is passed this
    // time.
    o->syncWithNodePointer(&earlier);
    EXPECT_STREQ(o->getName(), "after");
    EXPECT_EQ(o->getParentEntity(), group);
    EXPECT_EQ(group->getChildren().count, 1);
    EXPECT_EQ(node->getObjectList().findNode(o), nullptr);
}

TEST_F(EntityHistory, GroupsRelinkAfterUndo)
{
    auto* outer = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Outer", GbGROUP);
    node->getObjectList().addTail(outer);
    auto* inner = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Inner", GbGROUP);
    node->getObjectList().addTail(inner);
    auto* unfit = new UnFit(node, nullptr, 0, ArPIPE, "pipe0");
    node->getObjectList().addTail(unfit);
    note();
    GroupNode& innerBefore = snapshot(inner->getGroupEntity());
    // Answers 0 to a question the moves may put; any further one would get the default 1.
    buttonAnswers() = {0};
    inner->reparent(node, outer, nullptr);
    unfit->reparent(node, outer, nullptr);
    ASSERT_EQ(inner->getParentEntity(), outer);
    ASSERT_EQ(unfit->getParentEntity(), outer);
    note();
    GroupNode& innerAfter = snapshot(inner->getGroupEntity());

    roll(-1);
    // The kernel's group entity has already lost its parent, while the window objects stay nested
    // until they are relinked below.
    EXPECT_EQ(inner->getGroupEntity()->getParentEntity(), nullptr);
    inner->relinkToNode(&innerAfter, node);
    // The copy of the inner group serves the unfitted object too, since both had the same parent
    // before the move and the same one after it.
    unfit->relinkToNode(&innerAfter, node);
    EXPECT_EQ(inner->getParentEntity(), nullptr);
    EXPECT_EQ(unfit->getParentEntity(), nullptr);
    EXPECT_EQ(outer->getChildren().count, 0);
    // All three stand directly under the node again. After the redo only the outer group does,
    // with the other two as its children, hence 1 and 2 below.
    EXPECT_EQ(node->getObjectList().count, 3);

    roll(1);
    inner->relinkToNode(&innerBefore, node);
    unfit->relinkToNode(&innerBefore, node);
    EXPECT_EQ(inner->getParentEntity(), outer);
    EXPECT_EQ(unfit->getParentEntity(), outer);
    EXPECT_EQ(outer->getChildren().count, 2);
    EXPECT_EQ(node->getObjectList().count, 1);
}

TEST_F(EntityHistory, ColourIsOneUndoStep)
{
    auto* o = new PlainObject(makeCube(), node);
    node->getObjectList().addTail(o);
    note();
    // Compared with a count taken beforehand, as setting up may have noted states already. The
    // test does not note one after the colour change, so the step has to come from setColour.
    const int before = window->getNamedStateCount();
    o->setColour({1, 0, 0});
    EXPECT_EQ(window->getNamedStateCount(), before + 1);
    EXPECT_TRUE(o->hasColour());
}

}  // namespace
