#pragma once
// The pipe end tools: moving a picked end to a new point, moving a pipe end
// along its axis, and trimming two pipes so that they meet in a mitre
// (members of threeDrawClass_c; see ThreeDrawClass.h).

#include "core/Vector.h"

// The fit types whose ends the manual extension moves: cones, flanges,
// pipes and the straight sections.
bool hasMovableEnds(int fitType);

// The mitre plane of two pipe axes meeting at meeting: its in-plane
// directions, the normal of the axes' plane (n) and the bisector of the two
// directions that run from each pipe's near end to its far end (w). False
// for parallel directions.
bool mitreDirections(const Vector& firstDirection, const Vector& secondDirection, Vector& n, Vector& w);
