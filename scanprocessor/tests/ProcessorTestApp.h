#pragma once

#include <QApplication>

#include <memory>

// The widget tests' application object: the one already made by another
// test of the same process, or one made here.
inline QApplication* processorTestApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "scanprocessor_tests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = std::make_unique<QApplication>(argc, argv);
    return app.get();
}
