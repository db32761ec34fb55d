#include "ProgressBox.h"

#include "DebugFlags.h"
#include "MainWindowServices.h"
#include "RunLog.h"

#include <QCoreApplication>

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
    if (currentStep < numberSteps)
        setValue(static_cast<int>(numberSteps) - 1);
}

void ProgressBox::display()
{
    setValue(static_cast<int>(currentStep));
    setMaximum(static_cast<int>(numberSteps));
    QCoreApplication::processEvents();
}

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

ProgressBox* makeBox(const std::string& title, int steps, bool withCancel)
{
    QWidget* parent = hasMainWindow() ? getMainWindow() : nullptr;
    return new ProgressBox(QString::fromLatin1(title.c_str()), withCancel ? QString("Cancel") : QString(), steps,
                           parent, true);
}

void traceStart(const ProgressBox* box, int steps)
{
    if (progressBoxDebug)
        runLog << "startProgressPromptBox : progressMeter = " << static_cast<const void*>(box) << "; steps = " << steps
               << std::endl;
}

}  // namespace

int startProgressPromptBox(const std::string& title, int steps, bool withCancel)
{
    // A library step run outside the program's application (before its
    // start-up or after it ended) has no window to show progress in.
    if (batchProgressMeter || progressMeter || !getApplication())
        return 1;
    ProgressBox* box = makeBox(title, steps, withCancel);
    progressMeter = box;
    traceStart(box, steps);
    return 0;
}

int startProgressPromptBox(const std::string& title, int steps, bool intoHandle, ProgressMeter** handle,
                           bool withCancel)
{
    if (!intoHandle && progressMeter)
        return 1;
    if (intoHandle && !handle)
        return 1;
    if (!getApplication()) {
        if (intoHandle)
            *handle = nullptr;
        return 1;
    }
    ProgressBox* box = makeBox(title, steps, withCancel && !intoHandle);
    if (intoHandle)
        *handle = box;
    else
        progressMeter = box;
    traceStart(box, steps);
    return 0;
}

namespace {

void relabel(ProgressMeter* meter, const std::string& text)
{
    if (auto* box = dynamic_cast<ProgressBox*>(meter))
        box->setLabel(text);
    else
        runLog << "updateProgressBox ==> there is no Progress box!" << std::endl;
}

}  // namespace

void updateProgressBox(const std::string& text) { relabel(progressMeter, text); }

void updateProgressBox(ProgressMeter* box, const std::string& text) { relabel(box ? box : progressMeter, text); }

void showCurrentProgressBox()
{
    if (auto* box = dynamic_cast<ProgressBox*>(progressMeter))
        box->show();
}

void hideCurrentProgressBox()
{
    if (auto* box = dynamic_cast<ProgressBox*>(progressMeter))
        box->hide();
}
