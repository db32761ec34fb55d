#pragma once

#include <QApplication>

#include <gtest/gtest.h>

// The widget tests' application object: the one already made by another
// test of the same process, or one made here. One made here is destroyed
// when the tests end, before the process tears down Qt's own statics.
inline QApplication* processorTestApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    struct Owner : ::testing::Environment {
        QApplication* app = nullptr;
        void TearDown() override
        {
            delete app;
            app = nullptr;
        }
    };
    static int argc = 1;
    static char name[] = "scanprocessor_tests";
    static char* argv[] = {name, nullptr};
    auto* owner = new Owner;  // gtest owns and deletes it
    owner->app = new QApplication(argc, argv);
    ::testing::AddGlobalTestEnvironment(owner);
    return owner->app;
}
