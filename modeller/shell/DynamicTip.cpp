/*
 * Keeps one pending hint, filled through takeTip and spent by the event filter at the viewport's
 * next tooltip request; a further request without a new takeTip hides the tip.
 */
#include "DynamicTip.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

bool InstantTip::maybeTip(QWidget* widget, const QPoint& globalPos)
{
    if (text.isEmpty())
        return false;
    QToolTip::showText(globalPos, text, widget, rect);
    text.clear();
    return true;
}

// The viewport is also the parent, so Qt deletes this filter with it.
DynamicTip::DynamicTip(QWidget* viewport) : QObject(viewport), viewport_(viewport)
{
    viewport->installEventFilter(this);
}

void DynamicTip::takeTip(const QRect& rect, const QString& text)
{
    tip_.rect = rect;
    tip_.text = text;
}

bool DynamicTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport_ && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (!tip_.maybeTip(viewport_, help->globalPos()))
            QToolTip::hideText();
        // Consumed either way: the list has no fixed tips to fall back on.
        return true;
    }
    return false;
}
