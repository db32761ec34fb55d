#pragma once

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Number and line parsing shared by the points, ASCII and PTX readers. The
// readers work from large buffers: no per-point allocation, and numbers are
// converted in the C locale whatever the process locale is.

// Like strtod on a text that ends at `end`: answers the value and sets `next`
// to the first character after the number (to `text` when there is none).
double parseDouble(const char* text, const char* end, const char*& next);
// atof of a whole token (0 when it does not start with a number).
inline double parseToken(std::string_view token)
{
    const char* next;
    return parseDouble(token.data(), token.data() + token.size(), next);
}

// Empties `list`, then appends every maximal run of `text` holding none of
// the characters of `delimiters`; no empty runs.
void splitTokens(std::vector<std::string>& list, const std::string& text, const std::string& delimiters);

// One ASCII scan piece: x, y, z and, when a digit follows z, an intensity
// (strtoul, low 16 bits). False when fewer than three numbers start in it.
bool parseAsciiPiece(const char* text, size_t length, double xyz[3], bool& hasIntensity, uint16_t& intensity);
// One PTX point line split on blanks and commas: the first four tokens as
// numbers; false when it has fewer.
bool parsePtxLine(const char* text, size_t length, double values[4]);

// A file read through one large buffer, handing out C-library-style pieces
// and lines that point into the buffer (valid until the next call).
class BufferedReader {
public:
    explicit BufferedReader(QFile& file, size_t bufferSize = size_t(4) << 20);

    // What fgets with a 256-byte buffer reads: up to 255 characters, or
    // through the first line break. False at the end of the file.
    bool nextPiece(const char*& text, size_t& length);
    // One line without its line break (what getline reads); false only when
    // nothing at all is left.
    bool nextLine(const char*& text, size_t& length);
    // The next run of non-blank characters (istream >> rules: blanks, tabs
    // and line breaks separate); false at the end.
    bool nextWord(const char*& text, size_t& length);
    // Drops the rest of the current line, its line break included.
    void skipLine();
    // Bytes not yet handed out.
    int64_t bytesLeft() const { return fileLeft + int64_t(end - pos); }
    bool rewind();

private:
    bool fill(size_t wanted);

    QFile& file;
    std::vector<char> buffer;
    size_t pos = 0;
    size_t end = 0;
    int64_t fileLeft = 0;
    bool atEnd = false;
};
