#pragma once

#include <QDialog>

#include <functional>

class QEventLoop;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// The factor the last accepted PTX export used; the next export's dialog
// opens on it. 8 at program start.
extern int lastSubSampleFactor;

// "PTX Export": the sub-sample factor (1 to 32) of a PTX export.
class SubSamplePopUp : public QDialog {
    Q_OBJECT
public:
    explicit SubSamplePopUp(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                            Qt::WindowFlags flags = {});

    // Opens on lastSubSampleFactor and waits in a nested loop until OK or
    // Cancel ends it: 0 after OK, -1 after Cancel (or Escape, or closing the
    // window). After OK the dialog stays up, so that it is seen while the
    // file is written; after Cancel it is hidden at once.
    int runModal();
    // The spin box's value as typed (0 when it is no number).
    int getValue();
    int factor() const { return factor_; }

    QVBoxLayout* SubSamplePopUpLayout;
    QGroupBox* topFrame;
    QSpinBox* SubBox1;
    QHBoxLayout* Layout14;
    QPushButton* buttonOK;
    QPushButton* buttonCancel;

public slots:
    void accept() override;
    void reject() override;
    void SubBox1_valueChanged(int value);

private:
    void endWait();

    int factor_ = 8;
    QEventLoop* loop_ = nullptr;
};

// Asks for the factor and, after OK, calls write with it while the dialog
// is still shown: 0 when written, -1 when cancelled (nothing written and
// lastSubSampleFactor kept).
int ptxSubSamplePromptBox(const std::function<void(int factor)>& write);
