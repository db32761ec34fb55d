/*
 * Keeps actions and the tool buttons showing them in step, and runs a command as soon as its
 * button is pressed. An action remembers one widget and passes its enabled state on to it. A press
 * on an extended button records the mouse button and the pressed widget in the shared globals,
 * then emits the action's triggered signal, so the slots run by it find both already set.
 */
#include "ExtendedActions.h"

#include "DebugFlags.h"
#include "MainWindowServices.h"
#include "RunLog.h"

#include <QMouseEvent>
#include <QToolBar>

unsigned char rightClickActivation = 0;
ModalPickCancel modalFilterCancel[2];

QActionExtended::QActionExtended(QObject* parent, const char* name, bool toggle) : QAction(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setCheckable(toggle);
    if (mainWindowDebug)
        runLog << "QActionExtended::QActionExtended " << static_cast<const void*>(this) << std::endl;
    // Enabling through the base class or a group reaches the button as well.
    connect(this, &QAction::enabledChanged, this, [this](bool on) {
        // Reads the member at the time of the signal, so a widget handed over later by addedTo is
        // served too, and a second one replaces the first.
        if (toolButton_)
            toolButton_->setEnabled(on);
    });
}

void QActionExtended::addedTo(QWidget* actionWidget, QWidget* /*container*/)
{
    if (mainWindowDebug)
        runLog << "QActionExtended::addedTo " << static_cast<const void*>(this) << std::endl;
    toolButton_ = actionWidget;
}

QWidget* QActionExtended::getToolButton() const
{
    if (mainWindowDebug)
        runLog << "QActionExtended::getToolButton " << static_cast<const void*>(this) << std::endl;
    return toolButton_;
}

void QActionExtended::setEnabled(bool on)
{
    // Needed besides the connection above: QAction emits enabledChanged on a real change only, so
    // a button that joined an already disabled action would otherwise stay enabled.
    if (toolButton_)
        toolButton_->setEnabled(on);
    QAction::setEnabled(on);
}

QToolButtonExtended::QToolButtonExtended(QToolBar* bar, QAction* action) : QToolButton(bar), action_(action)
{
    setIcon(action->icon());
    setText(action->toolTip());
    setToolTip(action->toolTip());
    setStatusTip(action->statusTip());
    // Must precede setChecked, which a button that is not checkable ignores.
    setCheckable(action->isCheckable());
    setChecked(action->isChecked());
    setAutoRaise(true);
    setAutoFillBackground(true);
    // The button shows the action's check state; the press below does the activating.
    connect(action, &QAction::toggled, this, &QToolButton::setChecked);
    if (bar)
        bar->addWidget(this);
    paintToolButton(this, "grey80");
}

void QToolButtonExtended::mousePressEvent(QMouseEvent* event)
{
    if (passPressToBase)
        QToolButton::mousePressEvent(event);
    const bool right = event->button() == Qt::RightButton;
    rightClickActivation = right ? 1 : 0;
    paintToolButton(this, right ? "yellow" : "grey60");
    for (ModalPickCancel& filter : modalFilterCancel) {
        filter.cancelledByButton = false;
        filter.lastPressed = this;
    }
    // Activated directly: the command runs once and a toggle keeps its state.
    if (action_ && action_->isEnabled())
        emit action_->triggered(action_->isChecked());
    // Directly connected slots have returned by now, so the pressed colour lasts as long as the
    // command runs.
    paintToolButton(this, "grey80");
}

QToolButtonExtended::~QToolButtonExtended()
{
    // Both entries may hold this button, since a press writes them together; an entry that names
    // another button is left alone.
    for (ModalPickCancel& filter : modalFilterCancel)
        if (filter.lastPressed == this)
            filter.lastPressed = nullptr;
}

QActionGroupExtended::QActionGroupExtended(QObject* parent, const char* name, const QString& text, bool exclusive)
    : QActionGroup(parent), text_(text)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setExclusionPolicy(exclusive ? ExclusionPolicy::Exclusive : ExclusionPolicy::None);
}

void QActionGroupExtended::setGroupEnabled(bool on)
{
    // QAction::setEnabled is not virtual, so for a QActionExtended the base version runs here and
    // its button follows through enabledChanged.
    for (QObject* child : children()) {
        if (auto* group = qobject_cast<QActionGroupExtended*>(child))
            group->setGroupEnabled(on);
        else if (auto* action = qobject_cast<QAction*>(child))
            action->setEnabled(on);
    }
}

void paintToolButton(QWidget* button, const char* colourName)
{
    if (!button)
        return;
    // Works on a copy of the current palette, so the other colour roles stay as they were.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colourByName(colourName));
    button->setPalette(palette);
    button->setProperty("buttonColour", QString::fromLatin1(colourName));
}
