#pragma once

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <cstdlib>

// A current legacy GL context on an off-screen surface for drawing tests,
// made once per test suite. It needs an X display; without one, or when no
// context can be made, open() answers false and the tests skip. The
// application object stays for the life of the process so that the leak
// checker can attribute the GL driver's allocations.
class OffscreenGlContext {
public:
    static bool open(const char* programName)
    {
        if (!std::getenv("DISPLAY"))
            return false;
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char* argv[] = {const_cast<char*>(programName), nullptr};
            new QGuiApplication(argc, argv);
        }
        context_ = new QOpenGLContext;
        if (!context_->create())
            return false;
        surface_ = new QOffscreenSurface;
        surface_->setFormat(context_->format());
        surface_->create();
        return context_->makeCurrent(surface_);
    }

    static void close()
    {
        if (context_)
            context_->doneCurrent();
        delete surface_;
        delete context_;
        surface_ = nullptr;
        context_ = nullptr;
    }

    static QOpenGLContext* context() { return context_; }

private:
    static inline QOpenGLContext* context_ = nullptr;
    static inline QOffscreenSurface* surface_ = nullptr;
};
