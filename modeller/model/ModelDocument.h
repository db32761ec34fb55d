#pragma once
// The model of a 3D window without the window: the model tree (the world
// view with its cloud basket and clipboard), the kernel history stream with
// its named states and undo and redo, the automatic back-ups, the project
// file (read, write, the settings it carries) and the five active groups.
// What it needs of a window (a redraw, the Undo and Redo controls, a status
// text, the title's modified mark, the nodes' browser rows) it asks through
// the notifications the window sets; a document made without a window
// works without them.

#include "core/Vector.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AnnotationStore;
class BODY;
class Cloud;
class DELTA_STATE;
class DXFHooked;
class DXFHookedData;
class ENTITY;
class ENTITY_LIST;
class GenericListView;
class HISTORY_STREAM;
class ImageCore;
class ImageInterface;
struct ManipulationState;
class RotVkNode;
class SatFileReader;
class ThreeDEntity;
class threeDrawClass_c;
class XYZim;
struct ListOrderCache;

// One chunk of a list's order in a record of the document's history (see
// ModelDocument::ListOrder): the first `size` of its entities.
struct ListOrderChunk {
    std::shared_ptr<std::vector<const ENTITY*>> entities;  // written only at its end, or while only one record has it
    std::size_t size = 0;                                  // how many of them the record takes
    const ENTITY* const* begin() const { return entities->data(); }
    const ENTITY* const* end() const { return entities->data() + size; }
};

class ModelDocument {
public:
    static constexpr int activeGroupSlots = 5;

    // What the document tells or asks of the window that shows it; an
    // empty slot is skipped.
    struct Notifications {
        // The model changed in a way the picture shows.
        std::function<void()> redraw;
        // Whether undo and redo are possible may have changed.
        std::function<void()> undoRedoChanged;
        std::function<void(const std::string&)> status;
        // The file name or the modified mark changed.
        std::function<void()> titleChanged;
        // A node leaves the tree with a roll.
        std::function<void(RotVkNode*)> nodeGoing;
        // The objects' side of a roll, once the nodes are in line.
        std::function<void(DELTA_STATE*)> objectsSynced;
        // An undo or redo rolled (or tried): the groups' rows are made again.
        std::function<void()> rollEnded;
        // Builds the tree from a read entity list, as the kind of window does.
        std::function<void(ENTITY_LIST&)> buildFromEntityList;
        // The visible bodies for an export save; false when the kernel failed.
        std::function<bool(std::string& bytes, bool text, int majorVersion)> collectExportBodies;

        // ---- what the tree's nodes ask of the window that shows them ----
        // The node the window views from, and a new one (the same node
        // again takes up its moved placement).
        std::function<RotVkNode*()> viewingNode;
        std::function<void(RotVkNode*)> setViewpointNode;
        // The names the window shows: its model's name and its holder's.
        std::function<std::string()> modelName;
        std::function<std::string()> holderName;
        // The browser the nodes' rows sit in.
        std::function<GenericListView*()> browserList;
        // The point grids the window draws, and its drawing stride.
        std::function<void(ImageInterface*)> addPointGrid;
        std::function<void(const ImageInterface*)> removePointGrid;
        std::function<void(int)> setDrawStride;
        std::function<void()> toggleNodeExtras;
        // The scan image a single-scan window shows (null: none).
        std::function<ImageInterface*()> scanImage;
        // The Modelling Control's list (null while it is not shown) and the
        // count of its set-up walk.
        std::function<GenericListView*()> modellingControlList;
        std::function<int&()> modellingControlSetupCounter;
        // The highlighted objects' flags cleared; only they drawn again.
        std::function<void()> clearHighlights;
        std::function<void()> redrawHighlighted;
        // The view: its projection, eye and the two matrices of its motion.
        std::function<bool()> isPerspective;
        std::function<Vector()> eyePosition;
        std::function<const double*()> viewRotation;
        std::function<const double*()> viewTranslation;
        // Redraws are held, and drawn once when the last hold ends.
        std::function<void()> holdRedraws;
        std::function<void()> releaseRedraws;

        // ---- what the modelled objects ask of the window that shows them
        // The view centred on a point, seen from 2 units before it.
        std::function<void(const Vector& centre)> lookAt;
        std::function<void(ThreeDEntity*)> setCurrentEntity;
        std::function<ManipulationState*()> manipulation;
        std::function<bool()> isModellingControlShown;
        std::function<bool()> isHighlightOnlyRedraw;
        std::function<bool()> isClearHighlights;
        std::function<void(bool highlighted, const float colour[4], bool storedColour, bool defaultColour)>
            setObjectMaterial;
        std::function<int()> newFacetListId;
        std::function<int(BODY* body, int listId)> facetBody;
        // World point to window point (x, y, depth) and back.
        std::function<Vector(const Vector& world)> projectToScreen;
        std::function<Vector(double x, double y, double depth)> unprojectFromScreen;
        // The eye, in the world view's frame.
        std::function<Vector()> viewerPosition;
        std::function<Vector()> viewCentre;
        std::function<void()> saveSelectedGroups;
        std::function<void(ThreeDEntity* group)> queueGroupRefresh;
        // The window's annotations (null: the kind of window has none).
        std::function<AnnotationStore*()> annotationStore;
        // The object the window's commands act on (null: none).
        std::function<ThreeDEntity*()> currentEntity;
        // The window's mesh decimation and point thinning settings.
        std::function<int()> decimationPercentage;
        std::function<double()> thinningDistance;
        std::function<void(double spacing)> setThinningDistance;
        // Waits for the user's pick of an object of the kind (0: any); null when none.
        std::function<ThreeDEntity*(int wantedType)> pickObject;
        // Paints twice and refreshes the bubble views of the model's scan nodes.
        std::function<void()> redrawAndRefreshViews;
        std::function<void(bool on)> setNodeExtras;
        // The six fitting values in their stored order.
        std::function<void(double& inlier, double& trial, double& minimumInliers, int& iterations,
                           double& convergence, double& sixth)>
            fittingValues;
        // A window of one scan, not of a model.
        std::function<bool()> isSingle;
        std::function<Cloud*()> selectedCloud;
        std::function<int(ThreeDEntity* object, RotVkNode* node, ThreeDEntity* group)> addObjectToNode;
        // The scanner positions of the model's scan sites (at any height), in
        // visiting order.
        std::function<std::vector<Vector>()> scanSitePositions;

        // ---- what only a model window holds (empty in a single-scan window)
        // The hooked plans in the order added.
        std::function<const std::vector<DXFHooked*>&()> hookedPlans;
        // Hooks the plan at the scale; takes the data.
        std::function<void(DXFHookedData* data, float scale)> hookPlan;
        // Makes the empty plan when the model has none.
        std::function<bool()> initEmptyPlan;
        // The annotations when made already (null: none yet).
        std::function<AnnotationStore*()> existingAnnotationStore;
        // A plan hooked on through a plane left the model: a window that draws
        // on a plan makes its empty one again.
        std::function<void()> planDetached;
    };

    // owner: the window the tree's nodes belong to (null: none); only handed
    // to the nodes.
    explicit ModelDocument(threeDrawClass_c* owner = nullptr);
    ~ModelDocument();
    ModelDocument(const ModelDocument&) = delete;
    ModelDocument& operator=(const ModelDocument&) = delete;

    Notifications& notifications() { return notify; }
    const Notifications& notifications() const { return notify; }
    threeDrawClass_c* getOwner() const { return owner; }

    // ---- the tree --------------------------------------------------------------
    // Creates the world view ("baseNode") with its cloud basket and clipboard.
    void createTree();
    // The world view alone (a single-scan model builds its own fixed tree on it).
    void createRootNode();
    // Deletes the whole tree.
    void destroyTree();
    RotVkNode* addFixedViewpoint(const char* name);
    RotVkNode* getRootNode() const { return worldView; }
    RotVkNode* getCloudBasket() const;
    RotVkNode* getClipboard() const;
    // The node (world view, viewpoint or scan node) whose kernel node is
    // the key, or null.
    RotVkNode* findNode(const ENTITY* key) const;
    // The object that owns the kernel entity (through its node-pointer
    // attribute and node), or null.
    ThreeDEntity* findObjectOfEntity(const ENTITY* entity) const;
    // False for an empty name or one a group of the world view's trees bears.
    bool isNameFree(const char* name) const;
    // The model is being closed: the tree's teardown tells no controls.
    bool isClosing() const { return closing; }
    // Ends the model: back-up suspension, tree, file and history go (the
    // destructor does it when nobody did).
    void close();

    // ---- history ---------------------------------------------------------------
    HISTORY_STREAM* getHistoryStream() const { return history; }
    // Notes the pending kernel changes as a state named "Last %d" (one
    // counter for the run) and marks the model modified; nothing is recorded
    // below history level 2.
    void noteHistoryState(int flag = 1);
    // Discards the pending changes as a delta state (with flag: removes the
    // delta states before the first named one).
    void rollBackHistoryState(int flag);
    // Rolls to the next named state back or forward and brings the tree in
    // line: the number of states rolled (0: nothing to roll; a failure is
    // told through the model's message slot).
    int undo();
    int redo();
    void syncTreeWithKernel(DELTA_STATE* rolled);
    bool isUndoEnabled() const;
    bool isRedoEnabled() const;
    int getHistoryLevel() const { return historyLevel; }
    void setHistoryLevel(int level) { historyLevel = level; }
    int getNamedStateCount() const { return namedStates; }
    // Sets the kernel's history options and empties the stream (made when
    // missing).
    void resetHistory();
    int countUnnamedStates() const;
    void forgetOperationStates();
    // Sets how many states the stream keeps so that the history level's undo
    // steps stay: from the last count and the states noted since, walking
    // the stream only after it changed otherwise (an undo, a removal).
    void limitKeptStates();
    // The same limit from a walk down the whole kept stream.
    int keptStatesLimitByWalk() const;
    // How often limitKeptStates walked the stream.
    std::size_t keptStatesWalks() const { return keptWalks; }
    // The list-order records the named states keep.
    std::size_t listOrderRecordCount() const { return listOrders.size(); }
    // How often a record of the lists' order read the whole tree.
    std::size_t listOrderTreeReadings() const { return treeReadings; }

    // ---- automatic back-ups ----------------------------------------------------
    int backupModel();
    std::string nextBackupPath() const;
    void suspendBackups(bool on);
    bool areBackupsSuspended() const { return backupsSuspended; }
    // Ends a suspension without a back-up; true when one was on.
    bool restoreSuspendedBackupSize();
    int getOperationsSinceBackup() const { return operationsSinceBackup; }
    // A drop of several objects suspends one document's back-ups at a time.
    static void suspendBackupsForDrop(ModelDocument* document);
    static void resumeBackupsAfterDrop();
    static void forgetDropSuspension(const ModelDocument* document);

    // ---- the project file ------------------------------------------------------
    // Rebuilds the tree from a successful read (through the window's build),
    // takes over the reader's open and locked file and notes the loaded state.
    void loadModel(SatFileReader& reader);
    // The free-standing texts the save puts before the tree.
    std::vector<std::string> namedEntries() const;
    // The model as the kernel writes it; false after a logged kernel failure.
    bool serialiseModel(std::string& bytes, bool text, int mode = 0);
    static std::string kernelFilePath(const std::string& path);
    // The check of every entity before a save: true when none failed or the
    // user goes on without them; otherwise status 38.
    bool structureCheckPassed();
    // The writer behind every save and the back-up (see threeDrawClass_c::saveSat).
    int saveSat(const std::string& path, int majorVersion, int minorVersion, bool exportOnly, bool backupCopy,
                bool selectedGroupsOnly);
    int saveModelFile(const std::string& path, int majorVersion, int minorVersion, bool exportOnly,
                      bool selectedGroupsOnly);
    bool saveModelFile(const std::string& path);
    static bool& askUser();
    int getLastSaveStatus() const { return lastSaveStatus; }
    void setLastSaveStatus(int status) { lastSaveStatus = status; }
    FILE* getModelFile() const { return modelFile; }

    // ---- model settings the project file carries --------------------------------
    // A single-scan model writes no schema name and no scan path.
    bool isSingleScan() const { return singleScan; }
    void setSingleScan(bool on) { singleScan = on; }
    const std::string& getSchemaName() const { return schemaName; }
    void setSchemaName(const std::string& name) { schemaName = name; }
    double getRegistrationThreshold(bool& angular) const;
    void setRegistrationThreshold(double threshold, bool angular);
    const std::string& getRelativePathToScans() const { return relativePathToScans; }
    void setRelativePathToScans(const std::string& path) { relativePathToScans = path; }
    int getModelStandard(int typeCode, std::string& path) const;
    void setModelStandard(int typeCode, const std::string& path);
    const std::map<int, std::string>& getModelStandards() const { return standards; }
    void getSystemTranslation(Vector& out, const Vector& v);
    const Vector& getSystemTranslationValue() const { return systemTranslation; }
    bool hasSystemTranslation() const { return systemTranslationSet; }
    void clearSystemTranslation()
    {
        systemTranslationSet = false;
        systemTranslation = Vector();
    }
    const std::string& getFileName() const { return fileName; }
    void setFileName(const std::string& path) { fileName = path; }
    // The file name without its folders and extension.
    std::string getModelName() const;
    bool isModified() const { return modified; }
    void setModified(bool on) { modified = on; }
    int nextScanNodeNumber() { return ++scanNodeCounter; }
    int getScanReadingMode() const { return scanReadingMode; }
    void setScanReadingMode(int mode) { scanReadingMode = mode; }

    // ---- active groups ---------------------------------------------------------
    ThreeDEntity* getActiveGroup(int category) const;
    ThreeDEntity* getFirstActiveGroup() const;
    bool isActiveGroup(const ThreeDEntity* entity) const;
    void forgetActiveGroup(const ThreeDEntity* group);
    // The group becomes the only active group, in its category.
    void setActiveGroup(int category, ThreeDEntity* group);
    void clearActiveGroups();

    // Rolls n states (negative: back) and brings the tree in line: the
    // states rolled.
    int rollStates(int n);
    // After an undo or redo: with the connectivity report switch on, the
    // active pipework group's connectivity fault, when it has one.
    void reportActiveBranchConnectivity();

    // ---- the window that shows the document (nothing without one) ----------
    void repaintWindow() const { redraw(); }
    // The window's Undo and Redo controls follow the history.
    void updateUndoRedo() const { tellUndoRedo(); }
    void updateTitle() const
    {
        if (notify.titleChanged) notify.titleChanged();
    }
    RotVkNode* getViewingNode() const { return notify.viewingNode ? notify.viewingNode() : nullptr; }
    void setViewpointNode(RotVkNode* node) const
    {
        if (notify.setViewpointNode) notify.setViewpointNode(node);
    }
    std::string getWindowModelName() const { return notify.modelName ? notify.modelName() : getModelName(); }
    std::string getHolderName() const { return notify.holderName ? notify.holderName() : std::string(); }
    GenericListView* getBrowserList() const { return notify.browserList ? notify.browserList() : nullptr; }
    void addPointGrid(ImageInterface* grid) const
    {
        if (notify.addPointGrid) notify.addPointGrid(grid);
    }
    void removePointGrid(const ImageInterface* grid) const
    {
        if (notify.removePointGrid) notify.removePointGrid(grid);
    }
    void setDrawStride(int stride) const
    {
        if (notify.setDrawStride) notify.setDrawStride(stride);
    }
    ImageInterface* getScanImage() const { return notify.scanImage ? notify.scanImage() : nullptr; }
    GenericListView* getModellingControlList() const
    {
        return notify.modellingControlList ? notify.modellingControlList() : nullptr;
    }
    bool isModellingControlShown() const { return getModellingControlList() != nullptr; }
    // Null without a window.
    int* modellingControlSetupCounter() const
    {
        return notify.modellingControlSetupCounter ? &notify.modellingControlSetupCounter() : nullptr;
    }
    void clearHighlights() const
    {
        if (notify.clearHighlights) notify.clearHighlights();
    }
    void redrawHighlighted() const
    {
        if (notify.redrawHighlighted) notify.redrawHighlighted();
    }
    bool isPerspective() const { return notify.isPerspective && notify.isPerspective(); }
    Vector getEyePosition() const { return notify.eyePosition ? notify.eyePosition() : Vector(); }
    // Null without a window.
    const double* getViewRotation() const { return notify.viewRotation ? notify.viewRotation() : nullptr; }
    const double* getViewTranslation() const { return notify.viewTranslation ? notify.viewTranslation() : nullptr; }
    void toggleNodeExtras() const
    {
        if (notify.toggleNodeExtras) notify.toggleNodeExtras();
    }
    // Holds the window's redraws for its life (see RedrawBatch).
    class RedrawHold {
    public:
        explicit RedrawHold(const ModelDocument* document) : document(document)
        {
            if (document != nullptr && document->notify.holdRedraws) document->notify.holdRedraws();
        }
        ~RedrawHold() { release(); }
        RedrawHold(const RedrawHold&) = delete;
        RedrawHold& operator=(const RedrawHold&) = delete;
        void release()
        {
            if (document != nullptr && document->notify.releaseRedraws) document->notify.releaseRedraws();
            document = nullptr;
        }

    private:
        const ModelDocument* document;
    };

    // ---- the document of a window ------------------------------------------------
    // The document the window owns (null for none): code below the windows
    // that holds a window pointer reaches its model and its notifications.
    static ModelDocument* ofOwner(const threeDrawClass_c* owner);
    // The notifications of that document (null for none).
    static Notifications* notificationsOf(const threeDrawClass_c* owner)
    {
        ModelDocument* document = ofOwner(owner);
        return document ? &document->notify : nullptr;
    }
    // The document of the program's active 3D window (null: none), kept by
    // the windows.
    static ModelDocument* active();
    static void setActive(ModelDocument* document);
    // ---- active clouds and loaded scans ----------------------------------------
    // Adds the cloud to the model's active clouds (once) or takes it out.
    void setActiveCloud(Cloud* cloud, bool on);
    const std::vector<Cloud*>& getActiveClouds() const { return activeClouds; }
    // The first of the active clouds, or null.
    Cloud* getActiveCloud() const { return activeClouds.empty() ? nullptr : activeClouds.front(); }
    // For every point grid loaded in a shown scan node: with rangeDefault,
    // a grid without a range limit gets 12.5199; its deletion mask becomes
    // the current mask and the operation runs on every pixel its active
    // sub-masks cover. When a grid was processed the scan views are
    // refreshed and the model redrawn. The number of grids processed.
    int forEachLoadedScan(void (XYZim::*operation)(int index), bool rangeDefault);
    // The scan node that holds image when one does; otherwise the first
    // whose loaded scan image or point grid bears the name and (a point
    // grid) the window c0, r0, c1, r1; null when none does.
    RotVkNode* findScanNode(const char* name, const int window[4], const ImageCore* image = nullptr) const;
    // The point grid of such a node, or null.
    XYZim* findScanImage(const char* name, const int window[4]) const;

private:
    void tellStatus(const std::string& text) const
    {
        if (notify.status) notify.status(text);
    }
    void tellUndoRedo() const
    {
        if (notify.undoRedoChanged) notify.undoRedoChanged();
    }
    void redraw() const
    {
        if (notify.redraw) notify.redraw();
    }

    // The kernel's states hold no order of the nodes' object lists, the
    // groups' member lists (the branch order of pipework) and the nodes'
    // child nodes: each named state keeps, by kernel entity, the order of
    // every list of two or more entities as it was noted, and a roll onto the
    // state puts that order back. A record is kept in chunks shared with the
    // state before, and the chunks in pages shared the same way: a list that
    // sees a member's body replaced copies only the chunk that changes and
    // the page holding it, however long the list. A record takes the first
    // entities of each chunk, so that members added at a list's end fill its
    // last chunk in place, the records before taking fewer of it. A later
    // entry of an entity overrides an earlier one (one that left the list and
    // came back).
    using OrderChunk = ListOrderChunk;
    using OrderPage = std::shared_ptr<const std::vector<OrderChunk>>;
    struct ListOrder {
        const ENTITY* holder = nullptr;  // kernel node (null: the world view) or kernel entity of the group
        int kind = 0;                    // a group's members, a node's objects or a node's child nodes
        std::vector<OrderPage> pages;    // every page full but the last, as every chunk but the last
    };
    // A state's record: its lists' entries, each shared with the records
    // before it until its own list changes, so that a note copies pointers
    // and no list of chunks; a state whose lists did not change shares the
    // whole record.
    using ListOrderRecord = std::vector<std::shared_ptr<const ListOrder>>;
    using SharedListOrderRecord = std::shared_ptr<const ListOrderRecord>;
    void recordListOrder(const DELTA_STATE* state);
    void restoreListOrder(const DELTA_STATE* state);
    // For a state the kernel has just made: any record under its address
    // belonged to a state that is gone.
    void forgetListOrder(const DELTA_STATE* state)
    {
        listOrders.erase(state);
        if (state == lastListOrderState) lastListOrderState = nullptr;
    }
    // True when the last record still holds for `state`: no list of the tree
    // changed since, and no kernel entity came or went in the states between.
    bool lastListOrderHolds(const DELTA_STATE* state) const;
    // The next record from the last one and the changes since; false when
    // the changes are not of the kinds it follows (the whole tree is read then).
    bool recordListOrderIncrementally(const DELTA_STATE* state);

    threeDrawClass_c* owner = nullptr;
    Notifications notify;

    std::map<const DELTA_STATE*, SharedListOrderRecord> listOrders;
    SharedListOrderRecord lastListOrder;              // null: no list recorded
    const DELTA_STATE* lastListOrderState = nullptr;  // null after a roll: the lists may have changed
    // The last record holds at the start of a stream begun again (its
    // first states hold every change since): the model stays as it was.
    bool listOrderFromStreamStart = false;
    std::size_t treeReadings = 0;
    std::uint64_t lastObjectListChanges = 0;
    std::uint64_t lastNodeListChanges = 0;
    std::size_t listOrdersAfterPrune = 0;
    // What the last record read from the tree, kept up to date between
    // records from the lists' changes, so that a record after a few changes
    // costs what changed, not the model.
    std::shared_ptr<ListOrderCache> listOrderCache;
    // While a roll brings the tree in line, the lists are not yet in their order.
    bool rollingHistory = false;

    // The undo steps kept, as the last limitKeptStates counted them: below
    // the state then current (`top`) lie `above` states down to the named
    // state the steps reach (`floor`; null: down to the stream's start), of
    // which `named` are named. The serials tell whether the stream still
    // holds them.
    struct KeptSteps {
        const DELTA_STATE* top = nullptr;
        const DELTA_STATE* floor = nullptr;
        std::uint64_t topSerial = 0, floorSerial = 0, rootSerial = 0;
        int above = 0, named = 0, level = 0;
        bool valid = false;
    };
    KeptSteps walkKeptSteps() const;
    KeptSteps keptSteps;
    std::size_t keptWalks = 0;

    RotVkNode* worldView = nullptr;
    FILE* modelFile = nullptr;
    HISTORY_STREAM* history = nullptr;
    int historyLevel = 2;
    int namedStates = 0;
    int historyResets = 0;
    int lastSaveStatus = 0;
    int operationsSinceBackup = 0;
    bool backupsSuspended = false;
    bool closing = false;
    bool closed = false;

    bool singleScan = false;
    std::string schemaName;
    double registrationThreshold = 0.01;
    bool registrationAngular = false;
    std::string relativePathToScans;
    std::map<int, std::string> standards;
    Vector systemTranslation;
    bool systemTranslationSet = false;
    std::string fileName;
    bool modified = false;
    int scanNodeCounter = 0;
    int scanReadingMode = 1;

    ThreeDEntity* activeGroups[activeGroupSlots] = {};

    // Lists the document under its owner for ofOwner() while it lives (the
    // tree's teardown in the destructor still finds it).
    struct OwnerListing {
        explicit OwnerListing(ModelDocument* document);
        ~OwnerListing();
        OwnerListing(const OwnerListing&) = delete;
        OwnerListing& operator=(const OwnerListing&) = delete;
        ModelDocument* document;
    };
    OwnerListing ownerListing{this};
    // Not owned: a cloud takes itself out when it is deactivated or destroyed.
    std::vector<Cloud*> activeClouds;
};
