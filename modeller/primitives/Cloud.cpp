/*
 * Keeps a cloud object and its kernel group node in step through creation, moves, renaming and
 * deletion. Kernel calls go through reported, which logs a failure and lets the caller stop before
 * the object's own links change. The object may exist without a group node, so methods test
 * groupEntity first. A move to the basket runs through reparent, which relinks the kernel side,
 * then the lists, then the members.
 */
#include "Cloud.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/Startup.h"
#include "kernel/Topology.h"

namespace {
constexpr const char* sourcePath = "src\\Objects\\cloud";

bool reported(const outcome& r, int line)
{
    if (!r.ok())
        reportApiError(r.error_number(), sourcePath, line);
    return r.ok();
}

ENTITY* acisNodeOf(const RotVkNode* node) { return reinterpret_cast<ENTITY*>(hostAcisNode(node)); }

// Finds the list through the present parent or host node, so it must run before either is changed.
void removeFromHolder(ThreeDEntity* e)
{
    if (ThreeDEntity* p = e->getParentEntity())
        p->getChildren().removeElement(e);
    else if (List<ThreeDEntity>* l = hostObjectList(e->getHostNode()))
        l->removeElement(e);
}
}  // namespace

// Sets the links upwards but does not enter the cloud in the parent's or node's list. If the
// kernel call fails, groupEntity stays null.
Cloud::Cloud(RotVkNode* node, ThreeDEntity* parent, const char* cloudName)
{
    entityKind = EkCLOUD;
    fitType = ArCLOUD;
    hostNode = node;
    parentEntity = parent;
    GroupNode* made = nullptr;
    if (reported(api_make_group_node(acisNodeOf(node), parent ? parent->getAcisEntity() : nullptr, cloudName, 0,
                                     ArCLOUD, GbCLOUD, made),
                 __LINE__))
        groupEntity = made;
}

Cloud::Cloud(GroupNode* groupNode, RotVkNode* node) : groupEntity(groupNode)
{
    entityKind = EkCLOUD;
    fitType = ArCLOUD;
    hostNode = node;
    // The stored node knows its parent only as a kernel entity, so the matching object is looked
    // up under the host node.
    if (groupEntity && groupEntity->getParentEntity())
        parentEntity = hostFindObjectForEntity(node, groupEntity->getParentEntity());
}

Cloud::~Cloud()
{
    deleteTreeItem();
    children.freeNodes(1);
    // The cloud owns its group node and deletes it here; when the history has already taken the
    // node, releaseGroupEntity must be called beforehand.
    if (groupEntity)
        reported(api_del_entity(groupEntity), __LINE__);
    groupEntity = nullptr;
}

ThreeDEntity* Cloud::findByAcisEntity(const ENTITY* entity)
{
    // The null test keeps a cloud without a group node from matching a null entity.
    return (entity && entity == groupEntity) ? this : nullptr;
}

ENTITY* Cloud::getAcisEntity() { return groupEntity; }

void Cloud::reparent(RotVkNode* node, ThreeDEntity* parent, ThreeDEntity*)
{
    if (!isAcceptableNewParentOf(this, parent))
        return;
    ENTITY* pe = parent ? parent->getAcisEntity() : nullptr;
    if (groupEntity) {
        // Within the same host node only the parent entity changes; a move to another node sets
        // both links in one call.
        const outcome r = node == hostNode ? api_group_node_set_parent_entity(pe, groupEntity)
                                           : api_group_node_set_parents(acisNodeOf(node), pe, groupEntity);
        if (!reported(r, __LINE__))
            return;
    }
    removeFromHolder(this);
    parentEntity = parent;
    // Compared before hostNode is overwritten, since the members need attaching only when the node
    // really changes.
    const bool otherNode = node != hostNode;
    hostNode = node;
    if (parent)
        parent->getChildren().addTail(this);
    else if (List<ThreeDEntity>* l = hostObjectList(node))
        l->addTail(this);
    if (otherNode)
        for (ThreeDEntity* member : listElements(children))
            sumOverBranch(member, [node](ThreeDEntity* e) { return e->attachToNode(node, nullptr); });
}

// Returns 0 on success too, so the result does not tell whether the node changed; hostNode does.
int Cloud::attachToNode(RotVkNode* node, const SPAtransf*)
{
    if (groupEntity && !reported(api_group_node_set_parent(acisNodeOf(node), groupEntity), __LINE__))
        return 0;
    hostNode = node;
    return 0;
}

void Cloud::setName(const char* text)
{
    if (groupEntity)
        reported(api_group_node_set_name(text, groupEntity), __LINE__);
}

const char* Cloud::getName() const { return groupEntity ? groupEntity->getGroupName() : nullptr; }

// Makes a new group node under the same name and carries over the shown and problem marks.
// Children are not copied.
ThreeDEntity* Cloud::copy(RotVkNode* node, ThreeDEntity* parent, int)
{
    auto* c = new Cloud(node ? node : hostNode, parent, getName());
    c->shown = shown;
    c->problem = problem;
    return c;
}

int Cloud::moveToCloudBasket(int)
{
    // A cloud inside another cloud is not moved by itself.
    if (parentEntity && parentEntity->getEntityKind() == EkCLOUD)
        return 0;
    threeDrawClass_c* w = getGraphParent();
    RotVkNode* basket = w ? w->getCloudBasket() : nullptr;
    if (basket == nullptr)
        return 0;
    deleteTreeItem();
    reparent(basket, nullptr, nullptr);
    // reparent returns nothing, so a refused move is recognised by the host node not being the
    // basket.
    if (hostNode != basket)
        return 0;
    sumOverBranch(this, [basket](ThreeDEntity* e) { return e->createTreeItem(basket); });
    // Counted whether or not the Modelling Control shows tree items.
    return 1;
}

int Cloud::moveUnusedToCloudBasket(int value)
{
    // A parent with a body counts as using the cloud, which then stays. A parent cloud has no
    // body, but moveToCloudBasket turns that case down.
    if (parentEntity && parentEntity->getBody() != nullptr)
        return 0;
    return moveToCloudBasket(value);
}
