// Reads arbitrary bytes as a model report: the import's parse and the
// report viewer's two parses.

#include "model_report_case.h"

#include <QApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "model_report_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)application;
    if (model_report_case::readModelReport(data, size) < 0) __builtin_trap();
    return 0;
}
