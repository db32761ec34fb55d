#pragma once
// The plans' records as the placement dialogs edit them.

#include "DXFDrawing.h"

#include "modeller/dialogs/core/PlanPlacementTarget.h"

// "Attaching a Plan to a Model" on the attach record: 0 accepted (the record
// holds the edited values; name and size are not written), -1 cancelled.
int attachPlanPromptBox(PlanAttachParameters& record);

class PlanAttachTarget : public PlanPlacementTarget {
public:
    explicit PlanAttachTarget(PlanAttachParameters& r) : record(r) {}
    PlanPlacementValues placementValues() const override;
    void takePlacementValues(const PlanPlacementValues& values) override;

private:
    PlanAttachParameters& record;
};
