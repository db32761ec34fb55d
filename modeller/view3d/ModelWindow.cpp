// The model window's annotation store and tie-ins.
#include "ModelWindow.h"

#include "core/Seam.h"
#include "ActiveThreeDrawWindow.h"
#include "ThreeDrawClass.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/dialogs/PointEntryPopUps.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/NodeMenuHooks.h"
#include "modeller/model/ScanNodeViewHooks.h"
#include "modeller/annotations/AnnotationWindow.h"
#include "modeller/shell/ComponentsBrowser.h"
#include "modeller/shell/RunLog.h"

#include "core/NativePath.h"
#include "scan/images/WZCImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <new>

// ---------------------------------------------------------------- annotations

namespace {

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
        const ScanNodeViewHooks& views = scanNodeViewHooks();
        twoDrawClass_c* view = window->findScanWindow(scanName.c_str());
        if (view != nullptr && seamOrReport(views.repaintTwoDWindow, "scanNodeViewHooks.repaintTwoDWindow"))
            views.repaintTwoDWindow(view);
    }
    void repaintActiveViews() override
    {
        const ScanNodeViewHooks& views = scanNodeViewHooks();
        if (seamOrReport(views.repaintActiveViews, "scanNodeViewHooks.repaintActiveViews")) views.repaintActiveViews();
    }
    // Every scan node under the viewpoints, placed in the world as the
    // window reports a scan's position.
    std::vector<ScanSite> scanSites() override
    {
        std::vector<ScanSite> sites;
        RotVkNode* root = window->getRootNode();
        if (root == nullptr) return sites;
        for (int i = 2; i < root->getChildCount(); ++i) {
            RotVkNode* viewpoint = root->getChildNode(i);
            for (int j = 0; viewpoint != nullptr && j < viewpoint->getChildCount(); ++j) {
                RotVkNode* node = viewpoint->getChildNode(j);
                if (node == nullptr || node->getName() == nullptr) continue;
                ScanSite site;
                site.name = node->getName();
                root->transformPointTo(site.position, node, Vector(0, 0, 0), 0);
                if (const auto* scan = dynamic_cast<const ImageNode*>(node))
                    site.hasOpenView = scan->getTwoDWindow() != nullptr || scan->getBubbleViewer() != nullptr ||
                                       scan->getPanoramaViewer() != nullptr;
                sites.push_back(std::move(site));
            }
        }
        return sites;
    }
    // The loaded converted scans, whatever their scanner's height.
    std::vector<std::string> loadedScanNames() override
    {
        std::vector<threeDrawClass_c::ScanSite> sites;
        threeDrawClass_c::getScanSites(window, sites, -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::infinity());
        std::vector<std::string> names;
        for (const threeDrawClass_c::ScanSite& site : sites)
            if (site.loaded) names.push_back(site.name);
        return names;
    }
    std::string formatPosition(const Vector& position) override
    {
        return window->formatPosition(position, "", 0, worldPositionFlag | oneComponentPerLineFlag);
    }
    void clearViewpoint() override { window->setViewpointNode(nullptr); }
    // The range the scan holds where the point lies against the point's
    // distance from the scanner. A pixel with no point (or none at all, the
    // point outside the picture) holds range 0: the scan does not see it.
    bool measureRangeDifference(const std::string& scanName, const Vector& point, double& difference) override
    {
        difference = 0;
        auto* scan = dynamic_cast<ImageNode*>(window->findScanNodeByName(scanName.c_str()));
        if (scan == nullptr || !scan->isImageLoaded()) return false;
        auto* image = dynamic_cast<WZCImage*>(scan->getImage());
        if (image == nullptr) return false;
        Vector local;
        scan->transformPointTo(local, window->getRootNode(), point, 0);
        const double distance = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
        int column = 0, row = 0;
        float held[3] = {0, 0, 0};
        double range = 0;
        // The scan's own placement of its pixel, as its targets are placed.
        if (image->pointToPixel(local, column, row) && image->getPoint(column, row, held))
            range = std::sqrt(double(held[0]) * held[0] + double(held[1]) * held[1] + double(held[2]) * held[2]);
        difference = std::fabs(range - distance);
        return true;
    }
    bool viewerPosition(const std::string& scanName, Vector& position) override
    {
        position = Vector();
        BubbleViewer* viewer = scanName.empty() ? nullptr : window->findScanBubbles(scanName.c_str()).first;
        if (!scanName.empty() && viewer == nullptr) return false;
        const ScanNodeViewHooks& views = scanNodeViewHooks();
        return seamOrReport(views.viewerPosition, "scanNodeViewHooks.viewerPosition") &&
               views.viewerPosition(viewer, position);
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
    // The read-out's form: world coordinates, one component a line.
    static constexpr int worldPositionFlag = 1;
    static constexpr int oneComponentPerLineFlag = 4;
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
    // The window is a model window no longer.
    ModelDocument::Notifications& notify = document().notifications();
    notify.hookedPlans = nullptr;
    notify.hookPlan = nullptr;
    notify.initEmptyPlan = nullptr;
    notify.existingAnnotationStore = nullptr;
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

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("threeDrawMulti_c::standardNamesSource", [] { return static_cast<bool>(threeDrawMulti_c::standardNamesSource()); });
}  // namespace
