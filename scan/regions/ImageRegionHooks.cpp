#include "ImageRegionHooks.h"

#include "core/Seam.h"
#include <iostream>

namespace {

SegmentationTolerancePromptHook tolerancePrompt = nullptr;
StatusMessageHook statusMessage = nullptr;

}  // namespace

void setSegmentationTolerancePromptHook(SegmentationTolerancePromptHook hook)
{
    tolerancePrompt = hook;
}

void setStatusMessageHook(StatusMessageHook hook)
{
    statusMessage = hook;
}

int segmentationTolerancePromptBox(double& tolerance)
{
    return tolerancePrompt ? tolerancePrompt(tolerance) : 0;
}

void showStatusMessage(const std::string& text)
{
    if (statusMessage)
        statusMessage(text.c_str());
    else
        std::cout << text << std::endl;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("setSegmentationTolerancePromptHook", [] { return static_cast<bool>(tolerancePrompt); });
const SeamListing listedSeam2("setStatusMessageHook", [] { return static_cast<bool>(statusMessage); });
}  // namespace
