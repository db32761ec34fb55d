/*
 * Checks that nodes and their rows in a list widget agree as nodes are placed, loaded, hidden,
 * deleted and restored by undo. window() ties a window to the fixture's list and gives the root
 * and its first children their rows; viewpoint() adds a node with a transform and a row. Tests
 * then change the node and read the row's kind, check state or position. The rest covers drop
 * rules between entities, the hooks through which the list reaches nodes, and marked menu entries.
 * The list is a fixture member, so it outlives the windows that tests hold in locals.
 */
#include "ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelItems.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/ListEntityHooks.h"

#include <QApplication>

#include <memory>

namespace {
class NodeItemsTest : public ModelTreeTest {
protected:
    // A skip here keeps the test body from running but not TearDown, so list can still be null
    // there.
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        if (testApplication() == nullptr) GTEST_SKIP() << "no widget application in this process";
        list = std::make_unique<GenericListView>(nullptr, nullptr, 0, nullptr, "model page");
    }
    void TearDown() override
    {
        ModelTreeTest::TearDown();
    }

    // A window whose nodes put their rows in the list.
    std::unique_ptr<threeDrawMulti_c> window()
    {
        auto w = std::make_unique<threeDrawMulti_c>(false);
        w->setBrowserList(list.get());
        w->getRootNode()->idItem();
        for (int i = 0; i < w->getRootNode()->getChildCount(); ++i) w->getRootNode()->getChildNode(i)->idItem();
        return w;
    }

    // The transform is set before idItem, so the row's first kind already reflects the placement:
    // in RowKindsOfNewNodes a translation of (1, 0, 0) gives 122, where "Scan 1" with a zero one
    // gives 123.
    RotVkNode* viewpoint(threeDrawClass_c& w, const char* text, const Vector& t = Vector())
    {
        RotVkNode* node = addViewpoint(w, text);
        node->setTransform(Vector(), t);
        node->idItem();
        return node;
    }

    std::unique_ptr<GenericListView> list;
};

int kindOf(const RotVkNode* node) { return node->getBrowserItem() != nullptr ? node->getBrowserItem()->kind : -2; }
}  // namespace

TEST_F(NodeItemsTest, RowKindsOfNewNodes)
{
    auto w = window();
    EXPECT_EQ(kindOf(w->getRootNode()), 100);
    RotVkNode* survey = viewpoint(*w, "Survey");
    EXPECT_EQ(kindOf(survey), 124);
    RotVkNode* fresh = viewpoint(*w, "Scan 1");
    EXPECT_EQ(kindOf(fresh), 123);
    // Placed, beside a survey viewpoint at index 2.
    RotVkNode* placed = viewpoint(*w, "Scan 2", Vector(1, 0, 0));
    EXPECT_EQ(kindOf(placed), 122);
    placed->setRegistered(false);
    EXPECT_EQ(kindOf(placed), 123);
    EXPECT_EQ(placed->getRegistrationState(), 3);
    placed->setRegistered(true);
    EXPECT_EQ(kindOf(placed), 122);
    EXPECT_TRUE(placed->isRegistered());
    EXPECT_TRUE(w->isModified());
    auto* scan = new ImageNode(w.get(), fresh, "ImageNode");
    scan->idItem();
    EXPECT_EQ(kindOf(scan), 103);
    EXPECT_EQ(scan->getBrowserItem()->parent(), fresh->getBrowserItem());
    scan->setBundleState(false);
    EXPECT_EQ(kindOf(scan), 141);
    EXPECT_EQ(scan->getRegistrationState(), 201);
    scan->setBundleState(true);
    EXPECT_EQ(kindOf(scan), 142);
    // Registration steps leave fixed states alone.
    survey->setRegistrationState(4);
    survey->setRegistered(true);
    EXPECT_EQ(survey->getRegistrationState(), 4);
    EXPECT_EQ(survey->getTrafficLight(), 124);
}

TEST_F(NodeItemsTest, LoadMarksFollowTheCountAndNeverGoBelowZero)
{
    auto w = window();
    RotVkNode* v = viewpoint(*w, "V");
    auto* scan = new ImageNode(w.get(), v, "ImageNode");
    scan->idItem();
    scan->noteImageLoaded();
    scan->noteImageLoaded();
    EXPECT_EQ(kindOf(scan), 102);
    EXPECT_EQ(v->getImageLoadCount(), 0);  // each holder notes the node it loaded
    // Two loads need two unloads: the count goes 2, 1, 0, and kind 102 turns back to 103 only at
    // 0. The third unload finds 0 and leaves it there.
    scan->noteImageUnloaded();
    EXPECT_EQ(kindOf(scan), 102);
    scan->noteImageUnloaded();
    EXPECT_EQ(kindOf(scan), 103);
    scan->noteImageUnloaded();
    EXPECT_EQ(scan->getImageLoadCount(), 0);
    EXPECT_EQ(kindOf(scan), 103);
}

TEST_F(NodeItemsTest, VisibilityChecksTheRowAndDeletingForgetsIt)
{
    auto w = window();
    RotVkNode* v = viewpoint(*w, "V");
    auto* scan = new ImageNode(w.get(), v, "ImageNode");
    scan->idItem();
    EXPECT_EQ(rvkSetVisibility(v, 0), 1);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(v->getBrowserItem()->checkState(0), Qt::Unchecked);
    EXPECT_EQ(rvkSetVisibility(nullptr, 0), 0);
    // These are the rows directly under the world view's row. The scan's row stands one level
    // deeper, so deleting the viewpoint lowers the count by exactly one.
    const int rowsBefore = list->topLevelItem(0)->childCount();
    rvkDelete(v);
    EXPECT_EQ(list->topLevelItem(0)->childCount(), rowsBefore - 1);
}

TEST_F(NodeItemsTest, RegistrationFromTargetsNeedsThreeSpreadTargets)
{
    auto w = window();
    RotVkNode* v = viewpoint(*w, "V", Vector(1, 0, 0));
    v->getTargets()["a"] = TargetPos("a", FloatVector(0, 0, 0), FloatVector(), 0);
    v->getTargets()["b"] = TargetPos("b", FloatVector(5, 0, 0), FloatVector(), 0);
    EXPECT_TRUE(v->updateRegistrationFromTargets());
    EXPECT_EQ(v->getRegistrationState(), -1);
    // There are three targets now, but b lies only about 0.005 off the line from a to c, which is
    // 10 long. Targets almost in line leave the rotation about that line open, so the state
    // becomes 1. Adding d, about 6 away from the line, gives the spread that leads to state 2.
    v->getTargets()["c"] = TargetPos("c", FloatVector(10, 0.01f, 0), FloatVector(), 0);
    EXPECT_FALSE(v->updateRegistrationFromTargets());
    EXPECT_EQ(v->getRegistrationState(), 1);
    EXPECT_EQ(kindOf(v), 121);
    v->getTargets()["d"] = TargetPos("d", FloatVector(5, 6, 0), FloatVector(), 0);
    EXPECT_TRUE(v->updateRegistrationFromTargets());
    EXPECT_EQ(v->getRegistrationState(), 2);
    EXPECT_EQ(kindOf(v), 122);
}

TEST_F(NodeItemsTest, DropChecks)
{
    threeDrawMulti_c w;
    threeDrawMulti_c other;
    RotVkNode* node = addViewpoint(w, "V");
    RotVkNode* elsewhere = addViewpoint(other, "V");
    TestObject pipe("pipe", 7), flange("flange", 5), cloud("cloud", 22), cloud2("c2", 22, nullptr, EkCLOUD);
    TestObject outer("outer", 20, nullptr, EkGROUP), inner("inner", 20, nullptr, EkGROUP), flow("flow", 21, nullptr, EkGROUP);
    outer.getChildren().addTail(&inner);
    inner.setParentEntity(&outer);
    // One attempted drop with its expected answer and status code. Status 0 alone does not mean
    // allowed: the case with kind 6 is refused with 0.
    struct Case {
        ThreeDEntity* source;
        ThreeDEntity* target;
        RotVkNode* targetNode;
        int kind;
        bool allowed;
        int status;
    };
    // Direction matters: pipe onto flange is refused with 36 while flange onto pipe passes, and a
    // group may go onto its parent but not onto its own child. The kind matters too, since kind 7
    // lets through the pipe onto flange that kind 0 refuses.
    const Case cases[] = {
        {&pipe, &flange, node, 0, false, 36},
        {&flange, &pipe, node, 0, true, 0},
        {&pipe, &pipe, node, 0, false, 30},
        {&pipe, nullptr, elsewhere, 0, false, 31},
        {&inner, &outer, node, 0, true, 0},
        {&outer, &inner, node, 0, false, 36},
        {&cloud, &pipe, node, 0, false, 33},
        {&cloud, &cloud2, node, 3, false, 32},
        {&cloud, &outer, node, 4, false, 34},
        {&cloud, &flow, node, 0, false, 35},
        {&cloud, nullptr, node, 0, true, 0},
        {&pipe, nullptr, node, 5, false, 28},
        {&cloud, nullptr, node, 5, true, 0},
        {&pipe, nullptr, node, 2, false, 37},
        {&pipe, nullptr, node, 1, false, 38},
        {&pipe, nullptr, w.getRootNode(), 1, true, 0},
        {&pipe, nullptr, node, 6, false, 0},
        {&pipe, &flange, node, 7, true, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so an expected 0 must have been written by the call.
        int status = -1;
        EXPECT_EQ(firewallDropsModCntrl(status, c.source, c.target, node, c.targetNode, c.kind, false), c.allowed)
            << c.source->getName() << " " << c.kind;
        EXPECT_EQ(status, c.status) << c.source->getName() << " " << c.kind;
    }
    EXPECT_STREQ(modellingControlStatusText(31), "Cannot drag/drop between different models!");
    // The window outlives inner, which is a local declared after it, so the active group is reset
    // to null once the refusal has been checked.
    w.setActiveGroup(2, &inner);
    int status = 0;
    EXPECT_FALSE(firewallDropsModCntrl(status, &outer, nullptr, node, node, 0, true));
    EXPECT_EQ(status, 39);
    w.setActiveGroup(2, nullptr);
    // Locals are destroyed in reverse order, inner before outer, so outer's child list is emptied
    // while inner still exists.
    outer.getChildren().removeAll();
}

TEST_F(NodeItemsTest, ListHooksReachNodes)
{
    installNodeListHooks();
    auto w = window();
    RotVkNode* v = viewpoint(*w, "V");
    ListEntityHooks& hooks = listEntityHooks();
    EXPECT_EQ(hooks.getNodeKind(v), 7);
    EXPECT_EQ(hooks.getNodeKind(nullptr), 999);
    EXPECT_EQ(hooks.getNodeLevel(v), 1);
    EXPECT_EQ(hooks.getNodeItem(v), v->getBrowserItem());
    hooks.setNodeVisibility(v, false);
    EXPECT_FALSE(v->isVisible());
    hooks.activateNodeInWindow(v);
    EXPECT_EQ(w->getViewingNode(), v);
    EXPECT_FALSE(hooks.isScanLoaded(v));
    // A row that goes first tells its node.
    hooks.forgetNodeItem(v, nullptr);
    EXPECT_NE(v->getBrowserItem(), nullptr);
    // The row is deleted while the node lives on; the node's pointer has to become null, or later
    // calls would use a deleted item. The forgetNodeItem call before it named a null item, not the
    // node's row, and so changed nothing.
    delete v->getBrowserItem();
    EXPECT_EQ(v->getBrowserItem(), nullptr);
    EXPECT_EQ(rvkGetLevel(nullptr), -1);
    EXPECT_EQ(rvkIsViewpoint(v), 1);
}

TEST_F(NodeItemsTest, MarkedEntriesAreAppendedAfterThoseCollectedBefore)
{
    ListEntityHooks& hooks = listEntityHooks();
    // The hook table is shared by the process, so the replaced entry is kept and put back at the
    // end. The checks in between are EXPECTs, which do not return early, so the restore is
    // reached.
    auto* saved = hooks.setMenuFilter;
    hooks.setMenuFilter = [](void* entry, std::vector<int>& marked) {
        if (entry != nullptr) marked = {1, 3};
    };
    int entry = 0;
    // Two indices are already in the array, so the hook's 1 and 3 go to slots 2 and 3 and the
    // count rises to 4.
    int indices[8] = {7, 5};
    int count = 2;
    rvkCollectMarkedEntries(&entry, &count, indices);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(indices[0], 7);
    EXPECT_EQ(indices[2], 1);
    EXPECT_EQ(indices[3], 3);
    // Nothing to ask: nothing appended.
    rvkCollectMarkedEntries(nullptr, &count, indices);
    EXPECT_EQ(count, 4);
    hooks.setMenuFilter = saved;
    EXPECT_EQ(rvkUpdatePlacement(nullptr), 0);
}

namespace {
std::vector<std::string> childNames(const RotVkNode* node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node->getChildCount(); ++i) names.push_back(node->getChildNode(i)->getName());
    return names;
}

// The children's rows stand under the node's row in the order of the children.
bool rowsInChildOrder(const RotVkNode* node)
{
    // A missing row, or one under another parent, gives -1 and fails, since last starts at -1.
    // Positions must rise but may leave gaps: 0, 2, 5 passes, while 0, 2, 1 fails at the third
    // child.
    const QTreeWidgetItem* row = node->getBrowserItem();
    int last = -1;
    for (int i = 0; i < node->getChildCount(); ++i) {
        const QTreeWidgetItem* childRow = node->getChildNode(i)->getBrowserItem();
        const int at = row != nullptr && childRow != nullptr ? row->indexOfChild(const_cast<QTreeWidgetItem*>(childRow))
                                                             : -1;
        if (at <= last) return false;
        last = at;
    }
    return true;
}
}  // namespace

TEST_F(NodeItemsTest, UndoPutsDeletedNodesBackInTheirPlaceAmongTheirSiblings)
{
    auto w = window();
    w->setHistoryLevel(100);
    // Each note closes a step, and one undo takes back what was done since the note before. That
    // is why every deletion below is followed by a note before undo is called.
    w->noteHistoryState(1);
    RotVkNode* world = w->getRootNode();
    viewpoint(*w, "A");
    RotVkNode* b = viewpoint(*w, "B");
    viewpoint(*w, "C");
    RotVkNode* d = viewpoint(*w, "D");
    for (const char* name : {"s1", "s2", "s3"}) {
        auto* scan = new ImageNode(w.get(), b, "ImageNode");
        scan->setName(name);
        scan->idItem();
    }
    w->noteHistoryState(1);
    const std::vector<std::string> viewpoints = childNames(world);
    const std::vector<std::string> scans = childNames(b);
    ASSERT_EQ(scans, (std::vector<std::string>{"s1", "s2", "s3"}));

    // A scan node from the middle of its viewpoint's children.
    rvkDelete(b->getChildNode(1));
    w->noteHistoryState(1);
    ASSERT_EQ(w->undo(), -1);
    EXPECT_EQ(childNames(b), scans);
    EXPECT_TRUE(rowsInChildOrder(b));

    // A viewpoint with its scan nodes from the middle of the world view's children.
    rvkDelete(b);
    w->noteHistoryState(1);
    ASSERT_EQ(w->undo(), -1);
    EXPECT_EQ(childNames(world), viewpoints);
    EXPECT_TRUE(rowsInChildOrder(world));
    ASSERT_EQ(world->getChildCount(), int(viewpoints.size()));
    // The restored viewpoint is looked up by position, not through b, whose node was deleted. The
    // world view has 6 children (two initial ones, then A, B, C, D), so index 6 - 3 = 3 is B.
    RotVkNode* back = world->getChildNode(int(viewpoints.size()) - 3);
    EXPECT_EQ(childNames(back), scans);
    EXPECT_TRUE(rowsInChildOrder(back));

    // Two of them, then redo and undo again.
    rvkDelete(back);
    rvkDelete(d);
    // One note after both deletions makes them a single step: one undo restores both, and redo
    // removes both again, leaving 4 of 6.
    w->noteHistoryState(1);
    ASSERT_EQ(w->undo(), -1);
    EXPECT_EQ(childNames(world), viewpoints);
    EXPECT_TRUE(rowsInChildOrder(world));
    ASSERT_EQ(w->redo(), 1);
    EXPECT_EQ(world->getChildCount(), int(viewpoints.size()) - 2);
    ASSERT_EQ(w->undo(), -1);
    EXPECT_EQ(childNames(world), viewpoints);
    EXPECT_TRUE(rowsInChildOrder(world));
}
