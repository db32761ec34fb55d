// The shell's widgets take over its services as the program is loaded, so
// every program and test that links the shell shows the same boxes and
// windows without a call of its own.

#include "BrowserEntries.h"
#include "MainWindowWidgets.h"
#include "MeasurementLogText.h"
#include "MessageBoxWidget.h"
#include "ProgressBoxWidget.h"
#include "ShellToolkit.h"

namespace {

[[maybe_unused]] const bool installed = [] {
    ShellToolkit& toolkit = shellToolkit();
    installMessageBoxWidgets(toolkit);
    installMainWindowWidgets(toolkit);
    installProgressBoxWidgets(toolkit);
    installMeasurementLogWidget(toolkit);
    installRenamePromptWidget(toolkit);
    return true;
}();

}  // namespace

// Named on every link line that uses this library (CMakeLists.txt), so the
// widgets come along even into a program that calls nothing here.
extern "C" {
int shell_widgets_anchor = 1;
}
