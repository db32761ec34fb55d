// The rebuild's factories, by default the entity classes themselves.

#include "ModelRebuild.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/ObjectFactory.h"
#include "modeller/entities/UnFit.h"
#include "modeller/primitives/Cloud.h"
#include "modeller/solids/GroupNode.h"

namespace {
ThreeDEntity* groupByBehaviour(GroupNode* groupNode, RotVkNode* node)
{
    switch (groupNode->getBehaviour()) {
    case 1:
    case 4: return new GenericGroupObjectL(groupNode, node);
    case 2: return new Cloud(groupNode, node);
    case 3: return new UnFit(groupNode, node);
    default: return nullptr;
    }
}

ThreeDEntity* newCompositeGroup(RotVkNode* node, int fitType, const char* name)
{
    return new GenericGroupObjectL(node, nullptr, 0, fitType, name, 1);
}

BodyObjectFactory bodyFactorySlot = createObjectForBody;
GroupObjectFactory groupFactorySlot = groupByBehaviour;
NewGroupFactory newGroupFactorySlot = newCompositeGroup;
}  // namespace

BodyObjectFactory& bodyObjectFactory() { return bodyFactorySlot; }
GroupObjectFactory& groupObjectFactory() { return groupFactorySlot; }
NewGroupFactory& newGroupFactory() { return newGroupFactorySlot; }

void restoreDefaultFactories()
{
    bodyFactorySlot = createObjectForBody;
    groupFactorySlot = groupByBehaviour;
    newGroupFactorySlot = newCompositeGroup;
}
