#pragma once
// Spheres: one closed face on a sphere surface, without edges or vertices.

#include "kernel/SPAvector.h"
#include "kernel/outcome.h"

class BODY;

// The radius goes to the surface as it is.
BODY* makeSphereBody(const SPAposition& centre, double radius);
outcome api_make_sphere(SPAposition centre, double radius, BODY*& body);
