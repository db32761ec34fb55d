#include "TangentPlanes.h"

#include "MeshTrace.h"
#include "MeshThreads.h"
#include "MsTree.h"
#include "PointNeighbours.h"
#include "WZThread.h"

#include "core/fit/PlaneCore.h"
#include "core/fit/RobustFitter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <memory>
#include <vector>

int fitTangentPlane(RobustFitter& fitter, MeshPoint& point, std::int32_t index)
{
    // The full count: a neighbourhood of 256 points is a full one, not none.
    const int count = point.neighbourCount;
    if (count <= 0 || !point.neighbours || fitter.loadPoints(point.neighbours, &count) <= 0)
        return -1;
    fitter.setRandomSeed(static_cast<std::uint32_t>(index) + 1u);
    const std::unique_ptr<PlaneCore> plane(fitter.fitPlane(false));
    point.setTangentPlane(plane.get());
    return plane ? 0 : 1;
}

namespace {

void missingPoints()
{
    std::printf("Mesh:: Image must be of type Float\n");
    std::fflush(stdout);
}

// A fitter for one run of plane fits; null when its arrays could not be had.
std::unique_ptr<RobustFitter> planeFitter(const SearchBox& grid, int cap, const RobustFitter* settings)
{
    auto fitter = std::make_unique<RobustFitter>(cap, settings);
    if (fitter->pointCapacity != cap)
        return nullptr;
    fitter->setInlierThreshold(grid.grainSize * 0.5);
    fitter->status = FitOk;
    // Every share already has a thread; 256 points need no more.
    fitter->setLabellingThreads(1);
    return fitter;
}

double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

int FindPlanes(MeshPoint* points, int count, const SearchBox& grid, int cap, const RobustFitter* settings)
{
    if (count <= 0 || !points) {
        missingPoints();
        return 2;
    }
    const std::unique_ptr<RobustFitter> fitter = planeFitter(grid, cap, settings);
    if (!fitter)
        return 1;
    int failed = 0;
    for (int i = 0; i < count; ++i)
        if (fitTangentPlane(*fitter, points[i], i) > 0)
            ++failed;
    meshTrace("  FindPlanes: Failed to fit %d planes\n", failed);
    return 0;
}

int FindPlanesThreaded(MeshPoint* points, int count, const SearchBox& grid, int cap,
                       const RobustFitter* settings, int threads)
{
    if (count <= 0 || !points) {
        missingPoints();
        return 2;
    }
    // No threads at all would fit no plane: one thread at least.
    threads = std::max(threads, 1);
    const auto n = static_cast<std::size_t>(threads);
    std::vector<WZThread> workers(n);
    std::vector<FindPlaneRange> ranges(n);
    std::vector<std::unique_ptr<RobustFitter>> fitters(n);
    std::printf("Total number of points = %d\n", count);
    std::fflush(stdout);
    for (std::size_t i = 0; i < n; ++i) {
        workers[i].setFunctor(new FindPlaneFunctor);
        fitters[i] = planeFitter(grid, cap, settings);
        const PointShare share = pointShare(count, threads, static_cast<int>(i));
        ranges[i] = {fitters[i].get(), points, share.first, share.end, 0};
    }
    for (std::size_t i = 0; i < n; ++i) {
        // A share without a fitter is left as a thread that could not start.
        if (!ranges[i].fitter || workers[i].start(&ranges[i]) != 0) {
            std::printf("Error Creating Thread! \n");
            std::fflush(stdout);
        }
    }
    int failed = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (workers[i].started() && workers[i].wait(-1))
            failed += ranges[i].failures;
    meshTrace("  FindPlanes: Failed to fit %d planes\n", failed);
    return 0;
}

int OrientPlanes(MeshPoint* points, int count, const FloatVector& eye, int threads)
{
    // Each point writes only its own count and weights. A weight that is not
    // a number, or more crossings than 32 bits count, keeps the tree's
    // queue on pointers (see MsTree::setCloud).
    std::vector<std::uint8_t> unordered(static_cast<std::size_t>(parallelblocks::blockCount(count)), 0);
    std::uint64_t listed = 0;
    for (int i = 0; i < count; ++i)
        listed += static_cast<std::uint64_t>(std::max(points[i].neighbourCount, 0));
    runMeshBlocks(count, threads, [points, &unordered](int block, int first, int end) {
        for (int i = first; i < end; ++i) {
            MeshPoint& p = points[i];
            p.planedNeighbours = 0;
            if (!p.hasPlane || p.neighbourCount < 1 || !p.weights)
                continue;
            for (int j = 0; j < p.neighbourCount; ++j) {
                const MeshPoint* b = p.neighbour(j);
                if (!b->hasPlane)
                    continue;
                ++p.planedNeighbours;
                p.weights[j] = 1.0 - std::fabs(dot(p.plane.normal, b->plane.normal));
                if (std::isnan(p.weights[j]))
                    unordered[static_cast<std::size_t>(block)] = 1;
            }
        }
    });

    int first = -1;
    float nearest = 99999.0f;
    for (int i = 0; i < count; ++i) {
        const MeshPoint& p = points[i];
        if (!p.hasPlane || p.planedNeighbours <= 6)
            continue;
        const FloatVector d = p.at - eye;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (distance < nearest) {
            nearest = distance;
            first = i;
        }
    }
    if (first < 0) {
        std::printf("No planes created. Grain size may be too small\nfor the density of points in this cloud.\n");
        std::fflush(stdout);
        return 1;
    }

    MsTree tree;
    if (listed < std::numeric_limits<std::uint32_t>::max() &&
        std::find(unordered.begin(), unordered.end(), 1) == unordered.end())
        tree.setCloud(points, count);
    const Vector toEye(eye.x, eye.y, eye.z);
    auto seed = [&](MeshPoint& p) {
        if (dot(p.plane.normal, toEye) > 0.0)
            p.plane.flip();
        p.oriented = 1;
        tree.build(&p);
        tree.report();
        tree.orient(&p);
    };
    seed(points[first]);
    for (int i = 0; i < count; ++i) {
        MeshPoint& p = points[i];
        if (p.hasPlane && p.planedNeighbours > 5 && !p.oriented)
            seed(p);
    }
    return 0;
}
