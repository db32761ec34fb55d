#pragma once
// The pieces every object's printouts share: the frame the coordinates are
// given in and the position texts of the information and Object Info texts.

#include "core/Vector.h"
#include "kernel/SPAtransf.h"

#include <optional>
#include <string>

class ThreeDEntity;
class threeDrawClass_c;

// Position text flags.
inline constexpr int kPositionWorld = 1;  // add the system translation when world coordinates are shown
inline constexpr int kPositionCsv = 2;    // labelled Object Info rows
inline constexpr int kPositionHtml = 8;   // the three components coloured

// True when the options ask for printouts in world coordinates.
bool printsInWorldFrame();
// The transform into the world frame (object's own transform included) when
// printouts are in world coordinates; none otherwise.
std::optional<SPAtransf> printingTransform(const ThreeDEntity& object);
// A position as the printouts show it, lengths in the current units.
std::string formatObjectPosition(threeDrawClass_c* window, const Vector& position, const std::string& label,
                                 int flags);
// "m" for metres, "" for the feet units (their texts carry their marks).
std::string lengthUnitName();
// The closing sentence of an information text and the closing rows of an
// Object Info text (has-transform flag, frame).
std::string informationFrameSentence();
std::string csvClosingRows(bool hasTransform);
