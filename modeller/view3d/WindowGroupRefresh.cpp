// The groups whose members' browser items a roll of the history left out of
// date: the objects an undo or a redo made again inside a group, or moved
// into one, lost their items on the way; once the roll is over the groups
// show their members again.

#include "ThreeDrawClass.h"

#include "modeller/entities/BranchOrdering.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Every object of the node and the nodes below it, members included.
void collectObjects(RotVkNode* node, std::unordered_set<const ThreeDEntity*>& out)
{
    if (node == nullptr) return;
    for (ThreeDEntity* top : listElements(node->getObjectList()))
        sumOverBranch(top, [&out](ThreeDEntity* e) {
            out.insert(e);
            return 0;
        });
    for (int i = 0; i < node->getChildCount(); ++i) collectObjects(node->getChildNode(i), out);
}

}  // namespace

void threeDrawClass_c::queueGroupRefresh(ThreeDEntity* group)
{
    if (group == nullptr) return;
    if (std::find(refreshQueue.begin(), refreshQueue.end(), group) == refreshQueue.end())
        refreshQueue.push_back(group);
}

void threeDrawClass_c::refreshGroupsAfterRedo()
{
    if (refreshQueue.empty()) return;
    std::vector<ThreeDEntity*> queued;
    queued.swap(refreshQueue);
    // A group queued by an earlier roll may have gone since: only groups
    // still in the tree are touched.
    std::unordered_set<const ThreeDEntity*> live;
    collectObjects(getRootNode(), live);
    for (ThreeDEntity* group : queued) {
        if (live.count(group) == 0 || group->getEntityKind() != EkGROUP) continue;
        RotVkNode* node = group->getHostNode();
        if (node == nullptr) continue;
        // A group without its own item gets one first: its members' items
        // hang under it.
        if (group->getTreeItem() == nullptr) group->createTreeItem(node);
        for (ThreeDEntity* member : listElements(group->getChildren())) {
            member->deleteTreeItem();
            sumOverBranch(member, [node](ThreeDEntity* e) { return e->createTreeItem(node); });
        }
        if (auto* generic = dynamic_cast<GenericGroupObjectL*>(group); generic != nullptr && generic->isPipework())
            orderBranchByConnectivity(*group, false);
    }
}
