// The modelled objects hold the pointer of the window they are shown in and
// reach its document, and through the document's notifications the window,
// without the window's class: found while the window lives, forgotten with it.

#include "EntityFixture.h"

#include "modeller/entities/Constraint.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"

#include <memory>
#include <set>

namespace {

class WindowOfObjects : public EntityTest {};

TEST_F(WindowOfObjects, ItsDocumentIsFoundWhileTheWindowLives)
{
    // Holds the address beyond the block, so that the lookup can be asked about a window that has
    // been destroyed.
    const threeDrawClass_c* gone = nullptr;
    {
        threeDrawMulti_c window(true);
        threeDrawMulti_c other(true);
        gone = &window;
        // Two windows are open at once, so a lookup that returned the newest or the active
        // document for either owner would fail one of these checks.
        EXPECT_EQ(ModelDocument::ofOwner(&window), &window.document());
        EXPECT_EQ(ModelDocument::ofOwner(&other), &other.document());
        setActiveThreeDrawWindow(&other);
        EXPECT_EQ(ModelDocument::active(), &other.document());
        // Going back to the first window shows that the active document follows the setting, not
        // the order in which the windows were made.
        setActiveThreeDrawWindow(&window);
        EXPECT_EQ(ModelDocument::active(), &window.document());
        EXPECT_EQ(windowFindNode(&window, nullptr), window.getRootNode());
        EXPECT_EQ(windowFindNode(&other, nullptr), other.getRootNode());
    }
    EXPECT_EQ(ModelDocument::ofOwner(gone), nullptr);
    // The test never clears the active window itself; destroying it must do so, or this would
    // still yield the document of a dead window.
    EXPECT_EQ(ModelDocument::active(), nullptr);
    // A document made without a window is no window's.
    ModelDocument windowless;
    EXPECT_EQ(ModelDocument::ofOwner(nullptr), nullptr);
    EXPECT_EQ(windowFindNode(nullptr, nullptr), nullptr);
    // With no window there are no names to collide with, so a filled name is free; an empty one is
    // refused even then.
    EXPECT_TRUE(windowIsNameFree(nullptr, "Pipe 1"));
    EXPECT_FALSE(windowIsNameFree(nullptr, ""));
}

TEST_F(WindowOfObjects, WhatTheyAskReachesTheirWindow)
{
    threeDrawMulti_c window(true);
    // Three different coordinates make swapped axes show up.
    windowLookAt(&window, Vector(4, 5, 6));
    EXPECT_DOUBLE_EQ(window.getViewCentre().x, 4);
    EXPECT_DOUBLE_EQ(window.getViewCentre().y, 5);
    EXPECT_DOUBLE_EQ(window.getViewCentre().z, 6);

    auto* object = new PlainObject(window.getRootNode(), nullptr);
    window.getRootNode()->getObjectList().addTail(object);
    windowSetCurrentEntity(&window, object);
    EXPECT_EQ(window.getCurrentEntity(), object);
    // Addresses are compared here: the caller must get the window's own state to change, not a
    // copy of it.
    EXPECT_EQ(windowManipulation(&window), &window.getManipulationState());
    EXPECT_FALSE(windowModellingControlShown(&window));
    // A model window holds plans; the notifications say so.
    EXPECT_TRUE(static_cast<bool>(window.document().notifications().hookedPlans));
}

// The objects hold their node and document as handles: what they ask
// through them is what the node, the document and the window hold.
TEST_F(WindowOfObjects, TheirHandlesAnswerForTheNodeAndTheDocument)
{
    application();
    threeDrawMulti_c window(true);
    RotVkNode* root = window.getRootNode();
    auto* node = new RotVkNode(&window, root, "ViewNode");
    // The first vector is the rotation, left at zero, and the second the translation. Point (1, 2,
    // 3) in the node therefore lies at (11, 22, 33) in the world, which the conversions below
    // check both ways.
    node->setTransformVectors(Vector(0, 0, 0), Vector(10, 20, 30));
    // Brings the node's matrices in line with the new vectors before points are converted.
    node->refreshMatrices();

    EXPECT_EQ(hostParentNode(node), root);
    EXPECT_EQ(hostWorldView(node), root);
    // Fatal on failure, since the next line takes the count minus one as an index and would ask
    // for child -1 of an empty root.
    ASSERT_GT(hostChildCount(root), 0);
    // The new node is expected last, so children keep the order in which they were added.
    EXPECT_EQ(hostChildNode(root, hostChildCount(root) - 1), node);
    // The root is in the set itself, so a node counts as an ancestor of its own here.
    EXPECT_EQ(hostCommonAncestor(std::set<RotVkNode*>{node, root}), root);
    Vector world, local;
    hostLocalToWorld(node, world, Vector(1, 2, 3));
    EXPECT_DOUBLE_EQ(world.x, 11);
    EXPECT_DOUBLE_EQ(world.y, 22);
    EXPECT_DOUBLE_EQ(world.z, 33);
    hostWorldToLocal(node, local, world);
    EXPECT_NEAR(local.x, 1, 1e-12);
    EXPECT_NEAR(local.z, 3, 1e-12);
    EXPECT_DOUBLE_EQ(hostTranslation(node).y, 20);

    auto limits = std::make_unique<Constraint>();
    limits->setLimits(0, 5, -5);
    // Taken before the move below, after which the unique_ptr is empty and could no longer tell
    // which object was handed over.
    Constraint* held = limits.get();
    hostSetConstraint(node, std::move(limits));
    EXPECT_EQ(hostConstraint(node), held);
    EXPECT_EQ(node->getConstraint(), held);
    // Passing null takes the constraint off the node again.
    hostSetConstraint(node, nullptr);
    EXPECT_EQ(node->getConstraint(), nullptr);
    // Same address, so links changed through the handle are the node's own.
    EXPECT_EQ(&hostConnectorLinks(*node), &node->getConnectorLinks());

    ModelDocument* document = documentOfWindow(&window);
    // A wrong or null document ends the test here, as the checks that follow all build on it.
    ASSERT_EQ(document, &window.document());
    EXPECT_EQ(hostDocument(node), document);
    EXPECT_EQ(documentRootNode(document), root);
    EXPECT_EQ(documentCloudBasket(document), window.document().getCloudBasket());
    EXPECT_FALSE(documentIsSingleScan(document));
    EXPECT_TRUE(documentHasProjection(document));

    // The window's settings, read and written through the document's window.
    window.setThinningDistance(0.25);
    // The fallback 0.01 differs from the stored 0.25, so the result proves that the window was
    // asked; the percentage below does the same with 50 against 70.
    EXPECT_DOUBLE_EQ(windowThinningDistance(&window, 0.01), 0.25);
    windowSetThinningDistance(&window, 0.5);
    EXPECT_DOUBLE_EQ(window.getThinningDistance(), 0.5);
    window.setDecimationPercentage(70);
    EXPECT_EQ(windowDecimationPercentage(&window, 50), 70);
    windowLookAt(&window, Vector(1, 2, 3));
    Vector centre;
    ASSERT_TRUE(windowViewCentre(&window, centre));
    EXPECT_DOUBLE_EQ(centre.y, 2);
    // The node was made with a pointer to the window, so it goes first; the window is destroyed at
    // the end of the scope.
    delete node;
}

// Without a node, a document or a window each answers the empty answer (or
// the caller's fallback) and changes nothing.
TEST_F(WindowOfObjects, WithoutANodeOrDocumentTheyAnswerNothing)
{
    EXPECT_EQ(hostParentNode(nullptr), nullptr);
    EXPECT_EQ(hostChildCount(nullptr), 0);
    EXPECT_EQ(hostChildNode(nullptr, 0), nullptr);
    EXPECT_EQ(hostWorldView(nullptr), nullptr);
    EXPECT_FALSE(hostIsLocked(nullptr));
    EXPECT_EQ(hostTrafficLight(nullptr), 0);
    EXPECT_EQ(hostReferenceGroup(nullptr), nullptr);
    EXPECT_EQ(hostConstraint(nullptr), nullptr);
    EXPECT_EQ(hostDefaultObjectName(nullptr, 0), nullptr);
    EXPECT_EQ(hostClearObjects(nullptr), 0);
    // Start values no conversion of (1, 1, 1) would be mistaken for; the call must leave them
    // alone.
    Vector unchanged(7, 8, 9);
    hostLocalToWorld(nullptr, unchanged, Vector(1, 1, 1));
    EXPECT_DOUBLE_EQ(unchanged.x, 7);

    EXPECT_EQ(documentOfWindow(nullptr), nullptr);
    EXPECT_EQ(documentRootNode(nullptr), nullptr);
    EXPECT_EQ(documentCloudBasket(nullptr), nullptr);
    EXPECT_EQ(documentFindObjectOfEntity(nullptr, nullptr), nullptr);
    EXPECT_EQ(documentUndo(nullptr), 0);
    EXPECT_EQ(documentRedo(nullptr), 0);
    EXPECT_EQ(documentFileName(nullptr), "");
    EXPECT_TRUE(documentActiveClouds(nullptr).empty());
    EXPECT_EQ(documentForEachLoadedScan(nullptr, nullptr, false), 0);
    EXPECT_FALSE(documentHasProjection(nullptr));

    // The same query that gave the window's 0.25 above now hands back the caller's fallback.
    EXPECT_DOUBLE_EQ(windowThinningDistance(nullptr, 0.01), 0.01);
    EXPECT_EQ(windowDecimationPercentage(nullptr, 50), 50);
    EXPECT_FALSE(windowIsSingle(nullptr));
    EXPECT_EQ(windowSelectedCloud(nullptr), nullptr);
    EXPECT_EQ(windowCurrentEntity(nullptr), nullptr);
    Vector centre(1, 1, 1);
    // False tells the caller that the centre was not filled in, and the check below shows it keeps
    // its old value.
    EXPECT_FALSE(windowViewCentre(nullptr, centre));
    EXPECT_DOUBLE_EQ(centre.x, 1);
    double inlier = 3, value = 0;
    int iterations = 4;
    // One variable serves for the four outputs that are not checked; only the inlier distance and
    // the iteration count are tested for being left as they were.
    EXPECT_FALSE(windowFittingValues(nullptr, inlier, value, value, iterations, value, value));
    EXPECT_DOUBLE_EQ(inlier, 3);
    EXPECT_EQ(iterations, 4);
}

}  // namespace
