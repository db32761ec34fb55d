#include "ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"

namespace {
class TreeTraversalTest : public ModelTreeTest {};

int visits = 0;
int countVisit(RotVkNode*)
{
    ++visits;
    return 7;
}
int one(ThreeDEntity*, void*) { return 1; }
}  // namespace

TEST_F(TreeTraversalTest, WalksStartedOnLockedNodesDoNothing)
{
    threeDrawMulti_c window;
    RotVkNode* basket = window.getCloudBasket();
    basket->getObjectList().addTail(new TestObject("cloud", 22));
    visits = 0;
    EXPECT_EQ(basket->applyToNodes(countVisit, 1), RotVkNode::lockedValue);
    basket->traverseNodes(countVisit, 1);
    EXPECT_EQ(visits, 0);
    EXPECT_EQ(basket->sumOverNodeObjects(one, nullptr, 1), 0);
    EXPECT_EQ(basket->traverseTree(&ThreeDEntity::clearConnectionStatusRecursive, 1), RotVkNode::lockedValue);
    // From the world view the locked children are skipped.
    EXPECT_EQ(window.getRootNode()->applyToNodes(countVisit, 1), 3);
    EXPECT_EQ(visits, 2);  // world view and Survey
    EXPECT_EQ(window.getRootNode()->applyToNodes(countVisit, 0), 7);
}

TEST_F(TreeTraversalTest, TraverseTreeTouchesOnlyTheNodesOwnObjects)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    auto* group = new TestObject("g", 20, nullptr, EkGROUP);
    auto* member = new TestObject("m", 7);
    group->getChildren().addTail(member);
    node->getObjectList().addTail(group);
    group->addDrawMarks(3);
    member->addDrawMarks(3);
    node->traverseTree(&ThreeDEntity::clearDrawMarks, 1);
    EXPECT_EQ(group->getDrawMarks(), 0u);
    EXPECT_EQ(member->getDrawMarks(), 3u);
    EXPECT_EQ(node->sumOverNodeObjects(one, nullptr, 0), 1);
}

TEST_F(TreeTraversalTest, CountsAndObjectTreeWalks)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    auto* top = new TestObject("top", 20, nullptr, EkGROUP);
    auto* a = new TestObject("a", 7);
    auto* b = new TestObject("b", 20, nullptr, EkGROUP);
    auto* c = new TestObject("c", 6);
    top->getChildren().addTail(a);
    top->getChildren().addTail(b);
    b->getChildren().addTail(c);
    node->getObjectList().addTail(top);
    auto* scan = new ImageNode(&window, node, "ImageNode");
    scan->getObjectList().addTail(new TestObject("s", 8));
    EXPECT_EQ(RotVkNode::countObjectTree(top), 4);
    EXPECT_EQ(node->countObjects(), 5);
    EXPECT_EQ(RotVkNode::sumOverObjectTree(top, one, nullptr), 4);
    EXPECT_EQ(RotVkNode::sumOverObjectTree(nullptr, one, nullptr), 0);
    c->setProblem(true);
    EXPECT_EQ(RotVkNode::countProblemObjects(node->getObjectList()), 1);
    EXPECT_EQ(window.getRootNode()->countProblemObjectsInTree(), 1);

    static std::vector<std::string> order;
    order.clear();
    const int depth = RotVkNode::visitObjectTree(top, [](ThreeDEntity* x) {
        order.push_back(x->getName());
        return 0;
    });
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"top", "a", "b", "c"}));
    EXPECT_EQ(top->afterVisits, 1);
    EXPECT_EQ(c->afterVisits, 1);
    order.clear();
    const bool whole = RotVkNode::visitObjectTreeWhile(top, [](ThreeDEntity* x) {
        order.push_back(x->getName());
        return std::string(x->getName()) != "b";
    });
    EXPECT_FALSE(whole);
    EXPECT_EQ(order, (std::vector<std::string>{"top", "a", "b"}));
    EXPECT_EQ(modelTree::visitDepth, 0);
    ThreeDEntity* found = RotVkNode::findInObjectTree(
        top, [](ThreeDEntity* x, void*) -> ThreeDEntity* { return x->getType() == 6 ? x : nullptr; }, nullptr);
    EXPECT_EQ(found, c);
    EXPECT_TRUE(RotVkNode::orOverObjectTree(
        top, [](ThreeDEntity* x, void*) { return x->getType() == 6; }, nullptr));
    EXPECT_FALSE(RotVkNode::orOverObjectTree(
        nullptr, [](ThreeDEntity*, void*) { return true; }, nullptr));
}

TEST_F(TreeTraversalTest, ObjectForEntityIsCached)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    BODY* body = makeTaggedBody(7, "p");
    auto* group = new TestObject("g", 20, nullptr, EkGROUP);
    auto* pipe = new TestObject("p", 7, body);
    group->getChildren().addTail(pipe);
    node->getObjectList().addTail(group);
    EXPECT_EQ(node->findObjectForEntity(body), pipe);
    // Taken out of the tree, it is still answered from the cache ...
    group->getChildren().removeElement(pipe);
    EXPECT_EQ(node->findObjectForEntity(body), pipe);
    // ... until the object ends.
    pipe->assignHostNode(node);
    delete pipe;
    EXPECT_EQ(node->findObjectForEntity(body), nullptr);
    EXPECT_EQ(node->findObjectForEntity(nullptr), nullptr);
}

TEST_F(TreeTraversalTest, LookupsByBodyAndName)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    BODY* body = makeTaggedBody(7, "p");
    auto* group = new TestObject("g", 20, nullptr, EkGROUP);
    auto* pipe = new TestObject("p", 7, body);
    group->getChildren().addTail(pipe);
    node->getObjectList().addTail(group);
    EXPECT_EQ(node->findObjectByBody(body), pipe);
    EXPECT_EQ(findObjectByBodyIn(group, body), pipe);
    EXPECT_EQ(node->findObjectByName("g"), group);
    EXPECT_EQ(node->findObjectByName("p"), nullptr);
    auto* scan = new ImageNode(&window, node, "ImageNode");
    scan->setName("dir\\scan1.wzc");
    EXPECT_EQ(node->findImageNodeByName("dir\\scan1.wzc"), scan);
    EXPECT_EQ(node->findImageNodeByName("other"), nullptr);
    node->renameObjectByName("g", "h");
    EXPECT_STREQ(group->getName(), "h");
}

TEST_F(TreeTraversalTest, DeleteByNameTakesOneObjectPerNode)
{
    threeDrawMulti_c window;
    RotVkNode* a = addViewpoint(window, "A");
    RotVkNode* b = addViewpoint(window, "B");
    a->getObjectList().addTail(new TestObject("x"));
    a->getObjectList().addTail(new TestObject("x"));
    b->getObjectList().addTail(new TestObject("x"));
    window.getRootNode()->deleteObjectByName("x");
    EXPECT_EQ(a->getObjectList().count, 1);
    EXPECT_EQ(b->getObjectList().count, 0);
    EXPECT_EQ(TestObject::destroyed, 2);
}
