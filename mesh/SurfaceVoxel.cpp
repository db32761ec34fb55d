#include "SurfaceVoxel.h"

#include "CaseTable.h"
#include "MeshThreads.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <limits>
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

std::array<std::int32_t, 8> SurfaceVoxel::cornerIndices(const SurfaceGrid& grid) const
{
    const std::int32_t row = grid.nx + 1;
    const std::int32_t slab = row * (grid.ny + 1);
    const std::int32_t c = cornerIndex;
    return {c, c + 1, c + row, c + row + 1, c + slab, c + slab + 1, c + slab + row, c + slab + row + 1};
}

FaceNeighbours SurfaceVoxel::surfaceNeighbours(const SurfaceGrid& grid) const
{
    FaceNeighbours out;
    if (caseIndex < 0)
        return out;
    const IntVector cell = cornerCell(grid);
    const std::int32_t slab = grid.nx * grid.ny;
    const CaseRow& row = caseRow(caseIndex);
    // Listed from the back, each face before the ones taken earlier.
    std::int32_t found[6];
    std::size_t n = 0;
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
            found[n++] = neighbour;
    }
    std::reverse_copy(found, found + n, out.index.begin());
    out.count = n;
    return out;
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

// How a case's triangles use the cube edges: which edges, how many triangle
// corners each, and the edges in the order the triangles first use them.
struct CaseUse {
    std::uint16_t mask = 0;
    std::uint8_t distinct = 0;
    std::uint8_t corners[12] = {};
    std::uint8_t order[12] = {};
};

const std::array<CaseUse, 256>& caseUses()
{
    static const std::array<CaseUse, 256> table = [] {
        std::array<CaseUse, 256> uses{};
        for (int cs = 0; cs < 256; ++cs) {
            CaseUse& use = uses[static_cast<std::size_t>(cs)];
            const CaseRow& row = caseRow(cs);
            for (int k = 0; k < 3 * row[caserow::triangleCount]; ++k) {
                const int e = row[static_cast<std::size_t>(caserow::triangles + k)];
                if (!((use.mask >> e) & 1))
                    use.order[use.distinct++] = static_cast<std::uint8_t>(e);
                use.mask = static_cast<std::uint16_t>(use.mask | (1 << e));
                ++use.corners[e];
            }
        }
        return uses;
    }();
    return table;
}

// A cube edge e of voxel v is the grid edge of direction edgeDirection[e]
// at the lowest point of voxel v + edgeStep[e] (x, y, z steps); its key is
// three times that voxel's index plus the direction.
constexpr int edgeStep[12][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}};
constexpr int edgeDirection[12] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};

// The voxels that share a grid edge with cube edge e of a voxel: which of
// their cube edges it is and where they lie among the voxel's 27 (x fastest,
// the voxel itself in the middle), lowest index first. On a grid at least two
// cells across in x and y the 27 have distinct indices, ascending with
// their place.
struct Sharer {
    std::uint8_t edge;
    std::uint8_t place;
};
struct EdgeSharers {
    Sharer others[3];
};

const std::array<EdgeSharers, 12>& edgeSharers()
{
    static const std::array<EdgeSharers, 12> table = [] {
        std::array<EdgeSharers, 12> sharers{};
        for (int e = 0; e < 12; ++e) {
            int n = 0;
            for (int f = 0; f < 12; ++f) {
                if (f == e || edgeDirection[f] != edgeDirection[e])
                    continue;
                int place = 0;
                for (int a = 2; a >= 0; --a)
                    place = 3 * place + edgeStep[e][a] - edgeStep[f][a] + 1;
                sharers[static_cast<std::size_t>(e)].others[n++] = Sharer{static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(place)};
            }
            std::sort(std::begin(sharers[static_cast<std::size_t>(e)].others), std::end(sharers[static_cast<std::size_t>(e)].others),
                      [](const Sharer& a, const Sharer& b) { return a.place < b.place; });
        }
        return sharers;
    }();
    return table;
}

constexpr int middlePlace = 13;

// The places around a voxel of each case that the numbering reads: those
// of the voxels sharing its used edges below it, and all of them.
struct CasePlaces {
    std::uint32_t below = 0, all = 0;
};

const std::array<CasePlaces, 256>& casePlaces()
{
    static const std::array<CasePlaces, 256> table = [] {
        std::array<CasePlaces, 256> places{};
        for (std::size_t cs = 0; cs < 256; ++cs)
            for (int e = 0; e < 12; ++e)
                if ((caseUses()[cs].mask >> e) & 1)
                    for (const Sharer& s : edgeSharers()[static_cast<std::size_t>(e)].others) {
                        places[cs].all |= 1u << s.place;
                        if (s.place < middlePlace)
                            places[cs].below |= 1u << s.place;
                    }
        return places;
    }();
    return table;
}

// The map positions of the 27 voxels around voxels visited in ascending
// index, one cursor for each of the nine rows of three along x, each only
// moving forward.
class Surroundings {
public:
    Surroundings(const std::vector<std::int32_t>& keys, const SurfaceGrid& grid, std::size_t first) : keys_(keys)
    {
        const std::int64_t slab = static_cast<std::int64_t>(grid.nx) * grid.ny;
        for (int r = 0; r < 9; ++r)
            rowStep_[r] = (r % 3 - 1) * static_cast<std::int64_t>(grid.nx) + (r / 3 - 1) * slab;
        const std::int64_t key = first < keys.size() ? keys[first] : 0;
        for (int r = 0; r < 9; ++r)
            cursor_[r] = static_cast<std::size_t>(
                std::lower_bound(keys.begin(), keys.end(), key + rowStep_[r] - 1, [](std::int32_t k, std::int64_t v) { return k < v; }) -
                keys.begin());
    }
    // at[place]: the position of the voxel there, -1 for none, for the
    // places in the mask (bit = place); the others are left as they were.
    const std::int32_t* fill(std::size_t position, std::uint32_t places)
    {
        const std::int64_t key = keys_[position];
        for (int r = 0; r < 9; ++r) {
            const std::uint32_t inRow = (places >> (3 * r)) & 7;
            if (inRow == 0)
                continue;
            const int firstDx = inRow & 1 ? 0 : inRow & 2 ? 1
                                                          : 2;
            at_[3 * r + firstDx] = seek(r, key + rowStep_[r] - 1 + firstDx);
            for (int dx = firstDx + 1; dx < 3; ++dx)
                if ((inRow >> dx) & 1)
                    at_[3 * r + dx] = next(r, key + rowStep_[r] - 1 + dx);
        }
        return at_;
    }

private:
    // The position of the key, -1 for none; the row's cursor goes to the
    // first key not below it, searched for from where it was.
    std::int32_t seek(int r, std::int64_t key)
    {
        const std::int64_t clamped = std::clamp<std::int64_t>(key, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max());
        cursor_[r] = lowerBoundFrom(keys_, cursor_[r], static_cast<std::int32_t>(clamped));
        return found(r, key);
    }
    // As seek, for a key a step or two past the last one of the row.
    std::int32_t next(int r, std::int64_t key)
    {
        std::size_t q = cursor_[r];
        while (q < keys_.size() && keys_[q] < key)
            ++q;
        cursor_[r] = q;
        return found(r, key);
    }
    std::int32_t found(int r, std::int64_t key) const
    {
        const std::size_t q = cursor_[r];
        return q < keys_.size() && keys_[q] == key ? static_cast<std::int32_t>(q) : -1;
    }

    const std::vector<std::int32_t>& keys_;
    std::int64_t rowStep_[9] = {};
    std::size_t cursor_[9] = {};
    std::int32_t at_[27] = {};
};

FloatVector edgeVertexPosition(const SurfaceGrid& grid, const SurfaceVoxel& voxel, const FloatVector& base, const float t[12], int e)
{
    const int kc = cubeEdgeCorners[e][0], oc = cubeEdgeCorners[e][1];
    const FloatVector K(static_cast<float>(cubeCornerOffset[kc][0]), static_cast<float>(cubeCornerOffset[kc][1]),
                        static_cast<float>(cubeCornerOffset[kc][2]));
    const FloatVector O(static_cast<float>(cubeCornerOffset[oc][0]), static_cast<float>(cubeCornerOffset[oc][1]),
                        static_cast<float>(cubeCornerOffset[oc][2]));
    const FloatVector point = ((voxel.caseIndex >> kc) & 1) ? K + t[e] * (O - K) : O + t[e] * (K - O);
    return base + grid.cellSize * point;
}

void crossingsByEdge(const SurfaceVoxel& voxel, float t[12])
{
    const CaseRow& row = caseRow(voxel.caseIndex);
    std::fill(t, t + 12, 0.0f);
    for (int n = 0; n < row[caserow::edgeCount]; ++n)
        t[row[static_cast<std::size_t>(caserow::edges + n)]] = voxel.crossing[n];
}

using MadeVertices = std::vector<VertexMap::value_type>;

// One voxel after another, each vertex made by the first triangle corner
// that asks for its edge key.
void numberInOrder(const VoxelMap& voxels, const SurfaceGrid& grid, TriangleList& triangles, MadeVertices& made)
{
    EdgeVertices byKey(voxels, grid);
    made.reserve(voxels.size() * 3);
    for (const auto& [index, voxel] : voxels) {
        if (voxel.skip)
            continue;
        const CaseRow& row = caseRow(voxel.caseIndex);
        float t[12];
        crossingsByEdge(voxel, t);
        const FloatVector base = cornerPosition(grid, voxel.cornerIndex);
        for (int tri = 0; tri < row[caserow::triangleCount]; ++tri) {
            std::int32_t ids[3];
            for (int k = 0; k < 3; ++k) {
                const int e = row[static_cast<std::size_t>(caserow::triangles + 3 * tri + k)];
                const std::int64_t key = edgeKey(grid, e, voxel.voxelIndex);
                const std::int32_t found = byKey.find(key);
                if (found != 0) {
                    SurfaceVertex& v = made[static_cast<std::size_t>(found - 1)].second;
                    ++v.useCount;
                    ids[k] = v.id;
                    continue;
                }
                SurfaceVertex v;
                v.position = edgeVertexPosition(grid, voxel, base, t, e);
                v.edgeKey = key;
                v.id = static_cast<std::int32_t>(made.size()) + 1;
                v.useCount = 1;
                made.emplace_back(v.id, v);
                byKey.add(key, v.id);
                ids[k] = v.id;
            }
            triangles.push_back(SurfaceTriangle{{ids[0], ids[1], ids[2]}, voxel.label, 0});
        }
    }
}

// The same numbering found on threads. The first voxel to ask for a grid
// edge's key is the lowest of the (up to four) voxels around the edge whose
// triangles use it, so each voxel tells from its neighbours alone which of
// its edges' vertices it makes, and in which order; the counts, summed in
// voxel order, give each voxel its first ID and its first triangle, and
// every voxel then writes its own vertices and triangles, taking the IDs
// of the rest from the voxels that made them.
bool numberOnThreads(const VoxelMap& voxels, const SurfaceGrid& grid, TriangleList& triangles, MadeVertices& made, int threads)
{
    if (grid.nx < 2 || grid.ny < 2)
        return false;
    const std::size_t count = voxels.size();
    const int blocks = parallelblocks::blockCount(static_cast<int>(count));
    std::vector<std::int32_t> keys;
    std::vector<std::int16_t> cases;  // -1: no triangles
    sizeOnThreads(keys, count, threads);
    sizeOnThreads(cases, count, threads);
    std::vector<std::uint8_t> keyed(static_cast<std::size_t>(blocks), 1);
    runMeshBlocks(static_cast<int>(count), threads, [&](int block, int first, int end) {
        for (int k = first; k < end; ++k) {
            const auto& [index, voxel] = voxels.begin()[k];
            keys[static_cast<std::size_t>(k)] = index;
            keyed[static_cast<std::size_t>(block)] &= index == voxel.voxelIndex ? 1 : 0;
            cases[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(voxel.skip ? -1 : voxel.caseIndex & 255);
        }
    });
    if (std::find(keyed.begin(), keyed.end(), 0) != keyed.end())
        return false;
    const std::array<CaseUse, 256>& uses = caseUses();
    const std::array<EdgeSharers, 12>& sharers = edgeSharers();
    auto asks = [&](std::int32_t position, int edge) {
        return position >= 0 && cases[static_cast<std::size_t>(position)] >= 0 &&
               ((uses[static_cast<std::size_t>(cases[static_cast<std::size_t>(position)])].mask >> edge) & 1);
    };
    // Per voxel: the rank among its own vertices of each edge whose vertex
    // it makes (4 bits an edge, 15 for one it does not make), then the
    // vertices and triangles it makes, then the first ID and triangle.
    constexpr std::uint64_t notMade = 15;
    std::vector<std::uint64_t> ranks;
    std::vector<std::int32_t> firstVertex, firstTriangle;
    sizeOnThreads(ranks, count, threads);
    sizeOnThreads(firstVertex, count, threads);
    sizeOnThreads(firstTriangle, count, threads);
    std::vector<std::int64_t> vertexTotal(static_cast<std::size_t>(blocks), 0), triangleTotal(static_cast<std::size_t>(blocks), 0);
    runMeshBlocks(static_cast<int>(count), threads, [&](int block, int first, int end) {
        Surroundings around(keys, grid, static_cast<std::size_t>(first));
        std::int64_t vertexCount = 0, triangleCount = 0;
        for (int k = first; k < end; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            ranks[i] = ~std::uint64_t{0};
            if (cases[i] < 0)
                continue;
            const CaseUse& use = uses[static_cast<std::size_t>(cases[i])];
            if (use.distinct == 0)
                continue;
            const std::int32_t* at = around.fill(i, casePlaces()[static_cast<std::size_t>(cases[i])].below);
            std::uint64_t rank = ~std::uint64_t{0};
            std::int32_t own = 0;
            for (int n = 0; n < use.distinct; ++n) {
                const int e = use.order[n];
                bool makes = true;
                for (const Sharer& s : sharers[static_cast<std::size_t>(e)].others)
                    if (s.place < middlePlace && asks(at[s.place], s.edge)) {
                        makes = false;
                        break;
                    }
                if (!makes)
                    continue;
                rank = (rank & ~(notMade << (4 * e))) | (static_cast<std::uint64_t>(own) << (4 * e));
                ++own;
            }
            ranks[i] = rank;
            firstVertex[i] = own;
            firstTriangle[i] = caseRow(cases[i])[caserow::triangleCount];
            vertexCount += own;
            triangleCount += firstTriangle[i];
        }
        vertexTotal[static_cast<std::size_t>(block)] = vertexCount;
        triangleTotal[static_cast<std::size_t>(block)] = triangleCount;
    });
    std::int64_t vertexSum = 0, triangleSum = 0;
    for (int b = 0; b < blocks; ++b) {
        const std::int64_t v = vertexTotal[static_cast<std::size_t>(b)], t = triangleTotal[static_cast<std::size_t>(b)];
        vertexTotal[static_cast<std::size_t>(b)] = vertexSum;
        triangleTotal[static_cast<std::size_t>(b)] = triangleSum;
        vertexSum += v;
        triangleSum += t;
    }
    if (vertexSum >= std::numeric_limits<std::int32_t>::max() || triangleSum >= std::numeric_limits<std::int32_t>::max())
        return false;
    runMeshBlocks(static_cast<int>(count), threads, [&](int block, int first, int end) {
        std::int64_t v = vertexTotal[static_cast<std::size_t>(block)], t = triangleTotal[static_cast<std::size_t>(block)];
        for (int k = first; k < end; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            const std::int32_t ownVertices = firstVertex[i], ownTriangles = firstTriangle[i];
            firstVertex[i] = static_cast<std::int32_t>(v);
            firstTriangle[i] = static_cast<std::int32_t>(t);
            v += ownVertices;
            t += ownTriangles;
        }
    });
    const std::size_t held = triangles.size();
    reserveOnThreads(triangles, held + static_cast<std::size_t>(triangleSum), threads);
    triangles.resize(held + static_cast<std::size_t>(triangleSum));
    sizeOnThreads(made, static_cast<std::size_t>(vertexSum), threads);
    runMeshBlocks(static_cast<int>(count), threads, [&](int, int first, int end) {
        Surroundings around(keys, grid, static_cast<std::size_t>(first));
        for (int k = first; k < end; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            if (cases[i] < 0)
                continue;
            const CaseUse& use = uses[static_cast<std::size_t>(cases[i])];
            if (use.distinct == 0)
                continue;
            const std::int32_t* at = around.fill(i, casePlaces()[static_cast<std::size_t>(cases[i])].all);
            const SurfaceVoxel& voxel = voxels.begin()[k].second;
            float t[12];
            crossingsByEdge(voxel, t);
            const FloatVector base = cornerPosition(grid, voxel.cornerIndex);
            const std::uint64_t rank = ranks[i];
            for (int n = 0; n < use.distinct; ++n) {
                const int e = use.order[n];
                const std::uint64_t r = (rank >> (4 * e)) & notMade;
                if (r == notMade)
                    continue;
                // Every triangle corner of the voxels around the edge that
                // lies on it refers to the vertex.
                std::int32_t corners = use.corners[e];
                for (const Sharer& s : sharers[static_cast<std::size_t>(e)].others)
                    if (asks(at[s.place], s.edge))
                        corners += uses[static_cast<std::size_t>(cases[static_cast<std::size_t>(at[s.place])])].corners[s.edge];
                auto& [id, v] = made[static_cast<std::size_t>(firstVertex[i]) + r];
                v.position = edgeVertexPosition(grid, voxel, base, t, e);
                v.edgeKey = edgeKey(grid, e, voxel.voxelIndex);
                v.id = firstVertex[i] + static_cast<std::int32_t>(r) + 1;
                v.useCount = corners;
                id = v.id;
            }
            const CaseRow& row = caseRow(cases[i]);
            auto idOf = [&](int e) {
                const std::uint64_t r = (rank >> (4 * e)) & notMade;
                if (r != notMade)
                    return firstVertex[i] + static_cast<std::int32_t>(r) + 1;
                for (const Sharer& s : sharers[static_cast<std::size_t>(e)].others)
                    if (s.place < middlePlace && asks(at[s.place], s.edge)) {
                        const auto p = static_cast<std::size_t>(at[s.place]);
                        return firstVertex[p] + static_cast<std::int32_t>((ranks[p] >> (4 * s.edge)) & notMade) + 1;
                    }
                return 0;
            };
            SurfaceTriangle* out = triangles.data() + held + firstTriangle[i];
            for (int tri = 0; tri < row[caserow::triangleCount]; ++tri) {
                for (int c = 0; c < 3; ++c)
                    out[tri].corners[c] = idOf(row[static_cast<std::size_t>(caserow::triangles + 3 * tri + c)]);
                out[tri].label = voxel.label;
                out[tri].spare = 0;
            }
        }
    });
    return true;
}

}  // namespace

int triangulateVoxels(const VoxelMap& voxels, const SurfaceGrid& grid, TriangleList& triangles, VertexMap& vertices,
                      int threads)
{
    // Vertices by ID, kept in creation order, so ID - 1 is the position in
    // `made`. Every triangle goes in first; the thin ones, found on threads
    // once the vertices are placed, then leave, the others keeping their
    // order.
    const std::size_t held = triangles.size();
    MadeVertices made;
    if (!numberOnThreads(voxels, grid, triangles, made, threads)) {
        triangles.resize(held);
        made.clear();
        numberInOrder(voxels, grid, triangles, made);
    }
    const std::size_t listed = triangles.size() - held;
    std::vector<std::uint8_t> isThin(listed);
    runMeshBlocks(static_cast<int>(listed), threads, [&](int, int first, int end) {
        for (int k = first; k < end; ++k) {
            const SurfaceTriangle& t = triangles[held + static_cast<std::size_t>(k)];
            const auto at = [&made](std::int32_t id) -> const FloatVector& { return made[static_cast<std::size_t>(id - 1)].second.position; };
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
    // IDs ascend: into an empty map they go as they are; otherwise each goes
    // in at the end of the map unless it holds more.
    if (vertices.empty()) {
        vertices.mergeNew(std::move(made), threads);
        return thin;
    }
    vertices.reserve(vertices.size() + made.size());
    for (const auto& [id, v] : made)
        vertices.insert_or_assign(vertices.end(), id, v);
    return thin;
}
