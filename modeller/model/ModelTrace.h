#pragma once
// Trace lines of the model tree, written to the run log while the tree's
// debug flag is set.

#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/RunLog.h"

#include <ostream>

template <class... Parts>
void rvkTrace(const Parts&... parts)
{
    if (!rotVkNodeDebug) return;
    (runLog << ... << parts);
    runLog << std::endl;
}

// Kernel failures of the tree's kernel code, in the run log's API error form.
inline constexpr const char* rotVkSatSource = "src\\Model\\rotVkSat";
inline constexpr const char* rotVkNodeSource = "src\\Model\\rotVkNode";
inline constexpr const char* satIOSource = "src\\Model\\satIO";
