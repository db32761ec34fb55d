#pragma once
// The STEP structural member of a steel section; the section's profile
// goes out through the plate writers of PlaneWriters.h.

#include "core/Vector.h"

#include <iosfwd>
#include <string>

// The plate writers and the plane sender are the plane objects' (PlaneWriters.h).

// One linear structural member of a CIS/2 file: its placement (axis and
// reference direction, both normalised here, and location), its profile,
// length and name. Lengths in millimetres, or inches for the units settings
// 1 and 2.
struct StepMember {
    Vector axis;
    Vector referenceDirection;
    Vector location;
    std::string profileName;
    double length = 0.0;
    std::string memberName;
    int units = 0;
};
// The entities of the member numbered memberCount in its file (counted from
// 0 since the header): numbers from 100 x memberCount + 10; the first
// member of a file also writes the unit entities #37 to #39 that every
// member refers to. memberCount is then raised by one.
void writeStepMember(std::ostream& out, const StepMember& member, int& memberCount);

// The header and the start of the data section of a CIS/2 file; the
// description names the program by its title.
void writeStepHeader(std::ostream& out, const std::string& fileName, const std::string& author,
                     const std::string& organisation, const std::string& title);
void writeStepTrailer(std::ostream& out);

// A STEP string with its quotes of a name (ISO 8859-1 text): the
// apostrophe and the backslash doubled, line breaks made '_', so no text
// ends the string or the record early; characters outside printable ASCII
// written as the exchange structure encodes them (\X\hh, \X2\hhhh\X0\).
std::string stepString(const std::string& text);
// The same of a path in this system's form (its file names' encoding), as
// the header names the written file.
std::string stepFileNameString(const std::string& path);
