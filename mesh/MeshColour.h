#pragma once
// The 16-bit colour values a mesh keeps per vertex and per triangle: a grey
// of 0..65535, or 15-bit RGB (bits 10-14 red, 5-9 green, 0-4 blue).

#include <cstdint>

// trunc(g x 65535) of a grey in [0, 1]; out-of-range greys clamp.
std::uint16_t greyValue(float g);
// The byte trunc(c x 256) of a component; 1.0 or more gives 255, below 0 gives 0.
int colourByte(float c);
std::uint16_t encodeRgb15(float r, float g, float b);
// The decoded bytes of a 15-bit colour: v x 8 per field, except that a dark
// grey (equal fields, red below 16) is lifted to (v + 15) x 8. Components are
// byte / 256.
struct Rgb15Bytes {
    int r, g, b;
};
Rgb15Bytes decodeRgb15(std::uint16_t colour);
// The three components of a decoded colour (byte / 256).
void rgb15Components(std::uint16_t colour, float out[3]);
