#pragma once
// Kernel-private pieces of point containment, shared by the one-off test of
// api_point_in_body and the reusable solid_classifier, so that both answer alike.

#include "REFINEMENT.h"
#include "SPAbox.h"
#include "Topology.h"

namespace kernel_containment {

// Distance of p from the (unbounded) surface.
double surface_distance(const SURFACE* s, const SPAposition& p);
double point_triangle_distance(const SPAposition& p, const SPAposition& a, const SPAposition& b, const SPAposition& c);
// An entity without faces, or with a face edge that has no partner.
bool is_sheet(ENTITY* e);
// Whether p lies on the bounded edge (within SPAresabs).
bool on_edge(const SPAposition& p, const EDGE* edge);
// The faceting the containment test uses for an entity of that box.
REFINEMENT containment_refinement(const SPAbox& box);

// The parity rays, in the order they are tried (unit vectors).
inline constexpr int containment_ray_count = 5;
extern const SPAvector containment_rays[containment_ray_count];

enum class ray_crossing {
    miss,
    hit,
    grazing
};
// The ray from p along d against triangle abc: grazing when it meets an edge or corner.
ray_crossing ray_triangle(const SPAposition& p, const SPAvector& d, const SPAposition& a, const SPAposition& b,
                          const SPAposition& c);

}  // namespace kernel_containment
