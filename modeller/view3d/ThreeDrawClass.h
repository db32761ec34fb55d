#pragma once
// The 3D window of a model (threeDrawMulti_c) or of a single scan
// (threeDrawSingle_c): it owns the model's document (the model tree, the
// kernel history with undo and redo, the back-ups, the project file with
// the settings it carries, the five active groups), whose methods it keeps
// as its own, and holds the view (view matrices, eye, centre, viewing node)
// and the drag state of an interactive manipulation.

#include "core/SeamStatus.h"
#include "DisplayLists.h"
#include "Options3D.h"

#include "core/Vector.h"
#include "core/fit/Cube.h"
#include "modeller/entities/ManipulationState.h"
#include "modeller/model/ModelDocument.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cstdio>

class BODY;
class CartImage;
class Cloud;
class SubMask;
class ENTITY;
class ENTITY_LIST;
class ImageCore;
class ImageInterface;
class GenericListView;
class OglClass;
class WorkspaceSettings;
class SatFileReader;
class DELTA_STATE;
class HISTORY_STREAM;
class RotVkNode;
class ThreeDEntity;
struct ListOrderCache;
class XYZim;
class AnnotationStore;
class QLineEdit;
class WZCImage;
class XYZImage;
class QMenu;
class twoDrawClass_c;
class ComponentsBrowserPage;
class BubbleViewer;
class MeasuringLineDataT;
class AnnotationStore;
class DXFHookedMultiWid;
class QSplitter;
class ENTITY_FLOORPLAN;
class DXFHooked;
class DXFHookedData;
struct FloatVector;
class Global3DEntity;
class SingleScanHolder;
struct ProfileRequest;
struct SliceParameters;
struct SectionPlacement;

class threeDrawClass_c : public DispList, public Options3D {
public:
    static constexpr int activeGroupSlots = 5;

    threeDrawClass_c();
    virtual ~threeDrawClass_c();
    threeDrawClass_c(const threeDrawClass_c&) = delete;
    threeDrawClass_c& operator=(const threeDrawClass_c&) = delete;

    // The model the window shows.
    ModelDocument& document() { return doc; }
    const ModelDocument& document() const { return doc; }

    // ---- the tree --------------------------------------------------------------
    RotVkNode* getRootNode() const { return doc.getRootNode(); }
    RotVkNode* getCloudBasket() const { return doc.getCloudBasket(); }
    RotVkNode* getClipboard() const { return doc.getClipboard(); }
    RotVkNode* getViewingNode() const { return viewingNode; }
    // Makes the node the viewing node (null: the world view); a node that is
    // not view-static and not the world view loads its matrices into the view.
    void setViewpointNode(RotVkNode* node);
    // The window's node (world view, viewpoint or scan node) whose kernel
    // node is the key, or null.
    RotVkNode* findNode(const ENTITY* key) const { return doc.findNode(key); }
    // The object that owns the kernel entity (through its node-pointer
    // attribute and node), or null.
    ThreeDEntity* findObjectOfEntity(const ENTITY* entity) const { return doc.findObjectOfEntity(entity); }
    virtual bool isSingleScan() const { return false; }
    bool isClosing() const { return doc.isClosing(); }

    // ---- history ---------------------------------------------------------------
    HISTORY_STREAM* getHistoryStream() const { return doc.getHistoryStream(); }
    // Notes the pending kernel changes as a state named "Last %d" (one
    // counter for the run) and marks the model modified; nothing is recorded
    // below history level 2. The states rollBackHistoryState keeps stay
    // unnamed: undo and redo pass over them.
    void noteHistoryState(int flag) { doc.noteHistoryState(flag); }
    // Discards the pending changes as a delta state (with flag: removes the
    // delta states before the first named one).
    void rollBackHistoryState(int flag) { doc.rollBackHistoryState(flag); }
    // Roll the kernel back or forward to the next named state and bring the
    // tree in line with it; the number of states rolled, negative for undo
    // (0: nothing to roll; a failure is told through the model's message
    // slot).
    virtual int undo();
    virtual int redo();
    // Nodes whose kernel nodes the rolled state created, changed or deleted
    // are made, re-read or deleted.
    void syncTreeWithKernel(DELTA_STATE* rolled) { doc.syncTreeWithKernel(rolled); }
    // Runs after the nodes are in line: the objects' side of the sync
    // (bodies following their node pointers, groups relinking), filled by
    // the entities.
    using ObjectSyncFunction = void (*)(threeDrawClass_c* window, DELTA_STATE* rolled);
    static ObjectSyncFunction& objectSyncHook();
    // Undo: the stream can roll back and is not at its start; redo: it can
    // roll forward.
    bool isUndoEnabled() const { return doc.isUndoEnabled(); }
    bool isRedoEnabled() const { return doc.isRedoEnabled(); }
    int getHistoryLevel() const { return doc.getHistoryLevel(); }
    void setHistoryLevel(int level) { doc.setHistoryLevel(level); }
    int getNamedStateCount() const { return doc.getNamedStateCount(); }
    // Sets the kernel's history options and empties the stream (made when
    // missing); the undo and redo controls follow.
    void resetHistory() { doc.resetHistory(); }
    // The stream's states without a name.
    int countUnnamedStates() const { return doc.countUnnamedStates(); }
    // An operation that failed and put everything back as it was at the
    // last named state: the unnamed states it noted, with what is pending,
    // go without rolling, so it leaves no undo step and the redo states
    // before it are gone as after any noted change.
    void forgetOperationStates() { doc.forgetOperationStates(); }
    // Before a state is noted: the stream keeps only the states the history
    // level's undo steps need (level 2: the newest operation alone).
    void limitKeptStates() { doc.limitKeptStates(); }

    // ---- automatic back-ups ------------------------------------------------------------
    // Every options' back-up size of noted operations the model is copied
    // into the back-up folder (a relative one, ".\" by default, taken from
    // the model file's folder), as its file name followed by ".bak1" and
    // ".bak2" in turn. 8 when written, or when there is nothing to back up
    // (the model has no ".sat" file name yet); 3 when the copy could not be
    // written. The window's own file, name and modified mark stay as they are.
    int backupModel() { return doc.backupModel(); }
    // The path the next back-up writes (the folder's and the name's
    // separators as backslashes); empty when there is nothing to back up.
    std::string nextBackupPath() const { return doc.nextBackupPath(); }
    // Around work that notes many states (a drop of several objects, a
    // registration): on keeps the options' back-up size and sets it to 0;
    // off puts it back and, when it is above 0, restarts the count and takes
    // one back-up at once, told in the status field. A second on before the
    // off keeps the size first kept; while another window is suspended too
    // the size stays 0 until the last of them ends.
    void suspendBackups(bool on) { doc.suspendBackups(on); }
    bool areBackupsSuspended() const { return doc.areBackupsSuspended(); }
    // A drop of several objects: the window's back-ups are suspended and the
    // window remembered (null: nothing); the resume acts on the remembered
    // window, if it still exists, and forgets it.
    static void suspendBackupsForDrop(threeDrawClass_c* window)
    {
        ModelDocument::suspendBackupsForDrop(window != nullptr ? &window->doc : nullptr);
    }
    static void resumeBackupsAfterDrop() { ModelDocument::resumeBackupsAfterDrop(); }
    int getOperationsSinceBackup() const { return doc.getOperationsSinceBackup(); }

    // ---- the project file ------------------------------------------------------------
    // Rebuilds the tree from a successful read (stored names kept), adopts
    // lost objects, takes over the reader's open and locked file and notes
    // the loaded state.
    void loadModel(SatFileReader& reader) { doc.loadModel(reader); }
    // Writes the model (named entries, then the tree's entities) to path,
    // named as kernelFilePath gives it, through a temporary file that
    // replaces it only when complete, then holds the new file open and
    // locked. On failure the old file and its lock are kept; false. Asks
    // nothing about replacing a file (the caller chose it); an existing file
    // another holder keeps locked is not replaced (15).
    bool saveModelFile(const std::string& path) { return doc.saveModelFile(path); }
    // The name a model or export file is written under: a name ending in
    // ".sat" or ".sab" (in any case) as it is; otherwise its extension, or
    // the end of a name without one, becomes ".sat", so that the file opens
    // again as a model.
    static std::string kernelFilePath(const std::string& path) { return ModelDocument::kernelFilePath(path); }
    // Writes the visible objects' bodies, in world coordinates and without
    // the model's links, to path, named as kernelFilePath gives it; the
    // window's file, name and modified mark stay. Before version 2 the units
    // are asked for.
    bool exportModelFile(const std::string& path, int majorVersion);
    // How the last save ended: 8 saved, 38 the user declined (entities with
    // errors), 14 the kernel could not write the model, 3 the file could
    // not be written.
    int getLastSaveStatus() const { return doc.getLastSaveStatus(); }
    // Breaks the connections between groups (after asking), asks for a file
    // and writes into it the viewpoints with the composite groups picked in
    // their lists (and the Reference group). Nothing is written when no
    // group was picked; the window's own file stays as it is.
    void saveSelectedGroups();
    FILE* getModelFile() const { return doc.getModelFile(); }
    // The free-standing texts the save puts before the tree.
    std::vector<std::string> namedEntries() const { return doc.namedEntries(); }

    // ---- model settings read from and written to the project file -----------------
    const std::string& getSchemaName() const { return doc.getSchemaName(); }
    void setSchemaName(const std::string& name) { doc.setSchemaName(name); }
    double getRegistrationThreshold(bool& angular) const { return doc.getRegistrationThreshold(angular); }
    void setRegistrationThreshold(double threshold, bool angular) { doc.setRegistrationThreshold(threshold, angular); }
    const std::string& getRelativePathToScans() const { return doc.getRelativePathToScans(); }
    void setRelativePathToScans(const std::string& path) { doc.setRelativePathToScans(path); }
    // The standard of a component type: 1 and its path, -1 when none.
    int getModelStandard(int typeCode, std::string& path) const { return doc.getModelStandard(typeCode, path); }
    void setModelStandard(int typeCode, const std::string& path) { doc.setModelStandard(typeCode, path); }
    const std::map<int, std::string>& getModelStandards() const { return doc.getModelStandards(); }
    // The system translation; the first call when there is none adopts v.
    void getSystemTranslation(Vector& out, const Vector& v) { doc.getSystemTranslation(out, v); }
    bool hasSystemTranslation() const { return doc.hasSystemTranslation(); }
    void clearSystemTranslation() { doc.clearSystemTranslation(); }
    const std::string& getFileName() const { return doc.getFileName(); }
    void setFileName(const std::string& path) { doc.setFileName(path); }
    virtual std::string getModelName() const;
    virtual std::string getHolderName() const { return holderName; }
    void setHolderName(const std::string& name) { holderName = name; }
    bool isModified() const { return doc.isModified(); }
    void setModified(bool on) { doc.setModified(on); }
    int nextScanNodeNumber() { return doc.nextScanNodeNumber(); }
    // How scan nodes rebuilt from kernel nodes treat their scans: 1 (a new
    // window) loads each at once, 2 (a window a model file is read into)
    // only checks silently that each can be found.
    int getScanReadingMode() const { return doc.getScanReadingMode(); }
    void setScanReadingMode(int mode) { doc.setScanReadingMode(mode); }
    // The stride at which point grids are drawn (the 3D options' sub-draw).
    int getOglClassSubDraw() const override { return oglSubDraw; }
    void setOglClassSubDraw(int n) override { oglSubDraw = n; }
    // The point grids of the window's scan nodes, not owned: a node adds its
    // grid when loaded and takes it out before the grid is freed.
    void addPointGrid(ImageInterface* grid)
    {
        if (grid != nullptr && std::find(pointGrids.begin(), pointGrids.end(), grid) == pointGrids.end())
            pointGrids.push_back(grid);
    }
    void removePointGrid(const ImageInterface* grid) { std::erase(pointGrids, grid); }
    const std::vector<ImageInterface*>& getPointGrids() const { return pointGrids; }
    // How scans are drawn: on or off, the colour record (none while the
    // colour index is -1), the colour mode, clouds only, the style flag.
    bool isScanDrawingOn() const { return scanDrawing; }
    void setScanDrawing(bool on) { scanDrawing = on; }
    int getScanColourIndex() const { return scanColourIndex; }
    const int* getScanColour() const { return scanColour; }
    void setScanColour(int index, const int colour[4])
    {
        scanColourIndex = index;
        for (int i = 0; i < 4; ++i) scanColour[i] = colour[i];
    }
    int getScanColourMode() const { return scanColourMode; }
    void setScanColourMode(int mode) { scanColourMode = mode; }
    bool isCloudsOnly() const { return cloudsOnly; }
    void setCloudsOnly(bool on) { cloudsOnly = on; }
    int getScanDrawFlag() const { return scanDrawFlag; }
    void setScanDrawFlag(int flag) { scanDrawFlag = flag; }

    // ---- view ------------------------------------------------------------------
    double* getViewRotation() { return viewRotation; }
    double* getViewTranslation() { return viewTranslation; }
    const double* getViewRotation() const { return viewRotation; }
    const double* getViewTranslation() const { return viewTranslation; }
    void setViewCentre(const Vector& centre) { viewCentre = centre; }
    const Vector& getViewCentre() const { return viewCentre; }
    // The camera is the two view matrices: the eye is minus the
    // translation column, the viewing direction minus the rotation's third
    // row and the up its second row (setViewpoint ignores a zero or
    // parallel pair).
    void setEyePosition(double x, double y, double z);
    Vector getEyePosition() const;
    void setViewpoint(const Vector& direction, const Vector& up);
    Vector getViewDirection() const;
    Vector getViewUp() const;
    int getViewMode() const { return viewMode; }
    void setViewMode(int mode) { viewMode = mode; }
    bool isPerspective() const { return perspective; }
    void setPerspective(bool on) { perspective = on; }
    // The view orientation and centre in the frame of the node that defines the view.
    void setViewFrame(const Vector& centre, const double orientation[9]);
    // Counts the repaint and asks the GL widget, when there is one, to redraw;
    // while redraws are held (RedrawBatch), only notes that one is wanted.
    virtual void repaint();
    // The redraws asked for while held are drawn once, when the last hold ends.
    void holdRedraws() { ++redrawHolds; }
    void releaseRedraws();
    bool redrawsHeld() const { return redrawHolds > 0; }
    // The GL widget that shows the window's model (null when none shows it).
    OglClass* getOglClass() const { return oglClass; }
    // The view takes the window's flying sensitivity as its motion step.
    void setOglClass(OglClass* widget);
    int getRepaintCount() const { return repaints; }
    bool nodeAxesShown() const { return showNodeAxes; }
    void setNodeAxesShown(bool on) { showNodeAxes = on; }
    bool axesSuppressed() const { return suppressAxes; }
    void setAxesSuppressed(bool on) { suppressAxes = on; }
    bool nodeExtrasShown() const { return drawNodeExtras; }
    void toggleNodeExtras() { drawNodeExtras = !drawNodeExtras; }
    bool isGroundPlaneShown() const { return groundPlaneShown; }
    // While a bubble view draws the model over its picture.
    bool isDrawingOverBubble() const;

    // ---- active groups, names, Modelling Control ----------------------------------
    ThreeDEntity* getActiveGroup(int category) const { return doc.getActiveGroup(category); }
    ThreeDEntity* getFirstActiveGroup() const { return doc.getFirstActiveGroup(); }
    bool isActiveGroup(const ThreeDEntity* entity) const { return doc.isActiveGroup(entity); }
    void forgetActiveGroup(const ThreeDEntity* group) { doc.forgetActiveGroup(group); }
    void setActiveGroup(int category, ThreeDEntity* group) { doc.setActiveGroup(category, group); }
    // False for an empty name or one a group of the world view's trees bears.
    bool isNameFree(const char* name, int /*ignored*/) const { return doc.isNameFree(name); }
    // The components browser's model page, where the tree's node rows go.
    GenericListView* getBrowserList() const { return browserList; }
    void setBrowserList(GenericListView* list) { browserList = list; }
    bool isModellingControlShown() const { return modellingControl != nullptr; }
    GenericListView* getModellingControl() const { return modellingControl; }
    void setModellingControl(GenericListView* list) { modellingControl = list; }
    int& modellingControlSetupCounter() { return setupCounter; }
    ManipulationState& getManipulationState() { return manipulation; }
    // Through the GL widget when one shows the window (nothing without
    // one): the highlighted objects drawn again unhighlighted, clearing their
    // flags as they draw; redrawHighlighted draws only the highlighted ones.
    void clearHighlights();
    void redrawHighlighted();
    void setCurrentEntity(ThreeDEntity* entity) { currentEntity = entity; }
    ThreeDEntity* getCurrentEntity() const { return currentEntity; }
    // The share of a mesh's edges that a decimation collapses, in percent.
    int getDecimationPercentage() const { return decimationPercentage; }
    void setDecimationPercentage(int percent) { decimationPercentage = percent; }
    // The spacing of points thinning, in metres.
    double getThinningDistance() const { return thinningDistance; }
    void setThinningDistance(double spacing) { thinningDistance = spacing; }

    // ---- drawing of objects ---------------------------------------------------------
    // The next redraw draws only the highlighted objects.
    bool isHighlightOnlyRedraw() const { return highlightOnlyRedraw; }
    void setHighlightOnlyRedraw(bool on) { highlightOnlyRedraw = on; }
    // The redraw clears the highlights as it draws.
    bool isClearHighlights() const { return clearingHighlights; }
    void setClearHighlights(bool on) { clearingHighlights = on; }
    // The GL material in which the next object is drawn.
    virtual void setObjectMaterial(bool highlighted, const float colour[4], bool storedColour, bool defaultColour);
    // Facets the body into the list: 0, or 2 after a logged kernel failure.
    virtual int facetBody(BODY* body, int listId);

    // ---- projection and shared point markers -----------------------------------------
    // The window position of a world point under the current view of the GL
    // widget (x, y from the top, depth in [0, 1]); zero without a widget.
    Vector projectToScreen(const Vector& world) const;
    // A window position (y from the top) and depth back to the world point.
    Vector unprojectFromScreen(double x, double y, double depth) const;
    // The eye position in world coordinates (root: the window's root node).
    Vector getViewerPosition(const RotVkNode* root) const;

    // ---- active clouds and loaded scans ------------------------------------------------
    // Kept by the document (see ModelDocument).
    void setActiveCloud(Cloud* cloud, bool on) { doc.setActiveCloud(cloud, on); }
    const std::vector<Cloud*>& getActiveClouds() const { return doc.getActiveClouds(); }
    Cloud* getActiveCloud() const { return doc.getActiveCloud(); }
    int forEachLoadedScan(void (XYZim::*operation)(int index), bool rangeDefault)
    {
        return doc.forEachLoadedScan(operation, rangeDefault);
    }
    RotVkNode* findScanNode(const char* name, const int window[4], const ImageCore* image = nullptr) const
    {
        return doc.findScanNode(name, window, image);
    }
    XYZim* findScanImage(const char* name, const int window[4]) const { return doc.findScanImage(name, window); }

    // ==== window base: activation, title, menus, slots, model settings ==    // The window's own virtual operations beside the ones above. A body that
    // is empty here belongs to the kind of window that fills it.
    virtual void resetPickedPoints() { pickedPoints.clear(); }
    const std::vector<Vector>& getPickedPoints() const { return pickedPoints; }
    void addPickedPoint(const Vector& point) { pickedPoints.push_back(point); }
    // Called on every resize of the GL widget; kept as two 16-bit values.
    virtual void setWindowSize(int width, int height);
    int getWindowWidth() const { return windowWidth; }
    int getWindowHeight() const { return windowHeight; }
    // Inverts the flag handed to the scans' point drawing; the new value.
    virtual int toggleScanDrawFlag();
    // Near and far through the option setters, shown in an open options dialog.
    virtual void setNear(double value);
    virtual void setFar(double value);
    // Cloud picking by the view is switched off: a trace line only.
    virtual void pickCloudInside();
    virtual void pickCloudOutside();
    virtual void redrawHookedPlan() {}
    // Switches the point stride between 1 and the stored stride; the new
    // sub-draw-enabled flag.
    virtual bool toggleSubDrawEnabled();
    // A click into the window's GL widget: the window becomes active, and a
    // window that was active before gets an Escape, which ends its pick.
    virtual void activateOnClick();
    virtual int reservedSlot30() { return 0; }
    virtual void rememberWindowSize() {}
    virtual void refreshHookedPlans() {}
    virtual AnnotationStore* getAnnotationStore() { return nullptr; }
    virtual int exportActiveClouds(const char* /*path*/) { return 0; }
    virtual int exportScanPoints(const char* /*path*/) { return 0; }
    virtual int writePointsFile(const char* /*path*/, int /*subSample*/) { return 0; }
    virtual void toggleOverlayFlag() {}
    virtual void quit() {}
    virtual void reservedSlot43() {}
    // The frame's title: the model name (replaced by name when given), with
    // " (modified)" while the model is modified.
    virtual void updateTitle(const char* name = nullptr);
    // Makes the window the active 3D window; an active window, this one
    // included, is deactivated first.
    virtual void activateThreeDrawClass();
    // Makes the GL widget's context current (nothing without a widget).
    virtual void makeCurrent();
    virtual void reservedSlot49() {}
    virtual bool isNamedScanActive(const char* /*name*/) const { return false; }
    virtual int refreshScanViews() { return 1; }
    virtual bool isSingle() const { return isSingleScan(); }
    virtual bool isMulti() const { return !isSingleScan(); }
    // Deletes the History submenu when there is one.
    virtual void destroyMenus();

    // Slots whose bodies the GL view, the picking, the scene drawing, the
    // tools and the two kinds of window give; the bodies here only keep the
    // window whole until then.
    virtual void paint() { repaint(); }
    virtual void swapBuffers() {}
    virtual int screenPick(Vector& /*out*/, int /*x*/, int /*y*/, int /*flag*/) { return 0; }
    // The option record's material, light model and eight lights, lighting
    // on, and the one-pixel checkerboard stipple.
    virtual void setUpLights();
    virtual void drawPickedPoints() {}
    // The object under the pointer in the armed pick store becomes the only
    // highlighted one when it is not the one highlighted last.
    virtual void highlightUnderMouse(int x, int y);
    virtual int createCloudFromSelection() { return createCloudFromSelection(1); }
    virtual RotVkNode* getModelNode() const { return nullptr; }
    virtual RotVkNode* getScanNode() const { return nullptr; }

    // The two halves of activation that leave the active window as it is:
    // the title bar's colour and the main window's actions.
    void showAsActive();
    void showAsInactive();
    // The frame's menu: "&History" with "&Undo" (item 0) and "&Redo" (item
    // 1), then "&Options".
    void setUpMenus(QMenu* frameMenu);
    QMenu* getHistoryMenu() const { return historyMenu; }
    // Undo and Redo of the main window (through the hook), of the History
    // menu and of the Modelling Control follow the flag.
    void setUndoEnabled(bool on);
    void setRedoEnabled(bool on);
    // Both from the history stream.
    void updateUndoRedoSensitivity();
    using UndoRedoActionHook = void (*)(bool undo, bool on);
    static UndoRedoActionHook& undoRedoActionHook();
    // The 3D options dialog of the window (the frame menu's "&Options"):
    // shown by whoever installs the hook.
    using WindowHook = void (*)(threeDrawClass_c* window);
    static WindowHook& showOptionsDialogHook();
    // The frame's border colour number; 0 for a null window.
    int getBorderColour() const;
    static int getBorderColourOf(const threeDrawClass_c* window);
    // Resizes the frame to width + 8 by height + 28 when the pair differs
    // from the one applied last (one pair for the whole program).
    void setViewportSize(int width, int height);
    void resizeFrame(int width, int height);
    // The last part of the model's path (the whole path when that part is
    // empty): the frame's title.
    std::string getModelFileName() const;

    // The option record's view settings, clamped as the options dialog
    // sets them: near at least 0.001 and below far, far above near.
    double getOglClassNearr() const override { return oglNear; }
    void setOglClassNearr(double value) override;
    double getOglClassFarr() const override { return oglFar; }
    void setOglClassFarr(double value) override;
    // The flying sensitivity: the step of the view's keyboard, drag and
    // wheel motion (kept for a view made later).
    double getOglClassDeltaInc() const override { return oglDeltaInc; }
    void setOglClassDeltaInc(double value) override;
    int getOglClassSubDrawStore() const override { return oglSubDrawStore; }
    void setOglClassSubDrawStore(int n) override { oglSubDrawStore = n; }
    bool isSubDrawEnabled() const { return subDrawEnabled; }
    int getSubDraw() const { return oglSubDraw; }
    Vector getSystemTranslationCopy() const override { return doc.getSystemTranslationValue(); }
    void getOglClassGlobalEyePosn(double& x, double& y, double& z) const override;
    void setOglClassGlobalEyePosn(double x, double y, double z) override;
    void getOglClassTR(double matrix[16]) const override;
    void setOglClassTR(const double matrix[16]) override;
    void getOglClassTT(double matrix[16]) const override;
    void setOglClassTT(const double matrix[16]) override;
    // The options dialog changed a page. Control fields: 0 the overlay and
    // projection with a refacet, 1 the projection, 2 the faceting refinement
    // with a refacet, 3 and 4 a repaint. Points fields 1 and 2: the loaded
    // scans re-apply their first or second display setting.
    void controlContentsChanged(int field) override;
    void lightingContentsChanged() override;
    void pointsContentsChanged(int field) override;
    void eyePositionContentsChanged() override;
    void lightsThresholdChanged() override;
    void fittingContentsChanged() override;
    void meshingContentsChanged() override;
    // What the options callbacks ask of the view's side: the projection
    // rebuilt, the lights applied, the model refaceted (the refinement
    // chosen first when asked), a loaded scan's point display setting.
    struct OptionHooks {
        void (*rebuildProjection)(threeDrawClass_c* window) = nullptr;
        void (*applyLights)(threeDrawClass_c* window) = nullptr;
        void (*refacetModel)(threeDrawClass_c* window, bool newRefinement) = nullptr;
        void (*applyPointSetting)(threeDrawClass_c* window, int setting) = nullptr;
        // Each slot by name and whether it is filled.
        SeamMembers members() const
        {
            return {SEAM_MEMBER(rebuildProjection), SEAM_MEMBER(applyLights), SEAM_MEMBER(refacetModel),
                    SEAM_MEMBER(applyPointSetting)};
        }
    };
    static_assert(sizeof(OptionHooks) == 4 * sizeof(void (*)()), "a new slot is listed in members()");
    static OptionHooks& optionHooks();
    // Asks for the thinning distance (the current one offered); with an
    // answer the current viewpoint thins its scans' points and the distance
    // is kept. False when cancelled.
    bool thinData();
    // Reads three length fields within [low, high]; with world and the
    // options showing world positions the bounds move by the system
    // translation and the result is taken back into model coordinates.
    bool readPositionInputs(Vector& out, QLineEdit* x, QLineEdit* y, QLineEdit* z, double low, double high,
                            bool world) const;
    // The scan image the window shows: only a single-scan window has one;
    // as a converted scan or as a point grid, null when it is not one.
    virtual ImageInterface* getScanImage() const { return nullptr; }
    WZCImage* getScanImageAsScan() const;
    XYZImage* getScanImageAsPointGrid() const;
    // The bubble views that draw this window's model over their panorama:
    // a view takes the first free of 32 slots and is told its bit, 1 << slot
    // (0 when all are taken).
    class BubbleOverlayRegistry {
    public:
        static constexpr int slotCount = 32;
        std::uint32_t registerView(const void* view);
        void removeView(const void* view);
        std::uint32_t bitOf(const void* view) const;
        const void* viewAt(int slot) const { return slot >= 0 && slot < slotCount ? views[slot] : nullptr; }

    private:
        const void* views[slotCount] = {};
    };
    BubbleOverlayRegistry& getBubbleOverlayRegistry() { return bubbleOverlays; }
    // Plain-function adapters for the tools' callbacks.
    static void paintAdapter(threeDrawClass_c* window);
    static bool hasNameAdapter(ThreeDEntity* object, const char* name);

    // ---- model settings, coordinates and scan sites -------------------------------
    // Only "No standard set" fails: the user is told to set one and the
    // options dialog's standards page is shown (through the hook).
    bool checkStandardSet(const char* name);
    using StandardsPageHook = void (*)(threeDrawClass_c* window);
    static StandardsPageHook& showStandardsPageHook();
    // The standards a new model starts with, for the types not set yet.
    void setDefaultModelStandards();
    // The position as text for read-outs (flags: 1 world, 2 labelled CSV,
    // 4 one component per line, 8 HTML; 0 and 1 the compact form).
    std::string formatPosition(const Vector& position, const char* name, int padding, int flags) const;
    // The model file name of the active window's model: a path ending in
    // ".wzc" or ".XYZim" (any case) ends in ".sat" instead; empty without
    // an active window.
    static std::string modelSatName();
    // The same rule on any path.
    static std::string satNameForPath(const std::string& path);
    // The scan sites of a model: the scan nodes (".wzc" in the name) under
    // the viewpoints whose scanner height lies strictly between low and high.
    struct ScanSite {
        std::string name;
        Vector position;
        bool loaded = false;
        bool current = false;
        unsigned char nodeFlags = 0;
    };
    static int countScanSites(const threeDrawClass_c* window, double low, double high);
    // Fills sites in visiting order; answers the number of viewpoints.
    static int getScanSites(const threeDrawClass_c* window, std::vector<ScanSite>& sites, double low, double high);

protected:
    std::vector<Vector> pickedPoints;
    std::int16_t windowWidth = 0;
    std::int16_t windowHeight = 0;
    QMenu* historyMenu = nullptr;
    double oglNear = 0.1;
    double oglFar = 1000.0;
    double oglDeltaInc = 0.02;
    int oglSubDrawStore = 1;
    bool subDrawEnabled = false;
    BubbleOverlayRegistry bubbleOverlays;

public:
    // ==== end of the window base block =========================================
    // ---- the GL view: scene, view operations, mouse modes, faceting ----------------
    // One frame's content: mode 1 a picture, 0 a selection pass, 2 the CAD
    // link's picture.
    virtual void drawScene(int mode);
    // The eye 4 units before the point on the line of sight, looking at it
    // with world z up (a point straight above or below keeps the camera's
    // up); 1.
    virtual int zoomToPoint(const Vector& point);
    // Slots 15 to 17: the new state.
    int toggleCloudsOnly();
    int togglePointsShown();
    int toggleNodeExtrasShown();
    void setNodeExtras(bool on) { drawNodeExtras = on; }
    // GL lines from the origin: -x white (1.5 yellow when long), +x red, +y green, +z blue.
    static void drawOriginAxes(bool longAxis);
    // Where the axes of two pipes meet in their best-fitting plane; false
    // (no point) for parallel axes or an axis vertical in that plane.
    static bool pipeAxesMeetingPoint(const Vector& startA, const Vector& endA, const Vector& startB,
                                     const Vector& endB, Vector& meeting);
    // 1 + the node's children + their children.
    static int countNodes(const RotVkNode* node);
    // The mouse-mode word (see ViewInteraction.h) by command code.
    void setMouseMode(int code);
    void cancelPickMode();
    void clearLassoPoints();
    void requestCentrePick();
    void selectRotationMode(bool keepViewpoint);
    bool isGLInitialised() const;
    // The kernel's faceting refinement for the next faceting: coarse or fine.
    static void selectRefinement(bool coarse);
    // The XOR measuring line over the shown picture, its length as a label
    // a tenth of the way along: the remembered line is erased first; both
    // ends at the origin only erase.
    virtual void drawMeasuringLine(const Vector& from, const Vector& to);
    const Vector& getMeasuringFrom() const { return measuringFrom; }
    const Vector& getMeasuringTo() const { return measuringTo; }
    // The orthographic view square onto a plane of the given normal (turned
    // about the reference normal) around its vertices; the view's matrices
    // before are copied out so that the caller can put them back.
    void viewPlaneFaceOn(const Vector& referenceNormal, const Vector& planeNormal, const std::vector<Vector>& vertices,
                         double oldRotation[16], double oldTranslation[16]);
    // Every object's list made again with the option record's refinement.
    void refacetModel();
    int getLabelFontBase() const { return labelFontBase; }
    void setGroundPlaneShown(bool on) { groundPlaneShown = on; }

    // (the GL view's members)
    Vector measuringFrom;
    Vector measuringTo;
    int labelFontBase = -1;

protected:
    // Creates the world view ("baseNode") with its cloud basket and clipboard.
    void createTree() { doc.createTree(); }
    // Deletes the whole tree.
    void destroyTree();
    RotVkNode* addFixedViewpoint(const char* name) { return doc.addFixedViewpoint(name); }
    static void forgetDropSuspension(const threeDrawClass_c* window)
    {
        ModelDocument::forgetDropSuspension(window != nullptr ? &window->doc : nullptr);
    }
    // The check of every entity before a save, export or group save: true
    // when none failed or the user goes on without them; otherwise status 38.
    bool structureCheckPassed() { return doc.structureCheckPassed(); }
    // Ends a suspension without a back-up; true when one was on.
    bool restoreSuspendedBackupSize() { return doc.restoreSuspendedBackupSize(); }
    // The model as the kernel writes it (named entries, then the tree's
    // entities); false after a logged kernel failure.
    bool serialiseModel(std::string& bytes, bool text, int mode = 0) { return doc.serialiseModel(bytes, text, mode); }

    int rollStates(int n) { return doc.rollStates(n); }
    // After an undo or redo: with the connectivity report switch on, the
    // active pipework group's connectivity fault, when it has one.
    void reportActiveBranchConnectivity() { doc.reportActiveBranchConnectivity(); }

    // The window tears it down itself (the tree's nodes reach the window
    // while they go).
    ModelDocument doc{this};

    RotVkNode* viewingNode = nullptr;
    std::string holderName;
    int oglSubDraw = 1;
    std::vector<ImageInterface*> pointGrids;
    bool scanDrawing = true;
    int scanColourIndex = -1;
    int scanColour[4] = {255, 255, 255, 255};
    int scanColourMode = 0;
    bool cloudsOnly = false;
    int scanDrawFlag = 0;

    // The view starts turned -90 degrees about x: world z is the screen's up.
    double viewRotation[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    double viewTranslation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Vector viewCentre;
    Vector eyePosition;
    Vector viewDirection{1, 0, 0};
    Vector viewUp{0, 0, 1};
    Vector frameCentre;
    double frameOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int viewMode = 0;
    bool perspective = false;
    int repaints = 0;
    int redrawHolds = 0;
    bool redrawWanted = false;
    bool showNodeAxes = false;
    bool suppressAxes = false;
    bool drawNodeExtras = true;
    bool groundPlaneShown = false;
    OglClass* oglClass = nullptr;

    GenericListView* modellingControl = nullptr;
    GenericListView* browserList = nullptr;
    int setupCounter = 0;
    ManipulationState manipulation;
    ThreeDEntity* currentEntity = nullptr;
    int decimationPercentage = 50;
    double thinningDistance = 0.02;
    bool highlightOnlyRedraw = false;
    bool clearingHighlights = false;

private:
    // ==== tools, scan lists, services and outlines ====================================
public:
    // ---- the tool framework (ToolFramework.cpp) -----------------------------------
    // Waits in a nested event loop for a click into the window's GL view: the
    // press position (pixels, y from the top) as a new Vector the caller
    // frees, kind the button (1 left, 4 middle). Null with kind 4096 when the
    // user pressed Escape (the status line gets "\n\n\n") or the right
    // button, when the window has no GL view or waits already, when it is no
    // longer the active window once the loop ends, or when it was closed
    // during the wait (which ends the wait; the caller must then not touch
    // the window).
    Vector* waitForClick(int& kind);
    bool isWaitingForPick() const { return pickWait.waiting; }
    // The last key pressed while a wait ran (0 none).
    int getPickSpecialKey() const { return pickWait.specialKey; }
    // The objects of the wanted type (0 any) under the model node and its
    // shown viewpoints and scan nodes that are enabled and answer to their
    // collect; the Reference group under the model node is left out.
    std::vector<ThreeDEntity*> collectPickableObjects(int wantedType) const;
    // Asks for clicks until one hits an object of the wanted type (the miss
    // text and the bell before each new try): the object, or null when the
    // user cancelled. point receives the picked surface point in the
    // object's group frame.
    ThreeDEntity* pickObject(int wantedType, Vector* point);
    // The object of the wanted type under the pixel, or null.
    ThreeDEntity* pickAtPixel(int x, int y, int wantedType, Vector* point);
    // A point picked in the view: null on cancel; kind 3 a snapped or middle
    // pick, 4 right, 1 otherwise, 0 for nothing under the click (point is
    // then the window position (x, y, 0)).
    Vector* pickPointInView(Vector& point, int& kind);
    // As pickPointInView; a middle click on an object with two ends also
    // gives the direction from the picked end into the object and, for a
    // pipe, its radius (kind 3).
    Vector* pickEndPointOrScreenPoint(Vector& point, int& kind, Vector& direction, double& radius);
    // Repeats the end-point pick until it answers an end point (kind 3) or a
    // cancel (kind 0).
    Vector* pickEndPoint(Vector& point, int& kind, Vector& direction, double& radius);

    // ---- scan lists (WindowScanLists.cpp) -----------------------------------------------
    // One flat index over the tree: 0 the model node, then each child of the
    // model node (a viewpoint) followed by its scan nodes, in child order.
    // Model and viewpoint entries are null in every list.
    int scanListEntryCount() const;
    // nodes: every scan node; images: the loaded scan of a scan node shown
    // under a shown viewpoint; windows: its 2D window when the loaded scan
    // is a point grid. The entry count.
    int listScanImages(std::vector<ImageInterface*>& images, std::vector<twoDrawClass_c*>& windows,
                       std::vector<RotVkNode*>& nodes) const;
    struct LoadedScanLists {
        std::vector<XYZim*> pointImages;          // the shown loaded scan when it is a point grid
        std::vector<ImageInterface*> scanImages;  // the shown loaded scan
        std::vector<twoDrawClass_c*> windows;     // its 2D window, for a point grid only
        std::vector<RotVkNode*> nodes;            // every scan node
    };
    int listLoadedScans(LoadedScanLists& lists) const;
    // The modelview matrix (GL order) of each entry: the model node, every
    // viewpoint and every shown scan node; a hidden scan node's entry is all
    // zero. Worked out from the view and the nodes' matrices, no GL needed.
    std::vector<std::array<double, 16>> collectNodeViewMatrices() const;
    // Marks in the tree the scan nodes (named with ".wzc") one of whose
    // box corners lies closer than distance to the scan's origin, and their
    // viewpoints as the later scan left them. Works on the active window.
    virtual void highlightScansNearPoint(const Vector& centre, double sizeX, double sizeY, double sizeZ,
                                         double distance);

    // ---- model-window services (ModelWindowServices.cpp) ------------------------------
    // Shows the window's Modelling Control: refreshes the one it shows, or
    // makes it (the status line tells how many objects the model holds) and
    // fills it from the tree.
    void showModellingControl(int flag);
    // Adds a new object to the node (in group when given); 0 without a node.
    int addObjectToNode(ThreeDEntity* object, RotVkNode* node, ThreeDEntity* group);
    // A modified model: asks whether to update its file (saved at once),
    // save it under another name (the main window's save-as) or ignore.
    void askSaveModifiedModel();
    // The scan node whose name is name (root's children and theirs), and
    // what it holds; null (or false) when none.
    RotVkNode* findScanNodeByName(const char* name) const;
    twoDrawClass_c* findScanWindow(const char* name) const;
    ImageInterface* findScanImageByName(const char* name) const;
    // The node's two bubble viewers (the last node of the name counts).
    std::pair<BubbleViewer*, BubbleViewer*> findScanBubbles(const char* name) const;
    // The origin of the scan node whose loaded scan bears the name, in world coordinates.
    bool getScanPositionInWorld(const char* name, Vector& out) const;
    // Every node under the model node (and their children) whose name
    // contains text loads, shows or unloads its scan; told on the console.
    static void loadScansOfNode(threeDrawClass_c* window, const char* text);
    static void showScansOfNode(threeDrawClass_c* window, const char* text);
    static void unloadScansOfNode(threeDrawClass_c* window, const char* text);
    // The red cone "Tie-In_" + name of a tie-in, in the model node's group
    // "Tie-In Cones" (made with the first cone); delete and rename find it
    // by that name.
    struct TieInRecord {
        Vector first;
        Vector second;
        double size = 0;
        std::string name;
    };
    ThreeDEntity* addTieInCone(const TieInRecord& record);
    void deleteTieInCone(const std::string& name);
    bool renameTieInCone(const std::string& oldName, const std::string& newName);
    // The box (x, y +-10, z +-2 about each loaded scan's origin) of the
    // loaded scans; false with no loaded scan.
    bool getSceneExtents(Vector& min, Vector& max) const;

    // The window's measuring line data, made on first use.
    MeasuringLineDataT* getMeasuringLineData();

private:
    struct MeasuringDataDeleter {
        void operator()(MeasuringLineDataT* data) const;
    };
    std::unique_ptr<MeasuringLineDataT, MeasuringDataDeleter> measuringLineData;
    struct OwnedListDeleter {
        void operator()(GenericListView* list) const;
    };
    std::unique_ptr<GenericListView, OwnedListDeleter> ownModellingControl;

private:
    struct PickWaitState {
        bool waiting = false;
        int lastMouseX = 0;
        int lastMouseY = 0;
        int lastButton = 0;
        int specialKey = 0;
        bool ended = false;
        // Cleared when the window goes while a wait runs in it.
        bool* alive = nullptr;
        PickWaitState() = default;
        PickWaitState(const PickWaitState&) = delete;
        PickWaitState& operator=(const PickWaitState&) = delete;
        ~PickWaitState();
    };
    PickWaitState pickWait;
    friend class PickWaitFilter;

public:
    // ==== scan-point picks, the view's hooks and view operations ====
    // (ScanPicking.cpp, WindowViewHooks.cpp, WindowViewOperations.cpp)
    //
    // The scan point nearest the pointer (x, y from the top) by GL selection
    // of the shown point grids with windows of 3 to 51 pixels: the point in
    // its scan's own coordinates and the scan node; false when none (or the
    // selection buffer overflowed, which is told).
    bool pickScanPoint(int x, int y, Vector& point, RotVkNode*& scanNode);
    // A point on an object (scan points hidden, or objectsOnly) or a scan
    // point. With a frame node the point is given in its frame (an
    // object's further in its group's); without one frameNode receives the
    // node of the hit and the point is in that node's frame. object is null
    // for a scan point. False when nothing is under the pointer.
    bool pickPointOnObjectOrScan(int x, int y, RotVkNode*& frameNode, ThreeDEntity*& object, bool objectsOnly,
                                 Vector& point);
    // Fills the view's slots with this window's operations (the GL widget
    // calls it when it is made for the window).
    void connectViewSlots(OglClass* view);
    // The object last highlighted by the hover highlight (compared only).
    const ThreeDEntity* getHoverObject() const { return hoverObject; }

    // A copy of the index-th per-node model-view matrix (GL order) of
    // collectNodeViewMatrices; null for an index outside the list.
    std::unique_ptr<double[]> getViewMatrixCopy(int index) const;
    // The scan node (a child of one of the root's viewpoints) whose loaded
    // image is image; null when none.
    RotVkNode* findScanNodeOfImage(const ImageInterface* image) const;
    // World z, y and x taken through the rotation of the frame in which the
    // object is placed (its parent entity's, in its node), unit length; 1.
    int getObjectAxes(const ThreeDEntity* object, Vector& z, Vector& y, Vector& x) const;
    // A point picked in the view, then as zoomToPoint; 0 when cancelled.
    int flyToPickedPoint();
    // The window's 3D options dialog shows the text in its information box
    // (nothing for a null window).
    static void showInformationInView(threeDrawClass_c* window, const std::string& text);

    // Text in yellow 3 pixels right of and below the window position of the
    // world point, with the GL font lists; nothing for a point at or beyond
    // the far plane or without a GL view.
    void drawLabel(double x, double y, double z, const char* text);

    // Called when loadModel has rebuilt the tree from a file: the kind of
    // window completes its model (a model window its empty plan). False
    // when it could not (out of memory).
    virtual bool loadSat() { return true; }

    // Resizes the frame (full size) and from then on stores every new frame
    // geometry as the model's 3D window in the workspace settings (the
    // layout of the model's file); a size that cannot be stored is logged
    // as "Failed to save new size". A null settings stores nothing.
    void setWindowGeometry(int width, int height, WorkspaceSettings* settings);
    WorkspaceSettings* getGeometrySettings() const { return geometrySettings; }

private:
    const ThreeDEntity* hoverObject = nullptr;
    WorkspaceSettings* geometrySettings = nullptr;

public:
    // ==== model save and exports (WindowSave.cpp, WindowFacetExport.cpp) ====
    //
    // The Save model command's save (exportOnly: the visible bodies as
    // exportModelFile writes them; selectedGroupsOnly: the picked groups as
    // saveSelectedGroups writes them) into path, named as kernelFilePath
    // gives it, at the kernel's save version (major, minor). 8 saved, 9 an
    // existing file replaced without a question (askUser off), 3 the file
    // cannot be written (told), 14 the kernel or the write failed (told),
    // 15 another holder keeps the existing file locked (told), 38 the user
    // declined (errors, overwrite) or no group was picked. Whatever the
    // result other than 8 and 9, the old file, the window's handle on it and
    // its lock stay as they were.
    int saveModelFile(const std::string& path, int majorVersion, int minorVersion, bool exportOnly,
                      bool selectedGroupsOnly)
    {
        return doc.saveModelFile(path, majorVersion, minorVersion, exportOnly, selectedGroupsOnly);
    }
    // The writer behind every save and the back-up: a back-up asks nothing
    // and leaves the window's file, name and modified mark alone, as an
    // export and a group save do; only a plain model save adopts the file.
    int saveSat(const std::string& path, int majorVersion, int minorVersion, bool exportOnly, bool backupCopy,
                bool selectedGroupsOnly)
    {
        return doc.saveSat(path, majorVersion, minorVersion, exportOnly, backupCopy, selectedGroupsOnly);
    }
    // Whether a save may ask about replacing an existing file (on at start);
    // saves the program makes on its own turn it off around them.
    static bool& askUser() { return ModelDocument::askUser(); }

private:
    // The visible bodies as plain copies in world coordinates, written into
    // bytes (units asked for before version 2); false when the kernel failed.
    bool collectExportBodies(std::string& bytes, bool text, int majorVersion);

public:
    // ---- picks, selections and drawing shared by the modelling tools (tools3d/ToolPicks.cpp, tools3d/ToolDrawing.cpp)
    // A click (mouse mode 2048 while it is awaited) picked as a point on an
    // object or a scan point, in frameNode's frame when given: a new point the
    // caller frees, object the object hit (null for a scan point). Null for a
    // cancel, and for a click on nothing (told on the status line, with a bell).
    Vector* pickPointOrObject(RotVkNode* frameNode, ThreeDEntity*& object);
    // Clicks until one hits an object (its point in the root node's frame
    // into point); null for a cancel.
    ThreeDEntity* pickObjectWithPoint(Vector& point);
    // What pickPointOrObjectRetry found besides the point: the object of the
    // colour-id pass, and the object and node of the point pick.
    struct PickRetryRecord {
        ThreeDEntity* colourObject = nullptr;
        ThreeDEntity* object = nullptr;
        RotVkNode* frameNode = nullptr;
    };
    // As pickPointOrObject, with the colour-id pass of the wanted type (0 any)
    // first; clicks on nothing ask again. Null only for a cancel.
    Vector* pickPointOrObjectRetry(RotVkNode* frameNode, PickRetryRecord& record, int wantedType);
    // The colour-id pass over the given objects only (nulls skipped): the one
    // under (x, y) or null, its world point into point when asked. The array
    // variant also ends a pending pick mode.
    ThreeDEntity* pickAmongObjects(int x, int y, ThreeDEntity* const* objects, int count, Vector* point);
    ThreeDEntity* pickOneObject(int x, int y, ThreeDEntity* object, Vector* point);
    // The pickable objects (as collectPickableObjects(flag)) into out; their number.
    int collectPickableObjects(std::vector<ThreeDEntity*>& out, int flag) const;
    // The plane vertex tools' rubber band from the first to the last anchor
    // (world points): the clicked window position (whole pixels) or (-1, -1)
    // for a click on the first or last anchor's pixel, the right button or
    // Esc. cornerPoint (a world point) is where a rounded corner is shaped;
    // it receives the answer. The answer's z is 1 when it is the centre of
    // a rounded corner (Shift), else 0.
    Vector pickRubberBandPosition(Vector& cornerPoint, const std::vector<Vector>& anchors);
    // The anchors of the rubber band being picked (empty otherwise).
    const std::vector<Vector>& getRubberBandAnchors() const { return rubberBandAnchors; }
    // The outline crosses itself (fewer than 3 points never do).
    bool isSelfIntersecting(const std::vector<Vector>& points, bool closed) const;
    // The selected clouds are the window's active clouds.
    void setCloudListed(Cloud* cloud, bool on) { setActiveCloud(cloud, on); }
    Cloud* getSelectedObject() const { return getActiveCloud(); }
    // Deselects the first selected cloud until none is left.
    void deselectAllClouds();
    // Paints twice and refreshes the bubble views of the model's scan nodes.
    void redrawAndRefreshViews();
    // The six fitting values in their stored order.
    void getFittingValues(double& inlier, double& trial, double& minimumInliers, int& iterations,
                          double& convergence, double& sixth) const;
    // Shows the scans of the nodes whose names contain name; true when any does.
    bool showNamedScans(const char* name);
    // The coordinate label of every point and the length label of every segment.
    void drawPointChainLabels(const std::vector<Vector>& points);
    // Three objects a tool keeps between its steps (forgetCachedObject clears them).
    ThreeDEntity* getCachedObject(int slot) const { return slot >= 0 && slot < 3 ? cachedObjects[slot] : nullptr; }
    void setCachedObject(int slot, ThreeDEntity* object)
    {
        if (slot >= 0 && slot < 3) cachedObjects[slot] = object;
    }
    // A bend is being dragged: cached objects stay.
    bool isInBendManipulation() const { return bendManipulation; }
    void setInBendManipulation(bool on) { bendManipulation = on; }

    // Scan-point selection passes over display grids and sub-masks, and the
    // fitted cubes' outlines (tools3d/SelectionPasses.cpp). The passes select
    // on the CPU what a GL selection render with the same pick matrix
    // selects: the points whose window position lies in the pick rectangle.
    // The nearest grid point to (x, y) within 100 pixels (fewer than three
    // outline points), else the points inside the outline marked in their
    // grids: 1 with point and owner when a point was found and point was
    // asked for; otherwise a repaint and 0.
    int selectGridPoints(const std::vector<CartImage*>& grids, int x, int y, int pickWidth, int pickHeight,
                         Vector* point, ImageCore** owner, int orientation);
    // Every point of each grid that the current view sees, marked; the
    // steps logged with the time since the caller's start. 0.
    int markGridPointsInView(const std::vector<CartImage*>& grids, long startSeconds, int startMilliseconds);
    // Each sub-mask keeps only its set points inside the outline (its scan
    // image's display grid gives the points).
    void markScanPointsInOutline(const std::vector<SubMask*>& masks, int x, int y, int pickWidth, int pickHeight);
    void drawCubes();
    std::vector<std::unique_ptr<Cube>>& getCubes() { return cubes; }
    // The hit count of the last selection pass; -1 after an overflow, which
    // makes the next pass use the enlarged selection buffer.
    int getSelectionHitCount() const { return selectionHitCount; }
    void setSelectionHitCount(int hits) { selectionHitCount = hits; }
    // The pick region of the last capture: centre x, centre y, width, height.
    const double* getPickRegion() const { return pickRegion; }
    // The grid whose selected point the last nearest-point pass found.
    CartImage* getSelectedGrid() const { return selectedGrid; }

    // Cloud capture from the lasso outline (tools3d/CloudCapture.cpp). Turns
    // the drawn scan points inside the window's outline into a new cloud
    // "cloudNo<n>" (the display grids of shown scan images when there are
    // any, else the shown point grids point by point); the outline is
    // emptied on every path.
    int createCloudFromSelection(int mode);
    // The grid path: the number of display grids found (0: not taken).
    int captureFromDisplayGrids();
    // A cloud from the selected cells of the grids (tagged with their scan nodes).
    void cloudFromGridCells(const std::vector<CartImage*>& grids, const std::vector<RotVkNode*>& nodes);

private:
    std::vector<Vector> rubberBandAnchors;
    ThreeDEntity* cachedObjects[3] = {};
    bool bendManipulation = false;
    std::vector<std::unique_ptr<Cube>> cubes;
    int selectionHitCount = 0;
    double pickRegion[4] = {};
    CartImage* selectedGrid = nullptr;

public:
    // Cutting, construction planes, projection onto a plane, pipe ends, hollowing and blending (tools3d/)
    // Removes a stretch between two picked points from a pipe or a section;
    // 1 when the object was split.
    int cutObject();
    // Picks the two intersecting construction planes of a section of the
    // given kind (fit type); 1 with both set, 0 otherwise.
    int pickConstructionPlanes(Global3DEntity** first, Global3DEntity** second, int sectionKind);
    // The frame, origin and depth of a section profile between two planes;
    // the first plane's host node, or null for nearly parallel planes.
    RotVkNode* prepareProfile(ProfileRequest& request);
    // Extends or cuts the object so that its end chosen by the pick point
    // ends in the plane: non-zero when it does, 0 when nothing was done, -1
    // when the user asked to retry. The word names the object in messages.
    int projectOntoPlane(Global3DEntity*& object, Global3DEntity* plane, Vector* pickPoint, const char* objectWord);
    // Moves a picked end of a pipe, cone, flange or section to a new point.
    int extendEndManually(int type, const char* name);
    // Moves the picked end of a pipe along its axis.
    int movePipeEnd(int type, const char* name);
    // Trims or extends two pipes so that they meet in a mitre.
    int intersectTwoPipes();
    // Turns a solid pipe into a tube.
    int hollowPipe(int type, const char* name);
    // Joins two pipes or two sections into the first.
    int blendPipes();
    // The two construction planes of a section group (its first two
    // children), or picked by the user; the hosting node, null when none.
    RotVkNode* findConstructionPlanePair(ThreeDEntity* group, Global3DEntity** first, Global3DEntity** second,
                                         int sectionKind);

public:
    // Slices, tunnel profiles and volume clipping of the loaded scans (WindowClipping.cpp)
    // The window's slice parameters, made on first use: "slice.asc" in
    // the options' folder for ASCII point files.
    SliceParameters* getSliceParameters();
    // Asks for the slice and writes it: 1 written, 0 cancelled, -1 failed
    // (told). The volume clipping is reset afterwards.
    int createSlice();
    // The points of the loaded scans inside the slab, written to path (in
    // the slab's plane, or in the world): their number, or -1 when the
    // slab has no frame or the file cannot be written (the old file kept).
    int exportSlice(const SliceParameters& parameters, const Vector& position, const Vector& first,
                    const Vector& second, const std::string& path, bool inPlane, double width, double height,
                    double thickness);
    // One profile square to the tunnel axis through origin: 1, or 0 when
    // it cannot be written.
    int exportProfile(const Vector& origin, const Vector& axis, const Vector& up, const std::string& path,
                      double thickness, double halfWidth, double halfHeight);
    // The profiles listed in "<model base name>_profile.asc" of the folder
    // (empty: the options' folder for ASCII point files), written beside it
    // as "<base>_<n>.asc", n counting the profile lines from 0: the number
    // written.
    int exportTunnelProfiles(const std::string& folder);
    // Every loaded scan drops its volume clipping.
    void resetVolumeClipping();
    // Every loaded scan masks its mixed pixels with the values the user
    // gives in the mixed-pixel dialog (asked unless skipDialog; Cancel
    // masks nothing and says so); false when cancelled.
    bool maskMixedPixels(bool skipDialog);
    // Every loaded scan gets its deleted points back.
    void undeletePoints();
    // The sum of count over every object of the model tree.
    int countModelObjects(int (*count)(ThreeDEntity* object, void* data), void* data);

private:
    struct SliceParametersDeleter {
        void operator()(SliceParameters* parameters) const;
    };
    std::unique_ptr<SliceParameters, SliceParametersDeleter> sliceParameters;

public:
    // Plane vertex, intersection and outline tools, point measurement and creation
    // (tools3d/PlaneVertexTools.cpp, PlaneIntersection.cpp, PlaneOutline.cpp,
    // PointMeasurement.cpp). Each tool answers non-zero when the model changed.
    int addPlaneVertex();
    int movePlaneVertex();
    int deletePlaneVertex();
    int projectPlaneVertex();
    int intersectTwoPlanes();
    int intersectThreePlanes(bool concave);
    int placeSurveyPointsAtCorner();
    int defineGroundPlane();
    int redefinePlaneOutline();
    int cutPlaneHole();
    int sweepPlane();
    // The picked plane, or null when cancelled or within 0.001 rad of
    // parallel to the ground plane.
    // parallel (when given) tells the refused plane from a cancel.
    ThreeDEntity* pickPlaneNotParallelToGround(ThreeDEntity* ground, bool* parallel = nullptr);
    int measurePoints();
    int createPoint(bool typed);
    // The position on the plane for the window position (x, y) of a click:
    // along the view line (perspective) or the plane's normal (orthographic)
    // from the near-plane point; false when that line does not meet the plane.
    bool planePositionUnderClick(ThreeDEntity* plane, double x, double y, Vector& world) const;
    // The running total of the last point measurement.
    double getMeasuredTotal() const { return measuredTotal; }

private:
    double measuredTotal = 0.0;

public:
    // Volume capture, constrained re-fit, deletion, interrogation and pipe patches
    // (tools3d/VolumeCapture.cpp, RefitAndDeletion.cpp, PipePatchTools.cpp).
    // Limits every shown scan image to the block that sees the box (centre
    // and sizes in model coordinates): with box, a partial box with a display
    // grid per block; with clip too, the grid points inside the box become a
    // new cloud.
    void captureVolume(const Vector& centre, double sizeX, double sizeY, double sizeZ, unsigned char clip,
                       unsigned char box);
    // Re-fits a picked object of the fit type: mode 0 with a reference
    // orientation, mode 1 with its kind's standard size. 1 when re-fitted.
    int refitObject(int fitType, int mode);
    // Deletes a picked object of the fit type (0 any, 23 any steel section,
    // whose members stay in its place); 1 when deleted.
    int deleteObject(int fitType, bool prompt);
    // Shows the information of a picked object of the fit type (0 any).
    void interrogateObject(int fitType);
    // Patches a reducer, a bend or a valve between two picked pipes; 1 when
    // the model gained an object.
    int patchReducer();
    int patchBend();
    int patchValve(int valveKind);

public:
    // Library components, catalogue placement and object and bend manipulation (tools3d/)
    // Places a catalogue component of the kind (fit type) onto the free end
    // of a picked pipe or component, or between two; 1 when one was made.
    int insertLibraryComponent(int kind);
    // A component chosen from the nozzle tables, placed at position under the
    // active equipment group; true when placed.
    bool placeCatalogueComponent(const Vector& position);
    // Replaces a manipulated bend by a catalogue bend of the solver's angle
    // patched between the bend's two neighbours: the new component, or null
    // (the old bend reconnected) when nothing was replaced.
    class StandardComponent* rebuildStandardBend(class BendSolver* solution, Global3DEntity* bend);
    // Starts the gizmo on a bend between its two pipes (object null: picked):
    // 1 when a manipulation runs.
    int manipulateBend(Global3DEntity* object);
    // Starts the gizmo on a picked object (left button) or its group (middle
    // button): 1 when a manipulation runs (or another hook was active).
    int manipulateObjects();
    // Closes the running manipulation: applied (one undo step, none when
    // nothing moved) or dropped (rolled back).
    int endManipulation(Global3DEntity* unused, bool apply);
    // What an object manipulation has moved so far.
    struct ManipulationAmounts {
        double runTranslation = 0.0;
        double slideDistance = 0.0;
        double rotation = 0.0;
    };
    ManipulationAmounts& getManipulationAmounts() { return manipulationAmounts; }
    class ShapeChain* getActiveChain() const;
    ThreeDEntity* getManipulatedObject() const { return manipulatedObject; }
    // 0 object manipulation, 1 bend manipulation.
    int getManipulationMode() const { return manipulationMode; }
    void setNoSlide(bool on) { manipulationNoSlide = on; }
    // Installs a chain's event functions in the GL view (mouse tracking on).
    void installChainHooks();

private:
    struct ManipulationRun;
    struct ManipulationRunDeleter {
        void operator()(ManipulationRun* run) const;
    };
    std::unique_ptr<ManipulationRun, ManipulationRunDeleter> manipulationRun;
    ManipulationAmounts manipulationAmounts;
    ThreeDEntity* manipulatedObject = nullptr;
    int manipulationMode = 0;
    bool manipulationNoSlide = false;
    // Snapping a flange to its back face measured in a bubble view
public:
    // 1 when the picked flange was slid, 0 otherwise.
    int snapFlangeToBackFace();

public:
    // Pipework healing, steel sections, end patches and extension onto a plane
    // Two picked components of a run joined across their gap when their
    // connectors and sizes agree: the join's result, or 0.
    int healPipeworkRun();
    // A section of the kind between two construction planes (those of the
    // existing section when it has them); the new section, or null.
    Global3DEntity* fitSection(Global3DEntity* existing, int kind);
    // A section measured in a bubble view (see SteelSectionFit.h).
    Global3DEntity* fitSectionFromBubble(RotVkNode* host, int kind, double length, const Vector& position,
                                         const SectionPlacement& placement, const std::string& sizeText);
    // The end patch of the kind (dished end or flange) on a picked pipe: 1 when made, else 0.
    int patchPipeEnd(int kind);
    // The picked end of an object of the kind (0 any) extended or trimmed onto
    // a picked plane: non-zero when it now ends in the plane, else 0.
    int extendToPlane(int kind, const char* noun);

public:
    // Model shift, run steps, plane extents, the selection pulse and the scan-image visit (WindowGeometry.cpp, WindowPulse.cpp, ScanPicking.cpp)
    // Moves the model by minus shift: the root's transform, less the shift,
    // is folded into each child of the root and its inverse into the view's
    // rotation and eye; the root is left at identity. From a root at
    // identity (as every shift leaves it) the picture stays. Repaints.
    virtual void shiftModel(const Vector& shift);
    // Appends to list the object joined at the object's first run end
    // (connector 0, 0) among the owner's members; when that is the previous
    // object, the one joined at the object's other run end instead. Nothing
    // is appended when there is none.
    static void stepAlongRun(std::vector<Global3DEntity*>& list, const Global3DEntity* previous,
                             const Global3DEntity* object, const ThreeDEntity* owner);
    // The smallest and largest axis . (v - origin) over the plane's outline
    // vertices v under the transform (null: the body's own) and their
    // centroid; without vertices the origin, minimum and maximum untouched.
    static Vector planeVertexExtent(class PlaneObject* plane, const Vector& origin, const Vector& axis,
                                    double& minimum, double& maximum, const class SPAtransf* transform);
    // The pulsing colour of objects drawn without a colour of their own:
    // red, green, blue and alpha 0.5, and whether each component is going
    // down. While the options' shading is on each component steps by its
    // own step between the base diffuse colour less and plus the amplitude
    // (within 0 and 1), turning at either end.
    struct SelectionPulse {
        float colour[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        bool down[3] = {true, false, true};
    };
    const SelectionPulse& getSelectionPulse() const { return selectionPulse; }
    // The base diffuse colour, alpha 0.5, directions (down, up, down).
    void resetSelectionPulse();
    // One step of each component.
    void advanceSelectionPulse();
    // How far the pulse swings about the base colour.
    static constexpr float selectionPulseAmplitude = 0.3f;
    // A new frame: the first object drawn without its own colour steps the pulse again.
    void startPulseFrame() { pulseAdvancedThisFrame = false; }
    // Each object steps the pulse (otherwise only the first of a frame).
    bool isPulseEveryObject() const { return pulseEveryObject; }
    void setPulseEveryObject(bool on) { pulseEveryObject = on; }
    // What the pick of a scan point searches first: the display grid of
    // every shown, loaded converted scan under the model node's viewpoints
    // (when scans are drawn) and the grids of its partial boxes that have an
    // image, each given the scan's modelview matrix and tagged with its scan
    // node; the scans' sub-masks go into the second list.
    struct ScanImageVisit {
        std::vector<CartImage*> grids;
        std::vector<RotVkNode*> gridNodes;
        std::vector<SubMask*> masks;
    };
    // The number of grids found.
    int visitScanImagesOfNode(ScanImageVisit& visit) const;

private:
    SelectionPulse selectionPulse;
    bool pulseAdvancedThisFrame = false;
    bool pulseEveryObject = false;

public:
    // CAD-link picking and volumes (WindowCadLink.cpp)
    // The shown scan point nearest to pixel (x, y; y from the top) within a
    // 6 x 6 pick window of the CAD link's view, picked on the CPU so that no
    // drawable of the link size is needed: the point in its scan node's
    // frame and the node. False when no scan point lies in the window.
    bool pickPointOffscreen(int x, int y, Vector& point, RotVkNode*& scanNode);
    // Removes from every loaded scan the partial boxes a CAD-link volume
    // made; how many went.
    int removeVolumeBoxes();

public:
    // The hover highlight's information text
    // The object's comma-separated printout into the options pop-up's
    // information box (the components browser's Object Info page is filled
    // on the way); nothing for null or a kind without a printout.
    void showHoverInformation(ThreeDEntity* object);
    // The kind of window (ModelWindowSlots.cpp): 1 a model window, 0 any other
public:
    int getWindowKind() const { return windowKind; }
    void setWindowKind(int kind) { windowKind = kind; }

private:
    int windowKind = 0;

public:
    // The display-grid cell of the last point pick
    // Whether the last pick over objects or scans answered a display-grid
    // cell, and that cell's scan column and row (kept at the pick: the grid
    // may go before they are read).
    bool lastPickWasGridCell() const { return lastPickGridCell; }
    int getLastPickColumn() const { return lastPickColumn; }
    int getLastPickRow() const { return lastPickRow; }

private:
    bool lastPickGridCell = false;
    int lastPickColumn = 0;
    int lastPickRow = 0;

public:
    // Building from a restored entity list, and the groups a redo refreshes (WindowModelBuild.cpp)
    // Builds the window's model from a restored kernel entity list, each
    // kind of window in its own way: 1 built, 0 when this kind builds none.
    virtual int buildFromEntityList(ENTITY_LIST& list);
    // A group whose members' browser items must be made again once the
    // roll that brought them back is over (once each; null ignored).
    void queueGroupRefresh(ThreeDEntity* group);
    const std::vector<ThreeDEntity*>& groupsToRefresh() const { return refreshQueue; }
    // Makes the browser items of the queued groups' members again under
    // their groups (a queued entry no longer in the window's tree is passed
    // over) and empties the queue without deleting its entries.
    void refreshGroupsAfterRedo();

private:
    std::vector<ThreeDEntity*> refreshQueue;
};

// A model window: its tree has the cloud basket, the clipboard and, for a
// new model, the survey viewpoint.
// Holds a window's redraws for its life: a long operation (registration)
// whose progress steps serve events would otherwise draw the model at each
// step its scans are loaded or unloaded or its nodes moved. The window draws
// once, when the last batch ends, if anything asked for a redraw meanwhile.
class RedrawBatch : public ModelDocument::RedrawHold {
public:
    explicit RedrawBatch(threeDrawClass_c* window) : RedrawHold(window != nullptr ? &window->document() : nullptr) {}
};

class threeDrawMulti_c : public threeDrawClass_c {
public:
    explicit threeDrawMulti_c(bool newModel = true);
    ~threeDrawMulti_c() override;

    // ==== hooked plans and the plan pane (WindowPlans.cpp) ====
    // Hooks the plan file onto the model: into the pane's empty plan when it
    // has one, else as a new plan. 0 added (entity: the plan's entity), 2 the
    // file cannot be read (told, nothing added), 1 not made. Takes data in
    // every case.
    int addHookedPlan(DXFHookedData* data, ENTITY_FLOORPLAN*& entity, float elevation, float scaling,
                      bool extentsKnown, const FloatVector& lower, const FloatVector& upper);
    // The same for a plan file with a placement of its own defaults.
    int addHookedPlan(const std::string& planFile, ENTITY_FLOORPLAN*& entity, float elevation, float scaling,
                      bool extentsKnown, const float lower[3], const float upper[3]);
    // The hooked plan whose file name is the entity's plan file name, or null
    // (logged).
    DXFHooked* retrieveDxfHooked(const ENTITY_FLOORPLAN* entity) const;
    // 0 removed (its entity leaves the plan entity list), 1 not found (logged).
    int removeHookedPlan(DXFHooked* plan);
    // Makes the empty plan when the model has no plan; false (true only
    // when it could not be made).
    bool initEmptyPlan();
    // The plan frame beside the 3D view, made on first use.
    DXFHookedMultiWid* getPlanPane();
    // Puts the plan frame into the splitter that holds the 3D view, under
    // the view (300 to 100), kept small until a plan comes; the window's
    // frame calls it when it is built.
    void placePlanPane(QSplitter* splitter);
    // The hooked plans in the order added (the empty plan included).
    const std::vector<DXFHooked*>& getHookedPlans() const { return hookedPlans.plans; }
    int getPlanCount() const { return static_cast<int>(hookedPlans.plans.size()); }
    // Each hooked plan's view looks from eye at the zoom (the views a saved
    // layout kept).
    void restoreHookedPlanViews(const FloatVector& eye, float zoom);
    // 1-based; 0 none.
    int getActivePlanIndex() const { return activePlanIndex; }
    void setActivePlanIndex(int index);
    DXFHooked* getActivePlan() const;
    // The plan whose file name (as stored, or without its directories) is fileName.
    DXFHooked* findHookedPlan(const std::string& fileName) const;
    // The empty plan (a plan without file) while the model shows one, or null.
    DXFHooked* getEmptyPlan() const;
    // The kernel plan entities of the hooked plans.
    const std::vector<ENTITY_FLOORPLAN*>& getPlanEntities() const { return planEntities; }
    // Keeps the plan frame small (remembering the splitter's sizes) or
    // gives it its remembered size again.
    void collapsePlanPane(bool collapse);
    bool isPlanPaneCollapsed() const { return planPaneCollapsed; }
    // The three switches of the plan on view into the model's layout
    // settings (through the hook the workspace installs); nothing is stored
    // while plans are being built or the window closes.
    void storePlanDisplaySettings(bool scanSites, bool names, bool pictures);
    // The plan view (eye and zoom) into the model's layout settings, written
    // out: false when there is no entry for the model or writing failed.
    bool storePlanView(float x, float y, float z, float zoom);
    struct PlanSettingsHooks {
        void (*storeToggles)(threeDrawMulti_c* window, int planIndex, bool scanSites, bool names,
                             bool pictures) = nullptr;
        bool (*storeView)(threeDrawMulti_c* window, float x, float y, float z, float zoom) = nullptr;
        // Each slot by name and whether it is filled.
        SeamMembers members() const
        {
            return {SEAM_MEMBER(storeToggles), SEAM_MEMBER(storeView)};
        }
    };
    static_assert(sizeof(PlanSettingsHooks) == 2 * sizeof(void (*)()), "a new slot is listed in members()");
    static PlanSettingsHooks setPlanSettingsHooks(const PlanSettingsHooks& hooks);
    // The measuring line on the active plan too.
    void drawMeasuringLineOnPlan(const Vector& from, const Vector& to);
    void drawMeasuringLine(const Vector& from, const Vector& to) override;
    // Every hooked plan fetches its scan sites again at its next drawing.
    void invalidatePlanScanSites();
    // The viewpoint changed: the plans show the sites' current state.
    void refreshHookedPlans() override;
    void setPlanSettingsBusy(bool on) { planSettingsBusy = on; }
    // Made on first use.
    AnnotationStore* getAnnotationStore() override;
    bool hasAnnotationStore() const { return annotationStore != nullptr; }
    // A model read from a file gets the empty plan when it has no hooked
    // plan; false (told in the run log) when it cannot be made.
    bool loadSat() override;

private:
    struct PlanPaneDeleter {
        void operator()(DXFHookedMultiWid* pane) const;
    };
    struct AnnotationStoreDeleter {
        void operator()(AnnotationStore* store) const;
    };
    std::unique_ptr<DXFHookedMultiWid, PlanPaneDeleter> planPane;
    std::unique_ptr<AnnotationStore, AnnotationStoreDeleter> annotationStore;
    std::vector<ENTITY_FLOORPLAN*> planEntities;
    int activePlanIndex = 0;
    // The plans go before their pane (declared after it), whose frame holds
    // their widgets.
    struct HookedPlanList {
        std::vector<DXFHooked*> plans;
        HookedPlanList() = default;
        HookedPlanList(const HookedPlanList&) = delete;
        HookedPlanList& operator=(const HookedPlanList&) = delete;
        ~HookedPlanList();
    };
    HookedPlanList hookedPlans;
    bool planPaneCollapsed = false;
    bool planSettingsBusy = false;

public:
    // Point exports (WindowPointExport.cpp): 1 written, 0 not (declined or told).
    // The loaded scans, each in its viewpoint's frame, as ASCII points: only
    // their active clouds when any scan has one.
    int exportActiveClouds(const char* path) override;
    // One PTX section per loaded scan with points, every subSample-th point.
    int writePointsFile(const char* path, int subSample) override;

public:
    // The plan pane's share of the window from the model's saved layout.
    // The splitter's sizes (view, plan pane): at once when the pane is open,
    // else those it opens with.
    void setPlanPaneSizes(int viewSize, int paneSize);
    // Model window slots (ModelWindowSlots.cpp): plan redraw, activation, the
    // overlay switch, the model node, scan views, the test grid, the frame
    // width and the browser page's model name
    // Redraws the active plan (nothing without one).
    void redrawHookedPlan() override;
    // Activates the window.
    void quit() override;
    // The red scene box and the origin's axes marker, drawn over the scene
    // while the switch is on; it starts from the options' overlay flag.
    void toggleOverlayFlag() override;
    bool isOverlayShown() const { return overlayShown; }
    void drawScene(int mode) override;
    // The current viewpoint node.
    RotVkNode* getModelNode() const override;
    // Every loaded scan's 2D window composes its picture again (a zoomed
    // view rescaled, else its image refreshed) and its bubble viewers
    // redraw. Answers 1.
    int refreshScanViews() override;
    // 1,600 yellow points at the integer positions x, y = -20 ... 19, z = 0.
    static void drawTestGrid();
    // The frame becomes width + 8 wide at its present full height; 1 done,
    // 0 without a frame.
    int resizeFrameWidth(int width);
    // The base title, then the model name on the components browser's page
    // (name, or the window's model name without one).
    void updateTitle(const char* name = nullptr) override;
    // The model's page in the components browser (not owned): its list
    // becomes the window's browser list.
    void setBrowserPage(ComponentsBrowserPage* page);
    ComponentsBrowserPage* getBrowserPage() const { return browserPage; }

private:
    bool overlayShown = overlayFlag;
    ComponentsBrowserPage* browserPage = nullptr;

public:
    // Building from a restored entity list (WindowModelBuild.cpp)
    // The root rebuilds viewpoints, scans, objects and named entries from
    // the list, objects belonging nowhere join "Lost Objects", and the
    // window's model read is completed (its plan); answers 1.
    int buildFromEntityList(ENTITY_LIST& list) override;

    // The model standards from the component engine
    // The standard names the component engine holds for an object type
    // code, added to names; answers their count. The program installs the
    // engine's lookup with its start-up hooks; without one no engine is
    // asked (no catalogue connection, no warning box) and, as with an
    // engine without catalogues, a new model has no standards.
    using StandardNamesSource = int (*)(int typeCode, std::vector<std::string>& names);
    static StandardNamesSource& standardNamesSource();
    // The default standards of a new model, each checked against the
    // engine's names for its type: the default stays when the engine holds
    // it, else the first name the engine lists is taken, else (no names)
    // the type has no standard.
    void takeDefaultStandards();
};

// The active model window's frame made width + 8 wide (resizeFrameWidth);
// 0 when the active window is no model window.
int resizeActiveModelWindow(int width);

// A single-scan window: the 3D window of one scan or point grid opened on
// its own, outside any model (SingleScanWindow.cpp). Its tree is fixed: the
// root "baseNode" with the cloud basket (child 0) and one viewpoint (child
// 1) whose child 0 is the scan node; the scan belongs to the window's holder.
class threeDrawSingle_c : public threeDrawClass_c {
public:
    // Builds the fixed tree and becomes the active 3D window.
    threeDrawSingle_c();
    ~threeDrawSingle_c() override;
    bool isSingleScan() const override { return true; }
    std::string getModelName() const override { return holderName; }
    // The scan image the window shows (not owned; null while none).
    ImageInterface* getScanImage() const override { return scanImage; }
    // The scan node shows the image (not owned), under the image's name; the
    // node's placement is left as it is.
    void setScanImage(ImageInterface* image);

    // ---- the fixed tree and the holder (SingleScanWindow.cpp) ----
    // Root child 1, then its child 0; null when either is missing.
    RotVkNode* getScanNode() const override;
    RotVkNode* getModelNode() const override { return getScanNode(); }
    void setHolder(SingleScanHolder* owner) { holder = owner; }
    SingleScanHolder* getHolder() const { return holder; }
    // The holder's name (the window's own name without a holder).
    std::string getHolderName() const override;
    // The holder's 2D window and bubble viewer; null without a holder.
    twoDrawClass_c* getScanWindow() const;
    BubbleViewer* getScanViewer() const;
    // Closing the window: a tool waiting for a pick ends first (an Escape to
    // the GL view), then the holder goes, and with it the window. Without
    // a holder only the Escape is sent.
    void dismiss();
    // The window becomes active, then goes with its holder (nothing more
    // without a holder).
    void quit() override;
    // The scan as PTX, untransformed, every subSample-th point: 1 written,
    // 0 not (no scan with points, declined or told).
    int writePointsFile(const char* path, int subSample) override;
    // A single-scan model: the fixed tree's nodes take the list's groups and
    // objects by level (no node is made); answers 1.
    int buildFromEntityList(ENTITY_LIST& list) override;

private:
    ImageInterface* scanImage = nullptr;
    SingleScanHolder* holder = nullptr;
};
