#include "MsTree.h"

#include "MeshTrace.h"
#include "MeshThreads.h"
#include "PointNeighbours.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <bit>
#include <cstdio>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>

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
    if constexpr (requires { a.rank; })
        return (a.rank < b.rank) | ((a.rank == b.rank) & (a.order < b.order));
    else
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
        if (end - first == kArity) {
            // Two pairs, then their winners, by arithmetic on the outcomes:
            // which child is least is the cloud's chance, a branch on it
            // mispredicted half the time.
            const std::size_t left = first + static_cast<std::size_t>(before(at(first + 1), at(first)));
            const std::size_t right = first + 2 + static_cast<std::size_t>(before(at(first + 3), at(first + 2)));
            best = left ^ ((left ^ right) & (std::size_t{0} - static_cast<std::size_t>(before(at(right), at(left)))));
        } else {
            for (std::size_t j = first + 1; j < end; ++j)
                if (before(at(j), at(best)))
                    best = j;
        }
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

template <typename A, typename B>
double dot(const A& a, const B& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The sides two normals face each other from, in the two top bits of a
// list entry: kFacingAway when their dot is below zero, kFacingThisWay
// when above, neither for zero (of either sign) or not a number. A parent
// turns a child where the dot of its normal as it stands with the child's
// is below zero: for a parent not turned, facing away; for one turned,
// whose normal is the copy's negation and its dot the copy's negated to
// the bit (the products and sums of a negation are the negations of the
// originals'), facing this way.
constexpr std::uint32_t kFacingAway = 0x80000000u;
constexpr std::uint32_t kFacingThisWay = 0x40000000u;
constexpr std::uint32_t kNumber = 0x3fffffffu;

std::uint32_t sidesOf(double facing)
{
    return (facing < 0.0 ? kFacingAway : 0u) | (facing > 0.0 ? kFacingThisWay : 0u);
}

// The bands of the crossings' queue: kBandsPerOctave to each octave of
// weight from kFloor up to kCeiling, one below for every weight under the
// floor (zero, of either sign, and the small negatives of normals a
// rounding longer than one), one above for every weight from the ceiling
// up. A weight's band never falls as the weight rises, which is all the
// queue's order needs of it: a crossing in a lower band is cheaper than
// every one in a higher band, and equal weights share their band.
constexpr int kBandBits = 8;
constexpr double kFloor = 0x1p-40;
constexpr double kCeiling = 0x1p+4;
constexpr std::uint32_t kBandsPerOctave = 1u << kBandBits;
constexpr std::uint32_t kBands = 2 + 44 * kBandsPerOctave;

// A weight as an integer that orders as the weight does, the two zeros
// one: a positive double's bits rise with it and a negative one's fall, so
// the sign bit set on the one and every bit turned on the other ranks the
// negatives below the positives. Not for NaN, which the trees never see.
constexpr std::uint64_t rankOf(double weight)
{
    const auto bits = std::bit_cast<std::uint64_t>(weight + 0.0);
    return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

std::uint32_t bandOf(std::uint64_t rank)
{
    constexpr std::uint64_t floor = rankOf(kFloor), ceiling = rankOf(kCeiling);
    if (rank < floor)
        return 0;
    if (rank >= ceiling)
        return kBands - 1;
    // Between the two the exponent and the mantissa's leading bits count
    // the bands up from the floor's.
    return 1 + static_cast<std::uint32_t>((rank - floor) >> (52 - kBandBits));
}

// How many points ahead the passes over the points by number fetch.
constexpr int kAhead = 8;

// The lines of a point that the tree's passes read: its lists and counts,
// its plane.
void prefetchPoint(const MeshPoint& p)
{
    __builtin_prefetch(&p.neighbours);
    __builtin_prefetch(&p.plane.normal);
    __builtin_prefetch(&p.treeWeight);
}

}  // namespace

void MsTree::setCloud(MeshPoint* points, int count, int threads, const PointVoxelMap* order)
{
    takeCloud(points, count, threads, order, false);
}

bool MsTree::weighCloud(MeshPoint* points, int count, int threads, const PointVoxelMap* order)
{
    return takeCloud(points, count, threads, order, true);
}

bool MsTree::takeCloud(MeshPoint* points, int count, int threads, const PointVoxelMap* order, bool weigh)
{
    cloud_ = points;
    threads_ = threads;
    const std::size_t n = points ? static_cast<std::size_t>(std::max(count, 0)) : 0u;
    // The numbering: the map's order when it holds every point once, else
    // the points' own order.
    pointOf_.resize(n);
    numberOf_.resize(n);
    bool byMap = order && order->size() == n && n > 0;
    if (byMap) {
        // On threads: a point outside the cloud makes the map's order
        // unusable, which each block notes for itself. A point met twice
        // keeps one of its numbers, so the other's entry then names a point
        // numbered otherwise: a second pass looks for such entries. The
        // numbers are stored, not exchanged, so that the stores to points
        // all over the cloud overlap.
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
                std::atomic_ref<std::uint32_t>(numberOf_[static_cast<std::size_t>(p - points)])
                    .store(static_cast<std::uint32_t>(k), std::memory_order_relaxed);
            }
        });
        byMap = std::find(unusable.begin(), unusable.end(), 1) == unusable.end();
        if (byMap) {
            runMeshBlocks(static_cast<int>(n), threads, [&](int block, int first, int end) {
                for (int k = first; k < end; ++k) {
                    if (k + kAhead < end)
                        __builtin_prefetch(&numberOf_[static_cast<std::size_t>(pointOf_[static_cast<std::size_t>(k + kAhead)] - points)]);
                    if (numberOf_[static_cast<std::size_t>(pointOf_[static_cast<std::size_t>(k)] - points)] != static_cast<std::uint32_t>(k))
                        unusable[static_cast<std::size_t>(block)] = 1;
                }
            });
            byMap = std::find(unusable.begin(), unusable.end(), 1) == unusable.end();
        }
    }
    if (!byMap)
        for (std::size_t i = 0; i < n; ++i) {
            pointOf_[i] = points + i;
            numberOf_[i] = static_cast<std::uint32_t>(i);
        }
    // One record more than points: a point's run ends where the next one's
    // starts.
    offers_.resize(n + 1);
    normals_.resize(n);
    closed_.assign((n + 63) / 64, 0);
    std::vector<std::size_t, FillLaterAllocator<std::size_t>> listStart(n + 1);
    listStart[0] = 0;
    // By number, a byte each where the points take hundreds: kPlaned for a
    // point with a plane (what the weighing asks of every neighbour),
    // kShut for one no tree may take.
    constexpr std::uint8_t kPlaned = 1, kShut = 2;
    std::vector<std::uint8_t, FillLaterAllocator<std::uint8_t>> flags(n);
    runMeshBlocks(static_cast<int>(n), threads, [this, &listStart, &flags](int, int first, int end) {
        for (int i = first; i < end; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // The points lie all over the cloud: a few numbers ahead are
            // fetched while this one is read.
            if (i + kAhead < end)
                prefetchPoint(*pointOf_[k + kAhead]);
            const MeshPoint& p = *pointOf_[k];
            flags[k] = static_cast<std::uint8_t>((p.hasPlane ? kPlaned : 0) | (!p.hasPlane || p.oriented ? kShut : 0));
            offers_[k] = Offer{p.treeWeight, 0u, 0u};
            normals_[k] = Normal{p.plane.normal.x, p.plane.normal.y, p.plane.normal.z};
            listStart[k + 1] = static_cast<std::uint32_t>(std::max(p.neighbourCount, 0));
        }
    });
    // By words of the bits, each a point's whole.
    runMeshBlocks(static_cast<int>(closed_.size()), threads, [this, n, &flags](int, int first, int end) {
        for (int w = first; w < end; ++w) {
            std::uint64_t bits = 0;
            const std::size_t from = static_cast<std::size_t>(w) * 64;
            for (std::size_t k = from; k < std::min(from + 64, n); ++k)
                if (flags[k] & kShut)
                    bits |= std::uint64_t{1} << (k - from);
            closed_[static_cast<std::size_t>(w)] = bits;
        }
    });
    bands_.resize(kBands);
    bandCounts_.resize(kBands);
    bandsHeld_.assign((kBands + 63) / 64, 0);
    for (std::size_t k = 0; k < n; ++k)
        listStart[k + 1] += listStart[k];
    // The runs are found by 32-bit starts, and a list entry keeps two bits
    // of its 32 for the sides: more neighbours than the one counts, or more
    // points than the other, leave the trees to the queue of pointers.
    if (listStart[n] > std::numeric_limits<std::uint32_t>::max() || n > kNumber + std::size_t{1}) {
        cloud_ = nullptr;
        return false;
    }
    offers_[n] = Offer{0.0, 0u, static_cast<std::uint32_t>(listStart[n])};
    lists_.resize(listStart[n]);
    // The weights are read where they are when the points' runs lie in the
    // pool in the tree's order, one after the other (as the neighbour
    // search leaves them in the voxel map's order); else they are copied
    // into runs of the tree's own, a point without weights giving zeros.
    const double* base = n > 0 ? pointOf_[0]->weights : nullptr;
    const auto blocks = static_cast<std::size_t>(parallelblocks::blockCount(static_cast<int>(n)));
    std::vector<std::uint8_t> apart(blocks, 0), unordered(blocks, 0);
    runMeshBlocks(static_cast<int>(n), threads, [&](int block, int first, int end) {
        for (int k = first; k < end; ++k) {
            // Two stages ahead: a point's record, then, once it has come,
            // the numbers of its neighbours.
            if (k + 2 * kAhead < end)
                prefetchPoint(*pointOf_[static_cast<std::size_t>(k + 2 * kAhead)]);
            if (k + kAhead < end) {
                const MeshPoint& q = *pointOf_[static_cast<std::size_t>(k + kAhead)];
                for (int j = 0; j < q.neighbourCount; ++j)
                    __builtin_prefetch(&numberOf_[static_cast<std::size_t>(static_cast<const MeshPoint*>(q.neighbours[j]) - points)]);
            }
            MeshPoint& p = *pointOf_[static_cast<std::size_t>(k)];
            const std::size_t start = listStart[static_cast<std::size_t>(k)];
            offers_[static_cast<std::size_t>(k)].start = static_cast<std::uint32_t>(start);
            std::uint32_t* out = lists_.data() + start;
            for (int j = 0; j < p.neighbourCount; ++j)
                out[j] = numberOf_[static_cast<std::size_t>(static_cast<const MeshPoint*>(p.neighbours[j]) - points)];
            // Between two points with planes: which side of the one the
            // other's normal faces, marked on the entry for the joining
            // (see sidesOf); and as the orientation weighs them, 1 - |n_p .
            // n_b| for each neighbour b with a plane, from the tree's
            // copies of the normals, which are the points' own still.
            const bool weighHere = weigh && p.neighbourCount >= 1 && p.weights;
            if (weigh)
                p.planedNeighbours = 0;
            if (flags[static_cast<std::size_t>(k)] & kPlaned) {
                const Normal& normal = normals_[static_cast<std::size_t>(k)];
                for (int j = 0; j < p.neighbourCount; ++j) {
                    const std::uint32_t b = out[j];
                    if (!(flags[b] & kPlaned))
                        continue;
                    const double facing = dot(normal, normals_[b]);
                    out[j] = b | sidesOf(facing);
                    if (!weighHere)
                        continue;
                    ++p.planedNeighbours;
                    p.weights[j] = 1.0 - std::fabs(facing);
                    if (std::isnan(p.weights[j]))
                        unordered[static_cast<std::size_t>(block)] = 1;
                }
            }
            // Compared as addresses: a run elsewhere is no place in the pool.
            if (!base || reinterpret_cast<std::uintptr_t>(p.weights) !=
                             reinterpret_cast<std::uintptr_t>(base) + start * sizeof(double))
                apart[static_cast<std::size_t>(block)] = 1;
        }
    });
    // A weight that is not a number has no place in the crossings' order:
    // the trees are left to the queue of pointers.
    if (std::find(unordered.begin(), unordered.end(), 1) != unordered.end()) {
        cloud_ = nullptr;
        return true;
    }
    if (std::find(apart.begin(), apart.end(), 1) == apart.end()) {
        weights_.clear();
        weights_.shrink_to_fit();
        weightsOf_ = base;
        return true;
    }
    weights_.resize(listStart[n]);
    runMeshBlocks(static_cast<int>(n), threads, [this, &listStart](int, int first, int end) {
        for (int k = first; k < end; ++k) {
            const MeshPoint& p = *pointOf_[static_cast<std::size_t>(k)];
            double* out = weights_.data() + listStart[static_cast<std::size_t>(k)];
            const auto count = static_cast<std::size_t>(std::max(p.neighbourCount, 0));
            if (p.weights)
                std::copy(p.weights, p.weights + count, out);
            else
                std::fill(out, out + count, 0.0);
        }
    });
    weightsOf_ = weights_.data();
    return true;
}

void MsTree::reset()
{
    queue_.clear();
    crossings_.resize(kHeapFront);
    for (std::size_t word = 0; word < bandsHeld_.size(); ++word)
        for (std::uint64_t held = bandsHeld_[word]; held; held &= held - 1)
            bands_[word * 64 + static_cast<std::size_t>(std::countr_zero(held))].clear();
    std::fill(bandsHeld_.begin(), bandsHeld_.end(), 0);
    band_ = 0;
    banded_ = 0;
    spillAt_ = kHeapCap;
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

void MsTree::offerCrossings(std::uint32_t number, bool turned)
{
    // The same offers as offerCheaper, with the lists, marks and cheapest
    // weights read from the tree's own arrays: the points themselves lie
    // all over a cloud in scan order, a miss each.
    const std::uint32_t start = offers_[number].start;
    const double* weights = weightsOf_ + start;
    const std::uint32_t* list = lists_.data() + start;
    const auto count = static_cast<int>(offers_[number + 1].start - start);
    // The open neighbours' records are fetched all at once, before the
    // comparisons whose branches would hold the loads back one by one.
    for (int i = 0; i < count; ++i)
        __builtin_prefetch(&offers_[list[i] & kNumber]);
    // Which neighbours are open and offered cheaper is worked out first,
    // without a branch (either way is the cloud's chance); the crossings
    // are then queued in list order from the bits. A neighbour listed
    // twice is compared again there, against its first offer. The test is
    // "not dearer", as offerCheaper's, so that a weight that is not a
    // number is offered as it is there.
    std::int32_t offered = 0;
    const std::uint32_t turns = turned ? kFacingThisWay : kFacingAway;
    for (int from = 0; from < count; from += 64) {
        const int span = std::min(64, count - from);
        std::uint64_t cheaper = 0;
        for (int i = 0; i < span; ++i) {
            const std::uint32_t to = list[from + i] & kNumber;
            const bool open = !isClosed(to);
            offered += static_cast<std::int32_t>(open);
            cheaper |= static_cast<std::uint64_t>(open & !(weights[from + i] >= offers_[to].cheapest)) << i;
        }
        for (; cheaper; cheaper &= cheaper - 1) {
            const int i = from + std::countr_zero(cheaper);
            const std::uint32_t to = list[i] & kNumber;
            Offer& offer = offers_[to];
            const double weight = weights[i];
            if (weight >= offer.cheapest)
                continue;
            offer.cheapest = weight;
            offer.source = number | ((list[i] & turns) != 0 ? kTurned : 0u);
            queueCrossing(Crossing{rankOf(weight), static_cast<std::uint32_t>(entered_++), to}, offer.start);
        }
    }
    offered_ += offered;
}

void MsTree::prefetchRun(std::uint32_t start) const
{
    // A run of a dozen or so neighbours spans a line or two of numbers and
    // two or three of weights, wherever it starts: the lines of sixteen.
    __builtin_prefetch(lists_.data() + start);
    __builtin_prefetch(lists_.data() + start + 15);
    __builtin_prefetch(weightsOf_ + start);
    __builtin_prefetch(weightsOf_ + start + 8);
    __builtin_prefetch(weightsOf_ + start + 15);
}

void MsTree::close(std::uint32_t number)
{
    closed_[number >> 6] |= std::uint64_t{1} << (number & 63);
}

void MsTree::pushCrossing(const Crossing& c)
{
    crossings_.push_back(c);
    std::size_t i = queuedCrossings() - 1;
    while (i > 0) {
        const std::size_t parent = (i - 1) / kArity;
        if (!before(c, queuedCrossing(parent)))
            break;
        queuedCrossing(i) = queuedCrossing(parent);
        i = parent;
    }
    queuedCrossing(i) = c;
}

void MsTree::bandCrossing(std::uint32_t band, const Crossing& c)
{
    bands_[band].push_back(c);
    bandsHeld_[band >> 6] |= std::uint64_t{1} << (band & 63);
    ++banded_;
}

void MsTree::queueCrossing(const Crossing& c, std::uint32_t start)
{
    const std::uint32_t band = bandOf(c.rank);
    if (band > band_) {
        bandCrossing(band, c);
        return;
    }
    // A crossing in the heap is among the next few to leave: what its
    // point's joining reads is fetched meanwhile.
    prefetchRun(start);
    pushCrossing(c);
    if (queuedCrossings() > spillAt_)
        spillCrossings();
}

void MsTree::spillCrossings()
{
    // The heap keeps its bands from the cheapest up, as many as hold half
    // its cap at most (the cheapest however many it holds); the dearer
    // ones go back to their lists, and the crossings to closed points are
    // dropped.
    const std::size_t held = queuedCrossings();
    const std::uint32_t lowest = bandOf(queuedCrossing(0).rank);
    std::fill(bandCounts_.begin() + lowest, bandCounts_.begin() + band_ + 1, 0u);
    for (std::size_t at = 0; at < held; ++at)
        ++bandCounts_[bandOf(queuedCrossing(at).rank)];
    std::uint32_t keep = lowest;
    std::size_t kept = bandCounts_[lowest];
    while (keep < band_ && kept + bandCounts_[keep + 1] <= kHeapCap / 2)
        kept += bandCounts_[++keep];
    if (keep == band_) {
        // One band fills the heap: it grows, and is looked at again only
        // once it has doubled.
        spillAt_ = 2 * held;
        return;
    }
    band_ = keep;
    std::vector<Crossing> all(crossings_.begin() + kHeapFront, crossings_.end());
    crossings_.resize(kHeapFront);
    for (const Crossing& c : all) {
        if (isClosed(c.to))
            continue;
        const std::uint32_t band = bandOf(c.rank);
        if (band > band_)
            bandCrossing(band, c);
        else
            pushCrossing(c);
    }
    spillAt_ = std::max(kHeapCap, 2 * queuedCrossings());
}

bool MsTree::popCrossing(Crossing& next)
{
    for (;;) {
        if (queuedCrossings() == 0) {
            if (banded_ == 0)
                return false;
            // The heap takes the cheapest band held; every band below it is
            // empty, so every crossing still to come that is as cheap as
            // those joins the heap too.
            std::size_t word = band_ >> 6;
            while (bandsHeld_[word] == 0)
                ++word;
            band_ = static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bandsHeld_[word])));
            bandsHeld_[word] &= bandsHeld_[word] - 1;
            std::vector<Crossing>& list = bands_[band_];
            banded_ -= list.size();
            // The crossings to open points, kept at the front of the list
            // with their points' records fetched, then pushed with their
            // points' lists fetched from those records.
            std::size_t open = 0;
            for (const Crossing& c : list)
                if (!isClosed(c.to)) {
                    __builtin_prefetch(&offers_[c.to]);
                    list[open++] = c;
                }
            for (std::size_t k = 0; k < open; ++k) {
                const Crossing& c = list[k];
                const std::uint32_t start = offers_[c.to].start;
                prefetchRun(start);
                pushCrossing(c);
            }
            list.clear();
            spillAt_ = std::max(kHeapCap, 2 * queuedCrossings());
            continue;
        }
        const Crossing top = queuedCrossing(0);
        const Crossing last = crossings_.back();
        crossings_.pop_back();
        if (queuedCrossings() > 0)
            siftDown(
                queuedCrossings(), last, [this](std::size_t j) -> const Crossing& { return queuedCrossing(j); },
                [this](std::size_t at, const Crossing& c) { queuedCrossing(at) = c; });
        // A point queued again at a cheaper weight has left by that one.
        if (!isClosed(top.to)) {
            next = top;
            return true;
        }
    }
}

void MsTree::buildFromCrossings(MeshPoint* root, bool orientNow)
{
    reset();
    const std::uint32_t first = numberOf_[static_cast<std::size_t>(root - cloud_)];
    // The caller has marked the root already, and may have turned it: its
    // entries take their sides from its normal as it stands now.
    close(first);
    {
        const Vector& normal = root->plane.normal;
        const Normal now{normal.x, normal.y, normal.z};
        std::uint32_t* list = lists_.data() + offers_[first].start;
        std::uint32_t* const end = lists_.data() + offers_[first + 1].start;
        for (; list < end; ++list)
            *list = (*list & kNumber) | sidesOf(dot(now, normals_[*list & kNumber]));
    }
    joined_.clear();
    // A large tree's points take their marks and sides on a thread of
    // their own while the tree grows (nothing in the loop reads the
    // points), in runs the loop publishes: see markBeside.
    if (orientNow && threads_ != 1)
        joined_.reserve(pointOf_.size());
    // Ended however the loop ends: told no more will come, then joined.
    struct Marker {
        std::atomic<bool>& complete;
        std::thread thread;
        ~Marker()
        {
            if (thread.joinable()) {
                complete.store(true, std::memory_order_release);
                thread.join();
            }
        }
    } marker{complete_, {}};
    marked_.store(0, std::memory_order_relaxed);
    complete_.store(false, std::memory_order_relaxed);
    offerCrossings(first, false);
    Crossing c;
    while (popCrossing(c)) {
        if (queuedCrossings() > 0) {
            // The next point to join is most likely the one now on top:
            // its lists are fetched while this one's offers run.
            const std::uint32_t next = queuedCrossing(0).to;
            const std::uint32_t start = offers_[next].start;
            prefetchRun(start);
            const std::size_t end = std::min<std::size_t>(kArity + 1, queuedCrossings());
            for (std::size_t j = 1; j < end; ++j)
                __builtin_prefetch(&offers_[queuedCrossing(j).to]);
        }
        close(c.to);
        const std::uint32_t source = offers_[c.to].source & ~kTurned;
        const bool turn = offers_[c.to].source & kTurned;
        ++edges_;
        if (orientNow) {
            // A point leaves the queue after its parent, whose side is then
            // final: the walk's flip, made on the points once the tree is
            // complete. The parent's offer marked it from the side the
            // normals faced when the tree took them and whether the parent
            // had turned, which is the side of the parent as it stands.
            if (turn)
                ++pendingFlipped_;
            ++pendingVisited_;
            joined_.push_back(c.to | (turn ? kTurned : 0u));
            if (joined_.size() % kMarkRun == 0 && threads_ != 1) {
                if (!marker.thread.joinable() && joined_.size() >= kMarkBeside) {
                    try {
                        marker.thread = std::thread([this] { markBeside(); });
                    } catch (const std::system_error&) {
                        // No thread to be had: the marks wait for the end.
                    }
                }
                if (marker.thread.joinable())
                    marked_.store(joined_.size(), std::memory_order_release);
            }
        } else {
            MeshPoint* to = pointOf_[c.to];
            MeshPoint* from = pointOf_[source];
            to->oriented = 1;
            to->nextSibling = nullptr;
            if (from->lastChild)
                from->lastChild->nextSibling = to;
            else
                from->firstChild = to;
            from->lastChild = to;
        }
        offerCrossings(c.to, orientNow && turn);
    }
    if (marker.thread.joinable()) {
        // The rest, then the marker's end.
        marked_.store(joined_.size(), std::memory_order_release);
        return;
    }
    // The points take their marks and sides once the tree is complete;
    // each turns once at most, as its copy did, and each is its own, so
    // they split over threads.
    runMeshBlocks(static_cast<int>(joined_.size()), threads_, [this](int, int first, int end) {
        markJoined(static_cast<std::size_t>(first), static_cast<std::size_t>(end));
    });
}

void MsTree::markJoined(std::size_t first, std::size_t end)
{
    const std::uint32_t* joined = joined_.data();
    for (std::size_t j = first; j < end; ++j) {
        // In the order the points joined, all over the cloud: where a
        // point is, then the point, are fetched ahead.
        if (j + 2 * kAhead < end)
            __builtin_prefetch(&pointOf_[joined[j + 2 * kAhead] & ~kTurned]);
        if (j + kAhead < end) {
            const MeshPoint* ahead = pointOf_[joined[j + kAhead] & ~kTurned];
            __builtin_prefetch(&ahead->entry, 1);
            __builtin_prefetch(&ahead->plane.normal, 1);
            __builtin_prefetch(&ahead->oriented, 1);
        }
        const std::uint32_t k = joined[j];
        MeshPoint* to = pointOf_[k & ~kTurned];
        to->oriented = 1;
        if (to->entry)
            to->entry->reached = 1;
        if (k & kTurned)
            to->plane.flip();
    }
}

void MsTree::markBeside()
{
    // Marks what the loop has published, then waits a little for more,
    // until the loop says the tree is complete.
    std::size_t done = 0;
    for (;;) {
        const bool last = complete_.load(std::memory_order_acquire);
        const std::size_t ready = marked_.load(std::memory_order_acquire);
        if (ready > done) {
            markJoined(done, ready);
            done = ready;
            continue;
        }
        if (last)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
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
