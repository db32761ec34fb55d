// Catalogue components in the CAD exports: the torus of elbows, the
// sub-equipment a group of components makes in the plant-design macro, the
// PDS piping-class table and its look-up, and the cell sent over the CAD link.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/components/Forge.h"
#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/PipeWriters.h"
#include "modeller/export/PrimitiveWriters.h"
#include "modeller/pipework/ComponentCadExport.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"

#include <QBuffer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The exporters read global state: pyxFnc, the macro export state, the warning entry and the
// import peer. Each test starts from known values, and TearDown restores or clears them, because
// the tests leave pointers to their own local streams and buffers there.
class ComponentCadExportTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        // The engine finds no catalogues here: its warnings are not shown.
        previousWarning = setCatalogueWarningEntry([](const std::string&, const std::string&) {});
        options = std::make_unique<GlobalVariables>(std::string("/nonexistent"));
        commands = std::make_unique<OptionsCommands>(options.get());
        // The old pointer is kept before pyxFnc is turned to the fixture's commands, and TearDown
        // gives it back while those commands still exist.
        previous = pyxFnc;
        pyxFnc = commands.get();
        options->ExportAsDesigned = false;
        MacroExportState& s = macroExportState();
        s.restoreDefaultModes();
        s.microStation = false;
    }
    void TearDown() override
    {
        pyxFnc = previous;
        setCatalogueWarningEntry(previousWarning);
        MacroExportState& s = macroExportState();
        // The stream was a local of the finished test, so the pointer must not outlive it.
        s.macroFile = nullptr;
        s.depth = 0;
        s.componentExportActive = false;
        s.restoreDefaultModes();
        primitiveExportSettings().importPeer = nullptr;
        PipeRunTest::TearDown();
    }
    // Puts the keys on a small cube with end (0,0) at the origin facing -x and end (0,1) at (0.2,
    // 0.2, 0) facing +y, then adds the component to the node. The keys decide the kind, so
    // "oc-102" gives a valve with the same two ends.
    StandardComponent* elbow(const char* keys)
    {
        BODY* b = makeCube();
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        addConnector(b, SPAposition(0.2, 0.2, 0), SPAvector(0, 1, 0), 0, 1);
        auto* c = new StandardComponent(b, node);
        // The key string has to be on the body by now, as its values are taken over here.
        c->parseKeyValues();
        node->getObjectList().addTail(c);
        return c;
    }

    // The commands hold a pointer to the options, which are declared first and so destroyed last.
    std::unique_ptr<GlobalVariables> options;
    std::unique_ptr<OptionsCommands> commands;
    PyxFunctionality* previous = nullptr;
    CatalogueWarningEntry previousWarning = nullptr;
};

TEST_F(ComponentCadExportTest, QuarterElbowTorusSitsAtItsBendCentre)
{
    // The mean radius is (0.1 + 0.3) / 2 = 0.2. The bend leaves the origin along +x and turns to
    // +y, so its centre lies 0.2 along +y, at (0, 0.2, 0), and the angle is 90 degrees. The macro
    // gives lengths in millimetres, so 0.1 becomes 100.0mm.
    StandardComponent* e = elbow("oc-101+ri-0.1+ro-0.3");
    std::string text;
    ASSERT_TRUE(e->writeTorusMacro(text));
    // A backward search from position 0 can match only at the very start, so a result of 0 means
    // the text has this prefix.
    EXPECT_EQ(text.rfind("NEW CTOR \npos x 0.0mm y 200.0mm z 0.0mm\nrinside 100.0mm\nroutside 300.0mm\n"
                         "angle 90.00000000\nORI Y is ",
                         0),
              0u)
        << text;
    // The size is tested first because size() - 4 would wrap around on a shorter text.
    EXPECT_TRUE(text.size() > 4 && text.compare(text.size() - 4, 4, "END\n") == 0) << text;
    const Vector centre = e->getBendCentre(0.2);
    EXPECT_NEAR(vectorLength(centre - v(0, 0.2, 0)), 0.0, 1e-9);
    const Vector n = e->getBendPlaneNormal();
    EXPECT_NEAR(vectorLength(n - v(0, 0, 1)), 0.0, 1e-9);

    BODY* b = makeCube();
    addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    // Ends that face opposite ways on one line have no bend: the torus is refused, the text stays
    // empty and the centre comes back as the zero vector.
    addConnector(b, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
    StandardComponent straight(b, node);
    std::string none;
    EXPECT_FALSE(straight.writeTorusMacro(none));
    EXPECT_TRUE(none.empty());
    EXPECT_NEAR(vectorLength(straight.getBendCentre(0.2)), 0.0, 1e-12);
}

TEST_F(ComponentCadExportTest, FirstComponentOfAGroupWritesTheGroupAsOneSubEquipment)
{
    StandardComponent group(static_cast<RotVkNode*>(nullptr), nullptr);
    group.setName("G1");
    StandardComponent* parts[3] = {elbow("oc-101+ri-0.1+ro-0.3"), elbow("oc-101+ri-0.1+ro-0.3"),
                                   elbow("oc-102+ri-0.1+ro-0.3")};
    // The parts stay in the node's list as well; the group only refers to them as children.
    for (StandardComponent* p : parts) {
        group.getChildren().addTail(p);
        p->setParentEntity(&group);
    }
    std::ostringstream out;
    MacroExportState& s = macroExportState();
    s.macro = true;
    s.macroFile = &out;
    s.depth = 5;
    EXPECT_EQ(parts[0]->exportMacro(), 1);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("!Name = '/G1'\nNEW SubE $!Name\nPOS ", 0), 0u) << text;
    // Its own torus and its elbow sibling's; the valve has no macro without the engine.
    std::size_t tori = 0;
    // Each search restarts one character after the last hit, so every torus is counted once.
    for (std::size_t at = text.find("NEW CTOR"); at != std::string::npos; at = text.find("NEW CTOR", at + 1))
        ++tori;
    EXPECT_EQ(tori, 2u) << text;
    // The name line takes 14 characters, so the group's own "NEW SubE" begins at index 14. A hit
    // from index 30 on would be a second sub-equipment nested inside it.
    EXPECT_EQ(text.find("NEW SubE", 30), std::string::npos) << text;
    EXPECT_TRUE(text.size() > 5 && text.compare(text.size() - 5, 5, "END \n") == 0) << text;
    EXPECT_FALSE(s.componentExportActive);
    out.str("");
    // The siblings report success but write nothing, since the group's macro went out with its
    // first child.
    EXPECT_EQ(parts[1]->exportMacro(), 1);
    EXPECT_EQ(parts[2]->exportMacro(), 1);
    EXPECT_TRUE(out.str().empty()) << out.str();
    // The local group is about to go while the node still holds the parts, so neither side may
    // keep a pointer to the other.
    for (StandardComponent* p : parts) {
        group.getChildren().removeElement(p);
        p->setParentEntity(nullptr);
    }
}

TEST_F(ComponentCadExportTest, ColonNameNamesTheSubEquipmentAndShallowLevelsAbort)
{
    StandardComponent* e = elbow("oc-101+ri-0.1+ro-0.3");
    // The part after the colon becomes the name, "/P-101A". The name "plain" further down has no
    // colon, and its sub-equipment is written without a name.
    e->setName("pump:P-101A");
    std::ostringstream out;
    MacroExportState& s = macroExportState();
    s.macro = true;
    s.macroFile = &out;
    s.depth = 4;
    EXPECT_EQ(e->exportMacro(), 1);
    EXPECT_EQ(out.str().rfind("!Name = '/P-101A'\nNEW SubE $!Name\n", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("ORI X is  "), std::string::npos) << out.str();

    StandardComponent* plain = elbow("oc-101+ri-0.1+ro-0.3");
    plain->setName("plain");
    // Emptied between exports, because the prefix test would otherwise see the text of the
    // previous component.
    out.str("");
    plain->exportMacro();
    EXPECT_EQ(out.str().rfind("NEW SubE\n", 0), 0u) << out.str();

    s.depth = 2;
    EXPECT_THROW(e->exportMacro(), WrongQuorbelLevel);
    // A disabled component writes nothing at all.
    s.depth = 4;
    out.str("");
    e->disable();
    EXPECT_EQ(e->exportMacro(), 1);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(ComponentCadExportTest, SpecificationLookUpWalksPairsOfSizeBounds)
{
    // A row holds description_rating, one or two sizes, and the two fields to hand back. Two
    // consecutive rows of a key form a pair of lower and upper bounds, and the lower row supplies
    // the answer. For "3x5", 3 lies in 2 to 4 and 5 in 3 to 6, which gives GV2. For "9x11" the
    // first pair is too small, and the next, 8 to 12 and 10 to 12, gives GV8.
    std::istringstream in("Gate Valve_150,2,3,GV2,12\n"
                          "Gate Valve_150,4,6,GV4,14\n"
                          "Gate Valve_150,8,10,GV8,18\n"
                          "Gate Valve_150,12,12,GV12,22\n"
                          "Elbow_300,1,E1,31\n"
                          "Elbow_300,6,E6,36\n"
                          "Short_1,1\n"
                          "Short_1,2\n");
    PdsSpecificationTable table;
    ASSERT_TRUE(readPdsSpecification(in, table));
    struct Case {
        const char* description;
        const char* rating;
        const char* size;
        bool found;
        const char* first;
        const char* second;
    } cases[] = {
        {"Gate Valve", "150", "3x5", true, "GV2", "12"},
        {"Gate Valve", "150", "9x11", true, "GV8", "18"},  // above the first pair's bounds: the next pair
        {"Gate Valve", "150", "1x5", false, "", ""},       // below the first pair
        {"Elbow", "300", "4", true, "E1", "31"},
        {"Elbow", "300", "1/2", false, "", ""},
        {"Elbow", "300", "7", false, "", ""},
        {"Short", "1", "1", false, "", ""},  // too few fields
        {"Missing", "1", "1", false, "", ""},
    };
    for (const Case& c : cases) {
        // Fresh strings for each case, so a look-up that finds nothing must leave them empty.
        std::string first, second;
        EXPECT_EQ(findPdsSpecEntry(table, c.description, c.rating, c.size, first, second), c.found) << c.size;
        EXPECT_EQ(first, c.first) << c.size;
        EXPECT_EQ(second, c.second) << c.size;
    }
}

TEST_F(ComponentCadExportTest, SpecificationFileIsNamedSafelyAndReadBounded)
{
    // Both dots, the backslash, the colon and the slash each become an underscore, so the class
    // name stays a single file name.
    EXPECT_EQ(pdsSpecificationFileName("..\\cls:A/B", "/exports"), "/exports/___cls_A_B.csv");
    // With no directory the name stands alone, without a leading slash.
    EXPECT_EQ(pdsSpecificationFileName("A1", ""), "A1.csv");
    EXPECT_FALSE(loadPdsSpecification("/nonexistent/none.csv"));

    // A huge line is cut, and the table holds what was read.
    std::string text(100000, 'k');
    text += ",1,2,3\nK_1,1,a,b\n";
    std::istringstream in(text);
    PdsSpecificationTable table;
    ASSERT_TRUE(readPdsSpecification(in, table));
    // Two entries show that the rest of the cut line is not taken for rows of its own and that the
    // line after it is still read.
    ASSERT_EQ(table.size(), 2u);
    for (const auto& [key, fields] : table)
        EXPECT_LE(key.size(), 4096u);
    // The same table still holds two entries here, so a read that yields nothing must also clear
    // it.
    std::istringstream empty("");
    EXPECT_FALSE(readPdsSpecification(empty, table));
    EXPECT_TRUE(table.empty());
}

TEST_F(ComponentCadExportTest, ComponentSendsItsCellOverTheCadLink)
{
    StandardComponent* valve = elbow("oc-102+cl-VLIB+cn-GATEVALVE150");
    QBuffer peer;
    peer.open(QIODevice::ReadWrite);
    primitiveExportSettings().importPeer = &peer;
    MacroExportState& s = macroExportState();
    // With this mode set the component goes to the import peer as bytes; no macro stream is set in
    // this test.
    s.microStation = true;
    EXPECT_EQ(valve->exportMacro(), 1);
    const QByteArray bytes = peer.data();
    // The message is a tag with its length, twelve doubles and two strings with their lengths: 4 +
    // 4 + 96 + 4 + 5 + 4 + 7 = 124 bytes. The size is asserted because the copies below read at
    // fixed offsets.
    ASSERT_EQ(bytes.size(), 4 + 4 + 12 * 8 + 4 + 5 + 4 + 7);
    std::int32_t length = 0;
    std::memcpy(&length, bytes.constData(), 4);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("Cell"));
    double first = 0.0;
    std::memcpy(&first, bytes.constData() + 8, 8);
    EXPECT_DOUBLE_EQ(first, 1.0);  // the unturned x axis
    std::memcpy(&length, bytes.constData() + 8 + 96, 4);
    EXPECT_EQ(length, 5);
    // The length counts the terminating zero, so "VLIB" takes 5 bytes; giving the size to
    // QByteArray keeps that zero in the comparison.
    EXPECT_EQ(bytes.mid(8 + 96 + 4, 5), QByteArray("VLIB", 5));
    std::memcpy(&length, bytes.constData() + 8 + 96 + 9, 4);
    EXPECT_EQ(length, 7);
    // Just the last six characters of the cell name are sent: GATEVALVE150 becomes LVE150, 7 bytes
    // with its terminating zero.
    EXPECT_EQ(bytes.mid(8 + 96 + 13, 7), QByteArray("LVE150", 7));
}

}  // namespace

namespace {

// The kept inputs of the piping-class table fuzz target read and look up
// without failing; the seed of two sizes finds its first pair.
TEST(PdsSpecificationCorpus, FuzzCorpusReadsBack)
{
    namespace fs = std::filesystem;
    const fs::path corpus =
        fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "pds_specification";
    ASSERT_TRUE(fs::is_directory(corpus));
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::string query;
        // The first line of a corpus file is the query, description|rating|size; the table is read
        // from what follows.
        std::getline(file, query);
        PdsSpecificationTable table;
        // The result is ignored, because a kept input may hold no usable table and still has to
        // pass through the look-up.
        readPdsSpecification(file, table);
        // When the first bar is missing, a + 1 would wrap to 0 and search from the start again;
        // searching from npos finds nothing, so b is npos too.
        const std::size_t a = query.find('|'), b = query.find('|', a == std::string::npos ? a : a + 1);
        std::string first, second;
        const bool found = a != std::string::npos && b != std::string::npos &&
                           findPdsSpecEntry(table, query.substr(0, a), query.substr(a + 1, b - a - 1),
                                            query.substr(b + 1), first, second);
        if (entry.path().filename() == "seed-two-sizes") {
            EXPECT_TRUE(found);
            EXPECT_EQ(first, "GV2");
            EXPECT_EQ(second, "12");
        }
        ++files;
    }
    // An empty corpus folder must not count as a pass.
    EXPECT_GT(files, 0);
}

}  // namespace

namespace {

// What the PDS writer was last given, and how often it was called.
struct PdsCall {
    std::string code, description;
    int number = 0;
    bool found = false;
    int calls = 0;
};
// The writer installed by the test captures nothing, so it leaves its record in this one static
// object.
PdsCall& pdsCall()
{
    static PdsCall call;
    return call;
}

TEST_F(ComponentCadExportTest, PdsRecordGetsTheSpecificationEntryAndARefusalClearsTheGroup)
{
    // The valve's keys give "Gate Valve" and "CL150", which form the row key, and its size 4 lies
    // between the bounds 2 and 6. Size 8 further down lies above them.
    std::istringstream in("Gate Valve_CL150,2,GV,12\nGate Valve_CL150,6,GV,12\n");
    ASSERT_TRUE(readPdsSpecification(in, pdsSpecificationTable()));
    StandardComponent* valve = elbow("oc-102+ds-Gate Valve+m_rt-CL150+sz-4");
    std::ostringstream pds;
    MacroExportState& s = macroExportState();
    s.pds = true;
    s.pdsFile = &pds;
    s.pdsGroupText = "GROUP";
    pdsCall() = PdsCall();
    pdsComponentWriter() = [](std::ostream&, StandardComponent&, std::string& group, const std::string& code,
                              int number, bool found, const std::string& description, const SPAtransf&) {
        PdsCall& c = pdsCall();
        c.code = code;
        c.number = number;
        c.found = found;
        c.description = description;
        ++c.calls;
        // Accepts only the group text "GROUP", so setting "OTHER" before the second export makes
        // the writer refuse.
        return group == "GROUP";
    };
    EXPECT_EQ(valve->exportMacro(), 1);
    EXPECT_EQ(pdsCall().calls, 1);
    EXPECT_TRUE(pdsCall().found);
    EXPECT_EQ(pdsCall().code, "GV");
    EXPECT_EQ(pdsCall().number, 12);
    EXPECT_EQ(pdsCall().description, "Gate Valve");
    EXPECT_EQ(s.pdsGroupText, "GROUP");
    // A size outside the table is still handed over, not found; a refusal clears the group text.
    StandardComponent* big = elbow("oc-102+ds-Gate Valve+m_rt-CL150+sz-8");
    s.pdsGroupText = "OTHER";
    EXPECT_EQ(big->exportMacro(), 1);
    EXPECT_EQ(pdsCall().calls, 2);
    EXPECT_FALSE(pdsCall().found);
    EXPECT_TRUE(s.pdsGroupText.empty());
    // The writer, the stream pointer and the table are global and the stream is a local, so they
    // are reset here; the fixture does not do it.
    pdsComponentWriter() = nullptr;
    s.pdsFile = nullptr;
    pdsSpecificationTable().clear();
}

}  // namespace

namespace {

TEST_F(ComponentCadExportTest, BendSendsItsTorusOverTheCadLink)
{
    BODY* b = makeCube();
    inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, "oc-111+cl-Bend+cn-B1+ri-0.1+ro-0.3", nullptr); });
    addConnector(b, SPAposition(1, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    addConnector(b, SPAposition(1.2, 0.2, 0), SPAvector(0, 1, 0), 0, 1);
    auto* bend = new StandardComponent(b, node);
    bend->parseKeyValues();
    node->getObjectList().addTail(bend);
    QBuffer peer;
    peer.open(QIODevice::ReadWrite);
    primitiveExportSettings().importPeer = &peer;
    macroExportState().microStation = true;
    EXPECT_EQ(bend->exportMacro(), 1);
    const QByteArray bytes = peer.data();
    // A tag with its length, then nine rotation values and twelve more: 8 + 168 = 176 bytes. The
    // check must stop the test on a short message before the copy below.
    ASSERT_EQ(bytes.size(), 8 + 21 * 8);
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("Bend"));
    double values[21];
    std::memcpy(values, bytes.constData() + 8, sizeof values);
    // A half turn about z takes the start direction from the centre, -y, onto +y.
    const double rotation[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(values[i], rotation[i], 1e-9) << i;
    // The start point, the end point and the bend centre (1, 0.2, 0), then the mean radius (0.1 +
    // 0.3) / 2 = 0.2, the value 0.1 and the quarter turn in radians.
    const double rest[12] = {1, 0, 0, 1.2, 0.2, 0, 1, 0.2, 0, 0.2, 0.1, 1.5707963267948966};
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(values[9 + i], rest[i], 1e-9) << i;
}

}  // namespace
