#include "PipeObject.h"
#include "StandardComponent.h"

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

double PipeObject::getRadius()
{
    double best = 0.0;
    if (BODY* b = getBody()) {
        ENTITY_LIST faces;
        api_get_faces(b, faces);
        for (int i = 0; i < faces.count(); ++i) {
            const auto* cone = dynamic_cast<const CONE*>(static_cast<FACE*>(faces[i])->geometry());
            if (cone == nullptr || !cone->cylinder())
                continue;
            const SPAvector& m = cone->major_axis();
            const double r = std::sqrt(m.x() * m.x() + m.y() * m.y() + m.z() * m.z());
            if (r >= 0.00001 && r > best)
                best = r;
        }
        return best;
    }
    double da = 0.0;
    bool prefixed = false;
    if (getKeyReal("da", da, prefixed))
        return da / 2.0;
    return 0.0;
}

int PipeObject::setRadius(double radius, int force)
{
    if (!force && radius == getRadius())
        return 0;
    ATTRIB_CONNECT* a = getConnector(0, 0);
    ATTRIB_CONNECT* b = getConnector(0, 1);
    if (a == nullptr || b == nullptr || !(radius > 0.0))
        return 0;
    BODY* rebuilt = makeCylinder(a->getPosition(), b->getPosition(), radius);
    if (rebuilt == nullptr)
        return 0;
    replaceBody(rebuilt, true);
    return 1;
}
