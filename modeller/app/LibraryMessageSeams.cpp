#include "ProgramSeams.h"

#include <MainWindowServices.h>
#include <MessageBox.h>
#include <ProgressBox.h>
#include <ProgressMeter.h>
#include <RunLog.h>

#include <mesh/MeshMessages.h>
#include <modeller/plans/DXFViewer.h>
#include <modeller/view2d/TwoDSegmentation.h>
#include <modeller/view2d/targets/TargetLocate.h>
#include <scan/ImageMask.h>
#include <scan/ImageRegionHooks.h>
#include <scan/PointThinning.h>
#include <scan/XYZim.h>

namespace {

int startProgress(const char* title, int steps, int withCancel)
{
    return startProgressPromptBox(title ? title : "", steps, withCancel != 0);
}
void stepProgress(int step, int steps, int absolute)
{
    updateProgressMeter(static_cast<unsigned>(step), static_cast<unsigned>(steps), absolute != 0);
}
void progressText(const char* text) { setProgressText(text ? text : ""); }
void endProgress() { killProgressMeter(); }

// Texts that tell what a step did go to the status line and the run log.
void statusAndLog(const char* text)
{
    showStatusMessage(text ? text : "");
    runLog << (text ? text : "") << std::endl;
}

}  // namespace

void installLibraryMessageSeams()
{
    // Failure texts and questions go to the message box.
    setPointGridMessageHook(showMessage);
    ImageMask::setMessageHook(showMessage);
    setMeshMessageHook([](const char* text, int) { showMessage(text, 0); });
    targets::setTargetMessageHook(showMessage);
    setSegmentationMessageFunction(statusAndLog);
    setStatusMessageHook([](const char* text) { showStatusMessage(text ? text : ""); });
    setThinningProgressBegin(startProgress);
    setThinningProgressStep(stepProgress);
    setThinningProgressText(progressText);
    setThinningProgressEnd(endProgress);
    setDxfProgressStart(startProgressPromptBox);
    setDxfProgressStep(updateProgressMeter);
    setDxfProgressEnd(killProgressMeter);
}
