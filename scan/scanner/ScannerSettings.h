#pragma once

#include "ScannerSettingsFiles.h"

#include <cstdint>
#include <map>
#include <string>

class WZCImageCore;

// The scan core's readers of the home directory's settings files.

// The directory used instead of HOME when a reader is not told to use HOME;
// empty unless a program sets it (the path then starts at the root).
std::string& scanSettingsDirectory();

// Reads wzs.ini into the parameter description table. A missing file sets
// the scan's status 2 and is noted (once a run, the path as the system
// writes it); one that exists but cannot be read also reports "Could not
// open file '<path>' " through the message hook.
bool readWzsIni(WZCImageCore& scan, bool fromHome,
                std::map<int32_t, ParameterDescription>& descriptions);

// Reads <scannerID>cal.ini, writes its values over the header parameters the
// scan already holds (key 15100 excepted) and derives the sensor model and
// offsets from the header. A missing file: status 2 and the same message.
bool readCalIni(WZCImageCore& scan, bool fromHome);
