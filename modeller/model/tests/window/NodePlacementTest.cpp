// The viewpoint placement dialog on real nodes of a model window: edits move
// the node at once but its kernel node only on Apply, which notes one undo
// step; Reset reads the recorded placement back; a deleted node leaves the
// dialog empty.

#include "ModelTreeFixture.h"

#include "modeller/dialogs/ViewpointPlacementPopUp.h"
#include "modeller/model/NodePlacementTarget.h"
#include "modeller/view3d/WindowPlacement.h"

#include <QApplication>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// Holds a window with one viewpoint and one recorded history state, so that a single Apply can be
// undone.
class NodePlacement : public ModelTreeTest {
public:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        ASSERT_NE(testApplication(), nullptr);
        // The dialog sees the window through its adapter, as in the program.
        previousLookup = std::exchange(placementWindowLookup(), &placementWindowOf);
        window = std::make_unique<threeDrawMulti_c>(true);
        viewpoint = addViewpoint(*window, "Station");
        // Records the node while it is still unrotated and at the origin. The undo test expects to
        // come back to these zeros.
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        // The dialog may be showing a node of the window, so it is destroyed before the window is.
        destroyViewpointPlacementDialog();
        window.reset();
        placementWindowLookup() = previousLookup;
        ModelTreeTest::TearDown();
    }
    ViewpointPlacementPopUp* shownDialog(RotVkNode* node)
    {
        // Opens the dialog the way the program does, through the node. The result is null if no
        // dialog came up or it is of another class, hence the ASSERT_NE in the callers.
        node->placement();
        return dynamic_cast<ViewpointPlacementPopUp*>(viewpointPlacementDialog());
    }

    std::unique_ptr<threeDrawMulti_c> window;
    // The lookup is shared by the whole process, so what SetUp found there is kept and put back.
    PlacementWindowLookup previousLookup = nullptr;
    RotVkNode* viewpoint = nullptr;
};

TEST_F(NodePlacement, PlacementViewsFromTheNodeAndFillsTheDialog)
{
    ViewpointPlacementPopUp* dialog = shownDialog(viewpoint);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(viewpointPlacementNode(), viewpoint);
    EXPECT_EQ(window->getViewingNode(), viewpoint);
    auto* target = dynamic_cast<NodePlacementTarget*>(dialog->getTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getName(), "Station");
    // The root has level 0, so a viewpoint directly below it has 1.
    EXPECT_EQ(target->getLevel(), 1);
    EXPECT_TRUE(target->hasAcisNode());
    EXPECT_EQ(target->getTrafficLight(), viewpoint->getTrafficLight());
}

TEST_F(NodePlacement, EditsReachTheKernelNodeOnlyOnApplyAsOneUndoStep)
{
    ViewpointPlacementPopUp* dialog = shownDialog(viewpoint);
    ASSERT_NE(dialog, nullptr);
    const int states = window->getNamedStateCount();
    // The dialog takes degrees and a component index, 2 being z, while the node holds radians: 30
    // becomes about 0.5236.
    dialog->setRotationDegs(30, 2);
    dialog->setTranslation(Vector(1, 2, 3));
    EXPECT_NEAR(viewpoint->getRotation().z, 30 * M_PI / 180, 1e-12);
    EXPECT_EQ(viewpoint->getTranslation().y, 2.0);
    // The drawing matrices follow at once.
    EXPECT_NEAR(viewpoint->getRotationMatrix()[0], std::cos(30 * M_PI / 180), 1e-12);
    const AcisNode* kernelNode = viewpoint->getAcisNode();
    EXPECT_EQ(kernelNode->rotation[2], 0.0);
    EXPECT_EQ(kernelNode->translation[1], 0.0);

    dialog->recordApply();
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    EXPECT_NEAR(viewpoint->getAcisNode()->rotation[2], 30 * M_PI / 180, 1e-12);
    EXPECT_EQ(viewpoint->getAcisNode()->translation[1], 2.0);

    // One undo clears both the rotation and the translation, which shows that the two edits were
    // noted as a single state.
    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(viewpoint->getRotation().z, 0.0);
    EXPECT_EQ(viewpoint->getTranslation().y, 0.0);
    ASSERT_NE(window->redo(), 0);
    EXPECT_NEAR(viewpoint->getRotation().z, 30 * M_PI / 180, 1e-12);
}

TEST_F(NodePlacement, ResetReadsTheRecordedPlacementBack)
{
    viewpoint->setTransform(Vector(0, 0, 0.5), Vector(4, 0, 0));
    viewpoint->refreshMatrices();
    ViewpointPlacementPopUp* dialog = shownDialog(viewpoint);
    ASSERT_NE(dialog, nullptr);
    dialog->step(true, 0, 1);
    dialog->step(false, 2, 1);
    EXPECT_NE(viewpoint->getTranslation().x, 4.0);
    dialog->resetMembers();
    // Compared exactly: the values are read back and not computed by reversing the steps, so no
    // rounding error may remain.
    EXPECT_EQ(viewpoint->getTranslation().x, 4.0);
    EXPECT_EQ(viewpoint->getRotation().z, 0.5);
    // Name, parent and child order stay as they were.
    EXPECT_STREQ(viewpoint->getName(), "Station");
    // The viewpoint was added last, so its place is the root's last index. A reset must not take
    // the node out and hang it in elsewhere.
    EXPECT_EQ(window->getRootNode()->getChildNode(window->getRootNode()->getChildCount() - 1), viewpoint);
}

TEST_F(NodePlacement, TheNodeMenusPlacementEntriesOpenTheDialog)
{
    auto* scan = new RotVkNode(window.get(), viewpoint, "ImageNode");
    // Each row pairs a node with the menu list of its kind, 0 for the world view, 1 for a
    // viewpoint and 2 for a scan node, and with the index of the placement entry in that list.
    const struct {
        RotVkNode* node;
        int menu, entry;
    } entries[] = {{window->getRootNode(), 0, 7}, {viewpoint, 1, 15}, {scan, 2, 16}};
    for (const auto& e : entries) {
        // The dialog is not closed between the rows, so it also has to change over from one node
        // to the next.
        e.node->linkCallListView(e.menu, e.entry);
        EXPECT_EQ(viewpointPlacementNode(), e.node) << e.menu;
    }
}

TEST_F(NodePlacement, ARenameRefillsOnlyTheNodeShown)
{
    RotVkNode* other = addViewpoint(*window, "North");
    ViewpointPlacementPopUp* dialog = shownDialog(viewpoint);
    ASSERT_NE(dialog, nullptr);
    // This node is not the one shown, so its update must not pull the dialog over to it.
    other->updateViewpointPlacement();
    EXPECT_EQ(viewpointPlacementNode(), viewpoint);
    viewpoint->setName("Station 2");
    viewpoint->updateViewpointPlacement();
    EXPECT_EQ(viewpointPlacementNode(), viewpoint);
}

TEST_F(NodePlacement, ADeletedNodeLeavesTheDialogEmpty)
{
    ViewpointPlacementPopUp* dialog = shownDialog(viewpoint);
    ASSERT_NE(dialog, nullptr);
    viewpoint->clearNode();
    delete viewpoint;
    viewpoint = nullptr;
    // The dialog itself stays alive with a null target, and the step at the end of the test has to
    // cope with that.
    EXPECT_EQ(viewpointPlacementNode(), nullptr);
    EXPECT_EQ(dialog->getTarget(), nullptr);
    dialog->step(true, 0, 1);  // nothing to reach
}

}  // namespace
