#pragma once

// The wait cursor over a fit from the bubble: set while the fit measures and
// builds, lifted while the user answers a question (a section or a pipe size
// to choose), and taken away however the fit ends.

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

class FitWaitCursor {
public:
    FitWaitCursor() { resume(); }
    ~FitWaitCursor() { lift(); }
    FitWaitCursor(const FitWaitCursor&) = delete;
    FitWaitCursor& operator=(const FitWaitCursor&) = delete;
    void resume()
    {
        if (shown || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        shown = true;
    }
    void lift()
    {
        if (!shown) return;
        QGuiApplication::restoreOverrideCursor();
        shown = false;
    }

private:
    bool shown = false;
};
