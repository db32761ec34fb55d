#pragma once

// Vertex, edge and face records of the mesh optimiser.
//
// The optimiser's container owns every record; records only point at each
// other and never own one another. Records are told apart by ID, never by
// address, so an edit may re-link them freely. A vertex's fan is its incident
// edges ordered so that consecutive entries share a face: open (starting and
// ending with the two boundary edges) for a boundary vertex, closed (the first
// edge repeated at the end) for an interior vertex.
//
// Fans and point sets are small contiguous arrays: fans hold a handful of
// edges and every query on them is a short linear scan.

#include "core/Vector.h"
#include "mesh/OptiDataPoint.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class OptiEdge;
class OptiFace;
class OptiMesh;

// A small set of record IDs kept as an unordered array: the sets built while
// testing an edit hold a few dozen IDs at most.
using OptiIdSet = std::vector<std::int32_t>;

// Inserts id; false when it was already there.
bool insertId(OptiIdSet& set, std::int32_t id);
void eraseId(OptiIdSet& set, std::int32_t id);
bool containsId(const OptiIdSet& set, std::int32_t id);

using OptiFan = std::vector<OptiEdge*>;

class OptiVertex {
public:
    explicit OptiVertex(std::int32_t id_ = -1) : id(id_) {}

    Vector position;
    std::int32_t id = -1;
    std::int32_t exportIndex = -1;
    std::uint8_t visited = 0;
    OptiFan fan;

    // Both need a non-empty fan.
    bool isBoundary() const;
    bool isInterior() const { return !isBoundary(); }
    int boundaryEdgeCount() const;

    OptiEdge* firstEdge() const { return fan.empty() ? nullptr : fan.front(); }
    OptiEdge* lastEdge() const { return fan.empty() ? nullptr : fan.back(); }
    OptiVertex* firstNeighbour() const;
    OptiVertex* lastNeighbour() const;

    bool hasEdge(const OptiEdge* e) const;
    bool isFollowedBy(const OptiEdge* a, const OptiEdge* b) const;
    OptiEdge* edgeTo(const OptiVertex* v) const;
    OptiFace* faceWith(const OptiVertex* a, const OptiVertex* b) const;
    void neighbours(std::vector<OptiVertex*>& out) const;
    bool collectNeighbourIds(OptiIdSet& ids) const;
    void moveEdgesTo(OptiVertex* v);

    void appendEdge(OptiEdge* e) { fan.push_back(e); }
    void prependEdge(OptiEdge* e) { fan.insert(fan.begin(), e); }
    void insertEdgeBefore(const OptiEdge* existing, OptiEdge* e);
    void insertEdgeAfter(const OptiEdge* existing, OptiEdge* e);
    void closeFan();
    void replaceEdge(const OptiEdge* oldEdge, OptiEdge* newEdge);
    void removeEdge(const OptiEdge* e);
    void setFan(OptiFan&& list) { fan = std::move(list); }

    // Sum of the squared lengths of the distinct fan edges.
    double springSum() const;

    // Orders a fan built from an unordered set of edges; see the source.
    void orderFan();
    // The fan invariants, including the orientation agreement with the
    // neighbours' fans.
    bool checkFan() const;
    // Parts the two surface pieces that touch only at this vertex (its fan
    // holds four boundary edges): a new vertex at the same place takes over
    // the boundary of one piece, joined to this one by two zero-area faces.
    // False, with at most the fan reordered, when the fan does not split
    // into two such sectors.
    bool splitBowTie(OptiMesh& mesh);

private:
    // Index of the first entry with e's ID, or -1.
    int indexOf(const OptiEdge* e) const;
    bool isClosed() const;
};

class OptiEdge {
public:
    explicit OptiEdge(std::int32_t id_ = -1) : id(id_) {}

    std::int32_t id = -1;
    OptiVertex* firstVertex = nullptr;
    OptiVertex* secondVertex = nullptr;
    OptiFace* firstFace = nullptr;
    OptiFace* secondFace = nullptr;

    bool isBoundary() const { return secondFace == nullptr; }
    OptiVertex* otherVertex(const OptiVertex* v) const;
    OptiFace* otherFace(const OptiFace* f) const;
    bool hasVertex(const OptiVertex* v) const;
    bool joins(const OptiVertex* a, const OptiVertex* b) const;
    OptiFace* commonFace(const OptiEdge* e) const;
    bool isNearlyParallelTo(const OptiEdge* e) const;

    void addFace(OptiFace* f);
    void replaceVertex(const OptiVertex* oldVertex, OptiVertex* newVertex);
    void replaceFace(const OptiFace* oldFace, OptiFace* newFace);

    double squaredLength() const;
    bool facesNearlyCoplanar() const;
    // 2 for a boundary edge, -2 when a triangle is degenerate.
    double dihedralCosine() const;

    bool isValid() const;
    bool canSwap() const;
    bool canCollapse() const;
    // The fan of the merged vertex after this edge collapses; returns the two
    // edges that vanish with the edge's faces (the second is null for a
    // boundary edge).
    std::pair<OptiEdge*, OptiEdge*> collapsedFan(OptiFan& out) const;
    double springEnergy() const;
};

// The frame the projection of a point onto the face works in.
struct OptiProjectionFrame {
    Vector a;                  // second corner - first corner
    Vector b;                  // third corner - first corner
    double aa = 0.0;           // a.a (1 when zero)
    double bb = 0.0;           // b.b (1 when zero)
    double ab = 0.0;           // a.b
    double denominator = 0.0;  // b.b - (a.b)^2 / a.a
};

class OptiFace {
public:
    explicit OptiFace(std::int32_t id_ = -1) : id(id_) {}

    std::int32_t id = -1;
    OptiEdge* firstEdge = nullptr;
    OptiEdge* secondEdge = nullptr;
    OptiEdge* thirdEdge = nullptr;
    // Ascending, without repeats.
    std::vector<std::int32_t> points;
    std::int32_t regionLabel = 0;
    OptiProjectionFrame frame;

    OptiVertex* firstCorner() const;
    OptiVertex* secondCorner() const;
    OptiVertex* thirdCorner() const;
    OptiVertex* oppositeVertex(const OptiEdge* e) const;
    OptiEdge* edgeOpposite(const OptiVertex* v) const;
    OptiEdge* nextEdge(const OptiEdge* e) const;
    bool hasEdge(const OptiEdge* e) const;
    OptiEdge* edgeJoining(const OptiVertex* a, const OptiVertex* b) const;
    void replaceEdge(const OptiEdge* oldEdge, OptiEdge* newEdge);
    bool hasNearlyParallelEdges() const;

    // With verbose set, a negative point index is reported on standard output.
    bool isValid(bool verbose = false) const;

    void addPoint(std::int32_t index);
    int removePoint(std::int32_t index);
    void appendPoints(std::vector<std::int32_t>& out) const;

    // Every data point of the face forgets it (indices outside the array are
    // passed over).
    void releasePoints(std::vector<DataPoint>& data) const;

    // The projection frame from the corners' current positions.
    void computeFrame();

    Vector minCorner() const;
    Vector maxCorner() const;

    // Sets the region label to the most frequent region among the face's data
    // points (the smallest label on a tie); false, label unchanged, when the
    // face has no data points.
    bool dominantRegion(const std::vector<DataPoint>& data);
    // The export indices of the corners in the face's orientation, then a
    // word with the region label's low 16 bits in its upper half (0 when the
    // face has no data points).
    std::array<std::uint32_t, 4> toIndexedTriangle(const std::vector<DataPoint>& data);
};

// Dihedral cosine of the triangles (p, q, a) and (q, p, b) on the edge p-q:
// 1 when coplanar on opposite sides, -1 when folded onto each other, -2 when
// either triangle is degenerate.
double dihedralCosine(const OptiVertex* p, const OptiVertex* q, const OptiVertex* a, const OptiVertex* b);
// The same over positions, for a vertex tried at a place it does not hold yet.
double dihedralCosine(const Vector& p, const Vector& q, const Vector& a, const Vector& b);
// The same as a quality measure where the degenerate -2 must not win a minimum.
double dihedralQuality(const OptiVertex* p, const OptiVertex* q, const OptiVertex* a, const OptiVertex* b);
