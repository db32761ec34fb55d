#pragma once
// One CAD-link session from fuzz bytes: the render area's vertices and
// triangles, then the bytes of the command connection, framed into lines
// and dispatched over a worker table that records what reaches it. Shared
// by the fuzz target and the test that reads its corpus back.
//
// Layout: uint16 LE v, v bytes at the render area's start (vertices);
// uint16 LE t, t bytes at its triangle offset; the rest is the connection.

#include "modeller/cadlinkserver/LinkServer.h"

#include <QBuffer>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cad_link_case {

// The bytes a known word's reply has (-1: depends on the line), for the
// check that every reply is whole.
inline long replySize(const std::string& word)
{
    if (word == "viewpoint" || word == "viewPointAcad" || word == "checkVersion" || word == "renderObject")
        return 4;
    if (word == "measurePoint")
        return 24;
    if (word == "getExtents")
        return 48;
    if (word == "Picture")
        return 16;
    if (word == "getVersion" || word == "getCellPathv7" || word == "getCellPathv8")
        return -1;
    if (linkCommandTable().count(word))
        return 0;
    return 4;  // unknown: int32 0
}

// Runs the session; false when an invariant broke.
inline bool run(const std::uint8_t* data, std::size_t size)
{
    static std::vector<unsigned char> picture(kLinkAreaSize);
    static std::vector<unsigned char> render(kLinkAreaSize);
    if (linkCommandTable().empty())
        buildLinkCommandTable(linkCommandTable());
    std::fill(render.begin(), render.begin() + kLinkTriangleOffset + 65536, 0);
    auto take = [&](std::size_t limit, std::size_t offset) {
        if (size < 2)
            return false;
        std::size_t n = data[0] | (std::size_t(data[1]) << 8);
        data += 2;
        size -= 2;
        n = std::min({n, size, limit});
        std::memcpy(render.data() + offset, data, n);
        data += n;
        size -= n;
        return true;
    };
    take(kLinkTriangleOffset, 0);
    take(65536, kLinkTriangleOffset);

    LinkState& state = linkState();
    QBuffer replies;
    replies.open(QIODevice::ReadWrite);
    state.linkCommandPeer = &replies;
    state.pictureArea = picture.data();
    state.renderArea = render.data();
    state.applicationTitle = "Vandrel";
    state.programPath = "C:\\A\\bin\\vandrel.exe";

    bool sound = true;
    LinkWorkers& workers = linkWorkers();
    workers = LinkWorkers{};
    workers.log = [](const std::string&) {};
    workers.renderLinkPicture = [&](const LinkPicture& s, unsigned char* area, std::size_t capacity,
                                    LinkPicture& written) {
        const std::uint64_t bytes = std::uint64_t(s.width) * std::uint64_t(s.height) * 4u;
        if (s.width <= 0 || s.height <= 0 || bytes > capacity)
            sound = false;
        else
            std::memset(area, 0x55, bytes);
        written = s;
        return true;
    };
    workers.renderLinkTriangles = [&](const std::vector<LinkTriangle>& triangles) {
        if (triangles.size() > static_cast<std::size_t>(kLinkMaxTriangles))
            sound = false;
    };
    workers.measurePoint = [](int, int, double p[3]) {
        p[0] = p[1] = p[2] = 1.0;
        return true;
    };

    LinkLineFramer framer;
    framer.append(reinterpret_cast<const char*>(data), size);
    std::string line;
    while (framer.nextLine(line)) {
        const qint64 before = replies.pos();
        dispatchLinkCommand(linkCommandTable(), line);
        const qint64 written = replies.pos() - before;
        const long expected = replySize(linkCommandWord(line));
        if (expected >= 0 && written != expected && !(expected == 4 && written == 0 && linkCommandTable().count(linkCommandWord(line)) == 0))
            sound = false;
        if (expected == -1 && written < 4)
            sound = false;
    }
    state.linkCommandPeer = nullptr;
    state.pictureArea = nullptr;
    state.renderArea = nullptr;
    workers = LinkWorkers{};
    return sound;
}

}  // namespace cad_link_case
