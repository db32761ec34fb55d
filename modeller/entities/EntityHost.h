#pragma once
// The entities' ways to their host node and its 3D window, in one place.
// Every function is null-safe: without a node or window it does nothing and
// answers null, 0 or false.

#include "core/List.h"
#include "core/Vector.h"

class AcisNode;
class BODY;
class ENTITY;
class EntityListViewItem;
class GenericListView;
class ModelDocument;
class RotVkNode;
class ThreeDEntity;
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
void hostSetTargetFlag(RotVkNode* node, const char* name, int flag);
void hostMoveToPoint(RotVkNode* node, const Vector& point);
void hostRepaint(RotVkNode* node);
// Whether the node's window has a Modelling Control tree.
bool hostHasModellingControl(RotVkNode* node);
// The node's Modelling Control list (the list its entity items go in),
// created with force when it has none yet; null without a Modelling Control.
GenericListView* hostModellingControlList(RotVkNode* node, bool create);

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

// The window's pick of an object, installed by the window (and by tests);
// without it a pick answers null at once, as Escape does.
using PickObjectFunction = ThreeDEntity* (*)(threeDrawClass_c* window, int fitType);
PickObjectFunction& pickObjectFunction();
