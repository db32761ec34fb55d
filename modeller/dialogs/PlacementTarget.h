#pragma once
// The placement dialogs' position texts and fields, and the active window
// they fall back on; the interfaces of what they place are widget-free.

#include "modeller/dialogs/core/PlacementTarget.h"

#include <string>

class QLineEdit;

// The one coordinate read-out of the program: a position as text in the
// user's length units. Flag bits: 1 world (the system translation is added
// when the options show world coordinates), 2 labelled CSV (each component
// after "," text, its label and code 132, 133 or 134), 4 a line break after
// every component, 8 HTML colours; flags 0 and 1 are the compact form.
// With the options' survey coordinates the components read E, N and El,
// the sign shown by E or W and N or S; bit 16 keeps the plain form for
// texts that are read back into number fields. padding: the number of
// blanks that the labelled CSV writes in place of the name.
std::string formatPositionText(const Vector& position, const Vector& systemTranslation, const char* name,
                               int padding, int flags);

// The reading and formatting any window does; also used for a target that
// has no window.
std::string formatPositionInUnits(const Vector& position, const Vector& systemTranslation, bool addTranslation);
bool readPositionFieldsInUnits(Vector& out, QLineEdit* x, QLineEdit* y, QLineEdit* z, double minimum, double maximum,
                               const Vector& systemTranslation, bool subtractTranslation);

// The main window's active 3D window (null when there is none). The program
// installs the lookup; without one there is no active window.
using ActiveWindowEntry = PlacementWindow* (*)();
ActiveWindowEntry setActivePlacementWindowEntry(ActiveWindowEntry entry);
PlacementWindow* activePlacementWindow();
