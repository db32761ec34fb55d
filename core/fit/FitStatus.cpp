/*
 * Turns a fit status code into its message by a range-checked lookup in a constant table.
 */
#include "FitStatus.h"

namespace {
// Indexed by the FitStatus value, so the order must follow the enum: 4 gives the abort text.
const char* const statusMessages[fitStatusCount] = {
    "The model status is ok.",
    "The data does not provide enough\n support for the desired model.",
    "There are not enough inliers\n to fit the desired model.",
    "Failure during refinement of model fit.\n Press Ok to accept initial model fit.\n Press Cancel to discard model fit",
    "Fitting aborted by user.\n",
    "We don't have enough memory\n for the desired operation.",
    "ModelFit::function encountered incoherent data.",
    "Insufficient cloud size.",
};
}

const char* fitStatusMessage(int status)
{
    if (status < 0 || status >= fitStatusCount)
        return "";
    return statusMessages[status];
}
