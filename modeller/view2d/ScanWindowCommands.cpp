#include "ScanWindowCommands.h"

#include <PendingCommands.h>

#include "TwoDSegmentation.h"

void setContrastCB() { notePendingCommand("setContrastCB"); }
void segmentationFindBoundariesCB() { segmentationCommand(0); }
void segmentationJoinRegionsCB() { notePendingCommand("segmentationJoinRegionsCB"); }
void segmentationSelectPlaneCB() { segmentationCommand(1); }
void segmentationSelectCylinderCB() { segmentationCommand(2); }
// The measuring modes are with the 2D window's measuring (TwoDMeasuring.cpp).
