#include "KdTree.h"

#include <algorithm>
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

KdProgressBeginFn progressBegin = nullptr;
KdProgressStepFn progressStep = nullptr;
KdProgressTextFn progressText = nullptr;
KdProgressEndFn progressEnd = nullptr;

// Depth-first work stack that lives on the call stack for any sensibly
// shaped tree and spills to the heap only for degenerate ones.
template <typename T, std::size_t N = 96>
class SpillStack
{
public:
    void push(const T& v)
    {
        if (count_ < N)
            local_[count_] = v;
        else
            spill_.push_back(v);
        ++count_;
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
    std::array<T, N> local_{};
    std::vector<T> spill_;
    std::size_t count_ = 0;
};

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
struct TransferProgress
{
    explicit TransferProgress(std::int32_t count, const char* title)
        : stride(std::max<std::int32_t>(count / 20, 1)), active(progressBegin != nullptr)
    {
        if (active)
            progressBegin(title ? title : "", 20, false);
    }
    void beforeNode(std::int32_t i)
    {
        if (active && i % stride == 1 && progressStep)
            progressStep(step++, 20, true);
    }
    void finish()
    {
        if (active && progressEnd)
            progressEnd();
        active = false;
    }
    ~TransferProgress() { finish(); }

    std::int32_t stride;
    int step = 0;
    bool active;
};

// ---- build -------------------------------------------------------------------

struct SplitContext
{
    KdNode* nodes;          // node e at nodes[e - lower]
    std::int32_t lower;
    std::int32_t* columns[3];
    std::int32_t* scratch;  // one slot per row, disjoint between subtrees
    std::uint8_t* high;     // per node index: 1 when on the high side of its split
    int dims;
    int columnCount;        // columns kept in order (z is never split with dims 2)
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

int threadLevelsForMachine()
{
    unsigned hw = std::thread::hardware_concurrency();
    int levels = 0;
    while (hw > 1 && levels < 6) {
        hw /= 2;
        ++levels;
    }
    return levels;
}

} // namespace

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
} // namespace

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

bool KdTree::allocateNodes(std::int32_t n)
{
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
    nodes.reset();
    nodeCount = 0;
    firstIndex = 1;
}

bool KdTree::buildFromPoints(const KdPoint* points, std::int32_t n, int dims, const KdPoint* normals)
{
    clear();
    rootIndex = 0;
    if (n <= 0 || !points)
        return n == 0;
    if (!allocateNodes(n))
        return false;
    dims = std::clamp(dims, 1, 3);

    for (std::int32_t i = 1; i <= n; ++i) {
        KdNode& node = nodes->at(i);
        node.pointIndex = i;
        node.point = points[i - 1];
        if (normals)
            node.normal = KdPoint::coordinatesOf(normals[i - 1]);
    }

    const int columnCount = dims == 2 ? 2 : 3;
    const std::size_t rows = static_cast<std::size_t>(n);
    std::vector<std::int32_t> columns[3], scratch;
    std::vector<std::uint8_t> high;
    try {
        for (int c = 0; c < columnCount; ++c)
            columns[c].resize(rows);
        scratch.resize(rows);
        high.resize(rows + 1);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }

    // Presort each column once by (coordinate, index); every level of the
    // split then only partitions.
    // Keys sit beside their indices so the sort never gathers from the
    // point array.
    struct Key { float value; std::int32_t index; };
    std::vector<Key> keys[3];
    try {
        for (int c = 0; c < columnCount; ++c)
            keys[c].resize(rows);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    auto sortColumn = [&](int c) {
        std::vector<Key>& k = keys[c];
        for (std::size_t i = 0; i < rows; ++i)
            k[i] = Key{points[i][c], static_cast<std::int32_t>(i + 1)};
        std::sort(k.begin(), k.end(), [](const Key& a, const Key& b) {
            return kdOrderBefore(a.value, a.index, b.value, b.index);
        });
        std::vector<std::int32_t>& col = columns[c];
        for (std::size_t i = 0; i < rows; ++i)
            col[i] = k[i].index;
        std::vector<Key>().swap(k);
    };
    const int threadLevels = threadLevelsForMachine();
    if (threadLevels > 0 && rows >= parallelSplitRows) {
        std::vector<std::thread> sorters;
        for (int c = 1; c < columnCount; ++c) {
            try {
                sorters.emplace_back(sortColumn, c);
            } catch (const std::system_error&) {
                sortColumn(c);
            }
        }
        sortColumn(0);
        for (std::thread& t : sorters)
            t.join();
    } else {
        for (int c = 0; c < columnCount; ++c)
            sortColumn(c);
    }

    rootIndex = columns[0][(rows + 1) / 2 - 1];
    SplitContext ctx{nodes->nodes.data(), nodes->lower,
                     {columns[0].data(), columns[1].data(), columnCount > 2 ? columns[2].data() : nullptr},
                     scratch.data(), high.data(), dims, columnCount};
    splitRange(ctx, 0, 0, 0, 0, rows, threadLevels);
    return true;
}

void KdTree::build(int axis, std::int32_t parentIndex, int side, const IntGrid2D& grid, int dims)
{
    dims = std::clamp(dims, 1, 3);
    const std::int32_t n = grid.highX;
    if (!nodes || n <= 0 || grid.height < 3 || axis < 0 || axis >= dims)
        return;
    const std::size_t rows = static_cast<std::size_t>(n);
    std::vector<std::int32_t> columns[3];
    for (int c = 0; c < 3; ++c) {
        columns[c].resize(rows);
        for (std::int32_t k = 0; k < n; ++k)
            columns[c][static_cast<std::size_t>(k)] = grid.cellAt(grid.lowX + k, grid.lowY + c);
    }
    std::vector<std::int32_t> scratch(rows);
    std::vector<std::uint8_t> high(static_cast<std::size_t>(nodes->upper) + 1);
    SplitContext ctx{nodes->nodes.data(), nodes->lower,
                     {columns[0].data(), columns[1].data(), columns[2].data()},
                     scratch.data(), high.data(), dims, 3};
    splitRange(ctx, axis, parentIndex, side, 0, rows, 0);
}

bool KdTree::findNearest(const KdPoint& query, std::int32_t& index, double& radius) const
{
    index = -1;
    if (!hasNode(rootIndex))
        return false;

    const KdNode* base = nodes->nodes.data();
    const std::int32_t lower = nodes->lower, upper = nodes->upper;
    double r = radius;

    // Walk down to the query's own cell first: the closest point on that
    // path bounds the search. Any radius between the nearest distance and
    // the caller's gives the same answer, so this only prunes harder.
    for (std::int32_t i = rootIndex; i > 0 && i <= upper;) {
        const KdNode& node = base[i - lower];
        const float dx = query.x - node.point.x;
        const float dy = query.y - node.point.y;
        const float dz = query.z - node.point.z;
        const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                                   static_cast<double>(dz) * dz);
        if (d < r)
            r = d;
        const int a = node.splitAxis;
        i = query[a] < node.point[a] ? node.lowChild : node.highChild;
    }

    // Depth first, node before its low subtree before its high one. The
    // high side is decided after the low subtree, with the radius that search
    // leaves; as the radius only shrinks, a high side already out of reach
    // is dropped at once.
    SpillStack<std::int32_t> pending; // nodes whose high side is still open
    std::int32_t i = rootIndex;
    double rSquared = r * r * (1.0 + 1e-12); // loose filter before the exact test
    for (;;) {
        const KdNode& node = base[i - lower];
        const int a = node.splitAxis;
        const float pa = node.point[a], qa = query[a];
        if (std::fabs(qa - pa) <= r) {
            const float dx = query.x - node.point.x;
            const float dy = query.y - node.point.y;
            const float dz = query.z - node.point.z;
            const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                              static_cast<double>(dz) * dz;
            if (d2 <= rSquared) {
                const double d = std::sqrt(d2);
                if (d <= r) {
                    index = node.pointIndex;
                    r = d;
                    rSquared = r * r * (1.0 + 1e-12);
                }
            }
        }
        const bool high = node.highChild > 0 && node.highChild <= upper && pa - r <= qa;
        if (node.lowChild > 0 && node.lowChild <= upper && pa + r >= qa) {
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
            const int oa = open.splitAxis;
            if (open.point[oa] - r <= query[oa]) {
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
    return false;
}

void KdTree::findInBox(const KdPoint& boxMin, const KdPoint& boxMax, std::int32_t startNode,
                       std::vector<std::int32_t>& indices) const
{
    if (!hasNode(startNode))
        return;
    SpillStack<std::int32_t> stack;
    stack.push(startNode);
    const KdNode* base = nodes->nodes.data();
    const std::int32_t lower = nodes->lower, upper = nodes->upper;
    while (!stack.empty()) {
        const KdNode& node = base[stack.pop() - lower];
        const KdPoint& p = node.point;
        if (boxMin.x < p.x && p.x < boxMax.x && boxMin.y < p.y && p.y < boxMax.y &&
            boxMin.z < p.z && p.z < boxMax.z)
            indices.push_back(node.pointIndex);
        const int a = node.splitAxis;
        // Pushed high first so that the low subtree is listed first.
        if (node.highChild > 0 && node.highChild <= upper && p[a] <= boxMax[a])
            stack.push(node.highChild);
        if (node.lowChild > 0 && node.lowChild <= upper && boxMin[a] <= p[a])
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

} // namespace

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
    return true;
}

// ---- progress hooks ----------------------------------------------------------

KdProgressBeginFn setKdProgressBegin(KdProgressBeginFn fn) { return progressBegin = fn; }
KdProgressStepFn setKdProgressStep(KdProgressStepFn fn) { return progressStep = fn; }
KdProgressTextFn setKdProgressText(KdProgressTextFn fn) { return progressText = fn; }
KdProgressEndFn setKdProgressEnd(KdProgressEndFn fn) { return progressEnd = fn; }

KdProgressBeginFn kdProgressBegin() { return progressBegin; }
KdProgressStepFn kdProgressStep() { return progressStep; }
KdProgressTextFn kdProgressText() { return progressText; }
KdProgressEndFn kdProgressEnd() { return progressEnd; }
