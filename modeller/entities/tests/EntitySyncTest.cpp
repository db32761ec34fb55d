/*
 * Checks that undo and redo keep the model tree in step with the kernel's history. The fixture
 * installs the sync hook and gives the test a window with one viewpoint; the test then creates a
 * group, an unfitted group and an object, moves and renames them, and steps back and forth. Each
 * noteHistoryState closes one step, so the calls between two of them are undone together.
 */
#include "EntityFixture.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/UnFit.h"

namespace {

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
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        // The node is deleted before the window it was made in. The hook is global and is cleared
        // so that it does not stay installed for other tests.
        delete node;
        delete window;
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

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
    node->getObjectList().removeElement(object);
    window->noteHistoryState(1);
    ASSERT_EQ(object->getParentEntity(), group);

    // A move notes its own state: the rename and the other move join it.
    unfit->reparent(node, group, nullptr);
    object->setName("second");
    object->reparent(node, nullptr, nullptr);
    window->noteHistoryState(1);
    ASSERT_EQ(object->getParentEntity(), nullptr);

    ASSERT_NE(window->undo(), 0);
    EXPECT_STREQ(object->getName(), "first");
    EXPECT_EQ(object->getParentEntity(), group);
    EXPECT_EQ(unfit->getParentEntity(), nullptr);
    EXPECT_EQ(group->getChildren().count, 1);
    // The group and the unfitted group stand at the top level; the object counts as a member of
    // the group.
    EXPECT_EQ(node->getObjectList().count, 2);

    ASSERT_NE(window->redo(), 0);
    EXPECT_STREQ(object->getName(), "second");
    EXPECT_EQ(object->getParentEntity(), nullptr);
    EXPECT_EQ(unfit->getParentEntity(), group);
    EXPECT_EQ(group->getChildren().count, 1);

    // Undoing the creation drops the entities without kernel calls; redoing makes them again.
    ASSERT_NE(window->undo(), 0);
    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(node->getObjectList().count, 0);
    ASSERT_NE(window->redo(), 0);
    ASSERT_EQ(node->getObjectList().count, 2);
    // The pointers from before the undo refer to dropped entities, so the remade group is looked
    // up by its kind.
    ThreeDEntity* g = nullptr;
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        if (e->getEntityKind() == EkGROUP)
            g = e;
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->getName(), "G");
    ASSERT_EQ(g->getChildren().count, 1);
    EXPECT_STREQ(g->getChildren().head->element->getName(), "first");
    EXPECT_EQ(g->getChildren().head->element->getBody(), body);
    ASSERT_NE(window->redo(), 0);
    // The second step swaps the members: the object leaves for the top level as the unfitted group
    // comes in, so both counts stay the same.
    EXPECT_EQ(g->getChildren().count, 1);
    EXPECT_EQ(g->getChildren().head->element->getEntityKind(), EkUNFIT);
    EXPECT_EQ(node->getObjectList().count, 2);
}

}  // namespace
