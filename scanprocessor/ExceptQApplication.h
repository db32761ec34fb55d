#pragma once

#include "core/NumberLocale.h"

#include <QApplication>

// The scan processor's application object; exceptions that leave the event
// loop are caught by the start-up around it.
class ExceptQApplication : public QApplication {
public:
    ExceptQApplication(int& argc, char** argv) : QApplication(argc, argv) { keepClassicNumberFormat(); }
};
