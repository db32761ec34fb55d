#include "MsTree.h"

#include "MeshTrace.h"
#include "PointNeighbours.h"

#include <algorithm>
#include <cstdio>

namespace {

// The queue is a four-way heap on (weight, order): half the depth of a
// binary one, and a node's children share two cache lines, which matters
// once millions of crossings wait. (weight, order) is unique, so the order
// in which crossings leave does not depend on the heap's shape.
constexpr std::size_t kArity = 4;

template <typename C>
bool before(const C& a, const C& b)
{
    return a.weight != b.weight ? a.weight < b.weight : a.order < b.order;
}

template <typename C>
void pushQueue(std::vector<C>& queue, const C& c)
{
    queue.push_back(c);
    std::size_t i = queue.size() - 1;
    while (i > 0) {
        const std::size_t parent = (i - 1) / kArity;
        if (!before(c, queue[parent]))
            break;
        queue[i] = queue[parent];
        i = parent;
    }
    queue[i] = c;
}

template <typename C>
C popQueue(std::vector<C>& queue)
{
    const C top = queue.front();
    const C last = queue.back();
    queue.pop_back();
    const std::size_t n = queue.size();
    if (n == 0)
        return top;
    std::size_t i = 0;
    for (;;) {
        const std::size_t first = kArity * i + 1;
        if (first >= n)
            break;
        const std::size_t end = std::min(first + kArity, n);
        std::size_t best = first;
        for (std::size_t j = first + 1; j < end; ++j)
            if (before(queue[j], queue[best]))
                best = j;
        if (!before(queue[best], last))
            break;
        queue[i] = queue[best];
        i = best;
    }
    queue[i] = last;
    return top;
}

double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void MsTree::setCloud(MeshPoint* points, int count)
{
    cloud_ = points;
    source_.assign(points ? static_cast<std::size_t>(std::max(count, 0)) : 0u, 0u);
}

void MsTree::reset()
{
    queue_.clear();
    crossings_.clear();
    entered_ = 0;
    offered_ = edges_ = visited_ = flipped_ = 0;
}

template <class Queue>
void MsTree::offerCheaper(MeshPoint* point, Queue&& queue)
{
    for (int i = 0; i < point->neighbourCount; ++i) {
        MeshPoint* b = point->neighbour(i);
        if (!b->hasPlane || b->oriented)
            continue;
        ++offered_;
        // Prim's algorithm needs only each point's cheapest crossing; an
        // equal one offered later leaves after the earlier one, so it is
        // dropped too and the tree is the same as with every offer queued.
        const double weight = point->weights ? point->weights[i] : 0.0;
        if (weight >= b->treeWeight)
            continue;
        b->treeWeight = weight;
        queue(b, weight);
    }
}

void MsTree::offerNeighbours(MeshPoint* point)
{
    offerCheaper(point, [&](MeshPoint* b, double weight) {
        pushQueue(queue_, Connection{weight, entered_++, point, b});
    });
}

void MsTree::offerCrossings(std::uint32_t index)
{
    offerCheaper(cloud_ + index, [&](MeshPoint* b, double weight) {
        const auto to = static_cast<std::uint32_t>(b - cloud_);
        source_[to] = index;
        pushQueue(crossings_, Crossing{weight, static_cast<std::uint32_t>(entered_++), to});
    });
}

void MsTree::buildFromCrossings(MeshPoint* root)
{
    reset();
    offerCrossings(static_cast<std::uint32_t>(root - cloud_));
    while (!crossings_.empty()) {
        const Crossing c = popQueue(crossings_);
        MeshPoint* to = cloud_ + c.to;
        if (to->oriented)
            continue;
        MeshPoint* from = cloud_ + source_[c.to];
        to->oriented = 1;
        to->nextSibling = nullptr;
        if (from->lastChild)
            from->lastChild->nextSibling = to;
        else
            from->firstChild = to;
        from->lastChild = to;
        ++edges_;
        offerCrossings(c.to);
    }
}

void MsTree::build(MeshPoint* root)
{
    if (cloud_) {
        buildFromCrossings(root);
        return;
    }
    reset();
    offerNeighbours(root);
    while (!queue_.empty()) {
        const Connection c = popQueue(queue_);
        if (c.to->oriented)
            continue;
        c.to->oriented = 1;
        c.to->nextSibling = nullptr;
        if (c.from->lastChild)
            c.from->lastChild->nextSibling = c.to;
        else
            c.from->firstChild = c.to;
        c.from->lastChild = c.to;
        ++edges_;
        offerNeighbours(c.to);
    }
}

void MsTree::orient(MeshPoint* node)
{
    // Depth first with a stack of our own: a tree over a long scan line can
    // be as deep as the cloud is large.
    auto enter = [this](MeshPoint* p) {
        if (!p->hasPlane) {
            std::printf("Error \n");
            std::fflush(stdout);
        }
        ++visited_;
        walk_.push_back(p);
    };
    walk_.clear();
    enter(node);
    while (!walk_.empty()) {
        MeshPoint* parent = walk_.back();
        MeshPoint* child = parent->firstChild;
        if (!child) {
            parent->lastChild = nullptr;
            walk_.pop_back();
            continue;
        }
        // The child leaves the list before its own subtree is walked, as the
        // list is consumed child by child.
        parent->firstChild = child->nextSibling;
        child->nextSibling = nullptr;
        if (child->entry)
            child->entry->reached = 1;
        if (dot(parent->plane.normal, child->plane.normal) < 0.0) {
            child->plane.flip();
            ++flipped_;
        }
        enter(child);
    }
}

void MsTree::report() const
{
    meshTrace("  MsTree: Contains %d connections\n\n", edges_);
    meshTrace("  OrientPlanes: Nodes Visited: %d, Nodes Flipped: %d\n", visited_, flipped_);
}
