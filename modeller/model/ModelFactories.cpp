// The rebuild's factories, by default the entity classes themselves.

#include "ModelRebuild.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/ObjectFactory.h"

namespace {
ThreeDEntity* newCompositeGroup(RotVkNode* node, int fitType, const char* name)
{
    return new GenericGroupObjectL(node, nullptr, 0, fitType, name, 1);
}

BodyObjectFactory bodyFactorySlot = createObjectForBody;
GroupObjectFactory groupFactorySlot = createObjectForGroup;
NewGroupFactory newGroupFactorySlot = newCompositeGroup;
}  // namespace

BodyObjectFactory& bodyObjectFactory() { return bodyFactorySlot; }
GroupObjectFactory& groupObjectFactory() { return groupFactorySlot; }
NewGroupFactory& newGroupFactory() { return newGroupFactorySlot; }

void restoreDefaultFactories()
{
    bodyFactorySlot = createObjectForBody;
    groupFactorySlot = createObjectForGroup;
    newGroupFactorySlot = newCompositeGroup;
}
