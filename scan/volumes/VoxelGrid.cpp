/*
 * Lays a box of cubic cells around a scan's bounds. init pads both corners by one cell and derives
 * the cell counts from the padded corners, so the corners must be set first.
 */
#include "VoxelGrid.h"

#include <cmath>

namespace {

// Rounds up to a whole and then an even count: an extent of 8.3 with cells of 1 gives 9, then 10.
int cellsAlong(float low, float high, float cell)
{
    int count = static_cast<int>(std::ceil((high - low) / cell));
    if (count % 2 != 0)
        ++count;
    return count;
}

}  // namespace

void VoxelGrid::reset()
{
    origin = low = high = FloatVector();
    countX = countY = countZ = 0;
}

VoxelGrid VoxelGrid::init(const FloatVector& originPoint, const FloatVector& lowerCorner,
                          const FloatVector& upperCorner, float c)
{
    low = FloatVector(lowerCorner.x - c, lowerCorner.y - c, lowerCorner.z - c);
    high = FloatVector(upperCorner.x + c, upperCorner.y + c, upperCorner.z + c);
    origin = originPoint;
    cellSize = c;
    cellSizeSquared = c * c;
    countX = cellsAlong(low.x, high.x, c);
    countY = cellsAlong(low.y, high.y, c);
    countZ = cellsAlong(low.z, high.z, c);
    cellTotal = int64_t(countX) * int64_t(countY) * int64_t(countZ);
    return *this;
}
