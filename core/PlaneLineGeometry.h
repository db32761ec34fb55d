#pragma once

// Plane, line and frame geometry on Vector and FloatVector.
//
// A plane is a normal n and a distance d: the points p with n.p = d when n
// has unit length. Normals are not normalised here, so with a non-unit n the
// plane is the one through d n with normal n.
// A rotation vector is the axis scaled by the angle in radians.
// A 4 x 4 transform is 16 doubles, row-major, acting on column vectors
// (x, y, z, 1): rotation in the upper-left 3 x 3, translation in column 3.
//
// The frame functions work on the shared temporary matrix stack and so
// belong to the thread that owns it.

#include "Vector.h"

// A position and a 3 x 3 matrix (row-major), twelve doubles in a row.
struct PositionMatrix {
    double position[3];
    double matrix[9];

    // The matrix starts as 0.01 times the identity.
    PositionMatrix(double x = 0.0, double y = 0.0, double z = 0.0);
};

static_assert(sizeof(PositionMatrix) == 12 * sizeof(double));

// ---- lines and planes --------------------------------------------------------

// p0 + t u where the line meets the plane through q with normal n; the zero
// vector when n.u is exactly 0.
Vector intersectLineWithPlaneAtPoint(const Vector& p0, const Vector& u, const Vector& n, const Vector& q);
// p0 + t u where the line meets the plane (n, d). No parallel test.
Vector intersectLineWithPlane(const Vector& u, const Vector& p0, const Vector& n, double d);
// Where the line through a and b meets the plane (n, d), whether or not
// that lies between them; the zero vector when the line is parallel.
Vector intersectSegmentWithPlane(const Vector& a, const Vector& b, const Vector& n, double d);
Vector projectOntoPlane(const Vector& p, const Vector& n, double d);
// Also gives d - n.p, the signed offset of p.
Vector projectOntoPlaneWithOffset(const Vector& p, const Vector& n, double d, double& offset);
// d - a.b
double planeOffset(const Vector& a, const Vector& b, double d);
// Distance of p from the line through a with direction u.
double pointLineDistance(const Vector& u, const Vector& a, const Vector& p);
// The line where two planes meet: 1 with its unit direction and a point on
// it, or 0 (outputs untouched) when the normals are parallel within 0.0001.
int intersectPlanes(const Vector& g, const Vector& h, double dg, double dh, Vector& direction, Vector& point);
// Crossing of the lines a1-a2 and b1-b2 in x and y, taken along line b (so
// z is line b's there); the zero vector when they are parallel in xy.
Vector intersectLinesXY(const Vector& a1, const Vector& a2, const Vector& b1, const Vector& b2);
// The point of line b1-b2 nearest to line a1-a2; the zero vector for
// parallel lines.
Vector intersectLines3D(const Vector& a1, const Vector& a2, const Vector& b1, const Vector& b2);

// ---- frames and rotations ----------------------------------------------------

void transformFromRotvec(const Vector& rotvec, const Vector& translation, double* out16);
// Inverse of transformFromRotvec; returns the rotation vector.
Vector rotvecFromTransform(const double* m16, Vector& rotvec, Vector& translation);
// TRIAD: the rotation turning the direction of p into that of q and the
// plane of (p, r) into the plane of (q, s). Always 1.
int triadRotationVector(const Vector& p, const Vector& q, const Vector& r, const Vector& s, Vector& out);
// Rotation between the frames (a, a x c, c) and (b, b x d, d); callers pass
// unit, perpendicular pairs. Returns out.
Vector frameRotationVector(const Vector& a, const Vector& b, const Vector& c, const Vector& d, Vector& out);
// Angle of the turn about the unit axis that carries unit p into unit q
// (both at the same angle to the axis).
double rotationAngleAboutAxis(const Vector& p, const Vector& q, const Vector& axis);
// Pure rotation turning unit(v) into +X and unit(v x w) into -Y.
void axisAlignTransform(const Vector& v, const Vector& w, double* out16);

// ---- points and polygons -----------------------------------------------------

// The first three rows of the 4 x 4 m applied to (p, 1), in double, rounded.
FloatVector transformPointF(const FloatVector& p, const double* m16);
FloatVector transformPointF4(const FloatVector& p, const double* m16);
// Index of the point nearest to the points' mean (the earlier on a tie), or
// -1 when count is 0.
int nearestToCentroid(const Vector* points, int count);
// 1 when the closed polygon runs clockwise seen from viewPoint, else 0.
// Normalises n in place and turns it toward the view point: the caller's
// normal changes. A polygon without points answers 0.
int isPolygonClockwise(Vector& n, const Vector& viewPoint, const Vector* points, int count);
// True when no point lies within 1e-6 of p and the points all lie on one
// side of the plane through p with normal n (on the plane counts as the
// positive side). True for no points.
bool allPointsOnOneSide(const Vector& n, const Vector& p, const Vector* points, int count);
