#pragma once
// The progress dialog: the only kind of meter the program makes. Its bar
// never reaches its total, so the dialog never closes or resets by itself;
// it stays until the end call deletes it.

#include "ProgressMeter.h"

#include <QProgressDialog>

#include <string>

class ProgressBox : public ProgressMeter, public QProgressDialog {
public:
    // A null cancel text gives a dialog without a cancel button.
    ProgressBox(const QString& label, const QString& cancelText, int totalSteps, QWidget* parent, bool modal);
    ~ProgressBox() override;

    void finish() override;
    void display() override;
    // Ends the current display as killProgressMeter() does.
    virtual void cancel();
    virtual void setLabel(const std::string& text);

    void setVisible(bool visible) override;
};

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
// New label text of the current box (or of the given one).
void updateProgressBox(const std::string& text);
void updateProgressBox(ProgressMeter* box, const std::string& text);
inline void setProgressText(const std::string& text) { updateProgressBox(text); }
inline void setProgressText(ProgressMeter* box, const std::string& text) { updateProgressBox(box, text); }
void showCurrentProgressBox();
void hideCurrentProgressBox();
inline void showProgressBox() { showCurrentProgressBox(); }
inline void hideProgressBox() { hideCurrentProgressBox(); }
