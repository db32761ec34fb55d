#include "PrimitiveObjects.h"

#include "kernel/Queries.h"
#include "kernel/SPAbox.h"
#include "kernel/Topology.h"

namespace {
template <class T>
ThreeDEntity* copyOf(Global3DEntity* source, RotVkNode* node, ThreeDEntity* parent)
{
    auto* target = new T(node ? node : source->getHostNode(), parent);
    source->copyInto(target);
    return target;
}
}  // namespace

UnknownObject::UnknownObject(BODY* body, RotVkNode* node) : PrimitiveObject(body, node)
{
    if (getType() != ArUNKNOWN)
        setType(ArUNKNOWN);
}

ThreeDEntity* UnknownObject::copy(RotVkNode* n, ThreeDEntity* p, int) { return copyOf<UnknownObject>(this, n, p); }
ThreeDEntity* DishedEndObject::copy(RotVkNode* n, ThreeDEntity* p, int) { return copyOf<DishedEndObject>(this, n, p); }
ThreeDEntity* ConeObject::copy(RotVkNode* n, ThreeDEntity* p, int) { return copyOf<ConeObject>(this, n, p); }
ThreeDEntity* BendObject::copy(RotVkNode* n, ThreeDEntity* p, int) { return copyOf<BendObject>(this, n, p); }
ThreeDEntity* PointObject::copy(RotVkNode* n, ThreeDEntity* p, int) { return copyOf<PointObject>(this, n, p); }
ThreeDEntity* MeshObject::copy(RotVkNode* n, ThreeDEntity* p, int) { return copyOf<MeshObject>(this, n, p); }

Vector PointObject::getCentre(Vector& out, const SPAtransf* transform)
{
    out = Vector();
    BODY* b = getBody();
    SPAbox box;
    if (b == nullptr || !api_get_entity_box(b, box).ok())
        return out;
    SPAposition c = box.mid();
    if (transform)
        c = c * *transform;
    out = Vector(c.x(), c.y(), c.z());
    return out;
}

ExtrudedSection::ExtrudedSection(BODY* body, RotVkNode* node, int sectionKind) : Global3DEntity(body, node)
{
    if (getType() != sectionKind)
        setType(sectionKind);
}

ExtrudedSection::ExtrudedSection(RotVkNode* node, ThreeDEntity* parent, int sectionKind)
    : Global3DEntity(node, parent)
{
    fitType = sectionKind;
}

ThreeDEntity* ExtrudedSection::copy(RotVkNode* node, ThreeDEntity* parent, int)
{
    auto* target = new ExtrudedSection(node ? node : getHostNode(), parent, getType());
    copyInto(target);
    return target;
}
