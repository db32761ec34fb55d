// The rebuild's factories, by default the entity classes' own, which the
// program's start-up gives (setDefaultObjectFactories).

#include "ModelRebuild.h"

#include "core/Seam.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/GenericGroupObjectL.h"

namespace {
ThreeDEntity* newCompositeGroup(RotVkNode* node, int fitType, const char* name)
{
    return new GenericGroupObjectL(node, nullptr, 0, fitType, name, 1);
}

// The defaults are held apart from the slots so that a replaced slot can be put back. Both pairs
// are null until the start-up sets them, whereas the new-group slot is filled from the beginning.
BodyObjectFactory defaultBodyFactory = nullptr;
GroupObjectFactory defaultGroupFactory = nullptr;
BodyObjectFactory bodyFactorySlot = nullptr;
GroupObjectFactory groupFactorySlot = nullptr;
NewGroupFactory newGroupFactorySlot = newCompositeGroup;

// Tests the defaults rather than the slots, so swapping a slot later does not change the answer.
const SeamListing listedSeam("setDefaultObjectFactories",
                             [] { return defaultBodyFactory != nullptr && defaultGroupFactory != nullptr; });
}  // namespace

BodyObjectFactory& bodyObjectFactory() { return bodyFactorySlot; }
GroupObjectFactory& groupObjectFactory() { return groupFactorySlot; }
NewGroupFactory& newGroupFactory() { return newGroupFactorySlot; }

void setDefaultObjectFactories(BodyObjectFactory body, GroupObjectFactory group)
{
    defaultBodyFactory = body;
    defaultGroupFactory = group;
    // Overwrites a replacement factory installed before this call; the new-group slot keeps its
    // value.
    bodyFactorySlot = body;
    groupFactorySlot = group;
}

void restoreDefaultFactories()
{
    // Before the defaults are given, this leaves both slots null.
    bodyFactorySlot = defaultBodyFactory;
    groupFactorySlot = defaultGroupFactory;
    newGroupFactorySlot = newCompositeGroup;
}
