// The list views' run of a browser entry and the comparison of two models'
// first viewpoints.

#include "DistanceDistribution.h"
#include "ImageNode.h"
#include "ModelItems.h"
#include "RotVkNode.h"

#include "modeller/shell/EntityListRows.h"
#include "ScanNodeViewHooks.h"
#include <scan/targets/TargetPos.h>

namespace {

// Turns the 2D window of the target's scan node to the target's image
// position. The node's own map entry is used, so a target copied into
// another table still shows where its scan holds it.
void showTargetInTwoDWindow(TargetPos* target)
{
    auto* scan = dynamic_cast<ImageNode*>(target->getParentNode());
    if (scan == nullptr || scan->getTwoDWindow() == nullptr) return;
    const auto found = scan->getTargets().find(target->name);
    if (found == scan->getTargets().end()) return;
    if (scanNodeViewHooks().showTwoDPosition)
        scanNodeViewHooks().showTwoDPosition(scan->getTwoDWindow(), int(found->second.x), int(found->second.y));
}

}  // namespace

extern "C" int rvkRunBrowserEntry(GenericListView* view, CompBrowserEntry* entry)
{
    if (entry == nullptr) return 0;
    auto* target = dynamic_cast<TargetPos*>(entry);
    if (target != nullptr) {
        target->resetEntryMarks();
        target->activeMark = 1;
    }
    const int runMode = entry->getEntryType();
    if (runMode == 1) {
        if (target != nullptr) showTargetInTwoDWindow(target);
        return runMode;
    }
    if (runMode == 0 && view != nullptr) {
        // The list view's handler: the entry's row becomes its current row.
        if (entry->getTreeItem() == nullptr) return 0;
        makeCurrentListItem(view, entry->getTreeItem());
        return 1;
    }
    return runMode;
}

extern "C" int rvkCompareFirstViewpoints(RotVkNode* worldA, RotVkNode* worldB, double threshold)
{
    RotVkNode* a = worldA != nullptr && worldA->getChildCount() > 0 ? worldA->getChildNode(0) : nullptr;
    RotVkNode* b = worldB != nullptr && worldB->getChildCount() > 0 ? worldB->getChildNode(0) : nullptr;
    computeDistanceDistribution(a, b, threshold);
    return 1;
}
