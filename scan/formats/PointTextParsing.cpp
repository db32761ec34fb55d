/*
 * Parses numbers whatever the process locale, splits strings, and reads a file through one sliding
 * buffer. parseDouble gives plain decimals to from_chars and rarer forms to slowParse. In
 * BufferedReader the unread bytes are [pos, end) of buffer: the reading methods have fill top them
 * up, point the caller into the buffer and advance pos. fill may move or reallocate those bytes,
 * so offsets from pos survive a refill but pointers do not.
 */
#include "PointTextParsing.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// strtod on a bounded text: copies at most the piece readers need so the
// library sees a terminated string. Only rare forms (hexadecimal, inf, nan,
// out of range) come here.
double slowParse(const char* text, const char* end, const char*& next)
{
    char local[512];
    std::string heap;
    const size_t n = size_t(end - text);
    char* copy = local;
    if (n >= sizeof local) {
        heap.assign(text, n);
        copy = heap.data();
    } else {
        std::memcpy(local, text, n);
        local[n] = '\0';
    }
    char* stop = nullptr;
    const double v = strtod_l(copy, &stop, cLocale());
    next = text + (stop - copy);
    return v;
}

}  // namespace

double parseDouble(const char* text, const char* end, const char*& next)
{
    // Set first, so that the early returns of 0 report that no number was found.
    next = text;
    const char* p = text;
    // strtod skips leading white space.
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    if (p >= end)
        return 0.0;
    const char* body = p;
    bool negative = false;
    // from_chars refuses a plus sign, so the sign is taken off here and put back at the end.
    if (*body == '+' || *body == '-') {
        negative = *body == '-';
        ++body;
    }
    if (body >= end)
        return 0.0;
    // from_chars would read 0x1F as 0 and stop at the x, where strtod reads 31.
    const bool hexadecimal = body + 1 < end && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    if (hexadecimal || !(isDigit(*body) || *body == '.'))
        return (hexadecimal || *body == 'i' || *body == 'I' || *body == 'n' || *body == 'N')
                   ? slowParse(text, end, next)
                   : 0.0;
    double value = 0.0;
    const auto result = std::from_chars(body, end, value, std::chars_format::general);
    // from_chars leaves value unmodified here, while strtod answers a huge or tiny value.
    if (result.ec == std::errc::result_out_of_range)
        return slowParse(text, end, next);
    if (result.ec != std::errc())
        return 0.0;
    next = result.ptr;
    return negative ? -value : value;
}

// With a comma as delimiter, ",,a,b" gives a and b. text must not be an element of list, which is
// emptied first.
void splitTokens(std::vector<std::string>& list, const std::string& text, const std::string& delimiters)
{
    list.clear();
    size_t at = text.find_first_not_of(delimiters);
    while (at != std::string::npos) {
        const size_t stop = text.find_first_of(delimiters, at);
        list.push_back(text.substr(at, stop == std::string::npos ? std::string::npos : stop - at));
        at = stop == std::string::npos ? stop : text.find_first_not_of(delimiters, stop);
    }
}

BufferedReader::BufferedReader(QFile& f, size_t bufferSize) : file(f), buffer(std::max<size_t>(bufferSize, 4096))
{
    fileLeft = std::max<int64_t>(file.size() - file.pos(), 0);
}

bool BufferedReader::rewind()
{
    if (!file.seek(0))
        return false;
    pos = end = 0;
    atEnd = false;
    fileLeft = std::max<int64_t>(file.size(), 0);
    return true;
}

// Tries to have wanted unread bytes, and answers whether there are any at all: near the end of the
// file there may be fewer, so callers check end - pos.
bool BufferedReader::fill(size_t wanted)
{
    if (end - pos >= wanted)
        return true;
    if (atEnd)
        return end > pos;
    if (pos > 0) {
        std::memmove(buffer.data(), buffer.data() + pos, end - pos);
        end -= pos;
        pos = 0;
    }
    if (buffer.size() < wanted)
        buffer.resize(wanted);
    while (end < buffer.size() && end - pos < wanted) {
        const qint64 got = file.read(buffer.data() + end, qint64(buffer.size() - end));
        // A read error counts as the end of the file too.
        if (got <= 0) {
            atEnd = true;
            fileLeft = 0;
            break;
        }
        end += size_t(got);
        fileLeft = std::max<int64_t>(fileLeft - got, 0);
    }
    return end > pos;
}

bool BufferedReader::nextPiece(const char*& text, size_t& length)
{
    if (!fill(255))
        return false;
    const size_t available = std::min<size_t>(end - pos, 255);
    const char* start = buffer.data() + pos;
    const void* lineEnd = std::memchr(start, '\n', available);
    length = lineEnd ? size_t(static_cast<const char*>(lineEnd) - start) + 1 : available;
    text = start;
    pos += length;
    return true;
}

bool BufferedReader::nextLine(const char*& text, size_t& length)
{
    if (!fill(1))
        return false;
    // Counts from pos, not from the buffer's start, because fill moves the data; bytes already
    // searched are not searched again.
    size_t searched = 0;
    for (;;) {
        const char* start = buffer.data() + pos;
        const void* lineEnd = std::memchr(start + searched, '\n', end - pos - searched);
        if (lineEnd) {
            length = size_t(static_cast<const char*>(lineEnd) - start);
            text = start;
            pos += length + 1;
            return true;
        }
        searched = end - pos;
        if (atEnd) {
            length = searched;
            text = start;
            pos = end;
            return true;
        }
        // A line longer than what is buffered: make room for more of it.
        const size_t wanted = searched + std::max<size_t>(searched, 4096);
        if (!fill(wanted) && end == pos)
            return false;
        // Nothing more came, so the next pass hands out the rest as a last line without a break.
        if (end - pos == searched && atEnd)
            continue;
    }
}

bool BufferedReader::nextWord(const char*& text, size_t& length)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    for (;;) {
        if (!fill(1))
            return false;
        while (pos < end && blank(buffer[pos]))
            ++pos;
        if (pos < end)
            break;
    }
    size_t n = 0;
    for (;;) {
        while (pos + n < end && !blank(buffer[pos + n]))
            ++n;
        if (pos + n < end || atEnd)
            break;
        // The word touches the end of the buffered bytes and may go on, so more is fetched; n
        // still fits, as it counts from pos.
        const size_t before = end - pos;
        fill(before + std::max<size_t>(before, 4096));
        if (end - pos == before)
            break;
    }
    text = buffer.data() + pos;
    length = n;
    // The blank after the word stays unread, so skipLine after a line's last word drops just that
    // line.
    pos += n;
    return n > 0;
}

void BufferedReader::skipLine()
{
    const char* text;
    size_t length;
    nextLine(text, length);
}
