#pragma once

// A closed polygon fitted to an ordered ring of 2D points (the outline of a
// plane patch in the plane's own coordinates) by the same energy as the mesh
// optimiser, reduced to a polyline: E = sum of squared point distances +
// c_rep x vertex count + kappa x sum of squared edge lengths, lowered by
// random edge collapses and splits and by vertex relaxation.

#include <cstdint>
#include <map>
#include <vector>

class OutlineEdge;

struct OutlinePoint {
    double x = 0.0;
    double y = 0.0;
    std::int32_t index = -1;
    OutlineEdge* closestEdge = nullptr;
    double squaredDistance = 1e30;

    // Records the edge and distance; the point moves between edge sets.
    void assign(OutlineEdge* edge, double d2);
};

class OutlineVertex {
public:
    explicit OutlineVertex(std::int32_t id_ = -1) : id(id_) {}
    double x = 0.0;
    double y = 0.0;
    std::int32_t id = -1;
    OutlineEdge* incoming = nullptr;
    OutlineEdge* outgoing = nullptr;

    bool isEnd() const { return !incoming || !outgoing; }
    OutlineEdge* edgeTo(const OutlineVertex* neighbour) const;
    double springSum() const;
    bool isValid() const;
};

class OutlineEdge {
public:
    explicit OutlineEdge(std::int32_t id_ = -1) : id(id_) {}
    std::int32_t id = -1;
    OutlineVertex* start = nullptr;
    OutlineVertex* end = nullptr;
    // Ascending, without repeats.
    std::vector<std::int32_t> points;

    double squaredLength() const;
    double springEnergy() const;
    bool canCollapse() const;
    bool isValid() const;
    void addPoint(std::int32_t index);
    void removePoint(std::int32_t index);
    void appendPoints(std::vector<std::int32_t>& out) const;
    void releasePoints(std::vector<OutlinePoint>& data) const;
};

struct NormalisingBox2D {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    double centreX = 0.0, centreY = 0.0;
    double scale = 1.0;

    NormalisingBox2D() = default;
    NormalisingBox2D(double x0, double y0, double x1, double y1);
    NormalisingBox2D unite(const NormalisingBox2D& other) const;
    double usableScale() const { return scale > 0.0 ? scale : 1.0; }
    void normalise(double& x, double& y) const;
    void denormalise(double& x, double& y) const;
};

// Parameter of the point's projection on the segment s-e and the squared
// distance to it; a parameter of exactly 0 is taken as the midpoint's.
double segmentParameter(double px, double py, double sx, double sy, double ex, double ey);
double segmentDistance2(double px, double py, double sx, double sy, double ex, double ey, double& t);
// Cosine of the turn at b between a and c: 1 straight on, -1 a reversal,
// -2 when a side has no length.
double turningCosine(double ax, double ay, double bx, double by, double cx, double cy);

class OutlinePolygon {
public:
    OutlinePolygon() = default;
    // One vertex at the midpoint of every pair of consecutive points, closed;
    // point i is assigned to edge i, which runs between the vertices that
    // flank it.
    explicit OutlinePolygon(std::vector<OutlinePoint>& points);
    OutlinePolygon(const OutlinePolygon&) = delete;
    OutlinePolygon& operator=(const OutlinePolygon&) = delete;

    OutlineVertex* addVertex();
    OutlineEdge* addEdge();
    OutlineVertex* splitEdge(OutlineEdge* e);
    OutlineVertex* removeEdge(OutlineEdge* e);
    OutlineEdge* edgeById(std::int32_t id);
    bool isValid() const;

    void relaxVertices(std::vector<OutlinePoint>& points, double kappa, int rounds, int iterations);

    NormalisingBox2D boundingBox() const;
    void normalise(const NormalisingBox2D& box);
    void denormalise(const NormalisingBox2D& box);
    // The vertices in polygon order from the one with the smallest ID.
    std::vector<const OutlineVertex*> ordered() const;

    std::map<std::int32_t, OutlineVertex>& vertices() { return vertices_; }
    std::map<std::int32_t, OutlineEdge>& edges() { return edges_; }

private:
    std::map<std::int32_t, OutlineVertex> vertices_;
    std::map<std::int32_t, OutlineEdge> edges_;
};

NormalisingBox2D pointsBox(const std::vector<OutlinePoint>& points);
void normalisePoints(std::vector<OutlinePoint>& points, const NormalisingBox2D& box);
void denormalisePoints(std::vector<OutlinePoint>& points, const NormalisingBox2D& box);

// The neighbours of a vertex or an edge and the points to fit there.
struct OutlineStar {
    OutlineVertex* previous = nullptr;
    OutlineVertex* next = nullptr;
    std::vector<std::int32_t> points;
    OutlineVertex* centre = nullptr;
    OutlineEdge* edge = nullptr;
    std::vector<OutlinePoint>* data = nullptr;

    static OutlineStar aroundVertex(OutlineVertex* v, std::vector<OutlinePoint>& data);
    static OutlineStar forCollapse(OutlineEdge* e, std::vector<OutlinePoint>& data);
    static OutlineStar forSplit(OutlineEdge* e, std::vector<OutlinePoint>& data);

    // 0 for the segment to the previous neighbour, 1 for the next (the
    // previous on equal distances), -1 with neither.
    int closestSegment(const OutlinePoint& p, double x, double y, double& t, double& d2) const;
    double optimalPosition(double& x, double& y, double kappa, int rounds) const;
    double turningAt(double x, double y) const;
    double energy(double kappa) const;
    void reassign();
};

class OutlineOptimiser {
public:
    OutlineOptimiser(OutlinePolygon& polygon, std::vector<OutlinePoint>& points, double representation, double kappa);
    void run();
    // 0 made, 1 no energy gain, 2 refused for the turn it makes, 3 not legal.
    int tryCollapse(OutlineEdge* e, int rounds);
    int trySplit(OutlineEdge* e, int a, int b);
    void addCandidate(std::int32_t id);
    void removeCandidate(std::int32_t id);
    std::size_t candidateCount() const { return candidates_.size(); }

private:
    OutlinePolygon& polygon_;
    std::vector<OutlinePoint>& points_;
    double representation_;
    double kappa_;
    std::vector<std::int32_t> candidates_;
    std::vector<std::int32_t> positionOf_;
};
