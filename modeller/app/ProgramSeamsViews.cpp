// The program's side of the views' seams: the bubble views' model overlay,
// marks and pop-up menus, the 2D scan windows' pop-up menus, where the
// workspace keeps the bubble viewers' places, the label of an annotation
// measured in a bubble view, what the 3D options dialog and the reference
// group ask of a model window's view, the model tree's picks and scans
// that only a window has, and what planes and the report ask of the plan
// windows.

#include "ProgramSeams.h"

#include <modeller/bubble/BubbleMeasuring.h>
#include <modeller/bubble/BubbleTargetGrades.h>
#include <modeller/bubble/BubbleViewer.h>
#include <modeller/bubble/ImageNodeViewers.h>
#include <modeller/bubble/MeasurementViewers.h>
#include <modeller/dialogs/ViewpointAndLabelDialogs.h>
#include <modeller/entities/FittingFrontEnd.h>
#include <modeller/model/ImageNode.h>
#include <modeller/model/ImageNodeAutoTargets.h>
#include <modeller/model/ModelReference.h>
#include <modeller/model/NodePlacementTarget.h>
#include <modeller/model/NodeMenuHooks.h>
#include <modeller/model/RegistrationTable.h>
#include <modeller/plans/DXFHooked.h>
#include <modeller/tools3d/ToolPicks.h>
#include <modeller/view2d/ScrollInteraction.h>
#include <modeller/view3d/FitOperations.h>
#include <modeller/view3d/ModellingControlWindow.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/Options3DDialog.h>
#include <modeller/view3d/SingleScanWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/WindowPlacement.h>
#include <modeller/view3d/dialogs/DocumentFileDialogs.h>
#include <modeller/view3d/dialogs/EntityPromptBoxesInstall.h>
#include <modeller/view3d/dialogs/RegistrationWindowsInstall.h>
#include <modeller/view3d/drawing/ObjectDrawersInstall.h>

#include <WindowLayout.h>

#include <core/fit/RobustFitter.h>
#include <scan/images/ImageInterface.h>
#include <scan/images/XYZim.h>

#include <QOpenGLContext>

#include <list>
#include <string>
#include <vector>

namespace {

// A viewer's place under its index in its model's layout: a bubble-mode
// viewer in the bubble lists, a flat one in the 2D windows' lists.
bool saveViewerPlace(void* window, bool bubbleMode, int index, int x, int y, int width, int height, double zoom)
{
    auto* model = dynamic_cast<threeDrawMulti_c*>(static_cast<threeDrawClass_c*>(window));
    WorkspaceSettings* layout = layoutOfModel(model);
    if (layout == nullptr)
        return false;
    const auto z = static_cast<float>(zoom);
    return bubbleMode ? layout->setBubble(index, x, y, width, height, z)
                      : layout->setWindow2D(index, x, y, width, height, z);
}

// The "Label Annotation" dialog; both answers empty is a cancel.
bool askAnnotationLabel(std::string& label, std::string& category, const std::vector<std::string>& categories)
{
    label.clear();
    category.clear();
    labelAnnotationPromptBox(std::list<std::string>(categories.begin(), categories.end()), category, label);
    return !label.empty() || !category.empty();
}

// The window's clipping planes into its view, and the view's projection made
// again from them in its own context (a view not shown yet makes it when it is).
void rebuildWindowProjection(threeDrawClass_c* window)
{
    OglClass* view = window != nullptr ? window->getOglClass() : nullptr;
    if (view == nullptr)
        return;
    // Far first, so that a near plane beyond the old far one is kept.
    view->setFar(window->getOglClassFarr(), false);
    view->setNear(window->getOglClassNearr(), false);
    view->setFar(window->getOglClassFarr(), false);
    if (view->context() == nullptr || !view->context()->isValid())
        return;
    view->makeCurrent();
    view->reloadProjection(1, -1);
    view->doneCurrent();
}

// The window's objects faceted anew with the option record's refinement.
void refacetWindowModel(threeDrawClass_c* window, bool) { window->refacetModel(); }

// A body of the reference group faceted into a display list of the window's
// view: the list given, or a new one for id 0; 0 without a view to facet in.
int facetReferenceBody(threeDrawClass_c* window, BODY* body, int id)
{
    OglClass* view = window != nullptr ? window->getOglClass() : nullptr;
    if (view == nullptr || body == nullptr || view->context() == nullptr || !view->context()->isValid())
        return 0;
    view->makeCurrent();
    const int list = id != 0 ? id : window->newFacetListId();
    return list > 0 && window->facetBody(body, list) == 1 ? list : 0;
}

// The options' point colouring by intensity (1) or by range (2): every loaded
// point grid of the window's tree takes that image as its display image. A
// converted scan reads the window's colour mode as it draws, so it needs
// nothing here.
void applyWindowPointSetting(threeDrawClass_c* window, int setting)
{
    RotVkNode* root = window != nullptr ? window->getRootNode() : nullptr;
    for (int i = 0; root != nullptr && i < root->getChildCount(); ++i) {
        RotVkNode* viewpoint = root->getChildNode(i);
        for (int j = 0; viewpoint != nullptr && j < viewpoint->getChildCount(); ++j) {
            auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j));
            ImageInterface* image = scan != nullptr ? scan->getImage() : nullptr;
            auto* grid = image != nullptr && image->isPointGrid() ? dynamic_cast<XYZim*>(image) : nullptr;
            if (grid == nullptr)
                continue;
            if (setting == 1)
                grid->showIntensity();
            else if (setting == 2)
                grid->showRange();
        }
    }
}

// A fit set up for the window reports its statistics to the window's
// options dialog, which shows and logs them.
void showFitStatisticsInOptions(threeDrawClass_c* window, RobustFitter& fitter)
{
    if (Options3DPopUp* dialog = window != nullptr ? window->getDialog() : nullptr) {
        fitter.reportCallback = options3DFitStatisticsCallback;
        fitter.reportUserData = dialog;
    }
}

}  // namespace

void installViewSeams()
{
    // The bubble views' overlay, marks and menus, and the 2D scan windows'
    // menus, before the first view is made.
    installBubbleViewHooks();
    installScrollMenuHooks();
    // The modelled objects are drawn by the views' drawers.
    installObjectDrawers();
    // The model's commands ask for files through the views' dialogs.
    installDocumentFileDialogs();
    // The modelled objects' questions are the dialogs' prompt boxes.
    installEntityPromptBoxes();
    bubbleViewerHooks().savePlace = saveViewerPlace;
    bubbleMeasuringServices().labelAnnotation = askAnnotationLabel;
    installMeasurementViewHooks();
    // The 3D options dialog's changes reach the model window's view.
    threeDrawClass_c::optionHooks().rebuildProjection = rebuildWindowProjection;
    threeDrawClass_c::optionHooks().refacetModel = refacetWindowModel;
    threeDrawClass_c::optionHooks().applyPointSetting = applyWindowPointSetting;
    referenceFacetHook() = facetReferenceBody;
    // The model tree's picks and scans that only a window has: registration
    // by matched objects picks in the window, and "Add Active Scan" takes
    // the active single-scan window's scan.
    objectPickFunction() = pickObjectOfFitType;
    // Its window is the dialogs' "Viewpoint Registration" window.
    installRegistrationTableWindow();
    placementWindowLookup() = placementWindowOf;
    installModellingControlWindowHooks();
    // The automatic target search predicts the model's other targets as an
    // identification in a bubble view does.
    foundTargetPredictionHook() = predictFoundReferenceTargets;
    nodeMenuHooks().addActiveScan = addSingleWindowScanTo;
    // The fitting front-end fits with the window's fits by kind and shows
    // their statistics in the window's options dialog.
    ModellingControlFunctions::fitter() = ModellingControlFunctions::fitByKind;
    ModellingControlFunctions::fitStatisticsHook() = showFitStatisticsInOptions;
    // A plane is attached to the plan windows, and the model report writes
    // and fits the model's hooked plans, through the plans' hooks.
    installPlanWindowHooks();
    // The scan nodes open and drive their 2D windows and bubble viewers
    // through the viewers' hooks.
    installScanNodeViewHooks();
}
