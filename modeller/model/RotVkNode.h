#pragma once
// A node of a model window's tree: the world view (level 0), a viewpoint
// (level 1) or a scan node (level 2). It carries a name, a rigid transform
// into its parent's frame (a rotation vector and a translation, mirrored in
// two row-major 4x4 matrices), the objects that hang directly on it, its rows
// in the components browser and the Modelling Control, and, for levels 1 and
// 2, the kernel node entity that mirrors it so that the tree is saved in the
// model file and follows the kernel's undo and redo.

#include "modeller/entities/Constraint.h"
#include "VkNode.h"

#include "core/List.h"
#include "core/Vector.h"
#include "scan/targets/TargetPos.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

template <class Key, class Value>
class PointerTable;
struct PointerTableSet;

class AcisNode;
class ATTRIB_CONNECT;
class BODY;
class ENTITY;
class ENTITY_LIST;
class EntityListViewItem;
class GenericGroupObjectL;
class GenericListView;
class Matrix;
class PlaneObject;
class ThreeDEntity;
class ModelDocument;
class threeDrawClass_c;
struct RegistrationData;
struct BundleObservation;

// Target map of a node: target name to target, ordered by name.
using TargetMap = std::map<std::string, TargetPos>;

// Module-wide modes of the tree, set around one operation and cleared after.
namespace modelTree {
// Pasting nodes: clashing viewpoint names get " copy", " copy2" ...
inline int copyNaming = 0;
// Importing a model file: stored names are taken as they are.
inline int importNaming = 0;
// Loading a model file: stored names are taken as they are.
inline int loadNaming = 0;
// Start-up switch -r: objects added to a node check their bodies.
inline int checkBodies = 0;
// The marker switch (a debugging aid): markers are recorded only while set.
inline int markersOn = 0;
// Object-tree walk state: the depth of the member level being walked, the
// plain object (entity kind 1) being visited, and the stop rule switch of
// visitObjectTreeWhile (set: a refused object's members are not entered).
inline int visitDepth = 0;
inline ThreeDEntity* currentPlainObject = nullptr;
inline int visitMode = 0;
// The label of the rebuild's progress ("Loading " and the label).
inline std::string loadLabel;
// Set while the window brings the tree in line with a kernel state it has
// rolled to: nodes then read their kernel nodes and write nothing back.
inline int syncingWithKernel = 0;
// Objects the save's collection took, the Reference group not counted.
inline int savedObjectCount = 0;
}  // namespace modelTree

class RotVkNode : public VkNode {
public:
    static constexpr int maxMarkers = 100;
    static constexpr int kindWorldView = 6;
    static constexpr int kindViewpoint = 7;
    static constexpr int kindScanNode = 8;

    // A new node under parent (level = parent's + 1, 0 without parent); for
    // levels above 0 its kernel node is created by the empty name it gets.
    RotVkNode(threeDrawClass_c* window, RotVkNode* parent, const char* label);
    // A node rebuilt from its kernel node (model reading, undo and redo).
    RotVkNode(threeDrawClass_c* window, RotVkNode* parent, AcisNode* entity);
    RotVkNode(const RotVkNode&) = delete;

    // ---- virtual operations, in their fixed order ----------------------------
    ~RotVkNode() override;                                                // 1
    void reservedOperation() override;                                    // 2
    int link(VkNode* parent) override;                                    // 3
    virtual void moveToTarget(const TargetPos* target);                   // 4
    virtual void moveToPoint(const Vector& point);                        // 5
    virtual void moveToTarget();                                          // 6
    virtual void setBitMap();                                             // 7
    virtual int loadImage(void* targetList);                              // 8
    virtual int loadImage2();                                             // 9
    virtual int unloadImage();                                            // 10
    virtual int takeActiveImage();                                        // 11
    virtual int registration();                                           // 12
    virtual void displayImage();                                          // 13
    virtual void displayBubble(int flag);                                 // 14
    virtual void transformChanged();                                      // 15
    virtual void removeTarget(const char* name);                          // 16
    virtual void renameTarget(const char* oldName, const char* newName);  // 17
    virtual int findAutoTargets();                                        // 18
    virtual void reservedOperation2();                                    // 19
    virtual void draw3D(int flag);                                        // 20
    virtual void drawOnPlan(int flag);                                    // 21
    virtual void rotateAbout(const Vector& angles, const Vector& point);  // 22
    virtual void showMask(int flag);                                      // 23
    virtual int getNodeKind() const;                                      // 24
    virtual bool setTargetFlag(const char* name, int flag);               // 25
    virtual int collectTargets();                                         // 26

    // ---- construction, destruction -------------------------------------------
    void initialise();
    // World view: deletes every viewpoint (last first) after its children;
    // viewpoint: deletes its children (last first); scan node: nothing.
    void clearNode();
    void freeRegistrationTree();
    // Scan nodes: the registration tree and sample points of cloud
    // registration (null while none was read or made).
    RegistrationData* getRegistrationData() const { return registrationData; }
    RegistrationData& ensureRegistrationData();

    // ---- names ----------------------------------------------------------------
    const char* getName() const;
    std::string getNameString() const;
    // Viewpoints only (-1 otherwise): 1 when another child of the world view
    // bears the text, 0 when none does or it is this node's own name.
    int nameExists(const char* text) const;
    void setName(const char* text);
    bool renameNode(const char* text);
    void rename();
    // New text (delete[]) of the fit type's default object name, or null.
    char* defaultObjectName(int fitType) const;

    // ---- objects --------------------------------------------------------------
    List<ThreeDEntity>& getObjectList() { return objects; }
    // The model's ground plane (held by the root node, not a member of the
    // tree); a new one deletes the one before, null removes it.
    PlaneObject* getGroundPlane() const { return groundPlane; }
    void setGroundPlane(PlaneObject* plane);
    const List<ThreeDEntity>& getObjectList() const { return objects; }
    void addObject(ThreeDEntity* object, ThreeDEntity* group, int append);

    // ---- structure ------------------------------------------------------------
    int getLevel() const { return level; }
    void setLevel(int l) { level = l; }
    RotVkNode* getParentNode() const;
    RotVkNode* getChildNode(int i) const;
    threeDrawClass_c* getWindow() const { return window; }
    // The model of the node's window (null without a window).
    ModelDocument* getDocument() const;
    void setWindow(threeDrawClass_c* w) { window = w; }
    void repaintWindow() const;
    RotVkNode* getWorldView() const;
    RotVkNode* getViewingNode() const;
    bool isViewingNode() const;
    bool isPerspectiveView() const;
    void getEyePosition(Vector& out) const;
    bool isWindowClosing() const;
    RotVkNode& operator=(const RotVkNode& source);
    void moveSubGraph(RotVkNode* target, int flag);
    void moveNode(RotVkNode* worldView);
    RotVkNode* getActiveViewpoint() const;
    bool isActiveViewpoint() const { return activeViewpoint != 0; }
    void setActiveViewpointFlag(bool on) { activeViewpoint = on ? 1 : 0; }
    void setActiveViewpoint(RotVkNode* viewpoint);

    bool isVisible() const { return visible != 0; }
    void setVisible(bool on) { visible = on ? 1 : 0; }
    void setVisibility(bool on);
    bool isLocked() const { return locked != 0; }
    void setLocked(bool on) { locked = on ? 1 : 0; }
    int getViewStatic() const { return viewStatic; }

    // ---- the kernel node ------------------------------------------------------
    AcisNode* getAcisNode() const { return acisNode; }
    // Levels 1 and 2: writes the node into its kernel node (creating it when
    // it has none) and answers the level; level 0: nothing, 0.
    int updateAcisNode();
    void linkAcisNode(VkNode* parent);
    void deleteAcisNode();
    // Forgets the kernel node without deleting it (the kernel's roll did).
    void forgetAcisNode() { acisNode = nullptr; }
    // After the kernel restored a state: re-reads the node from its kernel
    // node (previous: the entity's contents before the roll, or null).
    void updateFromAcisNode(const AcisNode* previous);
    int getRegistrationState() const;
    void setRegistrationState(int state);

    // ---- transforms and views ---------------------------------------------------
    void setTransform(const Vector& rotation, const Vector& translation);
    // The placement dialog's edits: the vectors only, the kernel node keeps
    // the recorded placement until Apply.
    void setTransformVectors(const Vector& r, const Vector& t)
    {
        rotation = r;
        translation = t;
    }
    void getTransform(Vector& rotationOut, Vector& translationOut) const;
    const Vector& getRotation() const { return rotation; }
    const Vector& getTranslation() const { return translation; }
    double* getRotationMatrix() { return rotationMatrix; }
    double* getTranslationMatrix() { return translationMatrix; }
    const double* getRotationMatrix() const { return rotationMatrix; }
    const double* getTranslationMatrix() const { return translationMatrix; }
    // Recomputes both matrices from the rotation vector and translation.
    void refreshMatrices();
    // Row-vector form (OpenGL layout) of the product of the transforms of
    // this node and its ancestors down to level (negative: view coordinates).
    void getCombinedTransform(double out[16], int level, bool ignoreTranslation = false,
                              bool useVectors = false) const;
    // The same product in column form (p' = M p).
    Matrix getCombinedRT(int level, bool ignoreTranslation, bool useVectors) const;
    // point, given in source's frame, in this node's frame (level -2: the
    // common ancestor's level).
    void transformPointTo(Vector& out, const RotVkNode* source, const Vector& point, int level) const;
    void getWorldPosition(Vector& out) const;
    void viewFromNode();
    void setViewStatic(int flag);
    void moveToViewpoint();
    // The window's half of draw3D, drawOnPlan, rotateAbout, moveToViewpoint
    // and moveToTarget (GL and view motion): defined by the view library,
    // which reaches them through nodeDrawers().
    void draw3DInWindow(int flag);
    void drawOnPlanInWindow(int flag);
    void rotateAboutInWindow(const Vector& angles, const Vector& point);
    void moveToViewpointInWindow();
    void moveToTargetInWindow(const TargetPos* target);
    // The viewpoint placement dialog for this node (views from the node,
    // makes the dialog once, fills and shows it); updateViewpointPlacement
    // fills it again when it shows this node.
    void placement();
    void updateViewpointPlacement();
    void drawObjects(List<ThreeDEntity>& list);
    void addMarkerLine(const Vector& position, const Vector& colour);
    void clearMarkers();
    int getMarkerCount() const { return markerCount; }
    const Vector& getMarkerPosition(int i) const { return markerPositions[i]; }
    static void drawMarkerCross(const Vector& position, float red, float green, float blue);
    // Draws the node's axes (GL lines); highlight: the long yellow -x line.
    static void drawNodeAxes(bool highlight);

    // ---- progress ---------------------------------------------------------------
    void startProgress(int total, const char* title, bool withCancel);
    void stepProgress();
    void endProgress();
    int getProgressTotal() const { return progressTotal; }
    int getProgressCount() const { return progressCount; }
    bool isProgressRunning() const { return progressRunning != 0; }

    // ---- traversal ----------------------------------------------------------------
    using NodeFunction = int (*)(RotVkNode* node);
    using ObjectFunction = int (*)(ThreeDEntity* object);
    using ObjectDataFunction = int (*)(ThreeDEntity* object, void* data);
    using ObjectData2Function = int (*)(ThreeDEntity* object, void* p, void* data);
    using ObjectData3Function = int (*)(ThreeDEntity* object, void* a, void* r, void* data);
    using ObjectIntFunction = int (*)(ThreeDEntity* object, int value);
    using ObjectPredicate = bool (*)(ThreeDEntity* object);
    using ObjectDataPredicate = bool (*)(ThreeDEntity* object, void* data);
    using ObjectFinder = ThreeDEntity* (*)(ThreeDEntity* object, void* data);
    using MemberFunction = void (ThreeDEntity::*)();
    using IntMemberFunction = int (ThreeDEntity::*)();

    // The value the walks answer when they start on a locked node.
    static constexpr int lockedValue = 0;

    int applyToNodes(NodeFunction f, int recurse);
    void traverseNodes(NodeFunction f, int recurse);
    int traverseTree(MemberFunction f, int recurse);
    int traverseTree(IntMemberFunction f, int recurse);
    int sumOverNodeObjects(ObjectDataFunction f, void* data, int recurse);
    int sumOverNodeObjects3(ObjectData2Function f, void* a, void* data, int recurse);
    static int visitNodesChildrenFirst(RotVkNode* node, ObjectData2Function f, void* p, void* data);
    static bool visitAllWhile(RotVkNode* node, ObjectPredicate f);
    static int visitObjectTree(ThreeDEntity* object, ObjectFunction f);
    static int sumVisitObjectTree(ThreeDEntity* object, ObjectFunction f);
    static bool visitObjectTreeWhile(ThreeDEntity* object, ObjectPredicate f);
    static ThreeDEntity* findInObjectTree(ThreeDEntity* object, ObjectFinder f, void* data);
    static int sumOverObjectTree(ThreeDEntity* object, ObjectDataFunction f, void* data);
    static int sumOverObjectTree3(ThreeDEntity* object, ObjectData3Function f, void* a, void* r, void* data);
    static bool orOverObjectTree(ThreeDEntity* object, ObjectDataPredicate f, void* data);
    static int sumOverObjectTreeInt(ThreeDEntity* object, ObjectIntFunction f, int value);
    static int countObjectTree(ThreeDEntity* object);

    int countObjects();
    static int countProblemObjects(List<ThreeDEntity>& list);
    int countProblemObjectsInTree();
    // The structure check before a save: every entity of the object trees of
    // this node and its descendants checks itself against its kernel
    // entity and the tree; the number that failed (they are marked and left
    // out of the save).
    int countStructureErrors();
    void clearConnectionStatuses();
    void refreshConnectionStatuses();
    void propagateToObjects(unsigned value);
    void deleteDisplayLists(List<ThreeDEntity>& list);
    void deleteDisplayListsRecursive();
    int clearDisplayListsAndObjects();
    void reparent3DObjectList(List<ThreeDEntity>& list);
    void recreateObjectItems();
    void recreateAllObjectItems();

    // ---- lookups ------------------------------------------------------------------
    ThreeDEntity* findObjectForEntity(const ENTITY* entity);
    ThreeDEntity* findObjectByBody(const ENTITY* entity);
    ThreeDEntity* findObjectByName(const char* text);
    void deleteObjectByName(const char* text);
    void renameObjectByName(const char* text, const char* newName);
    int findDisplayList(const std::string& key) const;
    std::map<std::string, int>& getDisplayLists() { return displayLists; }
    RotVkNode* findImageNodeByName(const char* text);
    RotVkNode* findNodeByItemKind(int kind);

    // ---- the model report ----------------------------------------------------------
    // World view only: the model report written to fileName (writeXml) or
    // into the model database; askForFile asks for the name first.
    void exportModelReport(std::string& fileName, bool askForFile, bool writeXml);
    // World view only: the target report written to fileName, asked for
    // first when it is empty.
    void exportTargetReport(const std::string& fileName);
    // World view of a new model window: the viewpoints, scans (not loaded),
    // survey points and hooked plans of the model database "Pyx_" +
    // modelName; true when the whole model was read.
    bool buildFromModelDatabase(const std::string& modelName);
    // Adds a model report's viewpoints, scans with their report targets
    // pending and survey points to this world view; false (told) when the
    // file cannot be read or is not well formed, nothing added then.
    bool readModelReport(const std::string& fileName);
    // The node export (.pxo) of this node's model window: asks what and
    // where, then writes the offset, tie-ins, targets and scan sites.
    void exportNodesAndTargets();

    // ---- hooked plans of the node's model window (plans/NodePlans.cpp) ----
    // A single-scan window holds no plans: the operations that would hook
    // one answer 6 there (traced with debug). existing: the model's hooked
    // plan of that file name (as stored or without directories), or null; 0.
    int attachStandaloneDxf(const char* planFileName, class DXFHooked*& existing, bool debug);
    // Hooks the plan onto the model window (threeDrawMulti_c::addHookedPlan):
    // 0 hooked (entity: its floor-plan entity), 1 not made, 2 the plan file
    // cannot be read (told), 6 a single-scan window. Takes data in every
    // case: what is not hooked is deleted, so callers never delete it.
    int addHookedPlan(class DXFHookedData* data, class ENTITY_FLOORPLAN*& entity, float elevation, float scaling,
                      bool extentsKnown, const FloatVector& lower, const FloatVector& upper, bool debug);
    // The model window's hooked plan of the floor-plan entity, or null.
    class DXFHooked* retrieveDxfHooked(const class ENTITY_FLOORPLAN* entity) const;
    // Takes the plan off the model window (its entity out of the window's
    // list, the plan deleted and dropped from the plan frame): 0; 1 when the
    // window does not hold it (logged).
    int removeHookedPlan(class DXFHooked* plan);
    std::map<ENTITY*, ENTITY*>& getConnectorLinks() { return connectorLinks; }
    // The drag limits of an interactive slide of objects on this node; null when none. The node owns them.
    Constraint* getConstraint() const { return constraint.get(); }
    void setConstraint(std::unique_ptr<Constraint> limits) { constraint = std::move(limits); }

    // ---- the project file: rebuild, save collection ------------------------------------
    void buildFromAcisList(ENTITY_LIST& list, ENTITY* parentEntity);
    void buildAcisAsSingle(ENTITY_LIST& list);
    void collectLostObjects();
    // Adds the node entities, objects and groups to be written (mode 0 all,
    // otherwise the picked groups). A scan node's kernel node is written
    // under its file name alone: the name is cut outside the history, and
    // with storedNames its full name is kept there for the caller to put
    // back once the file is written, so the model itself does not change.
    void collectSaveEntities(ENTITY_LIST& list, int mode,
                             std::vector<std::pair<AcisNode*, std::string>>* storedNames = nullptr);
    void addSatEntitiesFromGroupList(ENTITY_LIST& list, ThreeDEntity* object);
    int collectWorldBodies(ENTITY_LIST& list);
    // The world view's "Reference" group, found by name when first needed.
    ThreeDEntity* getReferenceGroup();
    void mergeSameNamedGroups();
    // Reference objects share one display list per key (world view).
    void refacetReferenceGroup();
    void buildReferenceDisplayLists();
    void mergeReferenceGroups();
    // World view: logs and mends stale connector links, re-enables objects.
    void repairModel();
    // World view: catalogue components take over their reference body's
    // transform, which goes back to the identity.
    void alignToReferenceGroup();
    void removeDuplicateChildren();
    // World view: asks for a model file ("Import Model") and imports it.
    void importSatFile();
    // World view: reads the file read-only and rebuilds it into this tree
    // with the stored names; a failed read shows its status text and
    // changes nothing. The reader's status.
    int importSatFilePath(const std::string& path);
    // World view: the bodies in a new viewpoint "Viewpoint" with a scan node
    // "Imported_Model" and a group named groupName (or "imported"), scaled
    // by the length-units factor.
    RotVkNode* importModelEntities(ENTITY_LIST& list, const char* groupName);

    // ---- editing --------------------------------------------------------------------
    void copyToClipboard();
    void cutToClipboard();
    // Pastes every clipboard node onto this node (cut: moved, copy: copied).
    int pasteNode();
    // Copies this node and its descendants under target: a viewpoint onto a
    // world view, a scan node onto a viewpoint; null for another pair.
    RotVkNode* copySubGraph(RotVkNode* target);
    // A viewpoint (without children) copied under a world view.
    RotVkNode* copyNode(RotVkNode* worldView);
    // World view: a new viewpoint "Survey" (made unique); viewpoint: an
    // empty scan node "ImageNode %d"; null otherwise (the active-scan and
    // survey-file forms need the scan and survey readers).
    RotVkNode* addNode(bool activeScan);
    // World view: new viewpoints, empty ones through the "Create Viewpoints"
    // question or one per chosen scan file; the count made.
    int addToTheseNodes(bool empty);
    // Viewpoint menu "&Add Active Scan" / "Load Survey"; 1 when a node was added.
    int addToThisNode();
    RotVkNode* addSurveyNode();
    RotVkNode* addActiveScanNode();
    // The registration, placement and export entries of the three menus; 1
    // when the entry was one of them.
    int runRegistrationEntry(int menuIndex, int entryIndex);
    // World view: (name, position) of every point object of the viewpoints
    // from index 2 on and of their scan nodes.
    void collectNamedPoints(std::vector<std::pair<std::string, Vector>>& out);
    // Stores the object's connector pairs (both ways) in connectorLinks.
    void rememberConnections(ThreeDEntity* object);
    // World view: quantity empty viewpoints named base-1, base-2 ... skipping
    // names in use, each not registered; notes one state per viewpoint.
    int createEmptyViewpoints(const char* base, int quantity);
    void findNodesByItemKind(std::vector<RotVkNode*>& out, int kind);
    // Runs one entry of the node's menu (0 world view, 1 viewpoint, 2 scan
    // node list); 1.
    int linkCallListView(int menuIndex, int entryIndex);
    void getLoadedSiblingScans(std::vector<RotVkNode*>& out);
    // The world view's background menu: 0 new group, 1 display, 2 clouds,
    // 21 connection statuses, 22 the catalogue refresh; 1.
    int linkCallListViewRoot(int entryIndex, int& changed, int subEntry);
    int viewlistCreateNewSubmenu(int subEntry, int& changed);
    int viewlistDisplaySubmenu(int subEntry);
    int viewlistCloudsSubmenu(int subEntry, int& changed);
    // Viewpoints: the registration by matched objects for this viewpoint.
    void registerWithObjects();
    // Viewpoints: "Register to Reference", the cloud registration of this
    // viewpoint's first scan against the active viewpoint's first scan in
    // the "Inter Cloud Registration" dialog.
    void registerToReference();
    // Asks for a .crd file and writes one line per object of the node's own
    // list: name, x, y, z of the point in world coordinates. 1 written,
    // 0 nothing chosen or declined, -1 the write failed.
    int exportPointsToCrd();
    int exportPointsToCrdPath(const std::string& path);

    // ---- targets --------------------------------------------------------------------
    TargetMap& getTargets() { return targets; }

    // ---- rows in the browser and the Modelling Control ----------------------------------
    EntityListViewItem* getBrowserItem() const { return browserItem; }
    void setBrowserItem(EntityListViewItem* item) { browserItem = item; }
    // Forgets the browser rows of this node and every descendant (the rows
    // are owned by their list view).
    void forgetBrowserItems();
    void* getControlEntry() const { return controlEntry; }
    void setControlEntry(void* entry) { controlEntry = entry; }
    // The Modelling Control list the node's entity rows go in and the node's
    // own row there; null while the window shows no Modelling Control.
    GenericListView* getModellingControlList() const;
    EntityListViewItem* getModellingControlItem() const;
    int idItemModCtrlSetup(int force);
    void removeFromModCntrl();
    bool isModellingControlShown() const;
    // idItemModCtrlSetup without force: the node function of the control's
    // counted tree walk.
    static int setUpModellingControl(RotVkNode* node);
    void idItemModCtrlReparent();
    void idItemModCtrlSecede();
    void showInModellingControl();
    void refreshModellingControl();
    // With flag in a model window: the window's own Modelling Control row;
    // else the browser row.
    EntityListViewItem* getListViewItem(bool flag) const;
    void idItem();
    int noteImageLoaded();
    int noteImageUnloaded();
    int getImageLoadCount() const { return imageLoadCount; }
    // Viewpoints: the number of partial boxes kept from the last scan added
    // from a single-scan window (0 once the user chose the whole scan).
    int getSelectedPartialCount() const { return selectedPartialCount; }
    void setSelectedPartialCount(int count) { selectedPartialCount = count; }
    // The kind of the node's browser row (100 world view, 102/103 scan node
    // with or without its scan, 12x viewpoints by registration state, 14x
    // bundle states); -1 for none.
    int itemKind() const;
    void deleteBrowserItems();
    void refreshItemIcon();
    void refreshIconsUpwards(bool flag);
    void show();
    void hide();

    // ---- traffic lights ---------------------------------------------------------------
    int getTrafficLight() const;
    // Viewpoints: 120 + state for states 1 to 5, 125 without kernel node,
    // else -1; with apply, the code becomes the row's kind.
    int applyTrafficLight(bool apply);
    bool isRegistered() const;
    void setRegistered(bool flag);
    bool updateRegistrationFromTargets();
    void setBundleState(bool lockedBundle);
    // Whether the node's scan is loaded (scan nodes).
    virtual bool hasLoadedScan() const { return false; }
    // A viewpoint whose first scan node has its scan loaded.
    bool hasLoadedFirstScan() const;

    // ---- scan files -------------------------------------------------------------
    // World view without a viewpoint: one new viewpoint per file, named after
    // it and placed from the scan's own pose; with a viewpoint: the files'
    // scan nodes go into it.
    void addScanFiles(const std::vector<std::string>& files, RotVkNode* viewpoint);
    // The scan nodes of .wzc files under the viewpoints from child 3 on.
    int countScanNodes() const;
    // World view: writes each scan node's viewpoint pose into its scan file
    // without asking to overwrite. With firstOnly only the first scan node's,
    // true when its file was written; otherwise true.
    bool updateScanHeaders(bool firstOnly);
    // World view, on the user's word: empties the search-path caches, so the
    // scans are looked for anew, and writes each scan node's pending targets
    // (read from the model report) with its viewpoint's pose into its scan.
    void relocateScansFromReport();
    // Thins the points of the visible loaded scans under this node together
    // to the spacing (-1: cancelled).
    void thinPoints(double spacing);
    // World view: writes every .wzc scan node's pose in the world into its scan file.
    void writeTransformsToScans();

    // ---- registration on the tree: target maps, survey and bundle ----------------
    // Refreshes the node's target map (collectTargets) and copies it to out.
    TargetMap& collectTargets(TargetMap& out);
    // Bundle node: its target points made from the targets (world positions).
    void updateBundle(const TargetMap& bundleTargets);
    void rebuildBundle(bool force);
    // World view: the bundle point of one name from the registered scans.
    void updateBundlePoint(const TargetMap& survey, const char* targetName);
    // Viewpoint: "Register with Targets".
    void registerWithTargets();
    // Scan-level node: the total distance of its point targets to a survey file's.
    void deviationFromSurvey();
    // World view: the "Bundle Survey" section of the target report.
    void writeBundleSurveyReport(const std::multimap<std::string, BundleObservation>& observations,
                                 std::ostream& out);

    // ---- registration drivers ---------------------------------------------------------
    // World view: 0 register all scans, 1 and bundle adjust, 2 bundle adjust.
    bool registerModel(int type);
    bool bundleAdjust(TargetMap& survey, TargetMap& bundle, int loops);
    void registerAllViewpoints(TargetMap& survey, TargetMap& bundle, bool showProgress);
    bool reRegistration(TargetMap& survey, TargetMap& bundle, Vector& rotationOut, Vector& translationOut,
                        RotVkNode* receiver, bool silent);
    bool reRegisterSilently(TargetMap& survey, TargetMap& bundle);
    void addNewTargets(const TargetMap& survey, TargetMap& bundle);
    double computeBundleTargets(const TargetMap& survey, TargetMap& bundle);
    void transferTargetNormals(TargetMap& survey, RotVkNode* receiver);
    void propagate(bool keepTranslationInModel);
    // Whether the node carries a rotation or translation that "Propa&gate"
    // would hand on; the menu entry propagates and tells the user.
    bool hasTransformToPropagate() const;
    void propagateFromMenu();
    Vector& localToWorld(Vector& out, double x, double y, double z, int toLevel, int flags) const;
    Vector& worldToLocal(Vector& out, double x, double y, double z, int toLevel, int flags) const;
    // Sets the rotation and translation (members, kernel node, matrices).
    void setFullTransform(const Vector& rotation, const Vector& translation);

    // ---- registration status of targets --------------------------------------------------
    bool updateTargetStatus(const TargetMap& first, const TargetMap& second,
                            std::multimap<double, std::string>* residuals);
    void refreshTargetStatus(std::multimap<double, std::string>* residuals);
    void updateTrafficLightsOf();
    bool updateTrafficLights();
    void collectSurveyAndBundleTargets(TargetMap& survey, TargetMap& bundle);

protected:
    int level = 0;
    void* controlEntry = nullptr;
    int imageLoadCount = 0;
    AcisNode* acisNode = nullptr;
    PlaneObject* groundPlane = nullptr;
    char* name = nullptr;
    RegistrationData* registrationData = nullptr;
    threeDrawClass_c* window = nullptr;
    Vector rotation;
    Vector translation;
    double rotationMatrix[16];
    double translationMatrix[16];
    unsigned char visible = 1;
    int viewStatic = 1;
    int locked = 0;
    List<ThreeDEntity> objects;
    int markerCount = 0;
    Vector markerPositions[maxMarkers];
    Vector markerColours[maxMarkers];
    EntityListViewItem* browserItem = nullptr;
    int progressTotal = 0;
    int progressCount = 0;
    unsigned char progressRunning = 0;
    unsigned char activeViewpoint = 0;
    ThreeDEntity* referenceGroup = nullptr;
    std::map<std::string, int> displayLists;
    std::map<ENTITY*, ENTITY*> connectorLinks;
    std::unique_ptr<Constraint> constraint;
    TargetMap targets;
    int selectedPartialCount = 0;

private:
    void announce() const;
    void deleteObjectsOfList();
};

// ---- module functions --------------------------------------------------------

// Rebuilds the object of a kernel body after a kernel state was restored:
// by the fit type of its node-pointer attribute, appended to the group (or
// the node's object list), with its tree row. Returns it (null on failure).
ThreeDEntity* createObjectForNodeBody(RotVkNode* node, BODY* body, ThreeDEntity* group);
// Appends to target (created when null) the source's elements, or with copy
// set their copies made onto node. Returns target.
List<ThreeDEntity>* copyObjectList(List<ThreeDEntity>* target, List<ThreeDEntity>& source, RotVkNode* node,
                                   int copy, int flag);
// Null or world view: nothing; else clears and deletes the node.
void rvkDelete(RotVkNode* node);
// The body of the world view's Reference member whose reference key is key.
BODY* findReferenceBody(RotVkNode* worldView, const std::string& key);

// The node clipboard, shared by every window: the nodes copied or cut, in
// order (not owned), and whether the last fill was a cut.
std::vector<RotVkNode*>& nodeClipboard();
// A node that ends leaves the running selection.
void forgetNodeInSelectionRun(RotVkNode* node);
bool& clipboardIsCut();

// Removes the cache entry that maps to the object (objects call it as they end).
void forgetCachedObject(ThreeDEntity* object);
void clearEntityObjectCache();
void rememberObjectForEntity(const ENTITY* entity, ThreeDEntity* object);
// Room in the cache for n entities more, for a rebuild about to remember
// that many objects.
void reserveEntityObjectCache(std::size_t n);

// The deepest node on both root paths; null when the roots differ.
RotVkNode* findCommonAncestorOfTwo(RotVkNode* a, RotVkNode* b);
RotVkNode* findCommonAncestor(RotVkNode** nodes, int n);
RotVkNode* findCommonAncestorOfSet(const std::set<RotVkNode*>& nodes);

// The bodies that became objects during a rebuild and the bodies that some
// object's connectors point at (filled by the objects' connection check).
using ClaimedBodies = PointerTable<ENTITY, PointerTableSet>;
ClaimedBodies& claimedBodies();
std::set<ENTITY*>& connectedBodies();
