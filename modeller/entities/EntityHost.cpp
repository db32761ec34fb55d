/*
 * Gives entities access to their tree node and window without null checks of their own. The host
 * functions forward to the node. The window functions take one of two routes: history states,
 * nodes, names and active groups go to the document found from the window, while drawing and
 * highlighting go through the notification slots installed for that window. Where the node,
 * document or slot is missing, a query answers a neutral value and a command does nothing. Picking
 * an object uses a separate replaceable function.
 */
#include "EntityHost.h"

#include "core/Seam.h"
#include "ManipulationState.h"
#include "core/SeamStatus.h"
#include "ThreeDEntity.h"

#include "modeller/model/ModelDocument.h"
#include "modeller/model/ModellingControl.h"
#include "modeller/model/RotVkNode.h"

#include <utility>

AcisNode* hostAcisNode(const RotVkNode* node) { return node ? node->getAcisNode() : nullptr; }
int hostLevel(const RotVkNode* node) { return node ? node->getLevel() : 0; }
const char* hostName(const RotVkNode* node) { return node ? node->getName() : nullptr; }

void hostCombinedTransform(const RotVkNode* node, double out[16], int level)
{
    if (node == nullptr) {
        // Without a node the answer is the identity matrix: indices 0, 5, 10 and 15 are the
        // diagonal of the 4 by 4 array.
        for (int i = 0; i < 16; ++i)
            out[i] = (i % 5 == 0) ? 1.0 : 0.0;
        return;
    }
    node->getCombinedTransform(out, level);
}

// Hands out the address of the node's own list, so changes reach the node and the pointer must not
// outlive it.
List<ThreeDEntity>* hostObjectList(RotVkNode* node) { return node ? &node->getObjectList() : nullptr; }
threeDrawClass_c* hostWindow(const RotVkNode* node) { return node ? node->getWindow() : nullptr; }

ModelDocument* hostDocument(const RotVkNode* node) { return node ? node->getDocument() : nullptr; }

ThreeDEntity* hostFindObjectForEntity(RotVkNode* node, const ENTITY* entity)
{
    return node ? node->findObjectForEntity(entity) : nullptr;
}

ThreeDEntity* hostFindObjectByBody(RotVkNode* node, const ENTITY* entity)
{
    return node ? node->findObjectByBody(entity) : nullptr;
}

void hostForgetCachedObject(ThreeDEntity* entity) { forgetCachedObject(entity); }

void hostSetTargetFlag(RotVkNode* node, const char* name, int flag)
{
    if (node)
        node->setTargetFlag(name, flag);
}

void hostMoveToPoint(RotVkNode* node, const Vector& point)
{
    if (node)
        node->moveToPoint(point);
}

void hostRepaint(RotVkNode* node)
{
    if (node)
        node->repaintWindow();
}

bool hostHasModellingControl(RotVkNode* node) { return node && windowModellingControlShown(node->getWindow()); }

GenericListView* hostModellingControlList(RotVkNode* node, bool create)
{
    if (node == nullptr)
        return nullptr;
    GenericListView* list = node->getModellingControlList();
    if (list == nullptr && create) {
        // The setup call returns no list, so the node is asked a second time. The result can still
        // be null, even with create set.
        node->idItemModCtrlSetup(1);
        list = node->getModellingControlList();
    }
    return list;
}

namespace {

// Calls a window's slot when the window and the slot are there; otherwise
// answers what a missing window answers.
template <typename Slot, typename Result, typename... Args>
Result askWindow(const threeDrawClass_c* window, Slot ModelDocument::Notifications::*slot, Result missing,
                 Args&&... args)
{
    ModelDocument::Notifications* notify = ModelDocument::notificationsOf(window);
    // The slot is tested as well as the window, since a window may be known before that slot has
    // been filled. The caller chooses the value that stands for "nobody answered".
    if (notify == nullptr || !(notify->*slot)) return missing;
    return (notify->*slot)(std::forward<Args>(args)...);
}

template <typename Slot, typename... Args>
void tellWindow(const threeDrawClass_c* window, Slot ModelDocument::Notifications::*slot, Args&&... args)
{
    ModelDocument::Notifications* notify = ModelDocument::notificationsOf(window);
    // Commands have no result, so a missing window or slot is passed over silently.
    if (notify != nullptr && (notify->*slot)) (notify->*slot)(std::forward<Args>(args)...);
}

}  // namespace

void windowNoteHistoryState(threeDrawClass_c* window)
{
    if (ModelDocument* document = ModelDocument::ofOwner(window))
        document->noteHistoryState(0);
}

void windowRollBackHistoryState(threeDrawClass_c* window)
{
    if (ModelDocument* document = ModelDocument::ofOwner(window))
        document->rollBackHistoryState(0);
}

RotVkNode* windowFindNode(threeDrawClass_c* window, const ENTITY* nodeEntity)
{
    ModelDocument* document = ModelDocument::ofOwner(window);
    // Must come before the root is asked for: a null nodeEntity means the root node, but only
    // where there is a document to own it.
    if (document == nullptr)
        return nullptr;
    // The world view has no kernel node: a node pointer without one names it.
    return nodeEntity == nullptr ? document->getRootNode() : document->findNode(nodeEntity);
}

ThreeDEntity* windowFindObjectOfEntity(threeDrawClass_c* window, const ENTITY* entity)
{
    ModelDocument* document = ModelDocument::ofOwner(window);
    return document ? document->findObjectOfEntity(entity) : nullptr;
}

ThreeDEntity* windowGetActiveGroup(threeDrawClass_c* window, int category)
{
    ModelDocument* document = ModelDocument::ofOwner(window);
    return document ? document->getActiveGroup(category) : nullptr;
}

ThreeDEntity* windowFirstActiveGroup(threeDrawClass_c* window)
{
    ModelDocument* document = ModelDocument::ofOwner(window);
    return document ? document->getFirstActiveGroup() : nullptr;
}

void windowSetActiveGroup(threeDrawClass_c* window, int category, ThreeDEntity* group)
{
    if (ModelDocument* document = ModelDocument::ofOwner(window))
        document->setActiveGroup(category, group);
}

bool windowIsActiveGroup(threeDrawClass_c* window, const ThreeDEntity* entity)
{
    ModelDocument* document = ModelDocument::ofOwner(window);
    return document && document->isActiveGroup(entity);
}

void windowClearActiveGroup(threeDrawClass_c* window, const ThreeDEntity* group)
{
    if (ModelDocument* document = ModelDocument::ofOwner(window))
        document->forgetActiveGroup(group);
}

bool windowIsNameFree(threeDrawClass_c* window, const char* name)
{
    if (ModelDocument* document = ModelDocument::ofOwner(window))
        return document->isNameFree(name);
    // With no document there are no names to clash with, so any name that is not empty counts as
    // free.
    return name != nullptr && name[0] != '\0';
}

void windowClearHighlights(threeDrawClass_c* window) { tellWindow(window, &ModelDocument::Notifications::clearHighlights); }

void windowRedrawHighlighted(threeDrawClass_c* window)
{
    tellWindow(window, &ModelDocument::Notifications::redrawHighlighted);
}

void windowRepaint(threeDrawClass_c* window) { tellWindow(window, &ModelDocument::Notifications::redraw); }

void windowLookAt(threeDrawClass_c* window, const Vector& centre)
{
    tellWindow(window, &ModelDocument::Notifications::lookAt, centre);
}

void windowSetCurrentEntity(threeDrawClass_c* window, ThreeDEntity* entity)
{
    if (!window)
        return;
    // The window hears of the new current entity first, and its Modelling Control lists follow.
    tellWindow(window, &ModelDocument::Notifications::setCurrentEntity, entity);
    // The lists of the window's Modelling Control follow: the entity's row
    // becomes the current row of the list that shows it.
    if (ModellingControl* control = ModellingControl::of(window, false))
        control->setCurrentEntity(entity);
}

ManipulationState* windowManipulation(threeDrawClass_c* window)
{
    // The result type is deduced from the fallback value, so the null needs the cast; a bare
    // nullptr would deduce std::nullptr_t.
    return askWindow(window, &ModelDocument::Notifications::manipulation, static_cast<ManipulationState*>(nullptr));
}

bool windowModellingControlShown(threeDrawClass_c* window)
{
    return askWindow(window, &ModelDocument::Notifications::isModellingControlShown, false);
}

ThreeDEntity* windowPickObject(threeDrawClass_c* window, int fitType)
{
    PickObjectFunction pick = pickObjectFunction();
    // An uninstalled pick function is reported only when there is a window to pick in; a null
    // window quietly gives null.
    if (window && !pick)
        reportUnsetSeam("pickObjectFunction", true);
    return (window && pick) ? pick(window, fitType) : nullptr;
}

PickObjectFunction& pickObjectFunction()
{
    static PickObjectFunction f = nullptr;
    return f;
}

bool windowIsHighlightOnlyRedraw(threeDrawClass_c* window)
{
    return askWindow(window, &ModelDocument::Notifications::isHighlightOnlyRedraw, false);
}

bool windowIsClearHighlights(threeDrawClass_c* window)
{
    return askWindow(window, &ModelDocument::Notifications::isClearHighlights, false);
}

// The colour arrives as a plain pointer despite the [4], so the caller must supply four readable
// floats.
void windowSetObjectMaterial(threeDrawClass_c* window, bool highlighted, const float colour[4], bool storedColour,
                             bool defaultColour)
{
    tellWindow(window, &ModelDocument::Notifications::setObjectMaterial, highlighted, colour, storedColour,
               defaultColour);
}

int windowNewFacetListId(threeDrawClass_c* window)
{
    // Without a window that can give out list ids the answer is 0.
    return askWindow(window, &ModelDocument::Notifications::newFacetListId, 0);
}

int windowFacetBody(threeDrawClass_c* window, BODY* body, int listId)
{
    // The fallback here is 2, not 0, so callers can tell a body that nobody faceted from an answer
    // of 0.
    return askWindow(window, &ModelDocument::Notifications::facetBody, 2, body, listId);
}

// The seams declared here, in the list the start-up checks.
namespace {
// Only the pick function is listed here, since the window slots are looked up per window and
// cannot be checked once for the program.
const SeamListing listedSeam("pickObjectFunction", [] { return static_cast<bool>(pickObjectFunction()); });
}  // namespace
