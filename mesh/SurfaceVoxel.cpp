#include "SurfaceVoxel.h"

#include "CaseTable.h"
#include "MeshThreads.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unordered_map>

std::int32_t SurfaceGrid::cornerIndexOf(std::int32_t voxelIndex) const
{
    const std::int64_t slab = static_cast<std::int64_t>(nx) * ny;
    if (slab <= 0)
        return 0;
    const std::int64_t d = voxelIndex % slab;
    return static_cast<std::int32_t>(d % nx + (nx + 1) * (d / nx + (voxelIndex / slab) * (ny + 1)));
}

SurfaceVoxel::SurfaceVoxel(std::int32_t index, const SurfaceGrid& grid)
    : voxelIndex(index), cornerIndex(grid.cornerIndexOf(index))
{
}

namespace {

IntVector cellOfCorner(const SurfaceGrid& grid, std::int32_t c)
{
    const std::int64_t row = grid.nx + 1;
    const std::int64_t slab = row * (grid.ny + 1);
    const std::int64_t inSlab = c % slab;
    return IntVector(static_cast<int>(inSlab % row), static_cast<int>(inSlab / row), static_cast<int>(c / slab));
}

}  // namespace

IntVector SurfaceVoxel::cornerCell(const SurfaceGrid& grid) const { return cellOfCorner(grid, cornerIndex); }

void SurfaceVoxel::listCorners(const SurfaceGrid& grid)
{
    const std::int32_t row = grid.nx + 1;
    const std::int32_t slab = row * (grid.ny + 1);
    const std::int32_t c = cornerIndex;
    indices.assign({c, c + 1, c + row, c + row + 1, c + slab, c + slab + 1, c + slab + row, c + slab + row + 1});
}

void SurfaceVoxel::listSurfaceNeighbours(const SurfaceGrid& grid)
{
    indices.clear();
    if (caseIndex < 0)
        return;
    const IntVector cell = cornerCell(grid);
    const std::int32_t slab = grid.nx * grid.ny;
    const CaseRow& row = caseRow(caseIndex);
    for (int k = 0; k < row[caserow::faceCount]; ++k) {
        std::int32_t neighbour = -1;
        switch (row[static_cast<std::size_t>(caserow::faces + k)]) {
        case 0:
            if (cell.x > 0) neighbour = voxelIndex - 1;
            break;
        case 1:
            if (cell.x + 1 < grid.nx) neighbour = voxelIndex + 1;
            break;
        case 2:
            if (cell.y > 0) neighbour = voxelIndex - grid.nx;
            break;
        case 3:
            if (cell.y + 1 < grid.ny) neighbour = voxelIndex + grid.nx;
            break;
        case 4:
            if (cell.z > 0) neighbour = voxelIndex - slab;
            break;
        case 5:
            if (cell.z + 1 < grid.nz) neighbour = voxelIndex + slab;
            break;
        default: break;
        }
        if (neighbour >= 0)
            indices.insert(indices.begin(), neighbour);
    }
}

FloatVector cornerPosition(const SurfaceGrid& grid, std::int32_t cornerIndex)
{
    const IntVector cell = cellOfCorner(grid, cornerIndex);
    return grid.origin + grid.cellSize * cell;
}

void voxelsAtCorner(const SurfaceGrid& grid, std::int32_t cornerIndex, std::vector<std::int32_t>& out)
{
    out.clear();
    const IntVector cell = cellOfCorner(grid, cornerIndex);
    for (int k = cell.z - 1; k <= cell.z; ++k)
        for (int j = cell.y - 1; j <= cell.y; ++j)
            for (int i = cell.x - 1; i <= cell.x; ++i)
                if (i >= 0 && j >= 0 && k >= 0 && i < grid.nx && j < grid.ny && k < grid.nz)
                    out.insert(out.begin(), i + grid.nx * (j + grid.ny * k));
}

std::int64_t edgeKey(const SurfaceGrid& grid, int edge, std::int32_t voxelIndex)
{
    const std::int64_t nx = grid.nx;
    const std::int64_t s = nx * grid.ny;
    const std::int64_t offset[12] = {0, 1, 3 * s, 4, 3 * nx, 3 * nx + 1, 3 * (nx + s), 3 * nx + 4, 5, 2, 3 * s + 2, 3 * s + 5};
    return 3 * static_cast<std::int64_t>(voxelIndex) + offset[edge];
}

bool isThinTriangle(const FloatVector& a, const FloatVector& b, const FloatVector& c, float cellSize)
{
    const FloatVector across = unitVector(crossProduct(unitVector(a - b), unitVector(c - b)));
    if (vectorLengthSquared(across) == 0.0f)
        return true;
    const float least = 0.01f * cellSize;
    return vectorLength(a - b) <= least || vectorLength(a - c) <= least || vectorLength(b - c) <= least;
}

namespace {

// The vertex IDs by edge key while the voxels are triangulated. A voxel's
// keys lie from 3 times its index to a reach above that, and the voxels
// come in ascending index: a key no voxel still to come can ask for may give
// its place to one a reach further on. So a ring of one reach holds every
// key that can still be asked for, in a place of its own, while the ring is
// small beside the voxels; past that (a grid of huge slabs, or voxels out of
// order) the keys are hashed.
class EdgeVertices {
public:
    EdgeVertices(const VoxelMap& voxels, const SurfaceGrid& grid)
    {
        std::int64_t reach = 0;
        for (int e = 0; e < 12; ++e)
            reach = std::max(reach, edgeKey(grid, e, 0));
        const std::int64_t width = reach + 1;
        bool ascending = true;
        for (auto it = voxels.begin(); ascending && it != voxels.end(); ++it)
            ascending = it == voxels.begin() || std::prev(it)->second.voxelIndex < it->second.voxelIndex;
        if (ascending && width <= std::max<std::int64_t>(1 << 16, 8 * static_cast<std::int64_t>(voxels.size())))
            ring_.assign(static_cast<std::size_t>(width), {-1, 0});
        else
            hashed_.reserve(voxels.size() * 3);
    }
    // The ID of the key's vertex, 0 when it has none yet.
    std::int32_t find(std::int64_t key) const
    {
        if (ring_.empty()) {
            const auto found = hashed_.find(key);
            return found == hashed_.end() ? 0 : found->second;
        }
        const auto& slot = ring_[static_cast<std::size_t>(key % static_cast<std::int64_t>(ring_.size()))];
        return slot.first == key ? slot.second : 0;
    }
    void add(std::int64_t key, std::int32_t id)
    {
        if (ring_.empty())
            hashed_.emplace(key, id);
        else
            ring_[static_cast<std::size_t>(key % static_cast<std::int64_t>(ring_.size()))] = {key, id};
    }
    bool ringed() const { return !ring_.empty(); }

private:
    std::vector<std::pair<std::int64_t, std::int32_t>> ring_;
    std::unordered_map<std::int64_t, std::int32_t> hashed_;
};

}  // namespace

int triangulateVoxels(const VoxelMap& voxels, const SurfaceGrid& grid, TriangleList& triangles, VertexMap& vertices,
                      int threads)
{
    // Vertices by edge key for the pass; kept in creation order, so ID - 1
    // is the position in `made`.
    EdgeVertices byKey(voxels, grid);
    std::vector<SurfaceVertex> made;
    made.reserve(voxels.size() * 3);
    // Every triangle goes in first; the thin ones, found on threads once the
    // vertices are placed, then leave, the others keeping their order.
    const std::size_t held = triangles.size();
    for (const auto& [index, voxel] : voxels) {
        if (voxel.skip)
            continue;
        const CaseRow& row = caseRow(voxel.caseIndex);
        float t[12] = {};
        for (int n = 0; n < row[caserow::edgeCount]; ++n)
            t[row[static_cast<std::size_t>(caserow::edges + n)]] = voxel.crossing[n];
        const int inside = voxel.caseIndex;
        const FloatVector base = cornerPosition(grid, voxel.cornerIndex);
        for (int tri = 0; tri < row[caserow::triangleCount]; ++tri) {
            std::int32_t ids[3];
            for (int k = 0; k < 3; ++k) {
                const int e = row[static_cast<std::size_t>(caserow::triangles + 3 * tri + k)];
                const std::int64_t key = edgeKey(grid, e, voxel.voxelIndex);
                const std::int32_t found = byKey.find(key);
                if (found != 0) {
                    SurfaceVertex& v = made[static_cast<std::size_t>(found - 1)];
                    ++v.useCount;
                    ids[k] = v.id;
                    continue;
                }
                const int kc = cubeEdgeCorners[e][0], oc = cubeEdgeCorners[e][1];
                const FloatVector K(static_cast<float>(cubeCornerOffset[kc][0]), static_cast<float>(cubeCornerOffset[kc][1]),
                                    static_cast<float>(cubeCornerOffset[kc][2]));
                const FloatVector O(static_cast<float>(cubeCornerOffset[oc][0]), static_cast<float>(cubeCornerOffset[oc][1]),
                                    static_cast<float>(cubeCornerOffset[oc][2]));
                const FloatVector point = ((inside >> kc) & 1) ? K + t[e] * (O - K) : O + t[e] * (K - O);
                SurfaceVertex v;
                v.position = base + grid.cellSize * point;
                v.edgeKey = key;
                v.id = static_cast<std::int32_t>(made.size()) + 1;
                v.useCount = 1;
                made.push_back(v);
                byKey.add(key, v.id);
                ids[k] = v.id;
            }
            triangles.push_back(SurfaceTriangle{{ids[0], ids[1], ids[2]}, voxel.label, 0});
        }
    }
    const std::size_t listed = triangles.size() - held;
    std::vector<std::uint8_t> isThin(listed);
    runMeshBlocks(static_cast<int>(listed), threads, [&](int, int first, int end) {
        for (int k = first; k < end; ++k) {
            const SurfaceTriangle& t = triangles[held + static_cast<std::size_t>(k)];
            const auto at = [&made](std::int32_t id) -> const FloatVector& { return made[static_cast<std::size_t>(id - 1)].position; };
            isThin[static_cast<std::size_t>(k)] = isThinTriangle(at(t.corners[0]), at(t.corners[1]), at(t.corners[2]), grid.cellSize) ? 1 : 0;
        }
    });
    std::size_t kept = held;
    for (std::size_t k = 0; k < listed; ++k)
        if (!isThin[k])
            triangles[kept++] = triangles[held + k];
    const int thin = static_cast<int>(triangles.size() - kept);
    triangles.resize(kept);
    std::printf("Thin Triangles: %d Thin triangles not created\n", thin);
    std::fflush(stdout);
    // IDs ascend: each goes in at the end of the map unless it holds more.
    vertices.reserve(vertices.size() + made.size());
    for (const SurfaceVertex& v : made)
        vertices.insert_or_assign(vertices.end(), v.id, v);
    return thin;
}
