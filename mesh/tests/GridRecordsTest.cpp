// The grid and box records of the mesh, the core and the scans meet in one
// program (and here in one file): a clash volume is built from a search box
// and clipped against scans, a reconstruction lays its surface grid over
// thinned scan points.
#include "core/SearchBox.h"
#include "mesh/SurfaceVoxel.h"
#include "scan/volumes/FrustumWindow.h"
#include "scan/volumes/VoxelGrid.h"

#include <gtest/gtest.h>

TEST(GridRecords, SearchBoxCornersBoundTheFrustumBuiltFromThem)
{
    const SearchBox search = makeSearchBox(FloatVector(), FloatVector(0, 0, 0), FloatVector(2, 2, 2), 0.5);
    const FrustumBox box{FloatVector(), search.minimum, search.maximum, FloatVector()};
    Frustum frustum;
    frustumFromBox(frustum, box);

    EXPECT_TRUE(frustumContains(frustum, Vector(1, 1, 1)));
    EXPECT_TRUE(frustumContains(frustum, Vector(-0.4, 2.4, 1)));
    EXPECT_FALSE(frustumContains(frustum, Vector(-0.6, 1, 1)));
    EXPECT_FALSE(frustumContains(frustum, Vector(1, 1, 2.6)));
}

TEST(GridRecords, ScanThinningGridAndSurfaceGridShareTheirLowCorner)
{
    VoxelGrid thinning;
    thinning = thinning.init(FloatVector(), FloatVector(0, 0, 0), FloatVector(1, 1, 1), 0.25f);
    const SurfaceGrid surface{thinning.low, thinning.countX, thinning.countY, thinning.countZ, thinning.cellSize};

    const std::int32_t last = surface.nx * surface.ny * surface.nz - 1;
    const FloatVector far = cornerPosition(surface, surface.cornerIndexOf(last));
    EXPECT_FLOAT_EQ(far.x, thinning.low.x + (surface.nx - 1) * thinning.cellSize);
    EXPECT_FLOAT_EQ(far.z, thinning.low.z + (surface.nz - 1) * thinning.cellSize);
    EXPECT_TRUE(thinning.contains(1, 1, 1));
}
