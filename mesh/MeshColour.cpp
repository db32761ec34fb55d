/*
 * Turns float colour components into the 16-bit values of a mesh and back. Encoding clamps,
 * truncates and keeps the top five bits of each byte; decoding reads tables filled once, on first
 * use, and the float form is derived from the decoded bytes.
 */
#include "MeshColour.h"

#include <algorithm>
#include <array>
#include <cmath>

std::uint16_t greyValue(float g)
{
    // Written as a negated test so that NaN also gives 0; 0.5 gives 32767.
    if (!(g > 0.0f))
        return 0;
    if (g >= 1.0f)
        return 65535;
    return static_cast<std::uint16_t>(g * 65535.0f);
}

int colourByte(float c)
{
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    return std::min(255, static_cast<int>(c * 256.0f));
}

std::uint16_t encodeRgb15(float r, float g, float b)
{
    return static_cast<std::uint16_t>(((colourByte(r) >> 3) << 10) | ((colourByte(g) >> 3) << 5) | (colourByte(b) >> 3));
}

namespace {

struct DecodeTables {
    std::array<std::uint8_t, 32768> r, g, b;
    DecodeTables()
    {
        for (int c = 0; c < 32768; ++c) {
            const int rv = (c >> 10) & 31, gv = (c >> 5) & 31, bv = c & 31;
            // Field 10 decodes to (10 + 15) x 8 = 200 as a grey; the largest results, 240 lifted
            // and 248 unlifted, fit a byte.
            const bool darkGrey = rv == gv && gv == bv && rv < 16;
            const int lift = darkGrey ? 15 : 0;
            r[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((rv + lift) * 8);
            g[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((gv + lift) * 8);
            b[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((bv + lift) * 8);
        }
    }
};

const DecodeTables& tables()
{
    static const DecodeTables t;
    return t;
}

}  // namespace

Rgb15Bytes decodeRgb15(std::uint16_t colour)
{
    const std::size_t c = colour & 0x7fffu;
    const DecodeTables& t = tables();
    return {t.r[c], t.g[c], t.b[c]};
}

void rgb15Components(std::uint16_t colour, float out[3])
{
    const Rgb15Bytes bytes = decodeRgb15(colour);
    out[0] = static_cast<float>(bytes.r) / 256.0f;
    out[1] = static_cast<float>(bytes.g) / 256.0f;
    out[2] = static_cast<float>(bytes.b) / 256.0f;
}
