#pragma once
// A PTX of a box-shaped room around the scanner, with colour: `columns`
// scan lines of `rows` points, the rows running from the floor upwards over
// `polarSpan` radians from straight up, a few points without a return.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

// The point of column c, row r: walls at x = +-6, y = +-4, floor at
// z = -1.5, ceiling at 2.5.
inline void roomPtxPoint(int c, int r, int columns, int rows, double polarSpan, double& x, double& y, double& z)
{
    const double azimuth = 2.0 * std::numbers::pi * c / columns;
    const double polar = polarSpan * (rows - 1 - r) / (rows - 1) + 0.01;
    const double dx = std::sin(polar) * std::cos(azimuth), dy = std::sin(polar) * std::sin(azimuth),
                 dz = std::cos(polar);
    double t = 1e9;
    if (dx != 0)
        t = std::min(t, (dx > 0 ? 6.0 : -6.0) / dx);
    if (dy != 0)
        t = std::min(t, (dy > 0 ? 4.0 : -4.0) / dy);
    if (dz != 0)
        t = std::min(t, (dz > 0 ? 2.5 : -1.5) / dz);
    x = t * dx;
    y = t * dy;
    z = t * dz;
}

// False when the file could not be written whole.
inline bool writeRoomPtx(const std::string& path, int columns, int rows, double polarSpan, int seed = 0)
{
    std::ofstream out(path, std::ios::binary);
    out << columns << "\n"
        << rows << "\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
        << "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    std::vector<char> text;
    text.reserve(64 * std::size_t(rows));
    auto put = [&](const char* b, const char* e) { text.insert(text.end(), b, e); };
    auto number = [&](double v) {
        char b[32];
        put(b, std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 6).ptr);
    };
    auto whole = [&](int v) {
        char b[16];
        put(b, std::to_chars(b, b + sizeof b, v).ptr);
    };
    for (int c = 0; c < columns; ++c) {
        text.clear();
        for (int r = 0; r < rows; ++r) {
            double x, y, z;
            roomPtxPoint(c, r, columns, rows, polarSpan, x, y, z);
            const bool none = (c * 7 + r * 13 + seed) % 97 == 0;
            const double intensity = 0.2 + 0.6 * std::fabs(std::sin(0.01 * (c + seed) + 0.003 * r));
            if (none) {
                static const char empty[] = "0 0 0 0.500000 0 0 0\n";
                put(empty, empty + sizeof empty - 1);
                continue;
            }
            for (double v : {x, y, z, intensity}) {
                number(v);
                text.push_back(' ');
            }
            whole((c / 3 + seed) % 256);
            text.push_back(' ');
            whole((r / 2) % 256);
            text.push_back(' ');
            whole((c + r) % 256);
            text.push_back('\n');
        }
        out.write(text.data(), std::streamsize(text.size()));
    }
    out.close();
    return bool(out);
}
