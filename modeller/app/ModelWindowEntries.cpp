#include "ModelWindowEntries.h"

#include "ViewServices.h"

#include <MessageBox.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <PendingCommands.h>

namespace {

constexpr const char* noModelWindow = "No active 3D Modelling Window selected!";

}  // namespace

void saveModelCommand(const char* name, int major, int minor, bool asExport, bool ask)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) {
        showMessage(noModelWindow, 0);
        return;
    }
    const std::string path = name != nullptr ? std::string(name) : window->getFileName();
    if (path.empty()) {
        showMessage("The model has no file to save to; please save it under a name.", 0);
        return;
    }
    if (ask && showMessageString("OK to update model file?\n" + path, 2) != 1)
        return;
    // The kernel writes one format; the version matters only to an export's
    // units.
    (void)minor;
    const bool saved = asExport ? window->exportModelFile(path, major) : window->saveModelFile(path);
    // A save the user declined has nothing more to tell.
    if (!saved && window->getLastSaveStatus() != 38)
        showMessageString("The model could not be saved to " + path + "; the previous file is kept.", 0);
}

void exportModelReportCommand()
{
    if (activeThreeDrawWindow() == nullptr) {
        showMessage(noModelWindow, 0);
        return;
    }
    notePendingCommand("exportModelReportCommand");
}

void exportTargetReportCommand()
{
    if (activeThreeDrawWindow() == nullptr) {
        showMessage(noModelWindow, 0);
        return;
    }
    notePendingCommand("exportTargetReportCommand");
}

void undoCommand()
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->undo();
}

void redoCommand()
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->redo();
}

// The tools of the active window that are not joined to it yet: noted for
// the command log and otherwise nothing.
#define ENTRY0(name) \
    void name() { notePendingCommand(#name); }
#define ENTRY1(name, type) \
    void name(type a) { notePendingCommand(#name, {a}); }
#define ENTRY2(name, type1, type2) \
    void name(type1 a, type2 b) { notePendingCommand(#name, {a, b}); }

ENTRY1(deleteObjectsCommand, int)
ENTRY1(extendManuallyCommand, int)
ENTRY1(extendToPlaneCommand, int)
ENTRY0(refreshModellingControl)

ENTRY0(captureCloudInBubbleCommand)
ENTRY0(captureCloudInsideCommand)
ENTRY0(captureCloudOutsideCommand)
ENTRY0(flyingRotationCommand)
ENTRY0(flyingTranslationCommand)
ENTRY0(flyingSelectRotationCommand)
ENTRY1(flyingViewpointRotationCommand, bool)
ENTRY0(zoomToPointCommand)
ENTRY0(dataThinningCommand)
ENTRY0(maskMixedPixelsCommand)
ENTRY0(undeleteCommand)
ENTRY0(showObjectInfoCommand)
ENTRY0(showPositionalInfoCommand)
ENTRY0(manipulateObjectsCommand)
void measure2Command(const std::string& value) { notePendingCommand("measure2Command", value); }
ENTRY0(volumeClippingCommand)
ENTRY0(cancelVolumeClippingCommand)
ENTRY0(createSliceCommand)

ENTRY1(extendPipeCommand, int)
ENTRY1(hollowPipeCommand, int)
ENTRY1(blendPipesCommand, int)
ENTRY1(intersectPipesCommand, int)
ENTRY2(patchEndCommand, int, int)
ENTRY1(patchReducerCommand, int)
ENTRY1(patchBendCommand, int)
ENTRY1(pipeHealingCommand, int)
ENTRY2(patchValveCommand, int, int)
ENTRY2(patchComponentCommand, int, int)
ENTRY1(cutPipeCommand, int)
ENTRY1(snapFlangeBackFaceCommand, int)

ENTRY0(fitPlaneCommand)
ENTRY0(fitPipeCommand)
ENTRY0(fitBendCommand)
ENTRY0(fitDishedEndCommand)
ENTRY0(fitFlangeCommand)
ENTRY0(fitConeCommand)
ENTRY0(fitMeshCommand)
ENTRY0(fitSphereCommand)
ENTRY0(refitPlaneConstrainedCommand)
ENTRY0(refitPipeConstrainedCommand)

ENTRY1(addVertexCommand, int)
ENTRY1(moveVertexCommand, int)
ENTRY1(projectVertexCommand, int)
ENTRY1(redefineAllVerticesCommand, int)
ENTRY1(deleteVertexCommand, int)
ENTRY1(cutHoleCommand, int)
ENTRY1(sweepPlaneCommand, int)
ENTRY1(intersectTwoPlanesCommand, int)
ENTRY2(intersectThreePlanesCommand, int, int)
ENTRY0(defineGroundCommand)

ENTRY0(standardPipesCommand)
ENTRY1(standardSectionCommand, int)
ENTRY0(standardSpheresCommand)
ENTRY2(placeSurveyBallsManuallyCommand, int, bool)
ENTRY1(placeSurveyBallsIntersectionCommand, int)

#undef ENTRY0
#undef ENTRY1
#undef ENTRY2
