/*
 * Checks commands that act on a whole viewpoint node: showing, hiding and enabling its objects,
 * moving its clouds to a basket, creating groups in it, and parsing key=value texts. Each node
 * test fills the node's object list by hand, calls one command and reads the result back from the
 * objects, the window or the basket. Parents and child lists are linked separately, so the setup
 * must set both sides.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/NodeCommands.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/entities/UnFit.h"
#include "modeller/entities/Cloud.h"

namespace {

class NodeCommands : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        node->setName("VP");
    }
    void TearDown() override
    {
        // The node belongs to the window's tree, so it is deleted before the window.
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

TEST_F(NodeCommands, AllObjectsOfANode)
{
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    node->getObjectList().addTail(group);
    auto* member = new PlainObject(makeCube(), node);
    member->setParentEntity(group);
    // The member is reachable only through the group's children, not through the node's own list,
    // so a change to it proves that the commands descend into groups.
    group->getChildren().addTail(member);
    auto* loose = new PlainObject(makeCube(), node);
    node->getObjectList().addTail(loose);
    // The count of 2 covers the member and the loose object; the group itself is not counted.
    EXPECT_EQ(hideAllObjectsOfNode(node, 0), 2);
    EXPECT_FALSE(member->isSelected());
    EXPECT_FALSE(loose->isSelected());
    showAllObjectsOfNode(node, 0);
    EXPECT_TRUE(member->isSelected());
    // Disabling clears the selected flag as well as the enabled one, and enabling sets both again.
    disableAllObjectsOfNode(node, 0);
    EXPECT_FALSE(member->isEnabled());
    EXPECT_FALSE(loose->isSelected());
    enableAllObjectsOfNode(node, 0);
    EXPECT_TRUE(loose->isEnabled());
    EXPECT_TRUE(loose->isSelected());
    // The world node with recursion reaches the viewpoint's objects.
    hideAllObjectsOfNode(window->getRootNode(), 1);
    EXPECT_FALSE(loose->isSelected());
}

TEST_F(NodeCommands, CloudsGoToTheCloudBasket)
{
    EXPECT_EQ(moveAllCloudsOfNodeToBasket(node), 0);
    auto* unfit = new UnFit(node, nullptr, 0, ArPIPE, "pipe0");
    node->getObjectList().addTail(unfit);
    auto* inUnfit = new Cloud(node, unfit, "c1");
    unfit->getChildren().addTail(inUnfit);
    auto* loose = new Cloud(node, nullptr, "c2");
    node->getObjectList().addTail(loose);
    // Returns 1 although two clouds move, so the result is not a count.
    EXPECT_EQ(moveUnusedCloudsOfNodeToBasket(node), 1);
    RotVkNode* basket = window->getCloudBasket();
    ASSERT_NE(basket, nullptr);
    EXPECT_EQ(inUnfit->getHostNode(), basket);
    EXPECT_EQ(loose->getHostNode(), basket);
    EXPECT_EQ(unfit->getChildren().count, 0);
    EXPECT_EQ(basket->getObjectList().count, 2);
    // The move also rehangs the cloud's entity under the basket's node in the kernel tree, not
    // just in the object lists.
    EXPECT_EQ(inUnfit->getGroupEntity()->getParent(), reinterpret_cast<ENTITY*>(basket->getAcisNode()));
}

TEST_F(NodeCommands, CreatingGroupsOfEachKind)
{
    ThreeDEntity* made = nullptr;
    // The fourth argument picks the category: 1 gives equipment, 2 structure and 3 a collection.
    // The new group also becomes the active one of its category.
    ASSERT_TRUE(createNewGroup(nullptr, ArCOMPOSITE_GROUP, node, 1, &made, "Pump"));
    EXPECT_STREQ(made->getName(), "Pump");
    EXPECT_EQ(made->getGroupCategory(), GcEQUIPMENT);
    EXPECT_EQ(window->getActiveGroup(GcEQUIPMENT), made);
    EXPECT_EQ(static_cast<GenericGroupObjectL*>(made)->getListPosition(), 1);
    // Without a name the prompt asks; cancelling makes nothing.
    EXPECT_FALSE(createNewGroup(nullptr, ArCOMPOSITE_GROUP, node, 2, &made, ""));
    EXPECT_EQ(renamePrompts, 1);
    // Queues one answer for the next prompt; with the queue empty, as above, the prompt counts as
    // cancelled.
    renameAnswers() = {"Steel"};
    ASSERT_TRUE(createNewGroup(nullptr, ArCOMPOSITE_GROUP, node, 2, &made, ""));
    EXPECT_EQ(made->getGroupCategory(), GcSTRUCTURE);
    // Pump and Steel; the cancelled attempt added nothing.
    EXPECT_EQ(node->getObjectList().count, 2);
    // An active collection takes the new group.
    ThreeDEntity* site = nullptr;
    ASSERT_TRUE(createNewGroup(nullptr, ArCOMPOSITE_GROUP, node, 3, &site, "Site"));
    EXPECT_EQ(site->getGroupCategory(), GcCOLLECTION);
    ASSERT_TRUE(createNewGroup(nullptr, ArCOMPOSITE_GROUP, node, 1, &made, "Tank"));
    EXPECT_EQ(made->getParentEntity(), site);
    // A pipe-flow parent takes no groups.
    window->setActiveGroup(0, nullptr);
    auto* flow = new GenericGroupObjectL(node, nullptr, 0, ArPIPE_FLOW, "Flow", GbGROUP);
    node->getObjectList().addTail(flow);
    // The call still succeeds, but the new group gets no parent instead of the flow.
    ASSERT_TRUE(createNewGroup(flow, ArCOMPOSITE_GROUP, node, 3, &made, "Loose"));
    EXPECT_EQ(made->getParentEntity(), nullptr);
    EXPECT_EQ(getEntityTypeFromMenuIndex(4), 666);
}

TEST_F(NodeCommands, KeyValueTexts)
{
    std::map<std::string, std::string> m;
    EXPECT_TRUE(parseKeyValuePairs("cn=SAMPLE an=45", m));
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m["an"], "45");
    m.clear();
    // The text holds a backslash before the space, which keeps the space inside the value; the
    // backslash itself is dropped.
    EXPECT_TRUE(parseKeyValuePairs("cn=GATE\\ VALVE", m));
    EXPECT_EQ(m["cn"], "GATE VALVE");
    m.clear();
    EXPECT_FALSE(parseKeyValuePairs("", m));
    // Pairs are separated by exactly one space, so the second space makes an empty piece and the
    // parse fails after storing cn.
    EXPECT_FALSE(parseKeyValuePairs("cn=A  an=4", m));
    EXPECT_EQ(m.size(), 1u);  // the pieces before the bad one stay
    m.clear();
    EXPECT_FALSE(parseKeyValuePairs("cn=A=B", m));
    EXPECT_TRUE(parseKeyValuePairs("a=1 a=2", m));
    // For a repeated key the first value stays.
    EXPECT_EQ(m["a"], "1");
}

}  // namespace
