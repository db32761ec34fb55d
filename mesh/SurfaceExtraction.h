#pragma once
// Stage 2 of the reconstruction: the signed distance to the oriented tangent
// planes sampled on the corners of the voxels that hold points, the voxels
// the surface crosses, one grown layer where the surface leaves them, and
// their triangulation into a vertex map and a triangle list.

#include "PointNeighbours.h"
#include "SurfaceVoxel.h"

#include <array>
#include <cstdint>

// The signed distance at one grid point.
struct CornerValue {
    float distance = 0.0f;
    std::int32_t undefined = 1;  // no good plane within reach
};
using CornerMap = SortedMap<std::int32_t, CornerValue>;

// 1 for a case with a face whose inside corners lie diagonally apart: its
// surface may meet a neighbour's badly.
const std::array<std::uint8_t, 256>& ambiguousCases();
inline bool isAmbiguousCase(int caseIndex) { return caseIndex >= 0 && ambiguousCases()[static_cast<std::size_t>(caseIndex & 255)] != 0; }

// Intensities that count when grown voxels take their neighbours' mean.
struct VoxelIntensityRange {
    std::uint16_t minimum = 0;
    std::uint16_t maximum = 65535;
};

// The working state of one extraction; every step is its own operation so
// that each can be checked on a small grid.
struct SurfaceExtraction {
    MeshPoint* points = nullptr;
    int count = 0;
    PointVoxelMap* pointMap = nullptr;
    SurfaceGrid grid;
    VoxelMap voxels;
    CornerMap corners;
    int colourMode = 0;
    VoxelIntensityRange range;
    // Threads for the steps that split (0: from the hardware); the result
    // does not depend on them.
    int threads = 0;

    SurfaceExtraction(MeshPoint* points, int count, PointVoxelMap& map, const SearchBox& box, int colourMode);

    // Returns the number of ill-fitting planes.
    int SanitisePlanes();
    void SetupVoxelAndVertexMaps();
    void ComputeSignedDistances();
    void ComputeEdgeIntersections();
    void MaskOutAnomalousVoxels();
    void CreateIsosurfaceForNewVoxels();
    void MaskFacingProblemVoxCells();
    void ComputeVoxelIntensitiesFromNeighbours();
};

// The crossing parameter from the corner with the lower value: |lo/(hi-lo)|
// kept within [0.03, 0.97].
float crossingParameter(float lo, float hi);

// Runs the steps in order and triangulates the result; the point voxel map
// is emptied. Without points it writes the missing-points line and returns.
void ExtractSurface(MeshPoint* points, int count, PointVoxelMap& map, const SearchBox& grid, TriangleList& triangles,
                    VertexMap& vertices, int colourMode, VoxelIntensityRange range = {}, int threads = 0);
