// The model window's annotation store and tie-ins.
#include "ModelWindow.h"

#include "ActiveThreeDrawWindow.h"
#include "ThreeDrawClass.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/dialogs/PointEntryPopUps.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/NodeMenuHooks.h"
#include "modeller/annotations/AnnotationWindow.h"
#include "modeller/plans/DXFHooked.h"
#include "modeller/shell/ComponentsBrowser.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view2d/TwoDrawClass.h"

#include "core/NativePath.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>

// ---------------------------------------------------------------- annotations

namespace {

// A 2D window and its child windows (zoom and full-scale views) repainted.
void repaintWithChildren(scroll_c* view)
{
    if (view == nullptr) return;
    view->repaintArea();
    for (scroll_c* child : view->getChildren())
        if (child != nullptr) child->repaintArea();
}

// The model window as its annotations see it: the scan entries' menu, the
// node export and the tie-in markers of the 3D view.
class ModelAnnotationWindow : public AnnotationWindow {
public:
    explicit ModelAnnotationWindow(threeDrawMulti_c* w) : window(w) {}
    // The annotations are listed on the model's components-browser page.
    GenericListView* componentsListView() override { return window->getBrowserList(); }
    bool isScanLoaded(const std::string& scanName) override
    {
        const auto* scan = dynamic_cast<const ImageNode*>(window->findScanNodeByName(scanName.c_str()));
        return scan != nullptr && scan->isImageLoaded();
    }
    void loadScan(const std::string& scanName) override
    {
        threeDrawClass_c::loadScansOfNode(window, scanName.c_str());
    }
    void unloadScan(const std::string& scanName) override
    {
        threeDrawClass_c::unloadScansOfNode(window, scanName.c_str());
    }
    // Showing a scan loads it when needed.
    void showScan(const std::string& scanName, int view) override
    {
        RotVkNode* node = window->findScanNodeByName(scanName.c_str());
        if (node == nullptr) return;
        if (view == 0)
            node->displayImage();
        else
            node->displayBubble(0);
    }
    void exportNodesAndTargets() override
    {
        if (seamOrReport(nodeMenuHooks().exportNodesAndTargets,
                         "nodeMenuHooks.exportNodesAndTargets"))
            nodeMenuHooks().exportNodesAndTargets(window->getRootNode());
    }
    bool scanPosition(const std::string& scanName, Vector& position) override
    {
        return window->getScanPositionInWorld(scanName.c_str(), position);
    }
    // An annotation shown or hidden, made or removed: the 2D windows that
    // draw it paint again.
    void repaintScanViews(const std::string& scanName) override
    {
        repaintWithChildren(window->findScanWindow(scanName.c_str()));
    }
    void repaintActiveViews() override
    {
        repaintWithChildren(activeTwoDrawWindow);
        if (BubbleViewer* viewer = BubbleViewer::getActiveViewer()) viewer->redrawAll();
    }
    void removeTieInMarker(const std::string& label) override { window->deleteTieInCone(label); }
    void renameTieInMarker(const std::string& oldLabel, const std::string& newLabel) override
    {
        window->renameTieInCone(oldLabel, newLabel);
    }
    // The marker is a red cone whose tip is the tie-in point: it starts at
    // `start` with radius `value` and runs 2 x value along the direction.
    void addTieInMarker(const std::string& label, const Vector& start, const Vector& direction, double value) override
    {
        window->addTieInCone({start, start + 2.0 * value * direction, value, label});
    }

private:
    threeDrawMulti_c* window;
};

// The store and the window it answers to, made and deleted together.
struct WindowOfStore {
    ModelAnnotationWindow view;
};
struct ModelAnnotationStore : WindowOfStore, AnnotationStore {
    explicit ModelAnnotationStore(threeDrawMulti_c* w) : WindowOfStore{ModelAnnotationWindow(w)}, AnnotationStore(&view) {}
};

}  // namespace

// Every store of a model window is made below, as a ModelAnnotationStore.
void threeDrawMulti_c::AnnotationStoreDeleter::operator()(AnnotationStore* store) const
{
    delete static_cast<ModelAnnotationStore*>(store);
}

AnnotationStore* threeDrawMulti_c::getAnnotationStore()
{
    if (!annotationStore) annotationStore.reset(new ModelAnnotationStore(this));
    return annotationStore.get();
}

bool addTieIn(threeDrawClass_c* window, const char*)
{
    auto* model = dynamic_cast<threeDrawMulti_c*>(window);
    if (model == nullptr) return false;
    std::string label;
    Vector position(0, 0, 1);
    Vector direction(0, 0, 1);
    double size = 0.0;
    while (enterPointPromptBox(position, direction, size, label, nullptr) == 1) {
        if (model->getAnnotationStore()->addTieIn(label, position, direction, size, true)) return true;
        modelMessage("That label is already in use for a tie-in.", 0);
    }
    return false;
}

DXFHooked* getActiveModelPlan(std::string& modelName)
{
    auto* model = dynamic_cast<threeDrawMulti_c*>(activeThreeDrawWindow());
    if (model == nullptr) return nullptr;
    modelName = model->getHolderName();
    return model->getActivePlan();
}

int getActiveModelDatabaseIndex()
{
    auto* model = dynamic_cast<threeDrawMulti_c*>(activeThreeDrawWindow());
    if (model == nullptr) return 1;
    // Asking does not make a store.
    return model->hasAnnotationStore() && model->getAnnotationStore()->inDatabaseMode() ? 0 : -1;
}

// ---------------------------------------------------------------- closing

threeDrawMulti_c::~threeDrawMulti_c()
{
    // What the plans do while they are torn down is not the user's layout.
    setPlanSettingsBusy(true);
    // The annotations close their file and database connection while the
    // tree they mark is still there.
    annotationStore.reset();
    // The Object Info page showed something of this model; it shows nothing
    // of a model that is gone.
    if (ComponentsBrowser* browser = mainComponentsBrowser())
        if (ComponentsBrowserPage* info = browser->getInfoPage()) info->clearInfoRows();
}

// ---------------------------------------------------------------- standards

threeDrawMulti_c::StandardNamesSource& threeDrawMulti_c::standardNamesSource()
{
    static StandardNamesSource source = nullptr;
    return source;
}

void threeDrawMulti_c::takeDefaultStandards()
{
    setDefaultModelStandards();
    // Without an engine no catalogue holds a standard.
    const StandardNamesSource source = standardNamesSource();
    // A copy: entries change while the defaults are walked.
    const std::map<int, std::string> defaults = getModelStandards();
    std::vector<std::string> names;
    for (const auto& [type, standard] : defaults) {
        names.clear();
        if (source != nullptr) source(type, names);
        if (std::find(names.begin(), names.end(), standard) != names.end()) continue;
        // An empty name takes the type's standard away.
        setModelStandard(type, names.empty() ? std::string() : names.front());
    }
}
