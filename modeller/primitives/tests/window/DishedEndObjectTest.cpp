/*
 * Builds dished ends from makeDishedEnd and checks their frame, printouts, exports and deep copy.
 * addDish hangs the dish in the fixture's node, and a test then reads the object itself or the
 * lines it exports. Those go to the stream set in the shared macroExportState(), cut up by lines()
 * where the order matters. The test of the numbered macro replaces that stream and the primitive
 * export settings with its own, and puts them back before it reads the files.
 */
#include "ShapeObjectFixture.h"
#include "modeller/primitives/tests/InformationEntryCheck.h"

#include "modeller/export/PrimitiveWriters.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/ObjectFactory.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/primitives/DishedEndObject.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/solids/DishedEndBuilder.h"

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

namespace {

class DishedEndTest : public ShapeObjectTest {
protected:
    // Rim centre (0.1, 0.2, 0.3), axis +Z, knuckle 0.02, rim diameter 0.2, crown 0.2.
    DishedEndObject* addDish(const char* name = "dish1")
    {
        BODY* body = makeDishedEnd(0, 0, 1, 0.1, 0.2, 0.3, 0.02, 0.2, 0.2);
        // An ASSERT cannot stand here: on failure it returns without a value, and this function
        // has to return a pointer.
        EXPECT_NE(body, nullptr);
        return hang(new DishedEndObject(body, node, ArDISHED_END), name);
    }
    // A line feed at the very end makes no empty last line, so the size is the number of lines
    // written.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
};

TEST_F(DishedEndTest, BuiltWithItsFrameAtTheApex)
{
    DishedEndObject* d = addDish();
    EXPECT_EQ(d->getType(), ArDISHED_END);
    EXPECT_EQ(d->getKeyword(), "DISH");
    ASSERT_NE(d->getBody()->transform(), nullptr);
    EXPECT_TRUE(d->getHasTransform());
    Vector c;
    // Without a transform the body origin, with the body's the apex in the node's frame.
    expectAt(d->getCentre(c, nullptr), 0, 0, 0);
    const SPAtransf own = d->getBody()->transform()->transform();
    d->getCentre(c, &own);
    // The crown centre comes in body coordinates and has to go through the body's transform before
    // it can be compared with the apex. Their distance is the crown radius, which means that the
    // apex lies on the crown sphere.
    const Vector k = d->getCrownCentre();
    const SPAposition placed = SPAposition(k.x, k.y, k.z) * own;
    const Vector crown(placed.x(), placed.y(), placed.z());
    EXPECT_NEAR(c.x, 0.1, 1e-9);
    EXPECT_NEAR(c.y, 0.2, 1e-9);
    EXPECT_GT(c.z, 0.3);
    EXPECT_NEAR(vectorLength(c - crown), d->getCrownRadius(), 1e-9);
    // A second rebuild finds the same frame.
    d->rebuildBody();
    Vector again;
    // Read from the body again, as the rebuild may have given it another transform.
    const SPAtransf after = d->getBody()->transform()->transform();
    d->getCentre(again, &after);
    expectAt(again, c.x, c.y, c.z);
    // Each flag starts as the opposite of the expected answer, and variant below starts as 7, so a
    // method that leaves its argument alone fails.
    bool first = false, second = true, third = true;
    d->getMovableEnds(first, second, third);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);
    int variant = 7;
    d->getVariant(variant);
    EXPECT_EQ(variant, 0);
    EXPECT_FALSE(d->isDuplicateOf(d));
}

TEST_F(DishedEndTest, PrintoutsNameTheDishedEnd)
{
    DishedEndObject* d = addDish();
    expectInformationEntry(d->informationText(false), 10, "dish1");
    EXPECT_EQ(d->csvPrintout(false), "Name,130,dish1,Type,130,DISHED-END,Transform,130,Yes, ,130,Local Frame");
    EXPECT_EQ(d->informationText(false),
              "<b>Name:</b> dish1<br><b>Type of fit:</b> DISHED-END<br>This is a dished-end of a pipe or cylinder.");
    // Without a body there is no transform to report, hence the No; the type text stays the same.
    DishedEndObject bare(nullptr, node, ArDISHED_END);
    bare.setName("dish2");
    EXPECT_EQ(bare.csvPrintout(false), "Name,130,dish2,Type,130,DISHED-END,Transform,130,No, ,130,Local Frame");
}

TEST_F(DishedEndTest, DdpRecordInMillimetresAndTheUserKeepsTheName)
{
    DishedEndObject* d = addDish("Head \"A\"");
    MacroExportState& e = macroExportState();
    e.ddp = true;
    e.elementCounter = 1000;
    ASSERT_EQ(d->exportMacro(), 1);
    const std::vector<std::string> record = lines(text.str());
    ASSERT_EQ(record.size(), 4u) << text.str();
    EXPECT_EQ(record[0], "003 P-1000-A1");
    EXPECT_EQ(record[1], "903 100.0000 200.0000 300.0000");
    EXPECT_EQ(record[3], "903 90.0000 90.0000");
    // Only the last number of this line is matched, nine characters with its leading blank: 0.2
    // times 1000.
    EXPECT_EQ(record[2].substr(record[2].size() - 9), " 200.0000");
    // The generated name is the record's only: the dished end is still the user's.
    EXPECT_STREQ(d->getName(), "Head \"A\"");
    // The plant-design export leaves the name alone too.
    e.ddp = false;
    e.macro = true;
    ASSERT_EQ(d->exportMacro(), 1);
    EXPECT_STREQ(d->getName(), "Head \"A\"");
    EXPECT_NE(macro.str(), "");
}

TEST_F(DishedEndTest, BasicLinesComeFirstAndRevolveBothArcs)
{
    DishedEndObject* d = addDish();
    MacroExportState& e = macroExportState();
    e.microStation = true;
    e.ddp = true;
    ASSERT_EQ(d->exportMacro(), 1);
    const std::vector<std::string> out = lines(text.str());
    std::vector<std::string> basic;
    int points = 0;
    for (const std::string& l : out) {
        // The record that opens with 003 ends the BASIC part. Coordinates are skipped and data
        // points only counted, so their place among the other lines is not checked.
        if (l.rfind("003 ", 0) == 0)
            break;
        if (l.rfind("    point.", 0) == 0)
            continue;
        if (l == "\tMbeSendDataPoint point, 1%") {
            ++points;
            continue;
        }
        basic.push_back(l);
    }
    // The 24 rows of the table, each point block folded into its data point.
    EXPECT_EQ(points, 12);
    // An arc is placed and revolved twice. The end of the file is noted before each arc, and
    // MbeLocateElement uses that position to find the arc just placed. The settings of the
    // revolve, 360 degrees among them, are written the first time only and hold for the second.
    const std::vector<std::string> expected = {
        "endOfFilePos = MbeDgnInfo.endOfFile",
        "MbeSetAppVariable \"IGEN\", \"msToolSettings.igen.placeArcMode\", 1&",
        "MbeSendCommand \"PLACE ARC ICON \"",
        "MbeLocateElement(endOfFilePos)",
        " MbeSendCommand \"CONSTRUCT SURFACE REVOLUTION\"",
        " MbeSetAppVariable \"3DTOOLS\", \"tcb->cntrl1.capsurf\", 1&",
        " MbeSendCommand \"ACTIVE CAPMODE ON \"",
        " MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.axisMode\", 0&",
        " MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.revolve.angle.value\", 360#",
        " MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.revolve.keepOriginal\", 1&",
        "endOfFilePos = MbeDgnInfo.endOfFile",
        "MbeSendCommand \"PLACE ARC ICON \"",
        "MbeLocateElement(endOfFilePos)",
        " MbeSendCommand \"CONSTRUCT SURFACE REVOLUTION\"",
        "MbeSendCommand \"CHOOSE NONE \"",
        "\tMbeSendCommand \"NULL\"",
    };
    EXPECT_EQ(basic, expected);
    // The DDP record follows the BASIC lines.
    EXPECT_NE(text.str().find("\tMbeSendCommand \"NULL\"\n003 P-"), std::string::npos);
}

TEST_F(DishedEndTest, AFullNumberedMacroIsContinuedInTheNext)
{
    DishedEndObject* d = addDish();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PrimitiveExportSettings saved = primitiveExportSettings();
    // Hides the fixture's stream of the same name. This one is a real file, which can be closed
    // and opened again under the next number.
    std::ofstream macro;
    std::ostringstream master;
    PrimitiveExportSettings& s = primitiveExportSettings();
    s.numberedMacro = &macro;
    s.masterMacro = &master;
    s.macroDirectory = dir.path().toStdString();
    s.exportName = "Dish";
    s.macroCounter = 0;
    ASSERT_TRUE(openNumberedMacro());
    MacroExportState& e = macroExportState();
    std::ostream* const fixtureText = e.exportTextStream;
    e.microStation = true;
    // The export lines and the numbered macro now share one stream. Filling it with
    // kMacroSizeLimit characters makes the next export go on in a new file.
    e.exportTextStream = &macro;
    macro << std::string(kMacroSizeLimit, 'x');
    ASSERT_EQ(d->exportMacro(), 1);
    EXPECT_EQ(s.macroCounter, 1);
    macro.close();
    // macro and master are locals, so the shared state gets its old pointers back here.
    e.exportTextStream = fixtureText;
    primitiveExportSettings() = saved;
    std::ifstream first(dir.path().toStdString() + "/Dish_0.bas");
    std::string last, line;
    // Leaves the last line of the full file in last: even a macro that is continued elsewhere has
    // to be a complete Sub.
    while (std::getline(first, line))
        last = line;
    EXPECT_EQ(last, "End Sub");
    EXPECT_NE(master.str().find("Dish_1.bas"), std::string::npos);
}

TEST_F(DishedEndTest, LevelsSelectionAndTheCatalogueComponent)
{
    DishedEndObject* d = addDish();
    MacroExportState& e = macroExportState();
    e.ddp = true;
    e.depth = 2;
    EXPECT_THROW(d->exportMacro(), WrongQuorbelLevel);
    // One level deeper than the depth that throws, the same dish is written.
    e.depth = 3;
    EXPECT_EQ(d->exportMacro(), 1);
    d->deselect();
    text.str("");
    EXPECT_EQ(d->exportMacro(), 0);
    EXPECT_EQ(text.str(), "");
    d->select();

    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    node->getObjectList().addTail(group);
    auto* component = new StandardComponent(makeCube(), node);
    for (Global3DEntity* member : {static_cast<Global3DEntity*>(d), static_cast<Global3DEntity*>(component)}) {
        member->setParentEntity(group);
        group->getChildren().addTail(member);
    }
    node->getObjectList().addTail(component);
    e.depth = 5;
    // Beside the component the dished end stays silent until componentExportActive is set.
    EXPECT_EQ(d->exportMacro(), 0);
    EXPECT_EQ(text.str(), "");
    e.componentExportActive = true;
    EXPECT_EQ(d->exportMacro(), 1);
    EXPECT_NE(text.str(), "");
    group->getChildren().removeAll();
}

TEST_F(DishedEndTest, DeepCopyKeepsChildrenInOrderOnTheSameNode)
{
    DishedEndObject* d = addDish();
    for (const char* name : {"first", "second"}) {
        auto* child = new DishedEndObject(nullptr, node, ArDISHED_END);
        child->setName(name);
        child->setParentEntity(d);
        d->getChildren().addTail(child);
    }
    // The last argument is 1 here, and the children come along, even these without a body.
    std::unique_ptr<ThreeDEntity> made(d->copy(nullptr, nullptr, 1));
    auto* copy = dynamic_cast<DishedEndObject*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getHostNode(), node);
    ASSERT_NE(copy->getBody(), nullptr);
    EXPECT_NE(copy->getBody()->transform(), nullptr);
    std::vector<std::string> names;
    for (ThreeDEntity* child : listElements(copy->getChildren()))
        names.push_back(child->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    // The children are deleted by hand and the list is emptied after that, so no pointer to a
    // deleted child is left in it when the copy ends. The same is done for d below.
    for (ThreeDEntity* child : listElements(copy->getChildren()))
        delete child;
    copy->getChildren().removeAll();
    for (ThreeDEntity* child : listElements(d->getChildren()))
        delete child;
    d->getChildren().removeAll();
}

}  // namespace
