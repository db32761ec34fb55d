/*
 * Changes where pipes, flanges, cones and sections end: one tool extends the picked end to a new
 * point, one moves a pipe end along its axis, and one trims two pipes to a shared mitre plane. The
 * first two pick the object near the end to change, then a target point, and bring that point into
 * the object's frame before using it. A target pick of kind 0 hit nothing, and one of kind 3 is
 * used without conversion. Geometry is changed only after the picks have succeeded, so a cancelled
 * pick leaves the objects as they were.
 */
#include "PipeEnds.h"

#include "PipeCutting.h"

#include "core/Matrix.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// Replaces the first %s only. A null name becomes empty text, and a format without %s comes back
// unchanged.
std::string named(const char* format, const char* name)
{
    std::string out(format);
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, name != nullptr ? name : "");
    return out;
}

// A point picked in the view (world coordinates) in the object's group frame.
Vector intoObjectFrame(ThreeDEntity* object, const Vector& world)
{
    Vector local = world;
    if (RotVkNode* host = object->getHostNode()) host->worldToLocal(local, world.x, world.y, world.z, 0, 0);
    Global3DEntity::worldToGroupFrame(object, local, local, false);
    return local;
}

// Goes through SPAposition because a position takes the translation of the transform as well as
// its rotation; a SPAvector would ignore the translation.
Vector transformPoint(const Vector& p, const SPAtransf& t)
{
    const SPAposition q = SPAposition(p.x, p.y, p.z) * t;
    return Vector(q.x(), q.y(), q.z());
}

}  // namespace

bool hasMovableEnds(int fitType)
{
    return fitType == ArCONE || fitType == ArFLANGE || fitType == ArPIPE || isStraightSectionType(fitType);
}

// Finds the two directions that span the mitre plane: n is perpendicular to both pipes and w
// halves the angle between them. For (1,0,0) and (0,1,0), n is (0,0,1), the half angle is 45
// degrees and w is about (0.707, 0.707, 0). When it answers false, n and w are left untouched.
bool mitreDirections(const Vector& firstDirection, const Vector& secondDirection, Vector& n, Vector& w)
{
    const Vector u1 = unitVector(firstDirection), u2 = unitVector(secondDirection);
    const Vector across = crossProduct(u1, u2);
    // The cross product of two unit vectors is as long as the sine of their angle, so this rejects
    // opposed directions as well as equal ones. Without it n would come from normalising a vector
    // of almost no length.
    if (!(vectorLength(across) > 1e-9)) return false;
    n = unitVector(across);
    // u1 turned by half the angle between the directions about n.
    const double half = std::acos(dotProduct(u1, u2, true)) / 2.0;
    const Matrix rotation = Matrix(n * half).expToMat();
    w = unitVector(Vector(rotation[0] * u1.x + rotation[1] * u1.y + rotation[2] * u1.z,
                          rotation[3] * u1.x + rotation[4] * u1.y + rotation[5] * u1.z,
                          rotation[6] * u1.x + rotation[7] * u1.y + rotation[8] * u1.z));
    return true;
}

// Both picks matter: the first selects the object and, by its position, the end that changes,
// while the second gives the new end point. Answers 1 after a change, and 0 when a pick is
// cancelled or the pipe refuses the move.
int threeDrawClass_c::extendEndManually(int type, const char* name)
{
    ThreeDEntity* picked = nullptr;
    Vector first;
    for (;;) {
        clearHighlights();
        showStatusMessage(named("Select the %s at the end which you want to change.", name).c_str());
        picked = pickObject(type, &first);
        if (picked == nullptr) {
            showStatusMessage("Extension cancelled.");
            return 0;
        }
        picked->setHighlightedRecursive(1);
        redrawHighlighted();
        // An unsuitable object sends the user back to the prompt rather than ending the tool. The
        // cast is tested here because the static_cast below relies on it.
        if (hasMovableEnds(picked->getType()) && dynamic_cast<Global3DEntity*>(picked) != nullptr) break;
    }
    auto* object = static_cast<Global3DEntity*>(picked);
    const int fitType = object->getType();
    showStatusMessage(named("Select new %s endpoint.", name).c_str());
    Vector q;
    int kind = 0;
    // The returned pointer is owned here and serves only to tell an answer from a cancelled pick;
    // the point itself arrives in q.
    std::unique_ptr<Vector> answer(pickPointInView(q, kind));
    if (!answer) {
        clearHighlights();
        redrawAndRefreshViews();
        showStatusMessage("Pipe extension cancelled.");
        return 0;
    }
    if (kind == 0) {
        // Nothing under the cursor: the axis point under the window position.
        if (auto* cone = dynamic_cast<ConeObject*>(object))
            q = cone->project2DPtOnAxis(q.x, q.y);
        else if (auto* section = dynamic_cast<ExtrudedSection*>(object))
            q = section->project2DPtOnAxis(q);
        else if (auto* pipe = dynamic_cast<PipeObject*>(object))
            q = pipe->project2DPtOnAxis(q.x, q.y);
    } else {
        // snapToCentreLine works in the object's frame, so a world point has to be converted
        // first.
        if (kind != 3) q = intoObjectFrame(object, q);
        q = snapToCentreLine(object, q);
        if (fitType == ArPIPE) first = snapToCentreLine(object, first);
    }
    if (auto* cone = dynamic_cast<ConeObject*>(object)) {
        cone->extendNearerEndTo(q, first);
    } else if (auto* section = dynamic_cast<ExtrudedSection*>(object)) {
        section->extendNearerEndTo(q, first);
    } else if (auto* pipe = dynamic_cast<PipeObject*>(object)) {
        // A flange is extended directly. Other pipe objects go through moveConnectorTo, whose
        // refusal ends the tool with 0.
        if (fitType == ArFLANGE) {
            pipe->extendToPoint(q, first);
        } else if (!pipe->moveConnectorTo(q, first)) {
            clearHighlights();
            return 0;
        }
    }
    clearHighlights();
    redrawAndRefreshViews();
    return 1;
}

int threeDrawClass_c::movePipeEnd(int type, const char* name)
{
    clearHighlights();
    showStatusMessage(named("Select the %s at the end you wish to move.", name).c_str());
    Vector pick;
    ThreeDEntity* picked = pickObject(type, &pick);
    const std::string cancelled = named("%s modification cancelled.", name);
    if (picked == nullptr) {
        showStatusMessage(cancelled.c_str());
        return 0;
    }
    if (isStandardPipe(picked)) {
        showStatusMessage("Cannot do this operation on a standard pipe");
        return 0;
    }
    auto* pipe = dynamic_cast<PipeObject*>(picked);
    if (pipe == nullptr) {
        showStatusMessage(cancelled.c_str());
        return 0;
    }
    picked->setHighlightedRecursive(1);
    redrawHighlighted();
    if (type == ArPIPE) pick = snapToCentreLine(pipe, pick);
    Vector s, e;
    pipe->getStartPoint(s, nullptr);
    pipe->getEndPoint(e, nullptr);
    // The end nearer to the pick moves: with ends at 0 and 10, a pick at 3 moves the start. At
    // equal distances the end point moves, because the comparison is strict.
    const bool startMoves = vectorLength(s - pick) < vectorLength(e - pick);
    const Vector fixed = startMoves ? e : s, moving = startMoves ? s : e;

    showStatusMessage(named("Select the new end position of the %s (along its axis).", name).c_str());
    Vector q;
    int kind = 0;
    std::unique_ptr<Vector> answer(pickPointInView(q, kind));
    if (!answer) {
        clearHighlights();
        redrawAndRefreshViews();
        showStatusMessage(cancelled.c_str());
        return 0;
    }
    // A target is required here, unlike in extendEndManually, which turns an empty pick into a
    // point on the axis.
    if (kind == 0) {
        suspendModalEventObject();
        showMessage("Nothing selected!\nPlease select an object or point.", 1);
        showStatusMessage("");
        clearHighlights();
        return 0;
    }
    if (kind != 3) {
        q = intoObjectFrame(pipe, q);
        // A point on the scanned surface is taken across to the axis side.
        const Vector eye = intoObjectFrame(pipe, getEyePosition());
        // c is the part of the viewing direction that is perpendicular to the axis, so it points
        // away from the eye. Looking along (0,0,-1) at a pipe along x, a x b is (0,-1,0) and c is
        // (0,0,-1). With a radius of 0.5, a pick on the near surface at z = 0.5 moves to the axis
        // at z = 0.
        const Vector a = unitVector(fixed - eye), b = unitVector(moving - fixed);
        const Vector c = unitVector(crossProduct(b, crossProduct(a, b)));
        q = q + c * pipe->getRadius();
    }
    if (type == ArPIPE) {
        if (pipe->getBody() != nullptr)
            pipe->rebuildCylinder(startMoves ? q : fixed, startMoves ? fixed : q, nullptr);
        else
            pipe->extendToPoint(q, pick);
        redrawAndRefreshViews();
    }
    showStatusMessage(named("%s modification: done.", name).c_str());
    showStatusMessage("");
    clearHighlights();
    redrawAndRefreshViews();
    return 1;
}

// Both pipes are brought into the first one's frame, the point where their axes meet is found, and
// a temporary plane through it cuts each pipe in turn. Answers 1 only when both cuts succeed.
int threeDrawClass_c::intersectTwoPipes()
{
    clearHighlights();
    showStatusMessage("Select the first pipe you want to intersect.");
    Vector r, s;
    ThreeDEntity* firstPicked = pickObject(ArPIPE, &r);
    if (firstPicked == nullptr) {
        showStatusMessage("Pipe intersection cancelled.");
        return 0;
    }
    if (isStandardPipe(firstPicked)) {
        showStatusMessage("Cannot do this operation on a standard pipe");
        return 0;
    }
    firstPicked->setHighlightedRecursive(1);
    redrawHighlighted();
    showStatusMessage("Select the second pipe you want to intersect.");
    ThreeDEntity* secondPicked = pickObject(ArPIPE, &s);
    if (secondPicked == nullptr || isStandardPipe(secondPicked)) {
        showStatusMessage(secondPicked == nullptr ? "Pipe intersection cancelled."
                                                  : "Cannot do this operation on a standard pipe");
        clearHighlights();
        return 0;
    }
    auto* first = dynamic_cast<PipeObject*>(firstPicked);
    auto* second = dynamic_cast<PipeObject*>(secondPicked);
    if (first == nullptr || second == nullptr) {
        showStatusMessage("Pipe intersection cancelled.");
        clearHighlights();
        return 0;
    }
    secondPicked->setHighlightedRecursive(1);
    redrawHighlighted();

    // The second pipe's ends and pick in the frame in which the first is placed.
    const SPAtransf toFirst = getRelativeTransform(second->getHostNode(), first->getHostNode(),
                                                   second->getParentEntity(), first->getParentEntity());
    Vector s1, e1, s2, e2;
    first->getStartPoint(s1, nullptr);
    first->getEndPoint(e1, nullptr);
    second->getStartPoint(s2, nullptr);
    second->getEndPoint(e2, nullptr);
    s2 = transformPoint(s2, toFirst);
    e2 = transformPoint(e2, toFirst);
    // Used for the marker only; the cut of the second pipe further down takes the unconverted pick
    // s.
    const Vector sInFirst = transformPoint(s, toFirst);

    Vector meeting, n, w;
    bool met = pipeAxesMeetingPoint(s1, e1, s2, e2, meeting);
    Vector d1, d2;
    if (met) {
        // Both directions must run from the meeting point towards the far end, or the bisector
        // would belong to the wrong angle. For a first pipe from (0,0,0) to (10,0,0) and a second
        // from (10,0,0) to (10,8,0), the meeting point is (10,0,0), d1 is (-10,0,0) and d2 is
        // (0,8,0), so w is about (-0.707, 0.707, 0).
        const bool firstStartNear = vectorLength(s1 - meeting) < vectorLength(e1 - meeting);
        const bool secondStartNear = vectorLength(s2 - meeting) < vectorLength(e2 - meeting);
        d1 = firstStartNear ? e1 - s1 : s1 - e1;
        d2 = secondStartNear ? e2 - s2 : s2 - e2;
        met = mitreDirections(d1, d2, n, w);
    }
    // Parallel axes have no meeting point and so no mitre.
    if (!met) {
        showMessage("The pipes are parallel: they have no meeting point.\nPipe intersection cancelled.", 0);
        showStatusMessage("Pipe intersection cancelled.");
        clearHighlights();
        return 0;
    }
    if (RotVkNode* host = first->getHostNode()) {
        host->addMarkerLine(sInFirst, Vector(1, 1, 0));
        host->addMarkerLine(r, Vector(1, 1, 0));
        host->addMarkerLine(meeting, Vector(1, 0, 0));
    }
    const double size = 10.0 * first->getRadius();
    // The corners run round the outline of a square, n, w, -n, -w; swapping two neighbours would
    // make its edges cross. A radius of 0.5 puts each corner 5 units from the meeting point.
    const Vector corners[4] = {meeting + n * size, meeting + w * size, meeting - n * size, meeting - w * size};
    SPAposition at[4];
    for (int i = 0; i < 4; ++i) at[i] = SPAposition(corners[i].x, corners[i].y, corners[i].z);
    BODY* sheet = nullptr;
    runSolidApi([&](outcome& result) { result = api_make_plane(at, 4, sheet); },
                ApiLocation{"src\\ThreeDraw\\drawPoints", __LINE__});
    // The sheet starts as null, so a plane that could not be made shows here.
    if (sheet == nullptr) {
        showStatusMessage("Pipe intersection cancelled.");
        clearHighlights();
        return 0;
    }
    // The cutting plane stands beside the first pipe, unseen, while both pipes end in it.
    auto* cutter = new PlaneObject(sheet, first->getHostNode(), ArPLANE);
    cutter->setParentEntity(first->getParentEntity());
    cutter->disable();
    Global3DEntity* a = first;
    Global3DEntity* b = second;
    const int firstDone = projectOntoPlane(a, cutter, &r, "pipe");
    // The second pipe is cut only after the first cut has succeeded. Each pick is passed in its
    // own pipe's frame.
    const int secondDone = firstDone > 0 ? projectOntoPlane(b, cutter, &s, "pipe") : 0;
    second->deleteDisplayLists();
    // The cutter has to outlive both projections. It is deleted before the results are tested, so
    // a failed cut does not leave it in the model.
    runSolidApi([&](outcome&) { delete cutter; });
    clearHighlights();
    redrawAndRefreshViews();
    if (firstDone <= 0 || secondDone <= 0) return 0;
    showStatusMessage("Done.");
    return 1;
}
