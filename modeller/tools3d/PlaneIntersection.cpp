// Joining planes along their common lines and corners, survey points at a
// corner of three planes, and the model's ground plane.
#include "ConstructionPlanes.h"
#include "PlaneToolSupport.h"

#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/SPAtransf.h"
#include "scan/regions/BoundaryPoint.h"

#include <memory>

namespace {

constexpr int planeType = 9;
constexpr const char* samePlaneText =
    "Can't intersect plane with itself.\nSelect different plane or press Escape to quit";

// Picks a plane that is none of the given ones; the box and a new pick for
// one of them; null on Esc.
PlaneObject* pickOtherPlane(threeDrawClass_c* window, PlaneObject* a, PlaneObject* b, const char* again)
{
    for (;;) {
        auto* picked = dynamic_cast<PlaneObject*>(window->pickObject(planeType, nullptr));
        // An object that is not a plane also ends the loop as null, so callers treat it like Esc.
        if (picked == nullptr)
            return nullptr;
        // b may be null when there is just one plane to exclude; picked is not null here, so it
        // cannot match it.
        if (picked != a && picked != b)
            return picked;
        showMessage(again, 0);
    }
}

// The corner of three planes in the world: the line where a and b meet,
// met by c; false when a and b are parallel or the line runs within 2
// degrees of parallel to c. direction and corner in a's group frame too.
bool threePlaneCorner(PlaneObject* a, PlaneObject* b, PlaneObject* c, Vector& corner, Vector& localCorner,
                      Vector& localDirection)
{
    Vector direction;
    BoundaryPoint linePoint;
    if (!a->intersectPlane(b, direction, linePoint, nullptr))
        return false;
    // The line comes back in a's group frame, but c may sit in another group. Two points of the
    // line go through the world into c's frame, and their difference there gives the direction, so
    // that a shift between the frames cancels out.
    const Vector p0 = planetools::groupToWorld(a, linePoint.position);
    const Vector p1 = planetools::groupToWorld(a, linePoint.position + direction);
    const Vector q0 = planetools::worldToGroup(c, p0);
    const Vector q1 = planetools::worldToGroup(c, p1);
    Vector onC;
    if (!c->intersectLine(q1 - q0, q0, onC, nullptr))
        return false;
    corner = planetools::groupToWorld(c, onC);
    localCorner = planetools::worldToGroup(a, corner);
    // Handed on with the length intersectPlane gave it; a caller that needs a unit vector must
    // normalise it.
    localDirection = direction;
    return true;
}

// Moves the plane's vertex nearest to the world point onto it.
int moveNearestVertexTo(PlaneObject* plane, const Vector& world)
{
    // The target has to be in the plane's own body frame, which differs from the group frame used
    // for the corner.
    return plane->moveVertex(BoundaryPoint(planetools::worldToBody(plane, world), 0), nullptr);
}

}  // namespace

int threeDrawClass_c::intersectTwoPlanes()
{
    planetools::ModalScope modal(this);
    clearHighlights();
    showStatusMessage("Select the plane whose vertices will change.");
    auto* plane = dynamic_cast<PlaneObject*>(pickObject(planeType, nullptr));
    if (plane == nullptr) {
        showStatusMessage("Plane intersection cancelled.");
        return 0;
    }
    planetools::highlight(this, plane);
    showStatusMessage("Select the reference plane that the first one will intersect with.");
    PlaneObject* reference = pickOtherPlane(
        this, plane, nullptr,
        "Cannot intersect a plane with itself!\nSelect a different reference plane or hit Esc key to cancel.");
    if (reference == nullptr) {
        showStatusMessage("No reference plane selected! Plane intersection cancelled.");
        clearHighlights();
        return 0;
    }
    planetools::highlight(this, reference);
    // Only the first picked plane is to change, so the order of the two arguments matters.
    if (intersectPlaneWithPlane(plane, reference) == 0) {
        showStatusMessage("Plane intersection failed.");
        clearHighlights();
        return 0;
    }
    if (OglClass* view = getOglClass())
        view->repaintClearingHighlights();
    else
        clearHighlights();
    showStatusMessage("Done.");
    return 1;
}

int threeDrawClass_c::intersectThreePlanes(bool concave)
{
    planetools::ModalScope modal(this);
    clearHighlights();
    showStatusMessage("Select first plane.");
    auto* a = dynamic_cast<PlaneObject*>(pickObject(planeType, nullptr));
    if (a == nullptr) {
        showStatusMessage("Plane intersection cancelled.");
        return 0;
    }
    planetools::highlight(this, a);
    showStatusMessage("Select second plane.");
    PlaneObject* b = pickOtherPlane(this, a, nullptr, samePlaneText);
    // Stays null when the second pick is cancelled, so the single test below covers a cancel at
    // either pick.
    PlaneObject* c = nullptr;
    if (b != nullptr) {
        planetools::highlight(this, b);
        showStatusMessage("Select third plane.");
        c = pickOtherPlane(this, a, b, samePlaneText);
    }
    if (c == nullptr) {
        showStatusMessage("Plane intersection cancelled.");
        clearHighlights();
        return 0;
    }
    planetools::highlight(this, c);
    clearHighlights();
    int result = 0;
    planetools::kernelBlock(
        [&] {
            Vector corner, local, direction;
            // The return inside leaves only the lambda. result, captured by reference, then keeps
            // its 0 and the tool goes on to its last lines.
            if (!threePlaneCorner(a, b, c, corner, local, direction)) {
                showMessage("3 Plane intersection failed", 0);
                return;
            }
            result = 1;
            // The corner is fixed in world coordinates before any vertex moves, so reshaping one
            // plane does not shift the target of the next.
            moveNearestVertexTo(a, corner);
            moveNearestVertexTo(b, corner);
            // A concave corner keeps the third plane's shape.
            if (!concave)
                moveNearestVertexTo(c, corner);
            redrawAndRefreshViews();
        },
        __LINE__);
    showStatusMessage("Done.");
    return result;
}

int threeDrawClass_c::placeSurveyPointsAtCorner()
{
    planetools::ModalScope modal(this);
    showStatusMessage("Select Ground plane.");
    clearHighlights();
    auto* a = dynamic_cast<PlaneObject*>(pickObject(planeType, nullptr));
    PlaneObject *b = nullptr, *c = nullptr;
    if (a != nullptr) {
        planetools::highlight(this, a);
        showStatusMessage("Select second plane.");
        b = pickOtherPlane(this, a, nullptr, samePlaneText);
    }
    if (b != nullptr) {
        planetools::highlight(this, b);
        showStatusMessage("Select third plane.");
        c = pickOtherPlane(this, a, b, samePlaneText);
    }
    if (c == nullptr) {
        showStatusMessage("Plane intersection cancelled.");
        clearHighlights();
        return 0;
    }
    planetools::highlight(this, c);
    int result = 0;
    planetools::kernelBlock(
        [&] {
            Vector corner, x, d;
            // x and d are the corner and the line's direction in a's group frame; the world corner
            // is not used further. The points are laid out in that frame and converted to the
            // node's one by one.
            const bool found = threePlaneCorner(a, b, c, corner, x, d);
            Vector nA;
            a->getNormal(nA, nullptr);
            if (!found) {
                showMessage("3 Plane intersection failed", 0);
                return;
            }
            result = 1;
            // Both must have length 1 before they are combined: the points are to stand one unit
            // from the corner, and the cross product below is not normalised again. It has length
            // 1 because the line lies in plane a and is therefore square to a's normal.
            d = unitVector(d);
            nA = unitVector(nA);
            // The axes point away from the origin of the corner's frame.
            if (dotProduct(d, x) > 0)
                d = d * -1.0;
            // After these tests no axis has a positive dot product with x. With x = (3,0,0) and d
            // = (1,0,0), d becomes (-1,0,0), so x + d is (2,0,0) and x - d is (4,0,0). The seven
            // places are the same without the reversal; it settles only the order in which the
            // points are made.
            if (dotProduct(nA, x) > 0)
                nA = nA * -1.0;
            Vector e = crossProduct(d, nA);
            if (dotProduct(e, x) > 0)
                e = e * -1.0;
            const Vector points[7] = {x, x + d, x - d, x + e, x - e, x + nA, x - nA};
            RotVkNode* host = a->getHostNode();
            for (const Vector& p : points) {
                Vector inNode;
                // The corner frame is a's group, whereas the new points are placed in the
                // coordinates of a's node, under the same parent entity as a.
                a->groupToWorldFrame(inNode, p, false);
                auto* point = new PointObject(inNode, host);
                addObjectToNode(point, host, a->getParentEntity());
            }
            redrawAndRefreshViews();
        },
        __LINE__);
    showStatusMessage("Done.");
    clearHighlights();
    return result;
}

int threeDrawClass_c::defineGroundPlane()
{
    planetools::ModalScope modal(this);
    RotVkNode* root = getRootNode();
    showStatusMessage("Select the plane you wish to use as the ground plane.");
    auto* plane = dynamic_cast<PlaneObject*>(pickObject(planeType, nullptr));
    if (plane == nullptr) {
        // Picking nothing has two meanings: with a ground plane present it removes that plane and
        // answers 1, otherwise it is a plain cancel.
        if (root == nullptr || root->getGroundPlane() == nullptr) {
            showStatusMessage("Ground plane definition cancelled.");
            return 0;
        }
        root->setGroundPlane(nullptr);
        setGroundPlaneShown(false);
        showStatusMessage("Ground plane removed.");
        rollBackHistoryState(0);
        planetools::repaintTwice(this);
        return 1;
    }
    // The plane's normal and outline in the world.
    const SPAtransf toWorld = ThreeDEntity::getTransfToWorld(plane, plane->getHostNode(), true).inverse();
    Vector n;
    plane->getNormal(n, &toWorld);
    int count = 0;
    float* radii = nullptr;
    // Two arrays come back and both must be released here: the vertices through the unique_ptr,
    // the radii by hand, unread.
    std::unique_ptr<BoundaryPoint[]> points(plane->getVertices(count, radii, &toWorld));
    delete[] radii;
    Vector centre, first;
    int vertices = 0;
    for (int i = 0; i < count; ++i) {
        // Points with another tag are left out of both the count and the average.
        if (points[i].tag != 0)
            continue;
        if (vertices++ == 0)
            first = points[i].position;
        centre = centre + points[i].position;
    }
    // Guards the division by the vertex count and the normalising of n below.
    if (vertices == 0 || vectorLength(n) == 0.0) {
        showStatusMessage("Ground plane definition cancelled.");
        return 0;
    }
    centre = centre * (1.0 / vertices);
    n = unitVector(n);
    // Sets the square's direction in the plane. If it is zero or runs along n, the cross product
    // vanishes, so the x axis takes its place, or the y axis when n itself lies close to x.
    Vector toFirst = centre - first;
    // A plane whose first vertex is its centre has no direction of its own.
    if (vectorLength(crossProduct(n, toFirst)) < 1e-12)
        toFirst = std::fabs(n.x) < 0.9 ? Vector(1, 0, 0) : Vector(0, 1, 0);
    const Vector v = unitVector(crossProduct(n, toFirst));
    // n and v are square unit vectors, so u has length 1 without normalising.
    const Vector u = crossProduct(n, v);
    // A square of 40 by 40 about the centre. For n = (0,0,1), v = (0,1,0) and a centre at the
    // origin, u is (-1,0,0) and the corners run (-20,-20), (20,-20), (20,20), (-20,20),
    // counter-clockwise seen from the tip of n.
    const Vector corners[4] = {centre + u * 20.0 - v * 20.0, centre - u * 20.0 - v * 20.0,
                               centre - u * 20.0 + v * 20.0, centre + u * 20.0 + v * 20.0};
    SPAposition at[4];
    for (int i = 0; i < 4; ++i)
        at[i] = SPAposition(corners[i].x, corners[i].y, corners[i].z);
    // Starts as null so that a sheet that was not built is recognised after the kernel block.
    BODY* body = nullptr;
    planetools::kernelBlock([&] { body = makePolygonSheet(at, 4); }, __LINE__);
    if (body == nullptr || root == nullptr) {
        showStatusMessage("Ground plane definition cancelled.");
        return 0;
    }
    auto* ground = new PlaneObject(body, root, ArPLANE);
    // The ground plane is the window's own and no undo step: its colour
    // notes no history state.
    ground->storeColour(RGBColour{1.0, 0.0, 0.0});
    ground->setDisplayColour(1.0f, 0.0f, 0.0f, 1.0f);
    root->setGroundPlane(ground);
    setGroundPlaneShown(true);
    rollBackHistoryState(0);
    planetools::repaintTwice(this);
    showStatusMessage("Done.");
    return 1;
}
