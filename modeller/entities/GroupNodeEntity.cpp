/*
 * Keeps an entity's place in the model in step with its group node, whose parent entity decides
 * which list holds the entity. After the node has moved, followGroupNode looks up the new parent
 * and then removes, appends and reassigns the host, in that order. Kernel writes go through
 * inBracket, which carries the caller's line into the error report. The two copy functions fill a
 * new entity from its source.
 */
#include "GroupNodeEntity.h"

#include "EntityHost.h"
#include "ThreeDEntity.h"

#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

namespace {

template <class F>
void inBracket(F f, const char* sourcePath, CallerLine where)
{
    runSolidApi([&](outcome&) { f(); }, ApiLocation{sourcePath, static_cast<int>(where.line())});
}

}  // namespace

ThreeDEntity* adoptGroupNode(GroupNode* groupNode, RotVkNode* node, const char* sourcePath,
                             CallerLine where)
{
    inBracket([&] { groupNode->setParent(reinterpret_cast<ENTITY*>(hostAcisNode(node))); }, sourcePath, where);
    return groupNode->getParentEntity() ? hostFindObjectForEntity(node, groupNode->getParentEntity()) : nullptr;
}

void setGroupNodeName(GroupNode* groupNode, const char* text, const char* sourcePath, CallerLine where)
{
    if (groupNode)
        inBracket([&] { api_group_node_set_name(text, groupNode); }, sourcePath, where);
}

void setGroupNodeType(GroupNode* groupNode, int type, const char* sourcePath, CallerLine where)
{
    if (groupNode)
        inBracket([&] { groupNode->setType(type); }, sourcePath, where);
}

void removeFromHolder(ThreeDEntity& e)
{
    if (ThreeDEntity* p = e.getParentEntity())
        p->getChildren().removeElement(&e);
    else if (List<ThreeDEntity>* l = hostObjectList(e.getHostNode()))
        l->removeElement(&e);
}

void appendToHolder(ThreeDEntity& e, ThreeDEntity* parent, RotVkNode* node)
{
    // The old holder is not touched here, so an entity that already sits in a list must go through
    // removeFromHolder first or it ends up in two.
    e.setParentEntity(parent);
    if (parent)
        parent->getChildren().addTail(&e);
    else if (List<ThreeDEntity>* l = hostObjectList(node))
        l->addTail(&e);
}

bool isGroupNodeInPlace(const GroupNode* groupNode, const GroupNode* otherState, const RotVkNode* node,
                        const RotVkNode* host)
{
    const ENTITY* current = groupNode->getParentEntity();
    // Two null parent entities do not prove the same place, because top-level nodes of different
    // hosts both have none; then node must also equal host.
    return otherState && otherState->getParentEntity() == current && (current != nullptr || node == host);
}

void followGroupNode(ThreeDEntity& e, const GroupNode* groupNode, RotVkNode* node)
{
    const ENTITY* current = groupNode->getParentEntity();
    ThreeDEntity* newParent = current ? hostFindObjectForEntity(node, current) : nullptr;
    if (!isAcceptableNewParentOf(&e, newParent))
        newParent = nullptr;
    // Removal finds the old list through the present parent and host node, so it has to come
    // before both are overwritten.
    removeFromHolder(e);
    appendToHolder(e, newParent, node);
    e.assignHostNode(node);
}

void copyEnabledStateAndColour(const ThreeDEntity& source, ThreeDEntity& copy)
{
    if (source.isEnabled()) {
        copy.enable();
        if (source.isSelected())
            copy.select();
        else
            copy.deselect();
    } else {
        copy.disable();
    }
    RGBColour c;
    // The colour is passed on only when getColour succeeds too, as c may not have been filled
    // otherwise.
    if (source.hasColour() && source.getColour(c))
        copy.setColour(c);
}

void appendMemberCopies(const ThreeDEntity& source, ThreeDEntity& copy, RotVkNode* node)
{
    for (ThreeDEntity* member : listElements(source.getChildren()))
        if (ThreeDEntity* m = member->copy(node, &copy, 1)) {
            m->setParentEntity(&copy);
            copy.getChildren().addTail(m);
        }
}
