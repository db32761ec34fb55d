#pragma once

// Result of a fit, read after every fit. Codes 0, 1, 2 and 5 come from the
// engine itself; the others are set by callers and shapes.
enum FitStatus : int {
    FitOk = 0,
    FitNoSupport = 1,
    FitTooFewInliers = 2,
    FitRefinementFailed = 3,
    FitAborted = 4,
    FitOutOfMemory = 5,
    FitIncoherentData = 6,
    FitCloudTooSmall = 7,
};

constexpr int fitStatusCount = 8;

// The user-facing text of a status; an unknown code gives an empty text.
const char* fitStatusMessage(int status);
