#pragma once
// The program's catalogue side of the sections measured in a bubble view:
// sizes from the component engine, the choice in the standards tables and
// the section swept by the model window.

#include <string>

class Forge;

// Fills sectionCatalogue() (BubbleSections.h) with the component engine
// (getForge, or the given engine) and the window's section builder, and,
// where no catalogue lister is installed yet, lets the catalogue choices of
// the 3D tools list the standards tables dialog.
void installBubbleSectionCatalogue(Forge* engine = nullptr);

// The catalogue size a member of the kind is traced with: the larger of the
// largest height and width of the standard's sections of the kind's first
// category; 0 without an engine or catalogue.
double bubbleSectionExpectedSize(const std::string& standard, int kind);

// Whether the engine holds the section the key/value name describes: its
// "cn" in its "st", or in the given standard when the name carries none; a
// name without key/value pairs is taken as the component's name.
bool isKnownSection(const std::string& name, const std::string& standard);
