#include "PointNeighbours.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "MeshThreads.h"
#include "MeshTrace.h"

#include "scan/support/RandomUnit.h"

#include "core/fit/ParallelBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

namespace {
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeFrom = 4 * kLargePage;
}  // namespace

void* allocateLarge(std::size_t bytes)
{
    if (bytes < kLargeFrom)
        return ::operator new(bytes);
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* p = ::operator new (rounded, std::align_val_t{kLargePage});
#ifdef __linux__
    // Only advice: without large pages the region is mapped as any other.
    madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void releaseLarge(void* p, std::size_t bytes) noexcept
{
    if (bytes < kLargeFrom) {
        ::operator delete(p);
        return;
    }
    ::operator delete (p, std::align_val_t{kLargePage});
}

namespace {

void missingPoints()
{
    std::printf("Mesh:: Image must be of type Float\n");
    std::fflush(stdout);
}

// The least and greatest coordinates of the positions, on up to `threads`
// threads: each block's, then the blocks' in order. Every block starts from
// the first position, as one pass does, so a coordinate that is not a
// number is passed over just as there, and among equal values (0 and -0)
// the first is kept: the bounds are those of one pass.
void boundsOf(const FloatVector* at, int n, int threads, FloatVector& lo, FloatVector& hi)
{
    const auto blocks = static_cast<std::size_t>(parallelblocks::blockCount(n));
    std::vector<std::pair<FloatVector, FloatVector>> each(blocks, {at[0], at[0]});
    runMeshBlocks(n, threads, [&](int block, int first, int end) {
        FloatVector l = at[0], h = at[0];
        for (int i = first; i < end; ++i) {
            const FloatVector& p = at[i];
            l = FloatVector(std::min(l.x, p.x), std::min(l.y, p.y), std::min(l.z, p.z));
            h = FloatVector(std::max(h.x, p.x), std::max(h.y, p.y), std::max(h.z, p.z));
        }
        each[static_cast<std::size_t>(block)] = {l, h};
    });
    lo = hi = at[0];
    for (const auto& [l, h] : each) {
        lo = FloatVector(std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z));
        hi = FloatVector(std::max(hi.x, h.x), std::max(hi.y, h.y), std::max(hi.z, h.z));
    }
}

}  // namespace

GrainSampling grainSampling(int count, int k)
{
    GrainSampling s;
    s.samples = static_cast<int>(count * 0.02);
    if (s.samples < 12)
        s.samples = count;
    s.target = static_cast<std::size_t>(k) * static_cast<std::size_t>(s.samples);
    return s;
}

double FindGrainSize(const MeshPoint* points, int n, int k, int threads)
{
    if (n <= 0 || points == nullptr) {
        missingPoints();
        return 0.0;
    }
    // The positions alone, side by side: every radius tried reads them all
    // for its first samples, and the points around them are many times
    // their size.
    std::vector<FloatVector> at(static_cast<std::size_t>(n));
    runMeshBlocks(n, threads, [&](int, int first, int end) {
        for (int i = first; i < end; ++i)
            at[static_cast<std::size_t>(i)] = points[i].at;
    });
    FloatVector lo, hi;
    boundsOf(at.data(), n, threads, lo, hi);
    const double diagonal = vectorLength(hi - lo);
    const GrainSampling sampling = grainSampling(n, k);
    const int samples = sampling.samples;
    const std::size_t target = sampling.target;

    // Points sorted by cell, cells found by binary search: no allocation per cell.
    std::vector<std::pair<std::int64_t, int>> byCell(static_cast<std::size_t>(n));
    std::vector<double> found;
    std::vector<std::vector<double>> blockFound(static_cast<std::size_t>(parallelblocks::blockCount(n)));
    std::vector<int> drawn;
    std::vector<std::pair<std::int64_t, int>> drawnByCell;
    // The first samples decide whether a radius is worth sorting the points
    // for: most radii tried are given up after them. They are searched over
    // the whole array, which finds what the cells would: a point within the
    // radius on every axis whose cell is next to the sample's on every axis.
    constexpr int firstSamples = 10;
    double r = 0.001;
    for (;;) {
        const auto cellsOn = [r](float extent) { return static_cast<std::int64_t>(static_cast<double>(extent) / r) + 1; };
        const std::int64_t nx = cellsOn(hi.x - lo.x), ny = cellsOn(hi.y - lo.y), nz = cellsOn(hi.z - lo.z);
        auto cellOf = [&](const FloatVector& p, std::int64_t& ix, std::int64_t& iy, std::int64_t& iz) {
            ix = static_cast<std::int64_t>(static_cast<double>(p.x - lo.x) / r);
            iy = static_cast<std::int64_t>(static_cast<double>(p.y - lo.y) / r);
            iz = static_cast<std::int64_t>(static_cast<double>(p.z - lo.z) / r);
        };
        found.clear();
        bool stopped = false;
        const double r2 = r * r;
        auto near = [r, r2](const FloatVector& p, const FloatVector& q, std::vector<double>& into) {
            const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
            if (std::fabs(dx) > r || std::fabs(dy) > r || std::fabs(dz) > r)
                return;
            const double d2 = dx * dx + dy * dy + dz * dz;
            if (d2 <= r2)
                into.push_back(d2);
        };
        // The first samples in one pass over the points: the distances come
        // in another order than sample by sample, and only their count and
        // their order statistics are used.
        const int scanned = std::min(samples, firstSamples);
        int first[firstSamples];
        std::int64_t firstCell[firstSamples][3];
        for (int s = 0; s < scanned; ++s) {
            first[s] = static_cast<int>(randomUnit() * (n - 1));
            cellOf(at[static_cast<std::size_t>(first[s])], firstCell[s][0], firstCell[s][1], firstCell[s][2]);
        }
        // Blocks of the points on threads, their distances joined in block
        // order: the same list as one pass makes.
        runMeshBlocks(n, threads, [&](int block, int begin, int end) {
            std::vector<double>& mine = blockFound[static_cast<std::size_t>(block)];
            mine.clear();
            for (int j = begin; j < end; ++j) {
                const FloatVector& q = at[static_cast<std::size_t>(j)];
                for (int s = 0; s < scanned; ++s) {
                    const FloatVector& p = at[static_cast<std::size_t>(first[s])];
                    if (j == first[s] || std::fabs(static_cast<double>(q.x - p.x)) > r ||
                        std::fabs(static_cast<double>(q.y - p.y)) > r || std::fabs(static_cast<double>(q.z - p.z)) > r)
                        continue;
                    std::int64_t jx, jy, jz;
                    cellOf(q, jx, jy, jz);
                    const std::int64_t ix = firstCell[s][0], iy = firstCell[s][1], iz = firstCell[s][2];
                    if (jx < ix - 1 || jx > ix + 1 || jy < iy - 1 || jy > iy + 1 || jz < iz - 1 || jz > iz + 1)
                        continue;
                    near(p, q, mine);
                }
            }
        });
        for (const std::vector<double>& mine : blockFound)
            found.insert(found.end(), mine.begin(), mine.end());
        if (scanned == firstSamples && found.size() <= static_cast<std::size_t>(10 * k))
            stopped = true;
        if (!stopped && samples > firstSamples) {
            runMeshBlocks(n, threads, [&](int, int begin, int end) {
                for (int i = begin; i < end; ++i) {
                    std::int64_t ix, iy, iz;
                    cellOf(at[static_cast<std::size_t>(i)], ix, iy, iz);
                    byCell[static_cast<std::size_t>(i)] = {ix + (iz * ny + iy) * nx, i};
                }
            });
            sortOnThreads(byCell, threads);
        }
        // The other samples drawn in turn, then searched in blocks on
        // threads whose distances join in block order: the list one pass
        // over them makes.
        drawn.clear();
        for (int s = firstSamples + 1; !stopped && s <= samples; ++s)
            drawn.push_back(static_cast<int>(randomUnit() * (n - 1)));
        // Searched in cell order: the searches of samples in cells near one
        // another read the same stretch of the sorted points. Only the
        // distances' count and order statistics are used, which do not
        // depend on the order the samples are searched in.
        if (!stopped) {
            drawnByCell.resize(drawn.size());
            for (std::size_t s = 0; s < drawn.size(); ++s) {
                std::int64_t ix, iy, iz;
                cellOf(at[static_cast<std::size_t>(drawn[s])], ix, iy, iz);
                drawnByCell[s] = {ix + (iz * ny + iy) * nx, drawn[s]};
            }
            std::sort(drawnByCell.begin(), drawnByCell.end());
            for (std::size_t s = 0; s < drawn.size(); ++s)
                drawn[s] = drawnByCell[s].second;
        }
        runMeshBlocks(static_cast<int>(drawn.size()), threads, [&](int block, int begin, int end) {
            std::vector<double>& mine = blockFound[static_cast<std::size_t>(block)];
            mine.clear();
            for (int s = begin; s < end; ++s) {
                const int i = drawn[static_cast<std::size_t>(s)];
                const FloatVector& p = at[static_cast<std::size_t>(i)];
                std::int64_t ix, iy, iz;
                cellOf(p, ix, iy, iz);
                for (std::int64_t z = std::max<std::int64_t>(0, iz - 1); z <= std::min(nz - 1, iz + 1); ++z)
                    for (std::int64_t y = std::max<std::int64_t>(0, iy - 1); y <= std::min(ny - 1, iy + 1); ++y) {
                        // The three cells along x are consecutive keys: one
                        // search finds the first, the others follow it in the
                        // array.
                        const std::int64_t row = (z * ny + y) * nx;
                        const std::int64_t last = row + std::min(nx - 1, ix + 1);
                        auto cell = std::lower_bound(
                            byCell.begin(), byCell.end(), std::pair<std::int64_t, int>(row + std::max<std::int64_t>(0, ix - 1), -1));
                        for (; cell != byCell.end() && cell->first <= last; ++cell)
                            if (cell->second != i)
                                near(p, at[static_cast<std::size_t>(cell->second)], mine);
                    }
            }
        });
        for (std::size_t b = 0; b < static_cast<std::size_t>(parallelblocks::blockCount(static_cast<int>(drawn.size()))); ++b)
            found.insert(found.end(), blockFound[b].begin(), blockFound[b].end());
        if (found.size() > target && !stopped)
            break;
        if (r > 2.0 * diagonal) {
            // Every pair is within reach and still too few: a cloud of fewer
            // than k + 1 points. The widest pair seen is its grain.
            const double widest = found.empty() ? 0.0 : std::sqrt(*std::max_element(found.begin(), found.end()));
            meshTrace("  FindGrainSize: neighbours %d, distance: %.4f\n", k, widest);
            return widest;
        }
        r *= 2.0;
    }
    // The target-th distance and the next, as a sort would leave them.
    std::nth_element(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(target), found.end());
    const double next = found.size() == target + 1 ? 0.0
                                                   : *std::min_element(found.begin() + static_cast<std::ptrdiff_t>(target) + 1, found.end());
    const double grain = found.size() == target + 1 ? std::sqrt(found[target]) : std::sqrt((found[target] + next) / 2.0);
    meshTrace("  FindGrainSize: neighbours %d, distance: %.4f\n", k, grain);
    return grain;
}

int ComputePointBounds(MeshPoint* points, int count, const FloatVector& offset, FloatVector& minimum, FloatVector& maximum,
                       int threads)
{
    if (count < 2 || points == nullptr) {
        missingPoints();
        return 2;
    }
    std::vector<FloatVector> at(static_cast<std::size_t>(count));
    runMeshBlocks(count, threads, [&](int, int first, int end) {
        for (int i = first; i < end; ++i) {
            points[i].at = points[i].at - offset;
            at[static_cast<std::size_t>(i)] = points[i].at;
        }
    });
    boundsOf(at.data(), count, threads, minimum, maximum);
    return 0;
}

PointVoxelMap::iterator PointVoxelMap::lower_bound(std::int32_t key)
{
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& e, std::int32_t k) { return e.first < k; });
}

PointVoxelMap::iterator PointVoxelMap::upper_bound(std::int32_t key)
{
    return std::upper_bound(entries_.begin(), entries_.end(), key,
                            [](std::int32_t k, const value_type& e) { return k < e.first; });
}

std::pair<PointVoxelMap::iterator, PointVoxelMap::iterator> PointVoxelMap::equal_range(std::int32_t key)
{
    const iterator first = lower_bound(key);
    iterator last = first;
    while (last != entries_.end() && last->first == key)
        ++last;
    return {first, last};
}

void PointVoxelMap::build(std::vector<value_type>&& entries)
{
    // The points of one voxel keep their order: the keys are sorted with
    // their places beside them in one word each, which are all distinct, and
    // the entries are then moved once.
    std::vector<std::uint64_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        order[i] = static_cast<std::uint64_t>(static_cast<std::uint32_t>(entries[i].first) ^ 0x80000000u) << 32 | i;
    std::sort(order.begin(), order.end());
    entries_.clear();
    entries_.reserve(entries.size());
    for (const std::uint64_t o : order)
        entries_.push_back(std::move(entries[static_cast<std::size_t>(o & 0xffffffffu)]));
    std::vector<value_type>().swap(entries);
}

int SetupPointVoxelMap(MeshPoint* points, int count, PointVoxelMap& map, const SearchBox& grid, int threads)
{
    if (count <= 0 || points == nullptr) {
        missingPoints();
        return 2;
    }
    // Each point's voxel with its place beside it in one word: all distinct,
    // so sorting them keeps a voxel's points in their order.
    std::vector<std::uint64_t> order(static_cast<std::size_t>(count));
    runMeshBlocks(count, threads, [&](int, int first, int end) {
        for (int i = first; i < end; ++i)
            order[static_cast<std::size_t>(i)] =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(grid.voxelIndex(points[i].at)) ^ 0x80000000u) << 32 |
                static_cast<std::uint32_t>(i);
    });
    sortOnThreads(order, threads);
    PointVoxelMap::Entries entries(static_cast<std::size_t>(count));
    runMeshBlocks(count, threads, [&](int, int first, int end) {
        for (int k = first; k < end; ++k) {
            const std::uint64_t o = order[static_cast<std::size_t>(k)];
            PointVoxelMap::value_type& e = entries[static_cast<std::size_t>(k)];
            e.first = static_cast<std::int32_t>(static_cast<std::uint32_t>(o >> 32) ^ 0x80000000u);
            e.second.point = &points[o & 0xffffffffu];
        }
    });
    map.adopt(std::move(entries));
    runMeshBlocks(count, threads, [&map](int, int first, int end) {
        for (int k = first; k < end; ++k) {
            PointVoxelEntry& entry = map.begin()[k].second;
            entry.point->entry = &entry;
        }
    });
    return 0;
}

void PointVoxelMap::adopt(Entries&& entries) { entries_ = std::move(entries); }

namespace {

struct Served {
    MeshPoint* point;
    std::size_t start;  // within its block's list, then within the pool
    std::int32_t count;
};

// The lists of a run of consecutive occupied cells.
struct NeighbourBlock {
    std::size_t firstCell = 0, endCell = 0;
    std::vector<MeshVertex*> neighbours;
    std::vector<Served> served;
    // Where the lists start in the pool.
    std::size_t offset = 0;
    int clipped = 0;
    bool failed = false;
};

struct NeighbourSearch {
    PointVoxelMap::iterator entries;
    // The points' positions in entry order: a cell's candidates are a few
    // runs of consecutive entries, read side by side instead of from points
    // that lie all over the cloud.
    std::vector<FloatVector> at;
    // The occupied cells' keys in order, and where each one's entries begin
    // (one more: the end of the last).
    std::vector<std::int32_t> cellKey;
    std::vector<std::size_t> cellStart;
    std::int32_t row = 0, slab = 0;
    float grain = 0.0f, grainSquared = 0.0f;
    int cap = 0;
    std::vector<NeighbourBlock> blocks;
    NeighbourPool* pool = nullptr;

    void fill(NeighbourBlock& block) const;
};

void NeighbourSearch::fill(NeighbourBlock& block) const
{
    // The runs of entries around a cell: [first, end) each.
    std::pair<std::size_t, std::size_t> runs[9];
    const float g = grain, g2 = grainSquared;
    try {
        // The entries of a point's candidates that are near it, in order.
        std::vector<std::size_t> found;
        block.served.reserve(cellStart[block.endCell] - cellStart[block.firstCell]);
        block.neighbours.reserve(16 * block.served.capacity());
        // Where each of the nine rows around the cell begins: the cells come
        // in key order, so each row's start only moves on, from one search
        // at the block's first cell.
        std::vector<std::int32_t>::const_iterator rowStart[9];
        for (int r = 0; r < 9; ++r) {
            const std::int32_t middle = cellKey[block.firstCell] + (r % 3 - 1) * row + (r / 3 - 1) * slab;
            rowStart[r] = std::lower_bound(cellKey.begin(), cellKey.end(), middle - 1);
        }
        for (std::size_t c = block.firstCell; c < block.endCell; ++c) {
            const std::int32_t h = cellKey[c];
            int runCount = 0;
            // The three cells along x of each of the nine rows around are
            // consecutive keys, and their points come cell by cell in key
            // order, one run of entries.
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy) {
                    const std::int32_t middle = h + dy * row + dz * slab;
                    auto& first = rowStart[(dz + 1) * 3 + dy + 1];
                    while (first != cellKey.end() && *first < middle - 1)
                        ++first;
                    auto last = first;
                    while (last != cellKey.end() && *last <= middle + 1)
                        ++last;
                    if (first != last)
                        runs[runCount++] = {cellStart[static_cast<std::size_t>(first - cellKey.begin())],
                                            cellStart[static_cast<std::size_t>(last - cellKey.begin())]};
                }
            std::size_t candidates = 0;
            for (int k = 0; k < runCount; ++k)
                candidates += runs[k].second - runs[k].first;
            if (found.size() < candidates)
                found.resize(candidates);
            for (std::size_t e = cellStart[c]; e < cellStart[c + 1]; ++e) {
                const FloatVector r = at[e];
                const std::size_t start = block.neighbours.size();
                // Every candidate is written and the count moves on only for
                // those near: no branch on a test that goes either way. A
                // coordinate that is not a number fails no test, so it is
                // near, as before.
                std::size_t near = 0;
                for (int k = 0; k < runCount; ++k)
                    for (std::size_t q = runs[k].first; q < runs[k].second; ++q) {
                        const float ddx = at[q].x - r.x, ddy = at[q].y - r.y, ddz = at[q].z - r.z;
                        const unsigned far = unsigned(std::fabs(ddx) > g) | unsigned(std::fabs(ddy) > g) |
                                             unsigned(std::fabs(ddz) > g) |
                                             unsigned(ddx * ddx + ddy * ddy + ddz * ddz > g2);
                        found[near] = q;
                        near += static_cast<std::size_t>(q == e) | static_cast<std::size_t>(far == 0);
                    }
                // The first `cap` in cell order, as the search met them.
                const std::size_t kept = std::min(near, static_cast<std::size_t>(cap));
                for (std::size_t j = 0; j < kept; ++j)
                    block.neighbours.push_back(entries[static_cast<std::ptrdiff_t>(found[j])].second.point);
                block.clipped += near > kept;
                block.served.push_back({entries[static_cast<std::ptrdiff_t>(e)].second.point, start, static_cast<std::int32_t>(kept)});
            }
        }
    } catch (const std::bad_alloc&) {
        block.failed = true;
    }
}

}  // namespace

int FindNeighbours(PointVoxelMap& map, const SearchBox& grid, int cap, NeighbourPool& pool, int threads)
{
    pool.neighbours.clear();
    pool.weights.clear();
    NeighbourSearch search;
    search.entries = map.begin();
    search.row = grid.nx;
    search.slab = grid.nx * grid.ny;
    search.grain = grid.grainSize;
    search.grainSquared = grid.grainSquared;
    search.cap = cap;
    // Blocks of consecutive cells, each listed into its own array, joined in
    // cell order: the pool is the same whichever thread made which block.
    constexpr std::size_t cellsPerBlock = 1024;
    try {
        for (std::size_t e = 0; e < map.size(); ++e) {
            const std::int32_t key = search.entries[static_cast<std::ptrdiff_t>(e)].first;
            if (e == 0 || key != search.cellKey.back()) {
                search.cellKey.push_back(key);
                search.cellStart.push_back(e);
            }
        }
        search.cellStart.push_back(map.size());
        search.at.resize(map.size());
        const std::size_t cells = search.cellKey.size();
        search.blocks.resize((cells + cellsPerBlock - 1) / cellsPerBlock);
        for (std::size_t b = 0; b < search.blocks.size(); ++b) {
            search.blocks[b].firstCell = b * cellsPerBlock;
            search.blocks[b].endCell = std::min(cells, (b + 1) * cellsPerBlock);
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
    runMeshBlocks(static_cast<int>(map.size()), threads, [&search](int, int first, int end) {
        for (int e = first; e < end; ++e)
            search.at[static_cast<std::size_t>(e)] = search.entries[e].second.point->at;
    });
    parallelblocks::runBlocks(
        static_cast<int>(search.blocks.size()), threads,
        [](void* s, int b) {
            auto& self = *static_cast<NeighbourSearch*>(s);
            self.fill(self.blocks[static_cast<std::size_t>(b)]);
        },
        &search);

    // The blocks up to the first that ran out of memory join the pool, as
    // far as that one came.
    int status = 0, clipped = 0;
    std::size_t joined = 0, total = 0;
    for (NeighbourBlock& block : search.blocks) {
        clipped += block.clipped;
        for (Served& s : block.served)
            s.start += total;
        block.offset = total;
        total += block.neighbours.size();
        ++joined;
        if (block.failed) {
            status = 1;
            break;
        }
    }
    try {
        // Filled below, block by block.
        pool.neighbours.resize(total);
        pool.weights.resize(total);
    } catch (const std::bad_alloc&) {
        status = 1;
        joined = 0;
        pool.neighbours.clear();
        pool.weights.clear();
    }
    // The pool is complete: each block's lists go to their place in it, and
    // its points take theirs, on threads, a block each.
    search.pool = &pool;
    parallelblocks::runBlocks(
        static_cast<int>(joined), threads,
        [](void* s, int b) {
            auto& self = *static_cast<NeighbourSearch*>(s);
            NeighbourBlock& block = self.blocks[static_cast<std::size_t>(b)];
            NeighbourPool& pool = *self.pool;
            const auto at = static_cast<std::ptrdiff_t>(block.offset);
            std::copy(block.neighbours.begin(), block.neighbours.end(), pool.neighbours.begin() + at);
            std::fill_n(pool.weights.begin() + at, block.neighbours.size(), 0.0);
            std::vector<MeshVertex*>().swap(block.neighbours);
            for (const Served& served : block.served) {
                served.point->neighbours = pool.neighbours.data() + served.start;
                served.point->weights = pool.weights.empty() ? nullptr : pool.weights.data() + served.start;
                served.point->neighbourCount = served.count;
            }
        },
        &search);
    if (clipped > 0)
        meshTrace("  FindNeighbours: Clipped %d points with more than %d neighbours  \n", clipped, cap);
    return status;
}
