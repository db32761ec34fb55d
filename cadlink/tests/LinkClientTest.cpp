/*
 * Drives the link client over a real loopback socket and checks both the exact command lines it
 * sends and what it makes of each reply. A test writes its replies as raw bytes in the order its
 * calls will ask for them, hands them to a peer that serves on its own thread, connects and makes
 * the calls. Asking the peer for its lines ends the conversation, so that comes last. The
 * connection, peer kind and reply buffer are globals of the client that pass from test to test, so
 * each test sets or clears what it relies on.
 */
#include "cadlink/LinkClient.h"
#include "tests/support/FreeLinkPorts.h"
#include "cadlink/LinkSharedMemory.h"
#include "platform/SharedArea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Builds 32-bit words, lowest byte first, whatever the byte order of the machine: 380004 becomes
// 64 CC 05 00 in hex. Going through the unsigned type keeps the shifts well defined for negative
// values, so -1 is four FF bytes.
std::string words(std::initializer_list<std::int32_t> values)
{
    std::string out;
    for (std::int32_t v : values) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((u >> (8 * i)) & 0xff);
    }
    return out;
}

// The bits are copied with memcpy, as reading a double through an integer pointer is undefined in
// C++. They then go out lowest byte first, like the words.
std::string reals(std::initializer_list<double> values)
{
    std::string out;
    for (double v : values) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            out += static_cast<char>((bits >> (8 * i)) & 0xff);
    }
    return out;
}

// A text is its length in bytes and then the bytes, with no closing zero. An empty text is
// therefore just one zero word.
std::string text(const std::string& t) { return words({static_cast<std::int32_t>(t.size())}) + t; }

// Plays the peer on the link's port: answers the n-th line it reads with
// the n-th reply of its script (an empty reply sends nothing), records
// every line, and ends when the client closes.
class ScriptedPeer {
public:
    // Sets the peer kind directly, since most tests never send getVersion, through which the
    // client would learn it. The kind decides how the client reads some replies. The thread starts
    // last, when the script and the listener are ready.
    explicit ScriptedPeer(std::vector<std::string> replies, int kind = 1) : replies_(std::move(replies))
    {
        linkPeerKind = kind;
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        // Lets the next peer bind the same port while the closed connection of the one before is
        // still in its waiting state.
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(linkCommandPort());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Listening starts here and not in the thread, so a client may connect as soon as the
        // constructor returns; the system holds the connection until accept takes it.
        listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     listen(listener_, 1) == 0;
        if (listening_)
            thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedPeer()
    {
        // The client's end must close before the join: the peer's thread sits in recv and leaves
        // its loop only when the connection ends.
        closeConnection();
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    bool listening() const { return listening_; }
    // The lines read so far; call after the client closed.
    const std::vector<std::string>& lines()
    {
        // Closes the client itself and joins the thread, so the list can be read without a lock.
        // No command can reach this peer afterwards, but calling again is fine because the join is
        // then skipped.
        closeConnection();
        if (thread_.joinable())
            thread_.join();
        return lines_;
    }

private:
    void serve()
    {
        // One client is served per peer; a client that reconnects needs a new peer.
        const int peer = accept(listener_, nullptr, nullptr);
        if (peer < 0)
            return;
        std::string line;
        char c;
        std::size_t next = 0;
        // Reading byte by byte makes the lines independent of how the stream is split into
        // packets. The newline stays in the recorded line, so the expected texts end with it.
        while (recv(peer, &c, 1, 0) == 1) {
            line += c;
            if (c != '\n')
                continue;
            lines_.push_back(line);
            line.clear();
            // Lines beyond the script are recorded but not answered, so a call that waits for a
            // reply needs its own entry.
            if (next < replies_.size()) {
                // The index moves on before the test for an empty reply, so an empty entry uses up
                // its turn. Commands without a reply need one to keep later replies in place.
                const std::string& reply = replies_[next++];
                if (!reply.empty())
                    send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        ::close(peer);
    }

    std::vector<std::string> replies_;
    std::vector<std::string> lines_;
    int listener_ = -1;
    bool listening_ = false;
    std::thread thread_;
};

// A macro, because a failed ASSERT returns from the function it stands in. Inside a helper
// function it would leave only the helper and the test would go on unconnected.
#define CONNECT_TO(peer)             \
    ASSERT_TRUE((peer).listening()); \
    ASSERT_EQ(makeConnection(), 1);  \
    ASSERT_EQ(linkConnected, 1)

}  // namespace

TEST(LinkClient, ABlockReplyGrowsTheBufferInWholeKilobytesAndReusesIt)
{
    // The sizes probe the rounding: 1024 bytes already take a 2048 byte buffer, and 1500 bytes fit
    // into the same one.
    const std::string first(1024, 'a'), second(1500, 'b');
    ScriptedPeer peer({words({1}) + text(first), words({1}) + text(second)});
    CONNECT_TO(peer);
    char* data = nullptr;
    int length = 0;
    ASSERT_EQ(sendCommandLine("first", &data, &length), 1);
    EXPECT_EQ(length, 1024);
    EXPECT_EQ(linkReplyBufferCapacity(), 2048u);
    EXPECT_EQ(std::string(data, 1024), first);
    // The buffer belongs to the client and the next block overwrites it, which is why the first
    // text is compared before the second command is sent.
    char* firstBuffer = data;
    ASSERT_EQ(sendCommandLine("second", &data, &length), 1);
    EXPECT_EQ(length, 1500);
    EXPECT_EQ(data, firstBuffer);
    EXPECT_EQ(linkReplyBufferCapacity(), 2048u);
    EXPECT_EQ(std::string(data, 1500), second);
    EXPECT_EQ(peer.lines(), (std::vector<std::string>{"command first \n", "command second \n"}));
    // Frees the reply buffer, so data must not be used after this.
    cleanGlobals();
    EXPECT_EQ(linkReplyBufferCapacity(), 0u);
}

TEST(LinkClient, CountsThatCannotBeRightCloseTheChannel)
{
    char* data = nullptr;
    int length = 0;
    double p1[4][3], p2[4][3], values[4];
    char name1[32], name2[32];
    int kind = 0;
    int version = 0;
    // Each reply is well formed up to one impossible length, so that the call gets as far as
    // reading it.
    struct Case {
        const char* what;
        std::string reply;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"negative block", words({1, -1}), [&] { sendCommandLine("x", &data, &length); }},
        {"block over the cap", words({1, kLinkMaxReplyBlock + 1}), [&] { sendCommandLine("x", &data, &length); }},
        {"negative title", words({2, 380004, -5}), [&] { EXPECT_EQ(getVersion(&kind, &version), 0); }},
        {"title over the cap", words({2, 380004, kLinkMaxReplyText + 1}), [&] { getVersion(&kind, &version); }},
        {"negative cell folder", words({-1}), [&] { getCellPath(); }},
        {"negative tie-in count", words({-3}), [&] { getNextTieIn(p1, p2, values, name1, name2, &kind, 32); }},
        {"tie-ins over the cap", words({kLinkMaxTieIns + 1}),
         [&] { getNextTieIn(p1, p2, values, name1, name2, &kind, 32); }},
        {"negative tie-in name", words({1, 7}) + reals({1, 2, 3, 4, 5, 6, 7}) + words({-2}),
         [&] { getNextTieIn(p1, p2, values, name1, name2, &kind, 32); }},
        {"negative clash text", reals({1, 2, 3, 4, 5, 6, 7, 8, 9}) + words({1, 2, -9}),
         [&] {
             double a[3], b[3], c[3];
             int v1, v2;
             getClashOfInterest(a, b, c, &v1, &v2);
         }},
        {"negative lasso text", words({42, -1}), [&] { initSendingLassoPoints(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The client reports a refused length on standard output, so the output is captured
        // separately for each case.
        testing::internal::CaptureStdout();
        {
            // The peer lives in a block of its own, so that its port is free again before the next
            // case binds it.
            ScriptedPeer peer({c.reply});
            CONNECT_TO(peer);
            c.call();
            // After a length that cannot be right, the client cannot tell where the next reply
            // starts, so it must drop the connection rather than read on.
            EXPECT_EQ(linkConnected, 0);
            EXPECT_EQ(linkCommandSocket(), nullptr);
        }
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Bad reply length"), std::string::npos);
    }
    // Nothing was read into the caller's variables from a refused count.
    EXPECT_EQ(cleanGlobals(), 1);
}

TEST(LinkClient, LongTextsAreCutAndTheRestReadSoTheChannelStaysInStep)
{
    const std::string folder(600, 'f');
    const std::string title(300, 't');
    ScriptedPeer peer({text(folder), words({2, 380004}) + text(title), words({42})});
    CONNECT_TO(peer);
    // One byte of the space is kept for the closing zero, so the 600 byte folder is cut to the
    // space less one.
    EXPECT_EQ(std::string(getCellPath()), folder.substr(0, kLinkCellFolderSpace - 1));
    int kind = 0, version = 0;
    // The title is not handed to the caller, yet its 300 bytes must be read. Left in the stream,
    // they would be taken for the answer to the checkVersion that follows.
    EXPECT_EQ(getVersion(&kind, &version), 2);
    EXPECT_EQ(version, 380004);
    EXPECT_EQ(checkVersion(3, 80, 0, 4), 2);
    EXPECT_EQ(peer.lines(), (std::vector<std::string>{"getCellPathv8\n", "getVersion \n", "checkVersion 3 80 0 4\n"}));
}

TEST(LinkClient, RepliesAsTheCommandsDefine)
{
    // The entries must stand in the order of the calls below, since the peer answers by position
    // and does not look at the command.
    ScriptedPeer peer({
        words({42}), words({0}), words({1}),   // checkVersion
        reals({0, 0, 0}), reals({1.5, 0, 0}),  // measurePoint
        reals({0, 0, 0, 4, 5, 6}),             // getExtents
        words({0}),                            // getCellPath, empty
        words({640, 480, 4, 0}),               // Picture
        "", "",                                // defineVolume, resetVolume
    });
    CONNECT_TO(peer);
    // A reply of 42 gives 2, 0 gives 0, and the other value tried, 1, gives 1.
    EXPECT_EQ(checkVersion(3, 80, 0, 4), 2);
    EXPECT_EQ(checkVersion(3, 80, 0, 5), 0);
    EXPECT_EQ(checkVersion(3, 80, 0, 6), 1);
    // Starting from 9 shows that the zeros of the first reply were really written. A point of all
    // zeros counts as no point, so the result is 0; 1.5 in x alone is enough for a hit.
    double X = 9, Y = 9, Z = 9;
    EXPECT_EQ(getPointPlastor(14, 20, &X, &Y, &Z), 0);
    EXPECT_EQ(X, 0);
    EXPECT_NE(getPointPlastor(15, 20, &X, &Y, &Z), 0);
    EXPECT_EQ(X, 1.5);
    double e[6];
    // A scene whose lower corner is the origin has extents all the same.
    EXPECT_NE(getExtents(&e[0], &e[1], &e[2], &e[3], &e[4], &e[5]), 0);
    EXPECT_EQ(e[5], 6);
    EXPECT_STREQ(getCellPath(), "");
    int w = 0, h = 0, b = 0;
    EXPECT_EQ(requestView(&w, &h, &b, nullptr, nullptr, 3), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(b, 4);
    // These two commands return 1 without waiting for an answer, which is why their script entries
    // are empty.
    EXPECT_EQ(defineVolume(1, 2, 3, 4, 5, 6, 1), 1);
    EXPECT_EQ(resetVolume(), 1);
    EXPECT_EQ(peer.lines(), (std::vector<std::string>{
                                "checkVersion 3 80 0 4\n", "checkVersion 3 80 0 5\n", "checkVersion 3 80 0 6\n",
                                "measurePoint 14 20 \n", "measurePoint 15 20 \n", "getExtents\n", "getCellPathv8\n",
                                "Picture 3\n",
                                "defineVolume 1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 1\n",
                                "resetVolume \n"}));
}

TEST(LinkClient, AnUnchangedViewIsSentOnce)
{
    double P[16] = {}, M[16] = {};
    // Every fifth element is the diagonal, so both matrices start as the identity.
    for (int i = 0; i < 4; ++i)
        P[i * 5] = M[i * 5] = 1;
    // One value off the diagonal makes the transposing visible: it is sent in fourth place but
    // kept at index 12.
    P[3] = 0.25;
    ScriptedPeer peer({words({42}), words({42}), words({42})});
    CONNECT_TO(peer);
    EXPECT_EQ(sendViewPointAcad(P, M, 100, 50, 6), 1);
    // Same matrices, size and view as before, so nothing goes out and the result is 0. The next
    // call differs only in the view number and is sent, as each view is compared with its own last
    // state.
    EXPECT_EQ(sendViewPointAcad(P, M, 100, 50, 6), 0);
    EXPECT_EQ(sendViewPointAcad(P, M, 100, 50, 7), 1);
    const LinkViewMatrices& kept = linkViewMatrices(7);
    EXPECT_TRUE(kept.known);
    EXPECT_EQ(kept.projection[12], 0.25);  // transposed
    EXPECT_EQ(kept.viewport[2], 100);
    EXPECT_EQ(kept.viewport[3], 50);
    const std::vector<std::string>& lines = peer.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "viewPointAcad 1.000000 0.000000 0.000000 0.250000  0.000000 1.000000 0.000000 0.000000  "
              "0.000000 0.000000 1.000000 0.000000  0.000000 0.000000 0.000000 1.000000  "
              "1.000000 0.000000 0.000000 0.000000  0.000000 1.000000 0.000000 0.000000  "
              "0.000000 0.000000 1.000000 0.000000  0.000000 0.000000 0.000000 1.000000  100 50 6\n");
    // The last nine characters are the width, height, view number and newline.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 9), "100 50 7\n");
}

TEST(LinkClient, TieInNamesGoToTheFirstAndTheLastName)
{
    // One entry is a kind, seven reals and a name. The reals fill the first point, the second
    // point and the value, so the sixth is p2[..][2] and the seventh is the value.
    auto tieIn = [](std::int32_t kind, const std::string& name) {
        return words({kind}) + reals({1, 2, 3, 4, 5, 6, 7}) + text(name);
    };
    ScriptedPeer peer({words({3}) + tieIn(1, "first") + tieIn(2, "second") + tieIn(3, "third"),
                       words({1}) + tieIn(4, "")});
    CONNECT_TO(peer);
    double p1[kLinkMaxTieIns][3], p2[kLinkMaxTieIns][3], values[kLinkMaxTieIns];
    char name1[8], name2[8];
    int kind = 0;
    // All three entries are read, but only the outer names are kept and the kind is that of the
    // last entry. The size passed is the space of each name buffer.
    EXPECT_EQ(getNextTieIn(p1, p2, values, name1, name2, &kind, sizeof name1), 3);
    EXPECT_STREQ(name1, "first");
    EXPECT_STREQ(name2, "third");
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(p2[2][2], 6);
    EXPECT_EQ(values[1], 7);
    // With a single entry the first name is also the last, so both buffers are overwritten with
    // the empty name.
    EXPECT_EQ(getNextTieIn(p1, p2, values, name1, name2, &kind, sizeof name1), 1);
    EXPECT_STREQ(name1, "");
    EXPECT_STREQ(name2, "");
    EXPECT_EQ(linkConnected, 1);
}

TEST(LinkClient, TextFieldsKeepToOneLine)
{
    ScriptedPeer peer({words({1, 0}), words({42}), words({42})});
    CONNECT_TO(peer);
    char* data = nullptr;
    int length = -1;
    // A newline inside a text would end the command and let the rest run as a second one. Each
    // carriage return and newline becomes a space, so "\r\n" leaves two.
    EXPECT_EQ(sendCommandLine("show\nresetVolume", &data, &length), 1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(setClashName(4, "pump\r\nwaster"), 1);
    EXPECT_EQ(setClashFileName("C:\\a\nb.dgn"), 1);
    EXPECT_EQ(peer.lines(), (std::vector<std::string>{"command show resetVolume \n", "clashNameEntry 4 pump  waster\n",
                                                      "dgnFile C:\\a b.dgn\n"}));
}

TEST(LinkClient, WithoutAPeerNothingIsSentAndTheNextCommandTriesAgain)
{
    // Drops a connection left by an earlier test, so that the calls below really start without
    // one.
    closeConnection();
    testing::internal::CaptureStdout();
    EXPECT_EQ(makeConnection(), 0);
    // A failed attempt is not remembered: the second call tries again and prints its message
    // again.
    EXPECT_EQ(makeConnection(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Connect Error. Program aborted\nConnect Error. Program aborted\n");
    EXPECT_EQ(linkConnected, 0);
    int kind = 5, version = 5;
    // The kind is reset to 0 even though no reply came, so the caller does not keep the old 5.
    EXPECT_EQ(getVersion(&kind, &version), 0);
    EXPECT_EQ(kind, 0);
    int w = 0;
    EXPECT_EQ(requestView(&w, &w, &w, nullptr, nullptr, 0), -1);
    int reply = 77;
    // This call returns 1 with or without a peer; the untouched 77 is the only sign that no reply
    // was read.
    EXPECT_EQ(sendParametres("x\n", &reply), 1);
    EXPECT_EQ(reply, 77);
    double X = 1, Y = 0, Z = 0;
    EXPECT_EQ(getPointPlastor(1, 1, &X, &Y, &Z), 1);  // from the caller's values
    EXPECT_STREQ(getCellPath(), "");
    double t[3];
    EXPECT_EQ(getSystemTranslation(&t[0], &t[1], &t[2]), 0);
    EXPECT_EQ(serverClash(), 1);
    LinkSocket socket;
    char byte;
    // A socket that was never opened fails even for zero bytes, where an open one would have
    // nothing to wait for.
    EXPECT_EQ(socket.receiveAll(&byte, 0), -1);
}

TEST(LinkClient, AListenerOfAnotherUserIsNoPeer)
{
    const std::string heading =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    auto row = [](const char* local, const char* state, unsigned uid) {
        return std::string("   0: ") + local + " 00000000:0000 " + state +
               " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) + "        0 12345 1\n";
    };
    struct Case {
        const char* what;
        std::string table;
        bool owned;
    };
    const Case cases[] = {
        {"ours on loopback", heading + row("0100007F:17E9", "0A", 1000), true},
        {"another user's on loopback", heading + row("0100007F:17E9", "0A", 1001), false},
        {"another user's on any address", heading + row("00000000:17E9", "0A", 0), false},
        {"another user's on another port", heading + row("0100007F:17EA", "0A", 1001), true},
        {"another user's connection, not a listener", heading + row("0100007F:17E9", "01", 1001), true},
        {"another user's on another address", heading + row("0200007F:17E9", "0A", 1001), true},
        {"another user's on any IPv6 address", heading + row("00000000000000000000000000000000:17E9", "0A", 7), false},
        {"another user's on mapped loopback", heading + row("0000000000000000FFFF00000100007F:17E9", "0A", 7), false},
        {"another user's on IPv6 loopback only", heading + row("00000000000000000000000001000000:17E9", "0A", 7), true},
        {"no listener", heading, true},
        {"garbled row", heading + "   0: nonsense\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linkListenerOwnedBy(c.table, 6121, 1000), c.owned);
    }
}

TEST(LinkClient, ClashServerCommandsToTheModellingProgramReadItsOneWordAndFail)
{
    double v[3];
    int i = 0;
    char* data = nullptr;
    struct Case {
        const char* line;
        std::function<int()> call;
    };
    // Room for one tie-in is enough here, because a peer of kind 2 sends no entries.
    double p1[1][3], p2[1][3], values[1];
    char n1[4], n2[4];
    const Case cases[] = {
        {"systemTranslation\n", [&] { return getSystemTranslation(&v[0], &v[1], &v[2]); }},
        {"screenSize \n", [&] { return getScreenSize(&i, &i); }},
        {"nextTieIn \n", [&] { return getNextTieIn(p1, p2, values, n1, n2, &i, 4); }},
        {"command lassoo 1\n", [&] { return finishSendingLassoPoints(1); }},
        {"command x \n", [&] { return sendCommandLine("x", &data, &i); }},
        {"fitPipe 1.000000 2.000000 3.000000  \n", [&] { return fitPipe(1, 2, 3, v, v, v); }},
        {"clashMem \n", [&] { return serverClash(); }},
        {"toggle\n", [&] { return toggleSeedPoints(); }},
        {"clashAddSync \n", [&] { return serverAddClashSync(); }},
        {"getClashOfInterest\n", [&] { return getClashOfInterest(v, v, v, &i, &i); }},
        {"getClashType\n", [&] { return getClashType(&i); }},
        {"clearObjects\n", [&] { return clearObjectList(); }},
    };
    // Replies and expected lines are filled from the same table, so they stay in step when a
    // command is added.
    std::vector<std::string> replies, expected;
    for (const Case& c : cases) {
        replies.push_back(words({0}));
        expected.push_back(c.line);
    }
    // The check after them is answered in step.
    replies.push_back(words({42}));
    expected.push_back("checkVersion 3 80 0 4\n");
    // Kind 2 makes the client expect one word for these commands. Waiting for the clash server's
    // longer reply would block, as the peer sends only four bytes.
    ScriptedPeer peer(replies, 2);
    CONNECT_TO(peer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.call(), 0);
    }
    EXPECT_EQ(checkVersion(3, 80, 0, 4), 2);
    EXPECT_EQ(peer.lines(), expected);
}

TEST(LinkClient, APictureTheAreaCannotHoldIsNoPicture)
{
    struct Case {
        std::int32_t width, height, bytes;
        bool kept;
    };
    // 1280 x 1024 x 4 is 5242880 bytes and is kept, while 1024 x 1024 x 5 is the same size and
    // refused for its pixel size. Two negative sides give a positive product, and 65536 x 65536 x
    // 4 wraps to 0 in 32 bits, so checking a 32-bit product alone would let both through.
    const Case cases[] = {
        {1280, 1024, 4, true},
        {1024, 1024, 5, false},
        {1280, 1365, 3, true},
        {1281, 1024, 4, false},
        {0, 10, 4, false},
        {-4, -4, 4, false},
        {65536, 65536, 4, false},
        {10, 10, 0, false},
    };
    std::vector<std::string> replies;
    for (const Case& c : cases)
        replies.push_back(words({c.width, c.height, c.bytes, 0}));
    ScriptedPeer peer(replies);
    CONNECT_TO(peer);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.bytes));
        int w = -1, h = -1, b = -1;
        // The call still returns 1 for a refused picture, so callers must look at the width and
        // height, which are then 0.
        EXPECT_EQ(requestView(&w, &h, &b, nullptr, nullptr, 0), 1);
        EXPECT_EQ(w, c.kept ? c.width : 0);
        EXPECT_EQ(h, c.kept ? c.height : 0);
    }
    // The four words were read in full, so the stream is still in step and, unlike after a bad
    // length, the connection stays.
    EXPECT_EQ(linkConnected, 1);
}

TEST(LinkClient, TheFirstConnectionMapsTheSharedAreas)
{
    // Areas left by an earlier run are removed, so that the clash area is newly made and its first
    // word reads 0.
    SharedArea::unlink("mapfile");
    SharedArea::unlink("clashMap");
    // Installs the hook that maps the areas on connecting, so it must come before CONNECT_TO.
    useLinkSharedMemory();
    {
        ScriptedPeer peer({});
        CONNECT_TO(peer);
        ASSERT_NE(getSharedMemPlastor(), nullptr);
        ASSERT_NE(getClashMapMemory(), nullptr);
        std::int32_t first = -1;
        std::memcpy(&first, getClashMapMemory(), 4);
        EXPECT_EQ(first, 0);
    }
    // The hook is a global; left in place, it would map the areas again when a later test
    // connects.
    linkMapAreasHook = nullptr;
    SharedArea::unlink("mapfile");
    SharedArea::unlink("clashMap");
}
