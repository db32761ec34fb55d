/*
 * Feeds single command lines to the link's dispatcher and compares the exact reply bytes, the
 * values left in linkState() and the calls made to the lambdas set in linkWorkers().
 * LinkReplyRecorder stands where a connection would: run() hands over one line and tells whether
 * its word was known, take() gives the reply bytes gathered since the last take(). Tests therefore
 * take an earlier reply away before the one they check. The areas are plain byte vectors, set as
 * raw pointers in the state. The later tests call the line reader, the framer, the matrix and
 * socket helpers and the render target directly.
 */
#include "LinkTestSupport.h"

#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <vector>

namespace {

// One line, whether its word is a known command, and the exact bytes it must answer; an empty
// reply means that nothing at all is sent.
struct ReplyCase {
    const char* line;
    bool known;
    std::string reply;
};

TEST(LinkCommands, RepliesAsTheWireDefinitionSays)
{
    // A missing field reads as 0, so "checkVersion 3 80" is answered 0 and not 42, while a surplus
    // field is ignored. Words are matched by case: "picture" is unknown though "Picture" is a
    // command, and unknown words answer 0. 1e39 is a finite double but lies beyond the range of a
    // float, and is refused like nan. With no worker set, measurePoint and getExtents still send
    // their full count of zeros, so the reader of the reply never waits for missing bytes.
    const std::vector<ReplyCase> cases = {
        {"checkVersion 3 80 0 4", true, int32Bytes({42})},
        {"checkVersion 3 80 0 5", true, int32Bytes({0})},
        {"checkVersion 3 80 0 4 9", true, int32Bytes({42})},
        {"checkVersion 3 80", true, int32Bytes({0})},
        {"picture 0", false, int32Bytes({0})},
        {"", false, int32Bytes({0})},
        {"nextTieIn", false, int32Bytes({0})},
        {"clashList 1 2", false, int32Bytes({0})},
        {"exit", true, ""},
        {"minimize", true, ""},
        {"findtarget", true, ""},
        {"resetVolume ", true, ""},
        {"defineVolume 1 2 3 4 5 6 0", true, ""},
        {"viewpoint 1 0 0\t0 1 0 0 0 1\t0 0 0\t0 0 0\t2 2 2 640 480 ", true, int32Bytes({42})},
        {"viewpoint 1 0 0 0 1 0 0 0 nan 0 0 0 0 0 0 2 2 2 640 480", true, int32Bytes({0})},
        {"viewpoint 1e39 0 0 0 1 0 0 0 1 0 0 0 0 0 0 2 2 2 640 480", true, int32Bytes({0})},
        {"viewPointAcad 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 10 20 0", true,
         int32Bytes({42})},
        {"viewPointAcad inf", true, int32Bytes({0})},
        {"measurePoint 10 20", true, float64Bytes({0, 0, 0})},
        {"getExtents", true, float64Bytes({0, 0, 0, 0, 0, 0})},
        {"renderObject 0", true, int32Bytes({42})},
        {"renderObject 431446", true, int32Bytes({0})},
        {"renderObject -1", true, int32Bytes({0})},
    };
    for (const ReplyCase& c : cases) {
        LinkReplyRecorder link;
        EXPECT_EQ(link.run(c.line), c.known) << c.line;
        EXPECT_EQ(link.take(), c.reply) << c.line;
    }
}

TEST(LinkCommands, VersionAndCellPathsAreCountedTexts)
{
    LinkReplyRecorder link;
    link.run("getVersion ");
    const std::string version = link.take();
    // Three 4-byte integers come before the 7 letters, the third of them being the length of the
    // text. An ASSERT, since comparing the contents means little at another size.
    ASSERT_EQ(version.size(), 12u + 7u);
    EXPECT_EQ(version, int32Bytes({2, 380004, 7}) + "Vandrel");

    link.run("getCellPathv7");
    // The count takes in each backslash and no terminating zero: "C:\A\" is 5, "cellV7Libs" 10 and
    // the last backslash 1, together 16. The v8 path has a doubled backslash after the A, hence
    // 17.
    EXPECT_EQ(link.take(), int32Bytes({16}) + "C:\\A\\cellV7Libs\\");
    link.run("getCellPathv8");
    EXPECT_EQ(link.take(), int32Bytes({17}) + "C:\\A\\\\cellV8Libs\\");
}

TEST(LinkCommands, ViewpointIsKeptByColumnsWithItsDeltaHalved)
{
    LinkReplyRecorder link;
    int applied = 0;
    linkWorkers().setLinkViewpoint = [&](const LinkViewpoint&) { ++applied; };
    // The fields are nine rotation numbers, origin, centre, delta, width and height, parted by
    // blanks or tabs alike. Rows 1 2 3, 4 5 6, 7 8 9 are stored as 1 4 7 2 5 8 3 6 9, so index 1
    // holds 4 and index 3 holds 2. The delta 4 6 8 is kept as 2 3 4.
    link.run("viewpoint 1 2 3\t4 5 6 7 8 9\t0.5 1 1.5\t10 20 30\t4 6 8 320 200 \n");
    const LinkViewpoint& view = linkState().currentLinkView;
    EXPECT_EQ(applied, 1);
    EXPECT_DOUBLE_EQ(view.rotation[1], 4.0);  // element (0, 1) of the text at (1, 0)
    EXPECT_DOUBLE_EQ(view.rotation[3], 2.0);
    EXPECT_FLOAT_EQ(view.origin[2], 1.5f);
    EXPECT_FLOAT_EQ(view.centre[0], 10.0f);
    EXPECT_FLOAT_EQ(view.delta[0], 2.0f);
    EXPECT_FLOAT_EQ(view.delta[2], 4.0f);
    EXPECT_EQ(view.width, 320);
    EXPECT_EQ(view.height, 200);

    // A refused viewpoint changes nothing.
    link.take();
    // The nan is the last delta value, with the size 7 by 7 after it. The old width of 320 and the
    // single worker call show that a line is judged as a whole before it takes effect.
    link.run("viewpoint 1 2 3 4 5 6 7 8 9 0 0 0 0 0 0 1 1 nan 7 7");
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(linkState().currentLinkView.width, 320);
}

TEST(LinkCommands, AcadMatricesAreTransposedAndStayInForce)
{
    LinkReplyRecorder link;
    std::string line = "viewPointAcad";
    // The numbers 0 to 31 are their own positions in the text, so each expected value below tells
    // where it came from: the first 16 are the projection, the next 16 the model view. Index 1 of
    // the projection must hold 4, the start of the second text row, and index 1 of the model view
    // 16 + 4 = 20.
    for (int i = 0; i < 32; ++i)
        line += " " + std::to_string(i);
    line += "  64 48 3\n";
    link.run(line);
    EXPECT_EQ(link.take(), int32Bytes({42}));
    EXPECT_TRUE(linkState().matricesInForce);
    EXPECT_DOUBLE_EQ(linkState().projectionMatrix[1], 4.0);
    EXPECT_DOUBLE_EQ(linkState().projectionMatrix[4], 1.0);
    EXPECT_DOUBLE_EQ(linkState().modelViewMatrix[0], 16.0);
    EXPECT_DOUBLE_EQ(linkState().modelViewMatrix[1], 20.0);
    EXPECT_EQ(linkState().currentLinkView.width, 64);
    EXPECT_EQ(linkState().currentLinkView.height, 48);
    // A plain viewpoint sets a view without matrices, yet does not take the earlier ones out of
    // force.
    link.run("viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0 0 0 8 8");
    EXPECT_TRUE(linkState().matricesInForce);
}

// A null viewpoint means that none is sent before the picture is asked for. The header is four
// integers: width, height and then the bytes per pixel twice.
struct PictureCase {
    const char* viewpoint;
    bool workerCalled;
    std::string header;
};

TEST(LinkCommands, PicturesAreBoundedByTheArea)
{
    std::vector<unsigned char> area(kLinkAreaSize, 0xAB);
    // 1280 x 1024 x 4 is 5242880 bytes and fits; one more column makes 5246976 and does not. 65536
    // x 65536 x 4 is 2^34, which would wrap to 0 in 32 bits and seem to fit. For -4 by -2 the
    // product is a positive 8, so each side needs its own sign check. A refused size is answered 0
    // 0 4 4 without calling the worker.
    const std::vector<PictureCase> cases = {
        {nullptr, false, int32Bytes({0, 0, 4, 4})},
        {"viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0 0 0 4 2", true, int32Bytes({4, 2, 4, 4})},
        {"viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0 0 0 1280 1024", true, int32Bytes({1280, 1024, 4, 4})},
        {"viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0 0 0 1281 1024", false, int32Bytes({0, 0, 4, 4})},
        {"viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0 0 0 65536 65536", false, int32Bytes({0, 0, 4, 4})},
        {"viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0 0 0 -4 -2", false, int32Bytes({0, 0, 4, 4})},
        {"viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0 0 0 0 100", false, int32Bytes({0, 0, 4, 4})},
    };
    for (const PictureCase& c : cases) {
        LinkReplyRecorder link;
        linkState().pictureArea = area.data();
        bool called = false;
        linkWorkers().renderLinkPicture = [&](const LinkPicture& size, unsigned char* out, std::size_t capacity,
                                              LinkPicture& written) {
            called = true;
            EXPECT_EQ(capacity, kLinkAreaSize);
            // Writes the full picture, so the largest accepted row really fills 5242880 bytes of
            // the area.
            std::memset(out, 7, static_cast<std::size_t>(size.width) * size.height * 4);
            written = size;
            return true;
        };
        if (c.viewpoint)
            link.run(c.viewpoint);
        // Takes away the viewpoint's own 42, leaving the picture header alone for the comparison.
        link.take();
        link.run("Picture 1");
        EXPECT_EQ(called, c.workerCalled) << (c.viewpoint ? c.viewpoint : "none");
        EXPECT_EQ(link.take(), c.header) << (c.viewpoint ? c.viewpoint : "none");
        // The first byte still holding the fill value shows that a refused picture leaves the
        // start of the area alone.
        if (!called) {
            EXPECT_EQ(area[0], 0xAB);
        }
        // The area is shared by the rows, so the fill is put back for the next one.
        std::fill(area.begin(), area.end(), 0xAB);
    }
}

TEST(LinkCommands, PictureAnswersWhatTheRendererWrote)
{
    std::vector<unsigned char> area(kLinkAreaSize);
    LinkReplyRecorder link;
    linkState().pictureArea = area.data();
    // Asks for 10 by 5, a size that none of the workers below writes, so the replies can be told
    // apart from an echo of the request.
    link.run("viewpoint 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0 0 0 10 5");
    link.take();
    // The pixmap path: 3 bytes a pixel at the image's own size.
    linkWorkers().renderLinkPicture = [](const LinkPicture&, unsigned char*, std::size_t, LinkPicture& written) {
        written = LinkPicture{8, 4, 3};
        return true;
    };
    link.run("Picture 0");
    EXPECT_EQ(link.take(), int32Bytes({8, 4, 3, 3}));
    // A renderer claiming more than the area holds is not believed.
    linkWorkers().renderLinkPicture = [](const LinkPicture&, unsigned char*, std::size_t, LinkPicture& written) {
        written = LinkPicture{4096, 4096, 4};
        return true;
    };
    link.run("Picture 0");
    EXPECT_EQ(link.take(), int32Bytes({0, 0, 4, 4}));
    // Without the area nothing is rendered.
    linkState().pictureArea = nullptr;
    link.run("Picture 0");
    EXPECT_EQ(link.take(), int32Bytes({0, 0, 4, 4}));
}

TEST(LinkCommands, MeasuredPointAndExtentsComeFromTheView)
{
    LinkReplyRecorder link;
    // Fills the point even when it returns false. For x = -1 the reply must still be three zeros,
    // which shows that the result counts and not what was left in p.
    linkWorkers().measurePoint = [](int x, int y, double p[3]) {
        p[0] = x;
        p[1] = y;
        p[2] = 1.5;
        return x >= 0;
    };
    link.run("measurePoint 3 4");
    EXPECT_EQ(link.take(), float64Bytes({3, 4, 1.5}));
    link.run("measurePoint -1 4");
    EXPECT_EQ(link.take(), float64Bytes({0, 0, 0}));

    // The box is the three lowest coordinates and then the three highest. The centre's y comes
    // from entries 1 and 4: (-2 + 4) / 2 = 1.
    linkWorkers().sceneExtents = [](double box[6]) {
        const double values[6] = {-1, -2, -3, 1, 4, 5};
        std::copy(values, values + 6, box);
        return true;
    };
    link.run("getExtents");
    EXPECT_EQ(link.take(), float64Bytes({-1, -2, -3, 1, 4, 5}));
    EXPECT_TRUE(linkState().extentsKnown);
    EXPECT_DOUBLE_EQ(linkState().extentsCentre[1], 1.0);
}

TEST(LinkCommands, RenderObjectReadsTrianglesAndSkipsBadVertexNumbers)
{
    std::vector<unsigned char> area(kLinkAreaSize);
    // Vertex numbers start at 1, so vertex k lies at byte 24 * (k - 1); number 2730 takes bytes
    // 65496 to 65519.
    auto putVertex = [&](int k, double x, double y, double z) {
        const double v[3] = {x, y, z};
        std::memcpy(&area[24 * static_cast<std::size_t>(k - 1)], v, 24);
    };
    // Triangles count from 0, unlike vertices, and are three 4-byte vertex numbers each, from
    // kLinkTriangleOffset on.
    auto putTriangle = [&](int i, std::int32_t a, std::int32_t b, std::int32_t c) {
        const std::int32_t t[3] = {a, b, c};
        std::memcpy(&area[kLinkTriangleOffset + 12 * static_cast<std::size_t>(i)], t, 12);
    };
    putVertex(1, 0, 0, 0);
    putVertex(2, 2, 0, 0);
    putVertex(3, 0, 2, 0);
    putVertex(2730, 0, 0, 3);
    // Triangles 0 and 3 are good. Number 1 names vertex 2731, one past the highest, and number 2
    // names vertex 0, one below the lowest; both are dropped while the command still answers 42.
    putTriangle(0, 1, 2, 3);
    putTriangle(1, 1, 2, 2731);
    putTriangle(2, 0, 1, 2);
    putTriangle(3, 1, 3, 2730);
    LinkReplyRecorder link;
    linkState().renderArea = area.data();
    std::vector<std::vector<LinkTriangle>> received;
    linkWorkers().renderLinkTriangles = [&](const std::vector<LinkTriangle>& t) { received.push_back(t); };
    link.run("renderObject 4");
    EXPECT_EQ(link.take(), int32Bytes({42}));
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].size(), 2u);
    // The edges (2,0,0) and (0,2,0) have the cross product (0,0,4), of unit length (0,0,1). For
    // the last triangle (0,2,0) and (0,0,3) give (6,0,0), so its normal is (1,0,0), which also
    // proves that vertex 2730 was read.
    EXPECT_DOUBLE_EQ(received[0][0].normal[2], 1.0);
    EXPECT_DOUBLE_EQ(received[0][1].normal[0], 1.0);
    // A count of zero still reaches the worker, with an empty list.
    link.run("renderObject 0");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].empty());
}

TEST(LinkCommands, LoadOpensTheWordBeforeABlank)
{
    LinkReplyRecorder link;
    std::vector<std::string> opened;
    // Only the first word after the command is the name, and loading sends no reply.
    linkWorkers().loadScan = [&](const std::string& name) { opened.push_back(name); };
    link.run("load a b");
    EXPECT_EQ(opened, std::vector<std::string>{"a"});
    EXPECT_EQ(link.take(), "");
}

TEST(LinkCommands, DispatchLogsTheWordAndItsDescription)
{
    LinkReplyRecorder link;
    std::vector<std::string> status;
    linkWorkers().showStatus = [&](const std::string& s) { status.push_back(s); };
    link.run("getExtents");
    link.run("Bogus 1");
    // A known word goes to the status line and to the log; an unknown one is only logged.
    EXPECT_EQ(status, std::vector<std::string>{"getExtents"});
    EXPECT_NE(std::find(link.log.begin(), link.log.end(), "Command Valid: getExtents Get Extents"), link.log.end());
    EXPECT_NE(std::find(link.log.begin(), link.log.end(), "Command Invalid:Bogus"), link.log.end());
}

TEST(LinkLineReader, ReadsFieldsInTheCConvention)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the text it points to.
    const std::string saved = previous ? previous : "C";
    // German numbers use a decimal comma, so a reader that followed the locale would stop at the
    // point in -3.5e1. Where that locale is not installed the call changes nothing and the fields
    // are read under the current one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    LinkLineReader in("word 12 -3.5e1 +2.25 abc 7x 99999999999 1e400");
    EXPECT_EQ(in.readLinkWord(), "word");
    EXPECT_EQ(in.readLinkInt(), 12);
    EXPECT_DOUBLE_EQ(in.readLinkDouble(), -35.0);
    EXPECT_DOUBLE_EQ(in.readLinkDouble(), 2.25);
    // Text that is no number reads as 0, "7x" gives 7 and drops its tail, and a too large integer
    // stops at 2147483647. None of these raises the non-finite flag; 1e400, beyond a double, does
    // and reads as 0.
    EXPECT_EQ(in.readLinkInt(), 0);
    EXPECT_EQ(in.readLinkInt(), 7);
    EXPECT_EQ(in.readLinkInt(), 2147483647);
    EXPECT_FALSE(in.sawNonFinite());
    EXPECT_DOUBLE_EQ(in.readLinkDouble(), 0.0);
    EXPECT_TRUE(in.sawNonFinite());
    EXPECT_EQ(in.readLinkInt(), 0);  // past the end
    // Puts the locale back for the tests that follow; the checks above are EXPECTs, so a failed
    // one still gets here.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(LinkLineFramer, GivesCompleteLinesInOrderAndStopsAtAFlood)
{
    LinkLineFramer framer;
    std::string line;
    // The packet ends in the middle of a word; the framer must hold "checkVer" until the rest
    // comes. The second packet ends in two line feeds, which gives an empty line of its own.
    framer.append("getVersion \ncheckVer", 20);
    ASSERT_TRUE(framer.nextLine(line));
    EXPECT_EQ(line, "getVersion ");
    EXPECT_FALSE(framer.nextLine(line));
    framer.append("sion 3 80 0 4\n\n", 15);
    ASSERT_TRUE(framer.nextLine(line));
    EXPECT_EQ(line, "checkVersion 3 80 0 4");
    ASSERT_TRUE(framer.nextLine(line));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(framer.flooded());

    // A line of exactly the limit is allowed, even while its line feed has not come; one byte more
    // is a flood.
    const std::string longest(kLinkMaxLineLength, 'a');
    framer.append(longest.data(), longest.size());
    EXPECT_FALSE(framer.nextLine(line));
    EXPECT_FALSE(framer.flooded());
    framer.append("\n", 1);
    ASSERT_TRUE(framer.nextLine(line));
    EXPECT_EQ(line.size(), kLinkMaxLineLength);

    framer.append(longest.data(), longest.size());
    framer.append("b", 1);
    EXPECT_FALSE(framer.nextLine(line));
    EXPECT_TRUE(framer.flooded());
    // A flood is final: a complete line arriving afterwards is not handed out.
    framer.append("\ngetVersion\n", 13);
    EXPECT_FALSE(framer.nextLine(line));
}

TEST(LinkProtocol, TransposesRowOrderedMatrices)
{
    const double rows[6] = {1, 2, 3, 4, 5, 6};
    double columns[6];
    // Two rows of three, 1 2 3 and 4 5 6, are read down the columns.
    transposeMatrix(2, 3, rows, columns);
    EXPECT_EQ(std::vector<double>(columns, columns + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

TEST(LinkProtocol, FindsTheOwnerOfALoopbackSocket)
{
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:17E9 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
        "   1: 0100007F:9C40 0100007F:17E9 01 00000000:00000000 00:00000000 00000000  1001        0 2 1\n"
        "   2: 0100007F:17E9 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 3 1\n";
    // Both ends of the connection are in the table. The one wanted has 40000 as its local and 6121
    // as its remote port, so the user is 1001; the row with the ports the other way round belongs
    // to 1000. No matching row gives -1.
    EXPECT_EQ(loopbackSocketOwner(table, 0x9C40, 6121), 1001);
    EXPECT_EQ(loopbackSocketOwner(table, 0x9C41, 6121), -1);
    EXPECT_EQ(loopbackSocketOwner("", 0x9C40, 6121), -1);
}

}  // namespace

namespace {

// Without a GL context (the offscreen platform has none) the render target
// fails once, and the link stops asking for it.
TEST(LinkRenderTarget, FailsWithoutAContextAndIsNotTriedAgain)
{
    linkTestApplication();
    // The offscreen platform can still make GL contexts when a display is at hand.
    QOpenGLContext probe;
    // Where a context can be made the target would not fail, so the test only runs where the probe
    // fails too.
    if (QGuiApplication::platformName() != "offscreen" || probe.create())
        GTEST_SKIP() << "a GL platform: the failure path is not reachable here";
    LinkRenderTarget target(4, 2);
    EXPECT_TRUE(target.failed());
    EXPECT_FALSE(target.activate());
    // 4 by 2 pixels at 4 bytes each. Reading from and resizing a failed target must do nothing, so
    // the zeros stay.
    unsigned char pixels[32] = {};
    target.readPixels(pixels);
    target.resize(8, 8);
    EXPECT_EQ(pixels[0], 0);

    // With no target kept and the flag up, the first call has to try and fail; it lowers the flag,
    // and the second call returns null with the flag still down.
    linkState().renderTarget.reset();
    linkState().offscreenUsable = true;
    EXPECT_EQ(linkRenderTarget(4, 2), nullptr);
    EXPECT_FALSE(linkState().offscreenUsable);
    EXPECT_EQ(linkRenderTarget(4, 2), nullptr);
    // The flag is shared state, so it is raised again for later tests.
    linkState().offscreenUsable = true;
}

}  // namespace
