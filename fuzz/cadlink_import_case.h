#pragma once
// One CAD-side session from fuzz bytes: the bytes arrive on the import
// channel, where each message is read and made into elements of the
// recording host, and on the command channel, where the reply readers of
// the link client read them in a fixed order. Shared by the fuzz target
// and the test that reads its corpus back.
//
// Layout: byte 0 selects the peer kind (bit 0: the modelling program) and
// which channel gets the rest (bit 1: the command channel too).

#include "cadlink/LinkClient.h"
#include "cadlink/LinkImport.h"
#include "cadlink/plugin/Plugin.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace cadlink_import_case {

constexpr std::size_t kMaxInput = 60000;  // fits a socket pair's buffer

// Feeds bytes into one end of a socket pair and closes it for writing.
inline bool pair(const std::uint8_t* data, std::size_t size, int fds[2])
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    if (size && ::send(fds[1], data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    ::shutdown(fds[1], SHUT_WR);
    return true;
}

// Runs the session; false when an invariant broke.
inline bool run(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > kMaxInput)
        return true;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    cadHostReset();
    linkPeerKind = (mode & 1) ? 2 : 1;
    linkImportHandler = &makeImportedElements;
    linkCellFolder[0] = '\0';

    int fds[2];
    if (!pair(data, size, fds))
        return true;
    LinkSocket reader;
    reader.adopt(fds[0]);
    // Each message takes at least its name length: the loop must end.
    std::size_t messages = 0;
    while (receiveImportObject(reader) != -1)
        if (++messages > size)
            return false;
    reader.close();
    ::close(fds[1]);

    if (mode & 2) {
        int cmd[2];
        if (!pair(data, size, cmd))
            return true;
        useLinkCommandSocket(cmd[0]);
        int kind = 0, version = 0, w = 0, h = 0, b = 0, v1 = 0, v2 = 0, type = 0;
        getVersion(&kind, &version);
        getCellPath();
        static double p1[kLinkMaxTieIns][3], p2[kLinkMaxTieIns][3], values[kLinkMaxTieIns];
        char name1[256], name2[256];
        const int tieIns = getNextTieIn(p1, p2, values, name1, name2, &kind);
        if (tieIns < 0 || tieIns > kLinkMaxTieIns)
            return false;
        char* block = nullptr;
        int length = 0;
        sendCommandLine("x", &block, &length);
        if (length < 0 || static_cast<std::size_t>(length) > linkReplyBufferCapacity())
            return false;
        double a[3], c[3], e[3], X = 0, Y = 0, Z = 0;
        getClashOfInterest(a, c, e, &v1, &v2);
        requestView(&w, &h, &b, nullptr, nullptr, 0);
        if (static_cast<std::int64_t>(w) * h * b > static_cast<std::int64_t>(kLinkPictureAreaSize))
            return false;
        getExtents(&a[0], &a[1], &a[2], &c[0], &c[1], &c[2]);
        getPointPlastor(1, 1, &X, &Y, &Z);
        getClashType(&type);
        fitPipe(0, 0, 0, a, c, &X);
        initSendingLassoPoints(3);
        closeConnection();
        ::close(cmd[1]);
    }
    return true;
}

}  // namespace cadlink_import_case
