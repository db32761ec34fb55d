#pragma once
// Receiver of the faceter's output. For every faceted entity the kernel calls,
// in this order: begin_global_mesh_output, announce_counts, every node in id
// order (face by face), then per face announce_polygon_model_face followed by
// start_indexed_polygon / announce_indexed_polynode x3 / end_indexed_polygon
// for each triangle, and finally end_global_mesh_output. Node ids run from 0
// per entity; polygons count from 0 per entity. Positions are in the body's
// own coordinates. The defaults do nothing.

#include "ACIS_OBJECT.h"
#include "Logical.h"
#include "SPAvector.h"

class ENTITY;
class FACE;
class REFINEMENT;

class MESH_MANAGER : public ACIS_OBJECT {
public:
    virtual ~MESH_MANAGER() = default;

    virtual void begin_global_mesh_output(ENTITY*) {}
    virtual void announce_counts(int /*polygons*/, int /*nodes*/, int /*node_refs*/) {}
    virtual logical need_indexed_polynode_with_data() { return FALSE; }

    virtual void announce_indexed_node(int /*id*/, const SPApar_pos& /*uv*/, const SPAposition& /*pos*/) {}
    // The form the kernel calls; forwards to the form without a normal.
    virtual void announce_indexed_node(int id, const SPApar_pos& uv, const SPAposition& pos, const SPAunit_vector&)
    {
        announce_indexed_node(id, uv, pos);
    }
    virtual void announce_indexed_node(void* /*data*/, int /*id*/, const SPApar_pos& /*uv*/,
                                       const SPAposition& /*pos*/, const SPAunit_vector& /*normal*/) {}

    virtual void announce_polygon_model_face(FACE*) {}
    virtual void start_indexed_polygon(int /*polygon*/, int /*nodes*/, int /*share*/) {}
    // Called unless need_indexed_polynode_with_data() is TRUE.
    virtual void announce_indexed_polynode(int /*polygon*/, int /*index*/, int /*node*/) {}
    // Called instead when need_indexed_polynode_with_data() is TRUE; data is the node id.
    virtual void announce_indexed_polynode(ENTITY* /*face*/, int /*polygon*/, int /*index*/, void* /*data*/) {}
    // Never called by this kernel.
    virtual void announce_indexed_polynode(ENTITY* /*face*/, int /*polygon*/, int /*index*/, void* /*data*/,
                                           const double& /*u*/, const double& /*v*/, const SPAposition& /*pos*/,
                                           const SPAunit_vector& /*normal*/) {}
    virtual void end_indexed_polygon(int /*polygon*/) {}
    virtual int null_node_id() { return -1; }
    virtual void end_global_mesh_output(ENTITY*) {}

    // Asked per face; a null out means the default refinement.
    virtual void check_applicable_refinement(FACE* /*face*/, logical& /*use_out*/, REFINEMENT*& out) { out = nullptr; }
};
