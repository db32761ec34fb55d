// The entities' ways to their host node, its document and its window,
// answered by the model tree.
#include "modeller/entities/EntityHost.h"

#include "BodyIndex.h"
#include "ImageNode.h"
#include "ModelDocument.h"
#include "ModellingControl.h"
#include "RotVkNode.h"

#include "modeller/entities/ManipulationState.h"
#include "modeller/entities/ThreeDEntity.h"

#include "core/Matrix.h"
#include "core/Seam.h"
#include "core/SeamStatus.h"

#include <utility>

// No node is an ordinary case here and gives null. The same holds for the other one-line getters
// that test the pointer: they answer null, 0, false or a default object instead of failing.
AcisNode* hostAcisNode(const RotVkNode* node) { return node ? node->getAcisNode() : nullptr; }
// The 0 for a missing node looks like a node whose getLevel() gives 0; a caller that must tell
// them apart has to test the pointer itself.
int hostLevel(const RotVkNode* node) { return node ? node->getLevel() : 0; }
const char* hostName(const RotVkNode* node) { return node ? node->getName() : nullptr; }

void hostCombinedTransform(const RotVkNode* node, double out[16], int level)
{
    if (node == nullptr) {
        // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix, so a missing node gives
        // the identity. All sixteen values are written, and a caller may use out without filling
        // it first.
        for (int i = 0; i < 16; ++i)
            out[i] = (i % 5 == 0) ? 1.0 : 0.0;
        return;
    }
    node->getCombinedTransform(out, level);
}

// The address of the node's own list is handed out, not a copy: changes through it change the
// node, and the pointer must not be kept longer than the node lives.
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

void hostNoteBodyReplaced(ThreeDEntity* entity) { noteBodyReplaced(entity); }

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

// The question really goes to the node's window, so nodes that share a window get the same answer.
// It is false when there is no node or when the window has no slot to answer it.
bool hostHasModellingControl(RotVkNode* node) { return node && windowModellingControlShown(node->getWindow()); }

// Without create this only looks and changes nothing. With create a missing list is set up once on
// demand.
GenericListView* hostModellingControlList(RotVkNode* node, bool create)
{
    if (node == nullptr)
        return nullptr;
    GenericListView* list = node->getModellingControlList();
    if (list == nullptr && create) {
        node->idItemModCtrlSetup(1);
        // The list is fetched again because the setup call does not hand it over. It can still be
        // null, so callers have to test the result even when they asked for creation.
        list = node->getModellingControlList();
    }
    return list;
}

RotVkNode* hostParentNode(const RotVkNode* node) { return node ? node->getParentNode() : nullptr; }
int hostChildCount(const RotVkNode* node) { return node ? node->getChildCount() : 0; }
RotVkNode* hostChildNode(const RotVkNode* node, int i) { return node ? node->getChildNode(i) : nullptr; }
RotVkNode* hostWorldView(const RotVkNode* node) { return node ? node->getWorldView() : nullptr; }
EntityListViewItem* hostBrowserItem(const RotVkNode* node) { return node ? node->getBrowserItem() : nullptr; }
int hostItemKind(const RotVkNode* node) { return node ? node->itemKind() : 0; }
Vector hostTranslation(const RotVkNode* node) { return node ? node->getTranslation() : Vector(); }
bool hostIsLocked(const RotVkNode* node) { return node && node->isLocked(); }
int hostTrafficLight(const RotVkNode* node) { return node ? node->getTrafficLight() : 0; }
ThreeDEntity* hostReferenceGroup(RotVkNode* node) { return node ? node->getReferenceGroup() : nullptr; }

Matrix hostCombinedRT(const RotVkNode* node, int level, bool ignoreTranslation, bool useVectors)
{
    if (node != nullptr)
        return node->getCombinedRT(level, ignoreTranslation, useVectors);
    // Filled with zeros and then turned into the identity, the same neutral answer
    // hostCombinedTransform gives; the level and the two flags play no part without a node.
    Matrix identity(4, 4, 0.0);
    Matrix::setid(identity);
    return identity;
}

void hostLocalToWorld(const RotVkNode* node, Vector& out, const Vector& local)
{
    // Without a node out is left exactly as the caller passed it, unlike hostCombinedTransform,
    // which writes an identity. A caller that may have no node should put a usable value in out
    // beforehand.
    if (node)
        node->localToWorld(out, local.x, local.y, local.z, 0, 0);
}

void hostWorldToLocal(const RotVkNode* node, Vector& out, const Vector& world)
{
    // The same rule as in hostLocalToWorld: no node means that out keeps its old value and the
    // world point is not copied into it.
    if (node)
        node->worldToLocal(out, world.x, world.y, world.z, 0, 0);
}

// Takes a reference because there is no neutral map to answer with: the caller must have a node.
// The map returned is a live one, so insertions and removals act on it directly.
std::map<ENTITY*, ENTITY*>& hostConnectorLinks(RotVkNode& node) { return node.getConnectorLinks(); }

Constraint* hostConstraint(const RotVkNode* node) { return node ? node->getConstraint() : nullptr; }

// The limits are handed over for good. With a node they move on into it; without one they are
// destroyed when this call ends, so the caller cannot use them afterwards in either case.
void hostSetConstraint(RotVkNode* node, std::unique_ptr<Constraint> limits)
{
    if (node)
        node->setConstraint(std::move(limits));
}

char* hostDefaultObjectName(const RotVkNode* node, int fitType)
{
    return node ? node->defaultObjectName(fitType) : nullptr;
}

void hostAddObject(RotVkNode* node, ThreeDEntity* object, ThreeDEntity* group, int append)
{
    // Without a node nobody receives the object and nothing reports it, so the caller is still the
    // one holding it.
    if (node)
        node->addObject(object, group, append);
}

int hostClearObjects(RotVkNode* node) { return node ? node->clearDisplayListsAndObjects() : 0; }

ThreeDEntity* hostCreateObjectForBody(RotVkNode* node, BODY* body, ThreeDEntity* group)
{
    // The node is passed on without a test here, unlike in the functions around it; a null node is
    // left to createObjectForNodeBody.
    return createObjectForNodeBody(node, body, group);
}

void hostRefreshModellingControl(RotVkNode* node)
{
    if (node)
        node->refreshModellingControl();
}

void hostRefreshScanView(RotVkNode* node)
{
    // The cast of a null node gives null, so no separate test is needed. A scan is refreshed only
    // at level 2 and with its image loaded; for anything else the call does nothing.
    if (auto* scan = dynamic_cast<ImageNode*>(node); scan && scan->getLevel() == 2 && scan->isImageLoaded())
        scan->refreshTwoDImage();
}

RotVkNode* hostCommonAncestor(const std::set<RotVkNode*>& nodes) { return findCommonAncestorOfSet(nodes); }

int hostVisitNodesChildrenFirst(RotVkNode* node, HostObjectVisit f, void* p, void* data)
{
    // Passes node on untested and returns the visit's own result unchanged.
    return RotVkNode::visitNodesChildrenFirst(node, f, p, data);
}

// ---- the document -----------------------------------------------------------------

ModelDocument* documentOfWindow(const threeDrawClass_c* window) { return ModelDocument::ofOwner(window); }
ModelDocument* activeDocument() { return ModelDocument::active(); }
RotVkNode* documentRootNode(const ModelDocument* document) { return document ? document->getRootNode() : nullptr; }

RotVkNode* documentCloudBasket(const ModelDocument* document)
{
    return document ? document->getCloudBasket() : nullptr;
}

RotVkNode* documentFindScanNode(const ModelDocument* document, const char* name, const int window[4],
                                const ImageCore* image)
{
    // The four window values arrive as a plain pointer, so the caller's array has to hold all
    // four; the size in the parameter is not checked by the language.
    return document ? document->findScanNode(name, window, image) : nullptr;
}

ThreeDEntity* documentFindObjectOfEntity(const ModelDocument* document, const ENTITY* entity)
{
    return document ? document->findObjectOfEntity(entity) : nullptr;
}

void documentNoteHistoryState(ModelDocument* document, int flag)
{
    // The flag is the caller's choice here, whereas windowNoteHistoryState finds the document
    // through its window and passes 0.
    if (document)
        document->noteHistoryState(flag);
}

void documentForgetOperationStates(ModelDocument* document)
{
    if (document)
        document->forgetOperationStates();
}

int documentUndo(ModelDocument* document) { return document ? document->undo() : 0; }
int documentRedo(ModelDocument* document) { return document ? document->redo() : 0; }
bool documentIsSingleScan(const ModelDocument* document) { return document && document->isSingleScan(); }

std::string documentFileName(const ModelDocument* document)
{
    return document ? document->getFileName() : std::string();
}

void documentSetActiveCloud(ModelDocument* document, Cloud* cloud, bool on)
{
    if (document)
        document->setActiveCloud(cloud, on);
}

const std::vector<Cloud*>& documentActiveClouds(const ModelDocument* document)
{
    // A reference needs an object that outlives the call, so the empty answer is a static vector;
    // a temporary would be gone before the caller read it. Being const, it cannot be filled by
    // accident.
    static const std::vector<Cloud*> none;
    return document ? document->getActiveClouds() : none;
}

int documentForEachLoadedScan(ModelDocument* document, void (XYZim::*operation)(int index), bool rangeDefault)
{
    return document ? document->forEachLoadedScan(operation, rangeDefault) : 0;
}

std::set<ENTITY*>& rebuildConnectedBodies() { return connectedBodies(); }

bool documentHasProjection(const ModelDocument* document)
{
    if (document == nullptr)
        return false;
    const ModelDocument::Notifications& window = document->notifications();
    // All three slots are required together. A window that can project but not unproject counts as
    // having no projection, so code that goes to the screen and back never finds only half of it.
    return window.projectToScreen && window.unprojectFromScreen && window.viewerPosition;
}

Vector documentProjectToScreen(const ModelDocument* document, const Vector& world)
{
    // Without a full projection the answer is a default Vector, which cannot be told from a real
    // result. Callers that care ask documentHasProjection first; the two functions below follow
    // the same rule.
    return documentHasProjection(document) ? document->notifications().projectToScreen(world) : Vector();
}

Vector documentUnprojectFromScreen(const ModelDocument* document, double x, double y, double depth)
{
    return documentHasProjection(document) ? document->notifications().unprojectFromScreen(x, y, depth) : Vector();
}

Vector documentViewerPosition(const ModelDocument* document)
{
    return documentHasProjection(document) ? document->notifications().viewerPosition() : Vector();
}

namespace {

// Calls a window's slot when the window and the slot are there; otherwise
// answers what a missing window answers.
template <typename Slot, typename Result, typename... Args>
Result askWindow(const threeDrawClass_c* window, Slot ModelDocument::Notifications::*slot, Result missing,
                 Args&&... args)
{
    ModelDocument::Notifications* notify = ModelDocument::notificationsOf(window);
    // Missing window and unset slot are treated alike, so a window may fill in only the slots it
    // supports. The test must stay ahead of the call, since an unset slot cannot be called.
    if (notify == nullptr || !(notify->*slot)) return missing;
    // The result type is taken from missing and not from the slot. That is why callers cast their
    // nullptr to the wanted pointer type: a bare one would make the result type that of nullptr
    // itself.
    return (notify->*slot)(std::forward<Args>(args)...);
}

// The counterpart of askWindow for calls without an answer: when the window or the slot is absent
// the call is dropped silently, and the caller learns nothing of it.
template <typename Slot, typename... Args>
void tellWindow(const threeDrawClass_c* window, Slot ModelDocument::Notifications::*slot, Args&&... args)
{
    ModelDocument::Notifications* notify = ModelDocument::notificationsOf(window);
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
    // Like windowNoteHistoryState this uses the fixed argument 0 and does nothing for a window
    // without a document.
    if (ModelDocument* document = ModelDocument::ofOwner(window))
        document->rollBackHistoryState(0);
}

RotVkNode* windowFindNode(threeDrawClass_c* window, const ENTITY* nodeEntity)
{
    ModelDocument* document = ModelDocument::ofOwner(window);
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
    // Without a document there are no names to clash with, so "Pipe" counts as free, while null
    // and the empty text are still refused.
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
    // Leaves before both steps, so that ModellingControl::of is not asked about a null window.
    if (!window)
        return;
    // The window is told first and its lists follow; a window without a Modelling Control stops
    // after this step.
    tellWindow(window, &ModelDocument::Notifications::setCurrentEntity, entity);
    // The lists of the window's Modelling Control follow: the entity's row
    // becomes the current row of the list that shows it.
    if (ModellingControl* control = ModellingControl::of(window, false))
        control->setCurrentEntity(entity);
}

ManipulationState* windowManipulation(threeDrawClass_c* window)
{
    return askWindow(window, &ModelDocument::Notifications::manipulation, static_cast<ManipulationState*>(nullptr));
}

bool windowModellingControlShown(threeDrawClass_c* window)
{
    return askWindow(window, &ModelDocument::Notifications::isModellingControlShown, false);
}

ThreeDEntity* windowPickObject(threeDrawClass_c* window, int fitType)
{
    // A copy is taken, so the test and the call below use the same function even if another one is
    // registered meanwhile.
    PickObjectFunction pick = pickObjectFunction();
    // An unset function is reported only when there is a window to pick in; without a window null
    // is the plain answer and nothing is reported.
    if (window && !pick)
        reportUnsetSeam("pickObjectFunction", true);
    return (window && pick) ? pick(window, fitType) : nullptr;
}

// Returns a reference so that the application registers its function by assigning to the result.
// The variable is local to the function and so is set up on first use, whichever source file asks
// for it first during start-up.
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

void windowSetObjectMaterial(threeDrawClass_c* window, bool highlighted, const float colour[4], bool storedColour,
                             bool defaultColour)
{
    // The colour travels as a pointer to the caller's four values and is not copied on the way to
    // the slot.
    tellWindow(window, &ModelDocument::Notifications::setObjectMaterial, highlighted, colour, storedColour,
               defaultColour);
}

int windowNewFacetListId(threeDrawClass_c* window)
{
    return askWindow(window, &ModelDocument::Notifications::newFacetListId, 0);
}

int windowFacetBody(threeDrawClass_c* window, BODY* body, int listId)
{
    // The first value after the slot is the answer for a missing window, here 2 and not 0; only
    // body and listId go to the slot. Keep this order when adding arguments.
    return askWindow(window, &ModelDocument::Notifications::facetBody, 2, body, listId);
}

ThreeDEntity* windowOwnPickObject(threeDrawClass_c* window, int fitType)
{
    // Asks the window's own slot, while windowPickObject goes through the one function registered
    // for the program. An unset slot is not reported here and simply gives null.
    return askWindow(window, &ModelDocument::Notifications::pickObject, static_cast<ThreeDEntity*>(nullptr), fitType);
}

void windowRedrawAndRefreshViews(threeDrawClass_c* window)
{
    tellWindow(window, &ModelDocument::Notifications::redrawAndRefreshViews);
}

void windowSetNodeExtras(threeDrawClass_c* window, bool on)
{
    tellWindow(window, &ModelDocument::Notifications::setNodeExtras, on);
}

bool windowFittingValues(threeDrawClass_c* window, double& inlier, double& trial, double& minimumInliers,
                         int& iterations, double& convergence, double& sixth)
{
    const ModelDocument::Notifications* notify = ModelDocument::notificationsOf(window);
    // On false none of the six references has been written, so a caller can preset them with
    // defaults and ignore the answer.
    if (notify == nullptr || !notify->fittingValues)
        return false;
    notify->fittingValues(inlier, trial, minimumInliers, iterations, convergence, sixth);
    return true;
}

bool windowIsSingle(threeDrawClass_c* window) { return askWindow(window, &ModelDocument::Notifications::isSingle, false); }

Cloud* windowSelectedCloud(threeDrawClass_c* window)
{
    return askWindow(window, &ModelDocument::Notifications::selectedCloud, static_cast<Cloud*>(nullptr));
}

ThreeDEntity* windowCurrentEntity(threeDrawClass_c* window)
{
    return askWindow(window, &ModelDocument::Notifications::currentEntity, static_cast<ThreeDEntity*>(nullptr));
}

int windowDecimationPercentage(threeDrawClass_c* window, int fallback)
{
    // The caller's fallback doubles as the missing answer: with 50 passed in and no slot set, the
    // result is 50.
    return askWindow(window, &ModelDocument::Notifications::decimationPercentage, fallback);
}

double windowThinningDistance(threeDrawClass_c* window, double fallback)
{
    return askWindow(window, &ModelDocument::Notifications::thinningDistance, fallback);
}

void windowSetThinningDistance(threeDrawClass_c* window, double spacing)
{
    // Without the slot the spacing is dropped and not remembered, so a later query cannot return
    // it from here.
    tellWindow(window, &ModelDocument::Notifications::setThinningDistance, spacing);
}

bool windowViewCentre(threeDrawClass_c* window, Vector& centre)
{
    const ModelDocument::Notifications* notify = ModelDocument::notificationsOf(window);
    // Answers with a flag because any vector could be a real centre; on false centre keeps the
    // caller's value.
    if (notify == nullptr || !notify->viewCentre)
        return false;
    centre = notify->viewCentre();
    return true;
}

void windowQueueGroupRefresh(threeDrawClass_c* window, ThreeDEntity* group)
{
    tellWindow(window, &ModelDocument::Notifications::queueGroupRefresh, group);
}

void windowSaveSelectedGroups(threeDrawClass_c* window)
{
    tellWindow(window, &ModelDocument::Notifications::saveSelectedGroups);
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda looks at the function when the check runs, not when this object is built, so a
// registration made in between is seen. The name is the same text windowPickObject reports; change
// both together.
const SeamListing listedSeam("pickObjectFunction", [] { return static_cast<bool>(pickObjectFunction()); });
}  // namespace
