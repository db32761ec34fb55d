/*
 * Computes a floor plan's origin and dimensions line straight from the record: with scaling 1000,
 * planRefX 500 and modelRefX 2, the origin's x is -1500.
 */
#include "PlanPlacement.h"

#include <cstdio>

void planOrigin(const PlanPlacement& p, float origin[3])
{
    origin[0] = p.planRefX - p.scaling * p.modelRefX;
    origin[1] = p.planRefY - p.scaling * p.modelRefY;
    origin[2] = 0.0f;
}

std::string planDimensionsText(const PlanPlacement& p)
{
    if (p.width == 0 || p.height == 0)
        return "UNKNOWN: determine manually.";
    char text[64];
    std::snprintf(text, sizeof text, "%d (width) x %d", p.width, p.height);
    return text;
}
