// The Modelling Control across its lists: the one current entity, a
// single-scan window's scan list shown, and a viewpoint layer moved into
// another model window's control.
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/model/ModellingControl.h"
#include "modeller/model/ModellingControlWindowHooks.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/ListEntityHooks.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ModellingControlWindow.h"

#include <QComboBox>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An object whose row the test puts in a list of its choosing (the row goes
// with the object).
class RowObject : public TestObject {
public:
    explicit RowObject(const char* text) : TestObject(text) {}
    // The list is passed to the row as its parent, which puts the row in it at once. Keeping it in
    // treeItem is what lets the control find the row from the object.
    EntityListViewItem* giveRow(GenericListView* list)
    {
        treeItem = new EntityListViewItem(list, this, true, getName(), 1, 0, true, true, false, false, false, 0);
        return treeItem;
    }
};

// The tests make their own windows, so one that needs a single-scan window and one that needs two
// model windows can share this fixture.
class ModellingControlLayersTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        if (testApplication() == nullptr) GTEST_SKIP() << "no widget application in this process";
        status = std::make_unique<QTextEdit>();
        // Only the status box is registered; the other main window widgets are null. It is done
        // before a test makes its windows.
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        // The controls make and fill their windows, as the program's do.
        previousWindowHooks = modellingControlWindowHooks();
        installModellingControlWindowHooks();
    }
    // The order matters. Row objects go first, while the lists holding their rows still exist,
    // then the windows with their controls. The status box is taken out of the registry before it
    // is deleted, so that no dead pointer stays registered.
    void TearDown() override
    {
        objects.clear();
        second.reset();
        window.reset();
        setActiveThreeDrawWindow(nullptr);
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        modellingControlWindowHooks() = previousWindowHooks;
        status.reset();
        ModelTreeTest::TearDown();
    }
    // Shows the control and then looks it up, in that order, since it is the showing that brings
    // the pop-up about. Null is handed on when there is no control, for the tests to catch with
    // ASSERT_NE.
    static ModellingControlPopUp* open(threeDrawClass_c& w)
    {
        w.showModellingControl(1);
        ModellingControl* control = ModellingControl::of(&w, false);
        return control != nullptr ? control->getPopUp() : nullptr;
    }
    // A pop-up without a viewpoints box gives an empty list rather than a crash.
    static std::vector<std::string> comboTexts(ModellingControlPopUp* popUp)
    {
        std::vector<std::string> texts;
        QComboBox* combo = popUp->getViewpointsComboBox();
        for (int i = 0; combo != nullptr && i < combo->count(); ++i) texts.push_back(combo->itemText(i).toStdString());
        return texts;
    }
    // The cast goes by way of Layer, and dynamic_cast then gives null for a layer of another kind.
    // It is meant for viewpoints of a model window: the entry of a single-scan window's scan node
    // is a list row, for which this cast would be wrong.
    static ModControlViewpoint* layerOf(RotVkNode* node)
    {
        return dynamic_cast<ModControlViewpoint*>(static_cast<ModellingControl::Layer*>(node->getControlEntry()));
    }
    // The vector holds pointers, so an object stays where it is when the vector grows and the
    // pointer returned remains good until objects is cleared.
    RowObject* object(const char* name)
    {
        objects.push_back(std::make_unique<RowObject>(name));
        return objects.back().get();
    }

    std::unique_ptr<QTextEdit> status;
    ModellingControlWindowHooks previousWindowHooks;
    std::unique_ptr<threeDrawClass_c> window;
    std::unique_ptr<threeDrawClass_c> second;
    std::vector<std::unique_ptr<RowObject>> objects;  // go before the lists that show their rows
};

// Each list keeps its own current row, so the control has to go through all of them: the one
// holding the entity's row selects it, and the others drop theirs.
TEST_F(ModellingControlLayersTest, TheCurrentEntityIsCurrentInTheListThatShowsItOnly)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    RotVkNode* a = addViewpoint(*window, "A");
    RotVkNode* b = addViewpoint(*window, "B");
    ModellingControlPopUp* popUp = open(*window);
    ASSERT_NE(popUp, nullptr);
    ModellingControl* control = ModellingControl::of(window.get(), false);
    GenericListView* listA = layerOf(a)->list;
    GenericListView* listB = layerOf(b)->list;
    GenericListView* basket = popUp->getCloudbasketList();
    ASSERT_NE(listA, nullptr);
    ASSERT_NE(listB, nullptr);
    ASSERT_NE(basket, nullptr);

    RowObject* inA = object("in A");
    RowObject* inB = object("in B");
    RowObject* inBasket = object("in the basket");
    EntityListViewItem* rowA = inA->giveRow(listA);
    EntityListViewItem* rowB = inB->giveRow(listB);
    EntityListViewItem* rowBasket = inBasket->giveRow(basket);

    // The world view's, A's, B's, the basket's and the clipboard's lists.
    const int lists = 5;
    // The result counts the lists gone through, not those that show the entity. It is therefore 5
    // each time, even for null.
    EXPECT_EQ(control->setCurrentEntity(inB), lists);
    EXPECT_EQ(control->getCurrentEntity(), inB);
    EXPECT_EQ(listB->getCurrentItem(), rowB);
    EXPECT_TRUE(rowB->isSelected());

    // Another list's entity: B's row goes, A's comes.
    EXPECT_EQ(control->setCurrentEntity(inA), lists);
    EXPECT_EQ(listA->getCurrentItem(), rowA);
    EXPECT_TRUE(rowA->isSelected());
    EXPECT_EQ(listB->getCurrentItem(), nullptr);
    EXPECT_FALSE(rowB->isSelected());

    control->setCurrentEntity(inBasket);
    EXPECT_EQ(basket->getCurrentItem(), rowBasket);
    EXPECT_EQ(listA->getCurrentItem(), nullptr);

    // None: every list is cleared and the entity forgotten.
    EXPECT_EQ(control->setCurrentEntity(nullptr), lists);
    EXPECT_EQ(control->getCurrentEntity(), nullptr);
    for (GenericListView* list : {listA, listB, basket}) EXPECT_EQ(list->getCurrentItem(), nullptr);

    // Without a control there are no lists to go through, so the answer is 0.
    EXPECT_EQ(modellingControlBoxSetCurrentEntity(nullptr, rowA), 0);
}

TEST_F(ModellingControlLayersTest, ASingleScanWindowShowsItsScanRowOnItsViewpointsPage)
{
    window = std::make_unique<threeDrawSingle_c>();
    ModellingControlPopUp* popUp = open(*window);
    ASSERT_NE(popUp, nullptr);
    ModellingControl* control = ModellingControl::of(window.get(), false);
    // The window's one layer holds the scan node's row.
    ModControlViewpoint* layer = control->getWorldLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->name, "Viewpoint");
    // The scan node's entry is its row, while a viewpoint's entry is its layer; hence the
    // different cast from layerOf.
    auto* row = static_cast<EntityListViewItem*>(window->getScanNode()->getControlEntry());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(layer->rows, std::vector<EntityListViewItem*>{row});
    // This makes the layer current, shows its list and puts the scan's row in it. The list pointer
    // is checked only after the call.
    control->showImageNodes(layer, row);
    EXPECT_EQ(control->getCurrentLayer(), layer);
    ASSERT_NE(layer->list, nullptr);
    EXPECT_TRUE(layer->list->isVisibleTo(popUp));
    EXPECT_EQ(row->treeWidget(), layer->list);

    // A model window shows its viewpoints through the combo box only.
    second = std::make_unique<threeDrawMulti_c>(false);
    RotVkNode* a = addViewpoint(*second, "A");
    ASSERT_NE(open(*second), nullptr);
    ModellingControl* multi = ModellingControl::of(second.get(), false);
    // The world layer is made current first, so that finding it current afterwards means the call
    // on A's layer was ignored.
    multi->setCurrentViewpoint(multi->getWorldLayer());
    multi->showImageNodes(layerOf(a), nullptr);
    EXPECT_EQ(multi->getCurrentLayer(), multi->getWorldLayer());
    modellingControlBoxShowImageNodes(nullptr, layer, nullptr);  // nothing
}

TEST_F(ModellingControlLayersTest, AViewpointLayerMovesIntoAnotherModelWindowsControl)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    second = std::make_unique<threeDrawMulti_c>(false);
    RotVkNode* a = addViewpoint(*window, "A");
    addViewpoint(*window, "B");
    addViewpoint(*second, "C");
    ModellingControlPopUp* from = open(*window);
    ModellingControlPopUp* to = open(*second);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    ModellingControl* source = ModellingControl::of(window.get(), false);
    ModellingControl* target = ModellingControl::of(second.get(), false);
    ModControlViewpoint* layer = layerOf(a);
    ASSERT_NE(layer, nullptr);
    GenericListView* list = layer->list;
    RowObject* inA = object("in A");
    // The row is put in before the move, so the checks below can tell a list that moved from one
    // that was filled anew.
    EntityListViewItem* row = inA->giveRow(list);

    // Source and target trade one entry: Worldview, A, B loses A, and Worldview, C gains it at the
    // end under the new name.
    ASSERT_TRUE(source->moveViewpointLayerTo(layer, *target, "A moved"));
    EXPECT_EQ(comboTexts(from), (std::vector<std::string>{"Worldview", "B"}));
    EXPECT_EQ(comboTexts(to), (std::vector<std::string>{"Worldview", "C", "A moved"}));
    EXPECT_EQ(source->findLayer(a), nullptr);
    // The layer object itself changes hands; no copy is made, so pointers to it stay good.
    EXPECT_EQ(target->findLayer(a), layer);
    // The moved layer is made current in its new control. Its entry stands after Worldview at 0
    // and C at 1, which is why the box is at index 2.
    EXPECT_EQ(target->getCurrentLayer(), layer);
    EXPECT_EQ(layer->list, list) << "the list moves with its rows";
    EXPECT_EQ(row->treeWidget(), list);
    EXPECT_TRUE(to->isAncestorOf(list));
    EXPECT_FALSE(from->isAncestorOf(list));
    EXPECT_TRUE(list->isVisibleTo(to));
    EXPECT_EQ(to->getViewpointsComboBox()->currentIndex(), 2);
    // Renamed later, it is renamed in the window that shows it now.
    layer->renameViewpoint("A again");
    EXPECT_EQ(comboTexts(to), (std::vector<std::string>{"Worldview", "C", "A again"}));

    // A single-scan window's control takes no viewpoint layer; nothing moves.
    auto single = std::make_unique<threeDrawSingle_c>();
    ASSERT_NE(open(*single), nullptr);
    ModellingControl* singleControl = ModellingControl::of(single.get(), false);
    // The refusal comes before anything is taken out: the layer, its list and the box entries are
    // all still with the control that held them.
    EXPECT_FALSE(target->moveViewpointLayerTo(layer, *singleControl, nullptr));
    EXPECT_EQ(target->findLayer(a), layer);
    EXPECT_EQ(comboTexts(to), (std::vector<std::string>{"Worldview", "C", "A again"}));
    // Nor does a layer the control does not hold, or its world layer.
    EXPECT_FALSE(source->moveViewpointLayerTo(layer, *target, nullptr));
    EXPECT_FALSE(target->moveViewpointLayerTo(target->getWorldLayer(), *source, nullptr));
    EXPECT_FALSE(target->moveViewpointLayerTo(nullptr, *source, nullptr));
    single.reset();

    // The layer goes with its new control.
    objects.clear();
    second.reset();
    // The viewpoint belongs to the first window and outlives the layer. Its entry is reset to
    // null, so it does not point at a layer that has gone.
    EXPECT_EQ(a->getControlEntry(), nullptr);
}

TEST_F(ModellingControlLayersTest, AMissingScanRowOrViewpointAndAMoveIntoASingleScanWindowAreLogged)
{
    window = std::make_unique<threeDrawSingle_c>();
    ASSERT_NE(open(*window), nullptr);
    ModControlViewpoint* layer = ModellingControl::of(window.get(), false)->getWorldLayer();
    ASSERT_NE(layer, nullptr);
    auto* row = static_cast<EntityListViewItem*>(window->getScanNode()->getControlEntry());
    ASSERT_NE(row, nullptr);
    // A valid removal, made before the log is diverted so that it has no part in the comparison.
    // It leaves the layer empty, ready for the refused calls.
    layer->secedeImageNodeLayer(row);
    std::stringbuf log;
    // The log's buffer is swapped for a string buffer. The cast picks the rdbuf of std::ostream
    // that takes a buffer, which a derived stream class can hide behind its own.
    std::streambuf* saved = static_cast<std::ostream&>(runLog).rdbuf(&log);
    layer->secedeImageNodeLayer(nullptr);
    layer->reparentImageNodeLayer(nullptr);
    // The row is valid this time; it is the single-scan window that makes the call fail.
    layer->reparentImageNodeLayer(row);
    ModellingControl* control = ModellingControl::of(window.get(), false);
    control->secedeViewpointLayer(nullptr);
    control->reparentViewpointLayer(nullptr, layer, "A");
    // Put back before the checks, as the string buffer is a local and the log must not write to it
    // once the test has ended.
    static_cast<std::ostream&>(runLog).rdbuf(saved);
    // Five refused calls give five lines in the order of the calls, and the valid removal earlier
    // adds none.
    EXPECT_EQ(log.str(), "ModControlViewpoint::secedeImageNodeLayer ==> imageNode is NULL!\n"
                         "ModControlViewpoint::reparentImageNodeLayer ==> imageNode is NULL!\n"
                         "ModControlViewpoint::reparentImageNodeLayer ==> invalid: adding to singleThreeDraw_c!!\n"
                         "ModellingControl::secedeViewpointLayer ==> viewpoint is NULL!\n"
                         "ModellingControl::reparentViewpointLayer ==> viewpoint is NULL!\n");
    EXPECT_TRUE(layer->rows.empty());
    // The row is in no list now, but it is still there to be asked: refusing to take it back does
    // not delete it.
    EXPECT_EQ(row->treeWidget(), nullptr);
}

TEST_F(ModellingControlLayersTest, AnEntityMadeCurrentBecomesTheCurrentRowOfItsList)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    RotVkNode* a = addViewpoint(*window, "A");
    RotVkNode* b = addViewpoint(*window, "B");
    ASSERT_NE(open(*window), nullptr);
    GenericListView* listA = layerOf(a)->list;
    GenericListView* listB = layerOf(b)->list;
    ASSERT_NE(listA, nullptr);
    ASSERT_NE(listB, nullptr);
    RowObject* inA = object("in A");
    RowObject* inB = object("in B");
    // The host node ties the object to a viewpoint and so to the window, whose current entity the
    // calls below change.
    inA->assignHostNode(a);
    inB->assignHostNode(b);
    EntityListViewItem* rowA = inA->giveRow(listA);
    EntityListViewItem* rowB = inB->giveRow(listB);
    ModellingControl* control = ModellingControl::of(window.get(), false);

    // Through the entity: the window's and the control's current entity,
    // and its row current where it is shown.
    inA->setCurrentEntity(false);
    EXPECT_EQ(window->getCurrentEntity(), inA);
    EXPECT_EQ(control->getCurrentEntity(), inA);
    EXPECT_EQ(listA->getCurrentItem(), rowA);
    inA->setCurrentEntity(true);
    EXPECT_EQ(control->getCurrentEntity(), nullptr);
    EXPECT_EQ(listA->getCurrentItem(), nullptr);

    // A click on a row with the program's list hooks: the list leaves the
    // current row to the control, which now places it.
    const ListEntityHooks saved = listEntityHooks();
    installEntityListHooks();
    // With the hooks in, the call goes from the list to the control, which records the entity and
    // then sets the row in the list that shows it.
    listB->setCurrentListViewItem(rowB);
    EXPECT_EQ(listB->getCurrentItem(), rowB);
    EXPECT_EQ(control->getCurrentEntity(), inB);
    listA->setCurrentListViewItem(rowA);
    EXPECT_EQ(listA->getCurrentItem(), rowA);
    EXPECT_EQ(listB->getCurrentItem(), nullptr) << "one current row across the control";
    // Clearing goes the same way: the control forgets its entity too, not just the list its row.
    listA->clearCurrentItem();
    EXPECT_EQ(control->getCurrentEntity(), nullptr);
    EXPECT_EQ(listA->getCurrentItem(), nullptr);
    listEntityHooks() = saved;
}

}  // namespace
