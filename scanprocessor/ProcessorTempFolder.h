#pragma once

#include <string>
#include <vector>

// The scan processor's working files (tile stores, grids of foreign scans,
// temporary pictures) lie in one folder made for this process alone under
// TEMP (else TMPDIR, else /tmp), so that no other user can plant a file
// under a name the processor is about to open. The folder is made on first
// use, mode 0700, removed when a batch ends with it empty (made again when
// next needed), and removed with its contents when the process ends.
// Its name carries the process id and a note inside it the process's start
// time, so that a folder left by a process that did not end normally (it
// was killed) can be told from one in use and swept by the next start.

// The folder as a suite path with a trailing backslash; empty when it could
// not be made.
std::string processorTempFolder();
// Removes the folder when nothing is left in it.
void releaseProcessorTempFolder();
// The folder followed by `name`.
std::string processorTempPath(const std::string& name);

// A process as the system knows it: its id and its start time (clock ticks
// after boot), which tells it from a later process given the same id.
// Both 0 when no such process runs.
struct ProcessIdentity {
    long pid = 0;
    unsigned long long startTime = 0;
};
ProcessIdentity processIdentity(long pid);

// Removes, with their contents, the working folders under TEMP whose owning
// process has ended (one killed, say); answers them (native paths). A
// folder of a running process, one of another user, a link, and anything
// not named as this program names its folders are left alone.
std::vector<std::string> sweepAbandonedProcessorTempFolders();
