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

ThreeDEntity* PlaneObject::copy(RotVkNode* n, ThreeDEntity* p, int) { return copyOf<PlaneObject>(this, n, p); }
ThreeDEntity* MeshObject::copy(RotVkNode* n, ThreeDEntity* p, int) { return copyOf<MeshObject>(this, n, p); }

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
