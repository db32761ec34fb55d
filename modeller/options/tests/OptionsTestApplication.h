/*
 * Creates the QApplication on first call or adopts an existing one, with static arguments because
 * Qt keeps references to them.
 */
#pragma once
// One application for the options' widget tests.

#include <QApplication>

inline QApplication& optionsTestApplication()
{
    static int argc = 1;
    static char name[] = "options_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return *app;
}
