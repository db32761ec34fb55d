#include "ProgramSeams.h"

#include <MainWindowServices.h>
#include <MessageBox.h>
#include <ProgressBox.h>
#include <ProgressMeter.h>
#include <RunLog.h>

#include <mesh/MeshMessages.h>
#include <modeller/plans/DXFViewer.h>
#include <modeller/view2d/Scroll.h>
#include <modeller/view2d/TwoDSegmentation.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <modeller/view2d/targets/TargetLocate.h>
#include <scan/images/XYZim.h>
#include <scan/masks/ImageMask.h>
#include <scan/regions/ImageRegionHooks.h>

#include <modeller/view3d/dialogs/AnnotationLockBox.h>

#include <QMessageBox>
#include <QString>

namespace {

// Texts that tell what a step did go to the status line and the run log.
void statusAndLog(const char* text)
{
    showStatusMessage(text ? text : "");
    runLog << (text ? text : "") << std::endl;
}

}  // namespace

void showCatalogueWarning(const std::string& caption, const std::string& text)
{
    QMessageBox::warning(nullptr, QString::fromLatin1(caption.c_str()), QString::fromLatin1(text.c_str()),
                         QMessageBox::Ok);
}

void installLibraryMessageSeams()
{
    // Failure texts and questions go to the message box.
    setPointGridMessageHook(showMessage);
    ImageMask::setMessageHook(showMessage);
    setMeshMessageHook([](const char* text, int) { showMessage(text, 0); });
    targets::setTargetMessageHook(showMessage);
    // The 2D scan view's zoom refusals and the 2D window's messages.
    setScrollMessageCallback(showMessage);
    setTwoDrawMessageFunction(showMessage);
    // The segmentation's texts and the region engine's status go to the
    // status line (and the segmentation's to the run log too).
    setSegmentationMessageFunction(statusAndLog);
    setStatusMessageHook([](const char* text) { showStatusMessage(text ? text : ""); });
    // A DXF plan loading shows its progress in a box of its own.
    setDxfProgressStart(startProgressPromptBox);
    setDxfProgressStep(updateProgressMeter);
    setDxfProgressEnd(killProgressMeter);
    // A wait for the annotations' lock shows a box the user may cancel.
    installAnnotationLockBox();
}
