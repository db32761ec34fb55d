// The edits of a plane's boundary: a whole new outer boundary or hole,
// vertices moved, inserted and deleted, trimming to a line, and the split
// into one plane a part when an edit leaves the face in pieces.

#include "PlaneObject.h"

#include "modeller/model/RotVkNode.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"

#include "core/PlaneLineGeometry.h"
#include "kernel/Construction.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "scan/regions/BoundaryPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Rebuilds a plane's solid from a changed outline. Each edit turns the picked or current boundary
// into an array of points, has a body built or cut from it, and ends in splitIntoParts, which
// turns loose pieces into planes of their own. Whole boundaries and trimming go through
// rebuildFromBoundary, while edits of a single loop meet in applyOutline, where outer loops and
// holes part ways. A LOOP belongs to the body it was read from, so it must be used before
// replaceBody brings in the new body. The editing methods return 0 when an edit is refused or
// fails, and 1 when it goes through.
constexpr const char* sourcePath = "src\\Objects\\planeObject";

// True means an error, so callers can use it as a guard. The line comes from the caller through
// __LINE__, which makes the report point at the kernel call and not at this helper.
bool failed(const outcome& o, int line)
{
    if (o.ok())
        return false;
    reportApiError(o.error_number(), sourcePath, line);
    return true;
}

// The callable gets the outcome that runSolidApi supplies; it may fill it in or, as the uses here
// do, ignore it.
template <class F>
outcome bracket(F f, int line)
{
    return runSolidApi([&](outcome& result) { f(result); }, ApiLocation{sourcePath, line});
}

// Whether the kernel calls the loop external; false with a logged error when
// it cannot tell.
bool testExternal(LOOP* loop, bool& external)
{
    logical answer = FALSE;
    // On failure external is left as the caller preset it, so the return value has to be tested
    // first.
    if (failed(api_loop_external(loop, &answer), __LINE__))
        return false;
    external = answer != FALSE;
    return true;
}

// The coordinates are in the body's own frame, without its transform, and so compare directly with
// the points loopOutline gives.
Vector positionOf(const VERTEX* v)
{
    if (v == nullptr || v->geometry() == nullptr)
        return Vector();
    const SPAposition& p = v->geometry()->coords();
    return Vector(p.x(), p.y(), p.z());
}

// The last outline point at the vertex (within the kernel's resolution).
int indexOfVertex(const BoundaryPoint* points, int count, const VERTEX* vertex)
{
    const Vector p = positionOf(vertex);
    // Stays -1 when no point lies at the vertex or the outline is empty; the index is tested for
    // that before it is used for any access.
    int found = -1;
    for (int i = 0; i < count; ++i)
        if (vectorLength(points[i].position - p) <= SPAresabs)
            found = i;
    return found;
}

// The loop and outline around the vertex nearest a point of the plane, and
// the vertex's place in that outline (the common start of the vertex edits).
struct VertexSite {
    LOOP* loop = nullptr;
    bool external = false;
    // Owned by the site, whereas the loop is only borrowed from the plane's body. A raw pointer
    // taken from here is good only as long as the site lives.
    std::unique_ptr<BoundaryPoint[]> outline;
    int count = 0;
    int index = -1;
};

// The site is filled step by step and may be half filled when this returns false. Only a true
// return promises an index within 0 to count - 1.
bool findVertexSite(PlaneObject& plane, const BoundaryPoint& picked, VertexSite& site)
{
    COEDGE* coedge = nullptr;
    VERTEX* vertex = plane.findNearestVertex(picked, coedge);
    if (vertex == nullptr || coedge == nullptr)
        return false;
    site.loop = coedge->loop();
    if (site.loop == nullptr || !testExternal(site.loop, site.external))
        return false;
    BoundaryPoint* outline = nullptr;
    float* radii = nullptr;
    site.count = plane.loopOutline(site.loop, outline, radii, site.loop->face()->sense() == REVERSED);
    delete[] radii;
    // The site takes ownership before the lookup, so the array is freed even when the vertex is
    // not found; the raw pointer stays usable on the next line.
    site.outline.reset(outline);
    site.index = indexOfVertex(outline, site.count, vertex);
    return site.index >= 0;
}

// An empty list still gives an array of one element, so the result is never null and can be passed
// on with a count of 0.
std::unique_ptr<BoundaryPoint[]> toArray(const std::vector<BoundaryPoint>& points)
{
    std::unique_ptr<BoundaryPoint[]> array(new BoundaryPoint[points.empty() ? 1 : points.size()]);
    for (size_t i = 0; i < points.size(); ++i)
        array[i] = points[i];
    return array;
}

}  // namespace

// ---- splitting ------------------------------------------------------------------

int PlaneObject::splitIntoParts()
{
    if (body == nullptr)
        return 0;
    const bool placed = body->transform() != nullptr;
    // Copied by value before the separation, because the kernel call works on the very body that
    // holds the transform. The copy later places the parts that split off.
    const SPAtransf kept = placed ? body->transform()->transform() : SPAtransf();
    int n = 0;
    BODY** parts = nullptr;
    const outcome separated = api_separate_body(body, n, parts);
    if (failed(separated, __LINE__)) {
        delete[] parts;
        showMessage("Error during plane isolation.\n", 0);
        return 0;
    }
    // A body still in one piece is the ordinary case: nothing is renamed or announced and the
    // result is 1.
    if (n >= 2) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "This operation leads to the separation\nof your plane in %d parts!\nNew plane entities created.\n",
                      n);
        showMessage(text, 1);
        // The text is copied because this plane is renamed before the parts get their names. With
        // three parts, "Wall" becomes "Wall-1" here and the others "Wall-2" and "Wall-3".
        const std::string name = getName() ? getName() : "";
        setName((name + "-1").c_str());
        RotVkNode* host = getHostNode();
        // Starts at 1 because the first piece stays with this object, keeping its place in the
        // model; only the further pieces need a new plane.
        for (int i = 1; i < n; ++i) {
            auto* part = new PlaneObject(parts[i], host, ArPLANE);
            if (placed)
                failed(api_transform_entity(parts[i], kept), __LINE__);
            part->refreshTransformCache();
            if (host)
                host->addObject(part, getParentEntity(), 1);
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, "-%d", i + 1);
            part->setName((name + suffix).c_str());
        }
    }
    delete[] parts;
    return 1;
}

// ---- outer boundary and holes ---------------------------------------------------------

int PlaneObject::rebuildFromBoundary(BoundaryPoint* points, int count, int reverseThickness)
{
    // Works in place, so the caller's array holds the projected points afterwards.
    if (points)
        projectAll(points, count);
    const SPAtransf identity;
    Vector before;
    // Taken from the old body as the reference for the orientation test below, so it must be read
    // before the body is replaced.
    getNormal(before, &identity);
    double t = getThickness();
    if (t == 0.0)
        t = 0.001;
    else if (reverseThickness)
        t = std::fabs(t - 0.001) <= SPAresabs ? 0.001 : -t;
    LOOP* outer = getOuterLoop(nullptr);
    if (outer == nullptr || points == nullptr)
        return 0;
    BODY* made = buildWithHoles(outer, points, count, t, nullptr);
    if (made == nullptr)
        return 0;
    const SPAunit_vector after = planeFaceNormal(findPlaneFace(made));
    // Both normals have unit length, so equal directions differ by about 0 and opposite ones by 2;
    // 0.1 tells them apart with room for rounding. A flipped result means the points ran the other
    // way round, so the trial body is dropped and built again from the reversed order.
    if (vectorLength(Vector(after.x(), after.y(), after.z()) - before) > 0.1) {
        bracket([&](outcome&) { api_del_entity(made); }, __LINE__);
        std::vector<BoundaryPoint> reversed(points, points + count);
        std::reverse(reversed.begin(), reversed.end());
        made = buildWithHoles(outer, reversed.data(), count, t, nullptr);
        if (made == nullptr)
            return 0;
    }
    // Reached only with a finished body, so a failed build leaves the plane as it was. A 0 from
    // the split after this point comes when the new boundary is already in place.
    replaceBody(made, true);
    return splitIntoParts();
}

int PlaneObject::redefineAllVertices(const SelectionOutline& outline)
{
    BoundaryPoint* points = nullptr;
    const int count = pickedPointsToBoundary(outline, points);
    std::unique_ptr<BoundaryPoint[]> owned(points);
    // Fewer than three points enclose no area, so the plane is left alone.
    if (count < 3)
        return 0;
    int reverseThickness = 0;
    RotVkNode* host = getHostNode();
    RotVkNode* world = host ? host->getWorldView() : nullptr;
    if (host && world) {
        Vector eye, local;
        host->getEyePosition(eye);
        host->transformPointTo(local, world, eye, -2);
        Vector root, normal;
        getRootPoint(root, nullptr);
        getNormal(normal, nullptr);
        // A negative value puts the eye behind the plane: with normal (0,0,1), root at the origin
        // and the eye at z = -5 it is -5. The picked order is then seen from the back, so both the
        // points and the thickness are turned. Without a host or world view the points are taken
        // as picked.
        if (dotProduct(local - root, normal) < 0) {
            reverseBoundaryPoints(points, count);
            reverseThickness = 1;
        }
    }
    return rebuildFromBoundary(points, count, reverseThickness);
}

int PlaneObject::cutHole(const SelectionOutline& outline)
{
    BoundaryPoint* points = nullptr;
    const int count = pickedPointsToBoundary(outline, points);
    std::unique_ptr<BoundaryPoint[]> owned(points);
    if (count < 3 || body == nullptr)
        return 0;
    // A bare sheet becomes a slab of its own outline first.
    const SHELL* shell = body->lump() ? body->lump()->shell() : nullptr;
    // A single face in the shell marks the sheet. It has no depth to cut through, so it is rebuilt
    // from its own outline, which gives it the 0.001 thickness.
    if (shell && shell->face() && shell->face()->next() == nullptr) {
        LOOP* outer = getOuterLoop(nullptr);
        if (outer == nullptr)
            return 0;
        BoundaryPoint* own = nullptr;
        float* radii = nullptr;
        const int n = loopOutline(outer, own, radii, outer->face()->sense() == REVERSED);
        delete[] radii;
        std::unique_ptr<BoundaryPoint[]> ownOwned(own);
        if (rebuildFromBoundary(own, n, 0) == 0)
            return 0;
    }
    // Read only now, since the rebuild above may have replaced the body. The thickness in the call
    // is likewise that of the new slab.
    BODY* target = body;
    if (failed(api_cut_plane_hole(points, count, getThickness(), target), __LINE__))
        return 0;
    const int result = splitIntoParts();
    if (result == 1)
        deleteDisplayLists();
    return result;
}

// ---- vertex editing --------------------------------------------------------------------

int PlaneObject::applyOutline(LOOP* loop, bool outer, BoundaryPoint* points, int count, double t,
                              bool deleteIfBodiless)
{
    // A plane with nothing left of it has no place in the model.
    auto finish = [&]() -> int {
        // Only deleteVertex asks for this. The object may be gone when applyOutline returns 1, so
        // nothing after such a call may touch a member.
        if (deleteIfBodiless && (body == nullptr || body->lump() == nullptr)) {
            delete this;
            return 1;
        }
        return splitIntoParts();
    };
    // An outer loop is simply built anew from the given points, with the holes carried over from
    // the old body.
    if (outer) {
        BODY* made = buildWithHoles(loop, points, count, t, nullptr);
        if (made == nullptr)
            return 0;
        replaceBody(made, true);
        return finish();
    }
    // The new body is whole before it replaces the old one: a hole that
    // cannot be cut leaves the plane as it was.
    LOOP* outerLoop = getOuterLoop(nullptr);
    if (outerLoop == nullptr)
        return 0;
    BoundaryPoint* own = nullptr;
    float* radii = nullptr;
    const int n = loopOutline(outerLoop, own, radii, outerLoop->face()->sense() == REVERSED);
    delete[] radii;
    std::unique_ptr<BoundaryPoint[]> ownOwned(own);
    if (n == 0)
        return 0;
    // To change a hole, the slab is first rebuilt from its unchanged outer outline. The edited
    // loop goes in as the last argument to single it out, because its new shape is cut separately
    // below.
    projectAll(own, n);
    BODY* made = buildWithHoles(outerLoop, own, n, t, loop);
    if (made == nullptr)
        return 0;
    // A hole with fewer than three points left is not cut at all and so disappears: deleting one
    // corner of a triangular hole closes it.
    if (count >= 3 && failed(api_cut_plane_hole(points, count, t, made), __LINE__)) {
        // The trial body has not been handed to the plane yet, so it has to be deleted here.
        bracket([&](outcome&) { api_del_entity(made); }, __LINE__);
        return 0;
    }
    replaceBody(made, true);
    deleteDisplayLists();
    return finish();
}

int PlaneObject::redefineLoop(LOOP* loop, BoundaryPoint* points, int count)
{
    bool external = false;
    if (loop == nullptr || !testExternal(loop, external))
        return 0;
    // The kernel's answer picks the branch in applyOutline, so the same call serves the outer
    // boundary and any hole.
    return applyOutline(loop, external, points, count, rebuildThickness());
}

int PlaneObject::redefineLoopFromList(LOOP* loop, List<BoundaryPoint>& list)
{
    std::vector<BoundaryPoint> points;
    Node<BoundaryPoint>* node = list.head;
    // Stops at the shorter of the stored count and the chain of nodes. The points are copied and
    // the list is left untouched.
    for (int i = 0; i < list.count && node; ++i, node = node->nextNode())
        points.push_back(*node->element);
    if (points.empty())
        return 0;
    auto array = toArray(points);
    return redefineLoop(loop, array.get(), static_cast<int>(points.size()));
}

int PlaneObject::moveVertex(const BoundaryPoint& position, const BoundaryPoint* pick)
{
    BoundaryPoint moved, picked;
    projectOntoPlane(moved, position);
    // Without a pick, the vertex nearest the new position is the one that moves; a pick is needed
    // when the target lies closer to some other vertex.
    if (pick)
        projectOntoPlane(picked, *pick);
    else
        picked = moved;
    VertexSite site;
    if (!findVertexSite(*this, picked, site))
        return 0;
    const double t = rebuildThickness();
    LOOP* loop = site.loop;
    const bool external = site.external;
    const BoundaryPoint* outline = site.outline.get();
    const int n = site.count, b = site.index;
    // An arc that ends at the moved vertex becomes a straight edge.
    const int before = (b + n - 1) % n, after = (b + 1) % n;
    std::vector<BoundaryPoint> points;
    for (int i = 0; i < n; ++i) {
        // A point tagged 1 lies on an arc between its two end vertices. Leaving it out joins those
        // ends directly.
        if ((i == before || i == after) && i != b && outline[i].tag == 1)
            continue;
        points.push_back(i == b ? moved : outline[i]);
    }
    auto array = toArray(points);
    projectAll(array.get(), static_cast<int>(points.size()));
    return applyOutline(loop, external, array.get(), static_cast<int>(points.size()), t);
}

int PlaneObject::insertVertex(BoundaryPoint vertex, COEDGE* coedge)
{
    const double t = rebuildThickness();
    LOOP* loop = coedge ? coedge->loop() : nullptr;
    bool external = false;
    if (loop == nullptr || !testExternal(loop, external))
        return 0;
    BoundaryPoint* outline = nullptr;
    float* radii = nullptr;
    int n = loopOutline(loop, outline, radii, loop->face()->sense() == REVERSED);
    delete[] radii;
    std::unique_ptr<BoundaryPoint[]> owned(outline);
    // The outline may run with or against the coedge, so both ends are looked up and each
    // direction is tried below.
    const int f = indexOfVertex(outline, n, coedge->start());
    const int e = indexOfVertex(outline, n, coedge->end());
    if (f < 0 || e < 0)
        return 0;
    std::vector<BoundaryPoint> points(outline, outline + n);
    int k;
    // The new point goes before index k. On a straight edge the ends are direct neighbours, in
    // either order; on an arc one tagged point lies between them and is removed first. With n = 5,
    // f = 1, e = 3 and point 2 tagged, point 2 is erased and the new vertex takes its place.
    if (e == (f + 1) % n) {
        k = (f + 1) % n;
    } else if (f == (e + 1) % n) {
        k = f;
    } else if (e == (f + 2) % n && points[(f + 1) % n].tag == 1) {
        k = (f + 1) % n;
        points.erase(points.begin() + k);
        --n;
    } else if (f == (e + 2) % n && points[(e + 1) % n].tag == 1) {
        k = (e + 1) % n;
        points.erase(points.begin() + k);
        --n;
    } else {
        std::cout << "PlaneObject::insertVertex: UNKNOWN EDGE!!" << std::endl;
        runLog << "PlaneObject::insertVertex: UNKNOWN EDGE!!" << std::endl;
        return 0;
    }
    // An edge that closes the outline gives k = 0, and the new vertex is then appended at the end.
    // For f = 3, e = 0 and n = 4 it becomes point 4. n already allows for an erased arc point.
    if (k == 0)
        k = n;
    points.insert(points.begin() + k, vertex);
    auto array = toArray(points);
    projectAll(array.get(), static_cast<int>(points.size()));
    return applyOutline(loop, external, array.get(), static_cast<int>(points.size()), t);
}

int PlaneObject::deleteVertex(BoundaryPoint pick)
{
    BoundaryPoint picked;
    projectOntoPlane(picked, pick);
    VertexSite site;
    if (!findVertexSite(*this, picked, site))
        return 0;
    const double t = rebuildThickness();
    LOOP* loop = site.loop;
    const bool external = site.external;
    const BoundaryPoint* outline = site.outline.get();
    const int n = site.count, b = site.index;
    const int before = (b + n - 1) % n, after = (b + 1) % n;
    std::vector<BoundaryPoint> points;
    for (int i = 0; i < n; ++i) {
        // Arc points beside the deleted vertex go with it, since their arcs lose an end.
        if (i == b || ((i == before || i == after) && outline[i].tag == 1))
            continue;
        points.push_back(outline[i]);
    }
    const int m = static_cast<int>(points.size());
    auto array = toArray(points);
    projectAll(array.get(), m);
    // Only the outer boundary must keep three points. A hole may drop below that, and applyOutline
    // then leaves it out.
    if (external && m < 3) {
        showMessage("Operation not permitted. At least 3 vertices are required", 1);
        return 0;
    }
    return applyOutline(loop, external, array.get(), m, t, true);
}

// ---- trimming to a line -----------------------------------------------------------------

int PlaneObject::trimToLine(const BoundaryPoint* v, int count, const BoundaryPoint* q, const Vector& u,
                            const BoundaryPoint& linePoint)
{
    auto ambiguous = [] {
        showMessage("The redefinition of plane vertices is ambiguous.\nOperation aborted.", 1);
        return 0;
    };
    if (v == nullptr || q == nullptr || count < 2)
        return 0;
    // Looks for the first point on the line clearly apart from q[0], to get a direction that
    // rounding cannot spoil. The negated test below also catches a length that is not a number.
    int k = count - 1;
    for (int i = 1; i < count; ++i)
        if (vectorLength(q[i].position - q[0].position) >= 0.0001) {
            k = i;
            break;
        }
    double L = vectorLength(q[k].position - q[0].position);
    if (!(L > 0.0))
        return ambiguous();
    const Vector a = (q[k].position - q[0].position) * (1.0 / L);
    int minimum = 0, maximum = k;
    // Finds the two extreme points along the line, with L as the span so far. For positions 0, 2,
    // 5, -1 the span starts at 2, grows to 5 at index 2, then to 6 as index 3 becomes the minimum.
    for (int j = 2; j < count; ++j) {
        const double s = dotProduct(q[j].position - q[minimum].position, a);
        if (s < 0) {
            L += -s;
            minimum = j;
        } else if (s > L) {
            L = s;
            maximum = j;
        }
    }
    const int lo = std::min(minimum, maximum), hi = std::max(minimum, maximum);
    // The extremes cut the closed outline into two chains that share both end vertices, so F + S
    // is count + 2. With count = 6, lo = 1 and hi = 3, F is 3 and S is 5.
    const int F = hi - lo + 1, S = count - hi + lo + 1;
    Vector cA, cB;
    for (int i = lo; i <= hi; ++i)
        cA = cA + v[i].position;
    cA = cA * (1.0 / F);
    for (int i = hi; i < count; ++i)
        cB = cB + v[i].position;
    for (int i = 0; i <= lo; ++i)
        cB = cB + v[i].position;
    cB = cB * (1.0 / S);
    const Vector& P = linePoint.position;
    double dA = pointLineDistance(u, P, cA), dB = pointLineDistance(u, P, cB);
    // When both chains' centres are equally far from the line, a chain of just two vertices, a
    // bare edge, is made to lose so that the one with area is kept.
    if (std::fabs(dA - dB) < 0.0001) {
        if (F == 2)
            dA = 0.000001;
        if (S == 2)
            dB = 0.000001;
    }
    const bool keepB = std::fabs(dB) > std::fabs(dA);
    const Vector c = keepB ? cB : cA;
    // The foot of the perpendicular from the kept centre to the line, which holds only if u has
    // unit length.
    const Vector foot = P + u * dotProduct(c - P, u);
    const Vector w = c - foot;
    if (vectorLength(w) < 0.0001)
        return ambiguous();
    const Vector side = w * (1.0 / vectorLength(w));
    // Strictly on the kept side: a vertex on the line itself is dropped, since the points of q
    // already stand for it.
    auto kept = [&](int i) { return dotProduct(v[i].position - foot, side) > 0; };
    std::vector<Vector> outline;
    if (!keepB) {
        outline.push_back(q[lo].position);
        // A short chain keeps its end vertices as well, as it has at most one vertex between them.
        // Longer chains run from line point to line point through their inner vertices only.
        if (F <= 3 && kept(lo))
            outline.push_back(v[lo].position);
        for (int i = lo + 1; i < hi; ++i)
            if (kept(i))
                outline.push_back(v[i].position);
        if (F <= 3 && kept(hi))
            outline.push_back(v[hi].position);
        outline.push_back(q[hi].position);
    } else {
        outline.push_back(q[hi].position);
        if (S <= 3 && kept(hi))
            outline.push_back(v[hi].position);
        // The second chain wraps past the end of the array, so it is walked in two stretches, hi +
        // 1 to the end and then 0 to lo - 1, to keep the outline in order.
        for (int i = hi + 1; i < count; ++i)
            if (kept(i))
                outline.push_back(v[i].position);
        for (int i = 0; i < lo; ++i)
            if (kept(i))
                outline.push_back(v[i].position);
        if (S <= 3 && kept(lo))
            outline.push_back(v[lo].position);
        outline.push_back(q[lo].position);
    }
    std::vector<BoundaryPoint> points;
    for (const Vector& p : outline) {
        // The rebuild expects body coordinates, so points of a placed plane are brought back from
        // the world frame. Every point gets tag 0, which makes all edges of the trimmed plane
        // straight.
        Vector b = p;
        if (getHasTransform())
            worldToBodyFrame(b, p);
        points.emplace_back(b, 0);
    }
    auto array = toArray(points);
    return rebuildFromBoundary(array.get(), static_cast<int>(points.size()), 0);
}
