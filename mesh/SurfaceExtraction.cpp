#include "SurfaceExtraction.h"

#include "CaseTable.h"
#include "MeshColour.h"
#include "MeshTrace.h"
#include "MeshThreads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <numeric>
#include <vector>

namespace {

// Table corner c sits at corner position m[c] (x + 2y + 4z) of cornerIndices.
constexpr int tablePosition[8] = {1, 0, 4, 5, 3, 2, 6, 7};
// The neighbours of each corner position along the three axes.
constexpr int axisNeighbours[8][3] = {{1, 2, 4}, {0, 3, 5}, {0, 3, 6}, {1, 2, 7}, {0, 5, 6}, {1, 4, 7}, {2, 4, 7}, {3, 5, 6}};

constexpr float closedOff = 100.0f;

std::array<std::uint8_t, 256> buildAmbiguous()
{
    std::array<std::uint8_t, 256> table{};
    for (int cs = 0; cs < 256; ++cs) {
        auto inside = [cs](int x, int y, int z) {
            for (int c = 0; c < 8; ++c)
                if (cubeCornerOffset[c][0] == x && cubeCornerOffset[c][1] == y && cubeCornerOffset[c][2] == z)
                    return (cs >> c) & 1;
            return 0;
        };
        for (int axis = 0; axis < 3 && !table[static_cast<std::size_t>(cs)]; ++axis)
            for (int side = 0; side < 2; ++side) {
                int corner[2][2];
                for (int u = 0; u < 2; ++u)
                    for (int v = 0; v < 2; ++v) {
                        int p[3];
                        p[axis] = side;
                        p[(axis + 1) % 3] = u;
                        p[(axis + 2) % 3] = v;
                        corner[u][v] = inside(p[0], p[1], p[2]);
                    }
                if (corner[0][0] == corner[1][1] && corner[0][1] == corner[1][0] && corner[0][0] != corner[0][1])
                    table[static_cast<std::size_t>(cs)] = 1;
            }
    }
    return table;
}

// The indices the blocks listed, each once, in increasing order. Each
// block's list loses its repeats on its own first, on up to `threads`
// threads, and the shorter lists joined are then sorted on them.
std::vector<std::int32_t> joinedDistinct(std::vector<std::vector<std::int32_t>>& lists, int threads)
{
    parallelblocks::runBlocks(
        static_cast<int>(lists.size()), threads,
        [](void* context, int block) {
            std::vector<std::int32_t>& some = (*static_cast<std::vector<std::vector<std::int32_t>>*>(context))[static_cast<std::size_t>(block)];
            std::sort(some.begin(), some.end());
            some.erase(std::unique(some.begin(), some.end()), some.end());
        },
        &lists);
    std::size_t total = 0;
    for (const std::vector<std::int32_t>& some : lists)
        total += some.size();
    std::vector<std::int32_t> all;
    reserveOnThreads(all, total, threads);
    for (const std::vector<std::int32_t>& some : lists)
        all.insert(all.end(), some.begin(), some.end());
    sortOnThreads(all, threads);
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// The distinct values of eight ascending runs of `width` values each, laid
// one after another, in increasing order. The values are cut into ranges
// at values of the first run; each range takes its piece of every run and
// merges them on its own, so the ranges merge side by side on threads.
constexpr std::size_t runCount = 8;

std::vector<std::int32_t> mergedRuns(const std::vector<std::int32_t>& runs, std::size_t width, int threads)
{
    const std::size_t pieces = std::max<std::size_t>(1, static_cast<std::size_t>(parallelblocks::blockCount(static_cast<int>(width))));
    // bounds[r * (pieces + 1) + i]: where range i begins in run r.
    std::vector<std::size_t> bounds(runCount * (pieces + 1));
    for (std::size_t r = 0; r < runCount; ++r) {
        const auto run = runs.begin() + static_cast<std::ptrdiff_t>(r * width);
        bounds[r * (pieces + 1)] = 0;
        bounds[r * (pieces + 1) + pieces] = width;
        for (std::size_t i = 1; i < pieces; ++i) {
            const std::int32_t split = runs[i * width / pieces];
            bounds[r * (pieces + 1) + i] =
                static_cast<std::size_t>(std::lower_bound(run, run + static_cast<std::ptrdiff_t>(width), split) - run);
        }
    }
    std::vector<std::size_t> outStart(pieces + 1, 0);
    for (std::size_t i = 0; i < pieces; ++i) {
        std::size_t size = 0;
        for (std::size_t r = 0; r < runCount; ++r)
            size += bounds[r * (pieces + 1) + i + 1] - bounds[r * (pieces + 1) + i];
        outStart[i + 1] = outStart[i] + size;
    }
    std::vector<std::int32_t> merged;
    sizeOnThreads(merged, runs.size(), threads);
    std::vector<std::size_t> kept(pieces, 0);
    struct Ranges {
        const std::vector<std::int32_t>* runs;
        std::vector<std::int32_t>* merged;
        const std::vector<std::size_t>* bounds;
        const std::vector<std::size_t>* outStart;
        std::vector<std::size_t>* kept;
        std::size_t width, pieces;
    } ranges{&runs, &merged, &bounds, &outStart, &kept, width, pieces};
    parallelblocks::runBlocks(
        static_cast<int>(pieces), threads,
        [](void* context, int piece) {
            const Ranges& g = *static_cast<const Ranges*>(context);
            const auto i = static_cast<std::size_t>(piece);
            const auto out = g.merged->begin() + static_cast<std::ptrdiff_t>((*g.outStart)[i]);
            // The pieces side by side, then merged in pairs, level by level.
            std::size_t edge[runCount + 1] = {};
            for (std::size_t r = 0; r < runCount; ++r) {
                const std::size_t from = (*g.bounds)[r * (g.pieces + 1) + i], to = (*g.bounds)[r * (g.pieces + 1) + i + 1];
                const auto run = g.runs->begin() + static_cast<std::ptrdiff_t>(r * g.width);
                std::copy(run + static_cast<std::ptrdiff_t>(from), run + static_cast<std::ptrdiff_t>(to),
                          out + static_cast<std::ptrdiff_t>(edge[r]));
                edge[r + 1] = edge[r] + (to - from);
            }
            for (std::size_t step = 1; step < runCount; step *= 2)
                for (std::size_t r = 0; r + step < runCount; r += 2 * step)
                    std::inplace_merge(out + static_cast<std::ptrdiff_t>(edge[r]), out + static_cast<std::ptrdiff_t>(edge[r + step]),
                                       out + static_cast<std::ptrdiff_t>(edge[std::min(r + 2 * step, runCount)]));
            (*g.kept)[i] = static_cast<std::size_t>(std::unique(out, out + static_cast<std::ptrdiff_t>(edge[runCount])) - out);
        },
        &ranges);
    // Equal values fall in one range: the ranges' distinct values, joined,
    // are the distinct values of all.
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
        const auto from = merged.begin() + static_cast<std::ptrdiff_t>(outStart[i]);
        at = static_cast<std::size_t>(std::copy(from, from + static_cast<std::ptrdiff_t>(kept[i]), merged.begin() + static_cast<std::ptrdiff_t>(at)) -
                                      merged.begin());
    }
    merged.resize(at);
    return merged;
}

// Where each occupied cell's entries begin in the point voxel map, and the
// map's size after the last: found in blocks of entries on threads.
std::vector<std::size_t> cellStarts(const PointVoxelMap& map, int threads)
{
    const int entries = static_cast<int>(map.size());
    std::vector<std::vector<std::size_t>> startsIn(static_cast<std::size_t>(parallelblocks::blockCount(entries)));
    runMeshBlocks(entries, threads, [&](int block, int first, int end) {
        std::vector<std::size_t>& mine = startsIn[static_cast<std::size_t>(block)];
        for (int e = first; e < end; ++e)
            if (e == 0 || map.begin()[e].first != map.begin()[e - 1].first)
                mine.push_back(static_cast<std::size_t>(e));
    });
    std::size_t total = 1;
    for (const std::vector<std::size_t>& some : startsIn)
        total += some.size();
    std::vector<std::size_t> starts;
    starts.reserve(total);
    for (const std::vector<std::size_t>& some : startsIn)
        starts.insert(starts.end(), some.begin(), some.end());
    starts.push_back(map.size());
    return starts;
}

// The map positions of the corners of the g-th voxel whose low corners of
// the pairs along x lie at lows[4g..4g+3]: the high one is the entry after.
void pairedCorners(const std::vector<std::uint32_t>& lows, std::size_t g, std::size_t position[8])
{
    for (std::size_t p = 0; p < 8; p += 2) {
        position[p] = lows[4 * g + p / 2];
        position[p + 1] = position[p] + 1;
    }
}

void missingPoints()
{
    std::printf("Mesh:: Image must be of type Float\n");
    std::fflush(stdout);
}

int caseOf(const float value[8])
{
    int cs = 0;
    for (int c = 0; c < 8; ++c)
        if (value[tablePosition[c]] < 0.0f)
            cs |= 1 << c;
    return cs;
}

bool inRange(std::uint16_t value, const VoxelIntensityRange& range)
{
    return value >= range.minimum && value <= range.maximum;
}

}  // namespace

const std::array<std::uint8_t, 256>& ambiguousCases()
{
    static const std::array<std::uint8_t, 256> table = buildAmbiguous();
    return table;
}

float crossingParameter(float lo, float hi)
{
    const float span = hi - lo;
    const float t = span != 0.0f ? std::fabs(lo / span) : 0.5f;
    return std::clamp(t, 0.03f, 0.97f);
}

SurfaceExtraction::SurfaceExtraction(MeshPoint* p, int n, PointVoxelMap& map, const SearchBox& box, int mode)
    : points(p), count(n), pointMap(&map), colourMode(mode)
{
    grid.origin = box.minimum;
    grid.nx = box.nx;
    grid.ny = box.ny;
    grid.nz = box.nz;
    grid.cellSize = box.grainSize;
}

int SurfaceExtraction::SanitisePlanes()
{
    // Each point writes only its own entry: blocks of points on threads,
    // each counting its ill fitting planes.
    const float limit = 0.6f * grid.cellSize;
    std::vector<int> illIn(static_cast<std::size_t>(parallelblocks::blockCount(count)), 0);
    runMeshBlocks(count, threads, [&](int block, int first, int end) {
        int ill = 0;
        for (int i = first; i < end; ++i) {
            MeshPoint& p = points[i];
            if (!p.entry)
                continue;
            PointVoxelEntry& e = *p.entry;
            if (!p.hasPlane) {
                e.planeFits = 0;
                continue;
            }
            e.planeNormal = FloatVector(static_cast<float>(p.plane.normal.x), static_cast<float>(p.plane.normal.y),
                                        static_cast<float>(p.plane.normal.z));
            e.planeOffset = static_cast<float>(p.plane.distance);
            const FloatVector off = e.planeOffset * e.planeNormal - p.at;
            const float away = std::fabs(off.x * e.planeNormal.x + off.y * e.planeNormal.y + off.z * e.planeNormal.z);
            e.planeFits = away <= limit ? 1 : 0;
            ill += 1 - e.planeFits;
        }
        illIn[static_cast<std::size_t>(block)] = ill;
    });
    const int ill = std::accumulate(illIn.begin(), illIn.end(), 0);
    meshTrace("  Checking: Patched Out %d ill fitting planes\n", ill);
    return ill;
}

void SurfaceExtraction::SetupVoxelAndVertexMaps()
{
    PointVoxelMap& map = *pointMap;
    const std::vector<std::size_t> cellStart = cellStarts(map, threads);
    const std::size_t cells = cellStart.size() - 1;
    // Each cell's voxel reads only the points and is made on its own, in
    // blocks of cells on threads. The voxels' corners by corner position,
    // one run each: every run ascends with the voxels.
    std::vector<std::int32_t> cornerIndices;
    sizeOnThreads(cornerIndices, 8 * cells, threads);
    const auto cellBlocks = static_cast<std::size_t>(parallelblocks::blockCount(static_cast<int>(cells)));
    std::vector<VoxelMap::value_type> made;
    sizeOnThreads(made, cells, threads);
    std::vector<int> maskedIn(cellBlocks, 0);
    runMeshBlocks(static_cast<int>(cells), threads, [&](int block, int firstCell, int endCell) {
        for (int c = firstCell; c < endCell; ++c) {
            const auto cell = map.begin() + static_cast<std::ptrdiff_t>(cellStart[static_cast<std::size_t>(c)]);
            const auto end = map.begin() + static_cast<std::ptrdiff_t>(cellStart[static_cast<std::size_t>(c) + 1]);
            const std::int32_t index = cell->first;
            SurfaceVoxel voxel(index, grid);
            std::fill(std::begin(voxel.crossing), std::end(voxel.crossing), 0.5f);
            const MeshPoint* first = cell->second.point;
            if (colourMode == 1) {
                unsigned long sum = first->intensity;
                for (int k = 0; k < first->neighbourCount; ++k)
                    if (first->neighbour(k) != first)
                        sum += first->neighbour(k)->intensity;
                // The point is among its own neighbours: count it once.
                int others = 0;
                for (int k = 0; k < first->neighbourCount; ++k)
                    others += first->neighbour(k) != first;
                voxel.setLabel(static_cast<std::uint16_t>(sum / static_cast<unsigned long>(1 + others)));
            } else if (colourMode == 2) {
                float mean[3] = {0.0f, 0.0f, 0.0f};
                int n = 0;
                for (int k = 0; k < first->neighbourCount; ++k) {
                    const MeshPoint* q = first->neighbour(k);
                    if (q == first)
                        continue;
                    float rgb[3];
                    rgb15Components(q->intensity, rgb);
                    for (int a = 0; a < 3; ++a)
                        mean[a] += rgb[a];
                    ++n;
                }
                if (n > 0)
                    for (float& m : mean)
                        m /= static_cast<float>(n);
                voxel.setLabel(encodeRgb15(mean[0], mean[1], mean[2]));
            }
            bool reached = false;
            for (auto it = cell; it != end; ++it)
                reached = reached || it->second.reached == 1;
            if (!reached) {
                voxel.skip = 1;
                ++maskedIn[static_cast<std::size_t>(block)];
            }
            const std::array<std::int32_t, 8> around = voxel.cornerIndices(grid);
            for (std::size_t p = 0; p < 8; ++p)
                cornerIndices[p * cells + static_cast<std::size_t>(c)] = around[p];
            made[static_cast<std::size_t>(c)] = {index, voxel};
        }
    });
    const int masked = std::accumulate(maskedIn.begin(), maskedIn.end(), 0);
    if (voxels.empty()) {
        voxels.mergeNew(std::move(made), threads);
    } else {
        voxels.reserve(voxels.size() + cells);
        for (VoxelMap::value_type& v : made)
            voxels.emplace_hint(voxels.end(), v.first, std::move(v.second));
    }
    const std::vector<std::int32_t> distinct = mergedRuns(cornerIndices, cells, threads);
    if (corners.empty()) {
        std::vector<CornerMap::value_type> all;
        sizeOnThreads(all, distinct.size(), threads);
        runMeshBlocks(static_cast<int>(distinct.size()), threads, [&](int, int first, int end) {
            for (int k = first; k < end; ++k)
                all[static_cast<std::size_t>(k)].first = distinct[static_cast<std::size_t>(k)];
        });
        corners.mergeNew(std::move(all), threads);
    } else {
        // The corners enter the map in key order, each at its end.
        corners.reserve(distinct.size());
        for (std::int32_t c : distinct)
            corners.try_emplace(corners.end(), c);
    }
    meshTrace("  Checking: Voxels masked: %d\n", masked);
    meshTrace("  Checking: %d voxels and %d vertices in the work space\n\n", static_cast<int>(voxels.size()),
              static_cast<int>(corners.size()));
}

void SurfaceExtraction::ComputeSignedDistances()
{
    const float reach = grid.cellSize * 1.760682f;  // g x sqrt(3.1)
    // Each corner reads the planes around it and writes only its own value,
    // so the corners split over threads; then each voxel with a corner left
    // without a good plane switches itself off.
    // The planes by entry, side by side, and the occupied voxels' keys with
    // where their entries begin: a corner's search reads these instead of
    // the points, which lie all over the cloud.
    struct Plane {
        FloatVector centre, normal;
        bool usable;
    };
    PointVoxelMap& map = *pointMap;
    std::vector<Plane> planes;
    sizeOnThreads(planes, map.size(), threads);
    const std::vector<std::size_t> cellStart = cellStarts(map, threads);
    std::vector<std::int32_t> cellKey(cellStart.size() - 1);
    runMeshBlocks(static_cast<int>(cellKey.size()), threads, [&](int, int first, int end) {
        for (int c = first; c < end; ++c)
            cellKey[static_cast<std::size_t>(c)] = map.begin()[static_cast<std::ptrdiff_t>(cellStart[static_cast<std::size_t>(c)])].first;
    });
    runMeshBlocks(static_cast<int>(map.size()), threads, [&](int, int first, int end) {
        for (int k = first; k < end; ++k) {
            const PointVoxelEntry& e = map.begin()[k].second;
            Plane& p = planes[static_cast<std::size_t>(k)];
            p.usable = e.reached == 1 && e.planeFits == 1;
            if (!p.usable)
                continue;
            const Vector& c = e.point->plane.centre;
            p.centre = FloatVector(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z));
            p.normal = e.planeNormal;
        }
    });
    // The voxels around a corner lie in four rows along x, two voxels each;
    // the corners come in ascending order, and so do each row's voxels, so
    // each row's search goes on from where the last one ended.
    const std::int32_t nx = grid.nx, ny = grid.ny, nz = grid.nz;
    runMeshBlocks(static_cast<int>(corners.size()), threads, [&](int, int first, int end) {
        std::size_t from[4] = {};
        for (int k = first; k < end; ++k) {
            auto& [index, value] = corners.begin()[k];
            const FloatVector x = cornerPosition(grid, index);
            const std::int32_t row = nx + 1, slab = row * (ny + 1);
            const std::int32_t ci = index % slab % row, cj = index % slab / row, ck = index / slab;
            float best = reach;
            bool defined = false;
            // Rows at (y, z), (y - 1, z), (y, z - 1), (y - 1, z - 1), each
            // voxel at x before the one at x - 1.
            for (int r = 0; r < 4; ++r) {
                const std::int32_t j = cj - (r & 1), kk = ck - (r >> 1);
                if (j < 0 || kk < 0 || j >= ny || kk >= nz)
                    continue;
                const std::int32_t rowStart = nx * (j + ny * kk);
                from[r] = lowerBoundFrom(cellKey, from[r], rowStart + std::max(ci - 1, 0));
                for (std::int32_t i = ci; i >= ci - 1; --i) {
                    if (i < 0 || i >= nx)
                        continue;
                    const std::int32_t v = rowStart + i;
                    std::size_t c = from[r];
                    while (c < cellKey.size() && cellKey[c] < v)
                        ++c;
                    if (c == cellKey.size() || cellKey[c] != v)
                        continue;
                    for (std::size_t e = cellStart[c]; e < cellStart[c + 1]; ++e) {
                        const Plane& p = planes[e];
                        if (!p.usable)
                            continue;
                        const FloatVector d = p.centre - x;
                        const float length = vectorLength(d);
                        if (length < best) {
                            best = length;
                            value.distance = d.x * p.normal.x + d.y * p.normal.y + d.z * p.normal.z;
                            defined = true;
                        }
                    }
                }
            }
            value.undefined = defined ? 0 : 1;
        }
    });
    // A voxel with a corner so left undefined is switched off: each voxel
    // looks at its own corners, in four rows of two along x.
    runMeshBlocks(static_cast<int>(voxels.size()), threads, [&](int, int first, int end) {
        std::size_t from[4] = {};
        for (int k = first; k < end; ++k) {
            auto& [index, voxel] = voxels.begin()[k];
            if (voxel.skip)
                continue;
            const std::array<std::int32_t, 8> around = SurfaceVoxel(index, grid).cornerIndices(grid);
            bool undefined = false;
            for (std::size_t r = 0; r < 4 && !undefined; ++r)
                for (std::size_t p = 2 * r; p < 2 * r + 2; ++p) {
                    const auto found = corners.findFrom(from[r], around[p]);
                    if (found != corners.end() && found->second.undefined)
                        undefined = true;
                }
            if (undefined)
                voxel.skip = 1;
        }
    });
}

void SurfaceExtraction::ComputeEdgeIntersections()
{
    // Each voxel reads the corners and writes only itself, so blocks of
    // voxels split over threads. A voxel with a corner the map lacks (a
    // hand-made map) is left to the end, when that corner enters at 0: an
    // entry added moves the others.
    auto classify = [](SurfaceVoxel& voxel, CornerValue* const* at) {
        float value[8];
        for (int p = 0; p < 8; ++p)
            value[p] = at[p]->distance;
        voxel.caseIndex = caseOf(value);
        if (voxel.caseIndex == 0 || voxel.caseIndex == 255) {
            voxel.skip = 1;
            return;
        }
        const CaseRow& row = caseRow(voxel.caseIndex);
        for (int n = 0; n < row[caserow::edgeCount]; ++n) {
            const int e = row[static_cast<std::size_t>(caserow::edges + n)];
            const float a = value[tablePosition[cubeEdgeCorners[e][0]]];
            const float b = value[tablePosition[cubeEdgeCorners[e][1]]];
            voxel.crossing[n] = crossingParameter(std::min(a, b), std::max(a, b));
        }
    };
    std::vector<std::vector<std::size_t>> lacking(static_cast<std::size_t>(parallelblocks::blockCount(static_cast<int>(voxels.size()))));
    runMeshBlocks(static_cast<int>(voxels.size()), threads, [&](int block, int begin, int end) {
        // Corners in pairs along x (even low, odd high): a voxel right after
        // the one before it along x shares that one's high corners as its
        // low ones.
        CornerValue* at[8] = {};
        std::int32_t previous = 0;
        bool held = false;
        // Each row of corners along x ascends with the voxels: its search
        // goes on from where the last one ended.
        std::size_t from[4] = {};
        for (int k = begin; k < end; ++k) {
            SurfaceVoxel& voxel = voxels.begin()[k].second;
            voxel.caseIndex = 0;
            if (voxel.skip)
                continue;
            const std::array<std::int32_t, 8> indices = voxel.cornerIndices(grid);
            const std::int32_t first = indices[0];
            const bool follows = held && first == previous + 1;
            bool found = true;
            auto look = [&](std::size_t p) -> CornerValue* {
                const auto f = corners.findFrom(from[p / 2], indices[p]);
                if (f != corners.end())
                    return &f->second;
                found = false;
                return nullptr;
            };
            for (int p = 0; p < 8; p += 2) {
                at[p] = follows ? at[p + 1] : look(static_cast<std::size_t>(p));
                at[p + 1] = look(static_cast<std::size_t>(p + 1));
            }
            held = found;
            previous = first;
            if (!found) {
                lacking[static_cast<std::size_t>(block)].push_back(static_cast<std::size_t>(k));
                continue;
            }
            classify(voxel, at);
        }
    });
    for (const std::vector<std::size_t>& some : lacking)
        for (const std::size_t k : some) {
            SurfaceVoxel& voxel = voxels.begin()[static_cast<std::ptrdiff_t>(k)].second;
            const std::array<std::int32_t, 8> indices = voxel.cornerIndices(grid);
            for (std::int32_t c : indices)
                corners[c];
            CornerValue* at[8];
            for (std::size_t p = 0; p < 8; ++p)
                at[p] = &corners.at(indices[p]);
            classify(voxel, at);
        }
}

void SurfaceExtraction::MaskOutAnomalousVoxels()
{
    // Each voxel reads only which voxels there are and writes only itself:
    // blocks of voxels on threads, each listing the neighbours it would grow.
    const int count = static_cast<int>(voxels.size());
    std::vector<std::vector<std::int32_t>> wanted(static_cast<std::size_t>(parallelblocks::blockCount(count)));
    runMeshBlocks(count, threads, [&](int block, int begin, int end) {
        std::vector<std::int32_t>& mine = wanted[static_cast<std::size_t>(block)];
        // Whether each listed neighbour is a voxel, looked up once: the
        // voxels beside a voxel along x are the entries beside it in the map;
        // the others, one row or slab away, ascend with the voxels, and each
        // side's search goes on from where its last one ended.
        std::size_t from[4] = {};
        for (int k = begin; k < end; ++k) {
            const auto it = voxels.begin() + k;
            const std::int32_t index = it->first;
            SurfaceVoxel& voxel = it->second;
            if (voxel.skip)
                continue;
            const FaceNeighbours neighbours = voxel.surfaceNeighbours(grid);
            auto present = [&](std::int32_t n) {
                if (n == index - 1)
                    return it != voxels.begin() && std::prev(it)->first == n;
                if (n == index + 1) {
                    const auto next = std::next(it);
                    return next != voxels.end() && next->first == n;
                }
                const std::size_t side = (n > index ? 1 : 0) + (n - index == grid.nx || index - n == grid.nx ? 0 : 2);
                return voxels.findFrom(from[side], n) != voxels.end();
            };
            bool missing[6] = {};
            std::size_t absent = 0;
            for (std::size_t n = 0; n < neighbours.count; ++n) {
                missing[n] = !present(neighbours.index[n]);
                absent += missing[n];
            }
            if (voxel.caseIndex <= 0)
                absent = neighbours.count;
            if (absent == neighbours.count) {
                voxel.skip = 1;
                voxel.caseIndex = 0;
                continue;
            }
            for (std::size_t n = 0; n < neighbours.count; ++n)
                if (missing[n])
                    mine.push_back(neighbours.index[n]);
        }
    });
    const std::vector<std::int32_t> grown = joinedDistinct(wanted, threads);
    // Each grown voxel is made on its own: blocks of them on threads.
    std::vector<VoxelMap::value_type> added;
    sizeOnThreads(added, grown.size(), threads);
    runMeshBlocks(static_cast<int>(grown.size()), threads, [&](int, int first, int end) {
        for (int k = first; k < end; ++k) {
            const std::int32_t n = grown[static_cast<std::size_t>(k)];
            SurfaceVoxel voxel(n, grid);
            std::fill(std::begin(voxel.crossing), std::end(voxel.crossing), 0.555f);
            added[static_cast<std::size_t>(k)] = {n, voxel};
        }
    });
    voxels.mergeNew(std::move(added), threads);
}

void SurfaceExtraction::CreateIsosurfaceForNewVoxels()
{
    // The corners of the grown voxels that no point voxel has enter first,
    // all at once, closed off: entering them voxel by voxel would move the
    // entries a voxel holds. A corner a voxel before has changed is then
    // the same as if that voxel had entered it.
    // They are looked for in blocks of voxels on threads.
    const int count = static_cast<int>(voxels.size());
    const auto blocks = static_cast<std::size_t>(parallelblocks::blockCount(count));
    std::vector<std::vector<std::int32_t>> lacking(blocks);
    std::vector<std::vector<std::int32_t>> grownIn(blocks);
    runMeshBlocks(count, threads, [&](int block, int begin, int end) {
        // Each row of corners along x ascends with the voxels.
        std::size_t from[4] = {};
        for (int k = begin; k < end; ++k) {
            const SurfaceVoxel& voxel = voxels.begin()[k].second;
            if (voxel.caseIndex != -1)
                continue;
            grownIn[static_cast<std::size_t>(block)].push_back(k);
            const std::array<std::int32_t, 8> indices = voxel.cornerIndices(grid);
            for (std::size_t p = 0; p < 8; ++p)
                if (corners.findFrom(from[p / 2], indices[p]) == corners.end())
                    lacking[static_cast<std::size_t>(block)].push_back(indices[p]);
        }
    });
    const std::vector<std::int32_t> needed = joinedDistinct(lacking, threads);
    std::vector<CornerMap::value_type> closed;
    sizeOnThreads(closed, needed.size(), threads);
    runMeshBlocks(static_cast<int>(needed.size()), threads, [&](int, int first, int end) {
        for (int k = first; k < end; ++k)
            closed[static_cast<std::size_t>(k)] = {needed[static_cast<std::size_t>(k)], CornerValue{-closedOff, 0}};
    });
    corners.mergeNew(std::move(closed), threads);
    // Every corner is in the map now and no entry enters after: where each
    // grown voxel's low corners of the pairs along x lie is looked up on
    // threads, and the voxels then close off in order on this one, as a
    // corner one closes off changes those after.
    std::vector<std::vector<std::uint32_t>> lowsIn(blocks);
    struct Lookup {
        const std::vector<std::vector<std::int32_t>>* grown;
        std::vector<std::vector<std::uint32_t>>* lows;
        SurfaceExtraction* self;
    } lookup{&grownIn, &lowsIn, this};
    parallelblocks::runBlocks(
        static_cast<int>(blocks), threads,
        [](void* c, int block) {
            const Lookup& l = *static_cast<const Lookup*>(c);
            const std::vector<std::int32_t>& grown = (*l.grown)[static_cast<std::size_t>(block)];
            std::vector<std::uint32_t>& lows = (*l.lows)[static_cast<std::size_t>(block)];
            lows.reserve(4 * grown.size());
            std::size_t from[4] = {};
            for (const std::int32_t k : grown) {
                const std::array<std::int32_t, 8> indices = l.self->voxels.begin()[k].second.cornerIndices(l.self->grid);
                for (std::size_t p = 0; p < 8; p += 2)
                    lows.push_back(static_cast<std::uint32_t>(l.self->corners.findFrom(from[p / 2], indices[p]) - l.self->corners.begin()));
            }
        },
        &lookup);
    // Closing off only ever turns a corner from -closedOff to closedOff, the
    // voxel that turns it keeping it so for those after: the turns go in
    // voxel order on this thread, each corner noting the voxel that turned
    // it, and every voxel then classifies itself on threads from its
    // corners as they were when its turn came.
    constexpr std::int32_t unturned = std::numeric_limits<std::int32_t>::max();
    std::vector<std::int32_t> turnedBy;
    sizeOnThreads(turnedBy, corners.size(), threads);
    runMeshBlocks(static_cast<int>(turnedBy.size()), threads, [&](int, int first, int end) {
        std::fill(turnedBy.begin() + first, turnedBy.begin() + end, unturned);
    });
    for (std::size_t block = 0; block < blocks; ++block)
        for (std::size_t g = 0; g < grownIn[block].size(); ++g) {
            std::size_t position[8];
            pairedCorners(lowsIn[block], g, position);
            CornerValue* at[8];
            for (std::size_t p = 0; p < 8; ++p)
                at[p] = &corners.begin()[static_cast<std::ptrdiff_t>(position[p])].second;
            auto turn = [&](int p) {
                at[p]->distance = closedOff;
                turnedBy[position[p]] = grownIn[block][g];
            };
            // Corners no point reached close the surface off toward a defined
            // outside corner beside them, then toward the corners so closed.
            for (int p = 0; p < 8; ++p)
                if (at[p]->distance == -closedOff)
                    for (int q : axisNeighbours[p])
                        if (at[q]->distance > 0.0f && at[q]->distance != closedOff) {
                            turn(p);
                            break;
                        }
            for (int p = 0; p < 8; ++p)
                if (at[p]->distance == -closedOff)
                    for (int q : axisNeighbours[p])
                        if (at[q]->distance == closedOff) {
                            turn(p);
                            break;
                        }
        }
    struct Classify {
        const std::vector<std::vector<std::int32_t>>* grown;
        const std::vector<std::vector<std::uint32_t>>* lows;
        const std::vector<std::int32_t>* turnedBy;
        SurfaceExtraction* self;
    } classify{&grownIn, &lowsIn, &turnedBy, this};
    parallelblocks::runBlocks(
        static_cast<int>(blocks), threads,
        [](void* c, int b) {
            const Classify& l = *static_cast<const Classify*>(c);
            const auto block = static_cast<std::size_t>(b);
            const std::vector<std::int32_t>& grown = (*l.grown)[block];
            for (std::size_t g = 0; g < grown.size(); ++g) {
                SurfaceVoxel& voxel = l.self->voxels.begin()[grown[g]].second;
                std::size_t position[8];
                pairedCorners((*l.lows)[block], g, position);
                const CornerValue* at[8];
                float value[8];
                for (std::size_t p = 0; p < 8; ++p) {
                    at[p] = &l.self->corners.begin()[static_cast<std::ptrdiff_t>(position[p])].second;
                    // A corner a later voxel turned was still open here.
                    const std::int32_t by = (*l.turnedBy)[position[p]];
                    value[p] = by != unturned && by > grown[g] ? -closedOff : at[p]->distance;
                }
                voxel.caseIndex = caseOf(value);
                const CaseRow& row = caseRow(voxel.caseIndex);
                if (row[caserow::edgeCount] == 0) {
                    voxel.caseIndex = 0;
                    continue;
                }
                int good = 0;
                for (int n = 0; n < row[caserow::edgeCount]; ++n) {
                    const int e = row[static_cast<std::size_t>(caserow::edges + n)];
                    const int pa = tablePosition[cubeEdgeCorners[e][0]], pb = tablePosition[cubeEdgeCorners[e][1]];
                    const float a = value[pa], b = value[pb];
                    if (a == closedOff || b == closedOff) {
                        voxel.caseIndex = 0;
                        break;
                    }
                    voxel.crossing[n] = crossingParameter(std::min(a, b), std::max(a, b));
                    good += at[pa]->undefined == 0 && at[pb]->undefined == 0;
                }
                if (good < 2)
                    voxel.caseIndex = 0;
            }
        },
        &classify);
    // A grown voxel left without a surface takes no part in the triangulation.
    runMeshBlocks(count, threads, [&](int, int first, int end) {
        for (int k = first; k < end; ++k) {
            SurfaceVoxel& voxel = voxels.begin()[k].second;
            if (voxel.caseIndex == 0)
                voxel.skip = 1;
        }
    });
}

void SurfaceExtraction::MaskFacingProblemVoxCells()
{
    // Which voxels face an ambiguous one is found on threads, blocks of
    // voxels each listing its ambiguous voxels with where their ambiguous
    // neighbours lie; the switching off then goes in voxel order on this
    // thread, as a voxel switched off switches off no others.
    const int count = static_cast<int>(voxels.size());
    struct Facing {
        std::vector<std::int32_t> voxel;   // the ambiguous voxels' positions
        std::vector<std::size_t> from;     // where each one's neighbours begin
        std::vector<std::int32_t> facing;  // the neighbours' positions
    };
    std::vector<Facing> facingIn(static_cast<std::size_t>(parallelblocks::blockCount(count)));
    runMeshBlocks(count, threads, [&](int block, int begin, int end) {
        Facing& mine = facingIn[static_cast<std::size_t>(block)];
        // The neighbours on each side ascend with the voxels: each side's
        // search goes on from where its last one ended.
        std::size_t from[6] = {};
        for (int k = begin; k < end; ++k) {
            SurfaceVoxel& voxel = voxels.begin()[k].second;
            if (voxel.skip || !isAmbiguousCase(voxel.caseIndex))
                continue;
            mine.voxel.push_back(k);
            mine.from.push_back(mine.facing.size());
            for (std::int32_t n : voxel.surfaceNeighbours(grid)) {
                const std::int32_t step = n - voxel.voxelIndex;
                const std::size_t side = (step > 0 ? 1 : 0) + (step == 1 || step == -1 ? 0 : step == grid.nx || step == -grid.nx ? 2
                                                                                                                                 : 4);
                const auto found = voxels.findFrom(from[side], n);
                if (found != voxels.end() && isAmbiguousCase(found->second.caseIndex))
                    mine.facing.push_back(static_cast<std::int32_t>(found - voxels.begin()));
            }
        }
        mine.from.push_back(mine.facing.size());
    });
    for (const Facing& some : facingIn)
        for (std::size_t a = 0; a < some.voxel.size(); ++a) {
            if (voxels.begin()[some.voxel[a]].second.skip)
                continue;
            for (std::size_t f = some.from[a]; f < some.from[a + 1]; ++f)
                voxels.begin()[some.facing[f]].second.skip = 1;
        }
}

void SurfaceExtraction::ComputeVoxelIntensitiesFromNeighbours()
{
    if (colourMode != 1)
        return;
    const std::int32_t nx = grid.nx, slab = grid.nx * grid.ny;
    for (auto& [index, voxel] : voxels) {
        if (voxel.caseIndex < 0 || voxel.labelled)
            continue;
        unsigned long sum = 0;
        unsigned long n = 0;
        if (inRange(voxel.label, range)) {
            sum = voxel.label;
            n = 1;
        }
        const IntVector cell(index % nx, (index % slab) / nx, index / slab);
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx | dy | dz) == 0)
                        continue;
                    const int i = cell.x + dx, j = cell.y + dy, k = cell.z + dz;
                    if (i < 0 || j < 0 || k < 0 || i >= grid.nx || j >= grid.ny || k >= grid.nz)
                        continue;
                    const auto found = voxels.find(i + nx * j + slab * k);
                    if (found == voxels.end() || found->second.caseIndex < 0 || !inRange(found->second.label, range))
                        continue;
                    sum += found->second.label;
                    ++n;
                }
        voxel.setLabel(static_cast<std::uint16_t>(n > 0 ? sum / n : 0));
    }
}

void ExtractSurface(MeshPoint* points, int count, PointVoxelMap& map, const SearchBox& box, TriangleList& triangles,
                    VertexMap& vertices, int colourMode, VoxelIntensityRange range, int threads)
{
    if (count <= 0 || !points) {
        missingPoints();
        return;
    }
    SurfaceExtraction x(points, count, map, box, colourMode);
    x.range = range;
    x.threads = threads;
    x.SanitisePlanes();
    std::printf("Size X/Y/Z = %d/%d/%d\n", box.nx, box.ny, box.nz);
    std::fflush(stdout);
    x.SetupVoxelAndVertexMaps();
    x.ComputeSignedDistances();
    runMeshBlocks(count, threads, [points](int, int first, int end) {
        for (int i = first; i < end; ++i)
            points[i].entry = nullptr;
    });
    map.clear();
    x.ComputeEdgeIntersections();
    x.MaskOutAnomalousVoxels();
    x.CreateIsosurfaceForNewVoxels();
    x.MaskFacingProblemVoxCells();
    x.ComputeVoxelIntensitiesFromNeighbours();
    triangulateVoxels(x.voxels, x.grid, triangles, vertices, threads);
}
