/*
 * Lets the placement dialog work on a plan attach record through the general target interface. The
 * target keeps a reference to the record, so accepted values land directly in the caller's object,
 * which must outlive the target.
 */
#include "PlanPlacementTargets.h"

#include "modeller/dialogs/PlanPlacementPopUps.h"

PlanPlacementValues PlanAttachTarget::placementValues() const
{
    PlanPlacementValues v;
    v.filename = record.planName != nullptr ? record.planName : "";
    v.width = record.planSizeX;
    v.height = record.planSizeY;
    v.scale = record.scale;
    v.direction = static_cast<float>(record.direction);
    v.modelRefPntX = record.modelRefPntX;
    v.modelRefPntY = record.modelRefPntY;
    v.planRefPntX = record.planRefPntX;
    v.planRefPntY = record.planRefPntY;
    v.scanSitesLowerLimit = record.scanSitesLowerLimit;
    v.scanSitesUpperLimit = record.scanSitesUpperLimit;
    v.eyeHeightDbleClick = record.eyeHeightDbleClick;
    return v;
}

// Name, width and height are left as they are in the record. The direction loses its fraction
// instead of being rounded: 89.9 is stored as 89.
void PlanAttachTarget::takePlacementValues(const PlanPlacementValues& v)
{
    record.scale = v.scale;
    // The record keeps whole degrees.
    record.direction = static_cast<std::int32_t>(v.direction);
    record.modelRefPntX = v.modelRefPntX;
    record.modelRefPntY = v.modelRefPntY;
    record.planRefPntX = v.planRefPntX;
    record.planRefPntY = v.planRefPntY;
    record.scanSitesLowerLimit = v.scanSitesLowerLimit;
    record.scanSitesUpperLimit = v.scanSitesUpperLimit;
    record.eyeHeightDbleClick = v.eyeHeightDbleClick;
}

int attachPlanPromptBox(PlanAttachParameters& record)
{
    PlanAttachTarget target(record);
    // Passing a pointer to the target selects the dialog's overload, so this call does not
    // recurse.
    return attachPlanPromptBox(&target);
}
