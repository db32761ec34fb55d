// Design elements turned into clash-list objects for a clash server.
#include "PluginFixture.h"
#include "cadlink/LinkClashList.h"

#include <cstring>

namespace {

// Eight bytes laid out as a linkage: two left zero, a 16-bit id at offset 2 and a 32-bit value at
// offset 4. memcpy writes both in the machine's own byte order.
std::vector<unsigned char> linkage(std::uint16_t id, std::int32_t value)
{
    std::vector<unsigned char> l(8, 0);
    std::memcpy(&l[2], &id, 2);
    std::memcpy(&l[4], &value, 4);
    return l;
}

// A flat square of 1000 by 1000 design units as a 2 x 2 mesh, its corners listed row by row. The
// position goes into the element's name, so tests that check names choose it with care.
HostElement surface(int type, int position, int level = 0)
{
    HostElement e;
    e.typeNumber = type;
    e.filePosition = position;
    e.level = level;
    e.colour = 2;
    e.meshRows = 2;
    e.meshColumns = 2;
    e.mesh = {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {1000, 1000, 0}};
    return e;
}

// A clash server on the command port plus a list area in the test's own memory, so cases can check
// both the lines sent and the raw words written.
class ClashTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        resetClashState();
        area.assign(1 << 16, 0);
        // The list code works on this vector's memory, so a case that resizes the area must
        // register it again.
        setClashListArea(area.data(), area.size());
        // rfind(word, 0) == 0 is a prefix test. The callback reads clashTypeReply through this, so
        // a case can still change the answer after SetUp.
        peer = std::make_unique<FakePeer>(linkCommandPort(), [this](const std::string& line) -> std::string {
            if (line.rfind("systemTranslation", 0) == 0)
                return Bytes().f64s({0, 0, 0}).data;
            if (line.rfind("getVersion", 0) == 0)
                return Bytes().i32(1).i32(1).i32(0).data;
            if (line.rfind("getClashType", 0) == 0)
                return Bytes().i32(clashTypeReply).data;
            // These two commands get an empty answer. A case that counts them has to wait for the
            // line, as the client has no reply to wait for.
            if (line.rfind("clashList", 0) == 0 || line.rfind("clashMem", 0) == 0)
                return "";
            return Bytes().i32(1).data;
        });
        ASSERT_TRUE(peer->listening());
        ASSERT_TRUE(makeConnection());
        int kind = 0, version = 0;
        getVersion(&kind, &version);
        linkPeerKind = kind;
        // The host holds the design's name in two places. Both get the same path, with a dot in
        // the folder and two in the file name.
        cadHost().modelFileName = "C:\\plant.old\\unit.a.dgn";
        std::strcpy(reinterpret_cast<char*>(tcbP + kHostTcbFileName), "C:\\plant.old\\unit.a.dgn");
    }
    void TearDown() override
    {
        // The area has to be detached before the vector is destroyed with the fixture, or the list
        // code would keep a dangling pointer.
        setClashListArea(nullptr, 0);
        PluginTest::TearDown();
    }
    // Whole lines are returned, final newline included, so expected values must end in \n.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const std::string& line : peer->lines())
            if (line.rfind("clashNameEntry ", 0) == 0)
                out.push_back(line);
        return out;
    }
    // Counts the lines that begin with the word, over everything received since SetUp. A word
    // ending in \n matches the whole line: "clashAddSync \n" does not count "clashAddSync 1\n".
    int count(const std::string& word)
    {
        int n = 0;
        for (const std::string& line : peer->lines())
            n += line.rfind(word, 0) == 0;
        return n;
    }

    std::vector<std::uint32_t> area;
    int clashTypeReply = 0;
};

// In the first path the dot of "plant.old" is passed over because the search starts after the last
// backslash; "unit.a.dgn" is then cut at its first dot. The element name pads the type to four
// digits, 18 to 0018, and leaves the position as it is.
TEST(ClashNames, BaseNamesEndAtTheFirstDotAfterTheLastFolder)
{
    const std::pair<const char*, const char*> cases[] = {{"C:\\plant.old\\unit.a.dgn", "unit"},
                                                         {"C:\\a\\b.dgn", "b"},
                                                         {"plain", "plain"},
                                                         {"x.y", "x"}};
    for (const auto& c : cases)
        EXPECT_EQ(designBaseName(c.first), c.second) << c.first;
    EXPECT_EQ(elementFileName("C:\\plant.old\\unit.a.dgn", 18, 1234), "unit.0018_1234");
}

// In "77.5_42", 77 is the value of linkage 1, while 5 and 42 are the id and value of the other
// one. Linkage 21 alone gives an empty name, the same as no linkages.
TEST(ClashNames, LinkNamesNeedAKind)
{
    HostElement e;
    e.linkages = {linkage(1, 77), linkage(5, 42)};
    EXPECT_EQ(elementLinkName(e), "77.5_42");
    e.linkages = {linkage(21, 9)};
    EXPECT_EQ(elementLinkName(e), "");
    e.linkages.clear();
    EXPECT_EQ(elementLinkName(e), "");
}

TEST_F(ClashTest, AnElementWithoutLinkagesIsNamedAfterItsFileTypeAndPosition)
{
    clashMode = 2;
    cadHost().design = {surface(18, 1234)};
    ASSERT_EQ(quickClashAll(1), 1);
    // The names and the sync line come before clashList, so once this line has arrived the others
    // can be counted.
    eventually([&] { return count("clashList") != 0; });
    EXPECT_EQ(names(), std::vector<std::string>{"clashNameEntry 1 unit.0018_1234\n"});
    EXPECT_EQ(count("clashAddSync \n"), 1);
    EXPECT_EQ(count("clashList"), 1);
    EXPECT_EQ(cadHost().transcript.back(), "printf 2: Processing Complete");
}

TEST_F(ClashTest, DemolishSendsNoNames)
{
    clashMode = 5;
    cadHost().design = {surface(18, 1), surface(23, 2)};
    demolishAll(1);
    EXPECT_TRUE(names().empty());
    // In this mode the sync line carries a 1, and there is one such line per element.
    EXPECT_EQ(count("clashAddSync 1\n"), 2);
    EXPECT_EQ(count("clearDemoList"), 1);
    EXPECT_EQ(count("clashList"), 0);
}

// Level 4 is hidden, so one of the two surfaces is in question. Counts add up over the three runs:
// answer 6 sends one (1), answer 7 sends both (1 + 2 = 3) and answer 2 sends none (still 3).
TEST_F(ClashTest, HiddenLevelsAreAskedAbout)
{
    clashMode = 2;
    cadHost().design = {surface(18, 1, 3), surface(18, 2, 4)};
    cadHost().hiddenLevels = {{0, 4}};
    cadHost().messageBoxAnswers = {6};
    quickClashAll(0);
    EXPECT_EQ(count("clashAddSync \n"), 1);
    EXPECT_EQ(count("setClashDestination 1"), 1);
    cadHost().messageBoxAnswers = {7};
    quickClashAll(0);
    EXPECT_EQ(count("clashAddSync \n"), 3);
    EXPECT_EQ(count("setClashDestination 0"), 1);
    cadHost().messageBoxAnswers = {2};
    quickClashAll(0);
    EXPECT_EQ(count("clashAddSync \n"), 3);
}

// Answer 7 sends both surfaces although one is selected; answer 6 then adds only one, 2 + 1 = 3.
TEST_F(ClashTest, ASelectionAnsweredNoSendsEverything)
{
    clashMode = 2;
    cadHost().design = {surface(18, 1, 3), surface(18, 2, 4)};
    cadHost().hiddenLevels = {{0, 4}};
    cadHost().selection = {2};
    cadHost().messageBoxAnswers = {7};
    quickClashCommand(0);
    EXPECT_EQ(count("clashAddSync \n"), 2);
    cadHost().messageBoxAnswers = {6};
    quickClashCommand(1);
    EXPECT_EQ(count("clashAddSync \n"), 3);
}

TEST_F(ClashTest, AClashServerRefusingTheClashTypeStopsBeforeClearing)
{
    clashMode = 2;
    // A reply of -1 is the refusal; the default 0 lets a run go on. The server's old list must
    // survive a refused run, hence the check that no clear was sent.
    clashTypeReply = -1;
    cadHost().design = {surface(18, 1)};
    EXPECT_EQ(quickClashAll(1), 0);
    EXPECT_EQ(count("clearClashList"), 0);
}

TEST_F(ClashTest, ACellWithASolidAddsItsSurfacesButNotItsLines)
{
    clashMode = 2;
    HostElement cell;
    cell.typeNumber = 2;
    HostElement line;
    line.typeNumber = 3;
    // The line has two real points, so it is left out because of the solid beside it and not for
    // being empty.
    line.points = {{0, 0, 0}, {1000, 0, 0}};
    cell.parts = {line, surface(19, 0)};
    resetCL();
    clNewList(1);
    addElementToClashList(cell, 50, 1, "C:\\x\\cellfile.dgn");
    clEndList();
    // One mesh cell of four corners from the solid, no line (the mesh
    // code is the one at load until an operation sets it).
    EXPECT_EQ(std::int32_t(area[17]), 1);
    // The area holds unsigned words, so the cast is needed to read the negative corner count.
    EXPECT_EQ(std::int32_t(area[19]), 2);
    EXPECT_EQ(std::int32_t(area[20]), -4);
}

TEST_F(ClashTest, ACellWithADirectBodyIsFacetedInItsFirstColour)
{
    clashMode = 2;
    // Colour index 3 is read from table entry 4, one further on. Its red of 255 becomes 255 / 255
    // = 1.0 in the list.
    cadHost().colourTable[4][0] = 255;  // colour index 3
    HostElement cell;
    cell.typeNumber = 2;
    HostElement first;
    first.typeNumber = 3;
    first.colour = 3;
    HostElement body;
    body.typeNumber = 38;
    body.facetPoints = {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}};
    body.facets = {1, -2, 3};
    cell.parts = {first, body};
    quickClashAll(1);  // reads the colour table
    resetCL();
    clNewList(1);
    addElementToClashList(cell, 50, 1, nullptr);
    clEndList();
    // Minus three for the one triangular facet. Three colour words follow at 21 to 23, then the
    // points: the first at 24 to 26, so word 27 is the second point's x, 1000 units or 1 metre.
    EXPECT_EQ(std::int32_t(area[20]), -3);
    float r;
    std::memcpy(&r, &area[23], 4);  // colour written last argument first: blue, green, red
    EXPECT_FLOAT_EQ(r, 1.0f);
    float x;
    std::memcpy(&x, &area[27], 4);
    EXPECT_FLOAT_EQ(x, 1.0f);  // the second point, sign of its index dropped
}

TEST_F(ClashTest, AnObjectThatDoesNotFitGoesWholeIntoTheNextBatch)
{
    clashMode = 2;
    area.assign(210, 0);  // limit 10 words: every object begins past it
    setClashListArea(area.data(), area.size());
    resetCL();
    int objects = 0;
    const HostElement e = surface(18, 1);
    // The object is counted once though it is started twice: the full batch goes out with one
    // sync, and the object is then in the new list.
    addElementWithFlush(e, &objects, nullptr, 1);
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(count("clashAddSync \n"), 1);
    EXPECT_EQ(getNumberOfObjectsInList(), 1);
}

}  // namespace
