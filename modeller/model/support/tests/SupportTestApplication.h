#pragma once
// One QApplication for the whole test program (offscreen).

#include <QApplication>

inline QApplication& supportTestApplication()
{
    static int argc = 1;
    static char name[] = "modelsupport_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
