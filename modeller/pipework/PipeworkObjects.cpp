#include "PipeObject.h"
#include "StandardComponent.h"
#include "modeller/entities/CatalogueComponentCheck.h"

#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/CylinderBuilders.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Geometry.h"
#include "kernel/Queries.h"
#include "kernel/Topology.h"

#include <cmath>

namespace {
// A new object of the class under node and parent with the source's state.
template <class T>
ThreeDEntity* copyOf(Global3DEntity* source, RotVkNode* node, ThreeDEntity* parent)
{
    auto* target = new T(node ? node : source->getHostNode(), parent);
    source->copyInto(target);
    return target;
}
// Each child copied under target, deep as asked.
void copyChildren(ThreeDEntity* source, ThreeDEntity* target, RotVkNode* node, int deep)
{
    for (ThreeDEntity* child : listElements(source->getChildren()))
        if (ThreeDEntity* c = child->copy(node, target, deep))
            target->getChildren().addTail(c);
}

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
}  // namespace

PipeObject::PipeObject(BODY* body, RotVkNode* node) : Global3DEntity(body, node)
{
    if (getType() < 0)
        fitType = ArPIPE;
    // A catalogue pipe's length is the span of its run ends; one stored
    // without connectors gets both at its origin.
    if (body != nullptr && body->lump() == nullptr) {
        ATTRIB_CONNECT* a = getConnector(0, 0);
        ATTRIB_CONNECT* b = getConnector(0, 1);
        centrelineLength =
            a && b ? static_cast<float>(vectorLength(toVector(b->getPosition()) - toVector(a->getPosition()))) : 0.0f;
        addDefaultConnectors();
    }
}
PipeObject::PipeObject(RotVkNode* node, ThreeDEntity* parent) : Global3DEntity(node, parent) { fitType = ArPIPE; }
ThreeDEntity* PipeObject::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    auto* target = static_cast<PipeObject*>(copyOf<PipeObject>(this, node, parent));
    if (deep)
        copyChildren(this, target, node, deep);
    return target;
}

FlangeObject::FlangeObject(BODY* body, RotVkNode* node) : PipeObject(body, node)
{
    if (getType() < 0 || getType() == ArPIPE)
        fitType = ArFLANGE;
}
FlangeObject::FlangeObject(RotVkNode* node, ThreeDEntity* parent) : PipeObject(node, parent) { fitType = ArFLANGE; }
ThreeDEntity* FlangeObject::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    auto* target = static_cast<FlangeObject*>(copyOf<FlangeObject>(this, node, parent));
    if (deep)
        copyChildren(this, target, node, deep);
    return target;
}

namespace {
// The objects below this class ask through entities/ whether one is a
// catalogue component; set before any component can be made.
[[maybe_unused]] const bool catalogueComponentCheckSet = [] {
    setCatalogueComponentCheck(
        [](const ThreeDEntity* object) { return dynamic_cast<const StandardComponent*>(object) != nullptr; });
    return true;
}();
}  // namespace

StandardComponent::StandardComponent(BODY* body, RotVkNode* node) : Global3DEntity(body, node)
{
    if (getType() < 0)
        fitType = ArSTANDARD_COMPONENT;
    // A stored body carries its name; a fresh one is named from its catalogue keys.
    if (body == nullptr)
        setName("NoBodyYet");
    else if (getName() == nullptr || *getName() == '\0')
        applyCatalogueName();
}
StandardComponent::StandardComponent(RotVkNode* node, ThreeDEntity* parent) : Global3DEntity(node, parent)
{
    fitType = ArSTANDARD_COMPONENT;
    setName("NoBodyYet");
}
ThreeDEntity* StandardComponent::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    ThreeDEntity* target = copyOf<StandardComponent>(this, node, parent);
    // Copying brings the source back to its catalogue name; the copy keeps
    // whatever name the source had.
    applyCatalogueName();
    if (deep)
        copyChildren(this, target, node, deep);
    return target;
}
