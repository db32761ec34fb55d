#pragma once

// Line-wise reading of PTX text for the built-in PTX reader: one buffered
// file read whole lines at a time (no length limit), with positions that can
// be saved and restored, and a field splitter that keeps empty fields and
// parses numbers without allocating.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class PtxTextFile {
public:
    PtxTextFile() = default;
    ~PtxTextFile() { close(); }
    PtxTextFile(const PtxTextFile&) = delete;
    PtxTextFile& operator=(const PtxTextFile&) = delete;

    // `path` is a suite path.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // The next line without its line end; false when nothing is left.
    bool readLine(std::string& line);
    // Up to `count` lines as readLine gives them, appended to `text` (which
    // is cleared first) each with the line end that ends it in the file;
    // `ends` gets each line's end offset in `text` (its line end not
    // counted), so line k begins at 0 or ends[k - 1] + 1. Answers the number
    // of lines read. Both buffers are reused from call to call, so a
    // caller's loop does not allocate.
    std::size_t readLines(std::size_t count, std::vector<char>& text, std::vector<std::size_t>& ends);
    // Passes over up to `count` lines as readLine would give them, without
    // copying them; answers the number passed.
    uint64_t skipLines(uint64_t count);
    bool failed() const { return failed_; }
    // No bytes left to read.
    bool atEnd();
    int64_t tell() const { return bufferStart_ + int64_t(next_); }
    void seek(int64_t position);
    // Bytes from the current position to the end of the file.
    int64_t bytesLeft();

private:
    bool fill();

    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    int64_t bufferStart_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

// The fields of one line between any of ',', ' ' and '\t', empty fields
// kept (a line always has at least one); the line is cut at its last
// carriage return first. Only the first kMaxFields are kept as text.
struct PtxFields {
    static constexpr int kMaxFields = 8;
    std::string_view field[kMaxFields];
    int count = 0;

    void split(std::string_view line);
    std::string_view at(int index) const
    {
        return index < count && index < kMaxFields ? field[index] : std::string_view();
    }
    double number(int index) const;
    // The field's number when the field is one number and nothing else (a
    // leading '+' allowed), else nothing: false, `value` 0.
    bool wholeNumber(int index, double& value) const;
    // The integer value of a field (a number's whole part); 0 when none.
    int64_t integer(int index) const;
};

namespace ptxtext {
// 1 for a field separator, 2 for a carriage return, 0 for any other byte.
struct ByteKinds {
    unsigned char kind[256] = {};
    constexpr ByteKinds()
    {
        kind[static_cast<unsigned char>(' ')] = 1;
        kind[static_cast<unsigned char>(',')] = 1;
        kind[static_cast<unsigned char>('\t')] = 1;
        kind[static_cast<unsigned char>('\r')] = 2;
    }
};
inline constexpr ByteKinds byteKinds{};
}  // namespace ptxtext

inline void PtxFields::split(std::string_view line)
{
    // One pass: the fields as they come, and where the last carriage return
    // was with the fields before it, which are the fields of the line cut
    // there.
    count = 0;
    std::size_t start = 0;
    std::size_t cr = std::string_view::npos, startAtCr = 0;
    int countAtCr = 0;
    const char* text = line.data();
    const std::size_t size = line.size();
    for (std::size_t k = 0; k < size; ++k) {
        const unsigned char kind = ptxtext::byteKinds.kind[static_cast<unsigned char>(text[k])];
        if (kind == 0)
            continue;
        if (kind == 2) {
            cr = k;
            startAtCr = start;
            countAtCr = count;
            continue;
        }
        if (count < kMaxFields)
            field[count] = line.substr(start, k - start);
        ++count;
        start = k + 1;
    }
    if (cr != std::string_view::npos) {
        count = countAtCr;
        start = startAtCr;
        if (count < kMaxFields)
            field[count] = line.substr(start, cr - start);
        ++count;
        return;
    }
    if (count < kMaxFields)
        field[count] = line.substr(start, size - start);
    ++count;
}

inline double PtxFields::number(int index) const
{
    std::string_view text = at(index);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

namespace ptxtext {
// A plain decimal ("-12.345678": digits, at most one point with digits on
// both sides) of at most 15 digits is the quotient of two exactly held
// doubles, so one division gives it correctly rounded, as from_chars
// would. Reads one at `p` and answers where it ends; null for any other
// text there (from_chars decides those).
inline const char* shortDecimalPrefix(const char* p, const char* end, double& value)
{
    static constexpr double kPowers[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    const char* start = p;
    while (p < end && unsigned(*p - '0') < 10u) {
        mantissa = mantissa * 10 + uint64_t(*p - '0');
        ++p;
    }
    digits = int(p - start);
    if (digits == 0)
        return nullptr;
    if (p < end && *p == '.') {
        const char* first = ++p;
        while (p < end && unsigned(*p - '0') < 10u) {
            mantissa = mantissa * 10 + uint64_t(*p - '0');
            ++p;
        }
        fraction = int(p - first);
        if (fraction == 0)
            return nullptr;
        digits += fraction;
    }
    if (digits > 15)
        return nullptr;
    const double v = double(mantissa) / kPowers[fraction];
    value = negative ? -v : v;
    return p;
}

// The text from `p` to `end` is one plain decimal and nothing else.
inline bool shortDecimal(const char* p, const char* end, double& value)
{
    double v = 0.0;
    if (shortDecimalPrefix(p, end, v) != end)
        return false;
    value = v;
    return true;
}

// A plain whole number ("-12": digits only, at most 18) at `p`, as
// from_chars reads it; where it ends, or null.
inline const char* shortIntegerPrefix(const char* p, const char* end, int64_t& value)
{
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    // Unsigned, so that a longer run of digits wraps harmlessly before it
    // is refused.
    uint64_t v = 0;
    const char* start = p;
    while (p < end && unsigned(*p - '0') < 10u) {
        v = v * 10 + uint64_t(*p - '0');
        ++p;
    }
    if (p == start || p - start > 18)
        return nullptr;
    value = negative ? -int64_t(v) : int64_t(v);
    return p;
}

// A point line in its plain form, read in one pass: three to seven fields,
// each but the last followed by one separator, no carriage return, the
// first four plain decimals and the others plain whole numbers. Such a
// line gives exactly what PtxFields gives it (split, then wholeNumber for
// the first four fields and integer for the others).
struct PlainPoint {
    int count = 0;
    double number[4] = {0.0, 0.0, 0.0, 0.0};
    int64_t whole[3] = {0, 0, 0};
};

// False for any line of another form (the general path reads those).
inline bool plainPoint(const char* p, const char* end, PlainPoint& point)
{
    int count = 0;
    for (;;) {
        if (count < 4)
            p = shortDecimalPrefix(p, end, point.number[count]);
        else if (count < 7)
            p = shortIntegerPrefix(p, end, point.whole[count - 4]);
        else
            return false;
        if (!p)
            return false;
        ++count;
        if (p == end)
            break;
        if (byteKinds.kind[static_cast<unsigned char>(*p)] != 1)
            return false;
        // A separator ends the line: its last field is empty.
        if (++p == end)
            return false;
    }
    point.count = count;
    return count >= 3;
}
}  // namespace ptxtext

inline bool PtxFields::wholeNumber(int index, double& value) const
{
    std::string_view text = at(index);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (ptxtext::shortDecimal(text.data(), text.data() + text.size(), value))
        return true;
    value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size())
        return true;
    value = 0.0;
    return false;
}

inline int64_t PtxFields::integer(int index) const
{
    std::string_view text = at(index);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? int64_t(value) : 0;
}
