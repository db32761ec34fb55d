#pragma once
// Steel section profiles (I, C, L and T) in the profile frame of
// SectionProfiles.h, and the extruder that turns a section's parameter text
// and fit type into a solid.

#include "FitTypes.h"

#include "kernel/outcome.h"

#include <string>

class BODY;

// Depth h, width w, web thickness wb, flange thickness fg, flange slope e
// (radians). Null when the dimensions break the section's limits.
BODY* makeIBeamProfile(double h, double w, double wb, double fg, double e);
BODY* makeCBeamProfile(double h, double w, double wb, double fg, double e);
BODY* makeTBeamProfile(double h, double w, double wb, double fg, double e);
BODY* makeLBeamProfile(double h, double w, double fg);

outcome api_make_i_beam(double h, double w, double wb, double fg, double e, BODY*& body);
outcome api_make_c_beam(double h, double w, double wb, double fg, double e, BODY*& body);
outcome api_make_t_beam(double h, double w, double wb, double fg, double e, BODY*& body);
outcome api_make_l_beam(double h, double w, double fg, BODY*& body);

// The section solid of the given fit type, its dimensions read from the
// parameter text, swept length behind its profile face (from y = 0 to
// y = -length, the profile face keeping its +Y normal). A user-defined
// profile is the body held in body on entry (copied, never changed). On
// success body holds the solid; when a profile, the conversion or the sweep
// fails, body is left as it was and the failed outcome is returned; an
// unknown fit type leaves body unchanged with success.
outcome makeSectionBody(int fitType, const std::string& parameterText, double length, BODY*& body);
