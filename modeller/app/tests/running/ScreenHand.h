#pragma once
// The user's eyes and hand on the running program through the X server:
// what the server shows over a widget, read back from the screen, and the
// pointer and the keys moved and pressed with the XTest extension, so that
// the server delivers each event to the window under the pointer (or to the
// one with the keyboard focus), as it delivers a user's, and the program
// takes it through its own event loop. Nothing here sends an event to a
// widget.

#include <QImage>
#include <QPoint>

class QWidget;

namespace running {

// What the X server shows now over the widget's area (child windows, GL
// frames and whatever lies above it included), once the program has served
// its pending events and the server has drawn everything sent to it. A null
// image when there is no X display.
QImage shownOnScreen(const QWidget* widget);

// The pointer moved to a position of the widget, in small steps as a hand
// moves it; true once the program has taken each motion over its windows
// (at once when the pointer is there already).
bool movePointerTo(const QWidget* widget, const QPoint& at);
// A button pressed or released where the pointer is; true once the program
// has taken the event.
bool pressButton(Qt::MouseButton button);
bool releaseButton(Qt::MouseButton button);
// The button released, whether a window of the program takes the release
// or not (after a press that opened a menu which has closed again, Qt
// drops it).
void letGoOf(Qt::MouseButton button);
// The pointer moved to a position of the widget, then the button pressed
// and released there (twice for the double click).
bool clickAt(const QWidget* widget, const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
bool doubleClickAt(const QWidget* widget, const QPoint& at);
// A key pressed and released by its X key symbol (XK_plus, XK_Escape, ...),
// Shift held round it when the keyboard has the symbol on its shifted
// level; the server gives it to the window with the keyboard focus.
bool typeKey(unsigned long keySymbol);
// The widget's top-level window made the active one and the widget given
// the keyboard focus, as a user's click on the window gives it; true once
// both hold.
bool focusOn(QWidget* widget);

}  // namespace running
