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
