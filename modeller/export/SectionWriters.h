#pragma once
// The STEP structural member of a steel section; the section's profile
// goes out through the plate writers of PlaneWriters.h.

#include "core/Vector.h"

#include <iosfwd>
#include <string>

// The plate writers and the plane sender are the plane objects' (PlaneWriters.h).

// One linear structural member: its placement (axis and reference
// direction, both normalised here, and location), its profile, length and
// name. Lengths in millimetres, or inches for the units settings 1 and 2.
// The entity numbers run on through the stream's whole file from next,
// which is advanced past the entities written.
struct StepMember {
    Vector axis;
    Vector referenceDirection;
    Vector location;
    std::string profileName;
    double length = 0.0;
    std::string memberName;
    int units = 0;
};
void writeStepMember(std::ostream& out, const StepMember& member, int& next);
