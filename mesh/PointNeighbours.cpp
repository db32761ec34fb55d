#include "PointNeighbours.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "MeshThreads.h"
#include "MeshTrace.h"

#include "scan/support/RandomUnit.h"

#include "core/fit/ParallelBlocks.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <numeric>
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

// A position as three numbers and nothing more: an array of them is left
// unset until it is written, on the threads that write it, where one of
// FloatVector would be zeroed first by the thread that makes it.
struct Coordinates {
    float x, y, z;
};

Coordinates coordinatesOf(const FloatVector& p) { return {p.x, p.y, p.z}; }

void missingPoints()
{
    std::printf("Mesh:: Image must be of type Float\n");
    std::fflush(stdout);
}

// The least and greatest coordinates of the positions, on up to `threads`
// threads: each block's, then the blocks' in order. Every block starts from
// the first position, as one pass does, so a coordinate that is not a
// number is passed over just as there, and among equal values (0 and -0)
// the first is kept: the bounds are those of one pass. positionOf(i) gives
// the i-th position, start the first.
template <class Position>
void boundsOf(int n, int threads, const FloatVector& start, Position&& positionOf, FloatVector& lo, FloatVector& hi)
{
    const auto blocks = static_cast<std::size_t>(parallelblocks::blockCount(n));
    std::vector<std::pair<FloatVector, FloatVector>> each(blocks, {start, start});
    runMeshBlocks(n, threads, [&](int block, int first, int end) {
        FloatVector l = start, h = start;
        for (int i = first; i < end; ++i) {
            const FloatVector p = positionOf(i);
            l = FloatVector(std::min(l.x, p.x), std::min(l.y, p.y), std::min(l.z, p.z));
            h = FloatVector(std::max(h.x, p.x), std::max(h.y, p.y), std::max(h.z, p.z));
        }
        each[static_cast<std::size_t>(block)] = {l, h};
    });
    lo = hi = start;
    for (const auto& [l, h] : each) {
        lo = FloatVector(std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z));
        hi = FloatVector(std::max(hi.x, h.x), std::max(hi.y, h.y), std::max(hi.z, h.z));
    }
}

}  // namespace

namespace {

// The points by bucket of cells, a cell key k in bucket k & mask and a
// bucket's points side by side in point order, each with its position. With
// no more cells than buckets each bucket is one cell, in key order, so the
// points are as sorted by cell; a grid of more cells shares buckets between
// cells far apart, which their keys tell apart. No sort, and a cell is
// found without a search.
class CellBuckets {
public:
    struct Entry {
        Coordinates at;
        int point;
    };

    // The points' cell keys and positions, in point order; `cells` in the
    // grid. The keys are read again while the buckets are searched. On up
    // to `threads` threads: the buckets are counted and filled in any
    // order, then each bucket's few points put back in point order.
    void fill(const std::int64_t* keys, const Coordinates* at, int n, double cells, int threads)
    {
        // Twice as many buckets as points at most, and no more than an int
        // counts.
        const double most = std::min(2.0 * std::max(n, 1), 1073741824.0);
        const std::uint64_t buckets = std::bit_ceil(static_cast<std::uint64_t>(std::max(1.0, std::min(cells, most))));
        mask_ = buckets - 1;
        keys_ = keys;
        oneCellEach_ = cells <= static_cast<double>(buckets);
        start_.resize(static_cast<std::size_t>(buckets) + 1);
        runMeshBlocks(static_cast<int>(start_.size()), threads, [&](int, int first, int end) {
            std::fill(start_.begin() + first, start_.begin() + end, 0u);
        });
        sorted_.resize(static_cast<std::size_t>(n));
        runMeshBlocks(n, threads, [&](int, int first, int end) {
            for (int i = first; i < end; ++i)
                std::atomic_ref<std::uint32_t>(start_[bucketOf(keys[i]) + 1]).fetch_add(1, std::memory_order_relaxed);
        });
        std::partial_sum(start_.begin(), start_.end(), start_.begin());
        // Each bucket's start moves on as it is filled, to the next one's;
        // shifted back by one they are the starts again.
        runMeshBlocks(n, threads, [&](int, int first, int end) {
            for (int i = first; i < end; ++i) {
                const std::uint32_t k = std::atomic_ref<std::uint32_t>(start_[bucketOf(keys[i])])
                                            .fetch_add(1, std::memory_order_relaxed);
                sorted_[k] = {at[i], i};
            }
        });
        std::copy_backward(start_.begin(), start_.end() - 1, start_.end());
        start_[0] = 0;
        runMeshBlocks(static_cast<int>(buckets), threads, [&](int, int first, int end) {
            for (int b = first; b < end; ++b)
                std::sort(sorted_.begin() + start_[static_cast<std::size_t>(b)],
                          sorted_.begin() + start_[static_cast<std::size_t>(b) + 1],
                          [](const Entry& x, const Entry& y) { return x.point < y.point; });
        });
    }

    // Calls visit(entry) for every point whose cell key is in [first, last]
    // (a few consecutive keys), a cell's in point order.
    template <class Visit>
    void forEachIn(std::int64_t first, std::int64_t last, Visit&& visit) const
    {
        if (last < first)
            return;
        const std::size_t from = bucketOf(first), to = bucketOf(last);
        auto run = [&](std::size_t b0, std::size_t b1) {
            // A bucket a cell: the buckets' points are the cells'.
            if (oneCellEach_) {
                for (std::uint32_t k = start_[b0]; k < start_[b1 + 1]; ++k)
                    visit(sorted_[k]);
                return;
            }
            for (std::uint32_t k = start_[b0]; k < start_[b1 + 1]; ++k) {
                const Entry& e = sorted_[k];
                const std::int64_t key = keys_[e.point];
                if (key >= first && key <= last)
                    visit(e);
            }
        };
        if (from <= to) {
            run(from, to);
        } else {
            run(from, static_cast<std::size_t>(mask_));
            run(0, to);
        }
    }

private:
    std::size_t bucketOf(std::int64_t key) const { return static_cast<std::size_t>(static_cast<std::uint64_t>(key) & mask_); }

    std::uint64_t mask_ = 0;
    const std::int64_t* keys_ = nullptr;
    bool oneCellEach_ = false;
    std::vector<std::uint32_t, FillLaterAllocator<std::uint32_t>> start_;
    std::vector<Entry, FillLaterAllocator<Entry>> sorted_;
};

// The k-th least of the values (from 0, k below their count) and the least
// of those after it in order (0 when there are none), as a sort would leave
// them. The values between two of a spread sample of them are gathered on
// threads and only they are ordered; when those do not hold both, all are.
// The values are left in another order.
template <class Values>
std::pair<double, double> orderStatistics(Values& values, std::size_t k, int threads)
{
    const std::size_t n = values.size();
    const auto whole = [&]() -> std::pair<double, double> {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
        const double next =
            k + 1 == n ? 0.0 : *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(k) + 1, values.end());
        return {values[k], next};
    };
    constexpr std::size_t sampled = 4096, margin = 64;
    if (n < 16 * sampled || n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return whole();
    std::vector<double> sample(sampled);
    for (std::size_t i = 0; i < sampled; ++i)
        sample[i] = values[i * (n / sampled)];
    std::sort(sample.begin(), sample.end());
    const std::size_t rank = static_cast<std::size_t>(static_cast<double>(k) / static_cast<double>(n) * sampled);
    const double lo = sample[rank > margin ? rank - margin : 0];
    const double hi = sample[std::min(sampled - 1, rank + margin)];
    const auto blocks = static_cast<std::size_t>(parallelblocks::blockCount(static_cast<int>(n)));
    std::vector<std::size_t> below(blocks, 0);
    std::vector<std::vector<double>> between(blocks);
    bool failed = false;
    runMeshBlocks(static_cast<int>(n), threads, [&](int block, int first, int end) {
        const auto b = static_cast<std::size_t>(block);
        try {
            for (int i = first; i < end; ++i) {
                const double v = values[static_cast<std::size_t>(i)];
                if (v < lo)
                    ++below[b];
                else if (v <= hi)
                    between[b].push_back(v);
            }
        } catch (const std::bad_alloc&) {
            below[b] = n;
        }
    });
    std::size_t before = 0, inside = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        failed = failed || below[b] == n;
        before += below[b];
        inside += between[b].size();
    }
    // Both wanted among those gathered: the k-th and, unless it is the
    // last, the one after it.
    if (failed || before > k || before + inside < std::min(n, k + 2))
        return whole();
    std::vector<double> gathered;
    gathered.reserve(inside);
    for (const std::vector<double>& some : between)
        gathered.insert(gathered.end(), some.begin(), some.end());
    const std::size_t at = k - before;
    std::nth_element(gathered.begin(), gathered.begin() + static_cast<std::ptrdiff_t>(at), gathered.end());
    const double next =
        k + 1 == n ? 0.0 : *std::min_element(gathered.begin() + static_cast<std::ptrdiff_t>(at) + 1, gathered.end());
    return {gathered[at], next};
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
    std::vector<Coordinates, FillLaterAllocator<Coordinates>> at(static_cast<std::size_t>(n));
    runMeshBlocks(n, threads, [&](int, int first, int end) {
        for (int i = first; i < end; ++i)
            at[static_cast<std::size_t>(i)] = coordinatesOf(points[i].at);
    });
    FloatVector lo, hi;
    const auto position = [&at](int i) {
        const Coordinates& c = at[static_cast<std::size_t>(i)];
        return FloatVector(c.x, c.y, c.z);
    };
    boundsOf(n, threads, position(0), position, lo, hi);
    const double diagonal = vectorLength(hi - lo);
    const GrainSampling sampling = grainSampling(n, k);
    const int samples = sampling.samples;
    const std::size_t target = sampling.target;

    // Every point's cell and place, then the points by bucket of cells.
    std::vector<std::int64_t, FillLaterAllocator<std::int64_t>> cellKeys(static_cast<std::size_t>(n));
    CellBuckets buckets;
    // On large pages: a million distances are joined in it, first touched
    // where each block's are copied.
    std::vector<double, FillLaterAllocator<double>> found;
    std::vector<std::vector<double>> blockFound(static_cast<std::size_t>(parallelblocks::blockCount(n)));
    std::vector<int> drawn;
    std::vector<std::pair<std::int64_t, int>> drawnByCell;
    // The first samples decide whether a radius is worth sorting the points
    // for: most radii tried are given up after them. They are searched over
    // the whole array, which finds what the cells would: a point within the
    // radius on every axis whose cell is next to the sample's on every axis.
    constexpr int firstSamples = 10;
    static_assert(firstSamples <= 12, "the first samples are tested in three groups of four");
    double r = 0.001;
    for (;;) {
        const auto cellsOn = [r](float extent) { return static_cast<std::int64_t>(static_cast<double>(extent) / r) + 1; };
        const std::int64_t nx = cellsOn(hi.x - lo.x), ny = cellsOn(hi.y - lo.y), nz = cellsOn(hi.z - lo.z);
        auto cellOf = [&](const Coordinates& p, std::int64_t& ix, std::int64_t& iy, std::int64_t& iz) {
            ix = static_cast<std::int64_t>(static_cast<double>(p.x - lo.x) / r);
            iy = static_cast<std::int64_t>(static_cast<double>(p.y - lo.y) / r);
            iz = static_cast<std::int64_t>(static_cast<double>(p.z - lo.z) / r);
        };
        found.clear();
        bool stopped = false;
        const double r2 = r * r;
        auto near = [r, r2](const Coordinates& p, const Coordinates& q, std::vector<double>& into) {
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
        // The tests of one sample and one point, in full.
        const auto test = [&](int s, int j, const Coordinates& q, std::vector<double>& mine) {
            const Coordinates& p = at[static_cast<std::size_t>(first[s])];
            if (j == first[s] || std::fabs(static_cast<double>(q.x - p.x)) > r ||
                std::fabs(static_cast<double>(q.y - p.y)) > r || std::fabs(static_cast<double>(q.z - p.z)) > r)
                return;
            std::int64_t jx, jy, jz;
            cellOf(q, jx, jy, jz);
            const std::int64_t ix = firstCell[s][0], iy = firstCell[s][1], iz = firstCell[s][2];
            if (jx < ix - 1 || jx > ix + 1 || jy < iy - 1 || jy > iy + 1 || jz < iz - 1 || jz > iz + 1)
                return;
            near(p, q, mine);
        };
#ifdef __SSE2__
        // The samples four at a time: a float difference is beyond r exactly
        // when it is beyond the greatest float not above r, so the samples a
        // point is within r of on every axis are found in floats, and only
        // they are tested in full, in sample order.
        float within = static_cast<float>(r);
        if (static_cast<double>(within) > r)
            within = std::nextafter(within, 0.0f);
        alignas(16) float sampleX[12] = {}, sampleY[12] = {}, sampleZ[12] = {};
        for (int s = 0; s < scanned; ++s) {
            const Coordinates& p = at[static_cast<std::size_t>(first[s])];
            sampleX[s] = p.x;
            sampleY[s] = p.y;
            sampleZ[s] = p.z;
        }
        const unsigned sampled = (1u << scanned) - 1u;
#endif
        // Blocks of the points on threads, their distances joined in block
        // order: the same list as one pass makes.
        runMeshBlocks(n, threads, [&](int block, int begin, int end) {
            std::vector<double>& mine = blockFound[static_cast<std::size_t>(block)];
            mine.clear();
#ifdef __SSE2__
            const __m128 reach = _mm_set1_ps(within), sign = _mm_set1_ps(-0.0f);
#endif
            for (int j = begin; j < end; ++j) {
                const Coordinates& q = at[static_cast<std::size_t>(j)];
#ifdef __SSE2__
                const __m128 qx = _mm_set1_ps(q.x), qy = _mm_set1_ps(q.y), qz = _mm_set1_ps(q.z);
                unsigned close = 0;
                for (int g = 0; g < 3; ++g) {
                    const __m128 dx = _mm_sub_ps(qx, _mm_load_ps(sampleX + 4 * g));
                    const __m128 dy = _mm_sub_ps(qy, _mm_load_ps(sampleY + 4 * g));
                    const __m128 dz = _mm_sub_ps(qz, _mm_load_ps(sampleZ + 4 * g));
                    const __m128 far = _mm_or_ps(
                        _mm_or_ps(_mm_cmpgt_ps(_mm_andnot_ps(sign, dx), reach), _mm_cmpgt_ps(_mm_andnot_ps(sign, dy), reach)),
                        _mm_cmpgt_ps(_mm_andnot_ps(sign, dz), reach));
                    close |= (~static_cast<unsigned>(_mm_movemask_ps(far)) & 0xfu) << (4 * g);
                }
                for (close &= sampled; close; close &= close - 1)
                    test(std::countr_zero(close), j, q, mine);
#else
                for (int s = 0; s < scanned; ++s)
                    test(s, j, q, mine);
#endif
            }
        });
        // The blocks of points only: the samples' blocks past them, when
        // there are more of those, hold a radius tried before.
        for (std::size_t b = 0; b < static_cast<std::size_t>(parallelblocks::blockCount(n)); ++b)
            found.insert(found.end(), blockFound[b].begin(), blockFound[b].end());
        if (scanned == firstSamples && found.size() <= static_cast<std::size_t>(10 * k))
            stopped = true;
        if (!stopped && samples > firstSamples) {
            runMeshBlocks(n, threads, [&](int, int begin, int end) {
                for (int i = begin; i < end; ++i) {
                    std::int64_t ix, iy, iz;
                    cellOf(at[static_cast<std::size_t>(i)], ix, iy, iz);
                    cellKeys[static_cast<std::size_t>(i)] = ix + (iz * ny + iy) * nx;
                }
            });
            buckets.fill(cellKeys.data(), at.data(), n,
                         static_cast<double>(nx) * static_cast<double>(ny) * static_cast<double>(nz), threads);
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
        // In blocks of their own size: a few thousand samples search as long
        // as all the points take to scan.
        constexpr int samplesPerBlock = 512;
        const int drawnCount = static_cast<int>(drawn.size());
        const int searchBlocks = (drawnCount + samplesPerBlock - 1) / samplesPerBlock;
        if (blockFound.size() < static_cast<std::size_t>(searchBlocks))
            blockFound.resize(static_cast<std::size_t>(searchBlocks));
        auto search = [&](int block) {
            std::vector<double>& mine = blockFound[static_cast<std::size_t>(block)];
            mine.clear();
            const int begin = block * samplesPerBlock, end = std::min(drawnCount, begin + samplesPerBlock);
            for (int s = begin; s < end; ++s) {
                const int i = drawn[static_cast<std::size_t>(s)];
                const Coordinates& p = at[static_cast<std::size_t>(i)];
                std::int64_t ix, iy, iz;
                cellOf(p, ix, iy, iz);
                for (std::int64_t z = std::max<std::int64_t>(0, iz - 1); z <= std::min(nz - 1, iz + 1); ++z)
                    for (std::int64_t y = std::max<std::int64_t>(0, iy - 1); y <= std::min(ny - 1, iy + 1); ++y) {
                        // The three cells along x are consecutive keys, in
                        // consecutive buckets.
                        const std::int64_t row = (z * ny + y) * nx;
                        buckets.forEachIn(row + std::max<std::int64_t>(0, ix - 1), row + std::min(nx - 1, ix + 1),
                                          [&](const CellBuckets::Entry& q) {
                                              if (q.point != i)
                                                  near(p, q.at, mine);
                                          });
                    }
            }
        };
        using Search = decltype(search);
        parallelblocks::runBlocks(
            searchBlocks, threads, [](void* c, int b) { (*static_cast<Search*>(c))(b); }, &search);
        // Joined in block order, each block copied to its place on threads.
        std::vector<std::size_t> placed(static_cast<std::size_t>(searchBlocks) + 1, found.size());
        for (std::size_t b = 0; b < static_cast<std::size_t>(searchBlocks); ++b)
            placed[b + 1] = placed[b] + blockFound[b].size();
        found.resize(placed.back());
        auto join = [&](int block) {
            const auto b = static_cast<std::size_t>(block);
            std::copy(blockFound[b].begin(), blockFound[b].end(), found.begin() + static_cast<std::ptrdiff_t>(placed[b]));
        };
        using Join = decltype(join);
        parallelblocks::runBlocks(
            searchBlocks, threads, [](void* c, int b) { (*static_cast<Join*>(c))(b); }, &join);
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
    const auto [nth, next] = orderStatistics(found, target, threads);
    const double grain = found.size() == target + 1 ? std::sqrt(nth) : std::sqrt((nth + next) / 2.0);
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
    // Moved and bounded in one pass; the first point's moved position, which
    // every block starts from, is taken before any block moves it.
    const FloatVector first = points[0].at - offset;
    boundsOf(
        count, threads, first,
        [points, &offset](int i) {
            points[i].at = points[i].at - offset;
            return points[i].at;
        },
        minimum, maximum);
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

namespace {

using Words = std::vector<std::uint64_t, FillLaterAllocator<std::uint64_t>>;

// Sorts words whose low halves are their places in order (so all are
// distinct): a stable pass per digit of the high half, least first, on up
// to `threads` threads in fixed blocks, each block counting its digits and
// moving its words to the places the blocks before it leave. A digit every
// word shares is passed over. The result is the sorted sequence.
void sortByHighHalf(Words& words, int threads)
{
    const int n = static_cast<int>(words.size());
    const auto blocks = static_cast<std::size_t>(parallelblocks::blockCount(n));
    constexpr int digitBits = 8;
    constexpr std::size_t radix = std::size_t{1} << digitBits;
    Words moved;
    std::vector<std::uint32_t> counts(blocks * radix);
    for (int shift = 32; shift < 64; shift += digitBits) {
        runMeshBlocks(n, threads, [&](int block, int first, int end) {
            std::uint32_t* c = counts.data() + static_cast<std::size_t>(block) * radix;
            std::fill(c, c + radix, 0u);
            for (int i = first; i < end; ++i)
                ++c[(words[static_cast<std::size_t>(i)] >> shift) & (radix - 1)];
        });
        // Each block's start for each digit: the digits in order, within a
        // digit the blocks in order.
        std::uint32_t placed = 0;
        bool shared = false;
        for (std::size_t d = 0; d < radix && !shared; ++d) {
            const std::uint32_t before = placed;
            for (std::size_t b = 0; b < blocks; ++b) {
                const std::uint32_t c = counts[b * radix + d];
                counts[b * radix + d] = placed;
                placed += c;
            }
            shared = placed - before == static_cast<std::uint32_t>(n);
        }
        if (shared)
            continue;
        moved.resize(words.size());
        runMeshBlocks(n, threads, [&](int block, int first, int end) {
            std::uint32_t* c = counts.data() + static_cast<std::size_t>(block) * radix;
            for (int i = first; i < end; ++i) {
                const std::uint64_t w = words[static_cast<std::size_t>(i)];
                moved[c[(w >> shift) & (radix - 1)]++] = w;
            }
        });
        words.swap(moved);
    }
}

}  // namespace

int SetupPointVoxelMap(MeshPoint* points, int count, PointVoxelMap& map, const SearchBox& grid, int threads)
{
    if (count <= 0 || points == nullptr) {
        missingPoints();
        return 2;
    }
    // Each point's voxel with its place beside it in one word: all distinct,
    // so sorting them keeps a voxel's points in their order.
    Words order(static_cast<std::size_t>(count));
    runMeshBlocks(count, threads, [&](int, int first, int end) {
        for (int i = first; i < end; ++i)
            order[static_cast<std::size_t>(i)] =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(grid.voxelIndex(points[i].at)) ^ 0x80000000u) << 32 |
                static_cast<std::uint32_t>(i);
    });
    sortByHighHalf(order, threads);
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
            // The points lie all over the cloud: the one written some
            // entries on is asked for now.
            constexpr int ahead = 16;
            if (k + ahead < end)
                __builtin_prefetch(&map.begin()[k + ahead].second.point->entry, 1);
            PointVoxelEntry& entry = map.begin()[k].second;
            entry.point->entry = &entry;
        }
    });
    return 0;
}

void PointVoxelMap::adopt(Entries&& entries) { entries_ = std::move(entries); }

namespace {

// A run of consecutive occupied cells, one piece of work for a thread.
struct NeighbourBlock {
    std::size_t firstCell = 0, endCell = 0;
    // The length of its lists together, and where they start in the pool.
    std::size_t listed = 0, offset = 0;
    int clipped = 0;
};

// The candidates of one cell's points: the entries of the 27 cells around
// it, in cell order, their coordinates side by side and padded to a whole
// number of groups of four, so that each of the cell's points tests them in
// one loop of the same length.
struct Candidates {
    std::vector<float> x, y, z;
    std::vector<MeshPoint*> point;
    std::size_t count = 0;
    // Where the cell's own entries begin among them.
    std::size_t own = 0;
};

struct NeighbourSearch {
    PointVoxelMap::iterator entries;
    // The points' positions in entry order: a cell's candidates are a few
    // runs of consecutive entries, read side by side instead of from points
    // that lie all over the cloud.
    std::vector<Coordinates, FillLaterAllocator<Coordinates>> at;
    // The occupied cells' keys in order, and where each one's entries begin
    // (one more: the end of the last).
    std::vector<std::int32_t, DefaultInitAllocator<std::int32_t>> cellKey;
    std::vector<std::size_t, DefaultInitAllocator<std::size_t>> cellStart;
    std::int32_t row = 0, slab = 0;
    float grain = 0.0f, grainSquared = 0.0f;
    // As the caller gave it: a negative cap keeps every list whole.
    std::size_t cap = 0;
    std::vector<NeighbourBlock> blocks;
    NeighbourPool* pool = nullptr;

    template <class Visit>
    void walk(const NeighbourBlock& block, Candidates& near, Visit&& visit) const;
};

// For every cell of the block in order, gathers its candidates and calls
// visit(firstEntry, endEntry) for the cell's own entries.
template <class Visit>
void NeighbourSearch::walk(const NeighbourBlock& block, Candidates& near, Visit&& visit) const
{
    // Where each of the nine rows around the cell begins: the cells come in
    // key order, so each row's start only moves on, from one search at the
    // block's first cell.
    decltype(cellKey)::const_iterator rowStart[9];
    for (int r = 0; r < 9; ++r) {
        const std::int32_t middle = cellKey[block.firstCell] + (r % 3 - 1) * row + (r / 3 - 1) * slab;
        rowStart[r] = std::lower_bound(cellKey.begin(), cellKey.end(), middle - 1);
    }
    for (std::size_t c = block.firstCell; c < block.endCell; ++c) {
        const std::int32_t h = cellKey[c];
        std::size_t n = 0;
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
                if (first == last)
                    continue;
                const std::size_t from = cellStart[static_cast<std::size_t>(first - cellKey.begin())];
                const std::size_t to = cellStart[static_cast<std::size_t>(last - cellKey.begin())];
                if (dz == 0 && dy == 0)
                    near.own = n + (cellStart[c] - from);
                if (near.x.size() < n + (to - from) + 3) {
                    const std::size_t room = 2 * (n + (to - from) + 3);
                    near.x.resize(room);
                    near.y.resize(room);
                    near.z.resize(room);
                    near.point.resize(room);
                }
                for (std::size_t e = from; e < to; ++e, ++n) {
                    near.x[n] = at[e].x;
                    near.y[n] = at[e].y;
                    near.z[n] = at[e].z;
                    near.point[n] = entries[static_cast<std::ptrdiff_t>(e)].second.point;
                }
            }
        near.count = n;
        // The padding is never taken; it is set so that no test reads an
        // unset number.
        for (std::size_t k = n; k < n + 3; ++k)
            near.x[k] = near.y[k] = near.z[k] = 0.0f;
        visit(cellStart[c], cellStart[c + 1]);
    }
}

// How many of the candidates are near the one at `self`: within the grain
// on every axis and in distance, and itself. A coordinate that is not a
// number fails no test, so it is near. With List, the near ones in cell
// order are written to out, which has room for all candidates and three
// more.
template <bool List>
std::size_t nearOf(const Candidates& near, std::size_t self, float grain, float grainSquared, MeshVertex** out)
{
    std::size_t count = 0;
    const std::size_t n = near.count;
#ifdef __SSE2__
    const __m128 px = _mm_set1_ps(near.x[self]), py = _mm_set1_ps(near.y[self]), pz = _mm_set1_ps(near.z[self]);
    const __m128 g = _mm_set1_ps(grain), g2 = _mm_set1_ps(grainSquared), sign = _mm_set1_ps(-0.0f);
    // Four bits by table: without the instruction in the target a count of
    // bits is a library call.
    constexpr std::uint8_t ones[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    constexpr unsigned firstOf[5] = {0x0u, 0x1u, 0x3u, 0x7u, 0xfu};
    for (std::size_t q = 0; q < n; q += 4) {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(near.x.data() + q), px);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(near.y.data() + q), py);
        const __m128 dz = _mm_sub_ps(_mm_loadu_ps(near.z.data() + q), pz);
        // (x² + y²) + z², as the scalar sum rounds.
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 far =
            _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(_mm_andnot_ps(sign, dx), g), _mm_cmpgt_ps(_mm_andnot_ps(sign, dy), g)),
                      _mm_or_ps(_mm_cmpgt_ps(_mm_andnot_ps(sign, dz), g), _mm_cmpgt_ps(d2, g2)));
        unsigned bits = ~static_cast<unsigned>(_mm_movemask_ps(far)) & 0xfu;
        const std::size_t fromSelf = self - q;
        bits |= static_cast<unsigned>(fromSelf < 4) << (fromSelf & 3u);
        // A short last group: past the candidates is padding.
        bits &= firstOf[std::min<std::size_t>(n - q, 4)];
        if constexpr (List) {
            // Every candidate is written and the count moves on only for the
            // near ones: no branch on a test that goes either way.
            for (unsigned lane = 0; lane < 4; ++lane) {
                out[count] = near.point[q + lane];
                count += (bits >> lane) & 1u;
            }
        } else {
            count += ones[bits];
        }
    }
#else
    const float rx = near.x[self], ry = near.y[self], rz = near.z[self], g = grain, g2 = grainSquared;
    for (std::size_t q = 0; q < n; ++q) {
        const float ddx = near.x[q] - rx, ddy = near.y[q] - ry, ddz = near.z[q] - rz;
        const bool far = std::fabs(ddx) > g || std::fabs(ddy) > g || std::fabs(ddz) > g ||
                         ddx * ddx + ddy * ddy + ddz * ddz > g2;
        if (q == self || !far) {
            if constexpr (List)
                out[count] = near.point[q];
            ++count;
        }
    }
#endif
    return count;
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
    search.cap = static_cast<std::size_t>(cap);
    // Blocks of consecutive cells, each listed into its place in the pool,
    // which the blocks before it fix: the lists are counted first, then
    // written, so the pool is the same whichever thread made which block.
    constexpr std::size_t cellsPerBlock = 1024;
    const std::size_t count = map.size();
    try {
        // The cells' starts, gathered on threads.
        const auto opens = [&search](std::size_t e) {
            return e == 0 || search.entries[static_cast<std::ptrdiff_t>(e)].first !=
                                 search.entries[static_cast<std::ptrdiff_t>(e) - 1].first;
        };
        gatherInBlocks(
            static_cast<int>(count), threads, 0,
            [&](int first, int end) {
                std::size_t n = 0;
                for (int e = first; e < end; ++e)
                    n += opens(static_cast<std::size_t>(e));
                return n;
            },
            [&search](std::size_t cells) {
                search.cellKey.resize(cells);
                search.cellStart.resize(cells + 1);
            },
            [&](int first, int end, std::size_t c) {
                for (int e = first; e < end; ++e)
                    if (opens(static_cast<std::size_t>(e))) {
                        search.cellKey[c] = search.entries[e].first;
                        search.cellStart[c++] = static_cast<std::size_t>(e);
                    }
            });
        search.cellStart.back() = count;
        search.at.resize(count);
        const std::size_t cells = search.cellKey.size();
        search.blocks.resize((cells + cellsPerBlock - 1) / cellsPerBlock);
        for (std::size_t b = 0; b < search.blocks.size(); ++b) {
            search.blocks[b].firstCell = b * cellsPerBlock;
            search.blocks[b].endCell = std::min(cells, (b + 1) * cellsPerBlock);
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
    runMeshBlocks(static_cast<int>(count), threads, [&search](int, int first, int end) {
        for (int e = first; e < end; ++e) {
            // The points lie all over the cloud: the one read some entries on
            // is asked for now.
            constexpr int ahead = 16;
            if (e + ahead < end)
                __builtin_prefetch(&search.entries[e + ahead].second.point->at);
            search.at[static_cast<std::size_t>(e)] = coordinatesOf(search.entries[e].second.point->at);
        }
    });
    // A block that cannot have its candidates' few arrays fails the search.
    std::vector<std::uint8_t> failed(search.blocks.size(), 0);
    struct Blocks {
        NeighbourSearch* search;
        std::uint8_t* failed;
    } blocks{&search, failed.data()};
    parallelblocks::runBlocks(
        static_cast<int>(search.blocks.size()), threads,
        [](void* c, int b) {
            const auto& context = *static_cast<Blocks*>(c);
            const NeighbourSearch& self = *context.search;
            NeighbourBlock& block = context.search->blocks[static_cast<std::size_t>(b)];
            try {
                Candidates near;
                // Summed here, stored once: the blocks of other threads lie
                // beside this one.
                std::size_t listed = 0;
                int clipped = 0;
                self.walk(block, near, [&](std::size_t first, std::size_t end) {
                    for (std::size_t e = first; e < end; ++e) {
                        const std::size_t found =
                            nearOf<false>(near, near.own + (e - first), self.grain, self.grainSquared, nullptr);
                        listed += std::min(found, self.cap);
                        clipped += found > self.cap;
                    }
                });
                block.listed = listed;
                block.clipped = clipped;
            } catch (const std::bad_alloc&) {
                context.failed[b] = 1;
            }
        },
        &blocks);
    if (std::find(failed.begin(), failed.end(), 1) != failed.end())
        return 1;

    int clipped = 0;
    std::size_t total = 0;
    for (NeighbourBlock& block : search.blocks) {
        clipped += block.clipped;
        block.offset = total;
        total += block.listed;
    }
    try {
        // Written below, block by block, on the threads that list them.
        pool.neighbours.resize(total);
        pool.weights.resize(total);
    } catch (const std::bad_alloc&) {
        pool.neighbours.clear();
        pool.weights.clear();
        return 1;
    }
    search.pool = &pool;
    // The same blocks again, each writing the lists it counted.
    parallelblocks::runBlocks(
        static_cast<int>(search.blocks.size()), threads,
        [](void* c, int b) {
            const auto& context = *static_cast<Blocks*>(c);
            const NeighbourSearch& self = *context.search;
            const NeighbourBlock& block = self.blocks[static_cast<std::size_t>(b)];
            NeighbourPool& pool = *self.pool;
            std::size_t at = block.offset;
            Candidates near;
            std::vector<MeshVertex*> found;
            try {
                const std::size_t entryEnd = self.cellStart[block.endCell];
                self.walk(block, near, [&](std::size_t first, std::size_t end) {
                    if (found.size() < near.count + 3)
                        found.resize(2 * (near.count + 3));
                    for (std::size_t e = first; e < end; ++e) {
                        // The points lie all over the cloud: the record written
                        // some entries on is asked for now.
                        constexpr std::size_t ahead = 16;
                        if (e + ahead < entryEnd)
                            __builtin_prefetch(&self.entries[static_cast<std::ptrdiff_t>(e + ahead)].second.point->neighbours, 1);
                        MeshVertex** out = pool.neighbours.data() + at;
                        const std::size_t kept = std::min(
                            nearOf<true>(near, near.own + (e - first), self.grain, self.grainSquared, found.data()),
                            self.cap);
                        std::copy_n(found.begin(), kept, out);
                        MeshPoint* point = near.point[near.own + (e - first)];
                        point->neighbours = out;
                        point->weights = pool.weights.empty() ? nullptr : pool.weights.data() + at;
                        point->neighbourCount = static_cast<std::int32_t>(kept);
                        std::fill_n(pool.weights.begin() + static_cast<std::ptrdiff_t>(at), kept, 0.0);
                        at += kept;
                    }
                });
            } catch (const std::bad_alloc&) {
                context.failed[b] = 1;
            }
        },
        &blocks);
    if (clipped > 0)
        meshTrace("  FindNeighbours: Clipped %d points with more than %d neighbours  \n", clipped, cap);
    return std::find(failed.begin(), failed.end(), 1) != failed.end() ? 1 : 0;
}
