/*
 * Turns menu, dialog and command-line commands into calls on the model, scan and plan code, and
 * keeps the open models, the stand-alone items and the global options that those commands work on.
 * Most commands are short handlers made by a macro: a trace line, the call, then 0 as the answer.
 * File work takes two steps that share options_->currentFileReadType: setFileOperation stores the
 * pending operation, then fileSelect looks it up, moves the matching current directory and passes
 * the file to runFileOperation. What runFileOperation does not handle itself goes on to the active
 * window. The hooks at the end tie a components browser page to its model window and look pyxFnc
 * up at each call, so they can outlive the command object.
 */
#include "PyxCommandObject.h"

#include "ModelWindowEntries.h"
#include "PyxInterface.h"
#include "ViewServices.h"
#include "VxWorkSpace.h"

#include <BubbleViewerCommands.h>
#include <modeller/orthophoto/PlanViewPopUp.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <StandardsPromptBox.h>
#include <GlobalOptionsPromptBox.h>
#include <ScanWindowCommands.h>
#include <SingleTargetRegistration.h>

#include <core/NativePath.h>
#include <DebugFlags.h>
#include <GlobalVariables.h>
#include <ProgressMeter.h>
#include <RunLog.h>
#include <modeller/plans/DXFSingle.h>
#include <scan/targets/TargetPos.h>
#include <modeller/annotations/AnnotationStatus.h>
#include <modeller/annotations/AnnotationStore.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/WindowCommands.h>

#include <QApplication>
#include <QScrollBar>
#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <iostream>

namespace {

// The message callback a new command object starts with. The second argument is ignored and the
// answer is always 1.
int consolePrinter(const char* text, int)
{
    std::cout << text << std::endl;
    return 1;
}

void toolkitAboutQt()
{
    // A message box needs a widget application. The cast gives null for a plain QCoreApplication
    // and also when no application object exists, and then nothing is shown.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::aboutQt(nullptr);
}

void traceHandler(const char* name)
{
    // Everything after the name is fixed text, so the trace shows which command ran but not the
    // values it was given.
    if (mainWindowDebug)
        runLog << "PyxFunctionality::" << name << "(unionType value, int codeB, int codeC, int codeD)"
               << std::endl;
}

// What a pending file operation is called in the trace and whose directory it moves.
struct FileOperation {
    // Compared with options_->currentFileReadType. fileSelect stops at the first row that matches,
    // so a second row with the same value would never be reached.
    int value;
    const char* trace;  // null: no trace line
    const char* kind;   // null: no current directory to move
};
// An operation needs a row here even if it has neither trace nor directory: fileSelect refuses a
// pending value without a row and never gets as far as runFileOperation. GV_PNG_EXPORT, for
// example, has two nulls and still runs, without a trace line and without moving a directory.
constexpr FileOperation fileOperations[] = {
    {GV_ASCII_OPEN, "GV_ASCII_OPEN", "ASCII"},
    {GV_XYZIM_OPEN, "GV_XYZIM_OPEN", "Scan"},
    {GV_MODEL_OPEN, "GV_MODEL_OPEN", "Model"},
    {GV_GIF_OPEN, "GV_GIF_OPEN", "Picture"},
    {GV_ASCII_SAVE, "GV_ASCII_SAVE", "ASCII"},
    {GV_XYZIM_SAVE, "GV_XYZIM_SAVE", "Scan"},
    {GV_PTX_SAVE, "GV_PTX_SAVE", "ASCII"},
    {GV_MODEL_SAVE, "GV_MODEL_SAVE", "Model"},
    {GV_PTX_OPEN, "GV_ASCII_OPEN", "ASCII"},
    {15, "GV_PARTIAL_XYZIM_SAVE", "Scan"},
    {GV_SAT_EXPORT, "GV_SAT_EXPORT", "Model"},
    {GV_IGRIP_EXPORT, "GV_IGRIP_EXPORT", "IGRIP"},
    {GV_IDX_OPEN, "GV_IDX_OPEN", "Survey"},
    {GV_PNG_EXPORT, nullptr, nullptr},
    {GV_STL_EXPORT, "GV_STL_EXPORT", "STL"},
    {GV_DXF_OPEN, "GV_DXF_OPEN", "Plan"},
    {GV_VRML_EXPORT, "GV_VRML_EXPORT", "VRML"},
    {GV_NOTHING_32, nullptr, nullptr},
    {GV_NOTHING_33, nullptr, nullptr},
    {GV_WZC_SAVE, nullptr, "Scan"},
    {GV_LAYER_EXPORT, "GV_LAYER_EXPORT", nullptr},
    {GV_TGTCAL_EXPORT, "GV_TGTCAL_EXPORT", nullptr},
    {GV_TGTCAL_OPEN, "GV_TGTCAL_OPEN", nullptr},
    {GV_MODELINFO_EXPORT, "GV_MODELINFO_EXPORT", nullptr},
    {GV_XML_IMPORT, "GV_XML_IMPORT", nullptr},
    {GV_OBJ_IMPORT, "GV_OBJ_IMPORT", "Survey"},
    {GV_KPOINTS_OPEN, "GV_KPOINTS_OPEN", "ASCII"},
    {GV_SIMPLE_SAVE, "GV_SIMPLE_SAVE", "ASCII"},
    {5, "GV_IGES_IMPORT", nullptr},
    {9, "GV_POINTS_OPEN", nullptr},
    {20, "GV_SAT_OPEN", "Model"},
    {23, "GV_MASK_READ", nullptr},
    {24, "GV_MASK_SAVE", nullptr},
    {28, "GV_XYZIM_UPDATEMASK", nullptr},
};

// File kind (codeC of command 1, sub-command 1) to pending operation.
constexpr std::pair<int, int> fileKinds[] = {
    {2, GV_ASCII_OPEN},
    {1, GV_XYZIM_OPEN},
    {3, GV_MODEL_OPEN},
    {4, GV_GIF_OPEN},
    {103, GV_ASCII_SAVE},
    {102, GV_XYZIM_SAVE},
    {104, GV_PTX_SAVE},
    {101, GV_MODEL_SAVE},
    {105, GV_PTX_OPEN},
    {106, GV_SAT_EXPORT},
    {107, GV_IGRIP_EXPORT},
    {6, GV_IDX_OPEN},
    {109, GV_PNG_EXPORT},
    {110, GV_STL_EXPORT},
    {5, GV_DXF_OPEN},
    {111, GV_VRML_EXPORT},
    {112, GV_WZC_SAVE},
    {113, GV_LAYER_EXPORT},
    {114, GV_TGTCAL_EXPORT},
    {16, GV_TGTCAL_OPEN},
    {115, GV_MODELINFO_EXPORT},
    {116, GV_XML_IMPORT},
    {117, GV_OBJ_IMPORT},
    {7, GV_KPOINTS_OPEN},
    {118, GV_SIMPLE_SAVE},
    {14, GV_NOTHING_32},
    {15, GV_NOTHING_33},
};

}  // namespace

// Held in a pointer so that the box can be replaced, or switched off with null; helpAboutQt tests
// it before the call.
void (*PyxCommandObject::aboutQtEntry)() = toolkitAboutQt;

// Options passed in are taken over as they are. The options file is read only when none are given,
// so options_ is set after construction either way, and fileSelect, setFileOperation and
// getGlobalVariable dereference it without a test.
PyxCommandObject::PyxCommandObject(std::unique_ptr<GlobalVariables> options)
    : messageCallback(consolePrinter), options_(std::move(options))
{
    if (!options_) {
        options_ = std::make_unique<GlobalVariables>();
        options_->readOptionsFile();
    }
}

PyxCommandObject::~PyxCommandObject()
{
    // Cleared before the lists are emptied, so that code which looks pyxFnc up during the
    // teardown, such as deletePlanHolder, finds null and leaves the half-emptied lists alone. The
    // comparison keeps the pointer when it already refers to another command object.
    if (pyxFnc == this)
        pyxFnc = nullptr;
    // Models first, then the stand-alone items, then the options.
    models.freeNodes(1);
    standalone.freeNodes(1);
    options_.reset();
}

void closeCommandObject()
{
    // The global is cleared first and the object deleted through the local copy, so nothing can
    // reach the object through pyxFnc while it is being destroyed. A second call finds null and
    // does nothing, since deleting null has no effect.
    PyxFunctionality* commands = pyxFnc;
    pyxFnc = nullptr;
    delete commands;
}

// Commands of the active 3D, 2D scan or bubble window and of dialogs: the
// trace line (under the name the command has in the trace, which a few
// commands share), then the command's entry. Code B is the repeat flag of
// the tools that repeat until cancelled.
#define PYX_COMMAND_HANDLER(name, trace, ...)                                    \
    int PyxCommandObject::name(unionType value, int codeB, int codeC, int codeD) \
    {                                                                            \
        (void)value, (void)codeB, (void)codeC, (void)codeD;                      \
        traceHandler(trace);                                                     \
        __VA_ARGS__;                                                             \
        return 0;                                                                \
    }
// For commands whose trace name is their own name; the others give PYX_COMMAND_HANDLER a name of
// their own. The body is variadic because commas inside braces, as in {0.0, 0.0}, would otherwise
// split it into further macro arguments. Two calls parted by a comma become one comma expression
// and run from left to right, so Measure1() comes before bubbleMeasure1(). With no body the
// handler just traces and answers 0. Results of the calls are dropped, so a handler's 0 does not
// say that its command succeeded.
#define PYX_ENTRY_HANDLER(name, ...) PYX_COMMAND_HANDLER(name, #name, __VA_ARGS__)

// Passes no file name, unlike the GV_MODEL_SAVE case of runFileOperation, which passes the
// selected one. Both use the save version; the export version is kept apart for GV_SAT_EXPORT and
// GV_LAYER_EXPORT.
PYX_ENTRY_HANDLER(saveModel, runSaveModel(nullptr, saveVersionMajor, saveVersionMinor, false, true))
PYX_ENTRY_HANDLER(editUndo, runUndo())
PYX_ENTRY_HANDLER(editRedo, runRedo())
// Fit type of the objects deleted; 0 every kind.
PYX_ENTRY_HANDLER(editDeleteObject, runDeleteObjectOfType(0))
PYX_ENTRY_HANDLER(editDeleteObjectTypePlane, runDeleteObjectOfType(9))
PYX_ENTRY_HANDLER(editDeleteObjectTypePipe, runDeleteObjectOfType(7))
PYX_ENTRY_HANDLER(editDeleteObjectTypeBend, runDeleteObjectOfType(6))
PYX_ENTRY_HANDLER(editDeleteObjectTypeDished, runDeleteObjectOfType(2))
PYX_ENTRY_HANDLER(editDeleteObjectTypeFlange, runDeleteObjectOfType(5))
PYX_ENTRY_HANDLER(editDeleteObjectTypeCone, runDeleteObjectOfType(3))
PYX_ENTRY_HANDLER(editDeleteObjectTypeSphere, runDeleteObjectOfType(4))
PYX_ENTRY_HANDLER(editDeleteObjectTypeMesh, runDeleteObjectOfType(24))
PYX_ENTRY_HANDLER(editDeleteObjectTypePoint, runDeleteObjectOfType(8))
PYX_ENTRY_HANDLER(editDeleteObjectTypeSection, runDeleteObjectOfType(23))
PYX_ENTRY_HANDLER(editExtendManually, runExtendManually(codeB))
PYX_ENTRY_HANDLER(editExtendToPlane, runExtendToPlane(codeB))
PYX_ENTRY_HANDLER(viewModellingControl, refreshModellingControl())
// The standards tables browsed: every category, no size constraint, Close alone.
PYX_ENTRY_HANDLER(viewStandardFitting, createStandardsTablesPromptBox(),
                  showStandardsTablesPromptBoxNoConstraints({0}, -1, -1, {0.0, 0.0}))
PYX_ENTRY_HANDLER(toolsCaptureCloudInside3, runToolsCaptureCloudInside3())
PYX_ENTRY_HANDLER(toolsCaptureCloudInside, runToolsCaptureCloudInside())
PYX_ENTRY_HANDLER(toolsCaptureCloudOutside, runToolsCaptureCloudOutside())
PYX_ENTRY_HANDLER(toolsFlyingRotation, runToolsFlyingRotation(codeB != 0))
PYX_ENTRY_HANDLER(toolsFlyingTranslation, runToolsFlyingTranslation(codeB != 0))
PYX_ENTRY_HANDLER(toolsFlyingSelectRotation, runToolsFlyingSelectRotation())
PYX_ENTRY_HANDLER(toolsFlyingViewpointRotation, runToolsFlyingViewpointRotation(codeB != 0))
PYX_ENTRY_HANDLER(toolsFlyingZoomToPoint, runToolsFlyingZoomToPoint())
PYX_ENTRY_HANDLER(toolsPointsDataOpsDataThinning, runDataThinning())
PYX_ENTRY_HANDLER(toolsPointsDataOpsUndelete, runUndeletePoints())
PYX_ENTRY_HANDLER(toolsScanWindowOpsContrast, setContrastCB())
PYX_ENTRY_HANDLER(toolsScanWindowOpsSegmentApply, segmentationFindBoundariesCB())
PYX_ENTRY_HANDLER(toolsScanWindowOpsSegmentJoin, segmentationJoinRegionsCB())
PYX_ENTRY_HANDLER(toolsScanWindowOpsSegmentPlane, segmentationSelectPlaneCB())
PYX_ENTRY_HANDLER(toolsScanWindowOpsSegmentPipe, segmentationSelectCylinderCB())
PYX_ENTRY_HANDLER(toolsShowObjectInfo, runShowObjectInfo())
PYX_COMMAND_HANDLER(toolsManipulateObjects, "toolsShowObjectInfo", runManipulateObjects())
PYX_ENTRY_HANDLER(toolsShowPositionalInfo, runShowPositionalInfo())
// Each measuring mode goes to the 2D scan window and to the bubble viewer.
PYX_ENTRY_HANDLER(toolsMeasure1, Measure1(), bubbleMeasure1())
PYX_ENTRY_HANDLER(toolsMeasure3, Measure3(), bubbleMeasure3())
PYX_ENTRY_HANDLER(toolsMeasure4, Measure4(), bubbleMeasure4())
PYX_ENTRY_HANDLER(toolsMeasure5, Measure5(), bubbleMeasure5())
PYX_ENTRY_HANDLER(toolsMeasure7, Measure4(), bubbleMeasure7())
PYX_ENTRY_HANDLER(toolsMeasure2,
                  runAddTieIn(value.p ? *static_cast<const std::string*>(value.p) : std::string()))
PYX_ENTRY_HANDLER(toolsVolumeClipping, runVolumeClipping())
PYX_ENTRY_HANDLER(toolsCancelVolumeClipping, runCancelVolumeClipping())
PYX_ENTRY_HANDLER(toolsCreateSlice, runCreateSlice())
// The flag: no model window to take the plan from. Whether an active window
// holds a single scan cannot be asked before the 3D windows exist.
// The plan view uses the loaded scans by default where there is no model
// window to take them from: no active 3D window, or a single-scan one.
static bool planViewUsesLoadedScans()
{
    // Has to come first: the window is asked for only once a 3D window is known to be active.
    if (!threeDWindowActive()) return true;
    threeDrawClass_c* window = activeThreeDrawWindow();
    // A window that holds several scans gives false, so the plan view can take them from the
    // model. A null window gives false too, because the case of no active window has been answered
    // above.
    return window != nullptr && window->isSingle();
}

PYX_ENTRY_HANDLER(toolsGeneratePlanView, planViewPromptBox(planViewUsesLoadedScans()))
PYX_COMMAND_HANDLER(toolsSingleTargetReg, "toolsGeneratePlanView",
                    if (threeDWindowActive()) singleTargetRegistrationCommand())

PYX_ENTRY_HANDLER(modelPlanesFitPlaneToCloud, runFitPlaneToCloud())
PYX_ENTRY_HANDLER(modelPipesFitPipeToCloud, runFitPipeToCloud())
PYX_ENTRY_HANDLER(modelPipesFitBendToCloud, runFitBendToCloud())
PYX_ENTRY_HANDLER(modelPipesFitDishedEndToCloud, runFitDishedEndToCloud())
PYX_ENTRY_HANDLER(modelPipesFitFlangeToCloud, runFitFlangeToCloud())
PYX_ENTRY_HANDLER(modelOtherFitConeToCloud, runFitConeToCloud())
PYX_ENTRY_HANDLER(modelOtherFitMeshToCloud, runFitMeshToCloud())
PYX_ENTRY_HANDLER(modelOtherFitSphereToCloud, runFitSphereToCloud())
PYX_ENTRY_HANDLER(modelPipesRefitPipeConstrained, runRefitPipeConstrained())
PYX_ENTRY_HANDLER(modelPlanesRefitPlaneConstrained, runRefitPlaneConstrained())

PYX_ENTRY_HANDLER(modelPipesExtendPipe, runExtendPipe(codeB))
PYX_ENTRY_HANDLER(modelPipesHollowPipe, runHollowPipe(codeB))
PYX_ENTRY_HANDLER(modelPipesBlend, runBlend(codeB))
PYX_ENTRY_HANDLER(modelPipesIntersect, runIntersectPipes(codeB))
PYX_ENTRY_HANDLER(modelPipesPatchDished, runPatchDished(codeB))
PYX_ENTRY_HANDLER(modelPipesPatchFlange, runPatchFlange(codeB))
PYX_ENTRY_HANDLER(modelPipesPatchReducer, runPatchReducer(codeB))
PYX_ENTRY_HANDLER(modelPipesPatchBend, runPatchBend(codeB))
PYX_ENTRY_HANDLER(modelPipesHealing, runPipeworkHealing(codeB))
PYX_ENTRY_HANDLER(modelPipesCutPipe, runCutPipe(codeB))
PYX_ENTRY_HANDLER(modelPipesSnapFlangeBackFace, runSnapFlangeBackFace(codeB))
PYX_ENTRY_HANDLER(modelPipesPatchValve1, runPatchValve(codeB, 1))
PYX_ENTRY_HANDLER(modelPipesPatchValve2, runPatchValve(codeB, 2))
PYX_ENTRY_HANDLER(modelPipesPatchValve3, runPatchValve(codeB, 3))
PYX_ENTRY_HANDLER(modelPipesPatchValve4, runPatchValve(codeB, 4))
PYX_ENTRY_HANDLER(modelPipesPatchValve5, runPatchValve(codeB, 5))
PYX_ENTRY_HANDLER(modelPipesPatchValve6, runPatchValve(codeB, 6))
PYX_ENTRY_HANDLER(modelPipesPatchValve7, runPatchValve(codeB, 7))
PYX_ENTRY_HANDLER(modelPipesPatchValve8, runPatchValve(codeB, 8))
// Catalogue components between two pipes, by catalogue category; several
// share the trace name of the single-pipe command.
PYX_ENTRY_HANDLER(modelPipesPatchSpacer, runPatchStandardComponent(codeB, 43))
PYX_COMMAND_HANDLER(model2PipesPatchDished, "modelPipesPatchDished", runPatchStandardComponent(codeB, 2))
PYX_COMMAND_HANDLER(model2PipesPatchFlange, "modelPipesPatchFlange", runPatchStandardComponent(codeB, 5))
PYX_COMMAND_HANDLER(model2PipesPatchReducer, "modelPipesPatchReducer", runPatchStandardComponent(codeB, 29))
PYX_COMMAND_HANDLER(model2PipesPatchBend, "modelPipesPatchBend", runPatchStandardComponent(codeB, 28))
PYX_ENTRY_HANDLER(modelPipesPatchTee, runPatchStandardComponent(codeB, 30))
PYX_COMMAND_HANDLER(modelPipesPatchPipe, "modelPipesPatchTee", runPatchStandardComponent(codeB, 7))
PYX_COMMAND_HANDLER(modelPipesPatchNozzle, "modelPipesPatchTee", runPatchStandardComponent(codeB, 38))
PYX_ENTRY_HANDLER(modelPipesPatchOlet, runPatchStandardComponent(codeB, 40))
PYX_COMMAND_HANDLER(model2PipesPatchValve, "modelPipesPatchValve5", runPatchStandardComponent(codeB, 26))
PYX_ENTRY_HANDLER(model2PipesPatchPipeBend, runPatchStandardComponent(codeB, 41))
PYX_ENTRY_HANDLER(model2PipesPatchUnclassified, runPatchStandardComponent(codeB, 42))

PYX_ENTRY_HANDLER(modelPlanesAddVertex, runAddVertex(codeB))
PYX_ENTRY_HANDLER(modelPlanesMoveVertex, runMoveVertex(codeB))
PYX_ENTRY_HANDLER(modelPlanesProjectVertex, runProjectVertex(codeB))
PYX_ENTRY_HANDLER(modelPlanesRedefineAllVertices, runRedefineAllVertices(codeB))
PYX_ENTRY_HANDLER(modelPlanesDeleteVertex, runDeleteVertex(codeB))
PYX_ENTRY_HANDLER(modelPlanesCutHole, runCutHole(codeB))
PYX_ENTRY_HANDLER(modelPlanesSweepPlane, runSweepPlane(codeB))
PYX_ENTRY_HANDLER(modelPlanesIntersect2Planes, runIntersect2Planes(codeB))
PYX_ENTRY_HANDLER(modelPlanesIntersect3Concave, runIntersect3Planes(codeB, 1))
PYX_ENTRY_HANDLER(modelPlanesIntersect3Convex, runIntersect3Planes(codeB, 0))
PYX_ENTRY_HANDLER(modelPlanesDefineGround, runDefineGround())

PYX_ENTRY_HANDLER(modelStandardFittingsPipes, runStandardFittingsPipes())
// Section kinds of the standard sections.
PYX_ENTRY_HANDLER(modelStandardFittingsSquares, runStandardFittingsSquares())
PYX_ENTRY_HANDLER(modelStandardFittingsIBeams, runStandardFittingsIBeams())
PYX_ENTRY_HANDLER(modelStandardFittingsCBeams, runStandardFittingsCBeams())
PYX_ENTRY_HANDLER(modelStandardFittingsLBeams, runStandardFittingsLBeams())
PYX_ENTRY_HANDLER(modelStandardFittingsTBeams, runStandardFittingsTBeams())
PYX_ENTRY_HANDLER(modelOtherUserDefinedProfiles, runUserDefinedProfiles())
PYX_ENTRY_HANDLER(modelStandardFittingsSpheres, runStandardFittingsSpheres())
PYX_ENTRY_HANDLER(modelSurveyBallsPlaceManually, runPlaceSurveyBall(codeB, codeC == 2))
PYX_ENTRY_HANDLER(modelSurveyBallsPlaceIntersection, runPlaceSurveyBallAtIntersection(codeB))

// The masking reports its progress when a progress display can be started.
int PyxCommandObject::toolsScanWindowOpsMaskMixedPixel(unionType, int, int, int)
{
    // Written out instead of using the macro because the progress calls have to enclose the
    // masking.
    traceHandler("toolsScanWindowOpsMaskMixedPixel");
    const CommandProgress& progress = commandProgress();
    // Start and end are separate hooks and each may be unset, so each is tested by itself. The
    // masking runs whether or not there is a display.
    if (progress.start)
        progress.start("Mixed Pixel", 10, false);
    runMaskMixedPixel();
    if (progress.end)
        progress.end();
    return 0;
}

// The dialog works on the command object's own options, not on a copy made here, and ownership
// stays with options_.
PYX_ENTRY_HANDLER(optionsGlobalOptions, globalVariablesPromptBox(options_.get()))

// The calling slots do the work of these themselves.
PYX_ENTRY_HANDLER(edit2DOptions)
PYX_ENTRY_HANDLER(edit3DOptions)
PYX_ENTRY_HANDLER(viewUserDefinedProfiles)
PYX_ENTRY_HANDLER(modelStructuralFitOptions)
PYX_ENTRY_HANDLER(optionsWorkspaceClear)
PYX_ENTRY_HANDLER(optionsWorkspaceRestore)
PYX_ENTRY_HANDLER(optionsWorkspaceSave)
PYX_ENTRY_HANDLER(helpWhatsThis)
#undef PYX_ENTRY_HANDLER
#undef PYX_COMMAND_HANDLER

int PyxCommandObject::helpAboutQt(unionType, int, int, int)
{
    // With a null aboutQtEntry the command still traces and answers 0, so a caller cannot tell
    // that no box was shown.
    traceHandler("helpAboutQt");
    if (aboutQtEntry)
        aboutQtEntry();
    return 0;
}

// First half of a file command, to be called before fileSelect. Code B picks what is set: 1 stores
// the pending operation for the file kind in code C, 2 stores the export version from codes C and
// D. For example, codes 1 and 110 make GV_STL_EXPORT pending. Any other code B changes nothing and
// answers 1.
int PyxCommandObject::setFileOperation(unionType, int codeB, int codeC, int codeD)
{
    traceHandler("setFileOperation");
    if (codeB == 1) {
        // File kinds are the callers' numbers and differ from the stored operation values, so they
        // are translated here; code C must never be stored directly.
        for (auto [kind, value] : fileKinds) {
            if (kind == codeC) {
                options_->currentFileReadType = value;
                return 0;
            }
        }
        // An unknown kind leaves the earlier pending operation in place, so a caller has to heed
        // this 1 before it goes on to fileSelect.
        return 1;
    }
    // The version stays set for later exports until it is changed again. Codes 2, 7 and 1 give
    // major 7 and minor 1. Plain model saves do not use it.
    if (codeB == 2) {
        exportVersionMajor = codeC;
        exportVersionMinor = codeD;
        return 0;
    }
    return 1;
}

// Runs one operation on a file whose separators fileSelect has already turned into backslashes.
// There is no result: what the readers and writers answer is dropped here, so failures have to be
// reported by them.
void PyxCommandObject::runFileOperation(int value, const std::string& fileName)
{
    switch (value) {
    case GV_MODEL_OPEN:
        // A name with .smf anywhere in it is passed over without a message. The test is
        // case-sensitive.
        if (fileName.find(".smf") == std::string::npos)
            openModel(fileName);
        return;
    case GV_MODEL_SAVE: runSaveModel(fileName.c_str(), saveVersionMajor, saveVersionMinor, false, false); return;
    // Same routine as the model save, but with the export version and the fourth argument true.
    case GV_SAT_EXPORT: runSaveModel(fileName.c_str(), exportVersionMajor, exportVersionMinor, true, false); return;
    case GV_LAYER_EXPORT: runExportLayers(fileName, exportVersionMajor, exportVersionMinor); return;
    // The returned holder can be ignored because readInDxf has already put it in the standalone
    // list.
    case GV_DXF_OPEN: readInDxf(fileName); return;
    case GV_GIF_OPEN: readInGif(fileName); return;
    case GV_ASCII_OPEN: readInAsciiScan(fileName); return;
    case GV_PTX_OPEN: readInPtxScan(fileName); return;
    case GV_KPOINTS_OPEN: readInKPoints(fileName); return;
    case GV_IDX_OPEN: readInASCIIasPoints(fileName); return;
    case GV_OBJ_IMPORT: readInObjects(fileName); return;
    // The three tests run in this order and the first that matches decides. They are
    // case-sensitive, so a name such as tank.WZC matches none of them and nothing is read,
    // although fileSelect still answers 0.
    case GV_XYZIM_OPEN:
        // The name decides, looked for anywhere in it.
        if (fileName.find(".XYZim") != std::string::npos || fileName.find(".xyz") != std::string::npos)
            readInXYZim(fileName);
        else if (fileName.find(".wzc") != std::string::npos) {
            // A converted scan's targets are listed under its row.
            if (ContainerS* holder = readInScan(fileName)) {
                // The link to the holder is what lets a target without a parent node be traced to
                // its scan: scanNodeOf in ProgramSeamsBrowser.cpp falls back on the parent entry.
                // The loop takes the targets by reference, so the entries in the scan itself are
                // changed. A null holder, from a scan that was not read, skips it.
                for (auto& [name, target] : holder->image->getTargets()) {
                    target.setParentEntry(holder);
                    target.idItem();
                }
            }
        } else if (fileName.find(".wzs") != std::string::npos) {
            // Goes through the same reader as .wzc, but its targets are not linked to the holder
            // here.
            readInScan(fileName);
        }
        return;
    case GV_XML_IMPORT: {
        // This operation's row in fileOperations has no directory kind, so the directory is moved
        // here. Looking for the backslash alone is enough because fileSelect has replaced the
        // forward slashes. A name without one sets an empty directory.
        const std::size_t slash = fileName.find_last_of('\\');
        options_->setCurrentDirectory("Model Report",
                                      slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1));
        openModelFromProject(fileName);
        return;
    }
    // Operations such as GV_STL_EXPORT or GV_PTX_SAVE need a window to act on. An operation added
    // to the tables without a case above also ends up here.
    default:
        // The commands of the active 3D, 2D scan or bubble window.
        runWindowFileOperation(value, fileName);
        return;
    }
}

// Second half of a file command: runs the pending operation on the chosen file. The pending value
// is not cleared afterwards, so another call without setFileOperation repeats the same operation
// on the new name. The first argument is not used.
int PyxCommandObject::fileSelect(std::string /*first*/, std::string fileName)
{
    // The searches for the last separator, here and in the XML import, look for backslashes only,
    // so the name is brought to that form before anything else uses it.
    for (char& c : fileName)
        if (c == '/')
            c = '\\';
    const std::size_t slash = fileName.find_last_of('\\');
    // The final backslash is kept: C:/scans/a.wzc becomes C:\scans\a.wzc and gives the directory
    // C:\scans\. A bare file name gives an empty directory.
    const std::string directory = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    for (const FileOperation& operation : fileOperations) {
        if (operation.value != options_->currentFileReadType)
            continue;
        // Moved before the operation runs, so the directory changes even when the file then fails
        // to load. Rows without a kind leave every current directory alone.
        if (operation.kind)
            options_->setCurrentDirectory(operation.kind, directory);
        if (operation.trace && mainWindowDebug)
            runLog << "PyxFunctionality::fileSelect ==> " << operation.trace << std::endl;
        runFileOperation(operation.value, fileName);
        // Answered 0 also when the operation failed: it has told why.
        return 0;
    }
    // Reached when the pending value has no row in fileOperations. No file has been touched and no
    // directory moved.
    runLog << "fileSelect() ==> UNKNOWN gv->currentFileReadType !!" << std::endl;
    return 1;
}

namespace {

// A plan window's close button: its holder leaves the stand-alone items
// and, deleted, closes the window.
void deletePlanHolder(ContainerS* holder)
{
    // Taken off the list before it is deleted, so that the standalone list never points at a dead
    // holder. When the command object is already gone the cast gives null and the holder is just
    // deleted.
    if (auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc))
        commands->standalone.removeElement(holder);
    delete holder;
}

}  // namespace

// Answers 1 for success and 0 for failure, the reverse of the command handlers and fileSelect.
int PyxCommandObject::openPlan(const std::string& name) { return readInDxf(name) ? 1 : 0; }

// Opens a DXF file as a stand-alone plan window and returns its holder, or null for an empty name
// or a window that could not be made. The holder returned belongs to the standalone list; a caller
// must not delete it.
ContainerS* PyxCommandObject::readInDxf(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // Registered before the window is created, so that its close button has a way to remove the
    // holder from the start. Setting it again for each further plan changes nothing.
    setDXFSingleContainerDeleter(deletePlanHolder);
    // Held by the unique_ptr until the window exists: if its creation fails, the early return
    // deletes the holder and the list has never seen it.
    auto holder = std::make_unique<ContainerS>();
    holder->setFileName(name);
    holder->entryKind = 108;
    // Without a main window or workspace the plan is created with a null parent.
    VxWorkSpace* workspace = mainWindow ? mainWindow->getWorkspace() : nullptr;
    DXFSingle* single = createStandaloneDXF(workspace ? workspace->background() : nullptr, name.c_str(), holder.get());
    if (single == nullptr)
        return nullptr;
    holder->planSingle = single;
    // Ownership passes from the unique_ptr to the list here. From now on the holder goes either
    // through deletePlanHolder or when the command object is destroyed.
    ContainerS* kept = holder.release();
    standalone.addTail(kept);
    runLog << "openPlan ==> " << name << std::endl;
    return kept;
}

// Opens the annotations file that lies beside a model file, with the same name and the extension
// .ano. It does nothing for a window that is not a threeDrawMulti_c, for a model without a path,
// or when annotations are kept in the database.
void PyxCommandObject::openModelAnnotations(threeDrawClass_c* window, const std::string& modelPath)
{
    auto* model = dynamic_cast<threeDrawMulti_c*>(window);
    // Database mode opens the model's database instead.
    if (model == nullptr || modelPath.empty() || (options_ && options_->AnnotationsInDatabase != 0))
        return;
    std::string file = modelPath;
    const std::size_t slash = file.find_last_of('\\');
    const std::size_t dot = file.find_last_of('.');
    // A dot counts as the start of an extension only after the last backslash. C:\jobs\tank.sat
    // gives C:\jobs\tank.ano, while C:\jobs.v2\tank keeps its whole path and gives
    // C:\jobs.v2\tank.ano. Without this test the second would be cut to C:\jobs.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        file.resize(dot);
    file += ".ano";
    AnnotationStore* store = model->getAnnotationStore();
    const int status = store->openFile(file);
    if (status == FileReadSuccessfully)
        return;
    // What could not be opened is the lock file beside the annotations file.
    const std::string text = status == AnnotationLockFailed ? std::string("File already locked")
                             : status == CannotOpenFile
                                 ? fileProblemMessage(fileStatusText(status), store->lockFilePath(), store->lockFailure())
                                 : fileStatusText(status);
    // Goes through the replaceable callback, which prints to the console unless another has been
    // set. The failure is not returned, so the caller carries on with the model as it is.
    messageCallback(text.c_str(), 0);
}

int PyxCommandObject::addNewModel()
{
    traceHandler("addNewModel");
    // The empty name stands for a model that has no file yet.
    openModel(std::string());
    return 0;
}

int PyxCommandObject::exportModelReport()
{
    runExportModelReport();
    return 0;
}

int PyxCommandObject::exportTargetReport()
{
    runTargetReport();
    return 0;
}

int PyxCommandObject::openModelWindow(const std::string& name)
{
    // A model kept in the model database.
    return openModelFromDatabase(name);
}

// Answers a numbered query on the options. Numbers are copied into out->i or out->d and returned
// at once; everything else comes back in out->p as the address of the live member. The caller must
// know from the item number which field to read and what type lies behind the pointer, and must
// not keep the pointer longer than the command object.
int PyxCommandObject::getGlobalVariable(unionType* out, int item, int, int)
{
    GlobalVariables& gv = *options_;
    // These three return addresses inside the options' own entry for a file kind, not copies, so a
    // write through the pointer changes the options. The entry is dereferenced untested, so the
    // kind named must be one that fileKind has.
    auto kindDir = [&](const char* kind) -> void* { return &gv.fileKind(kind)->directory; };
    auto kindExt = [&](const char* kind) -> void* { return &gv.fileKind(kind)->extensions; };
    auto kindCurrent = [&](const char* kind) -> void* { return &gv.fileKind(kind)->currentDirectory; };
    void* p = nullptr;
    switch (item) {
    case 1: p = &gv.xyzimExtension; break;
    case 51: p = &gv.wzcExtension; break;
    case 53: p = &gv.wzsExtension; break;
    case 2: p = &gv; break;
    case 3: out->i = gv.currentFileReadType; return 0;
    case 4: out->i = gv.defaultIOUnits; return 0;
    case 10: p = kindDir("ASCII"); break;
    case 9: p = kindExt("ASCII"); break;
    case 37: p = kindDir("Survey"); break;
    case 36: p = kindExt("Survey"); break;
    case 14: p = kindDir("Model"); break;
    case 13: p = kindExt("Model"); break;
    case 20: p = kindDir("Standard"); break;
    case 19: p = kindExt("Standard"); break;
    case 16: p = kindDir("Picture"); break;
    case 15: p = kindExt("Picture"); break;
    case 18: p = kindDir("Plan"); break;
    case 17: p = kindExt("Plan"); break;
    case 28: p = kindDir("IGRIP"); break;
    case 27: p = kindExt("IGRIP"); break;
    case 24: p = kindDir("STL"); break;
    case 23: p = kindExt("STL"); break;
    case 26: p = kindDir("VRML"); break;
    case 25: p = kindExt("VRML"); break;
    case 22: p = &gv.backupDirectory; break;
    case 55: p = kindCurrent("Scan"); break;
    case 56: p = kindCurrent("ASCII"); break;
    case 58: p = kindCurrent("Model"); break;
    case 59: p = kindCurrent("Standard"); break;
    case 60: p = kindCurrent("Survey"); break;
    case 61: p = kindCurrent("Picture"); break;
    case 62: p = kindCurrent("Plan"); break;
    case 63: p = kindCurrent("IGRIP"); break;
    case 64: p = kindCurrent("STL"); break;
    case 65: p = kindCurrent("VRML"); break;
    case 38: out->i = gv.defaultIntensityClippingLow; return 0;
    case 39: out->i = gv.defaultIntensityClippingHigh; return 0;
    case 40: out->i = gv.defaultRangeClippingNear; return 0;
    case 41: out->i = gv.defaultRangeClippingFar; return 0;
    case 42: out->d = gv.defaultClippingPlanesNear; return 0;
    case 43: out->d = gv.defaultClippingPlanesFar; return 0;
    case 44: out->d = gv.defaultFlyingSensitivity; return 0;
    case 48: out->i = gv.defaultDebugLevel; return 0;
    case 49: out->i = gv.defaultHistorySize; return 0;
    case 50: out->i = gv.defaultBackupSize; return 0;
    default:
        // An unknown item leaves out untouched, so its content may be used only after an answer of
        // 0.
        return 1;
    }
    out->p = p;
    return 0;
}

namespace {

// Finds the model whose window shows the given browser page by asking each window for its page. It
// gives null for a null page, when no page query is installed, or when no open model matches.
ContainerModel* modelOfPage(const List<ContainerModel>& models, ComponentsBrowserPage* page)
{
    const ModelWindowQueries& queries = modelWindowQueries();
    if (!page || !queries.page)
        return nullptr;
    Node<ContainerModel>* node = models.head;
    for (int i = 0; i < models.count; ++i, node = node->nextNode()) {
        ContainerModel* model = node->element;
        // A model can be in the list without a window, so the window is tested before it is passed
        // to the query.
        if (model->modelWindow && queries.page(model->modelWindow) == page)
            return model;
    }
    return nullptr;
}

}  // namespace

// Answers -1 when the page has no model or no colour query is installed, so callers must treat -1
// as no colour.
int PyxCommandObject::getModelWindowColour(ComponentsBrowserPage* page) const
{
    ContainerModel* model = modelOfPage(models, page);
    if (!model)
        return -1;
    const ModelWindowQueries& queries = modelWindowQueries();
    return queries.borderColour ? queries.borderColour(model->modelWindow) : -1;
}

// Scrolls the workspace until the model's window is in view and, if asked, raises it. A page
// without a model, or a program without a workspace, makes it do nothing.
void PyxCommandObject::showModelWindow(ComponentsBrowserPage* page, bool raise)
{
    ContainerModel* model = modelOfPage(models, page);
    VxWorkSpace* workspace = mainWindow ? mainWindow->getWorkspace() : nullptr;
    if (!model || !workspace)
        return;
    // The frame is the window's ancestor that floats on the workspace background.
    QWidget* frame = model->modelWindow;
    // The model window may sit several widgets deep inside its frame. Both raising and the
    // position used below need the direct child of the background, because x() and y() are
    // relative to the parent.
    while (frame->parentWidget() && frame->parentWidget() != workspace->background())
        frame = frame->parentWidget();
    // The climb can also end at a top-level widget that is not on the workspace at all; scrolling
    // would then mean nothing, so the window is left as it is.
    if (frame->parentWidget() != workspace->background())
        return;
    if (raise)
        frame->raise();
    int x, y, visibleWidth, visibleHeight, contentsWidth, contentsHeight;
    workspace->getViewGeometry(x, y, visibleWidth, visibleHeight, contentsWidth, contentsHeight);
    // Centred on the frame position plus half the visible size, less 20.
    const int centreX = frame->x() + visibleWidth / 2 - 20;
    // Half the visible size is added here and taken off again below, so the scroll value is simply
    // the frame position less 20. With a frame at x 500 and a visible width of 800, the centre is
    // 500 + 400 - 20 = 880 and the bar is set to 880 - 400 = 480, which leaves a margin of 20
    // before the frame.
    const int centreY = frame->y() + visibleHeight / 2 - 20;
    // A scroll bar limits the value to its own range, so a frame at x 5, which gives -15, scrolls
    // to the minimum.
    workspace->horizontalScrollBar()->setValue(centreX - visibleWidth / 2);
    workspace->verticalScrollBar()->setValue(centreY - visibleHeight / 2);
}

// Lets the components browser reach the model windows without knowing the command object.
void installBrowserWindowHooks()
{
    BrowserWindowHooks& hooks = browserWindowHooks();
    hooks.modelWindowColour = [](ComponentsBrowserPage* page) {
        // Looked up at each call and not captured, so the hook follows a change of pyxFnc and
        // answers -1 once closeCommandObject has cleared it.
        auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
        return commands ? commands->getModelWindowColour(page) : -1;
    };
    hooks.bringModelWindowIntoView = [](ComponentsBrowserPage* page, bool raise) {
        if (auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc))
            commands->showModelWindow(page, raise);
    };
}

// Takes the same path as a scan chosen in the file dialog, so the current Scan directory moves and
// the extension picks the reader. It answers 1 when there is no command object; a 0 says that the
// name was handed on, not that the scan was loaded.
int openScanFromCommandLine(const std::string& name)
{
    auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
    if (!commands)
        return 1;
    // Must be set before fileSelect, which decides what to do with the name from this value alone.
    // It stays pending afterwards.
    commands->options()->currentFileReadType = GV_XYZIM_OPEN;
    return commands->fileSelect(std::string(), name);
}
