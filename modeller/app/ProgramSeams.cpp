#include "ProgramSeams.h"
#include "ProgramSeamsBrowser.h"

#include "GlobalOptionsHooks.h"
#include "ModelWindowEntries.h"
#include "PyxCommandObject.h"
#include "PyxInterface.h"
#include "StandardsPageHooks.h"
#include "ViewServices.h"
#include "VxWorkSpace.h"

#include <MainWindowWidgets.h>
#include <MessageBox.h>
#include <ProgressBox.h>
#include <RunLog.h>

#include <core/KdTree.h>
#include <modeller/annotations/Annotation.h>
#include <modeller/annotations/AnnotationStore.h>
#include <modeller/bubble/BubbleMeasuring.h>
#include <modeller/bubble/BubbleSectionCatalogue.h>
#include <modeller/bubble/BubbleViewer.h>
#include <modeller/cadlinkserver/LinkServer.h>
#include <modeller/pipework/CatalogueModelHooks.h>
#include <modeller/pipework/ObjectClassSlotsInstall.h>
#include <modeller/database/DatabaseConnection.h>
#include <modeller/database/editor/DatabaseConnectionEditor.h>
#include <modeller/dialogs/ScanProcessingPrompts.h>
#include <modeller/dialogs/TimedCancel.h>
#include <modeller/dialogs/ViewpointAndLabelDialogs.h>
#include <modeller/entities/BranchExport.h>
#include <modeller/entities/EntityHost.h>
#include <modeller/entities/EntityPlacementTarget.h>
#include <modeller/entities/EntitySync.h>
#include <modeller/entities/EntityTypes.h>
#include <modeller/entities/Global3DEntity.h>
#include <modeller/entities/ModCntrlFunctions.h>
#include <modeller/entities/NodeCommands.h>
#include <modeller/entities/ObjectMenus.h>
#include <modeller/entities/ThreeDEntity.h>
#include <modeller/model/CloudRegistration.h>
#include <modeller/view3d/dialogs/RegistrationWindowsInstall.h>
#include <modeller/model/ImageNode.h>
#include <modeller/model/ModelItems.h>
#include <modeller/model/ModelRebuild.h>
#include <modeller/model/ModelReference.h>
#include <modeller/model/ModelServices.h>
#include <modeller/model/NodeMenuHooks.h>
#include <modeller/model/NodeMenus.h>
#include <modeller/model/RegistrationTable.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/model/TreeRegistration.h>
#include <modeller/options/GlobalOptionsStandardsTab.h>
#include <modeller/options/LengthUnitsPopUp.h>
#include <modeller/orthophoto/PlanViewGenerator.h>
#include <modeller/orthophoto/PlanViewPopUp.h>
#include <modeller/components/standards/ComponentCategory.h>
#include <modeller/view3d/dialogs/StandardsPromptBox.h>
#include <modeller/primitives/PlaneObject.h>
#include <modeller/view3d/dialogs/ModelChooser.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/shell/BrowserEntries.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/shell/ComponentsBrowser.h>
#include <modeller/shell/GenericContextMenu.h>
#include <modeller/shell/ListEntityHooks.h>
#include <modeller/shell/ProcessFlags.h>
#include <modeller/tools3d/ComponentInsertion.h>
#include <modeller/tools3d/SurveyImport.h>
#include <modeller/tools3d/ToolPicks.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <modeller/view3d/ModelBuild.h>
#include <modeller/view3d/ModelWindow.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ToolFramework.h>
#include <modeller/view3d/ViewInteraction.h>
#include <modeller/view3d/WindowCadLink.h>
#include <modeller/view3d/WindowClipping.h>
#include <modeller/view3d/WindowCommands.h>
#include <modeller/view3d/WindowPlacement.h>
#include <modeller/view3d/WindowPointExport.h>
#include <scan/images/CartImage.h>
#include <scan/targets/CompBrowserEntry.h>
#include <scan/regions/ImageRegionHooks.h>
#include <scan/volumes/PointThinning.h>
#include <scan/support/ProgramHookInstallers.h>
#include <scan/images/WZCImageCore.h>

#include <core/fit/RobustFitter.h>

#include <QOpenGLContext>

#include <cstring>
#include <memory>

namespace {

// The library modules' progress hooks take C texts and plain numbers.
int startProgressHook(const char* title, int steps, int withCancel)
{
    return startProgressPromptBox(title ? title : "", steps, withCancel != 0);
}
void updateProgressHook(int step, int steps, int absolute)
{
    updateProgressMeter(static_cast<unsigned>(step), static_cast<unsigned>(steps), absolute != 0);
}
void textProgressHook(const char* text) { setProgressText(text ? text : ""); }
void endProgressHook() { killProgressMeter(); }
// A remark of the scan library: the run log and the status line, no box.
void scanNoteHook(const char* text)
{
    runLog << (text ? text : "") << std::endl;
    showStatusMessage(text ? text : "");
}

// The annotation's label in the dialog the browser's entries rename with.
bool renameAnnotationPromptBox(const std::string& current, std::string& result)
{
    return renameObjectPromptBox(current, "Enter New Name", "New Name", result);
}

}  // namespace

WorkspaceSettings* layoutOfModel(threeDrawMulti_c* window)
{
    auto* workspace = dynamic_cast<VxWorkSpace*>(getWorkspace());
    if (workspace == nullptr || window == nullptr || window->getFileName().empty())
        return nullptr;
    WorkspaceSettings& settings = workspace->selectSettings(window->getFileName());
    return settings.current() != nullptr ? &settings : nullptr;
}

namespace {

// The plan frame's toggles and the plan on view, kept in the model's layout.
void storePlanToggles(threeDrawMulti_c* window, int planIndex, bool scanSites, bool names, bool pictures)
{
    if (WorkspaceSettings* layout = layoutOfModel(window))
        layout->setPlan(planIndex, pictures, scanSites, names);
}

// A plan's view (the model's eye and the plan's zoom), kept in the model's layout.
bool storePlanView(threeDrawMulti_c* window, float x, float y, float z, float zoom)
{
    WorkspaceSettings* layout = layoutOfModel(window);
    if (layout == nullptr)
        return false;
    WindowLayout* entry = layout->current();
    entry->floorXPos = x;
    entry->floorYPos = y;
    entry->floorZPos = z;
    entry->floorZoom = zoom;
    return entry->save();
}

// The plan view a model's layout keeps, for the model's build from its file.
bool storedPlanView(threeDrawMulti_c* window, StoredPlanView& view)
{
    WorkspaceSettings* layout = layoutOfModel(window);
    return layout != nullptr && layout->getPlan(view.planIndex, view.x, view.y, view.z, view.zoom);
}

// A node's annotation store is its model window's, once the window made one.
AnnotationStore* annotationStoreOfModelNode(RotVkNode* node)
{
    auto* model = node != nullptr ? dynamic_cast<threeDrawMulti_c*>(node->getWindow()) : nullptr;
    return model != nullptr && model->hasAnnotationStore() ? model->getAnnotationStore() : nullptr;
}
int currentStepHook() { return static_cast<int>(currentProgressStep()); }

// Hands the progress and message services to the modules without a GUI that
// exist so far, in the order of the registration table.
void registerGuiServices()
{
    setCoreMessageHook(showMessage);  // the scan file core
    // A fit that fails tells why (too little support, too few inliers)
    // before the command says it was unsuccessful.
    setFitterMessageHook(showMessage);
    WZCImageCore::setMessageHook(showMessage);
    setScanNoteHook(scanNoteHook);
    setKdProgressBegin([](const char* title, int steps, bool withCancel) {
        startProgressPromptBox(title ? title : "", steps, withCancel);
    });
    setKdProgressStep([](int step, int steps, bool absolute) {
        updateProgressMeter(static_cast<unsigned>(step), static_cast<unsigned>(steps), absolute);
    });
    setKdProgressText(textProgressHook);
    setKdProgressEnd([] { return killProgressMeter(); });
    // The scan library's image classes.
    setScanProgressBegin(startProgressHook);
    setScanProgressStep(updateProgressHook);
    setScanProgressText(textProgressHook);
    setScanProgressEnd(endProgressHook);
    setScanProgressCurrent(currentStepHook);
    setCartProgressBegin(startProgressHook);
    setCartProgressStep(updateProgressHook);
    setCartProgressEnd(endProgressHook);
    setCartProgressCurrent(currentStepHook);
    // Point thinning shows its progress in the progress box.
    setThinningProgressBegin(startProgressHook);
    setThinningProgressStep(updateProgressHook);
    setThinningProgressText(textProgressHook);
    setThinningProgressEnd(endProgressHook);
    // The scan, mesh, target and plan libraries' messages and progress.
    installLibraryMessageSeams();
    // The command object's loaders.
    setCommandProgressStartCallback(startProgressPromptBox);
    setCommandProgressUpdateCallback(updateProgressMeter);
    setCommandProgressEndCallback(killProgressMeter);
    setCommandProgressStepCallback(currentProgressStep);
    // The model tree and its entities: messages, progress, the list rows of
    // nodes and entities, and the entities' side of undo and redo.
    setMessageCallback(showMessage);
    setProgressStartCallback([](const char* title, int steps, bool withCancel) {
        return startProgressPromptBox(title ? title : "", steps, withCancel);
    });
    setProgressStepCallback([](int step, int steps, bool absolute) {
        updateProgressMeter(static_cast<unsigned>(step), static_cast<unsigned>(steps), absolute);
    });
    setProgressEndCallback([] { killProgressMeter(); });
    setProgressPositionCallback(currentStepHook);
    setEntityMessageFunction(showMessage);
    installNodeListHooks();
    installEntityListHooks();
    installEntitySync();
    // The placement dialogs of objects and viewpoints, on the active window.
    installObjectPlacement();
    installActivePlacementWindow();
    // The component commands pick catalogue components in the standards tables dialog.
    installStandardsTablesDialog();
    // The fits and patches pick standard pipes in the same dialog.
    installStandardPipeChooser();
    installBubbleSectionCatalogue();  // the bubble views' structural sections
    // The options' "Standards" page reads and sets the active model's standards.
    installStandardsPageHooks();
    // The components browser finds a model's window by its page.
    installModelWindowQueries();
    // The Global Options dialog behind the file search, mask and coordinate options.
    installGlobalOptionsHooks();
    // The point exports of the 3D windows report into the progress box.
    installPointExportProgress();
    // The database connection waits two seconds in a box the user can cancel.
    setDatabaseWaitBoxHook(timedCancelPromptBox);
    // A database connection without a file is made through the connection dialog.
    setServerConnectionOpener(openServerConnection);
    // A viewpoint node's "create viewpoints" asks through its dialog.
    nodeMenuHooks().createViewpointsPrompt = createViewpointsPromptBox;
    // The node menus' "E&xport nodes as PXO file" runs the node export.
    nodeMenuHooks().exportNodesAndTargets = [](RotVkNode* node) { node->exportNodesAndTargets(); };
    // Switching segmentation on asks for its edge tolerance first.
    setSegmentationTolerancePromptHook(segmentationToleranceDialogPromptBox);
    // An annotation's "&Rename" asks through the rename dialog.
    setAnnotationRenamePrompt(renameAnnotationPromptBox);
    // Loading and showing scans reach their model's annotations.
    setAnnotationStoreLookup(annotationStoreOfModelNode);
    // The plan frames keep their plan views in the models' layouts.
    threeDrawMulti_c::PlanSettingsHooks planSettings;
    planSettings.storeToggles = storePlanToggles;
    planSettings.storeView = storePlanView;
    threeDrawMulti_c::setPlanSettingsHooks(planSettings);
    setStoredPlanViewSource(storedPlanView);
    // The plane menu's plan entries.
    installPlanePlanServices();
    // The model report import picks a model of the model database in its chooser.
    PyxInterface::chooseModelFromDatabaseEntry = [](std::string& name) { return chooseModelFromDatabase(name) ? 1 : 0; };
}

// The model page's menus: the world view, viewpoint and scan-node tables of
// the model tree, then the six target and annotation tables of the entries.
std::vector<PopFunctionList*>* modelPageMenus()
{
    buildNodeMenus();
    std::unique_ptr<std::vector<PopFunctionList*>> tables(popFunctionTables(getModelPageEntryMenus()));
    tables->insert(tables->begin(), {&worldViewMenuEntries(), &viewpointMenuEntries(), &scanNodeMenuEntries()});
    return tables.release();
}

// The save's "Standard_" entries name a type by its display name; an
// unknown code is not saved.
const char* componentTypeDisplayName(int typeCode)
{
    const char* name = arTypeCategoryWord(typeCode);
    return name == nullptr || std::strcmp(name, "ArUNKNOWN") == 0 ? nullptr : name;
}

int componentTypeOfName(const char* typeName) { return componentTypeFromName(typeName ? typeName : ""); }

// The window sets up its lights from its option record in its own view's
// context; a view not shown yet sets them up on its first picture.
void applyWindowLights(threeDrawClass_c* window)
{
    OglClass* view = window != nullptr ? window->getOglClass() : nullptr;
    if (view == nullptr || view->context() == nullptr || !view->context()->isValid())
        return;
    view->makeCurrent();
    window->setUpLights();
    view->doneCurrent();
}

bool isModelWindow(const void* window)
{
    const auto* three = static_cast<const threeDrawClass_c*>(window);
    return three != nullptr && !three->isSingleScan();
}

// A 2D scan window activated: its image-window tools on, "Save Scan" for a
// scan opened on its own; a model's scan window first switches off the
// tools only a bubble view has. Deactivated or closed: its tools off.
void twoDrawWindowShownActive(twoDrawClass_c* window, bool active)
{
    const bool belongsToModel = isModelWindow(window->getThreeDrawWindow());
    if (active) {
        if (window->getScanHolder() != nullptr) {
            enableSaveScanAction(true);
        } else {
            enableScanWindowActions(false, false);
            enableSaveScanAction(false);
        }
    }
    enableImageWindowActions(active, belongsToModel);
    if (active)
        enableScanInformationActions(true);
}

// A bubble view shown active or inactive: its frame's title, its scan-window
// tools and, for a scan opened on its own, "Save Scan".
void bubbleViewerShownActive(BubbleViewer* viewer, bool active)
{
    if (BackingFrame* frame = viewer->getFrame())
        active ? frame->activateButton() : frame->deActivateButton();
    enableScanWindowActions(active, isModelWindow(viewer->getWindow()));
    enableSaveScanAction(active && viewer->getOwnerWindow() != nullptr);
    if (active)
        enableScanInformationActions(true);
}

}  // namespace

void installProgramSeams(PyxInterface* window)
{
    (void)window;
    // The entities' code and the tree's rebuild reach the pipe and object
    // classes above them.
    installObjectClassSlots();
    // The browser's entries make their rows through the list views.
    installBrowserEntryHooks();
    // The 3D windows switch the main window's tool, Undo/Redo and group actions.
    installModelWindowHooks();
    installBrowserWindowHooks();
    // The CAD link: what its commands do to a 3D view goes through the
    // link's worker table.
    installWindowLinkWorkers();
    linkWorkers().showStatus = [](const std::string& text) { showStatusMessage(text.c_str()); };
    linkWorkers().loadScan = [](const std::string& name) { openScanFromCommandLine(name); };
    // Pipe branches exported as designed are laid out on their idealised line.
    installBranchRecordServices();
    registerGuiServices();
    installViewSeams();

    // The components browser's model page: the node and entry menus.
    listEntityHooks().getModelPageMenus = modelPageMenus;
    // The model file's standards map by component type name.
    componentTypeNameHook() = componentTypeDisplayName;
    componentTypeFromNameHook() = componentTypeOfName;
    // Picking objects into groups and fits waits for a click in the window.
    pickObjectFunction() = pickObjectOfFitType;
    // The options dialog's lighting page re-lights the window's view.
    threeDrawClass_c::optionHooks().applyLights = applyWindowLights;
    // The 2D scan windows and bubble views switch the main window's tools.
    twoDrawWindowHooks().shownActive = twoDrawWindowShownActive;
    bubbleViewerHooks().shownActive = bubbleViewerShownActive;
    // The annotation tools reach the model windows' annotation stores.
    installModelAnnotationHooks();
    // The components browser's scan rows show the scan's view.
    listEntityHooks().displayNodeImage = [](void* node) {
        if (auto* scan = dynamic_cast<ImageNode*>(static_cast<RotVkNode*>(node)))
            scan->displayImage();
    };
    listEntityHooks().useBubbleViewForScans = [] { return useBubbleViewForScans != 0; };
    // The node commands read the main window's task.
    currentTaskFunction() = [] { return getCurrentTask(); };
    // A menu choice of the Modelling Control made on a node without an
    // entity (the root's "Create New Group", and the fits' "Create" that
    // runs it) goes to the node's own dispatch.
    nodeMenuActionSlot() = [](RotVkNode* node, int entry, int subEntry) {
        int changed = 0;
        return node != nullptr ? node->linkCallListViewRoot(entry, changed, subEntry) : 0;
    };
    // The CAD link's trace goes to the run log.
    linkWorkers().log = [](const std::string& text) { runLog << text << std::endl; };
    // A bubble view becoming active shows the 2D window inactive, activates
    // its model's window and redraws it after new options or objects.
    bubbleViewerHooks().deactivateTwoDrawWindow = deactivateActiveTwoDrawWindow;
    // A 2D window becoming active shows the bubble viewer inactive.
    twoDrawWindowHooks().deactivateBubbleViewer = deactivateActiveBubbleViewer;
    bubbleViewerHooks().activateModelWindow = [](void* window) {
        if (window != nullptr)
            static_cast<threeDrawClass_c*>(window)->activateThreeDrawClass();
    };
    bubbleViewerHooks().refreshModelWindow = [](void* window) {
        if (window != nullptr)
            static_cast<threeDrawClass_c*>(window)->repaint();
    };
    // An import asks for the units of its file: the factor its bodies are
    // scaled by, 1 when the question was not answered with OK.
    lengthUnitsQuestionHook() = [](double start) {
        float scale = static_cast<float>(start);
        return lengthUnitsPromptBox(&scale, true) == 0 ? static_cast<double>(scale) : 1.0;
    };
    // The browser's target, annotation, connector and scan rows.
    installBrowserRowSeams();
    // The tools pick through the 3D views unless a host installed its own.
    installViewPickers();
    // The registration table's lists, and the cloud registration dialog's runs.
    installRegistrationHooks();
    installCloudRegistrationCalls();
    // The catalogue engine remakes components and custom bends of the models.
    installCatalogueModelHooks();
    // The model tree reads its survey nodes through the 3D tools' reader.
    installSurveyFileReader();
    // From here on an empty slot called is told in the run log and, where
    // the user asked for it, in a message box.
    startUnsetSeamNotes(&runLog, showMessage);
}

const std::vector<std::pair<std::string, std::string>>& optionalProgramSeams()
{
    static const std::string scanProcessorOnly = "the scan processor's; no code of this program calls it";
    static const std::vector<std::pair<std::string, std::string>> optional = {
        // Slots that replace the library's own way for another host.
        {"nodeMenuHooks.writeReportTargetsToScans", "unset, the entry moves the scans by the model report itself"},
        {"nodeMenuHooks.chooseSurveyFile", "unset, the survey viewpoint asks with its own file chooser"},
        {"bubbleTargetPlateHooks.plateFitted", "unset, a fitted plate's centre becomes a point object of its scan"},
        {"bubbleViewHooks.overlayText", "unset, the model overlay writes its text with the GL glyph lists"},
        {"bubbleViewHooks.pixelPicked",
         "for a host that follows the picks; the modelling view picks in its own press and release handlers"},
        {"bubbleViewHooks.menuSubChoice",
         "the bubble view's menus have no sub-menus, and a bubble view's sub-menu choice calls nothing"},
        {"listEntityHooks.backupAfterDrop",
         "unset, a drop backs up as every change does: the history counts it, and a drop of several objects "
         "backs up once as it resumes the back-ups it suspended"},
        {"nodeMenuHooks.matchSurveyTarget",
         "unset, the registration reference is set all the same: nothing reads what the match would find"},
        {"browserWindowHooks.rowBelongsTo",
         "unset, the Object Info rows are matched by the object their connector rows hold and the others name"},
        // The scan processor's status line, progress bar and reader stop:
        // this program links their file for its program folder only; the
        // PTX reader and the reader launcher that call them are not part of it.
        {"processing.status", scanProcessorOnly},
        {"processing.resetProgress", scanProcessorOnly},
        {"processing.progressValue", scanProcessorOnly},
        {"processing.readerProgress", scanProcessorOnly},
        {"processing.stepProgress", scanProcessorOnly},
        {"processing.logLine", scanProcessorOnly},
        {"processing.stopRequested", scanProcessorOnly},
    };
    return optional;
}

const std::vector<std::pair<std::string, std::string>>& unfilledProgramSeams()
{
    static const std::vector<std::pair<std::string, std::string>> unfilled = {};
    return unfilled;
}
