/*
 * Builds cones from two ends and two radii and checks how they order their ends, snap to their
 * axis, grow or shrink along the taper, compare with each other and export. Expected radii follow
 * from the taper of addCone, 0.1 per unit of length, and expectEnds checks both ends at once after
 * a change. The export tests set modes and depth in the shared macroExportState() and read text
 * and macro. The window test needs a widget attached to the window before it can project points.
 */
#include "ShapeObjectFixture.h"
#include "modeller/primitives/tests/InformationEntryCheck.h"

#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/pipework/ObjectFactory.h"
#include "modeller/primitives/BendObject.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/view3d/OglClass.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

class ConeTest : public ShapeObjectTest {
protected:
    // Start (0, 0, 0) radius 0.2, end (0, 0, 1) radius 0.1: the apex lies at (0, 0, 2).
    ConeObject* addCone(const char* name = "C1")
    {
        return hang(new ConeObject(Vector(0, 0, 0), Vector(0, 0, 1), 0.2, 0.1, node), name);
    }
    static void expectEnds(ConeObject* c, const Vector& S, double rS, const Vector& E, double rE)
    {
        Vector p;
        expectAt(c->getStartPoint(p, nullptr), S.x, S.y, S.z);
        expectAt(c->getEndPoint(p, nullptr), E.x, E.y, E.z);
        EXPECT_NEAR(c->getStartRadius(), rS, 1e-9);
        EXPECT_NEAR(c->getEndRadius(), rE, 1e-9);
    }
};

TEST_F(ConeTest, StartIsTheWideEndAndAPointedEndGetsTheApexRadius)
{
    // Given with the narrow end first. The object turns the ends round: the start is (0, 0, 1)
    // with 0.2, the axis runs downwards, and apexRadius takes the place of the radius 0.
    ConeObject* c = hang(new ConeObject(Vector(0, 0, 0), Vector(0, 0, 1), 0.0, 0.2, node), "Tip");
    ASSERT_NE(c->getBody(), nullptr);
    EXPECT_EQ(c->getType(), ArCONE);
    EXPECT_EQ(c->getKeyword(), "CONE");
    expectEnds(c, Vector(0, 0, 1), 0.2, Vector(0, 0, 0), ConeObject::apexRadius);
    expectAt(c->getAxisDirection(nullptr), 0, 0, -1);
    // The one axis direction of every two-ended object answers for the cone.
    Global3DEntity& object = *c;
    expectAt(object.getAxisDirection(nullptr), 0, 0, -1);
    Vector m;
    expectAt(c->getCentre(m, nullptr), 0, 0, 0.5);
    // Beyond the apex nothing is left to snap to: the apex itself.
    bool found = false;
    expectAt(c->getSnapPoint(Vector(0, 0, -3), found), 0, 0, 0);
    EXPECT_FALSE(found);
}

TEST_F(ConeTest, SnapPointIsTheFootOnTheAxisLimitedAtTheApex)
{
    ConeObject* c = addCone();
    // The axis counts beyond the ends of the solid: z = -2 on the wide side is taken as it is, z =
    // 3 past the apex is drawn back to 2. found is true even then, unlike for the pointed cone
    // above, whose solid already reaches its apex.
    struct Case {
        Vector point, foot;
    } cases[] = {
        {{5, 0, 0.5}, {0, 0, 0.5}},
        {{0, 0, 3}, {0, 0, 2}},
        {{0, 0, -2}, {0, 0, -2}},
        {{1, 1, 0.25}, {0, 0, 0.25}},
    };
    for (const Case& k : cases) {
        bool found = true;
        const Vector f = c->getSnapPoint(k.point, found);
        expectAt(f, k.foot.x, k.foot.y, k.foot.z);
        EXPECT_TRUE(found);
    }
}

TEST_F(ConeTest, EndExtensionsFollowTheTaper)
{
    // The other end stays put and the radius of the moved one follows the taper: at z = 1.5 it is
    // 0.2 - 0.15 = 0.05, at z = -1 it is 0.2 + 0.1 = 0.3.
    struct Case {
        bool start;
        Vector to;
        Vector S;
        double rS;
        Vector E;
        double rE;
    } cases[] = {
        {false, {0, 0, 1.5}, {0, 0, 0}, 0.2, {0, 0, 1.5}, 0.05},
        {false, {0, 0, 0.5}, {0, 0, 0}, 0.2, {0, 0, 0.5}, 0.15},
        {true, {0, 0, -1}, {0, 0, -1}, 0.3, {0, 0, 1}, 0.1},
        {true, {0, 0, 0.5}, {0, 0, 0.5}, 0.15, {0, 0, 1}, 0.1},
    };
    for (const Case& k : cases) {
        // Extending alters the cone, so each row gets a fresh one.
        ConeObject* c = addCone();
        // Placed elsewhere: the ends are moved in the node's frame.
        c->applyTransform(translate_transf(SPAvector(0, 0, 0)));
        ASSERT_EQ(k.start ? c->extendStartTo(k.to) : c->extendEndTo(k.to), 1);
        expectEnds(c, k.S, k.rS, k.E, k.rE);
    }
    // Moved and then extended: the node's frame stays the frame of the ends.
    ConeObject* moved = addCone();
    moved->applyTransform(translate_transf(SPAvector(1, 0, 0)));
    // In the body's own coordinates this target is (0, 0, 1.5), which is why the radius is that of
    // the first row.
    ASSERT_EQ(moved->extendEndTo(Vector(1, 0, 1.5)), 1);
    expectEnds(moved, Vector(1, 0, 0), 0.2, Vector(1, 0, 1.5), 0.05);
}

TEST_F(ConeTest, NothingLiesBeyondAnApexAndATieMovesTheEnd)
{
    ConeObject* tip = hang(new ConeObject(Vector(0, 0, 0), Vector(0, 0, 1), 0.2, 0.0, node), "Tip");
    // The end is already at the apex, z = 1, so the call returns 1 and changes nothing. The start
    // cannot be pulled past the apex either: asked for z = 3, it stays at 0.
    ASSERT_EQ(tip->extendEndTo(Vector(0, 0, 3)), 1);
    expectEnds(tip, Vector(0, 0, 0), 0.2, Vector(0, 0, 1), ConeObject::apexRadius);
    ASSERT_EQ(tip->extendStartTo(Vector(0, 0, 3)), 1);
    expectEnds(tip, Vector(0, 0, 0), 0.2, Vector(0, 0, 1), ConeObject::apexRadius);

    ConeObject* c = addCone();
    // The second point chooses the end. (5, 0, 0.5) is equally far from z = 0 and z = 1, and the
    // end moves; (0, 0, -0.1) in the next call picks the start.
    ASSERT_EQ(c->extendNearerEndTo(Vector(0, 0, 1.5), Vector(5, 0, 0.5)), 1);
    expectEnds(c, Vector(0, 0, 0), 0.2, Vector(0, 0, 1.5), 0.05);
    ASSERT_EQ(c->extendNearerEndTo(Vector(0, 0, -1), Vector(0, 0, -0.1)), 1);
    expectEnds(c, Vector(0, 0, -1), 0.3, Vector(0, 0, 1.5), 0.05);
}

TEST_F(ConeTest, SameConeByTaperAxisAndNarrowEnd)
{
    ConeObject* a = addCone();
    const double tilt = 4.0 * std::numbers::pi / 180.0;
    // The place along the axis does not count: 0.5 further on is still the same cone. Sideways the
    // limit lies between 0.04 and 0.06, a tilt of 4 degrees is too much, and half the taper means
    // 0.05 per unit instead of 0.1.
    struct Case {
        const char* what;
        Vector S, E;
        double rS, rE;
        bool same;
    } cases[] = {
        {"given in the opposite order", {0, 0, 1}, {0, 0, 0}, 0.1, 0.2, true},
        {"shifted along its axis", {0, 0, 0.5}, {0, 0, 1.5}, 0.2, 0.1, true},
        {"axis turned by 4 degrees", {0, 0, 0}, {std::sin(tilt), 0, std::cos(tilt)}, 0.2, 0.1, false},
        {"narrow end 0.06 off the axis", {0.06, 0, 0}, {0.06, 0, 1}, 0.2, 0.1, false},
        {"narrow end 0.04 off the axis", {0.04, 0, 0}, {0.04, 0, 1}, 0.2, 0.1, true},
        {"half the taper", {0, 0, 0}, {0, 0, 1}, 0.2, 0.15, false},
        {"straight", {0, 0, 0}, {0, 0, 1}, 0.2, 0.2, false},
    };
    for (const Case& k : cases) {
        ConeObject b(k.S, k.E, k.rS, k.rE, node);
        EXPECT_EQ(a->isDuplicateOf(&b, nullptr, nullptr), k.same) << k.what;
        // Asked the other way round as well, because the answer must not depend on which cone is
        // asked.
        EXPECT_EQ(b.isDuplicateOf(a, nullptr, nullptr), k.same) << k.what;
    }
    // Two straight tubes of equal radii: no taper to divide by.
    ConeObject s1(Vector(0, 0, 0), Vector(0, 0, 1), 0.2, 0.2, node), s2(Vector(0, 0, 2), Vector(0, 0, 3), 0.2, 0.2, node);
    EXPECT_TRUE(s1.isDuplicateOf(&s2, nullptr, nullptr));
    // Under the models' transforms (each in place of the body's own).
    ConeObject far(Vector(5, 0, 0), Vector(5, 0, 1), 0.2, 0.1, node);
    const SPAtransf mine = a->getBody()->transform()->transform();
    // Transforms multiply from left to right: the body's own first, then -5 along x, which puts
    // far onto a. Without the two transforms the axes are 5 apart and the answer is false.
    const SPAtransf theirs = far.getBody()->transform()->transform() * translate_transf(SPAvector(-5, 0, 0));
    EXPECT_FALSE(a->isDuplicateOf(&far));
    EXPECT_TRUE(a->isDuplicateOf(&far, &mine, &theirs));
    BendObject bend(Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0), 0.1, 1.5, node);
    EXPECT_FALSE(a->isDuplicateOf(&bend, nullptr, nullptr));
}

TEST_F(ConeTest, PrintoutsAndScadRadii)
{
    ConeObject* c = addCone();
    GlobalVariables options(std::string("/nonexistent"));
    OptionsCommands commands(&options);
    // Keeps the global pointer for the time after the printouts, because commands is a local and
    // ends with the test.
    PyxFunctionality* previous = pyxFnc;
    pyxFnc = &commands;
    options.defaultIOUnits = 0;
    options.ObjectInfoInWorldCoords = 0;
    EXPECT_EQ(c->csvPrintout(false).rfind("Name,130,C1,Type,130,CONE,First Diameter,131,", 0), 0u);
    const std::string info = c->informationText(false);
    expectInformationEntry(info, 6, "C1");
    const std::string ending = "<br>Printout in Local Frame.";
    // size() is unsigned: with a shorter text the subtraction below would wrap round and substr
    // would throw.
    ASSERT_GT(info.size(), ending.size());
    EXPECT_EQ(info.substr(info.size() - ending.size()), ending);
    EXPECT_NE(info.find("<b>Direction:</b> [0.0000, 0.0000, 1.0000]"), std::string::npos) << info;
    pyxFnc = previous;

    macroExportState().obj = true;
    ASSERT_EQ(c->exportMacro(), 1);
    EXPECT_NE(text.str().find("\nRadius Start0.2\nRadius End0.1\n"), std::string::npos) << text.str();
    // The record calls the cone a Reducer, while the printout above says CONE.
    EXPECT_EQ(text.str().rfind("Extruded Section \nType Reducer\nName C1\nStart 0,0,0\nEnd ", 0), 0u) << text.str();
    // The x of the end is left out of the comparison; y, z and the length are matched.
    EXPECT_NE(text.str().find(",0,1\nLength 1\n"), std::string::npos) << text.str();
}

TEST_F(ConeTest, ExportsAndTheLevelOfThePlantDesignElement)
{
    ConeObject* c = addCone();
    MacroExportState& e = macroExportState();
    e.microStation = true;
    e.ddp = true;
    e.elementCounter = 3000;
    ASSERT_EQ(c->exportMacro(), 1);
    const std::string out = text.str();
    const auto level = out.find("\t MbeSendCommand \"ACTIVE LEVEL 6\"\n\t MbeSendCommand \"ACTIVE COLOR 4\"\n");
    const auto keyin = out.find("MbeSendKeyin \"place cone radius\"");
    // Lengths are written times 1000. The point is the middle of the axis, z = 0.5; then come the
    // length 1 and the two diameters, 200 at the narrow end and 400 at the wide one.
    const auto ddp = out.find("000 P-3000-A1\n900 0.0000 0.0000 500.0000\n900 1000.0000 200.0000 400.0000 0.0000 0.0000\n");
    EXPECT_EQ(level, 0u);
    EXPECT_LT(level, keyin);
    EXPECT_NE(ddp, std::string::npos) << out;
    // find gives npos, the largest value, for a missing text. As ddp has been found, this
    // comparison also fails when the cone's key-in is missing.
    EXPECT_LT(keyin, ddp);

    // Directly under a zone: the export ends and the cone writes nothing of itself.
    e.microStation = e.ddp = false;
    e.macro = true;
    e.depth = 2;
    // Emptied first, so that an empty stream after the throw shows that nothing was written ahead
    // of it.
    macro.str("");
    EXPECT_THROW(c->exportMacro(), WrongQuorbelLevel);
    EXPECT_EQ(macro.str(), "");
    e.depth = 3;
    EXPECT_EQ(c->exportMacro(), 1);
    EXPECT_NE(macro.str(), "");
    c->deselect();
    EXPECT_EQ(c->exportMacro(), 0);
}

TEST_F(ConeTest, CopyFactoryAndRebuild)
{
    ConeObject* c = addCone();
    std::unique_ptr<ThreeDEntity> made(c->copy(nullptr, nullptr, 0));
    auto* copy = dynamic_cast<ConeObject*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getBody(), c->getBody());
    expectEnds(copy, Vector(0, 0, 0), 0.2, Vector(0, 0, 1), 0.1);
    // One body passes through three objects: copy gives it up for loaded, and loaded gives it up
    // for rebuilt. Each releaseBody comes before the next object takes the body, so loaded can be
    // deleted at the end without touching what rebuilt holds.
    ThreeDEntity* loaded = createObjectForBody(copy->releaseBody(), node, ArCONE);
    auto* cone = dynamic_cast<ConeObject*>(loaded);
    ASSERT_NE(cone, nullptr);
    EXPECT_STREQ(cone->getName(), "C1");
    expectEnds(cone, Vector(0, 0, 0), 0.2, Vector(0, 0, 1), 0.1);
    ConeObject rebuilt(cone->releaseBody(), node);
    EXPECT_EQ(rebuilt.getType(), ArCONE);
    delete loaded;
}

TEST_F(ConeTest, WindowPositionToTheAxisWhateverTheAxisImage)
{
    ConeObject* c = addCone();
    // Without a window: the console says so and the answer is zero.
    ConeObject lone(Vector(0, 0, 0), Vector(0, 0, 1), 0.2, 0.1, nullptr);
    expectAt(lone.project2DPtOnAxis(10, 10), 0, 0, 0);

    OglClass widget(window.get());
    window->setOglClass(&widget);
    widget.resize(200, 200);
    // Looking along +Y from (0, -10, 0), z up, in perspective.
    window->setPerspective(true);
    window->setEyePosition(0, -10, 0);
    window->setViewpoint(Vector(0, 1, 0), Vector(0, 0, 1));
    widget.setViewDistance(10);

    // The cone's axis is vertical in the window; a point beside it, at its
    // height, falls onto the axis there.
    const Vector beside = window->projectToScreen(Vector(0.3, 0, 0.25));
    const Vector onAxis = c->project2DPtOnAxis(beside.x, beside.y);
    EXPECT_TRUE(std::isfinite(onAxis.x) && std::isfinite(onAxis.y) && std::isfinite(onAxis.z));
    EXPECT_NEAR(onAxis.x, 0.0, 1e-9);
    EXPECT_NEAR(onAxis.y, 0.0, 1e-9);

    // Lying along X, the axis image runs along the window's x axis.
    ConeObject* lying = hang(new ConeObject(Vector(-0.5, 0, 0), Vector(0.5, 0, 0), 0.2, 0.1, node), "L");
    const Vector above = window->projectToScreen(Vector(0.2, 0, 0.3));
    const Vector foot = lying->project2DPtOnAxis(above.x, above.y);
    // The point lies straight above the axis at x = 0.2, so its foot keeps that x. The tolerance
    // is wider than for the values above.
    expectAt(foot, 0.2, 0, 0, 1e-6);
    // Seen end on, the axis images to a point: still a point of the axis.
    window->setViewpoint(Vector(1, 0, 0), Vector(0, 0, 1));
    window->setEyePosition(-10, 0, 0);
    // The middle of the 200 by 200 widget. Which x comes out is left open, but y and z have to be
    // those of the axis.
    const Vector endOn = lying->project2DPtOnAxis(100, 100);
    EXPECT_TRUE(std::isfinite(endOn.x) && std::isfinite(endOn.y) && std::isfinite(endOn.z));
    EXPECT_NEAR(endOn.y, 0.0, 1e-9);
    EXPECT_NEAR(endOn.z, 0.0, 1e-9);
    // widget is a local, so the window lets go of it before it is destroyed.
    window->setOglClass(nullptr);
}

}  // namespace
