#pragma once
// The minimum spanning tree that carries one tangent plane's side to the
// others: Prim's algorithm over the neighbour lists of the points that have
// planes, crossing first where neighbouring planes are nearly parallel
// (weight 1 - |n_a . n_b|), then a depth-first walk that flips every child
// plane facing against its parent's.

#include "PointNeighbours.h"

#include "core/Vector.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class MsTree {
public:
    MsTree() = default;

    // The cloud the trees grow in, which lets the queue hold point indices
    // instead of pointers: half the bytes per crossing, so a heap of
    // millions costs half the cache lines a level. It takes the crossing's
    // source from the point's last offer, which is the one that leaves
    // first only while every weight compares (no NaN) and the counter
    // fits; the caller checks that, and without this call every crossing
    // carries its own. The points' planes, marks and cheapest offers are
    // taken here into arrays of the tree's own: from then on only the
    // trees mark points (the caller a root it passes to build). Given the
    // points' voxel map, the tree numbers the points in its order, which
    // follows the cells: a tree grows from neighbour to neighbour, so its
    // arrays are then read near where they were read last. The neighbour
    // lists are taken in on up to `threads` threads (0: from the
    // hardware); the trees depend neither on them nor on the numbering.
    void setCloud(MeshPoint* points, int count, int threads = 1, const PointVoxelMap* order = nullptr);
    // setCloud, working out on the way each point's crossing weights and
    // count of neighbours with planes as the orientation defines them (see
    // OrientPlanes), from the tree's own arrays. False when the cloud could
    // not be taken in, and then nothing was weighed; a weight that is not a
    // number leaves the trees to the queue of pointers.
    bool weighCloud(MeshPoint* points, int count, int threads = 1, const PointVoxelMap* order = nullptr);
    // Empties the queue and sets the counters to 0.
    void reset();
    // Queues a connection to every neighbour of the point that has a plane
    // and is not yet in a tree, under the weight of its neighbour slot.
    void offerNeighbours(MeshPoint* point);
    // Grows the tree from a root the caller has already oriented and marked:
    // every point reached is marked oriented and appended to its parent's
    // child list.
    void build(MeshPoint* root);
    // The same tree, each point turned to its parent's side as it joins
    // (it joins after its parent): the walk's flips and reached flags
    // without child lists to walk. orient(root) then only completes the
    // counters. Without a cloud, build.
    void buildOriented(MeshPoint* root);
    // Walks the tree from the node, flipping children against their parents
    // and flagging their voxel entries as reached; consumes the child lists.
    void orient(MeshPoint* node);
    // The tree's counters through the mesh trace.
    void report() const;

    std::int32_t offered() const { return offered_; }
    std::int32_t connections() const { return edges_; }
    std::int32_t visited() const { return visited_; }
    std::int32_t flipped() const { return flipped_; }

private:
    struct Connection {
        double weight;
        std::uint64_t order;  // equal weights leave in the order they came
        MeshPoint* from;
        MeshPoint* to;
    };
    // A binary heap on (weight, order) in one array, kept between roots so
    // that a run of trees allocates only as the largest one grows.
    std::vector<Connection> queue_;
    // A crossing's weight as an integer of the same order (see rankOf).
    struct Crossing {
        std::uint64_t rank;
        std::uint32_t order;
        std::uint32_t to;
    };
    // Storage on cache-line boundaries.
    template <class T>
    struct LineAligned {
        using value_type = T;
        static constexpr std::align_val_t kLine{64};
        LineAligned() = default;
        template <class U>
        LineAligned(const LineAligned<U>&) noexcept
        {
        }
        T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kLine)); }
        void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kLine); }
        template <class U>
        bool operator==(const LineAligned<U>&) const noexcept
        {
            return true;
        }
    };
    // The crossings waiting leave in (weight, order) order from two
    // stores: a four-way heap holding every crossing in the bands of
    // weight up to band_, and for each dearer band an unordered list. A
    // band's list is only ever appended to until the heap runs dry and the
    // cheapest band held becomes the heap's; a heap grown past spillAt_
    // hands its dearest bands back to their lists. So the heap stays a few
    // hundred crossings, in the nearer caches, where one heap of the whole
    // frontier (a sixth of a large cloud) sifted through memory. A cheaper
    // offer for a point leaves its dearer crossing queued, to be dropped as
    // it leaves: by then the cheaper one has taken the point into the tree.
    // The heap starts kHeapFront entries into a line-aligned array: the
    // four children of an entry, sixteen bytes each, then fill one cache
    // line, so a level of the sift reads one line, not two.
    static constexpr std::size_t kHeapFront = 3;
    std::vector<Crossing, LineAligned<Crossing>> crossings_ = std::vector<Crossing, LineAligned<Crossing>>(kHeapFront);
    std::size_t queuedCrossings() const { return crossings_.size() - kHeapFront; }
    Crossing& queuedCrossing(std::size_t at) { return crossings_[at + kHeapFront]; }
    std::vector<std::vector<Crossing>> bands_;
    // A bit a band, set while its list holds crossings.
    std::vector<std::uint64_t> bandsHeld_;
    // The dearest band the heap holds, and how many crossings the lists do.
    std::uint32_t band_ = 0;
    std::size_t banded_ = 0;
    // The heap's size that makes it spill, kHeapCap or twice what it kept
    // when it last took in or handed back bands; the crossings it holds
    // by band while it spills.
    static constexpr std::size_t kHeapCap = 2048;
    std::size_t spillAt_ = kHeapCap;
    std::vector<std::uint32_t> bandCounts_;
    // A bit a point by number, set once it has joined a tree or cannot:
    // the test an offer and a leaving crossing make, in an array an eighth
    // of a byte a point where the offers' records take sixteen.
    std::vector<std::uint64_t> closed_;
    bool isClosed(std::uint32_t number) const { return (closed_[number >> 6] >> (number & 63)) & 1u; }
    void close(std::uint32_t number);
    // The arrays below are by the tree's own numbering of the points:
    // pointOf_ gives the point of a number, numberOf_ the number of a point.
    std::vector<MeshPoint*, FillLaterAllocator<MeshPoint*>> pointOf_;
    std::vector<std::uint32_t, FillLaterAllocator<std::uint32_t>> numberOf_;
    // The neighbours' numbers, each point's in a run (see Offer), with the
    // sides their normals face the point's in the two top bits.
    std::vector<std::uint32_t, FillLaterAllocator<std::uint32_t>> lists_;
    // The numbers of the points the current tree took, in the order taken,
    // with the top bit set for those it turned.
    static constexpr std::uint32_t kTurned = 0x80000000u;
    std::vector<std::uint32_t, FillLaterAllocator<std::uint32_t>> joined_;
    // Marks the points joined_ lists from first to end: oriented, reached,
    // turned where the tree turned them.
    void markJoined(std::size_t first, std::size_t end);
    // A tree that has taken kMarkBeside points hands its joined points to a
    // thread of their own, kMarkRun at a time: marked_ counts those handed
    // over, complete_ tells the thread that no more will come.
    static constexpr std::size_t kMarkRun = 4096;
    static constexpr std::size_t kMarkBeside = 16 * kMarkRun;
    std::atomic<std::size_t> marked_{0};
    std::atomic<bool> complete_{false};
    void markBeside();
    // By number, as an offer reads and writes it and the point's joining
    // reads it: the cheapest offer so far, its source (with kTurned set
    // where the source, as it stands, faces against it), and where the
    // point's run of neighbours starts in lists_ and of weights in
    // weightsOf_ (it ends where the next point's starts). Sixteen bytes,
    // four to a cache line.
    struct Offer {
        double cheapest;
        std::uint32_t source;
        std::uint32_t start;
    };
    std::vector<Offer, FillLaterAllocator<Offer>> offers_;
    // The crossings' weights by run: the pool's own, or weights_.
    const double* weightsOf_ = nullptr;
    std::vector<double, FillLaterAllocator<double>> weights_;
    // By number: the plane normal as the tree took it, read as the lists'
    // sides are marked. Three doubles without a constructor, so that the
    // array's millions are first written by the threads that fill them,
    // not zeroed beforehand on this one.
    struct Normal {
        double x, y, z;
    };
    std::vector<Normal, FillLaterAllocator<Normal>> normals_;
    void queueCrossing(const Crossing& c, std::uint32_t start);
    // Fetches the lines of the run of neighbours and weights from start.
    void prefetchRun(std::uint32_t start) const;
    void pushCrossing(const Crossing& c);
    void bandCrossing(std::uint32_t band, const Crossing& c);
    void spillCrossings();
    // The next crossing to a point still open; false once none is left.
    bool popCrossing(Crossing& next);
    bool takeCloud(MeshPoint* points, int count, int threads, const PointVoxelMap* order, bool weigh);
    MeshPoint* cloud_ = nullptr;
    int threads_ = 1;
    // Hands queue(neighbour, weight) each neighbour of the point, not yet in
    // a tree, that the point reaches cheaper than any offer before.
    template <class Queue>
    void offerCheaper(MeshPoint* point, Queue&& queue);
    // Offers from the point, which has just joined (or is the root),
    // turned or not.
    void offerCrossings(std::uint32_t index, bool turned);
    void buildFromCrossings(MeshPoint* root, bool orientNow);
    std::vector<MeshPoint*> walk_;
    std::uint64_t entered_ = 0;
    std::int32_t offered_ = 0;
    std::int32_t edges_ = 0;
    std::int32_t visited_ = 0;
    std::int32_t flipped_ = 0;
    std::int32_t pendingVisited_ = 0;
    std::int32_t pendingFlipped_ = 0;
};
