// How the tree's nodes enter, move in and leave their window's Modelling
// Control, the copy and move of entities between its lists, the world view's
// background menu and the node's point export.

#include "ImageNode.h"
#include "core/Seam.h"
#include "ModelDocument.h"
#include "ModelItems.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "ModellingControl.h"
#include "RegistrationTable.h"
#include "RotVkNode.h"

#include "core/NativePath.h"
#include "core/SeamStatus.h"
#include "core/ReplaceFile.h"
#include "kernel/SPAtransf.h"
#include "kernel/SPAvector.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/NodeCommands.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/ListEntityHooks.h"
#include "modeller/shell/MainWindowServices.h"

#include <QString>

#include <ostream>

namespace {
using Layer = ModellingControl::Layer;

// Reads controlEntry as a Layer for levels 0 and 1. The field is an untyped pointer that holds a
// row at level 2, so the level test decides which cast is valid; without it a scan's row would be
// misread as a layer. A null node, a deeper node or one not yet set up gives null.
Layer* layerEntry(const RotVkNode* node)
{
    return node != nullptr && node->getLevel() < 2 ? static_cast<Layer*>(node->getControlEntry()) : nullptr;
}

// A world view's or viewpoint's layer (not a holding node's).
ModControlViewpoint* viewpointEntry(const RotVkNode* node) { return dynamic_cast<ModControlViewpoint*>(layerEntry(node)); }

// Layers are node entries as Layer, so that every layer reads back alike.
void* entryOf(Layer* layer) { return layer; }

// The counterpart of layerEntry for level 2, where controlEntry holds a list row. A node of
// another level gives null, so its layer is never taken for a row.
EntityListViewItem* rowEntry(const RotVkNode* node)
{
    return node != nullptr && node->getLevel() == 2 ? static_cast<EntityListViewItem*>(node->getControlEntry())
                                                    : nullptr;
}

// The node itself must not be null. A node without a document counts as not single-scan, so
// callers that need a document test for one separately.
bool inSingleScanWindow(const RotVkNode* node)
{
    const ModelDocument* document = node->getDocument();
    return document != nullptr && document->isSingleScan();
}
}  // namespace

// Returns a reference to the one stored function, so assigning through the call sets the hook. It
// is null until then, and linkCallListViewRoot and the seam listing both test for that.
CatalogueRefreshFunction& catalogueRefreshHook()
{
    static CatalogueRefreshFunction hook = nullptr;
    return hook;
}

// ---------------------------------------------------------------- entries

bool RotVkNode::isModellingControlShown() const
{
    const ModelDocument* document = getDocument();
    return document != nullptr && document->isModellingControlShown();
}

// Only looks the list up: of() is called without create, so asking for a list makes no control. A
// single-scan window has one list for all its nodes. Elsewhere a scan answers with the list of its
// parent viewpoint, because its row stands in that layer, and a node not set up yet gives null.
GenericListView* RotVkNode::getModellingControlList() const
{
    if (!isModellingControlShown()) return nullptr;
    ModellingControl* control = ModellingControl::of(window, false);
    if (control == nullptr) return nullptr;
    if (inSingleScanWindow(this)) return control->getWorldList();
    const RotVkNode* holder = level == 2 ? getParentNode() : this;
    Layer* layer = layerEntry(holder);
    return layer != nullptr ? layer->list : nullptr;
}

EntityListViewItem* RotVkNode::getModellingControlItem() const
{
    // Only a scan has a row. A viewpoint or world view gets null even when it has a layer.
    if (level == 2) return rowEntry(this);
    return nullptr;
}

EntityListViewItem* RotVkNode::getListViewItem(bool flag) const
{
    // The flag asks for the control's row, which is honoured only in a model window. There the
    // answer can be null, as there is no fallback to the browser item; a node without a document
    // or in a single-scan window gets its browser item whatever the flag.
    if (flag && getDocument() != nullptr && !getDocument()->isSingleScan()) return getModellingControlItem();
    return browserItem;
}

// Gives the node its entry in the control, from the top down: a scan first sets up its viewpoint,
// and a viewpoint first sets up the world view. An entry that exists is kept, so repeated calls
// add no second layer or row. The result is 1 when the node counts as set up and 0 when it has no
// entry, either because a parent layer is missing or because the scan does not need a row yet.
int RotVkNode::idItemModCtrlSetup(int force)
{
    rvkTrace("RotVkNode::idItemModCtrlSetup ==> niveau = ", level);
    if (!isModellingControlShown()) return 0;
    ModellingControl* control = ModellingControl::of(window, true);
    if (control == nullptr) return 0;
    RotVkNode* world = getWorldView();
    // A single-scan window has just the world layer, made here by whichever node arrives first.
    // The scan gets a row in it and the world view gets the layer itself, while a viewpoint gets
    // no entry and so returns 0.
    if (inSingleScanWindow(this)) {
        ModControlViewpoint* layer = control->getWorldLayer();
        if (layer == nullptr) layer = control->initialise(world, "Viewpoint");
        if (controlEntry == nullptr) {
            if (level == 2) {
                controlEntry = layer != nullptr ? layer->addImageNodeLayer(getName(), this) : nullptr;
            } else if (level == 0) {
                controlEntry = entryOf(layer);
            }
        }
        return controlEntry != nullptr ? 1 : 0;
    }
    if (level == 0) {
        if (controlEntry == nullptr) controlEntry = entryOf(control->initialise(this, "Worldview"));
        return 1;
    }
    if (level == 1) {
        if (controlEntry != nullptr) return 1;
        Layer* worldEntry = layerEntry(world);
        // Setting up the world view here lets nodes arrive in any order. The recursion ends there,
        // since the level 0 branch calls no other node.
        if (worldEntry == nullptr && world != nullptr) {
            world->idItemModCtrlSetup(force);
            worldEntry = layerEntry(world);
        }
        if (worldEntry == nullptr) {
            rvkTrace("RotVkNode::idItemModCtrlSetup ==> worldView NULL when adding viewpoint to 3DrawMulti Modelling "
                     "Control !!");
            return 0;
        }
        controlEntry = entryOf(control->addViewpointLayer(getName(), this, worldEntry));
        return 1;
    }
    // Past this line the node is a scan without an entry.
    if (level != 2 || controlEntry != nullptr) return controlEntry != nullptr ? 1 : 0;
    RotVkNode* viewpoint = getParentNode();
    // This happens before the test whether a row is wanted, so a scan that ends up without a row
    // can still bring its viewpoint's layer into being.
    if (viewpoint != nullptr && viewpoint->controlEntry == nullptr) viewpoint->idItemModCtrlSetup(force);
    ModControlViewpoint* viewpointLayer = viewpointEntry(viewpoint);
    if (viewpointLayer == nullptr) {
        rvkTrace("RotVkNode::idItemModCtrlSetup ==> worldView NULL when adding imageNode to 3DrawMulti Modelling "
                 "Control !!");
        return 0;
    }
    // An empty scan stays out of the list unless it is asked for. For example, with objects.count
    // 0, a browser item of another kind and force 0, no row is made; the same scan gets one with
    // force 1, or with force 0 once it holds an object.
    const bool wanted = (browserItem != nullptr && getItemKind(browserItem) == 141) || objects.count > 0 || force != 0;
    if (!wanted) return 0;
    controlEntry = viewpointLayer->addImageNodeLayer(getName(), this);
    return controlEntry != nullptr ? 1 : 0;
}

// The callback for the tree walk in refreshModellingControl. It passes force 0, so the walk makes
// no rows for scans that do not qualify by themselves.
int RotVkNode::setUpModellingControl(RotVkNode* node) { return node != nullptr ? node->idItemModCtrlSetup(0) : 0; }

// Brings a node's layer or row to its place after the node has moved in the tree. The new parent
// is read from the node, so the tree must be changed before this call. A node without an entry has
// nothing to move and is left for idItemModCtrlSetup.
void RotVkNode::idItemModCtrlReparent()
{
    if (!isModellingControlShown() || inSingleScanWindow(this)) return;
    ModellingControl* control = ModellingControl::of(window, false);
    if (control == nullptr || controlEntry == nullptr) return;
    if (level == 1) {
        Layer* worldEntry = layerEntry(getWorldView());
        if (worldEntry == nullptr) {
            rvkTrace("RotVkNode::idItemModCtrlReparent ==> worldView NULL when reparenting viewpoint within Modelling "
                     "Control !!");
            return;
        }
        control->reparentViewpointLayer(viewpointEntry(this), worldEntry, getName());
    } else if (level == 2) {
        RotVkNode* viewpoint = getParentNode();
        // The new viewpoint may never have been shown, and the row needs a layer to land in.
        if (viewpoint != nullptr && viewpoint->controlEntry == nullptr) viewpoint->idItemModCtrlSetup(1);
        ModControlViewpoint* viewpointLayer = viewpointEntry(viewpoint);
        if (viewpointLayer == nullptr) {
            rvkTrace(layerEntry(getWorldView()) == nullptr
                         ? "RotVkNode::idItemModCtrlReparent ==> worldView NULL when reparenting imageNode within "
                           "Modelling Control !!"
                         : "RotVkNode::idItemModCtrlReparent ==> genListTemp NULL when reparenting imageNode within "
                           "Modelling Control !!");
            return;
        }
        viewpointLayer->reparentImageNodeLayer(rowEntry(this));
    }
}

// Detaches the layer or row but keeps controlEntry. That is what lets a later
// idItemModCtrlReparent attach it again, since that method gives up on a node without an entry.
void RotVkNode::idItemModCtrlSecede()
{
    if (getDocument() == nullptr || inSingleScanWindow(this)) return;
    ModellingControl* control = ModellingControl::of(window, false);
    if (control == nullptr || controlEntry == nullptr) return;
    if (level == 1) {
        control->secedeViewpointLayer(viewpointEntry(this));
    } else if (level == 2) {
        // A row in no layer is detached already.
        if (ModControlViewpoint* holder = control->layerOfRow(rowEntry(this))) holder->secedeImageNodeLayer(rowEntry(this));
    }
}

// Takes the node out of the control for good; controlEntry is null on every way out. Removing the
// world view ends the whole control, as does removing the scan of a single-scan window, whereas a
// viewpoint or scan of a model window takes only its own layer or row along.
void RotVkNode::removeFromModCntrl()
{
    rvkTrace("RotVkNode::removeFromModCntrl ==> niveau = ", level, "; name = ", getName());
    // The entry goes whether or not the control is shown now: the node must
    // not be left in a layer that outlives it.
    ModellingControl* control = window != nullptr ? ModellingControl::of(window, false) : nullptr;
    if (control == nullptr) {
        controlEntry = nullptr;
        return;
    }
    if (inSingleScanWindow(this)) {
        // The order runs from the inside out: the row while its layer still exists, then the
        // layer, then the control. After destroy() the control pointer is dead, so nothing below
        // may use it.
        if (level == 2 && controlEntry != nullptr) {
            if (ModControlViewpoint* world = control->getWorldLayer()) world->removeImageNodeLayer(rowEntry(this));
            control->removeViewpointLayer(control->getWorldLayer());
            controlEntry = nullptr;
            ModellingControl::destroy(window);
        } else if (level == 0) {
            controlEntry = nullptr;
            ModellingControl::destroy(window);
        }
        controlEntry = nullptr;
        return;
    }
    if (level == 0) {
        controlEntry = nullptr;
        ModellingControl::destroy(window);
        return;
    }
    if (controlEntry == nullptr) return;
    if (level == 1) {
        // layerEntry rather than viewpointEntry, because removeViewpointLayer also accepts a
        // holding layer, for which the cast in viewpointEntry would give null.
        control->removeViewpointLayer(layerEntry(this));
    } else if (level == 2) {
        EntityListViewItem* row = rowEntry(this);
        // A seceded row is in no layer: the world view's deletes it.
        ModControlViewpoint* holder = control->layerOfRow(row);
        if (holder == nullptr) holder = control->getWorldLayer();
        if (holder != nullptr) holder->removeImageNodeLayer(row);
    }
    controlEntry = nullptr;
}

// Brings the node into view, setting it up first if it has no entry. A scan becomes the current
// row of its layer; a node of another level makes its viewpoint current.
void RotVkNode::showInModellingControl()
{
    if (!isModellingControlShown()) return;
    if (controlEntry == nullptr) {
        // Force 1 because the node was asked for by name: even a scan without objects gets its
        // row. The objects follow only after the node has its entry.
        idItemModCtrlSetup(1);
        reparent3DObjectList(objects);
    }
    // Fetched after the set-up, which may just have made the control. The entry is tested again
    // because set-up can end without one, as for a viewpoint in a single-scan window.
    ModellingControl* control = ModellingControl::of(window, false);
    if (control == nullptr || controlEntry == nullptr) return;
    if (level == 2) {
        EntityListViewItem* row = rowEntry(this);
        // In a model window the layer is found by the row rather than through the parent node, so
        // it is the layer that holds the row now.
        ModControlViewpoint* layer = inSingleScanWindow(this) ? control->getWorldLayer() : control->layerOfRow(row);
        control->selectImageNode(layer, row);
    } else {
        control->setCurrentViewpoint(this);
    }
}

void RotVkNode::refreshModellingControl()
{
    // From here on the document is known to exist, since isModellingControlShown is false without
    // one.
    if (!isModellingControlShown()) return;
    // A full refresh reaches every node: the count is lifted before the walk.
    if (int* counter = getDocument()->modellingControlSetupCounter()) *counter = ModellingControl::unlimitedSetup;
    // Nodes come first and object items second, because the objects' rows go into the lists that
    // the walk sets up.
    traverseNodes(&RotVkNode::setUpModellingControl, 1);
    recreateAllObjectItems();
}

// ---------------------------------------------------------------- copy and move between lists

bool copyEntityToModCntrl(RotVkNode* sourceNode, RotVkNode* targetNode, ThreeDEntity* source, ThreeDEntity* target,
                          bool move, int kind)
{
    rvkTrace("copyEntityToModCntrl ==> ", static_cast<const void*>(sourceNode), " ",
             static_cast<const void*>(targetNode), " ", static_cast<const void*>(source), " ",
             static_cast<const void*>(target));
    if (sourceNode == nullptr || targetNode == nullptr || source == nullptr) {
        rvkTrace("copyEntityToModCntrl ==> NULL node or entity: srceNode, destNode, srceEntity = ",
                 static_cast<const void*>(sourceNode), " ", static_cast<const void*>(targetNode), " ",
                 static_cast<const void*>(source));
        return false;
    }
    int status = 0;
    // The check comes before any change, so a refused drop leaves both nodes as they were. Status
    // 30 is refused silently; other refusals show their text.
    const bool allowed = firewallDropsModCntrl(status, source, target, sourceNode, targetNode, kind, move);
    rvkTrace("copyEntityToModCntrl ==> firewallDropsModCntrl status = ", allowed ? 1 : 0);
    if (!allowed) {
        if (status != 30) modelMessage(modellingControlStatusText(status), 0);
        return false;
    }
    bool noteState = true;
    ThreeDEntity* moved = source;
    if (move) {
        // The old row is deleted while the entity is still in its old place. New rows for the
        // whole branch are made further down, under the target node.
        source->deleteTreeItem();
        source->reparent(targetNode, target, nullptr);
        // The parent after the call shows whether the move took effect. If it is not the target,
        // no history state is noted, but the rows are still rebuilt, since the old one is already
        // gone. For a move to the top level target is null, and so is the expected parent.
        if (source->getParentEntity() != target) noteState = false;
    } else {
        // A copy is first linked beside its source, in the parent's children or the node's object
        // list, and then reparented just as a moved entity is. If copying fails, nothing has been
        // linked yet and the call ends.
        ThreeDEntity* parent = source->getParentEntity();
        moved = source->copy(sourceNode, parent, 0);
        if (moved == nullptr) return false;
        if (parent != nullptr) parent->getChildren().addTail(moved);
        else sourceNode->getObjectList().addTail(moved);
        moved->reparent(targetNode, target, nullptr);
    }
    // Called for the effect on each entity of the branch; the sum is not used.
    sumOverBranch(moved, [targetNode](ThreeDEntity* e) { return e->createTreeItem(targetNode); });
    // The branch takes on the state of the entity it was dropped on: a disabled target disables
    // it, an enabled and selected one shows it, and an enabled but unselected one hides it.
    // Clouds, and entities dropped on no entity, keep their own state and colour.
    if (source->getType() != ArCLOUD && target != nullptr) {
        if (target->isEnabled()) {
            moved->enableBranch();
            if (target->isSelected()) moved->showBranch();
            else moved->hideBranch();
        } else {
            moved->disableBranch();
        }
        RGBColour colour;
        // The colour is passed on only when the target reports one; otherwise colour stays unset
        // and must not be used.
        if (target->getColour(colour)) moved->setColourRecursive(colour);
    }
    if (noteState && sourceNode->getDocument() != nullptr) sourceNode->getDocument()->noteHistoryState(0);
    sourceNode->repaintWindow();
    // The source's window is repainted already, so a second repaint is needed only when the target
    // is in another window.
    if (targetNode->getWindow() != sourceNode->getWindow()) targetNode->repaintWindow();
    return true;
}

// ---------------------------------------------------------------- the world view's background menu

int RotVkNode::linkCallListViewRoot(int entryIndex, int& changed, int subEntry)
{
    rvkTrace("RotVkNode::linkCallListViewRoot ==> calling menu index ", entryIndex);
    // Entries count as a change unless a submenu says otherwise: the create and clouds submenus
    // overwrite this value, the rest leave it at 1. The return value is 1 for every index, so the
    // outcome has to be read from changed.
    changed = 1;
    switch (entryIndex) {
    case 0: viewlistCreateNewSubmenu(subEntry, changed); break;
    case 1: viewlistDisplaySubmenu(subEntry); break;
    case 2: viewlistCloudsSubmenu(subEntry, changed); break;
    case 21: refreshConnectionStatuses(); break;
    case 22:
        // The engine's refresh ends with the model's repair; without it only the repair runs.
        if (CatalogueRefreshFunction refresh = catalogueRefreshHook()) {
            refresh(this);
        } else {
            reportUnsetSeam("catalogueRefreshHook");
            repairModel();
        }
        break;
    default: break;
    }
    return 1;
}

int RotVkNode::viewlistCreateNewSubmenu(int subEntry, int& changed)
{
    rvkTrace("RotVkNode::viewlistCreateNewSubmenu==> calling menu index ", subEntry);
    const int type = getEntityTypeFromMenuIndex(subEntry);
    // An entry that maps to 666 creates nothing and leaves changed as the caller set it.
    if (type == 666) return 1;
    ThreeDEntity* made = nullptr;
    changed = createNewGroup(nullptr, type, this, subEntry, &made, "") ? 1 : 0;
    if (changed != 0 && getDocument() != nullptr) getDocument()->noteHistoryState(0);
    return 1;
}

int RotVkNode::viewlistDisplaySubmenu(int subEntry)
{
    rvkTrace("RotVkNode::viewlistDisplaySubmenu ==> calling menu index ", subEntry);
    switch (subEntry) {
    case 0: showAllObjectsOfNode(this, 1); break;
    case 1: hideAllObjectsOfNode(this, 1); break;
    case 2: enableAllObjectsOfNode(this, 1); break;
    case 3: disableAllObjectsOfNode(this, 1); break;
    default: break;
    }
    // Runs for an unknown entry too, where it only redraws.
    repaintWindow();
    return 1;
}

int RotVkNode::viewlistCloudsSubmenu(int subEntry, int& changed)
{
    rvkTrace("RotVkNode::viewlistCloudsSubmenu ==> calling menu index ", subEntry);
    // The number of clouds moved decides the result: 3 moved clouds give changed 1 and a history
    // state, while none moved, or an entry other than 0 and 1, gives changed 0 and no history
    // state.
    int moved = 0;
    if (subEntry == 0) moved = moveAllCloudsOfNodeToBasket(this);
    else if (subEntry == 1) moved = moveUnusedCloudsOfNodeToBasket(this);
    changed = moved > 0 ? 1 : 0;
    repaintWindow();
    if (changed != 0 && getDocument() != nullptr) getDocument()->noteHistoryState(0);
    return 1;
}

// ---------------------------------------------------------------- other node actions

void RotVkNode::registerWithObjects()
{
    // Registration is opened for viewpoints only; the call does nothing on a world view or a scan.
    if (level != 1) return;
    openObjectRegistration(this);
}

// Asks for the path and then hands over to exportPointsToCrdPath. The result is 0 when the user
// cancels, leaves the name empty or declines to overwrite, 1 when the file is written and -1 when
// writing fails.
int RotVkNode::exportPointsToCrd()
{
    std::string chosen;
    if (!popupFileDialog(chosen, QString(), "*.crd", nullptr, QString(), false) || chosen.empty()) return 0;
    if (fileExists(chosen) &&
        modelMessage("A file with this name already exists.\nDo you wish to overwrite it?", 3) != 1)
        return 0;
    return exportPointsToCrdPath(chosen);
}

// Writes one line for each entity in the node's own object list; children of those entities are
// not visited. No question about overwriting is asked here, so a caller with a fixed path must
// settle that first. Failure to open or to commit is reported to the user and gives -1.
int RotVkNode::exportPointsToCrdPath(const std::string& path)
{
    ReplaceFile file(path, true);
    if (!file.isOpen()) {
        modelMessage(printfToBuffer("Cannot write %s: %s", nativePath(path).c_str(), file.errorText().c_str()), 0);
        return -1;
    }
    std::ostream& out = file.out();
    Node<ThreeDEntity>* item = objects.head;
    // Bounded by the count and by the end of the chain, whichever comes first. A link without an
    // element is skipped and writes no line.
    for (int i = 0; i < objects.count && item != nullptr; ++i, item = item->next) {
        ThreeDEntity* o = item->element;
        if (o == nullptr) continue;
        Vector c;
        const SPAtransf identity;
        o->getCentre(c, &identity);
        // An entity without a host node is transformed through the node being exported, so the
        // transform always has a node to work with.
        const SPAposition w = SPAposition(c.x, c.y, c.z) *
                              ThreeDEntity::getTransfToWorld(o, o->getHostNode() != nullptr ? o->getHostNode() : this,
                                                             true)
                                  .inverse();
        // The fields are name, x, y and z. An unnamed entity gets an empty first field, so its
        // coordinates keep their positions in the line.
        out << (o->getName() != nullptr ? o->getName() : "") << ", " << w.x() << ", " << w.y() << ", " << w.z()
            << '\n';
    }
    // Success is reported only after the commit, since writing to the stream alone does not show
    // that the file is in place.
    if (!file.commit()) {
        modelMessage(printfToBuffer("Cannot write %s: %s", nativePath(path).c_str(), file.errorText().c_str()), 0);
        return -1;
    }
    return 1;
}

// ---------------------------------------------------------------- entry points of the list views

extern "C" {
int rvkRefreshAnnotations(RotVkNode* node)
{
    if (node == nullptr) return 0;
    // Another window's or copy's saved annotations come in before the repaint.
    if (AnnotationStore* store = annotationStoreOfNode(node)) store->refreshFromPeers();
    node->repaintWindow();
    return 1;
}

int rvkMoveToTarget(RotVkNode* node)
{
    if (node == nullptr) return 0;
    node->moveToTarget();
    return 1;
}

int rvkShowInModellingControl(RotVkNode* node)
{
    if (node == nullptr) return 0;
    node->showInModellingControl();
    return 1;
}

// Suspending is tied to the document that owns the entity's graph parent, or to null without an
// entity. Resuming takes no document and ignores the entity, so it also works when the drop has
// deleted it, provided the pointer is only passed on.
void rvkSuspendBackupDuringDrop(ThreeDEntity* entity, int on)
{
    if (on)
        ModelDocument::suspendBackupsForDrop(entity != nullptr ? ModelDocument::ofOwner(entity->getGraphParent()) : nullptr);
    else
        ModelDocument::resumeBackupsAfterDrop();
}
}

void installModellingControlHooks()
{
    // The hooks take untyped pointers, so nothing checks the casts below. Owners must be passed as
    // RotVkNode pointers and entities as ThreeDEntity pointers; a pointer to another base or type
    // would be misread.
    ListEntityHooks& hooks = listEntityHooks();
    hooks.copyEntityToModCntrl = [](void* sourceOwner, void* targetOwner, void* entity, void* targetEntity, bool move,
                                    int role) {
        return copyEntityToModCntrl(static_cast<RotVkNode*>(sourceOwner), static_cast<RotVkNode*>(targetOwner),
                                    static_cast<ThreeDEntity*>(entity), static_cast<ThreeDEntity*>(targetEntity), move,
                                    role);
    };
    hooks.suspendBackupForDrop = [](void* entity, bool on) {
        rvkSuspendBackupDuringDrop(static_cast<ThreeDEntity*>(entity), on ? 1 : 0);
    };
}

// The seams declared here, in the list the start-up checks.
namespace {
// The listing holds a test, not a value: the hook is read when the test runs, so one set after
// static initialisation still counts as set.
const SeamListing listedSeam("catalogueRefreshHook", [] { return static_cast<bool>(catalogueRefreshHook()); });
}  // namespace
