#pragma once
// Straight cylinder bodies for pipes, flanges, meshes and the component
// engine's cylinder primitive, built face by face: side face (first loop on
// the start circle), start end, far end.

#include "core/Vector.h"
#include "kernel/SPAvector.h"
#include "kernel/outcome.h"

class BODY;

// A closed cylinder from S to E of radius r, in the given coordinates.
BODY* makeCylinder(const SPAposition& S, const SPAposition& E, double r);
// A cylinder like reference (the reference's radius) with the end nearer Q
// moved to P, in the reference's own coordinates. Null when the reference has
// no two circular planar ends and a cylinder face.
BODY* makeCylPE(const SPAposition& P, const SPAposition& Q, BODY* reference);

// Along +X from the origin, placed between S and E by the body's transform;
// a radius below 0.001 becomes 0.01.
outcome api_make_cyl_pos(double sx, double sy, double sz, double ex, double ey, double ez, double radius,
                         BODY*& body);
// A body without lumps carrying the placement and the label "length <L>".
outcome api_make_cyl_placeholder(double sx, double sy, double sz, double ex, double ey, double ez, double radius,
                                 BODY*& body);
// As above; the body's local +Y lies in the plane through the axis and roll.
outcome api_make_cyl_placeholder(const Vector& start, const Vector& end, const Vector& roll, double radius,
                                 BODY*& body);
// The cylinder in the given coordinates, no radius floor, no transform.
outcome api_make_cyl_in_place(double sx, double sy, double sz, double ex, double ey, double ez, double radius,
                              BODY*& body);
// makeCylPE with P and Q taken into the reference's own coordinates; the new
// body has no transform.
outcome api_make_cyl_pe(const SPAposition& P, const SPAposition& Q, BODY* reference, BODY*& body);
