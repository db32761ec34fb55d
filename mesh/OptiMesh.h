#pragma once

// The mesh the optimiser edits: it owns every vertex, edge and face record,
// hands out their IDs (largest present + 1, gaps left by deletions stay),
// builds itself from the triangulation's vertex map and triangle list, checks
// its own consistency and exports itself again in the same form.
//
// Records live in ID-ordered maps: the nodes never move, so the records'
// pointers to each other stay good while others are added or deleted.

#include "mesh/NormalisingBox.h"
#include "mesh/OptiRecords.h"
#include "mesh/SparseSolver.h"
#include "mesh/SurfaceVoxel.h"

#include <cstdint>
#include <map>
#include <vector>

// The least-squares problem of the vertex fit: one row per data point (its
// barycentric weights on its face's corners) and one per edge (a spring of
// weight sqrt(kappa)), one column per vertex in ID order; the right-hand
// sides and start values per axis.
struct VertexFitProblem {
    std::vector<SparseEntry> entries;
    std::vector<double> rhs[3];
    std::vector<double> solution[3];
    std::int32_t rows = 0;
    std::int32_t columns = 0;
};

class OptiMesh {
public:
    // Triangles name the vertex map's IDs. Throws std::runtime_error when a
    // triangle names a vertex the map does not hold.
    OptiMesh(const VertexMap& vertices, const TriangleList& triangles);
    OptiMesh(const OptiMesh&) = delete;
    OptiMesh& operator=(const OptiMesh&) = delete;

    OptiVertex* addVertex();
    OptiEdge* addEdge();
    OptiFace* addFace();
    // Vertex IDs of this mesh, in the triangle's orientation. Throws
    // std::runtime_error when a vertex does not exist.
    OptiFace* addTriangle(std::int32_t a, std::int32_t b, std::int32_t c);

    bool isValid() const;
    // Removes the vertices no edge reaches any more and parts the surface
    // pieces that touch at a single vertex.
    void validate();
    // Checks every face in ID order and lists the outcome on standard output.
    bool integrityCheck() const;

    // Splits the edge at a new vertex, splitting its faces with it; the new
    // vertex's position is left to the caller. Null for an edge without a
    // face or whose faces do not hold it.
    OptiVertex* splitEdge(OptiEdge* e);

    // Hole filling and reduction, run before the data points are projected.
    // A negative limit fills holes of any size.
    void FillInHoles(int holeSizeLimit);
    void Reduction();
    OptiFace* closeCorner(OptiVertex* v);
    int bridgeQuad(OptiVertex* v, OptiVertex* a, OptiVertex* b, OptiVertex* w);
    int fillHole(const std::vector<OptiVertex*>& loop, double threshold);
    // The boundary vertices met stepping to each one's last neighbour until
    // the start comes back; empty when the walk does not close.
    std::vector<OptiVertex*> holeLoop(OptiVertex* start);

    // Connectivity edits. collapseEdge deletes the edge's faces with their
    // point sets: callers release the faces' points first. Null when the
    // edge's fans do not merge.
    OptiVertex* collapseEdge(OptiEdge* e);
    void swapEdge(OptiEdge* e);
    bool removeThinFace(OptiFace* f);

    // The data points' closest faces and the vertex positions fitted to them.
    void GlobalProject(std::vector<DataPoint>& data, const NormalisingBox& box);
    // Throws std::bad_alloc (after its message) when the problem does not
    // fit in memory.
    void improveVertexPositions(std::vector<DataPoint>& data, double kappa);
    void vertexFitProblem(const std::vector<DataPoint>& data, double kappa, VertexFitProblem& out) const;
    void localFit(std::vector<DataPoint>& data, double kappa, int rounds);

    // Box of the vertex positions, and every position taken into and out
    // of a box's frame.
    NormalisingBox boundingBox() const;
    void normalise(const NormalisingBox& box);
    void restore(const NormalisingBox& box);

    OptiVertex* vertexById(std::int32_t id);
    OptiEdge* edgeById(std::int32_t id);
    OptiFace* faceById(std::int32_t id);

    std::size_t vertexCount() const { return vertices_.size(); }
    std::size_t edgeCount() const { return edges_.size(); }
    std::size_t faceCount() const { return faces_.size(); }

    // Numbers the vertices 1, 2, 3 ... in ID order (stored as their export
    // indices) and writes them and the faces, with their region labels.
    void exportMesh(const std::vector<DataPoint>& data, TriangleList& triangles, VertexMap& vertices);

    std::map<std::int32_t, OptiVertex>& vertices() { return vertices_; }
    std::map<std::int32_t, OptiEdge>& edges() { return edges_; }
    std::map<std::int32_t, OptiFace>& faces() { return faces_; }

    // Set by the edits that change the mesh.
    int changed = 0;

private:
    std::map<std::int32_t, OptiVertex> vertices_;
    std::map<std::int32_t, OptiEdge> edges_;
    std::map<std::int32_t, OptiFace> faces_;
};
