#include "EntityHost.h"

#include "core/Seam.h"
#include "ManipulationState.h"
#include "core/SeamStatus.h"
#include "ThreeDEntity.h"

#include "modeller/model/ModellingControl.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/view3d/ThreeDrawClass.h"

AcisNode* hostAcisNode(const RotVkNode* node) { return node ? node->getAcisNode() : nullptr; }
int hostLevel(const RotVkNode* node) { return node ? node->getLevel() : 0; }
const char* hostName(const RotVkNode* node) { return node ? node->getName() : nullptr; }

void hostCombinedTransform(const RotVkNode* node, double out[16], int level)
{
    if (node == nullptr) {
        for (int i = 0; i < 16; ++i)
            out[i] = (i % 5 == 0) ? 1.0 : 0.0;
        return;
    }
    node->getCombinedTransform(out, level);
}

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
        node->idItemModCtrlSetup(1);
        list = node->getModellingControlList();
    }
    return list;
}

void windowNoteHistoryState(threeDrawClass_c* window)
{
    if (window)
        window->noteHistoryState(0);
}

void windowRollBackHistoryState(threeDrawClass_c* window)
{
    if (window)
        window->rollBackHistoryState(0);
}

RotVkNode* windowFindNode(threeDrawClass_c* window, const ENTITY* nodeEntity)
{
    if (window == nullptr)
        return nullptr;
    // The world view has no kernel node: a node pointer without one names it.
    return nodeEntity == nullptr ? window->getRootNode() : window->findNode(nodeEntity);
}

ThreeDEntity* windowFindObjectOfEntity(threeDrawClass_c* window, const ENTITY* entity)
{
    return window ? window->findObjectOfEntity(entity) : nullptr;
}

ThreeDEntity* windowGetActiveGroup(threeDrawClass_c* window, int category)
{
    return window ? window->getActiveGroup(category) : nullptr;
}

ThreeDEntity* windowFirstActiveGroup(threeDrawClass_c* window)
{
    return window ? window->getFirstActiveGroup() : nullptr;
}

void windowSetActiveGroup(threeDrawClass_c* window, int category, ThreeDEntity* group)
{
    if (window)
        window->setActiveGroup(category, group);
}

bool windowIsActiveGroup(threeDrawClass_c* window, const ThreeDEntity* entity)
{
    return window && window->isActiveGroup(entity);
}

void windowClearActiveGroup(threeDrawClass_c* window, const ThreeDEntity* group)
{
    if (window)
        window->forgetActiveGroup(group);
}

bool windowIsNameFree(threeDrawClass_c* window, const char* name)
{
    if (window)
        return window->isNameFree(name, 0);
    return name != nullptr && name[0] != '\0';
}

void windowClearHighlights(threeDrawClass_c* window)
{
    if (window)
        window->clearHighlights();
}

void windowRedrawHighlighted(threeDrawClass_c* window)
{
    if (window)
        window->redrawHighlighted();
}

void windowRepaint(threeDrawClass_c* window)
{
    if (window)
        window->repaint();
}

void windowLookAt(threeDrawClass_c* window, const Vector& centre)
{
    if (window == nullptr)
        return;
    window->setViewCentre(centre);
    window->setEyePosition(centre.x, centre.y - 2.0, centre.z);
    window->setViewpoint(Vector(0, 1, 0), Vector(0, 0, 1));
    window->repaint();
}

void windowSetCurrentEntity(threeDrawClass_c* window, ThreeDEntity* entity)
{
    if (!window)
        return;
    window->setCurrentEntity(entity);
    // The lists of the window's Modelling Control follow: the entity's row
    // becomes the current row of the list that shows it.
    if (ModellingControl* control = ModellingControl::of(window, false))
        control->setCurrentEntity(entity);
}

ManipulationState* windowManipulation(threeDrawClass_c* window)
{
    return window ? &window->getManipulationState() : nullptr;
}

bool windowModellingControlShown(threeDrawClass_c* window) { return window && window->isModellingControlShown(); }

ThreeDEntity* windowPickObject(threeDrawClass_c* window, int fitType)
{
    PickObjectFunction pick = pickObjectFunction();
    if (window && !pick)
        reportUnsetSeam("pickObjectFunction", true);
    return (window && pick) ? pick(window, fitType) : nullptr;
}

PickObjectFunction& pickObjectFunction()
{
    static PickObjectFunction f = nullptr;
    return f;
}

bool windowIsHighlightOnlyRedraw(threeDrawClass_c* window) { return window && window->isHighlightOnlyRedraw(); }
bool windowIsClearHighlights(threeDrawClass_c* window) { return window && window->isClearHighlights(); }

void windowSetObjectMaterial(threeDrawClass_c* window, bool highlighted, const float colour[4], bool storedColour,
                             bool defaultColour)
{
    if (window)
        window->setObjectMaterial(highlighted, colour, storedColour, defaultColour);
}

int windowNewFacetListId(threeDrawClass_c* window) { return window ? window->newFacetListId() : 0; }
int windowFacetBody(threeDrawClass_c* window, BODY* body, int listId)
{
    return window ? window->facetBody(body, listId) : 2;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("pickObjectFunction", [] { return static_cast<bool>(pickObjectFunction()); });
}  // namespace
