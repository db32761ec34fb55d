// The clash server's object displays, driven from the host's design.
#include "PluginFixture.h"
#include "cadlink/LinkClashList.h"

#include <cstring>

namespace {

// A mesh over the rectangle from a to b, with both points also kept as the element's own, from
// which its range is taken. The two middle corners stay at a's height.
HostElement meshed(int position, DPoint3d a, DPoint3d b)
{
    HostElement e;
    e.typeNumber = 18;
    e.filePosition = position;
    e.points = {a, b};
    e.meshRows = 2;
    e.meshColumns = 2;
    e.mesh = {a, {b.x, a.y, a.z}, {a.x, b.y, a.z}, b};
    return e;
}

// The clash server again, with answers that cases steer through pick, tieIns and tieInReply while
// it runs.
class ObjectsTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        resetClashState();
        area.assign(1 << 16, 0);
        setClashListArea(area.data(), area.size());
        peer = std::make_unique<FakePeer>(linkCommandPort(), [this](const std::string& line) -> std::string {
            // Both questions get the same three numbers, so a case that sets pick also changes the
            // translation the server would report.
            if (line.rfind("systemTranslation", 0) == 0 || line.rfind("measurePoint", 0) == 0)
                return Bytes().f64s({pick[0], pick[1], pick[2]}).data;
            if (line.rfind("getVersion", 0) == 0)
                return Bytes().i32(1).i32(1).i32(0).data;
            if (line.rfind("tieInCount", 0) == 0)
                return Bytes().i32(tieIns).data;
            if (line.rfind("nextTieIn", 0) == 0)
                return tieInReply;
            // A number, then the text's length and the text: 2 for "ok".
            if (line.rfind("command ", 0) == 0)
                return Bytes().i32(1).i32(2).text("ok").data;
            // The leading 1 is followed by a pipe in metres, in the same order as on the import
            // channel: two triples and the radius.
            if (line.rfind("fitPipe", 0) == 0)
                return Bytes().i32(1).f64s({0, 0, 0, 1, 0, 0, 0.1}).data;
            if (line.rfind("clashList", 0) == 0 || line.rfind("clashMem", 0) == 0 || line.rfind("toggle", 0) == 0)
                return "";
            return Bytes().i32(1).data;
        });
        ASSERT_TRUE(peer->listening());
        ASSERT_TRUE(makeConnection());
        int kind = 0, version = 0;
        getVersion(&kind, &version);
        linkPeerKind = kind;
    }
    void TearDown() override
    {
        setClashListArea(nullptr, 0);
        PluginTest::TearDown();
    }
    int count(const std::string& word)
    {
        int n = 0;
        for (const std::string& line : peer->lines())
            n += line.rfind(word, 0) == 0;
        return n;
    }

    std::vector<std::uint32_t> area;
    double pick[3] = {0, 0, 0};
    int tieIns = 0;
    std::string tieInReply;
};

// The first element's range runs from 0 to 2000, so its centre is exactly 1 metre out. It lies on
// the face, and being on the face does not count as inside.
TEST_F(ObjectsTest, VolumeSelectionIsStrictAtTheCubesFaces)
{
    clashMode = 1;
    // Range centres at x = 1 m (on the face of a cube of half size 1 about 0) and 0.5 m.
    cadHost().design = {meshed(1, {0, 0, 0}, {2000, 0, 0}), meshed(2, {0, 0, 0}, {1000, 0, 0})};
    volumeSelectionOnBubble(0, 0, 0, 1);
    EXPECT_EQ(count("objectsMemSync"), 1);
    EXPECT_EQ(count("clearObjects"), 1);
    EXPECT_EQ(count("clashNameEntry"), 0);
    // The progress bar must be closed again, having reached 100.
    EXPECT_FALSE(cadHost().completionBarOpen);
    EXPECT_EQ(cadHost().completionBar.back(), 100);
}

TEST_F(ObjectsTest, EachReferenceSendsWhatItHolds)
{
    clashMode = 1;
    // 47 objects of the active model and 3 of the reference make a whole
    // batch of 50 at the end of the reference: it is sent all the same.
    optionsResolution = 1;
    for (int i = 0; i < 47; ++i)
        cadHost().design.push_back(meshed(1 + i, {0, 0, 0}, {1000, 0, 0}));
    // The flag after the path says whether the reference is displayed. The hidden one holds an
    // element too, so a send for it would make the count 3.
    HostReference a{"C:\\r\\a.dgn", true, {}}, hidden{"C:\\r\\b.dgn", false, {}};
    for (int i = 0; i < 3; ++i)
        a.elements.push_back(meshed(10 + i, {0, 0, 0}, {1000, 0, 0}));
    hidden.elements.push_back(meshed(20, {0, 0, 0}, {1000, 0, 0}));
    cadHost().references = {a, hidden};
    showAllObjects(1);
    // One send for the active model, one for the displayed reference.
    EXPECT_EQ(count("objectsMemSync"), 2);
    optionsResolution = 0;
}

// The selection is empty after the host's reset, and the command must say so instead of sending an
// empty list.
TEST_F(ObjectsTest, NothingSelectedIsSaid)
{
    showSelectedObjects();
    EXPECT_EQ(cadHost().transcript.back(), "messageBox -97 -13: Nothing Selected\n");
}

TEST_F(ObjectsTest, TieInsAreDrawnByKindAndNamed)
{
    tieIns = 0;
    showTieIns();
    EXPECT_EQ(cadHost().transcript.back(), "messageBox -97 1: No TieIns To Show\n");
    tieIns = 1;
    // Three items, the last one's name longer than the room kept for it.
    Bytes reply = Bytes().i32(3);
    // Each item is a number, seven doubles, the length of its name and the name itself, which may
    // be empty.
    reply.i32(30).f64s({1, 0, 0, 0, 0, 0, 0}).i32(4).text("main");
    reply.i32(30).f64s({2, 0, 0, 0, 0, 1, 0}).i32(0);
    reply.i32(30).f64s({3, 0, 0, 0, 0, 1, 0}).i32(300).text(std::string(300, 'n'));
    tieInReply = reply.data;
    showTieIns();
    int lines = 0;
    std::vector<std::string> texts;
    for (const HostElement& e : cadHost().design) {
        // Six lines for each of the three items make the 18 expected below.
        lines += e.type == HostElementType::Line;
        if (e.type == HostElementType::Text)
            texts.push_back(e.name);
        EXPECT_EQ(e.level, 63);
    }
    EXPECT_EQ(lines, 18);
    // The empty second name cleared the first; the later items share the
    // second name, cut to its room.
    ASSERT_EQ(texts.size(), 2u);
    // The name of 300 characters is cut to 255, leaving room for the closing zero in 256 bytes.
    EXPECT_EQ(texts[0], std::string(255, 'n'));
    // A vector with z = 0 gives lines of zero length.
    EXPECT_DOUBLE_EQ(cadHost().design[0].points[0].z, cadHost().design[0].points[1].z);
    EXPECT_EQ(cadHost().displayControl12[0], 1);
    EXPECT_EQ(cadHost().transcript.back(), "messageBox -97 1: Show TieIns Complete\n");
}

// The measured point is passed on in metres, as it came. Three zeros mean no point, so the second
// call sends no bubble and returns false.
TEST_F(ObjectsTest, TheBubbleIsShownAtThePickedPoint)
{
    pick[0] = 1.5;
    EXPECT_TRUE(showBubbleAtPoint());
    EXPECT_EQ(count("showBubble 1.500000 0.000000 0.000000"), 1);
    EXPECT_TRUE(cadHost().defaultCommand);
    pick[0] = 0;
    EXPECT_FALSE(showBubbleAtPoint());
    EXPECT_EQ(cadHost().errors.back(), "No Point Found");
}

TEST_F(ObjectsTest, AFittedPipeIsDrawnOnTheMarkerLevel)
{
    pick[0] = 1;
    // A level other than the fixture's 63 shows that the drawn pipe follows the option.
    optionsLayerNumber = 40;
    fitPipeAtPoint();
    const HostElement* cone = nullptr;
    for (const HostElement& e : cadHost().design)
        if (e.type == HostElementType::Cone)
            cone = &e;
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->level, 40);
    EXPECT_EQ(cone->elementClass, 2);
    // The server's radius of 0.1 metre in design units.
    EXPECT_DOUBLE_EQ(cone->radius1, 100);
}

}  // namespace

namespace {

// Vertices are the view's points less the global origin: the first is the view's centre, 1500 -
// 500 = 1000 in x, with y and z unchanged.
TEST_F(ObjectsTest, ALassoIsSentInMillimetresFromTheGlobalOrigin)
{
    cadHost().globalOrigin = {500, 0, 0};
    cadHost().views[0].centre = {1500, 2000, 500};
    // The cursor is placed before the command starts, because the first vertex is taken from where
    // it stands. The two clicks in the same view add the other two; motion adds none.
    cadHostSetCursor(0, 50, 40);
    optionsDensity = 2;
    lassoSelection();
    cadHostMotion(0, 60, 40);
    cadHostDataPoint(0, 60, 40);
    cadHostDataPoint(0, 60, 50);
    cadHostDataPoint(1, 5, 5);  // another view: finishes, and is no vertex
    eventually([&] { return count("command lassoo") != 0; });
    EXPECT_EQ(count("command noOfVertices 3"), 1);
    EXPECT_EQ(count("command positionOfVertex 1000.000000 2000.000000 500.000000"), 1);
    EXPECT_EQ(count("command positionOfVertex"), 3);
    // Density option 2 has lasso code 1.
    EXPECT_EQ(count("command lassoo 1"), 1);
    EXPECT_TRUE(cadHost().defaultCommand);
}

// The start gives one vertex and the reset ends the lasso at once. That is no outline, so not even
// the vertex count is sent, but the host still goes back to its default command.
TEST_F(ObjectsTest, ALassoOfOneVertexSendsNothing)
{
    cadHostSetCursor(0, 50, 40);
    lassoSelection();
    cadHostResetEvent();
    EXPECT_EQ(count("command"), 0);
    EXPECT_TRUE(cadHost().defaultCommand);
}

}  // namespace

namespace {

// Same layout as the clash tests use: id at offset 2, value at offset 4, in the machine's byte
// order.
std::vector<unsigned char> linkageOf(std::uint16_t id, std::int32_t value)
{
    std::vector<unsigned char> l(8, 0);
    std::memcpy(&l[2], &id, 2);
    std::memcpy(&l[4], &value, 4);
    return l;
}

TEST_F(ObjectsTest, TheClashOfInterestIsZoomedToAndItsElementsHighlighted)
{
    // The old peer must give up the port before a new one can listen on it. The client is then
    // reconnected, as its link still belongs to the old peer.
    peer.reset();
    peer = std::make_unique<FakePeer>(linkCommandPort(), [](const std::string& line) -> std::string {
        if (line.rfind("getClashOfInterest", 0) == 0)
            return Bytes().f64s({1, 1, 0, 0, 0, 0, 2, 2, 0}).i32(77).i32(42).i32(0).data;
        return Bytes().i32(1).data;
    });
    ASSERT_TRUE(peer->listening());
    closeConnection();
    ASSERT_TRUE(makeConnection());
    HostElement hit;
    hit.typeNumber = 18;
    hit.linkages = {linkageOf(1, 77), linkageOf(5, 42)};
    HostElement miss = hit;
    // It shares the 77 and differs only in the second number, so a match on the first alone would
    // highlight two elements.
    miss.linkages = {linkageOf(1, 77), linkageOf(5, 43)};
    cadHost().design = {hit, miss};
    zoomToClashOfInterest();
    EXPECT_DOUBLE_EQ(cadHost().views[0].lastZoomCentre.x, 1000);
    // 1.4 x 2000 / 800 (the larger ratio, y).
    EXPECT_NEAR(cadHost().views[0].lastZoomFactor, 3.5, 1e-9);
    int highlighted = 0;
    for (const std::string& line : cadHost().transcript)
        highlighted += line.rfind("display", 0) == 0 && line.find("mode 2") != std::string::npos;
    EXPECT_EQ(highlighted, 1);
}

}  // namespace
