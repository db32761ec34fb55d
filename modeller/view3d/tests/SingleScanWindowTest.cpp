// The single-scan window: its fixed tree, the scan it shows for its holder
// (never its own to free), its holder's views and name, and closing it.
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/NodeMenuHooks.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/SingleScanWindow.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"
#include "scan/tests/PointGridFixtures.h"
#include "scan/tests/ScanImageFixtures.h"

#include "core/StringCipher.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/KernelFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

class SingleScanWindowTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        testApplication();
        // "Add Active Scan" takes the single-scan window's scan, as in the program.
        previousAddActiveScan = std::exchange(nodeMenuHooks().addActiveScan, &addSingleWindowScanTo);
    }
    void TearDown() override
    {
        nodeMenuHooks().addActiveScan = previousAddActiveScan;
        setActiveThreeDrawWindow(nullptr);
        ModelTreeTest::TearDown();
    }
    RotVkNode* (*previousAddActiveScan)(RotVkNode* viewpoint) = nullptr;
};

// A holder that owns its window, as the command object's holder does.
class TestHolder : public SingleScanHolder {
public:
    TestHolder() : window(std::make_unique<threeDrawSingle_c>()) { window->setHolder(this); }
    std::string holderName() const override { return "Scans\\held.wzc"; }
    twoDrawClass_c* holderScanWindow() const override { return view; }
    BubbleViewer* holderScanViewer() const override { return viewer; }
    void deleteHolder() override
    {
        ++deletions;
        window.reset();
    }
    std::unique_ptr<threeDrawSingle_c> window;
    twoDrawClass_c* view = nullptr;
    BubbleViewer* viewer = nullptr;
    int deletions = 0;
};

bool listed(const threeDrawClass_c& window, const ImageInterface* scan)
{
    const auto& grids = window.getPointGrids();
    return std::find(grids.begin(), grids.end(), scan) != grids.end();
}

TEST_F(SingleScanWindowTest, TheTreeIsTheCloudBasketAndOneViewpointWithItsScanNode)
{
    auto window = std::make_unique<threeDrawSingle_c>();
    EXPECT_EQ(activeThreeDrawWindow(), window.get()) << "active once made";
    RotVkNode* root = window->getRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getLabel(), "baseNode");
    ASSERT_EQ(root->getChildCount(), 2);
    EXPECT_EQ(root->getChildNode(0), window->getCloudBasket());
    EXPECT_STREQ(window->getCloudBasket()->getName(), "CloudBasket");
    EXPECT_FALSE(window->getCloudBasket()->isVisible());
    RotVkNode* viewpoint = root->getChildNode(1);
    ASSERT_EQ(viewpoint->getChildCount(), 1);
    EXPECT_EQ(window->getScanNode(), viewpoint->getChildNode(0));
    EXPECT_NE(dynamic_cast<ImageNode*>(window->getScanNode()), nullptr);
    EXPECT_EQ(window->getModelNode(), window->getScanNode());
    EXPECT_TRUE(window->isSingle());
    EXPECT_FALSE(window->isMulti());

    // A viewpoint without its scan node answers none.
    delete viewpoint->getChildNode(0);
    EXPECT_EQ(window->getScanNode(), nullptr);

    window.reset();
    EXPECT_EQ(activeThreeDrawWindow(), nullptr) << "a closed window is no longer active";
}

TEST_F(SingleScanWindowTest, AShownScanIsPlacedAtItsPoseAndStaysTheHolders)
{
    // The scan outlives the window: a window that freed it would free a
    // scan it does not own.
    WZCImage scan;
    makeScan(scan, 4, 2);
    scan.setNameAndPath("Scans\\s01.wzc");
    scan.setScannerPose(Vector(100, 200, 3), Vector(0, 0, 0.5), false);
    {
        threeDrawSingle_c window;
        showScanInSingleWindow(&window, 0, nullptr);  // nothing
        EXPECT_EQ(window.getScanImage(), nullptr);
        EXPECT_TRUE(window.getPointGrids().empty());

        Vector system;
        window.getSystemTranslation(system, Vector(90, 190, 0));
        showScanInSingleWindow(&window, 0, &scan);
        EXPECT_EQ(window.getScanImage(), &scan);
        EXPECT_TRUE(listed(window, &scan));
        auto* node = static_cast<ImageNode*>(window.getScanNode());
        EXPECT_EQ(node->getImage(), &scan);
        EXPECT_EQ(node->getNameString(), scan.getName());
        Vector r, t;
        node->getTransform(r, t);
        EXPECT_DOUBLE_EQ(t.x, 10.0);
        EXPECT_DOUBLE_EQ(t.y, 10.0);
        EXPECT_DOUBLE_EQ(t.z, 3.0);
        EXPECT_DOUBLE_EQ(r.z, 0.5);
        // Unloading the node only lets go of the scan.
        EXPECT_EQ(node->unloadImage(), 1);
        EXPECT_EQ(node->getImage(), nullptr);
        window.setScanImage(&scan);
        EXPECT_EQ(node->getImage(), &scan);
    }
    EXPECT_EQ(scan.getSizeX(), 4);

    XYZImage grid;
    fillGrid(grid, 3, 3);
    threeDrawSingle_c gridWindow;
    showGridInSingleWindow(&gridWindow, 0, &grid);
    EXPECT_EQ(gridWindow.getScanImage(), &grid);
    EXPECT_FALSE(listed(gridWindow, &grid)) << "a point grid is not listed again";
}

TEST_F(SingleScanWindowTest, TheHolderGivesItsNameAndViewsAndClosingTheWindowDeletesTheHolder)
{
    threeDrawSingle_c alone;
    alone.setHolderName("own name");
    EXPECT_EQ(alone.getHolderName(), "own name");
    EXPECT_EQ(alone.getScanWindow(), nullptr);
    EXPECT_EQ(alone.getScanViewer(), nullptr);
    alone.dismiss();  // no holder: the window stays
    EXPECT_EQ(alone.getHolder(), nullptr);

    TestHolder holder;
    auto* view = reinterpret_cast<twoDrawClass_c*>(&holder);
    holder.view = view;
    EXPECT_EQ(holder.window->getHolderName(), "Scans\\held.wzc");
    EXPECT_EQ(holder.window->getScanWindow(), view);
    EXPECT_EQ(holder.window->getScanViewer(), nullptr);
    threeDrawSingle_c* window = holder.window.get();
    window->dismiss();
    EXPECT_EQ(holder.deletions, 1);
    EXPECT_EQ(holder.window, nullptr);
    deleteSingleWindow(nullptr);  // nothing
}

// A holder whose loaded scan the window's tree can take over.
class ScanHolder : public TestHolder {
public:
    ScanHolder() : scan(std::make_unique<WZCImage>()) { makeScan(*scan, 3, 2); }
    bool releaseScan(ImageInterface* shown) override
    {
        if (!giving || shown != scan.get()) return false;
        (void)scan.release();
        return true;
    }
    std::unique_ptr<WZCImage> scan;
    bool giving = true;
};

TEST_F(SingleScanWindowTest, AReleasedScanIsTheTreesAndGoesWithTheWindow)
{
    releaseHolderScan(nullptr);  // nothing
    {
        // Given up by the holder: the node owns it (a leak or a double
        // free shows under the sanitizers).
        ScanHolder holder;
        releaseHolderScan(holder.window.get());  // nothing shown: nothing let go
        ASSERT_NE(holder.scan, nullptr);
        showScanInSingleWindow(holder.window.get(), 0, holder.scan.get());
        releaseHolderScan(holder.window.get());
        EXPECT_EQ(holder.scan, nullptr);
        auto* node = static_cast<ImageNode*>(holder.window->getScanNode());
        ASSERT_NE(node->getImage(), nullptr);
        EXPECT_EQ(node->unloadImage(), 0) << "an owned scan stays while the node lives";
        EXPECT_NE(node->getImage(), nullptr);
        releaseHolderScan(holder.window.get());  // already owned: nothing
        holder.window.reset();
    }
    {
        // Refused: the holder keeps the scan and frees it itself.
        ScanHolder holder;
        holder.giving = false;
        showScanInSingleWindow(holder.window.get(), 0, holder.scan.get());
        releaseHolderScan(holder.window.get());
        ASSERT_NE(holder.scan, nullptr);
        holder.window.reset();
        EXPECT_EQ(holder.scan->getSizeX(), 3);
    }
}

TEST_F(SingleScanWindowTest, QuittingActivatesTheWindowThenDeletesItsHolder)
{
    threeDrawSingle_c alone;
    TestHolder holder;
    alone.activateThreeDrawClass();
    ASSERT_EQ(activeThreeDrawWindow(), &alone);
    holder.window->quit();
    EXPECT_EQ(holder.deletions, 1);
    EXPECT_EQ(holder.window, nullptr);
    // Made active first, it cleared the active window as it went.
    EXPECT_EQ(activeThreeDrawWindow(), nullptr);
    alone.quit();  // no holder: only made active
    EXPECT_EQ(activeThreeDrawWindow(), &alone);
}

std::vector<std::string> objectNames(RotVkNode* node)
{
    std::vector<std::string> names;
    for (ThreeDEntity* o : listElements(node->getObjectList())) names.push_back(o->getName());
    return names;
}

// A single-scan model read into a single-scan window: the objects of the
// scan node and of the viewpoint go back onto the window's own fixed nodes;
// the file's node entities make no node of their own.
TEST_F(SingleScanWindowTest, AModelReadIntoTheWindowFillsItsFixedTree)
{
    installTestFactories();
    CipherKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(3 * i + 7);
    selectCipherKeyTable(0);
    setCipherKey(key, 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("single.sat").toStdString();
    {
        threeDrawSingle_c saved;
        saved.getScanNode()->addObject(new TestObject("pipeA", 7, makeTaggedBody(7, "pipeA")), nullptr, 1);
        saved.getRootNode()->getChildNode(1)->addObject(new TestObject("pointB", 8, makeTaggedBody(8, "pointB")),
                                                        nullptr, 1);
        ENTITY_LIST list;
        saved.getRootNode()->collectSaveEntities(list, 0);
        ASSERT_GE(list.count(), 2);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        openStringCipher();
        EXPECT_TRUE(api_save_entity_list(f, TRUE, list).ok());
        closeStringCipher();
        std::fclose(f);
    }
    SatFileReader reader;
    ASSERT_EQ(reader.read(path.c_str(), false), SatRead);
    threeDrawSingle_c window;
    window.loadModel(reader);
    RotVkNode* root = window.getRootNode();
    ASSERT_EQ(root->getChildCount(), 2) << "no viewpoint is made";
    RotVkNode* viewpoint = root->getChildNode(1);
    ASSERT_EQ(viewpoint->getChildCount(), 1) << "no scan node is made";
    EXPECT_EQ(objectNames(window.getScanNode()), std::vector<std::string>{"pipeA"});
    EXPECT_EQ(objectNames(viewpoint), std::vector<std::string>{"pointB"});
    EXPECT_TRUE(objectNames(root).empty());
    EXPECT_TRUE(objectNames(window.getCloudBasket()).empty()) << "the cloud basket is never the file's";
    clearCipherKeys();
}

// "Add Active Scan": the single-scan window's scan moves with its node into
// the model's viewpoint; the tree takes the scan from the holder (freed once,
// with the model), and the single-scan window goes with its holder.
TEST_F(SingleScanWindowTest, AddingTheActiveScanToAModelMovesItsNodeAndTheTreeOwnsTheScan)
{
    threeDrawMulti_c model(false);
    RotVkNode* viewpoint = addViewpoint(model, "V");
    {
        // A point grid is not moved: the model takes a copy of its own.
        XYZImage grid;
        fillGrid(grid, 3, 3);
        TestHolder holder;
        showGridInSingleWindow(holder.window.get(), 0, &grid);
        holder.window->activateThreeDrawClass();
        RotVkNode* grids = addViewpoint(model, "G");
        EXPECT_EQ(grids->addToThisNode(), 1);
        EXPECT_EQ(holder.deletions, 0);
        ASSERT_EQ(grids->getChildCount(), 1);
        EXPECT_NE(static_cast<ImageNode*>(grids->getChildNode(0))->getImage(), &grid);
        EXPECT_EQ(viewpoint->getChildCount(), 0);
        EXPECT_EQ(static_cast<ImageNode*>(holder.window->getScanNode())->getImage(), &grid);
    }
    {
        // A holder that keeps its scan: nothing moves, nothing goes.
        ScanHolder holder;
        holder.giving = false;
        showScanInSingleWindow(holder.window.get(), 0, holder.scan.get());
        holder.window->activateThreeDrawClass();
        EXPECT_EQ(viewpoint->addToThisNode(), 0);
        EXPECT_EQ(holder.deletions, 0);
        ASSERT_NE(holder.window, nullptr);
        EXPECT_NE(holder.window->getScanNode(), nullptr);
        EXPECT_EQ(viewpoint->getChildCount(), 0);
        holder.window.reset();
    }
    ScanHolder holder;
    WZCImage* loaded = holder.scan.get();
    showScanInSingleWindow(holder.window.get(), 0, loaded);
    RotVkNode* scanNode = holder.window->getScanNode();
    holder.window->activateThreeDrawClass();
    messages().clear();
    const int states = model.getNamedStateCount();
    ASSERT_EQ(viewpoint->addToThisNode(), 1);
    // The viewpoint's first scan was offered for registration (no survey: the
    // question to add it anyway, answered yes).
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages()[0].first.rfind("No targets match with the survey.", 0), 0u) << messages()[0].first;
    EXPECT_EQ(holder.deletions, 1) << "the single-scan window went with its holder";
    EXPECT_EQ(holder.window, nullptr);
    EXPECT_EQ(holder.scan, nullptr) << "the holder let go of its scan";
    ASSERT_EQ(viewpoint->getChildCount(), 1);
    EXPECT_EQ(viewpoint->getChildNode(0), scanNode);
    EXPECT_EQ(scanNode->getWindow(), &model);
    EXPECT_EQ(static_cast<ImageNode*>(scanNode)->getImage(), loaded);
    EXPECT_EQ(activeThreeDrawWindow(), &model);
    // The window the scan came from is gone, so the move is no undo step:
    // the model's undo history starts again after it and an undo leaves the
    // scan where it is.
    EXPECT_TRUE(model.isModified());
    EXPECT_FALSE(model.isUndoEnabled());
    model.undo();
    ASSERT_EQ(viewpoint->getChildCount(), 1);
    EXPECT_EQ(viewpoint->getChildNode(0), scanNode);
    EXPECT_EQ(static_cast<ImageNode*>(scanNode)->getImage(), loaded);
    // Later changes are undone as usual.
    addViewpoint(model, "later");
    model.noteHistoryState(1);
    EXPECT_GT(model.getNamedStateCount(), states);
    EXPECT_TRUE(model.isUndoEnabled());
    EXPECT_NE(model.undo(), 0);
    EXPECT_EQ(viewpoint->getChildNode(0), scanNode);
    // In the model the node unloads its scan as any scan node does.
    EXPECT_EQ(scanNode->unloadImage(), 1);
    EXPECT_EQ(static_cast<ImageNode*>(scanNode)->getImage(), nullptr);
    // Without an active single-scan window nothing is added.
    messages().clear();
    EXPECT_EQ(viewpoint->addToThisNode(), 0);
}

}  // namespace
