#pragma once

#include <cstdint>

// The scan library's own version, and the version number of the program
// that hosts it (a.b.c.d packed as a * 1000000 + b * 10000 + c * 100 + d),
// which the library's writers store in the files they make.
const char* scanLibraryVersionText();
void setScanLibraryProgramVersion(int32_t version);
int32_t scanLibraryProgramVersion();
