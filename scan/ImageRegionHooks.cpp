/*
 * Routes tolerance prompts and status messages through replaceable function pointers, with
 * defaults for when none is set.
 */
#include "ImageRegionHooks.h"

#include <iostream>

namespace {

SegmentationTolerancePromptHook tolerancePrompt = nullptr;
StatusMessageHook statusMessage = nullptr;

} // namespace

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
    // Without a hook the answer is 0 and tolerance keeps its value.
    return tolerancePrompt ? tolerancePrompt(tolerance) : 0;
}

void showStatusMessage(const std::string& text)
{
    // The hook's pointer belongs to text; copy the characters to keep them.
    if (statusMessage)
        statusMessage(text.c_str());
    else
        std::cout << text << std::endl;
}
