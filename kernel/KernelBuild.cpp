/*
 * Walks the topology of a model, copies its geometry, and evaluates points, parameters, directions
 * and areas along coedges. The collecting functions return vectors, so a caller can relink the
 * topology while going through the result. Evaluation is layered: edge_walk applies the edge's
 * sense, coedge_param adds the coedge's sense, and coedge_point and coedge_tangent evaluate the
 * curve at that parameter. The area functions sample coedges through coedge_point. Only
 * leave_partner_ring changes existing topology.
 */
#include "KernelBuild.h"

#include <cmath>

namespace kernel_build {

namespace {
// Bounds the ring walks, so that links which never lead back to the starting coedge cannot loop
// forever.
constexpr int kGuard = 10000000;
}

// A null start gives an empty vector. An open chain ends at its null next pointer and is returned
// whole.
std::vector<COEDGE*> ring_of(COEDGE* start)
{
    std::vector<COEDGE*> ring;
    COEDGE* c = start;
    while (c && static_cast<int>(ring.size()) < kGuard) {
        ring.push_back(c);
        c = c->next();
        if (c == start)
            break;
    }
    return ring;
}

std::vector<LOOP*> loops_of(FACE* f)
{
    std::vector<LOOP*> out;
    for (LOOP* l = f ? f->loop() : nullptr; l; l = l->next())
        out.push_back(l);
    return out;
}

std::vector<FACE*> faces_of(SHELL* s)
{
    std::vector<FACE*> out;
    for (FACE* f = s ? s->face() : nullptr; f; f = f->next())
        out.push_back(f);
    return out;
}

std::vector<FACE*> faces_of(BODY* b)
{
    std::vector<FACE*> out;
    for (LUMP* l = b ? b->lump() : nullptr; l; l = l->next())
        for (SHELL* s = l->shell(); s; s = s->next())
            for (FACE* f = s->face(); f; f = f->next())
                out.push_back(f);
    return out;
}

// Only straight lines and ellipses can be copied; any other curve raises NOT_SUPPORTED. The
// transform is applied to the new curve, so c itself stays as it was.
CURVE* clone_curve(const CURVE* c, const SPAtransf* t)
{
    CURVE* out = nullptr;
    if (is_STRAIGHT(c)) {
        auto* s = static_cast<const STRAIGHT*>(c);
        out = ACIS_NEW STRAIGHT(s->root_point(), s->direction());
    } else if (is_ELLIPSE(c)) {
        auto* e = static_cast<const ELLIPSE*>(c);
        out = ACIS_NEW ELLIPSE(e->centre(), e->normal(), e->major_axis(), e->radius_ratio());
    } else {
        sys_error(kernel_errors::NOT_SUPPORTED);
    }
    if (t)
        out->transform_geometry(*t);
    return out;
}

SURFACE* clone_surface(const SURFACE* s, const SPAtransf* t)
{
    SURFACE* out = nullptr;
    if (is_PLANE(s)) {
        auto* p = static_cast<const PLANE*>(s);
        out = ACIS_NEW PLANE(p->root_point(), p->normal());
    } else if (is_CONE(s)) {
        auto* c = static_cast<const CONE*>(s);
        out = ACIS_NEW CONE(c->centre(), c->normal(), c->major_axis(), c->radius_ratio(), c->sine_angle(),
                            c->cosine_angle());
    } else if (is_SPHERE(s)) {
        auto* p = static_cast<const SPHERE*>(s);
        out = ACIS_NEW SPHERE(p->centre(), p->radius());
    } else if (is_TORUS(s)) {
        auto* p = static_cast<const TORUS*>(s);
        out = ACIS_NEW TORUS(p->centre(), p->normal(), p->major_radius(), p->minor_radius());
    } else {
        sys_error(kernel_errors::NOT_SUPPORTED);
    }
    if (t)
        out->transform_geometry(*t);
    return out;
}

// For a reversed edge t_start is the larger value: a range of 0 to 2 gives t_start 2 and t_end 0.
void edge_walk(const EDGE* e, double& t_start, double& t_end)
{
    const SPAinterval r = e->param_range();
    if (e->sense() == FORWARD) {
        t_start = r.start_pt();
        t_end = r.end_pt();
    } else {
        t_start = r.end_pt();
        t_end = r.start_pt();
    }
}

double coedge_param(const COEDGE* c, double f)
{
    double a, b;
    edge_walk(c->edge(), a, b);
    // A reversed coedge on a reversed edge runs with the curve again. With range 0 to 2, edge_walk
    // gives 2 and 0, the swap gives 0 and 2, and f = 0.25 yields 0.5.
    if (c->sense() == REVERSED)
        std::swap(a, b);
    return a + f * (b - a);
}

SPAposition coedge_point(const COEDGE* c, double f)
{
    const EDGE* e = c->edge();
    // The ends come from the vertices, not the curve, so coedges meeting at a vertex get identical
    // points; f outside 0 to 1 is clamped to an end.
    if (f <= 0.0)
        return c->start()->geometry()->coords();
    if (f >= 1.0)
        return c->end()->geometry()->coords();
    // An edge without a curve is treated as the straight segment between its vertices.
    if (!e->geometry())
        return interpolate(f, c->start()->geometry()->coords(), c->end()->geometry()->coords());
    return e->geometry()->eval(coedge_param(c, f));
}

// The edge must have a curve: there is no fallback here as in coedge_point.
SPAunit_vector coedge_tangent(const COEDGE* c, double f)
{
    const EDGE* e = c->edge();
    SPAvector d = e->geometry()->eval_deriv(coedge_param(c, f));
    // Walking the curve backwards when the edge or coedge (not both) is reversed.
    if ((e->sense() == REVERSED) != (c->sense() == REVERSED))
        d = -d;
    return normalise(d);
}

SPAunit_vector face_normal(const FACE* f, const SPAposition& pos)
{
    const SPAunit_vector n = f->geometry()->point_normal(pos);
    return f->sense() == REVERSED ? -n : n;
}

SPAvector wire_area_vector(COEDGE* first)
{
    std::vector<SPAposition> pts;
    for (COEDGE* c : ring_of(first)) {
        // A straight coedge needs just its start point, others get 64 samples. The end point is
        // left out because the next coedge begins there.
        const int n = is_STRAIGHT(c->edge()->geometry()) ? 1 : 64;
        for (int i = 0; i < n; ++i)
            pts.push_back(coedge_point(c, double(i) / n));
    }
    SPAvector a;
    const SPAposition o = pts.empty() ? SPAposition() : pts[0];
    // Sums cross products of neighbouring points taken relative to the first point, closing the
    // polygon through the modulo. A unit square gives 0 + 1 + 1 + 0, halved to 1.
    for (std::size_t i = 0; i < pts.size(); ++i)
        a += (pts[i] - o) * (pts[(i + 1) % pts.size()] - o);
    return 0.5 * a;
}

SPAvector loop_area_vector(LOOP* l) { return wire_area_vector(l->start()); }

void leave_partner_ring(COEDGE* c)
{
    EDGE* e = c->edge();
    COEDGE* p = c->partner();
    if (!e)
        return;
    // Partners are linked one way, so the coedge before c must be found by going round the ring.
    if (p && p != c) {
        COEDGE* before = p;
        int guard = 0;
        while (before->partner() != c && before->partner() && ++guard < kGuard)
            before = before->partner();
        // When two coedges shared the edge, the remaining one gets a null partner, not a link to
        // itself. In a ring c, p, q, q is linked to p.
        if (before->partner() == c)
            before->set_partner(p == before ? nullptr : p);
        // The edge must not keep c as its entry into the ring.
        if (e->coedge() == c)
            e->set_coedge(before);
        c->set_partner(nullptr);
    } else if (e->coedge() == c) {
        e->set_coedge(nullptr);
    }
}

}  // namespace kernel_build
