// The plan windows' side of what the modelled objects and the model report
// ask of them.

#include "DXFHooked.h"
#include "DXFSingle.h"
#include "NodePlans.h"

#include "modeller/model/PlanWindowHooks.h"

#include <string>

namespace {

// Constructing a std::string from a null pointer is undefined, so a missing name becomes an empty
// string here.
std::string textOf(const char* text) { return text != nullptr ? text : ""; }

// It takes the common viewer type, so the standalone and the hooked plan hooks below report their
// facts in the same way.
PlanWindowFacts factsOf(const DXFViewer& viewer)
{
    PlanWindowFacts facts;
    facts.fileName = textOf(viewer.getPlanFileName());
    facts.baseName = textOf(viewer.getPlanFileBaseName());
    facts.extentsKnown = viewer.extentsKnown();
    facts.minCorner = viewer.getMinEdgeCorner();
    facts.maxCorner = viewer.getMaxEdgeCorner();
    facts.scale = viewer.getFloorPlanScale();
    facts.height = viewer.getPlanHeight();
    return facts;
}

}  // namespace

// Fills the shared table that planWindowHooks() returns. The window operations are set here, and
// the last call adds the four that start from a model node.
void installPlanWindowHooks()
{
    PlanWindowHooks& hooks = planWindowHooks();
    hooks.activeStandalonePlan = activeDXFSingle;
    // The pointer is dereferenced without a test, here and in the hooks for hooked plans below, so
    // callers must pass an existing plan.
    hooks.standalonePlanFacts = [](DXFSingle* single) { return factsOf(*single); };
    hooks.closeStandalonePlan = closeDXFSingle;
    hooks.hookedPlanFacts = [](DXFHooked* plan) { return factsOf(*plan); };
    hooks.hookedDataOf = [](DXFHooked* plan) { return plan->getHookedData(); };
    hooks.relocateHookedPlan = [](DXFHooked* plan, DXFHookedData* data, float planHeight, float scale,
                                  const Vector& systemTranslation) {
        plan->relocate(data, planHeight, scale, systemTranslation);
        // The redraw is requested after the move, so that the new placement is what gets drawn.
        plan->requestRedraw();
    };
    hooks.writePlanBlock = [](DXFHooked* plan, std::ostream& out, bool xml, void* connection, int modelKey) {
        plan->writePlanBlock(out, xml, connection, modelKey);
    };
    hooks.setViewExtents = [](DXFHooked* plan, float minX, float minY, float minZ, float maxX, float maxY,
                              float maxZ) { plan->setViewExtents(minX, minY, minZ, maxX, maxY, maxZ); };
    installNodePlanCalls(hooks);
}
