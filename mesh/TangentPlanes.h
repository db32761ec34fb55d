#pragma once
// Tangent planes of the mesh points: one robust plane fit per neighbourhood.

#include <cstdint>

class RobustFitter;
struct MeshPoint;

// Fits the plane of one point to its neighbours with the fitter: -1 when
// there was nothing to load (the point keeps the plane it had), 0 when a
// plane was fitted, 1 when the fit failed (the point then has none). The
// fitter's random source restarts from the point's index, so a point's
// plane is the same whichever thread or share fits it.
int fitTangentPlane(RobustFitter& fitter, MeshPoint& point, std::int32_t index);
