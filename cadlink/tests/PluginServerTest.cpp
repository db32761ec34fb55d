// The plug-in on the host stand-in against the modelling program's own
// link server: start-up and version gate, a pick, and objects pushed on the
// import channel by the export writers, made into elements on the host's
// thread.
#include "cadlink/LinkClient.h"
#include "tests/support/FreeLinkPorts.h"
#include "cadlink/plugin/Plugin.h"
#include "modeller/cadlinkserver/tests/LinkTestSupport.h"
#include "modeller/export/PipeWriters.h"
#include "modeller/export/PrimitiveWriters.h"
#include "platform/SharedArea.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Serves the server's events and the host's idle calls until `until`.
bool serve(const std::function<bool()>& until, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!until() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        cadHostRunIdle();
    }
    return until();
}

class PluginServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        linkTestApplication();
        link = std::make_unique<LinkReplyRecorder>();
        linkState().linkCommandPeer = nullptr;
        commands = std::make_unique<WZSimpleServer>(linkCommandPort(), nullptr);
        imports = std::make_unique<WZSimpleServer>(linkImportPort(), nullptr);
        ASSERT_TRUE(commands->isListening());
        ASSERT_TRUE(imports->isListening());
        closeConnection();
        cadHostReset();
        linkPeerKind = 0;
    }
    void TearDown() override
    {
        importAbandoned = true;
        closeConnection();
        commands.reset();
        imports.reset();
        std::thread stopper([] { stopImport(); });
        serve([] { return linkImportRunning == 0; }, 5000);
        stopper.join();
        importAbandoned = false;
        QCoreApplication::processEvents();
        link.reset();
        SharedArea::unlink("mapfile");
        SharedArea::unlink("renderMap");
    }
    void onClient(const std::function<void()>& calls)
    {
        std::atomic<bool> done{false};
        std::thread client([&] {
            calls();
            done = true;
        });
        const bool finished = serve([&] { return done.load(); });
        if (!finished)
            closeConnection();
        client.join();
        EXPECT_TRUE(finished);
    }

    std::unique_ptr<LinkReplyRecorder> link;
    std::unique_ptr<WZSimpleServer> commands, imports;
};

TEST_F(PluginServerTest, StartsPicksAndImportsAgainstTheModellingProgram)
{
    onClient([] { pluginMain(); });
    EXPECT_EQ(linkPeerKind, 2);
    EXPECT_EQ(cadHost().exitRequested, 0);
    const HostMenu* menu = mdlDialog_menuBarFindMenu(&cadHost().menuBar, kLinkMenuType, 4);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title, "Pyx Plastor");

    // Nothing is loaded: the pick finds no point, the view went first.
    onClient([] {
        pluginIdPoint();
        cadHostDataPoint(0, 10, 10);
    });
    EXPECT_EQ(cadHost().errors.back(), "No Point Found");

    // The import thread connects; the export writers push to it.
    onClient([] { pluginImport(); });
    ASSERT_TRUE(serve([] { return linkState().linkImportPeer != nullptr; }, 5000));
    cadHost().globalOrigin = {1000, 0, 0};
    sendLayersToCad(7, 3, 2, 8, 5);
    sendPipeToCad(Vector(0, 0, 0), Vector(1, 0, 0), 0.05);
    sendSphereToCad(Vector(1, 0, 0), 0.05);
    ASSERT_TRUE(serve([] {
        int revolutions = 0;
        for (const HostElement& e : cadHost().design)
            revolutions += e.type == HostElementType::SurfaceOfRevolution;
        return revolutions == 1;
    },
                      10000));
    const HostElement* cone = nullptr;
    for (const HostElement& e : cadHost().design)
        if (e.type == HostElementType::Cone)
            cone = &e;
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->colour, 3);
    EXPECT_EQ(cone->level, 7);
    EXPECT_DOUBLE_EQ(cone->points[0].x, 1000);
    EXPECT_DOUBLE_EQ(cone->radius1, 50);
}

}  // namespace
