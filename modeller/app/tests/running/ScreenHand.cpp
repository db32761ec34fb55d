#include "ScreenHand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Xlib's event names would shadow Qt's.
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut

namespace running {

namespace {

// How long the program may take to get an event the server sent it: long
// enough for a loaded machine, short enough that a lost event fails the test
// instead of hanging it.
constexpr int deliveryTimeoutMs = 20000;
// The longest step of a pointer's move.
constexpr int stepPixels = 12;

// The program's own connection to the X server: what the tests send on it
// reaches the server after everything the program sent before, and a round
// trip on it means the server has done all of that.
Display* programDisplay()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display, &event, &error, &major, &minor) ? display : nullptr;
}

bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deliveryTimeoutMs) return false;
        QTest::qWait(5);
    }
    return true;
}

// Counts the input events of a kind that the program's windows take (each
// X event reaches the program as one event to one of its windows, before
// the window hands it to a widget).
class WindowEvents : public QObject {
public:
    explicit WindowEvents(QEvent::Type kind, std::function<bool(const QEvent*)> matching = {})
        : kind(kind), matching(std::move(matching))
    {
        qApp->installEventFilter(this);
    }
    ~WindowEvents() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == kind && qobject_cast<QWindow*>(receiver) != nullptr && (!matching || matching(event)))
            ++seen;
        return false;
    }
    // Until n of them came.
    bool waitFor(int n)
    {
        return running::waitFor([&] { return seen >= n; });
    }

private:
    QEvent::Type kind;
    std::function<bool(const QEvent*)> matching;
    int seen = 0;
};

unsigned buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 1;
    }
}

QPoint pointerNow(Display* display)
{
    Window root = 0, child = 0;
    int rootX = -1, rootY = -1, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return QPoint(rootX, rootY);
}

bool button(Qt::MouseButton which, bool down)
{
    Display* display = programDisplay();
    if (display == nullptr) return false;
    WindowEvents taken(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease);
    XTestFakeButtonEvent(display, buttonNumber(which), down ? True : False, CurrentTime);
    XSync(display, False);
    return taken.waitFor(1);
}

}  // namespace

QImage shownOnScreen(const QWidget* widget)
{
    Display* display = programDisplay();
    if (display == nullptr || widget == nullptr) return {};
    // Paints still pending are made and sent; the round trip has the server
    // draw them (GL frames included, which reach it on the same connection).
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    XSync(display, False);
    const QPoint corner = widget->mapToGlobal(QPoint(0, 0));
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const int x0 = std::clamp(corner.x(), 0, screenWidth), y0 = std::clamp(corner.y(), 0, screenHeight);
    const int x1 = std::clamp(corner.x() + widget->width(), 0, screenWidth);
    const int y1 = std::clamp(corner.y() + widget->height(), 0, screenHeight);
    QImage shown(widget->width(), widget->height(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    if (x1 <= x0 || y1 <= y0) return shown;
    XImage* got = XGetImage(display, DefaultRootWindow(display), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0),
                            AllPlanes, ZPixmap);
    if (got == nullptr) return {};
    // A channel of a pixel by its mask, scaled to 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) ++shift;
        const unsigned long top = mask >> shift;
        return int(((pixel & mask) >> shift) * 255u / top);
    };
    for (int y = 0; y < y1 - y0; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y + y0 - corner.y()));
        for (int x = 0; x < x1 - x0; ++x) {
            const unsigned long p = XGetPixel(got, x, y);
            line[x + x0 - corner.x()] =
                qRgb(channel(p, got->red_mask), channel(p, got->green_mask), channel(p, got->blue_mask));
        }
    }
    XDestroyImage(got);
    return shown;
}

bool movePointerTo(const QWidget* widget, const QPoint& at)
{
    Display* display = programDisplay();
    if (display == nullptr || widget == nullptr) return false;
    const QPoint from = pointerNow(display), to = widget->mapToGlobal(at);
    // A hand moves the pointer in many small steps, each its own motion: a
    // widget that skips one motion (after a key, say) still follows it.
    const int steps = std::clamp(std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())) / stepPixels, 1, 200);
    for (int k = 1; k <= steps; ++k) {
        const QPoint step = from + (to - from) * k / steps;
        if (step == pointerNow(display)) continue;
        // Only a window of the program reports the motion over it.
        const bool reported = QGuiApplication::topLevelAt(step) != nullptr;
        WindowEvents taken(QEvent::MouseMove, [step](const QEvent* e) {
            return static_cast<const QMouseEvent*>(e)->globalPosition().toPoint() == step;
        });
        XTestFakeMotionEvent(display, DefaultScreen(display), step.x(), step.y(), CurrentTime);
        XSync(display, False);
        if (reported && !taken.waitFor(1)) return false;
    }
    QCoreApplication::processEvents();
    return pointerNow(display) == to;
}

bool pressButton(Qt::MouseButton which) { return button(which, true); }

bool releaseButton(Qt::MouseButton which) { return button(which, false); }

void letGoOf(Qt::MouseButton which)
{
    if (Display* display = programDisplay()) {
        XTestFakeButtonEvent(display, buttonNumber(which), False, CurrentTime);
        XSync(display, False);
        QCoreApplication::processEvents();
    }
}

bool clickAt(const QWidget* widget, const QPoint& at, Qt::MouseButton which)
{
    return movePointerTo(widget, at) && pressButton(which) && releaseButton(which);
}

bool doubleClickAt(const QWidget* widget, const QPoint& at)
{
    Display* display = programDisplay();
    if (display == nullptr || !movePointerTo(widget, at)) return false;
    // The four in one go, as a quick hand makes them: the server stamps them
    // within the double-click time whatever the program does meanwhile.
    WindowEvents released(QEvent::MouseButtonRelease);
    for (const Bool down : {True, False, True, False}) XTestFakeButtonEvent(display, 1, down, CurrentTime);
    XSync(display, False);
    return released.waitFor(2);
}

bool typeKey(unsigned long keySymbol)
{
    Display* display = programDisplay();
    if (display == nullptr) return false;
    const KeyCode key = XKeysymToKeycode(display, KeySym(keySymbol));
    if (key == 0) return false;
    const bool shifted =
        XkbKeycodeToKeysym(display, key, 0, 0) != KeySym(keySymbol) && XkbKeycodeToKeysym(display, key, 0, 1) == KeySym(keySymbol);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    if (shifted && shift == 0) return false;
    WindowEvents released(QEvent::KeyRelease);
    if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XSync(display, False);
    return released.waitFor(shifted ? 2 : 1);
}

bool focusOn(QWidget* widget)
{
    if (widget == nullptr || programDisplay() == nullptr) return false;
    widget->window()->activateWindow();
    widget->setFocus(Qt::MouseFocusReason);
    return waitFor([widget] { return widget->isActiveWindow() && QApplication::focusWidget() == widget; });
}

}  // namespace running
