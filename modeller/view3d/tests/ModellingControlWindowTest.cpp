// The Modelling Control's framed window: its menus, the viewpoint pages
// chosen with the combo box, the holding lists, the size rule and the
// operations its menus run.
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/model/ModellingControl.h"
#include "modeller/model/ModellingControlWindowHooks.h"
#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/view3d/ModellingControlWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// These tests open the modelling control's pop-up for a model window or a single-scan window and
// check what a user would see and what its callbacks do. The fixture installs the window hooks and
// registers a text widget as the status output, then takes both away again after the test. Each
// test that opens a pop-up makes its window first, adds viewpoints where it needs them, and calls
// open(), which shows the control and hands back its pop-up. From there a test drives either the
// pop-up, the controller behind it or the window, and checks that the other sides have followed.
class ModellingControlWindowTest : public ModelTreeTest {
protected:
    // The base fixture is set up first and torn down last, so the model tree support is there for
    // as long as the widgets are.
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        // Widgets can't be made without an application object. The macro returns from SetUp at
        // once, and the test body is then not run.
        if (testApplication() == nullptr) GTEST_SKIP() << "no widget application in this process";
        status = std::make_unique<QTextEdit>();
        // Just the fourth place is filled, with the widget that receives status messages. A raw
        // pointer is registered, so TearDown has to clear it before the widget is deleted.
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        // The controls make and fill their windows, as the program's do.
        previousWindowHooks = modellingControlWindowHooks();
        // The hooks are shared by the whole process. The copy must be taken before this call, or
        // TearDown would put back the installed hooks instead of the earlier ones.
        installModellingControlWindowHooks();
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the status widget are still in place for
        // whatever its destruction calls.
        window.reset();
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        modellingControlWindowHooks() = previousWindowHooks;
        status.reset();
        ModelTreeTest::TearDown();
    }
    // Needs window to be set. The control is looked up after the show call, and a missing control
    // gives null, as a missing pop-up does, so callers assert on the result before using it.
    ModellingControlPopUp* open()
    {
        window->showModellingControl(1);
        ModellingControl* control = ModellingControl::of(window.get(), false);
        return control != nullptr ? control->getPopUp() : nullptr;
    }
    // Gives the page names in combo box order, so a text's position is also its page index.
    // Without a combo box the loop ends before count() is called and the result is empty.
    std::vector<std::string> comboTexts(ModellingControlPopUp* popUp)
    {
        std::vector<std::string> texts;
        QComboBox* combo = popUp->getViewpointsComboBox();
        for (int i = 0; combo != nullptr && i < combo->count(); ++i) texts.push_back(combo->itemText(i).toStdString());
        return texts;
    }

    std::unique_ptr<QTextEdit> status;
    ModellingControlWindowHooks previousWindowHooks;
    // Held by the base class, so a test can put either a model window or a single-scan window
    // here. Declared last, it would also be destroyed first.
    std::unique_ptr<threeDrawClass_c> window;
};

// Texts of a menu's entries, "-" for a separator, sub-menus by their title.
std::vector<std::string> entries(const QMenu* menu)
{
    std::vector<std::string> texts;
    // Separators are actions too, so they keep their place in the result. Texts keep the ampersand
    // that marks the shortcut letter, and the expected strings must have it as well.
    for (const QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return texts;
}

// Looks at the menu's own actions and doesn't descend. An action with the right text but no menu
// is passed over, and null is returned when nothing matches.
QMenu* subMenu(const QMenu* menu, const char* title)
{
    for (QAction* action : menu->actions())
        if (action->menu() != nullptr && action->text() == title) return action->menu();
    return nullptr;
}

// The first action with exactly this text, ampersand included. An action that opens a sub-menu can
// match too.
QAction* entry(const QMenu* menu, const char* text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace

TEST_F(ModellingControlWindowTest, TheMenusHoldTheirEntriesInOrder)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    ModellingControlPopUp* popUp = open();
    ASSERT_NE(popUp, nullptr);
    const QList<QAction*> bar = popUp->getMenuBar()->actions();
    // Asserted rather than expected, because the lines below index both entries.
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text().toStdString(), "&Operations");
    EXPECT_EQ(bar[1]->text().toStdString(), "&Clouds");
    const QMenu* operations = bar[0]->menu();
    const QMenu* clouds = bar[1]->menu();
    EXPECT_EQ(entries(operations),
              (std::vector<std::string>{"&History", "-", "&Display Objects", "&Upgrade Objects", "-",
                                        "&Empty Clipboard", "&Save selected groups with viewpoints"}));
    ASSERT_NE(subMenu(operations, "&History"), nullptr);
    // The accessor must give the very menu shown under Operations, since the undo and redo test
    // reaches the actions through it.
    EXPECT_EQ(subMenu(operations, "&History"), popUp->getHistoryMenu());
    EXPECT_EQ(entries(subMenu(operations, "&History")), (std::vector<std::string>{"&Undo", "&Redo"}));
    ASSERT_NE(subMenu(operations, "&Display Objects"), nullptr);
    EXPECT_EQ(entries(subMenu(operations, "&Display Objects")),
              (std::vector<std::string>{"&Show All Objects in Model", "&Hide All Objects in Model", "-",
                                        "&Enable All Objects in Model", "&Disable All Objects in Model"}));
    EXPECT_EQ(entries(clouds), (std::vector<std::string>{"&Deactivate All Clouds in Model", "-",
                                                         "Move &All Clouds in Model to Cloudbasket",
                                                         "Move &Unused Clouds in Model to Cloudbasket", "-",
                                                         "&Empty Cloudbasket"}));
}

TEST_F(ModellingControlWindowTest, AModelWindowGetsAFramedWindowWithAPagePerViewpoint)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    // Both viewpoints exist before the pop-up is opened, so its pages have to be made from what
    // the model already holds.
    addViewpoint(*window, "Station 1");
    addViewpoint(*window, "Station 2");
    ModellingControlPopUp* popUp = open();
    ASSERT_NE(popUp, nullptr);
    ModellingControl* control = ModellingControl::of(window.get(), false);
    EXPECT_FALSE(control->isHidden());
    EXPECT_TRUE(control->isMulti());

    // The search goes through all descendants. It asks for QObject because layouts, which are not
    // widgets, are among the names.
    for (const char* name : {"topLayout", "topSplitter", "leftFrame", "leftFrameLayout", "leftSplitter",
                             "viewpointFrame", "imageNodesFrame", "viewpointLabelBag", "viewpointsTextLabel",
                             "viewpointsComboBox", "rightSplitter"})
        EXPECT_NE(popUp->findChild<QObject*>(name), nullptr) << name;
    EXPECT_EQ(popUp->objectName().toStdString(), "ModellingControlPopUp");
    EXPECT_EQ(popUp->findChild<QLabel*>("viewpointsTextLabel")->text().toStdString(), "Viewpoint:");
    ASSERT_NE(popUp->getFrame(), nullptr);
    EXPECT_EQ(popUp->getFrame()->title().toStdString(), window->getModelName() + " [mod.cntrl]");
    // Compared through the base class, whose part of the object may lie at another address than
    // the pop-up itself.
    EXPECT_EQ(popUp->getFrame()->contents(), static_cast<ParentFunctions*>(popUp));
    EXPECT_EQ(popUp->getFrame()->contentsWidth(), 392);
    EXPECT_EQ(popUp->getFrame()->contentsHeight(), 372);

    // The world view and the viewpoints are pages; the holding nodes' lists
    // sit in the right splitter.
    EXPECT_EQ(comboTexts(popUp), (std::vector<std::string>{"Worldview", "Station 1", "Station 2"}));
    ASSERT_NE(popUp->getCloudbasketList(), nullptr);
    ASSERT_NE(popUp->getClipboardList(), nullptr);
    EXPECT_EQ(popUp->getCloudbasketList()->parentWidget(), popUp->getRightSplitter());
    EXPECT_EQ(popUp->getClipboardList()->parentWidget(), popUp->getRightSplitter());
    EXPECT_EQ(popUp->getCloudbasketList()->headerItem()->text(0).toStdString(), "Cloudbasket");
    EXPECT_EQ(popUp->getClipboardList()->headerItem()->text(0).toStdString(), "Clipboard");
    // The window's own modelling control is the world view's list, and shares this frame with the
    // viewpoints' lists.
    EXPECT_EQ(window->getModellingControl()->parentWidget(), popUp->getViewpointFrame());
}

TEST_F(ModellingControlWindowTest, ChoosingAViewpointShowsItsListOnly)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    RotVkNode* a = addViewpoint(*window, "A");
    RotVkNode* b = addViewpoint(*window, "B");
    ModellingControlPopUp* popUp = open();
    ASSERT_NE(popUp, nullptr);
    popUp->getFrame()->show();
    ModellingControl* control = ModellingControl::of(window.get(), false);
    // The entry is first taken as a Layer. The dynamic cast then gives null if that layer is not a
    // viewpoint's, which the assertions below catch.
    auto* layerA = dynamic_cast<ModControlViewpoint*>(static_cast<ModellingControl::Layer*>(a->getControlEntry()));
    auto* layerB = dynamic_cast<ModControlViewpoint*>(static_cast<ModellingControl::Layer*>(b->getControlEntry()));
    ASSERT_NE(layerA, nullptr);
    ASSERT_NE(layerB, nullptr);

    // Worldview is page 0, so A is 1 and B is 2. The choice made here must reach both the
    // controller and the combo box.
    popUp->setViewpointPage(popUp->pageIndex(layerB));
    EXPECT_EQ(control->getCurrentLayer(), layerB);
    EXPECT_EQ(popUp->getViewpointsComboBox()->currentIndex(), 2);
    // isVisibleTo asks whether the list would show if the pop-up did, so the result doesn't depend
    // on the window being on screen.
    EXPECT_TRUE(layerB->list->isVisibleTo(popUp));
    EXPECT_FALSE(layerA->list->isVisibleTo(popUp));
    EXPECT_FALSE(window->getModellingControl()->isVisibleTo(popUp));
    // Scans are rows of their viewpoint's list: the list takes nearly all the height.
    EXPECT_FALSE(popUp->getImageNodesFrame()->isVisibleTo(popUp));

    // The controller's choice shows the page and picks its combo entry.
    control->setCurrentViewpoint(layerA);
    EXPECT_EQ(popUp->getViewpointsComboBox()->currentIndex(), 1);
    EXPECT_TRUE(layerA->list->isVisibleTo(popUp));
    EXPECT_FALSE(layerB->list->isVisibleTo(popUp));

    // A renamed viewpoint keeps its place in the combo box.
    b->setName("B renamed");
    layerB->renameViewpoint("B renamed");
    EXPECT_EQ(comboTexts(popUp), (std::vector<std::string>{"Worldview", "A", "B renamed"}));
}

TEST_F(ModellingControlWindowTest, ARemovedOrSecededViewpointLeavesTheComboBox)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    RotVkNode* a = addViewpoint(*window, "A");
    RotVkNode* b = addViewpoint(*window, "B");
    ModellingControlPopUp* popUp = open();
    ASSERT_NE(popUp, nullptr);
    ModellingControl* control = ModellingControl::of(window.get(), false);
    auto* layerB = dynamic_cast<ModControlViewpoint*>(static_cast<ModellingControl::Layer*>(b->getControlEntry()));
    control->setCurrentViewpoint(layerB);

    // Seceding takes the page away but keeps the layer and its list alive. The list is left
    // without a parent, ready to be put back.
    control->secedeViewpointLayer(layerB);
    EXPECT_EQ(comboTexts(popUp), (std::vector<std::string>{"Worldview", "A"}));
    ASSERT_NE(layerB->list, nullptr);
    EXPECT_EQ(layerB->list->parentWidget(), nullptr);
    // The layer comes back as the last page, index 2 after Worldview and A, and is the current
    // one.
    control->reparentViewpointLayer(layerB, control->getWorldLayer(), "B");
    EXPECT_EQ(comboTexts(popUp), (std::vector<std::string>{"Worldview", "A", "B"}));
    EXPECT_EQ(control->getCurrentLayer(), layerB);
    EXPECT_EQ(popUp->getViewpointsComboBox()->currentIndex(), 2);

    // Deleting the node deletes its layer: the first page becomes current.
    delete b;
    // Both b and layerB are dangling from here on, so the remaining checks go through the pop-up
    // and the control.
    EXPECT_EQ(comboTexts(popUp), (std::vector<std::string>{"Worldview", "A"}));
    EXPECT_EQ(popUp->pageCount(), 2);
    EXPECT_EQ(popUp->getViewpointsComboBox()->currentIndex(), 0);
    EXPECT_EQ(control->getCurrentLayer(), control->getWorldLayer());
    (void)a;
}

TEST_F(ModellingControlWindowTest, ASingleScanWindowHasNoViewpointChoiceNorClipboard)
{
    window = std::make_unique<threeDrawSingle_c>();
    ModellingControlPopUp* popUp = open();
    ASSERT_NE(popUp, nullptr);
    EXPECT_FALSE(popUp->isMulti());
    EXPECT_FALSE(ModellingControl::of(window.get(), false)->isMulti());
    EXPECT_EQ(popUp->getViewpointsComboBox(), nullptr);
    EXPECT_EQ(popUp->findChild<QObject*>("viewpointLabelBag"), nullptr);
    EXPECT_EQ(popUp->getClipboardList(), nullptr);
    // This is 100 less than the 372 of a model window. The smallest heights tested below, 330 and
    // 230, differ by the same amount.
    EXPECT_EQ(popUp->getFrame()->contentsHeight(), 272);
}

// Width and height are limited separately: at least 370 wide, and at least 330 high for a model
// window or 230 for a single scan. Asking for 300 x 400 in a model window gives 370 x 400.
TEST_F(ModellingControlWindowTest, TheWindowKeepsItsSmallestSize)
{
    struct Case {
        bool multi;
        int width, height;
        int wantWidth, wantHeight;
        // Whether the frame's size changes with the request. It does so in the cases where a limit
        // was applied, and has nothing to do with the frame's position.
        bool frameMoves;
    };
    const Case cases[] = {
        {true, 500, 400, 500, 400, false},
        {true, 370, 330, 370, 330, false},
        {true, 300, 400, 370, 400, true},
        {true, 500, 329, 500, 330, true},
        {false, 380, 230, 380, 230, false},
        {false, 380, 200, 380, 230, true},
        {false, 100, 100, 370, 230, true},
    };
    for (const Case& c : cases) {
        // Assigning straight from make_unique would build the new window while the old one still
        // existed.
        window.reset();
        if (c.multi) window = std::make_unique<threeDrawMulti_c>(false);
        else window = std::make_unique<threeDrawSingle_c>();
        ModellingControlPopUp* popUp = open();
        ASSERT_NE(popUp, nullptr);
        BackingFrame* frame = popUp->getFrame();
        // Gives each case the same starting frame. The sizes read next are what an accepted
        // request must leave alone.
        frame->setBorder(600, 600, false, -1, -1);
        const int frameWidth = frame->width();
        const int frameHeight = frame->height();
        popUp->resize(c.width, c.height);
        EXPECT_EQ(popUp->width(), c.wantWidth) << c.width << " x " << c.height;
        EXPECT_EQ(popUp->height(), c.wantHeight) << c.width << " x " << c.height;
        if (c.frameMoves) {
            // The frame is 8 wider and 28 higher than its contents, so contents corrected to 370 x
            // 400 need a frame of 378 x 428.
            EXPECT_EQ(frame->width(), c.wantWidth + 8);
            EXPECT_EQ(frame->height(), c.wantHeight + 28);
        } else {
            EXPECT_EQ(frame->width(), frameWidth);
            EXPECT_EQ(frame->height(), frameHeight);
        }
    }
}

TEST_F(ModellingControlWindowTest, TheMenusRunTheModelWideOperations)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    ModellingControlPopUp* popUp = open();
    ASSERT_NE(popUp, nullptr);
    // Operations is entry 0 and Clouds entry 1, the order checked in the menu test.
    const QMenu* operations = popUp->getMenuBar()->actions()[0]->menu();
    const QMenu* clouds = popUp->getMenuBar()->actions()[1]->menu();

    RotVkNode* basket = window->getCloudBasket();
    RotVkNode* clipboard = window->getClipboard();
    ASSERT_NE(basket, nullptr);
    ASSERT_NE(clipboard, nullptr);
    // Both holders get one object, so emptying the basket can be seen to leave the clipboard's
    // count at 1.
    basket->getObjectList().addTail(new TestObject("in the basket"));
    clipboard->getObjectList().addTail(new TestObject("on the clipboard"));
    entry(clouds, "&Empty Cloudbasket")->trigger();
    EXPECT_EQ(basket->getObjectList().count, 0);
    EXPECT_EQ(clipboard->getObjectList().count, 1);
    entry(operations, "&Empty Clipboard")->trigger();
    EXPECT_EQ(clipboard->getObjectList().count, 0);

    // Called directly, not through a menu entry. Its message goes to the status widget registered
    // in SetUp, and is searched for because other text may surround it.
    popUp->displayOfTypeCallback();
    EXPECT_NE(status->toPlainText().toStdString().find("(This action disabled in this version.)"),
              std::string::npos);
}

TEST_F(ModellingControlWindowTest, TheHistoryMenuFollowsTheWindowsUndoAndRedo)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    ModellingControlPopUp* popUp = open();
    ASSERT_NE(popUp, nullptr);
    // Undo is at 0 and Redo at 1. The actions are fetched once, so the existing ones must change
    // state.
    const QList<QAction*> history = popUp->getHistoryMenu()->actions();
    // The two flags are set to opposite values and then swapped, so crossed or stuck actions would
    // fail one of the rounds.
    window->setUndoEnabled(false);
    window->setRedoEnabled(true);
    EXPECT_FALSE(history[0]->isEnabled());
    EXPECT_TRUE(history[1]->isEnabled());
    window->setUndoEnabled(true);
    window->setRedoEnabled(false);
    EXPECT_TRUE(history[0]->isEnabled());
    EXPECT_FALSE(history[1]->isEnabled());
}

TEST_F(ModellingControlWindowTest, ShowingAgainKeepsTheWindowAndAWindowlessControlWorks)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    ModellingControlPopUp* popUp = open();
    ASSERT_NE(popUp, nullptr);
    popUp->dismiss();
    EXPECT_FALSE(popUp->getFrame()->isVisible());
    // Dismissing hides the frame but keeps the pop-up, so opening again must return the same
    // pointer with its frame visible.
    EXPECT_EQ(open(), popUp);
    EXPECT_TRUE(popUp->getFrame()->isVisible());

    // Every bridge does nothing without a window.
    modellingControlBoxShow(nullptr, true);
    modellingControlBoxRefresh(nullptr);
    modellingControlBoxSetTitle(nullptr, "t");
    modellingControlBoxSetUndoEnabled(nullptr, true);
    modellingControlBoxSetRedoEnabled(nullptr, true);
    modellingControlBoxSetCurrentViewpoint(nullptr, nullptr);
    modellingControlBoxAddViewpointLayer(nullptr, nullptr);
    modellingControlBoxRemoveViewpointLayer(nullptr, nullptr);
    modellingControlBoxRenameViewpoint(nullptr, nullptr, "n");
    // The calls above have no result to check and need just return. This one reports the missing
    // window as -2.
    EXPECT_EQ(modellingControlBox(nullptr, "t", 0), -2);
}

TEST_F(ModellingControlWindowTest, APendingPositionPlacesTheNextWindowOnce)
{
    window = std::make_unique<threeDrawMulti_c>(false);
    // Must be set before the pop-up is opened, since the position is taken up while the frame is
    // being placed.
    modellingControlPendingPosition() = QPoint(40, 50);
    ModellingControlPopUp* popUp = open();
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->getFrame()->pos(), QPoint(40, 50));
    // Using the position sets it back to (0, 0), so a window opened later is not put at (40, 50)
    // as well.
    EXPECT_EQ(modellingControlPendingPosition(), QPoint(0, 0));
}
