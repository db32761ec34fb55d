#pragma once
// Every call that the list views and their rows make on the model behind a
// row goes through this one table: the model tree, the modelled objects,
// views and registration live above the shell and install their functions
// when they start. An entity is the row's untyped pointer; its kind code says
// what it is. A hook that is not installed does nothing and answers the
// neutral value given beside it.

#include "core/SeamStatus.h"
#include "PopFunction.h"

#include <vector>

class QWidget;

struct ListEntityHooks {
    // Modelled objects.
    void* (*getParentEntity)(void* entity) = nullptr;  // null
    int (*getPopUpMenuCode)(void* entity) = nullptr;   // 0: no menu
    // Entries of table `code` to hide and entries of its first sub-menu to hide.
    void (*createObjectMenuFilters)(void* entity, int code, std::vector<int>& hide,
                                    std::vector<int>& hideInSubMenu) = nullptr;
    PopFunctionList* (*getObjectMenuTable)(int table) = nullptr;  // null: an empty table
    void (*linkCallModCtrlByPosition)(void* owner, void* entity, int table, int entry, void* result,
                                      int subEntry) = nullptr;
    void (*setCurrentEntity)(void* entity, bool clear) = nullptr;
    void (*hiLiteIn3Draw)(void* entity, bool on) = nullptr;
    void (*centreInView)(void* entity) = nullptr;
    bool (*isActiveGroup)(void* entity) = nullptr;   // false
    int (*connectionState)(void* entity) = nullptr;  // 0: bits below
    void (*markConnector)(void* entity, int id, int type, int subtype) = nullptr;
    int (*connectorMenuAction)(void* entity, int table, int entry) = nullptr;
    void (*createConnectorMenuFilter)(void* entity, std::vector<int>& hide) = nullptr;

    // Model-tree nodes.
    int (*getNodeKind)(void* node) = nullptr;    // 999
    int (*getNodeLevel)(void* node) = nullptr;   // 0
    void* (*getNodeItem)(void* node) = nullptr;  // null: the node's row
    void (*forgetNodeItem)(void* node, void* item) = nullptr;
    void (*setNodeVisibility)(void* node, bool on) = nullptr;
    void (*activateNodeInWindow)(void* node) = nullptr;
    void (*goToViewpoint)(void* node) = nullptr;
    void (*raiseBubbleWindow)(void* node) = nullptr;
    bool (*isScanLoaded)(void* node) = nullptr;       // false
    bool (*isActiveViewpoint)(void* node) = nullptr;  // false
    void (*refreshTrafficLights)(void* node) = nullptr;
    int (*getIndexCmpBrsrNodes)(void* node) = nullptr;  // -1
    // The node menu's entries to leave out and those to grey out.
    void (*createMenuFiltersCmpBrsrNodes)(void* node, std::vector<int>& hide, std::vector<int>& disable) = nullptr;
    int (*nodeMenuAction)(void* node, int table, int entry, int extra) = nullptr;
    int (*nodesMenuAction)(const std::vector<void*>& nodes, int table, int entry) = nullptr;
    std::vector<PopFunctionList*>* (*getModelPageMenus)() = nullptr;  // caller owns the vector
    void (*showEntryIn3DAndBubble)(void* parentEntity, void* entry) = nullptr;
    void (*displayNodeImage)(void* node) = nullptr;
    bool (*copyEntityToModCntrl)(void* sourceOwner, void* targetOwner, void* entity, void* targetEntity,
                                 bool move, int role) = nullptr;  // false
    void (*suspendBackupForDrop)(void* entity, bool suspend) = nullptr;
    // After a drop: one back-up of the dropped entity's model when back-ups are on.
    void (*backupAfterDrop)(void* entity) = nullptr;
    // A browser entry's row is being destroyed before the entry.
    void (*forgetEntryItem)(void* entry, void* item) = nullptr;

    // Targets, annotations and the scan views.
    double (*getTargetRange)(void* entry) = nullptr;                 // 0
    int (*getRegistrationStatus)(void* entry, int which) = nullptr;  // -1: no lamp
    void (*setUseForRegistration)(void* entry, bool use) = nullptr;
    void (*activateAnnotation)(void* entry) = nullptr;
    void (*activateAnnotationScan)(void* entry) = nullptr;
    void (*showAnnotationInBubble)(void* entry) = nullptr;
    void (*showAnnotation)(void* entry) = nullptr;
    void (*showTargetInBubble)(void* entry) = nullptr;
    void (*activateInScroll)(void* entry) = nullptr;
    bool (*useBubbleViewForScans)() = nullptr;  // false
    void (*showEntryInScanView)(void* entry) = nullptr;
    void (*removeEntryFromScan)(void* entry) = nullptr;

    // Components-browser entries (installed with the browser).
    int (*getEntryType)(void* entry) = nullptr;  // 999
    int (*linkCallCmpBrsr)(void* entry, int table, int item) = nullptr;
    int (*menuAction)(void* entry, int table, int item, int extra) = nullptr;
    int (*infoMenuAction)(void* entry, int table, int item) = nullptr;
    // The same choice over a whole selection (null elements skipped), in order.
    int (*menuActionAll)(const std::vector<void*>& entries, int table, int item, int extra) = nullptr;
    void (*setMenuFilter)(void* entry, std::vector<int>& hide) = nullptr;
    int (*getIndexCmpBrsrStandAlones)(void* entry) = nullptr;  // -1
    int (*getIndexCmpBrsrTargets)(void* entry) = nullptr;      // -1
    int (*getIndexCmpBrsrInfos)(void* entry) = nullptr;        // -1

    // Registration tables.
    PopFunctionList* (*getRegistrationMenuTable)(int table) = nullptr;
    void (*linkCallRegTable)(void* owner, void* entity, int table, int entry) = nullptr;
    bool (*moveEntityWithinRegTable)(void* owner, void* entity, void* targetEntity) = nullptr;   // false
    bool (*copyEntityToRegTable)(void* sourceOwner, void* targetOwner, void* entity) = nullptr;  // false
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(getParentEntity), SEAM_MEMBER(getPopUpMenuCode), SEAM_MEMBER(createObjectMenuFilters),
                SEAM_MEMBER(getObjectMenuTable), SEAM_MEMBER(linkCallModCtrlByPosition),
                SEAM_MEMBER(setCurrentEntity), SEAM_MEMBER(hiLiteIn3Draw), SEAM_MEMBER(centreInView),
                SEAM_MEMBER(isActiveGroup), SEAM_MEMBER(connectionState), SEAM_MEMBER(markConnector),
                SEAM_MEMBER(connectorMenuAction), SEAM_MEMBER(createConnectorMenuFilter), SEAM_MEMBER(getNodeKind),
                SEAM_MEMBER(getNodeLevel), SEAM_MEMBER(getNodeItem), SEAM_MEMBER(forgetNodeItem),
                SEAM_MEMBER(setNodeVisibility), SEAM_MEMBER(activateNodeInWindow), SEAM_MEMBER(goToViewpoint),
                SEAM_MEMBER(raiseBubbleWindow), SEAM_MEMBER(isScanLoaded), SEAM_MEMBER(isActiveViewpoint),
                SEAM_MEMBER(refreshTrafficLights), SEAM_MEMBER(getIndexCmpBrsrNodes),
                SEAM_MEMBER(createMenuFiltersCmpBrsrNodes), SEAM_MEMBER(nodeMenuAction),
                SEAM_MEMBER(nodesMenuAction), SEAM_MEMBER(getModelPageMenus), SEAM_MEMBER(showEntryIn3DAndBubble),
                SEAM_MEMBER(displayNodeImage), SEAM_MEMBER(copyEntityToModCntrl), SEAM_MEMBER(suspendBackupForDrop),
                SEAM_MEMBER(backupAfterDrop), SEAM_MEMBER(forgetEntryItem), SEAM_MEMBER(getTargetRange),
                SEAM_MEMBER(getRegistrationStatus), SEAM_MEMBER(setUseForRegistration),
                SEAM_MEMBER(activateAnnotation), SEAM_MEMBER(activateAnnotationScan),
                SEAM_MEMBER(showAnnotationInBubble), SEAM_MEMBER(showAnnotation), SEAM_MEMBER(showTargetInBubble),
                SEAM_MEMBER(activateInScroll), SEAM_MEMBER(useBubbleViewForScans), SEAM_MEMBER(showEntryInScanView),
                SEAM_MEMBER(removeEntryFromScan), SEAM_MEMBER(getEntryType), SEAM_MEMBER(linkCallCmpBrsr),
                SEAM_MEMBER(menuAction), SEAM_MEMBER(infoMenuAction), SEAM_MEMBER(menuActionAll),
                SEAM_MEMBER(setMenuFilter), SEAM_MEMBER(getIndexCmpBrsrStandAlones),
                SEAM_MEMBER(getIndexCmpBrsrTargets), SEAM_MEMBER(getIndexCmpBrsrInfos),
                SEAM_MEMBER(getRegistrationMenuTable), SEAM_MEMBER(linkCallRegTable),
                SEAM_MEMBER(moveEntityWithinRegTable), SEAM_MEMBER(copyEntityToRegTable)};
    }
};
static_assert(sizeof(ListEntityHooks) == 60 * sizeof(void (*)()), "a new slot is listed in members()");

// connectionState bits, in the order the row painting tests them.
enum ConnectionStateBits {
    foreignConnection = 1,
    misalignedConnection = 2,
    openConnection = 4,
    openBranchConnection = 8,
};

ListEntityHooks& listEntityHooks();
