// The link library: imported objects to the loading application's callbacks.
#include "PluginFixture.h"
#include "cadlink/dlm/LinkLibrary.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace {

// Gives each test a callback table of eight entries and a socket pair standing in for the import
// channel: tests write messages to fds[1], and the library reads them through reader.
class LinkLibraryTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        std::memset(table, 0, sizeof table);
        // Entry k gets descriptor 100 + k at byte 64 and function 200 + k at byte 68, so a
        // recorded call tells which entry it came from: 102 and 202 mean entry 2.
        for (int k = 0; k < 8; ++k) {
            const std::int32_t descriptor = 100 + k, function = 200 + k;
            std::memcpy(table + k * kLinkCallbackEntrySize + 64, &descriptor, 4);
            std::memcpy(table + k * kLinkCallbackEntrySize + 68, &function, 4);
        }
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // The reader takes over fds[0], which is why TearDown closes only fds[1] by number.
        reader.adopt(fds[0]);
        linkImportHandler = &forwardImportedObject;
    }
    void TearDown() override
    {
        // The table and the library flag are global; left set, they would change what the
        // plug-in's own tests see.
        setUpDLM(nullptr, 0);
        linkLibraryBuild = false;
        reader.close();
        ::close(fds[1]);
        linkImportHandler = nullptr;
        PluginTest::TearDown();
    }
    void push(const Bytes& b) { ::send(fds[1], b.data.data(), b.data.size(), 0); }
    int acks()
    {
        int n = 0;
        unsigned char w[4];
        // Counts only what has already arrived and takes it off the socket, so a second call
        // counts new acknowledgements alone.
        while (::recv(fds[1], w, 4, MSG_DONTWAIT) == 4)
            ++n;
        return n;
    }
    std::vector<int> calledEntries()
    {
        std::vector<int> out;
        for (const auto& call : cadHost().mdlCalls)
            out.push_back(call.first.first - 100);
        return out;
    }

    unsigned char table[8 * kLinkCallbackEntrySize];
    int fds[2] = {-1, -1};
    LinkSocket reader;
};

TEST_F(LinkLibraryTest, OnlyTheRegisteredCallbacksAreCalledAndEveryObjectIsAcknowledged)
{
    // Three entries are registered and four objects sent. The sphere finds no callback, yet it
    // must be acknowledged like the others.
    EXPECT_EQ(setUpDLM(table, 3), table);
    push(Bytes().name("Pipe").f64s({0, 0, 0, 1, 0, 0, 0.1}));
    Bytes bend = Bytes().name("Bend");
    // Numbered values show which part of the message reaches the callback: the last three, 18 to
    // 20, arrive as its numbers.
    for (int i = 0; i < 21; ++i)
        bend.f64(i);
    push(bend);
    push(Bytes().name("PlaneNeg").f64s({0, 0, 1, 0.1}).i32(3).f64s({0, 0, 0, 1, 0, 0, 0, 1, 0}).i32(1).i32(3).i32(3).f64s({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    push(Bytes().name("Sphere").f64s({1, 2, 3, 4}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(receiveImportObject(reader), 1);
    EXPECT_EQ(acks(), 4);
    EXPECT_EQ(calledEntries(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(cadHost().mdlCalls[0].first.second, 200);
    // The objects went to the callbacks and made no elements in the host.
    EXPECT_TRUE(cadHost().design.empty());
    const HostCallArgs& pipe = cadHost().mdlCalls[0].second;
    // The single 0.1 on the wire reaches the callback twice.
    EXPECT_EQ(pipe.numbers, (std::vector<double>{0.1, 0.1}));
    EXPECT_EQ(cadHost().mdlCalls[1].second.numbers, (std::vector<double>{18, 19, 20}));
}

TEST_F(LinkLibraryTest, CallbacksFromTheImportThreadAndTheHostsOwnCallsAreAllRecorded)
{
    // The import thread calls the loading application's functions while
    // the host's main thread goes on with calls of its own.
    setUpDLM(table, 1);
    constexpr int objects = 1000;
    // Written by the importer alone and read only after the join, so it needs no lock.
    std::vector<int> results;
    std::thread importer([&] {
        for (int k = 0; k < objects; ++k)
            results.push_back(receiveImportObject(reader));
    });
    // The acknowledgements are taken as they come, so that neither side's
    // socket fills.
    int acknowledged = 0;
    for (int k = 0; k < objects; ++k) {
        push(Bytes().name("Pipe").f64s({0, 0, 0, 1, 0, double(k), 0.1}));
        mdlView_updateSingle(k % 8);
        acknowledged += acks();
    }
    // The last acknowledgements are taken before the join: the thread may
    // be waiting to send them.
    for (int wait = 0; acknowledged < objects && wait < 30000; ++wait) {
        // Bounded at 30,000 rounds of about a millisecond, roughly 30 seconds.
        acknowledged += acks();
        ::usleep(1000);
    }
    importer.join();
    EXPECT_EQ(results, std::vector<int>(objects, 1));
    EXPECT_EQ(acknowledged, objects);
    EXPECT_EQ(calledEntries(), std::vector<int>(objects, 0));
    int forwarded = 0, own = 0;
    for (const std::string& line : cadHost().transcript) {
        // Each comparison adds 0 or 1. Both totals must be complete, so a record lost between the
        // two threads would show.
        forwarded += line == "callMdl 100 200";
        own += line.rfind("update view ", 0) == 0;
    }
    EXPECT_EQ(forwarded, objects);
    EXPECT_EQ(own, objects);
}

TEST_F(LinkLibraryTest, LayersReachTheirCallbackInTheWiresOrder)
{
    setUpDLM(table, 8);
    push(Bytes().name("Layers").i32(1).i32(2).i32(3).i32(4).i32(5));
    EXPECT_EQ(receiveImportObject(reader), 1);
    ASSERT_EQ(calledEntries(), std::vector<int>{5});
    EXPECT_EQ(cadHost().mdlCalls[0].second.words, (std::vector<std::intptr_t>{1, 2, 3, 4, 5}));
}

TEST_F(LinkLibraryTest, PicturesWithoutAConnectionAnswerOneInTheLibraryAndMinusOneInThePlugin)
{
    int w = 0, h = 0, b = 0;
    // Needs the plug-in state that TearDown restores; the same call answers 1 once a table is set.
    EXPECT_EQ(requestView(&w, &h, &b, nullptr, nullptr, 0), -1);
    setUpDLM(table, 1);
    EXPECT_EQ(requestView(&w, &h, &b, nullptr, nullptr, 0), 1);
}

TEST_F(LinkLibraryTest, TheTestCallPassesOne)
{
    cadHost().mdlFunctions[{3, 4}] = [](const HostCallArgs& args) -> std::int64_t { return args.words.at(0) + 41; };
    EXPECT_EQ(dlmTest(3, 4), 42);
    EXPECT_EQ(dlmInitialize(nullptr, nullptr, nullptr, 1281), -1);
    EXPECT_EQ(dlmInitialize(nullptr, nullptr, nullptr, 1280), 0);
}

TEST_F(LinkLibraryTest, EveryViewLineIsSentInTheLibrary)
{
    startModellingProgram();
    ASSERT_TRUE(makeConnection());
    double p[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The first call sends a line and the identical second one does not. With the library set up
    // the same view is sent again, though the call still answers 0, which makes two lines in all.
    EXPECT_EQ(sendViewPointAcad(p, p, 10, 10, 6), 1);
    EXPECT_EQ(sendViewPointAcad(p, p, 10, 10, 6), 0);
    setUpDLM(table, 0);
    EXPECT_EQ(sendViewPointAcad(p, p, 10, 10, 6), 0);
    ASSERT_TRUE(peer->waitForLines(2));
    EXPECT_EQ(linesStarting("viewPointAcad").size(), 2u);
}

}  // namespace

namespace {

TEST(PictureReply, SizesWhoseProductOverflowsAreNoPicture)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    useLinkCommandSocket(fds[0]);
    // The first three words multiply to 2^30 * (2^31 - 1) * 4, a multiple of 2^32, so a 32-bit
    // product would wrap to zero and look small.
    const std::string reply = Bytes().i32(0x40000000).i32(0x7fffffff).i32(4).i32(4).data;
    // Sent ahead of the request, so the reply is already waiting and one thread is enough.
    ASSERT_EQ(::send(fds[1], reply.data(), reply.size(), 0), ssize_t(reply.size()));
    // Starting from -1 shows that the zeros below were really stored.
    int w = -1, h = -1, b = -1;
    EXPECT_EQ(requestView(&w, &h, &b, nullptr, nullptr, 0), 1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    closeConnection();
    ::close(fds[1]);
}

}  // namespace
