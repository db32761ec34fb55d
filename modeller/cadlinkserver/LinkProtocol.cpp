/*
 * Turns CAD link data into bytes and back, and applies the limits that keep peer input within
 * bounds. Incoming bytes pass through LinkLineFramer, which cuts them into lines, and
 * LinkLineReader then consumes a line field by field from left to right. Replies are built by
 * appending to a string, with the byte order written out by shifts so that it doesn't depend on
 * the host. Two further readers work on outside data: one extracts triangles from a shared area,
 * the other finds a socket's owner in the kernel's connection table.
 */
#include "LinkProtocol.h"

#include "core/PathFunctions.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool isFieldSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The number at the start of a field, as from_chars reads it; a leading
// plus sign is taken as the C library takes it.
template <typename T>
bool parseLeading(std::string_view field, T& value)
{
    // std::from_chars refuses a plus sign, so one is removed here: "+5" reads as 5, while "++5"
    // fails at the next check.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    if (field.empty() || field.front() == '+')
        return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    // Characters after the number are not an error: "12abc" gives 12, and an integer read of "3.7"
    // gives 3.
    return result.ec == std::errc();
}

}  // namespace

void appendLinkInt32(std::string& out, std::int32_t value)
{
    // The shifts work on the unsigned bit pattern, so negative values need no special case: 42
    // becomes 2A 00 00 00 and -1 becomes FF FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                           static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
    out.append(bytes, 4);
}

void appendLinkFloat64(std::string& out, double value)
{
    std::uint64_t u;
    std::memcpy(&u, &value, 8);
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((u >> (8 * i)) & 0xff);
    out.append(bytes, 8);
}

void appendLinkCountedText(std::string& out, std::string_view text)
{
    appendLinkInt32(out, static_cast<std::int32_t>(text.size()));
    out.append(text.data(), text.size());
}

std::int32_t linkInt32At(const unsigned char* bytes)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    const std::uint32_t u = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
                            (std::uint32_t(bytes[3]) << 24);
    return static_cast<std::int32_t>(u);
}

double linkFloat64At(const unsigned char* bytes)
{
    std::uint64_t u = 0;
    // Starts at the most significant byte, the last one stored, so each shift makes room for the
    // next lower byte.
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | bytes[i];
    double value;
    std::memcpy(&value, &u, 8);
    return value;
}

LinkLineReader::LinkLineReader(std::string_view line) : rest_(line) {}

std::string_view LinkLineReader::nextField()
{
    // Runs of separators count as one, and at the end of the line the result is an empty field,
    // however often it is asked for. The field is a view into the caller's text, which must
    // outlive the reader.
    std::size_t i = 0;
    while (i < rest_.size() && isFieldSeparator(rest_[i]))
        ++i;
    std::size_t j = i;
    while (j < rest_.size() && !isFieldSeparator(rest_[j]))
        ++j;
    const std::string_view field = rest_.substr(i, j - i);
    rest_.remove_prefix(j);
    return field;
}

std::string LinkLineReader::readLinkWord() { return std::string(nextField()); }

std::int32_t LinkLineReader::readLinkInt()
{
    std::string_view field = nextField();
    long long value = 0;
    if (!parseLeading(field, value)) {
        // Digits beyond 64 bits read as the limit of their sign, as the C
        // library reads them.
        if (!field.empty() && field.front() == '+')
            field.remove_prefix(1);
        // The failed parse doesn't say why it failed, so a second one separates a number too
        // large, which is clamped, from text that is no number, which gives 0.
        long long probe = 0;
        const auto r = std::from_chars(field.data(), field.data() + field.size(), probe);
        if (r.ec != std::errc::result_out_of_range)
            return 0;
        value = field.front() == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    }
    // Out-of-range values are clamped rather than wrapped: "99999999999" fits 64 bits and comes
    // back as 2147483647.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

double LinkLineReader::readLinkDouble()
{
    const std::string_view field = nextField();
    double value = 0.0;
    std::string_view text = field;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // A magnitude beyond the doubles: it would read as infinite.
        nonFinite_ = true;
        return 0.0;
    }
    if (result.ec != std::errc())
        return 0.0;
    // std::from_chars accepts "inf" and "nan" as numbers, so a successful parse still needs this
    // check.
    if (!std::isfinite(value)) {
        nonFinite_ = true;
        return 0.0;
    }
    return value;
}

float LinkLineReader::readLinkFloat()
{
    const double value = readLinkDouble();
    // A value such as 1e39 is finite as a double but exceeds the largest float, about 3.4e38, so
    // it is refused before the cast.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        nonFinite_ = true;
        return 0.0f;
    }
    return static_cast<float>(value);
}

void LinkLineReader::readLinkVector(float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = readLinkFloat();
}

std::string linkCommandWord(std::string_view line) { return LinkLineReader(line).readLinkWord(); }

bool isSupportedLinkClientVersion(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    return a == 3 && b == 80 && c == 0 && d == 4;
}

// The two matrices must not overlap, since elements would be overwritten before they are read. In
// a 2 x 3 matrix, row 0 column 2 moves from index 2 to index 2 * 2 + 0 = 4.
void transposeMatrix(int rows, int columns, const double* source, double* destination)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            destination[j * rows + i] = source[i * columns + j];
}

std::string linkVersionReply(std::string_view title)
{
    std::string out;
    appendLinkInt32(out, kLinkPeerKind);
    appendLinkInt32(out, kLinkVersion);
    appendLinkCountedText(out, title);
    return out;
}

std::string linkCellPathV7Reply(const std::string& programPath)
{
    std::string out;
    appendLinkCountedText(out, parentDirectory(programPath) + "cellV7Libs\\");
    return out;
}

std::string linkCellPathV8Reply(const std::string& programPath)
{
    std::string out;
    appendLinkCountedText(out, parentDirectory(programPath) + "\\cellV8Libs\\");
    return out;
}

std::vector<LinkTriangle> readLinkTriangles(const unsigned char* area, int n)
{
    std::vector<LinkTriangle> triangles;
    // The upper bound keeps the last entry inside the area: 65536 + 12 * 431445 = 5242876, within
    // its 5242880 bytes.
    if (!area || n <= 0 || n > kLinkMaxTriangles)
        return triangles;
    triangles.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const unsigned char* entry = area + kLinkTriangleOffset + 12 * static_cast<std::size_t>(i);
        const std::int32_t index[3] = {linkInt32At(entry), linkInt32At(entry + 4), linkInt32At(entry + 8)};
        LinkTriangle t{};
        double* corners[3] = {t.a, t.b, t.c};
        bool usable = true;
        for (int k = 0; k < 3 && usable; ++k) {
            // Indices count from 1. The highest, 2730, starts at byte 24 * 2729 = 65496 and ends
            // at 65520, below the first triangle. Checking before the address is formed keeps a
            // peer's index from reaching outside the vertex table.
            if (index[k] < 1 || index[k] > kLinkMaxVertices) {
                usable = false;
                break;
            }
            const unsigned char* vertex = area + 24 * static_cast<std::size_t>(index[k] - 1);
            for (int c = 0; c < 3; ++c) {
                corners[k][c] = linkFloat64At(vertex + 8 * c);
                if (!std::isfinite(corners[k][c]))
                    usable = false;
            }
        }
        // Skipped entries leave no gap, so the result can be shorter than n and its positions need
        // not match those in the area.
        if (!usable)
            continue;
        // The normal is (b - a) x (c - a): corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), and
        // swapping b and c flips it.
        const double u[3] = {t.b[0] - t.a[0], t.b[1] - t.a[1], t.b[2] - t.a[2]};
        const double v[3] = {t.c[0] - t.a[0], t.c[1] - t.a[1], t.c[2] - t.a[2]};
        double nx = u[1] * v[2] - u[2] * v[1];
        double ny = u[2] * v[0] - u[0] * v[2];
        double nz = u[0] * v[1] - u[1] * v[0];
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A triangle without area, or one so large that the length overflows, is kept with a zero
        // normal instead of being divided by zero or infinity.
        if (length > 0.0 && std::isfinite(length)) {
            nx /= length;
            ny /= length;
            nz /= length;
        } else {
            nx = ny = nz = 0.0;
        }
        t.normal[0] = nx;
        t.normal[1] = ny;
        t.normal[2] = nz;
        triangles.push_back(t);
    }
    return triangles;
}

long loopbackSocketOwner(std::string_view text, std::uint16_t peerPort, std::uint16_t serverPort)
{
    // Each line: "sl: local rem st tx:rx tr:when retrnsmt uid ...", with
    // addresses as hex of the address word in host order and hex ports.
    char wantLocal[32];
    char wantRemote[32];
    // The kernel prints the address word as the host reads it, so the bytes 7F 00 00 01 are
    // reinterpreted rather than converted: a little-endian host gives "0100007F". Port 8080
    // appears as "1F90".
    const std::uint32_t networkOrder = htonl(0x7F000001u);
    std::uint32_t loopback;  // 127.0.0.1 as the kernel prints it: its address word in host order
    std::memcpy(&loopback, &networkOrder, 4);
    std::snprintf(wantLocal, sizeof wantLocal, "%08X:%04X", loopback, peerPort);
    std::snprintf(wantRemote, sizeof wantRemote, "%08X:%04X", loopback, serverPort);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        LinkLineReader fields(line);
        std::string word[8];
        for (auto& w : word)
            w = fields.readLinkWord();
        // The peer's port is compared with the local column, because the wanted line is the peer's
        // end of the connection. The server's own end lists the ports the other way round and
        // doesn't match.
        if (word[1] != wantLocal || word[2] != wantRemote)
            continue;
        long uid = -1;
        if (!parseLeading(std::string_view(word[7]), uid) || uid < 0)
            return -1;
        return uid;
    }
    return -1;
}

void LinkLineFramer::append(const char* bytes, std::size_t size)
{
    if (flooded_)
        return;
    // Consumed bytes are dropped once they make up at least half the buffer, so a long run of
    // short lines doesn't move the remainder each time.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes, size);
}

bool LinkLineFramer::nextLine(std::string& line)
{
    if (flooded_)
        return false;
    // Call repeatedly after each append until it returns false; flooded() then tells a refused
    // connection from one waiting for bytes. A carriage return before the line feed stays in the
    // line, where LinkLineReader treats it as a separator.
    const std::size_t end = buffer_.find('\n', start_);
    if (end == std::string::npos) {
        // The limit also covers a line still arriving, so a peer that sends no line feed can't
        // grow the buffer endlessly: 65536 pending bytes pass, 65537 flood.
        if (buffer_.size() - start_ > kLinkMaxLineLength)
            flooded_ = true;
        return false;
    }
    if (end - start_ > kLinkMaxLineLength) {
        flooded_ = true;
        return false;
    }
    line.assign(buffer_, start_, end - start_);
    start_ = end + 1;
    return true;
}
