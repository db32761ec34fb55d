#pragma once

// Every file and text the programs write and read carries numbers with a
// decimal point (printf, strtod and the like). On Unix QApplication sets all
// of the C library's locale categories from the user's environment, so under
// a German or French locale "1.5" would be written "1,5" and read as 1. Each
// program calls this right after making its application object; what the
// user sees formatted in the user's own way goes through QLocale, which this
// leaves alone.
void keepClassicNumberFormat();
