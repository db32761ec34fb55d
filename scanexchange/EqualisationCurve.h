#pragma once

#include <cstddef>
#include <cstdint>

// Builds the curve that spreads a grid's intensities evenly over 0 to 16384:
// the occurring values are cut into bands holding about as many points as
// an average distinct value, and each band is one step up. Value 0 marks a
// pixel without a point and is ignored. Fills the first `samples` entries of
// `curve` with every (65536 / samples)-th entry of the full curve; always
// true.
bool buildEqualisationCurve(const uint16_t* intensities, std::size_t count, uint16_t* curve,
                            int samples);
