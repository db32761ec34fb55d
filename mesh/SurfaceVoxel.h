#pragma once
// The voxels of the reconstruction's surface stage, their index arithmetic,
// and the triangulation of classified voxels into a shared-vertex mesh.
//
// Voxel index a = i + nx*j + nx*ny*k; corner (grid point) index
// c = i + (nx+1)*j + (nx+1)*(ny+1)*k. A voxel's corner index is that of its
// lowest grid point.

#include "SortedMap.h"

#include "core/Vector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct SurfaceGrid {
    FloatVector origin;  // the grid's lowest corner
    std::int32_t nx = 0, ny = 0, nz = 0;
    float cellSize = 1.0f;

    std::int32_t cornerIndexOf(std::int32_t voxelIndex) const;
};

// Up to the six face neighbours of a voxel, by voxel index; held in place,
// as every voxel of the surface lists them.
struct FaceNeighbours {
    std::array<std::int32_t, 6> index{};
    std::size_t count = 0;
    const std::int32_t* begin() const { return index.data(); }
    const std::int32_t* end() const { return index.data() + count; }
};

struct SurfaceVoxel {
    explicit SurfaceVoxel(std::int32_t voxelIndex, const SurfaceGrid& grid);
    // Voxel 0 of an empty grid: a place for one assigned after, in an array
    // sized first and filled on threads.
    SurfaceVoxel() = default;

    // After the grid's cell counts changed.
    void refreshCornerIndex(const SurfaceGrid& grid) { cornerIndex = grid.cornerIndexOf(voxelIndex); }
    // The (i, j, k) of the corner index.
    IntVector cornerCell(const SurfaceGrid& grid) const;
    void setLabel(std::uint16_t value)
    {
        label = value;
        labelled = 1;
    }
    void markLabelled() { labelled = 1; }
    // The voxel's 8 corner indices, x fastest.
    std::array<std::int32_t, 8> cornerIndices(const SurfaceGrid& grid) const;
    // The face neighbours, inside the grid, through which the case's surface
    // continues (the last face taken first); none before it is classified.
    FaceNeighbours surfaceNeighbours(const SurfaceGrid& grid) const;

    std::int32_t caseIndex = -1;  // 0..255 once classified
    std::int32_t voxelIndex = 0;
    std::int32_t cornerIndex = 0;
    std::int32_t skip = 0;  // 1 for cases 0 and 255
    // Fraction of the n-th cut edge of the case, from its inside corner, at
    // which the surface crosses it.
    float crossing[12] = {};
    std::uint16_t label = 0;
    std::uint8_t labelled = 0;
};

// Owned by the surface extraction, keyed and visited by voxel index.
using VoxelMap = SortedMap<std::int32_t, SurfaceVoxel>;

// One vertex of the triangulation (also the optimiser's export record).
struct SurfaceVertex {
    FloatVector position;
    std::int64_t edgeKey = 0;
    std::int32_t id = -1;
    std::int32_t useCount = 0;  // triangle corners that refer to it
    std::int32_t reserved = 0;
};

// Three vertex IDs and a label word.
struct SurfaceTriangle {
    std::int32_t corners[3];
    std::uint16_t label;
    std::uint16_t spare;
};
static_assert(sizeof(SurfaceTriangle) == 16);

// By ID: the triangulation numbers its vertices in order, so each enters at
// the end of one array instead of a tree node of its own.
using VertexMap = SortedMap<std::int32_t, SurfaceVertex>;
using TriangleList = std::vector<SurfaceTriangle>;

FloatVector cornerPosition(const SurfaceGrid& grid, std::int32_t cornerIndex);
// The voxels (inside the grid) that share the grid point, each put at the
// front of the list.
void voxelsAtCorner(const SurfaceGrid& grid, std::int32_t cornerIndex, std::vector<std::int32_t>& out);
// The key that every voxel sharing cube edge `edge` of voxel `voxelIndex`
// computes for it. Keys on the far x or y boundary of the grid coincide with
// keys at the start of the next row or slab: the outermost voxels must hold
// no surface.
std::int64_t edgeKey(const SurfaceGrid& grid, int edge, std::int32_t voxelIndex);
// A triangle the triangulation leaves out: collinear corners, or a side of
// at most 0.01 cell.
bool isThinTriangle(const FloatVector& a, const FloatVector& b, const FloatVector& c, float cellSize);
// Triangulates the classified voxels in ascending voxel index: appends the
// triangles (table winding, the voxel's label) and puts every created vertex
// into the vertex map by ID (from 1). Triangles with a side of at most 0.01
// cell or collinear corners are counted and left out. Returns that count.
// The thin triangles are found on up to `threads` threads (0: from the
// hardware); the result does not depend on them.
int triangulateVoxels(const VoxelMap& voxels, const SurfaceGrid& grid, TriangleList& triangles, VertexMap& vertices,
                      int threads = 1);
