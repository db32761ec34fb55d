#include "ScanWindowCommands.h"

#include <PendingCommands.h>

void setContrastCB() { notePendingCommand("setContrastCB"); }
void segmentationFindBoundariesCB() { notePendingCommand("segmentationFindBoundariesCB"); }
void segmentationJoinRegionsCB() { notePendingCommand("segmentationJoinRegionsCB"); }
void segmentationSelectPlaneCB() { notePendingCommand("segmentationSelectPlaneCB"); }
void segmentationSelectCylinderCB() { notePendingCommand("segmentationSelectCylinderCB"); }
// The measuring modes are with the 2D window's measuring (TwoDMeasuring.cpp).
