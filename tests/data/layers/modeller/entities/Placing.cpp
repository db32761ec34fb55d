// A document source that includes the widget-free values of a dialog and
// the dialog itself.
#include "modeller/dialogs/core/Values.h"
#include "modeller/dialogs/ValuesBox.h"
