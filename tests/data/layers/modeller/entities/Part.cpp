// A document source that includes a widget-free shell header, one that it
// includes, and a shell header with widgets.
#include "modeller/shell/Notice.h"
#include "modeller/shell/NoticeText.h"
#include "modeller/shell/NoticeBox.h"
