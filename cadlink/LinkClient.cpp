/*
 * Runs a request and reply protocol over one TCP channel: a command goes out as a line of text,
 * and the answer comes back as little-endian words, doubles and counted text. The functions share
 * commandSocket, which makeConnection or useLinkCommandSocket creates and closeConnection deletes.
 * Replies carry no mark of the command they belong to, so a function has to read exactly what its
 * command returns, or the next one starts inside an old reply. Nothing here locks, so calls from
 * two threads would mix their replies.
 */
#include "LinkClient.h"

#include "LinkSharedMemory.h"

#include "core/Seam.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

int linkConnected = 0;
// Filled by getVersion and 0 until then. The value 2 makes the clash commands take the path of
// answeredAsUnknown, so getVersion has to run before them. Closing the channel does not reset it.
int linkPeerKind = 0;
int linkPeerVersion = 0;
char linkCellFolder[kLinkCellFolderSpace] = {};
// Selects which of two commands getCellPath sends.
bool linkSendsCellPathV7 = false;
// Changes several return values below, has unchanged views sent again and has pictures marked
// after they arrive.
bool linkLibraryBuild = false;
void (*linkMapAreasHook)() = nullptr;
// Listed by its setter; constant-initialised, as the link library sets it
// while it is being loaded.
const SeamListing listedMapAreasHook("useLinkSharedMemory", [] { return linkMapAreasHook != nullptr; });

namespace {

// Owned here; null means there is no channel. A pointer taken from linkCommandSocket dies with
// closeConnection.
LinkSocket* commandSocket = nullptr;
bool areasMapped = false;
// Grows to the largest block received and is reused; readBlockReply hands out pointers into it.
std::vector<char> replyBuffer;
// The last line sent for each view, so that an unchanged view need not be sent again.
std::string keptViewLines[kLinkViewCount];
LinkViewMatrices viewMatrices[kLinkViewCount];

bool validView(int view) { return view >= 0 && view < kLinkViewCount; }

// Reads one little-endian word; false (and the channel left for the caller
// to judge) when it did not arrive.
bool readInt32(std::int32_t& value)
{
    unsigned char bytes[4];
    if (!commandSocket || commandSocket->receiveAll(bytes, 4) < 0)
        return false;
    // The bytes are widened to unsigned first, as shifting a high byte by 24 could run into the
    // sign bit of an int. Bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                      static_cast<std::uint32_t>(bytes[2]) << 16 |
                                      static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

bool readFloat64(double& value)
{
    unsigned char bytes[8];
    if (!commandSocket || commandSocket->receiveAll(bytes, 8) < 0)
        return false;
    std::uint64_t bits = 0;
    // Goes from the last byte to the first, so byte 0 ends up lowest whatever the byte order of
    // this machine; the bits are then copied unchanged into the double.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    std::memcpy(&value, &bits, 8);
    return true;
}

// Stops at the first number that does not arrive: those before it are already stored, those after
// it keep the caller's values.
bool readFloat64s(double* values, int count)
{
    bool all = true;
    for (int i = 0; i < count && all; ++i)
        all = readFloat64(values[i]);
    return all;
}

// Drops n bytes of the reply.
bool skipBytes(std::int32_t n)
{
    char scratch[4096];
    while (n > 0) {
        // 10000 bytes go in pieces of 4096, 4096 and 1808. The scratch buffer limits the piece,
        // not the total.
        const int part = n < static_cast<std::int32_t>(sizeof scratch) ? n : static_cast<int>(sizeof scratch);
        if (commandSocket->receiveAll(scratch, part) < 0)
            return false;
        n -= part;
    }
    return true;
}

// A count the peer sent that cannot be right: the rest of the channel
// would be read out of step, so it is closed.
bool countRefused(std::int32_t n, std::int32_t cap)
{
    if (n >= 0 && n <= cap)
        return false;
    std::printf("Bad reply length %d. Connection closed\n", static_cast<int>(n));
    std::fflush(stdout);
    closeConnection();
    return true;
}

// Reads an int32 n and n bytes of text into `out` (space bytes, NUL
// included), cutting what does not fit and dropping it. False when the
// reply failed or the length was refused.
bool readCountedText(char* out, std::size_t space)
{
    if (out && space)
        out[0] = '\0';
    std::int32_t n = 0;
    if (!readInt32(n) || countRefused(n, kLinkMaxReplyText))
        return false;
    // receiveAll reports a length of 0 as a failure, so an empty text has to return here.
    if (n == 0)
        return true;
    // One byte is kept back for the NUL: a text of 300 bytes into a space of 256 keeps 255 and
    // skips 45. Without an output buffer nothing is kept and the whole text is skipped.
    const std::size_t keep = out && space ? std::min<std::size_t>(static_cast<std::size_t>(n), space - 1) : 0;
    if (keep > 0 && commandSocket->receiveAll(out, static_cast<int>(keep)) < 0)
        return false;
    if (out && space)
        out[keep] = '\0';
    return skipBytes(n - static_cast<std::int32_t>(keep));
}

bool sendLine(const char* line)
{
    if (!commandSocket)
        return false;
    const int length = static_cast<int>(std::strlen(line));
    return commandSocket->sendText(line, length) == length;
}

// "%s" fields: a line end inside them would start a second command.
std::string oneLine(const char* text)
{
    // A null text becomes an empty field.
    std::string out = text ? text : "";
    for (char& c : out)
        if (c == '\n' || c == '\r')
            c = ' ';
    return out;
}

// Sends a line and reads the one int32 the clash server answers with.
bool answeredAsUnknown(const char* line);

// Returns 0 only when the modelling program refused the command. The 1 also covers a missing
// connection or reply, so `word` is written only when one arrived and should be set beforehand.
int sendAndReadWord(const char* line, std::int32_t* word = nullptr)
{
    if (!commandSocket)
        return 1;
    if (answeredAsUnknown(line))
        return 0;
    sendLine(line);
    std::int32_t value = 0;
    if (readInt32(value) && word)
        *word = value;
    return 1;
}

// For commands without a reply. The result is 1 even when nothing was sent.
int sendOnly(const char* line)
{
    if (commandSocket)
        sendLine(line);
    return 1;
}

// The modelling program answers a clash server's command with the one
// int32 0 of a word it does not know. Reading the clash server's reply
// words instead would wait for bytes that never come, or read the next
// command's reply out of step: such a command reads that word and fails.
bool answeredAsUnknown(const char* line)
{
    // False means that nothing was sent and the caller has to send the line itself. True means
    // that the line has gone out and its answer is used up, so sending it again would leave an
    // unread word in the channel.
    if (!commandSocket || linkPeerKind != 2)
        return false;
    sendLine(line);
    std::int32_t word = 0;
    readInt32(word);
    return true;
}

// Waits for the reply word and drops its value, so the channel is in step for the next command.
int sendWithWord(const char* line)
{
    if (answeredAsUnknown(line))
        return 0;
    int reply = 0;
    sendParametres(line, &reply);
    return 1;
}

int clashSendOnly(const char* line)
{
    if (answeredAsUnknown(line))
        return 0;
    return sendOnly(line);
}

}  // namespace

LinkSocket::LinkSocket() = default;
LinkSocket::~LinkSocket() { close(); }

// Reads text in the layout of /proc/net/tcp and returns false when a listener that could take our
// connection to `port` belongs to another user. Finding no such listener counts as true.
bool linkListenerOwnedBy(const std::string& procNetTcp, std::uint16_t port, unsigned uid)
{
    std::istringstream lines(procNetTcp);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        unsigned owner = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> owner))
            continue;
        // Rows of established connections can show the same port, so only listeners are compared.
        if (state != "0A")  // listening
            continue;
        const auto colon = local.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string address = local.substr(0, colon);
        const unsigned long localPort = std::strtoul(local.substr(colon + 1).c_str(), nullptr, 16);
        // Addresses as the kernel prints them: 127.0.0.1 is 0100007F, and an
        // IPv6 listener on any address, or on 127.0.0.1 mapped, takes our
        // IPv4 connection as well.
        const bool any = address.find_first_not_of('0') == std::string::npos;
        const bool ours = any || address == "0100007F" || address == "0000000000000000FFFF00000100007F";
        if (ours && localPort == port && owner != uid)
            return false;
    }
    return true;
}

bool LinkSocket::connectTo(const char* address, std::uint16_t port)
{
    close();
    // SOCK_CLOEXEC keeps programs started from this process from inheriting the channel.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket_ < 0) {
        std::printf("Invalid Socket %d. Program Aborted\n\n", errno);
        std::fflush(stdout);
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = inet_addr(address);
    bool made = socket_ >= 0 && ::connect(socket_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    // Both tables are read, since an IPv6 listener appears only in the second and may still accept
    // an IPv4 connection. A listener of another user turns the made connection into a failed one.
    for (const char* tablePath : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        if (!made)
            break;
        std::ifstream table(tablePath);
        std::stringstream text;
        text << table.rdbuf();
        made = linkListenerOwnedBy(text.str(), port, static_cast<unsigned>(getuid()));
    }
    if (!made) {
        std::printf("Connect Error. Program aborted\n");
        std::fflush(stdout);
        if (socket_ >= 0)
            ::close(socket_);
        // Reset so that a later close() does not close a descriptor number that may belong to
        // something else by then.
        socket_ = -1;
        return false;
    }
    // One short line and its reply at a time: no waiting for more to send.
    const int one = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    connected_ = true;
    return true;
}

int LinkSocket::sendText(const char* bytes, int count)
{
    int sent = 0;
    while (sent < count) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a channel
        // closed by the peer into an error result instead of a SIGPIPE, which would end the
        // process by default.
        const ssize_t part = ::send(socket_, bytes + sent, static_cast<std::size_t>(count - sent), MSG_NOSIGNAL);
        if (part <= 0) {
            if (part < 0 && errno == EINTR)
                continue;
            break;
        }
        sent += static_cast<int>(part);
    }
    if (sent < count) {
        std::printf("Send Error.\n");
        std::fflush(stdout);
    }
    // Fewer than `count` means failure; the socket stays open and the caller decides what to do.
    return sent;
}

// A single recv, which may return fewer bytes than asked for; receiveAll is the one that waits for
// all of them.
int LinkSocket::receive(void* buffer, int count, int flags)
{
    return static_cast<int>(::recv(socket_, buffer, static_cast<std::size_t>(count), flags));
}

int LinkSocket::receiveAll(void* buffer, int n)
{
    // A length of 0 is reported as a failure too, so callers test for empty replies first.
    if (n <= 0)
        return -1;
    int got = 0;
    while (got < n) {
        const ssize_t part = ::recv(socket_, static_cast<char*>(buffer) + got, static_cast<std::size_t>(n - got), 0);
        if (part < 0 && errno == EINTR)
            continue;
        // 0 means that the peer closed the channel. Bytes received before that are in the buffer,
        // but their number is not reported.
        if (part <= 0)
            return -1;
        got += static_cast<int>(part);
    }
    return got;
}

void LinkSocket::close()
{
    // A second call finds nothing open and does nothing, so the destructor may follow an explicit
    // close.
    if (connected_ || socket_ >= 0) {
        connected_ = false;
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
    }
}

// Takes over the descriptor, which close() or the destructor will close. A negative one leaves the
// socket unconnected.
void LinkSocket::adopt(int fd)
{
    close();
    socket_ = fd;
    connected_ = fd >= 0;
}

LinkSocket* linkCommandSocket() { return commandSocket; }
std::size_t linkReplyBufferCapacity() { return replyBuffer.size(); }
const char* linkKeptViewLine(int view) { return validView(view) ? keptViewLines[view].c_str() : ""; }
const LinkViewMatrices& linkViewMatrices(int view)
{
    // A view out of range gets this blank set, so the returned reference refers to a real object
    // in either case.
    static const LinkViewMatrices none;
    return validView(view) ? viewMatrices[view] : none;
}

int makeConnection()
{
    // An existing channel is taken as good without asking the peer.
    if (commandSocket)
        return 1;
    commandSocket = new LinkSocket;
    if (commandSocket->connectTo(kLinkClientAddress, linkCommandPort())) {
        linkConnected = 1;
        // The hook runs at the first connection made while it is set, and not again after a
        // reconnect, as the flag is not cleared.
        if (!areasMapped && linkMapAreasHook) {
            areasMapped = true;
            linkMapAreasHook();
        }
        return 1;
    }
    // Back to null, so the next call tries again from the start.
    delete commandSocket;
    commandSocket = nullptr;
    linkConnected = 0;
    return 0;
}

// Replaces any current channel by a descriptor that is already open. The hook for mapping the
// areas does not run on this path.
void useLinkCommandSocket(int fd)
{
    closeConnection();
    commandSocket = new LinkSocket;
    commandSocket->adopt(fd);
    linkConnected = 1;
}

int closeConnection()
{
    if (commandSocket) {
        commandSocket->close();
        delete commandSocket;
        commandSocket = nullptr;
        linkConnected = 0;
    }
    return 1;
}

int cleanGlobals()
{
    closeConnection();
    // Swapping with an empty vector gives the memory back, where clear() would keep it. Pointers
    // from readBlockReply are invalid from here on.
    std::vector<char>().swap(replyBuffer);
    return 1;
}

// Returns -1 only when the channel exists and no word came back; with no channel it returns 1.
// `reply` is left alone in both cases, so the caller should set it first.
int sendParametres(const char* text, int* reply)
{
    if (!commandSocket)
        return 1;
    sendLine(text);
    std::int32_t word = 0;
    if (!readInt32(word))
        return -1;
    if (reply)
        *reply = word;
    return 1;
}

int readTextReply()
{
    if (commandSocket)
        readCountedText(nullptr, 0);
    // The number is fixed and says nothing about whether a text arrived.
    return 42;
}

// The block stays in the shared buffer, so it has to be used or copied before the next block is
// read. A result of 0 stands for an empty block as well as for a failure; on failure `data` and
// `length` are not written.
int readBlockReply(char** data, int* length)
{
    if (!commandSocket)
        return 0;
    std::int32_t n = 0;
    if (!readInt32(n) || countRefused(n, kLinkMaxReplyBlock))
        return 0;
    if (static_cast<std::size_t>(n) > replyBuffer.size()) {
        // The old block is released before the new one is allocated, so the two are not held
        // together and old bytes are not copied.
        std::vector<char>().swap(replyBuffer);
        // Rounds up to whole kilobytes, with one more when it fits exactly: 1000 gives 1024, and
        // 1024 gives 2048.
        replyBuffer.resize((static_cast<std::size_t>(n) / 1024 + 1) * 1024);
    }
    if (n > 0 && commandSocket->receiveAll(replyBuffer.data(), n) < 0) {
        // A block that broke off leaves the channel at an unknown place, so it cannot be used
        // further.
        closeConnection();
        return 0;
    }
    if (data)
        *data = replyBuffer.empty() ? nullptr : replyBuffer.data();
    if (length)
        *length = n;
    return n;
}

int getVersion(int* kind, int* version)
{
    if (kind)
        *kind = 0;
    if (version)
        *version = 0;
    if (!commandSocket)
        return 0;
    sendLine("getVersion \n");
    std::int32_t peerKind = 0, peerVersion = 0;
    if (!readInt32(peerKind) || !readInt32(peerVersion))
        return 0;
    char title[kLinkTitleSpace];
    // A title that fails while the channel remains is tolerated, as kind and version have already
    // arrived.
    if (!readCountedText(title, sizeof title) && !commandSocket)
        return 0;  // the title's length was refused and the channel closed
    if (kind)
        *kind = peerKind;
    if (version)
        *version = peerVersion;
    linkPeerKind = peerKind;
    linkPeerVersion = peerVersion;
    return peerKind;
}

int checkVersion(int a, int b, int c, int d)
{
    if (!commandSocket)
        return 0;
    char line[128];
    std::snprintf(line, sizeof line, "checkVersion %d %d %d %d\n", a, b, c, d);
    sendLine(line);
    std::int32_t r = 0;
    if (!readInt32(r))
        return 0;  // no answer is no acceptance
    // Other values than 0 and 1 become 2, negative ones included.
    return r == 0 ? 0 : r == 1 ? 1
                               : 2;
}

int requestView(int* width, int* height, int* bytesPerPixel, int* /*unused1*/, int* /*unused2*/, int view)
{
    if (!commandSocket)
        return linkLibraryBuild ? 1 : -1;
    char line[64];
    std::snprintf(line, sizeof line, "Picture %d\n", view);
    sendLine(line);
    // The fourth word is read only to keep the channel in step; its value is not used.
    std::int32_t words[4];
    for (std::int32_t& word : words)
        if (!readInt32(word))
            return -1;
    // A picture the area cannot hold is no picture: whoever draws it reads
    // width x height x bytes from the area.
    // Each factor is checked before the product is formed: two large
    // sizes times four would not fit even in 64 bits.
    const bool sane = words[0] > 0 && words[1] > 0 && (words[2] == 3 || words[2] == 4);
    const std::int64_t bytes =
        sane ? static_cast<std::int64_t>(words[0]) * words[1] * words[2] : 0;
    // A refused picture still returns 1, so the caller has to look at width and height, which are
    // then both 0.
    if (!sane || bytes > static_cast<std::int64_t>(kLinkPictureAreaSize))
        words[0] = words[1] = 0;
    if (width)
        *width = words[0];
    if (height)
        *height = words[1];
    if (bytesPerPixel)
        *bytesPerPixel = words[2];
    if (linkLibraryBuild && words[0] > 0)
        markTentativeInPicture(view, words[0], words[1], words[2]);
    return 1;
}

int getPointPlastor(int x, int y, double* X, double* Y, double* Z)
{
    if (commandSocket) {
        char line[64];
        std::snprintf(line, sizeof line, "measurePoint %d %d \n", x, y);
        sendLine(line);
        double point[3] = {0, 0, 0};
        // On a broken reply the numbers that are missing stay 0.
        readFloat64s(point, 3);
        *X = point[0];
        *Y = point[1];
        *Z = point[2];
    }
    // Without a channel this judges the values the caller passed in, so they should be set to 0
    // beforehand. A measured point of exactly (0, 0, 0) counts as no point.
    return *X != 0 || *Y != 0 || *Z != 0;
}

int defineVolume(double cx, double cy, double cz, double sx, double sy, double sz, int flag)
{
    char line[512];
    std::snprintf(line, sizeof line, "defineVolume %f %f %f %f %f %f %d\n", cx, cy, cz, sx, sy, sz, flag);
    return sendOnly(line);
}

int resetVolume() { return sendOnly("resetVolume \n"); }

// As in getPointPlastor, the outputs keep the caller's values when there is no channel, and the
// result is then judged from those.
int getExtents(double* minX, double* minY, double* minZ, double* maxX, double* maxY, double* maxZ)
{
    if (commandSocket) {
        sendLine("getExtents\n");
        double values[6] = {};
        readFloat64s(values, 6);
        double* outputs[6] = {minX, minY, minZ, maxX, maxY, maxZ};
        for (int i = 0; i < 6; ++i)
            *outputs[i] = values[i];
    }
    // A scene whose lower corner is the origin still has extents.
    return *minX != 0 || *minY != 0 || *minZ != 0 || *maxX != 0 || *maxY != 0 || *maxZ != 0;
}

// The text lives in the global linkCellFolder, which the next call empties and fills again; keep a
// copy if it is needed longer.
const char* getCellPath()
{
    linkCellFolder[0] = '\0';
    if (!commandSocket)
        return linkCellFolder;
    sendLine(linkSendsCellPathV7 ? "getCellPathv7\n" : "getCellPathv8\n");
    readCountedText(linkCellFolder, sizeof linkCellFolder);
    return linkCellFolder;
}

int sendViewPointAcad(const double projection[16], const double modelView[16], int width, int height, int view)
{
    if (!validView(view))
        return 0;
    // Built piece by piece: "%lf" of a huge number is long, and the line
    // must be sent whole, never cut to a fixed buffer.
    std::string line = "viewPointAcad";
    // The longest finite double takes 317 characters in this format: a sign, 309 digits, the point
    // and 6 decimals.
    char number[400];
    for (int m = 0; m < 2; ++m) {
        const double* matrix = m == 0 ? projection : modelView;
        for (int i = 0; i < 16; ++i) {
            std::snprintf(number, sizeof number, "%lf", matrix[i]);
            // Two spaces set off each row of four, except before the very first number, which
            // follows the command with one.
            line += (i % 4 == 0 && !(m == 0 && i == 0)) ? "  " : " ";
            line += number;
        }
    }
    std::snprintf(number, sizeof number, "  %d %d %d\n", width, height, view);
    line += number;
    // Compares the text as sent, so a change below the sixth decimal counts as no change.
    if (line == keptViewLines[view] && !linkLibraryBuild)
        return 0;
    keptViewLines[view] = line;
    int reply = 0;
    // With no answer the channel may be out of step, so it is closed. The matrices are kept below
    // all the same.
    if (sendParametres(line.c_str(), &reply) == -1)
        closeConnection();
    LinkViewMatrices& kept = viewMatrices[view];
    kept.known = true;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The input is row by row and the kept copy column by column: the element in row 0,
            // column 3 moves from index 3 to index 12.
            kept.projection[c * 4 + r] = projection[r * 4 + c];
            kept.modelView[c * 4 + r] = modelView[r * 4 + c];
        }
    kept.viewport[0] = 0;
    kept.viewport[1] = 0;
    kept.viewport[2] = width;
    kept.viewport[3] = height;
    return linkLibraryBuild ? 0 : 1;
}

// Builds a model view and an orthographic projection from a rotation, a centre and the extents of
// a box, then sends them with sendViewPointAcad. The three unnamed numbers are ignored.
int setUpViewPoint(const double rotation[9], double, double, double, double centreX, double centreY, double centreZ,
                   double extentX, double extentY, double extentZ, double width, double height, int view)
{
    double t[3] = {};
    if (!getSystemTranslation(&t[0], &t[1], &t[2])) {
        closeConnection();
        return linkLibraryBuild ? 1 : 0;
    }
    const double* R = rotation;
    double M[16] = {};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            M[r * 4 + c] = R[r * 3 + c];
        // The last column is -R * t, so the matrix turns a point p into R * (p - t): the
        // translation is taken off before rotating.
        M[r * 4 + 3] = -(R[r * 3] * t[0] + R[r * 3 + 1] * t[1] + R[r * 3 + 2] * t[2]);
    }
    M[15] = 1;
    const double d[3] = {centreX - t[0], centreY - t[1], centreZ - t[2]};
    double c[3];
    // The centre goes through the same steps, as the box is measured along the axes of the view.
    for (int r = 0; r < 3; ++r)
        c[r] = R[r * 3] * d[0] + R[r * 3 + 1] * d[1] + R[r * 3 + 2] * d[2];
    const double hx = extentX / 2, hy = extentY / 2, hz = extentZ / 2;
    // Bottom takes the larger y and top the smaller, which turns the picture over: with the centre
    // at 0 and an extent of 10, y = 5 lands at -1.
    const double left = c[0] - hx, right = c[0] + hx, bottom = c[1] + hy, top = c[1] - hy;
    // Distances run along negative z. A centre at z = -50 with an extent of 20 gives near 40 and
    // far 60, and these map to -1 and 1.
    const double nearZ = -c[2] - hz, farZ = hz - c[2];
    double P[16] = {};
    // The differences are the extents themselves, so none of the three may be 0.
    P[0] = 2 / (right - left);
    P[3] = -(right + left) / (right - left);
    P[5] = 2 / (top - bottom);
    P[7] = -(top + bottom) / (top - bottom);
    P[10] = -2 / (farZ - nearZ);
    P[11] = -(farZ + nearZ) / (farZ - nearZ);
    P[15] = 1;
    return sendViewPointAcad(P, M, static_cast<int>(width), static_cast<int>(height), view);
}

int getSystemTranslation(double* x, double* y, double* z)
{
    // For the modelling program answeredAsUnknown has already sent the line, and the test ends
    // there; for other peers it sends nothing and sendLine does.
    if (!commandSocket || answeredAsUnknown("systemTranslation\n") || !sendLine("systemTranslation\n"))
        return 0;
    double values[3] = {};
    readFloat64s(values, 3);
    *x = values[0];
    *y = values[1];
    *z = values[2];
    return 1;
}

int getScreenSize(int* width, int* height)
{
    if (!commandSocket)
        return 1;
    if (answeredAsUnknown("screenSize \n"))
        return 0;
    sendLine("screenSize \n");
    std::int32_t w = 0, h = 0;
    // Both outputs are written or neither, while the result is 1 either way; set them before the
    // call.
    if (readInt32(w) && readInt32(h)) {
        *width = w;
        *height = h;
    }
    return 1;
}

int getNoTieIns(int* count)
{
    std::int32_t word = 0;
    // The result of the exchange is not passed on: a modelling program leads to a count of 0 and a
    // return of 1.
    sendAndReadWord("tieInCount\n", &word);
    if (commandSocket && count)
        *count = word;
    return 1;
}

// Fills one entry of the arrays for each tie-in, so they need room for kLinkMaxTieIns of them.
// Returns the number read completely, which is smaller than the count sent when the reply breaks
// off.
int getNextTieIn(double points1[][3], double points2[][3], double values[], char* name1, char* name2, int* kind,
                 std::size_t nameSpace)
{
    if (!commandSocket || answeredAsUnknown("nextTieIn \n"))
        return 0;
    sendLine("nextTieIn \n");
    std::int32_t count = 0;
    if (!readInt32(count) || countRefused(count, kLinkMaxTieIns))
        return 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t tieKind = 0;
        if (!readInt32(tieKind) || !readFloat64s(points1[i], 3) || !readFloat64s(points2[i], 3) ||
            !readFloat64(values[i]))
            return static_cast<int>(i);
        *kind = tieKind;
        // There are only two name buffers: the first entry fills name1 and each later one name2,
        // so with three entries name2 holds the third. `kind` likewise keeps the last.
        char* into = i == 0 ? name1 : name2;
        // A refused length has closed the channel, and then even the entries already read are
        // reported as 0.
        if (!readCountedText(into, nameSpace))
            return commandSocket ? static_cast<int>(i) : 0;
        if (nameSpace && into[0] == '\0') {
            name1[0] = '\0';
            name2[0] = '\0';
        }
    }
    return static_cast<int>(count);
}

namespace {
// The peer answers each lasso command with a word and a text. The text is read only when the word
// arrived, and both are dropped.
int lassoExchange(const char* line)
{
    if (!commandSocket)
        return 1;
    if (answeredAsUnknown(line))
        return 0;
    int reply = 0;
    if (sendParametres(line, &reply) == 1)
        readTextReply();
    return 1;
}
}  // namespace

// First step of a lasso: the count goes out here, then the corners one by one with sendLassoPoint,
// then the mode with finishSendingLassoPoints.
int initSendingLassoPoints(int count)
{
    char line[64];
    std::snprintf(line, sizeof line, "command noOfVertices %d\n", count);
    return lassoExchange(line);
}

int sendLassoPoint(double x, double y, double z)
{
    char line[256];
    std::snprintf(line, sizeof line, "command positionOfVertex %f %f %f\n", x, y, z);
    return lassoExchange(line);
}

int finishSendingLassoPoints(int mode)
{
    char line[64];
    std::snprintf(line, sizeof line, "command lassoo %d\n", mode);
    return lassoExchange(line);
}

int sendCommandLine(const char* text, char** data, int* length)
{
    if (!commandSocket)
        return 1;
    // Built as a string, so a long command is not cut.
    const std::string line = "command " + oneLine(text) + " \n";
    if (answeredAsUnknown(line.c_str()))
        return 0;
    sendLine(line.c_str());
    std::int32_t first = 0;
    // The reply is one word and then a block. Without the word the start of the block is unknown,
    // so the channel is closed.
    if (!readInt32(first)) {
        closeConnection();
        return 0;
    }
    // A failed block still leads to a return of 1. Set `data` and `length` beforehand to tell the
    // cases apart; `data` points into the shared reply buffer.
    readBlockReply(data, length);
    return 1;
}

int setQuickClash(int destination)
{
    char line[64];
    std::snprintf(line, sizeof line, "setClashDestination %d\n", destination);
    return sendWithWord(line);
}

int toggleSeedPoints() { return clashSendOnly("toggle\n"); }

int fitPipe(double x, double y, double z, double* point1, double* point2, double* value)
{
    if (!commandSocket)
        return 1;
    char line[256];
    std::snprintf(line, sizeof line, "fitPipe %f %f %f  \n", x, y, z);
    if (answeredAsUnknown(line))
        return 0;
    sendLine(line);
    std::int32_t dropped = 0;
    // The first word is read only to reach the numbers. The outputs are filled in the order of the
    // reply, so one that breaks off leaves the later ones as they were.
    if (readInt32(dropped) && readFloat64s(point1, 3) && readFloat64s(point2, 3))
        readFloat64(*value);
    return 1;
}

int serverClash() { return clashSendOnly("clashMem \n"); }
int sserverClash() { return clashSendOnly("clashMem \n"); }
int serverAddClash() { return clashSendOnly("clashAdd \n"); }
// The Sync commands wait for a word from the server before returning, while the others return as
// soon as the line is sent.
int serverAddClashSync() { return sendAndReadWord("clashAddSync \n"); }
int serverAddDemolishSync() { return sendAndReadWord("clashAddSync 1\n"); }
int serverClashList() { return clashSendOnly("clashList \n"); }
int serverObjects() { return clashSendOnly("objectsMem \n"); }
int serverObjectsSync() { return sendAndReadWord("objectsMemSync \n"); }
int serverObjectsBubbleSync() { return sendAndReadWord("objectsMemBubbleSync \n"); }

int getPointOfInterest(double* x, double* y, double* z)
{
    if (!commandSocket)
        return 1;
    if (answeredAsUnknown("getPointOfInterest\n"))
        return 0;
    sendLine("getPointOfInterest\n");
    double values[3] = {};
    // Read into a local array first, so the caller's point changes as a whole or not at all.
    if (readFloat64s(values, 3)) {
        *x = values[0];
        *y = values[1];
        *z = values[2];
    }
    return 1;
}

int getClashOfInterest(double point1[3], double point2[3], double point3[3], int* value1, int* value2)
{
    if (!commandSocket)
        return 1;
    if (answeredAsUnknown("getClashOfInterest\n"))
        return 0;
    sendLine("getClashOfInterest\n");
    std::int32_t first = 0, second = 0;
    // The points are read straight into the caller's arrays and may be partly changed when the
    // reply breaks off; the two values are written only after everything before the text has
    // arrived.
    if (!readFloat64s(point1, 3) || !readFloat64s(point2, 3) || !readFloat64s(point3, 3) || !readInt32(first) ||
        !readInt32(second))
        return 1;
    *value1 = first;
    *value2 = second;
    char text[kLinkClashTextSpace];
    // The text is not handed on, but it has to be taken out of the channel.
    readCountedText(text, sizeof text);
    return 1;
}

int getClashType(int* type)
{
    std::int32_t word = 0;
    if (!commandSocket)
        return 1;
    if (answeredAsUnknown("getClashType\n"))
        return 0;
    sendLine("getClashType\n");
    if (readInt32(word))
        *type = word;
    return 1;
}

int setClashName(unsigned index, const char* text)
{
    char line[64];
    std::snprintf(line, sizeof line, "clashNameEntry %u ", index);
    // Only the index goes through the fixed buffer; the name is appended as a string and may be of
    // any length. Index 3 with a line end between "Pump" and "A" is sent as "clashNameEntry 3 Pump
    // A".
    return sendWithWord((line + oneLine(text) + "\n").c_str());
}

int setClashFileName(const char* path) { return sendWithWord(("dgnFile " + oneLine(path) + "\n").c_str()); }
// These commands return 1 once the exchange is over, whether or not a word came back, and 0 when
// the peer is the modelling program.
int clearClashNames() { return sendWithWord("clearClashNames\n"); }
int clearDemolishList() { return sendWithWord("clearDemoList\n"); }
int clearClashList() { return sendWithWord("clearClashList\n"); }
int clearObjectList() { return sendWithWord("clearObjects\n"); }
int findObjects() { return sendWithWord("findObjects\n"); }
int sendLimitClash() { return sendWithWord("limitClash\n"); }
int sendUnLimitClash() { return sendWithWord("unLimitClash\n"); }
int sendWaster() { return sendWithWord("waster\n"); }
