/*
 * Fits a triangle mesh to the points it was made from and hands the result back only when the
 * whole sequence succeeded. The constructor copies mesh and points in, and run calls optimise and
 * then exports. optimise checks the mesh, fills holes if asked, reduces it, moves points and mesh
 * into one shared box frame, projects the points, runs the cycles and restores both. Once fail has
 * set the error flag nothing here clears it, so later calls of optimise or run return false.
 * setAccuracy takes effect only when called before them.
 */
#include "mesh/MeshOptimiser.h"

#include "mesh/LocalOptimiser.h"
#include "mesh/MeshReconstruction.h"
#include "mesh/MeshTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <new>
#include <stdexcept>

// The cycles take these from left to right: one cycle uses 0.01 alone, four end at 1e-8. The
// negative last entry stops the loop in optimise before it can read past the array.
const double MeshOptimiser::springSchedule[5] = {0.01, 0.001, 0.0001, 1e-8, -1.0};

namespace {

const char* const kOutOfMemory = "Optimisation ==> There isn't enough memory for the specified function.";

double secondsSince(std::clock_t start)
{
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace

// Failure shows through failed(). A mesh that can't be built leaves mesh() null; points that can't
// be stored leave an empty data set beside a finished mesh.
MeshOptimiser::MeshOptimiser(const std::vector<Vector>& dataPoints, const TriangleList& triangles,
                             const VertexMap& vertices)
{
    try {
        mesh_ = std::make_unique<OptiMesh>(vertices, triangles);
    } catch (const std::exception&) {
        // A triangle naming a missing vertex or exhausted memory: either way
        // the optimiser has no mesh to work on.
        mesh_.reset();
        fail(kOutOfMemory);
        return;
    }
    try {
        data_.resize(dataPoints.size());
        for (std::size_t i = 0; i < dataPoints.size(); ++i) {
            data_[i].position = dataPoints[i];
            data_[i].index = static_cast<std::int32_t>(i);
        }
    } catch (const std::bad_alloc&) {
        data_.clear();
        fail(kOutOfMemory);
    }
}

MeshOptimiser::~MeshOptimiser() = default;

void MeshOptimiser::fail(const char* text)
{
    meshMessage(text, 0);
    error_ = true;
}

// Higher accuracy gives a smaller representation constant: 0 gives 1e-4, 5 gives 1e-5 (the
// default) and 10 gives 1e-6. Out-of-range accuracy and cycle counts are clamped, not refused.
void MeshOptimiser::setAccuracy(double accuracy, int iterations, bool fillHoles, int holeSizeLimit)
{
    accuracy = std::clamp(accuracy, 0.0, 10.0);
    representation_ = std::pow(10.0, -(0.2 * accuracy + 4.0));
    cycles_ = std::clamp(iterations, 1, 4);
    fillHoles_ = fillHoles;
    holeSizeLimit_ = holeSizeLimit;
}

void MeshOptimiser::report(const char* stage)
{
    double sum = 0.0;
    // Squared distances of 1e30 or more add nothing to the sum, yet their points still count in
    // the average's divisor.
    for (const DataPoint& p : data_)
        sum += p.squaredDistance() < 1e30 ? p.squaredDistance() : 0.0;
    // Distances are measured in the box's frame, so a sum of squares takes the scale twice to get
    // back to the caller's units.
    const double E = box_.usableScale() * box_.usableScale() * sum;
    const double average = data_.empty() ? 0.0 : std::sqrt(E / static_cast<double>(data_.size()));
    meshTrace("  Optimisation: %s\n", stage);
    meshTrace("  Optimisation: Vertices: %d, edges: %d, faces %d\n", static_cast<int>(mesh_->vertexCount()),
              static_cast<int>(mesh_->edgeCount()), static_cast<int>(mesh_->faceCount()));
    meshTrace("  Optimisation: Dist energy: %.4f, average dist: %.4f\n\n", E, average);
}

bool MeshOptimiser::optimise()
{
    if (error_)
        return false;
    if (!mesh_ || mesh_->vertexCount() == 0) {
        fail("Optimisation ==> The mesh is empty.");
        return false;
    }
    if (data_.empty()) {
        fail("Optimisation ==> The data set is empty.");
        return false;
    }
    const char* const invalid = "Optimisation ==> The mesh is not valid. Optimisation process aborts.";
    try {
        const std::clock_t start = std::clock();
        OptiMesh& mesh = *mesh_;
        // An invalid mesh gets one validate call and a second test before the run is given up.
        if (!mesh.isValid()) {
            mesh.validate();
            if (!mesh.isValid()) {
                fail(invalid);
                return false;
            }
        }
        meshTrace("  Starting: Vertices: %d, edges: %d, faces %d\n\n", static_cast<int>(mesh.vertexCount()),
                  static_cast<int>(mesh.edgeCount()), static_cast<int>(mesh.faceCount()));

        std::clock_t stage = std::clock();
        if (fillHoles_) {
            mesh.FillInHoles(holeSizeLimit_);
            meshTrace("  FillInHoles: %.2f seconds\n\n", secondsSince(stage));
            if (!mesh.isValid()) {
                fail(invalid);
                return false;
            }
        }
        stage = std::clock();
        mesh.Reduction();
        meshTrace("  Reduction: %.2f seconds\n\n", secondsSince(stage));
        if (!mesh.isValid()) {
            fail(invalid);
            return false;
        }

        // One frame for the points and the mesh.
        Vector lo(1e30, 1e30, 1e30), hi(-1e30, -1e30, -1e30);
        for (const DataPoint& p : data_) {
            lo = Vector(std::min(lo.x, p.position.x), std::min(lo.y, p.position.y), std::min(lo.z, p.position.z));
            hi = Vector(std::max(hi.x, p.position.x), std::max(hi.y, p.position.y), std::max(hi.z, p.position.z));
        }
        // Mesh vertices can lie outside the points' extent, so the frame has to cover both.
        const NormalisingBox meshBox = mesh.boundingBox();
        box_ = NormalisingBox(Vector(std::min(lo.x, meshBox.minimum.x), std::min(lo.y, meshBox.minimum.y),
                                     std::min(lo.z, meshBox.minimum.z)),
                              Vector(std::max(hi.x, meshBox.maximum.x), std::max(hi.y, meshBox.maximum.y),
                                     std::max(hi.z, meshBox.maximum.z)));
        mesh.normalise(box_);
        for (DataPoint& p : data_)
            p.position = box_.normalise(p.position);

        stage = std::clock();
        // The box handed over is box_ expressed in its own normalised frame, matching the points
        // and mesh just converted.
        mesh.GlobalProject(data_, NormalisingBox(box_.normalise(box_.minimum), box_.normalise(box_.maximum)));
        mesh.integrityCheck();
        meshTrace("  GlobalProject: %.2f seconds\n\n", secondsSince(stage));

        // Ends at the cycle count or at the schedule's negative entry, whichever comes first. The
        // second fit in each cycle settles the vertices after the connectivity has changed.
        for (int i = 0; springSchedule[i] >= 0.0 && i < cycles_; ++i) {
            spring_ = springSchedule[i];
            mesh.localFit(data_, spring_, 2);
            report("After optimising vertex positions");
            LocalOptimiser(mesh, data_, representation_, spring_).run();
            report("After changing mesh representation");
            mesh.localFit(data_, spring_, 2);
            report("After 2nd local fitting");
            char text[64];
            std::snprintf(text, sizeof text, "End of the cycle n. %d", i + 1);
            report(text);
        }

        // Points and mesh must both leave the box frame before the export. If memory runs out
        // earlier they stay normalised, and the error flag keeps run from exporting them.
        for (DataPoint& p : data_)
            p.position = box_.restore(p.position);
        mesh.restore(box_);
        if (!mesh.isValid()) {
            fail(invalid);
            return false;
        }
        meshTrace("  Total Time: %.2f seconds\n\nFinished\n\n", secondsSince(start));
        return true;
    } catch (const std::bad_alloc&) {
        fail(kOutOfMemory);
        return false;
    }
}

// Runs optimise itself, so calling that first would do the whole work twice. The export fills
// locals that are moved out only once complete, which keeps the caller's containers intact if
// memory runs out.
bool MeshOptimiser::run(TriangleList& triangles, VertexMap& vertices)
{
    if (error_ || !optimise())
        return false;
    TriangleList t;
    VertexMap v;
    try {
        mesh_->exportMesh(data_, t, v);
    } catch (const std::bad_alloc&) {
        fail(kOutOfMemory);
        return false;
    }
    triangles = std::move(t);
    vertices = std::move(v);
    return true;
}
