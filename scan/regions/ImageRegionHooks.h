#pragma once

#include <string>

// The dialogs and status field that segmentation reports through; the host
// program installs them once at start-up. Without a host, the tolerance is
// taken as given and status texts go to standard output.
using SegmentationTolerancePromptHook = int (*)(double& tolerance);
using StatusMessageHook = void (*)(const char* text);

void setSegmentationTolerancePromptHook(SegmentationTolerancePromptHook hook);
void setStatusMessageHook(StatusMessageHook hook);

// 0 with the edited value when accepted, -1 when cancelled, -2 when the
// dialog could not take the value.
int segmentationTolerancePromptBox(double& tolerance);
void showStatusMessage(const std::string& text);
