/*
 * Builds and edits boundary models: it makes cuboids, line and ellipse edges and wires, covers
 * closed wires with planar faces, intersects curves, and reverses, combines, splits and transforms
 * bodies. The entry points work between API_BEGIN and API_END, where a failed require or a
 * sys_error ends the work and shows up as a result that is not ok; most functions that hand back a
 * new object then null the output. Edges are made loose, build_wire joins them into a ring with
 * shared vertices, and api_check_wire_self_inters and api_cover_wire rely on that sharing to
 * recognise joints and closure. A body's geometry is held in local coordinates with an optional
 * transform beside it, so operations that change owner or transform first bake the difference into
 * the geometry.
 */
#include "Construction.h"

#include "ApiBracket.h"
#include "ATTRIB.h"
#include "KernelBuild.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

using namespace kernel_build;
using kernel_errors::BAD_ARGUMENT;
using kernel_errors::NULL_ENTITY;
using kernel_errors::WRONG_TYPE;

namespace {

EDGE* line_edge(const SPAposition& s, const SPAposition& e)
{
    // Coincident ends are refused before anything is allocated, because e - s would give the line
    // no direction.
    require(!same_point(s, e), kernel_errors::DEGENERATE);
    VERTEX* vs = ACIS_NEW VERTEX(ACIS_NEW APOINT(s));
    VERTEX* ve = ACIS_NEW VERTEX(ACIS_NEW APOINT(e));
    return ACIS_NEW EDGE(vs, ve, ACIS_NEW STRAIGHT(s, normalise(e - s)), FORWARD, 0, NULL_REF);
}

// Polyhedron with planar faces; each face lists vertex indexes anticlockwise
// about its outward normal. Edges are shared, coedges partnered.
BODY* make_polyhedron(const std::vector<SPAposition>& pts, const std::vector<std::vector<int>>& faces)
{
    std::vector<VERTEX*> vs;
    for (const SPAposition& p : pts)
        vs.push_back(ACIS_NEW VERTEX(ACIS_NEW APOINT(p)));
    // Keyed by the vertex pair with the smaller index first, so that both faces at an edge find
    // the same entry although they walk it in opposite directions.
    std::map<std::pair<int, int>, EDGE*> edges;
    FACE* first = nullptr;
    FACE* last = nullptr;
    for (const auto& f : faces) {
        COEDGE* head = nullptr;
        COEDGE* prev = nullptr;
        for (std::size_t i = 0; i < f.size(); ++i) {
            const int a = f[i], b = f[(i + 1) % f.size()];
            EDGE* e = nullptr;
            REVBIT sense = FORWARD;
            auto it = edges.find({std::min(a, b), std::max(a, b)});
            if (it != edges.end()) {
                e = it->second;
                // The edge runs the way the first face to use it walked. A neighbour listed with
                // the same outward convention walks it from the other vertex and so gets REVERSED.
                sense = e->start() == vs[a] ? FORWARD : REVERSED;
            } else {
                e = ACIS_NEW EDGE(vs[a], vs[b], ACIS_NEW STRAIGHT(pts[a], normalise(pts[b] - pts[a])), FORWARD, 0,
                                  NULL_REF);
                // Skipped when the vertex already names e as its edge, so that e is not added to
                // it a second time.
                if (vs[a]->edge() != e)
                    vs[a]->add_edge(e);
                if (vs[b]->edge() != e)
                    vs[b]->add_edge(e);
                edges[{std::min(a, b), std::max(a, b)}] = e;
            }
            COEDGE* c = ACIS_NEW COEDGE(e, sense, prev, nullptr);
            if (!head)
                head = c;
            prev = c;
        }
        // The first coedge was made without a previous and the last without a next, so the ring
        // has to be closed by hand.
        prev->set_next(head);
        head->set_previous(prev);
        // On vectors * is the cross product and % the dot product. With anticlockwise points the
        // cross product points out of the solid, which is why the face can be FORWARD on its
        // plane.
        const SPAvector n = (pts[f[1]] - pts[f[0]]) * (pts[f[2]] - pts[f[0]]);
        FACE* face = ACIS_NEW FACE(ACIS_NEW LOOP(head), nullptr, ACIS_NEW PLANE(pts[f[0]], normalise(n)), FORWARD);
        if (last)
            last->set_next(face);
        else
            first = face;
        last = face;
    }
    return ACIS_NEW BODY(ACIS_NEW LUMP(ACIS_NEW SHELL(first)));
}

// Makes the wire body of edges in order (see api_make_ewire).
BODY* build_wire(const std::vector<EDGE*>& edges)
{
    // The tests here and the sense search below come before the first change to an edge, so a bad
    // list or a gap between edges leaves the given edges as they were.
    require(!edges.empty(), BAD_ARGUMENT);
    for (EDGE* e : edges) {
        require(e != nullptr, NULL_ENTITY);
        require(is_EDGE(e), WRONG_TYPE);
        // An edge that already has a coedge is in use by a wire or loop, and the vertex merging
        // below would alter that topology too.
        require(e->coedge() == nullptr, BAD_ARGUMENT);
    }
    const std::size_t n = edges.size();
    std::vector<REVBIT> senses(n, FORWARD);
    auto pos = [](VERTEX* v) { return v->geometry()->coords(); };
    // The first edge has no predecessor to follow, so the second decides its direction. It is
    // turned only if its start alone meets the second edge: with (0,0)-(1,0) followed by
    // (0,0)-(0,1) the end (1,0) meets nothing, so edge 0 becomes REVERSED and the wire starts at
    // (1,0). If both ends meet, it stays FORWARD.
    if (n > 1) {
        EDGE* a = edges[0];
        EDGE* b = edges[1];
        const bool end_meets = same_point(pos(a->end()), pos(b->start())) || same_point(pos(a->end()), pos(b->end()));
        const bool start_meets =
            same_point(pos(a->start()), pos(b->start())) || same_point(pos(a->start()), pos(b->end()));
        if (!end_meets && start_meets)
            senses[0] = REVERSED;
    }
    // Start and end as the wire travels, which for a REVERSED edge are the edge's own end and
    // start. Both read the edges afresh on each call, so they see vertices already replaced by
    // merge.
    auto s_of = [&](std::size_t i) { return senses[i] == FORWARD ? edges[i]->start() : edges[i]->end(); };
    auto e_of = [&](std::size_t i) { return senses[i] == FORWARD ? edges[i]->end() : edges[i]->start(); };
    // Each edge is laid against the travelling end of the one before, so the list must already be
    // in wire order; edges are turned here but not reordered.
    for (std::size_t i = 1; i < n; ++i) {
        const SPAposition p = pos(e_of(i - 1));
        if (same_point(p, pos(edges[i]->start())))
            senses[i] = FORWARD;
        else if (same_point(p, pos(edges[i]->end())))
            senses[i] = REVERSED;
        else
            sys_error(kernel_errors::NOT_CONNECTED);
    }
    // Merge coincident vertices at the joints so that the wire is connected.
    auto merge = [&](VERTEX* keep, std::size_t i, bool at_start) {
        VERTEX* old = at_start ? s_of(i) : e_of(i);
        if (old == keep)
            return;
        EDGE* e = edges[i];
        // Travelling start and stored start coincide only on a FORWARD edge. On a REVERSED one the
        // vertex at the travelling start sits in the edge's end field, so that field must be
        // replaced.
        const bool is_start_field = (at_start == (senses[i] == FORWARD));
        if (is_start_field)
            e->set_start(keep);
        else
            e->set_end(keep);
        keep->add_edge(e);
        // A closed edge uses one vertex for both ends, so after one field is replaced the other
        // may still refer to old. The old vertex lets go of the edge only when neither end uses
        // it, and is lost only when no edge is left.
        if (e->start() != old && e->end() != old) {
            old->delete_edge(e);
            if (old->count_edges() == 0)
                old->lose();
        }
    };
    for (std::size_t i = 1; i < n; ++i)
        merge(e_of(i - 1), i, true);
    // Closing the wire means sharing the vertex itself, not just the position, because wire_closed
    // compares vertex pointers. A single edge is left alone: it is closed only if it was made with
    // one vertex.
    if (n > 1 && same_point(pos(e_of(n - 1)), pos(s_of(0))))
        merge(s_of(0), n - 1, false);
    COEDGE* head = nullptr;
    COEDGE* prev = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        COEDGE* c = ACIS_NEW COEDGE(edges[i], senses[i], prev, nullptr);
        if (!head)
            head = c;
        prev = c;
    }
    // The ring is linked round even for an open wire, so a next pointer that leads back to the
    // head does not mean that the wire is closed.
    prev->set_next(head);
    head->set_previous(prev);
    WIRE* w = ACIS_NEW WIRE(head);
    SHELL* shell = ACIS_NEW SHELL();
    shell->set_wire(w);
    return ACIS_NEW BODY(ACIS_NEW LUMP(shell));
}

// Since build_wire links open wires into a ring as well, closure is read from the vertices: the
// last coedge must end at the very vertex where the first one starts.
logical wire_closed(COEDGE* first)
{
    COEDGE* last = first->previous();
    return last && last->end() == first->start();
}

// --- intersections of lines and circles ---------------------------------------

struct Hit {
    SPAposition p;
    double t1, t2;
};

// Finds the closest points of two unbounded lines and accepts them as a hit if they coincide
// within tolerance, so skew lines give nothing. For a line along x through the origin and one
// along y from (3,-2,0), D is -3 and E is 2, giving s = 3, t = 2 and the point (3,0,0).
void line_line(const STRAIGHT* a, const STRAIGHT* b, std::vector<Hit>& out)
{
    const SPAvector d1 = a->direction(), d2 = b->direction();
    const SPAvector w = a->root_point() - b->root_point();
    const double A = d1 % d1, B = d1 % d2, C = d2 % d2, D = d1 % w, E = d2 % w;
    const double den = A * C - B * B;
    if (std::fabs(den) < 1e-14)
        return;  // parallel: no single point
    const double s = (B * E - C * D) / den, t = (A * E - B * D) / den;
    const SPAposition p = a->eval(s), q = b->eval(t);
    if (same_point(p, q))
        out.push_back({interpolate(0.5, p, q), s, t});
}

// Circle (ellipse of ratio 1) against a line in its plane.
void circle_line(const ELLIPSE* c, const STRAIGHT* l, bool circle_first, std::vector<Hit>& out)
{
    const double r = c->major_axis().len();
    const SPAvector w = l->root_point() - c->centre();
    const SPAvector d = l->direction();
    // Substituting the line into the circle gives t*t + 2*b*t + cc = 0, which relies on d having
    // unit length. With radius 5 and a line along x rooted at (0,3) from the centre, b = 0, cc =
    // -16 and disc = 16, so t is -4 and 4.
    const double b = d % w, cc = w % w - r * r;
    double disc = b * b - cc;
    // Tangency within the distance tolerance gives one point.
    const double dist = (w - b * d).len();
    // Rounding can leave disc slightly off zero for a tangent line, which would yield no point or
    // two nearly equal ones. Comparing distances settles it, and the exact 0 set here is what the
    // test for k looks for.
    if (std::fabs(dist - r) <= SPAresabs)
        disc = 0;
    if (disc < 0)
        return;
    const double sq = std::sqrt(disc);
    const int k = disc == 0 ? 1 : 2;
    for (int i = 0; i < k; ++i) {
        const double t = -b + (i == 0 ? -sq : sq);
        const SPAposition p = l->eval(t);
        const double u = c->param(p);
        // The parameters are swapped when the line was the caller's first curve, so that t1
        // belongs to the first edge whichever way round the pair was passed.
        out.push_back(circle_first ? Hit{p, u, t} : Hit{p, t, u});
    }
}

void circle_circle(const ELLIPSE* a, const ELLIPSE* b, std::vector<Hit>& out)
{
    const double r1 = a->major_axis().len(), r2 = b->major_axis().len();
    const SPAvector dc = b->centre() - a->centre();
    const double d = dc.len();
    if (d < SPAresabs)
        return;  // concentric
    const SPAunit_vector ex = normalise(dc);
    const SPAunit_vector ey = normalise(a->normal() * ex);
    // x is the distance from a's centre along the centre line to the chord through both crossings,
    // and h is half that chord. For two circles of radius 5 with centres 8 apart, x = 4 and h2 =
    // 25 - 16 = 9, so the points lie 3 to either side.
    const double x = (d * d + r1 * r1 - r2 * r2) / (2 * d);
    double h2 = r1 * r1 - x * x;
    // Covers touching from outside, where d is the sum of the radii, and from inside, where it is
    // their difference. As in circle_line, the exact zero makes this one hit.
    if (std::fabs(d - (r1 + r2)) <= SPAresabs || std::fabs(d - std::fabs(r1 - r2)) <= SPAresabs)
        h2 = 0;
    if (h2 < 0)
        return;
    const double h = std::sqrt(h2);
    const int k = h2 == 0 ? 1 : 2;
    for (int i = 0; i < k; ++i) {
        const SPAposition p = a->centre() + x * ex + (i == 0 ? -h : h) * ey;
        out.push_back({p, a->param(p), b->param(p)});
    }
}

// Tests t against the edge's range and, on an ellipse, moves t by full turns into that range. The
// caller's t is changed: on a range from 3*pi/2 to 5*pi/2 a value of 0 becomes 2*pi and is
// accepted.
bool in_range(const EDGE* e, double& t)
{
    const SPAinterval r = e->param_range();
    // The distance tolerance is divided by the major radius to become an angle, with a floor on
    // the radius to avoid dividing by zero. On a line the parameter is itself a length.
    const double tol = is_ELLIPSE(e->geometry()) ? SPAresabs / std::max(1e-12, static_cast<const ELLIPSE*>(e->geometry())->major_axis().len()) : SPAresabs;
    if (is_ELLIPSE(e->geometry())) {
        while (t < r.start_pt() - tol)
            t += kTwoPi;
        while (t > r.end_pt() + tol && t - kTwoPi >= r.start_pt() - tol)
            t -= kTwoPi;
    }
    return t >= r.start_pt() - tol && t <= r.end_pt() + tol;
}

// Picks the routine for the pair of curve types and returns the hits sorted by their parameter on
// e1. Ellipses that are not circles end in NOT_SUPPORTED, whatever the other curve is.
std::vector<Hit> intersect_edges(EDGE* e1, EDGE* e2, bool bounded)
{
    CURVE* c1 = e1->geometry();
    CURVE* c2 = e2->geometry();
    std::vector<Hit> hits;
    auto circle = [](CURVE* c) {
        return is_ELLIPSE(c) && std::fabs(static_cast<ELLIPSE*>(c)->radius_ratio() - 1.0) < 1e-12;
    };
    if (is_STRAIGHT(c1) && is_STRAIGHT(c2))
        line_line(static_cast<STRAIGHT*>(c1), static_cast<STRAIGHT*>(c2), hits);
    else if (circle(c1) && is_STRAIGHT(c2))
        circle_line(static_cast<ELLIPSE*>(c1), static_cast<STRAIGHT*>(c2), true, hits);
    else if (is_STRAIGHT(c1) && circle(c2))
        circle_line(static_cast<ELLIPSE*>(c2), static_cast<STRAIGHT*>(c1), false, hits);
    else if (circle(c1) && circle(c2))
        circle_circle(static_cast<ELLIPSE*>(c1), static_cast<ELLIPSE*>(c2), hits);
    else
        sys_error(kernel_errors::NOT_SUPPORTED);
    std::vector<Hit> kept;
    // h is a copy on purpose: in_range shifts its angles, and the shifted values are the ones
    // kept. Without bounds the hits keep their parameters as computed, which may lie outside the
    // edges' ranges.
    for (Hit h : hits) {
        if (bounded && !(in_range(e1, h.t1) && in_range(e2, h.t2)))
            continue;
        kept.push_back(h);
    }
    std::sort(kept.begin(), kept.end(), [](const Hit& a, const Hit& b) { return a.t1 < b.t1; });
    return kept;
}

bool is_circle(const ELLIPSE* e) { return std::fabs(e->radius_ratio() - 1.0) < 1e-12; }

// Two circles with one centre, radius and plane (either normal).
bool same_circle(const ELLIPSE* a, const ELLIPSE* b)
{
    return is_circle(a) && is_circle(b) && same_point(a->centre(), b->centre()) &&
           std::fabs(a->major_axis().len() - b->major_axis().len()) <= SPAresabs &&
           (a->normal() * b->normal()).len() <= 1e-9;
}

// Length of the stretch two arcs of one circle have in common.
double arc_overlap(const EDGE* a, const EDGE* b)
{
    auto* ea = static_cast<const ELLIPSE*>(a->geometry());
    auto* eb = static_cast<const ELLIPSE*>(b->geometry());
    const SPAinterval ra = a->param_range(), rb = b->param_range();
    const double la = ra.end_pt() - ra.start_pt(), lb = rb.end_pt() - rb.start_pt();
    // b's range as angles of a's parameter: it runs backwards when the normals are opposed.
    double start = ea->param(eb->eval(rb.start_pt()));
    if (ea->normal() % eb->normal() < 0)
        start -= lb;
    // d is how far b starts beyond a's start, brought into 0 to 2*pi, so that the overlap can be
    // taken in two pieces.
    double d = std::fmod(start - ra.start_pt(), kTwoPi);
    if (d < 0)
        d += kTwoPi;
    // b from a's start + d for lb, possibly wrapping past a full turn.
    const double first = std::max(0.0, std::min(la, d + lb) - d);
    // The part of b that passes a's start again after a full turn. If a spans 0 to pi and b starts
    // at 3*pi/2 with length pi, first is 0 and wrapped is min(pi, pi/2) = pi/2; on radius 2 that
    // returns pi.
    const double wrapped = std::max(0.0, std::min(la, d + lb - kTwoPi));
    return (first + wrapped) * ea->major_axis().len();
}

// The end points of either of two arcs of one circle that lie on the other.
std::vector<SPAposition> arc_touches(EDGE* a, EDGE* b)
{
    std::vector<SPAposition> touches;
    for (auto [on, from] : {std::pair{a, b}, std::pair{b, a}})
        for (const SPAposition& p : {from->start_pos(), from->end_pos()}) {
            double t = static_cast<const ELLIPSE*>(on->geometry())->param(p);
            if (in_range(on, t))
                touches.push_back(p);
        }
    return touches;
}

void check_body(BODY* b)
{
    require(b != nullptr, NULL_ENTITY);
    require(is_BODY(b), WRONG_TYPE);
}

// Turns the face over by flipping its sense, then reverses its loops to match, so that they still
// run anticlockwise about the new normal.
void reverse_face(FACE* f)
{
    f->set_sense(f->sense() == FORWARD ? REVERSED : FORWARD);
    for (LOOP* l : loops_of(f)) {
        for (COEDGE* c : ring_of(l->start())) {
            // Both neighbours are read before either link is written, since the swap would
            // otherwise lose one of them. The loop runs over the list ring_of returned, so
            // relinking does not disturb it.
            COEDGE* n = c->next();
            COEDGE* p = c->previous();
            c->set_next(p);
            c->set_previous(n);
            c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
        }
    }
    notify_reverse_owner(f);
}

// A missing body or transform counts as the identity, so callers can compose without testing for
// null.
SPAtransf body_transf(const BODY* b) { return b && b->transform() ? b->transform()->transform() : SPAtransf(); }

// Bakes t into everything the body owns except its transform.
void bake_body(BODY* b, const SPAtransf& t)
{
    for (LUMP* l = b->lump(); l; l = l->next())
        kernel_bake_transform(l, t);
    if (b->body_wire())
        for (WIRE* w = b->body_wire(); w; w = w->next())
            kernel_bake_transform(w, t);
}

}  // namespace

// --- cuboid and edges ---------------------------------------------------------------

outcome api_make_cuboid(double x, double y, double z, BODY*& body)
{
    API_BEGIN
    kernel_check_fail("api_make_cuboid");
    require(x > 0 && y > 0 && z > 0, BAD_ARGUMENT);
    const double a = x / 2, b = y / 2, c = z / 2;
    // The box is centred on the origin. Each face is listed anticlockwise as seen from outside: 0,
    // 3, 2 on the bottom gives (0,2b,0) * (2a,2b,0), whose z is -4ab, so the normal points down.
    const std::vector<SPAposition> p = {{-a, -b, -c}, {a, -b, -c}, {a, b, -c}, {-a, b, -c}, {-a, -b, c}, {a, -b, c}, {a, b, c}, {-a, b, c}};
    // z-, z+, y-, x+, y+, x-
    body = make_polyhedron(p, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
    API_END
    if (!result.ok())
        body = nullptr;
    return result;
}

outcome api_mk_ed_line(const SPAposition& s, const SPAposition& e, EDGE*& edge)
{
    API_BEGIN
    kernel_check_fail("api_mk_ed_line");
    edge = line_edge(s, e);
    API_END
    if (!result.ok())
        edge = nullptr;
    return result;
}

outcome api_curve_line(const SPAposition& s, const SPAposition& e, EDGE*& edge)
{
    API_BEGIN
    kernel_check_fail("api_curve_line");
    edge = line_edge(s, e);
    API_END
    if (!result.ok())
        edge = nullptr;
    return result;
}

outcome api_mk_ed_ellipse(const SPAposition& centre, const SPAunit_vector& normal, const SPAvector& major,
                          double ratio, double a0, double a1, EDGE*& edge)
{
    API_BEGIN
    kernel_check_fail("api_mk_ed_ellipse");
    require(ratio > 0 && a1 > a0, BAD_ARGUMENT);
    ELLIPSE* el = ACIS_NEW ELLIPSE(centre, normal, major, ratio);
    // A sweep of a full turn or more is cut to exactly one turn with a single vertex at both ends.
    // Angles 0 and 7 therefore give a closed edge from 0 to 2*pi, since 7 exceeds 6.283.
    const bool full = a1 - a0 >= kTwoPi - 1e-12;
    VERTEX* vs = ACIS_NEW VERTEX(ACIS_NEW APOINT(el->eval(a0)));
    VERTEX* ve = full ? vs : ACIS_NEW VERTEX(ACIS_NEW APOINT(el->eval(a1)));
    edge = ACIS_NEW EDGE(vs, ve, el, FORWARD, 0, SPAinterval(a0, full ? a0 + kTwoPi : a1));
    API_END
    if (!result.ok())
        edge = nullptr;
    return result;
}

outcome api_curve_arc_center_edge(const SPAposition& c, const SPAposition& s, const SPAposition& e,
                                  const SPAunit_vector* n, EDGE*& edge)
{
    API_BEGIN
    kernel_check_fail("api_curve_arc_center_edge");
    // The start point fixes both the radius and the place where the ellipse parameter is zero.
    const SPAvector major = s - c;
    const double r = major.len();
    require(r > SPAresabs && (e - c).len() > SPAresabs, kernel_errors::DEGENERATE);
    // Without n the arc turns from s towards e by the shorter way. If c, s and e are in line the
    // cross product vanishes, so the caller has to supply n, for a half circle for instance.
    const SPAunit_vector normal = n ? *n : normalise(major * (e - c));
    ELLIPSE* el = ACIS_NEW ELLIPSE(c, normal, major, 1.0);
    // e gives only a direction and is moved onto the circle: with c at the origin, s = (2,0,0) and
    // e = (0,5,0) the arc ends at (0,2,0).
    const SPAposition end = c + r * normalise(e - c);
    VERTEX* vs = ACIS_NEW VERTEX(ACIS_NEW APOINT(s));
    VERTEX* ve = same_point(end, s) ? vs : ACIS_NEW VERTEX(ACIS_NEW APOINT(end));
    edge = ACIS_NEW EDGE(vs, ve, el, FORWARD, 0, NULL_REF);
    API_END
    if (!result.ok())
        edge = nullptr;
    return result;
}

// --- wires --------------------------------------------------------------------------

outcome api_make_ewire(int count, EDGE* edges[], BODY*& body)
{
    API_BEGIN
    kernel_check_fail("api_make_ewire");
    require(count > 0 && edges, BAD_ARGUMENT);
    // edges must hold count pointers. Null or wrongly typed entries are caught in build_wire, and
    // on success the body uses the given edges themselves, not copies.
    body = build_wire(std::vector<EDGE*>(edges, edges + count));
    API_END
    if (!result.ok())
        body = nullptr;
    return result;
}

// The list order is the wire order. An empty list passes the loop and is refused by build_wire.
outcome create_wire_from_edge_list(ENTITY_LIST& list, BODY*& body)
{
    API_BEGIN
    kernel_check_fail("create_wire_from_edge_list");
    std::vector<EDGE*> edges;
    for (int i = 0; i < list.count(); ++i) {
        require(is_EDGE(list[i]), WRONG_TYPE);
        edges.push_back(static_cast<EDGE*>(list[i]));
    }
    body = build_wire(edges);
    API_END
    if (!result.ok())
        body = nullptr;
    return result;
}

// Compares each pair of edges once and fails with SELF_INTERSECTS at the first contact that is not
// a proper joint. Coinciding curves are handled before intersect_edges, which returns no points
// for parallel lines or concentric circles.
outcome api_check_wire_self_inters(BODY* body)
{
    API_NOP_BEGIN
    kernel_check_fail("api_check_wire_self_inters");
    check_body(body);
    WIRE* w = body->wire();
    require(w != nullptr, WRONG_TYPE);
    const std::vector<COEDGE*> ring = ring_of(w->coedge());
    const std::size_t n = ring.size();
    const bool closed = wire_closed(ring.front());
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            EDGE* a = ring[i]->edge();
            EDGE* b = ring[j]->edge();
            // Neighbours may touch at their joint. In a closed wire the first and last edges are
            // neighbours too.
            const bool next_to = j == i + 1 || (closed && i == 0 && j == n - 1);
            // Overlapping collinear lines.
            if (is_STRAIGHT(a->geometry()) && is_STRAIGHT(b->geometry())) {
                auto* la = static_cast<STRAIGHT*>(a->geometry());
                auto* lb = static_cast<STRAIGHT*>(b->geometry());
                if (parallel(la->direction(), lb->direction(), 1e-9)) {
                    const SPAvector off = lb->root_point() - la->root_point();
                    // Removing the part of the offset along the line leaves the perpendicular
                    // distance, so only lines on one common axis go on to the overlap test.
                    if ((off - (off % la->direction()) * la->direction()).len() <= SPAresabs) {
                        double s0 = la->param(b->start_pos()), s1 = la->param(b->end_pos());
                        // b may run against a's direction, so its projected ends are put in order
                        // first. If a covers 0 to 5 and b projects to 7 and 3, the overlap is 5 -
                        // 3 = 2 and the check fails.
                        if (s0 > s1)
                            std::swap(s0, s1);
                        const SPAinterval ra = a->param_range();
                        const double overlap = std::min(ra.end_pt(), s1) - std::max(ra.start_pt(), s0);
                        if (overlap > SPAresabs)
                            sys_error(kernel_errors::SELF_INTERSECTS);
                    }
                    // Parallel lines cannot cross at a single point, so the pair is finished here.
                    continue;
                }
            }
            // Meeting at a shared vertex of neighbours is the joint itself.
            auto joint = [&](const SPAposition& p) {
                if (!next_to)
                    return false;
                for (VERTEX* v : {ring[i]->start(), ring[i]->end()})
                    if ((v == ring[j]->start() || v == ring[j]->end()) && same_point(v->geometry()->coords(), p))
                        return true;
                return false;
            };
            if (is_ELLIPSE(a->geometry()) && is_ELLIPSE(b->geometry())) {
                auto* ea = static_cast<ELLIPSE*>(a->geometry());
                auto* eb = static_cast<ELLIPSE*>(b->geometry());
                // Concentric curves of different size go on to intersect_edges, where circles
                // yield no hits.
                if (same_point(ea->centre(), eb->centre()) &&
                    std::fabs(ea->major_axis().len() - eb->major_axis().len()) <= SPAresabs) {
                    // Arcs of one circle (two halves of a round hole) cross
                    // nowhere: they overlap along a stretch, or meet at ends.
                    if (!same_circle(ea, eb) || arc_overlap(a, b) > SPAresabs)
                        sys_error(kernel_errors::SELF_INTERSECTS);
                    for (const SPAposition& p : arc_touches(a, b))
                        if (!joint(p))
                            sys_error(kernel_errors::SELF_INTERSECTS);
                    continue;
                }
            }
            for (const Hit& h : intersect_edges(a, b, true))
                if (!joint(h.p))
                    sys_error(kernel_errors::SELF_INTERSECTS);
        }
    API_NOP_END
    return result;
}

outcome api_cover_wire(WIRE* wire, FACE*& face) { return api_cover_wire(wire, nullptr, face); }

// Turns a closed planar wire into a face in the wire's own shell or body, and consumes the wire.
// The surface argument is ignored: the plane comes from the wire itself. The tests come before the
// first change, so a wire that is open, flat or not planar stays intact.
outcome api_cover_wire(WIRE* wire, const surface*, FACE*& face)
{
    API_BEGIN
    kernel_check_fail("api_cover_wire");
    require(wire != nullptr, NULL_ENTITY);
    require(is_WIRE(wire), WRONG_TYPE);
    COEDGE* first = wire->coedge();
    require(first != nullptr, kernel_errors::NOT_CLOSED);
    require(wire_closed(first), kernel_errors::NOT_CLOSED);
    const SPAvector area = wire_area_vector(first);
    // A ring that encloses no net area, such as a path out and back, has no usable normal.
    require(area.len() > SPAresabs * SPAresabs, kernel_errors::DEGENERATE);
    // The normal follows the direction in which the wire runs, so the new loop is anticlockwise
    // about it and the face can be FORWARD.
    const SPAunit_vector n = normalise(area);
    const SPAposition root = first->start()->geometry()->coords();
    // Curved edges can leave the plane between their vertices, so each is sampled at 17 evenly
    // spaced points, ends included, with ten times the usual tolerance.
    for (COEDGE* c : ring_of(first))
        for (int i = 0; i <= 16; ++i)
            require(std::fabs((coedge_point(c, i / 16.0) - root) % n) <= 10 * SPAresabs,
                    kernel_errors::NOT_PLANAR);
    ENTITY* owner = wire->owner();
    SHELL* shell = is_SHELL(owner) ? static_cast<SHELL*>(owner) : nullptr;
    BODY* body = is_BODY(owner) ? static_cast<BODY*>(owner) : (shell && shell->lump() ? shell->lump()->body() : nullptr);
    // The coedges now belong to the new loop, so the wire gives them up before it is lost at the
    // end.
    wire->set_coedge(nullptr);
    LOOP* loop = ACIS_NEW LOOP(first);
    face = ACIS_NEW FACE(loop, nullptr, ACIS_NEW PLANE(root, n), FORWARD);
    // Take the wire out of its owner's chain.
    auto unlink = [&](WIRE* head) -> WIRE* {
        if (head == wire)
            return wire->next();
        for (WIRE* x = head; x; x = x->next())
            if (x->next() == wire) {
                x->set_next(wire->next());
                break;
            }
        return head;
    };
    if (shell) {
        shell->set_wire(unlink(shell->wire()));
    } else if (body) {
        body->set_wire(unlink(body->body_wire()));
        // A wire held directly by a body may have no lump yet, and the face needs a shell to live
        // in.
        if (!body->lump())
            body->set_lump(ACIS_NEW LUMP(ACIS_NEW SHELL()));
        shell = body->lump()->shell();
    }
    if (shell) {
        face->set_next(shell->face());
        shell->set_face(face);
    }
    wire->lose();
    API_END
    if (!result.ok())
        face = nullptr;
    return result;
}

outcome api_intersect_curves(EDGE* e1, EDGE* e2, logical bounded, curve_curve_int*& list)
{
    list = nullptr;
    API_BEGIN
    kernel_check_fail("api_intersect_curves");
    require(e1 && e2, NULL_ENTITY);
    require(is_EDGE(e1) && is_EDGE(e2) && e1->geometry() && e2->geometry(), WRONG_TYPE);
    const std::vector<Hit> hits = intersect_edges(e1, e2, bounded != FALSE);
    // Each node is put in front of the list, so walking the sorted hits backwards leaves the list
    // in ascending order of the parameter on e1. No hits gives a null list and a good result. The
    // caller frees the list with delete_curve_curve_ints.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        list = new curve_curve_int(list, it->p, it->t1, it->t2);
    API_END
    if (!result.ok())
        delete_curve_curve_ints(list);
    return result;
}

void delete_curve_curve_ints(curve_curve_int*& list)
{
    while (list) {
        // The link is read before its node is deleted. The caller's pointer ends up null, so a
        // second call does nothing.
        curve_curve_int* n = list->next;
        delete list;
        list = n;
    }
}

// The positions come from the edge, not from its curve, and both outputs keep their old values if
// the edge is refused.
outcome api_get_curve_ends(EDGE* edge, SPAposition& start, SPAposition& end)
{
    API_BEGIN
    kernel_check_fail("api_get_curve_ends");
    require(edge != nullptr, NULL_ENTITY);
    require(is_EDGE(edge), WRONG_TYPE);
    start = edge->start_pos();
    end = edge->end_pos();
    API_END
    return result;
}

// Replaces the ellipse under an existing edge, which keeps its identity and its vertices. The
// angles are used as given, without the cut to one turn that api_mk_ed_ellipse makes.
outcome api_modify_ellipse(EDGE* edge, const SPAposition& centre, const SPAunit_vector& normal,
                           const SPAvector& major, double ratio, double a0, double a1)
{
    API_BEGIN
    kernel_check_fail("api_modify_ellipse");
    require(edge != nullptr, NULL_ENTITY);
    require(is_EDGE(edge) && is_ELLIPSE(edge->geometry()), WRONG_TYPE);
    require(a1 > a0 && ratio > 0, BAD_ARGUMENT);
    ELLIPSE* el = ACIS_NEW ELLIPSE(centre, normal, major, ratio);
    CURVE* old = edge->geometry();
    // The edge is given its new curve before the old one is lost, so it never refers to a lost
    // curve.
    edge->set_geometry(el);
    old->lose();
    edge->set_param_range(SPAinterval(a0, a1));
    const SPAposition ps = el->eval(a0), pe = el->eval(a1);
    // The point at a0 goes to the start vertex of a FORWARD edge and to the end vertex of a
    // reversed one. The vertices are moved in place, so other edges that share them see the new
    // position as well.
    VERTEX* vs = edge->sense() == FORWARD ? edge->start() : edge->end();
    VERTEX* ve = edge->sense() == FORWARD ? edge->end() : edge->start();
    vs->geometry()->set_coords(ps);
    // On a closed edge the one vertex stays at the a0 point.
    if (ve != vs)
        ve->geometry()->set_coords(pe);
    API_END
    return result;
}

// --- faces and bodies ------------------------------------------------------------------

outcome api_body_to_2d(BODY* body)
{
    API_BEGIN
    kernel_check_fail("api_body_to_2d");
    check_body(body);
    for (FACE* f : faces_of(body))
        f->set_sides(DOUBLE_SIDED);
    API_END
    return result;
}

outcome api_reverse_face(FACE* face)
{
    API_BEGIN
    kernel_check_fail("api_reverse_face");
    require(face != nullptr, NULL_ENTITY);
    require(is_FACE(face), WRONG_TYPE);
    reverse_face(face);
    API_END
    return result;
}

outcome api_reverse_body(BODY* body)
{
    API_BEGIN
    kernel_check_fail("api_reverse_body");
    check_body(body);
    // Faces on both sides of an edge are turned over, so two coedges that ran in opposite
    // directions along it still do.
    for (FACE* f : faces_of(body))
        reverse_face(f);
    API_END
    return result;
}

outcome api_combine_body(BODY* from, BODY* to)
{
    API_BEGIN
    kernel_check_fail("api_combine_body");
    check_body(from);
    check_body(to);
    require(from != to, BAD_ARGUMENT);
    // The transform that carries from's local coordinates into to's, so that nothing moves in
    // space. If from is shifted by 5 along x and to by 2, the geometry is baked with a shift of 3,
    // and to's own transform adds the other 2.
    const SPAtransf rel = body_transf(from) * body_transf(to).inverse();
    if (!rel.identity())
        bake_body(from, rel);
    notify_merge_owner(from, to, TRUE);
    notify_merge_owner(to, from, FALSE);
    LUMP* moved = from->lump();
    // The lumps are detached before from is lost below, as they live on in to.
    from->set_lump(nullptr);
    if (moved) {
        LUMP* last = to->lump();
        while (last && last->next())
            last = last->next();
        if (last)
            last->set_next(moved);
        else
            to->set_lump(moved);
        // moved is now the tail of to's chain, so this loop visits only the transferred lumps and
        // corrects their owner.
        for (LUMP* l = moved; l; l = l->next())
            l->set_body(to);
    }
    from->lose();
    API_END
    return result;
}

// Splits a body into one body per shell. The given body is kept as the first part with its first
// shell, and a body that is already in one piece returns just itself. The caller owns the parts
// array and frees it with delete[].
outcome api_separate_body(BODY* body, int& n_bodies, BODY**& parts)
{
    n_bodies = 0;
    parts = nullptr;
    std::vector<BODY*> made;
    API_BEGIN
    kernel_check_fail("api_separate_body");
    check_body(body);
    made.push_back(body);
    // Every shell after a lump's first becomes a lump of its own.
    for (LUMP* l = body->lump(); l; l = l->next()) {
        SHELL* extra = l->shell() ? l->shell()->next() : nullptr;
        if (!extra)
            continue;
        l->shell()->set_next(nullptr);
        // The new lump takes all the remaining shells and is linked in right after l, so the loop
        // reaches it next and splits it again. A lump with shells A, B and C becomes A and B+C,
        // then A, B and C.
        LUMP* nl = ACIS_NEW LUMP(nullptr, l->next());
        nl->set_shell(extra);
        for (SHELL* s = extra; s; s = s->next())
            s->set_lump(nl);
        l->set_next(nl);
        nl->set_body(body);
    }
    LUMP* first = body->lump();
    LUMP* rest = first ? first->next() : nullptr;
    if (first)
        first->set_next(nullptr);
    while (rest) {
        LUMP* next = rest->next();
        // Each lump is cut from the chain before it gets its own body, so that the body holds just
        // that one lump; next was saved for this reason.
        rest->set_next(nullptr);
        BODY* nb = ACIS_NEW BODY(rest);
        rest->set_body(nb);
        made.push_back(nb);
        notify_split_owner(body, nb);
        rest = next;
    }
    API_END
    if (result.ok()) {
        n_bodies = static_cast<int>(made.size());
        parts = new BODY*[made.size()];
        std::copy(made.begin(), made.end(), parts);
    }
    return result;
}

// Moves the face itself into a new body and gives it copies of its edges and vertices, so that
// later changes to one body do not reach the other through shared topology.
outcome api_unhook_face(FACE* face, BODY*& new_body)
{
    API_BEGIN
    kernel_check_fail("api_unhook_face");
    require(face != nullptr, NULL_ENTITY);
    require(is_FACE(face) && face->shell(), WRONG_TYPE);
    SHELL* shell = face->shell();
    // Out of the old shell's face chain.
    if (shell->face() == face) {
        shell->set_face(face->next());
    } else {
        for (FACE* f = shell->face(); f; f = f->next())
            if (f->next() == face) {
                f->set_next(face->next());
                break;
            }
    }
    // The face must not carry the rest of its old chain into the new shell.
    face->set_next(nullptr);
    // Own copies of the boundary edges and vertices.
    std::map<VERTEX*, VERTEX*> vmap;
    // These maps take each old vertex or edge to its copy, so that edges meeting at a corner still
    // share a vertex and an edge the face uses twice is copied only once.
    std::map<EDGE*, EDGE*> emap;
    auto vcopy = [&](VERTEX* v) {
        auto it = vmap.find(v);
        if (it != vmap.end())
            return it->second;
        VERTEX* nv = ACIS_NEW VERTEX(ACIS_NEW APOINT(v->geometry()->coords()));
        vmap[v] = nv;
        return nv;
    };
    std::vector<EDGE*> old_edges;
    for (LOOP* l : loops_of(face))
        for (COEDGE* c : ring_of(l->start())) {
            EDGE* e = c->edge();
            // The coedge leaves its old partners while it still refers to the old edge;
            // neighbouring faces keep that edge.
            leave_partner_ring(c);
            EDGE* ne = nullptr;
            auto it = emap.find(e);
            if (it != emap.end()) {
                ne = it->second;
            } else {
                ne = ACIS_NEW EDGE(vcopy(e->start()), vcopy(e->end()), clone_curve(e->geometry()), e->sense(),
                                   e->convexity(), e->param_range());
                if (ne->start()->edge() != ne)
                    ne->start()->add_edge(ne);
                if (ne->end()->edge() != ne)
                    ne->end()->add_edge(ne);
                emap[e] = ne;
                old_edges.push_back(e);
            }
            c->set_edge(ne);
            if (!ne->coedge()) {
                ne->set_coedge(c);
            } else {
                // This happens when the face uses one edge twice, as along a seam. The second
                // coedge is linked after the first: c points to f0, or to f0's present partner,
                // and f0 points to c, which keeps the partner ring closed.
                COEDGE* f0 = ne->coedge();
                c->set_partner(f0->partner() ? f0->partner() : f0);
                f0->set_partner(c);
            }
        }
    // Old edges that only this face used now have no coedge and are dropped. This waits until the
    // loops are finished, because a later coedge may still refer to the same old edge.
    for (EDGE* e : old_edges)
        if (!e->coedge())
            e->lose();
    SHELL* ns = ACIS_NEW SHELL(face);
    new_body = ACIS_NEW BODY(ACIS_NEW LUMP(ns));
    API_END
    if (!result.ok())
        new_body = nullptr;
    return result;
}

outcome api_loop_external(LOOP* loop, logical* external)
{
    API_BEGIN
    kernel_check_fail("api_loop_external");
    require(loop != nullptr && external != nullptr, NULL_ENTITY);
    require(is_LOOP(loop), WRONG_TYPE);
    FACE* f = loop->face();
    // A loop without a face, or the only loop of its face, counts as external without any
    // geometric test.
    if (!f || (f->loop() == loop && !loop->next())) {
        *external = TRUE;
    } else {
        const std::vector<COEDGE*> ring = ring_of(loop->start());
        const SPAposition p = ring.front()->start()->geometry()->coords();
        const SPAunit_vector n = face_normal(f, p);
        if (ring.size() == 1 && is_ELLIPSE(ring.front()->edge()->geometry())) {
            const ELLIPSE* el = static_cast<const ELLIPSE*>(ring.front()->edge()->geometry());
            // The loop follows the ellipse's own direction when the coedge and edge senses agree,
            // as two reversals cancel. The loop is external if it then turns anticlockwise about
            // the face normal.
            const bool fwd = (ring.front()->sense() == FORWARD) == (ring.front()->edge()->sense() == FORWARD);
            *external = ((el->normal() % n) * (fwd ? 1 : -1)) > 0 ? TRUE : FALSE;
        } else {
            *external = (loop_area_vector(loop) % n) > 0 ? TRUE : FALSE;
        }
    }
    API_END
    return result;
}

outcome api_clean_body(BODY* body)
{
    API_BEGIN
    kernel_check_fail("api_clean_body");
    check_body(body);
    API_END
    return result;
}

// --- transforms --------------------------------------------------------------------------

namespace {
void compose(BODY* body, const SPAtransf& t)
{
    // The new transform is multiplied on the right and so acts after the one already there: a
    // rotation followed by a call with a shift turns the body first and then moves it.
    if (body->transform())
        body->transform()->set_transform(body->transform()->transform() * t);
    else
        body->set_transform(ACIS_NEW TRANSFORM(t));
}
}

outcome api_transform_entity(ENTITY* e, const SPAtransf& t)
{
    API_BEGIN
    kernel_check_fail("api_transform_entity");
    require(e != nullptr, NULL_ENTITY);
    // A body only has its transform updated and its geometry stays as it is. Other entities have
    // no transform here, so t is written into their geometry.
    if (is_BODY(e))
        compose(static_cast<BODY*>(e), t);
    else
        kernel_bake_transform(e, t);
    API_END
    return result;
}

outcome api_apply_transf(BODY* body, const SPAtransf& t)
{
    API_BEGIN
    kernel_check_fail("api_apply_transf");
    check_body(body);
    compose(body, t);
    API_END
    return result;
}

// Drops the transform without baking it, so the body returns to the place its local coordinates
// describe. To keep it in place, use api_change_body_trans with a null transform.
outcome api_remove_transf(BODY* body)
{
    API_BEGIN
    kernel_check_fail("api_remove_transf");
    check_body(body);
    TRANSFORM* old = body->transform();
    if (old) {
        body->set_transform(nullptr);
        old->lose();
    }
    API_END
    return result;
}

outcome api_change_body_trans(BODY* body, TRANSFORM* t, logical)
{
    API_BEGIN
    kernel_check_fail("api_change_body_trans");
    check_body(body);
    TRANSFORM* old = body->transform();
    const SPAtransf told = body_transf(body);
    const SPAtransf tnew = t ? t->transform() : SPAtransf();
    // Swaps the transform while the body stays where it is, by moving the difference into the
    // geometry. Going from a shift of 5 to a shift of 2 bakes in 3. A null t counts as the
    // identity, so the whole old transform is baked.
    const SPAtransf bake = told * tnew.inverse();
    if (!bake.identity())
        bake_body(body, bake);
    // Passing the transform the body already has must not lose it. Otherwise the body takes t
    // itself, not a copy, and a later call here or to api_remove_transf will lose it.
    if (old != t) {
        body->set_transform(t);
        if (old)
            old->lose();
    }
    API_END
    return result;
}
