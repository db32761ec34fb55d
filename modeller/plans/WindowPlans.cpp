// The model window's hooked plans: its list of plans (the placeholder plan of
// a model without plans included), the plan frame beside the 3D view that
// shows them, and the plan settings kept in the model's layout.

#include "DXFHooked.h"
#include "DXFHookedMultiWid.h"
#include "DXFViewer.h"

#include "core/Seam.h"
#include "modeller/model/ModelServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ENTITY_FLOORPLAN.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/NativePath.h"

#include <QApplication>
#include <QList>
#include <QSplitter>

#include <algorithm>
#include <fstream>
#include <memory>
#include <new>

namespace {

// One set serves all model windows. An entry may be null, which is why the store methods below
// test it before calling.
threeDrawMulti_c::PlanSettingsHooks planSettingsHooks;

// Opening the file is the test, so a file that exists but cannot be read fails as well.
bool planFileReadable(const std::string& file)
{
    std::ifstream in(nativePath(file), std::ios::in | std::ios::binary);
    return in.is_open();
}

std::string fileBaseName(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The splitter sizes a collapsed plan frame gives back, one pair for the program.
QList<int>& rememberedPaneSizes()
{
    static QList<int> sizes;
    return sizes;
}

}  // namespace

// The previous set is returned so that a caller can install its own hooks for a while and then put
// the old ones back.
threeDrawMulti_c::PlanSettingsHooks threeDrawMulti_c::setPlanSettingsHooks(const PlanSettingsHooks& hooks)
{
    const PlanSettingsHooks previous = planSettingsHooks;
    planSettingsHooks = hooks;
    return previous;
}

// The list owns its plans: whatever is put into it must come from new and must not be deleted
// elsewhere while it is still listed.
threeDrawMulti_c::HookedPlanList::~HookedPlanList()
{
    for (DXFHooked* plan : plans)
        delete plan;
    plans.clear();
}

// The deletion stands here because it needs the complete pane type, which this source includes.
void threeDrawMulti_c::PlanPaneDeleter::operator()(DXFHookedMultiWid* pane) const { delete pane; }

// The pane is made on first use and without a parent, so plans can be loaded before the frame
// exists. placePlanPane later puts the same pane into the splitter.
DXFHookedMultiWid* threeDrawMulti_c::getPlanPane()
{
    if (!planPane)
        planPane.reset(new DXFHookedMultiWid(this, nullptr, "DXFHookedMultiWid"));
    return planPane.get();
}

void threeDrawMulti_c::placePlanPane(QSplitter* splitter)
{
    if (splitter == nullptr)
        return;
    splitter->setChildrenCollapsible(false);
    DXFHookedMultiWid* pane = getPlanPane();
    // A pane made before the frame (plans loaded with the model) keeps its state.
    const bool collapsed = planPaneCollapsed;
    splitter->addWidget(pane);
    pane->show();
    splitter->setSizes({300, 100});
    // collapsePlanPane remembers the splitter's current sizes as the ones to return to, so the 300
    // to 100 pair has to be written after that call; written before, it would be overwritten.
    if (collapsed) {
        collapsePlanPane(true);
        // A splitter not yet laid out answers no sizes of its own: the
        // pane comes back at 300 to 100.
        rememberedPaneSizes() = {300, 100};
    }
}

// The state is recorded even when there is no pane or splitter yet; placePlanPane reads it later
// and applies it.
void threeDrawMulti_c::collapsePlanPane(bool collapse)
{
    planPaneCollapsed = collapse;
    auto* splitter = planPane ? qobject_cast<QSplitter*>(planPane->parentWidget()) : nullptr;
    if (splitter == nullptr)
        return;
    if (collapse) {
        rememberedPaneSizes() = splitter->sizes();
        // QSplitter shares out its real width in proportion to these numbers: 620 pixels would
        // become about 600 and 20. As the children are not collapsible, the pane still keeps its
        // minimum size.
        splitter->setSizes({3000, 100});
    } else if (!rememberedPaneSizes().isEmpty()) {
        splitter->setSizes(rememberedPaneSizes());
    }
}

// A negative size is refused and changes nothing. While the pane is collapsed the sizes are only
// remembered, and they take effect when it is opened again.
void threeDrawMulti_c::setPlanPaneSizes(int viewSize, int paneSize)
{
    if (viewSize < 0 || paneSize < 0)
        return;
    // A splitter not yet laid out answers no sizes of its own: the pane
    // comes back at these too.
    rememberedPaneSizes() = {viewSize, paneSize};
    auto* splitter = planPane ? qobject_cast<QSplitter*>(planPane->parentWidget()) : nullptr;
    if (!planPaneCollapsed && splitter != nullptr)
        splitter->setSizes({viewSize, paneSize});
}

// Takes ownership of data whatever the result. It returns 0 when the plan is hooked, 1 for null
// data or lack of memory, and 2 when the file cannot be opened or loaded. A placeholder plan is
// filled in preference to adding a new one, so the first real file does not lengthen the list.
int threeDrawMulti_c::addHookedPlan(DXFHookedData* data, ENTITY_FLOORPLAN*& entity, float elevation, float scaling,
                                    bool extentsKnown, const FloatVector& lower, const FloatVector& upper)
{
    std::unique_ptr<DXFHookedData> owned(data);
    if (!owned)
        return 1;
    // The name is copied because the data are handed over below and may be gone by the time a
    // failed load is reported.
    const std::string planFile = owned->getFileName();
    const std::string baseName = fileBaseName(planFile);
    DXFHookedMultiWid* pane = getPlanPane();
    auto failedToRead = [&]() {
        modelMessage(printfToBuffer("Failed to read DXF Plan: %s", baseName.c_str()), 0);
        runLog << "threeDrawMulti_c::addHookedPlan ==> Failed to read DXF Plan: " << baseName << std::endl;
        return 2;
    };
    // This is tested before any plan is touched, so an unreadable file leaves the list and the
    // placeholder unchanged.
    if (!planFileReadable(planFile))
        return failedToRead();
    const Vector translation = getSystemTranslationCopy();
    DXFHooked* plan = getEmptyPlan();
    if (plan != nullptr) {
        runLog << "Found empty one" << std::endl;
        plan->setPlan(pane, owned.release(), entity, elevation, scaling, extentsKnown, lower, upper);
        if (!plan->isLoaded()) {
            // The model keeps its placeholder plan.
            ENTITY_FLOORPLAN* none = nullptr;
            // The arguments match those in initEmptyPlan. The local null entity is passed because
            // setPlan gets the slot by reference, and the caller's entity should not be tied to
            // the placeholder.
            plan->setPlan(pane, new DXFHookedData, none, 0.0f, 1.0f, false, FloatVector(-1e9f, -1e9f, -1e9f),
                          FloatVector(1e9f, 1e9f, 1e9f));
            return failedToRead();
        }
        // The placeholder's combo item gives way to the file's.
        pane->addDXF(plan, planFile.c_str());
    } else {
        plan = new (std::nothrow)
            DXFHooked(pane, owned.get(), entity, elevation, scaling, extentsKnown, lower, upper, translation);
        if (plan == nullptr) {
            reportOutOfMemory();
            runLog << "threeDrawMulti_c::addHookedPlan ==> Out of memory: cannot create DXFHooked" << std::endl;
            return 1;
        }
        // Ownership is given up only once the plan exists; if its allocation fails, the unique_ptr
        // still frees the data.
        owned.release();
        if (!plan->isLoaded()) {
            // The plan is not in the list or the pane yet, so it can be deleted without removing
            // it anywhere.
            delete plan;
            return failedToRead();
        }
        hookedPlans.plans.push_back(plan);
        pane->addDXF(plan, planFile.c_str());
    }
    // An entity is listed once at most and null not at all. The test runs after loading because
    // the plan receives the slot by reference.
    if (entity != nullptr && std::find(planEntities.begin(), planEntities.end(), entity) == planEntities.end())
        planEntities.push_back(entity);
    return 0;
}

// Null corners are replaced by default vectors. The data made here are passed as a raw pointer to
// the other overload, which owns them from its first statement, so nothing is freed here.
int threeDrawMulti_c::addHookedPlan(const std::string& planFile, ENTITY_FLOORPLAN*& entity, float elevation,
                                    float scaling, bool extentsKnown, const float lower[3], const float upper[3])
{
    auto* data = new (std::nothrow) DXFHookedData;
    if (data == nullptr) {
        reportOutOfMemory();
        runLog << "threeDrawMulti_c::addHookedPlan ==> Out of memory: cannot create DXFHooked" << std::endl;
        return 1;
    }
    data->setFilename(planFile);
    const FloatVector lo = lower != nullptr ? FloatVector(lower[0], lower[1], lower[2]) : FloatVector();
    const FloatVector hi = upper != nullptr ? FloatVector(upper[0], upper[1], upper[2]) : FloatVector();
    return addHookedPlan(data, entity, elevation, scaling, extentsKnown, lo, hi);
}

// The plan is found by the entity's file name, not by comparing entity pointers. As a const method
// it does not create the pane; without one the answer is null, with a line in the log.
DXFHooked* threeDrawMulti_c::retrieveDxfHooked(const ENTITY_FLOORPLAN* entity) const
{
    if (entity == nullptr || entity->getPlanFileName() == nullptr)
        return nullptr;
    // The entity's record holds at most 255 characters of the name.
    std::string name(entity->getPlanFileName());
    constexpr std::size_t longest = DXFHookedData::fileNameCapacity - 1;
    // The search name is cut like the stored one: a name of 300 characters is looked up by its
    // first 255, as the full name could never match.
    if (name.size() > longest)
        name.resize(longest);
    DXFHooked* plan = planPane ? planPane->findDxfHooked(name.c_str()) : nullptr;
    if (plan == nullptr)
        runLog << "threeDrawMulti_c::retrieveDxfHooked ==> for some unknown reason, there is NO plan called \"" << name
               << "\" attached to this model!" << std::endl;
    return plan;
}

int threeDrawMulti_c::removeHookedPlan(DXFHooked* plan)
{
    std::vector<DXFHooked*>& plans = hookedPlans.plans;
    const auto at = std::find(plans.begin(), plans.end(), plan);
    // A null or unlisted pointer is refused before it is dereferenced.
    if (plan == nullptr || at == plans.end()) {
        runLog << "threeDrawMulti_c::removeHookedPlan ==> unable to find Plan: " << static_cast<const void*>(plan)
               << std::endl;
        return 1;
    }
    // The position is taken before the erase, which invalidates the iterator; the pane needs it to
    // drop the matching entry.
    const int index = static_cast<int>(at - plans.begin());
    // The entity is read from the plan, so this has to come before the plan is deleted.
    std::erase(planEntities, plan->getPlanEntity());
    plans.erase(at);
    delete plan;
    getPlanPane()->removeDXF(plan, index);
    return 0;
}

// Note the sense of the result: true means failure. A model that already has a plan is left alone
// and gives false.
bool threeDrawMulti_c::initEmptyPlan()
{
    DXFHookedMultiWid* pane = getPlanPane();
    if (!hookedPlans.plans.empty())
        return false;
    auto* data = new (std::nothrow) DXFHookedData;
    DXFHooked* plan = nullptr;
    ENTITY_FLOORPLAN* entity = nullptr;
    if (data != nullptr)
        plan = new (std::nothrow) DXFHooked(pane, data, entity, 0.0f, 1.0f, false, FloatVector(-1e9f, -1e9f, -1e9f),
                                            FloatVector(1e9f, 1e9f, 1e9f), getSystemTranslationCopy());
    // This covers both failed allocations. Data without a plan still belong to this method, and
    // deleting null is harmless.
    if (plan == nullptr) {
        delete data;
        reportOutOfMemory();
        runLog << "threeDrawMulti_c::initEmptyPlan ==> Out of memory: cannot create DXFHooked" << std::endl;
        return true;
    }
    hookedPlans.plans.push_back(plan);
    pane->addDXF(plan, "");
    plan->setViewExtents(-5.0f, -5.0f, -5.0f, 5.0f, 5.0f, 5.0f);
    return false;
}

// The index counts from 1, and 0 means no active plan. With three plans, 3 is accepted, while 4 or
// -1 becomes 0.
void threeDrawMulti_c::setActivePlanIndex(int index)
{
    activePlanIndex = index >= 0 && index <= getPlanCount() ? index : 0;
}

DXFHooked* threeDrawMulti_c::getActivePlan() const
{
    // The range is tested again because removeHookedPlan shortens the list without adjusting the
    // index. Index 2 stands for plans[1].
    return activePlanIndex > 0 && activePlanIndex <= getPlanCount()
               ? hookedPlans.plans[static_cast<size_t>(activePlanIndex - 1)]
               : nullptr;
}

// A plan matches by its full stored name or by its base name, with case significant, and the first
// in list order wins. So "floor1.dxf" finds "plans\\floor1.dxf". Placeholders are skipped.
DXFHooked* threeDrawMulti_c::findHookedPlan(const std::string& fileName) const
{
    if (fileName.empty())
        return nullptr;
    for (DXFHooked* plan : hookedPlans.plans) {
        const DXFHookedData* data = plan->getHookedData();
        if (data == nullptr || data->getFileName()[0] == '\0')
            continue;
        const std::string file = data->getFileName();
        if (file == fileName || fileBaseName(file) == fileName)
            return plan;
    }
    return nullptr;
}

// A placeholder is recognised by having no data or an empty file name; addHookedPlan relies on
// this to find the plan it may fill.
DXFHooked* threeDrawMulti_c::getEmptyPlan() const
{
    for (DXFHooked* plan : hookedPlans.plans)
        if (plan->getHookedData() == nullptr || plan->getHookedData()->getFileName()[0] == '\0')
            return plan;
    return nullptr;
}

void threeDrawMulti_c::storePlanDisplaySettings(bool scanSites, bool names, bool pictures)
{
    if (planSettingsBusy || isClosing() || planSettingsHooks.storeToggles == nullptr)
        return;
    // The hook counts plans from 0, so it receives -1 when no plan is active.
    planSettingsHooks.storeToggles(this, activePlanIndex - 1, scanSites, names, pictures);
}

// The result is false when no hook is installed as well as when the hook itself reports false.
bool threeDrawMulti_c::storePlanView(float x, float y, float z, float zoom)
{
    return planSettingsHooks.storeView != nullptr && planSettingsHooks.storeView(this, x, y, z, zoom);
}

void threeDrawMulti_c::drawMeasuringLineOnPlan(const Vector& from, const Vector& to)
{
    if (DXFHooked* plan = getActivePlan())
        plan->drawLine(from, to);
}

void threeDrawMulti_c::invalidatePlanScanSites()
{
    for (DXFHooked* plan : hookedPlans.plans)
        plan->invalidateScanSites();
}

// The base class draws the line in the 3D view first; only the active plan, if there is one,
// repeats it.
void threeDrawMulti_c::drawMeasuringLine(const Vector& from, const Vector& to)
{
    threeDrawClass_c::drawMeasuringLine(from, to);
    drawMeasuringLineOnPlan(from, to);
}

void threeDrawMulti_c::refreshHookedPlans()
{
    // The scan sites of all plans are invalidated before any redraw is requested, so no plan is
    // redrawn with outdated ones.
    invalidatePlanScanSites();
    for (DXFHooked* plan : hookedPlans.plans)
        plan->requestRedraw();
}

void threeDrawMulti_c::restoreHookedPlanViews(const FloatVector& eye, float zoom)
{
    for (DXFHooked* plan : hookedPlans.plans)
        if (plan != nullptr) plan->restoreView(eye, zoom);
}

void threeDrawMulti_c::redrawHookedPlan()
{
    DXFHooked* plan = getActivePlan();
    if (plan == nullptr) return;
    if (DXFViewerP* viewer = plan->getViewer()) {
        // Drawing goes to whichever context is current, so the viewer's own must be selected
        // before the direct redraw.
        viewer->makeContextCurrent();
        viewer->redraw();
    }
}

bool threeDrawMulti_c::loadSat()
{
    // The empty plan lives in the window's plan pane, a widget: a model read
    // without a widget application (batch work, tests of the tree) has no
    // pane to give it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return true;
    // The result is inverted because initEmptyPlan reports failure with true, while here true
    // means success.
    return !initEmptyPlan();
}

// The seams declared here, in the list the start-up checks.
namespace {
// This object registers the seam during static initialisation. The lambda reads the hooks only
// when it is called, so it sees those installed by then.
const SeamListing listedSeam("threeDrawMulti_c::planSettingsHooks", [] { return planSettingsHooks.members(); });
}  // namespace
