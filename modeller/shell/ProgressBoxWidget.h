#pragma once
// The progress dialog behind the progress box calls (ProgressBox.h). Its bar
// never reaches its total, so the dialog never closes or resets by itself;
// it stays until the end call deletes it.

#include "ProgressBox.h"

#include <QProgressDialog>

#include <string>

struct ShellToolkit;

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

// Makes these dialogs the boxes the progress box calls show.
void installProgressBoxWidgets(ShellToolkit& toolkit);
