#pragma once
// Boundary-representation topology. A parent's constructor walks its child's
// next-chain and makes each child its own; chains keep the order they are built in.

#include "Geometry.h"
#include "SPAtransf.h"

#include <span>

class BODY;
class LUMP;
class SHELL;
class SUBSHELL;
class FACE;
class LOOP;
class COEDGE;
class EDGE;
class VERTEX;
class APOINT;
class WIRE;
class TRANSFORM;

enum FACE_SIDES {
    SINGLE_SIDED = 0,
    DOUBLE_SIDED = 1
};

// Passing this interval to EDGE asks for the natural parameter range.
extern const SPAinterval NULL_REF_INTERVAL;
#define NULL_REF NULL_REF_INTERVAL

class TRANSFORM : public ENTITY {
    KERNEL_ENTITY_MEMBERS(TRANSFORM)
    TRANSFORM();
    explicit TRANSFORM(const SPAtransf& t);
    const SPAtransf& transform() const { return transf_; }
    // Backs up first.
    void set_transform(const SPAtransf& t);

private:
    SPAtransf transf_;
};

class BODY : public ENTITY {
    KERNEL_ENTITY_MEMBERS(BODY)
    explicit BODY(LUMP* lump = nullptr);
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const override;
    void lose() override;

    LUMP* lump() const { return lump_; }
    // A body-level wire, else the first wire of the first lump's first shell.
    WIRE* wire() const;
    WIRE* body_wire() const { return wire_; }
    TRANSFORM* transform() const { return transform_; }
    void set_lump(LUMP* l);
    void set_wire(WIRE* w);
    void set_transform(TRANSFORM* t);

private:
    LUMP* lump_ = nullptr;
    WIRE* wire_ = nullptr;
    TRANSFORM* transform_ = nullptr;
};

class LUMP : public ENTITY {
    KERNEL_ENTITY_MEMBERS(LUMP)
    explicit LUMP(SHELL* shell = nullptr, LUMP* next = nullptr);
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const override;
    void lose() override;
    ENTITY* owner() const override;

    SHELL* shell() const { return shell_; }
    LUMP* next() const { return next_; }
    BODY* body() const { return body_; }
    void set_shell(SHELL* s);
    void set_next(LUMP* n);
    void set_body(BODY* b);

private:
    LUMP* next_ = nullptr;
    SHELL* shell_ = nullptr;
    BODY* body_ = nullptr;
};

class SHELL : public ENTITY {
    KERNEL_ENTITY_MEMBERS(SHELL)
    explicit SHELL(FACE* face = nullptr, SUBSHELL* subshell = nullptr, SHELL* next = nullptr);
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const override;
    void lose() override;
    ENTITY* owner() const override;

    FACE* face() const { return face_; }
    FACE* face_list() const { return face_; }
    SUBSHELL* subshell() const { return subshell_; }
    WIRE* wire() const { return wire_; }
    SHELL* next() const { return next_; }
    LUMP* lump() const { return lump_; }
    // Makes f the first face and the shell the owner of f's chain.
    void set_face(FACE* f);
    void set_wire(WIRE* w);
    void set_next(SHELL* n);
    void set_lump(LUMP* l);

private:
    SHELL* next_ = nullptr;
    FACE* face_ = nullptr;
    WIRE* wire_ = nullptr;
    LUMP* lump_ = nullptr;
    SUBSHELL* subshell_ = nullptr;
};

// Type only: shells are not subdivided.
class SUBSHELL : public ENTITY {
    KERNEL_ENTITY_MEMBERS(SUBSHELL)
    SUBSHELL();
};

class FACE : public ENTITY {
    KERNEL_ENTITY_MEMBERS(FACE)
    FACE();
    FACE(LOOP* loop, FACE* next, SURFACE* geometry, REVBIT sense);
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const override;
    void lose() override;
    ENTITY* owner() const override;

    LOOP* loop() const { return loop_; }
    FACE* next() const { return next_; }
    FACE* next_in_list() const { return next_; }
    SURFACE* geometry() const { return geometry_; }
    REVBIT sense() const { return sense_; }
    SHELL* shell() const { return shell_; }
    FACE_SIDES sides() const { return sides_; }
    void set_shell(SHELL* s);
    void set_next(FACE* n);
    void set_loop(LOOP* l);
    void set_geometry(SURFACE* s);
    void set_sense(REVBIT s);
    void set_sides(FACE_SIDES s);

private:
    FACE* next_ = nullptr;
    LOOP* loop_ = nullptr;
    SHELL* shell_ = nullptr;
    SURFACE* geometry_ = nullptr;
    REVBIT sense_ = FORWARD;
    FACE_SIDES sides_ = SINGLE_SIDED;
};

class LOOP : public ENTITY {
    KERNEL_ENTITY_MEMBERS(LOOP)
    LOOP();
    // Makes every coedge of start's ring its own; a lone coedge without links
    // is closed onto itself.
    explicit LOOP(COEDGE* start, LOOP* next = nullptr);
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const override;
    void lose() override;
    ENTITY* owner() const override;

    COEDGE* start() const { return start_; }
    LOOP* next() const { return next_; }
    FACE* face() const { return face_; }
    void set_start(COEDGE* c);
    void set_next(LOOP* n);
    void set_face(FACE* f);

private:
    LOOP* next_ = nullptr;
    COEDGE* start_ = nullptr;
    FACE* face_ = nullptr;
};

class COEDGE : public ENTITY {
    KERNEL_ENTITY_MEMBERS(COEDGE)
    COEDGE();
    // Links prev and next to it both ways and joins edge's partner ring.
    COEDGE(EDGE* edge, REVBIT sense, COEDGE* prev, COEDGE* next);
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const override;
    void lose() override;
    ENTITY* owner() const override { return owner_; }

    EDGE* edge() const { return edge_; }
    REVBIT sense() const { return sense_; }
    COEDGE* next() const { return next_; }
    COEDGE* previous() const { return previous_; }
    COEDGE* partner() const { return partner_; }
    VERTEX* start() const;
    VERTEX* end() const;
    LOOP* loop() const;
    WIRE* wire() const;
    PCURVE* geometry() const { return nullptr; }
    void set_next(COEDGE* n);
    void set_previous(COEDGE* p);
    void set_partner(COEDGE* p);
    void set_edge(EDGE* e);
    void set_sense(REVBIT s);
    void set_owner(ENTITY* o);

private:
    COEDGE* next_ = nullptr;
    COEDGE* previous_ = nullptr;
    COEDGE* partner_ = nullptr;
    EDGE* edge_ = nullptr;
    REVBIT sense_ = FORWARD;
    ENTITY* owner_ = nullptr;
};

class EDGE : public ENTITY {
    KERNEL_ENTITY_MEMBERS(EDGE)
    EDGE();
    EDGE(VERTEX* start, VERTEX* end, CURVE* geometry, REVBIT sense = FORWARD, int convexity = 0,
         const SPAinterval& range = NULL_REF);
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const override;
    void lose() override;
    ENTITY* owner() const override;

    VERTEX* start() const { return start_; }
    VERTEX* end() const { return end_; }
    SPAposition start_pos() const;
    SPAposition end_pos() const;
    CURVE* geometry() const { return geometry_; }
    REVBIT sense() const { return sense_; }
    COEDGE* coedge() const { return coedge_; }
    // In the curve's parameter; start_pt() belongs to the start vertex when sense is FORWARD.
    SPAinterval param_range() const { return SPAinterval(t0_, t1_); }
    int convexity() const { return convexity_; }
    void set_coedge(COEDGE* c);
    void set_start(VERTEX* v);
    void set_end(VERTEX* v);
    void set_geometry(CURVE* c);
    void set_param_range(const SPAinterval& r);

private:
    VERTEX* start_ = nullptr;
    VERTEX* end_ = nullptr;
    COEDGE* coedge_ = nullptr;
    CURVE* geometry_ = nullptr;
    REVBIT sense_ = FORWARD;
    int convexity_ = 0;
    double t0_ = 0.0;
    double t1_ = 0.0;
};

class VERTEX : public ENTITY {
    KERNEL_ENTITY_MEMBERS(VERTEX)
    explicit VERTEX(APOINT* point = nullptr);
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const override;
    void lose() override;
    VERTEX& operator=(const VERTEX& other);

    APOINT* geometry() const { return point_; }
    // The i-th edge, null past the end.
    EDGE* edge(int i) const { return i >= 0 && i < count_ ? edges_[i] : nullptr; }
    EDGE* edge() const { return edge(0); }
    int count_edges() const { return count_; }
    void add_edge(EDGE* e);
    void delete_edge(EDGE* e);
    void set_geometry(APOINT* p);

private:
    APOINT* point_ = nullptr;
    int count_ = 0;
    // Room in edges_; it grows by doubling, so adding edges one at a time
    // copies each about once.
    int capacity_ = 0;
    EDGE** edges_ = nullptr;
};

class APOINT : public ENTITY {
    KERNEL_ENTITY_MEMBERS(APOINT)
    APOINT();
    explicit APOINT(const SPAposition& p);
    APOINT(double x, double y, double z);
    const SPAposition& coords() const { return pos_; }
    void set_coords(const SPAposition& p);
    void apply_transform(const SPAtransf& t, ENTITY_LIST& done, logical negate = FALSE,
                         logical reset_pattern = TRUE) override;

private:
    SPAposition pos_;
};

class WIRE : public ENTITY {
    KERNEL_ENTITY_MEMBERS(WIRE)
    WIRE();
    // The coedges always form a ring (last->next is the first).
    explicit WIRE(COEDGE* coedge, WIRE* next = nullptr);
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY, logical dpcpy_skip = FALSE) const override;
    void lose() override;
    ENTITY* owner() const override { return owner_; }

    COEDGE* coedge() const { return coedge_; }
    WIRE* next() const { return next_; }
    SHELL* shell() const;
    BODY* body() const;
    void set_next(WIRE* n);
    void set_owner(ENTITY* o);
    void set_coedge(COEDGE* c);

private:
    WIRE* next_ = nullptr;
    COEDGE* coedge_ = nullptr;
    ENTITY* owner_ = nullptr;
};

// True when b can be reached from a by turning about v through coedges that
// touch it (partner and next/previous steps).
logical same_edge_group(VERTEX* v, COEDGE* a, COEDGE* b);

// Transforms every surface, curve and point owned by root in place (with
// backups) and tells the attributes of root and of everything it owns
// (trans_owner). Body transforms are not touched.
void kernel_bake_transform(ENTITY* root, const SPAtransf& t);

// Checks a freshly restored set of entities for the links the kernel walks
// (types, rings, chains, attribute chains); false when something is broken.
bool kernel_validate_restored(std::span<ENTITY* const> restored);
