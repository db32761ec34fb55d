#pragma once

// The local moves of the mesh optimiser: the star of a vertex or an edge
// (its ring of neighbours and the data points of the faces around it), the
// best position of the star's centre, and the edge collapse, swap and split
// that are made only when they lower E = distance energy + c_rep x vertex
// count + kappa x spring energy without folding the surface.

#include "mesh/OptiMesh.h"

#include <cstdint>
#include <vector>

class VertexStar {
public:
    explicit VertexStar(std::vector<DataPoint>& data) : data_(&data) {}
    VertexStar(std::vector<DataPoint>& data, OptiVertex* v);

    void appendRing(OptiVertex* v);
    void insertBetween(const OptiVertex* a, const OptiVertex* b, OptiVertex* v);
    void appendPoints(const OptiFace* f);
    void setCentre(OptiVertex* v)
    {
        centre = v;
        edge = nullptr;
    }

    // Worst (smallest) dihedral cosine of the ring edges with the centre at
    // c; 3 when the ring is too short to have one.
    double minDihedral(const Vector& c) const;
    double minDihedralAtCentre() const { return centre ? minDihedral(centre->position) : 3.0; }
    double distanceEnergy() const;
    double energy(double kappa) const;

    // The ring triangle (c, r_i, r_i+1) nearest the point, searched from
    // `start`; the weights are for c, r_i and r_i+1.
    int closestRingTriangle(DataPoint& point, const Vector& c, int start, double weights[3], double& distance) const;
    // Moves the position towards the least local energy in `iterations`
    // rounds of least squares and answers the energy there (1e30 for an
    // empty ring; 0, position untouched, for no rounds).
    double optimalPosition(Vector& position, double kappa, int iterations) const;
    // Every star point onto its nearest face around the centre.
    void reassignPoints();

    std::vector<OptiVertex*> ring;
    std::vector<std::int32_t> points;
    OptiVertex* centre = nullptr;
    OptiEdge* edge = nullptr;
    bool closed = false;

protected:
    std::vector<DataPoint>* data_;

private:
    // The projection frames and bounding boxes of the ring triangles for one
    // centre position: every point of a pass reuses them.
    struct RingTriangle {
        Vector a, b;
        double aa, ab, den;
        Vector lo, hi;
    };
    void prepareTriangles(const Vector& c) const;
    mutable std::vector<RingTriangle> triangles_;
    mutable Vector preparedFor_;
    mutable bool prepared_ = false;
};

class EdgeStar : public VertexStar {
public:
    EdgeStar(std::vector<DataPoint>& data, OptiEdge* e);
    double minDihedralOfEnds() const;
};

class LocalOptimiser {
public:
    LocalOptimiser(OptiMesh& mesh, std::vector<DataPoint>& data, double representation, double kappa);

    // Tries the moves edge by edge, in random order, until no candidate is
    // left.
    void run();

    // 0 made, 1 no energy gain, 2 refused for surface quality, 3 not legal.
    int tryCollapse(OptiEdge* e, int iterations);
    int trySwap(OptiEdge* e, int iterations);
    int trySplit(OptiEdge* e, int iterations, int extra);

    void addCandidate(std::int32_t id);
    void removeCandidate(std::int32_t id);
    void addCandidatesAround(OptiVertex* v);
    std::size_t candidateCount() const { return candidates_.size(); }
    bool isCandidate(std::int32_t id) const;

private:
    OptiMesh& mesh_;
    std::vector<DataPoint>& data_;
    double representation_;
    double kappa_;
    std::vector<std::int32_t> candidates_;
    // Position of an edge ID in the candidates, -1 when it is not one.
    std::vector<std::int32_t> positionOf_;
};
