#include "ScanWindowCommands.h"

#include <PendingCommands.h>

#include "TwoDSegmentation.h"

void setContrastCB() { notePendingCommand("setContrastCB"); }
void segmentationFindBoundariesCB() { segmentationCommand(0); }
void segmentationJoinRegionsCB() { notePendingCommand("segmentationJoinRegionsCB"); }
void segmentationSelectPlaneCB() { segmentationCommand(1); }
void segmentationSelectCylinderCB() { segmentationCommand(2); }
void Measure1() { notePendingCommand("Measure1"); }
void Measure3() { notePendingCommand("Measure3"); }
void Measure4() { notePendingCommand("Measure4"); }
void Measure5() { notePendingCommand("Measure5"); }
