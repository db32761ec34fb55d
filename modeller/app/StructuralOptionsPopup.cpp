#include "StructuralOptionsPopup.h"

#include <QCheckBox>
#include <QTimer>
#include <QVBoxLayout>

StructuralOptionsPopup::StructuralOptionsPopup(QWidget* parent)
    : QFrame(parent, Qt::ToolTip), box_(new QCheckBox("Using constraints", this)), timer_(new QTimer(this))
{
    setObjectName("StructuralOptionsPopup");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(box_);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &QWidget::hide);
    connect(box_, &QCheckBox::toggled, this, [this](bool on) {
        if (structure_)
            structuralConstraints = on;
        else if (pipe_)
            pipeConstraints = on;
        timer_->start(hideAfterMs);
    });
}

void StructuralOptionsPopup::setMode(bool structure, bool pipe)
{
    structure_ = structure;
    pipe_ = pipe;
    const QSignalBlocker quiet(box_);
    if (structure)
        box_->setChecked(structuralConstraints);
    else if (pipe)
        box_->setChecked(pipeConstraints);
}

void StructuralOptionsPopup::showAtButton(QWidget* button)
{
    adjustSize();
    if (button) {
        const QPoint corner = button->mapToGlobal(QPoint(0, 0));
        move(corner.x() - width(), corner.y());
    }
    show();
    raise();
    timer_->start(hideAfterMs);
}
