#pragma once
// One application object for all the SQL layer's tests: a widget
// application, since the connection editor is a dialog (offscreen).

#include <QApplication>

inline void ensureTestApplication()
{
    static int argc = 1;
    static char name[] = "database_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QApplication(argc, argv);
}
