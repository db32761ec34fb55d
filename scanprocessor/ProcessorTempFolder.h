#pragma once

#include <string>

// The scan processor's working files (tile stores, grids of foreign scans,
// temporary pictures) lie in one folder made for this process alone under
// TEMP (else TMPDIR, else /tmp), so that no other user can plant a file
// under a name the processor is about to open. The folder is made on first
// use, mode 0700, removed when a batch ends with it empty (made again when
// next needed), and removed with its contents when the process ends.

// The folder as a suite path with a trailing backslash; empty when it could
// not be made.
std::string processorTempFolder();
// Removes the folder when nothing is left in it.
void releaseProcessorTempFolder();
// The folder followed by `name`.
std::string processorTempPath(const std::string& name);
