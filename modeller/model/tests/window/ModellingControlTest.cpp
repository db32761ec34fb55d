/*
 * Tests the modelling control, the list view that shows a window's tree as layers of rows, one
 * layer per viewpoint in a multi-scan window. Nodes create, detach, move and drop their layers and
 * rows through their own methods, and the tests follow the result from the node to its layer, list
 * and row. Further tests cover drag and drop between nodes, the export of points to a text file
 * and the background menu of the world view. The fixture owns the world list and the window
 * separately, and the window must go first. Creating an object does not create its row: tests call
 * createTreeItem once the node is set up.
 */
#include "ModelTreeFixture.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelItems.h"
#include "modeller/model/ModellingControl.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/ListEntityHooks.h"
#include "modeller/shell/RunLog.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {
class ModellingControlTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        // The lists are widgets and need a QApplication. TearDown still runs after a skip and then
        // resets two null pointers, which does nothing.
        if (testApplication() == nullptr) GTEST_SKIP() << "no widget application in this process";
        world = std::make_unique<GenericListView>(nullptr, nullptr, worldViewRole, nullptr, "ModellingControl");
        window = std::make_unique<threeDrawMulti_c>(false);
        window->setModellingControl(world.get());
        // Setting up the root gives the control its world layer, which the tests take for granted.
        window->getRootNode()->idItemModCtrlSetup(0);
    }
    void TearDown() override
    {
        // The window holds a plain pointer to the list, so it is destroyed while the list still
        // exists. The kernel stops last, after the window has let go of its nodes and objects.
        window.reset();
        world.reset();
        ModelTreeTest::TearDown();
    }

    // With false the lookup does not create a control, so null means the window has none at
    // present.
    ModellingControl* control() { return ModellingControl::of(window.get(), false); }

    // Makes an object with a tagged body and appends it to the node's list; the list, not the
    // test, is then in charge of it.
    PlainObject* plainOn(RotVkNode* node, const char* text)
    {
        auto* object = new PlainObject(makeTaggedBody(1, text, node->getAcisNode()), node);
        object->setName(text);
        node->getObjectList().addTail(object);
        return object;
    }

    std::unique_ptr<GenericListView> world;
    std::unique_ptr<threeDrawMulti_c> window;
};

std::vector<std::string> layerNames(ModellingControl* control)
{
    std::vector<std::string> names;
    for (const auto& layer : control->getLayers()) names.push_back(layer->name);
    return names;
}
}  // namespace

TEST_F(ModellingControlTest, NodesGetLayersAndRows)
{
    ASSERT_NE(control(), nullptr);
    EXPECT_EQ(control()->getWorldLayer()->list, world.get());
    EXPECT_EQ(control()->getWorldLayer()->name, "Worldview");
    EXPECT_EQ(window->getRootNode()->getModellingControlList(), world.get());

    RotVkNode* v = addViewpoint(*window, "Station 1");
    v->idItemModCtrlSetup(0);
    // The node stores its entry in a general form. It is cast to the layer base first, and the
    // dynamic cast then gives null if the layer is not a viewpoint's.
    auto* layer = dynamic_cast<ModControlViewpoint*>(static_cast<ModellingControl::Layer*>(v->getControlEntry()));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->name, "Station 1");
    ASSERT_NE(layer->list, nullptr);
    EXPECT_EQ(layer->list->getRole(), viewpointRole);
    EXPECT_EQ(layer->list->getOwner(), v);
    EXPECT_EQ(v->getModellingControlList(), layer->list);

    // An empty scan node gets no row unless asked; one with objects does.
    auto* empty = new ImageNode(window.get(), v, "ImageNode");
    EXPECT_EQ(empty->idItemModCtrlSetup(0), 0);
    EXPECT_EQ(empty->getControlEntry(), nullptr);
    auto* scan = new ImageNode(window.get(), v, "ImageNode");
    scan->setName("scan A");
    PlainObject* object = plainOn(scan, "pipe 1");
    EXPECT_EQ(scan->idItemModCtrlSetup(0), 1);
    EntityListViewItem* row = scan->getModellingControlItem();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->treeWidget(), layer->list);
    EXPECT_EQ(row->text(0), "scan A");
    EXPECT_EQ(row->kind, 103);
    EXPECT_EQ(scan->getModellingControlList(), layer->list);
    // The scan node's objects go into its viewpoint's layer.
    ASSERT_EQ(object->createTreeItem(scan), 1);
    EXPECT_EQ(object->getTreeItem()->treeWidget(), layer->list);
    // The argument 1 forces a row for the empty scan node, so the layer then has two: this one and
    // scan A.
    EXPECT_EQ(empty->idItemModCtrlSetup(1), 1);
    EXPECT_EQ(layer->rows.size(), 2u);

    // A viewpoint that goes takes its layer, its rows and its objects' rows.
    rvkDelete(v);
    // Deleting the viewpoint removes its layer and makes the world layer current, so the control
    // is not left pointing at a deleted one.
    EXPECT_EQ(layerNames(control()), std::vector<std::string>{"Worldview"});
    EXPECT_EQ(control()->getCurrentLayer(), control()->getWorldLayer());
}

TEST_F(ModellingControlTest, ALayersListDeletedElsewhereIsForgottenByItsLayer)
{
    RotVkNode* v = addViewpoint(*window, "Station 1");
    v->idItemModCtrlSetup(0);
    auto* layer = dynamic_cast<ModControlViewpoint*>(static_cast<ModellingControl::Layer*>(v->getControlEntry()));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->list, nullptr);
    // As when the widget it was made in goes first.
    delete layer->list.data();
    // The layer holds a guarded pointer that becomes null when the widget dies, whoever deletes
    // it.
    EXPECT_EQ(layer->list, nullptr);
    EXPECT_EQ(v->getModellingControlList(), nullptr);
    const std::vector<GenericListView*> lists = control()->allLists();
    // Callers walk these lists without testing each one, so a layer that has lost its list must
    // not add a null.
    EXPECT_EQ(std::find(lists.begin(), lists.end(), nullptr), lists.end());
    // Renaming has to work without a list to pass the new name on to.
    layer->renameViewpoint("Station 2");
    EXPECT_EQ(layer->name, "Station 2");
    // The layer goes without deleting its list again.
    rvkDelete(v);
    EXPECT_EQ(layerNames(control()), std::vector<std::string>{"Worldview"});
}

TEST_F(ModellingControlTest, RemovingAScanNodeDropsItsObjectRows)
{
    RotVkNode* v = addViewpoint(*window, "V");
    auto* scan = new ImageNode(window.get(), v, "ImageNode");
    PlainObject* object = plainOn(scan, "pipe 1");
    scan->idItemModCtrlSetup(0);
    object->createTreeItem(scan);
    ASSERT_NE(object->getTreeItem(), nullptr);
    // Besides its own row the node takes away the rows of its objects. The objects stay in the
    // node, with a null tree item.
    scan->removeFromModCntrl();
    EXPECT_EQ(scan->getControlEntry(), nullptr);
    EXPECT_EQ(object->getTreeItem(), nullptr);
    auto* layer = dynamic_cast<ModControlViewpoint*>(static_cast<ModellingControl::Layer*>(v->getControlEntry()));
    EXPECT_TRUE(layer->rows.empty());
    EXPECT_EQ(layer->list->topLevelItemCount(), 0);
}

TEST_F(ModellingControlTest, ScanRowsMoveBetweenViewpointLayers)
{
    RotVkNode* a = addViewpoint(*window, "A");
    RotVkNode* b = addViewpoint(*window, "B");
    a->idItemModCtrlSetup(0);
    b->idItemModCtrlSetup(0);
    auto* scan = new ImageNode(window.get(), a, "ImageNode");
    scan->idItemModCtrlSetup(1);
    EntityListViewItem* row = scan->getModellingControlItem();
    auto* layerA = dynamic_cast<ModControlViewpoint*>(static_cast<ModellingControl::Layer*>(a->getControlEntry()));
    auto* layerB = dynamic_cast<ModControlViewpoint*>(static_cast<ModellingControl::Layer*>(b->getControlEntry()));
    // Moving takes a fixed order: detach the row while the old parent is still known, change the
    // links, then attach. The row survives in between, belonging to no list, and the same item
    // reappears under B.
    scan->idItemModCtrlSecede();
    EXPECT_EQ(row->treeWidget(), nullptr);
    EXPECT_TRUE(layerA->rows.empty());
    scan->unlink(a);
    scan->link(b);
    scan->idItemModCtrlReparent();
    EXPECT_EQ(row->treeWidget(), layerB->list);
    EXPECT_EQ(control()->layerOfRow(row), layerB);

    b->setName("B renamed");
    // Reparenting a viewpoint also passes its current name on to its layer.
    b->idItemModCtrlReparent();
    EXPECT_EQ(layerB->name, "B renamed");
    b->idItemModCtrlSecede();
    // A detached viewpoint layer still exists and is merely marked; showing the scan node below
    // still finds it.
    EXPECT_FALSE(layerB->attached);

    scan->showInModellingControl();
    EXPECT_EQ(control()->getCurrentLayer(), layerB);
    // Showing a scan node selects its row as well as its layer; showing a viewpoint just changes
    // the layer.
    EXPECT_EQ(layerB->list->getCurrentItem(), row);
    a->showInModellingControl();
    EXPECT_EQ(control()->getCurrentLayer(), layerA);
}

// An object of the cloud basket shown in the control leaves the current
// viewpoint as it is: the basket is no viewpoint.
TEST_F(ModellingControlTest, AHoldingNodeShownLeavesTheCurrentViewpoint)
{
    RotVkNode* v = addViewpoint(*window, "V");
    v->idItemModCtrlSetup(0);
    v->showInModellingControl();
    ModControlViewpoint* layer = control()->getCurrentLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->node, v);
    RotVkNode* basket = window->getRootNode()->getChildNode(0);
    ASSERT_NE(basket, nullptr);
    // The basket does have an entry in the control, so the test reaches the lookup of a viewpoint
    // layer and not an earlier exit.
    ASSERT_NE(basket->getControlEntry(), nullptr);
    std::stringbuf log;
    // The log's buffer is swapped to catch the message. It is put back before any check, since the
    // local buffer dies with this test.
    std::streambuf* saved = static_cast<std::ostream&>(runLog).rdbuf(&log);
    basket->showInModellingControl();
    static_cast<std::ostream&>(runLog).rdbuf(saved);
    EXPECT_EQ(control()->getCurrentLayer(), layer);
    EXPECT_EQ(log.str(), std::string("ModellingControl::setCurrentViewpoint ==> could not find ModControlViewpoint for "
                                     "viewpoint ") +
                             basket->getName() + "\n");
}

TEST_F(ModellingControlTest, SetUpThroughTheTreeWalkIsCountedUntilAFullRefresh)
{
    std::vector<RotVkNode*> viewpoints;
    for (int i = 0; i < 25; ++i) viewpoints.push_back(addViewpoint(*window, ("V" + std::to_string(i)).c_str()));
    // Any layer made so far is removed, so those counted below come from the tree walk alone.
    for (RotVkNode* v : viewpoints) v->removeFromModCntrl();
    window->modellingControlSetupCounter() = 0;
    window->getRootNode()->traverseNodes(&RotVkNode::setUpModellingControl, 1);
    int withLayer = 0;
    for (RotVkNode* v : viewpoints) withLayer += v->getControlEntry() != nullptr ? 1 : 0;
    // The walk stops making layers at a limit below 25: some viewpoints have one afterwards, but
    // not all.
    EXPECT_LT(withLayer, 25);
    EXPECT_GT(withLayer, 0);
    window->getRootNode()->refreshModellingControl();
    // A full refresh sets the counter to the value that lifts the limit, so each of the 25
    // viewpoints gets its layer.
    EXPECT_EQ(window->modellingControlSetupCounter(), ModellingControl::unlimitedSetup);
    for (RotVkNode* v : viewpoints) EXPECT_NE(v->getControlEntry(), nullptr) << v->getName();
}

TEST_F(ModellingControlTest, AStaleControlIsDroppedWhenTheWindowShowsAnotherList)
{
    RotVkNode* v = addViewpoint(*window, "V");
    v->idItemModCtrlSetup(0);
    ASSERT_NE(v->getControlEntry(), nullptr);
    window->setModellingControl(nullptr);
    // The lookup notices that the window no longer shows the control's list, drops the control and
    // clears the entries in the nodes. Without that the nodes would keep pointers into a deleted
    // control.
    EXPECT_EQ(ModellingControl::of(window.get(), false), nullptr);
    EXPECT_EQ(v->getControlEntry(), nullptr);
    EXPECT_EQ(v->getModellingControlList(), nullptr);
    window->setModellingControl(world.get());
    // After the list is set again, the node can be set up from nothing as if for the first time.
    EXPECT_EQ(v->idItemModCtrlSetup(0), 1);
}

TEST_F(ModellingControlTest, ASingleScanWindowHasOneLayerAndGoesWithItsScanNode)
{
    threeDrawSingle_c single;
    GenericListView list(nullptr, nullptr, worldViewRole, nullptr, "single");
    single.setModellingControl(&list);
    RotVkNode* v = addViewpoint(single, "V");
    auto* scan = new ImageNode(&single, v, "ImageNode");
    scan->setName("only scan");
    EXPECT_EQ(scan->idItemModCtrlSetup(0), 1);
    ModellingControl* c = ModellingControl::of(&single, false);
    ASSERT_NE(c, nullptr);
    // There is one layer with a fixed name here, and it uses the window's own list instead of one
    // made per viewpoint.
    EXPECT_EQ(layerNames(c), std::vector<std::string>{"Viewpoint"});
    EXPECT_EQ(scan->getModellingControlItem()->text(0), "only scan");
    EXPECT_EQ(scan->getModellingControlList(), &list);
    scan->removeFromModCntrl();
    // Removing the scan node's row ends the whole control, though the window still has its list.
    EXPECT_EQ(ModellingControl::of(&single, false), nullptr);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    // The list was declared after the window and is destroyed before it, so the window must let go
    // of it here.
    single.setModellingControl(nullptr);
}

TEST_F(ModellingControlTest, DropsBetweenListsMoveOrCopyOrRefuse)
{
    RotVkNode* v = addViewpoint(*window, "V");
    auto* scan = new ImageNode(window.get(), v, "ImageNode");
    PlainObject* pipe = plainOn(scan, "pipe 1");
    ThreeDEntity* group = nullptr;
    {
        // A composite group accepts members; it is the target of the successful move further down.
        auto* g = new GenericGroupObjectL(scan, nullptr, 0, ArCOMPOSITE_GROUP, "Line", GbGROUP);
        scan->getObjectList().addTail(g);
        group = g;
    }
    scan->idItemModCtrlSetup(0);
    group->createTreeItem(scan);
    pipe->createTreeItem(scan);

    // Onto itself: refused without a word.
    EXPECT_FALSE(copyEntityToModCntrl(scan, scan, pipe, pipe, true, 0));
    EXPECT_TRUE(messages().empty());
    // Into another model: refused with the status text.
    threeDrawMulti_c other(false);
    RotVkNode* elsewhere = addViewpoint(other, "W");
    EXPECT_FALSE(copyEntityToModCntrl(scan, elsewhere, pipe, nullptr, true, 0));
    // A count of one also shows that the drop onto itself added no message.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], std::make_pair(std::string("Cannot drag/drop between different models!"), 0));
    // A missing source node is refused before anything is moved.
    EXPECT_FALSE(copyEntityToModCntrl(nullptr, scan, pipe, nullptr, true, 0));

    // A move into the composite group: the pipe becomes its member with a new row under the group's.
    const int states = window->getNamedStateCount();
    ASSERT_TRUE(copyEntityToModCntrl(scan, scan, pipe, group, true, 0));
    EXPECT_EQ(pipe->getParentEntity(), group);
    ASSERT_NE(pipe->getTreeItem(), nullptr);
    // The row is made anew under the group's row, so a pointer to the pipe's earlier row must not
    // be kept across a move.
    EXPECT_EQ(pipe->getTreeItem()->parent(), group->getTreeItem());
    // The whole move is one named state, so it can be undone in one step.
    EXPECT_EQ(window->getNamedStateCount(), states + 1);

    // A copy onto the scan node: a second pipe.
    const int before = scan->countObjects();
    // With the move flag false the source stays where it is, inside the group, and a duplicate is
    // added to the node.
    ASSERT_TRUE(copyEntityToModCntrl(scan, scan, pipe, nullptr, false, 0));
    EXPECT_EQ(scan->countObjects(), before + 1);
}

TEST_F(ModellingControlTest, TheListViewsDropHookReachesTheCopy)
{
    // The list views call the model through a table of hooks; until this call fills it in, a drop
    // has nothing to reach.
    installNodeListHooks();
    ListEntityHooks& hooks = listEntityHooks();
    ASSERT_NE(hooks.copyEntityToModCntrl, nullptr);
    RotVkNode* v = addViewpoint(*window, "V");
    auto* scan = new ImageNode(window.get(), v, "ImageNode");
    PlainObject* pipe = plainOn(scan, "pipe 1");
    EXPECT_FALSE(hooks.copyEntityToModCntrl(scan, scan, pipe, pipe, true, 0));
    EXPECT_FALSE(hooks.copyEntityToModCntrl(scan, scan, pipe, nullptr, true, 6));
    // The drop onto itself is silent, so the single message comes from the second call, which
    // differs in its target and its last argument.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first, "Modelling control status OK.");
}

TEST_F(ModellingControlTest, PointsAreExportedInWorldCoordinates)
{
    RotVkNode* v = addViewpoint(*window, "V");
    v->setTransform(Vector(), Vector(1, 2, 3));
    // The export reads the node's matrices, so they are refreshed after the transform is set.
    v->refreshMatrices();
    auto* scan = new ImageNode(window.get(), v, "ImageNode");
    auto* p = new PointObject(makeTaggedBody(ArPOINT, "P1", scan->getAcisNode()), scan);
    p->setName("P1");
    scan->getObjectList().addTail(p);
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("points.crd").toStdString();
    ASSERT_EQ(scan->exportPointsToCrdPath(path), 1);
    QFile file;
    ASSERT_TRUE(openNativeFile(file, path, QIODevice::ReadOnly));
    // The point lies at the origin of its node, so the written coordinates are the viewpoint's
    // shift: 0 + 1, 0 + 2, 0 + 3.
    EXPECT_EQ(file.readAll().toStdString(), "P1, 1, 2, 3\n");
    // A name in the suite's form is told as this system writes paths.
    messages().clear();
    const std::string missing = QDir(dir.path()).filePath("missing/x.crd").toStdString();
    // The folder does not exist, so opening fails and the export returns -1, against 1 for
    // success.
    EXPECT_EQ(scan->exportPointsToCrdPath(suitePath(missing)), -1);
    ASSERT_EQ(messages().size(), 1u);
    // Searching backwards from position 0 can match at the start alone, making this a prefix test.
    // The reason after the colon depends on the system and is left open.
    EXPECT_EQ(messages()[0].first.rfind("Cannot write " + missing + ": ", 0), 0u) << messages()[0].first;
}

TEST_F(ModellingControlTest, BackgroundMenuOfTheWorldView)
{
    RotVkNode* root = window->getRootNode();
    TestObject* shown = new TestObject("o", 1);
    root->getObjectList().addTail(shown);
    shown->select();
    int changed = 0;
    // Command 1 switches the selection: a last argument of 1 deselects the objects and 0 selects
    // them again, as the checks below show.
    EXPECT_EQ(root->linkCallListViewRoot(1, changed, 1), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(shown->isSelected());
    EXPECT_EQ(root->linkCallListViewRoot(1, changed, 0), 1);
    EXPECT_TRUE(shown->isSelected());
    // A command number the menu does not know also returns 1, so the result does not tell whether
    // anything was done.
    EXPECT_EQ(root->linkCallListViewRoot(99, changed, 0), 1);
    // A static can be used by the lambda without a capture.
    static int refreshed = 0;
    catalogueRefreshHook() = [](RotVkNode*) { ++refreshed; };
    EXPECT_EQ(root->linkCallListViewRoot(22, changed, 0), 1);
    EXPECT_EQ(refreshed, 1);
    // The fixture's TearDown does not reset this hook, so it is cleared here to keep it out of
    // later tests.
    catalogueRefreshHook() = nullptr;
}
