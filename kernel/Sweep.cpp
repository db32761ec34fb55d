/*
 * Turns planar faces and wire profiles into swept or revolved faces. api_sw_face_norm extends a
 * face into a solid through sweep_loops, api_sweep_with_options revolves a circle or a line about
 * the axis of a circular path, and api_sw_chain_wire revolves a chain of edges a full turn. Each
 * checks its input, builds the new faces beside the old ones and links them into the existing
 * shell near the end. Throughout, * between two vectors is the cross product and % the dot
 * product, and face senses are chosen so that outward normals leave the material.
 */
#include "Sweep.h"

#include "ApiBracket.h"
#include "ATTRIB.h"
#include "KernelBuild.h"

#include <cmath>
#include <map>

using namespace kernel_build;
using kernel_errors::BAD_ARGUMENT;
using kernel_errors::NULL_ENTITY;
using kernel_errors::SWEEP_UNSUPPORTED;
using kernel_errors::WRONG_TYPE;

namespace {

REVBIT opposite(REVBIT s) { return s == FORWARD ? REVERSED : FORWARD; }

// Links a face chain [first..last] in after `after` (or at the head of the shell).
void insert_faces(SHELL* shell, FACE* after, const std::vector<FACE*>& faces)
{
    if (faces.empty())
        return;
    // Read before any link changes, because after->next() is overwritten below and the faces
    // behind it would be lost from the chain.
    FACE* rest = after ? after->next() : shell->face();
    for (std::size_t i = 0; i + 1 < faces.size(); ++i)
        faces[i]->set_next(faces[i + 1]);
    faces.back()->set_next(rest);
    if (after)
        after->set_next(faces.front());
    else
        shell->set_face(faces.front());
    for (FACE* f : faces)
        if (f->shell() != shell)
            f->set_shell(shell);
}

// An empty shell leaves last null, and the faces then go in at the head.
void append_faces(SHELL* shell, const std::vector<FACE*>& faces)
{
    FACE* last = shell->face();
    while (last && last->next())
        last = last->next();
    insert_faces(shell, last, faces);
}

// Fits closed edges only, whose one coedge is a whole ring. next lets callers chain a second loop,
// as on a cylinder with a circle at each end.
LOOP* single_loop(EDGE* e, REVBIT s, LOOP* next = nullptr) { return ACIS_NEW LOOP(ACIS_NEW COEDGE(e, s, nullptr, nullptr), next); }

// A cone through two coaxial circles (centres fb and fo on the axis nrm); the
// base circle's radius vector is mb and the other's radius ro.
CONE* cone_between(const SPAposition& fb, const SPAunit_vector& nrm, const SPAvector& mb, const SPAposition& fo, double ro)
{
    // The signed height of the second circle above the base. Near zero it is refused, as the slope
    // below divides by it.
    const double h = (fo - fb) % nrm;
    require(std::fabs(h) > SPAresabs, kernel_errors::DEGENERATE);
    // The change of radius per unit of height, turned into the sine and cosine that CONE takes.
    // For radii 5 and 8 at height 4 it is 0.75, giving cosine 0.8 and sine 0.6. A cone that
    // narrows along nrm gets a negative sine.
    const double tan = (ro - mb.len()) / h;
    const double c = 1.0 / std::sqrt(1 + tan * tan);
    return ACIS_NEW CONE(fb, nrm, mb, 1.0, tan * c, c);
}

// Removes the wire from its shell (or body) and loses it with its edges.
void drop_wire(WIRE* w)
{
    ENTITY* owner = w->owner();
    // Returns the head of the chain without w: the next wire if w was the head, otherwise the old
    // head with w bridged over.
    auto unlink = [&](WIRE* head) -> WIRE* {
        if (head == w)
            return w->next();
        for (WIRE* x = head; x; x = x->next())
            if (x->next() == w) {
                x->set_next(w->next());
                break;
            }
        return head;
    };
    if (is_SHELL(owner))
        static_cast<SHELL*>(owner)->set_wire(unlink(static_cast<SHELL*>(owner)->wire()));
    else if (is_BODY(owner))
        static_cast<BODY*>(owner)->set_wire(unlink(static_cast<BODY*>(owner)->body_wire()));
    // w is cut off from the wires that stay before it is lost.
    w->set_next(nullptr);
    w->lose();
}

// Gives a body that has no lump a new lump and shell to hold the faces to come. Any other owner
// gives null, which the callers report as a bad profile.
SHELL* shell_of_wire(WIRE* w)
{
    ENTITY* owner = w->owner();
    if (is_SHELL(owner))
        return static_cast<SHELL*>(owner);
    if (is_BODY(owner)) {
        BODY* b = static_cast<BODY*>(owner);
        if (!b->lump())
            b->set_lump(ACIS_NEW LUMP(ACIS_NEW SHELL()));
        return b->lump()->shell();
    }
    return nullptr;
}

// Only the first edge of a wire or body is used as the path. Null means that no edge was found,
// and the caller refuses it.
EDGE* path_edge(ENTITY* path)
{
    if (is_EDGE(path))
        return static_cast<EDGE*>(path);
    if (is_BODY(path) && static_cast<BODY*>(path)->wire())
        return static_cast<BODY*>(path)->wire()->coedge()->edge();
    if (is_WIRE(path) && static_cast<WIRE*>(path)->coedge())
        return static_cast<WIRE*>(path)->coedge()->edge();
    return nullptr;
}

// Sense of a circle coedge at p so that, on a face with outward normal n there,
// the face lies to the left (inward points into the face).
REVBIT ring_sense(EDGE* circle, const SPAposition& p, const SPAunit_vector& n, const SPAvector& inward)
{
    const CURVE* c = circle->geometry();
    // The curve's own direction, turned round when the edge runs against it, so that the result is
    // a sense relative to the edge.
    SPAvector t = c->eval_deriv(c->param(p));
    if (circle->sense() == REVERSED)
        t = -t;
    // n crossed with the tangent points to the left of travel. With n along z and the tangent
    // along x, left is +y: an inward vector on that side gives FORWARD.
    return ((n * t) % inward) > 0 ? FORWARD : REVERSED;
}

}  // namespace

// --- sweep along the face normal -------------------------------------------------------

namespace kernel_build {

// n is the outward normal of the face being swept, and the copy goes the other way, into the new
// material: with n along +z and dist 5, off is (0, 0, -5). The original loops stay in place as the
// border of the near cap.
void sweep_loops(const std::vector<LOOP*>& loops, const SPAunit_vector& n, double dist, swept_loops& out)
{
    const SPAvector off = -dist * n;
    const SPAtransf T = translate_transf(off);
    // Neighbouring coedges share vertices, and a hit in these maps makes them share the copies as
    // well. Without that, the lateral faces would not be joined to one another.
    std::map<VERTEX*, VERTEX*> vfar;
    std::map<VERTEX*, EDGE*> vertical;
    std::map<EDGE*, EDGE*> efar;
    for (LOOP* l : loops)
        for (COEDGE* c : ring_of(l->start())) {
            for (VERTEX* v : {c->start(), c->end()})
                if (!vfar.count(v)) {
                    vfar[v] = ACIS_NEW VERTEX(ACIS_NEW APOINT(v->geometry()->coords() + off));
                    out.vertices.push_back({v, vfar[v]});
                }
            EDGE* e = c->edge();
            if (!efar.count(e)) {
                // A translation keeps direction and parameters, so the sense and range of the
                // original hold for the copy.
                EDGE* ne = ACIS_NEW EDGE(vfar[e->start()], vfar[e->end()], clone_curve(e->geometry(), &T), e->sense(),
                                         e->convexity(), e->param_range());
                // The edge is added only where the vertex does not already record it, and once
                // only when a closed edge starts and ends at the same vertex.
                if (ne->start()->edge() != ne)
                    ne->start()->add_edge(ne);
                if (ne->end() != ne->start() && ne->end()->edge() != ne)
                    ne->end()->add_edge(ne);
                efar[e] = ne;
                out.edges.push_back({e, ne});
            }
        }
    // Makes the edge from v to its copy on first request. Both lateral faces that meet there use
    // it, one forward and one reversed.
    auto vert = [&](VERTEX* v) {
        auto it = vertical.find(v);
        if (it != vertical.end())
            return it->second;
        VERTEX* w = vfar[v];
        EDGE* e = ACIS_NEW EDGE(v, w, ACIS_NEW STRAIGHT(v->geometry()->coords(), normalise(off)), FORWARD, 0, NULL_REF);
        v->add_edge(e);
        if (w->edge() != e)
            w->add_edge(e);
        vertical[v] = e;
        return e;
    };
    for (LOOP* l : loops)
        for (COEDGE* c : ring_of(l->start())) {
            EDGE* e = c->edge();
            VERTEX* A = c->start();
            VERTEX* B = c->end();
            LOOP* lloop = nullptr;
            // A closed edge has no corners to drop verticals from. Its lateral face is bounded by
            // two separate loops, the edge and its copy, with opposite senses.
            if (A == B) {
                lloop = single_loop(e, opposite(c->sense()), single_loop(efar[e], c->sense()));
            } else {
                // The ring runs B to A on the old edge, down at A, A to B on the copy and up at B.
                // The old edge is taken against c, because the swept face already uses it in c's
                // sense.
                COEDGE* k1 = ACIS_NEW COEDGE(e, opposite(c->sense()), nullptr, nullptr);
                COEDGE* k2 = ACIS_NEW COEDGE(vert(A), FORWARD, k1, nullptr);
                COEDGE* k3 = ACIS_NEW COEDGE(efar[e], c->sense(), k2, nullptr);
                // Not kept in a variable: it closes the ring through the links to k3 and k1 that
                // it is given.
                ACIS_NEW COEDGE(vert(B), REVERSED, k3, k1);
                lloop = ACIS_NEW LOOP(k1);
            }
            SURFACE* surf = nullptr;
            REVBIT sense = FORWARD;
            // The face lies to the left of its coedges, so the tangent crossed with n points away
            // from the material. With n along z and the tangent along x, this is -y.
            const SPAvector outward = coedge_tangent(c, 0.5) * n;
            if (is_STRAIGHT(e->geometry())) {
                surf = ACIS_NEW PLANE(A->geometry()->coords(), normalise(outward));
            } else if (is_ELLIPSE(e->geometry())) {
                auto* el = static_cast<ELLIPSE*>(e->geometry());
                // A circle or ellipse sweeps to a right cylinder only if its plane is square to
                // the direction of the sweep.
                require(parallel(el->normal(), n, 1e-9), kernel_errors::BAD_PROFILE);
                // Sine 0 and cosine 1 make the cone a cylinder, and the radius ratio carries an
                // ellipse over.
                surf = ACIS_NEW CONE(el->centre(), el->normal(), el->major_axis(), el->radius_ratio(), 0, 1);
                // Around a hole the material lies outside the cylinder, so outward points at its
                // axis and the sense comes out REVERSED.
                sense = (surf->point_normal(coedge_point(c, 0.5)) % outward) > 0 ? FORWARD : REVERSED;
            } else {
                sys_error(kernel_errors::BAD_PROFILE);
            }
            out.lateral.push_back(ACIS_NEW FACE(lloop, nullptr, surf, sense));
        }
    // The far copies of the loops, rings reversed.
    for (LOOP* l : loops) {
        const std::vector<COEDGE*> ring = ring_of(l->start());
        std::vector<COEDGE*> fc(ring.size());
        // The far cap looks the opposite way, so its ring is walked backwards: c0, c1, c2 become
        // f0, f2, f1. fc keeps the numbering of ring, which the pairs recorded below depend on.
        fc[0] = ACIS_NEW COEDGE(efar[ring[0]->edge()], opposite(ring[0]->sense()), nullptr, nullptr);
        COEDGE* prev = fc[0];
        for (std::size_t i = ring.size() - 1; i >= 1; --i) {
            fc[i] = ACIS_NEW COEDGE(efar[ring[i]->edge()], opposite(ring[i]->sense()), prev, nullptr);
            prev = fc[i];
        }
        // Closes the ring. With a single coedge the loop above does not run, and fc[0] is linked
        // to itself.
        prev->set_next(fc[0]);
        fc[0]->set_previous(prev);
        LOOP* fl = ACIS_NEW LOOP(fc[0]);
        out.loops.push_back({l, fl});
        for (std::size_t i = 0; i < ring.size(); ++i)
            out.coedges.push_back({ring[i], fc[i]});
    }
}

// Tells the owners of each original about its copy. Called when the new faces are already in the
// shell.
void notify_copies(const swept_loops& s)
{
    for (auto& p : s.loops)
        notify_copy_owner(p.first, p.second);
    for (auto& p : s.coedges)
        notify_copy_owner(p.first, p.second);
    for (auto& p : s.edges)
        notify_copy_owner(p.first, p.second);
    for (auto& p : s.vertices)
        notify_copy_owner(p.first, p.second);
}

}  // namespace kernel_build

outcome api_sw_face_norm(FACE* face, logical solid, double dist, double draft, int)
{
    API_BEGIN
    kernel_check_fail("api_sw_face_norm");
    require(face != nullptr, NULL_ENTITY);
    require(is_FACE(face) && face->shell() && is_PLANE(face->geometry()), WRONG_TYPE);
    require(dist > 0 && draft == 0 && solid, SWEEP_UNSUPPORTED);
    PLANE* plane = static_cast<PLANE*>(face->geometry());
    // The plane's normal is the face's outward one only for a FORWARD face.
    const SPAunit_vector n = face->sense() == FORWARD ? plane->normal() : -plane->normal();
    const std::vector<LOOP*> loops = loops_of(face);
    require(!loops.empty(), kernel_errors::BAD_PROFILE);
    swept_loops sw;
    sweep_loops(loops, n, dist, sw);
    // The far face is given just the first loop, so the loops for holes must be chained behind it
    // beforehand.
    for (std::size_t i = 0; i + 1 < sw.loops.size(); ++i)
        sw.loops[i].second->set_next(sw.loops[i + 1].second);
    const SPAtransf T = translate_transf(-dist * n);
    // The moved plane keeps its normal, so the opposite sense is what turns the far face outward.
    FACE* far_face = ACIS_NEW FACE(sw.loops.front().second, nullptr, clone_surface(plane, &T), opposite(face->sense()));
    std::vector<FACE*> faces = sw.lateral;
    faces.push_back(far_face);
    // The face now bounds material on one side, as the near cap.
    face->set_sides(SINGLE_SIDED);
    insert_faces(face->shell(), face, faces);
    notify_copy_owner(face, far_face);
    notify_copies(sw);
    API_END
    return result;
}

// --- revolving a profile about a path ----------------------------------------------------

outcome api_sweep_with_options(ENTITY* profile, ENTITY* path, sweep_options* opts, BODY*& result_body)
{
    API_BEGIN
    kernel_check_fail("api_sweep_with_options");
    require(profile && path, NULL_ENTITY);
    require(is_BODY(profile), WRONG_TYPE);
    BODY* body = static_cast<BODY*>(profile);
    WIRE* w = body->wire();
    require(w && w->coedge(), kernel_errors::BAD_PROFILE);
    EDGE* pe = path_edge(path);
    require(pe && is_ELLIPSE(pe->geometry()), kernel_errors::BAD_PATH);
    auto* pc = static_cast<ELLIPSE*>(pe->geometry());
    require(std::fabs(pc->radius_ratio() - 1) < 1e-12, kernel_errors::BAD_PATH);
    const SPAposition C = pc->centre();
    // The direction of the edge decides which way the profile turns, so a reversed edge flips the
    // axis.
    const SPAunit_vector axis = pe->sense() == FORWARD ? pc->normal() : -pc->normal();
    const double A = pe->param_range().length();
    require(A > 0 && A <= kTwoPi + 1e-9, kernel_errors::BAD_PATH);
    // The same margin as in the check above: an angle within 1e-9 of a full turn counts as closed
    // and gets no end caps.
    const bool full = A >= kTwoPi - 1e-9;
    const std::vector<COEDGE*> ring = ring_of(w->coedge());
    // Fetched while the wire still has its owner, since drop_wire unlinks it later.
    SHELL* shell = shell_of_wire(w);
    require(shell != nullptr, kernel_errors::BAD_PROFILE);
    const logical close = opts ? opts->close_to_axis() : FALSE;

    if (ring.size() == 1 && is_ELLIPSE(ring[0]->edge()->geometry()) && ring[0]->start() == ring[0]->end() &&
        !close) {
        // Bend: a full circle revolved through A.
        EDGE* P = ring[0]->edge();
        auto* circ = static_cast<ELLIPSE*>(P->geometry());
        const SPAposition S = circ->centre();
        const double R = (S - C).len();
        const double r = circ->major_axis().len();
        // The profile must stay clear of the axis, or the torus would run into itself. With r = 3,
        // R has to exceed 3 by more than SPAresabs.
        require(R > r + SPAresabs, SWEEP_UNSUPPORTED);
        // The direction in which the circle sets off. With the axis along z and the centre out
        // along x, it is +y. The circle's plane must be square to it, that is, contain the axis.
        const SPAunit_vector V = normalise(axis * (S - C));
        require(parallel(circ->normal(), V, 1e-6), SWEEP_UNSUPPORTED);
        const SPAunit_vector cn = P->sense() == FORWARD ? circ->normal() : -circ->normal();
        // FORWARD on P runs anticlockwise about cn.
        const REVBIT start_cap_sense = (cn % V) < 0 ? FORWARD : REVERSED;  // anticlockwise about -V
        TORUS* tor = ACIS_NEW TORUS(C, axis, R, r);
        std::vector<FACE*> faces;
        // A full turn ends where it began, so one torus face meets itself along P, which it uses
        // once in each sense.
        if (full) {
            LOOP* l1 = single_loop(P, opposite(start_cap_sense), single_loop(P, start_cap_sense));
            faces.push_back(ACIS_NEW FACE(l1, nullptr, tor, FORWARD));
        } else {
            // A turn about an axis through C. Points are multiplied from the left, so the factors
            // act in written order: move C to the origin, turn, move back.
            const SPAtransf Rt = translate_transf(SPAposition() - C) * rotate_transf(A, axis) *
                                 translate_transf(C - SPAposition());
            VERTEX* ve = ACIS_NEW VERTEX(ACIS_NEW APOINT(P->start_pos() * Rt));
            EDGE* Pend = ACIS_NEW EDGE(ve, ve, clone_curve(circ, &Rt), P->sense(), P->convexity(), P->param_range());
            const REVBIT end_cap_sense = opposite(start_cap_sense);  // anticlockwise about +V at the end
            // Each circle is used by the torus in the sense opposite to that of its cap, as two
            // faces sharing an edge must.
            LOOP* tl = single_loop(P, opposite(start_cap_sense), single_loop(Pend, opposite(end_cap_sense)));
            faces.push_back(ACIS_NEW FACE(tl, nullptr, tor, FORWARD));
            // The start cap looks back along -V, and the end cap looks along V after the turn.
            faces.push_back(ACIS_NEW FACE(single_loop(P, start_cap_sense), nullptr, ACIS_NEW PLANE(S, -V), FORWARD));
            faces.push_back(ACIS_NEW FACE(single_loop(Pend, end_cap_sense), nullptr,
                                          ACIS_NEW PLANE(S * Rt, V * Rt), FORWARD));
        }
        drop_wire(w);
        append_faces(shell, faces);
    } else if (ring.size() == 1 && is_STRAIGHT(ring[0]->edge()->geometry()) && close && full) {
        // Cone: a line revolved a full turn and closed to the axis by discs.
        const SPAposition P0 = ring[0]->start()->geometry()->coords();
        const SPAposition P1 = ring[0]->end()->geometry()->coords();
        // The feet of the line's ends on the axis, which become the centres of the discs.
        const SPAposition F0 = C + ((P0 - C) % axis) * axis;
        const SPAposition F1 = C + ((P1 - C) % axis) * axis;
        // Ends at the same height would give a flat disc with no cone, and d would have no
        // direction.
        require((F1 - F0).len() > SPAresabs, SWEEP_UNSUPPORTED);
        const SPAunit_vector d = normalise(F1 - F0);
        const double r0 = (P0 - F0).len(), r1 = (P1 - F1).len();
        require(r0 > SPAresabs || r1 > SPAresabs, SWEEP_UNSUPPORTED);
        // The base must be an end with a real radius, because the cone takes its radius vector
        // from there. With r0 = 0, r1 = 3 and a height of 4, F1 is the base, h is -4 and the slope
        // is (0 - 3) / -4 = 0.75.
        CONE* cone = r0 > SPAresabs ? cone_between(F0, -d, P0 - F0, F1, r1) : cone_between(F1, d, P1 - F1, F0, r0);
        EDGE* c0 = nullptr;
        EDGE* c1 = nullptr;
        // An end on the axis is the cone's tip: it gets no circle, no loop and no disc.
        if (r0 > SPAresabs) {
            VERTEX* v = ACIS_NEW VERTEX(ACIS_NEW APOINT(P0));
            c0 = ACIS_NEW EDGE(v, v, ACIS_NEW ELLIPSE(F0, -d, P0 - F0, 1), FORWARD, 0, NULL_REF);
        }
        if (r1 > SPAresabs) {
            VERTEX* v = ACIS_NEW VERTEX(ACIS_NEW APOINT(P1));
            c1 = ACIS_NEW EDGE(v, v, ACIS_NEW ELLIPSE(F1, d, P1 - F1, 1), FORWARD, 0, NULL_REF);
        }
        // Each circle runs anticlockwise about its disc's outward normal, so the disc takes it
        // FORWARD and the cone REVERSED. At least one radius is real, so the cone face always has
        // a loop.
        LOOP* l2 = c1 ? single_loop(c1, REVERSED) : nullptr;
        LOOP* l1 = c0 ? single_loop(c0, REVERSED, l2) : l2;
        std::vector<FACE*> faces{ACIS_NEW FACE(l1, nullptr, cone, FORWARD)};
        if (c0)
            faces.push_back(ACIS_NEW FACE(single_loop(c0, FORWARD), nullptr, ACIS_NEW PLANE(F0, -d), FORWARD));
        if (c1)
            faces.push_back(ACIS_NEW FACE(single_loop(c1, FORWARD), nullptr, ACIS_NEW PLANE(F1, d), FORWARD));
        drop_wire(w);
        append_faces(shell, faces);
    } else {
        sys_error(SWEEP_UNSUPPORTED);
    }
    // The profile's own body is handed back, now with faces in place of the wire.
    result_body = body;
    API_END
    if (!result.ok())
        result_body = nullptr;
    return result;
}

// --- revolving a chain a full turn --------------------------------------------------------

outcome api_sw_chain_wire(COEDGE* first, WIRE* path, double, int)
{
    API_BEGIN
    kernel_check_fail("api_sw_chain_wire");
    require(first && path, NULL_ENTITY);
    require(is_COEDGE(first) && is_WIRE(path) && first->wire(), WRONG_TYPE);
    require(path->coedge() && is_ELLIPSE(path->coedge()->edge()->geometry()), kernel_errors::BAD_PATH);
    auto* pc = static_cast<ELLIPSE*>(path->coedge()->edge()->geometry());
    const SPAposition Ca = pc->centre();
    const SPAunit_vector a = pc->normal();
    // The nearest point on the axis, used for centres and radii throughout.
    auto foot = [&](const SPAposition& p) { return Ca + ((p - Ca) % a) * a; };
    WIRE* w = first->wire();
    SHELL* shell = shell_of_wire(w);
    require(shell != nullptr, kernel_errors::BAD_PROFILE);

    std::map<VERTEX*, EDGE*> circles;
    // Faces that meet at a vertex share its circle. A vertex on the axis is stored with null,
    // which callers take to mean that no loop is needed there.
    auto circle_of = [&](VERTEX* v) -> EDGE* {
        auto it = circles.find(v);
        if (it != circles.end())
            return it->second;
        const SPAposition p = v->geometry()->coords();
        const SPAposition f = foot(p);
        EDGE* e = nullptr;
        if ((p - f).len() > SPAresabs) {
            VERTEX* nv = ACIS_NEW VERTEX(ACIS_NEW APOINT(p));
            e = ACIS_NEW EDGE(nv, nv, ACIS_NEW ELLIPSE(f, a, p - f, 1), FORWARD, 0, NULL_REF);
        }
        circles[v] = e;
        return e;
    };
    std::vector<FACE*> faces;
    for (COEDGE* c : ring_of(first)) {
        const SPAposition P0 = c->start()->geometry()->coords();
        const SPAposition P1 = c->end()->geometry()->coords();
        const SPAposition F0 = foot(P0), F1 = foot(P1);
        CURVE* cu = c->edge()->geometry();
        SURFACE* surf = nullptr;
        if (is_STRAIGHT(cu)) {
            const SPAvector t = P1 - P0;
            const double r0 = (P0 - F0).len(), r1 = (P1 - F1).len();
            // A line square to the axis sweeps a flat ring or disc. Any other line gives a cone,
            // or a cylinder when both radii are equal.
            if (std::fabs(normalise(t) % a) < 1e-9)
                surf = ACIS_NEW PLANE(P0, a);
            else if (r0 > SPAresabs)
                surf = cone_between(F0, a, P0 - F0, F1, r1);
            else
                surf = cone_between(F1, a, P1 - F1, F0, r0);
        } else if (is_ELLIPSE(cu)) {
            auto* el = static_cast<ELLIPSE*>(cu);
            const SPAposition ce = el->centre();
            const double rc = el->major_axis().len();
            const double off_axis = (ce - foot(ce)).len();
            // An arc centred on the axis turns into a sphere, any other into a torus whose major
            // radius is the centre's distance from the axis.
            if (off_axis <= SPAresabs)
                surf = ACIS_NEW SPHERE(ce, rc);
            else
                surf = ACIS_NEW TORUS(foot(ce), a, off_axis, rc);
        } else {
            sys_error(kernel_errors::BAD_PROFILE);
        }
        // The sheet's side: profile tangent crossed with the direction of turning.
        const SPAposition M = coedge_point(c, 0.5);
        // With the axis along z, M out along x and the profile running up z, turning goes towards
        // +y and ref points back at the axis. A cylinder's own normal points away from it, so the
        // face is REVERSED.
        const SPAvector ref = coedge_tangent(c, 0.5) * (a * (M - foot(M)));
        const REVBIT sense = (surf->point_normal(M) % ref) >= 0 ? FORWARD : REVERSED;
        // The normal of the face, not of the bare surface, which ring_sense needs to tell left
        // from right.
        auto n_at = [&](const SPAposition& p) {
            const SPAunit_vector n = surf->point_normal(p);
            return sense == FORWARD ? n : -n;
        };
        // The face lies back along the profile from its end and forward along it from its start,
        // hence the two signs of the tangent. If both ends are on the axis, as for a half circle,
        // loops stays null and the face is a closed one without a border.
        LOOP* l_end = nullptr;
        if (EDGE* ce = circle_of(c->end()))
            l_end = single_loop(ce, ring_sense(ce, P1, n_at(P1), -coedge_tangent(c, 1.0)));
        LOOP* loops = l_end;
        if (EDGE* cs = circle_of(c->start()))
            loops = single_loop(cs, ring_sense(cs, P0, n_at(P0), coedge_tangent(c, 0.0)), l_end);
        faces.push_back(ACIS_NEW FACE(loops, nullptr, surf, sense));
    }
    // The wire goes only after the last coedge has been read, since the loop above walks its ring.
    drop_wire(w);
    append_faces(shell, faces);
    API_END
    return result;
}
