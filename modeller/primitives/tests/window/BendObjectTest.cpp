/*
 * Builds bends as solids and checks what they answer from them: ends, centre, normal, radii,
 * printouts and export records. Bends come from addBend, from a bare body through the factory, or
 * as copies. The export tests switch modes on in the shared macroExportState() and read the
 * streams text and macro; text keeps growing from one export to the next unless it is cleared. The
 * last test works in the window's root node and steps through the history in both directions.
 */
#include "ShapeObjectFixture.h"
#include "modeller/primitives/tests/InformationEntryCheck.h"

#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/ObjectFactory.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/primitives/BendObject.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/solids/BendBuilder.h"

#include <numbers>
#include <string>

namespace {

constexpr double quarter = std::numbers::pi / 2;

class BendTest : public ShapeObjectTest {
protected:
    // Centre (0, 0, 0), start (1, 0, 0) turning towards +Y, about +Z.
    BendObject* addBend(double tubeRadius, double angle, const char* name = "B1")
    {
        // The start lies 1 from the centre, so the bend radius is 1. The arc leaves the start
        // towards the third vector, which brings a quarter to its end at (0, 1, 0).
        return hang(new BendObject(Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0), tubeRadius, angle, node), name);
    }
};

TEST_F(BendTest, QuarterBendReadsItsDescriptionBackFromTheTorus)
{
    BendObject* b = addBend(0.1, quarter);
    ASSERT_NE(b->getBody(), nullptr);
    EXPECT_EQ(b->getType(), ArBEND);
    EXPECT_EQ(b->getKeyword(), "BEND");
    EXPECT_NEAR(b->getBendRadius(), 1.0, 1e-12);
    EXPECT_NEAR(b->getPipeRadius(), 0.1, 1e-12);
    expectAt(b->getBendCentre(nullptr), 0, 0, 0);
    expectAt(b->getBendNormal(nullptr), 0, 0, 1);
    Vector p;
    expectAt(b->getStartPoint(p, nullptr), 1, 0, 0);
    expectAt(b->getEndPoint(p, nullptr), 0, 1, 0);
    // Points out of the tube at the start, against the +Y in which the arc runs.
    expectAt(b->getStartDirection(nullptr), 0, -1, 0);
    // The centre is the middle of the chord, not the arc centre.
    expectAt(b->getCentre(p, nullptr), 0.5, 0.5, 0);
    const SPAtransf shift = translate_transf(SPAvector(0, 0, 2));
    expectAt(b->getStartPoint(p, &shift), 1, 0, 2);
    // Every bend has a transform.
    EXPECT_TRUE(b->getHasTransform());
    EXPECT_NE(b->csvPrintout(false).find(",Transform,130,Yes"), std::string::npos);
    // rfind with position 0 can match only at the very beginning, so this is a starts-with test.
    EXPECT_EQ(b->csvPrintout(false).rfind("Name,130,B1,Type,130,BEND,Diameter,131,", 0), 0u);
}

TEST_F(BendTest, InformationTextGivesTheNormalAndItsFrame)
{
    BendObject* b = addBend(0.1, quarter);
    GlobalVariables options(std::string("/nonexistent"));
    OptionsCommands commands(&options);
    PyxFunctionality* previous = pyxFnc;
    pyxFnc = &commands;
    options.defaultIOUnits = 0;
    options.ObjectInfoInWorldCoords = 0;
    messages().clear();
    EXPECT_EQ(b->getInformation(1), 1);
    ASSERT_EQ(messages().size(), 1u);
    const std::string text = messages()[0].first;
    EXPECT_EQ(messages()[0].second, 1);
    expectInformationEntry(text, 7, "B1");
    EXPECT_EQ(text.rfind("<b>Name:</b> B1<br><b>Type of fit:</b> BEND<br><b>Diameter:</b> ", 0), 0u) << text;
    EXPECT_NE(text.find("<br><b>Bend normal:</b> [0.0000, 0.0000, 1.0000]<br><b>Start:</b> ["), std::string::npos);
    const std::string ending = "<br>Printout in Local Frame.";
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    pyxFnc = previous;
}

TEST_F(BendTest, BodyWithoutTransformGetsTheIdentityAndNoTorusGivesMinusOne)
{
    // The numbers are those of addBend, with the zero triple ahead of the start point. The body
    // has to come without a transform, or the one it gets on loading would prove nothing.
    BODY* raw = makeBend(0, 0, 0, 1, 0, 0, 0, 1, 0, 0.1, quarter);
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(raw->transform(), nullptr);
    ThreeDEntity* loaded = createObjectForBody(raw, node, ArBEND);
    auto* b = dynamic_cast<BendObject*>(loaded);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->getHasTransform());
    EXPECT_NE(b->getBody()->transform(), nullptr);
    EXPECT_EQ(findNodePtrAttrib(b->getBody())->objectType, ArBEND);
    delete loaded;

    // A cube has no torus to measure: both radii answer -1, the start circle reports false with
    // its point at zero, and setPipeRadius refuses with 0.
    BendObject cube(makeCube(), node, ArBEND);
    EXPECT_EQ(cube.getPipeRadius(), -1.0);
    EXPECT_EQ(cube.getBendRadius(), -1.0);
    Vector p, d;
    EXPECT_FALSE(cube.getStartCircle(p, d, nullptr));
    expectAt(p, 0, 0, 0);
    EXPECT_EQ(cube.setPipeRadius(0.1), 0);
}

TEST_F(BendTest, NewPipeRadiusKeepsTheArcAndAnAngleBeyondHalfATurn)
{
    // The ends alone leave the angle open: (1, 0, 0) and (0, -1, 0) are joined by 270 degrees
    // about +Z or by 90 degrees the other way. The second round fails if the rebuild takes the
    // shorter arc.
    for (const double angle : {quarter, 3 * quarter}) {
        BendObject* b = addBend(0.1, angle);
        // Placed elsewhere: the rebuild happens in body coordinates.
        b->applyTransform(translate_transf(SPAvector(0, 0, 5)));
        Vector S0, E0;
        b->getStartPoint(S0, nullptr);
        b->getEndPoint(E0, nullptr);
        ASSERT_EQ(b->setPipeRadius(0.2), 1);
        EXPECT_NEAR(b->getPipeRadius(), 0.2, 1e-12);
        EXPECT_NEAR(b->getBendRadius(), 1.0, 1e-12);
        expectAt(b->getBendCentre(nullptr), 0, 0, 5);
        expectAt(b->getBendNormal(nullptr), 0, 0, 1);
        Vector S, E;
        expectAt(b->getStartPoint(S, nullptr), S0.x, S0.y, S0.z);
        expectAt(b->getEndPoint(E, nullptr), E0.x, E0.y, E0.z);
        // A quarter ends at (0, 1, 5), three quarters at (0, -1, 5).
        expectAt(E, angle > std::numbers::pi ? 0 : 0, angle > std::numbers::pi ? -1 : 1, 5);
        // refreshBody rebuilds at the bend's own radius.
        b->setProblem(true);
        // The problem flag was set by hand just before, so its absence afterwards is the work of
        // the rebuild. The radius has to stay at 0.2 and not fall back to the 0.1 of the
        // constructor.
        b->refreshBody();
        EXPECT_FALSE(b->hasProblem());
        EXPECT_NEAR(b->getPipeRadius(), 0.2, 1e-12);
        expectAt(b->getEndPoint(E, nullptr), E0.x, E0.y, E0.z);
    }
}

TEST_F(BendTest, ThreeQuarterBendReadsNinetyAndIsWrittenFromItsEnd)
{
    BendObject* b = addBend(0.1, 3 * quarter);
    EXPECT_NE(b->csvPrintout(false).find(",Bend angle,131,90.0000,"), std::string::npos);
    MacroExportState& e = macroExportState();
    e.microStation = true;
    ASSERT_EQ(b->exportMacro(), 1);
    // The first data point of the torus is where the turn about the normal starts.
    auto firstPointY = [&] {
        const std::string out = text.str();
        // Without PLACE TORUS the inner find gives npos, the outer one then finds nothing either,
        // and the result is an empty string.
        const auto at = out.find("\t point.y = ", out.find("PLACE TORUS"));
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    // The turn of 270 degrees ends at (0, -1, 0). From there 90 degrees about +Z, the angle in the
    // printout, lead back to the start (1, 0, 0), so the torus is written from the end. The
    // quarter below is written from its start, where y is 0.
    EXPECT_EQ(firstPointY(), "\t point.y = -1");

    BendObject* q = addBend(0.1, quarter, "Q");
    // Drops the lines of the first bend, whose torus would be found again otherwise.
    text.str("");
    ASSERT_EQ(q->exportMacro(), 1);
    EXPECT_EQ(firstPointY(), "\t point.y = 0");
}

TEST_F(BendTest, EndsAreNotMovableAndNothingIsTheSameBend)
{
    BendObject* b = addBend(0.1, quarter);
    BODY* before = b->getBody();
    // True comes back although nothing moves: the same body pointer and the same end show that no
    // rebuild took place.
    EXPECT_TRUE(b->moveConnectorTo(Vector(5, 5, 5), Vector()));
    EXPECT_EQ(b->getBody(), before);
    Vector E;
    expectAt(b->getEndPoint(E, nullptr), 0, 1, 0);
    EXPECT_FALSE(b->isDuplicateOf(b));
    EXPECT_FALSE(b->isDuplicateOf(b, nullptr, nullptr));
    EXPECT_EQ(b->addDefaultConnectors(), 1);
    EXPECT_TRUE(b->connectorList().empty());
}

TEST_F(BendTest, ScadRecordAndRecordSafeName)
{
    // The carriage return and the line feed each become an underscore, as a name has to fit on one
    // line of the record; the quotes stay.
    auto* b = hang(new BendObject(Vector(0.15, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0), 0.05, quarter, node),
                   "Bend\r\n\"1\"");
    MacroExportState& e = macroExportState();
    e.obj = true;
    ASSERT_EQ(b->exportMacro(), 1);
    const std::string out = text.str();
    EXPECT_EQ(out.rfind("Extruded Section \nType Bend\nName Bend__\"1\"\nStart 0.15,0,0\n", 0), 0u) << out;
    // The comparison is textual, so the zeros of the reversed direction have to keep their minus
    // signs.
    EXPECT_NE(out.find("\nPipeRadius 0.05\nBendRadius 0.15\nStartDirection -0,-1,-0\n"), std::string::npos) << out;
}

TEST_F(BendTest, ExportModesWriteInTheirOrderAndEndOutsideEquipment)
{
    BendObject* b = addBend(0.1, quarter);
    MacroExportState& e = macroExportState();
    e.elementCounter = 2000;
    e.ddp = true;
    e.ascii = true;
    e.macro = true;
    ASSERT_EQ(b->exportMacro(), 1);
    const std::string out = text.str();
    // Lengths are written times 1000: bend radius 1 less and plus tube radius 0.1 gives 900 and
    // 1100, then comes the angle in degrees. The name takes 2000 from the counter, which has moved
    // on to 2002 by the tube's record.
    const auto ddp = out.find("001 P-2000-A1\n901 0.0000 0.0000 0.0000\n901 900.0000 1100.0000 90\n");
    const auto tube = out.find(",\"P-2002-A1\",\"Cylinders\",");
    EXPECT_NE(ddp, std::string::npos) << out;
    EXPECT_NE(tube, std::string::npos) << out;
    EXPECT_LT(ddp, tube);
    EXPECT_NE(macro.str(), "");

    // Not selected: nothing.
    text.str("");
    b->deselect();
    EXPECT_EQ(b->exportMacro(), 0);
    EXPECT_EQ(text.str(), "");
    b->select();
    e.ddp = e.ascii = false;
    e.depth = 2;
    EXPECT_THROW(b->exportMacro(), WrongQuorbelLevel);
}

TEST_F(BendTest, BesideACatalogueComponentTheComponentWritesTheGroup)
{
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    node->getObjectList().addTail(group);
    auto* component = new StandardComponent(makeCube(), node);
    auto* b = new BendObject(Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0), 0.1, quarter, node);
    for (Global3DEntity* member : {static_cast<Global3DEntity*>(component), static_cast<Global3DEntity*>(b)}) {
        member->setParentEntity(group);
        group->getChildren().addTail(member);
        node->getObjectList().addTail(member);
    }
    MacroExportState& e = macroExportState();
    e.ddp = true;
    e.depth = 5;
    // With a component beside it in the group the bend writes nothing and returns 0. Once
    // componentExportActive is set, the same call writes it.
    EXPECT_EQ(b->exportMacro(), 0);
    EXPECT_EQ(text.str(), "");
    e.componentExportActive = true;
    EXPECT_EQ(b->exportMacro(), 1);
    EXPECT_NE(text.str(), "");
    // The members are in the node's object list too; this leaves them in that one alone.
    group->getChildren().removeAll();
}

TEST_F(BendTest, CopyAndRebuildKeepTheBend)
{
    BendObject* b = addBend(0.1, quarter);
    std::unique_ptr<ThreeDEntity> made(b->copy(nullptr, nullptr, 0));
    auto* copy = dynamic_cast<BendObject*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getBody(), b->getBody());
    EXPECT_STREQ(copy->getName(), "B1");
    EXPECT_EQ(copy->getHostNode(), node);
    Vector E;
    expectAt(copy->getEndPoint(E, nullptr), 0, 1, 0);

    // The body leaves the copy before rebuilt takes it, so the two do not hold it together. The
    // name comes back with it, though the constructor is given only body and node.
    BODY* body = copy->releaseBody();
    BendObject rebuilt(body, node);
    EXPECT_EQ(rebuilt.getType(), ArBEND);
    EXPECT_STREQ(rebuilt.getName(), "B1");
    EXPECT_NEAR(rebuilt.getPipeRadius(), 0.1, 1e-12);
}

}  // namespace

namespace {

TEST_F(BendTest, NewBendAndNewPipeRadiusThroughUndoAndRedo)
{
    // Three states are noted: without the bend, with radius 0.1 and with radius 0.2. That makes
    // two steps back and two forward.
    window->setHistoryLevel(100);
    window->noteHistoryState(1);
    RotVkNode* world = window->getRootNode();
    auto* b = new BendObject(Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0), 0.1, quarter, world);
    b->setName("B1");
    world->getObjectList().addTail(b);
    window->noteHistoryState(1);
    ASSERT_EQ(b->setPipeRadius(0.2), 1);
    window->noteHistoryState(1);
    // Gives name, type number and tube radius of each object, the radius with the six decimals of
    // to_string. The node's list is read afresh after each step and b is left alone, since undo
    // takes the bend out of the list.
    auto bends = [&] {
        std::vector<std::string> out;
        for (ThreeDEntity* e : listElements(world->getObjectList())) {
            auto* bend = dynamic_cast<BendObject*>(e);
            out.push_back(std::string(e->getName() ? e->getName() : "") + "/" + std::to_string(e->getType()) + "/" +
                          (bend ? std::to_string(bend->getPipeRadius()) : "-"));
        }
        return out;
    };
    EXPECT_EQ(bends(), (std::vector<std::string>{"B1/6/0.200000"}));
    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(bends(), (std::vector<std::string>{"B1/6/0.100000"}));
    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(bends(), std::vector<std::string>{});
    ASSERT_NE(window->redo(), 0);
    EXPECT_EQ(bends(), (std::vector<std::string>{"B1/6/0.100000"}));
    ASSERT_NE(window->redo(), 0);
    EXPECT_EQ(bends(), (std::vector<std::string>{"B1/6/0.200000"}));
}

}  // namespace
