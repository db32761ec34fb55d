#pragma once
// What the link tests share: an application object for the event loop, a
// reply recorder standing in for the command peer, and helpers that read
// the little-endian replies.

#include "LinkServer.h"
#include "tests/support/FreeLinkPorts.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstring>
#include <string>
#include <vector>

inline QCoreApplication& linkTestApplication()
{
    static int argc = 1;
    static char name[] = "cadlinkserver_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
    return *QCoreApplication::instance();
}

// Resets the process-wide link state and workers, and records the replies
// that would go to the command peer.
class LinkReplyRecorder {
public:
    LinkReplyRecorder()
    {
        linkState().linkCommandPeer = nullptr;
        linkState().linkImportPeer = nullptr;
        linkState().currentLinkView = LinkViewpoint{};
        linkState().matricesInForce = false;
        linkState().extentsKnown = false;
        linkState().pictureArea = nullptr;
        linkState().renderArea = nullptr;
        linkState().applicationTitle = "Vandrel";
        linkState().programPath = "C:\\A\\bin\\vandrel.exe";
        linkWorkers() = LinkWorkers{};
        linkWorkers().log = [this](const std::string& text) { log.push_back(text); };
        if (linkCommandTable().empty())
            buildLinkCommandTable(linkCommandTable());
        buffer.open(QIODevice::ReadWrite);
        linkState().linkCommandPeer = &buffer;
    }
    ~LinkReplyRecorder()
    {
        linkState().linkCommandPeer = nullptr;
        linkState().pictureArea = nullptr;
        linkState().renderArea = nullptr;
        linkWorkers() = LinkWorkers{};
    }

    bool run(const std::string& line) { return dispatchLinkCommand(linkCommandTable(), line); }
    // The bytes replied since the last take.
    std::string take()
    {
        std::string bytes(buffer.data().constData(), static_cast<std::size_t>(buffer.data().size()));
        buffer.buffer().clear();
        buffer.seek(0);
        return bytes;
    }

    QBuffer buffer;
    std::vector<std::string> log;
};

inline std::string int32Bytes(std::initializer_list<std::int32_t> values)
{
    std::string out;
    for (auto v : values)
        appendLinkInt32(out, v);
    return out;
}

inline std::string float64Bytes(std::initializer_list<double> values)
{
    std::string out;
    for (auto v : values)
        appendLinkFloat64(out, v);
    return out;
}
