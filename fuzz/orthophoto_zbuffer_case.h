#pragma once
// One "Add to existing" read of an orthophoto z-buffer from arbitrary bytes.
// Shared by the fuzz target and the test that reads its kept inputs back.
//
// Bytes 0 and 1 give the image's width and height (1 to 256 each, as the
// PNG of the same name would); the rest is the z-buffer file. A read must
// succeed exactly when the file holds width x height values, give them
// little-endian, and leave the held buffer alone otherwise.

#include "modeller/orthophoto/OrthophotoZBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace orthophoto_zbuffer_case {

inline bool read(const uint8_t* data, size_t size)
{
    if (size < 2)
        return false;
    const std::size_t width = std::size_t(data[0]) + 1, height = std::size_t(data[1]) + 1;
    const std::size_t count = width * height;
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    std::istringstream in(rest, std::ios::binary);
    std::vector<float> held(3, 1000.0f);
    const bool ok = readOrthophotoZBuffer(in, count, held);
    if (ok != (rest.size() >= 4 * count))
        std::abort();
    if (!ok) {
        if (held.size() != 3)
            std::abort();
        return false;
    }
    if (held.size() != count)
        std::abort();
    for (std::size_t i = 0; i < count; ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(rest.data()) + 4 * i;
        const std::uint32_t u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                std::uint32_t(b[3]) << 24;
        std::uint32_t got;
        std::memcpy(&got, &held[i], 4);
        if (got != u)
            std::abort();
    }
    // Written back, the values give the same bytes.
    std::ostringstream out(std::ios::binary);
    writeOrthophotoZBuffer(out, held);
    if (out.str() != rest.substr(0, 4 * count))
        std::abort();
    return true;
}

}  // namespace orthophoto_zbuffer_case
