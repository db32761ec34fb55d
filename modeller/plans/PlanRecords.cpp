/*
 * Keeps the hooked plans of all models in one program-wide list, where each record carries the
 * model it belongs to and lookups filter on that pointer. Adding a plan checks for a duplicate
 * name, makes an entity if the caller has none, and only then moves the data into a new record.
 * Lookups hand out pointers into the list; because it is a std::list, these survive other
 * insertions and removals and end only when their own record is removed.
 */
#include "PlanRecords.h"

#include "modeller/solids/ENTITY_FLOORPLAN.h"
#include "modeller/solids/KernelCalls.h"

#include <algorithm>
#include <list>

namespace {

// Never destroyed: at exit the kernel that owns the pictures' attributes may
// be gone already.
std::list<HookedPlanRecord>& hooked()
{
    static auto* plans = new std::list<HookedPlanRecord>;
    return *plans;
}

}  // namespace

std::string planBaseName(const std::string& path)
{
    // Both separators count, whichever comes last: "plans\\site/floor1.dxf" gives "floor1.dxf". A
    // path ending in a separator gives an empty name.
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The record's data are updated first and the entity is then filled from them. The file name is
// not taken from placement, so the record keeps its identity for the lookups by name.
void HookedPlanRecord::relocate(const DXFHookedData& placement, float newElevation, float newScaling, const float t[3])
{
    elevation = newElevation;
    scaling = newScaling;
    float mx = 0, my = 0, px = 0, py = 0;
    placement.getModelRefPoint(mx, my);
    placement.getPlanRefPoint(px, py);
    data->setOrigin(placement.getOrigin());
    data->setDirection(placement.getDirection());
    data->setModelRefPoint(mx, my);
    data->setPlanRefPoint(px, py);
    data->setScanSitesLimits(placement.getScanSitesLowerLimit(), placement.getScanSitesUpperLimit());
    data->setEyeHeightDbleClick(placement.getEyeHeightDbleClick());
    if (entity == nullptr)
        return;
    runSolidApi([&](outcome&) {
        const FloatVector o = data->getOrigin();
        // The data keep the untranslated origin and only the entity gets the shifted one. With
        // origin (10, 20, 0) and t (5, 0, 3), the entity is put at (15, 20, 3).
        entity->setOrigin(SPAposition(o.x + t[0], o.y + t[1], o.z + t[2]));
        entity->setDirection(data->getDirection());
        entity->setScale(newScaling);
        entity->setScanSitesLowerLimit(data->getScanSitesLowerLimit());
        entity->setScanSitesUpperLimit(data->getScanSitesUpperLimit());
        entity->setEyeHeightDbleClick(data->getEyeHeightDbleClick());
        float x = 0, y = 0;
        data->getModelRefPoint(x, y);
        entity->setModelRefPntX(x);
        entity->setModelRefPntY(y);
        data->getPlanRefPoint(x, y);
        entity->setPlanRefPntX(x);
        entity->setPlanRefPntY(y);
    });
}

// The data come by reference so that they are moved only on success; after a result of 1 or 2 the
// caller still owns them.
int addHookedPlan(threeDrawClass_c* model, std::unique_ptr<DXFHookedData>& data, ENTITY_FLOORPLAN*& entity,
                  float elevation, float scaling, bool extentsKnown, const float lower[3], const float upper[3])
{
    if (!data)
        return 1;
    // Only base names are compared, so two files of the same name in different directories count
    // as the same plan within one model.
    if (findHookedPlanByName(model, planBaseName(data->getFilename())))
        return 2;
    if (entity == nullptr) {
        ENTITY_FLOORPLAN* made = nullptr;
        const FloatVector o = data->getOrigin();
        float mx = 0, my = 0, px = 0, py = 0;
        data->getModelRefPoint(mx, my);
        data->getPlanRefPoint(px, py);
        const outcome built = runSolidApi([&](outcome&) {
            made = ACIS_NEW ENTITY_FLOORPLAN(ENTITY_FLOORPLAN::currentVersion, 1, data->getFilename().c_str(),
                                        SPAposition(o.x, o.y, o.z), data->getDirection(), scaling,
                                        extentsKnown ? 1 : 0, SPAposition(lower[0], lower[1], lower[2]),
                                        SPAposition(upper[0], upper[1], upper[2]), data->getScanSitesLowerLimit(),
                                        data->getScanSitesUpperLimit(), data->getEyeHeightDbleClick(),
                                        mx, my, px, py);
        });
        if (!built.ok() || made == nullptr)
            return 1;
        // The caller's slot is written only once the entity has been built, so a failed build
        // leaves it null.
        entity = made;
    }
    HookedPlanRecord plan;
    plan.data = std::move(data);
    plan.entity = entity;
    plan.model = model;
    plan.elevation = elevation;
    plan.scaling = scaling;
    plan.extentsKnown = extentsKnown;
    std::copy(lower, lower + 3, plan.lower);
    std::copy(upper, upper + 3, plan.upper);
    hooked().push_back(std::move(plan));
    return 0;
}

HookedPlanRecord* retrieveDxfHooked(const threeDrawClass_c* model, const ENTITY_FLOORPLAN* entity)
{
    for (HookedPlanRecord& p : hooked())
        if (p.model == model && p.entity == entity)
            return &p;
    return nullptr;
}

HookedPlanRecord* findHookedPlanByName(const threeDrawClass_c* model, const std::string& name)
{
    for (HookedPlanRecord& p : hooked())
        if (p.model == model && p.data && planBaseName(p.data->getFilename()) == name)
            return &p;
    return nullptr;
}

// Records are matched by address, so a null or unknown pointer removes nothing. The data go with
// the record, but the entity is not deleted here.
void removeHookedPlan(HookedPlanRecord* plan)
{
    hooked().remove_if([plan](const HookedPlanRecord& p) { return &p == plan; });
}

int countHookedPlans(const threeDrawClass_c* model)
{
    return static_cast<int>(std::count_if(hooked().begin(), hooked().end(),
                                          [model](const HookedPlanRecord& p) { return p.model == model; }));
}

// The pointers refer to the live records, not copies; removing a plan leaves its pointer in such a
// vector dangling.
std::vector<HookedPlanRecord*> hookedPlansOf(const threeDrawClass_c* model)
{
    std::vector<HookedPlanRecord*> out;
    for (HookedPlanRecord& p : hooked())
        if (p.model == model)
            out.push_back(&p);
    return out;
}
