#pragma once
// Queries: topology lists, bounding boxes, point containment and the entity check.

#include "SPAbox.h"
#include "Topology.h"
#include "outcome.h"

#include <cstdio>

// Lists in the kernel's order: lumps -> shells -> faces in list order -> loops ->
// coedges from start() along next; each entity at its first encounter (a
// vertex at its coedge's start; open wires add their last end); wires after
// faces. An entity without topology gives an empty list.
outcome api_get_faces(ENTITY* e, ENTITY_LIST& list);
outcome api_get_loops(ENTITY* e, ENTITY_LIST& list);
outcome api_get_coedges(ENTITY* e, ENTITY_LIST& list);
outcome api_get_edges(ENTITY* e, ENTITY_LIST& list);
outcome api_get_vertices(ENTITY* e, ENTITY_LIST& list);
outcome api_get_lumps(ENTITY* e, ENTITY_LIST& list);
outcome api_get_shells(ENTITY* e, ENTITY_LIST& list);
outcome api_get_wires(ENTITY* e, ENTITY_LIST& list);

// Tight box in the body's own coordinates (t applied when given; the body's
// own transform is not). No geometry gives the empty box.
SPAbox get_body_box(const BODY* body, const SPAtransf* t = nullptr);
outcome api_get_entity_box(const ENTITY* e, SPAbox& box);

enum point_containment {
    point_unknown = 0,
    point_inside = 1,
    point_boundary = 2,
    point_outside = 3
};
// Body coordinates. Boundary within SPAresabs of a face; sheets and wires give
// outside or boundary.
outcome api_point_in_body(const SPAposition& p, BODY* body, point_containment& pc, logical use_boxes = TRUE);
point_containment point_in_lump(const SPAposition& p, LUMP* lump);

enum insanity_type {
    ERROR_TYPE = 0,
    WARNING_TYPE = 1,
    INFO_TYPE = 2
};

class insanity_data {
public:
    insanity_data(ENTITY* e, int id, insanity_type type, const char* message)
        : ent_(e), id_(id), type_(type), message_(message) {}
    insanity_type get_type() const { return type_; }
    int get_insane_id() const { return id_; }
    const char* get_message() const { return message_; }
    ENTITY* get_ent() const { return ent_; }

private:
    ENTITY* ent_;
    int id_;
    insanity_type type_;
    const char* message_;
};

class insanity_list {
public:
    explicit insanity_list(const insanity_data& d) : data_(d) {}
    ~insanity_list() { delete next_; }
    insanity_list(const insanity_list&) = delete;
    insanity_list& operator=(const insanity_list&) = delete;
    insanity_list* next() const { return next_; }
    insanity_data* data() { return &data_; }

private:
    friend struct insanity_builder;
    insanity_data data_;
    insanity_list* next_ = nullptr;
};

// Finding ids: 1 bad owner link; 2 coedge ring not closed; 3 partner ring
// broken; 4 partners of the same sense; 5 edge with one coedge (warning);
// 6 edge with more than 2 coedges (warning); 7 vertex off the curve end;
// 8 edge without curve; 9 face without surface; 10 loop open in space;
// 11 zero-length edge; 12 surface singularity inside the face (info);
// 13 lost entity referenced. The list (when asked for) belongs to the caller
// (delete it); the report gets one line per finding, "%s %d %s: %s\n"
// (type, id, entity, message).
outcome api_check_entity(const ENTITY* e, insanity_list** list = nullptr, FILE* report = nullptr);

// Whether coedges a and b meet v in one edge group: b (or a coedge of b's
// edge) is reached from a by stepping around v, from a coedge to the coedge
// beside it in its loop or wire at v and to the partners of its edge. A
// vertex where two sheets touch at one point has two groups. Null gives FALSE.
logical same_edge_group(const VERTEX* v, const COEDGE* a, const COEDGE* b);
