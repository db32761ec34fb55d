#pragma once
// Cone frustums: reducers and fitted cones built face by face, and the
// component engine's cone and snout (eccentric with an offset) made by
// revolving a line and cutting both ends flat.

#include "kernel/SPAvector.h"
#include "kernel/outcome.h"

class BODY;

// Side face, face at the larger end, face at the smaller end; the ends are
// swapped first when the end radius is the larger.
BODY* makeCone(const SPAposition& S, const SPAposition& E, double r1, double r2);
// Along +X from the origin, placed between S and E by the body's transform.
outcome api_make_cone_pos(double sx, double sy, double sz, double ex, double ey, double ez, double startRadius,
                          double endRadius, BODY*& body);

// A frustum between end planes perpendicular to X; with |e| > 0.00001 the
// smaller end is moved by e in Z, up or down (an eccentric reducer, flat on
// the side it is moved to). Null after a
// failed kernel call, including a failed end cut.
BODY* makeConePos(const SPAposition& S, const SPAposition& E, double r1, double r2, double e);
outcome api_make_cone_offset(double sx, double sy, double sz, double ex, double ey, double ez, double r1, double r2,
                             double e, BODY*& body);
