// Objects pushed on the import channel, read from one end of a socket pair
// and made into elements of the host's design.
#include "PluginFixture.h"

#include <sys/socket.h>

#include <cmath>
#include <thread>

namespace {

// The test keeps one end of a socket pair as the sending program and gives the other to the
// reader. Messages are pushed first and read afterwards on the same thread, so they must fit in
// the socket's buffer.
class ImportTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // The reader owns this end from here on; TearDown closes only the other one directly.
        reader.adopt(fds[0]);
        // Elements are made directly on the calling thread. The two cases about the host's thread
        // swap in another handler.
        linkImportHandler = &makeImportedElements;
        linkCellFolder[0] = '\0';
    }
    void TearDown() override
    {
        reader.close();
        if (fds[1] >= 0)
            ::close(fds[1]);
        linkImportHandler = nullptr;
        PluginTest::TearDown();
    }
    void push(const Bytes& message) { ASSERT_EQ(::send(fds[1], message.data.data(), message.data.size(), 0), ssize_t(message.data.size())); }
    // The acknowledgements that arrived, without waiting.
    int acks()
    {
        // Reads what is there, so each call counts only the acknowledgements since the last one.
        // An empty or closed channel ends the loop.
        int n = 0;
        unsigned char word[4];
        while (::recv(fds[1], word, 4, MSG_DONTWAIT) == 4) {
            EXPECT_EQ(word[0], 42);
            ++n;
        }
        return n;
    }
    bool peerSeesClosed()
    {
        char byte;
        // recv gives 0 only at the end of the stream; an open channel without data gives -1. Call
        // acks() first, since an unread acknowledgement would give 1.
        return ::recv(fds[1], &byte, 1, MSG_DONTWAIT) == 0;
    }
    // The pointer leads into the host's design, so use it before anything more is added.
    const HostElement* first(HostElementType type)
    {
        for (const HostElement& e : cadHost().design)
            if (e.type == type)
                return &e;
        return nullptr;
    }

    int fds[2] = {-1, -1};
    LinkSocket reader;
};

// Ends at x = 0 and x = 1 metre, with the radius last.
Bytes pipe(double radius) { return Bytes().name("Pipe").f64s({0, 0, 0, 1, 0, 0, radius}); }
Bytes cone(double r1, double r2) { return Bytes().name("Cone").f64s({0, 0, 0, r1, 9, 9, 9, 9, r2, 0, 0, 1}); }
// In wire order: level, colour and weight of the object, then level and colour of its axis. The
// values hold for the objects that follow.
Bytes layers(int a, int b, int c, int d, int e) { return Bytes().name("Layers").i32(a).i32(b).i32(c).i32(d).i32(e); }

TEST_F(ImportTest, APipeIsScaledToDesignUnitsAndShiftedByTheGlobalOrigin)
{
    cadHost().uorPerMaster = 1000;
    cadHost().globalOrigin = {1000, 0, 0};
    push(pipe(0.05));
    EXPECT_EQ(receiveImportObject(reader), 1);
    EXPECT_EQ(acks(), 1);
    const HostElement* c = first(HostElementType::Cone);
    ASSERT_NE(c, nullptr);
    // Lengths are only scaled, 0.05 x 1000 = 50. Points are scaled and then shifted, so the ends
    // are 0 + 1000 and 1 x 1000 + 1000.
    EXPECT_DOUBLE_EQ(c->radius1, 50);
    EXPECT_DOUBLE_EQ(c->radius2, 50);
    EXPECT_DOUBLE_EQ(c->points[0].x, 1000);
    EXPECT_DOUBLE_EQ(c->points[1].x, 2000);
    EXPECT_EQ(c->colour, 4);
    ASSERT_NE(first(HostElementType::PointString), nullptr);
    const HostElement* axis = first(HostElementType::Line);
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->style, 4);
}

TEST_F(ImportTest, EveryKindIsPlacedThroughTheGlobalOrigin)
{
    cadHost().uorPerMaster = 1000;
    cadHost().globalOrigin = {1000, 0, 0};
    push(Bytes().name("Sphere").f64s({1, 0, 0, 0.5}));
    // The unit normal and thickness come first, then the point count and points. The slab is swept
    // against the normal: 0.1 x 1000 along -z.
    push(Bytes().name("Plane").f64s({0, 0, 1, 0.1}).i32(3).f64s({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // Nine numbers of an identity matrix, then six points that all have x = 2, so a point placed
    // in the design has x = 2 x 1000 + 1000 = 3000.
    const double dished[27] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0, 2, 0, 1, 2, 1, 0, 2, 0.5, 0.5, 2, 1, 0.2, 2, 0.2, 1};
    Bytes d = Bytes().name("Dished");
    for (double v : dished)
        d.f64(v);
    push(d);
    // All three messages are already queued; each call must take exactly one and leave the stream
    // at the start of the next.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(receiveImportObject(reader), 1);
    EXPECT_EQ(acks(), 3);
    const HostElement* sphere = first(HostElementType::SurfaceOfRevolution);
    ASSERT_NE(sphere, nullptr);
    EXPECT_DOUBLE_EQ(sphere->points[0].x, 2000);  // the axis point: the centre in the design
    const HostElement* slab = first(HostElementType::SurfaceOfProjection);
    ASSERT_NE(slab, nullptr);
    EXPECT_DOUBLE_EQ(slab->parts[0].points[0].x, 1000);
    EXPECT_DOUBLE_EQ(slab->vector.z, -100);
    EXPECT_EQ(slab->colour, 1);
    const HostElement* arc = first(HostElementType::Arc);
    ASSERT_NE(arc, nullptr);
    // The dished end's local frame starts at A in the design.
    EXPECT_NEAR(arc->points[0].x, 3000, 1e-9);
}

// Without Layers a cone with equal radii gets the pipe's colour 4 and one with unequal radii gets
// 7. The Layers message makes no element but is acknowledged like the others.
TEST_F(ImportTest, ColoursFollowTheKindUntilLayersArrive)
{
    push(cone(0.1, 0.1));
    push(cone(0.1, 0.2));
    push(layers(10, 3, 2, 11, 5));
    push(cone(0.1, 0.2));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(receiveImportObject(reader), 1);
    EXPECT_EQ(acks(), 4);
    // Collected only after the last object is made, as a growing design could move the elements
    // these point to.
    std::vector<const HostElement*> cones, axes;
    for (const HostElement& e : cadHost().design) {
        if (e.type == HostElementType::Cone)
            cones.push_back(&e);
        if (e.type == HostElementType::Line)
            axes.push_back(&e);
    }
    ASSERT_EQ(cones.size(), 3u);
    EXPECT_EQ(cones[0]->colour, 4);
    EXPECT_EQ(cones[1]->colour, 7);
    EXPECT_EQ(cones[2]->colour, 3);
    EXPECT_EQ(cones[2]->level, 10);
    EXPECT_EQ(cones[2]->weight, 2);
    // Fields 4 and 5 on the wire: the axis level, then its colour.
    EXPECT_EQ(axes.back()->level, 11);
    EXPECT_EQ(axes.back()->colour, 5);
    // The cone's first radius argument is the second end's.
    EXPECT_DOUBLE_EQ(cones[1]->radius1, 200);
    EXPECT_DOUBLE_EQ(cones[1]->radius2, 100);
}

TEST_F(ImportTest, APlaneWithTwoHolesReadsItsSizesAndPoints)
{
    Bytes m = Bytes().name("PlaneNeg").f64s({0, 0, 1, 0.1}).i32(4).f64s({0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0});
    // Two holes, their sizes 4 and 3, then the total of 7 points, which must agree with the sizes.
    m.i32(2).i32(4).i32(3).i32(7);
    m.f64s({1, 1, 0, 2, 1, 0, 2, 2, 0, 1, 2, 0});
    m.f64s({3, 3, 0, 3.5, 3, 0, 3, 3.5, 0});
    push(m);
    // A reader that took too few or too many bytes for the holes would not find this message's
    // start.
    push(pipe(0.1));  // still in step after it
    EXPECT_EQ(receiveImportObject(reader), 1);
    EXPECT_EQ(receiveImportObject(reader), 1);
    EXPECT_EQ(acks(), 2);
    const HostElement* slab = first(HostElementType::SurfaceOfProjection);
    ASSERT_NE(slab, nullptr);
    ASSERT_EQ(slab->parts.size(), 1u);
    const HostElement& shape = slab->parts[0];
    EXPECT_EQ(shape.type, HostElementType::ShapeWithHoles);
    // The outline comes first, followed by the two holes in the order sent.
    ASSERT_EQ(shape.parts.size(), 3u);
    EXPECT_EQ(shape.parts[1].points.size(), 4u);
    EXPECT_EQ(shape.parts[2].points.size(), 3u);
    EXPECT_EQ(slab->colour, 7);
    EXPECT_NE(first(HostElementType::Cone), nullptr);
}

struct BadMessage {
    const char* what;
    Bytes bytes;
};

// Once a count or name makes no sense, the start of the next message cannot be found, so the
// channel is closed with no acknowledgement.
TEST_F(ImportTest, MessagesThatCannotBeReadInStepCloseTheChannel)
{
    const BadMessage cases[] = {
        {"unknown kind", Bytes().name("Torus").f64s({1, 2, 3})},
        {"negative name length", Bytes().i32(-4)},
        {"huge name length", Bytes().i32(1 << 30)},
        {"negative point count", Bytes().name("Plane").f64s({0, 0, 1, 0.1}).i32(-1)},
        {"hole sizes over the hole points",
         Bytes().name("PlaneNeg").f64s({0, 0, 1, 0.1}).i32(3).f64s({0, 0, 0, 1, 0, 0, 0, 1, 0}).i32(1).i32(5).i32(3).f64s({0, 0, 0, 1, 0, 0, 0, 1, 0})},
        {"negative hole size", Bytes().name("PlaneNeg").f64s({0, 0, 1, 0.1}).i32(3).f64s({0, 0, 0, 1, 0, 0, 0, 1, 0}).i32(2).i32(-1).i32(4).i32(3).f64s({0, 0, 0, 1, 0, 0, 0, 1, 0})},
        {"negative library name", Bytes().name("Cell").f64s({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}).i32(-2)},
    };
    for (const BadMessage& c : cases) {
        // Every case needs a new socket pair, as the one before ended with its channel closed.
        TearDown();
        SetUp();
        push(c.bytes);
        // A good message right behind the bad one: it must not be read, or a pipe would show up in
        // the design.
        push(pipe(0.1));
        EXPECT_EQ(receiveImportObject(reader), -1) << c.what;
        EXPECT_EQ(acks(), 0) << c.what;
        EXPECT_TRUE(cadHost().design.empty()) << c.what;
        EXPECT_TRUE(peerSeesClosed()) << c.what;
    }
}

TEST_F(ImportTest, AChannelClosedMidMessageMakesNothing)
{
    // Three of the pipe's seven numbers. Shutting down the sending side turns the wait for the
    // rest into an end of stream, and the other direction stays open for acks().
    push(Bytes().name("Pipe").f64s({0, 0, 0}));
    ::shutdown(fds[1], SHUT_WR);
    EXPECT_EQ(receiveImportObject(reader), -1);
    EXPECT_TRUE(cadHost().design.empty());
    EXPECT_EQ(acks(), 0);
}

TEST_F(ImportTest, CellsComeFromTheCellFolderAndLongNamesAreCut)
{
    std::strcpy(linkCellFolder, "C:\\A\\cellV8Libs\\");
    HostElement cell;
    cell.type = HostElementType::Cell;
    cadHost().cellLibraries["C:\\A\\cellV8Libs\\valves.cel"]["gate"] = cell;
    push(layers(4, 9, 1, 5, 6));
    const Bytes rotation = Bytes().f64s({1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0, 0});
    // The lengths count the closing zero: 10 + 1 for the library and 4 + 1 for the cell.
    push(Bytes().name("Cell").text(rotation.data).i32(11).text(std::string("valves.cel") + '\0').i32(5).text(std::string("gate") + '\0'));
    const std::string longName(400, 'x');
    // The name is cut, but all 401 bytes must still be taken off the channel, or the pipe after it
    // would be read out of step.
    push(Bytes().name("Cell").text(rotation.data).i32(11).text(std::string("valves.cel") + '\0').i32(401).text(longName + '\0'));
    push(pipe(0.1));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(receiveImportObject(reader), 1);
    EXPECT_EQ(acks(), 4);  // a cell that is not found is acknowledged all the same
    const HostElement* placed = first(HostElementType::Cell);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->name, "gate");
    EXPECT_EQ(placed->colour, 9);
    EXPECT_EQ(placed->level, 4);
    // The position follows the nine rotation numbers: 0.5 metre is 500 design units.
    EXPECT_DOUBLE_EQ(placed->points[0].x, 500);
    int cells = 0;
    for (const HostElement& e : cadHost().design)
        cells += e.type == HostElementType::Cell;
    EXPECT_EQ(cells, 1);
    EXPECT_NE(first(HostElementType::Cone), nullptr);
}

// SetUp left the folder name empty, which selects c:\cells\. The attach is tried and the object
// still counts as received, though the host has no such library.
TEST_F(ImportTest, WithoutACellFolderCellsAreLookedForInTheDefaultFolder)
{
    push(Bytes().name("Cell").f64s({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}).i32(4).text(std::string("a.c") + '\0').i32(2).text(std::string("b") + '\0'));
    EXPECT_EQ(receiveImportObject(reader), 1);
    bool attached = false;
    for (const std::string& line : cadHost().transcript)
        attached |= line == "attach c:\\cells\\a.c";
    EXPECT_TRUE(attached);
}

// With this handler the reading thread queues the work for the host's idle loop and waits for it,
// so the sender learns of the object only once its elements exist.
TEST_F(ImportTest, ElementsAreMadeOnTheHostsThreadBeforeTheAcknowledgement)
{
    linkImportHandler = &makeImportedElementsOnMainThread;
    importAbandoned = false;
    push(pipe(0.1));
    int result = 0;
    std::thread importer([&] { result = receiveImportObject(reader); });
    // Nothing is made, nor acknowledged, until the host runs its idle calls.
    ::usleep(50000);
    EXPECT_TRUE(cadHost().design.empty());
    EXPECT_EQ(acks(), 0);
    int ran = 0;
    // The reader may not have queued its call yet, so idle is run until it has done something.
    eventually([&] { return (ran = cadHostRunIdle()) != 0; });
    // result and the acknowledgement belong to the other thread; they are settled only after the
    // join.
    importer.join();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(cadHost().design.empty());
    EXPECT_EQ(acks(), 1);
}

TEST_F(ImportTest, AnUnloadReleasesAnObjectWaitingForTheHost)
{
    linkImportHandler = &makeImportedElementsOnMainThread;
    importAbandoned = false;
    push(pipe(0.1));
    std::thread importer([&] { receiveImportObject(reader); });
    ::usleep(20000);
    // No idle call runs before the join, so this flag is the reader's only way out of its wait; if
    // it were ignored, the join would hang.
    importAbandoned = true;
    importer.join();
    cadHostRunIdle();  // the queued call finds the object abandoned
    EXPECT_TRUE(cadHost().design.empty());
    // The flag is global and SetUp does not reset it, so a later case would find its objects
    // abandoned.
    importAbandoned = false;
}

// The bend runs from a to b about centre c. The tangent at a is the line x = 1 and the one at b is
// y = 1, so they meet at (1, 1, 0).
TEST(ImportGeometry, TheTangentsOfARightAngleBendMeetAtItsCorner)
{
    const double a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {0, 0, 0};
    double k[3];
    genBendIntr(a, b, c, k);
    EXPECT_NEAR(k[0], 1, 1e-9);
    EXPECT_NEAR(k[1], 1, 1e-9);
    EXPECT_NEAR(k[2], 0, 1e-9);
}

// The run starts at the origin along x and the reference lies at (5, 3, 0). It is carried to x = 5
// without taking over the reference's y of 3, and the result is the distance travelled.
TEST(ImportGeometry, ARunEndsOnThePlaneOfTheReference)
{
    double x = 0, y = 0, z = 0;
    const double t = newEndPt(1, 0, 0, 0, 0, 0, 5, 3, 0, &x, &y, &z, 0, 1, 0);
    EXPECT_NEAR(t, 5, 1e-12);
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    EXPECT_NEAR(z, 0, 1e-12);
}

}  // namespace
