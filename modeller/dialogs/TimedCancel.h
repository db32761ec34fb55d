#pragma once

#include <QDialog>

#include <string>

class QEventLoop;
class QHBoxLayout;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;

// "Connecting...": a message shown for two seconds with a "&Cancel" button,
// so that the user can stop a connection before it is tried.
class TimedCancel : public QDialog {
    Q_OBJECT
public:
    explicit TimedCancel(QWidget* parent = nullptr);

    static constexpr int waitMs = 2000;

    // Shows the message and waits until the time runs out (true) or the
    // user cancels (false).
    bool wait(const std::string& message);

    QWidget* layout20;
    QVBoxLayout* layout20Layout;
    QTextBrowser* messageText;
    QHBoxLayout* layout18;
    QPushButton* cancelButton;

public slots:
    virtual void languageChange();
    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void stopWaiting();

    int timerId_ = 0;
    QEventLoop* loop_ = nullptr;
};

// The wait box of the database connection: true when the two seconds ran
// out, false when the user pressed "&Cancel" (or Alt+C, or Escape).
bool timedCancelPromptBox(const std::string& message);
// The program's one box, or null before the first call.
TimedCancel* timedCancelBox();
