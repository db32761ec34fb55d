#pragma once
// The user's hand on a scan's 2D image window: a rectangle of the scan's
// pixels brought into the view as a user does it (the wheel turned back until
// it fits, the arrow keys until it is in the middle), and a lasso clicked
// round pixels of the scan with "Capture Cloud Inside Lasso (2D Image Window)".

#include "RunningProgram.h"
#include "ScreenHand.h"

#include <modeller/bubble/BubbleViewer.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace running {

// The pixels (first column and row, last column and row) brought into the
// middle of the view; an empty text when they are in it, else what is wrong.
inline std::string bringPixelsIntoView(TvBubbleView* view, const std::array<int, 4>& pixels)
{
    // A 2D window opens zoomed out to its scan's width: "+" first zooms in
    // until a screen pixel is a scan pixel, so that what is drawn on the
    // view lands on the scan's own pixels; the wheel then zooms out as far
    // as the pixels need.
    for (int k = 0; k < 8 && view->getZoom() > 1; ++k) {
        view->setLastMousePosition(-1, -1);
        QTest::keyClick(view, Qt::Key_Plus);
        if (!QTest::qWaitFor([&] { return !view->isRefinePending(); }, 30000))
            break;
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto corners = [&] {
        return view->bubblePixelToWindow(pixels[0], pixels[1], x0, y0) &&
               view->bubblePixelToWindow(pixels[2], pixels[3], x1, y1);
    };
    for (int k = 0; k < 4 && corners() && (x1 - x0 > view->width() * 3 / 4 || y1 - y0 > view->height() * 3 / 4); ++k) {
        const QPointF at = view->rect().center();
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QCoreApplication::processEvents();
    }
    const QPoint middle = view->rect().center();
    for (int k = 0; k < 400 && corners(); ++k) {
        const QPoint at((x0 + x1) / 2, (y0 + y1) / 2);
        if (std::abs(at.x() - middle.x()) > 40)
            QTest::keyClick(view, at.x() > middle.x() ? Qt::Key_Right : Qt::Key_Left);
        else if (std::abs(at.y() - middle.y()) > 40)
            QTest::keyClick(view, at.y() > middle.y() ? Qt::Key_Down : Qt::Key_Up);
        else
            break;
    }
    view->repaint();
    QCoreApplication::processEvents();
    if (!corners() || x0 < 0 || y0 < 0 || x1 >= view->width() || y1 >= view->height())
        return "the pixels are not in the view: " + std::to_string(x0) + ", " + std::to_string(y0) + " to " +
               std::to_string(x1) + ", " + std::to_string(y1) + " on " + std::to_string(view->width()) + " x " +
               std::to_string(view->height());
    return {};
}

// The view's widget under a position of it (the model overlay's GL widget
// when it covers the view), and the position in that widget.
inline std::pair<QWidget*, QPoint> widgetUnder(TvBubbleView* view, const QPoint& at)
{
    QWidget* target = view->childAt(at) != nullptr ? view->childAt(at) : view;
    return {target, target->mapFrom(view, at)};
}

// What the screen shows over the widget (GL frames included).
inline QImage screenOver(QWidget* widget)
{
    QScreen* screen = widget->screen();
    if (screen == nullptr)
        return {};
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return screen->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// The share of the picture's pixels that differ from its commonest colour.
inline double drawnShare(const QImage& picture)
{
    std::map<QRgb, int> counts;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[rgb.pixel(x, y)];
    int most = 0;
    for (const auto& [colour, n] : counts)
        most = std::max(most, n);
    const int all = rgb.width() * rgb.height();
    return all > 0 ? 1.0 - double(most) / all : 0.0;
}

// "Capture Cloud Inside Lasso (2D Image Window)" round the scan's pixels
// (column, row): the entry chosen with the viewer active, a left click on each
// corner, a move of the pointer, then the right button that closes the lasso.
// `midway`, when given, runs while the lasso is being drawn (after the
// corners, before the right button). False when the entry was off or a
// corner is off the view.
inline bool lassoOnView(PyxInterface* window, BubbleViewer* viewer, const std::vector<std::pair<int, int>>& pixels,
                        const std::function<void()>& midway = {})
{
    TvBubbleView* view = viewer->getActiveView();
    viewer->activate();
    QCoreApplication::processEvents();
    QAction* lasso = window->actionNamed("toolsCaptureCloudInside2Action");
    if (lasso == nullptr || !lasso->isEnabled())
        return false;
    std::vector<QPoint> corners;
    for (const auto& [column, row] : pixels) {
        int x = -1, y = -1;
        if (!view->bubblePixelToWindow(column, row, x, y) || x < 0 || y < 0 || x >= view->width() ||
            y >= view->height())
            return false;
        corners.emplace_back(x, y);
    }
    QTimer::singleShot(200, view, [view, corners, midway] {
        for (const QPoint& corner : corners) {
            auto [target, at] = widgetUnder(view, corner);
            QTest::mouseMove(target, at);
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
        }
        auto [target, at] = widgetUnder(view, (corners[0] + corners[1]) / 2);
        QTest::mouseMove(target, at);
        if (midway)
            midway();
        std::tie(target, at) = widgetUnder(view, corners[0]);
        QTest::mouseClick(target, Qt::RightButton, {}, at);
    });
    lasso->trigger();
    QCoreApplication::processEvents();
    return true;
}

// The same lasso drawn through the X server as a user draws it: the entry's
// toolbar button clicked (the entry chosen when the toolbar does not show
// it), then the pointer moved to each corner and clicked there, moved on,
// and the right button pressed at the first corner. False when the entry
// was off, a corner is off the view or the pointer's events did not come.
inline bool lassoOnViewWithThePointer(PyxInterface* window, BubbleViewer* viewer,
                                      const std::vector<std::pair<int, int>>& pixels)
{
    TvBubbleView* view = viewer->getActiveView();
    viewer->activate();
    QCoreApplication::processEvents();
    QAction* lasso = window->actionNamed("toolsCaptureCloudInside2Action");
    if (lasso == nullptr || !lasso->isEnabled())
        return false;
    std::vector<QPoint> corners;
    for (const auto& [column, row] : pixels) {
        int x = -1, y = -1;
        if (!view->bubblePixelToWindow(column, row, x, y) || x < 0 || y < 0 || x >= view->width() ||
            y >= view->height())
            return false;
        corners.emplace_back(x, y);
    }
    // The lasso's loop runs until the right button: the corners are clicked
    // from within it, once its filter is on the view.
    bool drawn = false, handled = true;
    QTimer waiting;
    QObject::connect(&waiting, &QTimer::timeout, view, [&] {
        if (drawn || view->findChild<QWidget*>("lineEvent") == nullptr)
            return;
        drawn = true;
        for (const QPoint& corner : corners)
            handled = handled && clickAt(view, corner);
        handled = handled && movePointerTo(view, (corners[0] + corners[1]) / 2);
        handled = handled && movePointerTo(view, corners[0]) && pressButton(Qt::RightButton);
    });
    waiting.start(20);
    QToolButton* button = nullptr;
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (b->defaultAction() == lasso && b->isVisible() && b->isEnabled())
            button = b;
    if (button != nullptr)
        handled = clickAt(button, button->rect().center()) && handled;
    else
        lasso->trigger();
    waiting.stop();
    letGoOf(Qt::RightButton);
    QCoreApplication::processEvents();
    return drawn && handled;
}

}  // namespace running
