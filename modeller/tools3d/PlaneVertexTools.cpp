// Editing single vertices of a plane: delete one, project one onto another
// plane, move one or add one into an edge with a rubber band.
#include "PlaneToolSupport.h"

#include "modeller/primitives/PlaneObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view3d/Lasso.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/Topology.h"
#include "scan/regions/BoundaryPoint.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int planeType = 9;

}  // namespace

// Intersects a line through the clicked point on the near plane with the object's plane, working
// in the plane's group frame and handing back a world point. world is written only on success, so
// a caller must not read it after false.
bool threeDrawClass_c::planePositionUnderClick(ThreeDEntity* object, double x, double y, Vector& world) const
{
    auto* plane = dynamic_cast<PlaneObject*>(object);
    if (plane == nullptr)
        return false;
    const Vector nearPoint = unprojectFromScreen(x, y, 0.0);
    const Vector eye = getViewerPosition(getRootNode());
    Vector normal, root;
    plane->getNormal(normal, nullptr);
    plane->getRootPoint(root, nullptr);
    if (vectorLength(normal) == 0.0)
        return false;
    normal = unitVector(normal);
    // The plane written as dot(p, normal) = distance: a root point at z 5 with normal (0,0,1)
    // gives 5.
    const double distance = dotProduct(root, normal);
    const Vector nearLocal = planetools::worldToGroup(plane, nearPoint);
    const Vector eyeLocal = planetools::worldToGroup(plane, eye);
    const bool perspectiveView = oglClass != nullptr ? oglClass->isPerspective() : isPerspective();
    const Vector direction = perspectiveView ? nearLocal - eyeLocal : normal;
    // The length of direction times the sine of its angle to the plane. The test below compares it
    // with that length, so the limit does not depend on the model's scale.
    const double along = dotProduct(direction, normal);
    // A line of sight in (or nearly in) the plane meets it nowhere useful.
    if (vectorLength(direction) == 0.0 || std::fabs(along) < 1e-9 * vectorLength(direction))
        return false;
    // Number of direction steps from the near point to the plane. With the eye at z 10, the near
    // point at z 9 and the plane at z 0, direction is -1 in z and t is (0 - 9) / -1 = 9, which
    // lands on z 0.
    const double t = (distance - dotProduct(nearLocal, normal)) / along;
    world = planetools::groupToWorld(plane, nearLocal + direction * t);
    return true;
}

int threeDrawClass_c::deletePlaneVertex()
{
    planetools::ModalScope modal(this);
    clearHighlights();
    showStatusMessage("Select the vertex that you want to delete.");
    Vector picked;
    auto* plane = dynamic_cast<PlaneObject*>(pickObject(planeType, &picked));
    if (plane == nullptr) {
        showStatusMessage("Vertex removing cancelled.");
        return 0;
    }
    planetools::highlight(this, plane);
    // picked is treated as a group-frame point, while the plane's editing methods are given
    // body-frame positions.
    const Vector body = planetools::groupToBody(plane, picked);
    // Still 0 after an exception in the block, which the status text below then reports as a
    // cancel.
    int result = 0;
    planetools::kernelBlock([&] { result = plane->deleteVertex(BoundaryPoint(body, 0)); }, __LINE__);
    clearHighlights();
    planetools::repaintTwice(this);
    showStatusMessage(result == 1 ? "Done." : "Vertex removing cancelled.");
    return result;
}

int threeDrawClass_c::projectPlaneVertex()
{
    planetools::ModalScope modal(this);
    showStatusMessage("Select the vertex that you want to project.");
    Vector picked;
    auto* a = dynamic_cast<PlaneObject*>(pickObject(planeType, &picked));
    if (a == nullptr) {
        showStatusMessage("Vertex projection cancelled.");
        return 0;
    }
    planetools::highlight(this, a);
    showStatusMessage("Select the plane on which you want to project the vertex.");
    PlaneObject* b = nullptr;
    // Ends on a different plane or on a cancelled pick: a is not null here, so a null b differs
    // from it as well. Only a second pick of the same plane asks again.
    for (;;) {
        b = dynamic_cast<PlaneObject*>(pickObject(planeType, nullptr));
        if (b != a)
            break;
        showMessage("Can't project vertex on itself.\nSelect different plane or press Escape to quit", 0);
    }
    if (b == nullptr) {
        clearHighlights();
        showStatusMessage("Vertex projection cancelled.");
        return 0;
    }
    planetools::highlight(this, b);
    int result = 0;
    planetools::kernelBlock(
        [&] {
            // The click only has to be near the vertex: it is dropped onto plane A and the nearest
            // kernel vertex is taken. Returning from the block leaves result at 0 and so reports a
            // cancel.
            BoundaryPoint onA;
            a->projectOntoPlane(onA, BoundaryPoint(planetools::groupToBody(a, picked), 0));
            COEDGE* coedge = nullptr;
            VERTEX* vertex = a->findNearestVertex(onA, coedge);
            if (vertex == nullptr || vertex->geometry() == nullptr)
                return;
            const SPAposition& p = vertex->geometry()->coords();
            const Vector v(p.x(), p.y(), p.z());
            // The vertex's orthogonal foot on B, worked out in the world.
            const Vector vWorld = planetools::bodyToWorld(a, v);
            Vector n, r;
            b->getNormal(n, nullptr);
            b->getRootPoint(r, nullptr);
            const Vector rWorld = planetools::groupToWorld(b, r);
            // The difference of two converted points, so that translation drops out and only the
            // direction is left. Each plane has its own host node, which is why both are brought
            // into the world before they are combined.
            const Vector nWorld = unitVector(planetools::groupToWorld(b, r + n) - rWorld);
            // With the vertex at (3,4,7) and plane B at z 2 with normal (0,0,1), the dot product
            // is -5 and the target is (3,4,2). It does not matter which way B's normal points,
            // since the sign enters twice.
            const Vector target = vWorld + nWorld * dotProduct(nWorld, rWorld - vWorld);
            // Names the vertex to move by its stored position, not by the click, which may lie a
            // little off it.
            const BoundaryPoint old(v, 0);
            result = a->moveVertex(BoundaryPoint(planetools::worldToBody(a, target), 0), &old);
        },
        __LINE__);
    planetools::repaintTwice(this);
    clearHighlights();
    showStatusMessage(result ? "Done." : "Vertex projection cancelled.");
    return result;
}

namespace {

// The outline of the loop a coedge belongs to, in the loop's own order (a
// full circle as its four quarter arcs); empty when it has none.
std::vector<BoundaryPoint> loopPoints(PlaneObject* plane, LOOP* loop)
{
    BoundaryPoint* points = nullptr;
    float* radii = nullptr;
    // The last argument tells whether the loop's face is reversed; a loop without a face counts as
    // not reversed. Both arrays become this function's to free: radii goes at once, points through
    // the unique_ptr below.
    const int n = plane->loopOutline(loop, points, radii, loop->face() != nullptr && loop->face()->sense() == REVERSED);
    delete[] radii;
    std::unique_ptr<BoundaryPoint[]> owned(points);
    std::vector<BoundaryPoint> out;
    for (int i = 0; i < n; ++i)
        out.push_back(points[i]);
    return out;
}

// A distance equal to the tolerance still counts as the same, so a tolerance of 0 asks for
// identical coordinates.
bool samePosition(const Vector& a, const Vector& b, double tolerance)
{
    return vectorLength(a - b) <= tolerance;
}

// Asks for a new position on the plane with the rubber band between the
// list's first and last points: false when the user cancelled. A click
// whose line of sight runs along the plane is refused and asked again.
// kind is 1 when the position is the centre of a rounded corner shaped at
// cornerAt (a world point), else 0.
bool pickNewPosition(threeDrawClass_c* window, PlaneObject* plane, const std::vector<BoundaryPoint>& list,
                     const Vector& cornerAt, Vector& world, int& kind)
{
    // list must not be empty, since front() and back() of an empty vector are undefined; both
    // callers hand over at least two points. They are the neighbours of the new vertex, the one
    // after it first.
    std::vector<Vector> anchors = {list.front().position, list.back().position};
    for (;;) {
        // A fresh copy for each try, so that nothing the pick does to it reaches the next one.
        Vector corner = cornerAt;
        const Vector at = window->pickRubberBandPosition(corner, anchors);
        // A position of exactly (-1, -1) is the cancel signal. at.z is no depth here: it carries
        // the choice of a rounded corner.
        if (at.x == -1 && at.y == -1)
            return false;
        kind = at.z == 1 ? 1 : 0;
        if (window->planePositionUnderClick(plane, at.x, at.y, world))
            return true;
        showStatusMessage("\aThe view runs along the plane here: pick the position again.");
    }
}

// The rounded corner at the vertex between the edges from previous and to
// next, whose centre lies where pointer projects onto the corner's bisector:
// first tangent point (on the edge from previous), centre (kind 1), second
// tangent point, all world points. Worked in the plane's own frame (its
// normal as z).
std::vector<BoundaryPoint> roundedCorner(PlaneObject* plane, const Vector& pointer, const Vector& previous,
                                         const Vector& vertex, const Vector& next)
{
    Vector n, r;
    plane->getNormal(n, nullptr);
    plane->getRootPoint(r, nullptr);
    const Vector origin = planetools::groupToWorld(plane, r);
    const Vector ez = unitVector(planetools::groupToWorld(plane, r + n) - origin);
    Vector ex = vertex - previous;
    // Takes out any part along the normal, so that ex lies in the plane and is perpendicular to
    // ez.
    ex = ex - ez * dotProduct(ex, ez);
    // When previous and vertex coincide, nothing is left to take a direction from, and any axis in
    // the plane will do. The helper axis must not be nearly parallel to ez or the cross product
    // would vanish, so X is used unless ez leans strongly towards it, then Y. For ez (0,0,1) the
    // result is (0,1,0).
    if (vectorLength(ex) < 1e-12)
        ex = crossProduct(ez, std::fabs(ez.x) < 0.9 ? Vector(1, 0, 0) : Vector(0, 1, 0));
    ex = unitVector(ex);
    const Vector ey = crossProduct(ez, ex);
    // in and out undo each other because ex, ey and ez are perpendicular unit vectors; plain dot
    // products replace an inverse matrix.
    auto in = [&](const Vector& w) {
        const Vector d = w - origin;
        return Vector(dotProduct(d, ex), dotProduct(d, ey), dotProduct(d, ez));
    };
    auto out = [&](const Vector& p) { return origin + ex * p.x + ey * p.y + ez * p.z; };
    Vector centre, t1, t2;
    // For previous (0,0), vertex (10,0), next (10,10) and a centre at (8,2), the tangent points
    // are (8,0) and (10,2), each at distance 2 from the centre.
    roundCornerPoints(in(pointer), in(previous), in(vertex), in(next), centre, t1, t2, false);
    // Tag 1 marks the centre of an arc and stands in the list between the arc's two end points,
    // which have tag 0.
    return {BoundaryPoint(out(t1), 0), BoundaryPoint(out(centre), 1), BoundaryPoint(out(t2), 0)};
}

std::vector<Vector> positionsOf(const std::vector<BoundaryPoint>& list)
{
    std::vector<Vector> out;
    for (const BoundaryPoint& p : list)
        out.push_back(p.position);
    return out;
}

}  // namespace

// Reads the loop of the picked vertex as a point list, swaps the vertex for a new point or a
// rounded corner, and hands the whole loop back to the plane. The new position is picked inside
// the kernel block, and redefineLoop is the only edit, so a return at an earlier step leaves
// result 0 and the loop as it was.
int threeDrawClass_c::movePlaneVertex()
{
    planetools::ModalScope modal(this);
    const bool ground = planetools::groundPlaneOf(this) != nullptr;
    clearHighlights();
    showStatusMessage("Select the vertex that you want to change.");
    Vector picked;
    auto* plane = dynamic_cast<PlaneObject*>(pickObject(planeType, &picked));
    if (plane == nullptr) {
        showStatusMessage("Vertex change cancelled.");
        return 0;
    }
    planetools::highlight(this, plane);
    int result = 0;
    planetools::kernelBlock(
        [&] {
            BoundaryPoint onPlane;
            plane->projectOntoPlane(onPlane, BoundaryPoint(planetools::groupToBody(plane, picked), 0));
            COEDGE* coedge = nullptr;
            VERTEX* vertex = plane->findNearestVertex(onPlane, coedge);
            if (vertex == nullptr || coedge == nullptr || coedge->loop() == nullptr)
                return;
            LOOP* loop = coedge->loop();
            std::vector<BoundaryPoint> points = loopPoints(plane, loop);
            const SPAposition& v = vertex->geometry()->coords();
            const Vector at(v.x(), v.y(), v.z());
            int n = static_cast<int>(points.size());
            int i = -1;
            // Tag 0 keeps an arc's centre from being taken for the vertex. This pass wants
            // identical coordinates; the looser one below runs only if it finds nothing.
            for (int k = 0; k < n; ++k)
                if (points[k].tag == 0 && samePosition(points[k].position, at, 0.0))
                    i = k;
            // A circle's quarter points are not kernel vertices: the nearest one stands for it.
            for (int k = 0; i < 0 && k < n; ++k)
                if (points[k].tag == 0 && samePosition(points[k].position, at, 1e-9))
                    i = k;
            if (i < 0 || n < 3)
                return;
            // The arcs at the vertex become straight edges.
            const int next = (i + 1) % n;
            // In P0 P1 C P2 with i = 1, the entry after the vertex is the centre C; erasing it
            // leaves P1 and P2 joined by a straight edge.
            if (points[next].tag == 1) {
                points.erase(points.begin() + next);
                // Happens when the vertex is the last entry and next wraps to 0: the later entries
                // all move down by one, so an i of 4 becomes 3.
                if (next < i)
                    --i;
                n = static_cast<int>(points.size());
            }
            // Worked out after the first erase, since i and n may have changed. Adding n keeps the
            // index from going negative when i is 0.
            const int prev = (i - 1 + n) % n;
            if (points[prev].tag == 1) {
                points.erase(points.begin() + prev);
                if (prev < i)
                    --i;
                n = static_cast<int>(points.size());
            }
            // The other points in the world, from the one after the vertex on.
            std::vector<BoundaryPoint> others;
            // Starting after the vertex puts its two neighbours at the ends of others, which the
            // rubber band and the rounded corner rely on: with n = 4 and i = 1 the order is 2, 3,
            // 0.
            for (int k = 1; k < n; ++k) {
                const BoundaryPoint& p = points[(i + k) % n];
                others.emplace_back(planetools::bodyToWorld(plane, p.position), p.tag);
            }
            if (others.size() < 2)
                return;
            // Made only after the checks above have passed, so that their early returns never turn
            // the view.
            planetools::FaceOnView faceOn(this, ground ? planetools::groundPlaneOf(this) : nullptr, plane);
            clearHighlights();
            showStatusMessage("Select the new vertex position.");
            const Vector oldVertex = planetools::bodyToWorld(plane, at);
            std::vector<BoundaryPoint> list;
            for (;;) {
                Vector world;
                int kind = 0;
                if (!pickNewPosition(this, plane, others, oldVertex, world, kind)) {
                    showStatusMessage("Vertex change cancelled.");
                    faceOn.restore();
                    planetools::repaintTwice(this);
                    return;
                }
                // Rebuilt on every try, so that a refused position does not stay in the list.
                list = others;
                // list now ends with the point before the vertex, so the corner is appended as
                // first tangent point, centre, second tangent point, and the loop closes from
                // there to others.front().
                if (kind == 1) {
                    // A rounded corner replaces the vertex: an arc tangent to
                    // both of its edges.
                    for (const BoundaryPoint& p :
                         roundedCorner(plane, world, others.back().position, oldVertex, others.front().position))
                        list.push_back(p);
                } else {
                    list.emplace_back(world, 0);
                }
                if (!isSelfIntersecting(positionsOf(list), true))
                    break;
                showStatusMessage("\aSelf-intersecting boundary.");
            }
            // Back to the body frame that the loop's points came from; the tags go along so that
            // the remaining arcs stay arcs.
            std::vector<BoundaryPoint> body;
            for (const BoundaryPoint& p : list)
                body.emplace_back(planetools::worldToBody(plane, p.position), p.tag);
            // redefineLoop takes a plain array and a count. The array stays owned here and is
            // freed when the block ends.
            auto array = std::make_unique<BoundaryPoint[]>(body.size());
            for (std::size_t k = 0; k < body.size(); ++k)
                array[k] = body[k];
            result = plane->redefineLoop(loop, array.get(), static_cast<int>(body.size()));
            faceOn.restore();
            showStatusMessage(result ? "Done." : "Vertex change cancelled.");
        },
        __LINE__);
    clearHighlights();
    return result;
}

// Adds a vertex to the edge nearest the click. The loop is copied into a point list only to place
// the rubber band and to test the new boundary; the edit itself needs just the edge and the new
// position.
int threeDrawClass_c::addPlaneVertex()
{
    planetools::ModalScope modal(this);
    const bool ground = planetools::groundPlaneOf(this) != nullptr;
    clearHighlights();
    showStatusMessage("Select the plane near the edge you want to complete.");
    Vector picked;
    auto* plane = dynamic_cast<PlaneObject*>(pickObject(planeType, &picked));
    if (plane == nullptr) {
        showStatusMessage("Vertex add cancelled.");
        return 0;
    }
    planetools::highlight(this, plane);
    int result = 0;
    planetools::kernelBlock(
        [&] {
            BoundaryPoint onPlane;
            plane->projectOntoPlane(onPlane, BoundaryPoint(planetools::groupToBody(plane, picked), 0));
            COEDGE* edge = plane->findNearestEdge(onPlane);
            if (edge == nullptr || edge->loop() == nullptr || edge->start() == nullptr || edge->end() == nullptr)
                return;
            std::vector<BoundaryPoint> points = loopPoints(plane, edge->loop());
            int n = static_cast<int>(points.size());
            auto positionOf = [](const VERTEX* v) {
                const SPAposition& p = v->geometry()->coords();
                return Vector(p.x(), p.y(), p.z());
            };
            const Vector start = positionOf(edge->start()), end = positionOf(edge->end());
            int k = -1;
            // Looks for the edge's start among the tag 0 points and stops at the first match; the
            // end is then sought relative to it.
            for (int j = 0; j < n && k < 0; ++j)
                if (points[j].tag == 0 && samePosition(points[j].position, start, SPAresabs))
                    k = j;
            if (k < 0 || n < 3)
                return;
            // The point list from the edge's end on: its first and last points
            // are the edge's two ends.
            Vector reference = end;
            // A straight edge's end follows its start directly, while an arc's end comes after the
            // centre. In S C E X with k = 0, entry 1 is C and entry 2 matches E, so k becomes 2.
            // If neither fits, the edge cannot be placed in the list and nothing is changed.
            if (samePosition(points[(k + 1) % n].position, end, SPAresabs))
                k = (k + 1) % n;
            else if (n >= 4 && samePosition(points[(k + 2) % n].position, end, SPAresabs))
                k = (k + 2) % n;
            else
                return;
            // The centre of an arc edge is dropped, so that the list holds only the edge's two
            // ends there. Erasing shifts the indices, so k is searched again: S C E X becomes S E
            // X with k = 1.
            if (points[(k - 1 + n) % n].tag == 1) {
                points.erase(points.begin() + (k - 1 + n) % n);
                n = static_cast<int>(points.size());
                for (int j = 0; j < n; ++j)
                    if (samePosition(points[j].position, reference, SPAresabs) && points[j].tag == 0)
                        k = j;
            }
            std::vector<BoundaryPoint> list;
            // Read from k on, S E X becomes E, X, S, and a vertex appended after S closes the gap
            // back to E.
            for (int j = 0; j < n; ++j) {
                const BoundaryPoint& p = points[(k + j) % n];
                list.emplace_back(planetools::bodyToWorld(plane, p.position), p.tag);
            }
            planetools::FaceOnView faceOn(this, ground ? planetools::groundPlaneOf(this) : nullptr, plane);
            clearHighlights();
            showStatusMessage("Select the new vertex position.");
            Vector world;
            for (;;) {
                int kind = 0;
                // The last point of list, the edge's start, is handed over as the corner. kind is
                // not read afterwards: the position goes in as a plain vertex.
                if (!pickNewPosition(this, plane, list, list.back().position, world, kind)) {
                    showStatusMessage("Vertex add cancelled.");
                    faceOn.restore();
                    planetools::repaintTwice(this);
                    return;
                }
                // The trial point goes into a copy, so list is unchanged for another try.
                std::vector<Vector> closed = positionsOf(list);
                closed.push_back(world);
                if (!isSelfIntersecting(closed, true))
                    break;
                showStatusMessage("\aSelf-intersecting boundary.");
            }
            // edge is still the coedge found above, since no edit of the plane comes between. The
            // world position is taken back to the body frame first.
            result = plane->insertVertex(BoundaryPoint(planetools::worldToBody(plane, world), 0), edge);
            repaint();
            // The repaint before this still shows the face-on view, the one after it the restored
            // view.
            faceOn.restore();
            repaint();
            showStatusMessage(result ? "Done." : "Vertex add cancelled.");
        },
        __LINE__);
    clearHighlights();
    return result;
}
