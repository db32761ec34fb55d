// Reads arbitrary bytes as a model database and rebuilds the model from it
// (model_database_case.h).

#include "model_database_case.h"

#include <QApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "model_database_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)application;
    model_database_case::readModelDatabase(data, size);
    return 0;
}
