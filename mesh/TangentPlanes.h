#pragma once
// Tangent planes of the mesh points: one robust plane fit per neighbourhood.

#include <cstdint>

class RobustFitter;
struct MeshPoint;
class PointVoxelMap;

// Fits the plane of one point to its neighbours: -1 when there was nothing
// to load (the point keeps the plane it had), 0 when a plane was fitted, 1
// when the fit failed (the point then has none). The fitter's passes run
// with closed-form least-squares planes; a neighbourhood they leave short
// of inliers goes through the fitter itself, whose random source restarts
// from the point's index, so a point's plane is the same whichever thread
// or share fits it.
int fitTangentPlane(RobustFitter& fitter, MeshPoint& point, std::int32_t index);

// Fits the planes of visit[first, end) (of points[first, end) without a
// visit order) with one fitter, asking for the records of the points a few
// places on and for their neighbours' positions before they are read: the
// number of fits that failed.
int fitTangentPlanes(RobustFitter& fitter, MeshPoint* points, MeshPoint* const* visit, std::int32_t first,
                     std::int32_t end);

class RobustFitter;
struct SearchBox;
struct FloatVector;

// The planes of every point with one fitter of the given capacity, whose
// inlier threshold is half the grain distance and whose messages are
// silenced (its failures are counted instead): 0, 1 when the fitter cannot
// be made, 2 with no points. Given the points' voxel map, the points are
// fitted in its order, where a point's neighbours lie near the last point's;
// each plane is the same in any order.
int FindPlanes(MeshPoint* points, int count, const SearchBox& grid, int cap, const RobustFitter* settings,
               const PointVoxelMap* order = nullptr);
// The same on threads, each with a fitter of its own, taking runs of the
// points (in the map's order, given one) in turn; the planes do not depend
// on the thread count (below one counts as one) or on which thread fitted
// which point. 0, or 2 with no points.
int FindPlanesThreaded(MeshPoint* points, int count, const SearchBox& grid, int cap,
                       const RobustFitter* settings, int threads, const PointVoxelMap* order = nullptr);
// Turns the planes to one side: the seed nearest the eye faces away from the
// eye vector and a spanning tree carries its side over its part of the
// cloud; parts it never reached get seeds of their own. 0, or 1 when no
// point has enough planed neighbours to seed. The crossing weights are
// worked out on up to `threads` threads (0: from the hardware). The points'
// voxel map, when given, lets the trees number the points by cell; the sides
// are the same with or without it.
int OrientPlanes(MeshPoint* points, int count, const FloatVector& eye, int threads = 0,
                 const PointVoxelMap* order = nullptr);
