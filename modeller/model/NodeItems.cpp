// The rows of the tree's nodes in the components browser, their kinds and
// traffic lights, and the checks of drops between the Modelling Control's lists.

#include "ImageNode.h"
#include "ModelDocument.h"
#include "ModelItems.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "NodeMenus.h"
#include "RotVkNode.h"

#include "core/PrincipalAxes.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/ListEntityHooks.h"
#include "modeller/solids/AcisNode.h"

#include <cstring>
#include <vector>

namespace {
// Gives tree nodes their browser rows, works out the kind number and traffic light of a row from
// level and registration state, and judges drops between the lists. The kind is computed by
// itemKind when idItem makes a row, and later changes go through applyTrafficLight or
// setBundleState, which rewrite it in place. At the end, C functions that accept a null node wrap
// the node methods, and installNodeListHooks puts them and some direct calls into the list views'
// hook table, through which the shell reaches the nodes.
bool changeableState(int state) { return state == -1 || state == 1 || state == 2 || state == 3 || state == 5; }

// An exact comparison: a placement of 0.001 already counts as set.
bool isZero(const Vector& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }
}  // namespace

// ---------------------------------------------------------------- rows

int RotVkNode::itemKind() const
{
    // Kinds are decided by the parent: no parent gives 100, a viewpoint as parent gives a scan
    // kind, and the world view as parent gives a viewpoint kind. For scans the states 200 to 202
    // come before the loaded test, so a loaded scan in state 201 is 141, not 102.
    RotVkNode* parent = getParentNode();
    if (parent == nullptr) return 100;
    if (parent->level == 1) {
        const int state = getRegistrationState();
        if (state == 200) return 140;
        if (state == 201) return 141;
        if (state == 202) return 142;
        return hasLoadedScan() ? 102 : 103;
    }
    if (parent->level != 0) return -1;
    // The cast is harmless because applyTrafficLight(false) only computes the code and changes
    // nothing. It returns -1 only when the registration state lies outside 1 to 5, and the tests
    // below apply just then.
    const int light = const_cast<RotVkNode*>(this)->applyTrafficLight(false);
    if (light != -1) return light;
    if (name != nullptr && std::strcmp(name, "Survey") == 0) return 124;
    if (isZero(rotation) && isZero(translation)) return 123;
    // Index 2 is the third child. When its row has kind 124 this node gets 122, otherwise 125;
    // without a third child or its row the kind stays -1.
    RotVkNode* third = parent->getChildNode(2);
    if (third == this) return 125;
    if (third != nullptr && third->browserItem != nullptr) return getItemKind(third->browserItem) == 124 ? 122 : 125;
    return -1;
}

void RotVkNode::idItem()
{
    rvkTrace("RotVkNode::idItem ==> niveau = ", level);
    const ModelDocument* document = getDocument();
    // A node gets one row at most, and levels below the scans get none.
    if (document == nullptr || browserItem != nullptr || level > 2) return;
    GenericListView* list = document->getBrowserList();
    if (list == nullptr) return;
    const int kind = itemKind();
    const char* text = getName();
    RotVkNode* parent = getParentNode();
    if (parent == nullptr) {
        rvkTrace("Worldview!");
        browserItem = newEntityRow(list, this, true, text, kind, 0, true, visible != 0, true, false, false, 0);
        return;
    }
    // The new row hangs under the parent's row, so rows must be made from the top down.
    if (parent->browserItem == nullptr) return;
    if (level == 2) rvkTrace("ImageNode!", hasLoadedScan() ? " loaded" : "");
    if (level == 1) rvkTrace("Viewpoint!");
    browserItem = newEntityRow(parent->browserItem, this, true, text, kind, 0, true, visible != 0, true, false, false,
                               hasLoadedScan(), 0);
}

void RotVkNode::deleteBrowserItems()
{
    // The row's children are this node's descendants' rows: they go with it.
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->forgetBrowserItems();
    deleteEntityRow(browserItem);
    browserItem = nullptr;
}

void RotVkNode::refreshItemIcon()
{
    if (browserItem == nullptr) return;
    setItemCheckedQuietly(browserItem, visible != 0);
    setEntityItemIcon(browserItem, true, visible != 0, false, false, false, false, false, 0);
}

void RotVkNode::refreshIconsUpwards(bool)
{
    // Climbs until a node has no row, and ends with the world view.
    for (RotVkNode* n = this; n != nullptr && n->browserItem != nullptr; n = n->getParentNode()) {
        n->refreshItemIcon();
        if (n->level == 0) break;
    }
}

void RotVkNode::setVisibility(bool on)
{
    visible = on ? 1 : 0;
    // The world view keeps the new flag, but its row is not redrawn here. Nothing is repainted
    // either; show, hide and rvkSetVisibility do that themselves.
    if (level != 0 && browserItem != nullptr) {
        rvkTrace("RotVkNode::setVisibility ==> isVisible = ", on ? 1 : 0);
        refreshItemIcon();
    }
}

void RotVkNode::show()
{
    setVisibility(true);
    repaintWindow();
}

void RotVkNode::hide()
{
    setVisibility(false);
    repaintWindow();
}

void RotVkNode::setBitMap()
{
    rvkTrace("RotVkNode::setBitMap: ", getName(), " ; theTreeObject = ", static_cast<const void*>(browserItem));
    // Sets the flag to the value it already has, purely to get the icon redrawn.
    if (browserItem != nullptr) setVisibility(visible != 0);
}

int RotVkNode::noteImageLoaded()
{
    // Loads are counted, and each should be matched by one noteImageUnloaded.
    const int before = imageLoadCount++;
    if (before >= 0 && browserItem != nullptr) {
        setItemLoaded(browserItem, true);
    }
    refreshIconsUpwards(false);
    return imageLoadCount;
}

int RotVkNode::noteImageUnloaded()
{
    // Stops at zero. After two loads the first unload goes from 2 to 1 and the row stays marked as
    // loaded; the second reaches 0 and clears the mark.
    if (imageLoadCount > 0) --imageLoadCount;
    if (imageLoadCount == 0 && browserItem != nullptr) {
        setItemLoaded(browserItem, false);
    }
    refreshIconsUpwards(false);
    return imageLoadCount;
}

// ---------------------------------------------------------------- traffic lights

int RotVkNode::getTrafficLight() const
{
    // Registration states 1 to 5 map to 121 to 125, so state 2 gives 122. For any other state the
    // answer comes from the name and then from the third sibling, where applyTrafficLight would
    // answer -1.
    if (level == 1) {
        if (acisNode == nullptr) return 125;
        const int state = acisNode->getRegistrationState();
        if (state >= 1 && state <= 5) return 120 + state;
    }
    if (name != nullptr && std::strcmp(name, "Survey") == 0) return 124;
    RotVkNode* parent = getParentNode();
    if (parent == nullptr) return 125;
    RotVkNode* third = parent->getChildNode(2);
    if (third != nullptr && third->browserItem != nullptr) return getItemKind(third->browserItem) == 124 ? 122 : 125;
    return third == this ? 125 : -1;
}

int RotVkNode::applyTrafficLight(bool apply)
{
    // Only viewpoints have a light, and -1 means none. With apply false this is a plain query;
    // with true the code is also written to the row, if there is one.
    if (level != 1) return -1;
    int code = -1;
    if (acisNode == nullptr) {
        code = 125;
    } else {
        const int state = acisNode->getRegistrationState();
        if (state >= 1 && state <= 5) code = 120 + state;
    }
    if (apply && code != -1 && browserItem != nullptr) {
        setItemKind(browserItem, code);
        refreshItemIcon();
    }
    return code;
}

bool RotVkNode::isRegistered() const { return getRegistrationState() == 2; }

void RotVkNode::setRegistered(bool flag)
{
    // States outside changeableState, such as 4 or 201, are kept. Clearing the flag gives state 3,
    // and only setting it marks the document as modified.
    if (acisNode != nullptr && changeableState(acisNode->getRegistrationState())) {
        setRegistrationState(flag ? 2 : 3);
        if (flag && getDocument() != nullptr) getDocument()->setModified(true);
    }
    // Runs even when the state was kept, so the row is brought into line either way.
    applyTrafficLight(true);
}

bool RotVkNode::updateRegistrationFromTargets()
{
    std::vector<Vector> used;
    for (const auto& [targetName, target] : targets)
        if (target.isUsedForRegistration()) used.emplace_back(target.position);
    // With fewer than three targets the state is left alone, so a true result alone does not mean
    // the node became registered.
    if (used.size() < 3) return true;
    PrincipalAxes axes(static_cast<int>(used.size()), used.data());
    double covariance[9];
    axes.computeCovariance(covariance);
    double vectors[9];
    axes.fromCovariance(covariance, vectors);
    double* values = nullptr;
    const int order = axes.getEigenvalues(&values);
    // Targets on one straight line spread along a single axis only. Asking for a second value of
    // at least 0.5 turns such a layout down, and checking order first keeps values[1] from being
    // read when it is not there.
    const bool spread = order >= 2 && values[1] >= 0.5;
    // The array was handed over by getEigenvalues and has to be released here.
    delete[] values;
    if (acisNode != nullptr && changeableState(acisNode->getRegistrationState())) {
        // A good spread gives state 2 and light 122, a poor one state 1 and light 121.
        setRegistrationState(spread ? 2 : 1);
        if (spread && getDocument() != nullptr) getDocument()->setModified(true);
        applyTrafficLight(true);
    }
    return spread;
}

void RotVkNode::setBundleState(bool lockedBundle)
{
    setRegistrationState(lockedBundle ? 202 : 201);
    if (browserItem != nullptr) {
        // The kind is written directly because applyTrafficLight knows only states 1 to 5 of
        // viewpoints. The numbers match what itemKind gives a scan: 201 to 141 and 202 to 142.
        setItemKind(browserItem, lockedBundle ? 142 : 141);
        refreshItemIcon();
    }
}

// ---------------------------------------------------------------- drops between the Modelling Control's lists

const char* modellingControlStatusText(int status)
{
    // Texts for the codes set by firewallDropsModCntrl. A refusal can also leave the code at 0, so
    // callers must go by the returned bool and not by this text.
    switch (status) {
    case 0: return "Modelling control status OK.";
    case 28: return "Only clouds may be added to the Cloud Basket!";
    case 30: return "Cannot add an entity onto itself!";
    case 31: return "Cannot drag/drop between different models!";
    case 32: return "Cannot drop a cloud onto a cloud!";
    case 33: return "Cannot drop a cloud onto an entity that has already been fitted!";
    case 34: return "Cannot drop a cloud onto a composite!";
    case 35: return "Cannot drop a cloud onto a flow!";
    case 36: return "Illegal drag/drop action!";
    case 37: return "Cannot drop an object or group onto an image";
    case 38: return "Cannot drop an object or group onto viewpoint";
    case 39: return "Cannot move the active group";
    default: return "";
    }
}

namespace {
bool typeIn(int type, std::initializer_list<int> types)
{
    for (int t : types)
        if (t == type) return true;
    return false;
}

bool isCompositeType(int type) { return type == ArCOMPOSITE_GROUP; }

bool generalRules(int& status, ThreeDEntity* source, ThreeDEntity* target)
{
    // Expects a source that is not null; a null target means the drop is not on an entity. The
    // returns use the comma operator: "return status = 33, false" stores the code and then returns
    // false.
    const int type = source->getType();
    const bool plain = source->getEntityKind() == EkOBJECT;
    const int targetType = target != nullptr ? target->getType() : 0;
    if (type == ArCLOUD) {
        if (target == nullptr) return true;
        // The order matters: a target of kind EkOBJECT answers 33 before its type is looked at.
        if (target->getEntityKind() == EkOBJECT) return status = 33, false;
        if (targetType == ArCLOUD) return status = 32, false;
        if (targetType == ArCOMPOSITE_GROUP) return status = 34, false;
        if (targetType == ArPIPE_FLOW) return status = 35, false;
        return true;
    }
    // These two may go onto a pipe, which the group of types below may not.
    if (type == ArDISHED_END || type == ArFLANGE) {
        if (target == nullptr || typeIn(targetType, {ArPIPE, ArCOMPOSITE_GROUP, ArPIPE_FLOW})) return true;
        return status = 36, false;
    }
    if (typeIn(type, {ArCONE, ArBEND, ArPIPE, ArROUND_SECTION})) {
        if (target == nullptr || typeIn(targetType, {ArCOMPOSITE_GROUP, ArPIPE_FLOW})) return true;
        return status = 36, false;
    }
    // Sources of kind EkOBJECT may also have types 1, 8 and 27; otherwise the two lists are the
    // same.
    const bool known = plain ? (typeIn(type, {1, 4, 20, 21, 24, 25, 27, 31, 32, 33, 34}) || (type >= 8 && type <= 15))
                             : (typeIn(type, {4, 20, 21, 24, 25, 31, 32, 33, 34}) || (type >= 9 && type <= 15));
    if (!known) {
        rvkTrace(plain ? "firewallDropsModCntrl ==> unknown srceEntityType (A) = "
                       : "firewallDropsModCntrl ==> unknown srceEntityType (B) = ",
                 type);
        // Refused with status still 0; only the trace tells why.
        return false;
    }
    if (target == nullptr) return true;
    // The group must not lie inside the source, or the source would end up within itself.
    if (isCompositeType(targetType) && !target->hasAncestor(source)) return true;
    return status = 36, false;
}
}  // namespace

bool firewallDropsModCntrl(int& status, ThreeDEntity* source, ThreeDEntity* target, RotVkNode* sourceNode,
                           RotVkNode* targetNode, int kind, bool move)
{
    status = 0;
    if (source == nullptr) return false;
    const ModelDocument* document = sourceNode != nullptr ? sourceNode->getDocument() : nullptr;
    if (move && document != nullptr) {
        // A move may not carry off an active group, whether it is the source itself or lies
        // somewhere inside it. Copies are not held to this.
        for (int category = 0; category < ModelDocument::activeGroupSlots; ++category) {
            ThreeDEntity* active = document->getActiveGroup(category);
            if (active != nullptr && (active == source || active->hasAncestor(source))) return status = 39, false;
        }
    }
    rvkTrace("firewallDropsModCntrl");
    if (source == target) return status = 30, false;
    // Both nodes must belong to the same window. From here on neither is null, which the level
    // test for kind 1 relies on.
    if (sourceNode == nullptr || targetNode == nullptr || sourceNode->getWindow() != targetNode->getWindow())
        return status = 31, false;
    // Kinds above 6 pass without any look at the entity types.
    if (kind > 6) return true;
    // Refused without a message, as the status stays 0.
    if (kind == 6) return status = 0, false;
    if (kind == 2) return status = 37, false;
    // Takes clouds only, dropped on no entity or on one that is not a cloud; the general rules are
    // not applied.
    if (kind == 5) {
        if (source->getType() != ArCLOUD) return status = 28, false;
        if (target != nullptr && target->getType() == ArCLOUD) return status = 32, false;
        return true;
    }
    if (kind == 1 && targetNode->getLevel() != 0) return status = 38, false;
    // Reached by kind 1 on the world view and by kinds without a rule of their own, such as 0, 3
    // and 4.
    return generalRules(status, source, target);
}

// ---------------------------------------------------------------- entry points of the list views

extern "C" {
int rvkSetVisibility(RotVkNode* node, int flag)
{
    if (node == nullptr) {
        rvkTrace("rvk NULL");
        return 0;
    }
    node->setVisibility(flag != 0);
    node->repaintWindow();
    return 1;
}

int rvkIsViewpoint(const RotVkNode* node) { return node != nullptr && node->getLevel() == 1 ? 1 : 0; }

int rvkIsLoadedScan(const RotVkNode* node) { return node != nullptr && node->hasLoadedScan() ? 1 : 0; }

// Null gives -1 here, while the getNodeLevel hook below answers 0 for it.
int rvkGetLevel(const RotVkNode* node) { return node != nullptr ? node->getLevel() : -1; }

int rvkGetNodeKind(const RotVkNode* node) { return node != nullptr ? node->getNodeKind() : 999; }

int rvkSameParentEntity(ThreeDEntity* a, ThreeDEntity* b)
{
    // Two entities that both have no parent count as having the same one.
    return a != nullptr && b != nullptr && a->getParentEntity() == b->getParentEntity() ? 1 : 0;
}

void rvkForgetItem(RotVkNode* node)
{
    // Only drops the node's pointer; the row itself is not deleted.
    if (node != nullptr) node->setBrowserItem(nullptr);
}

int rvkViewFromNode(RotVkNode* node)
{
    if (node == nullptr) return 0;
    node->viewFromNode();
    node->repaintWindow();
    return 1;
}

int rvkUpdatePlacement(RotVkNode* node)
{
    if (node == nullptr) return 0;
    node->updateViewpointPlacement();
    return 1;
}

void rvkCollectMarkedEntries(void* entry, int* count, int* indices)
{
    if (entry == nullptr || count == nullptr || indices == nullptr) return;
    // The shell's list hook asks the entry for its marks over the longest
    // browser menu and answers the marked indices.
    std::vector<int> marked;
    if (seamOrReport(listEntityHooks().setMenuFilter, "listEntityHooks.setMenuFilter"))
        listEntityHooks().setMenuFilter(entry, marked);
    // Appends from the current *count and moves it on, so the caller must set the count beforehand
    // and provide enough room in indices.
    for (int index : marked) indices[(*count)++] = index;
}

int rvkMoveToViewpoint(RotVkNode* node)
{
    if (node == nullptr) return 0;
    node->moveToViewpoint();
    return 1;
}
}

bool RotVkNode::hasLoadedFirstScan() const
{
    return level == 1 && getChildNode(0) != nullptr && getChildNode(0)->hasLoadedScan();
}

void installNodeListHooks()
{
    // The void pointers must have been made from RotVkNode pointers, since static_cast cannot
    // check or adjust them. An ImageNode has to be converted to RotVkNode* before it is passed as
    // void*.
    ListEntityHooks& hooks = listEntityHooks();
    hooks.getNodeKind = [](void* node) { return rvkGetNodeKind(static_cast<RotVkNode*>(node)); };
    hooks.getNodeLevel = [](void* node) { return node != nullptr ? static_cast<RotVkNode*>(node)->getLevel() : 0; };
    hooks.getNodeItem = [](void* node) -> void* {
        return node != nullptr ? static_cast<RotVkNode*>(node)->getBrowserItem() : nullptr;
    };
    hooks.forgetNodeItem = [](void* node, void* item) {
        auto* n = static_cast<RotVkNode*>(node);
        // Forgets the row only if it is still the node's current one, so a late call for an old
        // row does not lose a newer one.
        if (n != nullptr && static_cast<void*>(n->getBrowserItem()) == item) rvkForgetItem(n);
    };
    hooks.setNodeVisibility = [](void* node, bool on) { rvkSetVisibility(static_cast<RotVkNode*>(node), on ? 1 : 0); };
    hooks.activateNodeInWindow = [](void* node) { rvkViewFromNode(static_cast<RotVkNode*>(node)); };
    hooks.goToViewpoint = [](void* node) { rvkMoveToViewpoint(static_cast<RotVkNode*>(node)); };
    hooks.isScanLoaded = [](void* node) { return rvkIsLoadedScan(static_cast<RotVkNode*>(node)) != 0; };
    hooks.isActiveViewpoint = [](void* node) {
        return node != nullptr && static_cast<RotVkNode*>(node)->isActiveViewpoint();
    };
    hooks.getIndexCmpBrsrNodes = [](void* node) { return rvkGetLevel(static_cast<RotVkNode*>(node)); };
    hooks.createMenuFiltersCmpBrsrNodes = [](void* node, std::vector<int>& hide, std::vector<int>& disable) {
        // Both lists are replaced, not added to.
        hide = createMenuFiltersCmpBrsrNodes(static_cast<RotVkNode*>(node));
        disable = disabledNodeMenuEntries(static_cast<RotVkNode*>(node));
    };
    hooks.nodeMenuAction = [](void* node, int table, int entry, int) {
        return runNodeMenuEntry(static_cast<RotVkNode*>(node), table, entry, false);
    };
    hooks.nodesMenuAction = [](const std::vector<void*>& nodes, int table, int entry) {
        std::vector<RotVkNode*> selection;
        // Order and null entries are kept as they come.
        for (void* n : nodes) selection.push_back(static_cast<RotVkNode*>(n));
        return runNodeMenuEntryOnSelection(selection, table, entry);
    };
    hooks.refreshTrafficLights = [](void* node) {
        if (node != nullptr) static_cast<RotVkNode*>(node)->applyTrafficLight(true);
    };
    installModellingControlHooks();
}
