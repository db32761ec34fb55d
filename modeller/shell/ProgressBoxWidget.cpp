/*
 * Implements the progress meter as a Qt dialog and hands its functions to the toolkit slots. A
 * step arrives through setCurrentStep(), which calls display() to move the bar and run pending
 * events, as a long operation does not return to the event loop. The end call runs finish(), then
 * deletes the object through its ProgressMeter base.
 */
#include "ProgressBoxWidget.h"

#include "DebugFlags.h"
#include "MainWindowWidgets.h"
#include "RunLog.h"
#include "ShellToolkit.h"

#include <QCoreApplication>

// The meter's total is clamped because a negative number cast to unsigned would become huge; -1
// gives 0. The modal flag doubles as the meter's shown flag, without which advance() does not move
// the step.
ProgressBox::ProgressBox(const QString& label, const QString& cancelText, int totalSteps, QWidget* parent, bool modal)
    : ProgressMeter(label.toLatin1().toStdString(), static_cast<unsigned>(std::max(totalSteps, 0)), modal),
      QProgressDialog(label, cancelText, 0, totalSteps, parent)
{
    setObjectName("ProgressBox");
    setModal(modal);
    if (progressBoxDebug)
        runLog << "ProgressBox::ProgressBox" << std::endl;
    setMinimumDuration(0);
    // Cancel closes the dialog; the box stays current until the end call.
    setAutoClose(false);
    setAutoReset(false);
}

ProgressBox::~ProgressBox()
{
    if (progressBoxDebug)
        runLog << "ProgressBox::~ProgressBox" << std::endl;
}

void ProgressBox::finish()
{
    // With 10 steps the bar ends on 9, below its maximum. With 0 steps the test fails and no value
    // of -1 is set.
    if (currentStep < numberSteps)
        setValue(static_cast<int>(numberSteps) - 1);
}

void ProgressBox::display()
{
    setValue(static_cast<int>(currentStep));
    setMaximum(static_cast<int>(numberSteps));
    QCoreApplication::processEvents();
}

// Hides the base class's cancel(), which is not virtual, so the dialog's button does not come
// here; it only sets the flag that cancelled() reads. If this box is the current meter,
// killProgressMeter() deletes it, so no member may be used after that call.
void ProgressBox::cancel()
{
    if (progressBoxDebug)
        runLog << "ProgressBox::cancel" << std::endl;
    killProgressMeter();
}

void ProgressBox::setLabel(const std::string& text) { setLabelText(QString::fromLatin1(text.c_str())); }

void ProgressBox::setVisible(bool visible)
{
    QProgressDialog::setVisible(visible);
    QCoreApplication::processEvents();
}

namespace {

// A box over the main window; none outside the program's application (a
// library step run before its start-up or after it ended).
ProgressMeter* makeBox(const std::string& title, bool withCancel, int steps, bool modal)
{
    if (!getApplication())
        return nullptr;
    QWidget* parent = hasMainWindow() ? getMainWindow() : nullptr;
    return new ProgressBox(QString::fromLatin1(title.c_str()), withCancel ? QString("Cancel") : QString(), steps,
                           parent, modal);
}

bool relabel(ProgressMeter* meter, const std::string& text)
{
    auto* box = dynamic_cast<ProgressBox*>(meter);
    if (box)
        box->setLabel(text);
    return box != nullptr;
}

void showBox(ProgressMeter* meter, bool shown)
{
    auto* box = dynamic_cast<ProgressBox*>(meter);
    if (box && shown)
        box->show();
    else if (box)
        box->hide();
}

bool cancelled(ProgressMeter* meter)
{
    auto* box = dynamic_cast<ProgressBox*>(meter);
    if (box == nullptr)
        return false;
    // A click still waiting in the queue is handled first, so that wasCanceled() already reports
    // it.
    QCoreApplication::processEvents();
    return box->wasCanceled();
}

}  // namespace

void installProgressBoxWidgets(ShellToolkit& toolkit)
{
    toolkit.makeProgressBox = makeBox;
    toolkit.setProgressLabel = relabel;
    toolkit.showProgressBox = showBox;
    toolkit.progressCancelled = cancelled;
}
