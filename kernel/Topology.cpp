#include "ATTRIB.h"
#include "KernelEntityImpl.h"
#include "PointerTable.h"
#include "Topology.h"
#include "restore_def.h"

#include <cmath>
#include <cstring>
#include <span>
#include <unordered_set>
#include <vector>

using namespace kernel_impl;

const SPAinterval NULL_REF_INTERVAL(0.0, 0.0);

namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr int kGuard = 100000000;

void write_sense(REVBIT s) { write_enum(s, sense_table); }
}

// --- TRANSFORM --------------------------------------------------------------------

KERNEL_COMMON_IMPL(TRANSFORM, ENTITY, "transform", TRANSFORM_TYPE, TRANSFORM_LEVEL)
TRANSFORM::TRANSFORM() = default;
TRANSFORM::~TRANSFORM() = default;
TRANSFORM::TRANSFORM(const SPAtransf& t) : transf_(t) {}
void TRANSFORM::set_transform(const SPAtransf& t)
{
    backup();
    transf_ = t;
}
void TRANSFORM::save_fields(ENTITY_LIST& list) const
{
    write_id_level("transform", TRANSFORM_LEVEL);
    ENTITY::save_common(list);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            write_real(transf_.affine().element(i, j));
    write_vector(transf_.translation());
    write_real(transf_.scaling());
}
void TRANSFORM::restore_fields()
{
    ENTITY::restore_common();
    SPAvector rows[3];
    for (int i = 0; i < 3; ++i) {
        const double a = read_real(), b = read_real(), c = read_real();
        rows[i] = SPAvector(a, b, c);
    }
    const SPAvector t = read_vector();
    const double s = read_real();
    transf_ = SPAtransf(SPAmatrix(rows[0], rows[1], rows[2]), t, s);
}
void TRANSFORM::copy_fields(ENTITY_LIST& list, const TRANSFORM* src)
{
    ENTITY::copy_common(list, src);
    transf_ = src->transf_;
}
void TRANSFORM::fix_fields(ENTITY** array) { ENTITY::fix_common(array, SCAN_RESTORE); }

// --- BODY ---------------------------------------------------------------------------

KERNEL_COMMON_IMPL(BODY, ENTITY, "body", BODY_TYPE, BODY_LEVEL)
BODY::~BODY() = default;
BODY::BODY(LUMP* lump) : lump_(lump)
{
    for (LUMP* l = lump; l; l = l->next())
        l->set_body(this);
}
WIRE* BODY::wire() const
{
    if (wire_)
        return wire_;
    if (lump_ && lump_->shell())
        return lump_->shell()->wire();
    return nullptr;
}
void BODY::set_lump(LUMP* l)
{
    backup();
    lump_ = l;
    for (LUMP* x = l; x; x = x->next())
        if (x->body() != this)
            x->set_body(this);
}
void BODY::set_wire(WIRE* w)
{
    backup();
    wire_ = w;
    for (WIRE* x = w; x; x = x->next())
        if (x->owner() != this)
            x->set_owner(this);
}
void BODY::set_transform(TRANSFORM* t)
{
    backup();
    transform_ = t;
}
void BODY::save_fields(ENTITY_LIST& list) const
{
    write_id_level("body", BODY_LEVEL);
    ENTITY::save_common(list);
    write_ptr(lump_, list);
    write_ptr(wire_, list);
    write_ptr(transform_, list);
}
void BODY::restore_fields()
{
    ENTITY::restore_common();
    read_ptr(lump_);
    read_ptr(wire_);
    read_ptr(transform_);
}
void BODY::copy_fields(ENTITY_LIST& list, const BODY* src)
{
    ENTITY::copy_common(list, src);
    copy_ptr(lump_, src->lump_, list);
    copy_ptr(wire_, src->wire_, list);
    copy_ptr(transform_, src->transform_, list);
}
void BODY::fix_fields(ENTITY** array)
{
    ENTITY::fix_common(array, SCAN_RESTORE);
    fix_ptr(array, lump_, is_LUMP);
    fix_ptr(array, wire_, is_WIRE);
    fix_ptr(array, transform_, is_TRANSFORM);
}
void BODY::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, logical skip) const
{
    for (LUMP* l = lump_; l; l = l->next())
        list.add(l);
    for (WIRE* w = wire_; w; w = w->next())
        list.add(w);
    list.add(transform_);
    ENTITY::copy_scan(list, reason, skip);
}
void BODY::lose()
{
    if (is_lost())
        return;
    for (LUMP* l = lump_; l;) {
        LUMP* n = l->next();
        l->lose();
        l = n;
    }
    for (WIRE* w = wire_; w;) {
        WIRE* n = w->next();
        w->lose();
        w = n;
    }
    if (transform_)
        transform_->lose();
    ENTITY::lose();
}

// --- LUMP --------------------------------------------------------------------------

KERNEL_COMMON_IMPL(LUMP, ENTITY, "lump", LUMP_TYPE, LUMP_LEVEL)
LUMP::~LUMP() = default;
LUMP::LUMP(SHELL* shell, LUMP* next) : next_(next), shell_(shell)
{
    for (SHELL* s = shell; s; s = s->next())
        s->set_lump(this);
}
ENTITY* LUMP::owner() const { return body_; }
void LUMP::set_shell(SHELL* s)
{
    backup();
    shell_ = s;
    for (SHELL* x = s; x; x = x->next())
        if (x->lump() != this)
            x->set_lump(this);
}
void LUMP::set_next(LUMP* n)
{
    backup();
    next_ = n;
}
void LUMP::set_body(BODY* b)
{
    backup();
    body_ = b;
}
void LUMP::save_fields(ENTITY_LIST& list) const
{
    write_id_level("lump", LUMP_LEVEL);
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(shell_, list);
    write_ptr(body_, list);
}
void LUMP::restore_fields()
{
    ENTITY::restore_common();
    read_ptr(next_);
    read_ptr(shell_);
    read_ptr(body_);
}
void LUMP::copy_fields(ENTITY_LIST& list, const LUMP* src)
{
    ENTITY::copy_common(list, src);
    copy_ptr(next_, src->next_, list);
    copy_ptr(shell_, src->shell_, list);
    copy_ptr(body_, src->body_, list);
}
void LUMP::fix_fields(ENTITY** array)
{
    ENTITY::fix_common(array, SCAN_RESTORE);
    fix_ptr(array, next_, is_LUMP);
    fix_ptr(array, shell_, is_SHELL);
    fix_ptr(array, body_, is_BODY);
}
void LUMP::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, logical skip) const
{
    for (SHELL* s = shell_; s; s = s->next())
        list.add(s);
    ENTITY::copy_scan(list, reason, skip);
}
void LUMP::lose()
{
    if (is_lost())
        return;
    for (SHELL* s = shell_; s;) {
        SHELL* n = s->next();
        s->lose();
        s = n;
    }
    ENTITY::lose();
}

// --- SHELL --------------------------------------------------------------------------

KERNEL_COMMON_IMPL(SHELL, ENTITY, "shell", SHELL_TYPE, SHELL_LEVEL)
SHELL::~SHELL() = default;
SHELL::SHELL(FACE* face, SUBSHELL* subshell, SHELL* next) : next_(next), face_(face), subshell_(subshell)
{
    for (FACE* f = face; f; f = f->next())
        f->set_shell(this);
}
ENTITY* SHELL::owner() const { return lump_; }
void SHELL::set_face(FACE* f)
{
    backup();
    face_ = f;
    for (FACE* x = f; x; x = x->next())
        if (x->shell() != this)
            x->set_shell(this);
}
void SHELL::set_wire(WIRE* w)
{
    backup();
    wire_ = w;
    for (WIRE* x = w; x; x = x->next())
        if (x->owner() != this)
            x->set_owner(this);
}
void SHELL::set_next(SHELL* n)
{
    backup();
    next_ = n;
}
void SHELL::set_lump(LUMP* l)
{
    backup();
    lump_ = l;
}
void SHELL::save_fields(ENTITY_LIST& list) const
{
    write_id_level("shell", SHELL_LEVEL);
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(face_, list);
    write_ptr(wire_, list);
    write_ptr(lump_, list);
    write_ptr(subshell_, list);
}
void SHELL::restore_fields()
{
    ENTITY::restore_common();
    read_ptr(next_);
    read_ptr(face_);
    read_ptr(wire_);
    read_ptr(lump_);
    read_ptr(subshell_);
}
void SHELL::copy_fields(ENTITY_LIST& list, const SHELL* src)
{
    ENTITY::copy_common(list, src);
    copy_ptr(next_, src->next_, list);
    copy_ptr(face_, src->face_, list);
    copy_ptr(wire_, src->wire_, list);
    copy_ptr(lump_, src->lump_, list);
    copy_ptr(subshell_, src->subshell_, list);
}
void SHELL::fix_fields(ENTITY** array)
{
    ENTITY::fix_common(array, SCAN_RESTORE);
    fix_ptr(array, next_, is_SHELL);
    fix_ptr(array, face_, is_FACE);
    fix_ptr(array, wire_, is_WIRE);
    fix_ptr(array, lump_, is_LUMP);
    fix_ptr(array, subshell_, is_SUBSHELL);
}
void SHELL::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, logical skip) const
{
    for (FACE* f = face_; f; f = f->next())
        list.add(f);
    for (WIRE* w = wire_; w; w = w->next())
        list.add(w);
    list.add(subshell_);
    ENTITY::copy_scan(list, reason, skip);
}
void SHELL::lose()
{
    if (is_lost())
        return;
    for (FACE* f = face_; f;) {
        FACE* n = f->next();
        f->lose();
        f = n;
    }
    for (WIRE* w = wire_; w;) {
        WIRE* n = w->next();
        w->lose();
        w = n;
    }
    if (subshell_)
        subshell_->lose();
    ENTITY::lose();
}

// --- SUBSHELL ------------------------------------------------------------------------

KERNEL_COMMON_IMPL(SUBSHELL, ENTITY, "subshell", SUBSHELL_TYPE, SUBSHELL_LEVEL)
SUBSHELL::SUBSHELL() = default;
SUBSHELL::~SUBSHELL() = default;
void SUBSHELL::save_fields(ENTITY_LIST& list) const
{
    write_id_level("subshell", SUBSHELL_LEVEL);
    ENTITY::save_common(list);
}
void SUBSHELL::restore_fields() { ENTITY::restore_common(); }
void SUBSHELL::copy_fields(ENTITY_LIST& list, const SUBSHELL* src) { ENTITY::copy_common(list, src); }
void SUBSHELL::fix_fields(ENTITY** array) { ENTITY::fix_common(array, SCAN_RESTORE); }

// --- FACE -------------------------------------------------------------------------

KERNEL_COMMON_IMPL(FACE, ENTITY, "face", FACE_TYPE, FACE_LEVEL)
FACE::FACE() = default;
FACE::~FACE() = default;
FACE::FACE(LOOP* loop, FACE* next, SURFACE* geometry, REVBIT sense)
    : next_(next), loop_(loop), geometry_(geometry), sense_(sense)
{
    for (LOOP* l = loop; l; l = l->next())
        l->set_face(this);
}
ENTITY* FACE::owner() const { return shell_; }
void FACE::set_shell(SHELL* s)
{
    backup();
    shell_ = s;
}
void FACE::set_next(FACE* n)
{
    backup();
    next_ = n;
}
void FACE::set_loop(LOOP* l)
{
    backup();
    loop_ = l;
    for (LOOP* x = l; x; x = x->next())
        if (x->face() != this)
            x->set_face(this);
}
void FACE::set_geometry(SURFACE* s)
{
    backup();
    geometry_ = s;
}
void FACE::set_sense(REVBIT s)
{
    backup();
    sense_ = s;
}
void FACE::set_sides(FACE_SIDES s)
{
    backup();
    sides_ = s;
}
void FACE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("face", FACE_LEVEL);
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(loop_, list);
    write_ptr(shell_, list);
    write_ptr(geometry_, list);
    write_sense(sense_);
    write_enum(sides_, sides_table);
}
void FACE::restore_fields()
{
    ENTITY::restore_common();
    read_ptr(next_);
    read_ptr(loop_);
    read_ptr(shell_);
    read_ptr(geometry_);
    sense_ = read_sense();
    const int sides = read_enum(sides_table);
    if (sides != SINGLE_SIDED && sides != DOUBLE_SIDED)
        sys_error(kernel_errors::BAD_RECORD);
    sides_ = static_cast<FACE_SIDES>(sides);
}
void FACE::copy_fields(ENTITY_LIST& list, const FACE* src)
{
    ENTITY::copy_common(list, src);
    copy_ptr(next_, src->next_, list);
    copy_ptr(loop_, src->loop_, list);
    copy_ptr(shell_, src->shell_, list);
    copy_ptr(geometry_, src->geometry_, list);
    sense_ = src->sense_;
    sides_ = src->sides_;
}
void FACE::fix_fields(ENTITY** array)
{
    ENTITY::fix_common(array, SCAN_RESTORE);
    fix_ptr(array, next_, is_FACE);
    fix_ptr(array, loop_, is_LOOP);
    fix_ptr(array, shell_, is_SHELL);
    fix_ptr(array, geometry_, is_SURFACE);
}
void FACE::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, logical skip) const
{
    for (LOOP* l = loop_; l; l = l->next())
        list.add(l);
    list.add(geometry_);
    ENTITY::copy_scan(list, reason, skip);
}
void FACE::lose()
{
    if (is_lost())
        return;
    for (LOOP* l = loop_; l;) {
        LOOP* n = l->next();
        l->lose();
        l = n;
    }
    if (geometry_ && !geometry_->is_lost())
        geometry_->lose();
    ENTITY::lose();
}

// --- LOOP ----------------------------------------------------------------------------

KERNEL_COMMON_IMPL(LOOP, ENTITY, "loop", LOOP_TYPE, LOOP_LEVEL)
LOOP::LOOP() = default;
LOOP::~LOOP() = default;
LOOP::LOOP(COEDGE* start, LOOP* next) : next_(next), start_(start)
{
    if (!start)
        return;
    if (!start->next() && !start->previous()) {
        start->set_next(start);
        start->set_previous(start);
    }
    COEDGE* c = start;
    int guard = 0;
    do {
        c->set_owner(this);
        c = c->next();
    } while (c && c != start && ++guard < kGuard);
}
ENTITY* LOOP::owner() const { return face_; }
void LOOP::set_start(COEDGE* c)
{
    backup();
    start_ = c;
}
void LOOP::set_next(LOOP* n)
{
    backup();
    next_ = n;
}
void LOOP::set_face(FACE* f)
{
    backup();
    face_ = f;
}
void LOOP::save_fields(ENTITY_LIST& list) const
{
    write_id_level("loop", LOOP_LEVEL);
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(start_, list);
    write_ptr(face_, list);
}
void LOOP::restore_fields()
{
    ENTITY::restore_common();
    read_ptr(next_);
    read_ptr(start_);
    read_ptr(face_);
}
void LOOP::copy_fields(ENTITY_LIST& list, const LOOP* src)
{
    ENTITY::copy_common(list, src);
    copy_ptr(next_, src->next_, list);
    copy_ptr(start_, src->start_, list);
    copy_ptr(face_, src->face_, list);
}
void LOOP::fix_fields(ENTITY** array)
{
    ENTITY::fix_common(array, SCAN_RESTORE);
    fix_ptr(array, next_, is_LOOP);
    fix_ptr(array, start_, is_COEDGE);
    fix_ptr(array, face_, is_FACE);
}
void LOOP::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, logical skip) const
{
    COEDGE* c = start_;
    int guard = 0;
    while (c && ++guard < kGuard) {
        list.add(c);
        c = c->next();
        if (c == start_)
            break;
    }
    ENTITY::copy_scan(list, reason, skip);
}
void LOOP::lose()
{
    if (is_lost())
        return;
    std::vector<COEDGE*> ring;
    COEDGE* c = start_;
    int guard = 0;
    while (c && ++guard < kGuard) {
        ring.push_back(c);
        c = c->next();
        if (c == start_)
            break;
    }
    for (COEDGE* x : ring)
        x->lose();
    ENTITY::lose();
}

// --- COEDGE -----------------------------------------------------------------------

KERNEL_COMMON_IMPL(COEDGE, ENTITY, "coedge", COEDGE_TYPE, COEDGE_LEVEL)
COEDGE::COEDGE() = default;
COEDGE::~COEDGE() = default;
COEDGE::COEDGE(EDGE* edge, REVBIT sense, COEDGE* prev, COEDGE* next)
    : next_(next), previous_(prev), edge_(edge), sense_(sense)
{
    if (prev && prev->next() != this)
        prev->set_next(this);
    if (next && next->previous() != this)
        next->set_previous(this);
    if (edge) {
        COEDGE* first = edge->coedge();
        if (!first) {
            edge->set_coedge(this);
        } else if (!first->partner()) {
            first->set_partner(this);
            partner_ = first;
        } else {
            partner_ = first->partner();
            first->set_partner(this);
        }
    }
}
VERTEX* COEDGE::start() const
{
    if (!edge_)
        return nullptr;
    return sense_ == FORWARD ? edge_->start() : edge_->end();
}
VERTEX* COEDGE::end() const
{
    if (!edge_)
        return nullptr;
    return sense_ == FORWARD ? edge_->end() : edge_->start();
}
LOOP* COEDGE::loop() const { return is_LOOP(owner_) ? static_cast<LOOP*>(owner_) : nullptr; }
WIRE* COEDGE::wire() const { return is_WIRE(owner_) ? static_cast<WIRE*>(owner_) : nullptr; }
void COEDGE::set_next(COEDGE* n)
{
    backup();
    next_ = n;
}
void COEDGE::set_previous(COEDGE* p)
{
    backup();
    previous_ = p;
}
void COEDGE::set_partner(COEDGE* p)
{
    backup();
    partner_ = p;
}
void COEDGE::set_edge(EDGE* e)
{
    backup();
    edge_ = e;
}
void COEDGE::set_sense(REVBIT s)
{
    backup();
    sense_ = s;
}
void COEDGE::set_owner(ENTITY* o)
{
    backup();
    owner_ = o;
}
void COEDGE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("coedge", COEDGE_LEVEL);
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(previous_, list);
    write_ptr(partner_, list);
    write_ptr(edge_, list);
    write_sense(sense_);
    write_ptr(owner_, list);
}
void COEDGE::restore_fields()
{
    ENTITY::restore_common();
    read_ptr(next_);
    read_ptr(previous_);
    read_ptr(partner_);
    read_ptr(edge_);
    sense_ = read_sense();
    read_ptr(owner_);
}
void COEDGE::copy_fields(ENTITY_LIST& list, const COEDGE* src)
{
    ENTITY::copy_common(list, src);
    copy_ptr(next_, src->next_, list);
    copy_ptr(previous_, src->previous_, list);
    copy_ptr(partner_, src->partner_, list);
    copy_ptr(edge_, src->edge_, list);
    sense_ = src->sense_;
    copy_ptr(owner_, src->owner_, list);
}
namespace {
logical is_coedge_owner(const ENTITY* e) { return is_LOOP(e) || is_WIRE(e); }
logical is_wire_owner(const ENTITY* e) { return is_BODY(e) || is_SHELL(e); }
}
void COEDGE::fix_fields(ENTITY** array)
{
    ENTITY::fix_common(array, SCAN_RESTORE);
    fix_ptr(array, next_, is_COEDGE);
    fix_ptr(array, previous_, is_COEDGE);
    fix_ptr(array, partner_, is_COEDGE);
    fix_ptr(array, edge_, is_EDGE);
    fix_ptr(array, owner_, is_coedge_owner);
}
void COEDGE::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, logical skip) const
{
    list.add(edge_);
    ENTITY::copy_scan(list, reason, skip);
}
void COEDGE::lose()
{
    if (is_lost())
        return;
    EDGE* e = edge_;
    if (e && !e->is_lost()) {
        if (partner_ && partner_ != this) {
            // Leave the partner ring; the edge stays with the other coedges.
            COEDGE* before = partner_;
            int guard = 0;
            while (before->partner() != this && before->partner() && ++guard < kGuard)
                before = before->partner();
            if (before->partner() == this)
                before->set_partner(partner_ == before ? nullptr : partner_);
            if (e->coedge() == this)
                e->set_coedge(before);
            backup();
            partner_ = nullptr;
        } else {
            e->lose();
        }
    }
    ENTITY::lose();
}

// --- EDGE -------------------------------------------------------------------------

KERNEL_COMMON_IMPL(EDGE, ENTITY, "edge", EDGE_TYPE, EDGE_LEVEL)
EDGE::EDGE() = default;
EDGE::~EDGE() = default;
EDGE::EDGE(VERTEX* start, VERTEX* end, CURVE* geometry, REVBIT sense, int convexity, const SPAinterval& range)
    : start_(start), end_(end), geometry_(geometry), sense_(sense), convexity_(convexity)
{
    if (&range != &NULL_REF_INTERVAL) {
        t0_ = range.start_pt();
        t1_ = range.end_pt();
    } else if (geometry && start && end && start->geometry() && end->geometry()) {
        const SPAposition ps = start->geometry()->coords();
        const SPAposition pe = end->geometry()->coords();
        // The edge runs from its start vertex to its end vertex; in the curve's
        // direction that is start to end when FORWARD, end to start otherwise.
        const SPAposition from = sense == FORWARD ? ps : pe;
        const SPAposition to = sense == FORWARD ? pe : ps;
        double a = geometry->param(from), b = geometry->param(to);
        if (is_ELLIPSE(geometry)) {
            if (start == end || same_point(from, to))
                b = a + kTwoPi;
            else if (b <= a)
                b += kTwoPi;
        }
        t0_ = a;
        t1_ = b;
    }
    if (start && start->count_edges() == 0)
        start->add_edge(this);
    if (end && end != start && end->count_edges() == 0)
        end->add_edge(this);
}
ENTITY* EDGE::owner() const { return coedge_; }
SPAposition EDGE::start_pos() const
{
    return start_ && start_->geometry() ? start_->geometry()->coords() : SPAposition();
}
SPAposition EDGE::end_pos() const
{
    return end_ && end_->geometry() ? end_->geometry()->coords() : SPAposition();
}
void EDGE::set_coedge(COEDGE* c)
{
    backup();
    coedge_ = c;
}
void EDGE::set_start(VERTEX* v)
{
    backup();
    start_ = v;
}
void EDGE::set_end(VERTEX* v)
{
    backup();
    end_ = v;
}
void EDGE::set_geometry(CURVE* c)
{
    backup();
    geometry_ = c;
}
void EDGE::set_param_range(const SPAinterval& r)
{
    backup();
    t0_ = r.start_pt();
    t1_ = r.end_pt();
}
void EDGE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("edge", EDGE_LEVEL);
    ENTITY::save_common(list);
    write_ptr(start_, list);
    write_ptr(end_, list);
    write_ptr(coedge_, list);
    write_ptr(geometry_, list);
    write_sense(sense_);
    write_int(convexity_);
    write_real(t0_);
    write_real(t1_);
}
void EDGE::restore_fields()
{
    ENTITY::restore_common();
    read_ptr(start_);
    read_ptr(end_);
    read_ptr(coedge_);
    read_ptr(geometry_);
    sense_ = read_sense();
    convexity_ = read_int();
    t0_ = read_real();
    t1_ = read_real();
}
void EDGE::copy_fields(ENTITY_LIST& list, const EDGE* src)
{
    ENTITY::copy_common(list, src);
    copy_ptr(start_, src->start_, list);
    copy_ptr(end_, src->end_, list);
    copy_ptr(coedge_, src->coedge_, list);
    copy_ptr(geometry_, src->geometry_, list);
    sense_ = src->sense_;
    convexity_ = src->convexity_;
    t0_ = src->t0_;
    t1_ = src->t1_;
}
void EDGE::fix_fields(ENTITY** array)
{
    ENTITY::fix_common(array, SCAN_RESTORE);
    fix_ptr(array, start_, is_VERTEX);
    fix_ptr(array, end_, is_VERTEX);
    fix_ptr(array, coedge_, is_COEDGE);
    fix_ptr(array, geometry_, is_CURVE);
}
void EDGE::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, logical skip) const
{
    list.add(start_);
    list.add(end_);
    list.add(geometry_);
    ENTITY::copy_scan(list, reason, skip);
}
void EDGE::lose()
{
    if (is_lost())
        return;
    for (VERTEX* v : {start_, end_ != start_ ? end_ : nullptr}) {
        if (!v || v->is_lost())
            continue;
        v->delete_edge(this);
        if (v->count_edges() == 0)
            v->lose();
    }
    if (geometry_ && !geometry_->is_lost())
        geometry_->lose();
    ENTITY::lose();
}

// --- VERTEX ---------------------------------------------------------------------

KERNEL_COMMON_IMPL(VERTEX, ENTITY, "vertex", VERTEX_TYPE, VERTEX_LEVEL)
VERTEX::VERTEX(APOINT* point) : point_(point) {}
VERTEX::~VERTEX()
{
    delete[] edges_;
}
VERTEX& VERTEX::operator=(const VERTEX& other)
{
    if (this == &other)
        return *this;
    ENTITY::operator=(other);
    point_ = other.point_;
    EDGE** copy = other.count_ > 0 ? new EDGE*[static_cast<std::size_t>(other.count_)] : nullptr;
    for (int i = 0; i < other.count_; ++i)
        copy[i] = other.edges_[i];
    delete[] edges_;
    edges_ = copy;
    count_ = other.count_;
    capacity_ = other.count_;
    return *this;
}
void VERTEX::add_edge(EDGE* e)
{
    if (!e)
        return;
    backup();
    if (count_ == capacity_) {
        const int room = capacity_ < 2 ? 4 : 2 * capacity_;
        EDGE** grown = new EDGE*[static_cast<std::size_t>(room)];
        for (int i = 0; i < count_; ++i)
            grown[i] = edges_[i];
        delete[] edges_;
        edges_ = grown;
        capacity_ = room;
    }
    edges_[count_++] = e;
}
void VERTEX::delete_edge(EDGE* e)
{
    int at = -1;
    for (int i = 0; i < count_; ++i)
        if (edges_[i] == e) {
            at = i;
            break;
        }
    if (at < 0)
        return;
    backup();
    for (int i = at; i + 1 < count_; ++i)
        edges_[i] = edges_[i + 1];
    --count_;
}
void VERTEX::set_geometry(APOINT* p)
{
    backup();
    point_ = p;
}
void VERTEX::save_fields(ENTITY_LIST& list) const
{
    write_id_level("vertex", VERTEX_LEVEL);
    ENTITY::save_common(list);
    write_ptr(point_, list);
    write_int(count_);
    for (int i = 0; i < count_; ++i)
        write_ptr(edges_[i], list);
}
void VERTEX::restore_fields()
{
    ENTITY::restore_common();
    read_ptr(point_);
    const int n = read_int();
    // Each edge token takes at least two bytes, so a count beyond this is corrupt.
    if (n < 0 || n > 10000000)
        sys_error(kernel_errors::BAD_RECORD);
    // Read first, so that a file cut short allocates no more than it holds;
    // the few edges of nearly every vertex are read onto the stack.
    constexpr int kOnStack = 16;
    intptr_t onStack[kOnStack];
    std::vector<intptr_t> more;
    for (int i = 0; i < n; ++i) {
        const intptr_t edge = read_ptr();
        if (i < kOnStack)
            onStack[i] = edge;
        else
            more.push_back(edge);
    }
    delete[] edges_;
    edges_ = n > 0 ? new EDGE*[static_cast<std::size_t>(n)]() : nullptr;
    for (int i = 0; i < n; ++i)
        kernel_fixup::file_index(&edges_[i], i < kOnStack ? onStack[i] : more[static_cast<std::size_t>(i - kOnStack)]);
    count_ = n;
    capacity_ = n;
}
void VERTEX::copy_fields(ENTITY_LIST& list, const VERTEX* src)
{
    ENTITY::copy_common(list, src);
    copy_ptr(point_, src->point_, list);
    delete[] edges_;
    edges_ = src->count_ > 0 ? new EDGE*[static_cast<std::size_t>(src->count_)] : nullptr;
    for (int i = 0; i < src->count_; ++i)
        copy_ptr(edges_[i], src->edges_[i], list);
    count_ = src->count_;
    capacity_ = src->count_;
}
void VERTEX::fix_fields(ENTITY** array)
{
    ENTITY::fix_common(array, SCAN_RESTORE);
    fix_ptr(array, point_, is_APOINT);
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        fix_ptr(array, edges_[i], is_EDGE);
        if (edges_[i])
            edges_[kept++] = edges_[i];  // edges outside a copy drop out of the list
    }
    count_ = kept;
}
void VERTEX::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, logical skip) const
{
    list.add(point_);
    ENTITY::copy_scan(list, reason, skip);
}
void VERTEX::lose()
{
    if (is_lost())
        return;
    if (point_ && !point_->is_lost())
        point_->lose();
    ENTITY::lose();
}

// --- APOINT ---------------------------------------------------------------------

KERNEL_COMMON_IMPL(APOINT, ENTITY, "point", APOINT_TYPE, APOINT_LEVEL)
APOINT::APOINT() = default;
APOINT::~APOINT() = default;
APOINT::APOINT(const SPAposition& p) : pos_(p) {}
APOINT::APOINT(double x, double y, double z) : pos_(x, y, z) {}
void APOINT::set_coords(const SPAposition& p)
{
    backup();
    pos_ = p;
}
void APOINT::apply_transform(const SPAtransf& t, ENTITY_LIST& done, logical, logical)
{
    if (done.lookup(this) >= 0)
        return;
    done.add(this);
    set_coords(pos_ * t);
}
void APOINT::save_fields(ENTITY_LIST& list) const
{
    write_id_level("point", APOINT_LEVEL);
    ENTITY::save_common(list);
    write_position(pos_);
}
void APOINT::restore_fields()
{
    ENTITY::restore_common();
    pos_ = read_position();
}
void APOINT::copy_fields(ENTITY_LIST& list, const APOINT* src)
{
    ENTITY::copy_common(list, src);
    pos_ = src->pos_;
}
void APOINT::fix_fields(ENTITY** array) { ENTITY::fix_common(array, SCAN_RESTORE); }

// --- WIRE -----------------------------------------------------------------------

KERNEL_COMMON_IMPL(WIRE, ENTITY, "wire", WIRE_TYPE, WIRE_LEVEL)
WIRE::WIRE() = default;
WIRE::~WIRE() = default;
WIRE::WIRE(COEDGE* coedge, WIRE* next) : next_(next), coedge_(coedge)
{
    if (!coedge)
        return;
    // Close the chain into a ring: from the first coedge to the last along next.
    COEDGE* first = coedge;
    int guard = 0;
    while (first->previous() && first->previous() != coedge && ++guard < kGuard)
        first = first->previous();
    COEDGE* last = first;
    guard = 0;
    while (last->next() && last->next() != first && ++guard < kGuard)
        last = last->next();
    if (last->next() != first)
        last->set_next(first);
    if (first->previous() != last)
        first->set_previous(last);
    COEDGE* c = first;
    guard = 0;
    do {
        c->set_owner(this);
        c = c->next();
    } while (c && c != first && ++guard < kGuard);
}
SHELL* WIRE::shell() const { return is_SHELL(owner_) ? static_cast<SHELL*>(owner_) : nullptr; }
BODY* WIRE::body() const
{
    if (is_BODY(owner_))
        return static_cast<BODY*>(owner_);
    SHELL* s = shell();
    if (s && s->lump())
        return s->lump()->body();
    return nullptr;
}
void WIRE::set_next(WIRE* n)
{
    backup();
    next_ = n;
}
void WIRE::set_owner(ENTITY* o)
{
    backup();
    owner_ = o;
}
void WIRE::set_coedge(COEDGE* c)
{
    backup();
    coedge_ = c;
}
void WIRE::save_fields(ENTITY_LIST& list) const
{
    write_id_level("wire", WIRE_LEVEL);
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(coedge_, list);
    write_ptr(owner_, list);
}
void WIRE::restore_fields()
{
    ENTITY::restore_common();
    read_ptr(next_);
    read_ptr(coedge_);
    read_ptr(owner_);
}
void WIRE::copy_fields(ENTITY_LIST& list, const WIRE* src)
{
    ENTITY::copy_common(list, src);
    copy_ptr(next_, src->next_, list);
    copy_ptr(coedge_, src->coedge_, list);
    copy_ptr(owner_, src->owner_, list);
}
void WIRE::fix_fields(ENTITY** array)
{
    ENTITY::fix_common(array, SCAN_RESTORE);
    fix_ptr(array, next_, is_WIRE);
    fix_ptr(array, coedge_, is_COEDGE);
    fix_ptr(array, owner_, is_wire_owner);
}
void WIRE::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, logical skip) const
{
    COEDGE* c = coedge_;
    int guard = 0;
    while (c && ++guard < kGuard) {
        list.add(c);
        c = c->next();
        if (c == coedge_)
            break;
    }
    ENTITY::copy_scan(list, reason, skip);
}
void WIRE::lose()
{
    if (is_lost())
        return;
    std::vector<COEDGE*> ring;
    COEDGE* c = coedge_;
    int guard = 0;
    while (c && ++guard < kGuard) {
        ring.push_back(c);
        c = c->next();
        if (c == coedge_)
            break;
    }
    for (COEDGE* x : ring)
        x->lose();
    ENTITY::lose();
}

// --- queries ---------------------------------------------------------------------

logical same_edge_group(VERTEX* v, COEDGE* a, COEDGE* b)
{
    if (!v || !a || !b)
        return FALSE;
    auto touches = [v](COEDGE* c) { return c && (c->start() == v || c->end() == v); };
    if (!touches(a) || !touches(b))
        return FALSE;
    std::unordered_set<COEDGE*> seen;
    std::vector<COEDGE*> todo{a};
    while (!todo.empty()) {
        COEDGE* c = todo.back();
        todo.pop_back();
        if (!c || !touches(c) || !seen.insert(c).second)
            continue;
        if (c == b)
            return TRUE;
        todo.push_back(c->partner());
        todo.push_back(c->next());
        todo.push_back(c->previous());
    }
    return FALSE;
}

// --- validation of restored data ------------------------------------------------------

bool kernel_validate_restored(std::span<ENTITY* const> restored)
{
    const std::size_t limit = restored.size() + 1;
    // Every owned attribute must be on its owner's chain and every partnered
    // coedge on its edge's ring. A chain or ring that passes holds each of
    // its members once, and a member of no other (its owner, its edge, is
    // one), so counting the members of the kind checked below, against the
    // entities of that kind, tells whether every one was met: no table of a
    // large model's millions of attributes and coedges is needed.
    // The entities of that kind are counted in the same walk: a second walk
    // would fetch a large model's millions of entities from memory again.
    std::size_t chained = 0, ringed = 0, owned = 0, partnered = 0;
    // Each entity is fetched a few records before it is checked (see the fixing of pointers).
    constexpr std::size_t ahead = 8;
    for (std::size_t at = 0; at < restored.size(); ++at) {
        if (at + ahead < restored.size())
            __builtin_prefetch(restored[at + ahead]);
        ENTITY* e = restored[at];
        if (!e)
            continue;
        // Attribute chains: owned by e, linked both ways, no cycle.
        ATTRIB* prev = nullptr;
        std::size_t steps = 0;
        for (ATTRIB* a = e->attrib(); a; a = a->next()) {
            if (++steps > limit || a->entity() != e || a->previous() != prev)
                return false;
            chained += a->identity(1) == ATTRIB_TYPE;
            prev = a;
        }
        // Chains walked from their heads.
        auto chain_ok = [limit](auto* head) {
            std::size_t n = 0;
            for (auto* x = head; x; x = x->next())
                if (++n > limit)
                    return false;
            return true;
        };
        const int kind = e->identity(1);
        if (kind == ATTRIB_TYPE) {
            owned += static_cast<const ATTRIB*>(e)->entity() != nullptr;
        } else if (kind == COEDGE_TYPE) {
            partnered += static_cast<const COEDGE*>(e)->partner() != nullptr;
        } else if (kind == BODY_TYPE) {
            const BODY* b = static_cast<const BODY*>(e);
            if (!chain_ok(b->lump()) || !chain_ok(b->body_wire()))
                return false;
        } else if (kind == LUMP_TYPE) {
            const LUMP* l = static_cast<const LUMP*>(e);
            if (!chain_ok(l->shell()))
                return false;
        } else if (kind == SHELL_TYPE) {
            const SHELL* s = static_cast<const SHELL*>(e);
            if (!chain_ok(s->face()) || !chain_ok(s->wire()))
                return false;
        } else if (kind == FACE_TYPE) {
            const FACE* f = static_cast<const FACE*>(e);
            if (!chain_ok(f->loop()))
                return false;
        } else if (kind == LOOP_TYPE) {
            LOOP* lp = static_cast<LOOP*>(e);
            // The coedge ring: linked both ways and closed.
            COEDGE* c = lp->start();
            std::size_t n = 0;
            while (c) {
                if (++n > limit || !c->next() || c->next()->previous() != c || c->owner() != lp)
                    return false;
                c = c->next();
                if (c == lp->start())
                    break;
            }
        } else if (kind == WIRE_TYPE) {
            const WIRE* w = static_cast<const WIRE*>(e);
            COEDGE* c = w->coedge();
            std::size_t n = 0;
            while (c) {
                if (++n > limit || !c->next() || c->next()->previous() != c)
                    return false;
                c = c->next();
                if (c == w->coedge())
                    break;
            }
        } else if (kind == EDGE_TYPE) {
            EDGE* ed = static_cast<EDGE*>(e);
            // The partner ring from the edge's first coedge.
            COEDGE* first = ed->coedge();
            COEDGE* c = first;
            std::size_t n = 0;
            while (c) {
                if (++n > limit || c->edge() != ed)
                    return false;
                ringed += c->partner() != nullptr && c->identity(1) == COEDGE_TYPE;
                c = c->partner();
                if (c == first)
                    break;
                if (!c && n > 1)
                    return false;
            }
        }
    }
    return chained == owned && ringed == partnered;
}

// --- registration ----------------------------------------------------------------

namespace {
restore_def* leaf_heads[13] = {};
restore_def body_def(ENTITY_subclasses, "body", nullptr, BODY::restore_entity, leaf_heads[0]);
restore_def lump_def(ENTITY_subclasses, "lump", nullptr, LUMP::restore_entity, leaf_heads[1]);
restore_def shell_def(ENTITY_subclasses, "shell", nullptr, SHELL::restore_entity, leaf_heads[2]);
restore_def subshell_def(ENTITY_subclasses, "subshell", nullptr, SUBSHELL::restore_entity, leaf_heads[3]);
restore_def face_def(ENTITY_subclasses, "face", nullptr, FACE::restore_entity, leaf_heads[4]);
restore_def loop_def(ENTITY_subclasses, "loop", nullptr, LOOP::restore_entity, leaf_heads[5]);
restore_def coedge_def(ENTITY_subclasses, "coedge", nullptr, COEDGE::restore_entity, leaf_heads[6]);
restore_def edge_def(ENTITY_subclasses, "edge", nullptr, EDGE::restore_entity, leaf_heads[7]);
restore_def vertex_def(ENTITY_subclasses, "vertex", nullptr, VERTEX::restore_entity, leaf_heads[8]);
restore_def point_def(ENTITY_subclasses, "point", nullptr, APOINT::restore_entity, leaf_heads[9]);
restore_def wire_def(ENTITY_subclasses, "wire", nullptr, WIRE::restore_entity, leaf_heads[10]);
restore_def transform_def(ENTITY_subclasses, "transform", nullptr, TRANSFORM::restore_entity, leaf_heads[11]);
}  // namespace

void kernel_link_topology() {}

void kernel_bake_transform(ENTITY* root, const SPAtransf& t)
{
    if (!root)
        return;
    ENTITY_LIST list;
    list.add(root);
    for (int i = 0; i < list.count(); ++i)
        list[i]->copy_scan(list, SCAN_COPY, FALSE);
    ENTITY_LIST done;
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* e = list[i];
        if (is_SURFACE(e) || is_CURVE(e) || is_APOINT(e))
            e->apply_transform(t, done);
    }
    for (int i = 0; i < list.count(); ++i)
        if (!is_ATTRIB(list[i]))
            notify_trans_owner(list[i], t);
}
