#pragma once
// Tool entries of the active 2D scan window; without one they do nothing but
// end their tool.

void setContrastCB();
void segmentationFindBoundariesCB();
void segmentationJoinRegionsCB();
void segmentationSelectPlaneCB();
void segmentationSelectCylinderCB();
// The measuring modes.
void Measure1();
void Measure3();
void Measure4();
void Measure5();
