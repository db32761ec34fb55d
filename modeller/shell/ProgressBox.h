#pragma once
// The progress box: the only kind of meter the program shows. These calls
// need no widget library; the box itself is the widget part's
// (ProgressBoxWidget.h), and without it no box is made.

#include "ProgressMeter.h"

#include <string>

// Creates a box and makes it the current meter: 0; nothing (1) while a current
// or batch meter exists.
int startProgressPromptBox(const std::string& title, int steps, bool withCancel);
// intoHandle: a box without cancel button goes to *handle and the current
// meter stays; otherwise as above (the batch meter is not looked at).
int startProgressPromptBox(const std::string& title, int steps, bool intoHandle, ProgressMeter** handle,
                           bool withCancel);
inline int startSeparateProgressPromptBox(const std::string& title, int steps, bool separate, ProgressMeter** handle,
                                          bool withCancel)
{
    return startProgressPromptBox(title, steps, separate, handle, withCancel);
}
// A box of its own over the main window ("Cancel" on its button when asked
// for), which the caller owns; null when no box can be shown.
ProgressMeter* makeProgressBox(const std::string& title, bool withCancel, int steps, bool modal);
// Whether the user cancelled the meter's box; its input is taken first. A
// meter that is no box is never cancelled.
bool progressBoxCancelled(ProgressMeter* meter);
// New label text of the current box (or of the given one).
void updateProgressBox(const std::string& text);
void updateProgressBox(ProgressMeter* box, const std::string& text);
inline void setProgressText(const std::string& text) { updateProgressBox(text); }
inline void setProgressText(ProgressMeter* box, const std::string& text) { updateProgressBox(box, text); }
void showCurrentProgressBox();
void hideCurrentProgressBox();
inline void showProgressBox() { showCurrentProgressBox(); }
inline void hideProgressBox() { hideCurrentProgressBox(); }
