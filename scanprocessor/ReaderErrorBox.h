#pragma once

class QWidget;

// Shows what a reader's exit code means in a critical box with "Ok" and
// "Ignore All"; nothing for 0 (no error) and 6 (a one-by-N scan, converted
// all the same), nor while reader errors are ignored. "Ignore All" ignores
// them until the next processing run clears the flag.
void showReaderError(int code, QWidget* parent);

// Process-wide; false at start, cleared by the processor when a run starts.
bool ignoreAllReaderErrors();
void setIgnoreAllReaderErrors(bool ignore);
