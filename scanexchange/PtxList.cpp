/*
 * Converts the scans named in a list of text files into numbered grid files. A first pass over all
 * the files measures one range of colour magnitudes, and a second reads them scan by scan with
 * that range, so every grid is read against the same limits. The list position is shared with the
 * reader, which may advance it in the middle of a scan.
 */
#include "PtxList.h"

#include "PyxRead.h"
#include "SimpleScan.h"
#include "SimpleScanXLCore.h"

#include "core/NativePath.h"

#include <cmath>
#include <fstream>
#include <iostream>

// Gathers count, sum and sum of squares in one pass, then sets the range from two standard
// deviations below the mean to three above: mean 200 and deviation 30 give 140 to 290.
void ptxColourRange(const std::vector<std::string>& list, uint16_t& low, uint16_t& high)
{
    double n = 0.0, sum = 0.0, squares = 0.0;
    std::vector<std::string> fields;
    std::string line;
    for (const std::string& name : list) {
        std::cout << name << std::endl;
        std::ifstream in(nativePath(name));
        while (in && std::getline(in, line)) {
            splitStringSkipEmpty(line, ", ", fields);
            // Only lines of exactly seven fields count as coloured points; any other line is
            // passed over.
            if (fields.size() != 7)
                continue;
            // Only the low byte is kept, so 256 becomes 0 and the point is then skipped like any
            // with a zero channel.
            const long r = std::strtol(fields[4].c_str(), nullptr, 10) & 0xFF;
            const long g = std::strtol(fields[5].c_str(), nullptr, 10) & 0xFF;
            const long b = std::strtol(fields[6].c_str(), nullptr, 10) & 0xFF;
            if (r == 0 || g == 0 || b == 0)
                continue;
            // The colour's length, rounded up: 100, 100, 100 gives 173.2 and so 174.
            const double h = std::ceil(std::sqrt(double(r * r + g * g + b * b)));
            n += 1.0;
            sum += h;
            squares += h * h;
        }
    }
    // The variance below divides by n - 1, so it needs at least two points.
    if (n < 2.0) {
        // Too few coloured points to measure: the whole range of magnitudes
        // three colour bytes can have.
        low = 0;
        // Three channels of 255 have a length of 441.7, rounded up.
        high = 442;
        return;
    }
    const double mean = sum / n;
    const double variance = (squares - sum * sum / n) / (n - 1.0);
    // Points of one identical magnitude have no variance; the wide fallback keeps the range from
    // collapsing to a single value.
    const double spread = variance > 0.0 ? std::sqrt(variance) : 5000.0;
    const double lo = mean - 2.0 * spread;
    const double hi = mean + 3.0 * spread;
    low = lo < 0.0 ? 0 : uint16_t(std::min(lo, 65535.0));
    high = hi > 65535.0 ? 65535 : uint16_t(std::max(hi, 0.0));
    if (high <= low) {
        high = 1;
        low = 0;
    }
}

int convertPtxList(const std::string& listPath, const std::string& gridPath)
{
    std::vector<std::string> list;
    {
        std::ifstream in(nativePath(listPath));
        std::string line;
        while (in && std::getline(in, line)) {
            // Lists with Windows line endings would otherwise leave a carriage return on the file
            // name.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            list.push_back(line);
        }
    }
    uint16_t low = 0, high = 1;
    ptxColourRange(list, low, high);

    int written = 0;
    int counter = 1;
    std::size_t position = 0;
    std::string current;
    // A list that starts with an empty line names nothing to read.
    if (list.empty() || list.front().empty())
        return 7;
    std::ifstream stream;
    while (position < list.size()) {
        current = list[position];
        stream.close();
        // Drops the end-of-file or error state left over from the previous file.
        stream.clear();
        stream.open(nativePath(current));
        std::cout << current << std::endl;
        // The scans of this file; the reader moves on to the following files
        // itself when a scan continues there, and so does `position`.
        while (stream && stream.peek() != std::char_traits<char>::eof()) {
            SimpleScanXLCore grid;
            const bool valid =
                grid.readPtxList(stream, list, position, current, low, high, false);
            // A rejected scan takes no number, whereas a failed write further down still uses one
            // up.
            if (!valid)
                continue;
            static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            grid.setTransform(identity);
            uint32_t nonZero = 0;
            const float* xyz = grid.cartesian();
            // A cell with all three coordinates exactly zero counts as having no point.
            for (uint64_t e = 0; e < grid.elementCount(); ++e)
                if (!(xyz[3 * e] == 0.0f && xyz[3 * e + 1] == 0.0f && xyz[3 * e + 2] == 0.0f))
                    ++nonZero;
            grid.setNonZeroPoints(nonZero);
            const std::string name = indexedFileName(gridPath, counter);
            std::cout << "Writing " << name << std::endl;
            if (grid.writeFile(name))
                ++written;
            else
                std::cout << "Cannot write " << name << std::endl;
            ++counter;
        }
        ++position;
    }
    // One written grid is enough for success, even if others failed.
    return written > 0 ? 0 : 7;
}
