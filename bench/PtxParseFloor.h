#pragma once
// The floor the PTX benchmarks measure against: the whole file read into
// memory and the seven numbers of every point line parsed with
// std::from_chars, keeping the coordinates.

#include <charconv>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

inline void parsePtxPointsFloor(const std::string& path, std::size_t bytes, std::vector<float>& points)
{
    std::string text(bytes, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(text.data(), std::streamsize(text.size()));
    const char* p = text.data();
    const char* end = p + text.size();
    for (int h = 0; h < 10 && p < end; ++h) {
        const void* eol = std::memchr(p, '\n', std::size_t(end - p));
        p = eol ? static_cast<const char*>(eol) + 1 : end;
    }
    std::size_t k = 0;
    while (p < end && k + 3 <= points.size()) {
        double v[7];
        for (double& x : v) {
            p = std::from_chars(p, end, x).ptr;
            while (p < end && (*p == ' ' || *p == '\n'))
                ++p;
        }
        points[k++] = float(v[0]);
        points[k++] = float(v[1]);
        points[k++] = float(v[2]);
    }
}
