#pragma once
// The Modelling Control's drop check and status texts, the C entry points of
// the list views for nodes, and the list hooks the tree fills.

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

// Fills the shell's list hooks for node rows.
void installNodeListHooks();
