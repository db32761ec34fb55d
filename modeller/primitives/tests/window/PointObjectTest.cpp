/*
 * Checks point objects from creation to output: marker steps, the sphere body and its transform,
 * duplicates, target connectors, survey targets, tree icons, exports and the drawn marker. A small
 * fixture on top of the shared shape fixture makes points under its node and hangs them there. The
 * drawing test extends it with an off-screen GL buffer and reads single pixels back. Several tests
 * work on state shared beyond one object, such as the marker counter, the global function pointer
 * and the export switches, so they set what they need before they act.
 */
#include "ShapeObjectFixture.h"
#include "modeller/primitives/tests/InformationEntryCheck.h"

#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/pipework/ObjectFactory.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/TreePrimitives.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/primitives/SphereObject.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/SphereBuilder.h"

#include "scan/targets/TargetPos.h"
#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class PointTest : public ShapeObjectTest {
protected:
    PointObject* addPoint(const Vector& at, const char* name = "P1") { return hang(new PointObject(at, node), name); }
};

TEST_F(PointTest, MarkerStepsRunThroughEighteenAndACopyTakesTheNext)
{
    // The counter is shared by all points, so points made earlier would shift the numbers. From 0,
    // the first eighteen take 0 to 17 and the nineteenth starts at 0 again.
    PointObject::markerRotationCounter() = 0;
    std::vector<int> steps;
    std::vector<std::unique_ptr<PointObject>> points;
    for (int i = 0; i < 19; ++i) {
        points.push_back(std::make_unique<PointObject>(Vector(i, 0, 0), node));
        steps.push_back(points.back()->getMarkerRotationStep());
    }
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(steps[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(steps[18], 0);
    // Nineteen points have left the counter at 1. The copy takes that 1 and not the 5 of its
    // source, so copying advances the counter too.
    std::unique_ptr<ThreeDEntity> copy(points[5]->copy(nullptr, nullptr, 0));
    EXPECT_EQ(static_cast<PointObject*>(copy.get())->getMarkerRotationStep(), 1);
}

TEST_F(PointTest, SmallSphereAtTheBodyOriginMovedToThePosition)
{
    PointObject* p = addPoint(Vector(1, 2, 3));
    ASSERT_NE(p->getBody(), nullptr);
    EXPECT_EQ(p->getType(), ArPOINT);
    EXPECT_EQ(p->getKeyword(), "POINT");
    SPAposition centre;
    double radius = 0;
    // The body stays centred on the origin with radius 0.02 and the transform carries 1, 2, 3.
    // Code that reads the body's geometry has to apply the transform to get the position.
    ASSERT_TRUE(sphereBodyGeometry(p->getBody(), centre, radius));
    EXPECT_DOUBLE_EQ(radius, 0.02);
    EXPECT_EQ(centre.x(), 0.0);
    EXPECT_EQ(centre.z(), 0.0);
    Vector c;
    expectAt(p->getCentre(c, nullptr), 1, 2, 3);
    bool found = false;
    // The snap point is the centre and not the position passed in: 9, 9, 9 still gives 1, 2, 3.
    expectAt(p->getSnapPoint(Vector(9, 9, 9), found), 1, 2, 3);
    EXPECT_TRUE(found);
    EXPECT_TRUE(p->getHasTransform());
    EXPECT_NE(p->csvPrintout(false).find(",Transform,130,Yes"), std::string::npos);
    // rfind from position 0 can match only at the very beginning, so this tests how the text
    // starts.
    EXPECT_EQ(p->csvPrintout(false).rfind("Name,130,P1,Type,130,POINT,Position X,131,", 0), 0u);
    // A rebuild keeps the position.
    BODY* old = p->getBody();
    p->rebuildBody();
    EXPECT_NE(p->getBody(), old);
    expectAt(p->getCentre(c, nullptr), 1, 2, 3);
    EXPECT_DOUBLE_EQ(p->getBodyRadius(), 0.02);
}

TEST_F(PointTest, SamePointWithinFiveCentimetres)
{
    PointObject a(Vector(0, 0, 0), node);
    struct Case {
        double apart;
        bool same;
    } cases[] = {{0.05, true}, {0.06, false}, {0.0, true}};
    // The limit belongs to the match: 0.05 apart is still the same point, 0.06 is not.
    for (const Case& k : cases) {
        PointObject b(Vector(k.apart, 0, 0), node);
        EXPECT_EQ(a.isDuplicateOf(&b, nullptr, nullptr), k.same) << k.apart;
    }
    // Whatever the radius of the other's body.
    PointObject big(makeSphereBody(SPAposition(0.01, 0, 0), 0.5), node, ArPOINT);
    // The centres are 0.01 apart, within the limit, so a radius of 0.5 against 0.02 makes no
    // difference.
    EXPECT_TRUE(a.isDuplicateOf(&big));
    SphereObject sphere(Vector(0, 0, 0), 0.02, node);
    // Centre and radius agree here, so it is the kind of object that rules the match out.
    EXPECT_FALSE(a.isDuplicateOf(&sphere));
}

TEST_F(PointTest, TargetConnectorInTheTargetMapAndTheInformationText)
{
    PointObject* p = addPoint(Vector(1, 2, 3), "T1");
    GlobalVariables options(std::string("/nonexistent"));
    OptionsCommands commands(&options);
    PyxFunctionality* previous = pyxFnc;
    // The global now points at a local object, so it is set back at the end, before commands is
    // destroyed.
    pyxFnc = &commands;
    options.ObjectInfoInWorldCoords = 0;

    std::map<std::string, TargetPos> map;
    // The result counts the entries added: 1 for a new name here, 0 further down for a name the
    // map already holds.
    ASSERT_EQ(p->getPoints(&map, nullptr), 1);
    EXPECT_EQ(map.at("T1").hasOrientation, 0);
    EXPECT_EQ(map.at("T1").typeCode, 0);
    EXPECT_FALSE(p->hasTargetConnector());
    EXPECT_EQ(p->informationText(false).find("Normal"), std::string::npos);

    // The fourth argument asks for an id, which makes this a target connector; from then on the
    // map entry has an orientation and type code 1.
    expectAt(p->addTargetConnector(Vector(1, 2, 3), Vector(0, 0, 1), Vector(1, 0, 0), true, true), 0, 0, 0);
    EXPECT_TRUE(p->hasTargetConnector());
    std::map<std::string, TargetPos> again;
    ASSERT_EQ(p->getPoints(&again, nullptr), 1);
    EXPECT_EQ(again.at("T1").hasOrientation, 1);
    EXPECT_EQ(again.at("T1").typeCode, 1);
    EXPECT_FLOAT_EQ(again.at("T1").orientation.z, 1.0f);
    const std::string info = p->informationText(false);
    expectInformationEntry(info, 8, p->getName());
    EXPECT_NE(info.find("<br><b>Normal:</b> [0.0000, 0.0000, 1.0000]<br> <br>Printout in Local Frame."),
              std::string::npos)
        << info;
    // A name met again goes to the second collection only.
    std::set<std::string> repeated;
    EXPECT_EQ(p->getPoints(&again, &repeated), 0);
    EXPECT_EQ(repeated.count("T1"), 1u);

    // Without an id: group -1, not a target connector.
    p->addTargetConnector(Vector(1, 2, 3), Vector(0, 0, 1), Vector(1, 0, 0), false, true);
    EXPECT_FALSE(p->hasTargetConnector());
    pyxFnc = previous;
}

// The model tree makes its target points and tells them from other objects
// through the slots the point class sets.
TEST_F(PointTest, TheModelTreeMakesAndTellsTargetPointsThroughItsSlots)
{
    const TreePrimitiveSlots& tree = treePrimitiveSlots();
    // hang gets a null name, so the T1 read back below was set by the slot itself.
    Global3DEntity* made = hang(tree.newPoint(Vector(1, 2, 3), node, "T1"), nullptr);
    ASSERT_NE(dynamic_cast<PointObject*>(made), nullptr);
    EXPECT_STREQ(made->getName(), "T1");
    SphereObject* sphere = hang(new SphereObject(Vector(1, 2, 3), 0.02, node), "S1");
    EXPECT_TRUE(tree.isPoint(made));
    EXPECT_FALSE(tree.isPoint(sphere));

    EXPECT_FALSE(tree.hasTargetConnector(made));
    tree.addTargetConnector(*made, Vector(1, 2, 3), Vector(0, 0, 1), Vector(1, 0, 0), true, false);
    EXPECT_TRUE(tree.hasTargetConnector(made));
    EXPECT_FALSE(tree.hasTargetConnector(sphere));
    // A null object answers false, as an object of another class does.
    EXPECT_FALSE(tree.hasTargetConnector(nullptr));
}

TEST_F(PointTest, ASurveyPointFollowsItsTargetAndAnOrdinaryOneNot)
{
    auto* survey = new ImageNode(window.get(), window->getRootNode(), "Survey");
    survey->setRegistrationState(200);
    survey->getTargets().emplace("S1", TargetPos("S1", FloatVector(1, 2, 3), FloatVector(0, 0, 0), 1));
    auto* p = new PointObject(Vector(1, 2, 3), survey, "S1");
    survey->getObjectList().addTail(p);
    EXPECT_TRUE(p->isTargetPoint());
    EXPECT_EQ(p->getLabel(), "S1");
    // Renaming the point moves the target with it: the key S1 goes and S2 appears, so the map does
    // not keep the old name.
    p->setName("S2");
    EXPECT_EQ(survey->getTargets().count("S1"), 0u);
    EXPECT_EQ(survey->getTargets().count("S2"), 1u);
    // Taken out of the list before the delete, so that the list does not keep a pointer to a
    // deleted object. Deleting the point then removes its target entry as well.
    survey->getObjectList().removeElement(p);
    delete p;
    EXPECT_EQ(survey->getTargets().count("S2"), 0u);

    PointObject* plain = addPoint(Vector(0, 0, 0), "Q1");
    EXPECT_FALSE(plain->isTargetPoint());
    EXPECT_NE(plain->getLabel(), "Q1");
    plain->setName("Q2");
    EXPECT_STREQ(plain->getName(), "Q2");
}

// The pixels of an item's icon by colour.
std::map<QRgb, int> iconColours(EntityListViewItem* item)
{
    std::map<QRgb, int> count;
    const QIcon icon = item->icon(0);
    const QList<QSize> sizes = icon.availableSizes();
    // An icon that lists no sizes is rendered at 16 by 16. ARGB32 gives each pixel as 0xAARRGGBB,
    // the form of the colour constants it is compared with.
    const QImage image =
        icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.front()).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++count[image.pixel(x, y)];
    return count;
}

TEST_F(PointTest, ASurveyPointsIconTakesTheSurveyReds)
{
    auto list = std::make_unique<GenericListView>(nullptr, nullptr, worldViewRole, nullptr, "ModellingControl");
    // The window gets a plain pointer while this test owns the list, so the pointer is cleared at
    // the end, before the list is destroyed.
    window->setModellingControl(list.get());
    PointObject* plain = addPoint(Vector(0, 0, 0), "Q1");
    ASSERT_EQ(plain->createTreeItem(node), 1);
    ASSERT_NE(plain->getTreeItem(), nullptr);
    const std::map<QRgb, int> ordinary = iconColours(plain->getTreeItem());

    auto* survey = new RotVkNode(window.get(), window->getRootNode(), "Survey");
    survey->setRegistrationState(200);
    auto* p = new PointObject(Vector(1, 2, 3), survey);
    survey->getObjectList().addTail(p);
    ASSERT_EQ(p->createTreeItem(survey), 1);
    const std::map<QRgb, int> reds = iconColours(p->getTreeItem());
    // Blue becomes red and cornflower becomes orange, pixel for pixel.
    const int blue = ordinary.count(0xFF0000FFu) ? ordinary.at(0xFF0000FFu) : 0;
    const int cornflower = ordinary.count(0xFF6495EDu) ? ordinary.at(0xFF6495EDu) : 0;
    // An icon with neither colour would pass the checks below without showing any recolouring.
    ASSERT_GT(blue + cornflower, 0) << "the point icon has none of the survey colours";
    EXPECT_EQ(reds.count(0xFF0000FFu), 0u);
    EXPECT_EQ(reds.count(0xFF6495EDu), 0u);
    const int red = reds.count(0xFFFF0000u) ? reds.at(0xFFFF0000u) : 0;
    const int orange = reds.count(0xFFFF6633u) ? reds.at(0xFFFF6633u) : 0;
    const int redBefore = ordinary.count(0xFFFF0000u) ? ordinary.at(0xFFFF0000u) : 0;
    const int orangeBefore = ordinary.count(0xFFFF6633u) ? ordinary.at(0xFFFF6633u) : 0;
    // If the ordinary icon had 5 red and 20 blue pixels, for instance, the survey icon must have
    // 25 red ones: pixels change colour but none are lost or added.
    EXPECT_EQ(red, redBefore + blue);
    EXPECT_EQ(orange, orangeBefore + cornflower);
    survey->getObjectList().removeElement(p);
    delete p;
    window->setModellingControl(nullptr);
}

TEST_F(PointTest, ExportsWriteASphereAndADownwardDish)
{
    PointObject* p = addPoint(Vector(1, 2, 3), "P'1");
    MacroExportState& e = macroExportState();
    // e refers to the shared export state, so these switches act on exportMacro directly, and one
    // call fills both streams checked below.
    e.ddp = e.macro = e.ascii = true;
    ASSERT_EQ(p->exportMacro(), 1);
    // Two scales are in play. This part writes x = 1 as 1000.0000 and twice the 0.02 radius as
    // 40.0000; the sphere entry checked next writes 1, 2, 3 as 100, -200, 300, with y negated, and
    // the radius as 2.0000.
    EXPECT_EQ(text.str().rfind("003 P'11\n903 1000.0000 2000.0000 3000.0000\n903 40.0000 40.0000\n", 0), 0u)
        << text.str();
    EXPECT_NE(text.str().find(",\"Spheres\",100.0000,-200.0000,300.0000,2.0000,"), std::string::npos);
    int dishes = 0;
    std::istringstream lines(macro.str());
    for (std::string l; std::getline(lines, l);)
        dishes += l == "NEW DISH $!Name";
    EXPECT_EQ(dishes, 1);
    // The MicroStation export has nothing to write.
    e.ddp = e.macro = e.ascii = false;
    e.microStation = true;
    text.str("");
    // The result is 1 although nothing is written, so it must not be taken as a sign of output.
    EXPECT_EQ(p->exportMacro(), 1);
    EXPECT_EQ(text.str(), "");
    // A deselected point is left out of export and drawing alike, and both calls answer 0.
    p->deselect();
    EXPECT_EQ(p->exportMacro(), 0);
    EXPECT_EQ(p->drawSelf(), 0);
    // Selected again first, because a deselected point returns 0 and the call is expected to throw
    // at depth 2.
    p->select();
    e.microStation = false;
    e.macro = true;
    e.depth = 2;
    EXPECT_THROW(p->exportMacro(), WrongQuorbelLevel);
}

// The marker drawn into an off-screen buffer looking down the Z axis at
// the point: the two lists are compiled on the first draw, and a later draw
// shows list B grey (yellow when highlighted), turned by the point's step.
class PointMarkerDraw : public PointTest {
protected:
    static constexpr int side = 100;
    // The buffer is opened once for the suite and is static, so the fixture objects share it.
    static void SetUpTestSuite() { buffer.open(side); }
    void SetUp() override
    {
        PointTest::SetUp();
        // Skipping in SetUp keeps the test body from running, so no drawing is tried without a
        // buffer.
        if (!buffer.ready())
            GTEST_SKIP() << "no GL pixel buffer";
        glViewport(0, 0, side, side);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The view is 0.2 wide and high on 100 pixels, so a pixel covers 0.002. With an identity
        // modelview, world x and y map straight onto the buffer.
        glOrtho(-0.1, 0.1, -0.1, 0.1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
    }
    static void clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The pixel at world (x, y).
    static std::vector<int> at(double x, double y)
    {
        glFinish();
        unsigned char rgba[4] = {};
        // For y = 0.04 this is 0.14 / 0.2 * 100, about row 70. GL counts rows from the bottom, so
        // y needs no flip.
        const int px = static_cast<int>((x + 0.1) / 0.2 * side), py = static_cast<int>((y + 0.1) / 0.2 * side);
        glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    PointObject* redPoint(int step)
    {
        // A new point takes its step from the counter, so setting it just before the construction
        // chooses the step.
        PointObject::markerRotationCounter() = static_cast<std::int16_t>(step);
        PointObject* p = addPoint(Vector(0, 0, 0));
        p->setDisplayColour(1, 0, 0, 1);
        p->setColourRead(true);
        return p;
    }
    static inline testsupport::GlxPixelBuffer buffer;
};

TEST_F(PointMarkerDraw, ListBIsGreyAndTurnsWithTheStep)
{
    const std::vector<int> grey{204, 204, 204}, red{255, 0, 0}, black{0, 0, 0};
    PointObject* p = redPoint(0);
    clear();
    EXPECT_EQ(p->drawSelf(), 1);  // compiles both lists
    // The first draw only has to leave something visible; the exact colours are checked on the
    // second, when the lists already exist.
    EXPECT_NE(at(0, 0.04), black);
    clear();
    EXPECT_EQ(p->drawSelf(), 1);
    // Seen from above: the upper pyramid's sides, list B at the y sides, list A at the x sides.
    EXPECT_EQ(at(0, 0.04), grey);
    EXPECT_EQ(at(0, -0.04), grey);
    EXPECT_EQ(at(0.04, 0), red);
    EXPECT_EQ(at(-0.04, 0), red);
    // This corner lies outside the marker, so it must keep the background colour.
    EXPECT_EQ(at(0.08, 0.08), black);
    // Highlighted: list B yellow.
    p->setHighlighted(1);
    clear();
    p->drawSelf();
    EXPECT_EQ(at(0, 0.04), (std::vector<int>{204, 204, 0}));

    // Step 9 turns the marker by 90 degrees.
    PointObject* turned = redPoint(9);
    clear();
    turned->drawSelf();
    EXPECT_EQ(at(0, 0.04), red);
    EXPECT_EQ(at(0.04, 0), grey);

    // A highlight-only redraw leaves a point that is not highlighted undrawn.
    window->setHighlightOnlyRedraw(true);
    clear();
    // The result is 1 even though nothing appears, so only the pixel read back shows that the
    // point was left out.
    EXPECT_EQ(turned->drawSelf(), 1);
    EXPECT_EQ(at(0.04, 0), black);
    window->setHighlightOnlyRedraw(false);
}

}  // namespace
