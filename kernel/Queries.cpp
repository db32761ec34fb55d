/*
 * Answers questions about a model: what it is made of, how far it reaches, whether a point is in
 * it, whether its links are sound and which edges hang together at a vertex. One downward walk,
 * Lister, feeds the list functions, the containment tests and the entity check. Boxes come from
 * the extent of edges and curved faces along three directions. Containment starts from such a box,
 * which also sets the facet tolerance, then tries facets, edges and finally ray parity. Errors
 * raised inside the API blocks come back to the caller as the returned outcome.
 */
#include "Queries.h"

#include "ApiBracket.h"
#include "ContainmentInternal.h"
#include "KernelBuild.h"
#include "REFINEMENT.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace kernel_build;

// --- lists ---------------------------------------------------------------------------

namespace {

enum class Want {
    Faces,
    Loops,
    Coedges,
    Edges,
    Vertices,
    Lumps,
    Shells,
    Wires
};

// As many coedges as ring_of walks before it takes a ring for broken.
constexpr int kRingGuard = 10000000;

// Each method adds its entity when that is the wanted kind, then goes down to the children. One
// walk collects one kind. An edge or vertex shared by several coedges is offered to the list once
// for each of them.
struct Lister {
    Want want;
    ENTITY_LIST& out;

    // The ring is walked in place: a list of faces or shells needs nothing
    // of it, and the others take each coedge as they pass it.
    void coedge_ring(COEDGE* start, bool wire)
    {
        if (want != Want::Coedges && want != Want::Edges && want != Want::Vertices)
            return;
        COEDGE* last = nullptr;
        int walked = 0;
        // The walk ends back at the start, at a null next (an open wire) or at the guard, which
        // keeps a ring that never returns to its start from looping forever.
        for (COEDGE* c = start; c != nullptr && walked < kRingGuard; ++walked) {
            if (want == Want::Coedges)
                out.add(c);
            else if (want == Want::Edges)
                out.add(c->edge());
            else
                out.add(c->start());
            last = c;
            c = c->next();
            if (c == start)
                break;
        }
        // Taking the start of each coedge misses the far end of an open wire. Three coedges in an
        // open chain give three starts and this fourth vertex; in a closed wire the last end is
        // the first start and nothing is added.
        if (wire && want == Want::Vertices && last != nullptr && last->end() != start->start())
            out.add(last->end());
    }
    void wire(WIRE* w)
    {
        if (want == Want::Wires)
            out.add(w);
        if (w->coedge())
            coedge_ring(w->coedge(), true);
    }
    void loop(LOOP* l)
    {
        if (want == Want::Loops)
            out.add(l);
        if (l->start())
            coedge_ring(l->start(), false);
    }
    void face(FACE* f)
    {
        if (want == Want::Faces)
            out.add(f);
        for (LOOP* l = f->loop(); l; l = l->next())
            loop(l);
    }
    void shell(SHELL* s)
    {
        if (want == Want::Shells)
            out.add(s);
        for (FACE* f = s->face(); f; f = f->next())
            face(f);
        for (WIRE* w = s->wire(); w; w = w->next())
            wire(w);
    }
    void lump(LUMP* l)
    {
        if (want == Want::Lumps)
            out.add(l);
        for (SHELL* s = l->shell(); s; s = s->next())
            shell(s);
    }
    // The walk goes down and never up: asking an edge for its faces adds nothing. Wires are
    // reached both from the body itself and from its shells.
    void any(ENTITY* e)
    {
        if (is_BODY(e)) {
            BODY* b = static_cast<BODY*>(e);
            for (LUMP* l = b->lump(); l; l = l->next())
                lump(l);
            for (WIRE* w = b->body_wire(); w; w = w->next())
                wire(w);
        } else if (is_LUMP(e)) {
            lump(static_cast<LUMP*>(e));
        } else if (is_SHELL(e)) {
            shell(static_cast<SHELL*>(e));
        } else if (is_FACE(e)) {
            face(static_cast<FACE*>(e));
        } else if (is_LOOP(e)) {
            loop(static_cast<LOOP*>(e));
        } else if (is_WIRE(e)) {
            wire(static_cast<WIRE*>(e));
        } else if (is_COEDGE(e)) {
            // A coedge given directly stands for itself and not for its ring, so both of its ends
            // are taken here.
            COEDGE* c = static_cast<COEDGE*>(e);
            if (want == Want::Coedges)
                out.add(c);
            if (want == Want::Edges)
                out.add(c->edge());
            if (want == Want::Vertices) {
                out.add(c->start());
                out.add(c->end());
            }
        } else if (is_EDGE(e)) {
            EDGE* x = static_cast<EDGE*>(e);
            if (want == Want::Edges)
                out.add(x);
            if (want == Want::Vertices) {
                out.add(x->start());
                out.add(x->end());
            }
        } else if (is_VERTEX(e)) {
            if (want == Want::Vertices)
                out.add(e);
        }
    }
};

// The list is not cleared first: what is found is added to what it already holds. A null entity
// ends as NULL_ENTITY in the outcome.
outcome list_of(ENTITY* e, ENTITY_LIST& list, Want w, const char* name)
{
    API_BEGIN
    kernel_check_fail(name);
    if (!e)
        sys_error(kernel_errors::NULL_ENTITY);
    Lister{w, list}.any(e);
    API_END
    return result;
}

}  // namespace

outcome api_get_faces(ENTITY* e, ENTITY_LIST& l) { return list_of(e, l, Want::Faces, "api_get_faces"); }
outcome api_get_loops(ENTITY* e, ENTITY_LIST& l) { return list_of(e, l, Want::Loops, "api_get_loops"); }
outcome api_get_coedges(ENTITY* e, ENTITY_LIST& l) { return list_of(e, l, Want::Coedges, "api_get_coedges"); }
outcome api_get_edges(ENTITY* e, ENTITY_LIST& l) { return list_of(e, l, Want::Edges, "api_get_edges"); }
outcome api_get_vertices(ENTITY* e, ENTITY_LIST& l) { return list_of(e, l, Want::Vertices, "api_get_vertices"); }
outcome api_get_lumps(ENTITY* e, ENTITY_LIST& l) { return list_of(e, l, Want::Lumps, "api_get_lumps"); }
outcome api_get_shells(ENTITY* e, ENTITY_LIST& l) { return list_of(e, l, Want::Shells, "api_get_shells"); }
outcome api_get_wires(ENTITY* e, ENTITY_LIST& l) { return list_of(e, l, Want::Wires, "api_get_wires"); }

// --- boxes ---------------------------------------------------------------------------

namespace {

struct Range {
    // The limits start crossed, so the first value sets both, and lo > hi afterwards means that
    // nothing was added. box_of relies on this to detect an empty extent.
    double lo = 1e37, hi = -1e37;
    void add(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

bool angle_in(double t, double a, double b)
{
    // Is t within [a, b] (b > a) modulo a full turn?
    const double len = b - a;
    if (len >= kTwoPi - 1e-12)
        return true;
    // fmod keeps the sign of t - a, so a negative rest is raised by a turn. In degrees, with a =
    // 270, b = 450 and t = 0, the rest is -270, raised to 90, which is within the length of 180:
    // true.
    double d = std::fmod(t - a, kTwoPi);
    if (d < 0)
        d += kTwoPi;
    return d <= len + 1e-12;
}

// Adds the reach of an edge along d, where % is the dot product and * of two vectors the cross
// product. The ends are enough for a straight edge; an ellipse may bulge beyond them.
void edge_extent(const EDGE* e, const SPAvector& d, Range& r)
{
    r.add((e->start_pos() - SPAposition()) % d);
    r.add((e->end_pos() - SPAposition()) % d);
    if (is_ELLIPSE(e->geometry())) {
        auto* el = static_cast<const ELLIPSE*>(e->geometry());
        const SPAvector M = el->major_axis();
        const SPAvector N = el->radius_ratio() * (el->normal() * M);
        // Along the ellipse, d . p is a constant plus cos t (d . M) + sin t (d . N), which peaks
        // at this angle and is lowest half a turn on. For a unit circle with M along x and d = x,
        // t0 is 0 and the two values are 1 and -1. Each counts only if the edge's range holds its
        // angle.
        const double t0 = std::atan2(d % N, d % M);
        const SPAinterval range = e->param_range();
        for (double t : {t0, t0 + kPi})
            if (angle_in(t, range.start_pt(), range.end_pt()))
                r.add((el->eval(t) - SPAposition()) % d);
    }
}

// Domain of a torus face: the parameter q (u when across_u, else v) runs from
// q0 by dq; full when the face has no loops.
struct TorusDomain {
    bool full = true;
    bool across_u = false;
    double q0 = 0, dq = kTwoPi;
    bool contains(const SPApar_pos& uv) const
    {
        if (full)
            return true;
        const double q = across_u ? uv.u : uv.v;
        // angle_in needs its ends in rising order, so a domain that runs downwards is passed from
        // its far end.
        return dq >= 0 ? angle_in(q, q0, q0 + dq) : angle_in(q, q0 + dq, q0);
    }
};

// Finds the band of a torus face bounded by exactly two loops of one coedge each. Other boundaries
// keep the full domain, so the extent may then come out larger than the face.
TorusDomain torus_domain(const FACE* f)
{
    TorusDomain dom;
    LOOP* l0 = f->loop();
    if (!l0 || !l0->next() || l0->next()->next())
        return dom;
    COEDGE* c0 = l0->start();
    COEDGE* c1 = l0->next()->start();
    if (c0->next() != c0 || c1->next() != c1)
        return dom;
    const SURFACE* s = f->geometry();
    const SPApar_pos a = s->param(c0->start()->geometry()->coords());
    const SPApar_pos am = s->param(coedge_point(c0, 0.25));
    const SPApar_pos b = s->param(c1->start()->geometry()->coords());
    // If u is the same at two points of the first loop, that loop runs round in v and the face
    // spreads across u; otherwise it spreads across v.
    dom.across_u = std::fabs(std::remainder(am.u - a.u, kTwoPi)) < 1e-6;
    const double qa = dom.across_u ? a.u : a.v, qb = dom.across_u ? b.u : b.v;
    const SPAposition p0 = c0->start()->geometry()->coords();
    // The face lies to the left of its coedges seen from the normal's side, so normal x tangent
    // points into it.
    const SPAvector inward = face_normal(f, p0) * coedge_tangent(c0, 0.0);
    const double eps = 1e-5;
    const SPAposition p1 = s->eval_position(dom.across_u ? SPApar_pos(a.u + eps, a.v) : SPApar_pos(a.u, a.v + eps));
    // A small step up in q is compared with the inward direction, which tells whether the face
    // lies above or below the first loop.
    const bool up = ((p1 - s->eval_position(a)) % inward) > 0;
    // The remainder is the short way between the loops, and the face may lie the long way round.
    // With qa = 0 and qb = 90 degrees, dq stays 90 when the face lies above and becomes -270 when
    // below. Loops at the same parameter give a whole turn and not an empty band.
    double dq = std::remainder(qb - qa, kTwoPi);
    if (up && dq <= 1e-9)
        dq += kTwoPi;
    if (!up && dq >= -1e-9)
        dq -= kTwoPi;
    dom.full = false;
    dom.q0 = qa;
    dom.dq = dq;
    return dom;
}

// Adds the boundary edges first, then the points inside the face where a sphere or torus reaches
// further than its edges. A plane or cone is straight in at least one direction through each
// point, so its boundary is enough. d need not be a unit vector.
void face_extent(const FACE* f, const SPAvector& d, Range& r)
{
    for (LOOP* l = f->loop(); l; l = l->next())
        for (COEDGE* c : ring_of(l->start()))
            if (c->edge())
                edge_extent(c->edge(), d, r);
    const SURFACE* s = f->geometry();
    if (is_SPHERE(s)) {
        auto* sp = static_cast<const SPHERE*>(s);
        const SPAunit_vector u = normalise(d);
        for (double sg : {1.0, -1.0}) {
            // A sphere reaches furthest along d at these two opposite points; each counts only if
            // it lies on the face. A face with no loops is the whole sphere.
            const SPAposition p = sp->centre() + sg * sp->radius() * u;
            bool inside = !f->loop();
            if (!inside && !f->loop()->next()) {
                // Cap: on the loop's face side.
                COEDGE* c0 = f->loop()->start();
                const SPAposition p0 = c0->start()->geometry()->coords();
                const SPAvector inward = face_normal(f, p0) * coedge_tangent(c0, 0.0);
                SPAunit_vector axis = normalise(p0 - sp->centre());
                if (is_ELLIPSE(c0->edge()->geometry())) {
                    auto* el = static_cast<const ELLIPSE*>(c0->edge()->geometry());
                    const SPAvector dc = el->centre() - sp->centre();
                    // The cap's axis runs from the sphere's centre to the circle's centre. For a
                    // great circle the two centres coincide, so the circle's normal serves
                    // instead.
                    axis = dc.len() > SPAresabs ? normalise(dc) : el->normal();
                }
                // The axis must point at the pole on the face's side of the loop, or the test
                // below would accept the wrong cap.
                if (((sp->centre() + sp->radius() * axis) - p0) % inward < 0)
                    axis = -axis;
                // A point is in the cap when its angle from the axis is no larger than the loop's.
                // On a unit sphere cut at z = 0.5 with the face above, cos_cap is 0.5: the top (1)
                // is in and the bottom (-1) is out. With the face below, the axis flips, cos_cap
                // is -0.5, and the bottom alone is in.
                const double cos_cap = normalise(p0 - sp->centre()) % axis;
                inside = normalise(p - sp->centre()) % axis >= cos_cap - 1e-12;
            }
            if (inside)
                r.add((p - SPAposition()) % d);
        }
    } else if (is_TORUS(s)) {
        auto* t = static_cast<const TORUS*>(s);
        const TorusDomain dom = torus_domain(f);
        const SPAunit_vector a = t->normal();
        const double k = d % a;
        // d is split into k along the torus axis and dp across it; G is the length of the part
        // across.
        const SPAvector dp = d - k * a;
        const double G = dp.len();
        const double R = t->major_radius(), rr = t->minor_radius();
        // Critical points of d . p over the torus.
        SPAposition cand[4];
        int nc = 0;
        if (G > 1e-15) {
            const SPAunit_vector e = normalise(dp);
            for (double sg : {1.0, -1.0}) {
                const SPAvector rho = sg * e;
                for (double sv : {1.0, -1.0}) {
                    // On the meridian along rho the slope of d . p is zero where tan v = k / (sg
                    // G), which has two solutions half a turn apart. With R = 5, rr = 1, the
                    // centre at the origin and d = x across the axis, the four candidates give 6,
                    // 4, -4 and -6. The inner ones matter when the face does not hold the outer
                    // ones.
                    const double v = std::atan2(sv * k, sv * sg * G);
                    cand[nc++] = t->centre() + (R + rr * std::cos(v)) * rho + rr * std::sin(v) * a;
                }
            }
        }
        for (int i = 0; i < nc; ++i)
            if (dom.contains(t->param(cand[i])))
                r.add((cand[i] - SPAposition()) % d);
        // With d along the axis the extremes are whole circles of the tube and not single points,
        // so their values are added directly.
        if (G <= 1e-15 && dom.full) {
            r.add((t->centre() - SPAposition()) % d + rr * std::fabs(k));
            r.add((t->centre() - SPAposition()) % d - rr * std::fabs(k));
        }
    }
}

// Goes down as Lister does, but adds extents instead of entities. A type without a branch here,
// such as a coedge, adds nothing and leaves the range crossed.
void entity_extent(const ENTITY* e, const SPAvector& d, Range& r)
{
    if (is_BODY(e)) {
        auto* b = static_cast<const BODY*>(e);
        for (LUMP* l = b->lump(); l; l = l->next())
            entity_extent(l, d, r);
        for (WIRE* w = b->body_wire(); w; w = w->next())
            entity_extent(w, d, r);
    } else if (is_LUMP(e)) {
        for (SHELL* s = static_cast<const LUMP*>(e)->shell(); s; s = s->next())
            entity_extent(s, d, r);
    } else if (is_SHELL(e)) {
        auto* s = static_cast<const SHELL*>(e);
        for (FACE* f = s->face(); f; f = f->next())
            face_extent(f, d, r);
        for (WIRE* w = s->wire(); w; w = w->next())
            entity_extent(w, d, r);
    } else if (is_FACE(e)) {
        face_extent(static_cast<const FACE*>(e), d, r);
    } else if (is_WIRE(e)) {
        if (static_cast<const WIRE*>(e)->coedge())
            for (COEDGE* c : ring_of(static_cast<const WIRE*>(e)->coedge()))
                edge_extent(c->edge(), d, r);
    } else if (is_LOOP(e)) {
        for (COEDGE* c : ring_of(static_cast<const LOOP*>(e)->start()))
            edge_extent(c->edge(), d, r);
    } else if (is_EDGE(e)) {
        edge_extent(static_cast<const EDGE*>(e), d, r);
    } else if (is_VERTEX(e)) {
        auto* v = static_cast<const VERTEX*>(e);
        if (v->geometry())
            r.add((v->geometry()->coords() - SPAposition()) % d);
    }
}

SPAbox box_of(const ENTITY* e, const SPAtransf* t)
{
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        // Row-vector convention: coordinate i of p*T is p . (column i of A) + t_i.
        SPAvector d(i == 0, i == 1, i == 2);
        double off = 0;
        if (t) {
            const SPAmatrix& A = t->affine();
            // Measuring along the turned direction keeps the box tight. A unit sphere turned by 45
            // degrees still gets a half-width of 1, where turning the corners of its untransformed
            // box would give about 1.41.
            d = SPAvector(A.element(0, i), A.element(1, i), A.element(2, i));
            off = t->translation().coordinate(i);
        }
        Range r;
        entity_extent(e, d, r);
        // Nothing was added, as for a body with no lumps or wires, so the box is the empty one and
        // not one with crossed limits.
        if (r.lo > r.hi)
            return SPAbox();
        lo[i] = r.lo + off;
        hi[i] = r.hi + off;
    }
    return SPAbox(SPAposition(lo[0], lo[1], lo[2]), SPAposition(hi[0], hi[1], hi[2]));
}

}  // namespace

SPAbox get_body_box(const BODY* body, const SPAtransf* t)
{
    if (!body)
        return SPAbox();
    return box_of(body, t);
}

outcome api_get_entity_box(const ENTITY* e, SPAbox& box)
{
    API_BEGIN
    kernel_check_fail("api_get_entity_box");
    if (!e)
        sys_error(kernel_errors::NULL_ENTITY);
    // The caller's box is assigned only when the entity is not null and the extent was found
    // without an error.
    box = box_of(e, nullptr);
    API_END
    return result;
}

// --- containment ------------------------------------------------------------------------

namespace kernel_containment {

double surface_distance(const SURFACE* s, const SPAposition& p)
{
    if (is_PLANE(s)) {
        auto* pl = static_cast<const PLANE*>(s);
        return std::fabs((p - pl->root_point()) % pl->normal());
    }
    if (is_SPHERE(s)) {
        auto* sp = static_cast<const SPHERE*>(s);
        return std::fabs((p - sp->centre()).len() - sp->radius());
    }
    if (is_CONE(s)) {
        auto* c = static_cast<const CONE*>(s);
        const SPAvector d = p - c->centre();
        const double h = d % c->normal();
        const SPAvector radial = d - h * c->normal();
        // The cone's radius at the height of p. The radial gap to it is then scaled by the cosine
        // to be measured square to the surface: on a 45 degree cone of radius 1, a point at height
        // 0 and 2 from the axis is about 0.707 away.
        const double r0 = c->major_axis().len() + h * c->sine_angle() / c->cosine_angle();
        // Distance to the generator line through the point's meridian.
        return std::fabs((radial.len() - r0) * c->cosine_angle());
    }
    return (s->eval_position(s->param(p)) - p).len();
}

// Finds which part of the triangle is nearest to p, testing corners and sides in turn, and
// measures to that part. Each test relies on the earlier ones having failed.
double point_triangle_distance(const SPAposition& p, const SPAposition& a, const SPAposition& b, const SPAposition& c)
{
    const SPAvector ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab % ap, d2 = ac % ap;
    if (d1 <= 0 && d2 <= 0)
        return ap.len();
    const SPAvector bp = p - b;
    const double d3 = ab % bp, d4 = ac % bp;
    if (d3 >= 0 && d4 <= d3)
        return bp.len();
    // vc <= 0 puts p beyond side ab, and the signs of d1 and d3 put it between the ends. For a =
    // (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.5,-1,0), vc is -1, d1 is 0.5 and d3 is -0.5, so
    // the foot is halfway along and the distance is 1.
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return (p - (a + (d1 / (d1 - d3)) * ab)).len();
    const SPAvector cp = p - c;
    const double d5 = ab % cp, d6 = ac % cp;
    if (d6 >= 0 && d5 <= d6)
        return cp.len();
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return (p - (a + (d2 / (d2 - d6)) * ac)).len();
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return (p - (b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b))).len();
    // The foot lies inside the triangle, and va, vb and vc weight its corners. With the same
    // triangle and p = (0.25,0.25,2) they are 0.5, 0.25 and 0.25, so the foot is (0.25,0.25,0) and
    // the distance is 2.
    const double den = 1 / (va + vb + vc);
    return (p - (a + ab * (vb * den) + ac * (vc * den))).len();
}

// True when the entity has no faces or when some face coedge has no partner, so that it encloses
// no volume by itself. Coedges of wires have no loop and are passed over. One free edge is enough
// to make the whole entity a sheet.
bool is_sheet(ENTITY* e)
{
    ENTITY_LIST coedges;
    Lister{Want::Coedges, coedges}.any(e);
    ENTITY_LIST faces;
    Lister{Want::Faces, faces}.any(e);
    if (faces.count() == 0)
        return true;
    for (int i = 0; i < coedges.count(); ++i) {
        auto* c = static_cast<COEDGE*>(coedges[i]);
        if (c->loop() && !c->partner())
            return true;
    }
    return false;
}

bool on_edge(const SPAposition& p, const EDGE* ed)
{
    if (!ed->geometry())
        return false;
    // The nearest point is taken on the whole curve first; the parameter range then decides
    // whether it belongs to this edge. An ellipse's parameter may be off by whole turns, so it is
    // compared modulo a turn.
    const SPAposition q = ed->geometry()->eval(ed->geometry()->param(p));
    if (!same_point(p, q))
        return false;
    const double t = ed->geometry()->param(p);
    const SPAinterval r = ed->param_range();
    return is_ELLIPSE(ed->geometry()) ? angle_in(t, r.start_pt(), r.end_pt())
                                      : (t >= r.start_pt() - SPAresabs && t <= r.end_pt() + SPAresabs);
}

// Skew directions, so a ray seldom runs along facets lined up with the axes. classify tries them
// in this order until one gives a clear count.
const SPAvector containment_rays[containment_ray_count] = {
    normalise(SPAvector(0.5773, 0.5774, 0.5776)), normalise(SPAvector(-0.3131, 0.8212, 0.4771)),
    normalise(SPAvector(0.7071, -0.1234, -0.6962)), normalise(SPAvector(-0.6181, -0.5, 0.6066)),
    normalise(SPAvector(0.1111, 0.9876, -0.1111))};

// Solves for the point where the ray meets the triangle's plane: u and v are its shares of b and
// c, and tt is how far along d it lies. For a = (0,0,0), b = (1,0,0), c = (0,1,0), p =
// (0.25,0.25,-1) and d = z, u and v are 0.25 and tt is 1: a hit.
ray_crossing ray_triangle(const SPAposition& p, const SPAvector& d, const SPAposition& a, const SPAposition& b,
                          const SPAposition& c)
{
    const SPAvector e1 = b - a, e2 = c - a;
    const SPAvector h = d * e2;
    const double det = e1 % h;
    // A ray parallel to the triangle, or a triangle without area, counts as missed; dividing by
    // det would be meaningless.
    if (std::fabs(det) < 1e-18)
        return ray_crossing::miss;
    const double inv = 1 / det;
    const SPAvector sv = p - a;
    const double u = (sv % h) * inv;
    // The slack lets a ray that runs just outside a side reach the grazing test instead of
    // slipping between two neighbouring triangles.
    if (u < -1e-9 || u > 1 + 1e-9)
        return ray_crossing::miss;
    const SPAvector qv = sv * e1;
    const double v = (d % qv) * inv;
    if (v < -1e-9 || u + v > 1 + 1e-9)
        return ray_crossing::miss;
    const double tt = (e2 % qv) * inv;
    if (tt <= 0)
        return ray_crossing::miss;
    // A crossing on a side or corner is shared by neighbouring triangles and could be counted once
    // for each, which would upset the parity, so it is told apart from a hit.
    if (u < 1e-9 || v < 1e-9 || u + v > 1 - 1e-9)
        return ray_crossing::grazing;
    return ray_crossing::hit;
}

REFINEMENT containment_refinement(const SPAbox& box)
{
    // The lower limit keeps the deviation above zero for a box that is a single point: its size of
    // 0.001 gives 1e-8, while a diagonal of 100 gives 0.001.
    const double size = std::max(1e-3, (box.high() - box.low()).len());
    REFINEMENT ref;
    ref.set_normal_tol(3.0);
    ref.set_surface_deviation(size * 1e-5);
    return ref;
}

}  // namespace kernel_containment

namespace {

using namespace kernel_containment;

// The order of the steps matters: the boundary is tested before the sheet test and the rays, so a
// point on a wire or an open sheet is still reported as on the boundary.
point_containment classify(const SPAposition& p, ENTITY* e, bool use_boxes)
{
    const SPAbox box = box_of(e, nullptr);
    if (box.empty())
        return point_outside;
    // Skipping this quick test leaves more work to do below, since a far point then goes through
    // faceting as well.
    if (use_boxes && !(box >> p))
        return point_outside;
    const REFINEMENT ref = containment_refinement(box);
    facet_buffers fb;
    facet_to_buffers(e, ref, fb);
    const std::size_t nt = fb.tris.size() / 3;
    // On a face: on its surface and within the facets' deviation of the face.
    for (std::size_t t = 0; t < nt; ++t) {
        const SPAposition& a = fb.nodes[static_cast<std::size_t>(fb.tris[3 * t])];
        const SPAposition& b = fb.nodes[static_cast<std::size_t>(fb.tris[3 * t + 1])];
        const SPAposition& c = fb.nodes[static_cast<std::size_t>(fb.tris[3 * t + 2])];
        // Both tests are needed: the surface may run on beyond the face, and the facets only come
        // near it. Together they accept a point exactly on the surface and close to this face's
        // part of it.
        if (point_triangle_distance(p, a, b, c) <= 2 * ref.get_surface_deviation() + SPAresabs &&
            surface_distance(fb.tri_face[t]->geometry(), p) <= SPAresabs)
            return point_boundary;
    }
    // Wires have no facets, so their points are found here; so are points on a face's edge that
    // the facet test missed.
    ENTITY_LIST edges;
    Lister{Want::Edges, edges}.any(e);
    for (int i = 0; i < edges.count(); ++i)
        if (on_edge(p, static_cast<EDGE*>(edges[i])))
            return point_boundary;
    if (is_sheet(e))
        return point_outside;
    // Ray parity; a ray grazing a facet edge is retried in another direction.
    for (const SPAvector& d : containment_rays) {
        // From inside a closed body a ray leaves once more than it enters, so an odd count means
        // inside: 1 from the middle of a cube, 0 or 2 from outside it. One grazing facet spoils
        // the whole count, so the scan stops there.
        int hits = 0;
        bool grazing = false;
        for (std::size_t t = 0; t < nt && !grazing; ++t) {
            const SPAposition& a = fb.nodes[static_cast<std::size_t>(fb.tris[3 * t])];
            const SPAposition& b = fb.nodes[static_cast<std::size_t>(fb.tris[3 * t + 1])];
            const SPAposition& c = fb.nodes[static_cast<std::size_t>(fb.tris[3 * t + 2])];
            const ray_crossing r = ray_triangle(p, d, a, b, c);
            if (r == ray_crossing::grazing)
                grazing = true;
            else if (r == ray_crossing::hit)
                ++hits;
        }
        if (!grazing)
            return hits % 2 ? point_inside : point_outside;
    }
    // Every direction grazed some facet, so no count can be relied on.
    return point_unknown;
}

}  // namespace

outcome api_point_in_body(const SPAposition& p, BODY* body, point_containment& pc, logical use_boxes)
{
    // Set before the block, so a null body or an error on the way leaves the answer unknown and
    // not whatever the caller had there.
    pc = point_unknown;
    API_BEGIN
    kernel_check_fail("api_point_in_body");
    if (!body)
        sys_error(kernel_errors::NULL_ENTITY);
    if (!is_BODY(body))
        sys_error(kernel_errors::WRONG_TYPE);
    pc = classify(p, body, use_boxes != FALSE);
    API_END
    return result;
}

point_containment point_in_lump(const SPAposition& p, LUMP* lump)
{
    if (!lump)
        return point_unknown;
    // There is no outcome here to carry an error, so a failure gives the same answer as a null
    // lump.
    try {
        return classify(p, lump, true);
    } catch (const acis_exception&) {
        return point_unknown;
    }
}

// --- entity check ------------------------------------------------------------------------

struct insanity_builder {
    // The tail lets add append without walking the list, so the findings stay in the order they
    // were made.
    insanity_list* head = nullptr;
    insanity_list* tail = nullptr;
    FILE* report = nullptr;
    void add(ENTITY* e, int id, insanity_type type, const char* msg)
    {
        // Indexed by type, so the words must stand in the order of the insanity_type values. The
        // report line is written whether or not the caller asked for a list.
        static const char* names[] = {"ERROR", "WARNING", "INFO"};
        if (report)
            std::fprintf(report, "%s %d %s: %s\n", names[type], id, e ? e->type_name() : "entity", msg);
        auto* node = new insanity_list(insanity_data(e, id, type, msg));
        if (tail)
            tail->next_ = node;
        else
            head = node;
        tail = node;
    }
};

namespace {

// Gathers the entities of each kind first, then checks each kind's links and geometry. Parents
// check that their children point back at them. A finding does not stop the check, so one call may
// report many.
void check_topology(ENTITY* root, insanity_builder& out)
{
    ENTITY_LIST lumps, shells, faces, loops, coedges, edges, vertices;
    Lister{Want::Lumps, lumps}.any(root);
    Lister{Want::Shells, shells}.any(root);
    Lister{Want::Faces, faces}.any(root);
    Lister{Want::Loops, loops}.any(root);
    Lister{Want::Coedges, coedges}.any(root);
    Lister{Want::Edges, edges}.any(root);
    Lister{Want::Vertices, vertices}.any(root);
    // Both reports and answers: some callers want just the entry, others skip further tests on an
    // entity that is lost.
    auto lost = [&](ENTITY* e) {
        if (e && e->is_lost()) {
            out.add(e, 13, ERROR_TYPE, "lost entity referenced");
            return true;
        }
        return false;
    };
    if (is_BODY(root))
        for (LUMP* l = static_cast<BODY*>(root)->lump(); l; l = l->next())
            if (l->body() != root)
                out.add(l, 1, ERROR_TYPE, "bad owner link");
    for (int i = 0; i < lumps.count(); ++i) {
        auto* l = static_cast<LUMP*>(lumps[i]);
        lost(l);
        for (SHELL* s = l->shell(); s; s = s->next())
            if (s->lump() != l)
                out.add(s, 1, ERROR_TYPE, "bad owner link");
    }
    for (int i = 0; i < shells.count(); ++i) {
        auto* s = static_cast<SHELL*>(shells[i]);
        lost(s);
        for (FACE* f = s->face(); f; f = f->next())
            if (f->shell() != s)
                out.add(f, 1, ERROR_TYPE, "bad owner link");
    }
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        lost(f);
        // The order of these tests keeps a missing or lost surface from being asked for its type.
        if (!f->geometry())
            out.add(f, 9, ERROR_TYPE, "face without surface");
        else if (!lost(f->geometry()) && is_SPHERE(f->geometry()))
            out.add(f, 12, INFO_TYPE, "surface singularity inside the face");
        for (LOOP* l = f->loop(); l; l = l->next())
            if (l->face() != f)
                out.add(l, 1, ERROR_TYPE, "bad owner link");
    }
    for (int i = 0; i < loops.count(); ++i) {
        auto* l = static_cast<LOOP*>(loops[i]);
        lost(l);
        COEDGE* c = l->start();
        int guard = 0;
        bool closed = false;
        // The walk stops when next is missing or does not point back through previous, which
        // leaves closed false and ends in the entry below. The guard stops a ring that links up
        // properly but never returns to the start.
        while (c && guard++ < 1000000) {
            if (c->owner() != l)
                out.add(c, 1, ERROR_TYPE, "bad owner link");
            if (!c->next() || c->next()->previous() != c)
                break;
            // Two coedges should share a vertex; distinct vertices at the same place are accepted
            // too, so only a real gap is reported.
            if (c->edge() && c->next()->edge() && c->end() != c->next()->start() &&
                !same_point(c->end()->geometry()->coords(), c->next()->start()->geometry()->coords()))
                out.add(c, 10, ERROR_TYPE, "loop open in space");
            c = c->next();
            if (c == l->start()) {
                closed = true;
                break;
            }
        }
        if (!closed)
            out.add(l, 2, ERROR_TYPE, "coedge ring not closed");
    }
    for (int i = 0; i < coedges.count(); ++i)
        lost(coedges[i]);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (!e || lost(e))
            continue;
        // Partner ring.
        COEDGE* first = e->coedge();
        int n = 0;
        bool broken = false;
        COEDGE* c = first;
        std::vector<COEDGE*> ring;
        // Follows the partners until they come back to the first coedge, end in null, reach a
        // coedge of another edge or pass the limit.
        while (c && n < 1000) {
            ring.push_back(c);
            ++n;
            if (c->edge() != e) {
                broken = true;
                break;
            }
            c = c->partner();
            if (!c || c == first)
                break;
        }
        // A lone coedge may end in null, but a longer chain must close. A with partner B, and B
        // with none, gives n = 2 and a null c, so it is broken.
        if (n > 1 && c != first)
            broken = true;
        // At most one of these is reported for an edge. A lone coedge counts only if it is in a
        // loop, since that is normal in a wire. Two coedges must run opposite ways, as the two
        // faces beside an edge do.
        if (broken)
            out.add(e, 3, ERROR_TYPE, "partner ring broken");
        else if (n == 1 && first && first->loop())
            out.add(e, 5, WARNING_TYPE, "edge with one coedge");
        else if (n > 2)
            out.add(e, 6, WARNING_TYPE, "edge with more than 2 coedges");
        else if (n == 2 && ring[0]->sense() == ring[1]->sense())
            out.add(e, 4, ERROR_TYPE, "partners of the same sense");
        if (!e->geometry()) {
            out.add(e, 8, ERROR_TYPE, "edge without curve");
            continue;
        }
        lost(e->geometry());
        // The remaining tests need both end positions, so an edge without them goes no further.
        if (!e->start() || !e->end() || !e->start()->geometry() || !e->end()->geometry())
            continue;
        double ts, te;
        edge_walk(e, ts, te);
        // The curve is evaluated at the two end parameters and compared with the vertices, with
        // ten times the usual tolerance.
        if (!same_point(e->geometry()->eval(ts), e->start_pos(), 10 * SPAresabs) ||
            !same_point(e->geometry()->eval(te), e->end_pos(), 10 * SPAresabs))
            out.add(e, 7, ERROR_TYPE, "vertex off the curve end");
        // A full ellipse rightly starts and ends at one point. On other edges coinciding ends mean
        // no length.
        const bool closed_curve = is_ELLIPSE(e->geometry()) && std::fabs(e->param_range().length() - kTwoPi) < 1e-9;
        if (!closed_curve && same_point(e->start_pos(), e->end_pos()))
            out.add(e, 11, ERROR_TYPE, "zero-length edge");
    }
    for (int i = 0; i < vertices.count(); ++i)
        if (!lost(vertices[i]))
            lost(static_cast<VERTEX*>(vertices[i])->geometry());
}

}  // namespace

outcome api_check_entity(const ENTITY* e, insanity_list** list, FILE* report)
{
    if (list)
        *list = nullptr;
    // Kept outside the block so that the findings made before an error survive it. They are handed
    // to the caller through list, or deleted when no list was asked for.
    insanity_builder b;
    b.report = report;
    API_NOP_BEGIN
    kernel_check_fail("api_check_entity");
    if (!e)
        sys_error(kernel_errors::NULL_ENTITY);
    check_topology(const_cast<ENTITY*>(e), b);
    API_NOP_END
    if (list)
        *list = b.head;
    else
        delete b.head;
    return result;
}

// --- edge groups at a vertex -------------------------------------------------------

logical same_edge_group(const VERTEX* v, const COEDGE* a, const COEDGE* b)
{
    if (!v || !a || !b)
        return FALSE;
    std::vector<const COEDGE*> todo{a};
    std::set<const COEDGE*> seen{a};
    auto push = [&](const COEDGE* c) {
        if (c && seen.insert(c).second)
            todo.push_back(c);
    };
    while (!todo.empty()) {
        const COEDGE* c = todo.back();
        todo.pop_back();
        // Any coedge on b's edge will do, since the question is about edges and not about one side
        // of them.
        if (c == b || (c->edge() && c->edge() == b->edge()))
            return TRUE;
        // The partner ring is walked until it closes or repeats, so a damaged
        // ring cannot hold the walk.
        for (const COEDGE* p = c->partner(); p && p != c && seen.insert(p).second; p = p->partner())
            todo.push_back(p);
        // Stepping along a loop is allowed only through v, so the walk stays on edges that touch
        // it, crossing from face to face by partners. Two cubes that touch at a single corner
        // therefore remain two groups, and the answer between them is FALSE.
        if (c->end() == v)
            push(c->next());
        if (c->start() == v)
            push(c->previous());
    }
    return FALSE;
}
