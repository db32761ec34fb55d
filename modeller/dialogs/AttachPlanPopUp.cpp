/*
 * Lets the plan placement dialog edit a PlanPlacement record through an adapter that maps the
 * record's field names to the dialog's own value struct and back. The adapter lives on the stack
 * for the length of one prompt, and the dialog's result code is passed on unchanged.
 */
#include "AttachPlanPopUp.h"

#include "PlanPlacementPopUps.h"

namespace {

// The placement record as the plan placement dialog edits it.
class PlanPlacementAdapter : public PlanPlacementTarget {
public:
    explicit PlanPlacementAdapter(PlanPlacement& p) : record(p) {}
    PlanPlacementValues placementValues() const override
    {
        PlanPlacementValues v;
        v.filename = record.name;
        v.width = record.width;
        v.height = record.height;
        v.scale = record.scaling;
        v.direction = record.angle;
        v.modelRefPntX = record.modelRefX;
        v.modelRefPntY = record.modelRefY;
        v.planRefPntX = record.planRefX;
        v.planRefPntY = record.planRefY;
        v.scanSitesLowerLimit = record.scanSitesLower;
        v.scanSitesUpperLimit = record.scanSitesUpper;
        v.eyeHeightDbleClick = record.eyeHeight;
        return v;
    }
    // Leaves name, width and height alone: they are handed out above but not taken back, so the
    // dialog cannot change which plan is attached or its size.
    void takePlacementValues(const PlanPlacementValues& v) override
    {
        record.scaling = v.scale;
        record.angle = v.direction;
        record.modelRefX = v.modelRefPntX;
        record.modelRefY = v.modelRefPntY;
        record.planRefX = v.planRefPntX;
        record.planRefY = v.planRefPntY;
        record.scanSitesLower = v.scanSitesLowerLimit;
        record.scanSitesUpper = v.scanSitesUpperLimit;
        record.eyeHeight = v.eyeHeightDbleClick;
    }

private:
    // A reference, so accepted values land directly in the caller's record, which must outlive the
    // adapter.
    PlanPlacement& record;
};

}  // namespace

int showAttachPlanPromptBox(PlanPlacement& p)
{
    PlanPlacementAdapter target(p);
    return attachPlanPromptBox(&target);
}
