#include "PlanRecords.h"

#include "modeller/solids/ENTITY_FLOORPLAN.h"
#include "modeller/solids/KernelCalls.h"

#include <algorithm>
#include <list>

namespace {

std::list<DXFHooked>& hooked()
{
    static std::list<DXFHooked> plans;
    return plans;
}

DXFSingle*& activeSingle()
{
    static DXFSingle* plan = nullptr;
    return plan;
}

}  // namespace

std::string planBaseName(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

int DXFHookedData::addPictureData(std::unique_ptr<DXFPictureData> picture, ENTITY_FLOORPLAN* planEntity)
{
    if (!picture || planEntity == nullptr)
        return 1;
    pictureList.push_back(std::move(picture));
    return 0;
}

void DXFHooked::relocate(const DXFHookedData& placement, float newElevation, float newScaling, const float t[3])
{
    elevation = newElevation;
    scaling = newScaling;
    data->setOrigin(placement.getOrigin()[0], placement.getOrigin()[1], placement.getOrigin()[2]);
    data->setDirection(placement.getDirection());
    data->setModelRefPoint(placement.getModelRefPoint()[0], placement.getModelRefPoint()[1]);
    data->setPlanRefPoint(placement.getPlanRefPoint()[0], placement.getPlanRefPoint()[1]);
    data->setScanSitesLimits(placement.getScanSitesLowerLimit(), placement.getScanSitesUpperLimit());
    data->setEyeHeightDbleClick(placement.getEyeHeightDbleClick());
    if (entity == nullptr)
        return;
    runSolidApi([&](outcome&) {
        const float* o = data->getOrigin();
        entity->setOrigin(SPAposition(o[0] + t[0], o[1] + t[1], o[2] + t[2]));
        entity->setDirection(data->getDirection());
        entity->setScale(newScaling);
        entity->setScanSitesLowerLimit(data->getScanSitesLowerLimit());
        entity->setScanSitesUpperLimit(data->getScanSitesUpperLimit());
        entity->setEyeHeightDbleClick(data->getEyeHeightDbleClick());
        entity->setModelRefPntX(data->getModelRefPoint()[0]);
        entity->setModelRefPntY(data->getModelRefPoint()[1]);
        entity->setPlanRefPntX(data->getPlanRefPoint()[0]);
        entity->setPlanRefPntY(data->getPlanRefPoint()[1]);
    });
}

int addHookedPlan(threeDrawClass_c* model, std::unique_ptr<DXFHookedData>& data, ENTITY_FLOORPLAN*& entity,
                  float elevation, float scaling, bool extentsKnown, const float lower[3], const float upper[3])
{
    if (!data)
        return 1;
    if (findHookedPlanByName(model, planBaseName(data->getFilename())))
        return 2;
    if (entity == nullptr) {
        ENTITY_FLOORPLAN* made = nullptr;
        const float* o = data->getOrigin();
        const outcome built = runSolidApi([&](outcome&) {
            made = ACIS_NEW ENTITY_FLOORPLAN(ENTITY_FLOORPLAN::currentVersion, 1, data->getFilename().c_str(),
                                        SPAposition(o[0], o[1], o[2]), data->getDirection(), scaling,
                                        extentsKnown ? 1 : 0, SPAposition(lower[0], lower[1], lower[2]),
                                        SPAposition(upper[0], upper[1], upper[2]), data->getScanSitesLowerLimit(),
                                        data->getScanSitesUpperLimit(), data->getEyeHeightDbleClick(),
                                        data->getModelRefPoint()[0], data->getModelRefPoint()[1],
                                        data->getPlanRefPoint()[0], data->getPlanRefPoint()[1]);
        });
        if (!built.ok() || made == nullptr)
            return 1;
        entity = made;
    }
    DXFHooked plan;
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

DXFHooked* retrieveDxfHooked(const threeDrawClass_c* model, const ENTITY_FLOORPLAN* entity)
{
    for (DXFHooked& p : hooked())
        if (p.model == model && p.entity == entity)
            return &p;
    return nullptr;
}

DXFHooked* findHookedPlanByName(const threeDrawClass_c* model, const std::string& name)
{
    for (DXFHooked& p : hooked())
        if (p.model == model && p.data && planBaseName(p.data->getFilename()) == name)
            return &p;
    return nullptr;
}

void removeHookedPlan(DXFHooked* plan)
{
    hooked().remove_if([plan](const DXFHooked& p) { return &p == plan; });
}

int countHookedPlans(const threeDrawClass_c* model)
{
    return static_cast<int>(std::count_if(hooked().begin(), hooked().end(),
                                          [model](const DXFHooked& p) { return p.model == model; }));
}

std::vector<DXFHooked*> hookedPlansOf(const threeDrawClass_c* model)
{
    std::vector<DXFHooked*> out;
    for (DXFHooked& p : hooked())
        if (p.model == model)
            out.push_back(&p);
    return out;
}

DXFSingle* activeDxfSingle() { return activeSingle(); }
void setActiveDxfSingle(DXFSingle* plan) { activeSingle() = plan; }
