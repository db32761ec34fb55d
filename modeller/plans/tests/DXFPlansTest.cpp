// Reading, modelling and lettering of DXF floor plans, without a GL context:
// the reader then takes display-list ids from its own counter and compiles
// nothing, so everything but the GL calls themselves is checked here.

#include "DXFDrawing.h"
#include "DXFReader.h"
#include "DXFStrokeFont.h"
#include "modeller/shell/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The list is a function-local static, so it lives for the whole run and is shared by the tests of
// this program. Messages from earlier tests stay in it until a test clears it, which is why a
// check for the presence of a message starts with clear() and the text checks look at back().
std::vector<std::string>& hookMessages()
{
    static std::vector<std::string> m;
    return m;
}
// The hook is a plain function pointer without room for a context argument, which is why the
// messages land in shared storage. The text is copied into a std::string, so it outlives the
// caller's buffer.
void recordHook(const char* text, int) { hookMessages().push_back(text); }

// A DXF text from "code value" pairs, one per entry, LF or CR LF ended.
std::string dxf(const std::vector<std::pair<int, std::string>>& pairs, const char* eol = "\n")
{
    // {8, "0"} becomes the two lines "8" and "0". The last value gets its line end too, which
    // matters because a final pair without one is not handled by the reader.
    std::string s;
    for (const auto& p : pairs) s += std::to_string(p.first) + eol + p.second + eol;
    return s;
}

// Holds a file on disk for exactly as long as the object lives. Code that opens the path must be
// done before the object goes out of scope.
class TempFile {
public:
    explicit TempFile(const std::string& content)
    {
        static int n = 0;
        // The process id keeps test programs running side by side apart, and the counter keeps
        // several files of one process apart.
        path = (fs::temp_directory_path() / ("dxfplan_" + std::to_string(::getpid()) + "_" + std::to_string(n++) + ".dxf")).string();
        // Binary mode leaves CR LF and odd bytes as given. The stream is a temporary, closed at
        // the end of this statement, so the content is on disk before a reader opens the path.
        std::ofstream(path, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

// One read through the program's order of calls.
struct Read {
    DXFReader reader;
    std::unique_ptr<DXFDrawing> drawing;
    // A value that readFile is not expected to return. The corpus test uses it to see that a
    // status was really delivered.
    int status = -100;
    explicit Read(const std::string& content, int swap = 0, bool parseFont = true)
    {
        // The file exists for this constructor only. Once a Read is built, tests look at the
        // drawing in memory and can no longer reopen the path.
        TempFile file(content);
        reader.messageHook = recordHook;
        // Parsing takes the first 91 list ids from the reader's counter, so block ids start after
        // them. With parseFont false the read ends with status 50.
        if (parseFont) {
            EXPECT_EQ(reader.getCharsSet()->parseCharsSet(), 0);
        }
        drawing = std::make_unique<DXFDrawing>(file.path.c_str(), 1.0f);
        reader.setDrawing(drawing.get());
        // The drawing must be set and opened before readFile, and closeFile comes before the
        // TempFile goes and removes the file.
        EXPECT_EQ(reader.openFile(drawing.get()), 0);
        status = reader.readFile(swap);
        reader.closeFile();
    }
    // Collects the top-level entities that are a T, in file order. The match is by dynamic_cast,
    // so a class derived from T would be collected too. Entities inside blocks are not visited.
    // The pointers lead into the drawing's own list, so they are good only while this Read lives.
    template <class T> std::vector<T*> all() const
    {
        std::vector<T*> out;
        const Node<DXFEntity>* n = drawing->entities.head;
        // The walk is bounded by the list's count, so it does not rely on what nextNode gives
        // after the last element.
        for (int i = 0; i < drawing->entities.count; ++i, n = n->nextNode())
            if (T* t = dynamic_cast<T*>(n->element)) out.push_back(t);
        return out;
    }
};

using P = std::vector<std::pair<int, std::string>>;

// One LAYER table with a single layer, 12 pairs or 24 lines of text. Tests that check line numbers
// count on that length, so a pair added here shifts them.
P tables(const std::string& layer = "0", int colour = 7, const std::string& ltype = "CONTINUOUS")
{
    return {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {0, "LAYER"}, {2, layer}, {70, "0"}, {62, std::to_string(colour)}, {6, ltype}, {0, "ENDTAB"}, {0, "ENDSEC"}};
}
// The left operand is taken by value and extended, so the parts of a plan can be joined in reading
// order without changing the originals.
P operator+(P a, const P& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Adds the closing ENDSEC and EOF, so this has to be the last part of a joined plan.
P entities(const P& body) { return P{{0, "SECTION"}, {2, "ENTITIES"}} + body + P{{0, "ENDSEC"}, {0, "EOF"}}; }

// The tolerance is absolute and applies to each component separately. A failure is reported at the
// lines below, not at the caller's, so a test with many calls may need SCOPED_TRACE to tell them
// apart.
void expectNear(const FloatVector& a, const FloatVector& b, float tol = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

// ---------------------------------------------------------------- drawing model

TEST(DXFDrawingModel, CircleArcAndEllipseOutlines)
{
    DXFCircle c;
    c.setCentre(FloatVector(1, 2, 3));
    c.setRadius(2);
    std::vector<FloatVector> pts;
    c.outline(pts);
    // The counts in this test fit points laid 0.05 radians apart from the start angle: a full turn
    // of 6.283 gives steps 0 to 125, which is 126 points.
    ASSERT_EQ(pts.size(), 126u);
    // The outline starts at angle zero: centre x 1 plus radius 2 gives 3.
    expectNear(pts[0], FloatVector(3, 2, 3));

    // A round ellipse draws the circle's points.
    DXFEllipse e;
    e.setCentre(FloatVector(1, 2, 3));
    // The major axis is a vector from the centre, so its length 2 plays the part of the radius.
    // The axes ratio is not set here: the test also relies on a new ellipse being round.
    e.setMajorAxis(FloatVector(2, 0, 0));
    std::vector<FloatVector> ell;
    e.outline(ell);
    ASSERT_EQ(ell.size(), pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) expectNear(ell[i], pts[i]);

    // Extrusion (0, 0, -1): Ax = (-1, 0, 0), an object point (x, y, z) at (-x, y, -z).
    c.setExtrusion(FloatVector(0, 0, -1));
    std::vector<FloatVector> flipped;
    c.outline(flipped);
    ASSERT_EQ(flipped.size(), 126u);
    // The first point (3, 2, 3) of the plain circle is expected at (-3, 2, -3).
    for (std::size_t i = 0; i < pts.size(); ++i) expectNear(flipped[i], FloatVector(-pts[i].x, pts[i].y, -pts[i].z));

    // An arc through angle zero, and an arc of equal angles.
    DXFArc a;
    a.setRadius(1);
    // The end angle, 10 degrees, is smaller than the start, 350, so the outline has to run on
    // through zero. The sweep is 20 degrees or 0.349 radians, and steps of 0.05 give 7 points, the
    // first below the x axis and the last above it.
    a.setStartAng(350 * 0.0174533f);
    a.setEndAng(10 * 0.0174533f);
    std::vector<FloatVector> arc;
    a.outline(arc);
    ASSERT_EQ(arc.size(), 7u);
    EXPECT_LT(arc.front().y, 0.0f);
    EXPECT_GT(arc.back().y, 0.0f);
    // The end is copied from the stored start, so the two are exactly equal floats. That draws a
    // single point and not a full circle.
    a.setEndAng(a.startAng);
    arc.clear();
    a.outline(arc);
    EXPECT_EQ(arc.size(), 1u);
    // Two whole turns are drawn; a corrupt angle does not run away.
    a.setStartAng(0);
    a.setEndAng(720 * 0.0174533f);
    arc.clear();
    a.outline(arc);
    // The sweep is not reduced to one turn: 12.566 radians in steps of 0.05 make 252 points.
    EXPECT_EQ(arc.size(), 252u);
    // Stepping towards such an angle would practically not end, so the outline is expected to give
    // no points at all for it.
    a.setEndAng(1e30f);
    arc.clear();
    a.outline(arc);
    EXPECT_TRUE(arc.empty());
}

TEST(DXFDrawingModel, LineStipples)
{
    struct Case {
        int type;
        int how;
        std::uint16_t pattern;
    };
    const Case cases[] = {{2, 0, 0}, {3, 1, 0xFE10}, {4, 1, 0xFFC0}, {5, 1, 0x0101}, {9, 1, 0xFFF0}, {0, 2, 0}, {1, 2, 0}, {6, 2, 0}, {7, 2, 0}, {8, 2, 0}};
    for (const Case& c : cases) {
        int factor = 0;
        std::uint16_t pattern = 0;
        // The result says how the line type is drawn. Only result 1 comes with a pattern and a
        // factor worth reading, so for 0 and 2 the outputs are left unchecked.
        EXPECT_EQ(DXFEntity::stippleFor(c.type, &factor, &pattern), c.how) << c.type;
        if (c.how == 1) {
            EXPECT_EQ(pattern, c.pattern) << c.type;
            EXPECT_EQ(factor, 1);
        }
    }
}

TEST(DXFDrawingModel, ExtentsBlocksAndDefaults)
{
    // The name is just stored: no file is opened for these model checks.
    DXFDrawing d("plan.dxf", 1.0f);
    EXPECT_EQ(d.blockIdByName("A"), -1);
    EXPECT_EQ(d.getGLListId(), -67);
    // With no extents known, the drawing and its window get a range of 6.0e10 either way in x and
    // y, while z stays 0.
    d.finaliseExtents();
    EXPECT_EQ(d.getMaxEdgeCorner().x, 6.0e10f);
    EXPECT_EQ(d.getMaxEdgeCorner().y, 6.0e10f);
    EXPECT_EQ(d.getMinEdgeCorner().x, -6.0e10f);
    EXPECT_EQ(d.getWindowMinEdgeCorner().y, -6.0e10f);
    EXPECT_EQ(d.getMaxEdgeCorner().z, 0.0f);

    DXFDrawing k("plan.dxf", 1.0f);
    k.setMaxEdgeCorner(FloatVector(4, 3, 0));
    k.setMinEdgeCorner(FloatVector(0, 1, 0));
    // Marks the corners set above as real, so finaliseExtents hands them on to the window and does
    // not put the huge defaults in their place.
    k.setExtentsKnown(true);
    k.finaliseExtents();
    expectNear(k.getWindowMaxEdgeCorner(), FloatVector(4, 3, 0));
    // Width over height from the corners: (4 - 0) / (3 - 1) = 2.
    EXPECT_FLOAT_EQ(k.getAspectRatio(), 2.0f);
    // Both corners now have y 3, so the height is zero. The ratio comes out as 10 where a plain
    // division would be by zero.
    k.setMinEdgeCorner(FloatVector(0, 3, 0));
    EXPECT_FLOAT_EQ(k.getAspectRatio(), 10.0f);

    auto* b1 = new DXFBlock(40);
    // The two names differ only in case, and the lookup below has to tell them apart.
    b1->setName("DOOR");
    auto* b2 = new DXFBlock(41);
    b2->setName("door");
    d.addBlock(b1);
    d.addBlock(b2);
    EXPECT_EQ(d.blockIdByName("door"), 41);
    EXPECT_EQ(d.blockById(40), b1);
    EXPECT_EQ(d.blockById(42), nullptr);

    DXFText t;
    t.setLineType(4);
    // Copying a text does not carry its line type over: the copy is continuous although the source
    // was set to 4.
    DXFText copy(t);
    EXPECT_EQ(copy.lineType, DXF_LT_CONTINUOUS);
}

// Block lookups give what a walk of the list from its head gives: the first
// exact, case-sensitive match, however the blocks came and went.
TEST(DXFDrawingModel, BlockLookupsFindTheFirstExactMatch)
{
    DXFDrawing d("plan.dxf", 1.0f);
    // Blocks are created with new and handed to the drawing, and the test keeps plain pointers for
    // comparison. Ids are given in rising order without gaps, as a list counter would give them.
    auto add = [&](int id, const char* name) {
        auto* b = new DXFBlock(id);
        b->setName(name);
        d.addBlock(b);
        return b;
    };
    DXFBlock* upper = add(10, "Valve");
    EXPECT_EQ(d.blockIdByName("Valve"), 10);
    EXPECT_EQ(d.blockIdByName("valve"), -1);
    DXFBlock* lower = add(11, "valve");
    DXFBlock* again = add(12, "Valve");
    // An empty name is a name like the others here and must be found under its own id, not taken
    // for a failed lookup.
    add(13, "");
    struct Case {
        const char* name;
        int id;
    };
    // "Valve" was added twice, as 10 and 12, and the earlier one wins. "Valv" and "Valve " show
    // that neither a prefix nor a trailing blank is forgiven.
    const Case cases[] = {{"Valve", 10}, {"valve", 11}, {"VALVE", -1}, {"Valv", -1}, {"Valve ", -1}, {"", 13}};
    for (const Case& c : cases) EXPECT_EQ(d.blockIdByName(c.name), c.id) << '"' << c.name << '"';
    EXPECT_EQ(d.blockById(10), upper);
    EXPECT_EQ(d.blockById(11), lower);
    EXPECT_EQ(d.blockById(12), again);
    EXPECT_EQ(d.blockById(14), nullptr);

    // Lookups between additions see each block as soon as it is added; a
    // second block of an id is never the one found.
    for (int i = 0; i < 200; ++i) {
        const std::string name = "B" + std::to_string(i);
        // Asking before the block exists matters: if lookups remember their answers, the miss
        // recorded here must not hide the block added next.
        EXPECT_EQ(d.blockIdByName(name.c_str()), -1) << name;
        DXFBlock* b = add(14 + i, name.c_str());
        EXPECT_EQ(d.blockIdByName(name.c_str()), 14 + i) << name;
        EXPECT_EQ(d.blockById(14 + i), b) << name;
    }
    // Id 20 is already taken by "B6", since 14 + 6 = 20. The lookup by id must keep giving that
    // earlier block.
    DXFBlock* sameId = add(20, "other");
    EXPECT_NE(d.blockById(20), sameId);
    EXPECT_EQ(d.blockById(20)->getName(), std::string("B6"));

    // A block deleted elsewhere leaves the drawing's list: the next block of
    // the name is found, and the answer is still the head's id plus the
    // match's place in the list.
    delete upper;
    EXPECT_EQ(d.blockById(10), nullptr);
    // With 10 gone, the head is "valve" with id 11 and the second "Valve" is one place after it,
    // so 11 + 1 = 12. That is also the block's own id, because ids and places run in step here.
    EXPECT_EQ(d.blockIdByName("Valve"), 11 + 1);
    EXPECT_EQ(d.blockById(12), again);
    EXPECT_EQ(d.blockIdByName("valve"), 11);
}

TEST(DXFDrawingModel, FixedFieldsAreCutNotOverrun)
{
    // The capture must exist before the drawing, because the file name is cut, and the cut logged,
    // in the drawing's constructor.
    LogCapture log;
    const std::string longName(300, 'n');
    DXFDrawing d(longName.c_str(), 1.0f);
    EXPECT_EQ(std::string(d.getFileName()), longName.substr(0, 255));

    DXFBlock b;
    const std::string blockName(60, 'b');
    // The return value points just past the terminating zero of the source string, 60 + 1
    // characters on, not past the 39 characters kept. A caller can thus step over the whole name
    // whatever was stored.
    EXPECT_EQ(b.setName(blockName.c_str()), blockName.c_str() + 61);
    EXPECT_EQ(std::string(b.getName()), blockName.substr(0, 39));

    DXFText t;
    const std::string value(250, 'v');
    // Unlike setName, this returns the number of characters stored, 199, and not the length of the
    // source, 250.
    EXPECT_EQ(t.setValue(value.c_str()), 199);
    EXPECT_EQ(std::string(t.value), value.substr(0, 199));
    const std::string text = log.text();
    EXPECT_NE(text.find("DXF plan file name of 300 characters cut to 255"), std::string::npos) << text;
    EXPECT_NE(text.find("DXF block name of 60 characters cut to 39"), std::string::npos) << text;
    EXPECT_NE(text.find("DXF text value of 250 characters cut to 199"), std::string::npos) << text;
}

TEST(DXFDrawingModel, PolylineGrowsGeometrically)
{
    DXFPolyLine p;
    std::set<int> capacities;
    for (int i = 0; i < 100000; ++i) {
        p.addVertex(FloatVector(float(i), 0, 0));
        // The set keeps distinct capacities, so its size tells how often the array was enlarged.
        capacities.insert(p.capacity());
    }
    ASSERT_EQ(p.numVertices, 100000);
    // Whole numbers up to 100000 are exact in a float, so plain equality is right here. The check
    // shows that no vertex was lost or moved while the array grew.
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(p.vertices[i].x, float(i));
    // One copy per doubling, not one per vertex.
    EXPECT_LT(capacities.size(), 20u);
    DXFPolyLine copy(p);
    EXPECT_EQ(copy.numVertices, 100000);
    EXPECT_EQ(copy.vertices[99999].x, 99999.0f);
}

// ---------------------------------------------------------------- stroke font

TEST(DXFStrokeFontTest, BuiltInFontMetrics)
{
    DXFReader reader;
    DXFCharsSet& font = *reader.getCharsSet();
    ASSERT_EQ(font.parseCharsSet(), 0);
    EXPECT_TRUE(font.isInitialised());
    // The characters from '$' (36) to '~' (126) without gaps: 126 - 36 + 1 = 91. Blank, '!', the
    // double quote and '#' lie below that range and have no glyph.
    EXPECT_EQ(font.getCount(), 91);
    EXPECT_EQ(std::string(font.getChars()),
              "$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");
    EXPECT_EQ(font.getAverageWidth(), 53);
    EXPECT_EQ(font.getSpaceWidth(), 53);
    EXPECT_EQ(font.getCharSpacing(), 26);
    // The glyphs keep the coordinates of the font text, so y does not start at zero. The cell is
    // 5427 - 5305 = 122 units high, and a text's height is scaled against that.
    EXPECT_EQ(font.getMinY(), 5305);
    EXPECT_EQ(font.getMaxY(), 5427);
    // A glyph without horizontal extent still has width 1. This fits widths that count both edge
    // columns: '$' runs from x 0 to 61 and takes 62.
    for (char c : std::string(".:i|")) EXPECT_EQ(font.getWidths()[font.glyphOf(c)], 1) << c;
    EXPECT_EQ(font.getWidths()[font.glyphOf('V')], 93);
    for (int k = 0; k < 91; ++k) {
        EXPECT_GE(font.getWidths()[k], 1);
        // 110 is the tolerance figure that the font text itself carries, the one
        // WrongToleranceIsRefused alters.
        EXPECT_LT(font.getWidths()[k], 110);
    }
    // -1 means no glyph. The layout later tells the two cases apart: a blank is a gap, other
    // characters without a glyph become a box.
    EXPECT_EQ(font.glyphOf('!'), -1);
    EXPECT_EQ(font.glyphOf(' '), -1);

    using S = std::vector<FloatVector>;
    // An ASSERT leaves only the function it stands in. With unequal sizes the lambda returns
    // before indexing, and the test itself goes on.
    auto same = [](const S& a, const S& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) expectNear(a[i], b[i]);
    };
    const auto& dollar = font.glyphStrokes()[font.glyphOf('$')];
    ASSERT_EQ(dollar.size(), 2u);
    same(dollar[0], S{{0, 5351, 0}, {46, 5351, 0}, {61, 5366, 0}, {46, 5381, 0}, {15, 5381, 0}, {0, 5396, 0}, {15, 5412, 0}, {61, 5412, 0}});
    same(dollar[1], S{{31, 5427, 0}, {31, 5336, 0}});
    const auto& c = font.glyphStrokes()[font.glyphOf('C')];
    ASSERT_EQ(c.size(), 1u);
    same(c[0], S{{61, 5351, 0}, {46, 5336, 0}, {15, 5336, 0}, {0, 5351, 0}, {0, 5412, 0}, {15, 5427, 0}, {46, 5427, 0}, {61, 5412, 0}});
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test:
    // the font text opens with the glyph count and the characters.
    EXPECT_EQ(std::string(DXFCharsSet::builtInFontText()).rfind("91 $%&'()", 0), 0u);
}

TEST(DXFStrokeFontTest, ParsingAgainGivesNewListsSameMetrics)
{
    DXFReader reader;
    DXFCharsSet& font = *reader.getCharsSet();
    ASSERT_EQ(font.parseCharsSet(), 0);
    // Copies are taken because the second parse may refill or replace the arrays that the getters
    // point into.
    const std::vector<int> first(font.getListIds(), font.getListIds() + 91);
    const std::vector<int> widths(font.getWidths(), font.getWidths() + 91);
    for (int k = 1; k < 91; ++k) EXPECT_EQ(first[k], first[k - 1] + 1);
    ASSERT_EQ(font.parseCharsSet(), 0);
    // A second parse takes 91 fresh ids and does not reuse the old ones, so parsing again also
    // moves the ids of blocks read afterwards.
    EXPECT_EQ(font.getListIds()[0], first[90] + 1);
    EXPECT_EQ(std::vector<int>(font.getWidths(), font.getWidths() + 91), widths);
    EXPECT_EQ(font.getAverageWidth(), 53);
}

TEST(DXFStrokeFontTest, TextLayoutBoxesAndSpaces)
{
    DXFReader reader;
    ASSERT_EQ(reader.getCharsSet()->parseCharsSet(), 0);
    const DXFCharsSet& font = *reader.getCharsSet();
    DXFText t;
    t.setHeight(1.22f);
    const char* v = "$! $";
    t.setValue(v);
    // Glyph numbers are stored per character position, apart from the value. Here the test fills
    // them in by hand, and '!' and the blank get -1.
    for (int k = 0; k < 4; ++k) t.setGlyph(k, font.glyphOf(v[k]));
    std::vector<DXFText::Placement> places;
    t.layout(places);
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0].kind, DXFText::GLYPH);
    EXPECT_EQ(places[0].pen, 0);
    EXPECT_EQ(places[1].kind, DXFText::BOX);
    // Pen positions add up advance and spacing in font units: '$' takes 62 + 26 = 88, the box 53 +
    // 26 brings 167, and the blank 53 + 26 brings 246 for the last '$'.
    EXPECT_EQ(places[1].pen, 62 + 26);
    EXPECT_EQ(places[2].kind, DXFText::SPACE);
    EXPECT_EQ(places[2].pen, 88 + 53 + 26);
    EXPECT_EQ(places[3].pen, 167 + 53 + 26);
    // 1.22 drawing units over a 122-unit cell: 0.01 per font unit.
    EXPECT_DOUBLE_EQ(t.height / double(font.getMaxY() - font.getMinY()), 1.22f / 122.0);

    DXFText empty;
    empty.setPoint(FloatVector(1, 2, 0));
    empty.setHeight(3);
    // A text without characters still gets a definite box: zero wide at its point, and as high as
    // the text, from y 2 to 2 + 3 = 5.
    empty.setEdgeCorners();
    expectNear(empty.getMinEdge(), FloatVector(1, 2, 0));
    expectNear(empty.getMaxEdge(), FloatVector(1, 5, 0));
}

TEST(DXFStrokeFontTest, WrongToleranceIsRefused)
{
    // Earlier tests write to the same list, so without this the not-empty check below could pass
    // on an old message.
    hookMessages().clear();
    DXFReader reader;
    reader.messageHook = recordHook;
    std::string text = DXFCharsSet::builtInFontText();
    // The 7 characters of the marker are exchanged for a smaller tolerance. If the font text no
    // longer held the marker, find would give npos and replace would throw, so the test cannot
    // silently run on unaltered text.
    text.replace(text.find(" 110<<<"), 7, " 50<<<");
    reader.getCharsSet()->replaceFontText(text.c_str());
    EXPECT_EQ(reader.getCharsSet()->parseCharsSet(), 1);
    EXPECT_FALSE(reader.getCharsSet()->isInitialised());
    ASSERT_FALSE(hookMessages().empty());
    EXPECT_EQ(hookMessages().back(), "DXFCharsSet::parseCharsSet() ==> Incorrect spacing tolerance assumed: 50");
    reader.getCharsSet()->replaceFontText("");
    EXPECT_EQ(reader.getCharsSet()->parseCharsSet(), 1);
    EXPECT_EQ(hookMessages().back(), "Cannot process Characters Set string");
}

// ---------------------------------------------------------------- reader

TEST(DXFReaderTest, Statuses)
{
    struct Case {
        const char* name;
        P pairs;
        int status;
    };
    // An insert is resolved when it is read, so ENTITIES placed ahead of BLOCKS gives 8 even
    // though the block follows. Layer "0" is not taken for granted: without a LAYER table it gives
    // 13 like an unknown name. The layer of a HATCH is checked although the record is skipped.
    const Case cases[] = {
        {"rogue vertex", tables() + entities({{0, "VERTEX"}, {8, "0"}}), 7},
        {"undefined block", tables() + entities({{0, "INSERT"}, {8, "0"}, {2, "NONE"}}), 8},
        {"insert before blocks",
         tables() + P{{0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {2, "B"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {0, "ENDBLK"}, {0, "ENDSEC"}, {0, "EOF"}},
         8},
        {"insert without name", tables() + entities({{0, "INSERT"}, {8, "0"}, {0, "LINE"}}), 9},
        {"no layer table", entities({{0, "LINE"}, {8, "0"}}), 13},
        {"unknown layer", tables() + entities({{0, "LINE"}, {8, "walls"}}), 13},
        {"layer in skipped record", tables() + entities({{0, "HATCH"}, {8, "walls"}}), 13},
        {"good", tables() + entities({{0, "LINE"}, {8, "0"}}), 0},
    };
    for (const Case& c : cases) {
        Read r(dxf(c.pairs));
        EXPECT_EQ(r.status, c.status) << c.name;
    }
    // The same kind of plan with the font left unparsed, which is refused with its own status.
    Read unparsed(dxf(tables()), 0, false);
    EXPECT_EQ(unparsed.status, 50);
}

TEST(DXFReaderTest, KeywordsByPrefixAndCrLf)
{
    // "line" and "LINESTRING" both have to be read as LINE: case does not matter and the keyword
    // is matched by its beginning.
    const P body = tables() + entities({{0, "line"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"}, {0, "LINESTRING"}, {8, "0"}, {10, "7"}, {20, "8"}, {30, "0"}, {11, "9"}, {21, "9"}});
    for (const char* eol : {"\n", "\r\n"}) {
        Read r(dxf(body, eol));
        ASSERT_EQ(r.status, 0);
        auto lines = r.all<DXFLine>();
        ASSERT_EQ(lines.size(), 2u) << (eol[0] == '\r' ? "CR LF" : "LF");
        expectNear(lines[0]->start, FloatVector(1, 2, 3));
        expectNear(lines[0]->end, FloatVector(4, 5, 6));
        EXPECT_EQ(lines[0]->lineType, DXF_LT_CONTINUOUS);
        // No code 31: the end point is taken as read, with z 0.
        expectNear(lines[1]->start, FloatVector(7, 8, 0));
        expectNear(lines[1]->end, FloatVector(9, 9, 0));
        EXPECT_EQ(lines[0]->lineNumber, 29);
    }
}

TEST(DXFReaderTest, Palette)
{
    struct Case {
        long number;
        int swap;
        bool decoded;
        int r, g, b;
    };
    // Swap exchanges the ends: 0 becomes white and 7 black. A negative number counts by its
    // magnitude, so -5 is blue like 5. From 10 on, ten numbers turn the hue by 15 degrees: 90 lies
    // (90 - 10) / 10 * 15 = 120 degrees round, which is green. The last case is the smallest
    // 32-bit number, whose magnitude does not fit in 32 bits.
    const Case cases[] = {{0, 0, true, 0, 0, 0}, {0, 1, true, 255, 255, 255}, {7, 1, true, 0, 0, 0}, {1, 0, true, 255, 0, 0}, {11, 0, true, 255, 170, 170}, {12, 0, true, 189, 0, 0}, {100, 0, true, 0, 255, 63}, {181, 0, true, 191, 170, 255}, {90, 0, true, 0, 255, 0}, {130, 0, true, 0, 255, 255}, {170, 0, true, 0, 0, 255}, {210, 0, true, 255, 0, 255}, {250, 0, true, 51, 51, 51}, {255, 0, true, 255, 255, 255}, {-5, 0, true, 0, 0, 255}, {256, 0, false, 9, 9, 9}, {300, 0, false, 9, 9, 9}, {-300, 0, false, 9, 9, 9}, {-2147483648L, 0, false, 9, 9, 9}};
    for (const Case& c : cases) {
        // Starts from a grey of 9, so the refused numbers can be seen to leave the colour
        // untouched.
        FloatVector col(9 / 255.0f, 9 / 255.0f, 9 / 255.0f);
        EXPECT_EQ(DXFReader::decodeColour(c.number, c.swap, col), c.decoded) << c.number;
        EXPECT_NEAR(col.x * 255, c.r, 1e-3) << c.number;
        EXPECT_NEAR(col.y * 255, c.g, 1e-3) << c.number;
        EXPECT_NEAR(col.z * 255, c.b, 1e-3) << c.number;
    }
}

TEST(DXFReaderTest, EntityColoursAndLineTypes)
{
    // The order of codes in the third LINE is the point: colour 3 is given first, and the later
    // 256, colour by layer, has to replace it with the layer's red.
    const P body = tables("walls", -1, "DASHED2") +
                   entities({{0, "LINE"}, {8, "walls"}, {0, "LINE"}, {8, "walls"}, {62, "0"}, {0, "LINE"}, {62, "3"}, {8, "walls"}, {62, "256"}, {0, "LINE"}, {8, "walls"}, {62, "999"}, {6, "CENTER"}});
    Read r(dxf(body));
    ASSERT_EQ(r.status, 0);
    auto lines = r.all<DXFLine>();
    ASSERT_EQ(lines.size(), 4u);
    // A layer switched off (-1) keeps the colour of its magnitude.
    expectNear(lines[0]->colour, FloatVector(1, 0, 0));
    // "DASHED2" is taken as DASHED by its beginning, and the line gets it from its layer because
    // it names no type itself.
    EXPECT_EQ(lines[0]->lineType, DXF_LT_DASHED);
    expectNear(lines[1]->colour, FloatVector(0, 0, 0));
    expectNear(lines[2]->colour, FloatVector(1, 0, 0));
    // An out-of-range number leaves the colour as it was.
    expectNear(lines[3]->colour, FloatVector(1, 0, 0));
    // CENTER is not replaced by the layer's dashes: naming a type on the entity overrides the
    // layer even when the result is DXF_LT_DEFAULT.
    EXPECT_EQ(lines[3]->lineType, DXF_LT_DEFAULT);

    Read swapped(dxf(tables() + entities({{0, "LINE"}, {8, "0"}, {62, "0"}})), 1);
    expectNear(swapped.all<DXFLine>()[0]->colour, FloatVector(1, 1, 1));

    // Colour and line type by block in the header: the layer's are not taken.
    const P header = {{0, "SECTION"}, {2, "HEADER"}, {9, "$CECOLOR"}, {62, "0"}, {9, "$CELTYPE"}, {6, "DASHDOT"}, {0, "ENDSEC"}};
    Read byBlock(dxf(header + tables("0", 1, "DOT") + entities({{0, "LINE"}, {8, "0"}})));
    ASSERT_EQ(byBlock.status, 0);
    // White, although swap is off: a 0 from the header is not looked up as palette entry 0, which
    // would give black as in the second LINE above.
    expectNear(byBlock.all<DXFLine>()[0]->colour, FloatVector(1, 1, 1));
    EXPECT_EQ(byBlock.all<DXFLine>()[0]->lineType, DXF_LT_DEFAULT);
}

TEST(DXFReaderTest, PolylinesTextsAndBlocks)
{
    // OUTER comes first and inserts INNER, which is defined later. Its LINE carries code 67, the
    // DXF mark for paper space.
    const P blocks = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "OUTER"}, {10, "0"}, {20, "0"}, {30, "0"}, {0, "INSERT"}, {8, "0"}, {2, "INNER"}, {10, "5"}, {20, "5"}, {30, "0"}, {0, "LINE"}, {8, "0"}, {67, "1"}, {0, "ENDBLK"}, {0, "BLOCK"}, {2, "INNER"}, {10, "1"}, {20, "2"}, {30, "0"}, {0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "1"}, {0, "ENDBLK"}, {0, "ENDSEC"}};
    const P body = tables() + blocks +
                   entities({{0, "LWPOLYLINE"}, {8, "0"}, {38, "4"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}, {10, "1"}, {20, "1"}, {0, "POLYLINE"}, {8, "0"}, {70, "1"}, {0, "VERTEX"}, {8, "0"}, {70, "32"}, {10, "1"}, {20, "1"}, {30, "1"}, {0, "VERTEX"}, {8, "0"}, {10, "2"}, {20, "2"}, {30, "2"}, {0, "SEQEND"}, {8, "0"}, {0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "1"}, {30, "0"}, {40, "1.22"}, {1, "A!b"}, {0, "ATTRIB"}, {8, "0"}, {10, "3"}, {20, "3"}, {30, "0"}, {1, "x"}, {0, "INSERT"}, {8, "0"}, {2, "OUTER"}, {10, "1"}, {20, "2"}, {30, "0"}, {41, "2"}, {50, "90"}});
    Read r(dxf(body));
    ASSERT_EQ(r.status, 0);
    auto polys = r.all<DXFPolyLine>();
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0]->closed, 1);
    // Closing is kept as a flag: the first vertex is not repeated at the end, so three points stay
    // three. The elevation in code 38 does not reach the vertices, whose z is 0.
    ASSERT_EQ(polys[0]->numVertices, 3);
    expectNear(polys[0]->vertices[2], FloatVector(1, 1, 0));
    // The flag comes from code 70 of the POLYLINE. The 70 inside the first VERTEX, value 32, must
    // not overwrite it.
    EXPECT_EQ(polys[1]->closed, 1);
    ASSERT_EQ(polys[1]->numVertices, 2);
    expectNear(polys[1]->vertices[1], FloatVector(2, 2, 2));

    auto texts = r.all<DXFText>();
    // TEXT and ATTRIB both end up as DXFText.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0]->value, "A!b");
    const DXFCharsSet& font = *r.reader.getCharsSet();
    EXPECT_EQ(texts[0]->glyphs[0], font.glyphOf('A'));
    EXPECT_EQ(texts[0]->glyphs[1], -1);
    expectNear(texts[1]->point, FloatVector(3, 3, 0));
    EXPECT_LT(texts[0]->getMinEdge().x, texts[0]->getMaxEdge().x);

    // Two passes: OUTER inserts INNER, defined after it. Ids follow the
    // font's 91 lists and run on consecutively.
    ASSERT_EQ(r.drawing->getBlocks().count, 2);
    const int outer = r.drawing->blockIdByName("OUTER"), inner = r.drawing->blockIdByName("INNER");
    // Ids are given in the order the blocks stand in the file, not in the order they depend on
    // each other.
    EXPECT_EQ(outer, 92);
    EXPECT_EQ(inner, 93);
    DXFBlock* ob = r.drawing->blockById(outer);
    ASSERT_EQ(ob->entities.count, 2);
    auto* nested = dynamic_cast<DXFInsert*>(ob->entities.head->element);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->block, r.drawing->blockById(inner));
    // A paper space entity stays in the block's list, so it is counted, but it is marked as not to
    // be drawn.
    EXPECT_FALSE(ob->entities.tail->element->isVisible());
    expectNear(r.drawing->blockById(inner)->basePoint, FloatVector(1, 2, 0));
    auto inserts = r.all<DXFInsert>();
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0]->block, ob);
    // Only code 41 is given, so the y and z factors keep their default of 1.
    expectNear(inserts[0]->scaleFactors, FloatVector(2, 1, 1));
    // Insert angles are kept in degrees as read, while arc angles are turned into radians.
    EXPECT_FLOAT_EQ(inserts[0]->angle, 90.0f);

    // The same file again: the same drawing, block ids from the counter now.
    const int next = r.reader.nextListId();
    // The file behind the first read was removed when its constructor ended, so the text is
    // written again. The font is not parsed a second time, which is why OUTER gets the very next
    // id.
    TempFile again(dxf(body));
    DXFDrawing d2(again.path.c_str(), 1.0f);
    r.reader.setDrawing(&d2);
    ASSERT_EQ(r.reader.openFile(&d2), 0);
    ASSERT_EQ(r.reader.readFile(0), 0);
    EXPECT_EQ(d2.entities.count, r.drawing->entities.count);
    EXPECT_EQ(d2.blockIdByName("OUTER"), next);
}

TEST(DXFReaderTest, LongLinesAreReadWholeThenCut)
{
    LogCapture log;
    const std::string longText(5000, 'w');
    const std::string longLayer(400, 'L');
    // The comment record (999) of 3000 characters sits between two entities, so losing step in it
    // would spoil the LINE that follows.
    Read r(dxf(tables() + entities({{0, "TEXT"}, {8, "0"}, {1, longText}, {999, std::string(3000, 'c')}, {0, "LINE"}, {8, "0"}, {10, "1"}, {20, "1"}, {30, "1"}, {0, "LINE"}, {8, longLayer}})));
    // The cut layer name is looked up (and missing): the pairs after the long
    // lines are still read in step.
    EXPECT_EQ(r.status, 13);
    auto texts = r.all<DXFText>();
    ASSERT_EQ(texts.size(), 1u);
    // The value is cut twice: 5000 characters to 255 as a line, then to 199 as a text value.
    EXPECT_EQ(texts[0]->numChars, 199);
    // The LINE on the missing layer ends the read and is not added, while what was read before it
    // stays in the drawing.
    ASSERT_EQ(r.all<DXFLine>().size(), 1u);
    expectNear(r.all<DXFLine>()[0]->start, FloatVector(1, 1, 1));
    EXPECT_NE(log.text().find("DXF line 34 of 5000 characters cut to 255"), std::string::npos) << log.text();
}

TEST(DXFReaderTest, LastPairWithoutLineFeedIsNotHandled)
{
    std::string text = dxf(tables() + entities({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "1"}}));
    // Cuts the text at its closing pairs. The search includes EOF because the tables section has
    // an ENDSEC of its own, which is followed by another SECTION.
    text = text.substr(0, text.find("0\nENDSEC\n0\nEOF"));
    text += "30\n5";
    // An entity is finished by the next code 0. None follows here, so the LINE is dropped, yet
    // running out of input without EOF still counts as a good read.
    Read r(text);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.all<DXFLine>().size(), 0u);  // never completed
}

TEST(DXFReaderTest, OpenFailuresAndMarkers)
{
    hookMessages().clear();
    DXFReader reader;
    reader.messageHook = recordHook;
    DXFDrawing d("/nonexistent/dir/plan.dxf", 1.0f);
    EXPECT_EQ(reader.openFile(&d), 2);
    EXPECT_EQ(hookMessages().back(), "Failure to read Dxf Plan (cannot open):\n/nonexistent/dir/plan.dxf");
    DXFDrawing none("", 1.0f);
    EXPECT_EQ(reader.openFile(&none), 0);
    ASSERT_EQ(reader.getCharsSet()->parseCharsSet(), 0);
    EXPECT_EQ(reader.readFile(0), 0);
    EXPECT_EQ(none.entities.count, 0);

    const int next = reader.nextListId();
    reader.getMarkers()->build();
    // Markers draw their ids from the same counter as the font and the blocks, so building them
    // shifts the ids that come after.
    EXPECT_EQ(reader.getMarkers()->listId(0), next);
    EXPECT_EQ(reader.getMarkers()->listId(1), next + 1);
    reader.getMarkers()->call(0);  // no GL owner: nothing drawn
}

// Every input the fuzzer kept, crashers included, reads to a status.
TEST(DXFReaderCorpus, FuzzCorpusReadsBack)
{
    const fs::path dir = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "dxf_reader";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Reads raw bytes without skipping white space, so line endings and stray bytes of a
        // corpus file reach the reader as they are.
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Read r(content);
        // Which status comes back does not matter here: the point is that the read ends and gives
        // one.
        EXPECT_NE(r.status, -100) << entry.path();
        // The whole plans, LF and CR LF, read completely and alike.
        if (entry.path().filename().string().rfind("full_", 0) == 0) {
            EXPECT_EQ(r.status, 0) << entry.path();
            EXPECT_EQ(r.drawing->entities.count, 8) << entry.path();
            EXPECT_EQ(r.drawing->getBlocks().count, 2) << entry.path();
        }
        ++files;
    }
    // An empty directory would otherwise pass without a single read.
    EXPECT_GT(files, 0);
}

// ---------------------------------------------------------------- files written by ezdxf

namespace {

// Writes an R12 or R2000 plan with ezdxf, then prints what ezdxf reads back
// from it, one entity a line in file order (attributes after their insert).
const char* const kEzdxfScript = R"PY(
import sys, ezdxf
ver, path = sys.argv[1], sys.argv[2]
doc = ezdxf.new(ver, setup=True)
doc.layers.add('walls', color=1, linetype='DASHED')
off = doc.layers.add('hidden', color=5)
off.off()
inner = doc.blocks.new('INNER', base_point=(1, 2, 0))
inner.add_circle((1, 2), 1)
outer = doc.blocks.new('OUTER')
outer.add_blockref('INNER', (5, 5))
outer.add_line((0, 0), (1, 1))
msp = doc.modelspace()
msp.add_line((0, 0, 0), (10, 5, 0), dxfattribs={'layer': 'walls'})
msp.add_point((1, 2, 3), dxfattribs={'layer': 'hidden'})
msp.add_circle((3, 4, 0), 2, dxfattribs={'color': 3})
msp.add_arc((0, 0, 0), 3, 350, 10)
msp.add_text('Room 1', dxfattribs={'insert': (1, 1, 0), 'height': 1.22, 'rotation': 30})
ref = msp.add_blockref('OUTER', (1, 2, 0), dxfattribs={'xscale': 2, 'yscale': 2, 'rotation': 90})
ref.add_attrib('TAG', 'v', (1, 1, 0))
if ver == 'R12':
    msp.add_polyline2d([(0, 0), (1, 0), (1, 1)], close=True)
else:
    msp.add_lwpolyline([(0, 0), (2, 0), (2, 2)], close=True)
    msp.add_ellipse((0, 0, 0), (3, 0, 0), 0.5)
doc.saveas(path)

doc = ezdxf.readfile(path)
def v(p): return '%g %g %g' % (p[0], p[1], p[2] if len(p) > 2 else 0)
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'LINE': print('LINE', e.dxf.layer, v(e.dxf.start), v(e.dxf.end))
    elif t == 'POINT': print('POINT', e.dxf.layer, v(e.dxf.location))
    elif t == 'CIRCLE': print('CIRCLE', e.dxf.layer, v(e.dxf.center), e.dxf.radius, e.dxf.color)
    elif t == 'ARC': print('ARC', e.dxf.layer, v(e.dxf.center), e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle)
    elif t == 'TEXT': print('TEXT', e.dxf.layer, v(e.dxf.insert), e.dxf.height, e.dxf.rotation, e.dxf.text)
    elif t == 'INSERT':
        print('INSERT', e.dxf.layer, v(e.dxf.insert), e.dxf.xscale, e.dxf.yscale, e.dxf.rotation, e.dxf.name)
        for a in e.attribs: print('TEXT', a.dxf.layer, v(a.dxf.insert), a.dxf.height, a.dxf.rotation, a.dxf.text)
    elif t == 'POLYLINE': print('POLY', e.dxf.layer, int(e.is_closed), ' '.join(v(x.dxf.location) for x in e.vertices))
    elif t == 'LWPOLYLINE': print('POLY', e.dxf.layer, int(e.closed), ' '.join('%g %g 0' % (p[0], p[1]) for p in e.get_points('xy')))
    elif t == 'ELLIPSE': print('ELLIPSE', e.dxf.layer, v(e.dxf.center), v(e.dxf.major_axis), e.dxf.ratio)
for b in ('INNER', 'OUTER'): print('BLOCK', b, len(doc.blocks.get(b)), v(doc.blocks.get(b).block.dxf.base_point))
)PY";

// Tries the import with the interpreter that runEzdxf uses, so a yes here holds for the script as
// well. Its output is thrown away, and only the exit status counts.
bool haveEzdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

std::vector<std::string> runEzdxf(const std::string& version, const std::string& path)
{
    // The script must stay on disk until the command below has ended, so it is held to the end of
    // the function.
    const TempFile script(kEzdxfScript);
    const std::string out = path + ".txt";
    const std::string cmd = "/usr/bin/python3 " + script.path + " " + version + " " + path + " > " + out;
    // ASSERT cannot be used in a function that returns a value. After a failure the lines may be
    // empty, and the caller stops on that.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::remove(out.c_str());
    return lines;
}

// Takes three numbers off the stream and leaves the rest for the next read. When they run out the
// stream is left in a failed state, which the POLY loop uses as its end.
FloatVector readVector(std::istringstream& in)
{
    FloatVector p;
    in >> p.x >> p.y >> p.z;
    return p;
}

}  // namespace

class DXFReaderEzdxf : public ::testing::TestWithParam<const char*> {};

TEST_P(DXFReaderEzdxf, ReadsWhatEzdxfReads)
{
    if (!haveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Created empty just to reserve a unique path. The script writes the plan over it, and the
    // destructor removes it at the end of the test.
    const TempFile plan("");
    const std::vector<std::string> expected = runEzdxf(GetParam(), plan.path);
    ASSERT_FALSE(expected.empty());

    DXFReader reader;
    ASSERT_EQ(reader.getCharsSet()->parseCharsSet(), 0);
    DXFDrawing drawing(plan.path.c_str(), 1.0f);
    reader.setDrawing(&drawing);
    ASSERT_EQ(reader.openFile(&drawing), 0);
    ASSERT_EQ(reader.readFile(0), 0);
    reader.closeFile();

    const Node<DXFEntity>* node = drawing.entities.head;
    int seen = 0;
    const float d2r = 0.0174533f;
    // The expected lines and the entity list are walked in step, one entity per line, so an extra
    // or missing entity shows up as a wrong type or layer at the next line.
    for (const std::string& line : expected) {
        std::istringstream in(line);
        std::string kind, layer;
        in >> kind;
        // Block lines come last and describe no entity of the plan, so they leave node and seen
        // alone.
        if (kind == "BLOCK") {
            std::string name;
            int count = 0;
            in >> name >> count;
            // An unknown name gives id -1, for which no block is found, so the check for null
            // covers a missing name as well.
            DXFBlock* b = drawing.blockById(drawing.blockIdByName(name.c_str()));
            ASSERT_NE(b, nullptr) << name;
            EXPECT_EQ(b->entities.count, count) << name;
            expectNear(b->basePoint, readVector(in));
            continue;
        }
        // Stops before node is used past the end when the reader found fewer entities than ezdxf
        // did.
        ASSERT_LT(seen, drawing.entities.count) << line;
        DXFEntity* e = node->element;
        node = node->nextNode();
        ++seen;
        in >> layer;
        ASSERT_NE(e->layer, nullptr) << line;
        EXPECT_STREQ(e->layer->name, layer.c_str()) << line;
        if (kind == "LINE") {
            auto* l = dynamic_cast<DXFLine*>(e);
            ASSERT_NE(l, nullptr) << line;
            expectNear(l->start, readVector(in));
            expectNear(l->end, readVector(in));
            // Colour and line type by layer.
            expectNear(l->colour, FloatVector(1, 0, 0));
            EXPECT_EQ(l->lineType, DXF_LT_DASHED);
        } else if (kind == "POINT") {
            auto* p = dynamic_cast<DXFPoint*>(e);
            ASSERT_NE(p, nullptr) << line;
            expectNear(p->point, readVector(in));
            // A layer switched off keeps its colour.
            expectNear(p->colour, FloatVector(0, 0, 1));
        } else if (kind == "CIRCLE") {
            auto* c = dynamic_cast<DXFCircle*>(e);
            ASSERT_NE(c, nullptr) << line;
            expectNear(c->centre, readVector(in));
            float r;
            in >> r;
            EXPECT_FLOAT_EQ(c->radius, r);
            expectNear(c->colour, FloatVector(0, 1, 0));
        } else if (kind == "ARC") {
            auto* a = dynamic_cast<DXFArc*>(e);
            ASSERT_NE(a, nullptr) << line;
            expectNear(a->centre, readVector(in));
            float r, s, t;
            in >> r >> s >> t;
            EXPECT_FLOAT_EQ(a->radius, r);
            // ezdxf prints degrees while the drawing keeps radians: 350 becomes about 6.1087.
            EXPECT_NEAR(a->startAng, s * d2r, 1e-4);
            EXPECT_NEAR(a->endAng, t * d2r, 1e-4);
        } else if (kind == "TEXT") {
            auto* t = dynamic_cast<DXFText*>(e);
            ASSERT_NE(t, nullptr) << line;
            expectNear(t->point, readVector(in));
            float h, rot;
            in >> h >> rot;
            std::string value;
            // The value is the rest of the line and not one word, since "Room 1" holds a blank.
            // Skipping white space first drops the blank after the rotation.
            std::getline(in >> std::ws, value);
            EXPECT_FLOAT_EQ(t->height, h);
            EXPECT_FLOAT_EQ(t->angle, rot);
            EXPECT_EQ(std::string(t->value), value);
        } else if (kind == "INSERT") {
            auto* i = dynamic_cast<DXFInsert*>(e);
            ASSERT_NE(i, nullptr) << line;
            expectNear(i->insertionPnt, readVector(in));
            float sx, sy, rot;
            std::string name;
            in >> sx >> sy >> rot >> name;
            EXPECT_FLOAT_EQ(i->scaleFactors.x, sx);
            EXPECT_FLOAT_EQ(i->scaleFactors.y, sy);
            EXPECT_FLOAT_EQ(i->angle, rot);
            ASSERT_NE(i->block, nullptr);
            EXPECT_STREQ(i->block->getName(), name.c_str());
        } else if (kind == "POLY") {
            auto* p = dynamic_cast<DXFPolyLine*>(e);
            ASSERT_NE(p, nullptr) << line;
            int closed;
            in >> closed;
            EXPECT_EQ(p->closed, closed);
            std::vector<FloatVector> pts;
            // The stream is tested after a read and before the point is stored, so the failed read
            // at the end adds nothing: "0 0 0 1 0 0 1 1 0" gives three points.
            for (FloatVector q = readVector(in); in; q = readVector(in)) pts.push_back(q);
            ASSERT_EQ(p->numVertices, int(pts.size())) << line;
            for (std::size_t k = 0; k < pts.size(); ++k) expectNear(p->vertices[k], pts[k]);
        } else if (kind == "ELLIPSE") {
            auto* el = dynamic_cast<DXFEllipse*>(e);
            ASSERT_NE(el, nullptr) << line;
            expectNear(el->centre, readVector(in));
            expectNear(el->majorAxis, readVector(in));
            float ratio;
            in >> ratio;
            EXPECT_FLOAT_EQ(el->axesRatio, ratio);
        } else {
            ADD_FAILURE() << "unexpected " << line;
        }
    }
    // The loop catches too few entities, and this catches entities left over beyond the last
    // expected line.
    EXPECT_EQ(seen, drawing.entities.count);
}

// The value goes to the script as its version argument. R12 makes it write a POLYLINE with VERTEX
// records, R2000 an LWPOLYLINE and an ELLIPSE, so the two runs cover different record types.
INSTANTIATE_TEST_SUITE_P(Versions, DXFReaderEzdxf, ::testing::Values("R12", "R2000"));
