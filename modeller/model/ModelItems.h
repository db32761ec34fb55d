#pragma once
// The Modelling Control's drop check and status texts, the C entry points of
// the list views for nodes, and the list hooks the tree fills.

class CompBrowserEntry;
class GenericListView;
class RotVkNode;
class ThreeDEntity;

// The status texts of the drop check (0 "Modelling control status OK.").
const char* modellingControlStatusText(int status);

// True when source may be dropped onto target (null: onto the node itself)
// in a list of the drop kind; else false with status set (0 when the refusal
// has no code).
bool firewallDropsModCntrl(int& status, ThreeDEntity* source, ThreeDEntity* target, RotVkNode* sourceNode,
                           RotVkNode* targetNode, int kind, bool move);

extern "C" {
int rvkSetVisibility(RotVkNode* node, int flag);
int rvkIsViewpoint(const RotVkNode* node);
int rvkIsLoadedScan(const RotVkNode* node);
int rvkGetLevel(const RotVkNode* node);
int rvkGetNodeKind(const RotVkNode* node);
int rvkSameParentEntity(ThreeDEntity* a, ThreeDEntity* b);
void rvkForgetItem(RotVkNode* node);
int rvkViewFromNode(RotVkNode* node);
int rvkMoveToViewpoint(RotVkNode* node);
}

// Fills the shell's list hooks for node rows (the Modelling Control's drops included).
void installNodeListHooks();
void installModellingControlHooks();

// Moves (move set) or copies the entity from its node's list onto the target
// node and entity (null: the node itself) when the drop check allows it; a
// refusal shows its status text (not the silent drop onto itself). True when
// the drop was allowed.
bool copyEntityToModCntrl(RotVkNode* sourceNode, RotVkNode* targetNode, ThreeDEntity* source, ThreeDEntity* target,
                          bool move, int kind);

// The component engine's catalogue refresh of the world view's menu (the
// program installs it over its engine); it ends with the model's repair.
using CatalogueRefreshFunction = void (*)(RotVkNode* worldView);
CatalogueRefreshFunction& catalogueRefreshHook();

extern "C" {
int rvkRefreshAnnotations(RotVkNode* node);
int rvkMoveToTarget(RotVkNode* node);
int rvkShowInModellingControl(RotVkNode* node);
// Around a list view's drop of several objects: on suspends the automatic
// back-ups of the entity's model window and remembers it; off resumes the
// remembered window's back-ups (one back-up at once when they are on) and
// forgets it. Nothing without an entity window or a remembered one.
void rvkSuspendBackupDuringDrop(ThreeDEntity* entity, int on);
// Refills the viewpoint placement dialog when it shows the node; 0 for a null node.
int rvkUpdatePlacement(RotVkNode* node);
// Appends to indices (count in and out) the entries of the browser's entry
// menu that the entry marks through its menu filter.
void rvkCollectMarkedEntries(void* entry, int* count, int* indices);
// Runs a browser entry chosen in a list view: a target turns its scan's 2D
// window to it; another entry's row becomes the list view's current row.
// Answers the entry's run mode (1 for a target) or the handler's result.
int rvkRunBrowserEntry(GenericListView* view, CompBrowserEntry* entry);
// The distance distribution between the scans of the first viewpoints of
// two world views, within the threshold; always 1.
int rvkCompareFirstViewpoints(RotVkNode* worldA, RotVkNode* worldB, double threshold);
}
