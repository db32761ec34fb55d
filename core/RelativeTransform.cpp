#include "RelativeTransform.h"

#include "ThreeDEntity.h"
#include "kernel/ApiBracket.h"

SPAtransf getRelativeTransform(const VkNode* nodeA, const VkNode* nodeB,
                               const ThreeDEntity* entityA, const ThreeDEntity* entityB)
{
    SPAtransf relative;
    API_BEGIN
        const SPAtransf a = ThreeDEntity::getTransfToWorld(entityA, nodeA, true);
        const SPAtransf b = ThreeDEntity::getTransfToWorld(entityB, nodeB, true);
        relative = a.inverse() * b;
    API_END
    if (!result.ok())
        return SPAtransf();
    return relative;
}

Vector transformPosition(const SPAposition& position, const SPAtransf& transform)
{
    const SPAposition p = position * transform;
    return Vector(p.x(), p.y(), p.z());
}
