#pragma once
// The pieces every object's printouts share: the frame the coordinates are
// given in and the position texts of the information and Object Info texts.

#include "core/Vector.h"
#include "core/fit/SurfaceCore.h"
#include "kernel/SPAtransf.h"

#include <optional>
#include <string>
#include <type_traits>

class ThreeDEntity;

// Position text flags.
inline constexpr int kPositionWorld = 1;  // add the system translation when world coordinates are shown
inline constexpr int kPositionCsv = 2;    // labelled Object Info rows
inline constexpr int kPositionHtml = 8;   // the three components coloured

// True when the options ask for printouts in world coordinates.
bool printsInWorldFrame();
// The transform into the world frame (object's own transform included) when
// printouts are in world coordinates; none otherwise.
std::optional<SPAtransf> printingTransform(const ThreeDEntity& object);
// A position of the object as the printouts show it, lengths in the current
// units; world positions carry its model's system translation.
std::string formatObjectPosition(const ThreeDEntity& object, const Vector& position, const std::string& label,
                                 int flags);
// "m" for metres, "" for the feet units (their texts carry their marks).
std::string lengthUnitName();
// The closing sentence of an information text and the closing rows of an
// Object Info text (has-transform flag, frame).
std::string informationFrameSentence();
// An object's entry of the shared table infoTextFormats filled with its
// values (texts as C strings, numbers as doubles), whole at any length.
template <class... Values>
std::string informationEntry(int entry, Values... values)
{
    static_assert(((std::is_same_v<Values, const char*> || std::is_same_v<Values, double>)&&...),
                  "the table's fields take C strings and doubles");
    return coretext::format(infoTextFormats[entry], values...);
}
std::string csvClosingRows(bool hasTransform);
