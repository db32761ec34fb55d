#pragma once
// The services of the shell that show something (the message boxes, the file
// dialogs, the status line, the cursors, the progress box, the log window, the
// rename box) are declared and dispatched without widgets, so the model's
// documents need no widget library. The shell's widget part fills these slots
// with its boxes and windows as it is loaded, in every program that links it.
// Left empty, a message is printed and answered as OK, a file dialog answers
// that nothing was chosen, a rename is cancelled, there is no main window, no
// cursor changes, and the status line, the progress box and the log window
// show nothing.

#include "MainWindowServices.h"
#include "MessageBox.h"

#include "core/SeamStatus.h"

#include <string>

class ProgressMeter;
class QColor;
class QCursor;
class QWidget;

struct ShellToolkit {
    MessageBoxEntry messageBox = nullptr;
    MessageWithButtonsEntry messageWithButtons = nullptr;
    FileDialogEntry fileDialog = nullptr;
    // The main window, null while there is none.
    QWidget* (*mainWindow)() = nullptr;
    void (*statusMessage)(const char* text, const QColor& colour) = nullptr;
    void (*setWaitCursor)() = nullptr;
    void (*restoreCursor)() = nullptr;
    void (*setWidgetCursor)(QWidget* widget, const QCursor& cursor) = nullptr;
    // A new progress box over the main window; null without an application of widgets.
    ProgressMeter* (*makeProgressBox)(const std::string& title, bool withCancel, int steps, bool modal) = nullptr;
    // False when the meter is no box.
    bool (*setProgressLabel)(ProgressMeter* meter, const std::string& text) = nullptr;
    void (*showProgressBox)(ProgressMeter* meter, bool shown) = nullptr;
    // Lets the box take its input first.
    bool (*progressCancelled)(ProgressMeter* meter) = nullptr;
    void (*measurementLog)(const char* text) = nullptr;
    // The rename box: 0 accepted (name := the edited text), -1 cancelled.
    int (*renamePrompt)(std::string& name, const char* title, const char* caption, int allowEmpty) = nullptr;

    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(messageBox), SEAM_MEMBER(messageWithButtons), SEAM_MEMBER(fileDialog),
                SEAM_MEMBER(mainWindow), SEAM_MEMBER(statusMessage), SEAM_MEMBER(setWaitCursor),
                SEAM_MEMBER(restoreCursor), SEAM_MEMBER(setWidgetCursor), SEAM_MEMBER(makeProgressBox),
                SEAM_MEMBER(setProgressLabel), SEAM_MEMBER(showProgressBox), SEAM_MEMBER(progressCancelled),
                SEAM_MEMBER(measurementLog), SEAM_MEMBER(renamePrompt)};
    }
};
static_assert(sizeof(ShellToolkit) == 14 * sizeof(void (*)()), "a new slot is listed in members()");
ShellToolkit& shellToolkit();
