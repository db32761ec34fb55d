#pragma once

// A raw scan of four lines of 42 samples (one revolution) as the raw-scan
// reader's own tests build it; most of its samples are fainter than the
// default intensity limit.

#include "scan/tests/WzsFixtures.h"

#include <utility>
#include <vector>

// The header of a raw scan of `lines` lines of `samples` samples, one
// revolution a line.
inline WzsBuilder rawScanHeader(int samples, int lines)
{
    WzsBuilder b;
    for (auto [key, value] : std::vector<std::pair<int16_t, int32_t>>{
             {1, 14}, {2, samples}, {3, 5}, {4, lines}, {7, 12}, {8, 0}, {21, samples}, {65, 1}, {73, samples}})
        b.addInt(key, value);
    b.addDouble(44, 360.0 / samples);
    return b;
}

inline WzsBuilder rawScan()
{
    const int samples = 42, lines = 4;
    WzsBuilder b = rawScanHeader(samples, lines);
    for (int n = 0; n < lines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < samples; ++j) {
            const int range = 3000 + 100 * n + j, intensity = 2 * j + 1;
            for (int v : {j == 5 ? 1 : 0, range & 0xFF, range >> 8, intensity & 0xFF, intensity >> 8})
                records.push_back(uint8_t(v));
        }
        b.addDirectLine(n, 0, 100 * n, records);
    }
    return b;
}
