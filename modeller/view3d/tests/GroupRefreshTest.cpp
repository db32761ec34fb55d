// The Modelling Control after a roll of the history: a group brought back
// by a redo shows its members under it again.

#include "modeller/entities/tests/window/EntityFixture.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"

#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

class GroupRefresh : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        application();
        installEntitySync();
        list = std::make_unique<GenericListView>(nullptr, nullptr, worldViewRole, nullptr, "ModellingControl");
        window = new threeDrawMulti_c(true);
        window->setModellingControl(list.get());
        window->setHistoryLevel(1000);  // every step stays undoable
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        node->setName("VP");
        makeCube();  // the loaded state, which cannot be undone
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        delete node;
        window->setModellingControl(nullptr);
        delete window;
        list.reset();
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
    PlainObject* addObject(const char* name)
    {
        auto* o = new PlainObject(makeCube(), node);
        o->setName(name);
        node->getObjectList().addTail(o);
        EXPECT_EQ(o->createTreeItem(node), 1);
        return o;
    }
    ThreeDEntity* groupNamed(const char* name)
    {
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (e->getEntityKind() == EkGROUP && e->getName() != nullptr && std::string(e->getName()) == name)
                return e;
        return nullptr;
    }
    static std::vector<std::string> memberRows(const ThreeDEntity* group)
    {
        std::vector<std::string> rows;
        if (EntityListViewItem* item = group->getTreeItem())
            for (int i = 0; i < item->childCount(); ++i) rows.push_back(item->child(i)->text(0).toStdString());
        return rows;
    }
    // The rows of that text in the viewpoint's list of the control, at any depth.
    std::vector<QTreeWidgetItem*> rowsNamed(const std::string& text) const
    {
        std::vector<QTreeWidgetItem*> found;
        std::vector<QTreeWidgetItem*> open;
        GenericListView* rows = node->getModellingControlList();
        if (rows == nullptr) return found;
        for (int i = 0; i < rows->topLevelItemCount(); ++i) open.push_back(rows->topLevelItem(i));
        while (!open.empty()) {
            QTreeWidgetItem* item = open.back();
            open.pop_back();
            if (item->text(0).toStdString() == text) found.push_back(item);
            for (int i = 0; i < item->childCount(); ++i) open.push_back(item->child(i));
        }
        return found;
    }
    std::unique_ptr<GenericListView> list;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

TEST_F(GroupRefresh, AGroupMadeUndoneAndRedoneShowsItsMembersUnderIt)
{
    PlainObject* first = addObject("pipe0");
    PlainObject* second = addObject("pipe1");
    window->noteHistoryState(1);
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Line", GbGROUP);
    node->getObjectList().addTail(group);
    ASSERT_EQ(group->createTreeItem(node), 1);
    first->reparent(node, group, nullptr);
    second->reparent(node, group, nullptr);
    window->noteHistoryState(1);
    // The control shows the members under their group.
    for (PlainObject* member : {first, second}) member->rebuildTreeItem(node);
    ASSERT_EQ(memberRows(group), (std::vector<std::string>{"pipe0", "pipe1"}));

    // The group and the moves into it are undone, then redone.
    int undone = 0;
    while (groupNamed("Line") != nullptr && undone < 4 && window->undo() != 0) ++undone;
    ASSERT_EQ(groupNamed("Line"), nullptr);
    EXPECT_EQ(first->getParentEntity(), nullptr);
    EXPECT_EQ(second->getParentEntity(), nullptr);
    // Out of the group that went, the members keep rows of their own.
    for (PlainObject* member : {first, second}) {
        ASSERT_NE(member->getTreeItem(), nullptr) << member->getName();
        EXPECT_EQ(member->getTreeItem()->parent(), nullptr) << member->getName();
    }
    for (int i = 0; i < undone; ++i) ASSERT_NE(window->redo(), 0) << "redo " << i;
    ThreeDEntity* back = groupNamed("Line");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getChildren().count, 2);
    ASSERT_NE(back->getTreeItem(), nullptr);
    EXPECT_EQ(memberRows(back), (std::vector<std::string>{"pipe0", "pipe1"}));
    for (PlainObject* member : {first, second}) {
        ASSERT_NE(member->getTreeItem(), nullptr) << member->getName();
        EXPECT_EQ(member->getTreeItem()->parent(), back->getTreeItem()) << member->getName();
    }
    EXPECT_TRUE(window->groupsToRefresh().empty()) << "the redo emptied its list";
}

TEST_F(GroupRefresh, AQueuedEntryNoLongerInTheTreeIsPassedOver)
{
    PlainObject* kept = addObject("pipe0");
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Line", GbGROUP);
    node->getObjectList().addTail(group);
    ASSERT_EQ(group->createTreeItem(node), 1);
    kept->reparent(node, group, nullptr);
    kept->deleteTreeItem();
    // Not in the window's tree: never touched.
    GenericGroupObjectL outside(node, nullptr, 0, ArCOMPOSITE_GROUP, "Outside", GbGROUP);
    window->queueGroupRefresh(&outside);
    window->queueGroupRefresh(nullptr);
    window->queueGroupRefresh(group);
    window->queueGroupRefresh(group);
    EXPECT_EQ(window->groupsToRefresh().size(), 2u) << "each group once, null ignored";
    window->refreshGroupsAfterRedo();
    EXPECT_TRUE(window->groupsToRefresh().empty());
    EXPECT_EQ(outside.getTreeItem(), nullptr);
    ASSERT_NE(kept->getTreeItem(), nullptr);
    EXPECT_EQ(kept->getTreeItem()->parent(), group->getTreeItem());
}

// Members moved into a group that stays: every undo and redo of the moves
// leaves each member with its row, under the group or at the top level.
TEST_F(GroupRefresh, MembersMovedInAndOutOfAGroupKeepTheirRowsThroughUndoAndRedo)
{
    PlainObject* first = addObject("pipe0");
    PlainObject* second = addObject("pipe1");
    window->noteHistoryState(1);
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Line", GbGROUP);
    node->getObjectList().addTail(group);
    ASSERT_EQ(group->createTreeItem(node), 1);
    window->noteHistoryState(1);
    for (PlainObject* member : {first, second}) {
        member->reparent(node, group, nullptr);
        member->rebuildTreeItem(node);
    }
    window->noteHistoryState(1);
    ASSERT_EQ(memberRows(group), (std::vector<std::string>{"pipe0", "pipe1"}));
    // Moved out to the top level again.
    for (PlainObject* member : {first, second}) {
        member->reparent(node, nullptr, nullptr);
        member->rebuildTreeItem(node);
    }
    window->noteHistoryState(1);
    ASSERT_TRUE(memberRows(group).empty());

    // After every step each member has its row, under its group's row or at
    // the top level, wherever the step left it.
    const auto rowsFollowParents = [&](const std::string& step) {
        ASSERT_EQ(groupNamed("Line"), group) << step;
        for (PlainObject* member : {first, second}) {
            ThreeDEntity* parent = member->getParentEntity();
            ASSERT_TRUE(parent == nullptr || parent == group) << step << " " << member->getName();
            ASSERT_NE(member->getTreeItem(), nullptr) << step << " " << member->getName();
            EXPECT_EQ(member->getTreeItem()->parent(), parent ? group->getTreeItem() : nullptr)
                << step << " " << member->getName();
        }
        EXPECT_TRUE(window->groupsToRefresh().empty()) << step << ": the roll emptied its list";
    };
    const auto inGroup = [&] { return first->getParentEntity() == group && second->getParentEntity() == group; };
    const auto atTop = [&] { return first->getParentEntity() == nullptr && second->getParentEntity() == nullptr; };
    int undone = 0;
    // Back into the group, then out of it again.
    while (!inGroup() && undone < 4 && window->undo() != 0)
        rowsFollowParents("undo " + std::to_string(++undone));
    ASSERT_TRUE(inGroup());
    EXPECT_EQ(memberRows(group), (std::vector<std::string>{"pipe0", "pipe1"}));
    while (!atTop() && undone < 8 && window->undo() != 0)
        rowsFollowParents("undo " + std::to_string(++undone));
    ASSERT_TRUE(atTop());
    ASSERT_EQ(groupNamed("Line"), group) << "the group itself was made earlier";
    for (int i = 1; i <= undone; ++i) {
        ASSERT_NE(window->redo(), 0) << "redo " << i;
        rowsFollowParents("redo " + std::to_string(i));
    }
    EXPECT_TRUE(atTop());
    EXPECT_TRUE(memberRows(group).empty());
}

// An object moved under another object (no group): every undo and redo of
// the move leaves it with one row, under its parent's row or at the top level.
TEST_F(GroupRefresh, AnObjectMovedUnderAnotherObjectKeepsOneRowThroughUndoAndRedo)
{
    PlainObject* parent = addObject("pipe0");
    PlainObject* moved = addObject("pipe1");
    window->noteHistoryState(1);
    moved->reparent(node, parent, nullptr);
    moved->rebuildTreeItem(node);
    window->noteHistoryState(1);
    ASSERT_EQ(moved->getParentEntity(), parent);
    ASSERT_EQ(memberRows(parent), (std::vector<std::string>{"pipe1"}));

    const auto oneRowUnder = [&](const std::string& step, ThreeDEntity* expected) {
        ASSERT_EQ(moved->getParentEntity(), expected) << step;
        const std::vector<QTreeWidgetItem*> rows = rowsNamed("pipe1");
        ASSERT_EQ(rows.size(), 1u) << step;
        EXPECT_EQ(moved->getTreeItem(), rows[0]) << step;
        EXPECT_EQ(rows[0]->parent(), expected ? expected->getTreeItem() : nullptr) << step;
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(window->undo(), 0);
        oneRowUnder("undo " + std::to_string(round), nullptr);
        ASSERT_NE(window->redo(), 0);
        oneRowUnder("redo " + std::to_string(round), parent);
    }
    EXPECT_EQ(rowsNamed("pipe0").size(), 1u);
}

}  // namespace
