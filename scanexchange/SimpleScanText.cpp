// The text forms of a simple-scan grid: the "x y z intensity" listing, the
// PTX scans of a file list, and the intensity equalisation.

#include "SimpleScan.h"

#include "EqualisationCurve.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

namespace {

int64_t fieldToInt(const std::string& field) { return cLocaleStrtol(field.c_str(), 10); }
double fieldToDouble(const std::string& field) { return cLocaleStrtod(field.c_str()); }

// Bytes from the stream's position to its end; the position is kept.
uint64_t bytesLeft(std::istream& in)
{
    // tellg gives -1 on a stream that has failed or is not open, which counts as nothing left.
    const std::streampos here = in.tellg();
    if (here < 0)
        return 0;
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    return end > here ? uint64_t(end - here) : 0;
}

uint64_t fileBytes(const std::string& name)
{
    // Opened at the end, so the first tellg is the size. A file that cannot be opened adds 0 to
    // the caller's sum.
    std::ifstream f(nativePath(name), std::ios::binary | std::ios::ate);
    if (!f)
        return 0;
    const std::streampos end = f.tellg();
    return end > 0 ? uint64_t(end) : 0;
}

}  // namespace

// A run of delimiters counts as one, so "a,,b" split at "," gives two fields and a field's index
// need not be its column. text must not be an element of fields, which is emptied before text is
// read.
void splitStringSkipEmpty(const std::string& text, const std::string& delimiters,
                          std::vector<std::string>& fields)
{
    fields.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find_first_not_of(delimiters, i);
        if (start == std::string::npos)
            break;
        std::size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos)
            end = text.size();
        fields.emplace_back(text, start, end - start);
        i = end;
    }
}

SimpleScan::SimpleScan(const std::string& textFile, int32_t lines, int32_t points)
{
    readAscii(textFile, lines, points);
}

// Line k of the text becomes element k. A line that does not have exactly four fields is not
// stored but still uses up its element, so the points after it keep their places in the grid.
bool SimpleScan::readAscii(const std::string& fileName, int32_t lines, int32_t points)
{
    // Cleared first, so that every early return leaves the planes marked as not usable.
    planesValid_ = false;
    if (lines <= 0 || points <= 0)
        return false;
    const uint64_t n = uint64_t(lines) * uint64_t(points);
    if (n >= (uint64_t(1) << 32))
        return false;
    std::ifstream in(nativePath(fileName));
    if (!in)
        return false;
    // Every element needs a line of its own, so a file too short for the
    // announced grid is refused before the planes are allocated.
    if (bytesLeft(in) + 1 < n)
        return false;
    header_.lineCount = lines;
    header_.pointsPerLine = points;
    freeArrays(1 | 2);
    if (!allocatePlanes(n))
        return false;

    std::string line;
    uint64_t i = 0;
    while (i < n && std::getline(in, line)) {
        const std::vector<std::string> fields = splitString(line, ", ");
        if (fields.size() == 4) {
            cartesian_[3 * i] = float(fieldToDouble(fields[0]));
            cartesian_[3 * i + 1] = float(fieldToDouble(fields[1]));
            cartesian_[3 * i + 2] = float(fieldToDouble(fields[2]));
            // The step through uint16_t keeps the bit pattern of values above 32767: 40000 is held
            // as -25536, and writeAscii turns it back into 40000.
            intensity_[i] = int16_t(uint16_t(fieldToInt(fields[3])));
        }
        ++i;
    }
    // A text that ends early gives false, although the points read so far are in the planes.
    planesValid_ = i == n;
    return planesValid_;
}

bool SimpleScan::writeAscii(const std::string& fileName) const
{
    const uint64_t n = header_.elementCount();
    // The grid size in the header and the allocated planes are separate state, so the loop may run
    // only if the planes hold at least as many elements as the header announces.
    if (!planesValid_ || planeElements_ < n || !intensity_ || !cartesian_)
        return false;
    ReplaceFile file(fileName, true);
    if (!file.isOpen())
        return false;
    std::ostream& out = file.out();
    // A float takes at most 45 characters in this format, so three of them, the blanks, five
    // digits and the line end come to 144.
    char text[160];
    for (uint64_t i = 0; i < n; ++i) {
        const int length = std::snprintf(text, sizeof text, "%.4f %.4f %.4f %u\n",
                                         double(cartesian_[3 * i]), double(cartesian_[3 * i + 1]),
                                         double(cartesian_[3 * i + 2]),
                                         unsigned(uint16_t(intensity_[i])));
        // snprintf returns the length it would have needed, which the limit keeps within the
        // buffer.
        if (length > 0)
            out.write(text, std::min<std::streamsize>(length, sizeof text - 1));
    }
    return file.commit();
}

bool SimpleScan::equaliseIntensities()
{
    const uint64_t n = header_.elementCount();
    if (!planesValid_ || !intensity_ || planeElements_ < n)
        return false;
    std::vector<uint16_t> values(n);
    // Taken as unsigned, since a negative intensity would give a negative index into the curve
    // below.
    for (uint64_t i = 0; i < n; ++i)
        values[i] = uint16_t(intensity_[i]);
    uint16_t curve[1024];
    const bool ok = buildEqualisationCurve(values.data(), values.size(), curve, 1024);
    // 1024 steps of 64 cover the 16-bit range: 65535 / 64 is 1023, the last entry.
    for (uint64_t i = 0; i < n; ++i)
        intensity_[i] = int16_t(curve[values[i] / 64]);
    return ok;
}

// Reads one PTX scan from where the stream stands, crossing into further listed files as needed. j
// counts text lines: 0 and 1 hold the grid size, 2 to 5 the scanner position and axes, 6 to 9 the
// matrix, and points follow from 10. i counts stored points and ends the loop. The stream,
// position and currentFile stay where the scan ended, so that another call can read the next one.
bool SimpleScan::readPtxList(std::ifstream& in, const std::vector<std::string>& list,
                             std::size_t& position, std::string& currentFile, uint16_t low,
                             uint16_t high, bool colourCodes)
{
    planesValid_ = false;
    freeArrays(1 | 2);
    header_.lineCount = 1;
    header_.pointsPerLine = 1;
    header_.storageOrder = 1;  // point n of the text is element n
    header_.dataOffset = SimpleScanHeader::kDataOffset;

    // The next line of the list's text, moving on to the next listed file
    // when the current one is exhausted; false when the list is.
    std::string line;
    // position names the file already open in the stream, so it is advanced before the next open.
    // A listed file that cannot be opened fails the next getline and is passed over in the same
    // way.
    auto nextLine = [&]() {
        while (!std::getline(in, line)) {
            in.close();
            in.clear();
            if (position < list.size())
                ++position;
            if (position >= list.size())
                return false;
            std::cout << "Opening " << list[position] << std::endl;
            currentFile = list[position];
            in.open(nativePath(currentFile));
        }
        return true;
    };
    // What the rest of the list could still hold, for the size check.
    auto textLeft = [&]() {
        uint64_t left = bytesLeft(in);
        for (std::size_t k = position + 1; k < list.size(); ++k)
            left += fileBytes(list[k]);
        return left;
    };

    uint64_t i = 0;
    uint64_t j = 0;
    uint64_t n = 1;
    bool sized = false;
    if (!nextLine())
        return false;
    while (i < n) {
        const std::vector<std::string> fields = splitString(line, ", ");
        if (fields.size() == 1) {
            if (j == 0) {
                const int64_t points = fieldToInt(fields[0]);
                if (points <= 0 || points > INT32_MAX) {
                    std::cout << "PTX points per line " << points << " refused" << std::endl;
                    return false;
                }
                header_.pointsPerLine = int32_t(points);
                // Provisional, with lineCount still 1; the second line of the scan gives the real
                // product.
                n = uint64_t(header_.pointsPerLine) * uint64_t(header_.lineCount);
            } else if (j == 1) {
                const int64_t lines = fieldToInt(fields[0]);
                // A count out of range becomes 0, which makes n 0 and is refused below.
                header_.lineCount = lines > 0 && lines <= INT32_MAX ? int32_t(lines) : 0;
                n = uint64_t(header_.pointsPerLine) * uint64_t(header_.lineCount);
                // The shortest point line (",,") takes two characters and a
                // line end.
                if (n == 0 || n >= (uint64_t(1) << 32) || n > textLeft() / 2 + 1) {
                    std::cout << "PTX scan size " << header_.lineCount << " x "
                              << header_.pointsPerLine << " refused" << std::endl;
                    return false;
                }
                if (!allocatePlanes(n))
                    return false;
                // From here on the planes exist; until then a line with point data must not reach
                // the stores below.
                sized = true;
            }
        } else if (fields.size() > 2) {
            if (!sized) {
                std::cout << "Error, trying to put data into uninitialised array\n"
                          << line << "\nFile pointer: " << int64_t(in.tellg()) << std::endl;
                return false;
            }
            if (j >= 6 && j <= 9) {
                if (fields.size() >= 4)
                    for (int c = 0; c < 4; ++c)
                        header_.transform[4 * (j - 6) + c] = fieldToDouble(fields[c]);
            } else if (j >= 2 && j <= 5) {
                // Scanner position and axes: not points.
            } else {
                cartesian_[3 * i] = float(fieldToDouble(fields[0]));
                cartesian_[3 * i + 1] = float(fieldToDouble(fields[1]));
                cartesian_[3 * i + 2] = float(fieldToDouble(fields[2]));
                uint16_t value = 0;
                if (fields.size() >= 7) {
                    const int r = int(fieldToInt(fields[4]) & 0xFF);
                    const int g = int(fieldToInt(fields[5]) & 0xFF);
                    const int b = int(fieldToInt(fields[6]) & 0xFF);
                    if (colourCodes) {
                        // Five bits a channel: 255, 128, 64 become 31, 16, 8 and give (31 * 32 +
                        // 16) * 32 + 8 = 32264. A channel below 8 makes the whole value 0.
                        if (r / 8 && g / 8 && b / 8)
                            value = uint16_t(((r / 8) * 32 + g / 8) * 32 + b / 8);
                    } else {
                        // The brightness is the length of the colour vector, 442 at most. Between
                        // low and high it is stretched over 16 bits: 200 between 100 and 300 gives
                        // 32768. At high itself the product is 65536, which the limit brings to
                        // 65535 instead of letting it wrap to 0.
                        const double m = std::ceil(std::sqrt(double(r * r + g * g + b * b)));
                        if (m < low)
                            value = 0;
                        else if (m > high)
                            value = 65535;
                        else if (high > low)
                            value = uint16_t(std::min(
                                65535.0, std::trunc((m - low) / double(high - low) * 65536.0)));
                    }
                }
                intensity_[i] = int16_t(value);
                ++i;
            }
        }
        ++j;
        // No line is fetched after the last point, so the first line of a following scan stays in
        // the stream for the next call.
        if (i < n && !nextLine())
            break;
    }
    planesValid_ = sized && i == n;
    std::cout << "1,";
    for (int k = 0; k < 16; ++k)
        std::cout << header_.transform[k] << ",";
    std::cout << std::endl;
    return planesValid_;
}
