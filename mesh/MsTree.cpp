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

// Takes the top off the heap and sifts its last entry down into the gap;
// place(at, c) puts c at position at (a heap that tracks its entries'
// places notes it there).
template <typename C, typename Place>
C popHeap(std::vector<C>& queue, Place&& place)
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
        place(i, queue[best]);
        i = best;
    }
    place(i, last);
    return top;
}

template <typename C>
C popQueue(std::vector<C>& queue)
{
    return popHeap(queue, [&queue](std::size_t at, const C& c) { queue[at] = c; });
}

double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void MsTree::setCloud(MeshPoint* points, int count)
{
    cloud_ = points;
    const std::size_t n = points ? static_cast<std::size_t>(std::max(count, 0)) : 0u;
    source_.assign(n, 0u);
    open_.resize(n);
    cheapest_.resize(n);
    slot_.assign(n, kNoSlot);
    for (std::size_t i = 0; i < n; ++i) {
        open_[i] = points[i].hasPlane && !points[i].oriented ? 1 : 0;
        cheapest_[i] = points[i].treeWeight;
    }
}

void MsTree::reset()
{
    queue_.clear();
    for (const Crossing& c : crossings_)
        slot_[c.to] = kNoSlot;
    crossings_.clear();
    entered_ = 0;
    offered_ = edges_ = visited_ = flipped_ = 0;
    pendingVisited_ = pendingFlipped_ = 0;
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
    // The same offers as offerCheaper, with the marks and cheapest weights
    // read from the tree's own arrays: the neighbours themselves lie all
    // over a cloud in scan order, a miss each.
    const MeshPoint* point = cloud_ + index;
    const double* weights = point->weights;
    MeshVertex* const* neighbours = point->neighbours;
    for (int i = 0; i < point->neighbourCount; ++i) {
        const auto to = static_cast<std::uint32_t>(static_cast<const MeshPoint*>(neighbours[i]) - cloud_);
        if (!open_[to])
            continue;
        ++offered_;
        const double weight = weights ? weights[i] : 0.0;
        if (weight >= cheapest_[to])
            continue;
        cheapest_[to] = weight;
        source_[to] = index;
        queueCrossing(Crossing{weight, static_cast<std::uint32_t>(entered_++), to});
    }
}

// The crossings' heap holds one crossing a point, its cheapest: a cheaper
// offer takes the place of the one queued (always ahead of it in the
// order). The lazy heap of the pointer queue leaves the same points in the
// same order, but holds three offers a point on a smooth cloud, which it
// then had to sift out one by one.
void MsTree::placeCrossing(std::size_t at, const Crossing& c)
{
    crossings_[at] = c;
    slot_[c.to] = static_cast<std::uint32_t>(at);
}

void MsTree::queueCrossing(const Crossing& c)
{
    std::size_t i = slot_[c.to];
    if (i == kNoSlot) {
        crossings_.push_back(c);
        i = crossings_.size() - 1;
    }
    while (i > 0) {
        const std::size_t parent = (i - 1) / kArity;
        if (!before(c, crossings_[parent]))
            break;
        placeCrossing(i, crossings_[parent]);
        i = parent;
    }
    placeCrossing(i, c);
}

MsTree::Crossing MsTree::popCrossing()
{
    slot_[crossings_.front().to] = kNoSlot;
    return popHeap(crossings_, [this](std::size_t at, const Crossing& c) { placeCrossing(at, c); });
}

void MsTree::buildFromCrossings(MeshPoint* root, bool orientNow)
{
    reset();
    const auto first = static_cast<std::uint32_t>(root - cloud_);
    // The caller has marked the root already.
    open_[first] = 0;
    offerCrossings(first);
    while (!crossings_.empty()) {
        // Only points in no tree yet are queued, once each.
        const Crossing c = popCrossing();
        open_[c.to] = 0;
        MeshPoint* to = cloud_ + c.to;
        MeshPoint* from = cloud_ + source_[c.to];
        to->oriented = 1;
        ++edges_;
        if (orientNow) {
            // A point leaves the queue after its parent, whose side is then
            // final: the walk's flip, made here.
            if (to->entry)
                to->entry->reached = 1;
            if (dot(from->plane.normal, to->plane.normal) < 0.0) {
                to->plane.flip();
                ++pendingFlipped_;
            }
            ++pendingVisited_;
        } else {
            to->nextSibling = nullptr;
            if (from->lastChild)
                from->lastChild->nextSibling = to;
            else
                from->firstChild = to;
            from->lastChild = to;
        }
        offerCrossings(c.to);
    }
}

void MsTree::buildOriented(MeshPoint* root)
{
    if (cloud_)
        buildFromCrossings(root, true);
    else
        build(root);
}

void MsTree::build(MeshPoint* root)
{
    if (cloud_) {
        buildFromCrossings(root, false);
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
    // The points a tree built oriented has already turned.
    visited_ += pendingVisited_;
    flipped_ += pendingFlipped_;
    pendingVisited_ = pendingFlipped_ = 0;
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
