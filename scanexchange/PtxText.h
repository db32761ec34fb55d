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

class PtxTextFile
{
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
    // Up to `count` lines as readLine gives them, appended one after the
    // other to `text` (which is cleared first); `ends` gets each line's end
    // offset in `text`. Answers the number of lines read. Both buffers are
    // reused from call to call, so a caller's loop does not allocate.
    std::size_t readLines(std::size_t count, std::vector<char>& text, std::vector<std::size_t>& ends);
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
    // The integer value of a field (a number's whole part); 0 when none.
    int64_t integer(int index) const;
};

inline void PtxFields::split(std::string_view line)
{
    const std::size_t cr = line.rfind('\r');
    if (cr != std::string_view::npos)
        line = line.substr(0, cr);
    count = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= line.size(); ++k) {
        if (k == line.size() || line[k] == ' ' || line[k] == ',' || line[k] == '\t') {
            if (count < kMaxFields)
                field[count] = line.substr(start, k - start);
            ++count;
            start = k + 1;
        }
    }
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

inline int64_t PtxFields::integer(int index) const
{
    std::string_view text = at(index);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? int64_t(value) : 0;
}
