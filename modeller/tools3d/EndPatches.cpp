/*
 * Builds dished ends and flanges on picked pipes, and moves the end of a picked pipe, cone or
 * steel section onto a picked plane. Both patches follow one path: pick and highlight the pipe,
 * create the part through the kernel, add it under the pipe's own node and parent, redraw, then
 * note a history state. The extension lays a small temporary plane at the clicked spot, hands it
 * to projectOntoPlane and removes it again whatever the result. Each tool holds a modal event
 * filter from its first prompt until it returns.
 */
#include "EndPatches.h"

#include "PipeCutting.h"

#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/DishedEndObject.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/DishedEndBuilder.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/Geometry.h"
#include "kernel/Topology.h"

#include <QCoreApplication>

#include <cmath>

#include <memory>
#include <string>

namespace {

constexpr const char* sourcePath = "src\\ThreeDraw\\drawPoints";

// Null when there is no 3D view or no Qt application, and the tool then runs without a filter. The
// caller must keep the result in a local variable, since the filter object is destroyed with the
// pointer.
std::unique_ptr<ModalEventObject> modalFilterFor(threeDrawClass_c* window)
{
    OglClass* view = window->getOglClass();
    if (view == nullptr || QCoreApplication::instance() == nullptr) return nullptr;
    return std::make_unique<ModalEventObject>(QCoreApplication::instance(), view, "endPatchFilter");
}

int patchDishedEnd(threeDrawClass_c* window)
{
    showStatusMessage("Select the pipe near the end that will receive the dished-end.");
    Vector picked;
    auto* pipe = dynamic_cast<PipeObject*>(window->pickObject(ArPIPE, &picked));
    if (pipe == nullptr) {
        showStatusMessage("No pipe selected! Dished-end construction cancelled.");
        return 0;
    }
    pipe->setHighlightedRecursive(1);
    window->redrawHighlighted();
    // A pipe with key string text counts as a standard pipe. It is refused before the wait cursor
    // is set, so this exit has only the highlights to undo.
    if (pipe->getKeyStringText() != nullptr) {
        showMessage("Cannot patch a dished-end onto a standard pipe, use standard end cap instead", 0);
        window->clearHighlights();
        return 0;
    }
    showStatusMessage("Dished-end patch: please wait ...");
    setWaitCursor();
    // The size of the dish follows from the pipe alone: a radius of 0.5 gives D = 1.0 and a height
    // of 0.1.
    const double D = 2.0 * pipe->getRadius();
    const double height = 0.1 * D;
    Vector start, end;
    pipe->getStartPoint(start, nullptr);
    pipe->getEndPoint(end, nullptr);
    // A pick half-way along the pipe patches its start.
    const bool endNearer = vectorLength(picked - end) < vectorLength(picked - start);
    // The axis runs from the far end to the near one, so it points out of the pipe at whichever
    // end was picked. On a pipe from x = 0 to x = 10, a pick at x = 7 is 3 from the end and 7 from
    // the start, which gives (10, 0, 0); a pick at x = 2 gives (-10, 0, 0). It keeps the length of
    // the pipe and is not normalised.
    const Vector nearPoint = endNearer ? end : start;
    const Vector farPoint = endNearer ? start : end;
    const Vector axis = nearPoint - farPoint;
    BODY* body = nullptr;
    const outcome made = runSolidApi(
        [&](outcome& result) {
            result = api_make_dished_end(axis.x, axis.y, axis.z, nearPoint.x, nearPoint.y, nearPoint.z, height, D, D,
                                         body);
        },
        ApiLocation{sourcePath, __LINE__});
    // A dished end the kernel could not build is no object: the tool ends
    // without one and nothing is recorded.
    if (!made.ok() || body == nullptr) {
        window->clearHighlights();
        window->redrawAndRefreshViews();
        showStatusMessage(dishedEndFailedText);
        restoreCursor();
        return 0;
    }
    RotVkNode* host = pipe->getHostNode();
    auto* dished = new DishedEndObject(body, host, ArDISHED_END);
    // The new part becomes a sibling of the pipe, under the same node and parent. The history
    // state is noted last so that it covers an object already in the model.
    window->addObjectToNode(dished, host, pipe->getParentEntity());
    window->clearHighlights();
    window->redrawAndRefreshViews();
    window->noteHistoryState(1);
    showStatusMessage("Dished-end patch: done.");
    restoreCursor();
    return 1;
}

int patchFlange(threeDrawClass_c* window)
{
    window->clearHighlights();
    showStatusMessage("Select the pipe near the end that will receive the flange.");
    // The pick position is not asked for, because the three points picked below place the flange.
    auto* pipe = dynamic_cast<PipeObject*>(window->pickObject(ArPIPE, nullptr));
    if (pipe == nullptr) {
        showStatusMessage("No pipe selected! Flange construction cancelled.");
        return 0;
    }
    pipe->setHighlightedRecursive(1);
    window->redrawHighlighted();
    RotVkNode* host = pipe->getHostNode();
    const char* prompts[3] = {"Select one end of the flange.", "Select the other end of the flange.",
                              "Select one point on the flange"};
    Vector points[3];
    for (int i = 0; i < 3; ++i) {
        showStatusMessage(prompts[i]);
        ThreeDEntity* hit = nullptr;
        // The returned point is owned here and freed on each turn of the loop. Null ends the tool
        // before anything has been built.
        std::unique_ptr<Vector> point(window->pickPointOrObject(host, hit));
        if (point == nullptr) {
            showStatusMessage("Selection invalid! Flange construction cancelled.");
            window->clearHighlights();
            return 0;
        }
        points[i] = *point;
    }
    showStatusMessage("Flange patch: please wait ...");
    setWaitCursor();
    FlangeObject* flange = nullptr;
    // The arguments are not in picking order: the point on the flange, picked last, goes first,
    // and the two ends follow.
    runSolidApi([&](outcome&) { flange = new FlangeObject(pipe, points[2], points[0], points[1]); },
                ApiLocation{sourcePath, __LINE__});
    // A flange object can exist without a body. It is not yet in any node's list, so deleting it
    // is all the clean-up it needs.
    if (flange == nullptr || flange->getBody() == nullptr) {
        if (flange != nullptr) runSolidApi([&](outcome&) { delete flange; });
        window->clearHighlights();
        window->redrawAndRefreshViews();
        showStatusMessage("Flange construction cancelled.");
        restoreCursor();
        return 0;
    }
    window->addObjectToNode(flange, host, pipe->getParentEntity());
    window->clearHighlights();
    window->redrawAndRefreshViews();
    window->noteHistoryState(1);
    showStatusMessage("Flange patch: done.");
    restoreCursor();
    return 1;
}

}  // namespace

int threeDrawClass_c::patchPipeEnd(int kind)
{
    threeDrawClass_c* const window = this;
    const std::unique_ptr<ModalEventObject> filter = modalFilterFor(window);
    // Any kind other than these two returns 0 without a prompt.
    if (kind == ArDISHED_END) return patchDishedEnd(window);
    if (kind == ArFLANGE) return patchFlange(window);
    return 0;
}

namespace {

// Only the first %s is replaced, and a null noun leaves nothing in its place. As this is plain
// text replacement, other percent signs in the format or the noun pass through unchanged.
std::string withNoun(const char* format, const char* noun)
{
    std::string out(format);
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, noun != nullptr ? noun : "");
    return out;
}

// False for a null object, an object without a body and a body without a lump. extendToPlane
// reports the last two to the user as a standard pipe.
bool hasSolidLump(ThreeDEntity* object)
{
    BODY* body = object != nullptr ? object->getBody() : nullptr;
    return body != nullptr && body->lump() != nullptr;
}

// The types whose end extendToPlane agrees to move. The test matters most when the tool is started
// with kind 0, where the pick is not limited to one type.
bool hasEndRecord(int type)
{
    switch (type) {
    case ArCONE:
    case ArPIPE:
    case ArROUND_SECTION:
    case ArTBEAM:
    case ArSQUARE_SECTION:
    case ArUSER_DEFINED_PROFILE:
    case ArUNIVERSAL_BEAM:
    case ArUNIVERSAL_COLUMN:
    case ArCHANNEL:
    case ArANGLE: return true;
    default: return false;
    }
}

// The planar face of the body whose surface passes nearest the point (the
// earlier face on a tie): its normal and root point; false without one.
bool nearestPlanarFace(BODY* body, const Vector& p, Vector& normal, Vector& root)
{
    // Only the first shell of the first lump is searched; faces in further lumps or shells are not
    // considered.
    if (body == nullptr || body->lump() == nullptr || body->lump()->shell() == nullptr) return false;
    // Also a limit: a face whose plane lies this far from the point or farther is never chosen.
    double best = 1000000.0;
    bool found = false;
    for (FACE* face = body->lump()->shell()->face(); face != nullptr; face = face->next()) {
        const auto* plane = dynamic_cast<const PLANE*>(face->geometry());
        if (plane == nullptr) continue;
        const Vector n(plane->normal().x(), plane->normal().y(), plane->normal().z());
        const Vector r(plane->root_point().x(), plane->root_point().y(), plane->root_point().z());
        // Distance along the normal to the unbounded plane, not to the trimmed face, and correct
        // only for a unit normal. With n = (0, 0, 1), a root at z = 5 and a point at z = 3 it is
        // 2, however far the point lies to the side.
        const double distance = std::fabs(n * r - n * p);
        if (distance < best) {
            best = distance;
            normal = n;
            root = r;
            found = true;
        }
    }
    return found;
}

void removeTemporaryPlane(PlaneObject* plane)
{
    // The plane is unlinked before it is deleted, or the list holding it would keep a dangling
    // pointer. The node's list is used only for a plane that has no parent.
    plane->deleteDisplayLists();
    if (ThreeDEntity* parent = plane->getParentEntity())
        parent->getChildren().removeElement(plane);
    else if (RotVkNode* node = plane->getHostNode())
        node->getObjectList().removeElement(plane);
    runSolidApi([&](outcome&) { delete plane; });
}

}  // namespace

int threeDrawClass_c::extendToPlane(int kind, const char* noun)
{
    threeDrawClass_c* const window = this;
    const std::unique_ptr<ModalEventObject> filter = modalFilterFor(window);
    Global3DEntity* object = nullptr;
    Vector picked;
    // Objects without an end to move are passed over: the pick is asked again.
    for (;;) {
        showStatusMessage(withNoun("Select %s which you want to change.", noun).c_str());
        ThreeDEntity* hit = window->pickObject(kind, &picked);
        if (hit == nullptr) {
            showStatusMessage("Extension cancelled.");
            return 0;
        }
        if (!hasSolidLump(hit)) {
            showStatusMessage("Cannot do this operation on a standard pipe");
            return 0;
        }
        object = dynamic_cast<Global3DEntity*>(hit);
        hit->setHighlightedRecursive(1);
        window->redrawHighlighted();
        // An accepted object leaves the loop still highlighted, and stays so while the plane is
        // picked.
        if (object != nullptr && hasEndRecord(hit->getType())) break;
        window->clearHighlights();
    }
    Vector snapped = snapToCentreLine(object, picked);
    for (;;) {
        showStatusMessage(withNoun("Select plane on which you want to project the %s.", noun).c_str());
        Vector onPlane;
        ThreeDEntity* hit = window->pickObjectWithPoint(onPlane);
        if (hit == nullptr) {
            window->clearHighlights();
            window->redrawAndRefreshViews();
            showStatusMessage("Function cancelled.");
            return 0;
        }
        if (!hasSolidLump(hit)) {
            showStatusMessage("Cannot do this operation on a standard pipe");
            return 0;
        }
        auto* plane = dynamic_cast<PlaneObject*>(hit);
        if (plane == nullptr) continue;
        // The face the click is on, in the plane's own frame: the temporary
        // plane is made there, beside the picked one, four units across.
        const SPAtransf toPlane = ThreeDEntity::getTransfToWorld(plane, plane->getHostNode(), true);
        const SPAposition local = SPAposition(onPlane.x, onPlane.y, onPlane.z) * toPlane;
        const Vector p(local.x(), local.y(), local.z());
        Vector n, root;
        if (!nearestPlanarFace(plane->getBody(), p, n, root)) continue;
        // a and b are unit vectors at right angles in the face, so the corners lie 2 to each side
        // of p. With n = (0, 0, 1), a = (1, 0, 0) and b = (0, 1, 0) they are p plus (2, -2), (-2,
        // -2), (-2, 2) and (2, 2), in order round the square so that its edges do not cross.
        const Vector a = unitVector(perpendicularVector(n));
        const Vector b = unitVector(crossProduct(n, a));
        const Vector corners[4] = {p + a * 2.0 - b * 2.0, p - a * 2.0 - b * 2.0, p - a * 2.0 + b * 2.0,
                                   p + a * 2.0 + b * 2.0};
        SPAposition at[4];
        for (int i = 0; i < 4; ++i) at[i] = SPAposition(corners[i].x, corners[i].y, corners[i].z);
        BODY* sheet = nullptr;
        runSolidApi([&](outcome& result) { result = api_make_plane(at, 4, sheet); },
                    ApiLocation{sourcePath, __LINE__});
        if (sheet == nullptr) continue;
        window->noteHistoryState(0);
        // The sheet was built in the picked plane's frame, so it has to go under that plane's node
        // and parent to appear in the right place.
        auto* temporary = new PlaneObject(sheet, plane->getHostNode(), ArPLANE);
        window->addObjectToNode(temporary, plane->getHostNode(), plane->getParentEntity());
        window->noteHistoryState(0);
        // A fresh copy for each try, because projectOntoPlane receives a pointer and could change
        // the point.
        Vector pick = snapped;
        const int result = window->projectOntoPlane(object, temporary, &pick, noun);
        removeTemporaryPlane(temporary);
        window->noteHistoryState(0);
        // A negative result asks for another plane with the same object still selected; zero or
        // more ends the tool. The temporary plane is already gone in both cases.
        if (result >= 0) {
            window->clearHighlights();
            return result;
        }
    }
}
