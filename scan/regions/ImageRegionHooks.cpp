#include "ImageRegionHooks.h"

#include "core/Seam.h"
#include <atomic>
#include <iostream>

namespace {

// Installed by the host at start-up; atomic, as segmentation may run on
// another thread than the one that sets them.
std::atomic<SegmentationTolerancePromptHook> tolerancePrompt{nullptr};
std::atomic<StatusMessageHook> statusMessage{nullptr};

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
    const SegmentationTolerancePromptHook prompt = tolerancePrompt;
    return prompt ? prompt(tolerance) : 0;
}

void showStatusMessage(const std::string& text)
{
    if (const StatusMessageHook hook = statusMessage)
        hook(text.c_str());
    else
        std::cout << text << std::endl;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("setSegmentationTolerancePromptHook", [] { return tolerancePrompt.load() != nullptr; });
const SeamListing listedSeam2("setStatusMessageHook", [] { return statusMessage.load() != nullptr; });
}  // namespace
