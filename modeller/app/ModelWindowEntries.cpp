#include "ModelWindowEntries.h"

#include "PyxInterface.h"
#include "ViewServices.h"

#include <GlobalVariables.h>
#include <MainWindowServices.h>
#include <MessageBox.h>
#include <CommandTrace.h>
#include <core/NativePath.h>
#include <core/PathFunctions.h>
#include <modeller/bubble/BubbleViewer.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <scan/masks/ImageMask.h>
#include <scan/support/ScanStatusCode.h>
#include <scan/images/WZCImage.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ModelWindow.h>
#include <modeller/view3d/ViewInteraction.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/WindowClipping.h>
#include <modeller/view3d/WindowCommands.h>
#include <modeller/view3d/WindowFacetExport.h>
#include <modeller/dialogs/SubSamplePopUp.h>
#include <modeller/entities/EntityTypes.h>
#include <modeller/entities/FittingFrontEnd.h>
#include <modeller/entities/ObjectMenus.h>
#include <modeller/solids/FitTypes.h>
#include <modeller/tools3d/EndPatches.h>
#include <modeller/tools3d/SteelSectionFit.h>

#include <iostream>
#include <vector>

namespace {

constexpr const char* noModelWindow = "No active 3D Modelling Window selected!";
constexpr const char* standaloneScan = "Invalid operation on a standalone scan";

// A name ending in the first extension of the options' "Model Report" kind
// is a report's, never a model's. The kind is added to the options file by
// the first import and read from it at the next start: until then it is
// the "pxr" that import used.
bool isModelReportName(const std::string& path)
{
    std::string directory;
    std::vector<std::string> extensions;
    GlobalVariables* options = currentOptions();
    if (options == nullptr || !options->getFileTypeSettings("Model Report", directory, extensions) ||
        extensions.empty())
        extensions = {"pxr"};
    const std::string extension = pathExtension(path);
    return !extension.empty() && extension == extensions.front();
}

}  // namespace

void runSaveModel(const char* name, int major, int minor, bool asExport, bool ask)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) {
        showMessage(noModelWindow, 0);
        return;
    }
    const std::string path = name != nullptr ? std::string(name) : threeDrawClass_c::modelSatName();
    if (path.empty()) {
        showMessage("The model has no file to save to; please save it under a name.", 0);
        return;
    }
    // A model imported from a project has the project's name; the project
    // file is never written over with a model.
    if (isModelReportName(path)) {
        showStatusMessage(name == nullptr
                              ? "The model has no model file yet: File > Save As > Model names one."
                              : "A model is not saved into a project file: File > Save As > Model names a model file.");
        return;
    }
    // The model's name is held in the suite's form; the user reads it in this system's.
    if (ask && showMessageString("OK to update model file?\n" + nativePath(path), 2) != 1)
        return;
    const int status = window->saveModelFile(path, major, minor, asExport, false);
    switch (status) {
    case 8:
    case 9: break;
    case 15: showMessage("File is locked by another user!", 0); break;
    case 38: showMessage("Changes to the model have not been saved", 0); break;
    default:
        showMessageString("The model could not be saved to " + nativePath(path) + "; the previous file is kept.", 0);
        break;
    }
}

// The reports of a model: none in a single-scan window. Each asks for
// what it needs and tells its own failures.
void runExportModelReport()
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) {
        showMessage(noModelWindow, 0);
        return;
    }
    if (window->isSingle())
        return;
    // Reached when the model reports live in the model's database.
    std::string unused;
    if (RotVkNode* world = window->getRootNode())
        world->exportModelReport(unused, false, false);
}

void runTargetReport()
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) {
        showMessage(noModelWindow, 0);
        return;
    }
    if (window->isSingle())
        return;
    // An empty name: the report asks for its file.
    if (RotVkNode* world = window->getRootNode())
        world->exportTargetReport(std::string());
}

void runUndo()
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->undo();
}

void runRedo()
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->redo();
}

// With a window the command's toggle action goes off.
#define OFF_AFTER(group, index)             \
    if (activeThreeDrawWindow() != nullptr) \
        switchActionOff(group, index);
void runDeleteObjectOfType(int kind)
{
    traceCommand("runDeleteObjectOfType", {kind});
    if (activeThreeDrawWindow() != nullptr)
        runViewCommandIntInt(
            0, [](threeDrawClass_c* w, int type, int prompt) { return w->deleteObject(type, prompt != 0); }, kind, 1);
    // The delete action of each type: 11 for any type.
    static constexpr std::pair<int, int> actions[] = {{0, 11}, {9, 1}, {7, 2}, {6, 3}, {2, 4}, {5, 5}, {3, 6}, {4, 7}, {24, 8}, {8, 9}, {23, 10}};
    for (auto [type, index] : actions)
        if (type == kind) {
            OFF_AFTER("delete", index)
        }
}
void runExtendManually(int repeat)
{
    traceCommand("runExtendManually", {repeat});
    runViewCommandIntText(
        repeat,
        [](threeDrawClass_c* window, int type, const char* name) { return window->extendEndManually(type, name); }, 0,
        "pipe/section");
    OFF_AFTER("extend", 1)
}
void runExtendToPlane(int repeat)
{
    traceCommand("runExtendToPlane", {repeat});
    runViewCommandIntText(
        repeat, [](threeDrawClass_c* window, int kind, const char* noun) { return window->extendToPlane(kind, noun); },
        0, "pipe/section");
    OFF_AFTER("extend", 2)
}
void refreshModellingControl()
{
    traceCommand("refreshModellingControl");
    // Made with its window on first use, brought up to date after.
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->showModellingControl(1);
}

bool refuseStandaloneScanWindow()
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr || !window->isSingle())
        return false;
    showMessage(standaloneScan, 0);
    return true;
}

// The capture of the active bubble view: the cloud inside the outline the
// user clicks round on it.
void runToolsCaptureCloudInside()
{
    static const char* const clickFirst = "Click into a 2D Image Window first, then press the lasso button again.";
    BubbleViewer* viewer = BubbleViewer::getActiveViewer();
    if (viewer == nullptr) {
        // A stand-alone point grid's 2D window has no bubble view to capture in.
        if (!refuseStandaloneScanWindow())
            showStatusMessage(clickFirst);
        setToolActionOff(16);
        return;
    }
    auto* window = static_cast<threeDrawClass_c*>(viewer->getWindow());
    if (window == nullptr || window->isSingle()) {
        showMessage(standaloneScan, 0);
        return;
    }
    auto* view = qobject_cast<PlastorBubbleView*>(viewer->getActiveView());
    if (view == nullptr || !view->isVisible()) {
        showStatusMessage(clickFirst);
        setToolActionOff(16);
        return;
    }
    // The lasso is drawn on the window the user sees: a frame restored or
    // moved over the 2D window would take its clicks.
    viewer->activate();
    view->capturePolygon();
}

namespace {
// The lasso of the 3D window: its mode, with the mouse tracked, and no
// point of an earlier lasso.
void startLasso(threeDrawClass_c& window)
{
    window.setMouseMode(256);
    window.clearLassoPoints();
}
}  // namespace

void runToolsCaptureCloudInside3()
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr)
        return;
    if (window->isSingle()) {
        showMessage(standaloneScan, 0);
        return;
    }
    startLasso(*window);
}
void runToolsCaptureCloudOutside()
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        startLasso(*window);
}
// The two flying modes are one pair of toggles: switching one off switches
// the other on.
void runToolsFlyingRotation(bool on)
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->setMouseMode(on ? 2 : 1);
}
void runToolsFlyingTranslation(bool on)
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->setMouseMode(on ? 1 : 2);
}
void runToolsFlyingSelectRotation()
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->requestCentrePick();
}
void runToolsFlyingViewpointRotation(bool on)
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->selectRotationMode(on);
}
void runToolsFlyingZoomToPoint()
{
    traceCommand("runToolsFlyingZoomToPoint");
    runViewCommandNoHistory(0, [](threeDrawClass_c* window) { return window->flyToPickedPoint(); });
}
void runDataThinning()
{
    traceCommand("runDataThinning");
    if (threeDrawClass_c* window = activeThreeDrawWindow()) {
        window->thinData();
        switchActionOff("tools", 8);
    }
}
void runMaskMixedPixel()
{
    if (threeDrawClass_c* window = activeThreeDrawWindow()) {
        window->maskMixedPixels(false);
        switchActionOff("tools", 9);
    }
}
void runUndeletePoints()
{
    if (threeDrawClass_c* window = activeThreeDrawWindow()) {
        window->undeletePoints();
        switchActionOff("tools", 14);
    }
}
void runShowObjectInfo()
{
    traceCommand("runShowObjectInfo");
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->interrogateObject(0);
}
// The manipulation runs on in the gizmo after the tool returns; its end
// notes or drops its own history step.
void runManipulateObjects()
{
    traceCommand("runManipulateObjects");
    runViewCommandIntNoHistory(
        0, [](threeDrawClass_c* window, int) { return window->manipulateObjects(); }, 0);
}
// A single scan has no tie-ins: its window refuses without a word.
void runAddTieIn(const std::string& value)
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        addTieIn(window, value.c_str());
}
void runVolumeClipping()
{
    traceCommand("runVolumeClipping");
    if (threeDrawClass_c* window = activeThreeDrawWindow()) defineClippingVolume(*window);
}
void runCancelVolumeClipping()
{
    traceCommand("runCancelVolumeClipping");
    if (threeDrawClass_c* window = activeThreeDrawWindow()) {
        window->resetVolumeClipping();
        window->repaint();
    }
}
void runCreateSlice()
{
    traceCommand("runCreateSlice");
    if (threeDrawClass_c* window = activeThreeDrawWindow()) window->createSlice();
}

void runExtendPipe(int repeat)
{
    traceCommand("runExtendPipe", {repeat});
    runViewCommandIntText(
        repeat, [](threeDrawClass_c* window, int type, const char* name) { return window->movePipeEnd(type, name); },
        7, "Pipe");
}
void runHollowPipe(int repeat)
{
    traceCommand("runHollowPipe", {repeat});
    runViewCommandIntText(
        repeat, [](threeDrawClass_c* window, int type, const char* name) { return window->hollowPipe(type, name); },
        0, "Pipe");
}
void runBlend(int repeat)
{
    traceCommand("runBlend", {repeat});
    runViewCommand(repeat, [](threeDrawClass_c* window) { return window->blendPipes(); });
}
void runIntersectPipes(int repeat)
{
    traceCommand("runIntersectPipes", {repeat});
    runViewCommand(repeat, [](threeDrawClass_c* window) { return window->intersectTwoPipes(); });
}
// The end patches note their own history step: a patch that made nothing leaves none.
void runPatchDished(int repeat)
{
    traceCommand("runPatchDished", {repeat});
    runViewCommandIntNoHistory(
        repeat, [](threeDrawClass_c* w, int kind) { return w->patchPipeEnd(kind); }, ArDISHED_END);
}
void runPatchFlange(int repeat)
{
    traceCommand("runPatchFlange", {repeat});
    runViewCommandIntNoHistory(
        repeat, [](threeDrawClass_c* w, int kind) { return w->patchPipeEnd(kind); }, ArFLANGE);
}
void runPatchReducer(int repeat)
{
    traceCommand("runPatchReducer", {repeat});
    runViewCommand(repeat, [](threeDrawClass_c* window) { return window->patchReducer(); });
}
void runPatchBend(int repeat)
{
    traceCommand("runPatchBend", {repeat});
    runViewCommand(repeat, [](threeDrawClass_c* window) { return window->patchBend(); });
}
void runPipeworkHealing(int repeat)
{
    traceCommand("runPipeworkHealing", {repeat});
    runViewCommand(repeat, [](threeDrawClass_c* window) { return window->healPipeworkRun(); });
}
void runPatchValve(int repeat, int kind)
{
    traceCommand("runPatchValve", {repeat, kind});
    runViewCommandInt(
        repeat, [](threeDrawClass_c* window, int k) { return window->patchValve(k); }, kind);
}
void runPatchStandardComponent(int repeat, int typeCode)
{
    traceCommand("runPatchStandardComponent", {repeat, typeCode});
    runViewCommandInt(
        repeat, [](threeDrawClass_c* window, int kind) { return window->insertLibraryComponent(kind); }, typeCode);
}
void runCutPipe(int repeat)
{
    traceCommand("runCutPipe", {repeat});
    runViewCommand(repeat, [](threeDrawClass_c* window) { return window->cutObject(); });
}
void runSnapFlangeBackFace(int repeat)
{
    traceCommand("runSnapFlangeBackFace", {repeat});
    runViewCommand(repeat, [](threeDrawClass_c* window) { return window->snapFlangeToBackFace(); });
}

// The fits of the active window's active cloud; the command's toggle
// action goes off once the fit is over. Dished ends are fitted through the
// dished-end tool, which picks the pipe first.
#define FIT_ENTRY(name, fitType, index)                                 \
    void name()                                                         \
    {                                                                   \
        traceCommand(#name);                                            \
        if (threeDrawClass_c* window = activeThreeDrawWindow()) {       \
            ModellingControlFunctions::fitActiveCloud(window, fitType); \
            switchActionOff("fit", index);                              \
        }                                                               \
    }
FIT_ENTRY(runFitPlaneToCloud, ArPLANE, 1)
FIT_ENTRY(runFitPipeToCloud, ArPIPE, 2)
// Without a selected cloud the bend and cone fits patch between two pipes.
#define FIT_OR_PATCH_ENTRY(name, fitType, index, patch)                     \
    void name()                                                             \
    {                                                                       \
        traceCommand(#name);                                                \
        if (threeDrawClass_c* window = activeThreeDrawWindow()) {           \
            if (window->getSelectedObject() != nullptr)                     \
                ModellingControlFunctions::fitActiveCloud(window, fitType); \
            else if (window->patch() != 0)                                  \
                window->noteHistoryState(1);                                \
            switchActionOff("fit", index);                                  \
        }                                                                   \
    }
FIT_OR_PATCH_ENTRY(runFitBendToCloud, ArBEND, 3, patchBend)
// The dished-end tool picks the pipe end itself and notes its own history step.
void runFitDishedEndToCloud()
{
    if (threeDrawClass_c* window = activeThreeDrawWindow()) {
        window->patchPipeEnd(ArDISHED_END);
        switchActionOff("fit", 4);
    }
}
FIT_ENTRY(runFitFlangeToCloud, ArFLANGE, 5)
FIT_OR_PATCH_ENTRY(runFitConeToCloud, ArCONE, 6, patchReducer)
FIT_ENTRY(runFitMeshToCloud, ArMESH, 7)
FIT_ENTRY(runFitSphereToCloud, ArSPHERE, 8)
#undef FIT_ENTRY
#undef FIT_OR_PATCH_ENTRY
// The constrained re-fit of a picked plane or pipe with a reference orientation.
void runRefitPlaneConstrained()
{
    traceCommand("runRefitPlaneConstrained");
    if (activeThreeDrawWindow() == nullptr)
        return;
    // The fit notes its own undo step.
    activeThreeDrawWindow()->refitObject(ArPLANE, 0);
    switchActionOff("fit", 9);
}
void runRefitPipeConstrained()
{
    traceCommand("runRefitPipeConstrained");
    if (activeThreeDrawWindow() == nullptr)
        return;
    activeThreeDrawWindow()->refitObject(ArPIPE, 0);
    switchActionOff("fit", 10);
}

void runStandardFittingsPipes()
{
    traceCommand("runStandardFittingsPipes");
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr)
        return;
    // A standard pipe joins the active pipe run: the user makes or activates
    // one first, in the Modelling Control.
    if (window->getActiveGroup(GcPIPEWORK) == nullptr) {
        const int create = showMessageWithButtons(
            "First create a new pipe run for this pipe, or activate an existing one", "Create", "Activate", nullptr, 5);
        refreshModellingControl();
        // "Create" makes the run through the root's "Create New Group"
        // (sub-entry 0: pipework), as the Modelling Control does.
        if (create == 1) {
            int done = 0;
            linkCallModCtrlByPosition(window->getRootNode(), nullptr, 0, 0, &done, 0);
        }
        if (create != 1 || window->getActiveGroup(GcPIPEWORK) == nullptr) {
            switchActionOff("standard", 1);
            return;
        }
    }
    // The picked pipe re-fitted to the catalogue's nearest standard pipe:
    // one undo step when re-fitted, rolled back otherwise.
    runViewCommand(0, [](threeDrawClass_c* w) { return w->refitObject(ArPIPE, 1); });
    switchActionOff("standard", 1);
}
// A new section of the kind: the fit keeps or rolls back its own history step.
#define SECTION_ENTRY(name, kind, index)                          \
    void name()                                                   \
    {                                                             \
        traceCommand(#name);                                      \
        if (threeDrawClass_c* window = activeThreeDrawWindow()) { \
            window->fitSection(nullptr, kind);                    \
            switchActionOff("standard", index);                   \
        }                                                         \
    }
SECTION_ENTRY(runStandardFittingsSquares, ArSQUARE_SECTION, 2)
SECTION_ENTRY(runStandardFittingsIBeams, ArUNIVERSAL_BEAM, 3)
SECTION_ENTRY(runStandardFittingsCBeams, ArCHANNEL, 4)
SECTION_ENTRY(runStandardFittingsLBeams, ArANGLE, 5)
SECTION_ENTRY(runStandardFittingsTBeams, ArTBEAM, 6)
// A picked sphere re-fitted to a standard sphere's size: kept as one undo
// step when re-fitted, rolled back otherwise.
void runStandardFittingsSpheres()
{
    traceCommand("runStandardFittingsSpheres");
    if (activeThreeDrawWindow() == nullptr)
        return;
    runViewCommand(0, [](threeDrawClass_c* window) { return window->refitObject(ArSPHERE, 1); });
    switchActionOff("standard", 7);
}
SECTION_ENTRY(runUserDefinedProfiles, ArUSER_DEFINED_PROFILE, 8)
#undef SECTION_ENTRY

#undef OFF_AFTER

int runImportAnnotationPoints()
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr)
        return 0;
    std::string text;
    if (!readFileNoFollow(testSlotFolder() + "allPoints.asc", text))
        return 0;
    const std::vector<Vector> points = parseAnnotationPoints(text);
    auto& hooks = windowCommandHooks();
    if (hooks.addAnnotationPoint == nullptr)
        return 0;
    int added = 0;
    int number = 0;
    for (const Vector& point : points) {
        // The first free "pt" name, counting on from the last one taken.
        std::string name;
        do
            name = "pt" + std::to_string(number++);
        while (hooks.isAnnotationNameFree != nullptr && !hooks.isAnnotationNameFree(window, name.c_str()));
        if (hooks.addAnnotationPoint(window, name.c_str(), point, Vector(0, 0, 1)))
            ++added;
    }
    return added;
}

namespace {

constexpr const char* noScanWindow = "No active 2D Image Window selected!";

threeDrawClass_c* windowOrTell()
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr)
        showMessage(noModelWindow, 0);
    return window;
}

// The active single-scan window with its scan loaded.
threeDrawClass_c* scanWindowOrTell()
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr || !window->isSingle() || window->getScanImage() == nullptr) {
        showMessage(noScanWindow, 0);
        return nullptr;
    }
    return window;
}

// The converted scan of the active single-scan window; without one (no
// such window, or a point grid in it) the user is told.
WZCImage* scanOfScanWindowOrTell()
{
    threeDrawClass_c* window = scanWindowOrTell();
    if (window == nullptr)
        return nullptr;
    WZCImage* scan = window->getScanImageAsScan();
    if (scan == nullptr)
        showMessage(noScanWindow, 0);
    return scan;
}

}  // namespace

// The faceted and layer exports say themselves why nothing was written (a
// name without the options' extension, a file or folder that cannot be
// written); a kept existing file was the user's own answer.
void runExportVrml(const std::string& path, int flag)
{
    threeDrawClass_c* window = windowOrTell();
    if (window == nullptr)
        return;
    // Kept for later exports: the form is process-wide.
    vrmlTransformForm() = flag != 0;
    exportVrml(*window, path);
}

void runExportStl(const std::string& path)
{
    if (threeDrawClass_c* window = windowOrTell())
        exportStl(*window, path);
}

void runExportIgrip(const std::string& path)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr || window->isSingle()) {
        showMessage(noModelWindow, 0);
        return;
    }
    exportIgripPart(*window, path);
}

void runExportLayers(const std::string& path, int majorVersion, int minorVersion)
{
    if (threeDrawClass_c* window = windowOrTell())
        exportLayers(*window, path, majorVersion, minorVersion);
}

void runExportActiveClouds(const std::string& path)
{
    if (threeDrawClass_c* window = windowOrTell())
        window->exportActiveClouds(path.c_str());
}

void runExportScanPoints(const std::string& path)
{
    if (threeDrawClass_c* window = windowOrTell())
        window->exportScanPoints(path.c_str());
}

void runExportPtx(const std::string& path, int subSample)
{
    if (threeDrawClass_c* window = windowOrTell())
        window->writePointsFile(path.c_str(), subSample < 1 ? 1 : subSample);
}

void runExportModelInfo(const std::string& path)
{
    threeDrawClass_c* window = windowOrTell();
    if (window == nullptr || window->isSingle())
        return;
    if (pathExtension(path) == "pxr") {
        std::string name = path;
        if (RotVkNode* world = window->getRootNode()) world->exportModelReport(name, false, true);
        return;
    }
    if (RotVkNode* world = window->getRootNode()) world->exportTargetReport(path);
}

void runLoadTargets(const std::string& path)
{
    WZCImage* scan = scanOfScanWindowOrTell();
    if (scan == nullptr)
        return;
    // The scan's 2D window, when it is the active one, matches its
    // identified targets with the imported ones and tells when none match;
    // otherwise the scan only takes the calibration in. Either read reports
    // a file it cannot open or that is damaged.
    twoDrawClass_c* view = activeTwoDrawWindow;
    if (view != nullptr && view->getScanImage() == scan)
        view->importTargetCalibration(path);
    else
        scan->readTargetCalibration(path);
}

void runSavePointGrid(const std::string& path)
{
    threeDrawClass_c* window = scanWindowOrTell();
    if (window == nullptr)
        return;
    if (window->getScanImageAsPointGrid() == nullptr) {
        showMessage(noScanWindow, 0);
        return;
    }
    traceCommand("runSavePointGrid", path);
}

// The scan library has no reader for index files, so the entry says that the
// file was not read rather than leaving the user waiting for a change.
void runReadIndexFile(const std::string& path)
{
    if (scanWindowOrTell() == nullptr)
        return;
    traceCommand("runReadIndexFile", path);
    showMessage(("'" + pathFileName(path) + "' was not read: scans take no index files").c_str(), 0);
}

void runExportTargetCalibration(const std::string& path)
{
    WZCImage* scan = scanOfScanWindowOrTell();
    if (scan == nullptr)
        return;
    // The scan library reports a list it cannot write or an empty one.
    scan->exportCalibrationTargets(path);
}

// The masks come from a converted scan file of the same scan (as the scan
// processor writes it again after masking); each takes the shown state the
// options give its kind, and the scan's views draw the new masks.
void runUpdateMasks(const std::string& path)
{
    WZCImage* scan = scanOfScanWindowOrTell();
    if (scan == nullptr)
        return;
    const int status = scan->readMaskSet(path);
    if (status == ScanLengthMismatch) {
        showMessage(("The masks of '" + pathFileName(path) + "' belong to a scan of another size").c_str(), 0);
        return;
    }
    // The scan library has told why a file did not read.
    if (status != ScanRead)
        return;
    if (GlobalVariables* options = currentOptions())
        for (ImageMask* mask : scan->getMasks())
            if (mask->isVisible() != options->isMaskKindShown(mask->getType()))
                mask->toggleVisible();
    auto* window = dynamic_cast<threeDrawSingle_c*>(activeThreeDrawWindow());
    if (window == nullptr)
        return;
    if (BubbleViewer* viewer = window->getScanViewer()) {
        // The viewer holds the masks it shows: it takes the new ones.
        viewer->refreshMaskList();
        viewer->masksChanged = true;
        viewer->applyOptions(true);
    }
    if (twoDrawClass_c* view = window->getScanWindow())
        view->applyOptions(true);
    showStatusMessage(("Masks read from " + pathFileName(path)).c_str());
}

// The information goes to the console and into the information box of the
// scan's 2D view (its 2D window, else its bubble view), whose options are
// opened or brought to the front first so that the user sees it.
void runShowScanInformation(bool full)
{
    auto* window = dynamic_cast<threeDrawSingle_c*>(activeThreeDrawWindow());
    WZCImage* scan = window != nullptr ? window->getScanImageAsScan() : nullptr;
    if (scan == nullptr)
        return;
    const std::string text = scan->scanInformation(full);
    std::cout << text << std::endl;
    // The box may be open already: the status line says what it shows now.
    showStatusMessage(((full ? "Scan information of " : "Short scan information of ") + scan->getName()).c_str());
    if (twoDrawClass_c* view = window->getScanWindow()) {
        view->f1();
        view->showScanInformation(text);
    } else if (BubbleViewer* viewer = window->getScanViewer()) {
        viewer->showOptions();
        viewer->showScanInformation(text);
    }
}

namespace {
// A PTX export asks for its sub-sample factor first; Cancel writes nothing.
void runExportPtxAsked(const std::string& path)
{
    if (threeDrawClass_c* window = windowOrTell())
        ptxSubSamplePromptBox([window, &path](int factor) { window->writePointsFile(path.c_str(), factor); });
}
}  // namespace

bool runWindowFileOperation(int operation, const std::string& path)
{
    switch (operation) {
    // The file menu always asks for the transform form.
    case GV_VRML_EXPORT: runExportVrml(path, 1); return true;
    case GV_STL_EXPORT: runExportStl(path); return true;
    case GV_IGRIP_EXPORT: runExportIgrip(path); return true;
    case GV_LAYER_EXPORT: runExportLayers(path, 0, 0); return true;
    case GV_ASCII_SAVE: runExportActiveClouds(path); return true;
    case GV_SIMPLE_SAVE: runExportScanPoints(path); return true;
    case GV_PTX_SAVE: runExportPtxAsked(path); return true;
    case GV_MODELINFO_EXPORT: runExportModelInfo(path); return true;
    case GV_TGTCAL_OPEN: runLoadTargets(path); return true;
    case GV_XYZIM_SAVE:
    case 15:  // a partial point grid
        runSavePointGrid(path);
        return true;
    case GV_IDX_OPEN: runReadIndexFile(path); return true;
    case GV_TGTCAL_EXPORT: runExportTargetCalibration(path); return true;
    case 28: runUpdateMasks(path); return true;  // the masks update
    default: return false;
    }
}

// ---------------------------------------------------------------- the main window's hooks

namespace {

void switchToolAction(int code, bool on)
{
    if (on)
        setToolActionOn(code);
    else
        setToolActionOff(code);
}

void switchUndoRedoAction(bool undo, bool on) { enableUndoRedoAction(undo ? 1 : 2, on); }

void groupActionOff(const char* group, int index)
{
    if (group == nullptr)
        return;
    const std::string name(group);
    if (name == "tools")
        setToolActionOff(index);
    else if (name == "fit")
        setFitActionOff(index);
    else if (name == "plane")
        setPlaneActionOff(index);
    else if (name == "standard")
        setStandardFitActionOff(index);
    else if (name == "survey")
        setPointActionOff(index);
    else if (name == "extend")
        setSectionActionOff(index);
    else if (name == "delete")
        setDeleteActionOff(index);
}

void endPickModeOf(threeDrawClass_c* window)
{
    if (window != nullptr && window->getOglClass() != nullptr)
        window->getOglClass()->cancelPickMode();
}

}  // namespace

void installModelWindowHooks()
{
    toolActionHook() = switchToolAction;
    threeDrawClass_c::undoRedoActionHook() = switchUndoRedoAction;
    WindowCommandHooks& hooks = windowCommandHooks();
    hooks.actionOff = groupActionOff;
    hooks.cancelPickMode = endPickModeOf;
}

void removeModelWindowHooks()
{
    if (toolActionHook() == switchToolAction)
        toolActionHook() = nullptr;
    if (threeDrawClass_c::undoRedoActionHook() == switchUndoRedoAction)
        threeDrawClass_c::undoRedoActionHook() = nullptr;
    WindowCommandHooks& hooks = windowCommandHooks();
    if (hooks.actionOff == groupActionOff)
        hooks.actionOff = nullptr;
    if (hooks.cancelPickMode == endPickModeOf)
        hooks.cancelPickMode = nullptr;
}

// ---------------------------------------------------------------- plane and point tools

namespace {

// A plane or point tool in its run wrapper, then its toggle action off.
void runPlaneTool(const char* name, int repeat, ViewTool tool, const char* group, int index)
{
    traceCommand(name, {repeat});
    if (activeThreeDrawWindow() == nullptr)
        return;
    runViewCommand(repeat, tool);
    switchActionOff(group, index);
}

}  // namespace

void runAddVertex(int repeat)
{
    runPlaneTool(
        "runAddVertex", repeat, [](threeDrawClass_c* w) { return w->addPlaneVertex(); }, "plane", 1);
}
void runMoveVertex(int repeat)
{
    runPlaneTool(
        "runMoveVertex", repeat, [](threeDrawClass_c* w) { return w->movePlaneVertex(); }, "plane", 2);
}
void runProjectVertex(int repeat)
{
    runPlaneTool(
        "runProjectVertex", repeat, [](threeDrawClass_c* w) { return w->projectPlaneVertex(); }, "plane", 3);
}
void runRedefineAllVertices(int repeat)
{
    runPlaneTool(
        "runRedefineAllVertices", repeat, [](threeDrawClass_c* w) { return w->redefinePlaneOutline(); }, "plane", 4);
}
void runDeleteVertex(int repeat)
{
    runPlaneTool(
        "runDeleteVertex", repeat, [](threeDrawClass_c* w) { return w->deletePlaneVertex(); }, "plane", 5);
}
void runCutHole(int repeat)
{
    runPlaneTool(
        "runCutHole", repeat, [](threeDrawClass_c* w) { return w->cutPlaneHole(); }, "plane", 6);
}
void runSweepPlane(int repeat)
{
    runPlaneTool(
        "runSweepPlane", repeat, [](threeDrawClass_c* w) { return w->sweepPlane(); }, "plane", 7);
}
void runIntersect2Planes(int repeat)
{
    runPlaneTool(
        "runIntersect2Planes", repeat, [](threeDrawClass_c* w) { return w->intersectTwoPlanes(); }, "plane", 8);
}
void runIntersect3Planes(int repeat, int concave)
{
    traceCommand("runIntersect3Planes", {repeat, concave});
    if (activeThreeDrawWindow() == nullptr)
        return;
    runViewCommandInt2(
        repeat, [](threeDrawClass_c* w, int c) { return w->intersectThreePlanes(c != 0); }, concave);
    switchActionOff("plane", 9);
    switchActionOff("plane", 10);
}
// Defining the ground plane is no undo step: the tool drops its own changes.
void runDefineGround()
{
    traceCommand("runDefineGround");
    if (activeThreeDrawWindow() == nullptr)
        return;
    runViewCommandNoHistory(0, [](threeDrawClass_c* w) { return w->defineGroundPlane(); });
    switchActionOff("plane", 11);
}
void runPlaceSurveyBall(int repeat, bool byCoordinates)
{
    traceCommand("runPlaceSurveyBall", {repeat, byCoordinates});
    if (activeThreeDrawWindow() == nullptr)
        return;
    runViewCommandInt2(
        repeat, [](threeDrawClass_c* w, int typed) { return w->createPoint(typed != 0); }, byCoordinates ? 1 : 0);
    switchActionOff("survey", 1);
}
void runPlaceSurveyBallAtIntersection(int repeat)
{
    runPlaneTool(
        "runPlaceSurveyBallAtIntersection", repeat,
        [](threeDrawClass_c* w) { return w->placeSurveyPointsAtCorner(); }, "survey", 2);
}
// The measurement runs on the window directly: it changes no model.
void runShowPositionalInfo()
{
    traceCommand("runShowPositionalInfo");
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->measurePoints();
}
