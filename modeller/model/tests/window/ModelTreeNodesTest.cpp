/*
 * Exercises the model tree of a window: its fixed children, node naming, links, object lists,
 * deletion, copying, moves between windows and undo. Most tests build a multi-scan window, hang
 * viewpoints under the world node and scan nodes under those, then compare the tree with the
 * kernel nodes that mirror it. The naming and body-check switches are global, so tests turn them
 * on just around the calls they concern, and the fixture resets them before the next test. New
 * viewpoints follow the three fixed children, so the first one has index 3.
 */
#include "ModelTreeFixture.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/model/ImageNode.h"

#include <memory>

namespace {
class ModelTreeNodesTest : public ModelTreeTest {};

std::string nameOf(const RotVkNode* node) { return node->getName(); }
}  // namespace

TEST_F(ModelTreeNodesTest, ModelWindowHasItsFixedChildren)
{
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    ASSERT_EQ(world->getChildCount(), 3);
    EXPECT_EQ(world->getLevel(), 0);
    EXPECT_EQ(world->getNodeKind(), 6);
    EXPECT_EQ(world->getAcisNode(), nullptr);
    EXPECT_STREQ(world->getLabel(), "baseNode");
    EXPECT_EQ(nameOf(world->getChildNode(0)), "CloudBasket");
    EXPECT_EQ(nameOf(world->getChildNode(1)), "Clipboard");
    EXPECT_EQ(nameOf(world->getChildNode(2)), "Survey");
    // The two holding nodes are hidden and locked; the third fixed child, Survey, is checked below
    // as a viewpoint with its own kernel node.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(world->getChildNode(i)->isVisible());
        EXPECT_TRUE(world->getChildNode(i)->isLocked());
    }
    EXPECT_EQ(world->getChildNode(2)->getNodeKind(), 7);
    ASSERT_NE(world->getChildNode(2)->getAcisNode(), nullptr);
    EXPECT_STREQ(world->getChildNode(2)->getAcisNode()->getName(), "Survey");
    EXPECT_EQ(world->getChildNode(2)->getAcisNode()->level, 1);
}

TEST_F(ModelTreeNodesTest, ClashingViewpointNamesGetANumberOrCopy)
{
    threeDrawMulti_c window;
    addViewpoint(window, "Scan");
    addViewpoint(window, "Scan");
    // Index 4 is the second added viewpoint: three fixed children take 0 to 2 and the first Scan
    // takes 3.
    EXPECT_EQ(nameOf(window.getRootNode()->getChildNode(4)), "Scan_1");
    EXPECT_EQ(nameOf(addViewpoint(window, "Scan")), "Scan_2");
    modelTree::copyNaming = 1;
    // In copy mode the first clash gets a plain suffix and the next one a number: Scan copy, then
    // Scan copy2.
    EXPECT_EQ(nameOf(addViewpoint(window, "Scan")), "Scan copy");
    EXPECT_EQ(nameOf(addViewpoint(window, "Scan")), "Scan copy2");
    modelTree::copyNaming = 0;
    // The fixed children take part.
    EXPECT_EQ(nameOf(addViewpoint(window, "Clipboard")), "Clipboard_1");
}

TEST_F(ModelTreeNodesTest, LoadAndImportKeepStoredNames)
{
    threeDrawMulti_c window;
    addViewpoint(window, "Scan");
    // While a model is loaded or imported a duplicate must stay as stored, so a second Scan keeps
    // its name.
    modelTree::loadNaming = 1;
    EXPECT_EQ(nameOf(addViewpoint(window, "Scan")), "Scan");
    modelTree::loadNaming = 0;
    modelTree::importNaming = 1;
    EXPECT_EQ(nameOf(addViewpoint(window, "Scan")), "Scan");
    modelTree::importNaming = 0;
}

TEST_F(ModelTreeNodesTest, ScanNodesShareNamesAndSlashesBecomeBackslashes)
{
    threeDrawMulti_c window;
    RotVkNode* a = addViewpoint(window, "a/b");
    EXPECT_EQ(nameOf(a), "a\\b");
    auto* s1 = new ImageNode(&window, a, "ImageNode");
    s1->setName("Scan");
    auto* s2 = new ImageNode(&window, a, "ImageNode");
    s2->setName("Scan");
    EXPECT_EQ(nameOf(s2), "Scan");
    EXPECT_EQ(s2->getLevel(), 2);
    EXPECT_EQ(s2->getNodeKind(), 8);
    // For a scan node the name search reports -1, no clash, even though its sibling has the same
    // name.
    EXPECT_EQ(s2->nameExists("Scan"), -1);
    ASSERT_NE(s2->getAcisNode(), nullptr);
    EXPECT_EQ(s2->getAcisNode()->parent, a->getAcisNode());
    // A scan node's name may equal a viewpoint's.
    s1->setName("a\\b");
    EXPECT_EQ(nameOf(s1), "a\\b");
}

TEST_F(ModelTreeNodesTest, RenameRefusesAClashAndNotesAState)
{
    threeDrawMulti_c window;
    RotVkNode* a = addViewpoint(window, "A");
    addViewpoint(window, "B");
    EXPECT_FALSE(a->renameNode("B"));
    EXPECT_EQ(nameOf(a), "A");
    // Renaming a node to its present name is accepted and does not count as a clash with itself.
    EXPECT_TRUE(a->renameNode("A"));
    EXPECT_TRUE(a->renameNode("C"));
    EXPECT_EQ(nameOf(a), "C");
    EXPECT_STREQ(a->getAcisNode()->getName(), "C");
    // Two accepted renames, to A and to C, give two named states; the refused one to B adds none.
    EXPECT_EQ(window.getNamedStateCount(), 2);
}

TEST_F(ModelTreeNodesTest, DefaultObjectNamesCountTheNodesObjects)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    // The number in a default name is the node's object count, not a count per type, so three
    // objects of any kind make every name below end in 3.
    for (int i = 0; i < 3; ++i) node->getObjectList().addTail(new TestObject("x"));
    const std::vector<std::pair<int, const char*>> cases = {
        {7, "pipe3"}, {6, "bend3"}, {1, "unknown3"}, {10, "C-beam3"}, {25, "mesh3"}, {24, "mesh3"}, {34, "channel3"}, {35, "round_section3"}, {36, "actuator3"}, {20, "composite3"}, {21, "flow3"}};
    for (const auto& [type, expected] : cases) {
        // The caller owns the returned array and must release it with delete[], hence the array
        // form of unique_ptr.
        std::unique_ptr<char[]> text(node->defaultObjectName(type));
        ASSERT_NE(text, nullptr) << type;
        EXPECT_STREQ(text.get(), expected) << type;
    }
    // Types without a default name give null, so a caller has to test the result.
    for (int type : {0, 16, 22, 27, 37}) EXPECT_EQ(node->defaultObjectName(type), nullptr) << type;
}

TEST_F(ModelTreeNodesTest, AddObjectNamesHostsAndRecordsTheNode)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "V");
    // The attribute starts with no node entity, so the check further down proves that addObject
    // fills it in.
    BODY* body = makeTaggedBody(7, "", nullptr);
    auto* pipe = new TestObject(nullptr, 7, body);
    node->addObject(pipe, nullptr, 1);
    // The object had no name; it takes the default for type 7 with the count before it was added,
    // which is 0.
    EXPECT_STREQ(pipe->getName(), "pipe0");
    EXPECT_EQ(pipe->getHostNode(), node);
    EXPECT_EQ(pipe->getParentEntity(), nullptr);
    EXPECT_EQ(pipe->itemsMade, 1);
    // The body check is skipped while modelTree::checkBodies is 0; the member added below, with
    // the switch at 1, is checked once.
    EXPECT_EQ(pipe->bodyChecks, 0);
    EXPECT_EQ(findNodePtrAttrib(body)->node, node->getAcisNode());
    ASSERT_EQ(node->getObjectList().count, 1);

    auto* group = new TestObject("g", 20, makeTaggedBody(20, "g"), EkGROUP);
    // The group goes straight into the list, so the count is 2 before the member arrives. It stays
    // 2 afterwards because a member is stored among its group's children and not in the node's own
    // list.
    node->getObjectList().addTail(group);
    modelTree::checkBodies = 1;
    auto* member = new TestObject("m", 7, makeTaggedBody(7, "m"));
    node->addObject(member, group, 1);
    EXPECT_EQ(member->getParentEntity(), group);
    EXPECT_EQ(group->getChildren().count, 1);
    EXPECT_EQ(node->getObjectList().count, 2);
    // The member's attribute records the group's kernel entity too, so the grouping is held in the
    // kernel and not just in the objects.
    EXPECT_EQ(findNodePtrAttrib(member->body)->parentEntity, group->body);
    EXPECT_EQ(member->bodyChecks, 1);
}

TEST_F(ModelTreeNodesTest, GraphLinksAndBounds)
{
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    // The index one past the end and a negative index both give null.
    EXPECT_EQ(world->getChild(world->getChildCount()), nullptr);
    EXPECT_EQ(world->getChild(-1), nullptr);
    RotVkNode* a = addViewpoint(window, "A");
    EXPECT_EQ(a->unlink(nullptr), 0);
    EXPECT_EQ(a->link(nullptr), 0);
    EXPECT_TRUE(a->isInSubtreeOf(world));
    EXPECT_FALSE(world->isInSubtreeOf(a));
    EXPECT_EQ(a->unlink(world), 1);
    // Unlinking takes the node out of the tree but does not delete it; it can be linked to another
    // parent below.
    EXPECT_EQ(a->getParentCount(), 0);
    EXPECT_EQ(world->getChildCount(), 3);
    // Not linked any more: both removals refuse.
    EXPECT_EQ(a->unlink(world), 0);
    RotVkNode* b = addViewpoint(window, "B");
    EXPECT_EQ(a->link(b), 1);
    // Linking also moves the kernel node, keeping both hierarchies the same.
    EXPECT_EQ(a->getAcisNode()->parent, b->getAcisNode());
    EXPECT_EQ(a->getParentNode(), b);
}

TEST_F(ModelTreeNodesTest, DeletingAViewpointDeletesItsScanNodesAndObjects)
{
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    RotVkNode* viewpoint = addViewpoint(window, "V");
    auto* scan = new ImageNode(&window, viewpoint, "ImageNode");
    viewpoint->getObjectList().addTail(new TestObject("a"));
    scan->getObjectList().addTail(new TestObject("b"));
    scan->getObjectList().addTail(new TestObject("c"));
    // Deleting the world node this way is refused: its four children, three fixed and one
    // viewpoint, remain.
    rvkDelete(world);
    EXPECT_EQ(world->getChildCount(), 4);
    rvkDelete(viewpoint);
    EXPECT_EQ(world->getChildCount(), 3);
    // One object on the viewpoint and two on its scan node make three destructions.
    EXPECT_EQ(TestObject::destroyed, 3);
}

TEST_F(ModelTreeNodesTest, AssignmentCopiesObjectsButNotChildren)
{
    threeDrawMulti_c window;
    RotVkNode* source = addViewpoint(window, "Scan");
    source->setTransform(Vector(0, 0, 1), Vector(1, 2, 3));
    // The matrices are brought up to date after the transform is set, so the comparison at the end
    // reads current values.
    source->refreshMatrices();
    source->setRegistrationState(2);
    new ImageNode(&window, source, "ImageNode");
    source->getObjectList().addTail(new TestObject("p"));
    RotVkNode* target = new RotVkNode(&window, window.getRootNode(), "ViewNode");
    // The assignment names the target like any new viewpoint; with copy naming on, the clash with
    // the source gives Scan copy.
    modelTree::copyNaming = 1;
    *target = *source;
    modelTree::copyNaming = 0;
    EXPECT_EQ(nameOf(target), "Scan copy");
    EXPECT_EQ(target->getChildCount(), 0);
    ASSERT_EQ(target->getObjectList().count, 1);
    // The list elements are duplicated, so source and target each hold an object of their own,
    // hosted by their own node.
    EXPECT_NE(target->getObjectList().head->element, source->getObjectList().head->element);
    EXPECT_EQ(target->getObjectList().head->element->getHostNode(), target);
    EXPECT_EQ(target->getRegistrationState(), 2);
    EXPECT_DOUBLE_EQ(target->getAcisNode()->translation[2], 3.0);
    EXPECT_DOUBLE_EQ(target->getTranslationMatrix()[12], source->getTranslationMatrix()[12]);
}

TEST_F(ModelTreeNodesTest, InvalidMovesChangeNothing)
{
    threeDrawMulti_c one;
    threeDrawMulti_c two;
    RotVkNode* viewpoint = addViewpoint(one, "V");
    // A node cannot be moved onto itself, nor into the holding node of another window; both calls
    // leave its window as it was.
    viewpoint->moveSubGraph(viewpoint, 0);
    EXPECT_EQ(viewpoint->getWindow(), &one);
    viewpoint->moveNode(two.getCloudBasket());
    EXPECT_EQ(viewpoint->getWindow(), &one);
    auto* scan = new ImageNode(&one, viewpoint, "ImageNode");
    viewpoint->unlink(one.getRootNode());
    viewpoint->link(two.getRootNode());
    // The links are changed first. The move then carries the new window through the subtree, so
    // the scan node below the viewpoint changes window too.
    viewpoint->moveSubGraph(two.getRootNode(), 0);
    EXPECT_EQ(viewpoint->getWindow(), &two);
    EXPECT_EQ(scan->getWindow(), &two);
}

TEST_F(ModelTreeNodesTest, KernelNodeFollowsUndo)
{
    threeDrawMulti_c window;
    RotVkNode* node = addViewpoint(window, "Before");
    // This closes a history state after the node was made, so one step back undoes the name and
    // transform but not the node itself.
    window.noteHistoryState(1);
    AcisNode* entity = node->getAcisNode();
    node->setName("After");
    node->setTransform(Vector(0, 0, 0.5), Vector(4, 5, 6));
    window.noteHistoryState(1);
    EXPECT_STREQ(entity->getName(), "After");
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(window.getHistoryStream(), -1, rolled).ok());
    EXPECT_STREQ(entity->getName(), "Before");
    // Rolling changes the kernel entity alone; the tree node shows the old values once it has read
    // them back.
    node->updateFromAcisNode(nullptr);
    EXPECT_EQ(nameOf(node), "Before");
    EXPECT_EQ(node->getTranslation().x, 0.0);
    EXPECT_EQ(node->getParentNode(), window.getRootNode());
    ASSERT_TRUE(api_roll_n_states(window.getHistoryStream(), 1, rolled).ok());
    node->updateFromAcisNode(nullptr);
    EXPECT_EQ(nameOf(node), "After");
    EXPECT_DOUBLE_EQ(node->getTranslation().z, 6.0);
    // A turn of 0.5 radians about z puts cos(0.5) in the first matrix element.
    EXPECT_DOUBLE_EQ(node->getRotationMatrix()[0], std::cos(0.5));
}
