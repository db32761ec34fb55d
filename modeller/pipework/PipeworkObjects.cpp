#include "PipeObject.h"
#include "StandardComponent.h"

#include "kernel/Topology.h"

namespace {
// A new object of the class under node and parent with the source's state.
template <class T>
ThreeDEntity* copyOf(Global3DEntity* source, RotVkNode* node, ThreeDEntity* parent)
{
    auto* target = new T(node ? node : source->getHostNode(), parent);
    source->copyInto(target);
    return target;
}
}  // namespace

PipeObject::PipeObject(BODY* body, RotVkNode* node) : Global3DEntity(body, node)
{
    if (getType() < 0)
        fitType = ArPIPE;
}
PipeObject::PipeObject(RotVkNode* node, ThreeDEntity* parent) : Global3DEntity(node, parent) { fitType = ArPIPE; }
ThreeDEntity* PipeObject::copy(RotVkNode* node, ThreeDEntity* parent, int)
{
    return copyOf<PipeObject>(this, node, parent);
}
bool PipeObject::isDuplicateOf(Global3DEntity* other)
{
    return other != nullptr && other != this && other->isPipe() && other->getBody() == getBody();
}

FlangeObject::FlangeObject(BODY* body, RotVkNode* node) : PipeObject(body, node)
{
    if (getType() < 0 || getType() == ArPIPE)
        fitType = ArFLANGE;
}
FlangeObject::FlangeObject(RotVkNode* node, ThreeDEntity* parent) : PipeObject(node, parent) { fitType = ArFLANGE; }
ThreeDEntity* FlangeObject::copy(RotVkNode* node, ThreeDEntity* parent, int)
{
    return copyOf<FlangeObject>(this, node, parent);
}

StandardComponent::StandardComponent(BODY* body, RotVkNode* node) : Global3DEntity(body, node)
{
    if (getType() < 0)
        fitType = ArSTANDARD_COMPONENT;
}
StandardComponent::StandardComponent(RotVkNode* node, ThreeDEntity* parent) : Global3DEntity(node, parent)
{
    fitType = ArSTANDARD_COMPONENT;
}
ThreeDEntity* StandardComponent::copy(RotVkNode* node, ThreeDEntity* parent, int)
{
    return copyOf<StandardComponent>(this, node, parent);
}
