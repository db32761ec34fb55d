// The client against the modelling program's own link server, which runs
// on this thread's event loop while the client's blocking calls run on a
// thread of their own.
#include "cadlink/LinkClient.h"
#include "tests/support/FreeLinkPorts.h"
#include "modeller/cadlinkserver/tests/LinkTestSupport.h"
#include "platform/SharedArea.h"

#include <QDeadlineTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Runs the client's calls while serving the server's events.
bool runClient(const std::function<void()>& calls)
{
    std::atomic<bool> done{false};
    std::thread client([&] {
        calls();
        done = true;
    });
    QDeadlineTimer deadline(20000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done)
        closeConnection();  // let a blocked read end rather than hang
    client.join();
    return done;
}

class LinkClientServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        linkTestApplication();
        link = std::make_unique<LinkReplyRecorder>();
        linkState().linkCommandPeer = nullptr;
        server = std::make_unique<WZSimpleServer>(linkCommandPort(), nullptr);
        ASSERT_TRUE(server->isListening());
        linkPeerKind = 0;
    }
    void TearDown() override
    {
        closeConnection();
        server.reset();
        QCoreApplication::processEvents();
        link.reset();
        // The server made its areas on the first connection.
        SharedArea::unlink("mapfile");
        SharedArea::unlink("renderMap");
    }

    std::unique_ptr<LinkReplyRecorder> link;
    std::unique_ptr<WZSimpleServer> server;
};

}  // namespace

TEST_F(LinkClientServerTest, TheModellingProgramAnswersInStep)
{
    int connected = 0, kind = 0, version = 0, accepted = -1, refused = -1, unknown = -1, unknownResult = 0;
    int clashResult = -1, after = -1;
    std::string cellFolder;
    ASSERT_TRUE(runClient([&] {
        connected = makeConnection();
        if (!connected)
            return;
        getVersion(&kind, &version);
        accepted = checkVersion(3, 80, 0, 4);
        refused = checkVersion(3, 80, 0, 5);
        cellFolder = getCellPath();
        unknownResult = sendParametres("noSuchCommand 1 2\n", &unknown);
        int type = 0;
        clashResult = getClashType(&type);
        after = checkVersion(3, 80, 0, 4);
    }));
    ASSERT_EQ(connected, 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(version, 380004);
    EXPECT_EQ(linkPeerKind, 2);
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(refused, 0);
    // The V8 reply keeps its doubled separator as sent; it collapses only
    // where the path goes native.
    EXPECT_EQ(cellFolder, "C:\\A\\\\cellV8Libs\\");
    EXPECT_EQ(unknownResult, 1);
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(clashResult, 0);
    EXPECT_EQ(after, 2);
}

TEST_F(LinkClientServerTest, ListenersOnTheDefaultPortsLeaveTheLinkOnThePortsOfItsSettings)
{
    // Whoever holds 6121 and 6122 (an open vandrel, another test run, or
    // these listeners when the ports were free), the link keeps to its own.
    QTcpServer commandsTaken, importsTaken;
    commandsTaken.listen(QHostAddress::LocalHost, kLinkDefaultCommandPort);
    importsTaken.listen(QHostAddress::LocalHost, kLinkDefaultImportPort);
    ASSERT_NE(linkCommandPort(), kLinkDefaultCommandPort);
    ASSERT_NE(linkImportPort(), kLinkDefaultImportPort);
    int connected = 0, kind = 0, version = 0;
    ASSERT_TRUE(runClient([&] {
        connected = makeConnection();
        if (connected)
            getVersion(&kind, &version);
    }));
    ASSERT_EQ(connected, 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(version, 380004);
}
