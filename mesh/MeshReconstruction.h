#pragma once
// The reconstruction of a picked cloud as a triangle surface, in two stages:
// tangent planes of every point turned to one side, then the signed distance
// to them sampled on a voxel grid and its zero surface extracted.
//
// Calling order: construct; fill points(); setParameters; computeTangentPlanes;
// on success getIntensityRange, then buildSurface. A failed stage sets the
// error flag for good and every later stage returns false.

#include "MeshMessages.h"
#include "MeshModel.h"
#include "PointNeighbours.h"
#include "SurfaceVoxel.h"

#include "core/Vector.h"

#include <cstdint>
#include <vector>

class RobustFitter;

// The status texts of the reconstruction by code (1 to 5, 0); empty for
// others.
const char* meshStatusText(int code);

// The intensity range of the last cloud whose range was taken on the calling
// thread, which that thread's next surface building uses.
MeshIntensityRange& meshIntensityRange();

class Mesh {
public:
    Mesh() = default;
    ~Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // The input points; fill before stage 1 and leave alone after it (the
    // neighbour lists refer into the array).
    MeshPointList& points() { return points_; }
    const MeshPointList& points() const { return points_; }

    void setParameters(const FloatVector& eye, int automaticGrain, double grainSize, double noiseFactor,
                       std::uint8_t planeFinding, int threads);
    void setOffset(const FloatVector& offset) { offset_ = offset; }
    void setColourMode(int mode) { colourMode_ = mode; }
    void setFitterSettings(const RobustFitter* settings) { settings_ = settings; }

    // Stage 1: grain distance, search grid, neighbours, planes, orientation.
    bool computeTangentPlanes();
    // The points' intensity range, also kept as the library's.
    void getIntensityRange(std::uint16_t& minimum, std::uint16_t& maximum);
    // Stage 2: the surface (in the caller's coordinates) and the oriented
    // points it was made from.
    bool buildSurface(std::vector<Vector>& dataPoints, TriangleList& triangles, VertexMap& vertices);

    // After stage 1: the grain distance used.
    double grainSize() const { return grainSize_; }
    bool failed() const { return error_ != 0; }
    const SearchBox& searchGrid() const { return grid_; }

private:
    MeshPointList points_;
    PointVoxelMap pointMap_;
    NeighbourPool pool_;
    SearchBox grid_;
    FloatVector offset_;
    int automaticGrain_ = 0;
    double grainSize_ = 0.02;
    double noiseFactor_ = 1.0;
    FloatVector eye_;
    int neighbourCap_ = 256;
    std::uint8_t planeFinding_ = 0;
    int threads_ = 1;
    int colourMode_ = 0;
    int accumulatedTime_ = 0;
    std::uint8_t error_ = 0;
    const RobustFitter* settings_ = nullptr;
};
