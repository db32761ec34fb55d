// The flat scan lists of a window, scans found by name, the scans near a box,
// the extents of the loaded scans and the tie-in cones.
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ModelWindowServices.h"
#include "scan/images/XYZImage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <memory>

namespace {

// Builds small model trees in a window without showing it. The tests rely on the order of the
// tree: the model node comes first, then its fixed children, then each viewpoint followed by its
// scans.
class WindowScanListsTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        testApplication();
        window = std::make_unique<threeDrawMulti_c>(false);
    }
    void TearDown() override
    {
        // The active window is a global pointer, so it is cleared before the window it may name is
        // destroyed.
        setActiveThreeDrawWindow(nullptr);
        window.reset();
        ModelTreeTest::TearDown();
    }
    // Puts a scan node under the viewpoint. Without loaded the node has a name but no image, which
    // is how the tests tell listed scans from loaded ones.
    ImageNode* addScan(RotVkNode* viewpoint, const char* name, bool loaded)
    {
        auto* scan = new ImageNode(window.get(), viewpoint, "ImageNode");
        scan->setName(name);
        if (loaded) {
            auto* image = new XYZImage;
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in
            // a function that returns a pointer.
            EXPECT_TRUE(image->allocateGrid(4, 3, true, true, true));
            // The image's path carries a folder that the node's name lacks, so a lookup by the one
            // does not find the other.
            image->setNameAndPath(std::string("Scans\\") + name);  // named "Scans\\<name>"
            scan->adoptImage(image);
        }
        return scan;
    }
    std::unique_ptr<threeDrawMulti_c> window;
};

TEST_F(WindowScanListsTest, AModelWithoutViewpointsListsItsModelNodeOnly)
{
    // The cloud basket and the clipboard are the model node's first children.
    const int fixed = window->getRootNode()->getChildCount();
    // The three lists run in parallel: one index stands for the same tree node in each of them.
    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> windows;
    std::vector<RotVkNode*> nodes;
    EXPECT_EQ(window->listScanImages(images, windows, nodes), 1 + fixed);
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i], nullptr);
        EXPECT_EQ(windows[i], nullptr);
        EXPECT_EQ(nodes[i], nullptr);
    }
}

TEST_F(WindowScanListsTest, ListsGiveEachScanOneIndexAfterItsViewpoint)
{
    const int fixed = window->getRootNode()->getChildCount();
    RotVkNode* a = addViewpoint(*window, "A");
    ImageNode* a1 = addScan(a, "a1.wzc", true);
    ImageNode* a2 = addScan(a, "a2.wzc", false);
    RotVkNode* b = addViewpoint(*window, "B");
    ImageNode* b1 = addScan(b, "b1.wzc", true);

    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> windows;
    std::vector<RotVkNode*> nodes;
    const int count = window->listScanImages(images, windows, nodes);
    // Model, fixed nodes, A, a1, a2, B, b1.
    ASSERT_EQ(count, 1 + fixed + 5);
    // The model is entry 0 and the fixed nodes follow, so A comes right after them. With two fixed
    // nodes A is entry 3, a1 4, a2 5, B 6 and b1 7, eight entries in all.
    const int at = 1 + fixed;
    EXPECT_EQ(nodes[at], nullptr);  // viewpoint A
    EXPECT_EQ(nodes[at + 1], a1);
    EXPECT_EQ(nodes[at + 2], a2);
    EXPECT_EQ(nodes[at + 3], nullptr);  // viewpoint B
    EXPECT_EQ(nodes[at + 4], b1);
    EXPECT_EQ(images[at + 1], a1->getImage());
    EXPECT_EQ(images[at + 2], nullptr);  // not loaded
    EXPECT_EQ(images[at + 4], b1->getImage());

    // A hidden viewpoint keeps its entries, without images.
    b->setVisible(false);
    // Hiding keeps the count and the indices as they were, so an index taken earlier still names
    // the same node.
    window->listScanImages(images, windows, nodes);
    EXPECT_EQ(nodes[at + 4], b1);
    EXPECT_EQ(images[at + 4], nullptr);

    threeDrawClass_c::LoadedScanLists lists;
    // B is still hidden here, so b1 has no point image although its scan is loaded.
    EXPECT_EQ(window->listLoadedScans(lists), count);
    EXPECT_NE(lists.pointImages[at + 1], nullptr);
    EXPECT_EQ(lists.scanImages[at + 1], a1->getImage());
    EXPECT_EQ(lists.nodes[at + 2], a2);
    EXPECT_EQ(lists.pointImages[at + 4], nullptr);

    // One matrix per entry; a hidden scan node's is all zero.
    a2->setVisible(false);
    const auto matrices = window->collectNodeViewMatrices();
    ASSERT_EQ(static_cast<int>(matrices.size()), count);
    EXPECT_EQ(matrices[0][0], 1.0);
    EXPECT_EQ(matrices[static_cast<std::size_t>(at + 1)][15], 1.0);
    // The last element is 1 in an ordinary transform, so a 0 there tells the zero matrix of a
    // hidden node from a real one.
    EXPECT_EQ(matrices[static_cast<std::size_t>(at + 2)][15], 0.0);
}

TEST_F(WindowScanListsTest, ViewMatricesFollowTheViewAndTheNodes)
{
    RotVkNode* a = addViewpoint(*window, "A");
    a->setTransform(Vector(0, 0, 0), Vector(1, 2, 3));
    // A node's matrices are refreshed after each setTransform, before anything reads them.
    a->refreshMatrices();
    ImageNode* s = addScan(a, "s.wzc", false);
    s->setTransform(Vector(0, 0, 0), Vector(10, 0, 0));
    s->refreshMatrices();
    // An unturned view, so that the node offsets read straight off.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(identity, identity + 16, window->getViewRotation());
    // Elements 12, 13 and 14 hold the translation in x, y and z.
    window->getViewTranslation()[12] = 100;
    const auto matrices = window->collectNodeViewMatrices();
    // A is already counted among the children and is the last of them. As the model takes entry 0,
    // the child count is A's own index: two fixed nodes and A give 3.
    const std::size_t at = static_cast<std::size_t>(window->getRootNode()->getChildCount());  // A's entry
    EXPECT_DOUBLE_EQ(matrices[0][12], 100);
    EXPECT_DOUBLE_EQ(matrices[at][12], 101);
    EXPECT_DOUBLE_EQ(matrices[at][13], 2);
    EXPECT_DOUBLE_EQ(matrices[at][14], 3);
    // The offsets add up down the tree: 100 of the view, 1 of the viewpoint and 10 of the scan.
    EXPECT_DOUBLE_EQ(matrices[at + 1][12], 111);
}

TEST_F(WindowScanListsTest, ScansNearABoxAreMarkedTheirViewpointTakesTheLaterScansState)
{
    RotVkNode* a = addViewpoint(*window, "A");
    ImageNode* nearScan = addScan(a, "near.wzc", false);
    ImageNode* farScan = addScan(a, "far.wzc", false);
    farScan->setTransform(Vector(0, 0, 0), Vector(100, 0, 0));
    farScan->refreshMatrices();
    // Stands at the same place as the near scan, so only its name can keep it from being marked or
    // cleared.
    ImageNode* other = addScan(a, "other.xyz", false);
    GenericListView list(nullptr, nullptr, worldViewRole, nullptr, "browser");
    auto row = [&list](const char* name) {
        return new EntityListViewItem(&list, nullptr, false, name, 0, 0, true, true, false, false, false, 0);
    };
    EntityListViewItem& nearItem = *row("near");
    EntityListViewItem& farItem = *row("far");
    EntityListViewItem& viewpointItem = *row("A");
    EntityListViewItem& otherItem = *row("other");
    nearScan->setBrowserItem(&nearItem);
    farScan->setBrowserItem(&farItem);
    a->setBrowserItem(&viewpointItem);
    other->setBrowserItem(&otherItem);
    // Set beforehand to show that the scan is passed over. It is the viewpoint's last child, so if
    // it counted, the viewpoint would come out highlighted in the first pass.
    otherItem.highlighted = true;

    // Nothing happens without an active window.
    window->highlightScansNearPoint(Vector(1, 0, 0), 0, 0, 0, 5);
    EXPECT_FALSE(nearItem.highlighted);

    setActiveThreeDrawWindow(window.get());
    // A box of size zero is the single point (1, 0, 0).
    window->highlightScansNearPoint(Vector(1, 0, 0), 0, 0, 0, 5);
    EXPECT_TRUE(nearItem.highlighted);
    EXPECT_FALSE(farItem.highlighted);
    EXPECT_FALSE(viewpointItem.highlighted);  // the later scan (far) decides
    EXPECT_TRUE(otherItem.highlighted);       // not a ".wzc" scan: left as it was

    // Negative sizes: the corner (96, 0, 0) of the box about (98, 0, 0) is near the far scan.
    window->highlightScansNearPoint(Vector(98, 0, 0), -4, -4, -4, 5);
    // Each call also takes marks back: the near scan was highlighted by the call before and is now
    // over 90 away.
    EXPECT_FALSE(nearItem.highlighted);
    EXPECT_TRUE(farItem.highlighted);
    EXPECT_TRUE(viewpointItem.highlighted);
    // The list is local and goes before the window does, so the nodes must let go of its rows
    // first.
    for (RotVkNode* n : {static_cast<RotVkNode*>(nearScan), static_cast<RotVkNode*>(farScan), a,
                         static_cast<RotVkNode*>(other)})
        n->setBrowserItem(nullptr);
}

TEST_F(WindowScanListsTest, ScansFoundByNameAndSceneExtents)
{
    RotVkNode* a = addViewpoint(*window, "A");
    ImageNode* s = addScan(a, "s.wzc", true);
    s->setTransform(Vector(0, 0, 0), Vector(5, 0, 0));
    s->refreshMatrices();
    addScan(a, "t.wzc", false);

    EXPECT_EQ(window->findScanImageByName("s.wzc"), s->getImage());
    EXPECT_EQ(window->findScanImageByName("t.wzc"), nullptr);
    EXPECT_EQ(window->findScanImageByName("s"), nullptr);  // the whole name only
    const auto bubbles = window->findScanBubbles("nobody");
    EXPECT_EQ(bubbles.first, nullptr);
    EXPECT_EQ(bubbles.second, nullptr);
    Vector origin;
    // Here the scan is looked up by its image's path and not by the node's name, so the bare
    // "s.wzc" fails below.
    ASSERT_TRUE(window->getScanPositionInWorld("Scans\\s.wzc", origin));
    EXPECT_FALSE(window->getScanPositionInWorld("s.wzc", origin));
    // Read after a lookup that failed on the same vector, so a failure leaves the earlier result
    // in place.
    EXPECT_DOUBLE_EQ(origin.x, 5);
    EXPECT_FALSE(window->getScanPositionInWorld("t.wzc", origin));

    Vector lo, hi;
    ASSERT_TRUE(window->getSceneExtents(lo, hi));
    // The extents follow the scan's placement: 10 either side of x = 5 gives -5 to 15, and 2
    // either side of z = 0 gives -2 to 2.
    EXPECT_DOUBLE_EQ(lo.x, -5);
    EXPECT_DOUBLE_EQ(hi.x, 15);
    EXPECT_DOUBLE_EQ(lo.z, -2);
    EXPECT_DOUBLE_EQ(hi.z, 2);
    s->adoptImage(nullptr);
    EXPECT_FALSE(window->getSceneExtents(lo, hi));
    // With no loaded scan the lower corner holds this huge value, so a caller has to check the
    // result before using the corners.
    EXPECT_EQ(lo.x, 1e12);
}

TEST_F(WindowScanListsTest, AnUnmodifiedModelAsksNothingAModifiedOneIsSavedOnUpdate)
{
    messages().clear();
    window->setModified(false);
    window->askSaveModifiedModel();
    EXPECT_TRUE(messages().empty());

    // Static so that the lambda can count without capturing; it is set to 0 again for a repeated
    // run in the same process.
    static int saveAsRuns = 0;
    saveAsRuns = 0;
    SaveModelAsCommand previous = setSaveModelAsCommand([] { ++saveAsRuns; });
    window->setModified(true);
    window->setFileName("m.sat");
    // The fixture's answer to a question of three buttons is not "Save As"
    // (0) unless asked; its answer 2 is "Ignore".
    setMessageCallback([](const char* text, int kind) {
        messages().emplace_back(text, kind);
        return 0;
    });
    window->askSaveModifiedModel();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].second, 9);
    EXPECT_NE(messages()[0].first.find("Model '"), std::string::npos);
    EXPECT_EQ(saveAsRuns, 1);
    // The test never made the window active, so asking did. The command gets no window passed to
    // it and needs another way to find the one meant.
    EXPECT_EQ(activeThreeDrawWindow(), window.get());
    // The command is shared by the whole program, so the former one is put back for later tests.
    setSaveModelAsCommand(previous);
}

TEST_F(WindowScanListsTest, UnloadByTextReachesEveryNodeWhoseNameHoldsItAlsoUnderTheFixedNodes)
{
    // The basket is one of the model's fixed nodes and not a viewpoint, so a search through the
    // viewpoints alone would miss this scan.
    ImageNode* inBasket = addScan(window->getCloudBasket(), "Scan1", true);
    RotVkNode* a = addViewpoint(*window, "A");
    ImageNode* named = addScan(a, "Scan2", true);
    ImageNode* other = addScan(a, "Other", true);
    threeDrawClass_c::unloadScansOfNode(nullptr, "Scan");  // no window: nothing
    EXPECT_NE(named->getImage(), nullptr);
    // The text may stand anywhere in the name: "Scan" reaches "Scan1" and "Scan2" but not "Other".
    threeDrawClass_c::unloadScansOfNode(window.get(), "Scan");
    EXPECT_EQ(inBasket->getImage(), nullptr);
    EXPECT_EQ(named->getImage(), nullptr);
    EXPECT_NE(other->getImage(), nullptr);
}

TEST_F(WindowScanListsTest, MeasuringLineDataIsMadeOnceAWindow)
{
    EXPECT_EQ(getMeasuringLineData(nullptr), nullptr);
    MeasuringLineDataT* data = getMeasuringLineData(window.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(getMeasuringLineData(window.get()), data);
    // Both windows are alive at once, so equal pointers could only mean shared data.
    threeDrawMulti_c other(false);
    EXPECT_NE(getMeasuringLineData(&other), data);
}

TEST_F(WindowScanListsTest, AnObjectNeedsANodeToBeAdded)
{
    auto* object = new TestObject("o");
    // A refused object stays with the caller, undeleted: the same one is added to a node below.
    EXPECT_EQ(window->addObjectToNode(object, nullptr, nullptr), 0);
    RotVkNode* a = addViewpoint(*window, "A");
    EXPECT_EQ(window->addObjectToNode(object, a, nullptr), 1);
    EXPECT_EQ(object->getHostNode(), a);
    EXPECT_EQ(a->getObjectList().count, 1);
}

TEST_F(WindowScanListsTest, ModellingControlIsMadeOnceAndFilledFromTheTree)
{
    addViewpoint(*window, "A");
    EXPECT_FALSE(window->isModellingControlShown());
    window->showModellingControl(1);
    ASSERT_TRUE(window->isModellingControlShown());
    GenericListView* made = window->getModellingControl();
    // Showing it again keeps the existing control, so pointers to it stay good.
    window->showModellingControl(1);
    EXPECT_EQ(window->getModellingControl(), made);
}

}  // namespace
