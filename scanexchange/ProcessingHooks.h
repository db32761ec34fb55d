#pragma once

#include <string>
#include <utility>
#include <vector>

// The scan processor's status line, progress bar and run log as seen by the
// scan exchange code. Each is a process-wide hook that the processor's window
// installs; while a hook is unset its calls are skipped, so the readers run
// unchanged in tests and in programs without a window.
namespace processing {

using StatusFn = void (*)(const std::string& text);
using ProgressResetFn = void (*)(int maximum);
using ProgressValueFn = void (*)(int value);
using StepFn = void (*)();
using LogLineFn = void (*)(const std::string& text);
// Asked about once a second while a reader program runs; true stops it.
using StopFn = bool (*)();

struct Hooks {
    StatusFn status = nullptr;
    ProgressResetFn resetProgress = nullptr;
    ProgressValueFn progressValue = nullptr;
    ProgressValueFn readerProgress = nullptr;
    StepFn stepProgress = nullptr;
    LogLineFn logLine = nullptr;
    StopFn stopRequested = nullptr;
};

// Replaces every hook at once; answers the previous set.
Hooks installHooks(const Hooks& hooks);
const Hooks& hooks();

// Each hook by name and whether it is set, in declaration order.
std::vector<std::pair<std::string, bool>> hookStates();

}  // namespace processing

void setProcessingStatus(const std::string& text);
void resetProcessingProgress(int maximum);
void setProcessingProgressValue(int value);
void setReaderProgress(int value);
void stepProcessingProgress();
int logLine(const std::string& text);
bool readerStopRequested();

// The running program's own absolute folder, ending in '/'; the reader
// programs are found relative to it. Set once at start-up (tests point it
// at their own folder); when never set, or set empty, the folder of
// /proc/self/exe.
std::string programDirectory();
void setProgramDirectory(const std::string& directory);
