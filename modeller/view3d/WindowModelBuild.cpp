// Building a window's model from a restored kernel entity list: a model
// window grows its tree from the list, a single-scan window fills the fixed
// tree it already has.

#include "ModelBuild.h"
#include "core/Seam.h"
#include "ThreeDrawClass.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/reports/ModelReport.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/RunLog.h"

#include "kernel/ENTITY_LIST.h"

namespace {

int buildingModels = 0;
StoredPlanViewSource storedPlanViewSource = nullptr;

// The window's busy state and the process-wide switch, held for one build
// and given back on every way out of it.
class BuildingModel {
public:
    explicit BuildingModel(threeDrawMulti_c* w) : window(w)
    {
        window->setPlanSettingsBusy(true);
        ++buildingModels;
    }
    ~BuildingModel()
    {
        --buildingModels;
        window->setPlanSettingsBusy(false);
    }
    BuildingModel(const BuildingModel&) = delete;
    BuildingModel& operator=(const BuildingModel&) = delete;

private:
    threeDrawMulti_c* window;
};

// Every loaded scan of the tree, as a point grid of the window.
void addPointGridsOf(RotVkNode* node, threeDrawClass_c* window)
{
    if (node == nullptr) return;
    if (auto* image = dynamic_cast<ImageNode*>(node))
        if (image->getImage() != nullptr) window->addPointGrid(image->getImage());
    for (int i = 0; i < node->getChildCount(); ++i) addPointGridsOf(node->getChildNode(i), window);
}

}  // namespace

bool isBuildingModel() { return buildingModels > 0; }

StoredPlanViewSource setStoredPlanViewSource(StoredPlanViewSource source)
{
    const StoredPlanViewSource previous = storedPlanViewSource;
    storedPlanViewSource = source;
    return previous;
}

int threeDrawClass_c::buildFromEntityList(ENTITY_LIST&) { return 0; }

int threeDrawMulti_c::buildFromEntityList(ENTITY_LIST& list)
{
    RotVkNode* root = getRootNode();
    if (root == nullptr) return 0;
    // Layout changes made while the plans come are not the user's: nothing
    // is stored until the build is over.
    const BuildingModel building(this);
    root->buildFromAcisList(list, nullptr);
    // Bodies that found no place in the tree are kept where the next save
    // writes them again.
    root->collectLostObjects();
    if (!loadSat()) return 1;

    // The plan views the user left, else views around the scan sites.
    StoredPlanView stored;
    if (storedPlanViewSource != nullptr && storedPlanViewSource(this, stored) && stored.zoom != 0.0f) {
        const FloatVector eye(stored.x, stored.y, stored.z);
        restoreHookedPlanViews(eye, stored.zoom);
        if (stored.planIndex >= 0 && stored.planIndex < getPlanCount()) setActivePlanIndex(stored.planIndex + 1);
    } else if (!getHookedPlans().empty()) {
        fitPlanViewsToScanSites(this, runLog);
    }

    // Scans the tree holds loaded are the window's point grids too.
    addPointGridsOf(root, this);
    if (browserCurrentTask() == "Registration") root->updateTrafficLights();
    return 1;
}

int threeDrawSingle_c::buildFromEntityList(ENTITY_LIST& list)
{
    // The tree never changes shape: the root, the cloud basket, the
    // viewpoint and its scan node take what belongs to their levels.
    if (RotVkNode* root = getRootNode()) root->buildAcisAsSingle(list);
    return 1;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("setStoredPlanViewSource", [] { return static_cast<bool>(storedPlanViewSource); });
}  // namespace
