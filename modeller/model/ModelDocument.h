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

class Cloud;
class DELTA_STATE;
class ENTITY;
class ENTITY_LIST;
class HISTORY_STREAM;
class ImageCore;
class RotVkNode;
class SatFileReader;
class ThreeDEntity;
class threeDrawClass_c;
class XYZim;
struct ListOrderCache;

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
        // A plan hooked on through a plane left the model: a window that draws
        // on a plan makes its empty one again.
        std::function<void()> planDetached;
        // Whether the window's view is a perspective one (an orthographic view without the slot).
        std::function<bool()> isPerspective;
    };

    // owner: the window the tree's nodes belong to (null: none); only handed
    // to the nodes.
    explicit ModelDocument(threeDrawClass_c* owner = nullptr);
    ~ModelDocument();
    ModelDocument(const ModelDocument&) = delete;
    ModelDocument& operator=(const ModelDocument&) = delete;

    Notifications& notifications() { return notify; }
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
    void limitKeptStates();
    // The list-order records the named states keep.
    std::size_t listOrderRecordCount() const { return listOrders.size(); }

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
    // state before: a list that gains members at its end or sees a member's
    // body replaced copies only the chunks that change. A later entry of an
    // entity overrides an earlier one (one that left the list and came back).
    using OrderChunk = std::shared_ptr<const std::vector<const ENTITY*>>;
    struct ListOrder {
        const ENTITY* holder = nullptr;  // kernel node (null: the world view) or kernel entity of the group
        int kind = 0;                    // a group's members, a node's objects or a node's child nodes
        std::vector<OrderChunk> chunks;
    };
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

    std::map<const DELTA_STATE*, std::vector<ListOrder>> listOrders;
    std::vector<ListOrder> lastListOrder;
    const DELTA_STATE* lastListOrderState = nullptr;  // null after a roll: the lists may have changed
    std::uint64_t lastObjectListChanges = 0;
    std::uint64_t lastNodeListChanges = 0;
    std::size_t listOrdersAfterPrune = 0;
    // What the last record read from the tree, kept up to date between
    // records from the lists' changes, so that a record after a few changes
    // costs what changed, not the model.
    std::shared_ptr<ListOrderCache> listOrderCache;
    // While a roll brings the tree in line, the lists are not yet in their order.
    bool rollingHistory = false;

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

    // Not owned: a cloud takes itself out when it is deactivated or destroyed.
    std::vector<Cloud*> activeClouds;
};
