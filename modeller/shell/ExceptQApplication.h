#pragma once

#include "core/NumberLocale.h"

#include <QApplication>

// The program's application object: numbers in files and texts keep their
// decimal point whatever the user's locale.
class ExceptQApplication : public QApplication {
public:
    ExceptQApplication(int& argc, char** argv) : QApplication(argc, argv) { keepClassicNumberFormat(); }
};
