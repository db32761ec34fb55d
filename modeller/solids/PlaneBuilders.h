#pragma once
// Planar sheets and plane slabs: polygon sheets for construction and
// cutting planes, boundaries of straight edges and arcs, slabs swept behind
// their boundary face, the face mark of the modelled plane, boundaries read
// back from face loops, holes and slab rebuilds that keep their holes.

#include "kernel/SPAvector.h"
#include "kernel/outcome.h"

class BODY;
class FACE;
class LOOP;
class BoundaryPoint;

// A sheet with one planar face over the straight-edged polygon; fewer than 3
// positions give the failed outcome and no body.
outcome api_make_plane(const SPAposition* positions, int count, BODY*& body);
BODY* makePolygonSheet(const SPAposition* positions, int count);

// A wire of straight edges and arcs (a point of kind 1 is the centre of the
// shorter arc from the point before it to the point after it). A half circle
// turns the way the boundary winds, or, when the boundary spans no area (a
// circle of two half circles), about planeNormal. A closed boundary may
// repeat its first point at its end. Null when a kernel call fails or the
// wire crosses itself.
BODY* makeBoundaryWire(const BoundaryPoint* points, int count, bool closed,
                       const SPAunit_vector* planeNormal = nullptr);

// A slab over the closed boundary, |thickness| thick on the side the sign
// chooses, its face in the boundary plane marked (876).
outcome api_make_plane_slab(BoundaryPoint* points, int count, BODY*& body, double thickness);
BODY* makePlaneSlab(const BoundaryPoint* points, int count, double thickness);

// Marks (876) every planar face of the body's first shell that lies in the
// plane through point with the given outward normal, after taking the mark
// off the face that held it.
int markPlaneFace(BODY* body, const SPAposition& point, const SPAunit_vector& normal);
// The only face, or the marked one; null when there is none.
FACE* findPlaneFace(BODY* body);
// The plane's normal, reversed for a reversed face.
SPAunit_vector planeFaceNormal(const FACE* face);

// 1 anticlockwise about normal, 0 clockwise, -1 undefined (n <= 2 or no turn).
int polygonOrientation(const double normal[3], const SPAposition* points, int n);
int boundaryPointsOrientation(const double normal[3], const BoundaryPoint* points, int count);
void reverseBoundaryPoints(BoundaryPoint* points, int count);

// The loop's boundary: each coedge's start vertex (kind 0, value 0), and
// after an arc's start the arc's centre (kind 1, value the arc's radius).
// The points come out clockwise about the face normal when clockwise is set,
// anticlockwise otherwise; the values keep the loop's order. The arrays are
// the caller's (delete[]); an earlier value array is freed. 0 and no points
// when the winding is undefined.
int planeBoundaryPoints(LOOP* loop, BoundaryPoint*& points, float*& values, bool clockwise);

// Cuts the hole bounded by points (in the plane body's own coordinates)
// through the plane body; fewer than 3 points change nothing.
outcome api_cut_plane_hole(const BoundaryPoint* points, int count, double thickness, BODY*& planeBody);
// A new slab over points with the holes of oldOuter's face cut again. When
// the new slab faces away from the old face the points are reversed in place
// and the slab is built again. The hole skip, when given, is left out.
outcome api_rebuild_plane_slab(LOOP* oldOuter, BoundaryPoint* points, int count, double thickness, BODY*& body,
                               const LOOP* skip = nullptr);
