/*
 * Runs the link's servers over real loopback sockets, with clients and servers in one thread. No
 * test may block on a socket: pumpUntil() serves events until a condition holds, and both ends
 * move only then. The fixture opens a command and an import server and keeps the client sockets;
 * tests write lines from a client and read the replies back, or look at linkState() and
 * primitiveExportSettings() for the server's side. Further tests cover copyFile, a port already
 * taken and the port settings read from the environment.
 */
#include "LinkTestSupport.h"

#include "core/NativePath.h"
#include "modeller/export/PrimitiveWriters.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Serves events until `done` holds; gives up after a generous while so a
// broken server fails the test instead of hanging it.
bool pumpUntil(const std::function<bool()>& done)
{
    // Twenty seconds in all; the condition is tested before the time, so one that already holds
    // succeeds without serving an event.
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Each test gets new servers and a new recorder. Sockets are owned by peers, and the pointers
// handed to tests are borrowed from there until TearDown.
class LinkServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        linkTestApplication();
        link = std::make_unique<LinkReplyRecorder>();
        // Cleared so that a test waiting for a command peer sees its own connection and not one
        // left from before.
        linkState().linkCommandPeer = nullptr;
        commandServer = std::make_unique<WZSimpleServer>(linkCommandPort(), nullptr);
        importServer = std::make_unique<WZSimpleServer>(linkImportPort(), nullptr);
        ASSERT_TRUE(commandServer->isListening());
        ASSERT_TRUE(importServer->isListening());
    }
    void TearDown() override
    {
        // Clients go first, then the servers, and one round of events serves what their closing
        // left behind. The recorder goes last, so that it is still there during that round.
        peers.clear();
        commandServer.reset();
        importServer.reset();
        QCoreApplication::processEvents();
        link.reset();
    }

    QTcpSocket* connectPeer(std::uint16_t port)
    {
        auto* peer = new QTcpSocket;
        peers.emplace_back(peer);
        peer->connectToHost("127.0.0.1", port);
        // The client may count as connected before the server has accepted it, so tests that need
        // the server's side also wait for its peer pointer or connection count.
        EXPECT_TRUE(pumpUntil([&] { return peer->state() == QAbstractSocket::ConnectedState; }));
        return peer;
    }

    // Takes exactly n reply bytes from a peer.
    std::string readReply(QTcpSocket* peer, qint64 n)
    {
        // Bytes beyond n stay in the socket for a later read. If too few come, the wait fails and
        // the read gives what there is, so the caller's comparison shows it.
        EXPECT_TRUE(pumpUntil([&] { return peer->bytesAvailable() >= n; })) << "waiting for " << n << " bytes";
        return peer->read(n).toStdString();
    }

    std::unique_ptr<LinkReplyRecorder> link;
    std::unique_ptr<WZSimpleServer> commandServer;
    std::unique_ptr<WZSimpleServer> importServer;
    std::vector<std::unique_ptr<QTcpSocket>> peers;
};

TEST_F(LinkServerTest, HandlesEveryLineOfAPacketInOrderAndWaitsForAnIncompleteOne)
{
    QTcpSocket* peer = connectPeer(linkCommandPort());
    ASSERT_TRUE(pumpUntil([] { return linkState().linkCommandPeer != nullptr; }));
    peer->write("checkVersion 3 80 0 4\ngetVersion \n");
    // Two lines in one packet give two replies end to end: 4 bytes for the version check, then 12
    // bytes of integers and 7 letters.
    EXPECT_EQ(readReply(peer, 4 + 12 + 7), int32Bytes({42, 2, 380004, 7}) + "Vandrel");

    peer->write("checkVersion 3 80 0");
    peer->flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Had the unfinished line been run, its missing last number would have read as 0 and a reply
    // would be waiting here. The rounds of events above give the server time to make that mistake.
    EXPECT_EQ(peer->bytesAvailable(), 0);
    peer->write(" 4\n");
    EXPECT_EQ(readReply(peer, 4), int32Bytes({42}));
}

TEST_F(LinkServerTest, TheNewestCommandConnectionTakesTheReplies)
{
    QTcpSocket* first = connectPeer(linkCommandPort());
    ASSERT_TRUE(pumpUntil([] { return linkState().linkCommandPeer != nullptr; }));
    QIODevice* firstSide = linkState().linkCommandPeer;
    QTcpSocket* second = connectPeer(linkCommandPort());
    // A non-null pointer is not enough here, since the first connection already set it; it has to
    // have changed.
    ASSERT_TRUE(pumpUntil([&] { return linkState().linkCommandPeer && linkState().linkCommandPeer != firstSide; }));
    first->write("checkVersion 3 80 0 4\n");
    // Replies go to the current command peer and not to the connection that sent the line, so the
    // first asks and the second is answered.
    EXPECT_EQ(readReply(second, 4), int32Bytes({42}));
    EXPECT_EQ(first->bytesAvailable(), 0);

    // With the command peer gone, a line on the older connection gets no reply.
    second->disconnectFromHost();
    ASSERT_TRUE(pumpUntil([] { return linkState().linkCommandPeer == nullptr; }));
    first->write("checkVersion 3 80 0 4\n");
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(first->bytesAvailable(), 0);
    // Losing its place as command peer neither closes the older connection nor, when the newer one
    // leaves, gives the place back.
    EXPECT_EQ(first->state(), QAbstractSocket::ConnectedState);
}

TEST_F(LinkServerTest, AnOverlongLineClosesItsConnectionOnly)
{
    QTcpSocket* flooder = connectPeer(linkCommandPort());
    // Ten bytes over the limit and no line feed, so this can never become a line.
    flooder->write(QByteArray(static_cast<int>(kLinkMaxLineLength) + 10, 'x'));
    EXPECT_TRUE(pumpUntil([&] { return flooder->state() == QAbstractSocket::UnconnectedState; }));

    QTcpSocket* peer = connectPeer(linkCommandPort());
    ASSERT_TRUE(pumpUntil([] { return linkState().linkCommandPeer != nullptr; }));
    // A long line within the limit is still a command.
    peer->write(QByteArray(static_cast<int>(kLinkMaxLineLength) - 30, ' ') + "checkVersion 3 80 0 4\n");
    EXPECT_EQ(readReply(peer, 4), int32Bytes({42}));
}

TEST_F(LinkServerTest, AFifthConnectionClosesTheOldest)
{
    std::vector<QTcpSocket*> open;
    // Waiting for the server's count before the next connection fixes the order of age, so the
    // oldest is certain to be open[0]. The count stops at the limit because the last arrival
    // pushes one out.
    for (int i = 0; i < kLinkMaxConnections + 1; ++i) {
        open.push_back(connectPeer(linkCommandPort()));
        ASSERT_TRUE(pumpUntil([&] { return commandServer->connectionCount() == std::min(i + 1, kLinkMaxConnections); }));
    }
    EXPECT_TRUE(pumpUntil([&] { return open[0]->state() == QAbstractSocket::UnconnectedState; }));
    for (int i = 1; i < kLinkMaxConnections + 1; ++i)
        EXPECT_EQ(open[static_cast<std::size_t>(i)]->state(), QAbstractSocket::ConnectedState);
    open.back()->write("checkVersion 3 80 0 4\n");
    EXPECT_EQ(readReply(open.back(), 4), int32Bytes({42}));
}

TEST_F(LinkServerTest, TheImportPeerReceivesObjects)
{
    QTcpSocket* peer = connectPeer(linkImportPort());
    ASSERT_TRUE(pumpUntil([] { return primitiveExportSettings().importPeer != nullptr; }));
    // An acknowledgement waiting on the server's side is the sender's to take.
    peer->write(int32Bytes({42}).data(), 4);
    // The server's end of the same connection, kept to see what has arrived there but not yet been
    // read.
    QIODevice* serverSide = primitiveExportSettings().importPeer;
    ASSERT_TRUE(pumpUntil([&] { return serverSide->bytesAvailable() == 4; }));
    sendSphereToCad(Vector(1, 2, 3), 0.5);
    // The four waiting bytes are gone, so sending an object also clears away an older
    // acknowledgement.
    EXPECT_EQ(serverSide->bytesAvailable(), 0);
    // Length of the name, the name, then centre and radius as doubles: 4 + 6 + 32 = 42 bytes.
    std::string expected = int32Bytes({6}) + "Sphere" + float64Bytes({1, 2, 3, 0.5});
    EXPECT_EQ(readReply(peer, static_cast<qint64>(expected.size())), expected);
    closeLinkPeers();
    EXPECT_EQ(primitiveExportSettings().importPeer, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(LinkServerTest, TheSharedAreasAreMadeOnTheFirstCommandConnection)
{
    connectPeer(linkCommandPort());
    // The areas are made while the connection is accepted, so the flag has to be awaited before
    // the pointers are looked at.
    ASSERT_TRUE(pumpUntil([] { return linkState().areasTried; }));
    ASSERT_NE(linkState().pictureMemory, nullptr);
    ASSERT_NE(linkState().pictureMemory->data(), nullptr);
    EXPECT_EQ(linkInt32At(linkState().pictureMemory->data()), 43);

    // A peer of this user attaches by the area's name and sees the same bytes.
    SharedArea peerSide;
    ASSERT_TRUE(peerSide.attach("renderMap", kLinkAreaSize));
    EXPECT_EQ(peerSide.size(), kLinkAreaSize);
    EXPECT_EQ(linkInt32At(peerSide.data()), 43);
    // Byte 8 lies past the 4-byte marker. Seeing the 5 through the server's own mapping proves
    // that both map one object and not two copies.
    peerSide.data()[8] = 5;
    EXPECT_EQ(linkState().renderMemory->data()[8], 5);

    struct stat info;
    // Linux shows shared memory objects as files in /dev/shm, and the object's name brings its own
    // slash.
    ASSERT_EQ(stat(("/dev/shm" + SharedArea::objectName("mapfile")).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(LinkCopyFile, CopiesWholeOrKeepsTheOldFile)
{
    QTemporaryDir dir;
    // The names use a backslash as separator, and nativePath turns them into paths this system can
    // open.
    const std::string base = pathFromQString(dir.path()) + "\\";
    {
        // Each stream is a temporary that closes at the end of its statement, so the text is on
        // disk before the copy starts.
        std::ofstream(nativePath(base + "source.log")) << "new contents";
        std::ofstream(nativePath(base + "copy.log")) << "old contents";
    }
    EXPECT_TRUE(copyFile(base + "source.log", base + "copy.log"));
    std::ifstream copied(nativePath(base + "copy.log"));
    std::string text((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new contents");

    {
        std::ofstream(nativePath(base + "kept.log")) << "kept";
    }
    // A missing source must not empty the target that already exists.
    EXPECT_FALSE(copyFile(base + "missing.log", base + "kept.log"));
    EXPECT_FALSE(copyFile(base + "source.log", base + "no-such-folder\\copy.log"));
    std::ifstream kept(nativePath(base + "kept.log"));
    std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptText, "kept");
    // Only source.log, copy.log and kept.log remain, so neither the good copy nor the failed ones
    // left a partial file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

}  // namespace

namespace {

// Peers in turn, each the newest, each driving a long run of commands while
// flooders come and go; every reply must arrive whole and in order.
TEST_F(LinkServerTest, KeepsAnsweringUnderLoad)
{
    // One round of four is answered with 4 + 19 + 48 + 4 = 75 bytes, the unknown word included, so
    // 2000 lines bring 37500 bytes for each peer.
    const std::string commands[4] = {"checkVersion 3 80 0 4\n", "getVersion\n", "getExtents\n", "bogus 1 2\n"};
    const std::string replies[4] = {int32Bytes({42}), int32Bytes({2, 380004, 7}) + "Vandrel",
                                    float64Bytes({0, 0, 0, 0, 0, 0}), int32Bytes({0})};
    link->log.reserve(200000);
    // Drops the log lines, which thousands of commands would otherwise pile up.
    linkWorkers().log = [](const std::string&) {};
    for (int p = 0; p < 8; ++p) {
        QTcpSocket* peer = connectPeer(linkCommandPort());
        ASSERT_TRUE(pumpUntil([&] { return commandServer->connectionCount() >= 1 && linkState().linkCommandPeer; }));
        std::string sent;
        std::string expected;
        for (int i = 0; i < 2000; ++i) {
            // Adding p starts each peer at another command, so the replies fall differently across
            // packets.
            sent += commands[(i + p) % 4];
            expected += replies[(i + p) % 4];
        }
        // On the import port, so that the flooder does not become the command peer and draw the
        // replies to itself.
        QTcpSocket* flooder = connectPeer(linkImportPort());
        flooder->write(QByteArray(static_cast<int>(kLinkMaxLineLength) + 2, 'y'));
        peer->write(sent.data(), static_cast<qint64>(sent.size()));
        EXPECT_EQ(readReply(peer, static_cast<qint64>(expected.size())), expected) << "peer " << p;
        EXPECT_TRUE(pumpUntil([&] { return flooder->state() == QAbstractSocket::UnconnectedState; }));
        peer->disconnectFromHost();
        // The next peer waits for a non-null pointer; without this wait it could be satisfied by
        // the one just leaving.
        ASSERT_TRUE(pumpUntil([] { return linkState().linkCommandPeer == nullptr; }));
    }
}

}  // namespace

TEST_F(LinkServerTest, AServerWhosePortIsTakenSaysSoInTheLogAndTheStatusLine)
{
    // As a second copy of the program finds the first one's ports.
    std::vector<std::string> status;
    linkWorkers().showStatus = [&](const std::string& text) { status.push_back(text); };
    link->log.clear();
    for (const std::uint16_t port : {linkCommandPort(), linkImportPort()}) {
        SCOPED_TRACE(port);
        const std::string number = std::to_string(port);
        WZSimpleServer second(port, nullptr);
        EXPECT_FALSE(second.isListening());
        ASSERT_FALSE(link->log.empty());
        // Searching backwards from position 0 can only match at the start, so this tests the
        // beginning of the line; the system's own reason follows in the brackets.
        EXPECT_EQ(link->log.back().rfind("CAD link: cannot listen on port " + number + " (", 0), 0u)
            << link->log.back();
        EXPECT_NE(link->log.back().find("perhaps a second vandrel"), std::string::npos) << link->log.back();
        ASSERT_FALSE(status.empty());
        EXPECT_EQ(status.back(), "CAD link off: port " + number + " is in use");
    }
    // The lambda refers to the local status list, which ends with this test body while TearDown
    // still serves events.
    linkWorkers().showStatus = nullptr;
    // The first servers serve on.
    QTcpSocket* peer = connectPeer(linkCommandPort());
    ASSERT_TRUE(pumpUntil([] { return linkState().linkCommandPeer != nullptr; }));
    peer->write("getVersion \n");
    // Reads just the two leading integers; the counted name stays unread.
    EXPECT_EQ(readReply(peer, 8), int32Bytes({2, 380004}));
}

namespace {

// Sets the two port settings for one test and puts the run's own back.
class PortSettings {
public:
    // The old ports are read in the initialiser list, before set() overwrites the settings they
    // come from.
    PortSettings(std::uint16_t commands, std::uint16_t imports)
        : commands_(linkCommandPort()), imports_(linkImportPort())
    {
        set(commands, imports);
    }
    ~PortSettings() { set(commands_, imports_); }
    static void set(std::uint16_t commands, std::uint16_t imports)
    {
        ::setenv(kLinkCommandPortSetting, std::to_string(commands).c_str(), 1);
        ::setenv(kLinkImportPortSetting, std::to_string(imports).c_str(), 1);
    }

private:
    std::uint16_t commands_, imports_;
};

// Binds a port to learn its number and releases it again, so that a server can take it. Nothing
// reserves it afterwards, and 0 means that none was found.
std::uint16_t freePort()
{
    std::uint16_t port = 0;
    const int fd = freelinkports::bindFreePort(port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

}  // namespace

TEST_F(LinkServerTest, EqualPortSettingsAreRefusedWithTheirReasonAndNoServerStarts)
{
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    PortSettings settings(port, port);
    std::vector<std::string> status;
    linkWorkers().showStatus = [&](const std::string& text) { status.push_back(text); };
    link->log.clear();
    QObject window;
    // The refusal comes before any server is made: the window has no server among its children,
    // and both messages name the shared port.
    EXPECT_FALSE(startLinkServers(&window));
    linkWorkers().showStatus = nullptr;
    EXPECT_TRUE(window.findChildren<WZSimpleServer*>().isEmpty());
    const std::string number = std::to_string(port);
    ASSERT_FALSE(link->log.empty());
    EXPECT_EQ(link->log.back(), "CAD link: the command port and the import port are both " + number +
                                    " (VANDREL_LINK_COMMAND_PORT and VANDREL_LINK_IMPORT_PORT must differ), so the "
                                    "CAD link of this program is off");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "CAD link off: the command and import ports are both " + number);
}

TEST_F(LinkServerTest, TheServersKeepThePortsTheyStartedWith)
{
    // The settings are read when the servers start: a change afterwards
    // does not turn a command connection into neither kind.
    const std::uint16_t commands = freePort(), imports = freePort();
    ASSERT_NE(commands, 0);
    ASSERT_NE(imports, 0);
    // Each port is released before the next is asked for, so the same number could come twice, and
    // equal ports would be refused.
    ASSERT_NE(commands, imports);
    PortSettings settings(commands, imports);
    QObject window;
    ASSERT_TRUE(startLinkServers(&window));
    const QList<WZSimpleServer*> servers = window.findChildren<WZSimpleServer*>();
    ASSERT_EQ(servers.size(), 2);
    for (WZSimpleServer* server : servers)
        EXPECT_TRUE(server->isListening()) << server->port();
    // From here on linkCommandPort() and linkImportPort() no longer name the ports in use, so the
    // connections below use the local numbers.
    PortSettings::set(freePort(), freePort());
    // Clearing the pointers before each connection makes the waits answer for that connection
    // alone, and shows that each server still knows which kind it is.
    linkState().linkCommandPeer = nullptr;
    QTcpSocket* peer = connectPeer(commands);
    ASSERT_TRUE(pumpUntil([] { return linkState().linkCommandPeer != nullptr; }));
    peer->write("getVersion \n");
    EXPECT_EQ(readReply(peer, 8), int32Bytes({2, 380004}));
    linkState().linkImportPeer = nullptr;
    primitiveExportSettings().importPeer = nullptr;
    connectPeer(imports);
    ASSERT_TRUE(pumpUntil([] { return primitiveExportSettings().importPeer != nullptr; }));
}
