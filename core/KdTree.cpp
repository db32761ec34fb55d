#include "KdTree.h"

#include "Seam.h"
#include <algorithm>
#include <atomic>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

// (coordinate, index) order. A coordinate that is not a number sorts after
// every number, so that sorting stays a strict weak order on any input.
inline bool kdOrderBefore(float a, std::int32_t ia, float b, std::int32_t ib)
{
    if (a < b)
        return true;
    if (b < a)
        return false;
    const bool naA = std::isnan(a), naB = std::isnan(b);
    if (naA != naB)
        return naB;
    return ia < ib;
}

// Installed by the program at start-up; trees may be read and written on any
// thread, so the hooks are read atomically.
std::atomic<KdProgressBeginFn> progressBegin{nullptr};
std::atomic<KdProgressStepFn> progressStep{nullptr};
std::atomic<KdProgressTextFn> progressText{nullptr};
std::atomic<KdProgressEndFn> progressEnd{nullptr};
// KdProgressSilenced scopes open on this thread.
thread_local constinit int silencedScopes = 0;

// Depth-first work stack that lives on the call stack for any sensibly
// shaped tree and spills to the heap only for degenerate ones.
template <typename T, std::size_t N = 96>
class SpillStack {
public:
    void push(const T& v)
    {
        if (count_ < N)
            local_[count_] = v;
        else
            spill_.push_back(v);
        ++count_;
    }
    // A new top slot, for the caller to fill.
    T& pushSlot()
    {
        if (count_ < N)
            return local_[count_++];
        ++count_;
        return spill_.emplace_back();
    }
    T pop()
    {
        --count_;
        if (count_ < N)
            return local_[count_];
        T v = spill_.back();
        spill_.pop_back();
        return v;
    }
    bool empty() const { return count_ == 0; }

private:
    // Left uninitialised: only pushed slots are read, and clearing a few
    // kilobytes per query costs more than a short search.
    std::array<T, N> local_;
    std::vector<T> spill_;
    std::size_t count_ = 0;
};

}  // namespace

// Query copy: record k is the k-th node in search order (node, low subtree,
// high subtree), so the subtree of record k is the run [k, end) for the end
// its parent hands down. An inner record's link is the end of its low
// subtree (where the high subtree starts) shifted left by 2, over its split
// axis; runs of at most kdBucketSize records are scanned whole.
struct KdQueryLayout {
    struct Record {
        float c[3];
        std::uint32_t link;
    };
    std::vector<Record> records;
    std::vector<std::int32_t> ids;  // point index of record k
    // The records that head the subtrees of the first levels, breadth first
    // (the children of entry t at 2t + 1 and 2t + 2): the part of the tree
    // every nearest search walks down, packed into at most a megabyte that
    // stays in cache, where in search order each lies on a cache line of
    // its own. Its depth leaves subtrees of one to two buckets below it
    // (up to 16 levels). An entry of a subtree scanned as a bucket is unused.
    std::vector<Record> top;
    const KdNodeArray* source = nullptr;
    std::int32_t root = 0;
    bool allNumbers = true;                      // no coordinate of any point is NaN
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // bounds of the points

    static constexpr std::size_t maxRecords = (std::size_t{1} << 30) - 1;
};

namespace {

constexpr std::uint32_t kdBucketSize = 32;
constexpr unsigned kdTopLevels = 16;

// Bounds and the no-NaN flag of a layout from its records.
void finishLayout(KdQueryLayout& layout)
{
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool numbers = true;
    for (const KdQueryLayout::Record& r : layout.records) {
        for (int a = 0; a < 3; ++a) {
            const float v = r.c[a];
            if (std::isnan(v)) {
                numbers = false;
                continue;
            }
            lo[a] = std::min(lo[a], v);
            hi[a] = std::max(hi[a], v);
        }
    }
    layout.allNumbers = numbers;
    for (int a = 0; a < 3; ++a) {
        layout.lo[a] = lo[a];
        layout.hi[a] = hi[a];
    }

    // Without memory for the top copy the queries read the records.
    const std::size_t count = layout.records.size();
    std::size_t topCount = (std::size_t{1} << kdTopLevels) - 1;
    while (topCount / 2 >= count / kdBucketSize && topCount > 1)
        topCount /= 2;
    try {
        layout.top.assign(count > kdBucketSize ? topCount : 0, KdQueryLayout::Record{});
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges(layout.top.size());
        if (!ranges.empty())
            ranges[0] = {0, static_cast<std::uint32_t>(count)};
        for (std::size_t t = 0; t < ranges.size(); ++t) {
            const auto [begin, end] = ranges[t];
            if (end - begin <= kdBucketSize)
                continue;
            const KdQueryLayout::Record& node = layout.records[begin];
            layout.top[t] = node;
            const std::uint32_t lowEnd = node.link >> 2;
            if (2 * t + 2 < ranges.size()) {
                ranges[2 * t + 1] = {begin + 1, lowEnd};
                ranges[2 * t + 2] = {lowEnd, end};
            }
        }
    } catch (const std::bad_alloc&) {
        layout.top.clear();
    }
}

// The distance of the search, squared: components in single precision,
// their squares and sum in double (float products are exact in double, so
// a fused multiply-add gives the same sum).
inline double squaredDistance(const KdPoint& q, float x, float y, float z)
{
    const float dx = q.x - x, dy = q.y - y, dz = q.z - z;
    return static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz;
}

// Above every squared distance whose root is at most r, so that comparing
// squares never drops a point that the exact test would accept.
inline double looseSquare(double r) { return r * r * (1.0 + 1e-12); }

// Calls consider(pos) for every record of [begin, end) whose squared
// distance may be at most rSquared, in order, and for no record beyond it.
// Four records at a time are tested in single precision against a bound
// a little above rSquared: the differences are the same single-precision
// values as the exact test's, and a sum of their squares in single
// precision is within a few units of its last place of the exact sum (or
// lies on the same side of a bound above the float range), so no record
// that the exact test in consider would accept is left out.
#if defined(__SSE2__)
// A whole record, its coordinates in the first three lanes.
inline __m128 loadRecord(const KdQueryLayout::Record* r)
{
    static_assert(sizeof(KdQueryLayout::Record) == 4 * sizeof(float));
    return _mm_loadu_ps(reinterpret_cast<const float*>(r));
}
#endif

template <typename Consider>
inline void scanBucket(const KdQueryLayout::Record* records, const KdPoint& q, std::uint32_t begin,
                       std::uint32_t end, const double& rSquared, Consider&& consider)
{
    std::uint32_t pos = begin;
#if defined(__SSE2__)
    const __m128 qx = _mm_set1_ps(q.x), qy = _mm_set1_ps(q.y), qz = _mm_set1_ps(q.z);
    for (; pos + 4 <= end; pos += 4) {
        // The bound follows the radius as consider shrinks it.
        const double loose = rSquared * (1.0 + 0x1p-20);
        if (!(loose < 0x1p126))
            break;
        // The floor covers the squares that fall below the normal range,
        // where single precision keeps less than its relative precision.
        // The next float up, by its bits: loose is a number from 0 to below
        // the top of the float range here.
        const float above = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(loose)) + 1u);
        const __m128 limit = _mm_set1_ps(std::max(above, 0x1p-100f));
        __m128 a = loadRecord(records + pos), b = loadRecord(records + pos + 1),
               c = loadRecord(records + pos + 2), d = loadRecord(records + pos + 3);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        const __m128 dx = _mm_sub_ps(qx, a), dy = _mm_sub_ps(qy, b), dz = _mm_sub_ps(qz, c);
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        // Not greater rather than at most, so that a NaN sum goes on to the
        // exact test (which refuses it).
        unsigned near = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpngt_ps(d2, limit)));
        while (near) {
            consider(pos + static_cast<std::uint32_t>(std::countr_zero(near)));
            near &= near - 1;
        }
    }
#endif
    for (; pos < end; ++pos)
        consider(pos);
}

inline bool isNumber(const KdPoint& p) { return !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z); }

// ---- little-endian field coding ----------------------------------------------

inline void putU16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void putU32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline void putI32(unsigned char* p, std::int32_t v) { putU32(p, static_cast<std::uint32_t>(v)); }
inline void putF32(unsigned char* p, float v) { putU32(p, std::bit_cast<std::uint32_t>(v)); }

inline std::uint16_t getU16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t getU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t getI32(const unsigned char* p) { return static_cast<std::int32_t>(getU32(p)); }
inline float getF32(const unsigned char* p) { return std::bit_cast<float>(getU32(p)); }

void encodeNode(const KdNode& node, unsigned char* p)
{
    putI32(p + 0, node.pointIndex);
    putI32(p + 4, node.highChild);
    putI32(p + 8, node.lowChild);
    p[12] = static_cast<unsigned char>(node.splitAxis);
    p[13] = static_cast<unsigned char>(node.flag);
    const KdPoint zero;
    const KdPoint& pt = node.hasPoint ? node.point : zero;
    const KdPoint& nm = node.hasNormal ? node.normal : zero;
    putF32(p + 14, pt.x);
    putF32(p + 18, pt.y);
    putF32(p + 22, pt.z);
    putF32(p + 26, nm.x);
    putF32(p + 30, nm.y);
    putF32(p + 34, nm.z);
    putU16(p + 38, pt.imageX);
    putU16(p + 40, pt.imageY);
}

void decodeNode(const unsigned char* p, KdNode& node)
{
    node.pointIndex = getI32(p + 0);
    node.highChild = getI32(p + 4);
    node.lowChild = getI32(p + 8);
    node.splitAxis = static_cast<std::int8_t>(p[12]);
    node.flag = static_cast<std::int8_t>(p[13]);
    node.hasPoint = true;
    node.hasNormal = true;
    node.point = KdPoint(getF32(p + 14), getF32(p + 18), getF32(p + 22));
    node.normal = KdPoint(getF32(p + 26), getF32(p + 30), getF32(p + 34));
    node.point.imageX = getU16(p + 38);
    node.point.imageY = getU16(p + 40);
}

// Progress is reported 20 times over a transfer: before node i whenever
// i mod s == 1, s = count / 20 (at least 1).
struct TransferProgress {
    explicit TransferProgress(std::int32_t count, const char* title)
        : stride(std::max<std::int32_t>(count / 20, 1)), begin(kdProgressBegin()), stepFn(kdProgressStep()),
          end(kdProgressEnd()), active(begin != nullptr)
    {
        if (active)
            begin(title ? title : "", 20, false);
    }
    void beforeNode(std::int32_t i)
    {
        if (active && i % stride == 1 && stepFn)
            stepFn(step++, 20, true);
    }
    void finish()
    {
        if (active && end)
            end();
        active = false;
    }
    ~TransferProgress() { finish(); }

    std::int32_t stride;
    // One transfer reports through the hooks installed when it began.
    KdProgressBeginFn begin;
    KdProgressStepFn stepFn;
    KdProgressEndFn end;
    bool active;
    int step = 0;
};

// ---- build -------------------------------------------------------------------

struct SplitContext {
    KdNode* nodes;  // node e at nodes[e - lower]
    std::int32_t lower;
    std::int32_t* columns[3];
    std::int32_t* scratch;  // one slot per row, disjoint between subtrees
    std::uint8_t* high;     // per node index: 1 when on the high side of its split
    int dims;
    int columnCount;  // columns kept in order (z is never split with dims 2)
};

constexpr std::size_t parallelSplitRows = 32768;

// Splits rows [begin, begin + n) of every column. The median's row r is
// (n + 1) / 2; rows below it form the low subset and rows above it the high
// one. Each column is partitioned stably, so it stays sorted.
void splitRange(const SplitContext& c, int axis, std::int32_t parent, int side,
                std::size_t begin, std::size_t n, int threadLevels)
{
    if (n == 0)
        return;
    const std::size_t r = (n + 1) / 2;
    std::int32_t* const axisColumn = c.columns[axis];
    const std::int32_t m = axisColumn[begin + r - 1];
    KdNode& median = c.nodes[m - c.lower];
    if (parent != 0) {
        KdNode& p = c.nodes[parent - c.lower];
        if (side == 1)
            p.highChild = m;
        else
            p.lowChild = m;
    }
    median.splitAxis = static_cast<std::int8_t>(axis);
    if (n == 1)
        return;

    // The axis column is already split by position; mark the sides once and
    // partition the other columns by the marks.
    for (std::size_t k = 0; k < n; ++k)
        c.high[axisColumn[begin + k]] = k >= r ? 1 : 0;
    for (int col = 0; col < c.columnCount; ++col) {
        if (col == axis)
            continue;
        std::int32_t* column = c.columns[col];
        std::size_t low = begin, highCount = 0;
        for (std::size_t k = begin; k < begin + n; ++k) {
            const std::int32_t e = column[k];
            if (e == m)
                continue;
            if (c.high[e])
                c.scratch[begin + highCount++] = e;
            else
                column[low++] = e;
        }
        column[begin + r - 1] = m;
        std::copy(c.scratch + begin, c.scratch + begin + highCount, column + begin + r);
    }

    const int next = (axis + 1) % c.dims;
    const std::size_t lowRows = r - 1, highRows = n - r;
    if (threadLevels > 0 && n >= parallelSplitRows) {
        std::thread lowThread;
        try {
            lowThread = std::thread(splitRange, std::cref(c), next, m, 0, begin, lowRows, threadLevels - 1);
        } catch (const std::system_error&) {
            // No thread to be had: split this side here instead.
            splitRange(c, next, m, 0, begin, lowRows, 0);
        }
        splitRange(c, next, m, 1, begin + r, highRows, threadLevels - 1);
        if (lowThread.joinable())
            lowThread.join();
    } else {
        splitRange(c, next, m, 0, begin, lowRows, 0);
        splitRange(c, next, m, 1, begin + r, highRows, 0);
    }
}

// The whole build's split selects each median in place instead: the points
// sit in one array with order keys per axis, a subtree's points in one run,
// and the median of a run is moved to its place by selection, its low
// subset before it and its high subset after it. The median is the one of
// the same (coordinate, index) order as the presorted columns give, so the
// tree is the same node for node; the selection only keeps every run in
// cache as it shrinks, where partitioning three whole columns level by
// level streams them all at every level.
struct SelectEntry {
    std::uint32_t key[3];
    std::int32_t index;
};

// Unsigned key in the order of kdOrderBefore on the values: negative below
// positive, both zeros equal, NaN above everything.
inline std::uint32_t orderKey(float v)
{
    if (std::isnan(v))
        return 0xFFFFFFFFu;
    if (v == 0.0f)
        v = 0.0f;
    const std::uint32_t b = std::bit_cast<std::uint32_t>(v);
    return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

// The value of a key (a zero comes back as +0, a NaN as one NaN): the same
// for every distance and comparison of the queries.
inline float keyValue(std::uint32_t k)
{
    return std::bit_cast<float>((k & 0x80000000u) ? (k & 0x7FFFFFFFu) : ~k);
}

inline std::uint64_t rankOnAxis(const SelectEntry& e, int axis)
{
    return (static_cast<std::uint64_t>(e.key[axis]) << 32) | static_cast<std::uint32_t>(e.index);
}

// Short-run form of partitionBelow, without branches on the data: every
// entry is swapped, the cursor moves by the comparison.
std::size_t partitionBelowShort(SelectEntry* first, std::size_t m, std::uint64_t below, int axis)
{
    std::size_t j = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const SelectEntry e = first[i];
        const bool lower = rankOnAxis(e, axis) < below;
        first[i] = first[j];
        first[j] = e;
        j += lower;
    }
    return j;
}

// Moves the entries of rank below `below` on axis to the front of
// [first, first + m) and answers how many there are. Blocks from both ends
// are compared first, without branches, into lists of the entries on the
// wrong side, and only those are swapped: the comparisons do not wait on
// one another, and an entry already on its side is never moved.
std::size_t partitionBelow(SelectEntry* first, std::size_t m, std::uint64_t below, int axis)
{
    constexpr std::size_t block = 128;
    std::uint8_t wrongLow[block], wrongHigh[block];
    std::size_t lowCount = 0, highCount = 0, lowStart = 0, highStart = 0;
    SelectEntry* l = first;      // [first, l): below
    SelectEntry* r = first + m;  // [r, first + m): not below
    while (static_cast<std::size_t>(r - l) >= 2 * block) {
        if (lowCount == 0) {
            lowStart = 0;
            for (std::size_t i = 0; i < block; ++i) {
                wrongLow[lowCount] = static_cast<std::uint8_t>(i);
                lowCount += rankOnAxis(l[i], axis) >= below;
            }
        }
        if (highCount == 0) {
            highStart = 0;
            for (std::size_t i = 0; i < block; ++i) {
                wrongHigh[highCount] = static_cast<std::uint8_t>(i);
                highCount += rankOnAxis(r[-1 - static_cast<std::ptrdiff_t>(i)], axis) < below;
            }
        }
        const std::size_t swaps = std::min(lowCount, highCount);
        for (std::size_t j = 0; j < swaps; ++j)
            std::swap(l[wrongLow[lowStart + j]], r[-1 - static_cast<std::ptrdiff_t>(wrongHigh[highStart + j])]);
        lowCount -= swaps;
        highCount -= swaps;
        lowStart += swaps;
        highStart += swaps;
        if (lowCount == 0)
            l += block;
        if (highCount == 0)
            r -= block;
    }
    // The rest, blocks half done included, still holds only its own entries.
    const std::size_t done = static_cast<std::size_t>(l - first);
    return done + partitionBelowShort(l, static_cast<std::size_t>(r - l), below, axis);
}

// Places the entry of rank k (0-based, by rankOnAxis) among
// [first, first + m) at first + k, lower ranks before it and higher ranks
// after it. Ranks are distinct, as indices are.
void selectOnAxis(SelectEntry* first, std::size_t m, std::size_t k, int axis)
{
    // Large runs: two pivots from a strided sample bracket rank k, so one
    // pass and a half leave a band of a few percent to search further.
    constexpr std::size_t sampleSize = 1024;
    for (int round = 0; m > 8 * sampleSize && round < 4; ++round) {
        std::array<std::uint64_t, sampleSize> sample;
        const std::size_t stride = m / sampleSize;
        for (std::size_t i = 0; i < sampleSize; ++i)
            sample[i] = rankOnAxis(first[i * stride], axis);
        const std::size_t at = k * sampleSize / m, gap = 48;  // about three spreads of a sample rank
        const std::size_t loAt = at > gap ? at - gap : 0, hiAt = std::min(at + gap, sampleSize - 1);
        std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(loAt), sample.end());
        const std::uint64_t lo = sample[loAt];
        std::nth_element(sample.begin() + static_cast<std::ptrdiff_t>(loAt), sample.begin() + static_cast<std::ptrdiff_t>(hiAt),
                         sample.end());
        const std::uint64_t hi = sample[hiAt];
        const bool fromStart = loAt == 0, toEnd = hiAt == sampleSize - 1;
        const std::size_t below = fromStart ? 0 : partitionBelow(first, m, lo, axis);
        const std::size_t upTo =
            below + (toEnd ? m - below : partitionBelow(first + below, m - below, hi + 1, axis));
        if (k < below) {
            m = below;
        } else if (k < upTo) {
            first += below;
            k -= below;
            m = upTo - below;
        } else {
            first += upTo;
            k -= upTo;
            m -= upTo;
        }
    }
    constexpr std::size_t last = 16;  // runs this short are ranked whole, below
    // Smaller runs: quickselect with a median-of-three pivot, partitioned
    // without branches; a run that will not shrink goes to nth_element.
    for (int round = 0; m > last; ++round) {
        if (round > 64) {
            std::nth_element(first, first + k, first + m, [axis](const SelectEntry& a, const SelectEntry& b) {
                return rankOnAxis(a, axis) < rankOnAxis(b, axis);
            });
            return;
        }
        const std::uint64_t a = rankOnAxis(first[0], axis), b = rankOnAxis(first[m / 2], axis),
                            c = rankOnAxis(first[m - 1], axis);
        const std::uint64_t pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
        // The pivot waits at the end and then takes its place at the
        // boundary, settled.
        std::swap(first[pivot == a ? 0 : (pivot == b ? m / 2 : m - 1)], first[m - 1]);
        const std::size_t below = partitionBelow(first, m - 1, pivot, axis);
        std::swap(first[below], first[m - 1]);
        if (k == below)
            return;
        if (k < below) {
            m = below;
        } else {
            first += below + 1;
            k -= below + 1;
            m -= below + 1;
        }
    }
    // The last few: each entry's rank counted against the others, without
    // branches, and the entries put in rank order. The counts always run
    // over 16 keys, the unused ones above every rank, so that their loop
    // has no varying end to mispredict.
    std::uint64_t keys[last];
    SelectEntry held[last];
    std::fill(keys, keys + last, ~std::uint64_t{0});
    for (std::size_t i = 0; i < m; ++i) {
        held[i] = first[i];
        keys[i] = rankOnAxis(held[i], axis);
    }
    for (std::size_t i = 0; i < m; ++i) {
        std::size_t rank = 0;
        for (std::size_t j = 0; j < last; ++j)
            rank += keys[j] < keys[i];
        first[rank] = held[i];
    }
}

struct SelectContext {
    SelectEntry* entries;
    KdNode* nodes;  // node e at nodes[e - lower]
    std::int32_t lower;
    KdQueryLayout::Record* records;  // query copy, filled in search order (or none)
    std::int32_t* ids;
    // With the copy, node links wait here until the nodes are filled in
    // index order: per point its record and split axis (axis << 30 | record),
    // per record its children. Both arrays are a fraction of the node
    // array, so their scattered accesses stay in cache where the nodes'
    // would not.
    std::uint32_t* placeOf;
    struct Children {
        std::int32_t low, high;
    } * childrenOf;
    int dims;
};

// Writes the node of entry e, split on axis with the given children, and
// its record at pos, whose high subtree starts at highPos.
inline void placeNode(const SelectContext& c, const SelectEntry& e, int axis, std::size_t pos, std::size_t highPos,
                      std::int32_t low, std::int32_t high)
{
    if (c.records) {
        c.records[pos] = KdQueryLayout::Record{{keyValue(e.key[0]), keyValue(e.key[1]), keyValue(e.key[2])},
                                               static_cast<std::uint32_t>(highPos << 2) | static_cast<std::uint32_t>(axis)};
        c.ids[pos] = e.index;
    }
    if (c.placeOf) {
        c.placeOf[e.index - 1] = static_cast<std::uint32_t>(pos) | (static_cast<std::uint32_t>(axis) << 30);
        c.childrenOf[pos] = {low, high};
    } else {
        KdNode& node = c.nodes[e.index - c.lower];
        node.splitAxis = static_cast<std::int8_t>(axis);
        node.lowChild = low;
        node.highChild = high;
    }
}

// Splits entries [begin, begin + n), whose records start at pos, and
// returns the subtree's root (0 for none). A node's links and axis are set
// in one write after both of its subtrees are built.
std::int32_t selectRange(const SelectContext& c, int axis, std::size_t begin, std::size_t n, std::size_t pos,
                         int threadLevels)
{
    SelectEntry* const first = c.entries + begin;
    const int next = (axis + 1) % c.dims;
    // Subtrees of up to three points, the most of all calls, directly: the
    // entries in rank order by exchanges of pointers, without branches.
    if (n <= 3) {
        if (n == 0)
            return 0;
        const SelectEntry* e[3] = {first, first + (n > 1), first + (n - 1)};
        auto order = [axis, &e](int i, int j) {
            const bool swap = rankOnAxis(*e[j], axis) < rankOnAxis(*e[i], axis);
            const SelectEntry* lo = swap ? e[j] : e[i];
            const SelectEntry* hi = swap ? e[i] : e[j];
            e[i] = lo;
            e[j] = hi;
        };
        if (n == 1) {
            placeNode(c, *e[0], axis, pos, pos + 1, 0, 0);
            return e[0]->index;
        }
        if (n == 2) {
            order(0, 1);
            placeNode(c, *e[1], next, pos + 1, pos + 2, 0, 0);
            placeNode(c, *e[0], axis, pos, pos + 1, 0, e[1]->index);
            return e[0]->index;
        }
        order(0, 1);
        order(1, 2);
        order(0, 1);
        placeNode(c, *e[0], next, pos + 1, pos + 2, 0, 0);
        placeNode(c, *e[2], next, pos + 2, pos + 3, 0, 0);
        placeNode(c, *e[1], axis, pos, pos + 2, e[0]->index, e[2]->index);
        return e[1]->index;
    }
    const std::size_t r = (n + 1) / 2;
    selectOnAxis(first, n, r - 1, axis);
    const SelectEntry median = first[r - 1];

    const std::size_t lowRows = r - 1, highRows = n - r;
    std::int32_t low = 0, high = 0;
    if (threadLevels > 0 && n >= parallelSplitRows) {
        std::thread lowThread;
        try {
            lowThread = std::thread([&] { low = selectRange(c, next, begin, lowRows, pos + 1, threadLevels - 1); });
        } catch (const std::system_error&) {
            // No thread to be had: split this side here instead.
            low = selectRange(c, next, begin, lowRows, pos + 1, 0);
        }
        high = selectRange(c, next, begin + r, highRows, pos + r, threadLevels - 1);
        if (lowThread.joinable())
            lowThread.join();
    } else {
        low = selectRange(c, next, begin, lowRows, pos + 1, 0);
        high = selectRange(c, next, begin + r, highRows, pos + r, 0);
    }
    placeNode(c, median, axis, pos, pos + r, low, high);
    return median.index;
}

// Levels of the split that fork a thread: threads 1 none, 0 as many as the
// machine has (at most 64 threads).
int threadLevelsFor(int threads)
{
    unsigned hw = std::thread::hardware_concurrency();
    if (threads > 0)
        hw = std::min(hw, static_cast<unsigned>(threads));
    int levels = 0;
    while (hw > 1 && levels < 6) {
        hw /= 2;
        ++levels;
    }
    return levels;
}

}  // namespace

// ---- records -------------------------------------------------------------------

double KdPoint::length() const
{
    return std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
}

void KdNode::reset()
{
    pointIndex = 0;
    highChild = -1;
    lowChild = -1;
    splitAxis = 0;
    flag = 0;
    hasPoint = false;
    hasNormal = false;
    point = KdPoint();
    normal = KdPoint();
}

void KdNode::copyFrom(const KdNode& other)
{
    pointIndex = other.pointIndex;
    highChild = other.highChild;
    lowChild = other.lowChild;
    splitAxis = other.splitAxis;
    flag = other.flag;
    hasPoint = other.hasPoint;
    hasNormal = other.hasNormal;
    point = other.hasPoint ? other.point : KdPoint();
    // A normal carries no image coordinates.
    normal = other.hasNormal ? KdPoint::coordinatesOf(other.normal) : KdPoint();
}

KdNodeArray::KdNodeArray(std::int32_t lower_, std::int32_t upper_)
    : lower(lower_), upper(upper_)
{
    const std::int64_t count = static_cast<std::int64_t>(upper) - lower + 1;
    nodes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (KdNode& n : nodes) {
        n.highChild = 0;
        n.lowChild = 0;
    }
}

void KdNodeArray::sortNodes(bool (*compare)(const KdNode&, const KdNode&))
{
    std::stable_sort(nodes.begin(), nodes.end(), compare);
}

namespace {
inline bool lessOnAxis(const KdNode& a, const KdNode& b, int axis)
{
    return kdOrderBefore(a.point[axis], a.pointIndex, b.point[axis], b.pointIndex);
}
}  // namespace

bool kdCompareX(const KdNode& a, const KdNode& b) { return lessOnAxis(a, b, 0); }
bool kdCompareY(const KdNode& a, const KdNode& b) { return lessOnAxis(a, b, 1); }
bool kdCompareZ(const KdNode& a, const KdNode& b) { return lessOnAxis(a, b, 2); }
bool kdCompareIndex(const KdNode& a, const KdNode& b) { return a.pointIndex < b.pointIndex; }

int kdCompareOnAxis(const KdNode& a, const KdNode& b, int axis)
{
    const float pa = a.point[axis], pb = b.point[axis];
    if (pa < pb)
        return -1;
    if (pa > pb)
        return 1;
    const bool naA = std::isnan(pa), naB = std::isnan(pb);
    if (naA != naB)
        return naA ? 1 : -1;
    if (a.pointIndex < b.pointIndex)
        return -1;
    if (a.pointIndex > b.pointIndex)
        return 1;
    return 0;
}

IntGrid2D::IntGrid2D(std::int32_t lowX_, std::int32_t lowY_, std::int32_t highX_, std::int32_t highY_)
    : lowX(lowX_), lowY(lowY_), highX(highX_), highY(highY_),
      width(std::max(highX_ - lowX_ + 1, 0)), height(std::max(highY_ - lowY_ + 1, 0)),
      cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0)
{
}

// ---- tree ----------------------------------------------------------------------

KdTree::KdTree() = default;
KdTree::KdTree(KdTree&&) noexcept = default;
KdTree& KdTree::operator=(KdTree&&) noexcept = default;
KdTree::~KdTree() = default;

bool KdTree::allocateNodes(std::int32_t n)
{
    layout_.reset();
    if (n < 0) {
        clear();
        return false;
    }
    try {
        auto array = std::make_unique<KdNodeArray>(1, n);
        for (KdNode& node : array->nodes) {
            node.hasPoint = true;
            node.hasNormal = true;
        }
        nodes = std::move(array);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    } catch (const std::length_error&) {
        clear();
        return false;
    }
    firstIndex = 1;
    nodeCount = n;
    return true;
}

void KdTree::clear()
{
    layout_.reset();
    nodes.reset();
    nodeCount = 0;
    firstIndex = 1;
}

bool KdTree::buildFromPoints(const KdPoint* points, std::int32_t n, int dims, const KdPoint* normals, int threads)
{
    clear();
    rootIndex = 0;
    if (n <= 0 || !points)
        return n == 0;
    if (!allocateNodes(n))
        return false;
    dims = std::clamp(dims, 1, 3);

    const std::size_t rows = static_cast<std::size_t>(n);
    // The work arrays are written in full before they are read: left
    // uninitialised, as a pass of zeros would only be overwritten.
    std::unique_ptr<SelectEntry[]> entries;
    std::unique_ptr<KdQueryLayout> layout;
    try {
        entries = std::make_unique_for_overwrite<SelectEntry[]>(rows);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    // A tree too large for the query copy, or without memory for it, is
    // still built; its queries walk the nodes.
    if (rows <= KdQueryLayout::maxRecords) {
        try {
            layout = std::make_unique<KdQueryLayout>();
            layout->records.resize(rows);
            layout->ids.resize(rows);
        } catch (const std::bad_alloc&) {
            layout.reset();
        }
    }

    std::unique_ptr<std::uint32_t[]> placeOf;
    std::unique_ptr<SelectContext::Children[]> childrenOf;
    if (layout) {
        try {
            placeOf = std::make_unique_for_overwrite<std::uint32_t[]>(rows);
            childrenOf = std::make_unique_for_overwrite<SelectContext::Children[]>(rows);
        } catch (const std::bad_alloc&) {
            clear();
            return false;
        }
    }

    KdNode* const base = nodes->nodes.data();
    auto fillNode = [&](std::size_t i) {
        KdNode& node = base[i];
        node.pointIndex = static_cast<std::int32_t>(i + 1);
        node.point = points[i];
        if (normals)
            node.normal = KdPoint::coordinatesOf(normals[i]);
    };
    for (std::size_t i = 0; i < rows; ++i) {
        const KdPoint& p = points[i];
        entries[i] = SelectEntry{{orderKey(p.x), orderKey(p.y), orderKey(p.z)}, static_cast<std::int32_t>(i + 1)};
        if (!layout)
            fillNode(i);
    }

    SelectContext ctx{entries.get(), base, nodes->lower, layout ? layout->records.data() : nullptr,
                      layout ? layout->ids.data() : nullptr, placeOf.get(), childrenOf.get(), dims};
    rootIndex = selectRange(ctx, 0, 0, rows, 0, threadLevelsFor(threads));
    if (layout) {
        entries.reset();
        for (std::size_t i = 0; i < rows; ++i) {
            fillNode(i);
            const std::uint32_t place = placeOf[i];
            const SelectContext::Children& children = childrenOf[place & 0x3FFFFFFFu];
            KdNode& node = base[i];
            node.splitAxis = static_cast<std::int8_t>(place >> 30);
            node.lowChild = children.low;
            node.highChild = children.high;
        }
        finishLayout(*layout);
        layout->source = nodes.get();
        layout->root = rootIndex;
        layout_ = std::move(layout);
    }
    return true;
}

void KdTree::build(int axis, std::int32_t parentIndex, int side, const IntGrid2D& grid, int dims)
{
    dims = std::clamp(dims, 1, 3);
    const std::int32_t n = grid.highX;
    if (!nodes || n <= 0 || grid.height < 3 || axis < 0 || axis >= dims)
        return;
    layout_.reset();
    const std::size_t rows = static_cast<std::size_t>(n);
    std::vector<std::int32_t> columns[3];
    for (int c = 0; c < 3; ++c) {
        columns[c].resize(rows);
        for (std::int32_t k = 0; k < n; ++k)
            columns[c][static_cast<std::size_t>(k)] = grid.cellAt(grid.lowX + k, grid.lowY + c);
    }
    std::vector<std::int32_t> scratch(rows);
    std::vector<std::uint8_t> high(static_cast<std::size_t>(nodes->upper) + 1);
    SplitContext ctx{nodes->nodes.data(), nodes->lower, {columns[0].data(), columns[1].data(), columns[2].data()}, scratch.data(), high.data(), dims, 3};
    splitRange(ctx, axis, parentIndex, side, 0, rows, 0);
    if (parentIndex == 0)
        refreshQueryLayout();
}

void KdTree::refreshQueryLayout()
{
    layout_.reset();
    if (!hasNode(rootIndex))
        return;
    const std::size_t count = nodes->nodes.size();
    if (count > KdQueryLayout::maxRecords)
        return;
    auto layout = std::unique_ptr<KdQueryLayout>();
    try {
        layout = std::make_unique<KdQueryLayout>();
        layout->records.resize(count);
        layout->ids.resize(count);
    } catch (const std::bad_alloc&) {
        return;
    }

    // Depth first in search order. Above each low subtree sits a marker that,
    // once the subtree is laid out, records where the high subtree starts.
    // Links are read as the queries read them: an index outside the array
    // is no child, and an axis other than 0 and 1 is z.
    struct Step {
        std::int32_t node;  // 0: the marker of record pos
        std::uint32_t pos;
    };
    const KdNode* base = nodes->nodes.data();
    const std::int32_t lower = nodes->lower, upper = nodes->upper;
    auto valid = [&](std::int32_t i) { return i > 0 && i >= lower && i <= upper; };
    std::vector<Step> stack;
    std::uint32_t pos = 0;
    try {
        stack.push_back(Step{rootIndex, 0});
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            if (step.node == 0) {
                layout->records[step.pos].link |= pos << 2;
                continue;
            }
            if (pos == count)
                return;  // a node reached twice: links that form no tree
            const KdNode& node = base[step.node - lower];
            const std::uint32_t axis = node.splitAxis == 0 ? 0u : (node.splitAxis == 1 ? 1u : 2u);
            layout->records[pos] = KdQueryLayout::Record{{node.point.x, node.point.y, node.point.z}, axis};
            layout->ids[pos] = node.pointIndex;
            if (valid(node.highChild))
                stack.push_back(Step{node.highChild, 0});
            stack.push_back(Step{0, pos});
            if (valid(node.lowChild))
                stack.push_back(Step{node.lowChild, 0});
            ++pos;
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    // Nodes the root does not reach are never found, as in the node walk.
    layout->records.resize(pos);
    layout->ids.resize(pos);
    finishLayout(*layout);
    layout->source = nodes.get();
    layout->root = rootIndex;
    layout_ = std::move(layout);
}

bool KdTree::hasQueryLayout() const { return currentLayout() != nullptr; }

const KdQueryLayout* KdTree::currentLayout() const
{
    // A copy made from another array or root (the public members were
    // replaced since) is not used.
    if (layout_ && nodes && layout_->source == nodes.get() && layout_->root == rootIndex)
        return layout_.get();
    return nullptr;
}

namespace {

// Nearest search over the query copy, nearer side first. A subtree is
// skipped only when the bound from the splits above it shows every point in
// it farther than the current radius, and equally near points are decided
// by their place in search order, so the answer is that of the plain
// node, low, high search: the nearest point, the last met of equals.
bool layoutNearest(const KdQueryLayout& layout, const KdPoint& q, std::int32_t& index, double& radius)
{
    const KdQueryLayout::Record* const records = layout.records.data();
    const std::int32_t* const ids = layout.ids.data();
    double r = radius;
    double rSquared = looseSquare(r);
    std::int64_t best = -1;

    auto considerRecord = [&](std::uint32_t pos, const KdQueryLayout::Record& p) {
        const double d2 = squaredDistance(q, p.c[0], p.c[1], p.c[2]);
        if (d2 <= rSquared) {
            const double d = std::sqrt(d2);
            if (d < r || (d == r && static_cast<std::int64_t>(pos) > best)) {
                // The answer's point index lies in another array: its
                // line is fetched while the search goes on.
                __builtin_prefetch(ids + pos);
                best = pos;
                r = d;
                rSquared = looseSquare(r);
            }
        }
    };
    auto consider = [&](std::uint32_t pos) { considerRecord(pos, records[pos]); };

    // Entries of the top copy; an entry number at or past its end marks a
    // subtree below it, and so do all the entry numbers derived from one.
    const KdQueryLayout::Record* const top = layout.top.data();
    const std::uint32_t topCount = static_cast<std::uint32_t>(layout.top.size());
    auto childOf = [&](std::uint32_t t, std::uint32_t side) { return t < topCount ? 2 * t + side : t; };

    struct Frame {
        std::uint32_t begin, end;
        float off[3];     // distance from the query to the subtree's side of each split
        std::uint32_t t;  // its entry in the top copy, or topCount and above
        double bound;     // their squares summed as a distance is
    };
    auto boundOf = [](const float off[3]) {
        return static_cast<double>(off[0]) * off[0] + static_cast<double>(off[1]) * off[1] +
               static_cast<double>(off[2]) * off[2];
    };
    const float qc[3] = {q.x, q.y, q.z};

    // The far side of every split on the way down is stacked whatever its
    // bound, and the bound is tested when it comes off the stack: the radius
    // only shrinks in between, so the same subtrees are searched as with a
    // test at both ends, and the way down has no branch on the radius. The
    // stack holds at most one side per level below the frame it came from.
    SpillStack<Frame, 64> pending;
    Frame cur{0, static_cast<std::uint32_t>(layout.records.size()), {0, 0, 0}, 0u, 0.0};
    for (;;) {
        while (cur.end - cur.begin > kdBucketSize) {
            const std::uint32_t t = cur.t;
            const bool inTop = t < topCount;
            // The walk down the top copy waits on each entry before it knows
            // the next; the entries three levels below are a run of eight
            // whatever the sides, so they are fetched while it waits.
            if (const std::uint32_t ahead = ((t + 1) << 3) - 1; inTop && ahead < topCount) {
                __builtin_prefetch(top + ahead);
                __builtin_prefetch(top + ahead + 7);
            }
            const KdQueryLayout::Record& node = inTop ? top[t] : records[cur.begin];
            {
                // The node's own point, without a branch on its distance:
                // of the root of a square above the bound, the test below
                // fails as the bound test would have.
                const double d = std::sqrt(squaredDistance(q, node.c[0], node.c[1], node.c[2]));
                const std::int64_t pos = cur.begin;
                const bool take = (d < r) | ((d == r) & (pos > best));
                r = take ? d : r;
                best = take ? pos : best;
            }
            const unsigned a = node.link & 3u;
            const std::uint32_t lowEnd = node.link >> 2;
            const float cut = node.c[a];
            if (std::isnan(cut)) {
                // Only points that are not a number on this axis lie above
                // such a split; the low side has no bound from it.
                cur.begin += 1;
                cur.end = lowEnd;
                cur.t = childOf(t, 1);
                continue;
            }
            const float qa = qc[a];
            // The sides picked by index rather than by branch: which side
            // is near is a coin toss at every level.
            const unsigned farIsLow = qa < cut ? 0u : 1u;
            const std::uint32_t cuts[3] = {cur.begin + 1, lowEnd, cur.end};
            // |qa - cut| is cut - qa or qa - cut exactly, whichever is not negative.
            const float farOff = std::fabs(qa - cut);
            Frame& far = pending.pushSlot();
            far.begin = cuts[1 - farIsLow];
            far.end = cuts[2 - farIsLow];
            far.off[0] = cur.off[0];
            far.off[1] = cur.off[1];
            far.off[2] = cur.off[2];
            far.off[a] = std::max(cur.off[a], farOff);
            far.t = childOf(t, 2 - farIsLow);
            far.bound = far.begin < far.end ? boundOf(far.off) : INFINITY;
            cur.begin = cuts[farIsLow];
            cur.end = cuts[1 + farIsLow];
            cur.t = childOf(t, 1 + farIsLow);
        }
        rSquared = looseSquare(r);
        scanBucket(records, q, cur.begin, cur.end, rSquared, consider);
        bool more = false;
        while (!pending.empty()) {
            cur = pending.pop();
            if (cur.bound <= rSquared) {
                more = true;
                break;
            }
        }
        if (!more)
            break;
    }
    if (best < 0) {
        index = -1;
        return false;
    }
    index = layout.ids[static_cast<std::size_t>(best)];
    radius = r;
    return true;
}

inline bool strictlyInside(const KdPoint& lo, const KdPoint& hi, float x, float y, float z)
{
    return lo.x < x && x < hi.x && lo.y < y && y < hi.y && lo.z < z && z < hi.z;
}

// Box search over the query copy in search order. A subtree whose bounds
// lie strictly inside the box is listed whole (every point is a number
// then); one beyond a box side is skipped.
void layoutInBox(const KdQueryLayout& layout, const KdPoint& boxMin, const KdPoint& boxMax,
                 std::vector<std::int32_t>& indices)
{
    const KdQueryLayout::Record* const records = layout.records.data();
    const std::int32_t* const ids = layout.ids.data();
    const float bmin[3] = {boxMin.x, boxMin.y, boxMin.z}, bmax[3] = {boxMax.x, boxMax.y, boxMax.z};
    const bool wholeRuns = layout.allNumbers;
    struct Frame {
        std::uint32_t begin, end;
        float lo[3], hi[3];
    };
    SpillStack<Frame, 64> stack;
    stack.push(Frame{0, static_cast<std::uint32_t>(layout.records.size()), {layout.lo[0], layout.lo[1], layout.lo[2]}, {layout.hi[0], layout.hi[1], layout.hi[2]}});
    while (!stack.empty()) {
        const Frame f = stack.pop();
        if (wholeRuns && bmin[0] < f.lo[0] && f.hi[0] < bmax[0] && bmin[1] < f.lo[1] && f.hi[1] < bmax[1] &&
            bmin[2] < f.lo[2] && f.hi[2] < bmax[2]) {
            indices.insert(indices.end(), ids + f.begin, ids + f.end);
            continue;
        }
        if (f.end - f.begin <= kdBucketSize) {
            for (std::uint32_t pos = f.begin; pos < f.end; ++pos) {
                const KdQueryLayout::Record& p = records[pos];
                if (strictlyInside(boxMin, boxMax, p.c[0], p.c[1], p.c[2]))
                    indices.push_back(ids[pos]);
            }
            continue;
        }
        const KdQueryLayout::Record& node = records[f.begin];
        if (strictlyInside(boxMin, boxMax, node.c[0], node.c[1], node.c[2]))
            indices.push_back(ids[f.begin]);
        const unsigned a = node.link & 3u;
        const std::uint32_t lowEnd = node.link >> 2;
        const float cut = node.c[a];
        Frame low = f, high = f;
        low.begin = f.begin + 1;
        low.end = lowEnd;
        high.begin = lowEnd;
        const bool nan = std::isnan(cut);
        // Pushed high first so that the low subtree is listed first.
        if (!nan && high.begin < high.end && cut < bmax[a]) {
            high.lo[a] = std::max(high.lo[a], cut);
            stack.push(high);
        }
        if (low.begin < low.end && (nan || bmin[a] < cut)) {
            if (!nan)
                low.hi[a] = std::min(low.hi[a], cut);
            stack.push(low);
        }
    }
}

}  // namespace

bool KdTree::findNearest(const KdPoint& query, std::int32_t& index, double& radius) const
{
    const KdQueryLayout* layout = currentLayout();
    if (!layout)
        return findNearestInNodes(query, index, radius);
    index = -1;
    // Nothing lies within a radius that is not a number or below 0, and no
    // distance to a query that is not a number is within any radius.
    if (!(radius >= 0.0) || !isNumber(query) || layout->records.empty())
        return false;
    return layoutNearest(*layout, query, index, radius);
}

bool KdTree::findNearestInNodes(const KdPoint& query, std::int32_t& index, double& radius) const
{
    index = -1;
    if (!hasNode(rootIndex) || !(radius >= 0.0) || !isNumber(query))
        return false;

    const KdNode* base = nodes->nodes.data();
    const std::int32_t lower = nodes->lower, upper = nodes->upper;
    auto valid = [&](std::int32_t i) { return i > 0 && i >= lower && i <= upper; };
    double r = radius;

    // Walk down to the query's own cell first: the closest point on that
    // path bounds the search. Any radius between the nearest distance and
    // the caller's gives the same answer, so this only prunes harder.
    for (std::int32_t i = rootIndex; valid(i);) {
        const KdNode& node = base[i - lower];
        const double d = std::sqrt(squaredDistance(query, node.point.x, node.point.y, node.point.z));
        if (d < r)
            r = d;
        const int a = node.splitAxis;
        const float pa = node.point[a];
        i = std::isnan(pa) || query[a] < pa ? node.lowChild : node.highChild;
    }

    // Depth first, node before its low subtree before its high one. The
    // high side is decided after the low subtree, with the radius that search
    // leaves; as the radius only shrinks, a high side already out of reach
    // is dropped at once. A side is dropped only when its distance across the
    // split, in the single precision of the point test, is beyond the
    // radius, so no point that the test would accept is passed over. Above a
    // split that is not a number lie only points that are not one on its
    // axis, never found; below it, points anywhere.
    auto highInReach = [&](const KdNode& node, double radiusNow) {
        const int a = node.splitAxis;
        const float pa = node.point[a];
        return !std::isnan(pa) && !(pa - query[a] > radiusNow);
    };
    SpillStack<std::int32_t> pending;  // nodes whose high side is still open
    std::int32_t i = rootIndex;
    double rSquared = looseSquare(r);
    for (;;) {
        const KdNode& node = base[i - lower];
        const int a = node.splitAxis;
        const float pa = node.point[a], qa = query[a];
        if (std::fabs(qa - pa) <= r) {
            const double d2 = squaredDistance(query, node.point.x, node.point.y, node.point.z);
            if (d2 <= rSquared) {
                const double d = std::sqrt(d2);
                if (d <= r) {
                    index = node.pointIndex;
                    r = d;
                    rSquared = looseSquare(r);
                }
            }
        }
        const bool high = valid(node.highChild) && highInReach(node, r);
        if (valid(node.lowChild) && !(qa - pa > r)) {
            if (high)
                pending.push(i);
            i = node.lowChild;
            continue;
        }
        if (high) {
            i = node.highChild;
            continue;
        }
        i = 0;
        while (!pending.empty()) {
            const KdNode& open = base[pending.pop() - lower];
            if (highInReach(open, r)) {
                i = open.highChild;
                break;
            }
        }
        if (i == 0)
            break;
    }
    if (index > 0) {
        radius = r;
        return true;
    }
    index = -1;
    return false;
}

void KdTree::findInBox(const KdPoint& boxMin, const KdPoint& boxMax, std::int32_t startNode,
                       std::vector<std::int32_t>& indices) const
{
    const KdQueryLayout* layout = currentLayout();
    if (!layout || startNode != rootIndex) {
        findInBoxInNodes(boxMin, boxMax, startNode, indices);
        return;
    }
    // No point is strictly inside a box with a side that is not a number.
    if (!isNumber(boxMin) || !isNumber(boxMax) || layout->records.empty())
        return;
    layoutInBox(*layout, boxMin, boxMax, indices);
}

void KdTree::findInBoxInNodes(const KdPoint& boxMin, const KdPoint& boxMax, std::int32_t startNode,
                              std::vector<std::int32_t>& indices) const
{
    if (!hasNode(startNode) || !isNumber(boxMin) || !isNumber(boxMax))
        return;
    SpillStack<std::int32_t> stack;
    stack.push(startNode);
    const KdNode* base = nodes->nodes.data();
    const std::int32_t lower = nodes->lower, upper = nodes->upper;
    auto valid = [&](std::int32_t i) { return i > 0 && i >= lower && i <= upper; };
    while (!stack.empty()) {
        const KdNode& node = base[stack.pop() - lower];
        const KdPoint& p = node.point;
        if (strictlyInside(boxMin, boxMax, p.x, p.y, p.z))
            indices.push_back(node.pointIndex);
        const int a = node.splitAxis;
        const float pa = p[a];
        // Pushed high first so that the low subtree is listed first. Above
        // a split that is not a number lie only points that are not one on
        // its axis; below it, points anywhere.
        if (valid(node.highChild) && pa <= boxMax[a])
            stack.push(node.highChild);
        if (valid(node.lowChild) && !(boxMin[a] > pa))
            stack.push(node.lowChild);
    }
}

// ---- stream form ---------------------------------------------------------------

bool writeKdNode(std::ostream& out, const KdNode& node)
{
    unsigned char record[kdStreamNodeLength];
    encodeNode(node, record);
    out.write(reinterpret_cast<const char*>(record), kdStreamNodeLength);
    return static_cast<bool>(out);
}

bool readKdNode(std::istream& in, KdNode& node)
{
    unsigned char record[kdStreamNodeLength];
    in.read(reinterpret_cast<char*>(record), kdStreamNodeLength);
    if (in.gcount() != kdStreamNodeLength)
        return false;
    decodeNode(record, node);
    return true;
}

bool writeKdTree(std::ostream& out, const KdTree& tree, const char* title)
{
    unsigned char header[kdStreamHeaderLength] = {};
    header[0] = 'W';
    header[1] = 'Z';
    header[2] = 'R';
    header[3] = 1;
    header[4] = 0;
    putU16(header + 5, kdStreamHeaderLength);
    out.write(reinterpret_cast<const char*>(header), sizeof header);

    const std::int32_t count = tree.nodes ? std::clamp(tree.nodeCount, 0, tree.nodes->count()) : 0;
    unsigned char record[12];
    putI32(record + 0, tree.firstIndex);
    putI32(record + 4, tree.rootIndex);
    putI32(record + 8, count);
    out.write(reinterpret_cast<const char*>(record), sizeof record);

    TransferProgress progress(count, title);
    constexpr std::int32_t batch = 2048;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(count, batch)) * kdStreamNodeLength);
    std::size_t used = 0;
    for (std::int32_t i = 1; i <= count && out; ++i) {
        progress.beforeNode(i);
        encodeNode(tree.nodes->at(tree.nodes->lower + i - 1), buffer.data() + used);
        used += kdStreamNodeLength;
        if (used == buffer.size()) {
            out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(used));
            used = 0;
        }
    }
    if (used)
        out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(used));
    progress.finish();
    out.flush();
    return static_cast<bool>(out);
}

namespace {

// Bytes left between the current position and the end, or -1 when the
// stream cannot tell.
std::int64_t remainingBytes(std::istream& in)
{
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1))
        return -1;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    if (end == std::istream::pos_type(-1) || !in) {
        in.clear();
        in.seekg(here);
        return -1;
    }
    return static_cast<std::int64_t>(end - here);
}

// The links of a read tree must form one tree over all nodes: every child
// index in range, no node linked twice, the root linked by none and every
// node reachable from the root. Queries walk these links, so a cycle or a
// stray index would otherwise hang or read out of bounds.
bool validTreeStructure(const KdNodeArray& array, std::int32_t root, std::int32_t count)
{
    if (count == 0)
        return true;
    if (root < 1 || root > count)
        return false;
    std::vector<std::uint8_t> linked(static_cast<std::size_t>(count) + 1, 0);
    for (const KdNode& node : array.nodes) {
        if (node.splitAxis < 0 || node.splitAxis > 2)
            return false;
        if (node.pointIndex < 1 || node.pointIndex > count)
            return false;
        for (const std::int32_t child : {node.lowChild, node.highChild}) {
            if (child <= 0)
                continue;
            if (child > count || linked[static_cast<std::size_t>(child)])
                return false;
            linked[static_cast<std::size_t>(child)] = 1;
        }
    }
    if (linked[static_cast<std::size_t>(root)])
        return false;
    // With one parent per node and none for the root, no cycle is reachable
    // from the root; count what is.
    std::int32_t reached = 0;
    std::vector<std::int32_t> stack{root};
    while (!stack.empty()) {
        const KdNode& node = array.at(stack.back());
        stack.pop_back();
        ++reached;
        if (node.lowChild > 0)
            stack.push_back(node.lowChild);
        if (node.highChild > 0)
            stack.push_back(node.highChild);
    }
    return reached == count;
}

}  // namespace

bool readKdTree(std::istream& in, KdTree& tree, const char* title)
{
    unsigned char header[kdStreamHeaderLength];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() != kdStreamHeaderLength)
        return false;
    if (header[0] != 'W' || header[1] != 'Z' || header[2] != 'R')
        return false;
    const int headerLength = getU16(header + 5);
    if (headerLength < kdStreamHeaderLength || header[3] != 1)
        return false;
    if (headerLength > kdStreamHeaderLength) {
        const std::streamsize extra = headerLength - kdStreamHeaderLength;
        in.ignore(extra);
        if (in.gcount() != extra)
            return false;
    }

    unsigned char record[12];
    in.read(reinterpret_cast<char*>(record), sizeof record);
    if (in.gcount() != static_cast<std::streamsize>(sizeof record))
        return false;
    const std::int32_t firstIndex = getI32(record + 0);
    const std::int32_t rootIndex = getI32(record + 4);
    const std::int32_t count = getI32(record + 8);
    if (count < 0)
        return false;
    const std::int64_t available = remainingBytes(in);
    const std::int64_t needed = static_cast<std::int64_t>(count) * kdStreamNodeLength;
    if (available >= 0 && available < needed)
        return false;

    // From here on a failure leaves the tree empty rather than half read.
    tree.clear();
    std::unique_ptr<KdNodeArray> array;
    try {
        if (available >= 0) {
            array = std::make_unique<KdNodeArray>(1, count);
        } else {
            // Size unknown: grow as records arrive instead of trusting the count.
            array = std::make_unique<KdNodeArray>(1, 0);
            array->nodes.reserve(static_cast<std::size_t>(std::min<std::int32_t>(count, 65536)));
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }

    {
        TransferProgress progress(count, title);
        constexpr std::int32_t batch = 2048;
        std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(count, batch)) * kdStreamNodeLength);
        std::int32_t i = 1;
        while (i <= count) {
            const std::int32_t chunk = std::min(batch, count - i + 1);
            const std::streamsize bytes = static_cast<std::streamsize>(chunk) * kdStreamNodeLength;
            in.read(reinterpret_cast<char*>(buffer.data()), bytes);
            if (in.gcount() != bytes)
                return false;
            try {
                for (std::int32_t k = 0; k < chunk; ++k, ++i) {
                    progress.beforeNode(i);
                    if (available < 0)
                        array->nodes.emplace_back();
                    decodeNode(buffer.data() + static_cast<std::size_t>(k) * kdStreamNodeLength, array->at(i));
                }
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
    }
    array->upper = count;

    if (!validTreeStructure(*array, rootIndex, count))
        return false;

    tree.firstIndex = firstIndex;
    tree.rootIndex = rootIndex;
    tree.nodeCount = count;
    tree.nodes = std::move(array);
    tree.refreshQueryLayout();
    return true;
}

// ---- progress hooks ----------------------------------------------------------

KdProgressBeginFn setKdProgressBegin(KdProgressBeginFn fn) { return progressBegin = fn; }
KdProgressStepFn setKdProgressStep(KdProgressStepFn fn) { return progressStep = fn; }
KdProgressTextFn setKdProgressText(KdProgressTextFn fn) { return progressText = fn; }
KdProgressEndFn setKdProgressEnd(KdProgressEndFn fn) { return progressEnd = fn; }

KdProgressBeginFn kdProgressBegin() { return silencedScopes ? nullptr : progressBegin.load(); }
KdProgressStepFn kdProgressStep() { return silencedScopes ? nullptr : progressStep.load(); }
KdProgressTextFn kdProgressText() { return silencedScopes ? nullptr : progressText.load(); }
KdProgressEndFn kdProgressEnd() { return silencedScopes ? nullptr : progressEnd.load(); }

KdProgressSilenced::KdProgressSilenced() { ++silencedScopes; }
KdProgressSilenced::~KdProgressSilenced() { --silencedScopes; }

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("setKdProgressBegin", [] { return progressBegin.load() != nullptr; });
const SeamListing listedSeam2("setKdProgressStep", [] { return progressStep.load() != nullptr; });
const SeamListing listedSeam3("setKdProgressText", [] { return progressText.load() != nullptr; });
const SeamListing listedSeam4("setKdProgressEnd", [] { return progressEnd.load() != nullptr; });
}  // namespace
