#pragma once
// The plan placement dialog: how a DXF floor plan lies on the model (its
// scaling, the world's orientation, one point known in both, the height
// limits of the scan sites drawn on it and the eye height of a double
// click). It edits a PlanPlacement record (core/PlanPlacement.h).

#include "modeller/dialogs/core/PlanPlacement.h"

// Shows "Attaching a Plan to a Model" (the plan placement dialog) on the
// record, through the prompt answerer when one is installed: 0 accepted (the
// record holds the edited values), -1 cancelled.
int showAttachPlanPromptBox(PlanPlacement& placement);
