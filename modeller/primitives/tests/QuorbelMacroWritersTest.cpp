/*
 * Compares the text of the Quorbel macro writers with the expected macros, line by line. The
 * writers take their stream, mode, label number and translation from the shared MacroExportState,
 * which the fixture redirects to a string and puts back afterwards. Because that state and the
 * stream's number format carry over from call to call, the order of calls within a test matters.
 * The phrase formatting and the fillet reflection need no export state and are tested without the
 * fixture.
 */
#include "QuorbelMacroWriters.h"

#include "modeller/entities/PlantDesignExport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A plant-design macro export in progress, writing to a string.
class MacroWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        MacroExportState& s = macroExportState();
        saved = s;
        s.macroFile = &out;
        s.quorbelMacroMode = true;
        // Fixed so that the expected label numbers are known. elementCounter is left as it is, so
        // tests that depend on it read it first.
        s.labelCounter = 1;
        s.systemTranslation = Vector();
    }
    // Without this the shared state would keep a pointer to out after the fixture is gone.
    void TearDown() override { macroExportState() = saved; }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);)
            result.push_back(l);
        return result;
    }
    // The eight lines that open a named element. The label number occurs twice, in the handler and
    // in the closing label, and the two must agree.
    static std::vector<std::string> namingBlock(const std::string& keyword, const std::string& name, int label)
    {
        const std::string n = std::to_string(label);
        return {"!Name = '/" + name + "'", "NEW " + keyword + " $!Name", "handle(41,12)",
                "  !Type = '" + keyword + "'", "  !Label = '/CONTINUE" + n + "'", "  golabel /CHANGENAME",
                "endhandle", "label /CONTINUE" + n};
    }
    // The first list is taken by value, so the caller's own list stays unchanged.
    static std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    std::ostringstream out;
    MacroExportState saved;
};

TEST(MacroPhrases, MillimetresAndDirections)
{
    // Metres become millimetres with one decimal: 0.1234 gives 123.4.
    EXPECT_EQ(formatMillimetres(0.1234), "123.4mm");
    EXPECT_EQ(formatMillimetres(-0.5), "-500.0mm");
    // The first angle is the heading in the xy plane, the second the elevation above it. {1, 0,
    // -1} drops 1 over a horizontal length of 1, hence 0 and -45. A vertical direction has no
    // heading and is written with 90, and {0, 0, 3} shows that the length does not matter.
    struct Case {
        Vector direction;
        const char* expected;
    } cases[] = {
        {{1, 0, 0}, "x 0.0000 y 0.0000 z"},
        {{0, 1, 0}, "x 90.0000 y 0.0000 z"},
        {{0, -1, 0}, "x -90.0000 y 0.0000 z"},
        {{-1, 0, 0}, "x 180.0000 y 0.0000 z"},
        {{0, 0, 1}, "x 90.0000 y 90.0000 z"},
        {{0, 0, -1}, "x 90.0000 y -90.0000 z"},
        {{0, 0, 3}, "x 90.0000 y 90.0000 z"},
        {{1, 0, -1}, "x 0.0000 y -45.0000 z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDirectionAngles(c.direction), c.expected) << c.expected;
    // The translation is added before the conversion: 0.1 + 1 = 1.1 m, written as 1100.0mm.
    EXPECT_EQ(formatQuorbelPosition(Vector(0.1, 0.2, 0.3), Vector(1, 2, 3)), "POS X 1100.0mm Y 2200.0mm Z 3300.0mm wrt /*");
}

TEST_F(MacroWriters, UnnamedCylinderAtTheOrigin)
{
    // The position is the middle of the axis: z from 0 to 0.5 gives 250 mm. The radius 0.1 is
    // written as a diameter of 200 mm.
    writeQuorbelCylinder(nullptr, Vector(0, 0, 0), Vector(0, 0, 0.5), 0.1);
    const std::vector<std::string> expected = {
        "NEW CYLI",
        "POS X 0.0mm Y 0.0mm Z 250.0mm wrt /*",
        "ORI Y is  x 90.0000 y 0.0000 z wrt world and Z is x 90.0000 y 90.0000 z wrt world ",
        "DIAM 200.0mm",
        "HEIG 500.0mm",
        "END ",
    };
    EXPECT_EQ(lines(), expected);
    // Without a name there is no naming block, so no label number is used.
    EXPECT_EQ(macroExportState().labelCounter, 1u);
}

TEST_F(MacroWriters, DegenerateCylindersWriteNothing)
{
    // A zero radius and two axes of no length. All three have names, so a naming block written
    // before the check would show up in the text and in the counter.
    writeQuorbelCylinder("A", Vector(0, 0, 0), Vector(0, 0, 1), 0.0);
    writeQuorbelCylinder("B", Vector(1, 1, 1), Vector(1, 1, 1), 0.1);
    writeQuorbelSlopedCylinder("C", Vector(1, 1, 1), Vector(1, 1, 1), 0.1, 0, Vector(1, 0, 0), Vector(1, 0, 1),
                               Vector(1, 0, 1));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(macroExportState().labelCounter, 1u);
}

TEST_F(MacroWriters, NamingBlocksNumberTheirLabelsAcrossWriters)
{
    // Moves every position by 1 m in x: the cylinder's middle goes from 0.5 to 1.5 m, the snout's
    // from 0 to 1 m.
    macroExportState().systemTranslation = Vector(1, 0, 0);
    writeQuorbelCylinder("Pipe-1", Vector(0, 0, 0), Vector(1, 0, 0), 0.05);
    writeQuorbelSnout("Cone-1", Vector(0, 0, 0), Vector(0, 0, 1), 0.2, 0.1, 1.0);
    const std::vector<std::string> l = lines();
    // Each element has 8 naming lines; the cylinder adds 5 of its own and the snout 6.
    ASSERT_EQ(l.size(), 13u + 14u);
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 8), namingBlock("CYLI", "Pipe-1", 1));
    EXPECT_EQ(l[8], "POS X 1500.0mm Y 0.0mm Z 0.0mm wrt /*");
    // The first radius belongs to the bottom and the second to the top: 0.2 gives DBOT 400 and 0.1
    // gives DTOP 200.
    const std::vector<std::string> snout = join(namingBlock("SNOUT", "Cone-1", 2),
                                                {"POS X 1000.0mm Y 0.0mm Z 500.0mm wrt /*", "DTOP 200.0mm",
                                                 "DBOT 400.0mm", "HEIG 1000.0mm",
                                                 "ori Z is x 90.0000 y 90.0000 z wrt world", "END "});
    EXPECT_EQ(std::vector<std::string>(l.begin() + 13, l.end()), snout);
    EXPECT_EQ(macroExportState().labelCounter, 3u);
}

TEST_F(MacroWriters, UsersNamesCannotBreakOutOfTheirQuotes)
{
    // A quote or line break becomes one underscore each, so "Tank'" and its newline turn into
    // "Tank__". Slashes, spaces and hyphens stay.
    struct Case {
        const char* name;
        const char* firstLine;
    } cases[] = {
        {"Tank'\nNEW SITE /X", "!Name = '/Tank__NEW SITE /X'"},
        {"a\r\nb", "!Name = '/a__b'"},
        {"P-1000-A1", "!Name = '/P-1000-A1'"},
    };
    for (const Case& c : cases) {
        out.str("");
        writeQuorbelTorus(c.name, Vector(0, 1, 0), Vector(0, 0, 1), Vector(), 0.3, 0.1, 90);
        const std::vector<std::string> l = lines();
        // 8 naming lines and 6 of the torus; a line break let through from the name would make 15.
        ASSERT_EQ(l.size(), 14u) << c.name;
        EXPECT_EQ(l[0], c.firstLine);
    }
}

TEST_F(MacroWriters, TorusLinesAndTheSixDecimalSwitchOfTheShears)
{
    writeQuorbelTorus("Bend-1", Vector(0, 1, 0), Vector(0, 0, 1), Vector(0, 0, 0), 0.3, 0.1, 90);
    // The inside radius is 0.3 - 0.1 and the outside radius 0.3 + 0.1, both in millimetres. The
    // angle is still printed in the stream's default notation here.
    const std::vector<std::string> torus = join(
        namingBlock("CTOR", "Bend-1", 1),
        {"POS X 0.0mm Y 0.0mm Z 0.0mm wrt /*", "rinside 200.0mm", "routside 400.0mm", "angle 90",
         "ori Y is x 90.0000 y 0.0000 z wrt world and Z is x 90.0000 y 90.0000 z wrt world", "END"});
    EXPECT_EQ(lines(), torus);

    // A top face vector without x: no shear lines, no hole, one END.
    out.str("");
    // An inner radius of 0.01 is passed here too, so the missing hole is due to the top vector
    // alone.
    writeQuorbelSlopedCylinder(nullptr, Vector(0, 0, 0), Vector(0, 0, 1), 0.1, 0.01, Vector(1, 0, 0),
                               Vector(1, 0, 1), Vector(0, 0, 1));
    std::vector<std::string> l = lines();
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0], "NEW SLCYLI");
    EXPECT_EQ(l[5], "END ");

    out.str("");
    writeQuorbelSlopedCylinder(nullptr, Vector(0, 0, 0), Vector(0, 0, 1), 0.1, 0.01, Vector(1, 0, 0),
                               Vector(1, 0, 1), Vector(1, 0, 1));
    l = lines();
    // Face vectors with equal x and z give shears of 45 degrees. The hole is an element nested in
    // the cylinder, which explains the two END lines; its diameter is 2 x 10 mm, and at 1050 mm it
    // is longer than the 1000 mm axis.
    const std::vector<std::string> tail = {"XbShear 45.000000", "YbShear 0.000000", "XtShear 45.000000",
                                           "YtShear -0.000000", "NEW NCYL", "DIAM 20.0mm", "HEIG 1050.0mm", "END ",
                                           "END "};
    ASSERT_EQ(l.size(), 5u + tail.size());
    EXPECT_EQ(l[1], "POS X 0.0mm Y 0.0mm Z 500.0mm wrt /*");
    EXPECT_EQ(l[3], "DIAM 200.0mm");
    EXPECT_EQ(std::vector<std::string>(l.begin() + 5, l.end()), tail);

    // The stream keeps the fixed notation for every later number.
    out.str("");
    // Emptying the string does not reset the stream's format flags, so the angle that was "90"
    // above now has six decimals. Index 11 is the fourth line after the naming block.
    writeQuorbelTorus("Bend-2", Vector(0, 1, 0), Vector(0, 0, 1), Vector(), 0.3, 0.1, 90);
    EXPECT_EQ(lines()[11], "angle 90.000000");
}

TEST_F(MacroWriters, SphereBecomesTwoDishesOfOneGeneratedName)
{
    // Read beforehand because the generated name contains the counter's current value.
    const int counter = macroExportState().elementCounter;
    writeQuorbelSphereDishes(Vector(0, 0, 0), 0.5);
    const std::string name = "P-" + std::to_string(counter) + "-A1";
    // Both dishes share the centre, with the radius as height and twice the radius as diameter;
    // only the Z direction differs, up for the first and down for the second.
    const std::vector<std::string> dish = {"POS X 0.0mm Y 0.0mm Z 0.0mm wrt /*", "height  500.0mm",
                                           "diameter 1000.0mm"};
    std::vector<std::string> expected = join(namingBlock("DISH", name + "_1", 1), dish);
    expected.push_back("ori Z is x 90.0000 y 90.0000 z wrt world");
    expected.push_back("END ");
    expected = join(expected, namingBlock("DISH", name + "_2", 2));
    expected = join(expected, dish);
    expected.push_back("ori Z is x 90.0000 y -90.0000 z wrt world");
    expected.push_back("END ");
    EXPECT_EQ(lines(), expected);
    // The pair uses one element number but two labels.
    EXPECT_EQ(macroExportState().elementCounter, counter + 1);

    out.str("");
    writeQuorbelPointDish(Vector(0, 0, 1), 0.01);
    writeQuorbelDish(Vector(0, 0, 0), 0.2, Vector(1, 0, 0), 0.5);
    const std::vector<std::string> l = lines();
    // A dish takes 13 lines, 8 for naming and 5 of its own, so the second starts at index 13 and
    // its height is at 13 + 9 = 22.
    ASSERT_EQ(l.size(), 26u);
    EXPECT_EQ(l[0], "!Name = '/P-" + std::to_string(counter + 1) + "-A1'");
    EXPECT_EQ(l[9], "height  10.0mm");
    EXPECT_EQ(l[11], "ori Z is x 90.0000 y -90.0000 z wrt world");
    EXPECT_EQ(l[13], "!Name = '/P-" + std::to_string(counter + 2) + "-A1'");
    EXPECT_EQ(l[22], "height  200.0mm");
    EXPECT_EQ(l[23], "diameter 1000.0mm");
    EXPECT_EQ(l[24], "ori Z is x 0.0000 y 0.0000 z wrt world");
}

TEST_F(MacroWriters, PanelLoopsAndFilletRadii)
{
    // A 1 x 0.5 rectangle in the plane z = 2 facing down, one corner rounded.
    const Vector outer[] = {{0, 0, 2}, {1, 0, 2}, {1, 0.5, 2}, {0, 0.5, 2}};
    // Only 0.125 yields an Fradius, of 125 mm; 0.00001 is too small to count as rounded.
    const float radii[] = {0.0f, 0.125f, 0.00001f, 0.0f};
    const Vector hole[] = {{0.2, 0.1, 2}, {0.4, 0.1, 2}, {0.3, 0.3, 2}};
    writeQuorbelPanel("Plate", Vector(0, 0, -1), 0.01, outer, 4, radii, {});
    // The given normal points down, yet the Z axis is written pointing up. The plane's height of 2
    // m goes into the panel's position, and the vertices themselves have z 0.0.
    std::vector<std::string> expected = join(
        namingBlock("PANEL", "Plate", 1),
        {"POS X 0.0mm Y 0.0mm Z 2000.0mm wrt /*",
         "ori Y is x 90.0000 y 0.0000 z wrt world and Z is  x 90.0000 y 90.0000 z wrt world", "new PLOOP",
         "height 10.0mm", "new PAVERT", "pos x 0.0mm y 0.0mm z 0.0 wrt PLOO", "END ", "new PAVERT",
         "pos x 1000.0mm y 0.0mm z 0.0 wrt PLOO Fradius 125", "END ", "new PAVERT",
         "pos x 1000.0mm y 500.0mm z 0.0 wrt PLOO", "END ", "new PAVERT", "pos x 0.0mm y 500.0mm z 0.0 wrt PLOO",
         "END ", "END ", "END "});
    EXPECT_EQ(lines(), expected);

    struct Case {
        std::vector<PanelLoop> inner;
        // Counts the outer loop too, so two valid holes make 3.
        int loops;
    } cases[] = {
        {{}, 1},
        {{{3, hole, nullptr}, {3, hole, nullptr}}, 3},
        {{{2, hole, nullptr}, {3, hole, nullptr}}, 2},  // a loop of two vertices is left out
    };
    for (const Case& c : cases) {
        out.str("");
        writeQuorbelPanel(nullptr, Vector(0, 0, -1), 0.02, outer, 4, nullptr, c.inner);
        int loops = 0, heights = 0;
        for (const std::string& l : lines()) {
            // The comparison adds 1 for a match and 0 otherwise. Heights are counted alongside
            // because each loop writes its own.
            loops += l == "new PLOOP";
            heights += l == "height 20.0mm";
            // Without a list of radii no vertex may be rounded.
            EXPECT_EQ(l.find("Fradius"), std::string::npos);
        }
        EXPECT_EQ(loops, c.loops);
        EXPECT_EQ(heights, c.loops);
        EXPECT_EQ(lines().front(), "NEW PANEL");
    }

    // Fewer than three outer vertices: nothing at all.
    out.str("");
    writeQuorbelPanel("Thin", Vector(0, 0, -1), 0.01, outer, 2, radii, {});
    writeQuorbelPanel("None", Vector(0, 0, -1), 0.01, outer, 0, nullptr, {});
    EXPECT_EQ(out.str(), "");
    // Only "Plate" used a label: the later panels were unnamed or refused.
    EXPECT_EQ(macroExportState().labelCounter, 2u);
}

TEST_F(MacroWriters, MacroModeOffWritesPlainLinesOnly)
{
    macroExportState().quorbelMacroMode = false;
    writeQuorbelCylinder("A", Vector(1, 2, 3), Vector(4, 5, 6), 0.1);
    writeQuorbelSlopedCylinder(nullptr, Vector(1, 2, 3), Vector(4, 5, 6), 0.1, 0, Vector(1, 0, 0), Vector(),
                               Vector());
    writeQuorbelSnout("C", Vector(0, 0, 0), Vector(0, 0, 1.5), 0.2, 0.1, 1.5);
    writeQuorbelDish(Vector(), 0.1, Vector(0, 0, 1), 0.2);
    writeQuorbelSphereDishes(Vector(), 0.2);
    writeQuorbelTorus("T", Vector(0, 1, 0), Vector(0, 0, 1), Vector(), 0.3, 0.1, 90);
    const Vector outer[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    writeQuorbelPanel("P", Vector(0, 0, 1), 0.01, outer, 3, nullptr, {});
    // Only the cylinders and the cone have a plain form; the dishes, the torus and the panel write
    // nothing. Names are left out, and coordinates stay in metres.
    const std::vector<std::string> expected = {"Pipe  Start 1 2 3 End 4 5 6", "Pipe  Start 1 2 3 End 4 5 6",
                                               "Cone  Start 0 0 0 End 0 0 1.5"};
    EXPECT_EQ(lines(), expected);
}

TEST(FilletVertices, RoundedVerticesAreReflectedAcrossTheirNeighbours)
{
    // A rounded vertex becomes previous + next - itself, with neighbours wrapping round the ends.
    // For "first" that is (0,2) + (2,0) - (0,0) = (2,2), and for "last" (2,2) + (0,0) - (0,2) =
    // (2,0).
    struct Case {
        const char* what;
        std::vector<float> radii;
        std::vector<Vector> expected;
    } cases[] = {
        {"none", {0, 0, 0, 0}, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
        {"first", {1, 0, 0, 0}, {{2, 2, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
        // vertex 1 replaced, so vertex 2 is skipped though rounded
        {"inner pair", {0, 1, 1, 0}, {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {0, 2, 0}}},
        {"last", {0, 0, 0, 1}, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {2, 0, 0}}},
        {"at the threshold", {0.00001f, 0, 0, 0}, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
    };
    for (const Case& c : cases) {
        // Made anew for each case, since the vertices are changed in place.
        std::vector<Vector> v = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
        reflectFilletVertices(v.data(), c.radii.data(), 4);
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_DOUBLE_EQ(v[i].x, c.expected[i].x) << c.what << " " << i;
            EXPECT_DOUBLE_EQ(v[i].y, c.expected[i].y) << c.what << " " << i;
        }
    }
    // Too short to have neighbours: left alone.
    Vector two[] = {{0, 0, 0}, {1, 0, 0}};
    // Both radii ask for rounding, so it is the count of 2 that leaves the points alone.
    const float rounded[] = {1, 1};
    reflectFilletVertices(two, rounded, 2);
    EXPECT_EQ(two[0].x, 0.0);
    EXPECT_EQ(two[1].x, 1.0);
}

}  // namespace
