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

// Segments for an arc of the given angle (radians) and radius:
// max(ceil(angle / normal_tol), ceil(angle / (2 acos(1 - dev / r)))) when dev < r,
// at least 3 for a full circle and at most 256.
int facet_arc_segments(double angle, double radius, const REFINEMENT& ref);
