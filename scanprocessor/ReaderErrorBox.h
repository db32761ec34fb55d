#pragma once

#include <string>

class QWidget;

// Shows what a reader's exit code means in a critical box with "Ok" and
// "Ignore All"; nothing for 0 (no error) and 6 (a one-by-N scan, converted
// all the same), nor while reader errors are ignored. "Ignore All" ignores
// them until the next processing run clears the flag.
//
// With the scan's path the box names the file, and a scan is reported once:
// its reader fails when the list is analysed and again when the batch tries
// to convert it, and the second box would tell nothing new (the run log and
// the end of the run still report the failure). The scan is reported again
// once it has been forgotten (removed from the list, or described well).
// The box carries the reader's own reason (what lastReaderFailure gives
// after a reader call) below the code's text.
void showReaderError(int code, QWidget* parent, const std::string& scanPath = std::string(),
                     const std::string& reason = std::string());

// The box's text: the code's own text, the reader's reason when it gave one,
// then the scan's file when given.
std::string readerErrorText(int code, const std::string& scanPath, const std::string& reason = std::string());
// The run log's line of a reader failure: the file, the code's text and the
// reader's reason.
std::string readerFailureLogLine(const std::string& what, int code, const std::string& scanPath,
                                 const std::string& reason);

// Whether a box was shown for the scan since it was last forgotten.
bool readerErrorShownFor(const std::string& scanPath);
void forgetReaderError(const std::string& scanPath);

// Process-wide; false at start, cleared by the processor when a run starts.
bool ignoreAllReaderErrors();
void setIgnoreAllReaderErrors(bool ignore);
