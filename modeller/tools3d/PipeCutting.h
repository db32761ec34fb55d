#pragma once
// Cutting a stretch out of a pipe or a steel section (threeDrawClass_c::cutObject),
// and the small geometry the pipe and plane tools share.

#include "core/Vector.h"

class Global3DEntity;
class ThreeDEntity;

// The word the cut's prompts use for an object of the fit type: "pipe",
// "section", or null when the cut does not take that type.
const char* cutObjectWord(int fitType);

// Whether the fit type is a straight steel section (13 to 15, 31 to 35).
bool isStraightSectionType(int fitType);

// The point of the object's centre line nearest to point (both in the
// object's placed frame): the line through its two ends, a cone's axis
// limited at its apex, a section's reference line.
Vector snapToCentreLine(Global3DEntity* object, const Vector& point);

// The pipe has a catalogue entry (its body carries a key string).
bool isStandardPipe(ThreeDEntity* object);
