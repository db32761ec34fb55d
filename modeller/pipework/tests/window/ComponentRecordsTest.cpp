// Catalogue components in the AutoPlant and ISOGEN exports: their export
// points by kind, the ISOGEN block each kind chooses, the AutoPlant record
// of a bend with the pipes at its ends, and the pipes' part beside a bend.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/components/Forge.h"
#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/entities/BranchExport.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"

#include <memory>
#include <sstream>

namespace {

// Builds components on plain cubes from a key string and a list of connectors, then follows them
// through the exports: collectExportPoints fills a map of numbered points from connectors and
// keys, and writePcfComponent turns that map into a text block. Bends and pipes are also taken
// through the PXF output, which depends on joined neighbours or on the order of the branch list.
// Input is in metres and the expected coordinates in millimetres. The branch list, the export
// files, pyxFnc and the warning entry are global, so TearDown resets them after each test.
class ComponentRecordsTest : public PipeRunTest {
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
        options->defaultIOUnits = 0;
        options->ExportAsDesigned = false;
    }
    void TearDown() override
    {
        pyxFnc = previous;
        setCatalogueWarningEntry(previousWarning);
        // The list holds plain pointers to entities, and the two file pointers refer to streams
        // local to a test, so both are dropped before the base class tears down.
        exportBranchList().clear();
        MacroExportState& s = macroExportState();
        s.pxfFile = s.pcfFile = nullptr;
        PipeRunTest::TearDown();
    }
    // A component with the connectors given as (position, direction, type, id).
    struct End {
        Vector at, direction;
        int type, id;
    };
    // Puts the key string on the body as an attribute, adds the connectors and only then makes the
    // component, whose keys are parsed before it joins the node's object list. An end given type 0
    // and id 1 is later fetched with getConnector(0, 1).
    StandardComponent* part(const char* keys, std::initializer_list<End> ends)
    {
        BODY* b = makeCube();
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        for (const End& e : ends)
            addConnector(b, SPAposition(e.at.x, e.at.y, e.at.z), SPAvector(e.direction.x, e.direction.y, e.direction.z),
                         e.type, e.id);
        auto* c = new StandardComponent(b, node);
        c->parseKeyValues();
        node->getObjectList().addTail(c);
        return c;
    }
    // The bend of a quarter turn from (1,0,0) (facing -x) to (1.2,0.2,0) (facing +y).
    StandardComponent* quarterBend()
    {
        // The keys and the points describe one curve: the centre radius is (0.1 + 0.3) / 2 = 0.2,
        // which is how far apart the ends are in x and in y, and their tangents cross at (1.2, 0,
        // 0).
        return part("oc-111+cl-Bend+ri-0.1+ro-0.3+sz-4", {{v(1, 0, 0), v(-1, 0, 0), 0, 0}, {v(1.2, 0.2, 0), v(0, 1, 0), 0, 1}});
    }

    // The branch being exported: its records in order, with their measures
    // and unturned placements at the origin.
    static void setBranch(std::initializer_list<std::pair<Global3DEntity*, double>> members)
    {
        exportBranchList().clear();
        for (const auto& [object, measure] : members) {
            FObject record;
            record.entity = object;
            record.angleOrLength = measure;
            exportBranchList().push_back(record);
        }
    }

    std::unique_ptr<GlobalVariables> options;
    std::unique_ptr<OptionsCommands> commands;
    PyxFunctionality* previous = nullptr;
    CatalogueWarningEntry previousWarning = nullptr;
};

void expectAt(const ExportPointMap& map, int index, const Vector& p, int connection)
{
    const auto it = map.find(index);
    // Stops the helper before a missing point is dereferenced; the calling test carries on, since
    // a fatal assertion returns from its own function alone.
    ASSERT_NE(it, map.end()) << index;
    EXPECT_NEAR(it->second.position.x, p.x, 1e-9) << index;
    EXPECT_NEAR(it->second.position.y, p.y, 1e-9) << index;
    EXPECT_NEAR(it->second.position.z, p.z, 1e-9) << index;
    EXPECT_EQ(it->second.connection, connection) << index;
}

TEST_F(ComponentRecordsTest, FlangePointsAndBlockFollowItsDescription)
{
    // With the face at x = 1 the keys are measured back from it: ff gives 1 - 0.01 = 0.99, rf
    // gives 1 - 0.02 = 0.98, and bk is taken from the ff point, 0.99 - 0.05 = 0.94. Point 1 is the
    // pipe-side connector itself.
    const char* slipOn = "oc-100+ds-Slip On Flange+ff-0.01+rf-0.02+bk-0.05+sz-4";
    StandardComponent* flange = part(slipOn, {{v(0, 0, 0), v(-1, 0, 0), 0, 0}, {v(1, 0, 0), v(1, 0, 0), 2, 0}});
    ExportPointMap map;
    ASSERT_TRUE(flange->collectExportPoints(map));
    ASSERT_EQ(map.size(), 4u);
    expectAt(map, 0, v(0.99, 0, 0), 0);
    expectAt(map, 1, v(0, 0, 0), 0);
    expectAt(map, 2, v(0.98, 0, 0), 0);
    expectAt(map, 3, v(0.94, 0, 0), 0);
    std::string block;
    EXPECT_TRUE(flange->writePcfComponent(map, "FLWN", block));
    // The slip-on block runs from point 3 at 940 to point 0 at 990; the weld neck below writes the
    // same two positions the other way round.
    EXPECT_EQ(block, "FLANGE\n"
                     "    END-POINT 940.000 0.000 0.000 100.000\n"
                     "    END-POINT 990.000 0.000 0.000 100.000\n"
                     "    FABRICATION-ITEM\n"
                     "    ITEM-CODE FLGWNK4\n"
                     "    WEIGHT 0.000\n"
                     "    PIPING-SPEC Unspecified\n"
                     "    SKEY FLWN\n");

    StandardComponent* weldNeck = part("oc-100+ds-Weld Neck Flange+ff-0.01+rf-0.02+bk-0.05+sz-4",
                                       {{v(0, 0, 0), v(-1, 0, 0), 0, 0}, {v(1, 0, 0), v(1, 0, 0), 2, 0}});
    map.clear();
    ASSERT_TRUE(weldNeck->collectExportPoints(map));
    ASSERT_EQ(map.size(), 3u);
    block.clear();
    weldNeck->writePcfComponent(map, "FLWN", block);
    EXPECT_EQ(block.rfind("FLANGE\n    END-POINT 990.000 0.000 0.000 100.000\n    END-POINT 940.000 0.000 0.000", 0), 0u)
        << block;

    // Without its face keys a flange has no points; a blank flange has two and the blind block.
    StandardComponent* keyless = part("oc-100+sz-4", {{v(1, 0, 0), v(1, 0, 0), 2, 0}});
    map.clear();
    EXPECT_FALSE(keyless->collectExportPoints(map));
    StandardComponent* blank =
        part("oc-100+ds-Blank Flange+ff-0.01+rf-0.02+sz-4", {{v(1, 0, 0), v(1, 0, 0), 2, 0}});
    map.clear();
    ASSERT_TRUE(blank->collectExportPoints(map));
    ASSERT_EQ(map.size(), 2u);
    // This blank flange has no pipe-side connector, and index 1 holds the rf point, 1 - 0.02 =
    // 0.98, which the slip-on keeps at index 2.
    expectAt(map, 1, v(0.98, 0, 0), 0);
    block.clear();
    blank->writePcfComponent(map, "FLBL", block);
    EXPECT_EQ(block.rfind("FLANGE-BLIND\n", 0), 0u) << block;
}

TEST_F(ComponentRecordsTest, TeeBlockIsStraightOnlyWhenItsThreeSizesAgree)
{
    struct Case {
        const char* size;
        const char* itemCode;
        // The bore follows the third size when there is one, 2 giving 50 mm and 4 giving 100 mm; a
        // single size serves the run and the branch alike.
        const char* branchBore;
    } cases[] = {
        {"4x4x2", "    ITEM-CODE TEERED4x4x2\n", " 50.000\n"},
        {"4x4x4", "    ITEM-CODE TEESTR4x4x4\n", " 100.000\n"},
        {"4", "    ITEM-CODE TEESTR4\n", " 100.000\n"},
    };
    for (const Case& c : cases) {
        const std::string keys = std::string("oc-104+sz-") + c.size;
        // Ids 0 and 1 are the ends of the run and id 2 is the branch; the map's fourth point has
        // no connector and is worked out, in x as (-1 + 1) / 2 = 0.
        StandardComponent* tee = part(keys.c_str(), {{v(-1, 0, 0), v(-1, 0, 0), 0, 0},
                                                     {v(1, 0, 0), v(1, 0, 0), 0, 1},
                                                     {v(0, 1, 0), v(0, 1, 0), 0, 2}});
        ExportPointMap map;
        ASSERT_TRUE(tee->collectExportPoints(map));
        ASSERT_EQ(map.size(), 4u);
        expectAt(map, 2, v(0, 1, 0), 0);
        expectAt(map, 3, v(0, 0, 0), 0);  // the middle of the run
        std::string block;
        tee->writePcfComponent(map, "TESW", block);
        EXPECT_NE(block.find(c.itemCode), std::string::npos) << block;
        EXPECT_NE(block.find("    CENTRE-POINT 0.000 0.000 0.000\n"), std::string::npos) << block;
        EXPECT_NE(block.find(std::string("    BRANCH1-POINT 0.000 1000.000 0.000") + c.branchBore), std::string::npos)
            << block;
        // Angles are written in hundredths of a degree, so a right angle is 9000.
        EXPECT_NE(block.find("    ANGLE 9000\n"), std::string::npos) << block;
    }
}

TEST_F(ComponentRecordsTest, KindsNeedTheirKeysAndElbowsTheirTurn)
{
    struct Case {
        const char* keys;
        bool ok;
        // Success and a non-empty map are separate things: 99 succeeds with no points, while a
        // kind that lacks a key fails and leaves the map empty.
        std::size_t points;
    } cases[] = {
        {"oc-102+ff-0.01+rf-0.02", true, 2},
        {"oc-102+ff-0.01", false, 0},
        {"oc-105+ff-0.1", true, 2},
        {"oc-105", false, 0},
        {"oc-103+ds-Concentric Reducer", true, 2},
        {"oc-103+ds-Eccentric Reducer", false, 0},
        {"oc-103+ds-Eccentric Reducer+bk-0.05", true, 5},
        {"oc-99", true, 0},
    };
    for (const Case& c : cases) {
        // Both ends carry connectors of type 0 and type 2 in every case, so the outcome turns on
        // the keys and not on a missing connector.
        StandardComponent* p = part(c.keys, {{v(0, 0, 0), v(-1, 0, 0), 0, 0},
                                             {v(1, 0, 0), v(1, 0, 0), 0, 1},
                                             {v(0, 0, 0), v(-1, 0, 0), 2, 0},
                                             {v(1, 0, 0), v(1, 0, 0), 2, 1}});
        ExportPointMap map;
        EXPECT_EQ(p->collectExportPoints(map), c.ok) << c.keys;
        EXPECT_EQ(map.size(), c.points) << c.keys;
        // In this table five points occur just for the eccentric reducer: its point 2 lies bk =
        // 0.05 inwards from the start at x = 0.
        if (c.points == 5) {
            expectAt(map, 2, v(0.05, 0, 0), 0);
            expectAt(map, 3, v(1, 0, 0), -1);
        }
    }
    // The corner comes from the ends' directions: the line along x from (0, 0, 0) meets the line
    // along y through (1, 1, 0) at (1, 0, 0). The radius keys, whose mean is 0.2, would not lead
    // there.
    StandardComponent* elbow =
        part("oc-101+an-90+ri-0.1+ro-0.3+sz-4", {{v(0, 0, 0), v(-1, 0, 0), 0, 0}, {v(1, 1, 0), v(0, 1, 0), 0, 1}});
    ExportPointMap map;
    ASSERT_TRUE(elbow->collectExportPoints(map));
    expectAt(map, 2, v(1, 0, 0), 0);
    std::string block;
    elbow->writePcfComponent(map, "ELBW", block);
    EXPECT_EQ(block, "ELBOW\n"
                     "    END-POINT 0.000 0.000 0.000 100.000 BW\n"
                     "    END-POINT 1000.000 1000.000 0.000 100.000 BW\n"
                     "    CENTRE-POINT 1000.000 0.000 0.000 \n"
                     "    ERECTION-ITEM\n"
                     "    ITEM-CODE _0\n"
                     "    WEIGHT 0.000\n"
                     "    PIPING-SPEC Unspecified\n"
                     "    SKEY ELBW\n"
                     "    ANGLE 9000\n");
    // The two ends lie on one straight line, so there is no corner to find; all three bend calls
    // below refuse, and the record text stays empty.
    StandardComponent* straight =
        part("oc-101+ri-0.1+ro-0.3", {{v(0, 0, 0), v(-1, 0, 0), 0, 0}, {v(1, 0, 0), v(1, 0, 0), 0, 1}});
    map.clear();
    EXPECT_FALSE(straight->collectExportPoints(map));
    EXPECT_FALSE(straight->fillBendExportPoints(map));
    std::string record;
    EXPECT_FALSE(straight->writePxfBendRecord(record));
    EXPECT_TRUE(record.empty());
}

TEST_F(ComponentRecordsTest, SizeTriplesReadUpToThreeWholeSizes)
{
    struct Case {
        const char* text;
        int count;
        int sizes[3];
    } cases[] = {
        {"", 0, {0, 0, 0}},
        {"6", 1, {6, 0, 0}},
        {"4x2", 2, {4, 2, 0}},
        {"4x4x2", 3, {4, 4, 2}},
    };
    for (const Case& c : cases) {
        int sizes[3] = {0, 0, 0};
        EXPECT_EQ(parseSizeTriple(c.text, sizes), c.count) << c.text;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(sizes[i], c.sizes[i]) << c.text;
    }
}

TEST_F(ComponentRecordsTest, BendRecordCarriesBothPipesAndTheirDesignedLengths)
{
    PipeObject* a = pipe("a", 0, 1);
    StandardComponent* bend = quarterBend();
    auto* b = new PipeObject(v(1.2, 0.2, 0), v(1.2, 1.2, 0), v(1.2, 0.2, 1), 0.05, node, "b", nullptr, "4");
    node->getObjectList().addTail(b);
    join(a->getConnector(0, 1), bend->getConnector(0, 0));
    join(bend->getConnector(0, 1), b->getConnector(0, 0));
    // This pipe gives the far end of a a joint, and with it the positive pair number expected
    // after 3007.
    PipeObject* c = pipe("c", -1, 0);
    join(c->getConnector(0, 1), a->getConnector(0, 0));

    std::string record;
    ASSERT_TRUE(bend->writePxfBendRecord(record));
    const std::size_t lines = record.find("2024 ");
    ASSERT_NE(lines, std::string::npos) << record;
    EXPECT_EQ(record.rfind("2100 AT_PIPE_BEND\n", 0), 0u) << record;
    const int shared = a->getConnector(0, 0)->getPairNumber();
    EXPECT_GT(shared, 0);
    // In millimetres, 2024 is the centre radius 0.2, 2028 and 2029 are the 1 m lengths of a and b,
    // 3000 and 3020 are their far ends, 3040 is the corner of the bend, and 3060 and 3080 are its
    // ends. 3027 is 0 here, where the far end of b is joined to nothing.
    const std::string expected = "2024 \t\t200.000000\n"
                                 "2027 \t\t90.000000\n"
                                 "2028 \t\t1000.000000\n"
                                 "2029 1000.000000\n"
                                 "3000 \t0.000000 0.000000 0.000000\n"
                                 "3002 4\n"
                                 "3003 200.000000\n"
                                 "3007 " +
                                 std::to_string(shared) +
                                 "\n"
                                 "3009 PL\n"
                                 "3020 \t1200.000000 1200.000000 0.000000\n"
                                 "3022 4\n"
                                 "3029 PL\n"
                                 "3027 0\n"
                                 "3040 \t1200.000000 0.000000 0.000000\n"
                                 "3060 \t1000.000000 0.000000 0.000000\n"
                                 "3080 \t1200.000000 200.000000 0.000000\n";
    EXPECT_EQ(record.substr(lines), expected);

    // As designed, the pipes' lengths come from the branch and replace the far ends' x.
    options->ExportAsDesigned = true;
    setBranch({{a, 2.5}, {bend, 1.0}, {b, 3.0}});
    record.clear();
    ASSERT_TRUE(bend->writePxfBendRecord(record));
    EXPECT_NE(record.find("2028 \t\t2500.000000\n2029 3000.000000\n3000 \t0.000000 0.000000 0.000000\n"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("3020 \t3000.000000 1200.000000 0.000000\n"), std::string::npos) << record;

    // A bend with a free end has no record.
    StandardComponent* loose = quarterBend();
    record.clear();
    EXPECT_FALSE(loose->writePxfBendRecord(record));
    EXPECT_TRUE(record.empty());
}

TEST_F(ComponentRecordsTest, PipesBesideACatalogueBendWriteNoPipeRecordOfTheirOwn)
{
    PipeObject* a = pipe("a", 0, 1);
    StandardComponent* bend = quarterBend();
    auto* b = new PipeObject(v(1.2, 0.2, 0), v(1.2, 1.2, 0), v(1.2, 0.2, 1), 0.05, node, "b", nullptr, "4");
    node->getObjectList().addTail(b);
    PipeObject* lone = pipe("lone", 5, 6);
    setBranch({{a, 1}, {bend, 1}, {b, 1}});
    // The call does more than answer: it also sets followsCatalogueBend on the pipe after the
    // bend, so asking the question changes b. The test joins none of these parts, so the
    // neighbours come from the order of the branch list.
    EXPECT_TRUE(a->precedesCatalogueBend());
    EXPECT_TRUE(b->followsCatalogueBend);
    // Cleared by hand so that the later check shows exportMacro setting the mark itself.
    b->followsCatalogueBend = false;
    EXPECT_FALSE(b->precedesCatalogueBend());    // nothing after it
    EXPECT_TRUE(lone->precedesCatalogueBend());  // not in the branch
    setBranch({{a, 1}, {b, 1}, {bend, 1}});
    EXPECT_FALSE(a->precedesCatalogueBend());  // a pipe follows, not a bend

    setBranch({{a, 1}, {bend, 1}, {b, 1}});
    std::ostringstream pxf;
    MacroExportState& s = macroExportState();
    s.restoreDefaultModes();
    s.microStation = false;
    s.pxfFile = &pxf;
    // The export of a has to come before that of b: the first marks b, and the second uses up the
    // mark. Both return 1 although nothing reaches the file; the bend's own record is what carries
    // the two pipes.
    EXPECT_EQ(a->exportMacro(), 1);
    EXPECT_TRUE(b->followsCatalogueBend);
    EXPECT_EQ(b->exportMacro(), 1);
    EXPECT_FALSE(b->followsCatalogueBend);
    EXPECT_TRUE(pxf.str().empty()) << pxf.str();
}

}  // namespace

namespace {

TEST_F(ComponentRecordsTest, JointWithTheNextMemberIsAGasketOrAWeldByItsEndType)
{
    // A plain holder for the members: the order of its children decides which member comes next.
    StandardComponent group(static_cast<RotVkNode*>(nullptr), nullptr);
    StandardComponent* flange = part("oc-100+sz-4+cn-WN+ct-2,0,0", {{v(1, 0, 0), v(1, 0, 0), 2, 0}});
    StandardComponent* elbow = part("oc-101+sz-4+cn-LR+ct-0,0,1", {{v(3, 0, 0), v(-1, 0, 0), 0, 0}});
    PipeObject* p = pipe("p", 1, 3);
    // The flange is joined by its type 2 end and the elbow by its type 0 end; that difference
    // gives GASKET for one joint and WELD for the other.
    join(flange->getConnector(2, 0), p->getConnector(0, 0));
    join(p->getConnector(0, 1), elbow->getConnector(0, 0));
    for (ThreeDEntity* member : std::initializer_list<ThreeDEntity*>{flange, p, elbow}) {
        group.getChildren().addTail(member);
        member->setParentEntity(&group);
    }
    std::ostringstream pcf;
    macroExportState().pcfFile = &pcf;
    flange->writeJointItems(false);
    // Both end points are the shared joint at x = 1, so the gasket takes up no length.
    EXPECT_EQ(pcf.str(), "GASKET\n"
                         "    END-POINT 1000.000 0.000 0.000 100.000\n"
                         "    END-POINT 1000.000 0.000 0.000 100.000\n"
                         "    FABRICATION-ITEM\n"
                         "    ITEM-CODE  1\n"
                         "    WEIGHT  1.00000\n"
                         "    COMPONENT-ATTRIBUTE2 GASKET\n"
                         "    PIPING-SPEC Unspecified\n");
    // The last member's neighbour is the first: the elbow is not joined to the flange.
    pcf.str("");
    elbow->writeJointItems(false);
    EXPECT_TRUE(pcf.str().empty()) << pcf.str();
    // Reordered, the elbow's neighbour is the pipe, joined by a weld.
    group.getChildren().removeElement(p);
    group.getChildren().addTail(p);
    elbow->writeJointItems(false);
    EXPECT_EQ(pcf.str().rfind("WELD\n    END-POINT 3000.000 0.000 0.000 100.000\n", 0), 0u) << pcf.str();
    EXPECT_NE(pcf.str().find("    SKEY WW\n"), std::string::npos) << pcf.str();
    // The group is local to the test and the members are not, so they are taken out and lose their
    // parent before it is destroyed.
    for (ThreeDEntity* member : std::initializer_list<ThreeDEntity*>{flange, p, elbow}) {
        group.getChildren().removeElement(member);
        member->setParentEntity(nullptr);
    }
}

}  // namespace
