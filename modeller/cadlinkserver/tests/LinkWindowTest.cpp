#include "LinkTestSupport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

// Stands in for the main window: counts what the servers tell it.
class LinkWindow : public QObject {
    Q_OBJECT
public:
    int connects = 0;
    int losses = 0;
public slots:
    void newConnect() { ++connects; }
    void connectLost() { ++losses; }
};

namespace {

bool pump(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(LinkWindow, HearsOfNewAndLostConnectionsAndResetClosesThePeers)
{
    linkTestApplication();
    LinkReplyRecorder link;
    linkState().linkCommandPeer = nullptr;
    auto window = std::make_unique<LinkWindow>();
    startLinkServers(window.get());
    QTcpSocket command, import;
    command.connectToHost("127.0.0.1", linkCommandPort());
    import.connectToHost("127.0.0.1", linkImportPort());
    ASSERT_TRUE(pump([&] { return window->connects == 2; }));
    ASSERT_TRUE(linkState().linkCommandPeer && linkState().linkImportPeer);
    // "Reset Microstation Link": both peers closed and forgotten.
    closeLinkPeers();
    EXPECT_EQ(linkState().linkCommandPeer, nullptr);
    EXPECT_EQ(linkState().linkImportPeer, nullptr);
    EXPECT_TRUE(pump([&] {
        return command.state() == QAbstractSocket::UnconnectedState &&
               import.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_GE(window->losses, 1);
    window.reset();
    QCoreApplication::processEvents();
}

}  // namespace

#include "LinkWindowTest.moc"
