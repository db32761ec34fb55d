/*
 * Answers geometric questions about a bounded plane straight from its kernel body, and replaces
 * that body when the plane is edited. The queries start at the reference face and reduce it to a
 * normal n and a distance d with n.x = d, on which projection, intersection and the duplicate test
 * rest. A transform passed in wins over the body's own, so callers pass an identity to stay in
 * body coordinates. Outlines travel as new[] arrays from loopOutline through getVertices to the
 * caller, who frees them. Rebuilds take thickness, placement and outline from the old body before
 * replaceBody installs the new one.
 */
#include "PlaneObject.h"
#include "BodyGeometry.h"

#include "modeller/entities/EntityTransforms.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/TreePrimitives.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_FLOORPLANPTR.h"
#include "modeller/solids/ATTRIB_IDD.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/solids/SolidRegistry.h"

#include "core/MatrixStack.h"
#include "core/PlaneLineGeometry.h"
#include "kernel/Construction.h"
#include "kernel/Geometry.h"
#include "kernel/Startup.h"
#include "kernel/Sweep.h"
#include "kernel/Topology.h"
#include "scan/regions/BoundaryPoint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr const char* sourcePath = "src\\Objects\\planeObject";
constexpr double kDegrees = 57.29577951308232;

// Runs f as one kernel call through runSolidApi; f tells of a failure by assigning to the outcome
// it is handed.
template <class F>
outcome bracket(F f, int line)
{
    return runSolidApi([&](outcome& result) { f(result); }, ApiLocation{sourcePath, line});
}

// Reports a failed outcome and answers true, so that a kernel call can stand directly in a
// condition. The line is passed in so that the report names the place of the call and not this
// helper.
bool failed(const outcome& o, int line)
{
    if (o.ok())
        return false;
    reportApiError(o.error_number(), sourcePath, line);
    return true;
}

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
SPAposition toPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }

// A null vertex, or one without a point, gives the zero vector, which callers cannot tell from a
// vertex at the origin.
Vector vertexPosition(const VERTEX* v)
{
    return v && v->geometry() ? toVector(v->geometry()->coords()) : Vector();
}

// The transform rule of every query: a given transform, else the body's own.
const SPAtransf* effectiveTransform(const BODY* body, const SPAtransf* transform)
{
    if (transform)
        return transform;
    if (body && body->transform())
        return &body->transform()->transform();
    return nullptr;
}

// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
// clamping turns that case into an angle of 0, and one just below -1 into pi.
double clampedAcos(double d) { return std::acos(std::clamp(d, -1.0, 1.0)); }

// A loop of one circle, as one closed edge or in arcs about one centre:
// neither has a winding of its points, so neither has an outline of
// boundary points of its own.
const ELLIPSE* fullCircle(const LOOP* loop)
{
    const COEDGE* first = loop ? loop->start() : nullptr;
    const ELLIPSE* circle = nullptr;
    // The coedges of a closed loop form a ring, so the walk ends when the first one comes round
    // again; a null next ends it for an open loop.
    const COEDGE* c = first;
    while (c) {
        const CURVE* curve = c->edge() ? c->edge()->geometry() : nullptr;
        if (curve == nullptr || !is_ELLIPSE(curve))
            return nullptr;
        const auto* e = static_cast<const ELLIPSE*>(curve);
        // A ratio other than 1 is a true ellipse, which four circular arcs cannot stand for.
        if (std::fabs(e->radius_ratio() - 1.0) > SPAresabs)
            return nullptr;
        // The first arc sets the circle and later arcs must match its centre and its major axis
        // length, which is the radius when the ratio is 1. Arcs of two different circles thus give
        // null.
        if (circle == nullptr)
            circle = e;
        else if ((e->centre() - circle->centre()).len() > SPAresabs ||
                 std::fabs(e->major_axis().len() - circle->major_axis().len()) > SPAresabs)
            return nullptr;
        c = c->next();
        if (c == first)
            break;
    }
    return circle;
}

}  // namespace

// The second corner is a quarter turn from start: normal x u has the right direction and is scaled
// back to the radius. With start (2,0,0), centre at the origin and normal (0,0,1), u is (2,0,0)
// and v is (0,2,0), so the corners run (2,0,0), (0,2,0), (-2,0,0), (0,-2,0). Clockwise negates v
// and swaps the second and fourth. Each corner is followed by the centre with radius 2, and the
// last centre belongs to the arc that closes back to the first corner. Both arrays are the
// caller's to delete[].
int circleOutline(const Vector& start, const Vector& centre, const Vector& normal, bool clockwise,
                  BoundaryPoint*& points, float*& radii)
{
    const Vector u = start - centre;
    Vector v = unitVector(crossProduct(normal, u)) * vectorLength(u);
    if (clockwise)
        v = v * -1.0;
    const float r = static_cast<float>(vectorLength(u));
    const Vector corners[4] = {centre + u, centre + v, centre - u, centre - v};
    points = new BoundaryPoint[8];
    radii = new float[8];
    for (int i = 0; i < 4; ++i) {
        points[2 * i] = BoundaryPoint(corners[i], 0);
        radii[2 * i] = 0.0f;
        points[2 * i + 1] = BoundaryPoint(centre, 1);
        radii[2 * i + 1] = r;
    }
    return 8;
}

// ---- construction -------------------------------------------------------------

namespace {
// A node deletes its ground plane through this; set before any plane can be made.
[[maybe_unused]] const bool treeSlotsSet = [] {
    treePrimitiveSlots().deletePlane = [](PlaneObject* plane) { delete plane; };
    return true;
}();
}  // namespace

PlaneObject::PlaneObject(BODY* b, RotVkNode* host, int type) : Global3DEntity(b, host)
{
    fitType = type;
    // fitType is set first because the node pointer written to the body carries it.
    writeNodePointer();
    if (ATTRIB_FLOORPLANPTR* plan = b ? static_cast<ATTRIB_FLOORPLANPTR*>(find_leaf_attrib(b, ATTRIB_FLOORPLANPTR_TYPE))
                                      : nullptr)
        attachReferencedDxf(plan);
}

PlaneObject::PlaneObject(BODY* b, RotVkNode* host) : Global3DEntity(b, host)
{
    if (getType() < 0)
        fitType = ArPLANE;
}

PlaneObject::~PlaneObject()
{
    // The plan has to come off here, while the body that carries its attribute is still held. Mode
    // 0 keeps the detaching silent when the window is closing; otherwise mode 1 is used.
    if (hasPlan()) {
        RotVkNode* host = getHostNode();
        detachDxf(host && host->isWindowClosing() ? 0 : 1);
    }
}

bool PlaneObject::hasPlan()
{
    return body && find_leaf_attrib(body, ATTRIB_FLOORPLANPTR_TYPE) != nullptr;
}

ThreeDEntity* PlaneObject::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    // The copy is constructed with a null body, so its constructor finds no plan attribute. The
    // second callback looks again on the body the copy has by then and hooks the plan on.
    return bodygeometry::copyEntity(
        *this, node, parent, deep, [](RotVkNode* target) { return new PlaneObject(nullptr, target, ArPLANE); },
        [](PlaneObject* made) {
            if (made->hasPlan())
                made->attachReferencedDxf(static_cast<ATTRIB_FLOORPLANPTR*>(
                    find_leaf_attrib(made->getBody(), ATTRIB_FLOORPLANPTR_TYPE)));
        });
}

// ---- queries ------------------------------------------------------------------

FACE* PlaneObject::getReferenceFace() { return findPlaneFace(body); }

FACE* PlaneObject::getReferenceFace(FACE*& out)
{
    out = getReferenceFace();
    return out;
}

LOOP* PlaneObject::getOuterLoop(FACE* face)
{
    if (face == nullptr)
        face = getReferenceFace();
    if (face == nullptr || face->loop() == nullptr)
        return nullptr;
    // A lone loop has to be the boundary, so the kernel is not asked to classify it.
    if (face->loop()->next() == nullptr)
        return face->loop();
    for (LOOP* loop = face->loop(); loop; loop = loop->next()) {
        logical external = FALSE;
        // A loop the kernel cannot classify is reported and passed over, since a later one may
        // still be the external loop.
        if (failed(api_loop_external(loop, &external), __LINE__))
            continue;
        if (external)
            return loop;
    }
    showMessage("The current plane is self-intersecting\nThis houldn't happen!\nPlease destroy this entity", 0);
    return nullptr;
}

Vector PlaneObject::getNormal(Vector& out, const SPAtransf* transform)
{
    // Clearing out first makes the early return hand back the zero vector, which isDuplicateOf
    // tests for to recognise a plane without a face.
    out = Vector();
    FACE* face = getReferenceFace();
    if (face == nullptr || face->geometry() == nullptr)
        return out;
    SPAunit_vector n = planeFaceNormal(face);
    if (const SPAtransf* t = effectiveTransform(body, transform))
        n = n * *t;
    out = Vector(n.x(), n.y(), n.z());
    return out;
}

Vector PlaneObject::getRootPoint(Vector& out, const SPAtransf* transform)
{
    out = Vector();
    FACE* face = getReferenceFace();
    // A root point exists only on a planar surface, so the surface type is checked before the
    // cast.
    if (face == nullptr || face->geometry() == nullptr || !is_PLANE(face->geometry()))
        return out;
    SPAposition p = static_cast<const PLANE*>(face->geometry())->root_point();
    if (const SPAtransf* t = effectiveTransform(body, transform))
        p = p * *t;
    out = toVector(p);
    return out;
}

// Root point and normal are taken with the same transform, so the result is d of n.x = d in that
// frame. Root (1,2,5) with normal (0,0,1) gives 5; without a reference face both are zero and so
// is the result.
double PlaneObject::getDistance(const SPAtransf* transform)
{
    Vector r, n;
    getRootPoint(r, transform);
    getNormal(n, transform);
    return dotProduct(r, n);
}

// Measures along one side edge of the slab. The partner of the first coedge lies on the
// neighbouring side face, and the coedge before it there runs up to the reference face from the
// opposite one. If that edge goes from z = 0 to z = 0.2 and the normal is (0,0,1), the thickness
// is 0.2; with the normal (0,0,-1) it is -0.2. A sheet has no partner coedge and gives 0.
double PlaneObject::getThickness()
{
    FACE* face = getReferenceFace();
    COEDGE* start = face && face->loop() ? face->loop()->start() : nullptr;
    COEDGE* partner = start ? start->partner() : nullptr;
    if (partner == nullptr || partner->previous() == nullptr)
        return 0.0;
    COEDGE* lateral = partner->previous();
    Vector n;
    // The vertex positions are in body coordinates, so the normal must not pick up the body's
    // transform.
    const SPAtransf identity;
    getNormal(n, &identity);
    return dotProduct(vertexPosition(lateral->end()) - vertexPosition(lateral->start()), n);
}

int PlaneObject::loopOutline(LOOP* loop, BoundaryPoint*& points, float*& radii, bool clockwise)
{
    points = nullptr;
    radii = nullptr;
    if (loop == nullptr)
        return 0;
    const int count = planeBoundaryPoints(loop, points, radii, clockwise);
    // Without a positive count the loop has no outline of its own; only a loop of one circle is
    // then turned into eight points, and other loops answer 0.
    if (count > 0)
        return count;
    delete[] radii;
    radii = nullptr;
    if (const ELLIPSE* e = fullCircle(loop)) {
        const SPAunit_vector n = planeFaceNormal(loop->face());
        return circleOutline(vertexPosition(loop->start()->start()), toVector(e->centre()), Vector(n.x(), n.y(), n.z()),
                             clockwise, points, radii);
    }
    return 0;
}

BoundaryPoint* PlaneObject::getVertices(int& count, float*& radii, const SPAtransf* transform)
{
    count = 0;
    radii = nullptr;
    LOOP* outer = getOuterLoop(nullptr);
    if (outer == nullptr)
        return nullptr;
    FACE* face = outer->face();
    BoundaryPoint* points = nullptr;
    // On a reversed face the outline is asked for clockwise, so that its winding follows the sense
    // of the face.
    count = loopOutline(outer, points, radii, face && face->sense() == REVERSED);
    // loopOutline works in body coordinates, so the positions are moved afterwards, in place.
    if (const SPAtransf* t = effectiveTransform(body, transform))
        for (int i = 0; i < count; ++i)
            points[i].position = toVector(toPosition(points[i].position) * *t);
    return points;
}

Vector PlaneObject::getCentre(Vector& out, const SPAtransf* transform)
{
    out = Vector();
    int count = 0;
    float* radii = nullptr;
    BoundaryPoint* points = getVertices(count, radii, transform);
    // The corners (0,0), (4,0), (4,2), (0,2) give (2,1). For a full circle the four corners cancel
    // out around the centre, which itself appears four times, so the result is the circle's
    // centre. Without an outline out stays zero and the deletes act on null.
    Vector sum;
    for (int i = 0; i < count; ++i)
        sum = sum + points[i].position;
    if (count > 0)
        out = sum * (1.0 / count);
    delete[] points;
    delete[] radii;
    return out;
}

// Walks the holes as well as the boundary and compares coedge start vertices, which in a closed
// loop reach each vertex once. The strict comparison keeps the first of two equally near vertices,
// and coedge is the one that starts at the vertex returned. Both are null when there is no face.
VERTEX* PlaneObject::findNearestVertex(const BoundaryPoint& point, COEDGE*& coedge)
{
    coedge = nullptr;
    VERTEX* best = nullptr;
    double bestDistance = DBL_MAX;
    FACE* face = getReferenceFace();
    for (LOOP* loop = face ? face->loop() : nullptr; loop; loop = loop->next()) {
        COEDGE* first = loop->start();
        COEDGE* c = first;
        while (c) {
            const double d = vectorLength(vertexPosition(c->start()) - point.position);
            if (d < bestDistance) {
                bestDistance = d;
                best = c->start();
                coedge = c;
            }
            c = c->next();
            if (c == first)
                break;
        }
    }
    return best;
}

COEDGE* PlaneObject::findNearestEdge(const BoundaryPoint& point)
{
    COEDGE* best = nullptr;
    double bestDistance = DBL_MAX, bestKey = DBL_MAX;
    const Vector& P = point.position;
    FACE* face = getReferenceFace();
    for (LOOP* loop = face ? face->loop() : nullptr; loop; loop = loop->next()) {
        COEDGE* first = loop->start();
        COEDGE* c = first;
        while (c) {
            const Vector A = vertexPosition(c->start()), B = vertexPosition(c->end());
            const double len = vectorLength(B - A);
            // An edge is measured as the straight chord between its end vertices, arcs included.
            // One whose ends coincide, such as a circle in a single edge, is passed over, since
            // its direction would need a division by zero.
            if (len > 0.00001) {
                const Vector dir = (B - A) * (1.0 / len);
                // t is the position of the foot point along the edge. For A (0,0), B (4,0) and P
                // (1,3), t is 1 and the distance 3; for P (-3,4), t is -3, so the distance is that
                // to A, which is 5.
                const double t = dotProduct(dir, P - A);
                double distance, key;
                if (t < 0) {
                    distance = vectorLength(P - A);
                    key = -t;
                } else if (t < len) {
                    distance = vectorLength(P - (A + dir * t));
                    key = distance;
                } else {
                    distance = vectorLength(P - B);
                    key = t;
                }
                // A point nearest to a shared corner is equally far from both edges that meet
                // there; the key then decides between them, and on equal keys the edge found first
                // stays.
                if (distance < bestDistance || (distance == bestDistance && key < bestKey)) {
                    bestDistance = distance;
                    bestKey = key;
                    best = c;
                }
            }
            c = c->next();
            if (c == first)
                break;
        }
    }
    return best;
}

BoundaryPoint PlaneObject::projectOntoPlane(BoundaryPoint& out, const BoundaryPoint& point)
{
    const SPAtransf identity;
    Vector n;
    getNormal(n, &identity);
    const double d = getDistance(&identity);
    // n * d is the plane's point nearest the origin, and the dot product is the signed way from
    // the point to the plane. With n (0,0,1) and d 5, the point (1,2,7) gives -2 and lands on
    // (1,2,5). A zero normal leaves the point where it was.
    out.position = point.position + n * dotProduct(n, n * d - point.position);
    out.tag = point.tag;
    return out;
}

void PlaneObject::projectAll(BoundaryPoint* points, int count)
{
    for (int i = 0; i < count; ++i)
        projectOntoPlane(points[i], BoundaryPoint(points[i]));
}

BoundaryPoint* PlaneObject::projectPointsOntoLine(const Vector& direction, const BoundaryPoint& linePoint,
                                                  const BoundaryPoint* points, int count)
{
    auto* out = new BoundaryPoint[count > 0 ? count : 1];
    const Vector& P0 = linePoint.position;
    for (int i = 0; i < count; ++i) {
        // The dot product serves as a length along the line, so direction must be a unit vector.
        // From a line point at the origin with direction (1,0,0), the point (3,4,0) goes to
        // (3,0,0).
        out[i].position = P0 + direction * dotProduct(points[i].position - P0, direction);
        out[i].tag = points[i].tag;
    }
    return out;
}

double* PlaneObject::rotatePointsToDirection(BoundaryPoint* points, int count, const Vector& direction)
{
    const SPAtransf identity;
    Vector n;
    getNormal(n, &identity);
    // The rotation is handed over as a vector along the axis whose length is the angle in radians.
    // Turning normal (0,0,1) into (1,0,0) gives the axis (0,1,0) and the vector (0, pi/2, 0).
    // direction must have unit length, as the angle comes from the arc cosine of a plain dot
    // product.
    Vector axis = crossProduct(n, direction);
    // When direction already is the normal, the cross product is zero and has no unit vector; left
    // at zero, it gives a zero rotation.
    if (vectorLength(axis) > 0.0)
        axis = unitVector(axis);
    const double angle = clampedAcos(dotProduct(n, direction));
    const double rotation[3] = {axis.x * angle, axis.y * angle, axis.z * angle};
    auto* matrix = new double[9];
    rotvec2mat(rotation, matrix);
    rotatePoints(points, count, matrix);
    return matrix;
}

void PlaneObject::rotatePoints(BoundaryPoint* points, int count, const double* m)
{
    for (int i = 0; i < count; ++i) {
        const Vector p = points[i].position;
        points[i].position = Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
                                    m[6] * p.x + m[7] * p.y + m[8] * p.z);
    }
}

int PlaneObject::pickedPointsToBoundary(const SelectionOutline& outline, BoundaryPoint*& points)
{
    points = nullptr;
    const int count = outline.pointCount();
    std::vector<Vector> local;
    // Both failed allocations here end in -1 with points still null, so the caller has nothing to
    // free.
    auto* made = new (std::nothrow) BoundaryPoint[count > 0 ? count : 1];
    if (made == nullptr)
        return -1;
    try {
        local.resize(count);
    } catch (const std::bad_alloc&) {
        delete[] made;
        return -1;
    }
    const SPAtransf identity;
    Vector n;
    getNormal(n, &identity);
    const double d = getDistance(&identity);
    RotVkNode* host = getHostNode();
    // Takes a world point through the node's frame and the group's frame into body coordinates.
    // Each step works on the result of the one before, so their order is fixed; without a host
    // node the first is left out.
    auto toBody = [&](const Vector& world) {
        Vector p = world;
        if (host)
            host->worldToLocal(p, world.x, world.y, world.z, 0, 0);
        Vector g;
        worldToGroupFrame(this, g, p, false);
        Vector b;
        worldToBodyFrame(b, g);
        return b;
    };
    const Vector viewer = toBody(outline.viewerPosition);
    ModelDocument* document = host ? host->getDocument() : nullptr;
    const bool perspective = document && document->notifications().isPerspective &&
                             document->notifications().isPerspective();
    for (int i = 0; i < count; ++i) {
        const Vector picked = toBody(outline.points[i]);
        // In a perspective view the picked point slides along the line of sight to the viewer, so
        // it lands where the user saw it on the plane. In other views, or when no view callback is
        // installed, it slides along the normal.
        const Vector along = perspective ? unitVector(viewer - picked) : n;
        local[i] = intersectLineWithPlane(along, picked, n, d);
    }
    Vector root;
    getRootPoint(root, &identity);
    const double normal[3] = {n.x, n.y, n.z};
    std::vector<SPAposition> positions(count);
    for (int i = 0; i < count; ++i)
        positions[i] = toPosition(local[i]);
    // An orientation of 1 about the normal is undone by reading the points backwards: with four
    // points, i = 0, 1, 2, 3 takes 3, 2, 1, 0.
    const bool reverse = polygonOrientation(normal, positions.data(), count) == 1;
    for (int i = 0; i < count; ++i)
        made[i] = BoundaryPoint(local[reverse ? count - 1 - i : i], 0);
    points = made;
    return count;
}

bool PlaneObject::isDuplicateOf(Global3DEntity* other) { return isDuplicateOf(other, nullptr, nullptr); }

// Compares the unbounded planes, not their outlines, so two separate plates lying in one plane
// count as duplicates. The fit types must be equal, and a plane without a normal matches nothing.
bool PlaneObject::isDuplicateOf(Global3DEntity* other, const SPAtransf* mine, const SPAtransf* theirs)
{
    auto* plane = dynamic_cast<PlaneObject*>(other);
    if (plane == nullptr || other->getType() != getType())
        return false;
    Vector na, nb, rb, ra;
    getNormal(na, mine);
    plane->getNormal(nb, theirs);
    plane->getRootPoint(rb, theirs);
    if (vectorLength(na) == 0.0 || vectorLength(nb) == 0.0)
        return false;
    const double a = std::fabs(clampedAcos(dotProduct(unitVector(na), unitVector(nb))) * kDegrees);
    // Opposite normals pass as well: 178 degrees is 2 away from 180 and is accepted, while 10
    // degrees fails both tests.
    if (a > 3.0 && std::fabs(180.0 - a) > 3.0)
        return false;
    getRootPoint(ra, mine);
    const double da = dotProduct(ra, na);
    // Measures how far the other root point lies from this plane. With normal (0,0,1) and distance
    // 5, a root point at z = 5.04 is 0.04 off and matches. The tiny addition keeps rounding from
    // rejecting a gap of exactly 0.05.
    return std::fabs(dotProduct(na, rb) - da) <= 0.05 + 1e-12;
}

int PlaneObject::intersectPlane(PlaneObject* other, Vector& direction, BoundaryPoint& linePoint,
                                const SPAtransf* transform)
{
    if (other == nullptr)
        return 0;
    SPAtransf relative;
    // The other plane has to be brought into this plane's frame before the two can meet; the
    // relative transform is worked out only when the caller gives none. It lives in a local, as
    // transform points at it until the end of the call.
    if (transform == nullptr) {
        relative = getRelativeTransform(other->getHostNode(), getHostNode(), getParentEntity(), other->getParentEntity());
        transform = &relative;
    }
    int result = 0;
    bracket(
        [&](outcome&) {
            Vector na, ra, nb, rb;
            getNormal(na, nullptr);
            getRootPoint(ra, nullptr);
            other->getNormal(nb, transform);
            other->getRootPoint(rb, transform);
            Vector point;
            // direction and point are worked out here, but linePoint changes only when the planes
            // meet, and then only in its position.
            result = intersectPlanes(na, nb, dotProduct(ra, na), dotProduct(rb, nb), direction, point);
            if (result)
                linePoint.position = point;
        },
        __LINE__);
    return result;
}

int PlaneObject::intersectLine(const Vector& direction, const Vector& point, Vector& out, const SPAtransf* transform)
{
    Vector n, r;
    getNormal(n, transform);
    // 90 degrees between direction and normal means the line runs along the plane. At 89 degrees
    // the difference is 1 and the call gives up; at 80 it is 10 and the crossing is computed.
    if (std::fabs(angleBetween(direction, n) * kDegrees - 90.0) < 2.0)
        return 0;
    getRootPoint(r, transform);
    out = intersectSegmentWithPlane(point, point + direction, n, dotProduct(r, n));
    return 1;
}

// ---- rebuilds -----------------------------------------------------------------

int PlaneObject::sweepToPoint(const Vector& point)
{
    FACE* reference = getReferenceFace();
    if (reference == nullptr)
        return 0;
    Vector n, root;
    getNormal(n, nullptr);
    getRootPoint(root, nullptr);
    // The sign tells on which side of the plane the point lies. With normal (0,0,1) and the root
    // at z = 1, a point at z = 3 gives 2 and one at z = -1 gives -2.
    const double d = dotProduct(n, point - root);
    int result = 1;
    bracket(
        [&](outcome& status) {
            // The placement is copied now because the body that holds it is replaced below.
            const bool placed = body->transform() != nullptr;
            const SPAtransf kept = placed ? body->transform()->transform() : SPAtransf();
            BODY* sheet = nullptr;
            if (failed(api_unhook_face(reference, sheet), __LINE__) || sheet == nullptr) {
                result = 0;
                status = outcome(solidApiFailure);
                return;
            }
            replaceBody(sheet, true);
            FACE* face = sheet->lump()->shell()->face();
            // The sweep gets a positive length along the face's normal, so for a point on the
            // other side the face is turned over first: d = -2 becomes a reversed face swept by 2.
            if (d < 0)
                failed(api_reverse_face(face), __LINE__);
            // Root point and normal are noted before the sweep adds more faces, since
            // markPlaneFace needs them afterwards to find the plane's own face in the slab.
            const SPAunit_vector faceNormal = planeFaceNormal(face);
            const SPAposition faceRoot = is_PLANE(face->geometry())
                                             ? static_cast<const PLANE*>(face->geometry())->root_point()
                                             : SPAposition();
            failed(api_body_to_2d(sheet), __LINE__);
            // The flag is raised for the sweep call alone and lowered again even when the sweep
            // reports a failure.
            suppressAttribSplit = 1;
            if (failed(api_sw_face_norm(face, TRUE, std::fabs(d)), __LINE__))
                result = 0;
            suppressAttribSplit = 0;
            markPlaneFace(sheet, faceRoot, faceNormal);
            // A body that had no placement is left without one.
            if (placed) {
                failed(api_remove_transf(sheet), __LINE__);
                failed(api_apply_transf(sheet, kept), __LINE__);
            }
            refreshTransformCache();
        },
        __LINE__);
    return result;
}

double PlaneObject::rebuildThickness()
{
    const double t = getThickness();
    // The exact comparison is enough for a sheet, because getThickness returns a literal 0.0 for
    // it. A negative thickness passes through with its sign, which buildWithHoles uses to choose
    // the winding.
    return t == 0.0 ? 0.001 : t;
}

BODY* PlaneObject::buildWithHoles(LOOP* outer, BoundaryPoint* points, int count, double thickness, LOOP* skip)
{
    // Wound the way the plane's normal turns (the other way for a negative
    // thickness, for which the builder turns the face over), so that the
    // slab is built once: a body made and deleted again inside one edit
    // would come back as a body of no object when the edit is undone.
    Vector n;
    const SPAtransf identity;
    getNormal(n, &identity);
    const double normal[3] = {n.x, n.y, n.z};
    const int winding = boundaryPointsOrientation(normal, points, count);
    // The winding wanted is 1 for a positive thickness and 0 for a negative one; -1 leaves the
    // points as given. With thickness 0.2 and winding 0 they are reversed, with -0.2 and winding 0
    // they stay. The reversal happens in the caller's array.
    if (winding != -1 && winding != (thickness < 0 ? 0 : 1))
        reverseBoundaryPoints(points, count);
    BODY* made = nullptr;
    if (failed(api_rebuild_plane_slab(outer, points, count, thickness, made, skip), __LINE__))
        return nullptr;
    return made;
}

int PlaneObject::rebuildWithoutLoop(LOOP* loop)
{
    const double T = rebuildThickness();
    LOOP* outer = getOuterLoop(nullptr);
    if (outer == nullptr)
        return 0;
    BoundaryPoint* points = nullptr;
    float* radii = nullptr;
    const int count = loopOutline(outer, points, radii, outer->face()->sense() == REVERSED);
    delete[] radii;
    if (count == 0)
        return 0;
    // The outline is put exactly onto the plane before it becomes the boundary of a new slab.
    projectAll(points, count);
    // The holes, full circles among them, are cut again from the old face;
    // the old body stays until the new one is whole.
    BODY* made = buildWithHoles(outer, points, count, T, loop);
    // The points are released before the result is looked at, so the failing path frees them too.
    delete[] points;
    if (made == nullptr)
        return 0;
    replaceBody(made, true);
    return 1;
}
