// Reshaping a plane as a whole: a new outline or a hole drawn on screen, and
// a sweep along its normal into a slab.
#include "PlaneToolSupport.h"

#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view3d/Lasso.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/ToolFramework.h"

#include "scan/regions/BoundaryPoint.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int planeType = 9;

// Holds what differs between the two outline tools: their wording and the PlaneObject method that
// finally gets the outline. reshapeWithOutline runs the same steps for both, so an operation added
// here must accept points on the near plane and report its outcome as an int.
struct OutlineTexts {
    const char* prompt;
    const char* cancelled;
    const char* outlinePrompt;
    int (PlaneObject::*operation)(const SelectionOutline&);
};

}  // namespace

// A null return has two meanings, told apart by *parallel: true when a plane was picked but
// rejected, false when no plane was picked. Without a ground plane the pick is returned untested.
ThreeDEntity* threeDrawClass_c::pickPlaneNotParallelToGround(ThreeDEntity* groundEntity, bool* parallel)
{
    if (parallel != nullptr)
        *parallel = false;
    auto* ground = dynamic_cast<PlaneObject*>(groundEntity);
    auto* plane = dynamic_cast<PlaneObject*>(pickObject(planeType, nullptr));
    if (plane == nullptr || ground == nullptr)
        return plane;
    // For unit normals this is the cosine of the angle between the planes; fabs makes a plane that
    // faces the opposite way count as parallel too.
    const double x = std::fabs(dotProduct(planetools::worldNormal(plane), planetools::worldNormal(ground)));
    // Rounding can lift the dot product of two unit vectors just above 1, where acos gives NaN and
    // the comparison would be false, so that case is caught first. The limit is in radians, about
    // 0.057 degrees: a tilt of 0.0005 is rejected, one of 0.01 accepted.
    if (x >= 1.0 || std::acos(x) < 0.001) {
        if (parallel != nullptr)
            *parallel = true;
        return nullptr;
    }
    return plane;
}

namespace {

int reshapeWithOutline(threeDrawClass_c* window, const OutlineTexts& texts)
{
    window->clearHighlights();
    planetools::ModalScope modal(window);
    PlaneObject* ground = planetools::groundPlaneOf(window);
    showStatusMessage(texts.prompt);
    PlaneObject* plane = nullptr;
    if (ground != nullptr) {
        bool parallel = false;
        plane = dynamic_cast<PlaneObject*>(window->pickPlaneNotParallelToGround(ground, &parallel));
        // Only a rejected plane gets the message box; a plain cancel falls through to the status
        // text below.
        if (plane == nullptr && parallel) {
            showMessage("The plane selected is too close\nor equal to the ground floor!\n", 0);
            return 0;
        }
    } else {
        plane = dynamic_cast<PlaneObject*>(window->pickObject(planeType, nullptr));
    }
    if (plane == nullptr) {
        showStatusMessage(texts.cancelled);
        return 0;
    }
    planetools::highlight(window, plane);
    // Made before the outline is drawn, so that the user draws on a plane seen face-on. The
    // restore() calls below put the view back at a chosen moment, and the destructor then finds
    // nothing left to do.
    planetools::FaceOnView faceOn(window, ground, plane);
    showStatusMessage(texts.outlinePrompt);
    std::unique_ptr<SelectionOutline> outline = pickOutline(window);
    window->clearHighlights();
    // Two points enclose no area, so at least three are needed.
    if (outline == nullptr || outline->pointCount() <= 2) {
        showStatusMessage(texts.cancelled);
        faceOn.restore();
        window->clearLassoPoints();
        planetools::repaintTwice(window);
        return 0;
    }
    // The outline's window points become points on the near plane, which the
    // plane operation carries onto the plane along the line of sight.
    for (Vector& p : outline->points)
        p = window->unprojectFromScreen(p.x, p.y, 0.0);
    // Stays 0 if an exception ends the kernel block early. The operation runs before restore(),
    // while the view that the points were drawn and unprojected in is still in place.
    int result = 0;
    planetools::kernelBlock([&] { result = (plane->*texts.operation)(*outline); }, __LINE__);
    planetools::repaintTwice(window);
    faceOn.restore();
    window->clearLassoPoints();
    if (ground != nullptr)
        window->redrawAndRefreshViews();
    showStatusMessage("Done.");
    return result;
}

}  // namespace

int threeDrawClass_c::redefinePlaneOutline()
{
    return reshapeWithOutline(this, {"Select the plane whose vertices you want to change.", "Vertex change cancelled.",
                                     "Select the vertices with LMB and finish with RMB.",
                                     &PlaneObject::redefineAllVertices});
}

int threeDrawClass_c::cutPlaneHole()
{
    return reshapeWithOutline(this, {"Select the plane that you wish to cut a hole out of.", "Hole cutting cancelled.",
                                     "Select the vertices of the hole with LMB and finish with RMB.",
                                     &PlaneObject::cutHole});
}

int threeDrawClass_c::sweepPlane()
{
    planetools::ModalScope modal(this);
    clearHighlights();
    showStatusMessage("Select the plane to sweep.");
    auto* plane = dynamic_cast<PlaneObject*>(pickObject(planeType, nullptr));
    if (plane == nullptr) {
        showStatusMessage("Plane sweeping cancelled.");
        return 0;
    }
    planetools::highlight(this, plane);
    showStatusMessage("Select a point to which the plane shall be extended.");
    Vector picked;
    int kind = 0;
    // The returned point is owned here but tested only for null. The position used below is
    // picked, and kind tells its frame: world coordinates when nonzero, window coordinates when
    // zero.
    std::unique_ptr<Vector> at(pickPointInView(picked, kind));
    auto cancel = [&] {
        showStatusMessage("Plane sweeping cancelled.");
        clearHighlights();
        return 0;
    };
    if (!at)
        return cancel();
    Vector n, root;
    plane->getNormal(n, nullptr);
    plane->getRootPoint(root, nullptr);
    // With n at unit length, the dot products below are distances along the normal, and root + n *
    // depth moves by exactly depth.
    n = unitVector(n);
    Vector target;
    if (kind != 0) {
        // A point on an object or on scan data.
        target = planetools::worldToGroup(plane, picked);
    } else {
        RotVkNode* host = plane->getHostNode();
        if (host == nullptr || host->getWindow() == nullptr) {
            modalFilterPass = true;
            showMessage("Stand-alone plane!", 0);
            return cancel();
        }
        // Nothing under the click: the point of the plane's normal line
        // nearest to the click on screen.
        const Vector rWorld = planetools::groupToWorld(plane, root);
        // A second point on the normal line. The 100 only gives the projected line a direction;
        // the depth is measured later from the unprojected foot.
        const Vector mWorld = planetools::groupToWorld(plane, root + n * 100.0);
        const Vector rScreen = projectToScreen(rWorld);
        const Vector mScreen = projectToScreen(mWorld);
        const double dx = mScreen.x - rScreen.x, dy = mScreen.y - rScreen.y;
        const double length2 = dx * dx + dy * dy;
        double t = 0.0;
        // Perpendicular foot of the click on the projected normal. With rScreen at (100,100),
        // mScreen at (200,100) and a click at (150,130), t is 50 * 100 / 10000 = 0.5 and the foot
        // is (150,100). When the normal points straight at the viewer, both points project to one
        // spot, t stays 0 and the foot is the root point.
        if (length2 > 0.0)
            t = ((picked.x - rScreen.x) * dx + (picked.y - rScreen.y) * dy) / length2;
        const Vector foot = unprojectFromScreen(rScreen.x + t * dx, rScreen.y + t * dy,
                                                rScreen.z + t * (mScreen.z - rScreen.z));
        const Vector local = planetools::worldToGroup(plane, foot);
        target = root + n * dotProduct(local - root, n);
    }
    // The prompt box takes input while it is up.
    modalFilterPass = true;
    // Signed: a target behind the plane gives a negative depth. With root (0,0,0) and n (0,0,1), a
    // target of (3,4,5) gives 5 and its sideways part is dropped. This is only the value the
    // prompt starts from.
    double depth = dotProduct(target - root, n);
    const int answered = genericDblePromptBox(depth, "sweep depth", "sweep depth", "", -99999999.0, 99999999.0,
                                              "Enter value here", "", 270, 140);
    // Reset before the answer is looked at, so that a cancelled prompt clears the flag too.
    modalFilterPass = false;
    if (answered != 0)
        return cancel();
    int swept = 0;
    // Rebuilt from depth instead of using target, so that a typed value counts and the sweep runs
    // straight along the normal.
    const Vector to = root + n * depth;
    planetools::kernelBlock([&] { swept = plane->sweepToPoint(to); }, __LINE__);
    clearHighlights();
    planetools::repaintTwice(this);
    // A sweep the kernel refused changed nothing: no step to keep.
    if (!swept) {
        showStatusMessage("Plane sweeping failed.");
        return 0;
    }
    showStatusMessage("Done.");
    return 1;
}
