// The model window's plan pane, hooked plans, annotation store and tie-ins.
#include "ModelWindow.h"

#include "ActiveThreeDrawWindow.h"
#include "ThreeDrawClass.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/dialogs/PointEntryPopUps.h"
#include "modeller/model/ModelServices.h"
#include "modeller/plans/PlanRecords.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ENTITY_FLOORPLAN.h"

#include "core/NativePath.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>

// ---------------------------------------------------------------- the plan pane

DXFHookedMultiWid::DXFHookedMultiWid(const threeDrawClass_c* m) : model(m) {}

DXFHookedMultiWid::~DXFHookedMultiWid()
{
    // The model's plans end with its pane: none keeps a pointer to a model that is gone.
    for (HookedPlanRecord* p : hookedPlansOf(model)) removeHookedPlan(p);
}

std::vector<HookedPlanRecord*> DXFHookedMultiWid::plans() const
{
    std::vector<HookedPlanRecord*> all;
    if (empty) all.push_back(empty.get());
    const std::vector<HookedPlanRecord*> hooked = hookedPlansOf(model);
    all.insert(all.end(), hooked.begin(), hooked.end());
    return all;
}

int DXFHookedMultiWid::count() const { return static_cast<int>(plans().size()); }

HookedPlanRecord* DXFHookedMultiWid::plan(int index) const
{
    const std::vector<HookedPlanRecord*> all = plans();
    return index >= 0 && index < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(index)] : nullptr;
}

int DXFHookedMultiWid::indexOf(const HookedPlanRecord* p) const
{
    const std::vector<HookedPlanRecord*> all = plans();
    const auto at = std::find(all.begin(), all.end(), p);
    return at == all.end() || p == nullptr ? -1 : static_cast<int>(at - all.begin());
}

namespace {
HookedPlanRecord* findPlanOf(const threeDrawClass_c* model, const std::string& name)
{
    if (name.empty()) return nullptr;
    for (HookedPlanRecord* p : hookedPlansOf(model)) {
        if (!p->data) continue;
        const std::string& file = p->data->getFilename();
        if (file == name || planBaseName(file) == name) return p;
    }
    return nullptr;
}
}  // namespace

HookedPlanRecord* DXFHookedMultiWid::find(const std::string& name) const { return findPlanOf(model, name); }

bool DXFHookedMultiWid::addEmptyPlan()
{
    if (empty) return false;
    auto plan = std::make_unique<HookedPlanRecord>();
    plan->data = std::make_unique<DXFHookedData>();
    plan->model = const_cast<threeDrawClass_c*>(model);
    // The plan covers everything until a file gives it extents.
    plan->scaling = 1.0f;
    std::fill(plan->lower, plan->lower + 3, -1e9f);
    std::fill(plan->upper, plan->upper + 3, 1e9f);
    empty = std::move(plan);
    return true;
}

void DXFHookedMultiWid::dropEmptyPlan() { empty.reset(); }

void threeDrawMulti_c::PlanPaneDeleter::operator()(DXFHookedMultiWid* pane) const { delete pane; }

DXFHookedMultiWid* threeDrawMulti_c::getPlanPane()
{
    if (!planPane) {
        planPane.reset(new DXFHookedMultiWid(this));
        planPane->addEmptyPlan();
    }
    return planPane.get();
}

// ---------------------------------------------------------------- hooked plans

namespace {

bool planFileReadable(const std::string& file)
{
    std::ifstream in(nativePath(file), std::ios::in | std::ios::binary);
    return in.is_open();
}

}  // namespace

int threeDrawMulti_c::addHookedPlan(const std::string& planFile, ENTITY_FLOORPLAN*& entity, float elevation,
                                    float scaling, bool extentsKnown, const float lower[3], const float upper[3])
{
    const std::string baseName = planBaseName(planFile);
    DXFHookedMultiWid* pane = getPlanPane();
    const bool reusesEmpty = pane->emptyPlan() != nullptr;
    if (!planFileReadable(planFile)) {
        modelMessage(printfToBuffer("Failed to read DXF Plan: %s", baseName.c_str()), 0);
        runLog << "threeDrawMulti_c::addHookedPlan ==> Failed to read DXF Plan: " << baseName << std::endl;
        return 2;
    }
    std::unique_ptr<DXFHookedData> data;
    try {
        data = std::make_unique<DXFHookedData>();
    } catch (const std::bad_alloc&) {
        runLog << "threeDrawMulti_c::addHookedPlan ==> Out of memory: cannot create HookedPlanRecord" << std::endl;
        return 1;
    }
    data->setFilename(planFile);
    const float none[3] = {0, 0, 0};
    const int hooked = ::addHookedPlan(this, data, entity, elevation, scaling, extentsKnown,
                                       lower != nullptr ? lower : none, upper != nullptr ? upper : none);
    if (hooked != 0) return hooked;
    // The first plan file takes the empty plan's place.
    if (reusesEmpty) pane->dropEmptyPlan();
    if (entity != nullptr && std::find(planEntities.begin(), planEntities.end(), entity) == planEntities.end())
        planEntities.push_back(entity);
    if (activePlanIndex == 0 || reusesEmpty) activePlanIndex = pane->indexOf(findHookedPlan(planFile)) + 1;
    return 0;
}

HookedPlanRecord* threeDrawMulti_c::retrieveDxfHooked(const ENTITY_FLOORPLAN* entity) const
{
    if (entity == nullptr) return nullptr;
    // The entity's record holds at most 255 characters of the name.
    std::string name(entity->getPlanFileName());
    constexpr std::size_t longest = DXFHookedData::fileNameCapacity - 1;
    if (name.size() > longest) name.resize(longest);
    HookedPlanRecord* plan = findHookedPlan(name);
    if (plan == nullptr)
        runLog << "threeDrawMulti_c::retrieveDxfHooked ==> for some unknown reason, there is NO plan called \""
               << name << "\" attached to this model!" << std::endl;
    return plan;
}

int threeDrawMulti_c::removeHookedPlan(HookedPlanRecord* plan)
{
    DXFHookedMultiWid* pane = getPlanPane();
    const int index = pane->indexOf(plan);
    if (index < 0) {
        runLog << "threeDrawMulti_c::removeHookedPlan ==> unable to find Plan: " << static_cast<const void*>(plan)
               << std::endl;
        return 1;
    }
    if (plan == pane->emptyPlan()) {
        pane->dropEmptyPlan();
    } else {
        std::erase(planEntities, plan->entity);
        ::removeHookedPlan(plan);
    }
    // The active plan stays active; when it went, the plan now in its place
    // (or the last one) becomes active.
    if (activePlanIndex - 1 > index) --activePlanIndex;
    activePlanIndex = std::min(activePlanIndex, pane->count());
    return 0;
}

bool threeDrawMulti_c::initEmptyPlan()
{
    DXFHookedMultiWid* pane = getPlanPane();
    if (pane->count() == 0) {
        try {
            pane->addEmptyPlan();
        } catch (const std::bad_alloc&) {
            runLog << "threeDrawMulti_c::initEmptyPlan ==> Out of memory: cannot create HookedPlanRecord" << std::endl;
            return true;
        }
    }
    return false;
}

bool threeDrawMulti_c::loadSat()
{
    if (initEmptyPlan()) {
        runLog << "threeDrawMulti_c::loadSat ==> Out of memory: cannot create DXFHooked" << std::endl;
        return false;
    }
    return true;
}

int threeDrawMulti_c::getPlanCount() const { return planPane ? planPane->count() : 0; }

void threeDrawMulti_c::setActivePlanIndex(int index)
{
    activePlanIndex = index >= 0 && index <= getPlanCount() ? index : 0;
}

HookedPlanRecord* threeDrawMulti_c::getActivePlan() const
{
    return planPane && activePlanIndex > 0 ? planPane->plan(activePlanIndex - 1) : nullptr;
}

HookedPlanRecord* threeDrawMulti_c::findHookedPlan(const std::string& fileName) const
{
    return findPlanOf(this, fileName);
}

// ---------------------------------------------------------------- annotations

void threeDrawMulti_c::AnnotationStoreDeleter::operator()(AnnotationStore* store) const { delete store; }

AnnotationStore* threeDrawMulti_c::getAnnotationStore()
{
    if (!annotationStore) annotationStore.reset(new AnnotationStore);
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

HookedPlanRecord* getActiveModelPlan(std::string& modelName)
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
