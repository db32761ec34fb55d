// Pipes describing themselves: the information text and Object Info rows of
// fitted and catalogue pipes, their export points and ISOGEN record, the
// body that stands for them in body exports, and what each export writes.
#include "modeller/entities/tests/window/PipeRunFixture.h"
#include "modeller/primitives/tests/InformationEntryCheck.h"

#include "modeller/components/Forge.h"
#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/entities/BranchExport.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/FitTypes.h"

#include "kernel/ApiBracket.h"
#include "kernel/Startup.h"

#include <cstdint>
#include <memory>
#include <sstream>

namespace {

// Checks what pipes write about themselves against exact texts, with program options and export
// settings of the test's own. The code under test reads globals: pyxFnc leads to the options,
// macroExportState() holds modes and output streams, and exportBranchList() holds the members
// being exported. SetUp puts known options behind pyxFnc; a test then makes a pipe, points the
// export state at a local stream and compares what arrives there. TearDown has to undo all of it,
// since those globals outlive the test and its streams.
class PipePrintoutsTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        // The engine finds no catalogues here: its warnings are not shown.
        previousWarning = setCatalogueWarningEntry([](const std::string&, const std::string&) {});
        options = std::make_unique<GlobalVariables>(std::string("/nonexistent"));
        commands = std::make_unique<OptionsCommands>(options.get());
        previous = pyxFnc;
        pyxFnc = commands.get();
        // The expected texts depend on these three: lengths in metres, coordinates printed in the
        // local frame, and export ends taken from the model and not from the designed length.
        options->defaultIOUnits = 0;
        options->ObjectInfoInWorldCoords = 0;
        options->ExportAsDesigned = false;
    }
    void TearDown() override
    {
        // The global goes back before the fixture's commands and options are destroyed, so it is
        // not left pointing at a dead object.
        pyxFnc = previous;
        setCatalogueWarningEntry(previousWarning);
        // By now the test body has returned and its local streams are gone. The list and the
        // stream pointers are cleared so that the next export cannot write through them.
        exportBranchList().clear();
        MacroExportState& s = macroExportState();
        s.pxfFile = s.pcfFile = s.pdsFile = nullptr;
        s.exportTextStream = nullptr;
        s.restoreDefaultModes();
        PipeRunTest::TearDown();
    }
    // A catalogue pipe: an empty body placed from a to b with its run ends and keys.
    PipeObject* cataloguePipe(const char* name, const Vector& a, const Vector& b, const char* keys)
    {
        BODY* made = nullptr;
        // The placeholder holds no cylinder to measure, so the diameter the tests expect comes
        // from the da key: da-0.2 is printed as 0.2000 m.
        EXPECT_TRUE(api_make_cyl_placeholder(a, b, a + perpendicularVector(unitVector(b - a)), 0.0, made).ok());
        const double L = vectorLength(b - a);
        inBracket([&] {
            ACIS_NEW ATTRIB_KEY_STRING(made, keys, nullptr);
            // Both connectors are given in the pipe's own frame, the start at 0 facing back and
            // the end at L facing forward; the body's transform places them. For a pipe from
            // (1,2,3) to (1,2,4), L is 1 and the end is exported at z = 4. The last number, 0 or
            // 1, is the one getConnector(0, n) asks for.
            ACIS_NEW ATTRIB_CONNECT(made, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), SPAvector(0, 0, 1), 0, 0);
            ACIS_NEW ATTRIB_CONNECT(made, SPAposition(L, 0, 0), SPAvector(1, 0, 0), SPAvector(0, 0, 1), 0, 1);
        });
        auto* p = new PipeObject(made, node);
        p->setName(name);
        p->parseKeyValues();
        node->getObjectList().addTail(p);
        return p;
    }
    static bool endsWith(const std::string& text, const std::string& ending)
    {
        // The length is compared first because the sizes are unsigned: with a text shorter than
        // the ending the subtraction would wrap round and compare() would throw.
        return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
    }

    std::unique_ptr<GlobalVariables> options;
    std::unique_ptr<OptionsCommands> commands;
    PyxFunctionality* previous = nullptr;
    CatalogueWarningEntry previousWarning = nullptr;
};

TEST_F(PipePrintoutsTest, InformationTextGivesTheCylinderAndClosesWithItsFrame)
{
    PipeObject* p = pipe("P1", 0, 2);
    const std::string text = p->informationText(false);
    expectInformationEntry(text, 3, "P1");
    // rfind with position 0 can match only at the very start, so this is a prefix test. The radius
    // of 0.05 shows as a diameter of 0.1000 m.
    EXPECT_EQ(text.rfind("<b>Name:</b> P1<br><b>Type of fit</b>: CYLINDER<br><b>Diameter:</b> 0.1000 m"
                         "<br><b>Length:</b> 2.0000 m<br><b>Direction:</b> [1.0000, 0.0000, 0.0000]<br><b>Start:</b> [",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("<br><b>End:</b> ["), std::string::npos) << text;

    // The closing lines depend on two settings. World Frame is expected only with a transform and
    // the world option together. The last ending starts at the line breaks, so what stands just
    // before them is left open.
    struct Case {
        bool transform;
        int world;
        const char* ending;
        bool saysTransform;
    } cases[] = {
        {false, 0, "]m<br>Printout in Local Frame.", false},
        {true, 1, "]m<br><br>This object has a transform.<br>Printout in World Frame.", true},
        {true, 0, "<br><br>This object has a transform.<br>Printout in Local Frame.", true},
    };
    for (const Case& c : cases) {
        p->setHasTransform(c.transform);
        options->ObjectInfoInWorldCoords = c.world;
        const std::string t = p->informationText(false);
        EXPECT_TRUE(endsWith(t, c.ending)) << t;
        EXPECT_EQ(t.find("This object has a transform.") != std::string::npos, c.saysTransform) << t;
    }
    // The list is emptied first so that the single entry counted below can only come from
    // getInformation().
    messages().clear();
    EXPECT_EQ(p->getInformation(1), 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].second, 1);
}

TEST_F(PipePrintoutsTest, FittedPipeRowsGiveTypeDiameterAndTransform)
{
    // A fitted cylinder without catalogue keys.
    auto* p = new PipeObject(v(0, 0, 0), v(2, 0, 0), 0.05, node);
    p->setName("P1");
    node->getObjectList().addTail(p);
    // The rows are one run of label, number and value, each followed by a comma, the last one too.
    const std::string rows = p->csvPrintout(false);
    EXPECT_EQ(rows.rfind("Name,130,P1,Type,130,CYLINDER,Diameter,131,0.1000 m,Length,131,2.0000 m,Direction X,131,", 0),
              0u)
        << rows;
    // The leading comma makes the whole label match: a "Centreline Start X" row, as catalogue
    // pipes have, would not satisfy it.
    EXPECT_NE(rows.find(",Start X,131,0.0000"), std::string::npos) << rows;
    EXPECT_NE(rows.find(",End X,131,2.0000"), std::string::npos) << rows;
    EXPECT_NE(rows.find(",Transform,130,No, ,130,Local Frame"), std::string::npos) << rows;
    EXPECT_TRUE(endsWith(rows, ",")) << rows;
}

TEST_F(PipePrintoutsTest, ObjectPointerIsTheWholeAddressInLowerCaseHex)
{
    // The address needs more than 32 bits, so a cut to 32 bits would show as 0x12345678. The
    // pointer is only formatted, never followed.
    const auto address = static_cast<std::uintptr_t>(0x7fabcdef12345678ull);
    EXPECT_EQ(objectPointerText(reinterpret_cast<const void*>(address)), "0x7fabcdef12345678");
    EXPECT_EQ(objectPointerText(nullptr), "0x0");
}

TEST_F(PipePrintoutsTest, CataloguePipeRowsStartWithThePointerAndTheCatalogueEntry)
{
    // In this key text a minus stands between key and value and a plus between the pairs. The
    // backslash keeps the comma inside the description and is not printed, so a printed value may
    // itself contain a comma.
    PipeObject* p = cataloguePipe("CP", v(0, 0, 0), v(3, 0, 0),
                                  "oc-107+st-ANSI+ds-Pipe\\, seamless+sz-4+cl-pipes+cn-P4+da-0.2");
    const std::string rows = p->csvPrintout(false);
    // The address differs from run to run, so the expected text takes it from objectPointerText().
    // The keys cl and cn come out joined as pipes/P4.
    const std::string head = "Object Pointer,135," + objectPointerText(p) +
                             ",Component,130,Standard Library,Standard,130,ANSI,Description,130,Pipe, seamless,"
                             "Size,131,4,Item,130,pipes/P4, ,130, ,Centreline Start X,131,0.0000";
    EXPECT_EQ(rows.rfind(head, 0), 0u) << rows;
    EXPECT_EQ(rows.find("Branch,130"), std::string::npos) << rows;
    EXPECT_NE(rows.find(",Centreline End X,131,3.0000"), std::string::npos) << rows;
    EXPECT_NE(rows.find(", ,130, ,Name,130,CP,Length,131,3.0000 m,Diameter,131,0.2000 m, ,130, ,Direction X,131,1.0000"),
              std::string::npos)
        << rows;
    EXPECT_EQ(rows.find("Insulation Thickness"), std::string::npos) << rows;
    EXPECT_TRUE(endsWith(rows, ",")) << rows;

    // Under a branch, the branch and a blank row follow the pointer.
    StandardComponent branch(static_cast<RotVkNode*>(nullptr), nullptr);
    branch.setName("Line 7");
    // Only the pipe's side of the link is set; the branch's list of children stays empty, and the
    // printout needs no more.
    p->setParentEntity(&branch);
    const std::string under = p->csvPrintout(false);
    EXPECT_EQ(under.rfind("Object Pointer,135," + objectPointerText(p) + ",Branch,130,Line 7, ,130, ,Component,130,", 0),
              0u)
        << under;
    // The branch is a local that dies at the end of this test while the pipe stays in the node, so
    // the link has to be cut first.
    p->setParentEntity(nullptr);
}

TEST_F(PipePrintoutsTest, ExportPointsCarryTheEndsAndSharedConnectionNumbers)
{
    PipeObject* a = pipe("a", 0, 1);
    PipeObject* b = pipe("b", 1, 2);
    join(a->getConnector(0, 1), b->getConnector(0, 0));
    ExportPointMap first, second;
    ASSERT_TRUE(a->collectExportPoints(first));
    ASSERT_TRUE(b->collectExportPoints(second));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].connection, 0);  // a free end has no connection
    EXPECT_GT(first[1].connection, 0);
    // The number itself is left open. What counts is that two separate calls give both sides of a
    // joint the same one, that it is positive, and that it is a multiple of 10.
    EXPECT_EQ(first[1].connection, second[0].connection);
    EXPECT_EQ(first[1].connection % 10, 0);

    // As designed, the far end lies the designed length (1 outside a branch
    // export) from the first along the pipe: b starts at x = 1.
    options->ExportAsDesigned = true;
    ExportPointMap designed;
    ASSERT_TRUE(b->collectExportPoints(designed));
    EXPECT_DOUBLE_EQ(designed[1].position.x, 2.0);
    EXPECT_DOUBLE_EQ(designed[1].position.y, 0.0);

    // Without a body there are no connectors to read, and the call reports that by returning
    // false.
    PipeObject bare(static_cast<BODY*>(nullptr), node);
    ExportPointMap none;
    EXPECT_FALSE(bare.collectExportPoints(none));
}

TEST_F(PipePrintoutsTest, PcfRecordOfSizeSevenCarriesBoreOneHundredSeventyFive)
{
    PipeObject* p = cataloguePipe("CP", v(1, 2, 3), v(1, 2, 4), "oc-107+sz-7+da-0.2");
    ExportPointMap map;
    ASSERT_TRUE(p->collectExportPoints(map));
    std::string record;
    EXPECT_TRUE(p->writePcfRecord(map, record));
    // Metres become millimetres, so z = 4 is written as 4000.000. The bore follows the size key
    // and not da: size 7 gives 7 x 25 = 175, where a da of 0.2 would have given 200. The whole
    // record is compared, spaces included.
    EXPECT_EQ(record,
              "PIPE\n"
              "    END-POINT 1000.000 2000.000 3000.000 175.000 BW\n"
              "    END-POINT 1000.000 2000.000 4000.000 175.000 BW\n"
              "    FABRICATION-ITEM\n"
              "    ITEM-CODE PIP7\n"
              "    WEIGHT 28.227\n"
              "    PIPING-SPEC Unspecified\n");
}

TEST_F(PipePrintoutsTest, ExportBodyOfACataloguePipeIsASolidOfItsDiameterAndLength)
{
    PipeObject* p = cataloguePipe("CP", v(1, 0, 0), v(1, 3, 0), "oc-107+sz-4+da-0.2");
    BODY* body = p->getExportBody();
    ASSERT_NE(body, nullptr);
    // Wrapping the body in a pipe lets the pipe's own getters measure it; a radius of 0.1 is half
    // of da.
    PipeObject solid(body, nullptr);
    EXPECT_TRUE(solid.isSolid());
    EXPECT_NEAR(solid.getRadius(), 0.1, 1e-9);
    Vector s, e;
    solid.getStartPoint(s, nullptr);
    solid.getEndPoint(e, nullptr);
    // Length and middle are checked instead of each end, so the solid may run either way: from y =
    // 0 to y = 3 the middle is at 1.5.
    EXPECT_NEAR(vectorLength(e - s), 3.0, 1e-9);
    EXPECT_NEAR(vectorLength((s + e) * 0.5 - v(1, 1.5, 0)), 0.0, 1e-9);

    // A reference pipe stands only for others; a catalogue pipe without keys has nothing to hand.
    StandardComponent reference(static_cast<RotVkNode*>(nullptr), nullptr);
    reference.setType(ArREFERENCE_GROUP);
    PipeObject* fitted = pipe("f", 0, 1);
    fitted->setParentEntity(&reference);
    EXPECT_EQ(fitted->getExportBody(), nullptr);
    // The same pipe now hands out a body, which shows that the parent alone caused the null above.
    // The link must also go before the local reference does.
    fitted->setParentEntity(nullptr);
    BODY* own = fitted->getExportBody();
    EXPECT_NE(own, nullptr);
    if (own)
        inBracket([&] { api_del_entity(own); });
}

TEST_F(PipePrintoutsTest, UnselectedPipeExportsNothingAndTheListingNamesThePipe)
{
    PipeObject* p = pipe("P9", 0, 2);
    std::ostringstream out;
    MacroExportState& s = macroExportState();
    // The export state is global, so it is brought to its defaults before the modes this test
    // needs are set.
    s.restoreDefaultModes();
    s.microStation = false;
    s.obj = true;
    s.exportTextStream = &out;
    // exportMacro() goes by the mark that hideBranch() and showBranch() set: 0 and no output while
    // hidden, 1 and the listing once shown.
    p->hideBranch();
    EXPECT_EQ(p->exportMacro(), 0);
    EXPECT_TRUE(out.str().empty());
    p->showBranch();
    EXPECT_EQ(p->exportMacro(), 1);
    EXPECT_EQ(out.str().rfind("Extruded Section \nType Pipe\nName P9\nStart 0 0 0\nEnd 2 0 0\nLength 2\nRadius 0.05\n", 0),
              0u)
        << out.str();
}

TEST_F(PipePrintoutsTest, PipeOfAComponentGroupIsLeftToTheComponentAtLevelFive)
{
    StandardComponent group(static_cast<RotVkNode*>(nullptr), nullptr);
    PipeObject* p = pipe("P9", 0, 2);
    auto* member = new StandardComponent(static_cast<RotVkNode*>(nullptr), nullptr);
    // The child component is what makes this group a component group; the pipe itself is linked
    // only through its parent.
    group.getChildren().addTail(member);
    p->setParentEntity(&group);
    p->showBranch();
    std::ostringstream out;
    MacroExportState& s = macroExportState();
    s.restoreDefaultModes();
    s.microStation = false;
    s.obj = true;
    s.exportTextStream = &out;
    // At depth 5 the pipe returns 0 until componentExportActive is set; then the same call returns
    // 1.
    s.depth = 5;
    EXPECT_EQ(p->exportMacro(), 0);
    s.componentExportActive = true;
    EXPECT_EQ(p->exportMacro(), 1);
    s.componentExportActive = false;
    s.depth = 0;
    p->setParentEntity(nullptr);
    // The member leaves the list before it is deleted, so that the group does not meet a dangling
    // child when it is destroyed at the end of the test.
    group.getChildren().removeElement(member);
    delete member;
}

TEST_F(PipePrintoutsTest, PcfExportWritesThePipeRecordIntoThePcfFile)
{
    PipeObject* p = cataloguePipe("CP", v(0, 0, 0), v(1, 0, 0), "oc-107+sz-2+da-0.06");
    p->showBranch();
    std::ostringstream pcf;
    MacroExportState& s = macroExportState();
    s.restoreDefaultModes();
    s.microStation = false;
    // The PCF stream is the only one set here, and the record goes there. Size 2 gives a bore of
    // 50, again 25 for each unit of size.
    s.pcfFile = &pcf;
    EXPECT_EQ(p->exportMacro(), 1);
    EXPECT_EQ(pcf.str().rfind("PIPE\n    END-POINT 0.000 0.000 0.000 50.000 BW\n", 0), 0u) << pcf.str();
}

}  // namespace

namespace {

TEST_F(PipePrintoutsTest, AutoPlantRecordOfABranchPipeCarriesItsEndsAndSize)
{
    PipeObject* p = cataloguePipe("CP", v(0, 0, 0), v(2, 0, 0), "oc-107+sz-4+da-0.1");
    p->showBranch();
    std::ostringstream pxf;
    MacroExportState& s = macroExportState();
    s.restoreDefaultModes();
    s.microStation = false;
    s.pxfFile = &pxf;
    // Outside the branch being exported the pipe writes no record.
    EXPECT_EQ(p->exportMacro(), 1);
    // The return value is 1 here as well, so it does not tell whether a record was written; only
    // the stream does.
    EXPECT_TRUE(pxf.str().empty()) << pxf.str();
    FObject member;
    member.entity = p;
    exportBranchList().push_back(member);
    EXPECT_EQ(p->exportMacro(), 1);
    const std::string record = pxf.str();
    EXPECT_EQ(record.rfind("2100 AT_PIPE\n", 0), 0u) << record;
    // The end at x = 2 appears as 2000.000000, and size 4 appears both as 4 and as 100.
    EXPECT_NE(record.find("3000 0.000000 0.000000 0.000000\n3002 4\n3003 100"), std::string::npos) << record;
    EXPECT_NE(record.find("3020 2000.000000 0.000000 0.000000\n3022 4\n"), std::string::npos) << record;
    // A percent sign left over would mean a printf placeholder that was never filled in.
    EXPECT_EQ(record.find('%'), std::string::npos) << record;
}

}  // namespace
