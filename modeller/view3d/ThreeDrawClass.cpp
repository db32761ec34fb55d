/*
 * Implements the base of the model and single-scan windows, and the constructor of the model
 * window. The window holds a ModelDocument and gives it callbacks, through which the document and
 * its tree nodes redraw, query the view and update the undo state. Activation hands a program-wide
 * active role from one window to another, and the main window's Undo and Redo follow it. Static
 * hooks join the window to entity synchronisation, those main window actions and the options
 * dialog. The GL widget, the frame and the History menu can each be absent, so the code tests for
 * them before use.
 */
#include "ThreeDrawClass.h"

#include "core/Seam.h"
#include "Options3DDialog.h"
#include "core/SeamStatus.h"

#include "ActiveThreeDrawWindow.h"
#include "ModelWindow.h"
#include "OglClass.h"
#include "ThreeDrawFrame.h"
#include "WindowPlacement.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/ObjectDrawing.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/ModelTrace.h"
#include "modeller/model/ModellingControl.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/KernelCalls.h"

#include "modeller/model/ModelRebuild.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/solids/ATTRIB_LABEL.h"
#include "modeller/shell/CommandLineSwitches.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/shell/RunLog.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "core/StringCipher.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/ApiBracket.h"
#include "kernel/History.h"
#include "kernel/KernelFile.h"

#include "modeller/shell/DebugFlags.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <GL/gl.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include <cctype>
#include <cstdio>
#include <cstring>

// The callbacks capture this and are stored in doc, which belongs to the window. Each one asks the
// window when it runs, so it answers with the state of that moment and not with a snapshot from
// construction.
threeDrawClass_c::threeDrawClass_c()
{
    ModelDocument::Notifications& notify = doc.notifications();
    notify.redraw = [this] { repaint(); };
    notify.undoRedoChanged = [this] { updateUndoRedoSensitivity(); };
    notify.status = [](const std::string& text) { showStatusMessage(text.c_str()); };
    notify.titleChanged = [this] { updateTitle(); };
    notify.nodeGoing = [this](RotVkNode* node) {
        // Without this the window would keep a pointer to a node that is gone, and the viewingNode
        // callback below would hand it out.
        if (viewingNode == node) viewingNode = nullptr;
    };
    notify.objectsSynced = [this](DELTA_STATE* rolled) {
        // The hook is looked up at each notification, so one installed after this window was made
        // still serves it. With none installed nothing happens.
        if (objectSyncHook() != nullptr) objectSyncHook()(this, rolled);
    };
    notify.rollEnded = [this] { refreshGroupsAfterRedo(); };
    notify.buildFromEntityList = [this](ENTITY_LIST& list) { buildFromEntityList(list); };
    notify.collectExportBodies = [this](std::string& bytes, bool text, int majorVersion) {
        return collectExportBodies(bytes, text, majorVersion);
    };
    // What the tree's nodes ask of the window.
    notify.viewingNode = [this] { return viewingNode; };
    notify.setViewpointNode = [this](RotVkNode* node) { setViewpointNode(node); };
    notify.modelName = [this] { return getModelName(); };
    notify.holderName = [this] { return getHolderName(); };
    notify.browserList = [this] { return browserList; };
    notify.addPointGrid = [this](ImageInterface* grid) { addPointGrid(grid); };
    notify.removePointGrid = [this](const ImageInterface* grid) { removePointGrid(grid); };
    notify.setDrawStride = [this](int stride) { setOglClassSubDraw(stride); };
    notify.toggleNodeExtras = [this] { toggleNodeExtras(); };
    notify.scanImage = [this] { return getScanImage(); };
    notify.modellingControlList = [this] { return getModellingControl(); };
    // The written return type matters: a deduced one would be a plain int, and the caller could no
    // longer change the window's own counter through the result.
    notify.modellingControlSetupCounter = [this]() -> int& { return modellingControlSetupCounter(); };
    notify.clearHighlights = [this] { clearHighlights(); };
    notify.redrawHighlighted = [this] { redrawHighlighted(); };
    notify.isPerspective = [this] { return isPerspective(); };
    notify.eyePosition = [this] { return getEyePosition(); };
    // The two view matrices go out as pointers into the window, not as copies. A holder sees later
    // changes of the view and must not keep the pointer longer than the window lives.
    notify.viewRotation = [this]() -> const double* { return viewRotation; };
    notify.viewTranslation = [this]() -> const double* { return viewTranslation; };
    notify.holdRedraws = [this] { holdRedraws(); };
    notify.releaseRedraws = [this] { releaseRedraws(); };
    // What the modelled objects ask of the window that shows them.
    notify.lookAt = [this](const Vector& centre) {
        setViewCentre(centre);
        // The eye goes 2 units from the centre against y, so that the direction (0, 1, 0) set next
        // points at the centre. For a centre of (10, 5, 3) the eye is at (10, 3, 3).
        setEyePosition(centre.x, centre.y - 2.0, centre.z);
        setViewpoint(Vector(0, 1, 0), Vector(0, 0, 1));
        repaint();
    };
    notify.setCurrentEntity = [this](ThreeDEntity* entity) { setCurrentEntity(entity); };
    notify.manipulation = [this] { return &getManipulationState(); };
    notify.isModellingControlShown = [this] { return isModellingControlShown(); };
    notify.isHighlightOnlyRedraw = [this] { return isHighlightOnlyRedraw(); };
    notify.isClearHighlights = [this] { return isClearHighlights(); };
    notify.setObjectMaterial = [this](bool highlighted, const float colour[4], bool storedColour,
                                      bool defaultColour) {
        setObjectMaterial(highlighted, colour, storedColour, defaultColour);
    };
    notify.newFacetListId = [this] { return newFacetListId(); };
    notify.facetBody = [this](BODY* body, int listId) { return facetBody(body, listId); };
    notify.projectToScreen = [this](const Vector& world) { return projectToScreen(world); };
    notify.unprojectFromScreen = [this](double x, double y, double depth) {
        return unprojectFromScreen(x, y, depth);
    };
    notify.viewerPosition = [this] { return getViewerPosition(getRootNode()); };
    notify.viewCentre = [this] { return getViewCentre(); };
    notify.saveSelectedGroups = [this] { saveSelectedGroups(); };
    notify.queueGroupRefresh = [this](ThreeDEntity* group) { queueGroupRefresh(group); };
    notify.annotationStore = [this] { return getAnnotationStore(); };
    notify.currentEntity = [this] { return getCurrentEntity(); };
    notify.decimationPercentage = [this] { return getDecimationPercentage(); };
    notify.thinningDistance = [this] { return getThinningDistance(); };
    notify.setThinningDistance = [this](double spacing) { setThinningDistance(spacing); };
    notify.pickObject = [this](int wantedType) { return pickObject(wantedType, nullptr); };
    notify.redrawAndRefreshViews = [this] { redrawAndRefreshViews(); };
    notify.setNodeExtras = [this](bool on) { setNodeExtras(on); };
    notify.fittingValues = [this](double& inlier, double& trial, double& minimumInliers, int& iterations,
                                  double& convergence, double& sixth) {
        getFittingValues(inlier, trial, minimumInliers, iterations, convergence, sixth);
    };
    notify.isSingle = [this] { return isSingle(); };
    notify.selectedCloud = [this] { return getSelectedObject(); };
    notify.addObjectToNode = [this](ThreeDEntity* object, RotVkNode* node, ThreeDEntity* group) {
        return addObjectToNode(object, node, group);
    };
    notify.scanSitePositions = [this] {
        std::vector<ScanSite> sites;
        getScanSites(this, sites, -1e9, 1e9);
        std::vector<Vector> positions;
        positions.reserve(sites.size());
        // Only the position of each site is passed on, in the order getScanSites gave them.
        for (const ScanSite& site : sites) positions.push_back(site.position);
        return positions;
    };
    notify.planDetached = [this] { loadSat(); };
    // The document's fresh stream: nothing to undo or redo.
    updateUndoRedoSensitivity();
    // The option record's defaults from the program's options: clipping,
    // flying sensitivity, strides and lighting (a window made without the
    // program's command object keeps the record's own defaults).
    if (pyxFnc != nullptr)
        initialiseFromOptions();
    resetSelectionPulse();
    // Registering comes last, when the callbacks and the options are in place for whoever finds
    // the window.
    registerThreeDrawWindow(this);
}

// The derived part of the window is already gone here, so a virtual call made while the document
// closes reaches this class's version. That is why threeDrawSingle_c destroys its tree in its own
// destructor, before this one runs.
threeDrawClass_c::~threeDrawClass_c()
{
    // A view that outlives its window no longer reaches it.
    if (oglClass != nullptr)
        oglClass->getViewSlots() = ViewSlots();
    forgetActiveThreeDrawWindow(this);
    unregisterThreeDrawWindow(this);
    forgetPlacementWindow(this);
    // The tree's nodes still reach the window while they go.
    viewingNode = nullptr;
    // The document closes while the window's members still exist, because its callbacks go on
    // using them until the nodes are gone.
    doc.close();
    destroyMenus();
    doc.clearActiveGroups();
}

// ---------------------------------------------------------------- lights

namespace {
// Where the record's further lighting values keep the front material's
// ambient colour and shininess, the light model's ambient colour and the
// two-sided switch.
constexpr int frontAmbientValues = 0;
// A colour takes four floats: the front ambient fills 0 to 3 and the light model's ambient 9 to
// 12, which puts the two-sided switch at 13. Moving one of these indices means moving the stored
// values with it.
constexpr int shininessValue = 8;
constexpr int modelAmbientValues = 9;
constexpr int twoSidedValue = 13;
}  // namespace

// Needs the window's GL context to be current, since it writes the material, the light model, all
// eight lights and the stipple pattern straight into GL state.
void threeDrawClass_c::setUpLights()
{
    glMaterialfv(GL_FRONT, GL_AMBIENT, lightingValues + frontAmbientValues);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, objectColour);
    glMaterialfv(GL_FRONT, GL_SPECULAR, objectSpecular);
    // GL takes shininess in 0 to 128 only.
    glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(lightingValues[shininessValue], 0.0f, 128.0f));
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, lightingValues + modelAmbientValues);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, lightingValues[twoSidedValue] != 0.0f ? GL_TRUE : GL_FALSE);
    for (int i = 0; i < 8; ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        const LightRecord& record = lightTable[i];
        glLightfv(light, GL_AMBIENT, record.ambient);
        glLightfv(light, GL_DIFFUSE, record.diffuse);
        glLightfv(light, GL_SPECULAR, record.specular);
        // GL transforms a light position by the modelview matrix in force at this call, so the
        // matrix the caller has loaded decides where the lights stand relative to the view.
        glLightfv(light, GL_POSITION, record.position);
    }
    glEnable(GL_LIGHTING);
    for (int i = 0; i < 8; ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        // Lights that are off are disabled explicitly, because GL keeps a light enabled from an
        // earlier call until told otherwise.
        if (lightTable[i].on)
            glEnable(light);
        else
            glDisable(light);
    }
    // Half-tone drawing (a one-pixel checkerboard) for whatever enables the stipple.
    GLubyte checkerboard[128];
    // The pattern is 32 by 32 bits, 4 bytes a row. 0xAA is 10101010 and 0x55 is 01010101, so each
    // row is shifted by one pixel against the one before it.
    for (int row = 0; row < 32; ++row)
        for (int b = 0; b < 4; ++b) checkerboard[row * 4 + b] = (row % 2 == 0) ? 0xAA : 0x55;
    glPolygonStipple(checkerboard);
}

void threeDrawClass_c::setViewpointNode(RotVkNode* node)
{
    // A model window's hooked plans follow the viewpoint.
    refreshHookedPlans();
    viewingNode = node;
    // Null, the root and a node marked view static leave the view matrices as they were; only
    // viewingNode changes for them. Any other node's rotation and translation are copied, so
    // moving the node later does not move the view by itself.
    if (node != nullptr && node != getRootNode() && node->getViewStatic() == 0) {
        std::memcpy(viewRotation, node->getRotationMatrix(), sizeof viewRotation);
        std::memcpy(viewTranslation, node->getTranslationMatrix(), sizeof viewTranslation);
    }
}

std::string threeDrawClass_c::getModelName() const { return doc.getModelName(); }

void threeDrawClass_c::setViewFrame(const Vector& centre, const double orientation[9])
{
    frameCentre = centre;
    // The size is taken from the member, because the array parameter is really a pointer and its
    // sizeof would be that of a pointer.
    std::memcpy(frameOrientation, orientation, sizeof frameOrientation);
}

// ---------------------------------------------------------------- the two kinds of window

threeDrawMulti_c::threeDrawMulti_c(bool newModel)
{
    // What only a model window holds: its plans and annotations.
    ModelDocument::Notifications& notify = document().notifications();
    notify.hookedPlans = [this]() -> const std::vector<DXFHooked*>& { return getHookedPlans(); };
    // The plan entity that addHookedPlan hands back is dropped here; the caller of the callback
    // gets no handle to it.
    notify.hookPlan = [this](DXFHookedData* data, float scale) {
        ENTITY_FLOORPLAN* entity = nullptr;
        addHookedPlan(data, entity, 0.0f, scale, false, FloatVector(), FloatVector());
    };
    notify.initEmptyPlan = [this] { return initEmptyPlan(); };
    notify.existingAnnotationStore = [this] { return hasAnnotationStore() ? getAnnotationStore() : nullptr; };
    // The standards a model starts with, as far as the catalogues hold them.
    takeDefaultStandards();
    // The tree is made after the plan callbacks are installed, so its nodes can already use them.
    createTree();
    // A new model finds its files afresh.
    clearSearchPathCache();
    setWindowKind(1);
    // Only a new model gets a viewpoint here; otherwise the tree is left as createTree made it.
    if (newModel) {
        auto* survey = new RotVkNode(this, getRootNode(), "ViewNode");
        survey->setName("Survey");
    }
}

// ---------------------------------------------------------------- undo and redo

int threeDrawClass_c::undo() { return doc.undo(); }

int threeDrawClass_c::redo() { return doc.redo(); }

// The viewing node is forgotten first, so that a callback running while the nodes go cannot answer
// with a deleted one.
void threeDrawClass_c::destroyTree()
{
    viewingNode = nullptr;
    doc.destroyTree();
}

// The accessor returns a reference, so the same call both reads and installs the hook. Being a
// static inside the function, the hook exists from the first call on, even when that comes from
// another file's static initialiser.
threeDrawClass_c::ObjectSyncFunction& threeDrawClass_c::objectSyncHook()
{
    static ObjectSyncFunction hook = nullptr;
    return hook;
}

// Until this has run, the objectsSynced callback of every window does nothing.
void installEntitySync() { threeDrawClass_c::objectSyncHook() = syncEntitiesWithKernel; }

// ---------------------------------------------------------------- window base

void threeDrawClass_c::setWindowSize(int width, int height)
{
    // The size is held in 16 bits, so the largest width or height it can represent is 32767.
    windowWidth = static_cast<std::int16_t>(width);
    windowHeight = static_cast<std::int16_t>(height);
}

int threeDrawClass_c::toggleScanDrawFlag()
{
    scanDrawFlag = scanDrawFlag != 0 ? 0 : 1;
    return scanDrawFlag;
}

// A step set before the widget existed is passed on now; setOglClassDeltaInc stores it for this
// purpose. Null detaches the widget.
void threeDrawClass_c::setOglClass(OglClass* widget)
{
    oglClass = widget;
    if (oglClass) oglClass->setDeltaIncrement(oglDeltaInc);
}

void threeDrawClass_c::setOglClassDeltaInc(double value)
{
    oglDeltaInc = value;
    if (oglClass) oglClass->setDeltaIncrement(value);
}

// Moves the near plane without a redraw; setNear adds one. A value at or beyond the far plane is
// pulled back in front of it: with far at 100, asking for 150 gives 99.998.
void threeDrawClass_c::setOglClassNearr(double value)
{
    if (threeDrawDebug) runLog << "setOglClassNearr" << std::endl;
    value = std::max(value, 0.001);
    if (value >= oglFar) value = oglFar - 0.002;
    oglNear = value;
    if (threeDrawDebug) runLog << "near, far = " << oglNear << " " << oglFar << std::endl;
}

// The mirror of setOglClassNearr: the near plane stays put and the far one gives way. With near at
// 5, asking for 3 gives 5.002. When both planes change, the order of the two calls can therefore
// alter the result.
void threeDrawClass_c::setOglClassFarr(double value)
{
    if (threeDrawDebug) runLog << "setOglClassFarr" << std::endl;
    value = std::max(value, 0.001);
    if (value <= oglNear) value = oglNear + 0.002;
    oglFar = value;
    if (threeDrawDebug) runLog << "near, far = " << oglNear << " " << oglFar << std::endl;
}

void threeDrawClass_c::setNear(double value)
{
    setOglClassNearr(value);
    repaint();
}

void threeDrawClass_c::setFar(double value)
{
    setOglClassFarr(value);
    repaint();
}

void threeDrawClass_c::pickCloudInside()
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::pickCloud : THIS FUNCTION COMMENTED OUT !!" << std::endl;
}

void threeDrawClass_c::pickCloudOutside()
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::pickCloud : THIS FUNCTION COMMENTED OUT !!" << std::endl;
}

bool threeDrawClass_c::toggleSubDrawEnabled()
{
    // Switches between full drawing (1) and the stored stride: with a store of 4 the stride goes
    // 1, 4, 1. The max keeps a store of 0 or less from becoming the stride. The stride being left
    // is not saved here.
    oglSubDraw = oglSubDraw == 1 ? std::max(oglSubDrawStore, 1) : 1;
    subDrawEnabled = !subDrawEnabled;
    repaint();
    return subDrawEnabled;
}

// Cuts at the last slash or backslash, so paths of both styles work: "jobs/plant.x" gives
// "plant.x". A name without a separator, or one that ends in a separator such as "jobs/", comes
// back whole.
std::string threeDrawClass_c::getModelFileName() const
{
    const std::string& fileName = doc.getFileName();
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash == std::string::npos) return fileName;
    const std::string part = fileName.substr(slash + 1);
    return part.empty() ? fileName : part;
}

void threeDrawClass_c::updateTitle(const char* name)
{
    // The name goes into the document even when there is no frame to show it. Null keeps the
    // present name and only rebuilds the title, for instance after the modified state changed.
    if (name != nullptr) doc.setFileName(name);
    ThreeDrawFrame* holder = frameOfWindow(this);
    if (holder == nullptr || holder->getFrame() == nullptr) return;
    std::string title = getModelFileName();
    if (doc.isModified()) title += " (modified)";
    holder->getFrame()->setTitle(QString::fromUtf8(title.c_str()));
}

// Does nothing without a widget or before the widget has its context; GL calls that follow then go
// to whatever context was current before.
void threeDrawClass_c::makeCurrent()
{
    if (oglClass != nullptr && oglClass->context() != nullptr) oglClass->makeCurrent();
}

void threeDrawClass_c::showAsInactive()
{
    if (ThreeDrawFrame* holder = frameOfWindow(this))
        if (holder->getFrame() != nullptr) holder->getFrame()->deActivateButton();
}

void threeDrawClass_c::showAsActive()
{
    if (ThreeDrawFrame* holder = frameOfWindow(this))
        if (BackingFrame* frame = holder->getFrame()) {
            frame->raise();
            frame->activateButton();
        }
}

// The order counts: the old window lets go, this window's context becomes current, and only then
// does it take the active role and raise its frame.
void threeDrawClass_c::activateThreeDrawClass()
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::activateThreeDrawClass" << std::endl;
    // The active window, this one too, is let go first: the main window's
    // actions are switched off and on again.
    if (threeDrawClass_c* active = activeThreeDrawWindow()) {
        active->showAsInactive();
        setActiveThreeDrawWindow(nullptr);
    }
    makeCurrent();
    setActiveThreeDrawWindow(this);
    showAsActive();
    // This waits until the switch is done, because setUndoEnabled and setRedoEnabled drive the
    // main window's actions only for the active window, or when none is active.
    updateUndoRedoSensitivity();
}

void threeDrawClass_c::activateOnClick()
{
    // Remembered before the switch, since afterwards the active window is this one.
    threeDrawClass_c* previous = activeThreeDrawWindow();
    activateThreeDrawClass();
    if (previous == nullptr || previous == this) return;
    // An Escape ends whatever pick the other window is waiting for.
    if (OglClass* widget = previous->getOglClass()) {
        // sendEvent delivers the key before it returns and does not take ownership of it, so the
        // event can live on the stack and the other window has handled it by the end of the call.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        QApplication::sendEvent(widget, &press);
    }
}

// The hook's first argument chooses the action, true for Undo and false for Redo; the second is
// whether that action is enabled. It starts as null, and the callers test for that.
threeDrawClass_c::UndoRedoActionHook& threeDrawClass_c::undoRedoActionHook()
{
    static UndoRedoActionHook hook = nullptr;
    return hook;
}

namespace {
// The window's 3D options dialog: made on first use, titled with the model
// and coloured like the frame; shown again afterwards.
void showWindowOptionsDialog(threeDrawClass_c* window)
{
    if (window == nullptr) return;
    if (Options3DPopUp* dialog = window->getDialog()) {
        dialog->showFrame();
        return;
    }
    // The name comes from a temporary string, so the pointer is valid only until this call
    // returns.
    options3DPromptBox(window, window->getModelName().c_str(), window->getBorderColour());
}
}  // namespace

// This hook starts with a working default, unlike the sync and undo hooks, which start as null.
// Installing another function replaces the dialog for all windows.
threeDrawClass_c::WindowHook& threeDrawClass_c::showOptionsDialogHook()
{
    static WindowHook hook = &showWindowOptionsDialog;
    return hook;
}

namespace {
// The main window's Undo and Redo are the active window's: a window in the
// background (a model opened for a report, a picture) noting or resetting
// its history leaves them alone.
bool followsMainWindowEntries(const threeDrawClass_c* window)
{
    const threeDrawClass_c* active = activeThreeDrawWindow();
    // With no active window any window may set the entries, which covers the moment in
    // activateThreeDrawClass between letting go of the old window and taking the role.
    return active == nullptr || active == window;
}
}  // namespace

// Brings up to three places into line: the main window's action, this window's History menu and
// its Modelling Control. Only the first depends on the window being active.
void threeDrawClass_c::setUndoEnabled(bool on)
{
    if (undoRedoActionHook() != nullptr && followsMainWindowEntries(this)) undoRedoActionHook()(true, on);
    if (historyMenu != nullptr && !historyMenu->actions().isEmpty()) {
        if (threeDrawDebug) runLog << "setTLHCMenuUndoSensitivity ==> " << historyMenu << std::endl;
        // The action is found by position, so it relies on setUpMenus adding Undo first and Redo
        // second. An entry put before them would be switched in their place.
        historyMenu->actions().at(0)->setEnabled(on);
    }
    if (ModellingControl* control = ModellingControl::of(this, false)) control->setUndoEnabled(on);
}

void threeDrawClass_c::setRedoEnabled(bool on)
{
    if (undoRedoActionHook() != nullptr && followsMainWindowEntries(this)) undoRedoActionHook()(false, on);
    // Redo is the second entry, so at least two must exist before index 1 is read.
    if (historyMenu != nullptr && historyMenu->actions().size() > 1) {
        if (threeDrawDebug) runLog << "setTLHCMenuRedoSensitivity ==> " << historyMenu << std::endl;
        historyMenu->actions().at(1)->setEnabled(on);
    }
    if (ModellingControl* control = ModellingControl::of(this, false)) control->setRedoEnabled(on);
}

void threeDrawClass_c::updateUndoRedoSensitivity()
{
    setUndoEnabled(isUndoEnabled());
    setRedoEnabled(isRedoEnabled());
}

void threeDrawClass_c::setUpMenus(QMenu* frameMenu)
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::setUpMenus()" << std::endl;
    if (frameMenu == nullptr) return;
    // An earlier History menu is deleted first, so a repeated call does not leave the old one
    // behind.
    destroyMenus();
    historyMenu = new QMenu("&History");
    historyMenu->addAction("&Undo", [this] { undo(); });
    historyMenu->addAction("&Redo", [this] { redo(); });
    // Qt's addMenu does not take ownership of the submenu and the menu was made without a parent,
    // so the window keeps the pointer and destroyMenus deletes it.
    frameMenu->addMenu(historyMenu);
    frameMenu->addAction("&Options", [this] {
        if (showOptionsDialogHook() != nullptr) showOptionsDialogHook()(this);
    });
    // New menu actions start enabled, so the entries take the document's real state at once.
    updateUndoRedoSensitivity();
}

void threeDrawClass_c::destroyMenus()
{
    if (threeDrawDebug) runLog << "void threeDrawClass_c::destroyMenus()" << std::endl;
    delete historyMenu;
    // The null tells setUndoEnabled and setRedoEnabled that there is no menu. It also makes a
    // second call harmless, since deleting null does nothing.
    historyMenu = nullptr;
}

// Answers 0 when the window has no frame, so 0 can also mean that no colour is known.
int threeDrawClass_c::getBorderColour() const
{
    const ThreeDrawFrame* holder = frameOfWindow(this);
    return holder != nullptr && holder->getFrame() != nullptr ? holder->getFrame()->getBorderColour() : 0;
}

int threeDrawClass_c::getBorderColourOf(const threeDrawClass_c* window)
{
    return window != nullptr ? window->getBorderColour() : 0;
}

void threeDrawClass_c::resizeFrame(int width, int height)
{
    if (ThreeDrawFrame* holder = frameOfWindow(this))
        if (BackingFrame* frame = holder->getFrame()) frame->setBorder(width, height, true, -1, -1);
}

namespace {
// The size the link's viewpoint requests applied last, for all windows.
int appliedViewportWidth = -1;
// The -1 start values match no real size, so the first request is applied.
int appliedViewportHeight = -1;
}  // namespace

void threeDrawClass_c::setViewportSize(int width, int height)
{
    // A repeat of the size applied last returns early, which spares the frame a resize per
    // viewpoint request. A request of 800 by 600 makes the frame 808 by 628.
    if (width == appliedViewportWidth && height == appliedViewportHeight) return;
    // The frame's borders and title bar around the GL widget.
    resizeFrame(width + 8, height + 28);
    appliedViewportWidth = width;
    appliedViewportHeight = height;
}

// The seams declared here, in the list the start-up checks.
namespace {
// A listing holds a test and not its answer: the hook is read when the lambda is called, so hooks
// installed after static initialisation are still seen as set.
const SeamListing listedSeam1("threeDrawClass_c::objectSyncHook", [] { return static_cast<bool>(threeDrawClass_c::objectSyncHook()); });
const SeamListing listedSeam2("threeDrawClass_c::undoRedoActionHook", [] { return static_cast<bool>(threeDrawClass_c::undoRedoActionHook()); });
const SeamListing listedSeam3("threeDrawClass_c::showOptionsDialogHook", [] { return static_cast<bool>(threeDrawClass_c::showOptionsDialogHook()); });
}  // namespace

bool threeDrawClass_c::isDrawingOverBubble() const { return bubbleOverlayDrawing(); }
