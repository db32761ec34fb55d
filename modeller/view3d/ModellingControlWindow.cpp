// The Modelling Control's framed window: menus, viewpoint pages and the
// holding lists, and the functions through which the controller reaches it.

#include "ModellingControlWindow.h"

#include "ThreeDrawClass.h"

#include "modeller/model/ModellingControlWindowHooks.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/ProgramFonts.h"
#include "modeller/shell/RunLog.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace {
// Builds the window in which a ModellingControl shows its lists, and connects the two. Menu
// choices go from the window's slots to the control; the control reaches the window through the
// modellingControlBox functions, which installModellingControlWindowHooks puts into the hook
// table. Each viewpoint layer has an entry in pages and, if multi is set, an item in the combo box
// at the same index, so both must be changed together. The window only borrows the viewpoint lists
// and hands them back before it goes, while the cloudbasket and clipboard lists are its own.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

void useProgramFont(QWidget* widget)
{
    if (programFont != nullptr) widget->setFont(*programFont);
}

}  // namespace

// A position for the next window only: modellingControlBox reads it once and sets it back to (0,
// 0), which stands for no wish.
QPoint& modellingControlPendingPosition()
{
    static QPoint pending(0, 0);
    return pending;
}

// Starts without a parent, builds menus, splitters and frames, and only then makes the
// BackingFrame and moves into its contents area. No control is attached yet; modellingControlBox
// does that afterwards, so nothing in here may rely on one.
ModellingControlPopUp::ModellingControlPopUp(QWidget* parent, bool isMultiWindow)
    : QWidget(nullptr), multi(isMultiWindow ? 1 : 0)
{
    setObjectName("ModellingControlPopUp");
    setWindowTitle(tr("Modelling Control"));

    topLayout = named(new QGridLayout(this), "topLayout");
    topLayout->setContentsMargins(3, 3, 3, 3);
    topLayout->setSpacing(6);
    menuBar = new QMenuBar(this);
    // Keeps the menu bar inside this window on platforms that would otherwise show it in a bar of
    // the desktop.
    menuBar->setNativeMenuBar(false);
    useProgramFont(menuBar);
    buildMenus();
    topLayout->addWidget(menuBar, 0, 0);
    topLayout->setRowMinimumHeight(0, 25);

    topSplitter = named(new QSplitter(Qt::Horizontal, this), "topSplitter");
    topLayout->addWidget(topSplitter, 1, 0);
    topLayout->setRowStretch(1, 1);

    leftFrame = named(new QFrame(topSplitter), "leftFrame");
    leftFrame->setFrameShape(QFrame::StyledPanel);
    leftFrame->setFrameShadow(QFrame::Raised);
    rightSplitter = named(new QSplitter(Qt::Vertical, topSplitter), "rightSplitter");
    topSplitter->addWidget(leftFrame);
    topSplitter->addWidget(rightSplitter);
    topSplitter->setSizes({2000, 1000});

    leftFrameLayout = named(new QGridLayout(leftFrame), "leftFrameLayout");
    leftFrameLayout->setContentsMargins(11, 11, 11, 11);
    leftFrameLayout->setSpacing(6);
    // The viewpoint chooser exists only when multi is set, so each later use of viewpointsComboBox
    // has to stand behind the same test.
    if (multi != 0) {
        viewpointLabelBag = named(new QFrame(leftFrame), "viewpointLabelBag");
        auto* bagLayout = new QHBoxLayout(viewpointLabelBag);
        bagLayout->setContentsMargins(0, 0, 0, 0);
        viewpointsTextLabel = named(new QLabel(tr("Viewpoint:"), viewpointLabelBag), "viewpointsTextLabel");
        viewpointsTextLabel->setMaximumSize(100, 25);
        viewpointsComboBox = named(new QComboBox(viewpointLabelBag), "viewpointsComboBox");
        viewpointsComboBox->setMinimumSize(130, 25);
        viewpointsComboBox->setMaximumSize(1000, 25);
        useProgramFont(viewpointsTextLabel);
        useProgramFont(viewpointsComboBox);
        bagLayout->addWidget(viewpointsTextLabel);
        bagLayout->addWidget(viewpointsComboBox);
        leftFrameLayout->addWidget(viewpointLabelBag, 0, 0);
    }
    leftSplitter = named(new ModCntrlSplitter(Qt::Vertical, leftFrame), "leftSplitter");
    leftSplitter->setChildrenCollapsible(false);
    leftFrameLayout->addWidget(leftSplitter, 1, 0);
    viewpointFrame = named(new QFrame(leftSplitter), "viewpointFrame");
    viewpointFrameLayout = new QVBoxLayout(viewpointFrame);
    viewpointFrameLayout->setContentsMargins(0, 0, 0, 0);
    imageNodesFrame = named(new QFrame(leftSplitter), "imageNodesFrame");
    imageNodesFrameLayout = new QVBoxLayout(imageNodesFrame);
    imageNodesFrameLayout->setContentsMargins(0, 0, 0, 0);
    leftSplitter->addWidget(viewpointFrame);
    leftSplitter->addWidget(imageNodesFrame);
    if (multi != 0) {
        rightSplitter->setSizes({2000, 1000});
        // The activated signal comes from the user's choice only. setViewpointPage can therefore
        // set the combo box's index itself without being called again.
        connect(viewpointsComboBox, qOverload<int>(&QComboBox::activated), this,
                &ModellingControlPopUp::setViewpointPage);
    }

    const QPalette background = palette();
    frame = new BackingFrame(parent, 0, 400, multi != 0 ? 400 : 300);
    frame->setBorder(400, multi != 0 ? 400 : 300, false, -1, -1);
    // The frame takes 8 off the width and 28 off the height: a frame of 400 by 400 leaves 392 by
    // 372. The same two numbers are added back in resize(). QWidget::resize is named in full to go
    // round that method and its minimum sizes.
    QWidget::resize(392, frame->height() - 28);
    setPalette(background);
    // Qt hides a widget when its parent changes, which is why show() has to follow below.
    QWidget::setParent(frame->contentsArea());
    move(0, 0);
    frame->contentsArea()->setFocusProxy(this);
    frame->setParent(static_cast<ParentFunctions*>(this));
    frame->show();
    show();
}

ModellingControlPopUp::~ModellingControlPopUp()
{
    // The viewpoint lists are the layers' (the world view's the 3D
    // window's): they leave with the window's widgets out of the way. The
    // holding lists are the window's own and go with it.
    for (Page& page : pages) releaseList(page.list);
    // The control forgets the window only if it still points at this one. When the destroy hook is
    // at work, modellingControl is already null and this is skipped.
    if (modellingControl != nullptr && modellingControl->getPopUp() == this) modellingControl->forgetPopUp();
    if (frame) {
        // The member is cleared first, so that a call arriving while the frame goes down finds no
        // frame to use. The window must also leave the frame before the delete: as a child of the
        // contents area it would be deleted by Qt a second time, from within its own destructor.
        BackingFrame* holder = frame;
        frame = nullptr;
        holder->hide();
        holder->nullParent();
        QWidget::setParent(nullptr);
        delete holder;
    }
}

void ModellingControlPopUp::buildMenus()
{
    auto* operations = menuBar->addMenu(tr("&Operations"));
    historyMenu = new QMenu(tr("&History"), operations);
    // Undo has to stay the first entry and Redo the second: setUndoEnabled and setRedoEnabled find
    // them by position.
    historyMenu->addAction(tr("&Undo"), this, &ModellingControlPopUp::undoCallback);
    historyMenu->addAction(tr("&Redo"), this, &ModellingControlPopUp::redoCallback);
    auto* display = new QMenu(tr("&Display Objects"), operations);
    display->addAction(tr("&Show All Objects in Model"), this, &ModellingControlPopUp::showAllCallback);
    display->addAction(tr("&Hide All Objects in Model"), this, &ModellingControlPopUp::hideAllCallback);
    display->addSeparator();
    display->addAction(tr("&Enable All Objects in Model"), this, &ModellingControlPopUp::enableAllCallback);
    display->addAction(tr("&Disable All Objects in Model"), this, &ModellingControlPopUp::disableAllCallback);
    operations->addMenu(historyMenu);
    operations->addSeparator();
    operations->addMenu(display);
    operations->addAction(tr("&Upgrade Objects"), this, &ModellingControlPopUp::upgradeCallback);
    operations->addSeparator();
    operations->addAction(tr("&Empty Clipboard"), this, &ModellingControlPopUp::emptyClipCallback);
    operations->addAction(tr("&Save selected groups with viewpoints"), this,
                          &ModellingControlPopUp::saveSelectedCallback);

    auto* clouds = menuBar->addMenu(tr("&Clouds"));
    clouds->addAction(tr("&Deactivate All Clouds in Model"), this, &ModellingControlPopUp::deactivateAllCloudsModel);
    clouds->addSeparator();
    clouds->addAction(tr("Move &All Clouds in Model to Cloudbasket"), this,
                      &ModellingControlPopUp::wasteAllCloudsModel);
    clouds->addAction(tr("Move &Unused Clouds in Model to Cloudbasket"), this,
                      &ModellingControlPopUp::wasteUnusedCloudsModel);
    clouds->addSeparator();
    clouds->addAction(tr("&Empty Cloudbasket"), this, &ModellingControlPopUp::emptyCloudCallback);
    for (QMenu* menu : {operations, historyMenu, display, clouds}) useProgramFont(menu);
}

// Serves two kinds of holder: a frame with a QVBoxLayout, and a splitter, which has no such layout
// and takes the list directly. The column text is set only on a list with at most one column, so a
// list that has made its own columns keeps their headers. The list is shown again at the end
// because the change of parent hid it.
void ModellingControlPopUp::placeList(GenericListView* list, QWidget* holder, const QString& column)
{
    if (list == nullptr) return;
    list->setParent(holder);
    if (auto* box = qobject_cast<QVBoxLayout*>(holder->layout())) box->addWidget(list);
    else if (auto* splitter = qobject_cast<QSplitter*>(holder)) splitter->addWidget(list);
    if (list->columnCount() <= 1) list->setHeaderLabel(column);
    list->show();
}

// Takes the list out of the window without deleting it. Without a parent it no longer falls to
// Qt's deletion of the window's children. A list that is already being destroyed is left alone.
void ModellingControlPopUp::releaseList(GenericListView* list)
{
    if (list == nullptr || list->isDying()) return;
    list->hide();
    list->setParent(nullptr);
}

void ModellingControlPopUp::setTitle(const QString& text)
{
    if (frame) frame->setTitle(text + " [mod.cntrl]");
}

// Only a position beyond the left or top edge is corrected, each coordinate by itself: (-30, 50)
// becomes (0, 50).
void ModellingControlPopUp::showFrame(bool moveIntoView)
{
    if (!frame) return;
    if (moveIntoView && (frame->x() < 0 || frame->y() < 0)) frame->move(std::max(0, frame->x()), std::max(0, frame->y()));
    frame->show();
    frame->raise();
    show();
}

// Item views paint on their viewport, so that is the widget to update; the repaint itself comes
// later from the event loop. The holding lists are not touched.
void ModellingControlPopUp::triggerListUpdates()
{
    for (Page& page : pages)
        if (page.list) page.list->viewport()->update();
}

void ModellingControlPopUp::setUndoEnabled(bool on)
{
    if (!historyMenu->actions().isEmpty()) historyMenu->actions().at(0)->setEnabled(on);
}

void ModellingControlPopUp::setRedoEnabled(bool on)
{
    if (historyMenu->actions().size() > 1) historyMenu->actions().at(1)->setEnabled(on);
}

// The result also serves as the combo box's index. It is -1 for a layer without a page, which
// includes null and the cloudbasket and clipboard layers, since addViewpointLayer is the only
// place that adds pages.
int ModellingControlPopUp::pageIndex(const ModellingControl::Layer* layer) const
{
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].layer == layer) return static_cast<int>(i);
    return -1;
}

// A layer must bring its list with it, and one that already has a page is ignored, so a repeated
// call adds no second page or combo item.
void ModellingControlPopUp::addViewpointLayer(ModellingControl::Layer* layer)
{
    if (layer == nullptr || layer->list == nullptr || pageIndex(layer) >= 0) return;
    const QString name = QString::fromStdString(layer->name);
    placeList(layer->list, viewpointFrame, name);
    pages.push_back(Page{layer, layer->list.data()});
    if (multi != 0) viewpointsComboBox->addItem(name);
    if (modellingControlDebug)
        runLog << "ModellingControl::addViewpointLayer ==> add Viewpoint " << layer->name << std::endl;
    // Only the current page shows its list.
    const int current = modellingControl != nullptr ? pageIndex(modellingControl->getCurrentLayer()) : -1;
    // The new page does not come to the front by itself. With pages 0 and 1 and the control's
    // current layer on 1, a third page is added hidden and 1 stays; page 0 is taken when the
    // current layer has no page.
    setViewpointPage(current >= 0 ? current : 0);
}

GenericListView* ModellingControlPopUp::addHoldingList(ModellingControl::Layer* layer, bool clipboard)
{
    // A window without multi has no clipboard and answers null for it. The list is made at the
    // first call; a later call reuses it and only ties it to the layer given. If memory runs out,
    // layer->list is left as it was.
    if (layer == nullptr) return nullptr;
    if (clipboard && multi == 0) return nullptr;
    QPointer<GenericListView>& list = clipboard ? clipboardList : cloudbasketList;
    (clipboard ? clipboardLayer : cloudbasketLayer) = layer;
    if (!list) {
        GenericListView* world = modellingControl != nullptr ? modellingControl->getWorldList() : nullptr;
        try {
            list = new GenericListView(layer->node, rightSplitter, clipboard ? clipboardRole : cloudBasketRole, world,
                                       layer->name.c_str());
        } catch (const std::bad_alloc&) {
            reportOutOfMemory();
            return nullptr;
        }
        placeList(list, rightSplitter, clipboard ? "Clipboard" : "Cloudbasket");
    }
    layer->list = list;
    return list;
}

// The list is handed back, not deleted, and this must come before the erase, which drops the
// window's hold on it. The layer itself must still exist when this is called, because
// setViewpointPage reads the layers through the entries in pages.
void ModellingControlPopUp::removeViewpointLayer(ModellingControl::Layer* layer)
{
    const int index = pageIndex(layer);
    if (index < 0) {
        runLog << "ModellingControlPopUp::removeViewpointLayer ==> could not find ModellingControlViewpoint "
               << static_cast<const void*>(layer) << std::endl;
        return;
    }
    releaseList(pages[static_cast<std::size_t>(index)].list);
    pages.erase(pages.begin() + index);
    if (multi != 0 && index < viewpointsComboBox->count()) viewpointsComboBox->removeItem(index);
    // Removing the combo item does not send activated, so the page change has to be made here.
    // When the last page goes, the control's current viewpoint is not altered.
    if (!pages.empty()) setViewpointPage(0);
}

void ModellingControlPopUp::renameViewpoint(ModellingControl::Layer* layer, const QString& name)
{
    const int index = pageIndex(layer);
    if (index < 0) return;
    Page& page = pages[static_cast<std::size_t>(index)];
    if (page.list) page.list->setHeaderLabel(name);
    if (multi != 0) viewpointsComboBox->setItemText(index, name);
}

void ModellingControlPopUp::setCurrentViewpoint(ModellingControl::Layer* layer)
{
    const int index = pageIndex(layer);
    if (index < 0) return;
    setViewpointPage(index);
}

int ModellingControlPopUp::setCurrentEntity(EntityListViewItem* row)
{
    // The row may lie in any list, so placeCurrentRow gets them all at once: the pages, the two
    // holding lists, then those lists of the control that are not yet included. Entries can be
    // null, as the clipboard's is in a window without multi.
    std::vector<GenericListView*> lists;
    for (const Page& page : pages) lists.push_back(page.list);
    lists.push_back(cloudbasketList);
    lists.push_back(clipboardList);
    if (modellingControl != nullptr)
        for (GenericListView* list : modellingControl->allLists())
            if (std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
    return ModellingControl::placeCurrentRow(lists, row);
}

void ModellingControlPopUp::showImageNodes(ModellingControl::Layer* layer, EntityListViewItem* row)
{
    // Meant for the window without multi, where scans are reached by scrolling the page's list.
    // The row is scrolled to only if it belongs to that list.
    if (multi != 0) return;
    const int index = pageIndex(layer);
    if (index < 0) return;
    setViewpointPage(index);
    GenericListView* list = pages[static_cast<std::size_t>(index)].list;
    if (list != nullptr && row != nullptr && row->treeWidget() == list) list->scrollToItem(row);
}

// All page changes come through here, whether from the combo box, a new or removed layer, or the
// control. An index out of range, such as the -1 of an unknown layer, changes nothing. One list is
// shown and the others hidden, then the combo box follows.
void ModellingControlPopUp::setViewpointPage(int index)
{
    if (index < 0 || index >= pageCount()) return;
    for (int i = 0; i < pageCount(); ++i) {
        GenericListView* list = pages[static_cast<std::size_t>(i)].list;
        if (list != nullptr) list->setVisible(i == index);
    }
    if (multi != 0 && viewpointsComboBox->currentIndex() != index) viewpointsComboBox->setCurrentIndex(index);
    // Scans are rows of their viewpoint's list: the list takes nearly all
    // the height, the scan frame only a strip.
    imageNodesFrame->setVisible(false);
    leftSplitter->setSizes({3000, 100});
    // Pages are made for viewpoint layers only.
    if (modellingControl != nullptr)
        modellingControl->setCurrentViewpoint(dynamic_cast<ModControlViewpoint*>(pages[static_cast<std::size_t>(index)].layer));
}

void ModellingControlPopUp::resize(int width, int height)
{
    // At or above the minimum only the window itself is resized. Below it in either direction,
    // both values are raised as needed and the frame is set again to fit: a height 10 too small
    // becomes the minimum, and the frame 28 more than that.
    const int minimumHeight = multi != 0 ? minimumMultiHeight : minimumSingleHeight;
    if (width >= minimumWidth && height >= minimumHeight) {
        QWidget::resize(width, height);
        return;
    }
    width = std::max(width, static_cast<int>(minimumWidth));
    height = std::max(height, minimumHeight);
    if (frame) frame->setBorder(width + 8, height + 28, false, -1, -1);
    QWidget::resize(width, height);
}

void ModellingControlPopUp::dismiss()
{
    // Only hides: the pages and lists remain, and showFrame() or activate() brings the window back
    // as it was.
    if (frame) frame->hide();
}

void ModellingControlPopUp::activate()
{
    if (!frame) return;
    frame->activateButton();
    frame->show();
}

// ---------------------------------------------------------------- slots

void ModellingControlPopUp::wasteUnusedCloudsModel()
{
    // This slot and those after it pass the choice on and do nothing without a control. That state
    // is real: the menus exist before modellingControlBox attaches the control, and the destroy
    // hook detaches it before the window is deleted.
    if (modellingControl != nullptr) modellingControl->wasteUnusedClouds();
}

void ModellingControlPopUp::wasteAllCloudsModel()
{
    if (modellingControl != nullptr) modellingControl->wasteAllClouds();
}

void ModellingControlPopUp::deactivateAllCloudsModel()
{
    if (modellingControl != nullptr) modellingControl->deactivateAllClouds();
}

void ModellingControlPopUp::upgradeCallback()
{
    if (modellingControl != nullptr) modellingControl->upgradeObjects();
}

void ModellingControlPopUp::searchReplaceCallback()
{
    if (modellingControl != nullptr) modellingControl->searchReplace();
}

void ModellingControlPopUp::emptyClipCallback()
{
    if (modellingControl != nullptr) modellingControl->emptyClipboard();
}

void ModellingControlPopUp::emptyCloudCallback()
{
    if (modellingControl != nullptr) modellingControl->emptyCloudBasket();
}

void ModellingControlPopUp::showAllCallback()
{
    if (modellingControl != nullptr) modellingControl->showAllObjects();
}

void ModellingControlPopUp::hideAllCallback()
{
    if (modellingControl != nullptr) modellingControl->hideAllObjects();
}

void ModellingControlPopUp::enableAllCallback()
{
    if (modellingControl != nullptr) modellingControl->enableAllObjects();
}

void ModellingControlPopUp::disableAllCallback()
{
    if (modellingControl != nullptr) modellingControl->disableAllObjects();
}

void ModellingControlPopUp::displayOfTypeCallback()
{
    if (modellingControl != nullptr) modellingControl->displayObjectsOfType();
}

void ModellingControlPopUp::undoCallback()
{
    if (modellingControl != nullptr) modellingControl->undo();
}

void ModellingControlPopUp::redoCallback()
{
    if (modellingControl != nullptr) modellingControl->redo();
}

void ModellingControlPopUp::saveSelectedCallback()
{
    if (modellingControl != nullptr) modellingControl->saveSelectedGroups();
}

// ---------------------------------------------------------------- creation and bridges

int modellingControlBox(ModellingControl* control, const char* title, int borderColour)
{
    if (modellingControlDebug) runLog << "modellingControlBox start ..." << std::endl;
    // Answers 0 on success and -2 without a control or memory; in both failures the control has
    // not been given a window. The window learns its control before the control learns its window,
    // so calls that then come through the hooks find both sides connected.
    if (control == nullptr) return -2;
    ModellingControlPopUp* window = nullptr;
    try {
        window = new ModellingControlPopUp(getWorkspaceBackground(), control->isMulti());
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return -2;
    }
    window->setModellingControl(control);
    window->setTitle(QString::fromUtf8(title != nullptr ? title : ""));
    if (BackingFrame* frame = window->getFrame()) frame->setBorderColour(borderColour);
    control->setPopUp(window);
    window->showFrame(true);
    QPoint& pending = modellingControlPendingPosition();
    // A pending position overrides the correction made by showFrame(true). Both coordinates must
    // be above 0, so (0, 120) is not used. The reset after it keeps the next window from landing
    // on the same spot.
    if (pending.x() > 0 && pending.y() > 0 && window->getFrame() != nullptr) window->getFrame()->move(pending);
    pending = QPoint(0, 0);
    return 0;
}

void modellingControlBoxShow(ModellingControlPopUp* window, bool moveIntoView)
{
    // In this and the following functions a null window is passed over quietly, so the control may
    // call them while it has no window.
    if (window != nullptr) window->showFrame(moveIntoView);
}

void modellingControlBoxRefresh(ModellingControlPopUp* window)
{
    if (window != nullptr) window->triggerListUpdates();
}

void modellingControlBoxSetTitle(ModellingControlPopUp* window, const char* text)
{
    if (window != nullptr) window->setTitle(QString::fromUtf8(text != nullptr ? text : ""));
}

void modellingControlBoxSetUndoEnabled(ModellingControlPopUp* window, bool on)
{
    if (window != nullptr) window->setUndoEnabled(on);
}

void modellingControlBoxSetRedoEnabled(ModellingControlPopUp* window, bool on)
{
    if (window != nullptr) window->setRedoEnabled(on);
}

void modellingControlBoxSetCurrentViewpoint(ModellingControlPopUp* window, ModellingControl::Layer* layer)
{
    if (window != nullptr) window->setCurrentViewpoint(layer);
}

void modellingControlBoxAddViewpointLayer(ModellingControlPopUp* window, ModellingControl::Layer* layer)
{
    if (window != nullptr) window->addViewpointLayer(layer);
}

GenericListView* modellingControlBoxAddCloudbasket(ModellingControlPopUp* window, ModellingControl::Layer* layer)
{
    // Null means that there is no window, no layer or no memory for the list, so the caller has to
    // test the result.
    return window != nullptr ? window->addHoldingList(layer, false) : nullptr;
}

GenericListView* modellingControlBoxAddClipboard(ModellingControlPopUp* window, ModellingControl::Layer* layer)
{
    return window != nullptr ? window->addHoldingList(layer, true) : nullptr;
}

void modellingControlBoxRemoveViewpointLayer(ModellingControlPopUp* window, ModellingControl::Layer* layer)
{
    if (window != nullptr) window->removeViewpointLayer(layer);
}

void modellingControlBoxRenameViewpoint(ModellingControlPopUp* window, ModellingControl::Layer* layer,
                                        const char* name)
{
    if (window != nullptr) window->renameViewpoint(layer, QString::fromUtf8(name != nullptr ? name : ""));
}

int modellingControlBoxSetCurrentEntity(ModellingControlPopUp* window, EntityListViewItem* row)
{
    return window != nullptr ? window->setCurrentEntity(row) : 0;
}

void modellingControlBoxShowImageNodes(ModellingControlPopUp* window, ModellingControl::Layer* layer,
                                       EntityListViewItem* row)
{
    if (window != nullptr) window->showImageNodes(layer, row);
}

void installModellingControlWindowHooks()
{
    // Replaces whatever the table held for these hooks. It has to run before a control asks for
    // its window, which is made through the create hook.
    ModellingControlWindowHooks& hooks = modellingControlWindowHooks();
    hooks.create = modellingControlBox;
    hooks.destroy = [](ModellingControlPopUp* window) {
        // Detached first, so that the destructor does not call back into the control that is
        // getting rid of the window. The window passed in must not be null.
        window->setModellingControl(nullptr);
        delete window;
    };
    hooks.show = modellingControlBoxShow;
    hooks.refresh = modellingControlBoxRefresh;
    hooks.setTitle = modellingControlBoxSetTitle;
    hooks.setUndoEnabled = modellingControlBoxSetUndoEnabled;
    hooks.setRedoEnabled = modellingControlBoxSetRedoEnabled;
    hooks.setCurrentViewpoint = modellingControlBoxSetCurrentViewpoint;
    hooks.addViewpointLayer = modellingControlBoxAddViewpointLayer;
    hooks.addCloudbasket = modellingControlBoxAddCloudbasket;
    hooks.addClipboard = modellingControlBoxAddClipboard;
    hooks.removeViewpointLayer = modellingControlBoxRemoveViewpointLayer;
    hooks.renameViewpoint = modellingControlBoxRenameViewpoint;
    hooks.setCurrentEntity = modellingControlBoxSetCurrentEntity;
    hooks.showImageNodes = modellingControlBoxShowImageNodes;
}
