#pragma once
// Stage 1 of the reconstruction: the grain size of a cloud, the point bounds,
// the bucketing of points into cells of the grain distance, and every
// point's list of neighbours within it.

#include "core/DefaultInitAllocator.h"
#include "core/SearchBox.h"
#include "core/Vector.h"
#include "core/fit/MeshVertex.h"
#include "core/fit/PlaneCore.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

struct MeshPoint;

struct PointVoxelEntry {
    MeshPoint* point = nullptr;
    std::int32_t reached = 0;  // set by the orientation walk
    std::int32_t planeFits = 0;
    float planeOffset = 0.0f;
    FloatVector planeNormal;
};

// Storage for arrays of millions: from a size on, on boundaries of the
// large pages the system can map a region with, and asked for them, so
// that a first touch maps two megabytes, not four kilobytes, and a random
// read misses the address cache far less often. Smaller ones as new has
// them.
void* allocateLarge(std::size_t bytes);
void releaseLarge(void* p, std::size_t bytes) noexcept;

// Large storage (allocateLarge) whose elements are left default-initialised
// (DefaultInitAllocator), so that the pool's millions of entries are first
// written where they are filled, on the threads that fill them.
template <class T>
struct FillLaterAllocator : DefaultInitAllocator<T> {
    template <class U>
    struct rebind {
        using other = FillLaterAllocator<U>;
    };
    FillLaterAllocator() = default;
    template <class U>
    FillLaterAllocator(const FillLaterAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { releaseLarge(p, n * sizeof(T)); }
};

// Every point's entry under its voxel index, in index order and, within a
// voxel, in point order: one sorted array built once, so a million points
// are one allocation and their entries stay where they are.
class PointVoxelMap {
public:
    using value_type = std::pair<std::int32_t, PointVoxelEntry>;
    // An entry a point: on large pages where the system has them (see
    // FillLaterAllocator).
    using Entries = std::vector<value_type, FillLaterAllocator<value_type>>;
    using iterator = Entries::iterator;

    using const_iterator = Entries::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    // The entries of one voxel.
    iterator lower_bound(std::int32_t key);
    iterator upper_bound(std::int32_t key);
    std::pair<iterator, iterator> equal_range(std::int32_t key);

    // Replaces the contents by one entry per point (in point order).
    void build(std::vector<value_type>&& entries);
    // Replaces the contents by entries already in key order, a voxel's in
    // point order.
    void adopt(Entries&& entries);

private:
    Entries entries_;
};

// A point of the cloud being meshed. Its neighbour list (itself included)
// lives in the point list's shared pool, so the fitter reads it as it is.
struct MeshPoint : MeshVertex {
    FloatVector at;
    std::uint16_t intensity = 0;
    PointVoxelEntry* entry = nullptr;
    MeshVertex* const* neighbours = nullptr;
    // One per neighbour: the cost of crossing to it in the orientation tree.
    double* weights = nullptr;
    std::int32_t neighbourCount = 0;
    // How many of the neighbours have a tangent plane (set by the orientation).
    std::int32_t planedNeighbours = 0;
    // The tangent plane, kept in the point so that a million planes are no
    // million allocations; valid while hasPlane is set.
    PlaneCore plane;
    bool hasPlane = false;
    // Set once the point's plane is in an orientation tree.
    std::uint8_t oriented = 0;
    // The cheapest crossing to this point queued so far while its tree grows:
    // a dearer one offered later could never be the one taken.
    double treeWeight = std::numeric_limits<double>::infinity();
    // The point's children in the orientation tree, as an intrusive list:
    // a point has one parent at most, so one sibling link each suffices.
    MeshPoint* firstChild = nullptr;
    MeshPoint* lastChild = nullptr;
    MeshPoint* nextSibling = nullptr;

    PlaneCore* tangentPlane() { return hasPlane ? &plane : nullptr; }
    const PlaneCore* tangentPlane() const { return hasPlane ? &plane : nullptr; }
    void setTangentPlane(const PlaneCore* p)
    {
        hasPlane = p != nullptr;
        if (p) {
            plane = *p;
            plane.centre = p->centre;
        }
    }
    MeshPoint* neighbour(int i) const { return static_cast<MeshPoint*>(neighbours[i]); }

    MeshPoint() { position = &at; }
    explicit MeshPoint(const FloatVector& p) : at(p) { position = &at; }
    MeshPoint(const MeshPoint& o) : MeshVertex(o), at(o.at), intensity(o.intensity) { position = &at; }
    MeshPoint& operator=(const MeshPoint& o)
    {
        at = o.at;
        intensity = o.intensity;
        position = &at;
        return *this;
    }
};

// The points of a cloud being meshed: millions of records read all over by
// every stage, on large pages where the system has them.
using MeshPointList = std::vector<MeshPoint, FillLaterAllocator<MeshPoint>>;

// The neighbour lists of all points, one allocation for all of them.
struct NeighbourPool {
    std::vector<MeshVertex*, FillLaterAllocator<MeshVertex*>> neighbours;
    std::vector<double, FillLaterAllocator<double>> weights;
};

// How many points the grain estimate samples (2 % of them, or all of them
// when that is below 12) and how many neighbour distances it wants (k each).
struct GrainSampling {
    int samples = 0;
    std::size_t target = 0;
};
GrainSampling grainSampling(int count, int k);

// The grain distance at which the points have k neighbours on average,
// estimated from 2 % of them (all of them below 12 samples) drawn from the
// seeded 15-bit source. 0 for no points. The scans over all points run on
// up to `threads` threads (0: from the hardware); the grain does not depend
// on them.
double FindGrainSize(const MeshPoint* points, int count, int k, int threads = 1);
// Subtracts the offset from every point; 0, or 2 with fewer than 2 points.
// On up to `threads` threads (0: from the hardware); the bounds do not
// depend on them.
int ComputePointBounds(MeshPoint* points, int count, const FloatVector& offset, FloatVector& minimum, FloatVector& maximum,
                       int threads = 1);
// One entry per point in array order; 0, or 2 with no points. On up to
// `threads` threads (0: from the hardware); the map does not depend on them.
int SetupPointVoxelMap(MeshPoint* points, int count, PointVoxelMap& map, const SearchBox& grid, int threads = 1);
// Every point's neighbours within the cell size from the 27 cells around
// its own, at most `cap` of them, in cell order; 0, or 1 when memory ran
// out. The cells are searched on up to `threads` threads (0: from the
// hardware); the lists do not depend on how many.
int FindNeighbours(PointVoxelMap& map, const SearchBox& grid, int cap, NeighbourPool& pool, int threads = 0);
