/*
 * Builds a borderless tool window whose check box writes one of two process-wide flags, selected
 * by setMode. Call setMode before popup: it loads the box from the flag, and with neither mode set
 * a toggle changes nothing. A single-shot timer closes the window; leaving it starts the
 * countdown, while entering or hiding stops it.
 */
#include "StructuralOptionsPopup.h"

#include <ProcessFlags.h>

#include <QCheckBox>
#include <QEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QSpacerItem>
#include <QTimer>

StructuralOptionsPopup::StructuralOptionsPopup(QWidget* parent)
    : QWidget(nullptr), timer_(new QTimer(this))
{
    setObjectName("structuralOptionsPopup");
    resize(100, 40);
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame1 = new QFrame(this);
    frame1->setObjectName("frame1");
    frame1->setFrameShape(QFrame::StyledPanel);
    frame1->setFrameShadow(QFrame::Plain);
    frame1->setLineWidth(1);
    auto* inner = new QGridLayout(frame1);
    inner->setContentsMargins(10, 10, 10, 10);
    inner->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    constraintsCheckBox = new QCheckBox(frame1);
    constraintsCheckBox->setObjectName("constraintsCheckBox");
    constraintsCheckBox->setText(tr("Using constraints"));
    inner->addWidget(constraintsCheckBox, 1, 0);
    inner->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    inner->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    outer->addWidget(frame1, 0, 0);

    // A borderless window on top rather than a toolkit pop-up: a pop-up
    // grabs the mouse, and the tools must stay usable while this one is up.
    setParent(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &StructuralOptionsPopup::hide);
    connect(constraintsCheckBox, &QCheckBox::stateChanged, this, &StructuralOptionsPopup::constraintChanged);
}

void StructuralOptionsPopup::setMode(bool structure, bool pipework)
{
    structure_ = structure;
    pipework_ = pipework;
    // Loading the box must not look like a user's click: unblocked, setChecked could emit
    // stateChanged and run constraintChanged. If both modes are set, structure wins here and
    // there.
    const QSignalBlocker quiet(constraintsCheckBox);
    if (structure)
        constraintsCheckBox->setChecked(structureFitConstraints);
    else if (pipework)
        constraintsCheckBox->setChecked(pipeworkFitConstraints);
}

void StructuralOptionsPopup::constraintChanged(int state)
{
    // Qt reports a checked box as 2, which becomes 1 here; unchecked stays 0.
    if (state > 1)
        state = 1;
    if (structure_)
        structureFitConstraints = state != 0;
    else if (pipework_)
        pipeworkFitConstraints = state != 0;
}

void StructuralOptionsPopup::popup(QWidget* anchor)
{
    // The layout may widen the pop-up when it is first shown; settle its size
    // first so that its right edge does touch the anchor.
    resize(size().expandedTo(minimumSizeHint()));
    if (anchor) {
        // pos() is relative to the anchor's parent, so the parent maps it to screen coordinates;
        // without a parent it already is one. A corner at x 500 and a width of 120 put the window
        // at x 380.
        QPoint corner = anchor->pos();
        if (QWidget* parent = anchor->parentWidget())
            corner = parent->mapToGlobal(corner);
        move(corner.x() - width(), corner.y());
    }
    show();
    raise();
}

void StructuralOptionsPopup::hide()
{
    // Stops a pending countdown, which could otherwise close the window soon after it is shown
    // again.
    timer_->stop();
    QWidget::hide();
}

void StructuralOptionsPopup::enterEvent(QEnterEvent* event)
{
    timer_->stop();
    QWidget::enterEvent(event);
}

void StructuralOptionsPopup::leaveEvent(QEvent* event)
{
    // Starting a running timer restarts it, so each leave gives the full delay.
    timer_->start(hideAfterMs);
    QWidget::leaveEvent(event);
}
