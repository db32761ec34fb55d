#pragma once
// What the modelled objects and the model report need of the plan windows,
// which live above them: the active stand-alone plan window a plane is
// attached to, a hooked plan's extents and scale, moving it to a new
// placement, its block of the model report and fitting its view. The plan
// windows install them (installPlanWindowHooks); unset, there is no plan
// window to ask.

#include "core/SeamStatus.h"
#include "core/Vector.h"

#include <ostream>
#include <string>

class DXFHooked;
class DXFHookedData;
class DXFSingle;
class ENTITY_FLOORPLAN;
class RotVkNode;

// A plan window's file and extents as a placement dialog shows them.
struct PlanWindowFacts {
    std::string fileName;
    std::string baseName;
    bool extentsKnown = false;
    FloatVector minCorner;
    FloatVector maxCorner;
    float scale = 1.0f;
    float height = 0.0f;
};

struct PlanWindowHooks {
    // The stand-alone plan window last made active; null without one.
    DXFSingle* (*activeStandalonePlan)() = nullptr;
    PlanWindowFacts (*standalonePlanFacts)(DXFSingle* single) = nullptr;
    // Closes the window as its frame's dismiss button does.
    void (*closeStandalonePlan)(DXFSingle* single) = nullptr;
    PlanWindowFacts (*hookedPlanFacts)(DXFHooked* plan) = nullptr;
    DXFHookedData* (*hookedDataOf)(DXFHooked* plan) = nullptr;
    // Places the plan by data (the plan's own record, changed in place) and
    // redraws it.
    void (*relocateHookedPlan)(DXFHooked* plan, DXFHookedData* data, float planHeight, float scale,
                               const Vector& systemTranslation) = nullptr;
    // The plan's block of the model report (xml) or its database rows.
    void (*writePlanBlock)(DXFHooked* plan, std::ostream& out, bool xml, void* connection, int modelKey) = nullptr;
    void (*setViewExtents)(DXFHooked* plan, float minX, float minY, float minZ, float maxX, float maxY,
                           float maxZ) = nullptr;
    // A node's hooked plans, kept by its model window (RotVkNode's methods
    // of the same names).
    int (*attachStandaloneDxf)(RotVkNode& node, const char* planFileName, DXFHooked*& existing, bool debug) = nullptr;
    int (*addHookedPlan)(RotVkNode& node, DXFHookedData* data, ENTITY_FLOORPLAN*& entity, float elevation,
                         float scaling, bool extentsKnown, const FloatVector& lower, const FloatVector& upper,
                         bool debug) = nullptr;
    DXFHooked* (*retrieveDxfHooked)(const RotVkNode& node, const ENTITY_FLOORPLAN* entity) = nullptr;
    int (*removeHookedPlan)(RotVkNode& node, DXFHooked* plan) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(activeStandalonePlan), SEAM_MEMBER(standalonePlanFacts), SEAM_MEMBER(closeStandalonePlan),
                SEAM_MEMBER(hookedPlanFacts), SEAM_MEMBER(hookedDataOf), SEAM_MEMBER(relocateHookedPlan),
                SEAM_MEMBER(writePlanBlock), SEAM_MEMBER(setViewExtents), SEAM_MEMBER(attachStandaloneDxf),
                SEAM_MEMBER(addHookedPlan), SEAM_MEMBER(retrieveDxfHooked), SEAM_MEMBER(removeHookedPlan)};
    }
};
static_assert(sizeof(PlanWindowHooks) == 12 * sizeof(void (*)()), "a new slot is listed in members()");
PlanWindowHooks& planWindowHooks();
