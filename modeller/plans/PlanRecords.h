#pragma once
// The DXF floor plans hooked onto a model: the data of each hooked plan and
// its pictures and the plans hooked onto each model (a model is its 3D
// window). A plan file name is the model's
// backslash path; it is opened only through the search path.

#include "DXFHookedData.h"

#include <memory>
#include <string>
#include <vector>

class ATTRIB_GIFIMAGE;
class ENTITY_FLOORPLAN;
class threeDrawClass_c;

// A plan hooked onto a model.
struct HookedPlanRecord {
    std::unique_ptr<DXFHookedData> data;
    ENTITY_FLOORPLAN* entity = nullptr;
    threeDrawClass_c* model = nullptr;
    float elevation = 0;
    float scaling = 1;
    bool extentsKnown = false;
    float lower[3] = {0, 0, 0};
    float upper[3] = {0, 0, 0};

    // The placement anew: the entity's scale, elevation and origin follow.
    void relocate(const DXFHookedData& placement, float newElevation, float newScaling, const float translation[3]);
};

// Hooks a plan onto the model: 0 hooked (data taken; an empty entity slot
// receives a new plan entity made from the data), 1 refused (the data stay
// the caller's), 2 a plan of that file is hooked already.
int addHookedPlan(threeDrawClass_c* model, std::unique_ptr<DXFHookedData>& data, ENTITY_FLOORPLAN*& entity,
                  float elevation, float scaling, bool extentsKnown, const float lower[3], const float upper[3]);
HookedPlanRecord* retrieveDxfHooked(const threeDrawClass_c* model, const ENTITY_FLOORPLAN* entity);
// The hooked plan whose file name (without directories) is name.
HookedPlanRecord* findHookedPlanByName(const threeDrawClass_c* model, const std::string& name);
void removeHookedPlan(HookedPlanRecord* plan);
int countHookedPlans(const threeDrawClass_c* model);
// The plans hooked onto the model, in the order hooked.
std::vector<HookedPlanRecord*> hookedPlansOf(const threeDrawClass_c* model);

// The file name without its directories (either separator).
std::string planBaseName(const std::string& path);
