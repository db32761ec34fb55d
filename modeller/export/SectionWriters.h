#pragma once
// The writers and senders of a swept polygon (a steel section's profile, or
// a plate) in the MicroStation BASIC, DDP and CAD-link exports, and the
// STEP structural member of a section.

#include "core/Vector.h"

#include <iosfwd>
#include <string>

// The BASIC lines that place the polygon as a shape and extrude it by
// thickness along normal; lengths in the macro scale.
void writeMbePlane(std::ostream& out, const Vector& normal, double thickness, const Vector* points, int count);
// Pushes a "Plane" object (normal, thickness, count, points) to the import
// peer; nothing without one.
void sendPlaneToCad(const Vector& normal, double thickness, const Vector* points, int count);
// One DDP plate ("004 " name, then "904 " records: thickness and direction,
// then one vertex a line); with hasHoles set the hole records follow from
// the caller, closed by writeDdpEndNegative.
void writeDdpPlate(std::ostream& out, const std::string& name, const Vector& normal, double thickness,
                   const Vector* points, int count, bool hasHoles);
void writeDdpEndNegative(std::ostream& out);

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
