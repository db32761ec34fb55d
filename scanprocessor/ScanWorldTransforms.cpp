/*
 * Reads scan poses from a text report line by line and tells the lines of a record apart by their
 * number of tokens. One token names the record, five carry the translation, and six carry axis and
 * angle and close the record, so the translation has to come before the axis.
 */
#include "ScanWorldTransforms.h"

#include "core/NativePath.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numbers>
#include <vector>

namespace {

// A closing parenthesis is no delimiter and stays on its number, as in "3.0)", where atof stops
// reading.
bool isDelimiter(char c)
{
    return c == ' ' || c == ':' || c == '(' || c == ',' || c == '\r';
}

void splitTokens(const std::string& line, std::vector<std::string>& tokens)
{
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isDelimiter(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isDelimiter(line[i]))
            ++i;
        if (i > start)
            tokens.emplace_back(line, start, i - start);
    }
}

double number(const std::string& token)
{
    return std::atof(token.c_str());
}

}  // namespace

bool readScanWorldTransforms(const std::string& path, ScanWorldTransformMap& transforms)
{
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in.is_open())
        return false;

    std::string key;
    ScanWorldTransform current;
    bool inSection = false;
    std::string line;
    std::vector<std::string> tokens;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inSection) {
            inSection = line.find("ScanWorld Transformations") != std::string::npos;
            continue;
        }
        if (line.find("Unused ControlSpace Objects") != std::string::npos)
            break;
        splitTokens(line, tokens);
        if (tokens.size() == 6) {
            double* axis = current.axis;
            // Token 0 is the line's label: "Rotation: (0, 0, 1), 90 deg" gives the axis from
            // tokens 1 to 3 and the angle, about 1.571 radians, from token 4.
            for (int i = 0; i < 3; ++i)
                axis[i] = number(tokens[std::size_t(i) + 1]);
            const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            // A zero axis stays zero instead of turning into NaN.
            if (length != 0)
                for (int i = 0; i < 3; ++i)
                    axis[i] /= length;
            current.angle = number(tokens[4]) * std::numbers::pi / 180.0;
            // emplace leaves an earlier record of the same name alone; key and pose are then
            // cleared so that nothing carries over into the next record.
            transforms.emplace(key, current);
            key.clear();
            current = ScanWorldTransform();
            continue;
        }
        if (tokens.size() == 1) {
            key = tokens[0] + ".wzc";
        } else if (tokens.size() == 5) {
            for (int i = 0; i < 3; ++i)
                current.translation[i] = number(tokens[std::size_t(i) + 1]);
        }
        for (const std::string& token : tokens)
            std::cout << token << '\n';
    }
    std::cout.flush();
    // Also true when the section never turned up; the map is then unchanged.
    return true;
}
