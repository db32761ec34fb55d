/*
 * Builds a grid whose cell edge is the search radius and turns positions into flat cell indices.
 */
#include "core/SearchBox.h"

#include <cmath>

namespace {

std::int32_t evenCells(float extent, float cell)
{
    // An extent of 5 with cells of 2 wants ceil(2.5) = 3 cells and gets 4.
    const float wanted = std::ceil(extent * (1.0f / cell));
    // Written as a negation so that NaN saturates too; the limit is even, so the rounding below
    // cannot overflow.
    if (!(wanted < 2147483646.0f))
        return 2147483646;
    std::int32_t n = static_cast<std::int32_t>(wanted);
    if (n % 2 != 0)
        ++n;
    return n;
}

}  // namespace

std::int32_t SearchBox::voxelIndex(const FloatVector& p) const
{
    const auto ix = static_cast<std::int32_t>((p.x - minimum.x) / grainSize);
    const auto iy = static_cast<std::int32_t>((p.y - minimum.y) / grainSize);
    const auto iz = static_cast<std::int32_t>((p.z - minimum.z) / grainSize);
    // x runs fastest, then y, then z; a position outside the box can give an index outside the
    // grid or another cell's.
    return ix + iy * nx + iz * nx * ny;
}

SearchBox makeSearchBox(const FloatVector& offset, const FloatVector& minimum, const FloatVector& maximum,
                        double radius)
{
    SearchBox box;
    const float r = static_cast<float>(radius);
    box.offset = offset;
    box.minimum = minimum - FloatVector(r, r, r);
    box.maximum = maximum + FloatVector(r, r, r);
    box.grainSize = r;
    box.grainSquared = r * r;
    box.nx = evenCells(box.maximum.x - box.minimum.x, r);
    box.ny = evenCells(box.maximum.y - box.minimum.y, r);
    box.nz = evenCells(box.maximum.z - box.minimum.z, r);
    const std::int64_t cells = static_cast<std::int64_t>(box.nx) * box.ny * box.nz;
    box.cells = cells > 2147483647 ? 2147483647 : static_cast<std::int32_t>(cells);
    return box;
}
