/*
 * Turns the faces of an entity into triangles held in a shared set of buffers, then reports them
 * to the installed mesh manager. Control runs from api_facet_entity through faces_for to
 * facet_face, which picks a method by surface type and falls back to ear clipping in the parameter
 * plane. Edge points are computed once per edge and looked up by the later faces, so neighbouring
 * faces meet at identical points. Each face method appends nodes and triangles in whatever winding
 * is handy, and orient settles the winding afterwards. facet_to_buffers runs the same steps on
 * buffers of its own, without a manager.
 */
#include "Faceter.h"

#include "ApiBracket.h"
#include "KernelBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace kernel_build;

namespace {

// Both pointers are borrowed: they are stored, replaced and reset here but never deleted, so the
// objects must outlive their use by api_facet_entity.
MESH_MANAGER* g_manager = nullptr;
REFINEMENT* g_default_ref = nullptr;
const REFINEMENT g_builtin_ref;  // 45 degrees, 0.02

// A mesh vertex. Every face adds its own nodes, so a point on a shared edge appears once per face
// with the same position but possibly another normal and other parameters.
struct Node {
    SPAposition p;
    SPAunit_vector n;
    SPApar_pos uv;
};

// Pointer-keyed open-addressing table, reused between calls.
class EdgeTable {
public:
    // The capacity stays a power of two, since probing masks the hash instead of dividing. For 24
    // expected keys the loop asks for at least 50 slots and stops at 64. A table that is already
    // larger is kept, and only its keys are cleared: edge_points writes a value whenever it adds
    // the key, before anything reads it.
    void reset(std::size_t expected)
    {
        std::size_t cap = 16;
        while (cap < 2 * expected + 2)
            cap <<= 1;
        if (keys_.size() < cap) {
            keys_.assign(cap, nullptr);
            vals_.assign(cap, {});
        } else {
            std::fill(keys_.begin(), keys_.end(), nullptr);
        }
        used_ = 0;
    }
    // Slot of key; inserted (with empty value) when absent.
    std::pair<int, int>* find_or_add(const EDGE* key, bool& added)
    {
        // At most half of the slots are ever filled, so probing always meets the key or a free
        // slot and ends. Doubling needs a non-empty table, so reset has to run before the first
        // lookup. The pointer returned below points into vals_ and holds only until the next
        // growth or reset.
        if (2 * (used_ + 1) > keys_.size()) {
            grow();
        }
        const std::size_t mask = keys_.size() - 1;
        // The shift drops low address bits that alignment tends to make equal. grow must compute
        // the same hash, or keys it has moved would no longer be found.
        std::size_t h = (reinterpret_cast<std::uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            if (keys_[i] == key) {
                added = false;
                return &vals_[i];
            }
            if (!keys_[i]) {
                keys_[i] = key;
                ++used_;
                added = true;
                return &vals_[i];
            }
        }
    }

private:
    // A wider mask changes the home slot of a key, so every key is inserted again rather than
    // copied across. The keys are already distinct, so a free slot is all that has to be looked
    // for.
    void grow()
    {
        std::vector<const EDGE*> k(keys_.size() * 2, nullptr);
        std::vector<std::pair<int, int>> v(k.size());
        const std::size_t mask = k.size() - 1;
        for (std::size_t j = 0; j < keys_.size(); ++j)
            if (keys_[j]) {
                std::size_t h = (reinterpret_cast<std::uintptr_t>(keys_[j]) >> 4) * 0x9E3779B97F4A7C15ull;
                std::size_t i = h & mask;
                while (k[i])
                    i = (i + 1) & mask;
                k[i] = keys_[j];
                v[i] = vals_[j];
            }
        keys_.swap(k);
        vals_.swap(v);
    }
    std::vector<const EDGE*> keys_;
    std::vector<std::pair<int, int>> vals_;
    std::size_t used_ = 0;
};

struct P2 {
    double x, y;
};

// Every buffer the faceter needs, kept between calls so that faceting many
// bodies allocates nothing once the buffers have grown.
struct Scratch {
    // Nodes of all faces handled so far, in face order; triangles refer to them by index.
    std::vector<Node> nodes;
    // Three node indexes per triangle, so triangle t starts at 3 * t.
    std::vector<int> tris;
    std::vector<std::pair<FACE*, int>> faces;  // face, first triangle
    EdgeTable edge_table;
    // Points of all edges, one run after another. The pairs in edge_table are offset and point
    // count into this vector, so the two must be emptied together.
    std::vector<SPAposition> edge_pts;
    // per face
    std::vector<SPAposition> poly;  // loop points of the face
    std::vector<int> loop_start;    // offsets into poly (and one past the end)
    // Two-dimensional images of the points in poly, in the same order.
    std::vector<P2> p2;
    // ring_a and ring_b hold the two boundary rows of a face. row is working space of zip, so it
    // must not be passed to zip as one of its rows.
    std::vector<int> ring_a, ring_b, row;
    std::vector<double> pa, pb;
    std::vector<int> merged, prev, next;
    // The previous and the current inner row of a band or zone, swapped after each step.
    std::vector<int> row_x, row_y;
    std::vector<FACE*> face_list;
    std::vector<double> zq;
    std::vector<char> alive;
};

// There is one instance for the whole process. Calls to api_facet_entity must therefore not
// overlap, which also rules out starting another one from a callback of the mesh manager.
Scratch& scratch()
{
    static Scratch s;
    return s;
}

double radians(double deg) { return deg * kPi / 180.0; }

// --- edges -------------------------------------------------------------------------

double curve_radius(const CURVE* c)
{
    // A radius of 0 switches off the chord height test in facet_arc_segments, leaving only the
    // angle limit.
    if (!is_ELLIPSE(c))
        return 0;
    auto* e = static_cast<const ELLIPSE*>(c);
    const double a = e->major_axis().len();
    const double r = e->radius_ratio();
    // For half axes a and b = a * r the largest radius of curvature is the longer one squared over
    // the shorter one. With a = 10, a ratio of 0.5 gives 20 and a ratio of 2 gives 40. The lower
    // bound on r prevents a division by zero.
    return r >= 1 ? a * r * r : a / std::max(r, 1e-6);  // largest radius of curvature
}

// Largest radius of the rings of a cone band (a cone face between two
// single-circle loops); 0 for any other face. Both rings of a band are divided
// like the larger one, so that the rows match along the band.
double cone_band_radius(const FACE* f)
{
    LOOP* l0 = f->loop();
    LOOP* l1 = l0 ? l0->next() : nullptr;
    if (!l1 || l1->next() || !l0->start() || !l1->start() || l0->start()->next() != l0->start() ||
        l1->start()->next() != l1->start() || !is_ELLIPSE(l0->start()->edge()->geometry()) ||
        !is_ELLIPSE(l1->start()->edge()->geometry()))
        return 0;
    return std::max(curve_radius(l0->start()->edge()->geometry()), curve_radius(l1->start()->edge()->geometry()));
}

// Segments of a circular edge: its own chord height, and what each face along
// it needs of its rings. On a sphere or torus the rings get half of the
// deviation budget (the rows across take the other half), with the largest
// ring radius the face can have: a sphere's rings reach its radius, a torus's
// rings about its axis reach R + r and its rings about the tube are r.
int edge_segments(const EDGE* e, const REFINEMENT& ref)
{
    const CURVE* c = e->geometry();
    const double angle = e->param_range().length();
    // The count starts with the need of the edge itself and is only ever raised by the faces
    // around it. The strictest face wins, and all of them use the same division.
    int n = facet_arc_segments(angle, curve_radius(c), ref);
    COEDGE* first = e->coedge();
    COEDGE* co = first;
    int guard = 0;
    // Walks the partner ring of the edge. It ends at a null partner, on return to the first
    // coedge, or after 64 steps if the ring never closes.
    while (co && guard++ < 64) {
        const FACE* f = co->loop() ? co->loop()->face() : nullptr;
        const SURFACE* s = f ? f->geometry() : nullptr;
        if (s && is_CONE(s)) {
            n = std::max(n, facet_arc_segments(angle, cone_band_radius(f), ref));
        } else if (s && is_SPHERE(s)) {
            n = std::max(n, facet_arc_segments(angle, static_cast<const SPHERE*>(s)->radius(), ref, kDoublyCurvedShare));
        } else if (s && is_TORUS(s)) {
            auto* t = static_cast<const TORUS*>(s);
            // The cast relies on edge_points, which asks for segments only when the curve is an
            // ellipse.
            auto* el = static_cast<const ELLIPSE*>(c);
            // A circle about the tube has a normal square to the torus axis, a centre at the major
            // radius from the torus centre, and the minor radius as its own. With radii 10 and 2
            // such a circle is judged with radius 2, and any other one with 12.
            const bool about_tube = std::fabs(el->normal() % t->normal()) < 1e-6 &&
                                    std::fabs(distance_to_point(el->centre(), t->centre()) - t->major_radius()) < 1e-6 &&
                                    std::fabs(el->major_axis().len() - t->minor_radius()) < 1e-6;
            const double radius = about_tube ? t->minor_radius() : t->major_radius() + t->minor_radius();
            n = std::max(n, facet_arc_segments(angle, radius, ref, kDoublyCurvedShare));
        }
        co = co->partner();
        if (co == first)
            break;
    }
    return n;
}

// Points of the edge from its start vertex to its end vertex (ends exact).
std::pair<int, int> edge_points(Scratch& s, const EDGE* e, const REFINEMENT& ref)
{
    bool added = false;
    // The first face to reach an edge fixes its points, and later faces get the same run whatever
    // refinement they bring. Without this, two faces could divide their common edge differently
    // and leave gaps. Nothing below adds to the table, so slot stays valid until it is written.
    std::pair<int, int>* slot = s.edge_table.find_or_add(e, added);
    if (!added)
        return *slot;
    const int off = static_cast<int>(s.edge_pts.size());
    const SPAposition ps = e->start_pos(), pe = e->end_pos();
    // One segment serves straight edges and edges without a curve: just the two end positions.
    int n = 1;
    const CURVE* c = e->geometry();
    if (c && is_ELLIPSE(c)) {
        n = edge_segments(e, ref);
    }
    s.edge_pts.push_back(ps);
    // Only inner points are evaluated on the curve; the ends are the vertex positions, so all
    // edges meeting at a vertex agree exactly. With n = 4 the run is the start, three inner points
    // and the end, which is n + 1 points.
    if (n > 1) {
        double ts, te;
        edge_walk(e, ts, te);
        for (int i = 1; i < n; ++i)
            s.edge_pts.push_back(c->eval(ts + (te - ts) * i / n));
    }
    s.edge_pts.push_back(pe);
    *slot = {off, n + 1};
    return *slot;
}

// Appends the loop's points (each coedge without its last point) to out.
void loop_points(Scratch& s, LOOP* l, const REFINEMENT& ref, std::vector<SPAposition>& out)
{
    COEDGE* c = l->start();
    int guard = 0;
    do {
        // The last point of a coedge is the first of the next one, so it is left out. For a run of
        // five points a forward coedge gives points 0 to 3 and a reversed one gives 4 down to 1. A
        // closed edge alone in its loop thus has no repeated point.
        const std::pair<int, int> r = edge_points(s, c->edge(), ref);
        if (c->sense() == FORWARD) {
            for (int i = 0; i + 1 < r.second; ++i)
                out.push_back(s.edge_pts[static_cast<std::size_t>(r.first + i)]);
        } else {
            for (int i = r.second - 1; i > 0; --i)
                out.push_back(s.edge_pts[static_cast<std::size_t>(r.first + i)]);
        }
        c = c->next();
    } while (c && c != l->start() && ++guard < 1000000);
}

// --- nodes and triangles --------------------------------------------------------------------

int add_node(Scratch& s, const FACE* f, const SPAposition& p)
{
    const SURFACE* surf = f->geometry();
    const SPApar_pos uv = surf->param(p);
    SPAunit_vector n = surf->eval_normal(uv);
    // The surface normal is turned to the side of the face here, since orient later takes the node
    // normals as the reference for the winding.
    if (f->sense() == REVERSED)
        n = -n;
    s.nodes.push_back({p, n, uv});
    return static_cast<int>(s.nodes.size()) - 1;
}

void add_tri(Scratch& s, int a, int b, int c)
{
    // Compares indexes, not positions. Repeated indexes arise when a closed row has a single node
    // and zip steps from it to itself.
    if (a == b || b == c || a == c)
        return;
    s.tris.push_back(a);
    s.tris.push_back(b);
    s.tris.push_back(c);
}

// Makes each of the face's triangles (from first_tri on) wind anticlockwise
// about its node normals.
void orient(Scratch& s, std::size_t first_tri)
{
    for (std::size_t t = first_tri; t < s.tris.size(); t += 3) {
        const Node& a = s.nodes[static_cast<std::size_t>(s.tris[t])];
        const Node& b = s.nodes[static_cast<std::size_t>(s.tris[t + 1])];
        const Node& c = s.nodes[static_cast<std::size_t>(s.tris[t + 2])];
        // The sign of the cross product against the sum of the three normals decides, so one
        // slightly tilted normal does not. Swapping the last two corners reverses the winding, and
        // a triangle with no area is left as it is.
        if (((b.p - a.p) * (c.p - a.p)) % (a.n + b.n + c.n) < 0)
            std::swap(s.tris[t + 1], s.tris[t + 2]);
    }
}

// --- ear clipping ------------------------------------------------------------------------

double cross(const P2& a, const P2& b, const P2& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// All tests are strict, so segments that only touch, share an end or lie on one line do not count
// as crossing. A bridge has to end at a contour vertex, and the two edges meeting there must not
// block it.
bool segments_cross(const P2& a, const P2& b, const P2& c, const P2& d)
{
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Sums the cross products of successive points, closing from the last back to the first. The
// result is positive for an anticlockwise loop, 1 for such a unit square, and 0 for an empty
// range.
double signed_area(const std::vector<P2>& p, int from, int to)
{
    double a = 0;
    for (int i = from; i < to; ++i) {
        const P2& u = p[static_cast<std::size_t>(i)];
        const P2& v = p[static_cast<std::size_t>(i + 1 < to ? i + 1 : from)];
        a += u.x * v.y - v.x * u.y;
    }
    return 0.5 * a;
}

// Triangulates the polygon given by s.merged (indexes into s.p2; node = base + index).
void ear_clip(Scratch& s, int base)
{
    std::vector<int>& m = s.merged;
    const int n = static_cast<int>(m.size());
    if (n < 3)
        return;
    // The remaining contour is a ring linked through prev and next. The links are positions in
    // merged, not point indexes, because a bridged contour holds its bridge points twice and each
    // copy needs its own neighbours.
    s.prev.resize(static_cast<std::size_t>(n));
    s.next.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        s.prev[static_cast<std::size_t>(i)] = (i + n - 1) % n;
        s.next[static_cast<std::size_t>(i)] = (i + 1) % n;
    }
    auto P = [&](int i) -> const P2& { return s.p2[static_cast<std::size_t>(m[static_cast<std::size_t>(i)])]; };
    // Compares coordinates, because the second copy of a bridge point lies exactly on a corner of
    // the candidate ear. Counted as a point inside, it would reject ears along every bridge.
    auto same = [&](int i, int j) {
        const P2& a = P(i);
        const P2& b = P(j);
        return a.x == b.x && a.y == b.y;
    };
    int left = n;
    int v = 0;
    int misses = 0;
    while (left > 3) {
        const int a = s.prev[static_cast<std::size_t>(v)], c = s.next[static_cast<std::size_t>(v)];
        bool ear = cross(P(a), P(v), P(c)) > 0;
        if (ear) {
            for (int k = s.next[static_cast<std::size_t>(c)]; k != a; k = s.next[static_cast<std::size_t>(k)]) {
                if (same(k, a) || same(k, v) || same(k, c))
                    continue;
                const P2& q = P(k);
                // Points on the border of the triangle count as inside, so no ear is cut whose
                // edge would run through another vertex.
                if (cross(P(a), P(v), q) >= 0 && cross(P(v), P(c), q) >= 0 && cross(P(c), P(a), q) >= 0) {
                    ear = false;
                    break;
                }
            }
        }
        // misses counts the corners rejected since the last cut. Once it exceeds the number left,
        // the whole ring has been tried without finding an ear, and the current corner is cut
        // anyway. With five corners left this happens after six rejections in a row. Every cut
        // shortens the ring, so the loop ends even on a self-touching contour.
        if (ear || misses > left) {
            if (cross(P(a), P(v), P(c)) > 0 || !ear)
                add_tri(s, base + m[static_cast<std::size_t>(a)], base + m[static_cast<std::size_t>(v)],
                        base + m[static_cast<std::size_t>(c)]);
            s.next[static_cast<std::size_t>(a)] = c;
            s.prev[static_cast<std::size_t>(c)] = a;
            --left;
            misses = 0;
            // The cut changed the angle at a, so that corner is tried next.
            v = a;
        } else {
            v = c;
            ++misses;
        }
    }
    const int a = s.prev[static_cast<std::size_t>(v)], c = s.next[static_cast<std::size_t>(v)];
    // The last three corners make a triangle only if they turn anticlockwise; a flat remainder is
    // dropped.
    if (cross(P(a), P(v), P(c)) > 0)
        add_tri(s, base + m[static_cast<std::size_t>(a)], base + m[static_cast<std::size_t>(v)],
                base + m[static_cast<std::size_t>(c)]);
}

// Polygon with holes in s.p2, loops at s.loop_start; the first loop with the
// largest area is the outer one. Bridges the holes in and clips ears.
void triangulate_polygon(Scratch& s, int base)
{
    // loop_start has one entry more than there are loops, the last being the end of the final
    // loop.
    const int nl = static_cast<int>(s.loop_start.size()) - 1;
    int outer = 0;
    // Starting below zero lets the first loop win even when its area is 0.
    double best = -1;
    for (int l = 0; l < nl; ++l) {
        const double a = std::fabs(signed_area(s.p2, s.loop_start[l], s.loop_start[l + 1]));
        if (a > best) {
            best = a;
            outer = l;
        }
    }
    // Lists the point indexes of a loop in the wanted direction. The outer loop runs anticlockwise
    // and the holes clockwise, so the inside stays on the left along the whole contour once they
    // are joined, as ear_clip expects.
    auto loop_indices = [&](int l, bool ccw, std::vector<int>& out) {
        const int from = s.loop_start[l], to = s.loop_start[l + 1];
        const bool is_ccw = signed_area(s.p2, from, to) > 0;
        out.clear();
        if (is_ccw == ccw)
            for (int i = from; i < to; ++i)
                out.push_back(i);
        else
            for (int i = to - 1; i >= from; --i)
                out.push_back(i);
    };
    loop_indices(outer, true, s.merged);
    // Holes by largest x first.
    std::vector<std::pair<double, int>> holes;
    for (int l = 0; l < nl; ++l) {
        if (l == outer)
            continue;
        double mx = -1e300;
        for (int i = s.loop_start[l]; i < s.loop_start[l + 1]; ++i)
            mx = std::max(mx, s.p2[static_cast<std::size_t>(i)].x);
        // The largest x is negated so that the plain ascending sort puts the rightmost hole first;
        // equal values are ordered by loop number.
        holes.push_back({-mx, l});
    }
    std::sort(holes.begin(), holes.end());
    std::vector<int> hole;
    for (std::size_t h = 0; h < holes.size(); ++h) {
        loop_indices(holes[h].second, false, hole);
        // A hole of fewer than two points encloses nothing and is not joined in.
        if (hole.size() < 2)
            continue;
        int mi = 0;
        for (int i = 1; i < static_cast<int>(hole.size()); ++i)
            if (s.p2[static_cast<std::size_t>(hole[static_cast<std::size_t>(i)])].x >
                s.p2[static_cast<std::size_t>(hole[static_cast<std::size_t>(mi)])].x)
                mi = i;
        const P2 M = s.p2[static_cast<std::size_t>(hole[static_cast<std::size_t>(mi)])];
        // Nearest outer vertex that sees M without crossing any edge.
        const int nm = static_cast<int>(s.merged.size());
        int chosen = -1;
        double chosen_d = 1e300;
        // Tries each contour vertex as the far end of a bridge from M, skipping those no nearer
        // than the best so far before the costly crossing tests.
        for (int k = 0; k < nm; ++k) {
            const P2& Pk = s.p2[static_cast<std::size_t>(s.merged[static_cast<std::size_t>(k)])];
            const double d = (Pk.x - M.x) * (Pk.x - M.x) + (Pk.y - M.y) * (Pk.y - M.y);
            if (d >= chosen_d)
                continue;
            bool blocked = false;
            // The contour already contains the bridges of earlier holes, so a new bridge cannot
            // cross those either.
            for (int e = 0; e < nm && !blocked; ++e) {
                const P2& a = s.p2[static_cast<std::size_t>(s.merged[static_cast<std::size_t>(e)])];
                const P2& b = s.p2[static_cast<std::size_t>(s.merged[static_cast<std::size_t>((e + 1) % nm)])];
                blocked = segments_cross(M, Pk, a, b);
            }
            // Starts at h, so the hole being joined is tested along with those still waiting; the
            // earlier ones are part of the contour by now.
            for (std::size_t hh = h; hh < holes.size() && !blocked; ++hh) {
                const int l = holes[hh].second;
                for (int i = s.loop_start[l]; i < s.loop_start[l + 1] && !blocked; ++i) {
                    const int j = i + 1 < s.loop_start[l + 1] ? i + 1 : s.loop_start[l];
                    blocked = segments_cross(M, Pk, s.p2[static_cast<std::size_t>(i)], s.p2[static_cast<std::size_t>(j)]);
                }
            }
            if (!blocked) {
                chosen = k;
                chosen_d = d;
            }
        }
        // If every vertex is blocked, the first one is used, so that the hole still becomes part
        // of a single contour.
        if (chosen < 0)
            chosen = 0;
        std::vector<int> spliced;
        spliced.reserve(s.merged.size() + hole.size() + 2);
        // The contour runs up to the chosen vertex, goes once round the hole from M back to M, and
        // resumes at the chosen vertex. With four outer points, chosen = 1, a hole of four and mi
        // = 2, the order is 0, 1, h2, h3, h0, h1, h2, 1, 2, 3. The bridge is walked both ways,
        // which adds two entries.
        for (int k = 0; k <= chosen; ++k)
            spliced.push_back(s.merged[static_cast<std::size_t>(k)]);
        for (std::size_t i = 0; i <= hole.size(); ++i)
            spliced.push_back(hole[(static_cast<std::size_t>(mi) + i) % hole.size()]);
        for (int k = chosen; k < nm; ++k)
            spliced.push_back(s.merged[static_cast<std::size_t>(k)]);
        s.merged.swap(spliced);
    }
    ear_clip(s, base);
}

// --- face kinds -----------------------------------------------------------------------------

void collect_loops(Scratch& s, FACE* f, const REFINEMENT& ref)
{
    // Refills poly and loop_start for one face, discarding those of the face before. Loops of 24
    // and 12 points give the offsets 0, 24 and 36, so loop l always spans entries l to l + 1.
    s.poly.clear();
    s.loop_start.clear();
    for (LOOP* l = f->loop(); l; l = l->next()) {
        s.loop_start.push_back(static_cast<int>(s.poly.size()));
        loop_points(s, l, ref, s.poly);
    }
    s.loop_start.push_back(static_cast<int>(s.poly.size()));
}

void facet_plane(Scratch& s, FACE* f, const REFINEMENT& ref)
{
    collect_loops(s, f, ref);
    const SPAunit_vector n = face_normal(f, SPAposition());
    // With y as n cross x, the axes x, y and n are right-handed, so anticlockwise in p2 is also
    // anticlockwise about the face normal.
    const SPAunit_vector x = orthogonal(n);
    const SPAunit_vector y = normalise(n * x);
    const int base = static_cast<int>(s.nodes.size());
    s.p2.clear();
    const SPApar_pos dummy;
    for (const SPAposition& p : s.poly) {
        const SPAvector d = p - SPAposition();
        s.p2.push_back({d % x, d % y});
        // Exactly one node is added per polygon point, in the same order. triangulate_polygon
        // depends on it, as it takes base plus the point index for the node number.
        s.nodes.push_back({p, n, f->geometry()->param(p)});
    }
    (void)dummy;
    triangulate_polygon(s, base);
}

// Zips two rows of nodes whose parameters ascend (closed rows wrap once).
void zip(Scratch& s, const std::vector<int>& A, const std::vector<double>& pa, const std::vector<int>& B,
         const std::vector<double>& pb, bool closed)
{
    const int na = static_cast<int>(A.size()), nb = static_cast<int>(B.size());
    if (na == 0 || nb == 0)
        return;
    if (!closed) {
        int i = 0, j = 0;
        while (i < na - 1 || j < nb - 1) {
            // Steps along whichever row has the nearer next parameter, which keeps the triangles
            // from slanting. For parameters 0, 1, 2 against 0, 2 it steps twice along A and then
            // once along B. Each step adds one triangle, so the rows give (na - 1) + (nb - 1) of
            // them.
            if (i < na - 1 && (j == nb - 1 || pa[static_cast<std::size_t>(i + 1)] <= pb[static_cast<std::size_t>(j + 1)])) {
                add_tri(s, A[static_cast<std::size_t>(i)], A[static_cast<std::size_t>(i + 1)], B[static_cast<std::size_t>(j)]);
                ++i;
            } else {
                add_tri(s, A[static_cast<std::size_t>(i)], B[static_cast<std::size_t>(j + 1)], B[static_cast<std::size_t>(j)]);
                ++j;
            }
        }
        return;
    }
    // Start B at the point nearest in parameter to A's first.
    int j0 = 0;
    // The rows may start anywhere on their rings, so B is first turned to begin next to A.
    // remainder brings the difference into half a turn either way, so values on both sides of the
    // seam compare as close.
    double bestd = 1e300;
    for (int j = 0; j < nb; ++j) {
        double d = std::remainder(pb[static_cast<std::size_t>(j)] - pa[0], kTwoPi);
        if (std::fabs(d) < bestd) {
            bestd = std::fabs(d);
            j0 = j;
        }
    }
    std::vector<int>& Bi = s.row;
    Bi.clear();
    std::vector<double>& q = s.zq;
    q.clear();
    // The shift is a whole number of turns that brings the starting point of B onto the branch of
    // A. For pa[0] = 0.1 and a B value of 6.2 it is one turn back, so B starts at about -0.083.
    const double shift = pa[0] + std::remainder(pb[static_cast<std::size_t>(j0)] - pa[0], kTwoPi) - pb[static_cast<std::size_t>(j0)];
    for (int k = 0; k <= nb; ++k) {
        const int j = (j0 + k) % nb;
        Bi.push_back(B[static_cast<std::size_t>(j)]);
        // Entries taken after running past the end of B lie one turn further on, which keeps q
        // ascending. With nb = 4 and j0 = 3 the order is 3, 0, 1, 2, 3, the last four raised by a
        // turn. The closing entry repeats the first node.
        q.push_back(pb[static_cast<std::size_t>(j)] + shift + (j0 + k >= nb ? kTwoPi : 0.0));
    }
    auto PA = [&](int i) { return i < na ? pa[static_cast<std::size_t>(i)] : pa[0] + kTwoPi; };
    auto IA = [&](int i) { return A[static_cast<std::size_t>(i % na)]; };
    int i = 0, j = 0;
    while (i < na || j < nb) {
        // The tests on i and j come first, so neither row is read past its closing entry. A full
        // run adds na + nb triangles.
        if (i < na && (j == nb || PA(i + 1) <= q[static_cast<std::size_t>(j + 1)])) {
            add_tri(s, IA(i), IA(i + 1), Bi[static_cast<std::size_t>(j)]);
            ++i;
        } else {
            add_tri(s, IA(i), Bi[static_cast<std::size_t>(j + 1)], Bi[static_cast<std::size_t>(j)]);
            ++j;
        }
    }
}

// Unwrapped parameters along a row; makes them ascend (reversing the row if needed).
void ascend(std::vector<int>& row, std::vector<double>& p)
{
    // Each value is moved to the branch nearest its predecessor: 3.0 followed by -3.0 becomes 3.0
    // and 3.283. This needs neighbours less than half a turn apart; facet_arc_segments gives a
    // full turn at least three segments.
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] + std::remainder(p[i] - p[i - 1], kTwoPi);
    if (p.size() > 1 && p.back() < p.front()) {
        // The node row is reversed together with its parameters, so entry i of one still belongs
        // to entry i of the other.
        std::reverse(row.begin(), row.end());
        std::reverse(p.begin(), p.end());
    }
}

// Parameter of a surface point in the direction the rows run around (ring)
// and across (q) them.
struct RingParam {
    const SURFACE* surf;
    bool swap;  // torus rows at constant u: ring parameter is v
    double ring(const SPApar_pos& uv) const { return swap ? uv.v : uv.u; }
    double across(const SPApar_pos& uv) const { return swap ? uv.u : uv.v; }
    SPAposition eval(double ring_p, double q) const
    {
        return surf->eval_position(swap ? SPApar_pos(q, ring_p) : SPApar_pos(ring_p, q));
    }
};

void rails_from_loop(Scratch& s, FACE* f, int from, int to, std::vector<int>& row)
{
    row.clear();
    for (int i = from; i < to; ++i)
        row.push_back(add_node(s, f, s.poly[static_cast<std::size_t>(i)]));
}

// A face of revolution between two closed rows (band), with rows added across
// it where the surface bends that way.
bool facet_band(Scratch& s, FACE* f, const REFINEMENT& ref)
{
    // Reads loop_start and poly, so collect_loops must have run for this face and found two loops.
    const SURFACE* surf = f->geometry();
    RingParam rp{surf, false};
    std::vector<int>& A = s.ring_a;
    std::vector<int>& B = s.ring_b;
    rails_from_loop(s, f, s.loop_start[0], s.loop_start[1], A);
    rails_from_loop(s, f, s.loop_start[1], s.loop_start[2], B);
    if (is_TORUS(surf)) {
        // Rows around the tube (u constant) or around the axis (v constant).
        double du = 0, dv = 0;
        for (std::size_t i = 1; i < A.size(); ++i) {
            du += std::fabs(std::remainder(s.nodes[static_cast<std::size_t>(A[i])].uv.u - s.nodes[static_cast<std::size_t>(A[i - 1])].uv.u, kTwoPi));
            dv += std::fabs(std::remainder(s.nodes[static_cast<std::size_t>(A[i])].uv.v - s.nodes[static_cast<std::size_t>(A[i - 1])].uv.v, kTwoPi));
        }
        // Along a ring its own parameter covers nearly a full turn while the other one hardly
        // moves, so the larger sum tells which of the two runs round.
        rp.swap = dv > du;
    }
    auto params = [&](const std::vector<int>& row, std::vector<double>& p) {
        p.clear();
        for (int id : row)
            p.push_back(rp.ring(s.nodes[static_cast<std::size_t>(id)].uv));
    };
    params(A, s.pa);
    ascend(A, s.pa);
    params(B, s.pb);
    ascend(B, s.pb);
    // How far across, and which way: into the face from row A.
    const Node& a0 = s.nodes[static_cast<std::size_t>(A[0])];
    const Node& b0 = s.nodes[static_cast<std::size_t>(B[0])];
    double qa = rp.across(a0.uv), qb = rp.across(b0.uv);
    // A cone is straight from ring to ring, so it keeps a single step and its two rings are zipped
    // directly.
    int rows = 1;
    double dq = qb - qa;
    if (is_TORUS(surf)) {
        auto* t = static_cast<const TORUS*>(surf);
        // The face lies left of loop 0's direction about the outward normal.
        COEDGE* c0 = f->loop()->start();
        const SPAposition p0 = c0->start()->geometry()->coords();
        const SPAvector inward = face_normal(f, p0) * coedge_tangent(c0, 0.0);
        const SPApar_pos uv0 = surf->param(p0);
        const double eps = 1e-4;
        const SPAvector dir = rp.eval(rp.ring(uv0), rp.across(uv0) + eps) - rp.eval(rp.ring(uv0), rp.across(uv0));
        // A tiny step across the rows is compared with the direction into the face, telling
        // whether the face lies towards rising or falling values from row A.
        const bool up = (inward % dir) > 0;
        // Two rings split a torus into two bands, and the direction found above selects one. With
        // qa = 0 and qb a quarter turn, going up gives a quarter turn and going down gives minus
        // three quarters. Rings at the same place give a full turn rather than an empty band.
        dq = std::remainder(qb - qa, kTwoPi);
        if (up && dq <= 1e-9)
            dq += kTwoPi;
        if (!up && dq >= -1e-9)
            dq -= kTwoPi;
        // The arcs that cross the rows set the number of steps. Across rings about the tube they
        // run round the axis, at most major plus minor radius out; across rings about the axis
        // they follow the tube.
        const double radius = rp.swap ? t->major_radius() + t->minor_radius() : t->minor_radius();
        rows = facet_arc_segments(std::fabs(dq), radius, ref, kDoublyCurvedShare);
    }
    // Rows across the band share row A's ring parameters.
    std::vector<int>& prev_row = s.row_x;
    std::vector<int>& r = s.row_y;
    prev_row.assign(A.begin(), A.end());
    for (int k = 1; k < rows; ++k) {
        r.clear();
        for (std::size_t i = 0; i < A.size(); ++i) {
            const SPApar_pos uv = s.nodes[static_cast<std::size_t>(A[i])].uv;
            // Node i of an inner row has the ring parameter of node i of row A, so s.pa describes
            // all inner rows.
            r.push_back(add_node(s, f, rp.eval(rp.ring(uv), rp.across(uv) + dq * k / rows)));
        }
        zip(s, prev_row, s.pa, r, s.pa, true);
        prev_row.swap(r);
    }
    // The last step ends on the real boundary nodes of B, which may be more or fewer than those of
    // A. They are not evaluated anew, so the band fits the neighbouring face.
    zip(s, prev_row, s.pa, B, s.pb, true);
    return true;
}

// A patch of revolution bounded by [rail, rung, rail, rung].
bool facet_patch(Scratch& s, FACE* f, const REFINEMENT& ref)
{
    const std::vector<COEDGE*> ring = ring_of(f->loop()->start());
    // Both refusals come before any node is added, so facet_face can go on to another method
    // without leftovers.
    if (ring.size() != 4 || !is_CONE(f->geometry()))
        return false;
    int r0 = -1;
    // Looks for a curved edge whose two neighbours are straight. For the order straight, arc,
    // straight, arc the match is at 1, and the opposite rail is then at 3.
    for (int k = 0; k < 2; ++k)
        if (is_STRAIGHT(ring[static_cast<std::size_t>(k + 1)]->edge()->geometry()) &&
            is_STRAIGHT(ring[static_cast<std::size_t>(k + 3) % 4]->edge()->geometry()) &&
            !is_STRAIGHT(ring[static_cast<std::size_t>(k)]->edge()->geometry()))
            r0 = k;
    if (r0 < 0)
        return false;
    // Opposite edges of a loop run in opposite directions, so the first rail is taken backwards to
    // make both run alike. Unlike loop_points this keeps both end points, because an open row
    // needs its corners.
    auto rail = [&](COEDGE* c, bool reversed, std::vector<int>& row) {
        row.clear();
        const std::pair<int, int> r = edge_points(s, c->edge(), ref);
        const bool fwd = (c->sense() == FORWARD) != reversed;
        for (int i = 0; i < r.second; ++i) {
            const int k = fwd ? r.first + i : r.first + r.second - 1 - i;
            row.push_back(add_node(s, f, s.edge_pts[static_cast<std::size_t>(k)]));
        }
    };
    rail(ring[static_cast<std::size_t>(r0)], true, s.ring_a);
    rail(ring[static_cast<std::size_t>(r0 + 2)], false, s.ring_b);
    auto params = [&](const std::vector<int>& row, std::vector<double>& p) {
        p.clear();
        for (int id : row)
            p.push_back(s.nodes[static_cast<std::size_t>(id)].uv.u);
        for (std::size_t i = 1; i < p.size(); ++i)
            p[i] = p[i - 1] + std::remainder(p[i] - p[i - 1], kTwoPi);
    };
    params(s.ring_a, s.pa);
    params(s.ring_b, s.pb);
    // Both rails run the same way; make the parameter ascend along them.
    if (s.pa.back() < s.pa.front()) {
        // Both rows are negated rather than reversed: 2, 1.5, 1 becomes -2, -1.5, -1. The order of
        // the nodes is untouched, so the rails still start at the same rung.
        for (double& v : s.pa)
            v = -v;
        for (double& v : s.pb)
            v = -v;
    }
    // Align the second rail's parameters with the first's branch.
    const double shift = std::remainder(s.pb.front() - s.pa.front(), kTwoPi) - (s.pb.front() - s.pa.front());
    // The shift is a whole number of turns: for first values 0 and 6.3 it is one turn back. zip
    // compares the parameters of open rows directly and does not wrap them itself.
    for (double& v : s.pb)
        v += shift;
    zip(s, s.ring_a, s.pa, s.ring_b, s.pb, false);
    return true;
}

// A cone between one circle and its apex: a fan.
bool facet_apex(Scratch& s, FACE* f, const REFINEMENT& ref)
{
    if (!is_CONE(f->geometry()))
        return false;
    auto* cone = static_cast<const CONE*>(f->geometry());
    COEDGE* c0 = f->loop()->start();
    // A zero sine means a cylinder, which has no apex and would cause a division by zero below.
    if (c0->next() != c0 || cone->sine_angle() == 0)
        return false;
    collect_loops(s, f, ref);
    rails_from_loop(s, f, s.loop_start[0], s.loop_start[1], s.ring_a);
    // The signed distance along the axis at which the radius shrinks to zero. With radius 5 and
    // equal positive sine and cosine it is -5, below the base circle.
    const double h = -cone->major_axis().len() * cone->cosine_angle() / cone->sine_angle();
    const SPAposition apex = cone->centre() + h * cone->normal();
    // The apex has no normal of its own; the axis pointing out of the cone stands in.
    SPAunit_vector n = normalise(h > 0 ? SPAvector(cone->normal()) : -cone->normal());
    if (f->sense() == REVERSED)
        n = -n;
    s.nodes.push_back({apex, n, SPApar_pos(0, h)});
    const int top = static_cast<int>(s.nodes.size()) - 1;
    const int m = static_cast<int>(s.ring_a.size());
    // One triangle per loop segment; the index wraps so that the last one closes on the first
    // node.
    for (int i = 0; i < m; ++i)
        add_tri(s, s.ring_a[static_cast<std::size_t>(i)], s.ring_a[static_cast<std::size_t>((i + 1) % m)], top);
    return true;
}

SPAvector slerp(const SPAunit_vector& a, const SPAunit_vector& b, double t)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos yields no
    // number, so it is clamped.
    const double c = std::max(-1.0, std::min(1.0, a % b));
    const double th = std::acos(c);
    // For nearly equal directions the sine below would be about zero, so the first direction is
    // returned without dividing by it.
    if (th < 1e-12)
        return a;
    const double sn = std::sin(th);
    return (std::sin((1 - t) * th) / sn) * a + (std::sin(t * th) / sn) * b;
}

// A zone between two circles about one axis through the centre: rows along
// the meridians from the first loop to the second.
bool facet_sphere_zone(Scratch& s, FACE* f, const REFINEMENT& ref)
{
    auto* sp = static_cast<const SPHERE*>(f->geometry());
    const SPAposition c = sp->centre();
    const double R = sp->radius();
    LOOP* l0 = f->loop();
    LOOP* l1 = l0->next();
    if (l1->next())
        return false;
    const ELLIPSE* circle[2] = {nullptr, nullptr};
    // Each loop must be a single closed edge on a true circle; an ellipse or a loop of several
    // edges is refused.
    for (int k = 0; k < 2; ++k) {
        COEDGE* co = (k == 0 ? l0 : l1)->start();
        if (!co || co->next() != co || !is_ELLIPSE(co->edge()->geometry()))
            return false;
        circle[k] = static_cast<const ELLIPSE*>(co->edge()->geometry());
        if (std::fabs(circle[k]->radius_ratio() - 1) > 1e-9)
            return false;
    }
    const SPAunit_vector axis = circle[0]->normal();
    auto on_axis = [&](const SPAposition& p) { return ((p - c) - ((p - c) % axis) * axis).len() < SPAresabs; };
    // Both circles must be square to the same axis through the sphere centre, or rows of constant
    // polar angle would not fit them. This is the last refusal and precedes the first add_node, so
    // the fallback starts without nodes from here.
    if (!parallel(axis, circle[1]->normal()) || !on_axis(circle[0]->centre()) || !on_axis(circle[1]->centre()))
        return false;
    collect_loops(s, f, ref);
    std::vector<int>& A = s.ring_a;
    std::vector<int>& B = s.ring_b;
    rails_from_loop(s, f, s.loop_start[0], s.loop_start[1], A);
    rails_from_loop(s, f, s.loop_start[1], s.loop_start[2], B);
    // Azimuths are measured in a frame about the axis of the circles, which need not match the
    // directions of the sphere's own parameters.
    const SPAunit_vector x0 = orthogonal(axis);
    const SPAunit_vector y0 = normalise(axis * x0);
    auto azimuths = [&](const std::vector<int>& row, std::vector<double>& p) {
        p.clear();
        for (int id : row) {
            const SPAvector d = s.nodes[static_cast<std::size_t>(id)].p - c;
            p.push_back(std::atan2(d % y0, d % x0));
        }
    };
    auto polar = [&](int id) {
        const SPAunit_vector d = normalise(s.nodes[static_cast<std::size_t>(id)].p - c);
        return std::acos(std::max(-1.0, std::min(1.0, d % axis)));
    };
    azimuths(A, s.pa);
    ascend(A, s.pa);
    azimuths(B, s.pb);
    ascend(B, s.pb);
    const double ta = polar(A[0]), tb = polar(B[0]);
    // The angle may be negative if the second circle is nearer the axis; facet_arc_segments takes
    // its size, and the interpolation below keeps its sign. From 60 to 120 degrees with m = 4 the
    // inner rows lie at 75, 90 and 105.
    const int m = std::max(1, facet_arc_segments(tb - ta, R, ref, kDoublyCurvedShare));
    std::vector<int>& prev_row = s.row_x;
    std::vector<int>& r = s.row_y;
    prev_row.assign(A.begin(), A.end());
    for (int k = 1; k < m; ++k) {
        const double t = ta + (tb - ta) * k / m;
        r.clear();
        // Inner rows repeat the azimuths of A, so only the final zip has to join rows of different
        // division.
        for (std::size_t i = 0; i < A.size(); ++i) {
            const double phi = s.pa[i];
            const SPAvector e = std::cos(phi) * x0 + std::sin(phi) * y0;
            r.push_back(add_node(s, f, c + R * (std::cos(t) * axis + std::sin(t) * e)));
        }
        zip(s, prev_row, s.pa, r, s.pa, true);
        prev_row.swap(r);
    }
    zip(s, prev_row, s.pa, B, s.pb, true);
    return true;
}

bool facet_sphere(Scratch& s, FACE* f, const REFINEMENT& ref)
{
    auto* sp = static_cast<const SPHERE*>(f->geometry());
    const SPAposition c = sp->centre();
    const double R = sp->radius();
    if (!f->loop()) {
        // Whole sphere: rows of latitude between two poles.
        const int n = facet_arc_segments(kTwoPi, R, ref, kDoublyCurvedShare);
        // At least two steps, so that there is a row between the poles for both fans to use. With
        // m = 4 and n = 8 there are three rows and 8 + 16 + 16 + 8 = 48 triangles.
        const int m = std::max(2, facet_arc_segments(kPi, R, ref, kDoublyCurvedShare));
        const int top = add_node(s, f, c + R * SPAvector(0, 0, 1));
        std::vector<int> prev_row;
        std::vector<double> prev_p;
        for (int k = 1; k < m; ++k) {
            const double lat = kPi / 2 - kPi * k / m;
            std::vector<int> r;
            std::vector<double> p;
            for (int i = 0; i < n; ++i) {
                const double lon = kTwoPi * i / n;
                r.push_back(add_node(s, f, c + R * SPAvector(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat))));
                p.push_back(lon);
            }
            if (k == 1)
                for (int i = 0; i < n; ++i)
                    add_tri(s, top, r[static_cast<std::size_t>(i)], r[static_cast<std::size_t>((i + 1) % n)]);
            else
                zip(s, prev_row, prev_p, r, p, true);
            prev_row.swap(r);
            prev_p.swap(p);
        }
        const int bottom = add_node(s, f, c - R * SPAvector(0, 0, 1));
        for (int i = 0; i < n; ++i)
            add_tri(s, bottom, prev_row[static_cast<std::size_t>((i + 1) % n)], prev_row[static_cast<std::size_t>(i)]);
        return true;
    }
    if (f->loop()->next())
        return facet_sphere_zone(s, f, ref);
    // A cap: rows from the loop towards the pole on the face's side.
    collect_loops(s, f, ref);
    rails_from_loop(s, f, s.loop_start[0], s.loop_start[1], s.ring_a);
    COEDGE* c0 = f->loop()->start();
    const SPAposition p0 = c0->start()->geometry()->coords();
    const SPAvector inward = face_normal(f, p0) * coedge_tangent(c0, 0.0);
    SPAunit_vector axis;
    if (is_ELLIPSE(c0->edge()->geometry())) {
        auto* el = static_cast<const ELLIPSE*>(c0->edge()->geometry());
        const SPAvector d = el->centre() - c;
        // The axis points from the sphere centre to the centre of the circle. For a great circle
        // the two coincide and leave no direction, so the normal of the circle is used.
        axis = d.len() > SPAresabs ? normalise(d) : el->normal();
    } else {
        SPAvector sum;
        for (int id : s.ring_a)
            sum += s.nodes[static_cast<std::size_t>(id)].p - c;
        axis = normalise(sum);
    }
    // The axis may still point to the wrong pole. The step from a boundary point to the right pole
    // has a positive part along the inward direction, which also holds for a cap larger than a
    // half sphere.
    if (((c + R * axis) - p0) % inward < 0)
        axis = -axis;
    const SPAposition pole = c + R * axis;
    double theta = 0;
    // The boundary point farthest from the pole sets the number of rows, so a boundary of uneven
    // distance is still divided finely enough at its widest place.
    for (int id : s.ring_a)
        theta = std::max(theta, std::acos(std::max(-1.0, std::min(1.0, normalise(s.nodes[static_cast<std::size_t>(id)].p - c) % axis))));
    const int m = std::max(1, facet_arc_segments(theta, R, ref, kDoublyCurvedShare));
    std::vector<int> prev_row = s.ring_a;
    // Every row is interpolated from the original boundary nodes, not from the row before, so k /
    // m is the fraction of the whole way to the pole.
    std::vector<int> dirs_row = s.ring_a;
    for (int k = 1; k < m; ++k) {
        std::vector<int> r;
        for (int id : dirs_row) {
            const SPAunit_vector d = normalise(s.nodes[static_cast<std::size_t>(id)].p - c);
            r.push_back(add_node(s, f, c + R * normalise(slerp(d, axis, double(k) / m))));
        }
        const int n = static_cast<int>(r.size());
        // Rows have equal node counts and matching positions, so each cell is simply split into
        // two triangles and zip is not needed.
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            add_tri(s, prev_row[static_cast<std::size_t>(i)], prev_row[static_cast<std::size_t>(j)], r[static_cast<std::size_t>(j)]);
            add_tri(s, prev_row[static_cast<std::size_t>(i)], r[static_cast<std::size_t>(j)], r[static_cast<std::size_t>(i)]);
        }
        prev_row.swap(r);
    }
    // The last row closes in a fan on the pole. A loop of 12 points with m = 4 gives 3 * 24 + 12 =
    // 84 triangles.
    const int top = add_node(s, f, pole);
    const int n = static_cast<int>(prev_row.size());
    for (int i = 0; i < n; ++i)
        add_tri(s, prev_row[static_cast<std::size_t>(i)], prev_row[static_cast<std::size_t>((i + 1) % n)], top);
    return true;
}

// Any other curved face: ear clipping in its parameter plane.
void facet_param_polygon(Scratch& s, FACE* f, const REFINEMENT& ref)
{
    collect_loops(s, f, ref);
    const int base = static_cast<int>(s.nodes.size());
    // Stretches the angle u by a radius of the surface, towards the size of a length. A positive
    // stretch of one axis changes neither turning directions nor which points lie inside, so it
    // affects only the distances used to pick bridges.
    double scale = 1;
    if (is_CONE(f->geometry()))
        scale = static_cast<const CONE*>(f->geometry())->major_axis().len();
    else if (is_TORUS(f->geometry()))
        scale = static_cast<const TORUS*>(f->geometry())->major_radius();
    else if (is_SPHERE(f->geometry()))
        scale = static_cast<const SPHERE*>(f->geometry())->radius();
    s.p2.clear();
    for (int l = 0; l + 1 < static_cast<int>(s.loop_start.size()); ++l) {
        double last = 0;
        for (int i = s.loop_start[l]; i < s.loop_start[l + 1]; ++i) {
            const int id = add_node(s, f, s.poly[static_cast<std::size_t>(i)]);
            double u = s.nodes[static_cast<std::size_t>(id)].uv.u;
            // Follows the loop across the seam by staying within half a turn of the previous
            // point: -3.1 after 3.1 becomes about 3.183. Without this the polygon would jump back
            // across the whole parameter range. Each loop starts on the branch of its own first
            // point.
            if (i > s.loop_start[l])
                u = last + std::remainder(u - last, kTwoPi);
            last = u;
            s.p2.push_back({u * scale, s.nodes[static_cast<std::size_t>(id)].uv.v});
        }
    }
    triangulate_polygon(s, base);
}

void facet_face(Scratch& s, FACE* f, const REFINEMENT& ref)
{
    // Remembers where this face's triangles start, so that orient leaves those of earlier faces
    // alone.
    const std::size_t first = s.tris.size();
    SURFACE* surf = f->geometry();
    if (!surf)
        return;
    if (is_PLANE(surf)) {
        facet_plane(s, f, ref);
    } else if (is_SPHERE(surf)) {
        if (!facet_sphere(s, f, ref))
            facet_param_polygon(s, f, ref);
    } else if (is_CONE(surf) || is_TORUS(surf)) {
        int nloops = 0;
        for (LOOP* l = f->loop(); l; l = l->next())
            ++nloops;
        bool done = false;
        if (nloops == 2) {
            // facet_band reads the collected loops, whereas facet_patch fetches its edges itself
            // and facet_apex collects the loop once its checks have passed.
            collect_loops(s, f, ref);
            done = facet_band(s, f, ref);
        } else if (nloops == 1) {
            done = facet_patch(s, f, ref) || facet_apex(s, f, ref);
        }
        if (!done)
            facet_param_polygon(s, f, ref);
    } else {
        sys_error(kernel_errors::FACET_FAILED);
    }
    orient(s, first);
}

// Appends to out without clearing it. The order of this walk becomes the order of faces, nodes and
// triangles in the mesh. An entity that is not a body, lump, shell or face raises WRONG_TYPE.
void faces_for(ENTITY* e, std::vector<FACE*>& out)
{
    auto shell_faces = [&](SHELL* sh) {
        for (FACE* f = sh->face(); f; f = f->next())
            out.push_back(f);
    };
    auto lump_faces = [&](LUMP* l) {
        for (SHELL* sh = l->shell(); sh; sh = sh->next())
            shell_faces(sh);
    };
    if (is_BODY(e)) {
        for (LUMP* l = static_cast<BODY*>(e)->lump(); l; l = l->next())
            lump_faces(l);
    } else if (is_LUMP(e)) {
        lump_faces(static_cast<LUMP*>(e));
    } else if (is_SHELL(e)) {
        shell_faces(static_cast<SHELL*>(e));
    } else if (is_FACE(e)) {
        out.push_back(static_cast<FACE*>(e));
    } else {
        sys_error(kernel_errors::WRONG_TYPE);
    }
}

}  // namespace

int facet_arc_segments(double angle, double radius, const REFINEMENT& ref, double share)
{
    angle = std::fabs(angle);
    // Written as a negated comparison so that an angle that is not a number also ends here with
    // one segment.
    if (!(angle >= 1e-12))
        return 1;
    double n = 1;
    const double ntol = radians(ref.get_normal_tol());
    // The small subtraction keeps rounding from adding a segment: a full turn at 45 degrees is 8
    // even if the quotient comes out a hair above it.
    if (ntol > 0)
        n = std::max(n, std::ceil(angle / ntol - 1e-9));
    const double dev = ref.get_surface_deviation();
    share = std::min(1.0, std::max(0.0, share));
    // A deviation as large as the radius puts no useful limit on the chord, and a radius of 0
    // means that none is known; both leave the count to the angle limit.
    if (dev > 0 && dev < radius && share > 0) {
        // Half the chord, squared, against its share of r^2 - (r - dev)^2: with
        // share 1 the chord stands dev off the arc; two directions whose shares
        // add to 1 keep the circumcircle of a cell, and so the cell, within dev.
        const double u = 1 - dev / radius;
        // For radius 1 and deviation 0.02, share 1 gives a half angle of about 0.2003 and 16
        // segments for a full turn. Share 0.5 gives about 0.1412 and 23 segments.
        const double half = std::asin(std::sqrt(share * (1 - u * u)));
        n = std::max(n, std::ceil(angle / (2 * half) - 1e-9));
    }
    // Two segments of a full turn would fall on each other and enclose nothing.
    if (angle >= kTwoPi - 1e-9)
        n = std::max(n, 3.0);
    // The limit is applied while n is still a double, so a huge count cannot overflow the
    // conversion to int.
    return static_cast<int>(std::min(n, static_cast<double>(kMaxArcSegments)));
}

// Back to no manager and no default refinement (the modeller stops).
void kernel_reset_faceter()
{
    g_manager = nullptr;
    g_default_ref = nullptr;
}

// The manager is used by later calls of api_facet_entity. With null the faces are still
// triangulated and errors still found, but nothing is reported.
outcome api_set_mesh_manager(MESH_MANAGER* mm)
{
    g_manager = mm;
    return outcome(0);
}

outcome api_get_mesh_manager(MESH_MANAGER*& mm)
{
    mm = g_manager;
    return outcome(0);
}

// Stores the pointer, not a copy, so later changes to the object take effect in the next faceting.
// Null brings back the built-in refinement.
outcome api_set_default_refinement(REFINEMENT* ref)
{
    g_default_ref = ref;
    return outcome(0);
}

outcome api_get_default_refinement(REFINEMENT*& ref)
{
    ref = g_default_ref;
    return outcome(0);
}

outcome api_facet_entity(ENTITY* entity, facet_options*)
{
    // Faceting stores nothing on entities: no bulletins, so no bracket of its own
    // beyond error capture.
    outcome result(0);
    try {
        kernel_check_fail("api_facet_entity");
        if (!entity)
            sys_error(kernel_errors::NULL_ENTITY);
        Scratch& s = scratch();
        // Clearing keeps the memory for the next call. edge_pts and edge_table have to be emptied
        // in the same call, or offsets of the last mesh would be read into the new points.
        s.nodes.clear();
        s.tris.clear();
        s.faces.clear();
        s.edge_pts.clear();
        std::vector<FACE*>& faces = s.face_list;
        faces.clear();
        faces_for(entity, faces);
        // Four edges per face is only a starting size; the table grows when a body has more.
        s.edge_table.reset(faces.size() * 4);
        MESH_MANAGER* mm = g_manager;
        // The manager's choice for a face comes first, then the default refinement, then the
        // built-in one.
        const REFINEMENT& fallback = g_default_ref ? *g_default_ref : g_builtin_ref;
        if (mm)
            mm->begin_global_mesh_output(entity);
        for (FACE* f : faces) {
            // Asked once per face, so an interruption takes effect between faces. Like any error
            // raised in this loop it goes to the handler below before any count, node or polygon
            // has been announced.
            if (acis_interrupted())
                sys_error(kernel_errors::INTERRUPTED);
            REFINEMENT* chosen = nullptr;
            logical use = TRUE;
            if (mm)
                mm->check_applicable_refinement(f, use, chosen);
            // Recorded before the face is triangulated, so the number is that of its first
            // triangle.
            s.faces.push_back({f, static_cast<int>(s.tris.size() / 3)});
            facet_face(s, f, chosen ? *chosen : fallback);
        }
        if (mm) {
            const int polys = static_cast<int>(s.tris.size() / 3);
            const int nodes = static_cast<int>(s.nodes.size());
            mm->announce_counts(polys, nodes, 3 * polys);
            // All nodes are announced before the first polygon, so each index in a polygon refers
            // to a node the manager has already received.
            for (int i = 0; i < nodes; ++i) {
                const Node& n = s.nodes[static_cast<std::size_t>(i)];
                mm->announce_indexed_node(i, n.uv, n.p, n.n);
            }
            const bool with_data = mm->need_indexed_polynode_with_data() != FALSE;
            for (std::size_t k = 0; k < s.faces.size(); ++k) {
                FACE* f = s.faces[k].first;
                const int t0 = s.faces[k].second;
                // The triangles of a face end where those of the next begin. With starts 0, 2, 2
                // and five triangles the second face has none; it is announced all the same.
                const int t1 = k + 1 < s.faces.size() ? s.faces[k + 1].second : polys;
                mm->announce_polygon_model_face(f);
                for (int p = t0; p < t1; ++p) {
                    mm->start_indexed_polygon(p, 3, 0);
                    for (int j = 0; j < 3; ++j) {
                        const int node = s.tris[static_cast<std::size_t>(3 * p + j)];
                        // The pointer argument carries the node number itself, not an address, so
                        // the manager must convert it back to an integer and never follow it.
                        if (with_data)
                            mm->announce_indexed_polynode(f, p, j, reinterpret_cast<void*>(static_cast<std::intptr_t>(node)));
                        else
                            mm->announce_indexed_polynode(p, j, node);
                    }
                    mm->end_indexed_polygon(p);
                }
            }
            mm->end_global_mesh_output(entity);
        }
    } catch (const acis_exception& e) {
        result = outcome(e.error_number(), e.get_error_info());
    }
    return result;
}

namespace kernel_build {
// Uses a Scratch of its own, so the shared buffers stay untouched. Errors are not caught here but
// pass to the caller. A wrong entity type is raised before out is cleared, leaving its old
// contents in place.
void facet_to_buffers(ENTITY* e, const REFINEMENT& ref, facet_buffers& out)
{
    Scratch s;
    std::vector<FACE*> faces;
    faces_for(e, faces);
    s.edge_table.reset(faces.size() * 4);
    out.nodes.clear();
    out.tris.clear();
    out.tri_face.clear();
    for (FACE* f : faces) {
        const std::size_t t0 = s.tris.size();
        facet_face(s, f, ref);
        // Adds one entry per triangle, so tri_face[t] is the face of the triangle whose corners
        // start at tris[3 * t].
        for (std::size_t t = t0; t < s.tris.size(); t += 3)
            out.tri_face.push_back(f);
    }
    // Keeps the positions only, in node order, so the indexes in tris stay valid for out.nodes.
    for (const Node& n : s.nodes)
        out.nodes.push_back(n.p);
    out.tris = s.tris;
}
}
