#include "EntitySync.h"

#include "EntityHost.h"
#include "GenericGroupObjectL.h"
#include "Global3DEntity.h"
#include "ModCntrlFunctions.h"
#include "UnFit.h"

#include "modeller/entities/Cloud.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/GroupNode.h"

#include "kernel/History.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

void collectNodes(RotVkNode* node, std::vector<RotVkNode*>& out)
{
    if (node == nullptr)
        return;
    out.push_back(node);
    for (int i = 0; i < hostChildCount(node); ++i)
        collectNodes(hostChildNode(node, i), out);
}

ThreeDEntity* findInBranch(ThreeDEntity* entity, const ENTITY* e)
{
    if (entity->findByAcisEntity(e) == entity)
        return entity;
    for (ThreeDEntity* member : listElements(entity->getChildren()))
        if (ThreeDEntity* hit = findInBranch(member, e))
            return hit;
    return nullptr;
}

// The entity of any node of the window whose kernel entity is e.
ThreeDEntity* findAnywhere(const std::vector<RotVkNode*>& nodes, const ENTITY* e)
{
    if (e == nullptr)
        return nullptr;
    for (RotVkNode* n : nodes)
        for (ThreeDEntity* top : listElements(*hostObjectList(n)))
            if (ThreeDEntity* hit = findInBranch(top, e))
                return hit;
    return nullptr;
}

void releaseKernelEntities(ThreeDEntity* e)
{
    if (auto* o = dynamic_cast<Global3DEntity*>(e))
        o->releaseBody();
    else if (auto* g = dynamic_cast<GenericGroupObjectL*>(e))
        g->releaseGroupEntity();
    else if (auto* u = dynamic_cast<UnFit*>(e))
        u->releaseGroupEntity();
    else if (auto* c = dynamic_cast<Cloud*>(e))
        c->releaseGroupEntity();
}

void removeFromHolder(ThreeDEntity* e)
{
    if (ThreeDEntity* p = e->getParentEntity())
        p->getChildren().removeElement(e);
    else if (List<ThreeDEntity>* l = hostObjectList(e->getHostNode()))
        l->removeElement(e);
}

ThreeDEntity* entityForGroupNode(GroupNode* g, RotVkNode* node)
{
    switch (g->getBehaviour()) {
    case GbCLOUD:
        return new Cloud(g, node);
    case GbUNFIT:
        return new UnFit(g, node);
    default:
        return new GenericGroupObjectL(g, node);
    }
}

}  // namespace

void syncEntitiesWithKernel(threeDrawClass_c* window, DELTA_STATE* rolled)
{
    RotVkNode* const root = documentRootNode(documentOfWindow(window));
    if (root == nullptr || rolled == nullptr)
        return;
    // The group's members show again once the roll is over.
    const auto refreshLater = [window](ThreeDEntity* group) { windowQueueGroupRefresh(window, group); };
    std::vector<std::pair<ATTRIB_NODE_PTR*, const ATTRIB_NODE_PTR*>> pointers;
    std::vector<std::pair<GroupNode*, GroupNode*>> groups;
    std::vector<ENTITY*> cameBack;
    std::set<const ENTITY*> gone;
    bool placementsRolled = false;
    for (BULLETIN_BOARD* board = rolled->bb(); board != nullptr; board = board->next()) {
        for (BULLETIN* b = board->start_b(); b != nullptr; b = b->next()) {
            ENTITY* now = b->new_entity_ptr();
            ENTITY* before = b->old_entity_ptr();
            // A transform changed in place names no body: every object looks again.
            if (is_TRANSFORM(now) || is_TRANSFORM(before) || (b->type() == CHANGE_BULLETIN && is_BODY(now)))
                placementsRolled = true;
            switch (b->type()) {
            case CHANGE_BULLETIN:
                if (is_ATTRIB_NODE_PTR(now))
                    pointers.emplace_back(static_cast<ATTRIB_NODE_PTR*>(now),
                                          static_cast<const ATTRIB_NODE_PTR*>(before));
                else if (isGroupNode(now))
                    groups.emplace_back(static_cast<GroupNode*>(now), static_cast<GroupNode*>(before));
                break;
            case CREATE_BULLETIN:
                // A body made and deleted within the rolled state (a builder's
                // temporary) is lost on both sides of the roll.
                if ((isGroupNode(now) || (now && is_BODY(now))) && !now->is_lost())
                    cameBack.push_back(now);
                break;
            case DELETE_BULLETIN:
                if (isGroupNode(before) || (before && is_BODY(before)))
                    gone.insert(before);
                break;
            default:
                break;
            }
        }
    }
    std::vector<RotVkNode*> nodes;
    collectNodes(root, nodes);

    // Entities whose kernel entities went: their members that stay move up,
    // then they are dropped without a kernel call.
    for (const ENTITY* e : gone) {
        ThreeDEntity* entity = findAnywhere(nodes, e);
        if (entity == nullptr)
            continue;
        for (ThreeDEntity* member : listElements(entity->getChildren())) {
            if (gone.count(member->getAcisEntity()))
                continue;
            // Its browser item hangs under the group's, which goes below:
            // it goes first and is made again where the member now is.
            const bool shown = member->getTreeItem() != nullptr;
            member->deleteTreeItem();
            entity->getChildren().removeElement(member);
            member->setParentEntity(nullptr);
            if (List<ThreeDEntity>* l = hostObjectList(member->getHostNode()))
                l->addTail(member);
            if (shown && member->getHostNode() != nullptr)
                sumOverBranch(member, [node = member->getHostNode()](ThreeDEntity* x) { return x->createTreeItem(node); });
        }
        sumOverBranch(entity, [](ThreeDEntity* x) {
            releaseKernelEntities(x);
            return 0;
        });
        removeFromHolder(entity);
        entity->deleteTreeItem();
        delete entity;
    }
    // Kernel entities that came back: their entities are made again, parents first.
    bool progress = true;
    while (progress) {
        progress = false;
        for (ENTITY*& e : cameBack) {
            // A body made and lost again within the rolled state (the cutting
            // sheet of an edit) did not come back.
            if (e == nullptr || gone.count(e) || findAnywhere(nodes, e) != nullptr) {
                e = nullptr;
                continue;
            }
            ENTITY* nodeEntity = nullptr;
            ENTITY* parentEntity = nullptr;
            if (isGroupNode(e)) {
                nodeEntity = static_cast<GroupNode*>(e)->getParent();
                parentEntity = static_cast<GroupNode*>(e)->getParentEntity();
            } else if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(e)) {
                nodeEntity = a->node;
                parentEntity = a->getParentEntity();
            }
            RotVkNode* node = windowFindNode(window, nodeEntity);
            if (node == nullptr)
                node = root;
            ThreeDEntity* parent = parentEntity ? findAnywhere(nodes, parentEntity) : nullptr;
            if (parentEntity && parent == nullptr)
                continue;  // its parent comes back later in this walk
            if (isGroupNode(e)) {
                ThreeDEntity* made = entityForGroupNode(static_cast<GroupNode*>(e), node);
                made->setParentEntity(parent);
                if (parent)
                    parent->getChildren().addTail(made);
                else
                    hostObjectList(node)->addTail(made);
                made->createTreeItem(node);
            } else {
                hostCreateObjectForBody(node, static_cast<BODY*>(e), parent);
            }
            // The group's members show again once the roll is over.
            if (parent != nullptr && parent->getEntityKind() == EkGROUP)
                refreshLater(parent);
            e = nullptr;
            progress = true;
        }
    }
    // Objects follow their node pointers; groups relink to their group nodes.
    std::set<const ENTITY*> synced;
    for (auto [current, earlier] : pointers) {
        if (!synced.insert(current).second)
            continue;
        ENTITY* body = current->entity();
        ThreeDEntity* entity = findAnywhere(nodes, body);
        if (auto* object = dynamic_cast<Global3DEntity*>(entity)) {
            const ThreeDEntity* before = object->getParentEntity();
            object->syncWithNodePointer(earlier);
            object->deleteDisplayLists();
            // A change of parent gives the object its row under the new
            // parent's. Moved into a group, it shows again with the group's
            // members, in the group's order, once the roll is over.
            ThreeDEntity* parent = object->getParentEntity();
            if (parent != nullptr && parent->getEntityKind() == EkGROUP &&
                (parent != before || object->getTreeItem() == nullptr))
                refreshLater(parent);
        }
    }
    for (auto [current, earlier] : groups) {
        if (!synced.insert(current).second)
            continue;
        ThreeDEntity* entity = findAnywhere(nodes, current);
        RotVkNode* node = windowFindNode(window, current->getParent());
        if (node == nullptr && entity)
            node = entity->getHostNode();
        if (auto* g = dynamic_cast<GenericGroupObjectL*>(entity))
            g->relinkToNode(earlier, node);
        else if (auto* u = dynamic_cast<UnFit*>(entity))
            u->relinkToNode(earlier, node);
        else if (auto* c = dynamic_cast<Cloud*>(entity))
            c->relinkAfterHistoryChange(earlier, current, node);
    }
    // The clipped mark of a cloud rolls with the kernel, the scans' masks do
    // not: the points follow the mark.
    const MenuActionServices& services = menuActionServices();
    const bool invert = services.isMaskOnViewWhenCreated ? services.isMaskOnViewWhenCreated(3) : false;
    for (RotVkNode* n : nodes)
        for (ThreeDEntity* top : listElements(*hostObjectList(n)))
            sumOverBranch(top, [invert](ThreeDEntity* e) {
                if (auto* cloud = dynamic_cast<Cloud*>(e))
                    cloud->followClippedMark(invert);
                return 0;
            });
    // Objects draw with a cached placement of their body: one whose body's
    // transform rolled takes it again and drops its display lists.
    if (placementsRolled)
        for (RotVkNode* n : nodes)
            for (ThreeDEntity* top : listElements(*hostObjectList(n)))
                sumOverBranch(top, [](ThreeDEntity* e) {
                    auto* object = dynamic_cast<Global3DEntity*>(e);
                    if (object == nullptr)
                        return 0;
                    double before[16];
                    std::copy(object->matrixData(), object->matrixData() + 16, before);
                    const bool had = object->getHasTransform();
                    object->refreshTransformCache();
                    if (had != object->getHasTransform() || !std::equal(before, before + 16, object->matrixData()))
                        object->deleteDisplayLists();
                    return 0;
                });
}
