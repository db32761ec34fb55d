/*
 * Exercises copying, cutting, pasting and adding nodes in a window's tree, checking names,
 * parents, transforms and child counts. A copy or cut fills a node list and a cut flag that are
 * shared by the whole process, and pasteNode on the receiving node works from both. The fixture
 * therefore resets them after each test, so that one test's state does not reach the next. Windows
 * built here start with three children under the root, which the expected counts and indices
 * include.
 */
#include "ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"

namespace {
class NodeEditingTest : public ModelTreeTest {
protected:
    void TearDown() override
    {
        nodeClipboard().clear();
        clipboardIsCut() = false;
        ModelTreeTest::TearDown();
    }
};

// A null node gives a text that no expected name matches, so a failed lookup fails the comparison
// instead of crashing the run.
std::string nameOf(const RotVkNode* node) { return node != nullptr ? node->getName() : "<none>"; }
}  // namespace

TEST_F(NodeEditingTest, CopiedViewpointsArePastedWithCopyNamesAndTheirScans)
{
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    RotVkNode* scanViewpoint = addViewpoint(window, "Scan");
    scanViewpoint->setTransform(Vector(0, 0, 0.5), Vector(1, 2, 3));
    auto* scan = new ImageNode(&window, scanViewpoint, "ImageNode");
    scan->setName("dir\\s1.wzc");
    scanViewpoint->getObjectList().addTail(new TestObject("pipe0", 7));
    scanViewpoint->copyToClipboard();
    EXPECT_FALSE(clipboardIsCut());
    world->pasteNode();
    world->pasteNode();
    // Three initial children, "Scan" and the two pastes make 6, so the copies stand at indices 4
    // and 5.
    ASSERT_EQ(world->getChildCount(), 6);
    RotVkNode* first = world->getChildNode(4);
    RotVkNode* second = world->getChildNode(5);
    EXPECT_EQ(nameOf(first), "Scan copy");
    EXPECT_EQ(nameOf(second), "Scan copy2");
    EXPECT_DOUBLE_EQ(first->getTranslation().y, 2.0);
    EXPECT_DOUBLE_EQ(first->getAcisNode()->translation[2], 3.0);
    ASSERT_EQ(first->getChildCount(), 1);
    EXPECT_EQ(nameOf(first->getChildNode(0)), "dir\\s1.wzc");
    EXPECT_EQ(first->getChildNode(0)->getAcisNode()->parent, first->getAcisNode());
    EXPECT_EQ(first->getObjectList().count, 1);
    EXPECT_EQ(window.getNamedStateCount(), 2);
    // The clipboard keeps its nodes; a deleted node leaves it.
    EXPECT_EQ(nodeClipboard().size(), 1u);
    rvkDelete(scanViewpoint);
    EXPECT_TRUE(nodeClipboard().empty());
}

TEST_F(NodeEditingTest, CutScanNodesMoveToAnotherViewpoint)
{
    threeDrawMulti_c window;
    RotVkNode* a = addViewpoint(window, "A");
    RotVkNode* b = addViewpoint(window, "B");
    auto* scan = new ImageNode(&window, a, "ImageNode");
    scan->cutToClipboard();
    EXPECT_TRUE(clipboardIsCut());
    b->pasteNode();
    EXPECT_FALSE(clipboardIsCut());
    EXPECT_EQ(a->getChildCount(), 0);
    ASSERT_EQ(b->getChildCount(), 1);
    // The same pointer is expected: pasting after a cut moves the node itself, whereas pasting
    // after a copy makes a new one.
    EXPECT_EQ(b->getChildNode(0), scan);
    EXPECT_EQ(scan->getAcisNode()->parent, b->getAcisNode());
}

TEST_F(NodeEditingTest, InvalidPastesCreateNothing)
{
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    RotVkNode* a = addViewpoint(window, "A");
    RotVkNode* b = addViewpoint(window, "B");
    auto* scan = new ImageNode(&window, a, "ImageNode");
    // A scan node is refused directly under the world view, and a viewpoint under another
    // viewpoint; a refused copy returns null.
    EXPECT_EQ(scan->copySubGraph(world), nullptr);
    EXPECT_EQ(a->copySubGraph(b), nullptr);
    a->copyToClipboard();
    b->pasteNode();
    EXPECT_EQ(b->getChildCount(), 0);
    EXPECT_EQ(world->getChildCount(), 5);
    // A cut viewpoint pasted onto itself stays where it is.
    nodeClipboard().clear();
    a->cutToClipboard();
    a->pasteNode();
    EXPECT_EQ(a->getParentNode(), world);
}

TEST_F(NodeEditingTest, AddedNodesAndEmptyViewpoints)
{
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    RotVkNode* survey = world->addNode(false);
    EXPECT_EQ(nameOf(survey), "Survey_1");
    RotVkNode* v = addViewpoint(window, "V");
    EXPECT_EQ(nameOf(v->addNode(false)), "ImageNode 1");
    EXPECT_EQ(nameOf(v->addNode(false)), "ImageNode 2");
    EXPECT_EQ(v->getChildNode(0)->getLevel(), 2);
    EXPECT_EQ(v->getChildNode(0)->addNode(false), nullptr);
    EXPECT_EQ(v->addNode(true), nullptr);
    addViewpoint(window, "Viewpoint-2");
    // "Viewpoint-2" is taken, so the three new ones get the numbers 1, 3 and 4: numbering steps
    // over names in use.
    EXPECT_EQ(world->createEmptyViewpoints("Viewpoint", 3), 3);
    const int n = world->getChildCount();
    EXPECT_EQ(nameOf(world->getChildNode(n - 3)), "Viewpoint-1");
    EXPECT_EQ(nameOf(world->getChildNode(n - 2)), "Viewpoint-3");
    EXPECT_EQ(nameOf(world->getChildNode(n - 1)), "Viewpoint-4");
    EXPECT_EQ(world->getChildNode(n - 1)->getRegistrationState(), 3);
    EXPECT_EQ(world->createEmptyViewpoints("Viewpoint", 0), 0);
}
