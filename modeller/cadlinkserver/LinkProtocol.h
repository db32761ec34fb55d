#pragma once
// The wire format of the CAD link, shared by the server, the import-channel
// senders and the tests that play the CAD peer: little-endian 32-bit
// integers and 64-bit floats, counted texts, and the text fields of the
// one-line commands.

#include "core/LinkPorts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::int32_t kLinkAck = 42;
constexpr std::int32_t kLinkNak = 0;
// Peer kind and link version that "getVersion" reports.
constexpr std::int32_t kLinkPeerKind = 2;
constexpr std::int32_t kLinkVersion = 380004;

// Both shared areas hold exactly this many bytes.
constexpr std::size_t kLinkAreaSize = 5242880;
// The value a freshly created area holds at offset 0.
constexpr std::int32_t kLinkAreaMarker = 43;
// Triangles start here in the render area; vertices lie below.
constexpr std::size_t kLinkTriangleOffset = 0x10000;
constexpr int kLinkMaxVertices = static_cast<int>(kLinkTriangleOffset / 24);                     // 2730
constexpr int kLinkMaxTriangles = static_cast<int>((kLinkAreaSize - kLinkTriangleOffset) / 12);  // 431445
// A command line longer than this closes its connection.
constexpr std::size_t kLinkMaxLineLength = 65536;
// Connections a port keeps; a further one closes the oldest.
constexpr int kLinkMaxConnections = 4;

void appendLinkInt32(std::string& out, std::int32_t value);
void appendLinkFloat64(std::string& out, double value);
// int32 n, then the n bytes of the text (no NUL).
void appendLinkCountedText(std::string& out, std::string_view text);
std::int32_t linkInt32At(const unsigned char* bytes);
double linkFloat64At(const unsigned char* bytes);

// Reads the fields of one command line in order. A field that is missing or
// not a number reads as 0; a real that is not finite (or a float32 field out
// of range) reads as 0 and marks the line, so that its command is refused.
// Numbers are read in the C convention whatever the process locale.
class LinkLineReader {
public:
    explicit LinkLineReader(std::string_view line);

    std::string readLinkWord();
    std::int32_t readLinkInt();
    double readLinkDouble();
    // Three reals read with single precision and widened.
    void readLinkVector(float out[3]);
    float readLinkFloat();

    bool sawNonFinite() const { return nonFinite_; }

private:
    std::string_view nextField();

    std::string_view rest_;
    bool nonFinite_ = false;
};

// The first word of a command line (empty for a blank line).
std::string linkCommandWord(std::string_view line);

// The peer version this program accepts in "checkVersion".
bool isSupportedLinkClientVersion(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

// Writes the transpose of a rows x columns matrix held row by row.
void transposeMatrix(int rows, int columns, const double* source, double* destination);

// "getVersion": kind, version, counted title.
std::string linkVersionReply(std::string_view title);
// "getCellPathv7" and "getCellPathv8" for a program at `programPath` (a
// suite path): the parent of its folder, ending in a backslash, then
// "cellV7Libs\" or "\cellV8Libs\" (that separator stays doubled, as the
// peers expect), as a counted text.
std::string linkCellPathV7Reply(const std::string& programPath);
std::string linkCellPathV8Reply(const std::string& programPath);

// One triangle of the render area, with the unit face normal of its
// vertices in their listed order.
struct LinkTriangle {
    double a[3], b[3], c[3];
    double normal[3];
};

// The n triangles of the render area (at least kLinkAreaSize bytes). A
// triangle naming a vertex outside 1..2730, or one whose vertices are not
// finite, is skipped. n must lie in 0..kLinkMaxTriangles.
std::vector<LinkTriangle> readLinkTriangles(const unsigned char* area, int n);

// The owner of a loopback TCP connection, from the text of /proc/net/tcp:
// the uid of the socket whose local port is `peerPort` and whose remote
// port is `serverPort`, both on 127.0.0.1. -1 when no such line exists.
long loopbackSocketOwner(std::string_view procNetTcp, std::uint16_t peerPort, std::uint16_t serverPort);

// Splits the bytes of a command connection into lines: each complete line
// (up to its line feed, which is dropped) in arrival order; an incomplete
// one waits for more bytes. A line longer than kLinkMaxLineLength, complete
// or not, marks the connection as flooded, after which nothing is given.
class LinkLineFramer {
public:
    void append(const char* bytes, std::size_t size);
    bool nextLine(std::string& line);
    bool flooded() const { return flooded_; }
    std::size_t pending() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;
    bool flooded_ = false;
};
