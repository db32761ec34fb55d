#pragma once

// Improves a reconstructed surface against the points it was made from:
// holes filled, thin faces cancelled, then up to four cycles of fitting the
// vertex positions (sparse least squares with spring edges) and changing
// the mesh's connectivity, with a falling spring constant. A failed run
// leaves the caller's outputs untouched, so the raw surface can stand.

#include "mesh/NormalisingBox.h"
#include "mesh/OptiMesh.h"
#include "mesh/SurfaceVoxel.h"

#include "core/Vector.h"

#include <memory>
#include <vector>

class MeshOptimiser {
public:
    // The vertex map's IDs are expected to run 1, 2, 3 ... in map order.
    // A triangle naming a vertex the map lacks leaves the optimiser with its
    // error flag set (reported once).
    MeshOptimiser(const std::vector<Vector>& dataPoints, const TriangleList& triangles, const VertexMap& vertices);
    ~MeshOptimiser();
    MeshOptimiser(const MeshOptimiser&) = delete;
    MeshOptimiser& operator=(const MeshOptimiser&) = delete;

    void setAccuracy(double accuracy, int iterations, bool fillHoles, int holeSizeLimit);
    bool optimise();
    // Replaces the outputs by the optimised mesh; false, outputs untouched,
    // when the optimisation failed.
    bool run(TriangleList& triangles, VertexMap& vertices);

    double representationConstant() const { return representation_; }
    double springConstant() const { return spring_; }
    int cycles() const { return cycles_; }
    bool failed() const { return error_; }
    const NormalisingBox& normalisingBox() const { return box_; }
    OptiMesh* mesh() { return mesh_.get(); }
    std::vector<DataPoint>& dataSet() { return data_; }

    // The spring constant of each cycle; -1 ends the list.
    static const double springSchedule[5];

private:
    void report(const char* stage);
    void fail(const char* text);

    std::unique_ptr<OptiMesh> mesh_;
    std::vector<DataPoint> data_;
    double representation_ = 1e-5;
    double spring_ = 0.01;
    int cycles_ = 4;
    bool fillHoles_ = true;
    int holeSizeLimit_ = -1;
    bool error_ = false;
    NormalisingBox box_;
};
