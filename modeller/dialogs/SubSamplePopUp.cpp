/*
 * Asks for the sub-sample factor of a PTX export and keeps the dialog on screen while the export
 * is written. ptxSubSamplePromptBox builds the dialog, runModal waits in a local event loop, and
 * accept or reject ends that loop through loop_. The dialog's result code tells the two outcomes
 * apart. After OK the factor is read from the spin box's text and handed to the write callback.
 */
#include "SubSamplePopUp.h"

#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

int lastSubSampleFactor = 8;

SubSamplePopUp::SubSamplePopUp(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? name : "SubSamplePopUp");
    setModal(modal);
    setWindowTitle(tr("PTX Export"));
    resize(190, 158);
    setMaximumSize(475, 375);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    SubSamplePopUpLayout = new QVBoxLayout(this);
    SubSamplePopUpLayout->setObjectName("SubSamplePopUpLayout");
    SubSamplePopUpLayout->setContentsMargins(11, 11, 11, 11);
    SubSamplePopUpLayout->setSpacing(6);

    topFrame = new QGroupBox(this);
    topFrame->setObjectName("topFrame");
    QFont bold = topFrame->font();
    bold.setWeight(QFont::Bold);
    topFrame->setFont(bold);
    topFrame->setTitle(tr("Sub-Sample"));
    topFrame->setMinimumHeight(75);
    SubBox1 = new QSpinBox(topFrame);
    SubBox1->setObjectName("SubBox1");
    SubBox1->setGeometry(50, 40, 55, 23);
    SubBox1->setRange(1, 32);
    SubBox1->setValue(8);
    SubSamplePopUpLayout->addWidget(topFrame);

    Layout14 = new QHBoxLayout();
    Layout14->setObjectName("Layout14");
    Layout14->setSpacing(6);
    buttonOK = new QPushButton(this);
    buttonOK->setObjectName("buttonOK");
    buttonOK->setText(tr("OK"));
    buttonOK->setAutoDefault(true);
    buttonOK->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName("buttonCancel");
    buttonCancel->setText(tr("Cancel"));
    buttonCancel->setAutoDefault(true);
    Layout14->addWidget(buttonOK);
    Layout14->addWidget(buttonCancel);
    SubSamplePopUpLayout->addLayout(Layout14);

    // The buttons act as they are pressed down.
    connect(buttonOK, &QPushButton::pressed, this, &SubSamplePopUp::accept);
    connect(buttonCancel, &QPushButton::pressed, this, &SubSamplePopUp::reject);
    connect(SubBox1, &QSpinBox::valueChanged, this, &SubSamplePopUp::SubBox1_valueChanged);
}

void SubSamplePopUp::SubBox1_valueChanged(int value) { factor_ = value; }

// Parses the field's text rather than taking the spin box's value, and overwrites factor_ with the
// result, so callers must allow for a factor of 0.
int SubSamplePopUp::getValue()
{
    bool ok = false;
    const int value = SubBox1->text().trimmed().toInt(&ok, 10);
    factor_ = ok ? value : 0;
    return factor_;
}

void SubSamplePopUp::endWait()
{
    if (loop_)
        loop_->quit();
}

void SubSamplePopUp::accept()
{
    // Stays shown: the caller writes the file with the dialog still up.
    setResult(QDialog::Accepted);
    endWait();
}

void SubSamplePopUp::reject()
{
    QDialog::reject();
    endWait();
}

int SubSamplePopUp::runModal()
{
    if (loop_)
        return -1;  // already waiting
    {
        const QSignalBlocker quiet(SubBox1);
        SubBox1->setValue(lastSubSampleFactor);
    }
    factor_ = SubBox1->value();
    // Rejected is the starting answer, so the wait returns 0 only if accept has run.
    setResult(QDialog::Rejected);
    show();
    raise();
    QEventLoop loop;
    // loop_ points at a stack object and must be cleared once exec returns; endWait and the test
    // for a running wait both take null to mean that nobody waits.
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
    if (result() != QDialog::Accepted)
        return -1;
    // Only an accepted factor is remembered for the next export.
    if (getValue() >= 1)
        lastSubSampleFactor = factor_;
    return 0;
}

int ptxSubSamplePromptBox(const std::function<void(int factor)>& write)
{
    // The dialog is a local, so after OK it leaves the screen when this function returns, once
    // write is done.
    SubSamplePopUp dialog(nullptr, nullptr, true);
    if (dialog.runModal() != 0)
        return -1;
    const int factor = dialog.getValue();
    // Unreadable text (0) is written with factor 1, yet runModal does not remember it: with 8
    // remembered, the next dialog opens on 8 again.
    if (write)
        write(factor < 1 ? 1 : factor);
    return 0;
}
