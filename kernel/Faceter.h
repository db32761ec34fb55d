#pragma once
// Faceting of faces, shells, lumps and bodies into triangles for a mesh manager.

#include "MESH_MANAGER.h"
#include "REFINEMENT.h"
#include "outcome.h"

class ENTITY;

class facet_options {
public:
    facet_options() = default;
};

// Facets the entity (body, lump, shell or face) into the current mesh manager
// (see MESH_MANAGER.h for the call order). Null gives 1001; without a manager
// the output is dropped.
outcome api_facet_entity(ENTITY* entity, facet_options* options = nullptr);
outcome api_set_mesh_manager(MESH_MANAGER* mm);
outcome api_get_mesh_manager(MESH_MANAGER*& mm);
outcome api_set_default_refinement(REFINEMENT* ref);
outcome api_get_default_refinement(REFINEMENT*& ref);

// Most segments an arc is divided into: a bound against absurd counts, far
// above what any sensible deviation needs (a 100 m circle meets 2 micrometres).
inline constexpr int kMaxArcSegments = 16384;
// The share of the surface deviation each of the two directions of a sphere
// or torus gets: both bend, and their chord heights add up.
inline constexpr double kDoublyCurvedShare = 0.5;

// Segments for an arc of the given angle (radians) and radius:
// max(ceil(angle / normal_tol), ceil(angle / (2 h))) with
// sin^2 h = share (1 - (1 - dev / r)^2) when dev < r (share 1: the chord
// height is dev, h = acos(1 - dev / r)), at least 3 for a full circle and at
// most kMaxArcSegments.
int facet_arc_segments(double angle, double radius, const REFINEMENT& ref, double share = 1.0);
