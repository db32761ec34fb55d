#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WZCImageCore;

// What the range and intensity limits took from a scan. The limits apply to
// foreign scans whatever the task list says, and a limit in the wrong units
// for a maker's scanner can remove nearly every point; a run that ends as a
// success must say so. Each limit's count goes to the run log, and a limit
// that removes more than half of a scan's points leaves a warning for the
// end of the run.

struct LimitTally {
    int64_t points = 0;   // pixels that hold a point (a range above 0)
    int64_t removed = 0;  // of those, the ones the limit's masks hide
};

// Points of the scan hidden by either of the two limit masks of the given
// types (11 and 12 for the range limit, 13 and 14 for the intensity limit).
LimitTally countLimitedPoints(WZCImageCore& scan, int nearOrLowMask, int farOrHighMask);

// Logs "<limit> limit <minimum> to <maximum> removed N of M points of
// <scan>" and, when that is more than half of the points, keeps a warning
// for the end of the run. `limit` is "Range" or "Intensity".
void reportLimit(const std::string& scanName, const std::string& limit, int minimum, int maximum,
                 const LimitTally& tally);

// The warnings of the current run, oldest first, of this thread; the batch
// clears them when a run starts, gathers those of the threads that convert
// its scans and shows them when it ends.
std::vector<std::string>& limitWarnings();
