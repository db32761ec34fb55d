#pragma once
// The connection types a patch asks of a catalogue component and the
// constraints the standards tables filter by; shared by the patching code
// and the standards dialog.

#include <array>
#include <map>
#include <set>
#include <string>

// A required or offered connection: connector type, subtype, end type.
using ConnectionTypeTriple = std::array<int, 3>;
using ConnectionTypeSet = std::set<ConnectionTypeTriple>;
using KeyConstraints = std::map<std::string, std::string>;
