#pragma once

#include <fstream>
#include <functional>
#include <mutex>
#include <string>

class QLabel;
class QProgressBar;

// The scan processor's run log, console echo, status line and progress bar.
// Work on the GUI thread processes the pending GUI events in every status or
// progress update: that keeps the window painted and lets its pause, skip
// and close slots run in the middle of long work. Work on other threads
// never touches the window: its reports go through a relay (see
// RelayReports), or only to the run log.
//
// The scan library and the scan exchange code report through hooks of their
// own (the free setProcessingStatus and its kin of the scan exchange);
// installProcessorHooks points all of them at the functions here.

namespace processorlog {

// The program-wide run log; closed (every write silently lost) until
// openRunLog succeeds.
extern std::ofstream runLog;
// Counter of the progress bar's steps, 0 at start; one for each thread.
extern thread_local int progressStepCount;

// The five run log names, A to E. They lie in the temporary folder, where
// the end of a run with errors tells the user to look.
extern const char* const runLogNames[5];

// The folder of the run logs: TEMP, else TMPDIR, else /tmp, with a trailing
// "/".
std::string runLogFolder();
// The path in the run log folder of the least recently modified of the
// five names; a missing file counts as older than any, and equal times keep
// the order A to E. A name taken by a link, anything but a plain file,
// another user's file or a file with a second name counts as newer than any
// log, so it is chosen only when all five are.
std::string chooseRunLogName();
// Opens (truncating) the run log; false when it cannot be opened. A link
// is never followed, and neither a file of another user nor one with a
// second name is ever written: in a shared temporary folder any of them
// could have been planted to have the log overwrite something else. A
// refusal names the file on standard error.
bool openRunLog(const std::string& name);
void closeRunLog();

// The status label and progress bar of the one main window; the window
// hands them over when it is built and takes them back (nulls) when it goes.
// Without them the functions below still log and process events.
void setProgressWidgets(QLabel* label, QProgressBar* bar);

void logCoreVersion();
int logLine(const char* text, int kind = 0);
void logText(const char* text);
void consoleLine(const char* text);
int logAndInform(const char* text, int kind = 0);

void setProcessingStatus(std::string text);
void showStatusText(const std::string& text);
// Scan library hook form of showStatusText.
void showStatusTextHook(const char* text);
void resetProcessingProgress(int maximum);
int startProcessingProgress(const char* text, int maximum);
void setProcessingProgressValue(int value);
void setReaderProgress(int value);
void stepProcessingProgress();
int progressBarValue();

// While one lives on a thread, that thread's status and progress reports
// leave the window alone (only the GUI thread may touch its widgets or run
// its events): status texts still go to the run log, progress goes nowhere.
// For work that runs beside the GUI thread's own.
class OffWindowReports {
public:
    OffWindowReports();
    ~OffWindowReports();
    OffWindowReports(const OffWindowReports&) = delete;
    OffWindowReports& operator=(const OffWindowReports&) = delete;

private:
    bool before;
};

// The run log lines of one piece of work, kept apart until the work hands
// them over, so that scans converted side by side leave each its lines
// together in the log. Any thread may add to it.
class LogCapture {
public:
    void append(const char* text);
    // The lines so far, each with its line end; the capture is empty after.
    std::string take();

private:
    std::mutex lock;
    std::string lines;
};

// While one lives, the log lines of this thread go to `capture` (none:
// to the run log).
class CaptureLogLines {
public:
    explicit CaptureLogLines(LogCapture* capture);
    ~CaptureLogLines();
    CaptureLogLines(const CaptureLogLines&) = delete;
    CaptureLogLines& operator=(const CaptureLogLines&) = delete;

private:
    LogCapture* before;
};

// The capture of this thread's lines, null when they go to the log.
LogCapture* currentLogCapture();

// Lines (each ending in a line end) written to the run log as one block.
void writeLogBlock(const std::string& lines);

// Where the status texts and progress of a thread beside the GUI thread go
// in place of the window: the relay hands them to the GUI thread. Status
// texts go to the log as well. Any member may be empty.
struct ReportRelay {
    std::function<void(const std::string&)> status;
    // The progress restarted with its maximum.
    std::function<void(int)> progressMaximum;
    std::function<void(int)> progressValue;
};

// While one lives, this thread reports through `relay`.
class RelayReports {
public:
    explicit RelayReports(const ReportRelay* relay);
    ~RelayReports();
    RelayReports(const RelayReports&) = delete;
    RelayReports& operator=(const RelayReports&) = delete;

private:
    const ReportRelay* before;
};

// Installs the functions above as the scan library's progress hooks and the
// scan exchange's processing hooks (its stop request is left as it was).
void installProcessorHooks();

}  // namespace processorlog
