// Editing single vertices of a plane: delete one, project one onto another
// plane, move one or add one into an edge with a rubber band.
#include "PlaneToolSupport.h"

#include "modeller/primitives/PlaneObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/Topology.h"
#include "scan/BoundaryPoint.h"

#include <cmath>

namespace {

constexpr int planeType = 9;

}  // namespace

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
    const double distance = dotProduct(root, normal);
    const Vector nearLocal = planetools::worldToGroup(plane, nearPoint);
    const Vector eyeLocal = planetools::worldToGroup(plane, eye);
    const bool perspectiveView = oglClass != nullptr ? oglClass->isPerspective() : isPerspective();
    const Vector direction = perspectiveView ? nearLocal - eyeLocal : normal;
    const double along = dotProduct(direction, normal);
    // A line of sight in (or nearly in) the plane meets it nowhere useful.
    if (vectorLength(direction) == 0.0 || std::fabs(along) < 1e-9 * vectorLength(direction))
        return false;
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
    const Vector body = planetools::groupToBody(plane, picked);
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
            const Vector nWorld = unitVector(planetools::groupToWorld(b, r + n) - rWorld);
            const Vector target = vWorld + nWorld * dotProduct(nWorld, rWorld - vWorld);
            const BoundaryPoint old(v, 0);
            result = a->moveVertex(BoundaryPoint(planetools::worldToBody(a, target), 0), &old);
        },
        __LINE__);
    planetools::repaintTwice(this);
    clearHighlights();
    showStatusMessage(result ? "Done." : "Vertex projection cancelled.");
    return result;
}
