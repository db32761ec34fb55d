// A model node's plan operations: they reach the hooked plans of the node's
// model window. A single-scan window has no plan frame, so hooking a plan
// there is refused. The node reaches them through planWindowHooks().

#include "NodePlans.h"

#include "DXFHooked.h"
#include "modeller/model/DXFHookedData.h"

#include "modeller/model/PlanWindowHooks.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <memory>
#include <string>

namespace {

// This is the result for a window that cannot hold hooked plans. It differs from the 0, 1 and 2
// that the model window's addHookedPlan returns, so a caller can tell the refusals apart.
constexpr int singleScanWindow = 6;

// The cast yields null for a window of another type and also when the node has no window, so each
// caller tests the result before using it.
threeDrawMulti_c* modelWindowOf(const RotVkNode* node)
{
    return dynamic_cast<threeDrawMulti_c*>(node->getWindow());
}

int refuseSingleScanWindow(bool debug)
{
    if (debug)
        runLog << "PlaneObject::attachStandaloneDxf ==> attempting to attach Plan to 3DrawSingle !!" << std::endl;
    return singleScanWindow;
}

// This only looks a plan up. A result of 0 means the window can hold plans, not that one was
// found; the caller has to test existing for that.
int attachStandaloneDxf(RotVkNode& node, const char* planFileName, DXFHooked*& existing, bool debug)
{
    existing = nullptr;
    threeDrawMulti_c* model = modelWindowOf(&node);
    if (model == nullptr)
        return refuseSingleScanWindow(debug);
    // A null name is passed as an empty one, for which findHookedPlan returns null.
    existing = model->findHookedPlan(planFileName != nullptr ? planFileName : "");
    return 0;
}

int addHookedPlan(RotVkNode& node, DXFHookedData* data, ENTITY_FLOORPLAN*& entity, float elevation, float scaling,
                  bool extentsKnown, const FloatVector& lower, const FloatVector& upper, bool debug)
{
    // Ownership is taken before the first check, so the data are freed on the refusing paths too
    // and the caller must not use them after the call.
    std::unique_ptr<DXFHookedData> owned(data);
    threeDrawMulti_c* model = modelWindowOf(&node);
    if (model == nullptr)
        return refuseSingleScanWindow(debug);
    if (!owned)
        return 1;
    // The model's addHookedPlan puts the raw pointer into its own unique_ptr at once, so ownership
    // passes on without a gap.
    return model->addHookedPlan(owned.release(), entity, elevation, scaling, extentsKnown, lower, upper);
}

DXFHooked* retrieveDxfHooked(const RotVkNode& node, const ENTITY_FLOORPLAN* entity)
{
    threeDrawMulti_c* model = modelWindowOf(&node);
    return model != nullptr ? model->retrieveDxfHooked(entity) : nullptr;
}

int removeHookedPlan(RotVkNode& node, DXFHooked* plan)
{
    if (dxfPlanDebug)
        runLog << "threeDrawMulti_c::removeHookedPlan()" << std::endl;
    threeDrawMulti_c* model = modelWindowOf(&node);
    if (model == nullptr) {
        // This is logged whatever dxfPlanDebug says, and the result 1 matches what the model
        // window returns for a plan it does not hold.
        runLog << "threeDrawMulti_c::removeHookedPlan ==> unable to find Plan: " << static_cast<const void*>(plan)
               << std::endl;
        return 1;
    }
    return model->removeHookedPlan(plan);
}

}  // namespace

void installNodePlanCalls(PlanWindowHooks& hooks)
{
    hooks.attachStandaloneDxf = attachStandaloneDxf;
    hooks.addHookedPlan = addHookedPlan;
    hooks.retrieveDxfHooked = retrieveDxfHooked;
    hooks.removeHookedPlan = removeHookedPlan;
}
