#pragma once
// The user's choice of a standard pipe from the standards tables, and the
// library component insertion tool (threeDrawClass_c::insertLibraryComponent):
// a catalogue component placed on the free end of a pipe or component, or
// between two of them.

#include <string>

class threeDrawClass_c;

// Lets the user pick a standard pipe. diameter is the fitted diameter to
// preselect the closest pipe to (when nominal is 0); nominal a nominal size
// to preselect by. Unconstrained shows every pipe. The chosen pipe's name
// (also left in name; empty when nothing was chosen), its diameter in
// diameter (0 when its row has none) and, where the name holds "de", that
// nominal size in nominal.
std::string chooseStandardPipe(std::string& name, float& diameter, double& nominal, bool unconstrained);

// Makes the standard pipe choice of the fitting and the patches this one.
void installStandardPipeChooser();
