#include "TangentPlanes.h"

#include "MeshTrace.h"
#include "MeshThreads.h"
#include "MsTree.h"
#include "PointNeighbours.h"
#include "WZThread.h"

#include "core/fit/PlaneCore.h"
#include "core/fit/RobustFitter.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The least-squares plane of the flagged points: the normal is the
// eigenvector of the smallest eigenvalue of their scatter about their mean,
// which is where the fitter's algebraic estimate and its refinement of the
// distances both end. False when the points fix no plane (fewer than three,
// or all on one line or in one place): the general fitter then decides.
bool leastSquaresPlane(const FloatVector* points, const std::uint8_t* flags, int count, double* parameters)
{
    double sx = 0.0, sy = 0.0, sz = 0.0;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (!flags[i])
            continue;
        sx += static_cast<double>(points[i].x);
        sy += static_cast<double>(points[i].y);
        sz += static_cast<double>(points[i].z);
        ++n;
    }
    if (n < 3)
        return false;
    const double mx = sx / n, my = sy / n, mz = sz / n;
    double xx = 0.0, xy = 0.0, xz = 0.0, yy = 0.0, yz = 0.0, zz = 0.0;
    for (int i = 0; i < count; ++i) {
        if (!flags[i])
            continue;
        const double x = static_cast<double>(points[i].x) - mx;
        const double y = static_cast<double>(points[i].y) - my;
        const double z = static_cast<double>(points[i].z) - mz;
        xx += x * x;
        xy += x * y;
        xz += x * z;
        yy += y * y;
        yz += y * z;
        zz += z * z;
    }
    Eigen::Matrix3d scatter;
    scatter << xx, xy, xz, xy, yy, yz, xz, yz, zz;
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
    solver.computeDirect(scatter);
    if (solver.info() != Eigen::Success)
        return false;
    const Eigen::Vector3d& values = solver.eigenvalues();
    // A plane needs two directions of spread well above rounding.
    if (!(values(1) > 1e-12 * values(2)) || !(values(2) > 0.0))
        return false;
    const Eigen::Vector3d normal = solver.eigenvectors().col(0);
    const double length = normal.norm();
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    parameters[0] = normal(0) / length;
    parameters[1] = normal(1) / length;
    parameters[2] = normal(2) / length;
    parameters[3] = -(parameters[0] * mx + parameters[1] * my + parameters[2] * mz);
    return true;
}

struct Labels {
    int inliers = 0;
    double sumSquares = 0.0;
    bool changed = false;
};

// The fitter's labelling: a point is an inlier when its distance from the
// plane is below the threshold.
Labels label(const FloatVector* points, std::uint8_t* flags, int count, const double* p, double threshold)
{
    const double f = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    const double u = f == 0.0 ? 0.0 : 1.0 / std::sqrt(f);
    Labels l;
    for (int i = 0; i < count; ++i) {
        const FloatVector& q = points[i];
        const double r = (p[0] * q.x + p[1] * q.y + p[2] * q.z + p[3]) * u;
        const std::uint8_t flag = std::fabs(r) < threshold ? 1 : 0;
        l.changed = l.changed || flag != flags[i];
        flags[i] = flag;
        l.inliers += flag;
        l.sumSquares += flag ? r * r : 0.0;
    }
    return l;
}

double squaredDistances(const FloatVector* points, const std::uint8_t* flags, int count, const double* p)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        if (!flags[i])
            continue;
        const FloatVector& q = points[i];
        const double r = p[0] * q.x + p[1] * q.y + p[2] * q.z + p[3];
        sum += r * r;
    }
    return sum;
}

// The plane fit of one neighbourhood without the general fitter's machinery:
// the same passes (fit to the inliers, relabel while the labelling changes
// and the fit improves, then refit until it settles), each fit the closed
// form least-squares plane. False when the passes end short of the
// fitter's inlier fraction or on points that fix no plane: such a
// neighbourhood goes to the general fitter and its random search.
bool settledPlane(RobustFitter& fitter, double* parameters)
{
    const FloatVector* points = fitter.points;
    std::uint8_t* flags = fitter.inlierFlags;
    const int count = fitter.pointCount;
    const double threshold = fitter.inlierThreshold;
    const double wanted = fitter.minInlierFraction;
    const int limit = fitter.maxIterations;
    if (count < 3 || limit <= 0)
        return false;
    std::fill(flags, flags + count, std::uint8_t{1});
    auto fraction = [count](const Labels& l) { return static_cast<double>(l.inliers) / count; };
    auto rms = [](const Labels& l) { return l.inliers > 0 ? std::sqrt(l.sumSquares / l.inliers) : 0.0; };
    Labels labels;
    labels.inliers = count;
    double previous = -1.0, current = -1.0;
    double backup[4] = {};
    for (int pass = 0;; ++pass) {
        previous = current;
        std::copy(parameters, parameters + 4, backup);
        if (!leastSquaresPlane(points, flags, count, parameters))
            return false;
        labels = label(points, flags, count, parameters, threshold);
        current = rms(labels);
        if (!labels.changed) {
            // The plane is the least-squares one of its own inliers: a refit
            // would give it again and end the refinement, and the last
            // labelling would change nothing.
            return labels.inliers >= 3 && fraction(labels) >= wanted;
        }
        if (pass > 0) {
            if (fraction(labels) < wanted || previous <= current) {
                std::copy(backup, backup + 4, parameters);
                labels = label(points, flags, count, parameters, threshold);
                break;
            }
        } else if (fraction(labels) < wanted) {
            return false;
        }
        if (pass + 1 >= limit)
            break;
    }
    std::uint8_t saved[256];
    const bool keep = count <= 256;
    for (int it = 0; it < limit; ++it) {
        if (labels.inliers < 3)
            return false;
        double refitted[4];
        if (!leastSquaresPlane(points, flags, count, refitted))
            return false;
        const double before = squaredDistances(points, flags, count, parameters);
        const double after = squaredDistances(points, flags, count, refitted);
        if (!(after < before))
            break;
        std::copy(refitted, refitted + 4, parameters);
        if ((before - after) < 1e-9 * before)
            break;
        if (keep)
            std::copy(flags, flags + count, saved);
        const Labels relabelled = label(points, flags, count, parameters, threshold);
        if (fraction(relabelled) < wanted) {
            if (!keep)
                return false;
            std::copy(saved, saved + count, flags);
        } else {
            labels = relabelled;
            if (!relabelled.changed)
                return true;
        }
    }
    labels = label(points, flags, count, parameters, threshold);
    return fraction(labels) >= wanted;
}

}  // namespace

int fitTangentPlane(RobustFitter& fitter, MeshPoint& point, std::int32_t index)
{
    // The full count: a neighbourhood of 256 points is a full one, not none.
    const int count = point.neighbourCount;
    if (count <= 0 || !point.neighbours || fitter.loadPoints(point.neighbours, &count) <= 0)
        return -1;
    double p[4] = {};
    if (settledPlane(fitter, p)) {
        Vector n(p[0], p[1], p[2]);
        double d = -p[3];
        const double l = vectorLength(n);
        n = n / l;
        d /= l;
        // Set in place: a plane made per point would register its
        // description hook on a shared atomic a million times.
        point.plane.set(n, d);
        point.plane.centre = fitter.centroid(false);
        point.hasPlane = true;
        return 0;
    }
    // Reloaded: the passes above left their labels in the fitter.
    fitter.loadPoints(point.neighbours, &count);
    fitter.setRandomSeed(static_cast<std::uint32_t>(index) + 1u);
    const std::unique_ptr<PlaneCore> plane(fitter.fitPlane(false));
    point.setTangentPlane(plane.get());
    return plane ? 0 : 1;
}

int fitTangentPlanes(RobustFitter& fitter, MeshPoint* points, MeshPoint* const* visit, std::int32_t first,
                     std::int32_t end)
{
    const auto pointAt = [points, visit](std::int32_t k) -> MeshPoint& { return visit ? *visit[k] : points[k]; };
    // The neighbours lie all over the cloud: two stages ahead, a point's
    // record (its list and, later, its plane), then, once it has come, the
    // positions of its neighbours.
    constexpr std::int32_t ahead = 4;
    const auto prefetchPosition = [](const MeshVertex* v) {
        const auto* p = static_cast<const MeshPoint*>(v);
        __builtin_prefetch(p);
        __builtin_prefetch(reinterpret_cast<const char*>(&p->at) + sizeof(FloatVector) - 1);
    };
    int failed = 0;
    for (std::int32_t k = first; k < end; ++k) {
        if (k + 2 * ahead < end) {
            const MeshPoint& q = pointAt(k + 2 * ahead);
            __builtin_prefetch(&q.neighbours);
            __builtin_prefetch(&q.plane.normal, 1);
            __builtin_prefetch(&q.hasPlane, 1);
        }
        if (k + ahead < end) {
            const MeshPoint& q = pointAt(k + ahead);
            for (int j = 0; q.neighbours && j < q.neighbourCount; ++j)
                prefetchPosition(q.neighbours[j]);
        }
        MeshPoint& p = pointAt(k);
        if (fitTangentPlane(fitter, p, static_cast<std::int32_t>(&p - points)) > 0)
            ++failed;
    }
    return failed;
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
    // Thousands of points may have no plane: they are counted, and the
    // engine tells no one about each (other threads' fits still report).
    fitter->quietMessages = true;
    // Every share already has a thread; 256 points need no more.
    fitter->setLabellingThreads(1);
    return fitter;
}

double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

using VisitOrder = std::vector<MeshPoint*, FillLaterAllocator<MeshPoint*>>;

// The points in the voxel map's order when it holds every point once, else
// in their own: in the map's order a point's neighbours lie near the ones
// the point before read. Listed on up to `threads` threads.

VisitOrder visitOrder(MeshPoint* points, int count, const PointVoxelMap* order, int threads)
{
    VisitOrder visit(static_cast<std::size_t>(std::max(count, 0)));
    bool inOrder = false;
    if (order && order->size() == static_cast<std::size_t>(count)) {
        // Listed on threads, each point marked as it is met: a point outside
        // the array or met twice leaves the map's order.
        std::vector<std::uint8_t> seen(static_cast<std::size_t>(count), 0);
        const auto blocks = static_cast<std::size_t>(parallelblocks::blockCount(count));
        std::vector<std::uint8_t> strange(blocks, 0);
        const std::less<const MeshPoint*> below;
        const PointVoxelMap::const_iterator entries = order->begin();
        runMeshBlocks(count, threads, [&](int block, int first, int end) {
            for (int k = first; k < end; ++k) {
                MeshPoint* p = entries[k].second.point;
                if (below(p, points) || !below(p, points + count) ||
                    std::atomic_ref<std::uint8_t>(seen[static_cast<std::size_t>(p - points)]).exchange(1) != 0) {
                    strange[static_cast<std::size_t>(block)] = 1;
                    return;
                }
                visit[static_cast<std::size_t>(k)] = p;
            }
        });
        inOrder = std::find(strange.begin(), strange.end(), 1) == strange.end();
    }
    if (!inOrder)
        runMeshBlocks(count, threads, [&](int, int first, int end) {
            for (int i = first; i < end; ++i)
                visit[static_cast<std::size_t>(i)] = points + i;
        });
    return visit;
}

}  // namespace

int FindPlanes(MeshPoint* points, int count, const SearchBox& grid, int cap, const RobustFitter* settings,
               const PointVoxelMap* order)
{
    if (count <= 0 || !points) {
        missingPoints();
        return 2;
    }
    const std::unique_ptr<RobustFitter> fitter = planeFitter(grid, cap, settings);
    if (!fitter)
        return 1;
    const VisitOrder visit = visitOrder(points, count, order, 1);
    const int failed = fitTangentPlanes(*fitter, points, visit.data(), 0, count);
    meshTrace("  FindPlanes: Failed to fit %d planes\n", failed);
    return 0;
}

int FindPlanesThreaded(MeshPoint* points, int count, const SearchBox& grid, int cap,
                       const RobustFitter* settings, int threads, const PointVoxelMap* order)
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
    const VisitOrder visit = visitOrder(points, count, order, threads);
    // Every thread takes runs of the points in turn: each plane is the same
    // whichever thread fits it.
    std::atomic<std::int32_t> next{0};
    for (std::size_t i = 0; i < n; ++i) {
        workers[i].setFunctor(new FindPlaneFunctor);
        fitters[i] = planeFitter(grid, cap, settings);
        ranges[i] = {fitters[i].get(), points, 0, count, 0, visit.data(), &next};
    }
    bool anyStarted = false;
    for (std::size_t i = 0; i < n; ++i) {
        // A thread without a fitter is left as one that could not start;
        // the others take its runs.
        if (!ranges[i].fitter || workers[i].start(&ranges[i]) != 0) {
            std::printf("Error Creating Thread! \n");
            std::fflush(stdout);
        } else {
            anyStarted = true;
        }
    }
    int failed = 0;
    if (!anyStarted) {
        // No thread at all: the planes are fitted here rather than left
        // unfitted.
        const std::unique_ptr<RobustFitter> fitter = planeFitter(grid, cap, settings);
        if (!fitter)
            return 1;
        failed = fitTangentPlanes(*fitter, points, visit.data(), 0, count);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (workers[i].started() && workers[i].wait(-1))
            failed += ranges[i].failures;
    meshTrace("  FindPlanes: Failed to fit %d planes\n", failed);
    return 0;
}

int OrientPlanes(MeshPoint* points, int count, const FloatVector& eye, int threads, const PointVoxelMap* order)
{
    // The tree takes the cloud in and weighs the crossings from its own
    // arrays; only a cloud it cannot take in is weighed here, for the
    // queue of pointers. Each point writes only its own count and weights.
    MsTree tree;
    const auto blocks = static_cast<std::size_t>(parallelblocks::blockCount(count));
    if (!tree.weighCloud(points, count, threads, order)) {
        const VisitOrder visit = visitOrder(points, count, order, threads);
        runMeshBlocks(count, threads, [&visit](int, int first, int end) {
            for (int i = first; i < end; ++i) {
                MeshPoint& p = *visit[static_cast<std::size_t>(i)];
                p.planedNeighbours = 0;
                if (!p.hasPlane || p.neighbourCount < 1 || !p.weights)
                    continue;
                for (int j = 0; j < p.neighbourCount; ++j) {
                    const MeshPoint* b = p.neighbour(j);
                    if (!b->hasPlane)
                        continue;
                    ++p.planedNeighbours;
                    p.weights[j] = 1.0 - std::fabs(dot(p.plane.normal, b->plane.normal));
                }
            }
        });
    }

    // The first root: the point nearest the eye, the first of equals. Each
    // block finds its own, the earliest block's nearest is taken: the point
    // one pass in point order finds.
    std::vector<std::pair<float, int>> nearestIn(blocks, {99999.0f, -1});
    runMeshBlocks(count, threads, [&](int block, int begin, int end) {
        auto& [nearest, first] = nearestIn[static_cast<std::size_t>(block)];
        for (int i = begin; i < end; ++i) {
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
    });
    int first = -1;
    float nearest = 99999.0f;
    for (const auto& [distance, at] : nearestIn)
        if (at >= 0 && distance < nearest) {
            nearest = distance;
            first = at;
        }
    if (first < 0) {
        std::printf("No planes created. Grain size may be too small\nfor the density of points in this cloud.\n");
        std::fflush(stdout);
        return 1;
    }

    const Vector toEye(eye.x, eye.y, eye.z);
    auto seed = [&](MeshPoint& p) {
        if (dot(p.plane.normal, toEye) > 0.0)
            p.plane.flip();
        p.oriented = 1;
        tree.buildOriented(&p);
        // After the walk, so that the trace gives the points it reached.
        tree.orient(&p);
        tree.report();
    };
    seed(points[first]);
    // The other roots in point order: the points that could be one are
    // listed on threads (a tree only ever adds marks), then each still
    // outside every tree starts one.
    std::vector<std::vector<int>> rootsIn(blocks);
    runMeshBlocks(count, threads, [&](int block, int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const MeshPoint& p = points[i];
            if (p.hasPlane && p.planedNeighbours > 5 && !p.oriented)
                rootsIn[static_cast<std::size_t>(block)].push_back(i);
        }
    });
    for (const std::vector<int>& roots : rootsIn)
        for (const int i : roots)
            if (!points[i].oriented)
                seed(points[i]);
    return 0;
}
