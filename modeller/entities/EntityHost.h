#pragma once
// The entities' ways to their host node, its document and its 3D window, in
// one place: the model tree answers them, so the entities hold the node and
// the document as handles and never include the tree. Every function is
// null-safe: without a node, document or window it does nothing and answers
// null, 0 or false.

#include "core/List.h"
#include "core/Vector.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AcisNode;
class BODY;
class Cloud;
class Constraint;
class ENTITY;
class EntityListViewItem;
class GenericListView;
class ImageCore;
class Matrix;
class ModelDocument;
class RotVkNode;
class ThreeDEntity;
class XYZim;
class threeDrawClass_c;
struct ManipulationState;

// ---- the node -------------------------------------------------------------
AcisNode* hostAcisNode(const RotVkNode* node);
int hostLevel(const RotVkNode* node);
const char* hostName(const RotVkNode* node);
// The node and its ancestors down to (and including) level, as a row-major
// 4x4 matrix for row vectors; the identity without a node.
void hostCombinedTransform(const RotVkNode* node, double out[16], int level);
List<ThreeDEntity>* hostObjectList(RotVkNode* node);
threeDrawClass_c* hostWindow(const RotVkNode* node);
// The model the node belongs to.
ModelDocument* hostDocument(const RotVkNode* node);
ThreeDEntity* hostFindObjectForEntity(RotVkNode* node, const ENTITY* entity);
ThreeDEntity* hostFindObjectByBody(RotVkNode* node, const ENTITY* entity);
void hostForgetCachedObject(ThreeDEntity* entity);
// The object's kernel entity was replaced in place: lookups by body follow.
void hostNoteBodyReplaced(ThreeDEntity* entity);
void hostSetTargetFlag(RotVkNode* node, const char* name, int flag);
void hostMoveToPoint(RotVkNode* node, const Vector& point);
void hostRepaint(RotVkNode* node);
// Whether the node's window has a Modelling Control tree.
bool hostHasModellingControl(RotVkNode* node);
// The node's Modelling Control list (the list its entity items go in),
// created with force when it has none yet; null without a Modelling Control.
GenericListView* hostModellingControlList(RotVkNode* node, bool create);
RotVkNode* hostParentNode(const RotVkNode* node);
int hostChildCount(const RotVkNode* node);
RotVkNode* hostChildNode(const RotVkNode* node, int i);
RotVkNode* hostWorldView(const RotVkNode* node);
// The node's row in the browser (null: none), and the icon code a row of it
// shows.
EntityListViewItem* hostBrowserItem(const RotVkNode* node);
int hostItemKind(const RotVkNode* node);
// The node's translation (zero without a node).
Vector hostTranslation(const RotVkNode* node);
bool hostIsLocked(const RotVkNode* node);
int hostTrafficLight(const RotVkNode* node);
ThreeDEntity* hostReferenceGroup(RotVkNode* node);
// The node's combined rotation and translation down to level as a 4 x 4
// column transform; the identity without a node.
Matrix hostCombinedRT(const RotVkNode* node, int level, bool ignoreTranslation, bool useVectors);
// A point of the node's frame in the world's and back (out unchanged
// without a node).
void hostLocalToWorld(const RotVkNode* node, Vector& out, const Vector& local);
void hostWorldToLocal(const RotVkNode* node, Vector& out, const Vector& world);
// The node's record of connector partners, kept while objects are on the
// clipboard.
std::map<ENTITY*, ENTITY*>& hostConnectorLinks(RotVkNode& node);
// The drag limits the node carries (null: none); set replaces them.
Constraint* hostConstraint(const RotVkNode* node);
void hostSetConstraint(RotVkNode* node, std::unique_ptr<Constraint> limits);
// The node's name for a new object of the fit type (the caller frees it with
// delete[]); null without a node.
char* hostDefaultObjectName(const RotVkNode* node, int fitType);
void hostAddObject(RotVkNode* node, ThreeDEntity* object, ThreeDEntity* group, int append);
// Empties the node of its objects and display lists; the count deleted.
int hostClearObjects(RotVkNode* node);
// Makes the object of a kernel body again after a kernel state came back:
// by the fit type of its node-pointer attribute, in the group (null: the
// node's objects), with its tree row; null on failure.
ThreeDEntity* hostCreateObjectForBody(RotVkNode* node, BODY* body, ThreeDEntity* group);
void hostRefreshModellingControl(RotVkNode* node);
// A scan node with its image loaded redraws its 2D view.
void hostRefreshScanView(RotVkNode* node);
// The nearest node that is each node's or an ancestor of each.
RotVkNode* hostCommonAncestor(const std::set<RotVkNode*>& nodes);
// Runs f on every object of the node and of the nodes below it, the nodes
// below first, each object before its members; answers the sum over the
// last object walked and its members (0 when there is none).
using HostObjectVisit = int (*)(ThreeDEntity* object, void* p, void* data);
int hostVisitNodesChildrenFirst(RotVkNode* node, HostObjectVisit f, void* p, void* data);

// ---- the document -----------------------------------------------------------
// The document of the window, and that of the program's active window.
ModelDocument* documentOfWindow(const threeDrawClass_c* window);
ModelDocument* activeDocument();
RotVkNode* documentRootNode(const ModelDocument* document);
RotVkNode* documentCloudBasket(const ModelDocument* document);
// The node that holds the named point grid of the window (and, when given,
// the image).
RotVkNode* documentFindScanNode(const ModelDocument* document, const char* name, const int window[4],
                                const ImageCore* image);
ThreeDEntity* documentFindObjectOfEntity(const ModelDocument* document, const ENTITY* entity);
void documentNoteHistoryState(ModelDocument* document, int flag);
void documentForgetOperationStates(ModelDocument* document);
int documentUndo(ModelDocument* document);
int documentRedo(ModelDocument* document);
bool documentIsSingleScan(const ModelDocument* document);
// The project file's name ("" without a document).
std::string documentFileName(const ModelDocument* document);
void documentSetActiveCloud(ModelDocument* document, Cloud* cloud, bool on);
// The active clouds (none without a document).
const std::vector<Cloud*>& documentActiveClouds(const ModelDocument* document);
// The operation on every point of the loaded grids; the count processed.
int documentForEachLoadedScan(ModelDocument* document, void (XYZim::*operation)(int index), bool rangeDefault);
// The model rebuild's record of the bodies some object's connectors point
// at (the objects' connection check fills it).
std::set<ENTITY*>& rebuildConnectedBodies();
// The window's projection: world point to window point (x, y, depth) and
// back, and the eye. Whether the window gives all three; the others answer
// the origin without it.
bool documentHasProjection(const ModelDocument* document);
Vector documentProjectToScreen(const ModelDocument* document, const Vector& world);
Vector documentUnprojectFromScreen(const ModelDocument* document, double x, double y, double depth);
Vector documentViewerPosition(const ModelDocument* document);

// ---- the window -------------------------------------------------------------
void windowNoteHistoryState(threeDrawClass_c* window);
void windowRollBackHistoryState(threeDrawClass_c* window);
// The node of the window whose kernel node is nodeEntity; the world view for none.
RotVkNode* windowFindNode(threeDrawClass_c* window, const ENTITY* nodeEntity);
ThreeDEntity* windowFindObjectOfEntity(threeDrawClass_c* window, const ENTITY* entity);
ThreeDEntity* windowGetActiveGroup(threeDrawClass_c* window, int category);
ThreeDEntity* windowFirstActiveGroup(threeDrawClass_c* window);
void windowSetActiveGroup(threeDrawClass_c* window, int category, ThreeDEntity* group);
bool windowIsActiveGroup(threeDrawClass_c* window, const ThreeDEntity* entity);
void windowClearActiveGroup(threeDrawClass_c* window, const ThreeDEntity* group);
bool windowIsNameFree(threeDrawClass_c* window, const char* name);
void windowClearHighlights(threeDrawClass_c* window);
void windowRedrawHighlighted(threeDrawClass_c* window);
void windowRepaint(threeDrawClass_c* window);
// Looks at centre from 2 units along -y, z up.
void windowLookAt(threeDrawClass_c* window, const Vector& centre);
void windowSetCurrentEntity(threeDrawClass_c* window, ThreeDEntity* entity);
ManipulationState* windowManipulation(threeDrawClass_c* window);
bool windowModellingControlShown(threeDrawClass_c* window);
bool windowIsHighlightOnlyRedraw(threeDrawClass_c* window);
bool windowIsClearHighlights(threeDrawClass_c* window);
void windowSetObjectMaterial(threeDrawClass_c* window, bool highlighted, const float colour[4], bool storedColour,
                             bool defaultColour);
int windowNewFacetListId(threeDrawClass_c* window);
// 2 (failure) without a window.
int windowFacetBody(threeDrawClass_c* window, BODY* body, int listId);
// Waits for a pick of an object of the fit type (0 any); null on Escape.
ThreeDEntity* windowPickObject(threeDrawClass_c* window, int fitType);
// The pick the window itself offers, without the installed function.
ThreeDEntity* windowOwnPickObject(threeDrawClass_c* window, int fitType);
void windowRedrawAndRefreshViews(threeDrawClass_c* window);
void windowSetNodeExtras(threeDrawClass_c* window, bool on);
// The window's six fitting values; false (values untouched) without them.
bool windowFittingValues(threeDrawClass_c* window, double& inlier, double& trial, double& minimumInliers,
                         int& iterations, double& convergence, double& sixth);
// Whether the window shows one scan; false without a window's answer.
bool windowIsSingle(threeDrawClass_c* window);
Cloud* windowSelectedCloud(threeDrawClass_c* window);
ThreeDEntity* windowCurrentEntity(threeDrawClass_c* window);
// The mesh decimation percentage (fallback without the window's answer).
int windowDecimationPercentage(threeDrawClass_c* window, int fallback);
// The point thinning distance (fallback without the window's answer).
double windowThinningDistance(threeDrawClass_c* window, double fallback);
void windowSetThinningDistance(threeDrawClass_c* window, double spacing);
// The view's centre; false (centre untouched) without it.
bool windowViewCentre(threeDrawClass_c* window, Vector& centre);
void windowQueueGroupRefresh(threeDrawClass_c* window, ThreeDEntity* group);
void windowSaveSelectedGroups(threeDrawClass_c* window);

// The window's pick of an object, installed by the window (and by tests);
// without it a pick answers null at once, as Escape does.
using PickObjectFunction = ThreeDEntity* (*)(threeDrawClass_c* window, int fitType);
PickObjectFunction& pickObjectFunction();
