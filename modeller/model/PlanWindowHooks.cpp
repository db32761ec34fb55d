/*
 * Forwards a node's plan operations to functions installed from above, and gives a fixed answer
 * where a slot is empty, so nodes work without plan windows.
 */
#include "PlanWindowHooks.h"

#include "DXFHookedData.h"
#include "RotVkNode.h"

#include "core/Seam.h"

#include <memory>

PlanWindowHooks& planWindowHooks()
{
    // Made on first use, so static initialisers such as listedSeam can reach it in any order.
    static PlanWindowHooks hooks;
    return hooks;
}

namespace {

const SeamListing listedSeam("planWindowHooks", [] { return planWindowHooks().members(); });

}  // namespace

// Without the plan windows a node has no model window's plans to reach:
// answered as a single-scan window's node is.
namespace {
constexpr int noPlanFrame = 6;
}  // namespace

int RotVkNode::attachStandaloneDxf(const char* planFileName, DXFHooked*& existing, bool debug)
{
    // Cleared first, so the caller has null even when no hook runs.
    existing = nullptr;
    if (!planWindowHooks().attachStandaloneDxf)
        return noPlanFrame;
    return planWindowHooks().attachStandaloneDxf(*this, planFileName, existing, debug);
}

int RotVkNode::addHookedPlan(DXFHookedData* data, ENTITY_FLOORPLAN*& entity, float elevation, float scaling,
                             bool extentsKnown, const FloatVector& lower, const FloatVector& upper, bool debug)
{
    if (!planWindowHooks().addHookedPlan) {
        // The call takes over data: with no hook to receive it, it is deleted here, and the caller
        // must not use it afterwards.
        std::unique_ptr<DXFHookedData> dropped(data);
        return noPlanFrame;
    }
    return planWindowHooks().addHookedPlan(*this, data, entity, elevation, scaling, extentsKnown, lower, upper, debug);
}

DXFHooked* RotVkNode::retrieveDxfHooked(const ENTITY_FLOORPLAN* entity) const
{
    return planWindowHooks().retrieveDxfHooked ? planWindowHooks().retrieveDxfHooked(*this, entity) : nullptr;
}

int RotVkNode::removeHookedPlan(DXFHooked* plan)
{
    return planWindowHooks().removeHookedPlan ? planWindowHooks().removeHookedPlan(*this, plan) : 1;
}
