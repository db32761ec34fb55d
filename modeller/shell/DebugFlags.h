#pragma once
// The program's trace switches: one byte each, all cleared at start-up and
// listed with their values at the head of the run log. A trace line of an
// area is written only while its flag is set.

#include <ostream>

// DEBUG_FLAG(name, tabs after the name in the run-log header)
#define VANDREL_DEBUG_FLAGS(DEBUG_FLAG)      \
    DEBUG_FLAG(unspecifiedDebug, 3)          \
    DEBUG_FLAG(mainWindowDebug, 3)           \
    DEBUG_FLAG(domainCommsDebug, 3)          \
    DEBUG_FLAG(twoDrawDebug, 4)              \
    DEBUG_FLAG(threeDrawDebug, 4)            \
    DEBUG_FLAG(threeDrawOptionsDebug, 1)     \
    DEBUG_FLAG(dxfPlanDebug, 4)              \
    DEBUG_FLAG(dxfPlan2Debug, 4)             \
    DEBUG_FLAG(dxfPlan3Debug, 4)             \
    DEBUG_FLAG(windowingDebug, 4)            \
    DEBUG_FLAG(listViewDebug, 4)             \
    DEBUG_FLAG(listViewContextMenuDebug, 1)  \
    DEBUG_FLAG(listViewContextMenu2Debug, 1) \
    DEBUG_FLAG(rotVkNodeDebug, 4)            \
    DEBUG_FLAG(modelEntityDebug, 3)          \
    DEBUG_FLAG(userProfilesDebug, 3)         \
    DEBUG_FLAG(numberFirewallDebug, 2)       \
    DEBUG_FLAG(colourPaletteDebug, 2)        \
    DEBUG_FLAG(placementDebug, 4)            \
    DEBUG_FLAG(standardsDebug, 4)            \
    DEBUG_FLAG(modellingControlDebug, 1)     \
    DEBUG_FLAG(registrationDebug, 3)         \
    DEBUG_FLAG(progressBoxDebug, 3)          \
    DEBUG_FLAG(meshingDebug, 4)              \
    DEBUG_FLAG(componentsBrowserDebug, 2)

#define VANDREL_DECLARE_FLAG(name, tabs) extern bool name;
VANDREL_DEBUG_FLAGS(VANDREL_DECLARE_FLAG)
#undef VANDREL_DECLARE_FLAG

inline constexpr int debugFlagCount = 25;

void clearDebugFlags();
// "Debug flags:" and one line per flag (name, its tabs, "= ", 0 or 1), then a blank line.
void writeDebugFlags(std::ostream& out);
