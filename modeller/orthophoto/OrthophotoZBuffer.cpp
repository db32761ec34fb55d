#include "OrthophotoZBuffer.h"

#include "core/NativePath.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

bool readOrthophotoZBuffer(std::istream& in, std::size_t count, std::vector<float>& out)
{
    // Read in slices, so that a short file is found out before a buffer of
    // the full size is filled.
    std::vector<float> values;
    std::vector<unsigned char> bytes;
    const std::size_t slice = 1 << 16;
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(slice, count - done);
        bytes.resize(4 * n);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (static_cast<std::size_t>(in.gcount()) != bytes.size())
            return false;
        if (values.empty())
            values.reserve(count);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t u = std::uint32_t(bytes[4 * i]) | std::uint32_t(bytes[4 * i + 1]) << 8 |
                                    std::uint32_t(bytes[4 * i + 2]) << 16 | std::uint32_t(bytes[4 * i + 3]) << 24;
            float f;
            std::memcpy(&f, &u, 4);
            values.push_back(f);
        }
        done += n;
    }
    out.swap(values);
    return true;
}

bool readOrthophotoZBuffer(const std::string& name, std::size_t count, std::vector<float>& out)
{
    std::ifstream in(nativePath(name), std::ios::binary);
    return in && readOrthophotoZBuffer(in, count, out);
}

void writeOrthophotoZBuffer(std::ostream& out, const std::vector<float>& values)
{
    std::vector<unsigned char> bytes(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t u;
        std::memcpy(&u, &values[i], 4);
        bytes[4 * i] = static_cast<unsigned char>(u);
        bytes[4 * i + 1] = static_cast<unsigned char>(u >> 8);
        bytes[4 * i + 2] = static_cast<unsigned char>(u >> 16);
        bytes[4 * i + 3] = static_cast<unsigned char>(u >> 24);
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
