/*
 * Bores solid pipes into tubes, joins two objects of the same type into one, and finds the two
 * planes a section is built between. Hollowing subtracts a longer, thinner cylinder from the
 * pipe's body and reports success only when both kernel steps worked. Blending brings the second
 * object's body into the first one's frame before the join and moves it back if the join fails.
 * The plane search takes a group's first two members when both are planes, and otherwise asks the
 * user to pick.
 */
#include "Hollowing.h"

#include "PipeCutting.h"

#include "kernel/Booleans.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr const char* sourcePath = "src\\ThreeDraw\\drawPoints";

// Fills the first %s only; a null name leaves nothing there. "%s hollowing cancelled." with "Pipe"
// becomes "Pipe hollowing cancelled."
std::string withName(const char* format, const char* name)
{
    std::string out(format);
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, name != nullptr ? name : "");
    return out;
}

// Null without a view or a Qt application, in which case the tool goes on without a filter.
std::unique_ptr<ModalEventObject> modalFilterFor(OglClass* view, const char* name)
{
    if (view == nullptr || QCoreApplication::instance() == nullptr) return nullptr;
    return std::make_unique<ModalEventObject>(QCoreApplication::instance(), view, name);
}

// Takes the object out of its parent's members (or its node's objects) and deletes it.
void removeObject(Global3DEntity* object)
{
    // Unlinking comes before the delete so that no list is left with a dangling pointer. An object
    // with a parent is taken from the parent's children only.
    if (ThreeDEntity* parent = object->getParentEntity())
        parent->getChildren().removeElement(object);
    else if (RotVkNode* node = object->getHostNode())
        node->getObjectList().removeElement(object);
    runSolidApi([&](outcome&) { delete object; });
}

}  // namespace

// The wall is a tenth of the outer radius but at most 0.02, and the two rules meet at a radius of
// 0.2. A radius of 0.1 gives max(0.09, 0.08) = 0.09, a wall of 0.01; a radius of 0.5 gives
// max(0.45, 0.48) = 0.48, a wall of 0.02.
double hollowInnerRadius(double outerRadius) { return std::max(0.9 * outerRadius, outerRadius - 0.02); }

int threeDrawClass_c::hollowPipe(int type, const char* name)
{
    clearHighlights();
    showStatusMessage(withName("Select the %s to be hollowed out.", name).c_str());
    Vector pick;
    ThreeDEntity* picked = pickObject(type, &pick);
    const std::string cancelled = withName("%s hollowing cancelled.", name);
    if (picked == nullptr) {
        showStatusMessage(cancelled.c_str());
        return 0;
    }
    if (isStandardPipe(picked)) {
        showStatusMessage("Cannot do this operation on a standard pipe");
        return 0;
    }
    // Only a solid pipe has an outer radius to bore into.
    auto* pipe = dynamic_cast<PipeObject*>(picked);
    // Written as a negated comparison so that a radius that is not a number is refused along with
    // zero and negative ones.
    if (pipe == nullptr || !pipe->isSolid() || !(pipe->getRadius() > 0)) {
        showStatusMessage(cancelled.c_str());
        return 0;
    }
    picked->setHighlightedRecursive(1);
    redrawHighlighted();
    if (type == ArPIPE) pick = snapToCentreLine(pipe, pick);

    Vector s, e, d;
    pipe->getStartPoint(s, nullptr);
    pipe->getEndPoint(e, nullptr);
    ExtrudedSection::getCentrelineDirection(*pipe, d, nullptr);
    // The bore overshoots both ends by five times the centreline direction, so its end faces do
    // not coincide with the pipe's and the cut goes right through. With a direction of length 1, a
    // pipe from 0 to 10 gets a bore from -5 to 15.
    d = d * 5.0;
    const double inner = hollowInnerRadius(pipe->getRadius());
    const Vector from = s - d, to = e + d;
    BODY* bore = nullptr;
    outcome made = runSolidApi(
        [&](outcome& result) { result = api_make_cyl_pos(from.x, from.y, from.z, to.x, to.y, to.z, inner, bore); },
        ApiLocation{sourcePath, __LINE__});
    // Starts as the outcome of the first step, so a cylinder that was not made also counts as a
    // failed cut. In api_boolean the first body is the tool and is used up by a successful
    // subtraction, while the pipe's body keeps the result; the bore may therefore be deleted only
    // after a failure.
    outcome cut = made;
    if (made.ok() && bore != nullptr)
        cut = runSolidApi([&](outcome& result) { result = api_boolean(bore, pipe->getBody(), SUBTRACTION); },
                          ApiLocation{sourcePath, __LINE__});
    // A bore that was made but could not be cut goes again.
    if (!cut.ok() && bore != nullptr) runSolidApi([&](outcome&) { api_del_entity(bore); });
    pipe->deleteDisplayLists();
    clearHighlights();
    redrawAndRefreshViews();
    // The pipe is a tube only when both kernel steps succeeded; otherwise
    // the run is rolled back and nothing is reported done.
    if (!made.ok() || bore == nullptr || !cut.ok()) {
        showStatusMessage(cancelled.c_str());
        return 0;
    }
    showStatusMessage(withName("%s hollowing: done.", name).c_str());
    return 1;
}

// Joins the second picked object to the first and returns the result of the join, or 0 when it was
// cancelled, refused or not made. The first object keeps its place, and its type decides what the
// second pick accepts.
int threeDrawClass_c::blendPipes()
{
    std::unique_ptr<ModalEventObject> filter = modalFilterFor(oglClass, "blendPipes");
    showStatusMessage("Select the first object to blend.");
    Vector pick;
    ThreeDEntity* firstPicked = pickObject(0, &pick);
    if (firstPicked == nullptr) {
        showStatusMessage("Object blending cancelled.");
        return 0;
    }
    const bool firstStandard = isStandardPipe(firstPicked);
    firstPicked->setHighlightedRecursive(1);
    redrawHighlighted();
    showStatusMessage("Select the second object to blend.");
    ThreeDEntity* secondPicked = pickObject(firstPicked->getType(), &pick);
    if (secondPicked == nullptr) {
        showStatusMessage("Object blending cancelled.");
        clearHighlights();
        return 0;
    }
    const bool secondStandard = isStandardPipe(secondPicked);
    auto* first = dynamic_cast<Global3DEntity*>(firstPicked);
    auto* second = dynamic_cast<Global3DEntity*>(secondPicked);
    const char* refusal = nullptr;
    // The first matching refusal is the one shown. Free connectors are counted only when both
    // objects are standard pipes, and nothing has been moved yet, so a refusal has only highlights
    // to clear.
    if (firstStandard != secondStandard)
        refusal = "Cannot blend standard and non-standard pipes together";
    else if (firstStandard && (first->countFreeConnectors() < 1 || second->countFreeConnectors() < 1))
        refusal = "Both pipes must have at least one free connection.";
    else if (first == second)
        refusal = "You must use different objects!";
    else if (first == nullptr || second == nullptr)
        refusal = "Unable to blend these two pipes.";
    if (refusal != nullptr) {
        showMessage(refusal, 0);
        clearHighlights();
        return 0;
    }
    second->setHighlightedRecursive(1);
    redrawHighlighted();
    // The two bodies may be stored in the frames of different nodes or parents. Without this step
    // they would be joined at the wrong relative position. The same transform, with the flag set
    // to true, undoes the move after a failed join.
    const SPAtransf toFirst = getRelativeTransform(second->getHostNode(), first->getHostNode(),
                                                   second->getParentEntity(), first->getParentEntity());
    second->transformBody(toFirst, false);

    // Stays 0 for a type that is neither a pipe nor a straight section, so such a pair is moved
    // back and left as it was.
    int result = 0;
    const int type = first->getType();
    if (type == ArPIPE) {
        auto* firstPipe = dynamic_cast<PipeObject*>(first);
        auto* secondPipe = dynamic_cast<PipeObject*>(second);
        result = firstPipe != nullptr && secondPipe != nullptr ? firstPipe->mergeWith(secondPipe) : 0;
        showStatusMessage(result != 0 ? "Warning! The resultant pipe has the diameter of the first pipe chosen."
                                      : "Unable to blend these two pipes.");
    } else if (isStraightSectionType(type)) {
        auto* firstSection = dynamic_cast<ExtrudedSection*>(first);
        auto* secondSection = dynamic_cast<ExtrudedSection*>(second);
        // A successful blend is followed by removal of the second section, after which second must
        // not be used. In the pipe branch nothing is removed here; the second pipe is left to
        // mergeWith.
        result = firstSection != nullptr && secondSection != nullptr ? firstSection->blendWith(*secondSection) : 0;
        // The second section goes only once it is part of the first.
        if (result != 0) removeObject(second);
    }
    // A join that was not made leaves the second object where it was.
    if (result == 0) second->transformBody(toFirst, true);
    clearHighlights();
    redrawAndRefreshViews();
    return result;
}

// Returns the node to build in: the group's host node, or the first plane's when there is no
// group. Null means the pick was cancelled, and first and second are then not written. Either of
// them may be null if the caller does not need that plane.
RotVkNode* threeDrawClass_c::findConstructionPlanePair(ThreeDEntity* group, Global3DEntity** first,
                                                       Global3DEntity** second, int sectionKind)
{
    Global3DEntity* planes[2] = {nullptr, nullptr};
    if (group != nullptr) {
        const std::vector<ThreeDEntity*> children = listElements(group->getChildren());
        // Only the first two members count. A group holding a pipe followed by two planes fails
        // the test on its first member and leads to the pick.
        if (children.size() >= 2) {
            for (int i = 0; i < 2; ++i) {
                ThreeDEntity* child = children[static_cast<std::size_t>(i)];
                if (child->getEntityKind() == EkOBJECT && child->getType() == ArPLANE) {
                    planes[i] = dynamic_cast<Global3DEntity*>(child);
                    if (planes[i] != nullptr) planes[i]->setHighlightedRecursive(1);
                }
            }
            redrawHighlighted();
        }
    }
    // One plane found is not enough: the pick is then run for the pair and is handed both slots,
    // including the one already filled.
    if (planes[0] == nullptr || planes[1] == nullptr) {
        if (pickConstructionPlanes(&planes[0], &planes[1], sectionKind) == 0) return nullptr;
    }
    if (first != nullptr) *first = planes[0];
    if (second != nullptr) *second = planes[1];
    return group != nullptr ? group->getHostNode() : planes[0]->getHostNode();
}
