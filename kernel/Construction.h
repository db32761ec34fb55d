#pragma once
// Construction and modification calls: edges, wires, covering, cuboids,
// curve intersections, face and body operations, and body transforms.
// Each runs in its own bracket; a failed call changes nothing.

#include "Topology.h"
#include "outcome.h"

class surface;

// Box centred on the origin with edges along the axes; faces z-, z+, y-, x+, y+, x-.
outcome api_make_cuboid(double x, double y, double z, BODY*& body);

// Free straight edge from s to e with new vertices; s == e gives 1105.
outcome api_mk_ed_line(const SPAposition& s, const SPAposition& e, EDGE*& edge);
outcome api_curve_line(const SPAposition& s, const SPAposition& e, EDGE*& edge);
// Free elliptical edge from angle a0 to a1 (radians, right-handed about n);
// a full turn gives a closed edge on one vertex.
outcome api_mk_ed_ellipse(const SPAposition& centre, const SPAunit_vector& normal, const SPAvector& major,
                          double ratio, double a0, double a1, EDGE*& edge);
// Arc of radius |s - c| from s, anticlockwise about n, to c + r * unit(e - c).
// A null n takes the normal of (s - c) x (e - c).
outcome api_curve_arc_center_edge(const SPAposition& c, const SPAposition& s, const SPAposition& e,
                                  const SPAunit_vector* n, EDGE*& edge);

// Wire body BODY -> LUMP -> SHELL -> WIRE with the edges' coedges in the given
// order, senses chosen so that consecutive coedges join. Gaps give 1104.
outcome api_make_ewire(int count, EDGE* edges[], BODY*& body);
outcome create_wire_from_edge_list(ENTITY_LIST& edges, BODY*& body);
// 1102 when non-adjacent edges of the body's wire meet or adjacent ones overlap.
outcome api_check_wire_self_inters(BODY* body);
// Turns the closed planar wire's body into a sheet with one FORWARD face on the
// plane of the wire (right-handed normal, root at the first coedge's start).
outcome api_cover_wire(WIRE* wire, const surface* surf, FACE*& face);
outcome api_cover_wire(WIRE* wire, FACE*& face);

// Intersections of two coplanar lines or circles, sorted by param1.
class curve_curve_int {
public:
    curve_curve_int(curve_curve_int* next, const SPAposition& p, double p1, double p2)
        : next(next), int_point(p), param1(p1), param2(p2) {}
    curve_curve_int* next;
    SPAposition int_point;
    double param1;
    double param2;
};
outcome api_intersect_curves(EDGE* e1, EDGE* e2, logical bounded, curve_curve_int*& list);
void delete_curve_curve_ints(curve_curve_int*& list);

outcome api_get_curve_ends(EDGE* edge, SPAposition& start, SPAposition& end);
// Replaces the edge's curve by the given ellipse over [a0, a1] and moves the
// vertices to the new ends.
outcome api_modify_ellipse(EDGE* edge, const SPAposition& centre, const SPAunit_vector& normal,
                           const SPAvector& major, double ratio, double a0, double a1);

// Face and body operations.
outcome api_body_to_2d(BODY* body);
outcome api_reverse_face(FACE* face);
outcome api_reverse_body(BODY* body);
outcome api_combine_body(BODY* from, BODY* to);
// One body per lump (and per further shell); parts[0] is the given body. The
// array is freed by the caller with ACIS_DELETE[].
outcome api_separate_body(BODY* body, int& n_bodies, BODY**& parts);
outcome api_unhook_face(FACE* face, BODY*& new_body);
outcome api_loop_external(LOOP* loop, logical* external);
outcome api_clean_body(BODY* body);

// Transforms. On a body, transform_entity and apply_transf compose onto its
// transform (geometry untouched); on anything else the geometry moves.
outcome api_transform_entity(ENTITY* e, const SPAtransf& t);
outcome api_apply_transf(BODY* body, const SPAtransf& t);
// Discards the body's transform; the geometry stays in the body's own coordinates.
outcome api_remove_transf(BODY* body);
// Multiplies the geometry by old * t^-1 and makes t the body's transform, so the
// body keeps its place in space. A null t bakes the transform in.
outcome api_change_body_trans(BODY* body, TRANSFORM* t, logical negate = FALSE);
