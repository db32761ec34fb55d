/*
 * Applies a kernel transform to a point and repackages its coordinates.
 */
#include "RelativeTransform.h"

Vector transformPosition(const SPAposition& position, const SPAtransf& transform)
{
    const SPAposition p = position * transform;
    return Vector(p.x(), p.y(), p.z());
}
