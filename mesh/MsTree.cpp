#include "MsTree.h"

#include "MeshTrace.h"
#include "MeshThreads.h"
#include "PointNeighbours.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

// The queue is a four-way heap on (weight, order): half the depth of a
// binary one, and a node's children share two cache lines, which matters
// once millions of crossings wait. (weight, order) is unique, so the order
// in which crossings leave does not depend on the heap's shape.
constexpr std::size_t kArity = 4;

// Both comparisons made, not one chosen by the other: the heap's sifts
// then need no branch the weights of a cloud leave to chance.
template <typename C>
bool before(const C& a, const C& b)
{
    return (a.weight < b.weight) | ((a.weight == b.weight) & (a.order < b.order));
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

// Sifts `last` down from the top of a heap of n entries into the gap there:
// at(j) reads entry j, place(at, c) puts c at position at (a heap that
// tracks its entries' places notes it there).
template <typename C, typename At, typename Place>
void siftDown(std::size_t n, const C& last, At&& at, Place&& place)
{
    std::size_t i = 0;
    for (;;) {
        const std::size_t first = kArity * i + 1;
        if (first >= n)
            break;
        const std::size_t end = std::min(first + kArity, n);
        std::size_t best = first;
        for (std::size_t j = first + 1; j < end; ++j)
            if (before(at(j), at(best)))
                best = j;
        if (!before(at(best), last))
            break;
        place(i, at(best));
        i = best;
    }
    place(i, last);
}

// Takes the top off the heap and sifts its last entry down into the gap.
template <typename C, typename Place>
C popHeap(std::vector<C>& queue, Place&& place)
{
    const C top = queue.front();
    const C last = queue.back();
    queue.pop_back();
    if (!queue.empty())
        siftDown(
            queue.size(), last, [&queue](std::size_t j) -> const C& { return queue[j]; }, place);
    return top;
}

template <typename C>
C popQueue(std::vector<C>& queue)
{
    return popHeap(queue, [&queue](std::size_t at, const C& c) { queue[at] = c; });
}

double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void MsTree::setCloud(MeshPoint* points, int count, int threads, const PointVoxelMap* order)
{
    cloud_ = points;
    threads_ = threads;
    const std::size_t n = points ? static_cast<std::size_t>(std::max(count, 0)) : 0u;
    // The numbering: the map's order when it holds every point once, else
    // the points' own order.
    pointOf_.resize(n);
    numberOf_.assign(n, kUnnumbered);
    bool byMap = order && order->size() == n && n > 0;
    if (byMap) {
        // On threads: a point met twice (or one outside the cloud) makes
        // the map's order unusable, which each block notes for itself.
        std::vector<std::uint8_t> unusable(static_cast<std::size_t>(parallelblocks::blockCount(static_cast<int>(n))), 0);
        runMeshBlocks(static_cast<int>(n), threads, [&](int block, int first, int end) {
            const std::less<const MeshPoint*> below;
            for (int k = first; k < end; ++k) {
                MeshPoint* p = order->begin()[k].second.point;
                if (below(p, points) || !below(p, points + n)) {
                    unusable[static_cast<std::size_t>(block)] = 1;
                    continue;
                }
                pointOf_[static_cast<std::size_t>(k)] = p;
                std::atomic_ref<std::uint32_t> number(numberOf_[static_cast<std::size_t>(p - points)]);
                if (number.exchange(static_cast<std::uint32_t>(k), std::memory_order_relaxed) != kUnnumbered)
                    unusable[static_cast<std::size_t>(block)] = 1;
            }
        });
        byMap = std::find(unusable.begin(), unusable.end(), 1) == unusable.end();
    }
    if (!byMap)
        for (std::size_t i = 0; i < n; ++i) {
            pointOf_[i] = points + i;
            numberOf_[i] = static_cast<std::uint32_t>(i);
        }
    nodes_.resize(n);
    normals_.resize(n);
    std::vector<std::size_t> listStart(n + 1);
    runMeshBlocks(static_cast<int>(n), threads, [this, &listStart](int, int first, int end) {
        for (int i = first; i < end; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const MeshPoint& p = *pointOf_[k];
            const auto count = static_cast<std::uint32_t>(std::max(p.neighbourCount, 0));
            nodes_[k] = Node{p.treeWeight, p.weights, 0u, p.hasPlane && !p.oriented ? kNoSlot : kClosed, 0u, count};
            normals_[k] = p.plane.normal;
            listStart[k + 1] = count;
        }
    });
    for (std::size_t k = 0; k < n; ++k)
        listStart[k + 1] += listStart[k];
    // The runs are found by 32-bit starts: more neighbours than that count
    // leave the trees to the queue of pointers.
    if (listStart[n] > std::numeric_limits<std::uint32_t>::max()) {
        cloud_ = nullptr;
        return;
    }
    lists_.resize(listStart[n]);
    runMeshBlocks(static_cast<int>(n), threads, [this, points, &listStart](int, int first, int end) {
        for (int k = first; k < end; ++k) {
            const MeshPoint& p = *pointOf_[static_cast<std::size_t>(k)];
            Node& node = nodes_[static_cast<std::size_t>(k)];
            node.start = static_cast<std::uint32_t>(listStart[static_cast<std::size_t>(k)]);
            std::uint32_t* out = lists_.data() + node.start;
            for (int j = 0; j < p.neighbourCount; ++j)
                out[j] = numberOf_[static_cast<std::size_t>(static_cast<const MeshPoint*>(p.neighbours[j]) - points)];
        }
    });
}

void MsTree::reset()
{
    queue_.clear();
    for (std::size_t at = 0; at < queuedCrossings(); ++at)
        nodes_[queuedCrossing(at).to].slot = kNoSlot;
    crossings_.resize(kHeapFront);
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

void MsTree::offerCrossings(std::uint32_t number)
{
    // The same offers as offerCheaper, with the lists, marks and cheapest
    // weights read from the tree's own arrays: the points themselves lie
    // all over a cloud in scan order, a miss each.
    const Node& from = nodes_[number];
    const double* weights = from.weights;
    const std::uint32_t* list = lists_.data() + from.start;
    const auto count = static_cast<int>(from.count);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t to = list[i];
        Node& node = nodes_[to];
        if (node.slot == kClosed)
            continue;
        ++offered_;
        const double weight = weights ? weights[i] : 0.0;
        if (weight >= node.cheapest)
            continue;
        node.cheapest = weight;
        node.source = number;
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
    queuedCrossing(at) = c;
    nodes_[c.to].slot = static_cast<std::uint32_t>(at);
}

void MsTree::queueCrossing(const Crossing& c)
{
    std::size_t i = nodes_[c.to].slot;
    if (i == kNoSlot) {
        crossings_.push_back(c);
        i = queuedCrossings() - 1;
    }
    while (i > 0) {
        const std::size_t parent = (i - 1) / kArity;
        if (!before(c, queuedCrossing(parent)))
            break;
        placeCrossing(i, queuedCrossing(parent));
        i = parent;
    }
    placeCrossing(i, c);
}

MsTree::Crossing MsTree::popCrossing()
{
    // As popHeap, on the heap behind the array's leading entries.
    const Crossing top = queuedCrossing(0);
    nodes_[top.to].slot = kNoSlot;
    const Crossing last = crossings_.back();
    crossings_.pop_back();
    if (queuedCrossings() > 0)
        siftDown(
            queuedCrossings(), last, [this](std::size_t j) -> const Crossing& { return queuedCrossing(j); },
            [this](std::size_t at, const Crossing& c) { placeCrossing(at, c); });
    return top;
}

void MsTree::buildFromCrossings(MeshPoint* root, bool orientNow)
{
    reset();
    const std::uint32_t first = numberOf_[static_cast<std::size_t>(root - cloud_)];
    // The caller has marked the root already, and may have turned it.
    nodes_[first].slot = kClosed;
    normals_[first] = root->plane.normal;
    joined_.clear();
    offerCrossings(first);
    while (queuedCrossings() > 0) {
        // Only points in no tree yet are queued, once each.
        const Crossing c = popCrossing();
        if (queuedCrossings() > 0) {
            // The next point to join is most likely the one now on top,
            // whose record the sift has just written: its normal and lists
            // are fetched while this one's offers run.
            const std::uint32_t next = queuedCrossing(0).to;
            const Node& coming = nodes_[next];
            __builtin_prefetch(&normals_[next]);
            __builtin_prefetch(lists_.data() + coming.start);
            if (coming.weights)
                __builtin_prefetch(coming.weights);
        }
        Node& joining = nodes_[c.to];
        joining.slot = kClosed;
        ++edges_;
        if (orientNow) {
            // A point leaves the queue after its parent, whose side is then
            // final: the walk's flip, made here on the tree's copy of the
            // normals and on the points once the tree is complete.
            Vector& normal = normals_[c.to];
            const bool turn = dot(normals_[joining.source], normal) < 0.0;
            if (turn) {
                normal = -normal;
                ++pendingFlipped_;
            }
            ++pendingVisited_;
            joined_.push_back(c.to | (turn ? kTurned : 0u));
        } else {
            MeshPoint* to = pointOf_[c.to];
            MeshPoint* from = pointOf_[joining.source];
            to->oriented = 1;
            to->nextSibling = nullptr;
            if (from->lastChild)
                from->lastChild->nextSibling = to;
            else
                from->firstChild = to;
            from->lastChild = to;
        }
        offerCrossings(c.to);
    }
    // The points take their marks and sides once the tree is complete;
    // each turns once at most, as its copy did, and each is its own, so
    // they split over threads.
    runMeshBlocks(static_cast<int>(joined_.size()), threads_, [this](int, int first, int end) {
        for (int j = first; j < end; ++j) {
            const std::uint32_t k = joined_[static_cast<std::size_t>(j)];
            MeshPoint* to = pointOf_[k & ~kTurned];
            to->oriented = 1;
            if (to->entry)
                to->entry->reached = 1;
            if (k & kTurned)
                to->plane.flip();
        }
    });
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
