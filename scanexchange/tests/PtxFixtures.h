#pragma once

// PTX text for the tests: a header of ten lines and point lines column after
// column.

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace ptxfixture {

inline std::string header(int columns, int rows, const std::string& transformRows = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n")
{
    return std::to_string(columns) + "\n" + std::to_string(rows) +
           "\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n" + transformRows;
}

// Point line of column c, row r; the default gives each point its own
// position and an intensity of 0.5.
using PointLine = std::function<std::string(int column, int row)>;

inline std::string defaultPoint(int c, int r)
{
    return std::to_string(c + 1) + " " + std::to_string(r + 1) + " 3 0.5\n";
}

inline std::string scan(int columns, int rows, const PointLine& point = defaultPoint,
                        const std::string& transformRows = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n")
{
    std::string text = header(columns, rows, transformRows);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            text += point(c, r);
    return text;
}

inline void write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool exists(const std::string& path)
{
    std::ifstream in(path);
    return bool(in);
}

}  // namespace ptxfixture
