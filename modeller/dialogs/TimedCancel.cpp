/*
 * Shows a message for a fixed time and reports whether the user let it run out or cancelled. wait
 * starts a timer and a local event loop; timerEvent and reject each set the dialog's result and
 * then call stopWaiting, which ends the loop so that wait can read the result. One box is made on
 * first use and kept for later calls, so wait has to reset the state it left behind.
 */
#include "TimedCancel.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QTimerEvent>
#include <QVBoxLayout>

TimedCancel::TimedCancel(QWidget* parent) : QDialog(parent)
{
    setObjectName("TimedCancel");
    setModal(false);
    setMinimumSize(203, 174);

    const QColor grey(220, 220, 220);
    layout20 = new QWidget(this);
    layout20->setObjectName("layout20");
    layout20->setGeometry(5, 5, 194, 166);
    QPalette background = layout20->palette();
    background.setColor(QPalette::Window, grey);
    background.setColor(QPalette::Base, grey);
    layout20->setPalette(background);
    layout20->setAutoFillBackground(true);
    layout20Layout = new QVBoxLayout(layout20);
    layout20Layout->setContentsMargins(11, 11, 11, 11);
    layout20Layout->setSpacing(6);

    messageText = new QTextBrowser(layout20);
    messageText->setObjectName("messageText");
    messageText->setPalette(background);
    layout20Layout->addWidget(messageText);

    layout18 = new QHBoxLayout();
    layout18->setObjectName("layout18");
    layout18->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelButton = new QPushButton(layout20);
    cancelButton->setObjectName("cancelButton");
    layout18->addWidget(cancelButton);
    layout18->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout20Layout->addLayout(layout18);

    languageChange();
    connect(cancelButton, &QPushButton::clicked, this, &TimedCancel::reject);
}

void TimedCancel::languageChange()
{
    setWindowTitle(tr("Connecting..."));
    // Placeholder only: wait replaces it, and calling languageChange during a wait would overwrite
    // the message being shown.
    messageText->setText(tr("empty"));
    cancelButton->setText(tr("&Cancel"));
}

void TimedCancel::stopWaiting()
{
    // A QObject timer repeats until killed, so it is stopped here for both outcomes; 0 marks that
    // no timer runs.
    if (timerId_ != 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
    hide();
    if (loop_)
        loop_->quit();
}

void TimedCancel::timerEvent(QTimerEvent* event)
{
    // Timers that are not this wait's own go to the base class and must not end the wait.
    if (event->timerId() != timerId_ || timerId_ == 0) {
        QDialog::timerEvent(event);
        return;
    }
    setResult(QDialog::Accepted);
    stopWaiting();
}

void TimedCancel::reject()
{
    // Sets the result itself instead of calling QDialog::reject, so the dialog's rejected and
    // finished signals are not emitted.
    setResult(QDialog::Rejected);
    stopWaiting();
}

bool TimedCancel::wait(const std::string& message)
{
    if (loop_)
        return false;  // already waiting: a second wait would nest loops on one box
    messageText->setText(QString::fromStdString(message));
    // The box is reused, so an Accepted left by an earlier wait that ran out must be cleared
    // first.
    setResult(QDialog::Rejected);
    timerId_ = startTimer(waitMs);
    show();
    raise();
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
    return result() == QDialog::Accepted;
}

namespace {
TimedCancel* theBox = nullptr;
}  // namespace

TimedCancel* timedCancelBox() { return theBox; }

bool timedCancelPromptBox(const std::string& message)
{
    if (!theBox)
        theBox = new TimedCancel();
    return theBox->wait(message);
}
