#pragma once
// Torispherical heads: a spherical crown and a toroidal knuckle, trimmed to
// meet, revolved about the head's axis into an open surface from the rim to
// the apex.

#include "kernel/outcome.h"

class BODY;

// Axis N (rim plane towards the apex), rim centre C, knuckle radius rk, rim
// diameter D, crown radius Rc. Null when a kernel call fails (later steps
// need what it made), when the crown centre does not exist
// ((Rc - rk)^2 < (D/2 - rk)^2) or when the two arcs do not meet.
BODY* makeDishedEnd(double nx, double ny, double nz, double cx, double cy, double cz, double rk, double D, double Rc);
outcome api_make_dished_end(double nx, double ny, double nz, double cx, double cy, double cz, double rk, double D,
                            double Rc, BODY*& body);
