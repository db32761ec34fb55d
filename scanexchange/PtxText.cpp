/*
 * Reads a file through one block buffer and hands out its lines, copied one at a time, copied many
 * at once or only counted. The three line readers take bytes between next_ and end_ and call
 * fill() when these run out, so a line may span buffers. The file position of the next byte is
 * bufferStart_ plus next_, which lets a caller look ahead and then seek back. A read error sets
 * failed_ and stops refilling until the next open().
 */
#include "PtxText.h"

#include "core/NativePath.h"

#include <cstring>

namespace {
constexpr std::size_t kBufferBytes = 1 << 20;
}

bool PtxTextFile::open(const std::string& path)
{
    close();
    file_ = std::fopen(nativePath(path).c_str(), "rb");
    if (!file_)
        return false;
    buffer_.resize(kBufferBytes);
    next_ = end_ = 0;
    bufferStart_ = 0;
    eof_ = failed_ = false;
    return true;
}

void PtxTextFile::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    next_ = end_ = 0;
    bufferStart_ = 0;
    eof_ = false;
}

// Call this only when next_ has reached end_, since bytes still unread in the buffer would be
// dropped.
bool PtxTextFile::fill()
{
    if (!file_ || eof_ || failed_)
        return false;
    // Must come before end_ is cleared: the old block's length moves the start on, so tell() gives
    // the same position before and after a refill.
    bufferStart_ += int64_t(end_);
    next_ = end_ = 0;
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    end_ = got;
    if (got < buffer_.size()) {
        if (std::ferror(file_))
            failed_ = true;
        eof_ = true;
    }
    return got > 0;
}

// May refill the buffer to find out, which leaves tell() unchanged.
bool PtxTextFile::atEnd()
{
    if (next_ < end_)
        return false;
    return !fill();
}

bool PtxTextFile::readLine(std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        // Text without a final line end still counts as a line, while "ab\n" gives one line and no
        // empty one after it.
        if (next_ >= end_ && !fill())
            return any;
        any = true;
        const char* begin = buffer_.data() + next_;
        const void* found = std::memchr(begin, '\n', end_ - next_);
        if (found) {
            const std::size_t length = std::size_t(static_cast<const char*>(found) - begin);
            line.append(begin, length);
            next_ += length + 1;
            return true;
        }
        line.append(begin, end_ - next_);
        next_ = end_;
    }
}

std::size_t PtxTextFile::readLines(std::size_t count, std::vector<char>& text, std::vector<std::size_t>& ends)
{
    text.clear();
    ends.clear();
    std::size_t lines = 0;
    bool inLine = false;  // a line begun in an earlier buffer
    while (lines < count) {
        if (next_ >= end_ && !fill())
            break;
        // The buffer's whole lines (and a line it ends in) go over in one
        // copy, line ends and all; only the ends are looked for line by line.
        const char* begin = buffer_.data() + next_;
        const char* stop = buffer_.data() + end_;
        const std::size_t base = text.size();
        const char* p = begin;
        while (lines < count) {
            const void* found = std::memchr(p, '\n', std::size_t(stop - p));
            if (!found) {
                if (p < stop)
                    inLine = true;
                p = stop;
                break;
            }
            const char* eol = static_cast<const char*>(found);
            // Offsets count from the start of text, hence base: "a\nbc\n" gives ends 1 and 4.
            ends.push_back(base + std::size_t(eol - begin));
            ++lines;
            inLine = false;
            p = eol + 1;
        }
        text.insert(text.end(), begin, p);
        next_ += std::size_t(p - begin);
    }
    // The last line of a file without a final line end.
    if (inLine && lines < count) {
        ends.push_back(text.size());
        ++lines;
    }
    return lines;
}

uint64_t PtxTextFile::skipLines(uint64_t count)
{
    uint64_t lines = 0;
    bool inLine = false;
    while (lines < count) {
        if (next_ >= end_ && !fill())
            break;
        const char* p = buffer_.data() + next_;
        const char* stop = buffer_.data() + end_;
        while (lines < count) {
            const void* found = std::memchr(p, '\n', std::size_t(stop - p));
            if (!found) {
                inLine = inLine || p < stop;
                p = stop;
                break;
            }
            p = static_cast<const char*>(found) + 1;
            ++lines;
            inLine = false;
        }
        next_ = std::size_t(p - buffer_.data());
    }
    // The last line of a file without a final line end.
    if (inLine && lines < count)
        ++lines;
    return lines;
}

void PtxTextFile::seek(int64_t position)
{
    if (!file_)
        return;
    // The buffer's end counts as inside: the next read then refills from where the file already
    // stands.
    if (position >= bufferStart_ && position <= bufferStart_ + int64_t(end_)) {
        next_ = std::size_t(position - bufferStart_);
        return;
    }
    if (std::fseek(file_, long(position), SEEK_SET) != 0) {
        failed_ = true;
        return;
    }
    bufferStart_ = position;
    next_ = end_ = 0;
    // Without this, fill() would refuse to read after a seek back from the end of the file.
    eof_ = false;
}

int64_t PtxTextFile::bytesLeft()
{
    if (!file_)
        return 0;
    const int64_t here = tell();
    const long current = std::ftell(file_);
    if (current < 0 || std::fseek(file_, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(file_);
    // The file stands at the end of the buffered block, ahead of tell(), and fill() goes on
    // reading from there, so its place is put back.
    std::fseek(file_, current, SEEK_SET);
    return size > here ? int64_t(size) - here : 0;
}
