#include "ViewServices.h"

#include "ModelWindowEntries.h"

#include <MessageBox.h>
#include <modeller/bubble/BubbleMeasuring.h>
#include <modeller/bubble/BubbleViewer.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/model/ImageNode.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>
#include <scan/images/WZCImage.h>

#include <iostream>

namespace {

ActiveHolderNameSource holderNameSource = nullptr;

}  // namespace

ModelWindowQueries& modelWindowQueries()
{
    static ModelWindowQueries queries;
    return queries;
}

namespace {

// The model held by a frame the model windows made (a model's frame is a
// ThreeDrawFrame round a model window); null for any other widget.
threeDrawMulti_c* modelInFrame(QWidget* widget)
{
    auto* frame = dynamic_cast<ThreeDrawFrame*>(widget);
    return frame != nullptr ? dynamic_cast<threeDrawMulti_c*>(frame->getWindow()) : nullptr;
}

ComponentsBrowserPage* pageOfModelFrame(QWidget* widget)
{
    threeDrawMulti_c* model = modelInFrame(widget);
    return model != nullptr ? model->getBrowserPage() : nullptr;
}

int colourOfModelFrame(QWidget* widget)
{
    threeDrawMulti_c* model = modelInFrame(widget);
    return model != nullptr ? threeDrawClass_c::getBorderColourOf(model) : -1;
}

}  // namespace

void installModelWindowQueries() { modelWindowQueries() = {pageOfModelFrame, colourOfModelFrame}; }

void setActiveHolderNameSource(ActiveHolderNameSource source) { holderNameSource = source; }

// The installed source first (a window that answers for itself), else the
// active 3D window's holder name.
static bool activeHolderName(std::string& name)
{
    if (holderNameSource)
        return holderNameSource(name);
    if (threeDrawClass_c* window = activeThreeDrawWindow()) {
        name = window->getHolderName();
        return true;
    }
    return false;
}

bool threeDWindowActive()
{
    std::string name;
    return activeHolderName(name);
}

std::string modelNameForScan(const std::string& holderName) { return threeDrawClass_c::satNameForPath(holderName); }

void suggestedModelFileName(std::string& name)
{
    std::string holder;
    if (activeHolderName(holder))
        name = modelNameForScan(holder);
    else
        name.clear();
}

void saveActiveScan() { showMessage("Please select a Scan to update", 0); }

void tunnelProfileTest()
{
    if (threeDrawClass_c* window = activeThreeDrawWindow())
        window->exportTunnelProfiles(std::string());
}
void runManipulateObjectTool() { runManipulateObjects(); }
void importAllPointsTest() { runImportAnnotationPoints(); }
void savePictureTest() { showMessage("No active 2D Image Window selected!", 0); }
// The active window's scan's target distance report, on standard output and
// in the information box of the scan's 2D options.
void showTargetDistanceReport(bool flag)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (!window)
        return;
    WZCImage* scan = window->getScanImageAsScan();
    if (!scan)
        return;
    const std::string report = scan->elevationCalibrationReport(flag);
    std::cout << report << std::endl;
    const auto* node = dynamic_cast<const ImageNode*>(window->getScanNode());
    if (twoDrawClass_c* view = node ? node->getTwoDWindow() : nullptr)
        view->showScanInformation(report);
}
void startBubblePipeRunFit()
{
    if (BubbleViewer::getActiveViewer() != nullptr)
        fitBubblePipeRun();
    else
        refuseStandaloneScanWindow();
}
