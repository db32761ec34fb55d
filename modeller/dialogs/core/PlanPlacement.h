#pragma once
// How a DXF floor plan lies on the model: the record the plan placement
// dialog edits and the plane's plan commands apply.

#include <string>

struct PlanPlacement {
    std::string name;  // plan file name without directories (shown, not edited)
    int width = 100000;
    int height = 100000;
    float scaling = 1000.0f;
    float angle = 0.0f;
    float modelRefX = 0.0f, modelRefY = 0.0f;
    float planRefX = 0.0f, planRefY = 0.0f;
    float scanSitesLower = -10000000.0f, scanSitesUpper = 10000000.0f;
    float eyeHeight = 1.5f;
};

// The plan's origin in DXF units: the plan reference point less the model
// reference point scaled; the angle does not enter it.
void planOrigin(const PlanPlacement& placement, float origin[3]);

// The dimensions line of the dialog: "%d (width) x %d", or "UNKNOWN:
// determine manually." when either is 0.
std::string planDimensionsText(const PlanPlacement& placement);
