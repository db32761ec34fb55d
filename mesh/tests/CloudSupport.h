#pragma once
// Synthetic clouds with their neighbour lists, for the plane tests.

#include "mesh/PointNeighbours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// A cloud that owns its points, voxel map and neighbour pool; the points
// refer into the other two, so the whole is neither copied nor moved.
struct NeighbourCloud {
    std::vector<MeshPoint> points;
    PointVoxelMap map;
    NeighbourPool pool;
    SearchBox grid;

    NeighbourCloud() = default;
    NeighbourCloud(const NeighbourCloud&) = delete;
    NeighbourCloud& operator=(const NeighbourCloud&) = delete;

    void search(double grain, int cap = 256)
    {
        FloatVector lo, hi;
        const int n = static_cast<int>(points.size());
        ASSERT_EQ(ComputePointBounds(points.data(), n, {}, lo, hi), 0);
        grid = makeSearchBox({}, lo, hi, grain);
        ASSERT_EQ(SetupPointVoxelMap(points.data(), n, map, grid), 0);
        ASSERT_EQ(FindNeighbours(map, grid, cap, pool), 0);
    }
    int size() const { return static_cast<int>(points.size()); }
};

// Evenly spread points on a sphere (a golden-angle spiral).
inline void makeSphere(NeighbourCloud& cloud, int count, float radius, const FloatVector& centre)
{
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / count;
        const double r = std::sqrt(1.0 - z * z);
        const double a = golden * i;
        cloud.points.emplace_back(centre + FloatVector(static_cast<float>(radius * r * std::cos(a)),
                                                       static_cast<float>(radius * r * std::sin(a)),
                                                       static_cast<float>(radius * z)));
    }
}

// Rings of points around the z axis.
inline void makeCylinder(NeighbourCloud& cloud, int rings, int perRing, float radius, float length)
{
    for (int k = 0; k < rings; ++k)
        for (int i = 0; i < perRing; ++i) {
            // Alternate rings are turned by half a step, as a scanner's lines would be.
            const double a = 2.0 * M_PI * (i + 0.5 * (k % 2)) / perRing;
            cloud.points.emplace_back(FloatVector(static_cast<float>(radius * std::cos(a)),
                                                  static_cast<float>(radius * std::sin(a)),
                                                  length * static_cast<float>(k) / static_cast<float>(rings - 1)));
        }
}
