// The Modelling Control after a roll of the history: a group brought back
// by a redo shows its members under it again.

#include "modeller/entities/tests/EntityFixture.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"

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

}  // namespace
