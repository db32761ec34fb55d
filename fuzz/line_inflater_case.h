#pragma once
// One case for comparing LineInflater with a fresh zlib stream, decoded from
// arbitrary bytes. Shared by the fuzz target and the test that reads its
// kept inputs back.
//
// Byte 0 picks the form:
//   even: bytes 1..3 are the line size (little endian, 24 bits, capped), the
//         rest is the block itself;
//   odd:  a sample line is deflated with the writer's routine and damaged:
//         byte 1 picks the line's character, bytes 2..3 its sample count,
//         byte 4 shifts the expected size, then every 4 bytes are one edit
//         (operation, 16-bit position, value).

#include "scan/formats/LineInflater.h"
#include "scan/formats/ZlibBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace line_inflater_case {

constexpr size_t maxLineBytes = size_t(1) << 20;
constexpr size_t maxSamples = 40000;

struct Case {
    std::vector<uint8_t> block;
    size_t expected = 0;
};

// Deterministic lines of a few characters: noise of several spreads, long
// runs and ramps. Long lines make more than one deflate block, loud noise
// makes stored blocks.
inline std::vector<uint16_t> sampleLine(unsigned kind, size_t count)
{
    std::vector<uint16_t> samples(count);
    uint32_t state = 0x9E3779B9u ^ kind;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const uint16_t noise = uint16_t(state >> 16);
        switch (kind % 6) {
        case 0: samples[i] = uint16_t(noise % 4000); break;
        case 1: samples[i] = noise; break;
        case 2: samples[i] = uint16_t((i / 37) % 3 ? 0 : noise % 64); break;
        case 3: samples[i] = uint16_t(1000 + i / 4 + noise % 8); break;
        case 4: samples[i] = uint16_t(i % 3 ? 0 : noise % 4000); break;
        default: samples[i] = uint16_t((i % 512) * 100 + noise % 3); break;
        }
    }
    return samples;
}

inline bool decode(const uint8_t* data, size_t size, Case& c)
{
    if (size < 4) return false;
    if ((data[0] & 1) == 0) {
        c.expected = (size_t(data[1]) | size_t(data[2]) << 8 | size_t(data[3]) << 16) % (maxLineBytes + 1);
        c.block.assign(data + 4, data + size);
        return true;
    }
    if (size < 5) return false;
    const size_t count = 1 + (size_t(data[2]) | size_t(data[3]) << 8) % maxSamples;
    const std::vector<uint16_t> samples = sampleLine(data[1], count);
    size_t produced = 0;
    uint8_t* out = deflateFlushedBlock(samples.data(), count * 2, produced);
    if (!out) return false;
    c.block.assign(out, out + produced);
    std::free(out);
    const long shifted = long(count * 2) + int8_t(data[4]) / 16;
    c.expected = shifted > 0 ? size_t(shifted) : 0;
    for (size_t at = 5; at + 4 <= size && !c.block.empty(); at += 4) {
        const size_t pos = (size_t(data[at + 1]) | size_t(data[at + 2]) << 8) % c.block.size();
        const uint8_t value = data[at + 3];
        switch (data[at] % 8) {
        case 0:
        case 1:
        case 2: c.block[pos] ^= value; break;
        case 3:
        case 4: c.block[pos] = value; break;
        // Positions counted from the end reach the flush marker and the
        // last blocks of long lines.
        case 5: c.block[c.block.size() - 1 - pos] ^= value; break;
        case 6: c.block.insert(c.block.begin() + long(pos), value); break;
        default: c.block.erase(c.block.begin() + long(pos)); break;
        }
    }
    return true;
}

enum class Difference {
    none,
    verdict,
    bytes
};

// The inflater is reused across cases, as a reading thread reuses its own.
inline Difference compare(LineInflater& inflater, const Case& c, bool* good = nullptr)
{
    std::vector<uint8_t> fresh(c.expected, 0x5A), ours(c.expected, 0xA5);
    const bool freshGood = inflateFlushedBlock(c.block.data(), c.block.size(), fresh.data(), c.expected);
    const bool ourGood = inflater.inflate(c.block.data(), c.block.size(), ours.data(), c.expected);
    if (good) *good = freshGood;
    if (freshGood != ourGood) return Difference::verdict;
    if (freshGood && fresh != ours) return Difference::bytes;
    return Difference::none;
}

}  // namespace line_inflater_case
