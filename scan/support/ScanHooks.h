#pragma once

#include <string>
#include <utility>
#include <vector>

// The process-wide hooks through which the scan library reports to the
// program that hosts it; a hook left unset is skipped, the message hook
// falls back to printing on standard output.
using ScanMessageHook = int (*)(const char* text, int kind);
using ScanProgressBeginHook = int (*)(const char* text, int total, int kind);
using ScanProgressStepHook = void (*)(int step, int total, int kind);
using ScanProgressEndHook = void (*)();
using ScanProgressCurrentHook = int (*)();
using ScanProgressTextHook = void (*)(const char* text);
// A remark for the host's run log: nothing the user must answer or see at
// once (an optional file that is missing).
using ScanNoteHook = void (*)(const char* text);

struct ScanHooks {
    ScanMessageHook message = nullptr;
    ScanProgressBeginHook progressBegin = nullptr;
    ScanProgressStepHook progressStep = nullptr;
    ScanProgressEndHook progressEnd = nullptr;
    ScanProgressCurrentHook progressCurrent = nullptr;
    ScanProgressTextHook progressText = nullptr;
    ScanNoteHook note = nullptr;
};

// Installed by the program at start-up, before it starts any worker, and
// never swapped after: the workers (the batch's scans, the report's readers,
// the scan open's judging) read them. A scan that must be quiet says so
// itself (WZCImageCore::setQuietMessages, setQuietProgress).
extern ScanHooks scanHooks;

// The one setter of each progress slot. The scan file object's, the
// compressed line image's and the core's named setters forward to these.
void setScanProgressBegin(ScanProgressBeginHook hook);
void setScanProgressStep(ScanProgressStepHook hook);
void setScanProgressText(ScanProgressTextHook hook);
void setScanProgressEnd(ScanProgressEndHook hook);
void setScanProgressCurrent(ScanProgressCurrentHook hook);

// Each hook by name and whether the host set it; the message hook counts as
// unset while it is one of the library's own defaults (standard output).
std::vector<std::pair<std::string, bool>> scanHookStates();

// Message kinds used by the scan library.
enum ScanMessageKind : int {
    ScanMessageInformation = 0,
    ScanMessageQuestionYesNo = 2,
    ScanMessageQuestionThreeWay = 3,
};

// Writes the text, a blank and the kind to standard output; answers 1.
int defaultScanMessage(const char* text, int kind);
int scanMessage(const std::string& text, int kind);
// Through the note hook, each text at most once a run (a remark repeated at
// every scan opened tells nothing new); unset, to standard output.
void scanNote(const std::string& text);
int scanProgressCurrent();
