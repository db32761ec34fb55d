#include "ScanWindowCommands.h"

#include <PendingCommands.h>

void setContrastCB() { notePendingCommand("setContrastCB"); }
void segmentationFindBoundariesCB() { notePendingCommand("segmentationFindBoundariesCB"); }
void segmentationJoinRegionsCB() { notePendingCommand("segmentationJoinRegionsCB"); }
void segmentationSelectPlaneCB() { notePendingCommand("segmentationSelectPlaneCB"); }
void segmentationSelectCylinderCB() { notePendingCommand("segmentationSelectCylinderCB"); }
void Measure1() { notePendingCommand("Measure1"); }
void Measure3() { notePendingCommand("Measure3"); }
void Measure4() { notePendingCommand("Measure4"); }
void Measure5() { notePendingCommand("Measure5"); }
