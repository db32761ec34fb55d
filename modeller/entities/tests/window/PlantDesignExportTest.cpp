/*
 * Runs the hierarchy and branch export of grouped objects and compares the text written with exact
 * expected records. The export keeps its switches, counters, names and stream pointers in one
 * shared state object, which the fixture saves, resets and points at two string streams before a
 * test and puts back afterwards. Tests build a tree of groups, set the switches they need, start a
 * walk or an export action, then read the streams, the state and the recorded messages. Two small
 * object classes at the end take part in the walk: one copies the switches as it is visited, the
 * other ends the walk by throwing.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/entities/export/ModelExportDriver.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include "modeller/dialogs/tests/OptionsCommands.h"

#include "core/NativePath.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace {

// Builds the text expected for one hierarchy block. The label number appears twice, in the jump
// inside the error handler and as the label after it, so the two must agree: label 7 gives
// /CONTINUE7 in both places.
std::string block(const char* creation, const char* type, const std::string& name, unsigned label)
{
    const std::string n = std::to_string(label);
    return "!Name = '/" + name + "'\n" + creation + "\nhandle(41,12)\n" + type + "\n  !Label = '/CONTINUE" + n +
           "'\n  golabel /CHANGENAME\nendhandle\nlabel /CONTINUE" + n + "\n";
}

// Gives a test one window, one node and a fresh export state whose output lands in memory. Branch
// export starts switched off, and the one test about pipework turns it on.
class PlantDesignExport : public EntityTest {
public:
    void SetUp() override
    {
        // Asked for before the base set-up and the window, since Qt needs its application object
        // before any widget is made.
        application();
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        // The copy has to be taken before the reset below, or TearDown would put back the test's
        // own values.
        saved = macroExportState();
        MacroExportState& s = macroExportState();
        s = MacroExportState();
        s.macroFile = &macro;
        s.ddpFile = &ddp;
        s.branchExport = false;
    }
    void TearDown() override
    {
        // The shared state still points at this fixture's streams, so it is put back before they
        // are destroyed with the fixture.
        macroExportState() = saved;
        // The node was made with the window and its root node, so it goes first.
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    // The constructor is told the parent, but the group is reached by a walk through its parent's
    // child list, so it is linked in here. With a null parent it goes to the top of the node
    // instead.
    GenericGroupObjectL* addGroup(const char* name, ThreeDEntity* parent)
    {
        auto* g = new GenericGroupObjectL(node, parent, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
        if (parent)
            parent->getChildren().addTail(g);
        else
            node->getObjectList().addTail(g);
        return g;
    }
    // Makes a piece with two ends of type 0, id 0 at x = 0 and id 1 at x = 1. All pieces lie in
    // the same place, so what connects them is an explicit link and not their position. The parent
    // must not be null.
    PlainObject* piece(const char* name, ThreeDEntity* parent)
    {
        BODY* b = makeCube();
        addConnector(b, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
        addConnector(b, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
        auto* o = new PlainObject(b, node);
        o->setName(name);
        o->setParentEntity(parent);
        parent->getChildren().addTail(o);
        return o;
    }
    std::ostringstream macro;
    std::ostringstream ddp;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    MacroExportState saved;
};

TEST_F(PlantDesignExport, HierarchyBlocksOfAPlantDesignMacro)
{
    MacroExportState& s = macroExportState();
    s.macro = true;
    s.microStation = false;
    s.instantiate = true;
    // Odd starting values show that the labels continue from the counter instead of starting at a
    // fixed number.
    s.labelCounter = 7;
    s.elementCounter = 1;
    GenericGroupObjectL* site = addGroup("Works", nullptr);
    GenericGroupObjectL* zone = addGroup("North", site);
    GenericGroupObjectL* pump = addGroup("Pump", zone);
    addGroup("Motor", pump);
    ThreeDEntity::macroTraverse(site);
    // Two successive blocks take consecutive labels from the counter's value;
    // an equipment item bears the group's name, a sub-equipment the element name.
    EXPECT_EQ(macro.str(), block("NEW SITE $!Name", "  !Type = 'SITE'", "Works", 7) +
                               block("NEW ZONE $!Name", "  !Type = 'ZONE'", "North", 8) +
                               block("NEW EQUIP $!Name", "  !Type = 'EQUIP'", "Pump", 9) +
                               block("NEW SUBE $!Name", "  !Type = 'SUBE'", "P-4-A1", 10));
    EXPECT_EQ(s.labelCounter, 11u);
    // Four groups move the counter from 1 to 5, although three of the macro blocks bear the
    // group's own name. That is why the fourth group is P-4-A1 and not P-1-A1.
    EXPECT_EQ(s.elementCounter, 5);
    EXPECT_EQ(s.levelLimit, 4);
    EXPECT_TRUE(s.siteWritten && s.zoneWritten && s.equipmentWritten && s.subEquipmentWritten);
    EXPECT_EQ(s.equipmentName, "Pump");
    // The walk went four levels down and has to come back to the depth it started from, or a
    // following export would begin at the wrong level.
    EXPECT_EQ(s.depth, 0);
    // The macro form writes the zone and deeper lines to the DDP stream too.
    EXPECT_EQ(ddp.str(), "ZONE North\nEQUI P-3-A1\nSUBE P-4-A1\n");
}

TEST_F(PlantDesignExport, StructuresAndShortNames)
{
    MacroExportState& s = macroExportState();
    s.macro = true;
    s.instantiate = true;
    // Starting at depth 2 makes the first group the third level, where equipment or a structure is
    // written, without building a site and a zone above it.
    s.depth = 2;
    s.labelCounter = 1;
    GenericGroupObjectL* structure = addGroup("Struct-1", nullptr);
    addGroup("Beams", structure);
    ThreeDEntity::macroTraverse(structure);
    // The structure block bears the element name and stops the hierarchy at depth 3.
    EXPECT_EQ(macro.str(), block("NEW STRU $!Name", "  !Type = 'STRU'", "P-1000-A1", 1));
    // With the limit at 3 the child group Beams, one level deeper, adds no block to the macro text
    // compared above.
    EXPECT_EQ(s.levelLimit, 3);

    // The choice between structure and equipment ignores case and needs the four letters: "STRUT"
    // and "stRu" give a structure, while "str" is too short and becomes equipment.
    const struct {
        const char* name;
        const char* creation;
    } cases[] = {{"str", "NEW EQUIP $!Name"}, {"STRUT", "NEW STRU $!Name"}, {"stRu", "NEW STRU $!Name"}, {"Pump", "NEW EQUIP $!Name"}};
    for (const auto& c : cases) {
        macro.str("");
        // A structure lowers the limit to 3, and that would carry over into the next case, so
        // limit and depth are set anew for each name.
        s.levelLimit = 4;
        s.depth = 2;
        GenericGroupObjectL* g = addGroup(c.name, nullptr);
        ThreeDEntity::macroTraverse(g);
        EXPECT_NE(macro.str().find(std::string(c.creation) + "\n"), std::string::npos) << c.name;
    }
}

// A quote, a carriage return and a line feed each become one underscore, so a name cannot end its
// quoted text or its line. "Works'" followed by a line feed thus gives "Works__", while the later
// space and slash stay as they are.
TEST_F(PlantDesignExport, UsersGroupNamesCannotBreakOutOfTheirRecords)
{
    MacroExportState& s = macroExportState();
    s.macro = true;
    s.microStation = false;
    s.instantiate = true;
    s.labelCounter = 1;
    s.elementCounter = 1;
    GenericGroupObjectL* site = addGroup("Works'\nNEW SITE /Evil", nullptr);
    GenericGroupObjectL* zone = addGroup("North\r\nZONE x", site);
    ThreeDEntity::macroTraverse(site);
    EXPECT_EQ(macro.str(), block("NEW SITE $!Name", "  !Type = 'SITE'", "Works__NEW SITE /Evil", 1) +
                               block("NEW ZONE $!Name", "  !Type = 'ZONE'", "North__ZONE x", 2));
    EXPECT_EQ(ddp.str(), "ZONE North__ZONE x\n");
    // The groups keep their names: only the written records are mended.
    EXPECT_STREQ(zone->getName(), "North\r\nZONE x");
}

TEST_F(PlantDesignExport, WithoutInstantiatingOnlyTheLevelIsKept)
{
    MacroExportState& s = macroExportState();
    s.macro = true;
    // Set to something other than 4, so that the value found after the walk shows the site has set
    // it.
    s.levelLimit = 3;
    GenericGroupObjectL* site = addGroup("Works", nullptr);
    ThreeDEntity::macroTraverse(site);
    EXPECT_EQ(macro.str(), "");
    EXPECT_EQ(s.levelLimit, 4);
    EXPECT_TRUE(s.siteWritten);
}

// With the DDP switch the site gets a line as well, unlike the macro form, which begins its DDP
// text at the zone.
TEST_F(PlantDesignExport, DdpLinesAndEnds)
{
    MacroExportState& s = macroExportState();
    s.ddp = true;
    s.elementCounter = 1;
    GenericGroupObjectL* site = addGroup("Works", nullptr);
    GenericGroupObjectL* zone = addGroup("North", site);
    GenericGroupObjectL* off = addGroup("Off", zone);
    GenericGroupObjectL* vessel = addGroup("Vessel", off);
    // Disabling the third level does not lift its child: Vessel is still written as a fourth-level
    // SUBE. Its name is P-3-A1 because the site and the zone took the numbers 1 and 2.
    off->disable();
    ThreeDEntity::macroTraverse(site);
    // A disabled group writes nothing and takes no element name; its members are still visited.
    EXPECT_EQ(ddp.str(), "SITE Works\nZONE North\nSUBE P-3-A1\n");
    (void)vessel;
    // Four END lines go with the four nested groups, though only three of them wrote a DDP line.
    EXPECT_EQ(macro.str(), "END\nEND\nEND\nEND\n");
}

// The message lists the names above the object and then the object itself, joined by arrows.
TEST_F(PlantDesignExport, WrongLevelEndsTheWalk)
{
    MacroExportState& s = macroExportState();
    s.depth = 3;
    s.siteName = "Works";
    s.zoneName = "North";
    s.equipmentName = "Pump";
    EXPECT_THROW(throwWrongQuorbelLevel("Valve"), WrongQuorbelLevel);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first,
              "Object at Wrong Level Quorbel Will not instantiate the object\nWorks->North->Pump->Valve\n");
    EXPECT_EQ(messages().back().second, 0);
    // The three stored names are still set here, so it is the depth that decides whether they lead
    // the path. At depth 0 the object's name stands alone.
    s.depth = 0;
    EXPECT_THROW(throwWrongQuorbelLevel("Valve"), WrongQuorbelLevel);
    EXPECT_EQ(messages().back().first, "Object at Wrong Level Quorbel Will not instantiate the object\nValve\n");
}

// The function is given no stream: it writes to the macro stream of the shared state, and does so
// with the export switches at their defaults.
TEST_F(PlantDesignExport, SpecReferenceLines)
{
    writeSpecReference("A1_AB");
    EXPECT_EQ(macro.str(), "!spref = 'A1_AB'\nSPREF $!spref\nhandle(2,109)\n\t!missing.Append(!spref)\nendhandle\n");
}

TEST_F(PlantDesignExport, PipeworkBranches)
{
    // mkdtemp writes the name it chose over the six X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char folder[] = "/tmp/plantdesignXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The table of the piping class is opened by its bare file name, so the working folder decides
    // whether it is found. The old folder is kept to return to at the end.
    ASSERT_EQ(chdir(folder), 0);
    MacroExportState& s = macroExportState();
    s.branchExport = true;
    // Static, so that the lambda below can use it without a capture. It would keep its entries if
    // the test were repeated in one process, hence the clear.
    static std::vector<std::string> written;
    written.clear();
    s.writeBranch = [](std::ostream& out, ThreeDEntity& head) {
        written.push_back(head.getName());
        out << "BRANCH\n";
    };
    GenericGroupObjectL* run = addGroup("Line1", nullptr);
    run->setAttributeMap({{"PipeD", "0.1"}, {"Spec", "A1"}});
    PlainObject* a = piece("PipeA", run);
    PlainObject* b = piece("PipeB", run);
    // Links end 1 of PipeA to end 0 of PipeB. That leaves one chain with PipeA at its head, which
    // is the name the branch writer is expected to receive.
    inBracket([&] {
        ATTRIB_CONNECT* ea = nullptr;
        ATTRIB_CONNECT* eb = nullptr;
        for (ATTRIB_CONNECT* c : a->connectorList()) {
            int t = -1, i = -1;
            c->getTypeAndId(t, i);
            if (i == 1 && t != 3)
                ea = c;
        }
        for (ATTRIB_CONNECT* c : b->connectorList()) {
            int t = -1, i = -1;
            c->getTypeAndId(t, i);
            if (i == 0 && t != 3)
                eb = c;
        }
        api_connect_attribs(ea, eb);
    });
    // Without the piping class's table the branch is skipped with its comment.
    EXPECT_EQ(run->exportMacro(), 0);
    EXPECT_EQ(macro.str(), "!FAILED TO LOAD A1_AB.csv\n\n! SPEC NOT AVAILABLE  Line1\n");
    // The class name is stored even though its table could not be loaded.
    EXPECT_EQ(s.pipingClass, "A1_AB");
    {
        FILE* f = std::fopen("A1_AB.csv", "w");
        ASSERT_NE(f, nullptr);
        // A heading line without any sizes is enough for the table to count as loaded.
        std::fputs("size,od\n", f);
        std::fclose(f);
    }
    macro.str("");
    EXPECT_EQ(run->exportMacro(), 1);
    EXPECT_EQ(macro.str(), "\n! Line1\nBRANCH\n");
    // One entry after two exports: the first attempt never reached the writer, and the second
    // called it once for the head of the chain, not once per piece.
    EXPECT_EQ(written, std::vector<std::string>{"PipeA"});

    // A branch that does not hang together: "Branch export failed."; after
    // "Abort" later groups write no branch, the hierarchy goes on.
    GenericGroupObjectL* broken = addGroup("Line2", nullptr);
    // Its two pieces are never linked to each other, so they form no single branch.
    broken->setAttributeMap({{"PipeD", "0.1"}});
    piece("LooseA", broken);
    piece("LooseB", broken);
    buttonAnswers() = {0};
    macro.str("");
    EXPECT_EQ(broken->exportMacro(), 0);
    ASSERT_FALSE(questions().empty());
    EXPECT_EQ(questions().back(), "Branch export failed.");
    EXPECT_FALSE(s.branchExport);
    EXPECT_TRUE(broken->isHighlighted());
    // The group that exported well before now reports success but writes neither its comment nor a
    // branch, because the abort switched branch export off for the whole state.
    EXPECT_EQ(run->exportMacro(), 1);
    EXPECT_EQ(macro.str(), "");
    EXPECT_EQ(written.size(), 1u);

    // A piping class name steers no path: its separators and leading dots become "_".
    macro.str("");
    GenericGroupObjectL* escaping = addGroup("Line3", nullptr);
    // Traced through: the two leading dots and the slash give "___", the next two dots stay, and
    // the remaining slashes become "_". With the ending this makes "___.._etc_A1_AB".
    escaping->setAttributeMap({{"PipeD", "0.1"}, {"Spec", "../../etc/A1"}});
    EXPECT_TRUE(loadBranchSpecification(&macro, *escaping) == false);
    EXPECT_EQ(s.pipingClass, "___.._etc_A1_AB");
    EXPECT_EQ(macro.str(), "!FAILED TO LOAD ___.._etc_A1_AB.csv\n");

    // rmdir removes only an empty folder, so the table goes first, and the process leaves the
    // folder before it is removed.
    std::remove("A1_AB.csv");
    ASSERT_EQ(chdir(previous), 0);
    rmdir(folder);
}

TEST_F(PlantDesignExport, ElementNames)
{
    // The first name of a process.
    EXPECT_EQ(nextExportElementName(), "P-1000-A1");
    EXPECT_EQ(nextExportElementName(), "P-1001-A1");
    // A name takes the counter's present value and then moves it on, so 41 gives P-41-A1 and the
    // next call P-42-A1.
    macroExportState().elementCounter = 41;
    EXPECT_EQ(nextExportElementName(), "P-41-A1");
    EXPECT_EQ(nextExportElementName(), "P-42-A1");
}

}  // namespace

namespace {

// An object that notes the export switches while the walk writes it.
class Probe : public PlainObject {
public:
    using PlainObject::PlainObject;
    int exportMacro() override
    {
        // A copy by value, because the action changes the shared switches again before the test
        // can look at them.
        seen = macroExportState();
        // The copy outlives the visit, so it keeps no pointers to streams that may be closed by
        // then.
        seen.macroFile = seen.ddpFile = nullptr;
        ++runs;
        return 1;
    }
    MacroExportState seen;
    int runs = 0;
};

// Ends the walk as an object the plant-design product cannot hold does.
class WrongLevel : public PlainObject {
public:
    using PlainObject::PlainObject;
    int exportMacro() override { throwWrongQuorbelLevel("Valve"); }
};

// Calls five export actions through member pointers on the inner group and checks the switches
// twice: as the probe saw them during the walk and as the action left them.
TEST_F(PlantDesignExport, ExportActionsSetAndRestoreTheSwitches)
{
    GenericGroupObjectL* outer = addGroup("Outer", nullptr);
    GenericGroupObjectL* inner = addGroup("Inner", outer);
    auto* probe = new Probe(makeCube(), node);
    probe->setParentEntity(inner);
    inner->getChildren().addTail(probe);

    // The actions write their files: into a folder of the test's own, the
    // Intelligent and Quorbel files where their questions are answered.
    QTemporaryDir home;
    const char* oldHomeText = std::getenv("HOME");
    const std::string oldHome = oldHomeText ? oldHomeText : "";
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    GlobalVariables options(home.path().toStdString());
    options.ExportAsDesigned = false;
    OptionsCommands commands(&options);
    // This global points at a local object, so it is cleared below before the test returns.
    pyxFnc = &commands;
    const std::string answer = pathFromQString(home.filePath("out.pcf"));
    modelExportFileQuestion() = [answer](const std::string&) { return answer; };
    quorbelExportFileQuestion() = [answer](const std::string&) { return answer + ".mac"; };

    using Action = void (ThreeDEntity::*)();
    // Every switch on before each run: the run shows which the action set,
    // cleared or left alone; afterwards MicroStation is on again and the
    // action's own switches are cleared.
    const struct {
        const char* name;
        Action action;
        bool ddp, macro, ascii, microStation, pds, intelligent, obj;
        // True where the action works out the starting depth itself; false where it goes on from
        // the depth already in the state.
        bool counted;
        bool afterDdp, afterMacro, afterPml, afterAscii, afterIntelligent, afterObj;
    } cases[] = {
        {"ddp", &ThreeDEntity::ddpExportCallback, true, false, false, false, false, false, true, true,
         false, false, true, false, false, true},
        {"quorbel", &ThreeDEntity::quorbelExportCallback, false, true, false, false, false, true, true, true,
         false, false, false, false, false, true},
        {"intelligent", &ThreeDEntity::intelligentExportCallback, false, false, false, false, false, true, true, true,
         false, false, true, false, false, true},
        {"visiPlan", &ThreeDEntity::visiPlanExportCallback, false, true, true, false, false, true, true, false,
         false, true, true, false, true, true},
        {"scad", &ThreeDEntity::scadExportCallback, false, true, false, false, false, false, true, false,
         false, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        MacroExportState& s = macroExportState();
        s.ddp = s.macro = s.ascii = s.pds = s.intelligent = s.obj = s.pml = s.microStation = true;
        // A depth no real tree here has. A counting action discards it and the probe sees 2; the
        // others continue from it and the probe sees 9 + 1 = 10.
        s.depth = 9;
        probe->runs = 0;
        (inner->*c.action)();
        // Asserted, since without a visit the snapshot would still hold the values of the case
        // before.
        ASSERT_EQ(probe->runs, 1) << c.name;
        // The probe is one deeper than the entity the export started from.
        EXPECT_EQ(probe->seen.depth, c.counted ? 2 : 10) << c.name;
        EXPECT_EQ(probe->seen.ddp, c.ddp) << c.name;
        EXPECT_EQ(probe->seen.macro, c.macro) << c.name;
        EXPECT_EQ(probe->seen.ascii, c.ascii) << c.name;
        EXPECT_EQ(probe->seen.microStation, c.microStation) << c.name;
        EXPECT_EQ(probe->seen.pds, c.pds) << c.name;
        EXPECT_EQ(probe->seen.intelligent, c.intelligent) << c.name;
        EXPECT_EQ(probe->seen.obj, c.obj) << c.name;
        EXPECT_TRUE(s.microStation) << c.name;
        EXPECT_FALSE(s.pds) << c.name;
        EXPECT_EQ(s.ddp, c.afterDdp) << c.name;
        EXPECT_EQ(s.macro, c.afterMacro) << c.name;
        EXPECT_EQ(s.pml, c.afterPml) << c.name;
        EXPECT_EQ(s.ascii, c.afterAscii) << c.name;
        EXPECT_EQ(s.intelligent, c.afterIntelligent) << c.name;
        EXPECT_EQ(s.obj, c.afterObj) << c.name;
    }
    pyxFnc = nullptr;
    modelExportFileQuestion() = nullptr;
    quorbelExportFileQuestion() = nullptr;
    setenv("HOME", oldHome.c_str(), 1);
    // After a SCAD export a MicroStation export writes no OBJ file.
    macroExportState().restoreDefaultModes();
    // The action turns the OBJ switch off and leaves it off, so the plain walk after it, which
    // sets no switches, still sees it cleared.
    inner->scadExportCallback();
    ThreeDEntity::macroTraverse(inner);
    EXPECT_FALSE(probe->seen.obj);
    EXPECT_TRUE(probe->seen.microStation);
}

TEST_F(PlantDesignExport, AnObjectAtAWrongLevelEndsTheWholeWalk)
{
    GenericGroupObjectL* g = addGroup("Outer", nullptr);
    auto* bad = new WrongLevel(makeCube(), node);
    bad->setParentEntity(g);
    g->getChildren().addTail(bad);
    auto* after = new Probe(makeCube(), node);
    after->setParentEntity(g);
    g->getChildren().addTail(after);
    macroExportState().depth = 0;
    // The exception is caught inside the walk and becomes the result 0. The probe that follows the
    // bad object is not visited, and the depth is back at its starting value.
    EXPECT_EQ(ThreeDEntity::macroTraverse(g), 0);
    EXPECT_EQ(after->runs, 0);
    EXPECT_EQ(macroExportState().depth, 0);
}

}  // namespace
