#include "ScanWindowCommands.h"

#include <DebugFlags.h>
#include <CommandTrace.h>
#include <RunLog.h>

#include "TwoDSegmentation.h"
#include "modeller/view3d/WindowCommands.h"

namespace {

// Every entry is told in the run log while the 2D trace is on, and its tool
// button is switched off once it has run, whether a window took it or not.
template <typename Run>
void scanWindowEntry(const char* name, int toolCode, Run run)
{
    if (twoDrawDebug)
        runLog << name << std::endl;
    traceCommand(name);
    run();
    switchActionOff("tools", toolCode);
}

}  // namespace

// Contrast and joining regions have no work of their own in the 2D window:
// the entries only end their tool.
void setContrastCB()
{
    scanWindowEntry("setContrastCB", 15, [] {});
}
void segmentationFindBoundariesCB()
{
    scanWindowEntry("segmentationFindBoundariesCB", 10, [] { segmentationCommand(0); });
}
void segmentationJoinRegionsCB()
{
    scanWindowEntry("segmentationJoinRegionsCB", 11, [] {});
}
void segmentationSelectPlaneCB()
{
    scanWindowEntry("segmentationSelectPlaneCB", 12, [] { segmentationCommand(1); });
}
void segmentationSelectCylinderCB()
{
    scanWindowEntry("segmentationSelectCylinderCB", 13, [] { segmentationCommand(2); });
}
// The measuring modes are with the 2D window's measuring (TwoDMeasuring.cpp).
