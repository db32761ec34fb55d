#pragma once

#include <QApplication>

// The program's application object; it adds no behaviour of its own.
class ExceptQApplication : public QApplication {
public:
    ExceptQApplication(int& argc, char** argv) : QApplication(argc, argv) {}
};
