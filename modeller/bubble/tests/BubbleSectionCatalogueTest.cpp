// The structural run over the program's catalogue side: sizes and names
// from a component engine over a small catalogue of box sections, the
// choice through the tools' catalogue list and the section swept by the
// model window.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "kernel/Queries.h"
#include "kernel/SPAbox.h"
#include "kernel/Topology.h"
#include "modeller/bubble/BubblePipeFit.h"
#include "modeller/bubble/BubbleSectionCatalogue.h"
#include "modeller/bubble/BubbleSections.h"
#include "modeller/bubble/tests/BubbleTraceFixture.h"
#include "modeller/components/Forge.h"
#include "modeller/components/tests/CatalogueFixture.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/entities/tests/window/CloudFixture.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "modeller/view3d/ToolFramework.h"
#include "scanexchange/ProcessingHooks.h"

namespace {

// What the list function below was asked, one entry a call, and the answer it gives. They are
// global because the lister is a plain function; SetUp clears them for each test.
std::vector<std::string> listedFilters;
std::vector<double> listedSizes;
std::string listAnswer;
// Answers the catalogue list without a dialog. It notes the category and the low size of the
// filter, and an empty answer counts as a cancelled list.
bool answerList(const CatalogueChoice& filter, std::string& chosen)
{
    listedFilters.push_back(filter.category);
    listedSizes.push_back(filter.low);
    chosen = listAnswer;
    return !chosen.empty();
}

// This and the next function swallow warnings and messages, so that no box waits for a user during
// a test.
void ignoreCatalogueWarning(const std::string&, const std::string&) {}
int quietBox(const char*, int) { return 0; }

// Builds a catalogue on disk, connects an engine to it, routes the section choice through
// answerList and prepares a scan of one box with two picks. The replaced global entries are kept
// in members so that TearDown can put them back.
class BubbleSectionCatalogueRun : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        previousWarning = setCatalogueWarningEntry(&ignoreCatalogueWarning);
        previousBox = setMessageBoxEntry(quietBox);
        useTestCipherKey();
        // Box sections 0.2 and 0.15 square in one standard.
        CatalogueFixture c = CatalogueFixture::componentCatalogue();
        // The rows hang together by their ids: component 200 names type 20, and the dimension rows
        // 50 and 51 name component 200. A new section needs a row in each of the three tables,
        // with ids not yet used.
        c.componentTypes.push_back({20, "Square Hollow Section", 1, ArSQUARE_SECTION, "", "", 1});
        c.components.push_back({200, "SHS200", 3, "", "", 20, 7});
        c.components.push_back({201, "SHS150", 3, "", "", 20, 7});
        c.dimensions.push_back({50, 200, "h", "0.2"});
        c.dimensions.push_back({51, 200, "w", "0.2"});
        c.dimensions.push_back({52, 201, "h", "0.15"});
        c.dimensions.push_back({53, 201, "w", "0.15"});
        c.componentTypes.push_back({21, "Circular Hollow Section", 1, ArROUND_SECTION, "", "", 1});
        c.components.push_back({210, "CHS100", 3, "", "", 21, 7});
        c.dimensions.push_back({54, 210, "d", "0.1"});
        c.componentTypes.push_back({22, "Universal Beam", 1, ArUNIVERSAL_BEAM, "", "", 1});
        c.components.push_back({220, "UB300", 3, "", "", 22, 7});
        c.dimensions.push_back({55, 220, "h", "0.32"});
        c.dimensions.push_back({56, 220, "w", "0.15"});
        const QString root = folder.path();
        ASSERT_TRUE(QDir(root).mkpath("bin"));
        ASSERT_TRUE(QDir(root).mkpath("standards"));
        ASSERT_TRUE(c.write(fixturePath((root + "/standards").toStdString(), "s.sq")));
        // The catalogue is in the standards folder beside bin, so the program directory is pointed
        // at bin while the engine connects and is cleared straight after.
        setProgramDirectory((root + "/bin").toStdString() + "/");
        engine = std::make_unique<Forge>();
        engine->connectCatalogues();
        setProgramDirectory("");

        // Copied before the install, which changes the global catalogue; taken later, the copy
        // would hold the test's own entries.
        saved = sectionCatalogue();
        installBubbleSectionCatalogue(engine.get());
        previousLister = setCatalogueLister(answerList);
        listedFilters.clear();
        listedSizes.clear();
        // The answer is a chain of key+value parts joined by dashes: here h and w of 0.2, wb of
        // 0.008, the component name after cn and the standard after st.
        listAnswer = "h+0.2-w+0.2-wb+0.008-cn+SHS200-st+ANSI B16.5";
        window->setModelStandard(ArSQUARE_SECTION, "ANSI B16.5");
        window->setModelStandard(ArROUND_SECTION, "ANSI B16.5");
        window->setModelStandard(ArUNIVERSAL_BEAM, "ANSI B16.5");

        // A 0.2 m box along x seen from above: its front face at y = 2, its
        // top face at z = -1.1, a wall behind.
        scan = std::make_unique<SyntheticTraceScan>(-15, 15, -35, -20, 0.02);
        // The bounds after the distance come in pairs for x, z and y. This face spans z from -1.3
        // to -1.1 and is open in x; the top face below uses the third pair for y from 2.0 to 2.2.
        scan->walls.push_back(TraceWall{Vector(0, 1, 0), 2.0, -1e9, 1e9, -1.3, -1.1});
        scan->walls.push_back(TraceWall{Vector(0, 0, 1), -1.1, -1e9, 1e9, -1e9, 1e9, 2.0, 2.2});
        scan->walls.push_back(TraceWall{Vector(0, 1, 0), 3.5});
        scan->cast();
        auto* object = new Object(SectionBox);
        // Both picks are at half height on the front face, 0.8 m apart, which becomes the length
        // of the section.
        for (const Vector& p : {Vector(-0.4, 2, -1.2), Vector(0.4, 2, -1.2)}) {
            auto* w = new WayPoint(true);
            const TracePixel px = scan->pixelOf(p);
            w->x = px.column;
            w->y = px.row;
            object->addWayPoint(w);
        }
        line.objects.addTail(object);
        place.window = window;
        place.node = view;
    }
    void TearDown() override
    {
        setCatalogueLister(previousLister);
        sectionCatalogue() = saved;
        // Uninstalled while the engine still lives, as the fixture destroys it after TearDown. The
        // saved catalogue is put back once more afterwards, so whatever this call leaves in it is
        // overwritten.
        installBubbleSectionCatalogue(nullptr);
        sectionCatalogue() = saved;
        setMessageBoxEntry(previousBox);
        setCatalogueWarningEntry(previousWarning);
        CloudTest::TearDown();
    }

    QTemporaryDir folder;
    std::unique_ptr<Forge> engine;
    CatalogueWarningEntry previousWarning = nullptr;
    MessageBoxEntry previousBox = nullptr;
    CatalogueLister previousLister = nullptr;
    SectionCatalogue saved;
    std::unique_ptr<SyntheticTraceScan> scan;
    MeasuringLineDataT line;
    PipeFitPlace place;
};

// The world box of an object's body.
void worldBox(Global3DEntity* object, Vector& min, Vector& max)
{
    // A fatal assertion needs a function returning void, hence the two output arguments. It leaves
    // only this helper, so after a failure the caller goes on with min and max unset.
    BODY* body = object->getBody();
    ASSERT_NE(body, nullptr);
    SPAbox box;
    ASSERT_TRUE(api_get_entity_box(body, box).ok());
    // The box is in the body's own space until the body's transform, if it has one, is applied.
    if (body->transform()) box = box * body->transform()->transform();
    min = Vector(box.low().x(), box.low().y(), box.low().z());
    max = Vector(box.high().x(), box.high().y(), box.high().z());
}

}  // namespace

TEST_F(BubbleSectionCatalogueRun, SizesAndNamesComeFromTheEngine)
{
    // The size is 0 when none is expected: for a standard the catalogue lacks, and for round
    // sections even though CHS100 is listed.
    EXPECT_DOUBLE_EQ(bubbleSectionExpectedSize("ANSI B16.5", SectionBox), 0.2);
    EXPECT_DOUBLE_EQ(bubbleSectionExpectedSize("DIN", SectionBox), 0.0);
    EXPECT_DOUBLE_EQ(bubbleSectionExpectedSize("ANSI B16.5", SectionRound), 0.0);
    struct Case {
        const char* name;
        const char* standard;
        bool known;
    };
    // A standard inside the name wins over the one passed, so the first row is known even with
    // DIN. Without one the passed standard decides. A name in key form needs a cn part the
    // catalogue holds, while plain text such as SHS200 is looked up as the component name itself.
    const Case cases[] = {
        {"h+0.2-w+0.2-cn+SHS200-st+ANSI B16.5", "DIN", true},
        {"h+0.2-w+0.2-cn+SHS200", "ANSI B16.5", true},
        {"h+0.2-w+0.2-cn+SHS200", "DIN", false},
        {"h+0.2-w+0.2-cn+SHS300-st+ANSI B16.5", "ANSI B16.5", false},
        {"h+0.2-w+0.2", "ANSI B16.5", false},
        {"SHS200", "ANSI B16.5", true},
        {"SHS200", "DIN", false},
        {"", "ANSI B16.5", false},
    };
    for (const Case& k : cases) EXPECT_EQ(isKnownSection(k.name, k.standard), k.known) << k.name;
}

TEST_F(BubbleSectionCatalogueRun, TheRunBuildsTheChosenBoxAlongTheMember)
{
    // The result has one entry for each measured object, in their order.
    const std::vector<ThreeDEntity*> made = buildStructuralElementsOver(scan.get(), place, line);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_NE(made[0], nullptr);
    EXPECT_EQ(listedFilters, std::vector<std::string>{"14"});
    auto* section = dynamic_cast<ExtrudedSection*>(made[0]);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getHostNode(), view);
    EXPECT_EQ(section->getType(), ArSQUARE_SECTION);
    EXPECT_STREQ(section->getName(), "SHS200");
    // The box fills the member: 0.8 m along x between the picks, behind the
    // front face (y 2 to 2.2) and below the top face (z -1.1 to -1.3).
    Vector min, max;
    worldBox(section, min, max);
    EXPECT_NEAR(max.x - min.x, 0.8, 0.03);
    EXPECT_NEAR(min.y, 2.0, 0.02);
    EXPECT_NEAR(max.y, 2.2, 0.02);
    EXPECT_NEAR(max.z, -1.1, 0.02);
    EXPECT_NEAR(min.z, -1.3, 0.02);
}

TEST_F(BubbleSectionCatalogueRun, ASectionTheCatalogueDoesNotHoldOrACancelledListMakesNothing)
{
    // The first answer is well formed but names a component that is not in the catalogue; the
    // second is a cancelled list.
    for (const char* answer : {"h+0.2-w+0.2-wb+0.008-cn+SHS999-st+ANSI B16.5", ""}) {
        listAnswer = answer;
        const std::vector<ThreeDEntity*> made = buildStructuralElementsOver(scan.get(), place, line);
        // A section that is not built leaves a null in its place, so the caller must check each
        // entry before using it.
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0], nullptr) << answer;
    }
    // The list was opened both times, so the runs ended at the choice and not before it.
    EXPECT_EQ(listedFilters.size(), 2u);
    EXPECT_EQ(view->getObjectList().length(), 0);
}

TEST_F(BubbleSectionCatalogueRun, RoundSectionsFollowTheFittedAxisAndKeepTheChosenDiameter)
{
    // Two round sections of 0.1 m before a wall, picked on their fronts.
    SyntheticTraceScan pipes(-20, 20, -25, 25, 0.05);
    pipes.walls.push_back(TraceWall{Vector(0, 1, 0), 4.0});
    // The axis is at y = 3 with radius 0.05, so the picks go on the front at 2.95 and the built
    // section must span 2.95 to 3.05.
    pipes.cylinders.push_back(TraceCylinder{Vector(0, 3, 0), Vector(1, 0, 0), 0.05});
    pipes.cylinders.push_back(TraceCylinder{Vector(0, 3, 0.5), Vector(1, 0, 0), 0.05});
    pipes.cast();
    MeasuringLineDataT rounds;
    for (double z : {0.0, 0.5}) {
        auto* object = new Object(SectionRound);
        // Picked from right to left, against the direction of the box test; the extents checked
        // below are the same either way.
        for (double x : {0.4, -0.4}) {
            auto* w = new WayPoint(true);
            const TracePixel px = pipes.pixelOf(Vector(x, 2.95, z));
            w->x = px.column;
            w->y = px.row;
            object->addWayPoint(w);
        }
        rounds.objects.addTail(object);
    }
    listAnswer = "d+0.1-th+0.005-cn+CHS100-st+ANSI B16.5";
    const std::vector<ThreeDEntity*> made = buildStructuralElementsOver(&pipes, place, rounds);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(listedFilters, (std::vector<std::string>{"35", "35"}));
    // The second is fitted held to the diameter chosen for the first.
    ASSERT_EQ(listedSizes.size(), 2u);
    // The first size is a fit to scan points and gets 5 mm of tolerance. The second must equal the
    // chosen 0.1 exactly, which another free fit would hardly give.
    EXPECT_NEAR(listedSizes[0], 0.1, 0.005);
    EXPECT_DOUBLE_EQ(listedSizes[1], 0.1);
    for (int i = 0; i < 2; ++i) {
        auto* section = dynamic_cast<ExtrudedSection*>(made[std::size_t(i)]);
        ASSERT_NE(section, nullptr) << i;
        EXPECT_EQ(section->getType(), ArROUND_SECTION);
        Vector min, max;
        worldBox(section, min, max);
        EXPECT_NEAR(min.x, -0.4, 0.03) << i;
        EXPECT_NEAR(max.x, 0.4, 0.03) << i;
        EXPECT_NEAR(min.y, 2.95, 0.01) << i;
        EXPECT_NEAR(max.y, 3.05, 0.01) << i;
        // The index gives the expected height: object 0 is at z = 0 and object 1 at 0.5.
        EXPECT_NEAR(0.5 * (min.z + max.z), 0.5 * i, 0.01) << i;
    }
}

TEST_F(BubbleSectionCatalogueRun, ABoxSeenOnlyFromItsFaceIsCentredOnIt)
{
    SyntheticTraceScan faceOn(-20, 20, -10, 10, 0.05);
    // The face is level with the scanner, so the top and bottom of the box are not seen and the
    // scan holds nothing of its depth.
    faceOn.walls.push_back(TraceWall{Vector(0, 1, 0), 2.0, -1e9, 1e9, -0.1, 0.1});
    faceOn.walls.push_back(TraceWall{Vector(0, 1, 0), 3.5});
    faceOn.cast();
    MeasuringLineDataT boxes;
    auto* object = new Object(SectionBox);
    for (const Vector& p : {Vector(-0.4, 2, 0.005), Vector(0.4, 2, 0.005)}) {
        auto* w = new WayPoint(true);
        const TracePixel px = faceOn.pixelOf(p);
        w->x = px.column;
        w->y = px.row;
        object->addWayPoint(w);
    }
    boxes.objects.addTail(object);
    const std::vector<ThreeDEntity*> made = buildStructuralElementsOver(&faceOn, place, boxes);
    ASSERT_EQ(made.size(), 1u);
    auto* section = dynamic_cast<ExtrudedSection*>(made[0]);
    ASSERT_NE(section, nullptr);
    Vector min, max;
    worldBox(section, min, max);
    // The face runs from -0.1 to 0.1 and the section is 0.2 high, so centring it puts the edges
    // exactly there. The depth to y = 2.2 comes from the chosen section, starting at the face.
    EXPECT_NEAR(min.z, -0.1, 0.01);
    EXPECT_NEAR(max.z, 0.1, 0.01);
    EXPECT_NEAR(min.y, 2.0, 0.01);
    EXPECT_NEAR(max.y, 2.2, 0.01);
}

TEST_F(BubbleSectionCatalogueRun, ABeamMeasuredOnItsWebIsBuiltAcrossItsFlanges)
{
    // An I section 0.3 deep with 0.15 flanges, seen on its web from above.
    SyntheticTraceScan beam(-15, 15, -40, -20, 0.02);
    // The web is the plane y = 2, from z = -1.35 to -1.05. The flanges are the two level planes at
    // its ends, reaching 0.075 to either side of it.
    beam.walls.push_back(TraceWall{Vector(0, 1, 0), 2.0, -1e9, 1e9, -1.35, -1.05});
    beam.walls.push_back(TraceWall{Vector(0, 0, 1), -1.05, -1e9, 1e9, -1e9, 1e9, 1.925, 2.075});
    beam.walls.push_back(TraceWall{Vector(0, 0, 1), -1.35, -1e9, 1e9, -1e9, 1e9, 1.925, 2.075});
    beam.cast();
    MeasuringLineDataT beams;
    auto* object = new Object(SectionIBeam);
    for (const Vector& p : {Vector(-0.4, 2, -1.2), Vector(0.4, 2, -1.2)}) {
        auto* w = new WayPoint(true);
        const TracePixel px = beam.pixelOf(p);
        w->x = px.column;
        w->y = px.row;
        object->addWayPoint(w);
    }
    beams.objects.addTail(object);
    beams.values.push_back(1);  // measured along its flange
    // The name has to be one the catalogue holds, here UB300, or the run would build nothing. The
    // dimensions in the answer are its own: h is 0.3 here and 0.32 in the catalogue row.
    listAnswer = "h+0.3-w+0.15-wb+0.01-fg+0.015-cn+UB300-st+ANSI B16.5";
    const std::vector<ThreeDEntity*> made = buildStructuralElementsOver(&beam, place, beams);
    ASSERT_EQ(made.size(), 1u);
    // A beam asks for two categories in a single filter, so the list is still opened once.
    EXPECT_EQ(listedFilters, std::vector<std::string>{"31,32"});
    ASSERT_EQ(listedSizes.size(), 1u);
    // The size offered to the list is the depth measured along the web, from -1.35 to -1.05.
    EXPECT_NEAR(listedSizes[0], 0.3, 0.02);
    auto* section = dynamic_cast<ExtrudedSection*>(made[0]);
    ASSERT_NE(section, nullptr);
    Vector min, max;
    worldBox(section, min, max);
    EXPECT_NEAR(max.x - min.x, 0.8, 0.03);
    EXPECT_NEAR(min.z, -1.35, 0.02);
    EXPECT_NEAR(max.z, -1.05, 0.02);
    // The scan sees the web's front at y = 2, and the web is 0.01 thick, so its middle is at 2 +
    // 0.005. With flanges of 0.15 the section then spans about 1.93 to 2.08.
    EXPECT_NEAR(0.5 * (min.y + max.y), 2.005, 0.01) << "centred on the web";
    EXPECT_NEAR(max.y - min.y, 0.15, 0.01);
}
