#pragma once
// Planar profile faces of the swept sections. Every profile lies in the
// plane y = 0 with x across and z up, starts at the origin and is one
// forward face on the plane through the origin with normal +Y, its loop
// anticlockwise about +Y.

#include "kernel/SPAvector.h"
#include "kernel/outcome.h"

class BODY;

// One point of a profile outline: the end of the next edge, and for an arc
// its centre and whether the edge runs reversed (root fillets).
struct ProfileStep {
    double x, z;
    bool arc = false;
    double cx = 0, cz = 0;
    bool reversed = false;
};

// A profile body from a closed ring of steps starting at (x0, z0); each step
// makes one edge from the previous point to its own.
BODY* makeProfileBody(double x0, double z0, const ProfileStep* steps, int count);

// A w by h rectangle with corners rounded by wb / 2; null unless
// wb > 0, w > wb and h > wb.
BODY* makeSquareSectionProfile(double h, double w, double wb);
// The full disc of diameter d; null unless d/2 > 0 and d/2 - th > 0.
BODY* makeRoundSectionProfile(double d, double th);

outcome api_make_square_section(double h, double w, double wb, BODY*& body);
outcome api_make_round_section(double d, double th, BODY*& body);
// A new body with no lumps.
outcome api_make_empty_body(BODY*& body);
