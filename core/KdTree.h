#pragma once

// Balanced k-d tree over single-precision points, and its binary stream form
// (the `.wzr` registration data file is exactly one such stream).
//
// Nodes and points are numbered from 1; an index of 0 or below means "none".
// Once built, node i holds point i. Nodes keep their point and normal records
// inline (with a presence flag) so that a tree of a whole scan is one
// contiguous array and no point costs an allocation of its own.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

// One point record, 16 bytes. Also used for normals (image coordinates 0).
struct KdPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::uint16_t imageX = 0;  // scan column the point came from, 0 when unknown
    std::uint16_t imageY = 0;  // scan row

    constexpr KdPoint() = default;
    constexpr KdPoint(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Copy of p's coordinates without its image coordinates. (Plain copying
    // and assignment copy everything.)
    static constexpr KdPoint coordinatesOf(const KdPoint& p) { return KdPoint(p.x, p.y, p.z); }

    float operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
    float& operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }

    double length() const;
};

static_assert(sizeof(KdPoint) == 16);

inline KdPoint operator+(const KdPoint& a, const KdPoint& b) { return KdPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
inline KdPoint operator-(const KdPoint& a, const KdPoint& b) { return KdPoint(a.x - b.x, a.y - b.y, a.z - b.z); }

struct KdNode {
    std::int32_t pointIndex = 0;
    std::int32_t highChild = -1;  // subtree at or above this node on the split axis
    std::int32_t lowChild = -1;   // subtree below it
    std::int8_t splitAxis = 0;    // 0, 1, 2 = x, y, z
    std::int8_t flag = 0;         // reserved, carried through unchanged
    bool hasPoint = false;
    bool hasNormal = false;
    KdPoint point;
    KdPoint normal;

    KdNode() = default;
    KdNode(const KdNode& other) { copyFrom(other); }
    KdNode& operator=(const KdNode& other)
    {
        if (this != &other) {
            reset();
            copyFrom(other);
        }
        return *this;
    }

    // Back to the state of a new node: index 0, no children, no records.
    void reset();

private:
    void copyFrom(const KdNode& other);
};

// Node storage with inclusive index bounds.
class KdNodeArray {
public:
    // Every node zeroed: children 0, no point or normal record.
    KdNodeArray(std::int32_t lower, std::int32_t upper);

    std::int32_t lower;
    std::int32_t upper;
    std::vector<KdNode> nodes;

    std::int32_t count() const { return static_cast<std::int32_t>(nodes.size()); }
    KdNode& at(std::int32_t i) { return nodes[static_cast<std::size_t>(i - lower)]; }
    const KdNode& at(std::int32_t i) const { return nodes[static_cast<std::size_t>(i - lower)]; }

    // Stable reorder of the nodes ascending under `compare`.
    void sortNodes(bool (*compare)(const KdNode&, const KdNode&));
};

bool kdCompareX(const KdNode& a, const KdNode& b);
bool kdCompareY(const KdNode& a, const KdNode& b);
bool kdCompareZ(const KdNode& a, const KdNode& b);
bool kdCompareIndex(const KdNode& a, const KdNode& b);
// -1, 0 or 1 in the order of the three coordinate predicates.
int kdCompareOnAxis(const KdNode& a, const KdNode& b, int axis);

// Table of 32-bit integers with inclusive bounds; cell (x, y) lies at
// (y - lowY) * width + (x - lowX). The build uses x = 1..n (rows) and
// y = 0..2 (one presorted index column per coordinate).
class IntGrid2D {
public:
    IntGrid2D(std::int32_t lowX, std::int32_t lowY, std::int32_t highX, std::int32_t highY);

    std::int32_t lowX, lowY, highX, highY;
    std::int32_t width, height;
    std::vector<std::int32_t> cells;

    std::int32_t& cellAt(std::int32_t x, std::int32_t y)
    {
        return cells[static_cast<std::size_t>(y - lowY) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x - lowX)];
    }
    std::int32_t cellAt(std::int32_t x, std::int32_t y) const
    {
        return cells[static_cast<std::size_t>(y - lowY) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x - lowX)];
    }
};

// Query copy of a tree: points in the tree's own search order (node, low
// subtree, high subtree), so that every subtree is one contiguous run and
// small subtrees are scanned as flat buckets. Defined with the queries.
struct KdQueryLayout;

class KdTree {
public:
    KdTree();
    KdTree(const KdTree&) = delete;
    KdTree& operator=(const KdTree&) = delete;
    KdTree(KdTree&&) noexcept;
    KdTree& operator=(KdTree&&) noexcept;
    ~KdTree();

    std::int32_t firstIndex = 1;
    std::int32_t rootIndex = 0;
    std::int32_t nodeCount = 0;
    std::unique_ptr<KdNodeArray> nodes;

    // Node array 1..n, every node with a zero point and normal record.
    // Clears the tree and returns false when memory runs out.
    bool allocateNodes(std::int32_t n);
    void clear();

    // The whole build over n points: allocate, fill node i with point i
    // (and normal i when given), pick the root and split, each median by
    // its (coordinate, index) order, so the tree is node for node the one
    // that presorted columns and build() give. dims 2 splits on x and y
    // only, 3 (or more) on all three. Also makes the query copy.
    // Returns false when memory runs out (the tree is then empty).
    // threads caps the threads the build uses (0: as many as the machine
    // has, 1: the calling thread only); the tree is the same either way.
    bool buildFromPoints(const KdPoint* points, std::int32_t n, int dims, const KdPoint* normals = nullptr,
                         int threads = 0);

    // One level of the recursive split over a subset given as presorted
    // index columns; links the subtree's median to parentIndex as its high
    // child (side 1) or low child (any other side). The top level
    // (parentIndex 0) also makes the query copy, as a whole build does.
    void build(int axis, std::int32_t parentIndex, int side, const IntGrid2D& grid, int dims);

    // Nearest point within radius. On success index is the point index and
    // radius the distance to it; otherwise index is -1, radius unchanged.
    // A point exactly at the radius counts; of equally near points the one
    // last in the order node, low subtree, high subtree wins. A query or
    // radius that is not a number finds nothing. A subtree is passed over
    // only when its distance across the split, in the single precision of
    // the distances, is beyond the radius, and below a split that is not a
    // number it is always searched (its points are numbers on that axis),
    // so no point within the radius is missed. The box search likewise.
    bool findNearest(const KdPoint& query, std::int32_t& index, double& radius) const;

    // Appends the point index of every node under startNode whose point lies
    // strictly inside the box (order: node, low subtree, high subtree).
    void findInBox(const KdPoint& boxMin, const KdPoint& boxMax, std::int32_t startNode,
                   std::vector<std::int32_t>& indices) const;

    // Queries read a copy of the nodes that the build, the top-level split
    // and readKdTree make. Code that edits node points or links directly
    // afterwards calls this to make the copy again from the nodes as they
    // are now. Without a copy (or for a tree too large for one) queries walk
    // the node array itself, with the same answers.
    void refreshQueryLayout();
    bool hasQueryLayout() const;

    // The same queries over the node array only, never the copy.
    bool findNearestInNodes(const KdPoint& query, std::int32_t& index, double& radius) const;
    void findInBoxInNodes(const KdPoint& boxMin, const KdPoint& boxMax, std::int32_t startNode,
                          std::vector<std::int32_t>& indices) const;

private:
    bool hasNode(std::int32_t i) const { return nodes && i >= nodes->lower && i <= nodes->upper; }
    const KdQueryLayout* currentLayout() const;

    std::unique_ptr<KdQueryLayout> layout_;
};

// Stream form: 128-byte header ('W','Z','R', version 1, 0, header length
// 128 as uint16, zeros), the tree record (firstIndex, rootIndex, nodeCount as
// int32), then nodeCount 42-byte node records. Little-endian throughout.
constexpr int kdStreamHeaderLength = 128;
constexpr int kdStreamNodeLength = 42;

// Returns false when the stream fails.
bool writeKdTree(std::ostream& out, const KdTree& tree, const char* title);
// Reads a tree from the stream's current position. Returns false for a
// stream that is not a well-formed version-1 tree: wrong magic, header
// length below 128, any version but 1, a node count that the stream cannot
// hold, a truncated stream, or child, point or axis values out of range (or
// child links that do not form a tree). A failure in the header or the tree
// record leaves the tree as it was; a failure in the nodes leaves it empty.
bool readKdTree(std::istream& in, KdTree& tree, const char* title);

bool writeKdNode(std::ostream& out, const KdNode& node);
bool readKdNode(std::istream& in, KdNode& node);

// Progress hooks, empty until the application installs its progress display.
// The stream routines report begin, step and end; nothing here calls text.
using KdProgressBeginFn = void (*)(const char* title, int steps, bool withCancel);
using KdProgressStepFn = void (*)(int step, int steps, bool absolute);
using KdProgressTextFn = void (*)(const char* text);
using KdProgressEndFn = bool (*)();

KdProgressBeginFn setKdProgressBegin(KdProgressBeginFn fn);
KdProgressStepFn setKdProgressStep(KdProgressStepFn fn);
KdProgressTextFn setKdProgressText(KdProgressTextFn fn);
KdProgressEndFn setKdProgressEnd(KdProgressEndFn fn);

// While it lives, the k-d tree routines and kdProgress*() on the calling
// thread see no hooks (for a run that shows its own progress); every other
// thread keeps the installed ones. Scopes nest.
class KdProgressSilenced {
public:
    KdProgressSilenced();
    ~KdProgressSilenced();
    KdProgressSilenced(const KdProgressSilenced&) = delete;
    KdProgressSilenced& operator=(const KdProgressSilenced&) = delete;
};

// The installed hooks (null when unset or silenced on the calling thread),
// for code that reports through the same display, such as the registration
// driver.
KdProgressBeginFn kdProgressBegin();
KdProgressStepFn kdProgressStep();
KdProgressTextFn kdProgressText();
KdProgressEndFn kdProgressEnd();
