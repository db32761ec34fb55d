/*
 * Edits a blank body in place with a tool body that is used up on success: api_boolean subtracts,
 * api_intersect keeps what lies behind a planar sheet. Both check the bodies, bring the tool into
 * the blank's coordinates, run a special-case routine and then lose the tool. The slab code
 * decides on flat 2D polygons and then builds the topology to match. Unsupported shapes throw,
 * sometimes after edits have begun, so the routines depend on the surrounding bracket to roll the
 * blank back.
 */
#include "Booleans.h"

#include "ApiBracket.h"
#include "ATTRIB.h"
#include "Construction.h"
#include "KernelBuild.h"
#include "Sweep.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace kernel_build;
using kernel_errors::BOOL_UNSUPPORTED;
using kernel_errors::NOT_COAXIAL;
using kernel_errors::NULL_ENTITY;
using kernel_errors::SHEET_TOO_SMALL;
using kernel_errors::WRONG_TYPE;

namespace {

constexpr double kTol = SPAresabs;

REVBIT opposite(REVBIT s) { return s == FORWARD ? REVERSED : FORWARD; }

SPAtransf transf_of(const BODY* b) { return b && b->transform() ? b->transform()->transform() : SPAtransf(); }

// Re-expresses the tool's geometry in the blank's coordinates.
void map_tool(BODY* tool, BODY* blank)
{
    // Read left to right: tool to world, then world into the blank's own space. A tool shifted by
    // 5 and a blank shifted by 2 move the tool's geometry by 3. The tool's transform record stays
    // as it was, so a second call would move the geometry again.
    const SPAtransf rel = transf_of(tool) * transf_of(blank).inverse();
    if (!rel.identity())
        for (LUMP* l = tool->lump(); l; l = l->next())
            kernel_bake_transform(l, rel);
}

// Only the tool is required to hold a face. The blank's contents are not looked at, so api_boolean
// tests them itself, while trim takes an empty blank as nothing to cut.
void check_bodies(BODY* tool, BODY* blank)
{
    require(tool && blank, NULL_ENTITY);
    require(is_BODY(tool) && is_BODY(blank) && tool != blank, WRONG_TYPE);
    require(tool->lump() && tool->lump()->shell() && tool->lump()->shell()->face(), BOOL_UNSUPPORTED);
}

// Normal of the face, not of its surface: a REVERSED face turns it round. The cast is unchecked,
// so callers must know that the geometry is a PLANE.
SPAunit_vector plane_normal(const FACE* f)
{
    const SPAunit_vector n = static_cast<const PLANE*>(f->geometry())->normal();
    return f->sense() == REVERSED ? -n : n;
}

SPAposition plane_root(const FACE* f) { return static_cast<const PLANE*>(f->geometry())->root_point(); }

// Goes to the end of the chain because the slab code takes a face's first loop as its outline and
// the rest as holes.
void append_loop(FACE* f, LOOP* l)
{
    LOOP* last = f->loop();
    while (last && last->next())
        last = last->next();
    if (last)
        last->set_next(l);
    else
        f->set_loop(l);
    l->set_face(f);
}

void append_faces(SHELL* s, const std::vector<FACE*>& faces)
{
    FACE* last = s->face();
    while (last && last->next())
        last = last->next();
    for (FACE* f : faces) {
        if (last)
            last->set_next(f);
        else
            s->set_face(f);
        f->set_shell(s);
        last = f;
    }
}

// Keeps every vertex's edge list complete for the edges of the body, so that
// losing removed edges never takes a vertex still in use.
void register_vertex_edges(BODY* b)
{
    for (FACE* f : faces_of(b))
        for (LOOP* l : loops_of(f))
            for (COEDGE* c : ring_of(l->start())) {
                EDGE* e = c->edge();
                for (VERTEX* v : {e->start(), e->end()}) {
                    bool listed = false;
                    for (int i = 0; i < v->count_edges(); ++i)
                        listed = listed || v->edge(i) == e;
                    if (!listed)
                        v->add_edge(e);
                }
            }
}

// --- B2: a coaxial bore -------------------------------------------------------------

struct Circle {
    SPAposition centre;
    double radius;
};

// Accepts one closed coedge on a circle, which next() == c and a radius ratio of 1 establish.
Circle loop_circle(LOOP* l)
{
    COEDGE* c = l->start();
    require(c && c->next() == c && is_ELLIPSE(c->edge()->geometry()), BOOL_UNSUPPORTED);
    auto* el = static_cast<ELLIPSE*>(c->edge()->geometry());
    require(std::fabs(el->radius_ratio() - 1) < 1e-12, BOOL_UNSUPPORTED);
    return {el->centre(), el->major_axis().len()};
}

// Cuts a round hole along the axis of a cone or cylinder blank. The side, caps and tool are
// checked first; only then does each cap get a circle and the shell a bore face joining the two.
void bore(BODY* tool, BODY* blank)
{
    SHELL* shell = blank->lump()->shell();
    FACE* side = shell->face();
    require(is_CONE(side->geometry()) && side->sense() == FORWARD && side->loop() && side->loop()->next(),
            BOOL_UNSUPPORTED);
    auto* bc = static_cast<CONE*>(side->geometry());
    const SPAunit_vector a = bc->normal();
    const SPAposition c = bc->centre();
    const Circle c1 = loop_circle(side->loop()), c2 = loop_circle(side->loop()->next());
    // The caps: planar faces perpendicular to the axis holding the side's circles as first loops.
    std::vector<FACE*> caps;
    FACE* existing = nullptr;
    for (FACE* f = side->next(); f; f = f->next()) {
        if (is_PLANE(f->geometry())) {
            require(parallel(plane_normal(f), a, 1e-9), BOOL_UNSUPPORTED);
            caps.push_back(f);
        } else if (is_CONE(f->geometry()) && f->sense() == REVERSED) {
            // A REVERSED cone has its material outside, so it is a bore. The face built at the end
            // of this function has the same sense and is recognised here on a later call.
            existing = f;
        } else {
            sys_error(BOOL_UNSUPPORTED);
        }
    }
    require(caps.size() == 2, BOOL_UNSUPPORTED);
    // The tool: a cylinder face among its faces.
    CONE* tc = nullptr;
    FACE* tface = nullptr;
    for (FACE* f : faces_of(tool))
        if (is_CONE(f->geometry())) {
            tc = static_cast<CONE*>(f->geometry());
            tface = f;
        }
    require(tc && tc->cylinder() && tface->loop() && tface->loop()->next(), BOOL_UNSUPPORTED);
    const SPAunit_vector at = tc->normal();
    // The offset between the centres less its part along a, which is the distance between the
    // axes. A tool merely slid along the axis gives zero.
    const SPAvector off_axis = (tc->centre() - c) - ((tc->centre() - c) % a) * a;
    if (!parallel(at, a, 1e-9) || off_axis.len() > kTol)
        sys_error(NOT_COAXIAL);
    const double rt = tc->major_axis().len();
    if (existing) {
        auto* ec = static_cast<CONE*>(existing->geometry());
        // A bore of radius 4 satisfies a request for 3; one of radius 2 would have to be widened,
        // which is refused.
        require(ec->cylinder() && ec->major_axis().len() >= rt - kTol, BOOL_UNSUPPORTED);
        return;  // already bored at least that wide
    }
    // The side's radius changes evenly between its end circles, so the smaller one bounds it. A
    // wider hole would break through the side.
    require(rt < std::min(c1.radius, c2.radius) - kTol, BOOL_UNSUPPORTED);
    // The tool reaches past both caps.
    const Circle t1 = loop_circle(tface->loop()), t2 = loop_circle(tface->loop()->next());
    const double h1 = (t1.centre - c) % a, h2 = (t2.centre - c) % a;
    const double tlo = std::min(h1, h2), thi = std::max(h1, h2);
    std::vector<SPAposition> centres;
    for (FACE* cap : caps) {
        const SPAunit_vector n = plane_normal(cap);
        // Height along a at which the axis meets the cap's plane. Dividing by a % n cancels the
        // normal's direction: a cap 10 up with n equal to -a gives -10 / -1 = 10.
        const double s = ((plane_root(cap) - c) % n) / (a % n);
        const double h = s;
        require(h > tlo + kTol && h < thi - kTol, BOOL_UNSUPPORTED);
        centres.push_back(c + s * a);
    }
    const SPAunit_vector m = normalise(bc->major_axis());
    std::vector<EDGE*> circles;
    for (std::size_t i = 0; i < caps.size(); ++i) {
        VERTEX* v = ACIS_NEW VERTEX(ACIS_NEW APOINT(centres[i] + rt * m));
        // A closed edge with v at both ends, anticlockwise about the cap's outward normal. The cap
        // uses it REVERSED, so the hole runs clockwise there, and the bore face uses the same edge
        // FORWARD.
        EDGE* e = ACIS_NEW EDGE(v, v, ACIS_NEW ELLIPSE(centres[i], plane_normal(caps[i]), rt * m, 1), FORWARD, 0, NULL_REF);
        append_loop(caps[i], ACIS_NEW LOOP(ACIS_NEW COEDGE(e, REVERSED, nullptr, nullptr)));
        circles.push_back(e);
    }
    LOOP* l2 = ACIS_NEW LOOP(ACIS_NEW COEDGE(circles[1], FORWARD, nullptr, nullptr));
    LOOP* l1 = ACIS_NEW LOOP(ACIS_NEW COEDGE(circles[0], FORWARD, nullptr, nullptr), l2);
    // Sine 0 and cosine 1 make the cone a cylinder. REVERSED turns its normal towards the axis,
    // out of the surrounding material.
    FACE* bore_face = ACIS_NEW FACE(l1, nullptr, ACIS_NEW CONE(centres[0], a, rt * m, 1, 0, 1), REVERSED);
    append_faces(shell, {bore_face});
}

// --- B1: a prism through a slab --------------------------------------------------------

struct P2 {
    double x, y;
};

// Axes on a plane. Callers build y as n cross x, so a loop running anticlockwise about n stays
// anticlockwise in 2D. to2 drops the distance from the plane.
struct Frame {
    SPAposition o;
    SPAunit_vector x, y, n;
    P2 to2(const SPAposition& p) const { return {(p - o) % x, (p - o) % y}; }
};

// Flattens a loop to points in coedge order. A straight coedge gives its start alone and a curved
// one 64 points; the end is left out because the next coedge supplies it. A square gives 4 points,
// a full circle 64.
std::vector<P2> loop_polygon(LOOP* l, const Frame& fr)
{
    std::vector<P2> out;
    for (COEDGE* c : ring_of(l->start())) {
        const int n = is_STRAIGHT(c->edge()->geometry()) ? 1 : 64;
        for (int i = 0; i < n; ++i)
            out.push_back(fr.to2(coedge_point(c, double(i) / n)));
    }
    return out;
}

// Even-odd rule with a ray towards +x. Testing both ends' y with > counts a vertex on the ray once
// and skips level edges, so the division is never by zero. An empty polygon gives false. Points on
// the boundary may go either way; pair this with boundary_dist where that matters.
bool inside_polygon(const std::vector<P2>& poly, const P2& p)
{
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P2& a = poly[i];
        const P2& b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// Clamping t to 0..1 measures to the nearer end when the perpendicular misses the segment. For a =
// (0,0), b = (2,0), p = (5,4), t goes from 2.5 to 1 and the distance is 5. A zero-length segment
// counts as the point a.
double seg_dist(const P2& p, const P2& a, const P2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double boundary_dist(const std::vector<P2>& poly, const P2& p)
{
    double d = 1e300;
    for (std::size_t i = 0; i < poly.size(); ++i)
        d = std::min(d, seg_dist(p, poly[i], poly[(i + 1) % poly.size()]));
    return d;
}

// Answers of relate(a, b), read for a: Inside means a within b, Contains means b within a.
// Crossing also takes in touching and unclear cases, so it doesn't prove a proper crossing.
enum class Relation {
    Inside,
    Outside,
    Contains,
    Crossing
};

// Where polygon a lies relative to polygon b.
bool edges_cross(const std::vector<P2>& a, const std::vector<P2>& b)
{
    // The sign tells on which side of line pq the point r lies. Two segments cross when each one's
    // ends lie on opposite sides of the other. Zeros are left out, so touching is no crossing
    // here; relate looks separately for vertices of a on b's boundary.
    auto side = [](const P2& p, const P2& q, const P2& r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) {
            const P2& p = a[i];
            const P2& q = a[(i + 1) % a.size()];
            const P2& r = b[j];
            const P2& t = b[(j + 1) % b.size()];
            const double d1 = side(p, q, r), d2 = side(p, q, t), d3 = side(r, t, p), d4 = side(r, t, q);
            if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0)
                return true;
        }
    return false;
}

// Edges are tested first, because two bars laid as a plus sign cross although neither has a vertex
// inside the other. Then a's vertices are counted: a small square within a large one has 4 in and
// gives Inside.
Relation relate(const std::vector<P2>& a, const std::vector<P2>& b)
{
    if (edges_cross(a, b))
        return Relation::Crossing;
    int in = 0, out = 0, on = 0;
    for (const P2& p : a) {
        if (boundary_dist(b, p) <= kTol)
            ++on;
        else if (inside_polygon(b, p))
            ++in;
        else
            ++out;
    }
    if (on == 0 && out == 0)
        return Relation::Inside;
    // Having all of a's vertices outside also fits a polygon that surrounds b, so b's vertices are
    // tried against a: none inside means Outside, all means Contains, a mixture falls through to
    // Crossing.
    if (on == 0 && in == 0) {
        // b may lie inside a.
        int bin = 0;
        for (const P2& p : b)
            bin += inside_polygon(a, p) ? 1 : 0;
        if (bin == 0)
            return Relation::Outside;
        if (bin == static_cast<int>(b.size()))
            return Relation::Contains;
    }
    return Relation::Crossing;
}

// New loop on the cap face tracing the outline loop backwards (a hole).
LOOP* hole_loop(LOOP* outline)
{
    const std::vector<COEDGE*> ring = ring_of(outline->start());
    // Neighbouring edges meet at one source vertex; the map gives them one shared copy, so the new
    // ring stays joined at its corners.
    std::map<VERTEX*, VERTEX*> vmap;
    auto vcopy = [&](VERTEX* v) {
        auto it = vmap.find(v);
        if (it != vmap.end())
            return it->second;
        return vmap[v] = ACIS_NEW VERTEX(ACIS_NEW APOINT(v->geometry()->coords()));
    };
    std::vector<COEDGE*> made;
    COEDGE* prev = nullptr;
    // Reversing the order and flipping each sense belong together: either alone would leave
    // coedges that don't meet end to end. The edges keep their direction.
    for (auto it = ring.rbegin(); it != ring.rend(); ++it) {
        EDGE* e = (*it)->edge();
        EDGE* ne = ACIS_NEW EDGE(vcopy(e->start()), vcopy(e->end()), clone_curve(e->geometry()), e->sense(),
                                 e->convexity(), e->param_range());
        for (VERTEX* v : {ne->start(), ne->end()})
            if (v->edge() != ne)
                v->add_edge(ne);
        COEDGE* c = ACIS_NEW COEDGE(ne, opposite((*it)->sense()), prev, nullptr);
        made.push_back(c);
        prev = c;
    }
    prev->set_next(made.front());
    made.front()->set_previous(prev);
    return ACIS_NEW LOOP(made.front());
}

// Region difference P - T of two simple anticlockwise polygons that cross
// properly (no vertex on the other's boundary); the pieces come out
// anticlockwise. Throws 1200 for touching or degenerate configurations.
std::vector<std::vector<P2>> polygon_difference(const std::vector<P2>& P, const std::vector<P2>& T)
{
    // The walk goes forward along P where it is outside T and backwards along T where it is inside
    // P, changing lists at each crossing. A square from 0 to 10 cut across by a bar from x = 4 to
    // 6 gives one piece from x = 0 to 4 and one from 6 to 10.
    struct Node {
        P2 p;
        int cross = -1;         // index of the same point in the other list
        bool entering = false;  // P enters T here
        bool visited = false;
    };
    struct Hit {
        double tp, tt;
        P2 p;
        std::size_t ep, et;
    };
    std::vector<Hit> hits;
    const std::size_t np = P.size(), nt = T.size();
    for (std::size_t i = 0; i < np; ++i)
        for (std::size_t j = 0; j < nt; ++j) {
            const P2 a = P[i], b = P[(i + 1) % np], c = T[j], d = T[(j + 1) % nt];
            const double den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
            const double lab = std::hypot(b.x - a.x, b.y - a.y), lcd = std::hypot(d.x - c.x, d.y - c.y);
            // den is the two lengths times the sine of the angle between the edges, so the limit
            // is on the angle and not on size. Three distance tests cover collinear overlap: if b
            // lies on cd, then a does too, or c or d lies on ab.
            if (std::fabs(den) <= 1e-12 * lab * lcd) {
                // Parallel: overlapping collinear edges are not supported.
                if (seg_dist(c, a, b) <= kTol || seg_dist(d, a, b) <= kTol || seg_dist(a, c, d) <= kTol)
                    sys_error(BOOL_UNSUPPORTED);
                continue;
            }
            const double u = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / den;
            const double v = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / den;
            // kTol as a fraction of each edge. Beyond the ends by more than that there is no hit;
            // within it of an end the crossing touches a vertex and is refused; the rest are
            // proper crossings.
            const double eu = kTol / lab, ev = kTol / lcd;
            if (u < -eu || u > 1 + eu || v < -ev || v > 1 + ev)
                continue;
            require(u > eu && u < 1 - eu && v > ev && v < 1 - ev, BOOL_UNSUPPORTED);
            hits.push_back({u, v, {a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)}, i, j});
        }
    require(!hits.empty() && hits.size() % 2 == 0, BOOL_UNSUPPORTED);
    // Both lists with the crossings inserted in order along each edge.
    std::vector<Node> lp, lt;
    std::vector<int> hit_in_p(hits.size()), hit_in_t(hits.size());
    // Copies the polygon and puts the crossings of edge i after vertex i, sorted by their fraction
    // along it. where[h] keeps the place of crossing h in the list, so that the two lists can be
    // linked.
    auto build = [&](const std::vector<P2>& poly, bool is_p, std::vector<Node>& out, std::vector<int>& where) {
        for (std::size_t i = 0; i < poly.size(); ++i) {
            out.push_back({poly[i]});
            std::vector<std::size_t> on;
            for (std::size_t h = 0; h < hits.size(); ++h)
                if ((is_p ? hits[h].ep : hits[h].et) == i)
                    on.push_back(h);
            std::sort(on.begin(), on.end(), [&](std::size_t a, std::size_t b) {
                return is_p ? hits[a].tp < hits[b].tp : hits[a].tt < hits[b].tt;
            });
            for (std::size_t h : on) {
                where[h] = static_cast<int>(out.size());
                out.push_back({hits[h].p});
            }
        }
    };
    build(P, true, lp, hit_in_p);
    build(T, false, lt, hit_in_t);
    for (std::size_t h = 0; h < hits.size(); ++h) {
        lp[static_cast<std::size_t>(hit_in_p[h])].cross = hit_in_t[h];
        lt[static_cast<std::size_t>(hit_in_t[h])].cross = hit_in_p[h];
    }
    // Entering or leaving T along P: P's first vertex decides, then it alternates.
    require(boundary_dist(T, P[0]) > kTol, BOOL_UNSUPPORTED);
    // From outside T the first crossing enters, the next leaves, and so on. With P[0] on T's
    // boundary this first answer would be open, hence the check before it.
    bool inside = inside_polygon(T, P[0]);
    for (Node& n : lp)
        if (n.cross >= 0) {
            n.entering = !inside;
            inside = !inside;
        }
    std::vector<std::vector<P2>> pieces;
    const int NP = static_cast<int>(lp.size()), NT = static_cast<int>(lt.size());
    // A piece starts at a leaving crossing, since P runs outside T from there. The visited marks
    // stop the same piece from coming out again from another of its crossings.
    for (int s0 = 0; s0 < NP; ++s0) {
        if (lp[static_cast<std::size_t>(s0)].cross < 0 || lp[static_cast<std::size_t>(s0)].entering ||
            lp[static_cast<std::size_t>(s0)].visited)
            continue;
        std::vector<P2> piece;
        int i = s0;
        bool on_p = true;
        int guard = 0;
        do {
            if (on_p) {
                // Along P from a leaving crossing to the next entering one.
                lp[static_cast<std::size_t>(i)].visited = true;
                piece.push_back(lp[static_cast<std::size_t>(i)].p);
                i = (i + 1) % NP;
                while (lp[static_cast<std::size_t>(i)].cross < 0) {
                    piece.push_back(lp[static_cast<std::size_t>(i)].p);
                    i = (i + 1) % NP;
                }
                lp[static_cast<std::size_t>(i)].visited = true;
                i = lp[static_cast<std::size_t>(i)].cross;
                on_p = false;
            } else {
                // Backwards along T to the next crossing.
                piece.push_back(lt[static_cast<std::size_t>(i)].p);
                // T is anticlockwise, so its part inside P is walked backwards to keep the piece's
                // material on the left.
                i = (i + NT - 1) % NT;
                while (lt[static_cast<std::size_t>(i)].cross < 0) {
                    piece.push_back(lt[static_cast<std::size_t>(i)].p);
                    i = (i + NT - 1) % NT;
                }
                i = lt[static_cast<std::size_t>(i)].cross;
                on_p = true;
            }
            require(++guard < 100000, BOOL_UNSUPPORTED);
        } while (!(on_p && i == s0));
        pieces.push_back(piece);
    }
    return pieces;
}

// Copy of a loop on new edges and vertices, the ring kept or reversed.
LOOP* copy_loop(LOOP* src, bool reverse)
{
    const std::vector<COEDGE*> ring = ring_of(src->start());
    std::map<VERTEX*, VERTEX*> vmap;
    auto vcopy = [&](VERTEX* v) {
        auto it = vmap.find(v);
        if (it != vmap.end())
            return it->second;
        return vmap[v] = ACIS_NEW VERTEX(ACIS_NEW APOINT(v->geometry()->coords()));
    };
    std::vector<COEDGE*> made;
    COEDGE* prev = nullptr;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        COEDGE* c = reverse ? ring[ring.size() - 1 - k] : ring[k];
        EDGE* e = c->edge();
        EDGE* ne = ACIS_NEW EDGE(vcopy(e->start()), vcopy(e->end()), clone_curve(e->geometry()), e->sense(),
                                 e->convexity(), e->param_range());
        for (VERTEX* v : {ne->start(), ne->end()})
            if (v->edge() != ne)
                v->add_edge(ne);
        COEDGE* nc = ACIS_NEW COEDGE(ne, reverse ? opposite(c->sense()) : c->sense(), prev, nullptr);
        made.push_back(nc);
        prev = nc;
    }
    prev->set_next(made.front());
    made.front()->set_previous(prev);
    return ACIS_NEW LOOP(made.front());
}

// A slab lump of the outline (in the frame's plane), swept behind by t.
LUMP* slab_piece(const std::vector<P2>& pts, const Frame& fr, double t)
{
    // Joins a line edge for each side into a wire, covers it with a face and sweeps that to a
    // solid. Each point becomes a corner, so outlines sampled from arcs must not come here.
    std::vector<EDGE*> edges;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const P2& a = pts[i];
        const P2& b = pts[(i + 1) % pts.size()];
        EDGE* e = nullptr;
        check_outcome(api_curve_line(fr.o + a.x * fr.x + a.y * fr.y, fr.o + b.x * fr.x + b.y * fr.y, e));
        edges.push_back(e);
    }
    BODY* w = nullptr;
    check_outcome(api_make_ewire(static_cast<int>(edges.size()), edges.data(), w));
    FACE* f = nullptr;
    check_outcome(api_cover_wire(w->wire(), nullptr, f));
    check_outcome(api_sw_face_norm(f, TRUE, t, 0, 0));
    // The lump is taken out before the temporary body is lost, or it would go with it. slab_hole
    // later makes the blank its body.
    LUMP* l = w->lump();
    w->set_lump(nullptr);
    w->lose();
    return l;
}

// The lump's slab cut across by the outline: one lump per piece, holes kept
// in the piece that holds them.
void split_slab(BODY* blank, LUMP* lump, FACE* top, FACE* bottom, double t, const std::vector<P2>& outline,
                const Frame& fr, std::vector<std::pair<LUMP*, std::vector<LUMP*>>>& replaced)
{
    // Pieces are built from polygon points, so a curved side would come back as a row of flat
    // ones. Holes may be curved, because they are copied as real loops.
    for (COEDGE* c : ring_of(top->loop()->start()))
        require(is_STRAIGHT(c->edge()->geometry()), BOOL_UNSUPPORTED);
    std::vector<P2> outer = loop_polygon(top->loop(), fr);
    const std::vector<std::vector<P2>> pieces = polygon_difference(outer, outline);
    std::vector<LUMP*> lumps;
    std::vector<FACE*> tops;
    for (const std::vector<P2>& piece : pieces) {
        LUMP* l = slab_piece(piece, fr, t);
        lumps.push_back(l);
        tops.push_back(l->shell()->face());
    }
    // Existing holes go to the piece holding them.
    for (LOOP* h = top->loop()->next(); h; h = h->next()) {
        // A hole goes whole to the first piece that contains it. One in no piece must lie wholly
        // within the cut, where it vanishes; a hole that the cut runs through is refused.
        const std::vector<P2> hp = loop_polygon(h, fr);
        int owner = -1;
        for (std::size_t i = 0; i < pieces.size() && owner < 0; ++i)
            if (relate(hp, pieces[i]) == Relation::Inside)
                owner = static_cast<int>(i);
        if (owner < 0) {
            require(relate(hp, outline) == Relation::Inside, BOOL_UNSUPPORTED);  // swallowed by the cut
            continue;
        }
        FACE* nt = tops[static_cast<std::size_t>(owner)];
        LOOP* nl = copy_loop(h, false);
        append_loop(nt, nl);
        FACE* nb = nt;
        while (nb->next())
            nb = nb->next();  // the far cap is last
        swept_loops sw;
        sweep_loops({nl}, plane_normal(nt), t, sw);
        append_loop(nb, sw.loops.front().second);
        append_faces(lumps[static_cast<std::size_t>(owner)]->shell(), sw.lateral);
    }
    // Every piece of the split faces hears of it.
    for (FACE* nt : tops)
        notify_split_owner(top, nt);
    for (LUMP* l : lumps) {
        FACE* nb = l->shell()->face();
        while (nb->next())
            nb = nb->next();
        notify_split_owner(bottom, nb);
    }
    (void)blank;
    // Only recorded here: slab_hole is still walking the blank's lumps and swaps them after the
    // walk.
    replaced.push_back({lump, lumps});
}

// Cuts the tool's prism, whose profile is its first face, through the lumps with a face in the
// profile's plane. Such a lump is left alone, removed, split or pierced, depending on how the
// profile lies against its outline.
void slab_hole(BODY* tool, BODY* blank)
{
    FACE* profile = tool->lump()->shell()->face();
    require(is_PLANE(profile->geometry()) && profile->loop() && !profile->loop()->next(), BOOL_UNSUPPORTED);
    const SPAunit_vector nt = plane_normal(profile);
    const SPAposition pt = plane_root(profile);
    // Depth of the prism behind its profile face.
    double depth = 0;
    // Greatest distance of a tool vertex behind the profile: with the profile at z = 0 facing up,
    // a vertex at z = -12 gives 12.
    for (FACE* f : faces_of(tool))
        for (LOOP* l : loops_of(f))
            for (COEDGE* c : ring_of(l->start()))
                depth = std::max(depth, -((c->start()->geometry()->coords() - pt) % nt));
    Frame fr{pt, orthogonal(nt), normalise(nt * orthogonal(nt)), nt};
    const std::vector<P2> outline = loop_polygon(profile->loop(), fr);
    bool any = false;
    std::vector<LUMP*> gone;
    std::vector<std::pair<LUMP*, std::vector<LUMP*>>> replaced;
    for (LUMP* lump = blank->lump(); lump; lump = lump->next()) {
        SHELL* shell = lump->shell();
        FACE* top = nullptr;
        FACE* bottom = nullptr;
        double t = 0;
        for (FACE* f = shell->face(); f; f = f->next()) {
            if (!is_PLANE(f->geometry()))
                continue;
            const SPAunit_vector n = plane_normal(f);
            // Signed height over the profile plane. The top is level with it and faces the same
            // way; the bottom faces the other way and lies below, so h = -8 gives a thickness t of
            // 8.
            const double h = (plane_root(f) - pt) % nt;
            if (!top && std::fabs(h) <= kTol && (n - nt).len() <= 1e-9)
                top = f;
            else if (!bottom && (n + nt).len() <= 1e-9 && h < -kTol) {
                bottom = f;
                t = -h;
            }
        }
        if (!top)
            continue;
        require(bottom != nullptr, BOOL_UNSUPPORTED);
        // A tool 6 deep in a slab 8 thick would leave a pocket, which is not built here; the prism
        // has to reach the far face.
        require(depth >= t - kTol, BOOL_UNSUPPORTED);
        // Set before the outlines are compared, so a profile that lies beside the slab in the same
        // plane succeeds without changes. The call fails below when no lump has a face in that
        // plane.
        any = true;
        const std::vector<P2> outer = loop_polygon(top->loop(), fr);
        const Relation r = relate(outline, outer);
        if (r == Relation::Outside)
            continue;
        // The profile covers the whole outline, so nothing of this lump remains. It stays linked
        // for now because the loop still needs its next pointer.
        if (r == Relation::Contains) {
            gone.push_back(lump);
            continue;
        }
        if (r == Relation::Crossing) {
            // The profile's points become corners of the pieces, so arcs are refused when it
            // crosses the outline. A profile wholly inside may have arcs, since hole_loop copies
            // the real curves.
            bool straight = true;
            for (COEDGE* c : ring_of(profile->loop()->start()))
                straight = straight && is_STRAIGHT(c->edge()->geometry());
            require(straight, BOOL_UNSUPPORTED);
            split_slab(blank, lump, top, bottom, t, outline, fr, replaced);
            continue;
        }
        require(r == Relation::Inside, BOOL_UNSUPPORTED);
        // Not touching the holes already there.
        for (LOOP* l = top->loop()->next(); l; l = l->next())
            require(relate(outline, loop_polygon(l, fr)) == Relation::Outside, BOOL_UNSUPPORTED);
        // The copied outline becomes a hole in the top; sweeping it by t gives the walls and the
        // matching loop for the bottom.
        LOOP* hole = hole_loop(profile->loop());
        append_loop(top, hole);
        swept_loops sw;
        sweep_loops({hole}, nt, t, sw);
        append_loop(bottom, sw.loops.front().second);
        append_faces(shell, sw.lateral);
    }
    require(any, BOOL_UNSUPPORTED);
    // Split lumps give way to their pieces, in place.
    for (auto& [old, pieces] : replaced) {
        // A list A, L, B with L split into p and q becomes A, p, q, B. Two split lumps in a row
        // also work: the second is then found behind the first one's last piece.
        LUMP* after = old->next();
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
            pieces[i]->set_next(pieces[i + 1]);
        if (!pieces.empty())
            pieces.back()->set_next(after);
        LUMP* first = pieces.empty() ? after : pieces.front();
        if (blank->lump() == old) {
            blank->set_lump(first);
        } else {
            for (LUMP* x = blank->lump(); x; x = x->next())
                if (x->next() == old) {
                    x->set_next(first);
                    break;
                }
        }
        for (LUMP* p : pieces)
            p->set_body(blank);
        old->set_next(nullptr);
        old->lose();
    }
    for (LUMP* l : gone) {
        if (blank->lump() == l) {
            blank->set_lump(l->next());
        } else {
            for (LUMP* x = blank->lump(); x; x = x->next())
                if (x->next() == l) {
                    x->set_next(l->next());
                    break;
                }
        }
        l->set_next(nullptr);
        l->lose();
    }
}

// --- B3: a half-space trim ---------------------------------------------------------------

struct Cutter {
    // A plane as a point and unit normal. off is the signed distance: positive in front, the side
    // trim takes away, negative behind, the side it keeps.
    SPAposition p0;
    SPAunit_vector n;
    double off(const SPAposition& p) const { return (p - p0) % n; }
};

// Range of off over an edge.
void edge_off_range(const EDGE* e, const Cutter& k, double& lo, double& hi)
{
    lo = std::min(k.off(e->start_pos()), k.off(e->end_pos()));
    hi = std::max(k.off(e->start_pos()), k.off(e->end_pos()));
    if (is_ELLIPSE(e->geometry())) {
        auto* el = static_cast<const ELLIPSE*>(e->geometry());
        const SPAvector M = el->major_axis();
        const SPAvector N = el->radius_ratio() * (el->normal() * M);
        // The offset varies as (M % n) cos t + (N % n) sin t, with its peak at t0 and its low half
        // a turn on. For a circle of radius 5 with M along n, t0 is 0 and the range is 5 either
        // side of the centre.
        const double t0 = std::atan2(N % k.n, M % k.n);
        const SPAinterval r = e->param_range();
        for (double t : {t0, t0 + kPi, t0 + kTwoPi, t0 - kPi}) {
            if (t >= r.start_pt() - 1e-12 && t <= r.end_pt() + 1e-12) {
                const double v = k.off(el->eval(t));
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
}

// Measured on the boundary edges alone. A face without loops keeps lo above hi, and trim then
// takes it as lying behind.
void face_off_range(FACE* f, const Cutter& k, double& lo, double& hi)
{
    lo = 1e300;
    hi = -1e300;
    for (LOOP* l : loops_of(f))
        for (COEDGE* c : ring_of(l->start())) {
            double a, b;
            edge_off_range(c->edge(), k, a, b);
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
}

// The ellipse where the plane cuts the cone (meeting every generator).
ELLIPSE* cone_section_curve(const CONE* cone, const Cutter& k, const SPAposition& through_pt)
{
    // Works from the radius at height h along the axis, r0 + h * tb, where tb is the tangent of
    // the half-angle, 0 for a cylinder. through_pt matters only for a plane square to the axis,
    // where it sets the direction of the major axis.
    const SPAunit_vector a = cone->normal();
    const SPAposition c = cone->centre();
    const double r0 = cone->major_axis().len();
    const double tb = cone->sine_angle() / cone->cosine_angle();
    const double na = k.n % a;
    // A plane parallel to the axis misses some generators, and na = 0 would break the division for
    // Q.
    require(std::fabs(na) > 1e-9, BOOL_UNSUPPORTED);
    const SPAposition Q = c + ((k.p0 - c) % k.n / na) * a;
    const double hQ = (Q - c) % a;
    SPAposition centre;
    SPAvector major;
    double ratio = 1;
    if ((a * k.n).len() < 1e-12) {
        const double rho = r0 + hQ * tb;
        require(rho > kTol, BOOL_UNSUPPORTED);
        centre = Q;
        SPAvector radial = (through_pt - c) - ((through_pt - c) % a) * a;
        major = rho * normalise(radial);
    } else {
        // w is the level direction in the plane, m the one of steepest climb, and e is square to
        // both w and the axis. The section is symmetric about the plane of m and the axis.
        const SPAunit_vector w = normalise(a * k.n);
        const SPAunit_vector m = normalise(k.n * w);
        const SPAunit_vector e = normalise(w * a);
        const double am = m % a, bm = m % e;
        const double K = r0 + hQ * tb;
        const double d1 = bm - am * tb, d2 = bm + am * tb;
        require(std::fabs(d1) > 1e-12 && std::fabs(d2) > 1e-12 && K > kTol, BOOL_UNSUPPORTED);
        // Distances from Q along m to the two opposite generators, where bm * s equals plus or
        // minus (K + am * tb * s). A cylinder of radius 5 cut at 45 degrees gives 7.07 and -7.07,
        // so half-axes of 7.07 and 5.
        const double s1 = K / d1, s2 = -K / d2;
        // Both generators cut on the same nappe: the section is closed.
        require(r0 + (hQ + am * s1) * tb > kTol && r0 + (hQ + am * s2) * tb > kTol && s1 * s2 < 0, BOOL_UNSUPPORTED);
        centre = Q + 0.5 * (s1 + s2) * m;
        const double A = 0.5 * std::fabs(s1 - s2);
        const double hM = (centre - c) % a;
        const double rhoM = r0 + hM * tb;
        const double yM = (centre - c) % e;
        // The level circle at the centre's height has radius rhoM, and the ellipse's centre lies
        // yM off its middle, so half the chord there is the other half-axis.
        const double B2 = rhoM * rhoM - yM * yM;
        require(B2 > 0, BOOL_UNSUPPORTED);
        const double B = std::sqrt(B2);
        if (B <= A) {
            major = A * m;
            ratio = B / A;
        } else {
            major = B * w;
            ratio = A / B;
        }
    }
    return ACIS_NEW ELLIPSE(centre, k.n, major, ratio);
}

// The closed section edge, its vertex on the generator through through_pt.
EDGE* cone_section(const CONE* cone, const Cutter& k, const SPAposition& through_pt)
{
    const SPAunit_vector a = cone->normal();
    const SPAposition c = cone->centre();
    const double r0 = cone->major_axis().len();
    const double tb = cone->sine_angle() / cone->cosine_angle();
    const double na = k.n % a;
    ELLIPSE* el = cone_section_curve(cone, k, through_pt);
    // Where the generator through through_pt meets the plane.
    const SPAvector rad = (through_pt - c) - ((through_pt - c) % a) * a;
    const SPAunit_vector rh = normalise(rad);
    // Solves off = 0 for the point at height h on that generator. With a level plane 3 above c,
    // off(c) is -3, na is 1 and rh % n is 0, giving h = 3.
    const double h = (k.off(c) * -1 - r0 * (rh % k.n)) / (na + tb * (rh % k.n));
    const SPAposition X = c + h * a + (r0 + h * tb) * rh;
    VERTEX* v = ACIS_NEW VERTEX(ACIS_NEW APOINT(X));
    const double t0 = el->param(X);
    return ACIS_NEW EDGE(v, v, el, FORWARD, 0, SPAinterval(t0, t0 + kTwoPi));
}

// Sense in which a coedge must use e to have f on its left: the face normal crossed with the
// direction of travel has to point along inward, a vector from p into the kept part.
REVBIT left_sense(const FACE* f, const EDGE* e, const SPAposition& p, const SPAvector& inward)
{
    const CURVE* cu = e->geometry();
    SPAvector t = cu->eval_deriv(cu->param(p));
    if (e->sense() == REVERSED)
        t = -t;
    return ((face_normal(f, p) * t) % inward) > 0 ? FORWARD : REVERSED;
}

// Keeps the part of the blank behind a planar sheet. Faces are sorted into kept, removed and
// crossing; crossing ones get a cut edge in place of their front part, the cuts are joined into
// one cap loop, and the old topology is lost last.
void trim(BODY* tool, BODY* blank)
{
    std::vector<FACE*> tfaces = faces_of(tool);
    require(tfaces.size() == 1 && is_PLANE(tfaces[0]->geometry()) && tfaces[0]->loop(), BOOL_UNSUPPORTED);
    FACE* sheet = tfaces[0];
    const Cutter k{plane_root(sheet), plane_normal(sheet)};
    Frame fr{k.p0, orthogonal(k.n), normalise(k.n * orthogonal(k.n)), k.n};
    const std::vector<P2> sheet_poly = loop_polygon(sheet->loop(), fr);

    std::vector<FACE*> all = faces_of(blank);
    std::vector<FACE*> keep, removed, crossing;
    for (FACE* f : all) {
        double lo, hi;
        face_off_range(f, k, lo, hi);
        // A face lying in the plane meets this test and the next; being first, this one keeps it.
        if (hi <= kTol)
            keep.push_back(f);
        else if (lo >= -kTol)
            removed.push_back(f);
        else
            crossing.push_back(f);
    }
    if (removed.empty() && crossing.empty())
        return;  // wholly behind
    if (keep.empty() && crossing.empty()) {
        // Wholly in front: nothing left.
        LUMP* l = blank->lump();
        blank->set_lump(nullptr);
        while (l) {
            LUMP* n = l->next();
            l->set_next(nullptr);
            l->lose();
            l = n;
        }
        return;
    }
    // Faces on both sides with none crossing, as when the plane only runs along edges, are
    // refused: there would be no cuts to make a cap from.
    require(!crossing.empty(), BOOL_UNSUPPORTED);
    require(blank->lump() && !blank->lump()->next() && !blank->lump()->shell()->next(), BOOL_UNSUPPORTED);
    SHELL* shell = blank->lump()->shell();

    // Straight edges crossing the plane end at a new vertex on it.
    std::map<EDGE*, VERTEX*> cut_at;
    std::vector<EDGE*> trimmed;
    for (FACE* f : crossing)
        for (LOOP* l : loops_of(f))
            for (COEDGE* c : ring_of(l->start())) {
                EDGE* e = c->edge();
                // An edge is met again from the other face that uses it. Its vertex is made once,
                // and sharing it is what later joins the cuts of neighbouring faces.
                if (cut_at.count(e))
                    continue;
                const double o0 = k.off(e->start_pos()), o1 = k.off(e->end_pos());
                if ((o0 < -kTol && o1 > kTol) || (o0 > kTol && o1 < -kTol)) {
                    if (!is_STRAIGHT(e->geometry()))
                        sys_error(BOOL_UNSUPPORTED);
                    // Offsets of -3 and 1 give -3 / -4 = 0.75, three quarters of the way from
                    // start to end. The test above keeps the divisor away from zero.
                    const SPAposition X = interpolate(o0 / (o0 - o1), e->start_pos(), e->end_pos());
                    cut_at[e] = ACIS_NEW VERTEX(ACIS_NEW APOINT(X));
                    trimmed.push_back(e);
                } else if (o0 < -kTol || o1 < -kTol) {
                    // An edge behind with an end on the plane stays whole.
                } else if (is_ELLIPSE(e->geometry())) {
                    double lo, hi;
                    edge_off_range(e, k, lo, hi);
                    require(!(lo < -kTol && hi > kTol), BOOL_UNSUPPORTED);
                }
            }
    struct Cut {
        EDGE* edge;
        // Sense in which the trimmed face uses the edge; the cap takes the opposite one.
        REVBIT lateral_sense;
    };
    std::vector<Cut> cuts;
    std::vector<COEDGE*> dropped;
    std::vector<LOOP*> dropped_loops;
    for (FACE* f : crossing) {
        if (is_CONE(f->geometry()) && f->loop() && f->loop()->next()) {
            // Between two circles: the front one gives way to the section.
            const std::vector<LOOP*> loops = loops_of(f);
            require(loops.size() == 2, BOOL_UNSUPPORTED);
            int front = -1;
            for (int i = 0; i < 2; ++i) {
                COEDGE* c = loops[static_cast<std::size_t>(i)]->start();
                require(c->next() == c, BOOL_UNSUPPORTED);
                double lo, hi;
                // The front circle may touch the plane and the other must not pass it. A circle
                // that the plane cuts fits neither case and is refused.
                edge_off_range(c->edge(), k, lo, hi);
                if (lo >= -kTol)
                    front = i;
                else
                    require(hi <= kTol, BOOL_UNSUPPORTED);
            }
            require(front >= 0, BOOL_UNSUPPORTED);
            COEDGE* back = loops[static_cast<std::size_t>(1 - front)]->start();
            // The section's vertex goes on the generator through the kept circle's vertex, so the
            // vector from X to vk runs along the surface into the kept part, as left_sense needs.
            const SPAposition vk = back->start()->geometry()->coords();
            EDGE* sec = cone_section(static_cast<CONE*>(f->geometry()), k, vk);
            const SPAposition X = sec->start_pos();
            const REVBIT s = left_sense(f, sec, X, vk - X);
            LOOP* nl = ACIS_NEW LOOP(ACIS_NEW COEDGE(sec, s, nullptr, nullptr));
            LOOP* old = loops[static_cast<std::size_t>(front)];
            // The section takes the front loop's place.
            if (front == 0) {
                nl->set_next(old->next());
                f->set_loop(nl);
            } else {
                loops[0]->set_next(nl);
            }
            nl->set_face(f);
            old->set_next(nullptr);
            dropped_loops.push_back(old);
            cuts.push_back({sec, s});
            continue;
        }
        require((is_PLANE(f->geometry()) || is_CONE(f->geometry())) && f->loop() && !f->loop()->next(),
                BOOL_UNSUPPORTED);
        const std::vector<COEDGE*> ring = ring_of(f->loop()->start());
        // Coedges kept: the trimmed ones and those behind.
        std::vector<bool> kept(ring.size());
        for (std::size_t i = 0; i < ring.size(); ++i) {
            EDGE* e = ring[i]->edge();
            const double o0 = k.off(e->start_pos()), o1 = k.off(e->end_pos());
            // Cut edges count as kept, because their rear part stays. Uncut edges in the plane or
            // in front of it are dropped.
            kept[i] = cut_at.count(e) || std::min(o0, o1) < -kTol;
        }
        // Exactly one run of dropped coedges, closed by the cut.
        int breaks = 0;
        // For an upright box face with coedges bottom, side, top, side, kept is 1, 1, 0, 1: one
        // break, first_dropped 2, exit at 1, entry at 3. Two breaks would need two cuts on one
        // face; none leaves no run to replace.
        std::size_t first_dropped = ring.size();
        for (std::size_t i = 0; i < ring.size(); ++i)
            if (kept[i] && !kept[(i + 1) % ring.size()]) {
                ++breaks;
                first_dropped = (i + 1) % ring.size();
            }
        require(breaks == 1, BOOL_UNSUPPORTED);
        COEDGE* exit = ring[(first_dropped + ring.size() - 1) % ring.size()];
        std::size_t j = first_dropped;
        while (!kept[j]) {
            dropped.push_back(ring[j]);
            j = (j + 1) % ring.size();
        }
        COEDGE* entry = ring[j];
        // Cut edges still have their old ends here, so this gives the end they will have: the cut
        // vertex for an end in front, otherwise the present one.
        auto end_of = [&](COEDGE* c, bool at_end) -> VERTEX* {
            auto it = cut_at.find(c->edge());
            if (it != cut_at.end()) {
                // The end of the coedge that lies in front is the cut point.
                VERTEX* v = at_end ? c->end() : c->start();
                if (k.off(v->geometry()->coords()) > kTol)
                    return it->second;
            }
            return at_end ? c->end() : c->start();
        };
        VERTEX* x1 = end_of(exit, true);
        VERTEX* x2 = end_of(entry, false);
        require(x1 != x2, BOOL_UNSUPPORTED);
        const SPAposition p1 = x1->geometry()->coords(), p2 = x2->geometry()->coords();
        EDGE* cut = nullptr;
        if (is_PLANE(f->geometry())) {
            cut = ACIS_NEW EDGE(x1, x2, ACIS_NEW STRAIGHT(p1, normalise(p2 - p1)), FORWARD, 0, NULL_REF);
        } else {
            // An arc of the section across the patch (the shorter one: patches come from arcs).
            ELLIPSE* el = cone_section_curve(static_cast<CONE*>(f->geometry()), k, p1);
            // Parameters 5.5 to 0.5 give -5, wrapped to about 1.28. That is under half a turn, so
            // the arc runs with the curve; above half a turn it runs against it.
            double d = std::fmod(el->param(p2) - el->param(p1), kTwoPi);
            if (d < 0)
                d += kTwoPi;
            cut = ACIS_NEW EDGE(x1, x2, el, d <= kPi ? FORWARD : REVERSED, 0, NULL_REF);
        }
        x1->add_edge(cut);
        x2->add_edge(cut);
        COEDGE* nc = ACIS_NEW COEDGE(cut, FORWARD, nullptr, nullptr);
        // Unlink the dropped run and put the cut in its place.
        exit->set_next(nc);
        nc->set_previous(exit);
        nc->set_next(entry);
        entry->set_previous(nc);
        nc->set_owner(f->loop());
        // ring[0] was the loop's start. If it was dropped, the loop would go on pointing at a
        // coedge that is lost below.
        if (!kept[0] || std::find(dropped.begin(), dropped.end(), f->loop()->start()) != dropped.end())
            f->loop()->set_start(entry);
        cuts.push_back({cut, FORWARD});
    }
    // The section must lie inside the sheet.
    for (const Cut& c : cuts) {
        // A line is tested at its two ends, an arc at 33 points.
        const int n = is_STRAIGHT(c.edge->geometry()) ? 1 : 32;
        for (int i = 0; i <= n; ++i) {
            double ts, te;
            edge_walk(c.edge, ts, te);
            const SPAposition p = c.edge->geometry()->eval(ts + (te - ts) * i / n);
            if (!inside_polygon(sheet_poly, fr.to2(p)) && boundary_dist(sheet_poly, fr.to2(p)) > kTol)
                sys_error(SHEET_TOO_SMALL);
        }
    }
    // Trim the crossing edges to their part behind.
    for (EDGE* e : trimmed) {
        VERTEX* x = cut_at[e];
        const bool start_front = k.off(e->start_pos()) > 0;
        VERTEX* old = start_front ? e->start() : e->end();
        if (start_front)
            e->set_start(x);
        else
            e->set_end(x);
        x->add_edge(e);
        // The front vertex must forget this edge, which lives on with its other end.
        old->delete_edge(e);
        auto* st = static_cast<STRAIGHT*>(e->geometry());
        double a = st->param(e->start_pos()), b = st->param(e->end_pos());
        if (e->sense() == REVERSED)
            std::swap(a, b);
        e->set_param_range(SPAinterval(std::min(a, b), std::max(a, b)));
    }
    // The new cap: the sheet's plane, its sense, one loop of the cuts.
    std::vector<COEDGE*> cap_coedges;
    for (const Cut& c : cuts)
        cap_coedges.push_back(ACIS_NEW COEDGE(c.edge, opposite(c.lateral_sense), nullptr, nullptr));
    std::vector<COEDGE*> order{cap_coedges.front()};
    std::vector<bool> used(cap_coedges.size(), false);
    used[0] = true;
    // Puts the coedges end to end by vertex pointer, since neighbouring cuts share their vertices.
    // A single closed section is complete at once. Cuts forming two loops, as through a bored
    // cylinder, find no successor and are refused.
    while (order.size() < cap_coedges.size()) {
        VERTEX* end = order.back()->end();
        bool found = false;
        for (std::size_t i = 0; i < cap_coedges.size(); ++i)
            if (!used[i] && cap_coedges[i]->start() == end) {
                used[i] = true;
                order.push_back(cap_coedges[i]);
                found = true;
                break;
            }
        require(found, BOOL_UNSUPPORTED);
    }
    require(order.back()->end() == order.front()->start(), BOOL_UNSUPPORTED);
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i]->set_next(order[(i + 1) % order.size()]);
        order[(i + 1) % order.size()]->set_previous(order[i]);
    }
    // The surface is cloned because the sheet goes with the tool. Keeping the sheet's sense makes
    // the cap face the removed side.
    FACE* cap = ACIS_NEW FACE(ACIS_NEW LOOP(order.front()), nullptr,
                              clone_surface(static_cast<PLANE*>(sheet->geometry())), sheet->sense());
    // In place of the first face removed whole, else at the end.
    FACE* first_removed = nullptr;
    for (FACE* f : all)
        if (std::find(removed.begin(), removed.end(), f) != removed.end()) {
            first_removed = f;
            break;
        }
    // Faces A, R1, B, R2 with both R removed become A, cap, B.
    std::vector<FACE*> chain;
    for (FACE* f : all) {
        if (f == first_removed)
            chain.push_back(cap);
        if (std::find(removed.begin(), removed.end(), f) == removed.end())
            chain.push_back(f);
    }
    if (!first_removed)
        chain.push_back(cap);
    for (std::size_t i = 0; i < chain.size(); ++i)
        chain[i]->set_next(i + 1 < chain.size() ? chain[i + 1] : nullptr);
    shell->set_face(chain.front());
    cap->set_shell(shell);
    // Has to come after the new chain is set, since it walks the blank's faces as they now stand,
    // and before the losses below.
    register_vertex_edges(blank);
    for (FACE* f : removed) {
        // Unlinked first, so that the loss can't run on into following faces that are kept.
        f->set_next(nullptr);
        f->lose();
    }
    for (LOOP* l : dropped_loops)
        l->lose();
    for (COEDGE* c : dropped) {
        // The ends of a dropped run still point at live coedges of the trimmed loop, so the links
        // are cleared before the loss.
        c->set_next(nullptr);
        c->set_previous(nullptr);
        c->lose();
    }
}

}  // namespace

// Takes subtraction only. The blank's first face picks the routine: a cone there goes to bore,
// anything else to slab_hole. When a step throws, the bracket undoes the changes to both bodies.
outcome api_boolean(BODY* tool, BODY* blank, BOOL_TYPE type, NDBOOL_KEEP)
{
    API_BEGIN
    kernel_check_fail("api_boolean");
    check_bodies(tool, blank);
    require(type == SUBTRACTION, BOOL_UNSUPPORTED);
    require(blank->lump() && blank->lump()->shell() && blank->lump()->shell()->face(), BOOL_UNSUPPORTED);
    map_tool(tool, blank);
    if (is_CONE(blank->lump()->shell()->face()->geometry()))
        bore(tool, blank);
    else
        slab_hole(tool, blank);
    // Asked inside the bracket, so that a pending interrupt fails the call and undoes the cut.
    if (acis_interrupted())
        sys_error(kernel_errors::INTERRUPTED);
    tool->lose();
    API_END
    return result;
}

// Trims the blank by the sheet in tool. The tool is lost even where trim finds nothing to cut.
outcome api_intersect(BODY* tool, BODY* blank)
{
    API_BEGIN
    kernel_check_fail("api_intersect");
    check_bodies(tool, blank);
    map_tool(tool, blank);
    trim(tool, blank);
    if (acis_interrupted())
        sys_error(kernel_errors::INTERRUPTED);
    tool->lose();
    API_END
    return result;
}
