#include "MeshReconstruction.h"

#include "core/Seam.h"
#include "MeshThreads.h"
#include "MeshTrace.h"
#include "SurfaceExtraction.h"
#include "TangentPlanes.h"

#include "core/fit/RobustFitter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

void printMessage(const char* text, int level)
{
    std::printf("%s %d\n", text, level);
    std::fflush(stdout);
}

// Installed once by the program's start-up, before any reconstruction; the
// reconstruction reports from the thread that drives it, never from its
// workers.
MeshMessageHook& messageHook()
{
    static MeshMessageHook hook = printMessage;
    return hook;
}

}  // namespace

void setMeshMessageHook(MeshMessageHook hook) { messageHook() = hook ? hook : printMessage; }

void meshMessage(const char* text, int level) { messageHook()(text, level); }

const char* meshStatusText(int code)
{
    switch (code) {
    case 1: return "Mesh:: Status ok";
    case 2: return "Mesh:: Memory Allocation Error";
    case 3: return "Mesh:: Image must be of type Float";
    case 4: return "Mesh:: Not enough points Selected";
    case 0: return "Mesh:: Could not open %s file";
    default: return "";
    }
}

MeshIntensityRange& meshIntensityRange()
{
    // The thread that drives a reconstruction takes and reads the range (its
    // workers never do); one per thread keeps two reconstructions apart.
    thread_local MeshIntensityRange range;
    return range;
}

void Mesh::setParameters(const FloatVector& eye, int automaticGrain, double grainSize, double noiseFactor,
                         std::uint8_t planeFinding, int threads)
{
    eye_ = eye;
    automaticGrain_ = automaticGrain;
    grainSize_ = grainSize;
    noiseFactor_ = noiseFactor;
    planeFinding_ = planeFinding;
    threads_ = threads;
}

bool Mesh::computeTangentPlanes()
{
    if (error_)
        return false;
    const int count = static_cast<int>(points_.size());
    if (count == 0) {
        meshMessage(meshStatusText(3), 0);
        error_ = 1;
        return false;
    }
    if (automaticGrain_) {
        grainSize_ = FindGrainSize(points_.data(), count, 12, threads_);
        std::printf("GrainSize: %g\n", grainSize_);
        std::fflush(stdout);
        meshTrace("  FindGrainSize: %.2f seconds\n\n", 0.0);
    } else {
        meshTrace("  ManualGrainSize: distance: %.4f\n\n", grainSize_);
    }
    grainSize_ *= noiseFactor_;
    // A grain of nothing (coincident points, a bad setting) makes no grid.
    if (!(grainSize_ > 0.0) || !std::isfinite(grainSize_)) {
        meshMessage(meshStatusText(4), 0);
        error_ = 1;
        return false;
    }

    FloatVector minimum, maximum;
    if (ComputePointBounds(points_.data(), count, offset_, minimum, maximum, threads_) != 0) {
        error_ = 1;
        return false;
    }
    eye_ = eye_ - offset_;
    grid_ = makeSearchBox(offset_, minimum, maximum, grainSize_);
    // Voxel indices are 32-bit: a grain far too small for the cloud's extent
    // is refused rather than letting them wrap.
    const double cells = static_cast<double>(grid_.nx) * grid_.ny * grid_.nz;
    const double corners = static_cast<double>(grid_.nx + 1) * (grid_.ny + 1) * (grid_.nz + 1);
    if (grid_.nx <= 0 || grid_.ny <= 0 || grid_.nz <= 0 || cells > std::numeric_limits<std::int32_t>::max() ||
        corners > std::numeric_limits<std::int32_t>::max()) {
        meshMessage(meshStatusText(2), 0);
        error_ = 1;
        return false;
    }

    SetupPointVoxelMap(points_.data(), count, pointMap_, grid_, threads_);
    FindNeighbours(pointMap_, grid_, neighbourCap_, pool_, threads_);
    meshTrace("  FindNeighbours: %.2f seconds\n\n", 0.0);
    // The plane finders' engines are quiet: a point without a plane is
    // counted, not reported.
    if (planeFinding_ == 2)
        FindPlanesThreaded(points_.data(), count, grid_, neighbourCap_, settings_, threads_, &pointMap_);
    else
        FindPlanes(points_.data(), count, grid_, neighbourCap_, settings_, &pointMap_);
    meshTrace("  FindPlanes: %.2f seconds\n\n", 0.0);
    if (OrientPlanes(points_.data(), count, eye_, threads_, &pointMap_) != 0) {
        error_ = 1;
        return false;
    }
    meshTrace("  OrientPlanes: %.2f seconds\n\n", 0.0);
    return true;
}

void Mesh::getIntensityRange(std::uint16_t& minimum, std::uint16_t& maximum)
{
    // Each block's range on threads, then theirs.
    const int count = static_cast<int>(points_.size());
    std::vector<std::pair<std::uint16_t, std::uint16_t>> each(static_cast<std::size_t>(parallelblocks::blockCount(count)),
                                                              {65535, 0});
    runMeshBlocks(count, threads_, [&](int block, int first, int end) {
        auto& [l, h] = each[static_cast<std::size_t>(block)];
        for (int i = first; i < end; ++i) {
            const std::uint16_t v = points_[static_cast<std::size_t>(i)].intensity;
            l = std::min(l, v);
            h = std::max(h, v);
        }
    });
    std::uint16_t lo = 65535, hi = 0;
    for (const auto& [l, h] : each) {
        lo = std::min(lo, l);
        hi = std::max(hi, h);
    }
    minimum = lo;
    maximum = hi;
    meshIntensityRange() = MeshIntensityRange{lo, hi};
}

bool Mesh::buildSurface(std::vector<Vector>& dataPoints, TriangleList& triangles, VertexMap& vertices)
{
    if (error_)
        return false;
    const auto started = std::chrono::steady_clock::now();
    const int count = static_cast<int>(points_.size());
    // Grown voxels take their neighbours' mean of the intensities the cloud
    // holds; before the range is taken every intensity counts.
    VoxelIntensityRange range;
    const MeshIntensityRange& kept = meshIntensityRange();
    if (kept.minimum <= kept.maximum)
        range = VoxelIntensityRange{kept.minimum, kept.maximum};
    ExtractSurface(points_.data(), count, pointMap_, grid_, triangles, vertices, colourMode_, range, threads_);
    // The oriented points in their order, gathered on threads.
    gatherInBlocks(
        count, threads_, dataPoints.size(),
        [this](int first, int end) {
            std::size_t n = 0;
            for (int i = first; i < end; ++i)
                n += points_[static_cast<std::size_t>(i)].oriented != 0;
            return n;
        },
        [&dataPoints](std::size_t total) { dataPoints.resize(total); },
        [&](int first, int end, std::size_t at) {
            for (int i = first; i < end; ++i) {
                const MeshPoint& p = points_[static_cast<std::size_t>(i)];
                if (p.oriented) {
                    const FloatVector position = p.at + offset_;
                    dataPoints[at++] = Vector(position.x, position.y, position.z);
                }
            }
        });
    for (auto& [id, v] : vertices)
        v.position = v.position + offset_;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    meshTrace("  Total Time: %.2f seconds\n\nFinished ...\n\n", static_cast<double>(accumulatedTime_ + elapsed) * 0.001);
    return true;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("setMeshMessageHook", [] { return static_cast<bool>(messageHook() != printMessage); });
}  // namespace
