/*
 * Builds flat sheets and slabs from points, cuts holes through them, and rebuilds a slab from a
 * new outline with its old holes. Edges are joined into a wire and the wire is covered with a
 * face; slabs and hole tools are then swept from that face. markPlaneFace tags the slab's face in
 * the original plane, and findPlaneFace uses the tag later to tell which plane and side a hole or
 * a rebuilt outline has to match. Several builders return null on failure without cleaning up, and
 * leave that to the API bracket around them.
 */
#include "PlaneBuilders.h"

#include "ATTRIB_IDD.h"
#include "BuilderSupport.h"
#include "KernelCalls.h"
#include "SolidRegistry.h"

#include "kernel/Booleans.h"
#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Startup.h"
#include "kernel/Sweep.h"
#include "kernel/Topology.h"
#include "scan/regions/BoundaryPoint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

const char* const kSource = "src\\ApiTRV\\makePlane";
// Reference value that markPlaneFace gives its attributes and planeMark looks for; a face marked
// with another value would not be found.
constexpr int kPlaneMark = 876;

// Records a failed call in the run log; later steps still run where they can.
bool failed(const outcome& o, int line)
{
    if (o.ok())
        return false;
    reportApiError(o.error_number(), kSource, line);
    return true;
}

// The identify attributes never follow the sweep's copy of a face while set.
class SuppressSplit {
public:
    // The destructor sets the flag to 0, not back to its earlier value, so a second scope inside
    // the first would end the suppression early.
    SuppressSplit() { suppressAttribSplit = 1; }
    ~SuppressSplit() { suppressAttribSplit = 0; }
    SuppressSplit(const SuppressSplit&) = delete;
    SuppressSplit& operator=(const SuppressSplit&) = delete;
};

// Looks in the first shell of the first lump; a wire elsewhere in the body is not seen. Null when
// a link on the way is absent.
WIRE* firstShellWire(BODY* body)
{
    if (!body || !body->lump() || !body->lump()->shell())
        return nullptr;
    return body->lump()->shell()->wire();
}

// A face can carry several attributes of this type, so the list is walked until one has the mark's
// reference.
ATTRIB_IDD* planeMark(const FACE* face)
{
    for (ATTRIB* a = find_leaf_attrib(face, ATTRIB_IDD_TYPE); a; a = find_next_leaf_attrib(a))
        if (static_cast<ATTRIB_IDD*>(a)->reference == kPlaneMark)
            return static_cast<ATTRIB_IDD*>(a);
    return nullptr;
}

outcome failure() { return outcome(solidApiFailure); }

// Whether the loop's boundary points (one centre point per arc, standing for
// the shorter arc between its neighbours) give back its edges: only straight
// edges and circular arcs shorter than half a circle. A full circle, a longer
// arc or a true ellipse does not survive the centre-point form.
bool rebuildsFromCentrePoints(LOOP* loop)
{
    // The loop must have a coedge. The caller knows this because planeBoundaryPoints has returned
    // more than 0 for it.
    COEDGE* first = loop->start();
    COEDGE* c = first;
    do {
        const CURVE* curve = c->edge() ? c->edge()->geometry() : nullptr;
        if (is_ELLIPSE(curve)) {
            const ELLIPSE* e = static_cast<const ELLIPSE*>(curve);
            // The parameter of an ellipse is an angle in radians, so the range is the angle
            // covered. A quarter circle has about 1.571 and passes; a half circle has about 3.142
            // and is refused, because its ends and centre do not tell on which side it lies.
            const SPAinterval range = c->edge()->param_range();
            if (std::fabs(e->radius_ratio() - 1.0) > 1e-9 ||
                range.end_pt() - range.start_pt() >= std::numbers::pi - 1e-6)
                return false;
        } else if (!is_STRAIGHT(curve)) {
            return false;
        }
        c = c->next();
    } while (c && c != first);
    return true;
}

}  // namespace

// Covers a closed polygon with one face. The index wraps, so four points give the edges 0-1, 1-2,
// 2-3 and 3-0, and the first point must not be repeated at the end. On failure the edges made so
// far are left to the caller's bracket.
BODY* makePolygonSheet(const SPAposition* positions, int count)
{
    ENTITY_LIST edges;
    bool bad = false;
    for (int i = 0; i < count; ++i) {
        EDGE* edge = nullptr;
        // A failed edge does not end the loop, so that the log shows the other failures as well.
        if (failed(api_curve_line(positions[i], positions[(i + 1) % count], edge), __LINE__))
            bad = true;
        else
            edges.add(edge);
    }
    if (bad)
        return nullptr;
    BODY* sheet = nullptr;
    if (failed(create_wire_from_edge_list(edges, sheet), __LINE__))
        return nullptr;
    FACE* face = nullptr;
    if (failed(api_cover_wire(firstShellWire(sheet), nullptr, face), __LINE__))
        return nullptr;
    return sheet;
}

outcome api_make_plane(const SPAposition* positions, int count, BODY*& body)
{
    return runSolidApi([&](outcome& result) {
        BODY* made = count >= 3 && positions ? makePolygonSheet(positions, count) : nullptr;
        body = made;
        result = made ? outcome(0) : failure();
    });
}

namespace {

// The normal the boundary's points wind about (Newell's rule, taken about
// the first point so that far-off coordinates add no rounding of their own);
// zero when they span no width, as the ends and centres of half circles do.
SPAunit_vector boundaryWindingNormal(const BoundaryPoint* points, int count)
{
    // Adds the cross products of a fan of triangles from the first point. For the square (0,0),
    // (1,0), (1,1), (0,1) the two triangles give 1 each along +z, so the sum has length 2, twice
    // the area.
    const SPAposition origin = toPosition(points[0].position);
    SPAvector sum(0, 0, 0);
    double reach = 0.0;
    for (int i = 1; i + 1 < count; ++i) {
        const SPAvector p = toPosition(points[i].position) - origin;
        const SPAvector q = toPosition(points[i + 1].position) - origin;
        sum = sum + p * q;
        reach = std::max(reach, std::max(p.len(), q.len()));
    }
    // Twice the area against its extent: the boundary's width.
    return sum.len() > SPAresabs * reach ? normalise(sum) : SPAunit_vector(0, 0, 0);
}

}  // namespace

// A point with tag 1 is the centre of the arc between its neighbours; other neighbours are joined
// by lines. The closed list s, c (tag 1), e, f gives an arc from s to e and the lines e-f and f-s.
// Null also comes back for missing input and for a wire that crosses itself, so callers have to
// test the pointer.
BODY* makeBoundaryWire(const BoundaryPoint* points, int count, bool closed, const SPAunit_vector* planeNormal)
{
    BODY* wire = nullptr;
    runSolidApi([&](outcome& result) {
        if (!points || count < 2)
            return;
        ENTITY_LIST edges;
        // A closed boundary has one more stretch, from the last point back to the first.
        const int last = closed ? count - 1 : count - 2;
        for (int b = 0; b <= last; ++b) {
            const BoundaryPoint& p0 = points[b];
            const BoundaryPoint& p1 = points[(b + 1) % count];
            const BoundaryPoint& p2 = points[(b + 2) % count];
            // The step that starts at the point before a centre makes its arc. If a closed
            // boundary begins with a centre, that is the last step.
            if (p0.tag == 1)
                continue;
            EDGE* edge = nullptr;
            outcome made;
            if (p1.tag == 1) {
                const SPAposition c = toPosition(p1.position);
                const SPAposition s = toPosition(p0.position);
                const SPAposition e = toPosition(p2.position);
                // This is the axis about which s turns to e by less than half a circle: from (1,0)
                // to (0,1) about the origin it points along +z. It shrinks to zero as the ends
                // come into line with the centre.
                const SPAvector turn = (s - c) * (e - c);
                SPAunit_vector n = normalise(turn);
                // A half circle's ends and centre fix no side: it turns the
                // way the boundary winds (bulging outwards), and where the
                // boundary spans no area either (a circle of two half
                // circles) about the normal of the plane it is cut in.
                if (turn.len() <= SPAresabs * (s - c).len()) {
                    n = boundaryWindingNormal(points, count);
                    if (n.len() == 0 && planeNormal)
                        n = *planeNormal;
                }
                made = api_curve_arc_center_edge(c, s, e, &n, edge);
            } else if (closed && b == count - 1 && same_point(toPosition(p0.position), toPosition(p1.position))) {
                // A closed boundary that repeats its first point at its end:
                // the last edge already closes on it.
                continue;
            } else {
                made = api_curve_line(toPosition(p0.position), toPosition(p1.position), edge);
            }
            if (failed(made, __LINE__)) {
                result = failure();
                return;
            }
            edges.add(edge);
        }
        BODY* body = nullptr;
        if (failed(create_wire_from_edge_list(edges, body), __LINE__)) {
            result = failure();
            return;
        }
        // The call still ends as a success, which undoes nothing, so the crossing wire has to be
        // deleted here.
        if (body && !api_check_wire_self_inters(body).ok()) {
            api_del_entity(body);
            return;
        }
        // Set as the last step, so the earlier exits leave it null.
        wire = body;
    });
    return wire;
}

SPAunit_vector planeFaceNormal(const FACE* face)
{
    if (!face || !is_PLANE(face->geometry()))
        return SPAunit_vector();
    // A REVERSED face looks against the normal of its surface, so the sign is turned to give the
    // side the face shows.
    const SPAunit_vector n = static_cast<const PLANE*>(face->geometry())->normal();
    return face->sense() == REVERSED ? -n : n;
}

// Covers the boundary and sweeps the face by the size of thickness. A negative thickness reverses
// the face first, so the slab grows to the other side. After a failure the parts already made are
// left to the caller's bracket.
BODY* makePlaneSlab(const BoundaryPoint* points, int count, double thickness)
{
    BODY* W = makeBoundaryWire(points, count, true);
    if (!W)
        return nullptr;
    FACE* face = nullptr;
    if (failed(api_cover_wire(firstShellWire(W), nullptr, face), __LINE__) || !face || !face->geometry())
        return nullptr;
    // Normal and root point are taken before the sweep changes the body, because markPlaneFace
    // needs the original plane afterwards.
    SPAunit_vector n = planeFaceNormal(face);
    const SPAposition r = static_cast<const PLANE*>(face->geometry())->root_point();
    bool bad = failed(api_body_to_2d(W), __LINE__);
    if (thickness < 0) {
        bad |= failed(api_reverse_face(face), __LINE__);
        n = -n;
    }
    {
        SuppressSplit suppress;
        bad |= failed(api_sw_face_norm(face, TRUE, std::fabs(thickness), 0, 0), __LINE__);
    }
    markPlaneFace(W, r, n);
    return bad ? nullptr : W;
}

outcome api_make_plane_slab(BoundaryPoint* points, int count, BODY*& body, double thickness)
{
    return runSolidApi([&](outcome& result) {
        // Arc centres count towards the three points: two ends and a centre are enough for an arc
        // closed by its chord.
        BODY* made = count >= 3 ? makePlaneSlab(points, count, thickness) : nullptr;
        body = made;
        result = made ? outcome(0) : failure();
    });
}

// Removes the old mark, then marks the flat faces that lie in the given plane and look the same
// way. Planes are compared by their signed distance from the origin along the normal. The point
// (2, 3, 5) with normal +z gives 5, while a face at height 5 that looks down gives -5 and is
// passed over. The return value is 0 in either case.
int markPlaneFace(BODY* body, const SPAposition& point, const SPAunit_vector& normal)
{
    const double d = SPAvector(point.x(), point.y(), point.z()) % normal;
    if (FACE* marked = findPlaneFace(body)) {
        if (ATTRIB_IDD* old = findIdentifyAttrib(marked)) {
            // Unhooked before deletion, so that the face no longer lists it.
            old->unhook();
            api_del_entity(old);
        }
    }
    if (!body || !body->lump() || !body->lump()->shell())
        return 0;
    for (FACE* f = body->lump()->shell()->face(); f; f = f->next()) {
        if (!is_PLANE(f->geometry()))
            continue;
        const SPAunit_vector n = planeFaceNormal(f);
        const SPAposition r = static_cast<const PLANE*>(f->geometry())->root_point();
        const double offset = SPAvector(r.x(), r.y(), r.z()) % n;
        // The attribute attaches itself to f, so its pointer is not kept. A face that already has
        // an identify attribute gets no second one.
        if (std::fabs(offset - d) < 1e-7 && (n - normal).len() < 1e-5 && !findIdentifyAttrib(f))
            ACIS_NEW ATTRIB_IDD(f, kPlaneMark);
    }
    return 0;
}

// A lone face, as in an unswept sheet, is returned without a mark. With more faces the mark
// decides, and without one the result is null.
FACE* findPlaneFace(BODY* body)
{
    if (!body || !body->lump() || !body->lump()->shell())
        return nullptr;
    FACE* first = body->lump()->shell()->face();
    if (!first || !first->next())
        return first;
    for (FACE* f = first; f; f = f->next())
        if (planeMark(f))
            return f;
    return nullptr;
}

// Returns 1 for counterclockwise about normal, 0 for clockwise, and -1 for too few points or a
// total of zero. At each point it takes the signed angle between the directions to the next two
// points and adds it to the total. A counterclockwise square gives four times 45 degrees, 180 in
// total, hence 1. The normal has to be of unit length for the sine to be right.
int polygonOrientation(const double normal[3], const SPAposition* points, int n)
{
    if (n <= 2 || !points)
        return -1;
    const SPAvector N(normal[0], normal[1], normal[2]);
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        const SPAunit_vector u = normalise(points[(i + 1) % n] - points[i]);
        const SPAunit_vector v = normalise(points[(i + 2) % n] - points[i]);
        const double cosine = u % v;
        // Rounding can carry the sine just past 1, where asin gives no number.
        const double sine = std::clamp(N % (u * v), -1.0, 1.0);
        double angle = std::asin(sine);
        // asin covers -90 to 90 degrees, so an obtuse angle is mirrored: with a negative cosine,
        // sine 0.5 means 150 degrees instead of 30, and sine -0.5 means -150.
        if (cosine < 0) {
            if (sine > 0)
                angle = std::numbers::pi - angle;
            else if (sine < 0)
                angle = -(angle + std::numbers::pi);
        }
        total += angle;
    }
    if (total > 0)
        return 1;
    if (total < 0)
        return 0;
    return -1;
}

// Tags are ignored: the centre of an arc counts as a corner like the other points.
int boundaryPointsOrientation(const double normal[3], const BoundaryPoint* points, int count)
{
    if (!points || count < 1)
        return -1;
    std::vector<SPAposition> positions(count);
    for (int i = 0; i < count; ++i)
        positions[i] = toPosition(points[i].position);
    return polygonOrientation(normal, positions.data(), count);
}

// Works in the caller's array. Tags move with their points, so a centre stays between the ends of
// its arc.
void reverseBoundaryPoints(BoundaryPoint* points, int count)
{
    if (points && count > 1)
        std::reverse(points, points + count);
}

// Lists the start point of each edge, followed by a centre with tag 1 where the edge is an
// ellipse, and turns the list counterclockwise about the face's normal, or clockwise on request.
// The caller frees both arrays with delete[]. An earlier values array is freed here, but points is
// just overwritten. A loop without coedges returns 0 and leaves both untouched.
int planeBoundaryPoints(LOOP* loop, BoundaryPoint*& points, float*& values, bool clockwise)
{
    if (!loop || !loop->start())
        return 0;
    std::vector<BoundaryPoint> found;
    std::vector<float> arcValues;
    COEDGE* first = loop->start();
    COEDGE* c = first;
    do {
        VERTEX* v = c->start();
        const SPAposition p = v && v->geometry() ? v->geometry()->coords() : SPAposition();
        found.emplace_back(toVector(p), 0);
        arcValues.push_back(0.0f);
        const CURVE* curve = c->edge() ? c->edge()->geometry() : nullptr;
        if (is_ELLIPSE(curve)) {
            const ELLIPSE* ellipse = static_cast<const ELLIPSE*>(curve);
            // The major axis length is the radius for a circle; the entries for vertices are 0.
            arcValues.push_back(static_cast<float>(ellipse->major_axis().len()));
            found.emplace_back(toVector(ellipse->centre()), 1);
        }
        c = c->next();
    } while (c && c != first);

    delete[] values;
    values = new float[arcValues.size()];
    std::copy(arcValues.begin(), arcValues.end(), values);
    const int count = static_cast<int>(found.size());
    BoundaryPoint* made = new BoundaryPoint[count];
    for (int i = 0; i < count; ++i)
        made[i] = found[i];

    const SPAunit_vector n = planeFaceNormal(loop->face());
    const double normal[3] = {n.x(), n.y(), n.z()};
    const int winding = boundaryPointsOrientation(normal, made, count);
    // A full circle yields two points, its vertex and its centre, and so ends here. values has
    // been replaced by now and still has to be freed by the caller.
    if (winding == -1) {
        delete[] made;
        points = nullptr;
        return 0;
    }
    if ((winding == 1 && clockwise) || (winding == 0 && !clockwise))
        reverseBoundaryPoints(made, count);
    points = made;
    return count;
}

namespace {

// A wire over copies of the loop's own edges, in loop order; null when a
// kernel call fails.
BODY* loopEdgeWire(LOOP* loop)
{
    BODY* wire = nullptr;
    runSolidApi([&](outcome& result) {
        ENTITY_LIST edges;
        COEDGE* first = loop->start();
        COEDGE* c = first;
        do {
            EDGE* original = c->edge();
            const CURVE* curve = original ? original->geometry() : nullptr;
            EDGE* edge = nullptr;
            // Starts as a failure, so an edge without a curve, or with one that is neither
            // straight nor an ellipse, ends the copy with null.
            outcome made = failure();
            if (is_ELLIPSE(curve)) {
                const ELLIPSE* e = static_cast<const ELLIPSE*>(curve);
                // Taking over the parameter range keeps long arcs and full circles whole.
                const SPAinterval range = original->param_range();
                made = api_mk_ed_ellipse(e->centre(), e->normal(), e->major_axis(), e->radius_ratio(),
                                         range.start_pt(), range.end_pt(), edge);
            } else if (is_STRAIGHT(curve)) {
                made = api_curve_line(original->start_pos(), original->end_pos(), edge);
            }
            if (failed(made, __LINE__)) {
                result = failure();
                return;
            }
            edges.add(edge);
            c = c->next();
        } while (c && c != first);
        BODY* body = nullptr;
        if (failed(create_wire_from_edge_list(edges, body), __LINE__)) {
            result = failure();
            return;
        }
        wire = body;
    });
    return wire;
}

// Cuts the hole bounded by the wire that makeWire builds (in the plane body's
// own coordinates) through the plane body.
void cutHole(outcome& result, const std::function<BODY*()>& makeWire, double thickness, BODY*& planeBody)
{
    // The hole's wire is built in the body's own coordinates, so the tool gets this transform
    // before the boolean; otherwise a moved slab would be cut in the wrong place.
    const SPAtransf T = planeBody && planeBody->transform() ? planeBody->transform()->transform() : SPAtransf();
    FACE* F = findPlaneFace(planeBody);
    if (!F) {
        result = failure();
        return;
    }
    BODY* W = makeWire();
    if (!W) {
        result = failure();
        return;
    }
    FACE* face = nullptr;
    bool bad = failed(api_cover_wire(firstShellWire(W), nullptr, face), __LINE__);
    if (!face) {
        result = failure();
        return;
    }
    // The sweep follows the normal of the face, so the hole's face is first turned to look the
    // same way as the slab's plane face.
    if ((planeFaceNormal(face) % planeFaceNormal(F)) < 0)
        bad |= failed(api_reverse_face(face), __LINE__);
    bad |= failed(api_body_to_2d(W), __LINE__);
    // The tool is 20 times as deep as the slab is thick, to pass right through: a thickness of 0.1
    // gives 2. The lower limit still gives a depth of 0.02 when the thickness is 0.
    const double L = std::max(std::fabs(thickness), 0.001);
    bad |= failed(api_sw_face_norm(face, TRUE, 20 * L, 0, 0), __LINE__);
    bad |= failed(api_transform_entity(W, T), __LINE__);
    // The first body is the tool and the second the blank, so the cut slab remains in planeBody.
    bad |= failed(api_boolean(W, planeBody, SUBTRACTION, NDBOOL_KEEP_NEITHER), __LINE__);
    if (bad)
        result = failure();
}

}  // namespace

outcome api_cut_plane_hole(const BoundaryPoint* points, int count, double thickness, BODY*& planeBody)
{
    return runSolidApi([&](outcome& result) {
        // Fewer than three points count as no hole: the call succeeds and leaves the body as it
        // is.
        if (count < 3)
            return;
        // The plane's normal settles which way a circle of half circles turns.
        const SPAunit_vector planeNormal = planeFaceNormal(findPlaneFace(planeBody));
        cutHole(
            result, [&] { return makeBoundaryWire(points, count, true, &planeNormal); }, thickness, planeBody);
    });
}

// Builds a slab from the new outline, turns it to the side of the old face, and cuts the old
// face's other loops into it. The old face is read as the source of the holes, so it must still
// exist during the call. The points may come back in reverse order.
outcome api_rebuild_plane_slab(LOOP* oldOuter, BoundaryPoint* points, int count, double thickness, BODY*& body,
                               const LOOP* skip)
{
    BODY* made = nullptr;
    outcome o = runSolidApi([&](outcome& result) {
        if (count < 3) {
            result = failure();
            return;
        }
        if (!api_make_plane_slab(points, count, made, thickness).ok() || !made) {
            made = nullptr;
            result = failure();
            return;
        }
        FACE* oldFace = oldOuter ? oldOuter->face() : nullptr;
        const SPAunit_vector p = planeFaceNormal(findPlaneFace(made));
        const SPAunit_vector q = planeFaceNormal(oldFace);
        // The difference of two unit normals has length 0 when they agree and 2 when they are
        // opposed, so 1.5 tells the cases apart. When opposed, the outline is reversed and the
        // slab is made anew.
        if ((p - q).len() > 1.5) {
            reverseBoundaryPoints(points, count);
            api_del_entity(made);
            // Cleared at once, so that no pointer to the deleted body is left if the second
            // attempt fails.
            made = nullptr;
            if (!api_make_plane_slab(points, count, made, thickness).ok() || !made) {
                made = nullptr;
                result = failure();
                return;
            }
        }
        for (LOOP* loop = oldFace ? oldFace->loop() : nullptr; loop; loop = loop->next()) {
            // The new outline stands in for oldOuter, and skip lets the caller leave out one hole.
            if (loop == oldOuter || loop == skip)
                continue;
            BoundaryPoint* hole = nullptr;
            float* values = nullptr;
            const int n = planeBoundaryPoints(loop, hole, values, false);
            delete[] values;
            // A full circle has no winding, and a long arc or an ellipse no
            // centre-point form: such a hole is cut again from copies of its
            // own edges rather than dropped or reshaped.
            outcome cut(0);
            if (n > 0 && rebuildsFromCentrePoints(loop))
                cut = api_cut_plane_hole(hole, n, thickness, made);
            else if (loop->start())
                cut = runSolidApi([&](outcome& r) { cutHole(
                                                        r, [&] { return loopEdgeWire(loop); }, thickness, made); });
            else
                cut = failure();
            delete[] hole;
            if (!cut.ok()) {
                // One hole that cannot be cut fails the whole rebuild, and the outer bracket then
                // undoes the slab and the holes already cut.
                result = failure();
                return;
            }
        }
    });
    // A failed rebuild has been undone: the caller gets no body.
    body = o.ok() ? made : nullptr;
    return o;
}
