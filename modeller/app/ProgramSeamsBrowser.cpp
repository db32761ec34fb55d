// The components browser's rows on the model behind them: the targets and
// annotations of a model's page, the connector rows of the Object Info
// page, the scan rows' bubble window, and the model window's own steps that
// the browser, the options and the tool runs ask for.

#include "ProgramSeamsBrowser.h"

#include "Containers.h"
#include "PyxCommandObject.h"

#include <modeller/annotations/Annotation.h>
#include <modeller/bubble/BubbleViewer.h>
#include <modeller/pipework/ForgeModelBuild.h>
#include <modeller/entities/Global3DEntity.h>
#include <modeller/model/ImageNode.h>
#include <modeller/model/ModelItems.h>
#include <modeller/pipework/ComponentPatching.h>
#include <modeller/shell/ListEntityHooks.h>
#include <modeller/shell/MainWindowServices.h>
#include <modeller/shell/ProcessFlags.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <modeller/view3d/Options3DDialog.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>
#include <modeller/view3d/WindowCommands.h>
#include <scan/images/ImageInterface.h>
#include <scan/targets/CompBrowserEntry.h>
#include <scan/targets/TargetPos.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

CompBrowserEntry* entryOf(void* entity) { return static_cast<CompBrowserEntry*>(entity); }
TargetPos* targetOf(void* entity) { return entity != nullptr ? dynamic_cast<TargetPos*>(entryOf(entity)) : nullptr; }
Annotation* annotationOf(void* entity)
{
    return entity != nullptr ? dynamic_cast<Annotation*>(entryOf(entity)) : nullptr;
}

// The scan node a target hangs under: the node itself, or the scan node of
// the scan holder entry it belongs to.
ImageNode* scanNodeOf(const TargetPos* target)
{
    if (target == nullptr)
        return nullptr;
    RotVkNode* node = target->getParentNode();
    if (node == nullptr && target->getParentEntry() != nullptr)
        node = browserParentNode(target->getParentEntry(), 1);
    return dynamic_cast<ImageNode*>(node);
}

// A target of a loaded scan, with its node; null otherwise.
ImageNode* loadedScanOf(const TargetPos* target)
{
    ImageNode* node = scanNodeOf(target);
    return node != nullptr && node->isImageLoaded() ? node : nullptr;
}

// The open model windows of the program.
std::vector<threeDrawMulti_c*> openModelWindows()
{
    std::vector<threeDrawMulti_c*> windows;
    auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
    if (commands == nullptr)
        return windows;
    for (Node<ContainerModel>* n = commands->models.head; n != nullptr; n = n->next) {
        auto* frame = n->element != nullptr ? dynamic_cast<ThreeDrawFrame*>(n->element->modelWindow.data()) : nullptr;
        if (auto* model = frame != nullptr ? dynamic_cast<threeDrawMulti_c*>(frame->getWindow()) : nullptr)
            windows.push_back(model);
    }
    return windows;
}

// The model window whose annotation store holds the annotation, or null.
threeDrawMulti_c* windowOfStore(const AnnotationStore* store)
{
    if (store == nullptr)
        return nullptr;
    for (threeDrawMulti_c* model : openModelWindows())
        if (model->hasAnnotationStore() && model->getAnnotationStore() == store)
            return model;
    return nullptr;
}

void repaintScanWindow(threeDrawClass_c* window, const std::string& scanName)
{
    if (window == nullptr || scanName.empty())
        return;
    if (twoDrawClass_c* scanWindow = window->findScanWindow(scanName.c_str()))
        scanWindow->repaintArea();
}

// A click on an annotation row: it alone is active, and the 2D windows of
// the scans it names and its model window show it so.
void activateAnnotation(void* entity)
{
    Annotation* annotation = annotationOf(entity);
    if (annotation == nullptr)
        return;
    annotation->deactivateAll();
    annotation->active = true;
    threeDrawMulti_c* window = windowOfStore(annotation->store);
    if (window == nullptr)
        return;
    repaintScanWindow(window, annotation->end1.scanName);
    repaintScanWindow(window, annotation->end2.scanName);
    for (const AnnotationParent& parent : annotation->parents())
        repaintScanWindow(window, parent.scanName);
    window->repaint();
}

// A click on an annotation's scan row: that entry is active.
void activateAnnotationScan(void* entity)
{
    auto* entry = entity != nullptr ? dynamic_cast<AnnotationScan*>(entryOf(entity)) : nullptr;
    if (entry == nullptr)
        return;
    entry->active = true;
    threeDrawMulti_c* window = entry->owner != nullptr ? windowOfStore(entry->owner->store) : nullptr;
    if (window == nullptr)
        return;
    repaintScanWindow(window, entry->scanName);
    window->repaint();
}

// A target shown in its scan's 2D window: the one marked target of its list.
void activateInScroll(void* entity)
{
    TargetPos* target = targetOf(entity);
    ImageNode* node = loadedScanOf(target);
    if (node == nullptr)
        return;
    target->resetEntryMarks();
    target->activeMark = 1;
    // The scan draws its marked targets: this one alone.
    if (TargetTable* inScan = node->getImage()->getTargetTable())
        for (auto& entry : *inScan)
            entry.second.activeMark = 0;
    node->markTarget(*target);
    if (twoDrawClass_c* scanWindow = node->getTwoDWindow())
        scanWindow->repaintArea();
    if (threeDrawClass_c* window = node->getWindow())
        window->repaint();
}

// A target shown in its scan's bubble view, turned to and told with its position.
void showTargetInBubble(void* entity)
{
    TargetPos* target = targetOf(entity);
    if (loadedScanOf(target) == nullptr)
        return;
    centreViewOnTarget(target);
    showBrowserEntryInformation(target);
}

// A target or stand-alone entry shown in 3D and in its scan's bubble views
// (a double click on its row).
void showEntryIn3DAndBubble(void*, void* entity)
{
    TargetPos* target = targetOf(entity);
    ImageNode* node = scanNodeOf(target);
    if (node == nullptr)
        return;
    node->moveToTarget(target);
    showBrowserEntryInformation(target);
}

// A renamed or re-used target shown again, in the view scans are shown in.
void showEntryInScanView(void* entity)
{
    if (useBubbleViewForScans != 0)
        showTargetInBubble(entity);
    else
        activateInScroll(entity);
}

// A double click on a loaded scan's row: its bubble views come to the front.
void raiseBubbleWindow(void* entity)
{
    auto* node = dynamic_cast<ImageNode*>(static_cast<RotVkNode*>(entity));
    if (node != nullptr && node->isImageLoaded())
        node->moveToTarget();
}

// The connector rows hold the object whose connectors they list.
void createConnectorMenuFilter(void* entity, std::vector<int>& hide)
{
    auto* object = dynamic_cast<Global3DEntity*>(static_cast<ThreeDEntity*>(entity));
    if (object == nullptr)
        return;
    int count = 0;
    std::vector<std::string> hidden;
    fillConnectorMenuFilter(object, count, hidden);
    const std::vector<std::string>& entries = connectorMenuEntries();
    for (const std::string& name : hidden) {
        const auto at = std::find(entries.begin(), entries.end(), name);
        if (at != entries.end())
            hide.push_back(static_cast<int>(at - entries.begin()));
    }
}

int connectorMenuAction(void* entity, int table, int entry)
{
    return connectorMenuEntry(dynamic_cast<Global3DEntity*>(static_cast<ThreeDEntity*>(entity)), table, entry);
}

// The node has its scan view while its scan is loaded.
bool nodeHasScanView(RotVkNode* node) { return scanNodeHasImage(dynamic_cast<ImageNode*>(node)); }

// A target renamed in the browser is renamed in its loaded scan too.
void renameTargetInView(RotVkNode* node, const char* oldName, const char* newName)
{
    auto* scan = dynamic_cast<ImageNode*>(node);
    if (!scanNodeHasImage(scan) || oldName == nullptr || newName == nullptr)
        return;
    scan->getImage()->relabelTarget(oldName, newName);
    scan->setTargetsChanged(true);
}

// The options dialog of the window, opened on its standards page.
void showStandardsPage(threeDrawClass_c* window)
{
    if (window == nullptr)
        return;
    if (threeDrawClass_c::WindowHook show = threeDrawClass_c::showOptionsDialogHook())
        show(window);
    if (Options3DPopUp* dialog = window->getDialog()) {
        int page = Options3DDialog::Standards;
        dialog->setCurrentPage(page);
    }
}

}  // namespace

void installBrowserRowSeams()
{
    ListEntityHooks& rows = listEntityHooks();
    rows.getTargetRange = [](void* entity) {
        const TargetPos* target = targetOf(entity);
        return target != nullptr ? target->getRangeDouble() : 0.0;
    };
    rows.getRegistrationStatus = [](void* entity, int which) {
        const TargetPos* target = targetOf(entity);
        return target != nullptr ? target->getRegistrationStatus(which) : -1;
    };
    rows.setUseForRegistration = [](void* entity, bool use) { TargetPos::setUseForRegistration(targetOf(entity), use); };
    rows.activateAnnotation = activateAnnotation;
    rows.activateAnnotationScan = activateAnnotationScan;
    rows.showAnnotationInBubble = [](void* entity) { showTieInPosition(entryOf(entity)); };
    rows.showAnnotation = [](void* entity) { Annotation::goToIfAny(annotationOf(entity)); };
    rows.showTargetInBubble = showTargetInBubble;
    rows.activateInScroll = activateInScroll;
    rows.showEntryInScanView = showEntryInScanView;
    rows.removeEntryFromScan = [](void* entity) { browserEntryRemoved(entryOf(entity)); };
    rows.showEntryIn3DAndBubble = showEntryIn3DAndBubble;
    rows.raiseBubbleWindow = raiseBubbleWindow;
    rows.createConnectorMenuFilter = createConnectorMenuFilter;
    rows.connectorMenuAction = connectorMenuAction;

    CompBrowserHooks& entries = compBrowserHooks();
    entries.nodeHasScanView = nodeHasScanView;
    entries.renameTargetInView = renameTargetInView;
    entries.setTargetUse = [](RotVkNode* node, const char* name, bool use) {
        setScanNodeTargetEnabled(dynamic_cast<ImageNode*>(node), name, use);
    };

    // After a tool run the loaded scans' 2D windows and bubble views show
    // what it changed.
    windowCommandHooks().refreshViews = [](threeDrawClass_c* window) {
        if (window != nullptr)
            window->refreshScanViews();
    };
    // The world view's "refresh" rebuilds the reference group's members
    // from the catalogue and repairs the model.
    catalogueRefreshHook() = [](RotVkNode* worldView) { remakeReferences(worldView); };
    threeDrawClass_c::showStandardsPageHook() = showStandardsPage;
}
