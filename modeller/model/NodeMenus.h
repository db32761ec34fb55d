#pragma once
// The context menus of the tree's nodes in the components browser: the
// world view, viewpoint and scan-node entry lists, the rules that hide
// entries and the running of a chosen entry on one node or a selection.

#include "modeller/shell/PopFunction.h"

#include <vector>

class RotVkNode;

void buildNodeMenus();
PopFunctionList& worldViewMenuEntries();
PopFunctionList& viewpointMenuEntries();
PopFunctionList& scanNodeMenuEntries();

// The node's menu (its level) with its dynamic texts rewritten; the indices
// of the entries to hide, in increasing order.
std::vector<int> createMenuFiltersCmpBrsrNodes(RotVkNode* node);
// The shown entries of the node's menu that cannot act now, greyed out:
// "Propa&gate" of a node without a transform to hand on, "&Add Active Scan"
// with no single-scan window to take the scan from.
std::vector<int> disabledNodeMenuEntries(RotVkNode* node);
// One node: the clipboard rule, the delete question, then the action; 0 for
// a null node or a declined question.
int runNodeMenuEntry(RotVkNode* node, int menuIndex, int entryIndex, bool quiet);
int runNodeMenuEntryOnSelection(const std::vector<RotVkNode*>& selection, int menuIndex, int entryIndex);
// Set by an action that did its work for the whole selection at once.
bool& stopSelectionRun();
