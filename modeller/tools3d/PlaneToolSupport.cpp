/*
 * Carries points between the window's world and a plane's own frames, and wraps the set-up and
 * clean-up that plane tools need around picking and editing. A world point passes through the host
 * node's local frame to the plane's group frame and from there to its body frame; the way back
 * runs in reverse. View and input changes are held by guard objects, so leaving a tool's scope
 * undoes them.
 */
#include "PlaneToolSupport.h"

#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "scan/regions/BoundaryPoint.h"

#include <QApplication>

#include <algorithm>
#include <memory>
#include <vector>

namespace planetools {

// The outcome object is ignored, so a caller learns the result only through variables its work
// captures; set them to the failure value beforehand.
void kernelBlock(const std::function<void()>& work, int line)
{
    runSolidApi([&](outcome&) { work(); }, ApiLocation{"src\\ThreeDraw\\drawPoints", line});
}

void highlight(threeDrawClass_c* window, ThreeDEntity* object)
{
    if (object == nullptr)
        return;
    object->setHighlightedRecursive(1);
    if (window != nullptr)
        window->redrawHighlighted();
}

void repaintTwice(threeDrawClass_c* window)
{
    if (window == nullptr)
        return;
    window->repaint();
    window->repaint();
}

Vector groupToBody(PlaneObject* plane, const Vector& group)
{
    Vector out;
    plane->worldToBodyFrame(out, group);
    return out;
}

Vector bodyToGroup(PlaneObject* plane, const Vector& body)
{
    Vector out;
    plane->bodyToWorldFrame(out, body);
    return out;
}

Vector worldToGroup(PlaneObject* plane, const Vector& world)
{
    // Without a host node the plane's local frame is taken to be the world itself.
    Vector local = world;
    if (RotVkNode* host = plane->getHostNode())
        host->worldToLocal(local, world.x, world.y, world.z, 0, 0);
    Vector out;
    Global3DEntity::worldToGroupFrame(plane, out, local, false);
    return out;
}

Vector groupToWorld(PlaneObject* plane, const Vector& group)
{
    Vector local;
    plane->groupToWorldFrame(local, group, false);
    Vector out = local;
    if (RotVkNode* host = plane->getHostNode())
        host->localToWorld(out, local.x, local.y, local.z, 0, 0);
    return out;
}

PlaneObject* groundPlaneOf(threeDrawClass_c* window)
{
    RotVkNode* root = window != nullptr ? window->getRootNode() : nullptr;
    return root != nullptr ? root->getGroundPlane() : nullptr;
}

Vector worldNormal(PlaneObject* plane)
{
    Vector n, r;
    plane->getNormal(n, nullptr);
    plane->getRootPoint(r, nullptr);
    const Vector r0 = groupToWorld(plane, r);
    // Subtracting two converted points cancels the frames' translation, and unitVector removes any
    // scale: a d of (0,0,2) gives (0,0,1).
    const Vector d = groupToWorld(plane, r + n) - r0;
    return vectorLength(d) > 0.0 ? unitVector(d) : Vector();
}

FaceOnView::FaceOnView(threeDrawClass_c* window, PlaneObject* ground, PlaneObject* plane) : window(window)
{
    if (ground == nullptr || window == nullptr || plane == nullptr)
        return;
    int count = 0;
    float* radii = nullptr;
    std::unique_ptr<BoundaryPoint[]> points(plane->getVertices(count, radii, nullptr));
    delete[] radii;
    std::vector<Vector> vertices;
    // A negative count would turn into a huge size here.
    vertices.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        vertices.push_back(groupToWorld(plane, points[i].position));
    window->viewPlaneFaceOn(worldNormal(ground), worldNormal(plane), vertices, rotation, translation);
    saved = true;
}

void FaceOnView::restore()
{
    if (!saved)
        return;
    // Cleared first, so that the destructor does nothing after an explicit restore() and cannot
    // overwrite a view set since.
    saved = false;
    if (OglClass* view = window->getOglClass()) {
        view->setPerspectiveProjection();
        view->setViewRotation(rotation);
        view->setViewTranslation(translation);
    }
}

ModalScope::ModalScope(threeDrawClass_c* window)
{
    OglClass* view = window != nullptr ? window->getOglClass() : nullptr;
    if (view != nullptr && qApp != nullptr)
        filter = new ModalEventObject(qApp, view);
}

// The cast gives delete the real type, since deleting through void* is undefined. Deleting a null
// filter does nothing.
ModalScope::~ModalScope() { delete static_cast<ModalEventObject*>(filter); }

}  // namespace planetools
