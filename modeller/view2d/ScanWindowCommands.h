#pragma once
// Tool entries of the active 2D scan window. No 2D scan window is ever
// active yet, so each does what it does without one: nothing.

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
