#pragma once
// Steel section fitting in a model window (fitSection and
// fitSectionFromBubble): a section profile of the kind's builder, placed
// between two construction planes or where a bubble view measured it, swept
// into an ExtrudedSection. Parameters: 0 depth, 1 width, 2 webbing, 3 flange
// thickness (metres), 4 the flange angle in degrees.

#include "core/Vector.h"
#include "kernel/outcome.h"

#include <string>

class BODY;
class Global3DEntity;
class RotVkNode;
class threeDrawClass_c;

struct SectionSize {
    double depth = 0;
    double width = 0;
    double webbing = 0;
    double flange = 0;
    double angle = 0;  // degrees
};

// What a bubble view measured of a section: the first vector is the
// direction of the profile's y axis, the third the section's axis.
struct SectionPlacement {
    Vector first;
    Vector second;
    Vector third;
};

// "Fitting section with depth ..." for the status line.
std::string sectionFittingText(const SectionSize& size);

// The profile of the kind's builder (the angle in degrees): a failed outcome
// from the builder, or success with a null body for a kind without one
// (round sections in the plane fit, user-defined profiles).
outcome buildSectionProfile(int kind, const SectionSize& size, BODY*& profile);

// The profile's local offset before it is turned onto the planes, from the
// signed offsets of the planes' mid-centroid from the first and the second
// plane.
Vector sectionLocalOffset(int kind, const SectionSize& size, double firstOffset, double secondOffset);

// The window's fitSection places a section of the kind between two
// construction planes (those of the existing section when it has them),
// sized from the catalogue; its own undo step (a named state, or the
// roll-back). The new section, or null.
// Its fitSectionFromBubble builds a section measured in a bubble view: size
// text, length along the placement's third vector, profile y along its
// first, at position. Notes an unnamed state, or rolls back with flag 0.

inline constexpr const char* sectionDoneText = "Section fitting: done.";
inline constexpr const char* sectionCancelledText = "Section fitting cancelled.";
