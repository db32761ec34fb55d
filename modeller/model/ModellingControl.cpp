// The layers of a window's Modelling Control and the rows of its scan nodes.

#include "ModellingControl.h"
#include "ModelDocument.h"
#include "ModellingControlWindowHooks.h"

#include "RotVkNode.h"

#include "core/Seam.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/RunLog.h"

#include "modeller/entities/NodeCommands.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/EntityRowOps.h"

#include <algorithm>
#include <map>

// The one table of window functions, shared by all controls. The slots called in the code below
// are tested first, so layers can be kept without a window side.
ModellingControlWindowHooks& modellingControlWindowHooks()
{
    static ModellingControlWindowHooks hooks;
    return hooks;
}

namespace {
const SeamListing listedSeam("modellingControlWindowHooks", [] { return modellingControlWindowHooks().members(); });

ModellingControlWindowHooks& windowHooks() { return modellingControlWindowHooks(); }

// A call of the window's side, when it is installed.
template <typename Slot, typename... Args>
void toWindow(Slot slot, Args... args)
{
    // Only the slot is tested, not its arguments: popUp goes through as it is and is null while no
    // window exists.
    if (slot != nullptr) slot(args...);
}

// The window's Modelling Control list (null while none is shown).
GenericListView* controlListOf(const threeDrawClass_c* w)
{
    const ModelDocument* document = ModelDocument::ofOwner(w);
    return document != nullptr ? document->getModellingControlList() : nullptr;
}

// Owns the controls, one for each window. Erasing an entry runs the control's destructor, which
// takes its layers and window down.
std::map<const threeDrawClass_c*, std::unique_ptr<ModellingControl>>& controls()
{
    static std::map<const threeDrawClass_c*, std::unique_ptr<ModellingControl>> all;
    return all;
}

// The rows of the node's objects go with the node's layer or row.
void dropObjectRows(RotVkNode* node)
{
    if (node == nullptr) return;
    List<ThreeDEntity>& objects = node->getObjectList();
    Node<ThreeDEntity>* item = objects.head;
    for (int i = 0; i < objects.count && item != nullptr; ++i, item = item->next)
        if (item->element != nullptr && item->element->getTreeItem() != nullptr) item->element->deleteTreeItem();
}
}  // namespace

GuardedListView& GuardedListView::operator=(GenericListView* made)
{
    list = made;
    guard = listViewObject(made);
    return *this;
}

// Notes the list shown at creation; ModellingControl::of compares it later to tell whether this
// control is out of date.
ModellingControl::ModellingControl(threeDrawClass_c* w)
    : window(w), worldList(controlListOf(w))
{
}

ModellingControl::~ModellingControl()
{
    // Viewpoint layers first: their lists are ours and go with their rows.
    while (!layers.empty()) {
        // Each turn ends in forgetLayer, directly or through removeViewpointLayer, which takes the
        // layer out of the vector, so the loop ends. The world layer is only forgotten, as its
        // list belongs to the window.
        ModControlViewpoint* layer = layers.back().get();
        if (layer == worldLayer) {
            forgetLayer(layer);
            continue;
        }
        removeViewpointLayer(layer);
    }
    if (cloudBasket) forgetHoldingLayer(cloudBasket.get());
    if (clipboard) forgetHoldingLayer(clipboard.get());
    // The window goes last: its pages are empty by now.
    if (ModellingControlPopUp* window = popUp) {
        // Cleared before the call so that anything reaching back into this control during destroy
        // finds no window.
        popUp = nullptr;
        if (seamOrReport(windowHooks().destroy, "modellingControlWindowHooks.destroy"))
            windowHooks().destroy(window);
    }
}

// Finds the window's control, dropping one made for a different list. With create false, or while
// the window shows no list, a missing control is not made and the answer is null.
ModellingControl* ModellingControl::of(threeDrawClass_c* w, bool create)
{
    if (w == nullptr) return nullptr;
    auto& all = controls();
    auto found = all.find(w);
    if (found != all.end() && found->second->worldList != controlListOf(w)) {
        // The window shows another list (or none) now: the old layers are stale.
        all.erase(found);
        found = all.end();
    }
    if (found != all.end()) return found->second.get();
    if (!create || controlListOf(w) == nullptr) return nullptr;
    return all.emplace(w, std::make_unique<ModellingControl>(w)).first->second.get();
}

void ModellingControl::destroy(threeDrawClass_c* w) { controls().erase(w); }

// Can run again for a new world view: the world layer is made once and then only gets the new node
// and name. The world view's child 0 becomes the cloud basket and child 1 the clipboard, the
// latter only in a window for several scans.
ModControlViewpoint* ModellingControl::initialise(RotVkNode* worldView, const char* name)
{
    if (worldLayer == nullptr) {
        layers.push_back(std::make_unique<ModControlViewpoint>(this));
        worldLayer = layers.back().get();
        // Borrowed from the window, unlike the lists addViewpointLayer makes and marks as owned.
        worldLayer->list = worldList;
    }
    worldLayer->node = worldView;
    worldLayer->name = name != nullptr ? name : "";
    if (current == nullptr) current = worldLayer;
    toWindow(windowHooks().addViewpointLayer, popUp, worldLayer);
    if (worldView != nullptr && isMulti()) {
        if (RotVkNode* node = worldView->getChildNode(1)) addClipboard(node);
        else runLog << "ModellingControl::initialise ==> Error! No clipboardNode!" << std::endl;
    }
    if (worldView != nullptr) {
        if (RotVkNode* node = worldView->getChildNode(0)) addCloudbasket(node);
        else runLog << "ModellingControl::initialise ==> Error! No cloudbasketNode!" << std::endl;
    }
    return worldLayer;
}

// Makes the layer on first use and reuses it afterwards. When it held another node, that node's
// rows and control entry are released first, or the entry would still point at this layer. A
// control entry the new node already has is kept.
ModellingControl::Layer* ModellingControl::addHoldingLayer(std::unique_ptr<Layer>& holder, const char* name,
                                                           RotVkNode* node)
{
    if (!holder) holder = std::make_unique<Layer>();
    else if (holder->node != node) forgetHoldingLayer(holder.get());
    holder->name = name;
    holder->node = node;
    // The node's objects list themselves in the holding list.
    if (node != nullptr && node->getControlEntry() == nullptr) node->setControlEntry(holder.get());
    return holder.get();
}

ModellingControl::Layer* ModellingControl::addCloudbasket(RotVkNode* node)
{
    Layer* layer = addHoldingLayer(cloudBasket, "Cloud Basket", node);
    toWindow(windowHooks().addCloudbasket, popUp, layer);
    return layer;
}

ModellingControl::Layer* ModellingControl::addClipboard(RotVkNode* node)
{
    if (!isMulti()) return nullptr;
    Layer* layer = addHoldingLayer(clipboard, "Clipboard", node);
    toWindow(windowHooks().addClipboard, popUp, layer);
    return layer;
}

// The layer object stays for the next node. The node's control entry is cleared only if it is this
// layer, since the node may be listed elsewhere.
void ModellingControl::forgetHoldingLayer(Layer* layer)
{
    dropObjectRows(layer->node);
    if (layer->node != nullptr && layer->node->getControlEntry() == layer) layer->node->setControlEntry(nullptr);
    layer->node = nullptr;
}

// One layer per node: a second call returns the existing layer and ignores the name and
// worldEntry. worldEntry serves only as a yes or no, and without it the layer is made but gets no
// page in the window.
ModControlViewpoint* ModellingControl::addViewpointLayer(const char* name, RotVkNode* node, Layer* worldEntry)
{
    if (ModControlViewpoint* existing = findLayer(node)) return existing;
    auto layer = std::make_unique<ModControlViewpoint>(this);
    layer->name = name != nullptr ? name : "";
    layer->node = node;
    layer->list = newListView(node, listParentWidget(worldList), viewpointRole, worldList, layer->name.c_str());
    layer->ownsList = true;
    layer->attached = worldEntry != nullptr;
    layers.push_back(std::move(layer));
    // layer is empty after the move, so the pointer is taken from the vector. It stays valid when
    // the vector grows, because the elements are unique_ptrs.
    ModControlViewpoint* made = layers.back().get();
    if (made->attached) toWindow(windowHooks().addViewpointLayer, popUp, made);
    return made;
}

EntityListViewItem* ModControlViewpoint::addImageNodeLayer(const char* name, RotVkNode* scan)
{
    if (list == nullptr) return nullptr;
    // A null scan still gets a row: kind 103, with the visible flag on and the loaded flag off.
    EntityListViewItem* row = newEntityRow(list, scan, true, name != nullptr ? name : "",
                                           scan != nullptr ? scan->itemKind() : 103, 0, true,
                                           scan == nullptr || scan->isVisible(), true, false,
                                           scan != nullptr && scan->hasLoadedScan(), 0);
    if (row == nullptr) return nullptr;
    rows.push_back(row);
    control->showImageNodes(this, row);
    return row;
}

void ModellingControl::setCurrentViewpoint(ModControlViewpoint* layer)
{
    if (current == layer) return;
    current = layer;
    toWindow(windowHooks().setCurrentViewpoint, popUp, layer);
}

void ModellingControl::setCurrentViewpoint(const RotVkNode* viewpoint)
{
    // A single-scan window goes by its first layer whatever viewpoint is asked for, so the lookup
    // by node is skipped there. A null viewpoint is logged and changes nothing.
    ModControlViewpoint* layer = isMulti() ? findLayer(viewpoint) : (layers.empty() ? nullptr : layers.front().get());
    if (layer == nullptr || viewpoint == nullptr) {
        runLog << "ModellingControl::setCurrentViewpoint ==> could not find ModControlViewpoint for viewpoint "
               << (viewpoint != nullptr && viewpoint->getName() != nullptr ? viewpoint->getName() : "") << std::endl;
        return;
    }
    setCurrentViewpoint(layer);
}

// Sets current directly, without calling the window's setCurrentViewpoint slot. The row is made
// current only if it sits in this layer's own list.
void ModellingControl::selectImageNode(ModControlViewpoint* layer, EntityListViewItem* row)
{
    if (layer == nullptr) return;
    current = layer;
    if (row != nullptr && layer->list != nullptr && itemListView(row) == layer->list)
        setListCurrentItem(layer->list, row);
}

// Takes the layer's page out of the window but keeps the layer, its list and its rows, so
// reparentViewpointLayer can show it again. The world layer cannot be taken out.
void ModellingControl::secedeViewpointLayer(ModControlViewpoint* layer)
{
    if (layer == nullptr) {
        runLog << "ModellingControl::secedeViewpointLayer ==> viewpoint is NULL!" << std::endl;
        return;
    }
    if (layer == worldLayer) return;
    layer->attached = false;
    toWindow(windowHooks().removeViewpointLayer, popUp, layer);
    if (current == layer) setCurrentViewpoint(worldLayer);
}

// Takes the row out of the layer without deleting it; from here the caller has to place it
// elsewhere or delete it.
void ModControlViewpoint::secedeImageNodeLayer(EntityListViewItem* row)
{
    if (row == nullptr) {
        runLog << "ModControlViewpoint::secedeImageNodeLayer ==> imageNode is NULL!" << std::endl;
        return;
    }
    rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
    // Done while the row is still in the list, so that the list is not left with a current row it
    // no longer holds.
    if (list != nullptr && listCurrentItem(list) == row) clearListCurrentItem(list);
    detachListItem(row);
}

// Without a worldEntry the layer can still be renamed but gets no page and does not become
// current.
void ModellingControl::reparentViewpointLayer(ModControlViewpoint* layer, Layer* worldEntry, const char* name)
{
    if (layer == nullptr) {
        runLog << "ModellingControl::reparentViewpointLayer ==> viewpoint is NULL!" << std::endl;
        return;
    }
    if (layer == worldLayer) return;
    layer->attached = worldEntry != nullptr;
    if (name != nullptr) layer->renameViewpoint(name);
    if (layer->attached) {
        toWindow(windowHooks().addViewpointLayer, popUp, layer);
        setCurrentViewpoint(layer);
    }
}

void ModControlViewpoint::reparentImageNodeLayer(EntityListViewItem* row)
{
    if (row == nullptr) {
        runLog << "ModControlViewpoint::reparentImageNodeLayer ==> imageNode is NULL!" << std::endl;
        return;
    }
    if (!control->isMulti()) {
        runLog << "ModControlViewpoint::reparentImageNodeLayer ==> invalid: adding to singleThreeDraw_c!!" << std::endl;
        return;
    }
    // Checked before the row leaves its old place; otherwise a layer without a list would take the
    // row and have nowhere to put it.
    if (list == nullptr) return;
    // Out of whichever layer holds it, then in at the end of this one.
    if (ModControlViewpoint* holder = control->layerOfRow(row)) holder->secedeImageNodeLayer(row);
    else detachListItem(row);
    appendTopListItem(list, row);
    rows.push_back(row);
}

// The order matters: the scan is read while the row exists, its control entry and object rows are
// released next, and the row is deleted last.
void ModControlViewpoint::removeImageNodeLayer(EntityListViewItem* row)
{
    if (row == nullptr) return;
    auto* scan = static_cast<RotVkNode*>(itemEntity(row));
    secedeImageNodeLayer(row);
    if (scan != nullptr && scan->getControlEntry() == row) scan->setControlEntry(nullptr);
    dropObjectRows(scan);
    deleteEntityRow(row);
}

// Erasing destroys the layer, so its page and its node's entry are dealt with first, and after
// that the pointer is only compared, not followed. If the current layer went, the first remaining
// one takes its place, or none.
void ModellingControl::forgetLayer(ModControlViewpoint* layer)
{
    if (layer->attached) toWindow(windowHooks().removeViewpointLayer, popUp, layer);
    if (layer->node != nullptr && layer->node->getControlEntry() == static_cast<Layer*>(layer))
        layer->node->setControlEntry(nullptr);
    if (layer == worldLayer) worldLayer = nullptr;
    auto at = std::find_if(layers.begin(), layers.end(), [layer](const auto& l) { return l.get() == layer; });
    if (at != layers.end()) layers.erase(at);
    if (current == layer || (current != nullptr && findLayer(current->node) != current))
        current = layers.empty() ? nullptr : layers.front().get();
}

// Accepts any layer and treats it by kind. Holding layers are emptied and kept, the world layer is
// forgotten without touching its borrowed list, and a viewpoint layer loses its scan rows, object
// rows and owned list before the layer itself goes.
void ModellingControl::removeViewpointLayer(Layer* entry)
{
    if (entry == nullptr) return;
    if (entry == cloudBasket.get() || entry == clipboard.get()) {
        forgetHoldingLayer(entry);
        return;
    }
    auto* layer = dynamic_cast<ModControlViewpoint*>(entry);
    if (layer == nullptr) return;
    if (layer == worldLayer) {
        forgetLayer(layer);
        return;
    }
    while (!layer->rows.empty()) layer->removeImageNodeLayer(layer->rows.back());
    dropObjectRows(layer->node);
    if (layer->ownsList) {
        GenericListView* list = layer->list;
        layer->list = nullptr;
        deleteListView(list);
    }
    // Must be noted here, since forgetLayer destroys the layer and may already move current.
    const bool wasCurrent = current == layer;
    forgetLayer(layer);
    if (wasCurrent) current = layers.empty() ? nullptr : layers.front().get();
}

void ModControlViewpoint::renameViewpoint(const char* newName)
{
    if (newName == nullptr) return;
    name = newName;
    if (ownsList && list != nullptr) setListViewName(list, newName);
    toWindow(windowHooks().renameViewpoint, control->getPopUp(), this, newName);
}

// Goes by the scan rows recorded in the layers, so a row that was seceded, or one that belongs to
// an object, gives null.
ModControlViewpoint* ModellingControl::layerOfRow(const EntityListViewItem* row) const
{
    for (const auto& layer : layers)
        if (std::find(layer->rows.begin(), layer->rows.end(), row) != layer->rows.end()) return layer.get();
    return nullptr;
}

ModControlViewpoint* ModellingControl::findLayer(const RotVkNode* node) const
{
    for (const auto& layer : layers)
        if (layer->node == node) return layer.get();
    return nullptr;
}

// ---------------------------------------------------------------- the window

bool ModellingControl::isMulti() const
{
    // A window without a document counts as one for several scans.
    const ModelDocument* document = ModelDocument::ofOwner(window);
    return document == nullptr || !document->isSingleScan();
}

ModellingControlPopUp* ModellingControl::getPopUp() const { return popUp; }

void ModellingControl::setPopUp(ModellingControlPopUp* made)
{
    popUp = made;
    hidden = made != nullptr ? 0 : 1;
}

// Drops the pointer only: no destroy call is made here, unlike in the destructor.
void ModellingControl::forgetPopUp()
{
    popUp = nullptr;
    hidden = 1;
}

int ModellingControl::createWindow(const char* title, int borderColour)
{
    if (popUp != nullptr) {
        show(true);
        return 0;
    }
    // The create function gets this control and has to hand the window over through setPopUp,
    // because the pages below go to popUp and nothing here sets it.
    const int made = seamOrReport(windowHooks().create, "modellingControlWindowHooks.create")
                         ? windowHooks().create(this, title, borderColour)
                         : 0;
    if (made != 0) return made;
    // The pages of the layers made before the window, current page last.
    if (cloudBasket) toWindow(windowHooks().addCloudbasket, popUp, cloudBasket.get());
    if (clipboard) toWindow(windowHooks().addClipboard, popUp, clipboard.get());
    // Remembered because adding pages may change current through the window's side.
    Layer* shown = current;
    for (const auto& layer : layers)
        if (layer->attached) toWindow(windowHooks().addViewpointLayer, popUp, layer.get());
    if (shown != nullptr) toWindow(windowHooks().setCurrentViewpoint, popUp, shown);
    if (const ModelDocument* document = ModelDocument::ofOwner(window)) {
        setUndoEnabled(document->isUndoEnabled());
        setRedoEnabled(document->isRedoEnabled());
    }
    return 0;
}

void ModellingControl::show(bool moveIntoView)
{
    if (popUp == nullptr) return;
    toWindow(windowHooks().show, popUp, moveIntoView);
    hidden = 0;
}

void ModellingControl::setTitle(const char* text) { toWindow(windowHooks().setTitle, popUp, text); }
void ModellingControl::setUndoEnabled(bool on) { toWindow(windowHooks().setUndoEnabled, popUp, on); }
void ModellingControl::setRedoEnabled(bool on) { toWindow(windowHooks().setRedoEnabled, popUp, on); }
void ModellingControl::refreshListViews() { toWindow(windowHooks().refresh, popUp); }

void ModellingControl::wasteUnusedClouds() { moveUnusedCloudsOfModelToBasket(window); }
void ModellingControl::wasteAllClouds() { moveAllCloudsOfModelToBasket(window); }
void ModellingControl::deactivateAllClouds() { deactivateAllCloudsOfModel(window); }
void ModellingControl::upgradeObjects() { upgradeObjectsOfModel(window); }
void ModellingControl::searchReplace() { searchAndReplaceInModel(window); }

void ModellingControl::emptyClipboard()
{
    const ModelDocument* document = ModelDocument::ofOwner(window);
    if (document != nullptr && !document->isSingleScan()) emptyHoldingNode(window, document->getClipboard());
}

void ModellingControl::emptyCloudBasket()
{
    if (const ModelDocument* document = ModelDocument::ofOwner(window))
        emptyHoldingNode(window, document->getCloudBasket());
}

namespace {
RotVkNode* worldViewOf(const ModellingControl& control)
{
    // The world layer's node has precedence, even when it is null; the document's root node serves
    // only when there is no world layer.
    if (ModControlViewpoint* world = control.getWorldLayer()) return world->node;
    const ModelDocument* document = ModelDocument::ofOwner(control.getWindow());
    return document != nullptr ? document->getRootNode() : nullptr;
}
}  // namespace

void ModellingControl::showAllObjects() { showAllObjectsOfNode(worldViewOf(*this), 1); }
void ModellingControl::hideAllObjects() { hideAllObjectsOfNode(worldViewOf(*this), 1); }
void ModellingControl::enableAllObjects() { enableAllObjectsOfNode(worldViewOf(*this), 1); }
void ModellingControl::disableAllObjects() { disableAllObjectsOfNode(worldViewOf(*this), 1); }
void ModellingControl::displayObjectsOfType() { displayObjectsOfTypeOfNode(worldViewOf(*this), 1); }
void ModellingControl::undo() { undoInWindow(window); }
void ModellingControl::redo() { redoInWindow(window); }
void ModellingControl::saveSelectedGroups() { saveSelectedGroupsOfModel(window); }

// ---------------------------------------------------------------- the current entity and layer moves

std::vector<GenericListView*> ModellingControl::allLists() const
{
    std::vector<GenericListView*> lists;
    // Null lists and repeats are dropped: worldList, for one, comes again as the world layer's
    // list, and placeCurrentRow counts each list it visits.
    auto add = [&lists](GenericListView* list) {
        if (list != nullptr && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
    };
    add(worldList);
    for (const auto& layer : layers) add(layer->list);
    if (cloudBasket) add(cloudBasket->list);
    if (clipboard) add(clipboard->list);
    return lists;
}

// With three lists and the row in the second, the first and third are cleared, the row is then
// made current in the second, and the answer is 3. A null row clears all of them. The answer
// counts the lists, whether or not the row was found.
int ModellingControl::placeCurrentRow(const std::vector<GenericListView*>& lists, EntityListViewItem* row)
{
    // The other lists let go first: clearing a list's selection may touch
    // the rows selected elsewhere.
    int visited = 0;
    GenericListView* holder = nullptr;
    for (GenericListView* list : lists) {
        if (list == nullptr) continue;
        ++visited;
        if (row != nullptr && itemListView(row) == list) holder = list;
        else clearCurrentListItem(list);
    }
    if (holder != nullptr) {
        if (listCurrentItem(holder) != row) clearCurrentListItem(holder);
        makeCurrentListItem(holder, row);
    }
    return visited;
}

// With a window and its slot, the window does the placing and gives the answer; otherwise the
// control's own lists are used. An entity without a row is passed on as a null row, just like a
// null entity.
int ModellingControl::setCurrentEntity(ThreeDEntity* entity)
{
    currentEntity = entity;
    EntityListViewItem* row = entity != nullptr ? entity->getTreeItem() : nullptr;
    if (popUp != nullptr && windowHooks().setCurrentEntity != nullptr)
        return windowHooks().setCurrentEntity(popUp, row);
    return placeCurrentRow(allLists(), row);
}

void ModellingControl::showImageNodes(ModControlViewpoint* viewpointEntry, EntityListViewItem* row)
{
    if (viewpointEntry == nullptr || isMulti()) return;
    current = viewpointEntry;
    toWindow(windowHooks().showImageNodes, popUp, viewpointEntry, row);
}

// Hands the layer with its list and rows over to another control without destroying it. World,
// basket and clipboard layers stay where they are, and the target must be a window for several
// scans; each refusal answers false before anything has changed.
bool ModellingControl::moveViewpointLayerTo(ModControlViewpoint* layer, ModellingControl& target, const char* name)
{
    if (layer == nullptr) {
        runLog << "ModellingControl::secedeViewpointLayer ==> viewpoint is NULL!" << std::endl;
        return false;
    }
    if (&target == this || layer == worldLayer || layer == cloudBasket.get() || layer == clipboard.get()) return false;
    if (!target.isMulti()) {
        runLog << "ModellingControl::reparentViewpointLayer ==> invalid: adding to singleThreeDraw_c!!" << std::endl;
        return false;
    }
    auto at = std::find_if(layers.begin(), layers.end(), [layer](const auto& l) { return l.get() == layer; });
    if (at == layers.end()) return false;
    secedeViewpointLayer(layer);
    // Ownership is taken out before the erase, which would otherwise destroy the layer.
    std::unique_ptr<ModControlViewpoint> moved = std::move(*at);
    // Set before reparentViewpointLayer runs, because a rename goes to the window through the
    // layer's control.
    moved->control = &target;
    layers.erase(at);
    if (current == layer) current = worldLayer != nullptr ? worldLayer : (layers.empty() ? nullptr : layers.front().get());
    // Until the target's window shows it, the list lives beside the
    // target's own list.
    if (moved->list != nullptr && target.worldList != nullptr && target.popUp == nullptr)
        setListParentWidget(moved->list, listParentWidget(target.worldList));
    target.layers.push_back(std::move(moved));
    target.reparentViewpointLayer(layer, target.worldLayer, name);
    // reparentViewpointLayer makes the layer current only when the target has a world layer; here
    // it is made current in either case.
    target.current = layer;
    if (modellingControlDebug)
        runLog << "ModellingControl::secedeViewpointLayer ==> " << layers.size() << " viewpoints left" << std::endl;
    return true;
}
