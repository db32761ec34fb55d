// Steel sections fitted between two construction planes and from a bubble
// measurement: the status texts, the catalogue list offered, the profile's
// local offsets (the flange angle in degrees) and failures that leave the
// history as it was.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/tools3d/SteelSectionFit.h"
#include "modeller/view3d/ToolFramework.h"
#include "scan/regions/BoundaryPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The section's three extents in its own frame, smallest first, to 1 mm.
std::vector<double> extents(Global3DEntity* section)
{
    Vector max, min;
    // The maximum comes first in this call. The differences below are taken as absolute values, so
    // the order does not affect the sizes.
    section->getBoundingBox(max, min, 0);
    std::vector<double> out{std::fabs(max.x - min.x), std::fabs(max.y - min.y), std::fabs(max.z - min.z)};
    // Rounding to 1 mm lets the tests compare whole vectors for equality: 0.29996 becomes 300 /
    // 1000 = 0.3.
    for (double& e : out) e = std::round(e * 1000) / 1000;
    // Sorted so that a test need not know which axis the section's depth, width or length lies
    // along.
    std::sort(out.begin(), out.end());
    return out;
}

constexpr double pi = 3.14159265358979323846;

TEST(SteelSectionText, TheStatusLineShowsTheSizeAndTheAngleInDegrees)
{
    SectionSize s;
    s.depth = 0.3;
    s.width = 0.15;
    s.webbing = 0.01;
    // With flange and angle not set, the text leaves both out and has a comma before "please
    // wait"; the longer text further down has a colon there.
    EXPECT_EQ(sectionFittingText(s),
              "Fitting section with depth 0.3000 m, width 0.1500 m, webbing 0.0100 m, please wait ...");
    s.flange = 0.02;
    // The angle is held in degrees and printed as it is, without conversion.
    s.angle = 8;
    EXPECT_EQ(sectionFittingText(s), "Fitting section with depth 0.3000 m, width 0.1500 m, webbing 0.0100 m, flange "
                                     "thickness 0.0200 m, angle 8.0000 degs: please wait ...");
}

TEST(SteelSectionOffsets, LocalOffsetsByKindAndPlaneSide)
{
    SectionSize s;
    s.depth = 0.4;
    s.width = 0.2;
    s.webbing = 0.02;
    s.flange = 0.03;
    s.angle = 10;  // degrees
    // The offsets take the slope of the flange from the angle, so degrees must be turned into
    // radians first: t is about 0.1763. With width - webbing = 0.18, the beams' x is -0.18 / 2 =
    // -0.09. The T-beam's z is -(0.1763 * 0.18 / 4 + 0.03), about -0.0379, and the channel's is
    // -(0.1763 * 0.18 / 2 + 0.03), about -0.0459.
    const double t = std::tan(10 * pi / 180);
    const struct {
        int kind;
        // The signs tell which side of each plane the section lies on. For a channel an o2 of 0
        // gives the same z as a positive one.
        double o1, o2;
        double x, z;
    } cases[] = {
        {ArTBEAM, 1, -1, -0.09, 0},
        {ArTBEAM, 1, 1, -0.09, -(t * 0.18 / 4 + 0.03)},
        {ArUNIVERSAL_BEAM, 1, -1, -0.09, 0},
        {ArUNIVERSAL_COLUMN, 1, 1, -0.09, -(0.4 - 0.03 - t * 0.18 / 4)},
        {ArSQUARE_SECTION, 1, 1, -0.18, -0.38},
        {ArANGLE, -1, -1, 0, 0},
        {ArCHANNEL, -1, 1, 0, -(0.03 + t * 0.18 / 2)},
        {ArCHANNEL, 1, -1, -0.02, 0},
        {ArCHANNEL, 1, 0, -0.02, -(0.03 + t * 0.18 / 2)},
        {ArCHANNEL, -1, -1, 0, 0},  // both offsets negative: no local offset
        {ArROUND_SECTION, 1, 1, 0, 0},
        {ArUSER_DEFINED_PROFILE, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const Vector at = sectionLocalOffset(c.kind, s, c.o1, c.o2);
        EXPECT_NEAR(at.x, c.x, 1e-12) << c.kind << " " << c.o1 << " " << c.o2;
        EXPECT_NEAR(at.y, 0, 1e-12);
        EXPECT_NEAR(at.z, c.z, 1e-12) << c.kind << " " << c.o1 << " " << c.o2;
    }
}

// Kept at namespace scope because answerCatalogue is a free function and cannot reach the fixture.
// SetUp clears both this and the answer, so nothing carries over between tests.
std::vector<std::string> listedCategories;
std::string catalogueAnswer;
// Stands in for the user at the catalogue list: it notes which categories were offered and gives
// the prepared answer. An empty answer counts as a cancelled list.
bool answerCatalogue(const CatalogueChoice& filter, std::string& chosen)
{
    listedCategories.push_back(filter.category);
    chosen = catalogueAnswer;
    return !chosen.empty();
}

// Two construction planes in the node: a wall x = 0 (y 0..4, z -1..1) and
// a floor z = 0 (x -1..1, y 0..4), held by a section that references them.
class SteelSectionFitTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        // Setting a lister returns the one it replaces, which TearDown installs again.
        previousLister = setCatalogueLister(answerCatalogue);
        listedCategories.clear();
        catalogueAnswer.clear();
        wall = plane("wall", {v(0, 0, -1), v(0, 4, -1), v(0, 4, 1), v(0, 0, 1)});
        floor = plane("floor", {v(-1, 0, 0), v(1, 0, 0), v(1, 4, 0), v(-1, 4, 0)});
        // Noted once both planes are in the node, so the state counts in the tests start from a
        // model that already has them.
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        setCatalogueLister(previousLister);
        // The planes are also in the node's object list, so they are taken out of the holder
        // before it is deleted and are no longer its children at that moment.
        if (holder != nullptr) holder->getChildren().removeAll();
        delete holder;
        PipeRunTest::TearDown();
    }
    PlaneObject* plane(const char* name, const std::vector<Vector>& outline)
    {
        std::vector<BoundaryPoint> b;
        for (const Vector& p : outline) b.emplace_back(p, 0);
        auto* p = new PlaneObject(makePlaneSlab(b.data(), static_cast<int>(b.size()), 0.01), node, ArPLANE);
        p->setName(name);
        node->getObjectList().addTail(p);
        return p;
    }
    // A section (not in the node) whose first two children are the planes.
    ExtrudedSection* referencingSection(int kind)
    {
        // A test may ask for a second holder. The first one lets go of the planes before they are
        // given to the new one.
        if (holder != nullptr) holder->getChildren().removeAll();
        delete holder;
        holder = new ExtrudedSection(makeCube(), node, kind);  // its body holds its parameters
        // The order counts, as the planes are referenced as first and second child: the wall
        // first, then the floor.
        holder->getChildren().addTail(wall);
        holder->getChildren().addTail(floor);
        return holder;
    }
    std::string statusText() const { return status.toPlainText().toStdString(); }
    bool boxShown(const std::string& text) const
    {
        for (const auto& [shown, kind] : messages())
            if (shown == text) return true;
        return false;
    }
    std::vector<ExtrudedSection*> sections() const
    {
        std::vector<ExtrudedSection*> out;
        // The planes are in the same list and are passed over by the cast. The holder is not in
        // the list, so a section found here is one that a fit has added.
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (auto* s = dynamic_cast<ExtrudedSection*>(e)) out.push_back(s);
        return out;
    }

    CatalogueLister previousLister = nullptr;
    PlaneObject* wall = nullptr;
    PlaneObject* floor = nullptr;
    ExtrudedSection* holder = nullptr;
};

TEST_F(SteelSectionFitTest, AUniversalBeamIsOfferedWithColumnsAndFittedFromTheCatalogue)
{
    catalogueAnswer = "h+0.3-w+0.15-wb+0.01-fg+0.02";
    ExtrudedSection* existing = referencingSection(ArUNIVERSAL_BEAM);
    Global3DEntity* made = window->fitSection(existing, ArUNIVERSAL_BEAM);
    // Done before the first ASSERT, which could leave the test early, so the planes are free of
    // the holder whatever the result.
    holder->getChildren().removeAll();
    ASSERT_NE(made, nullptr) << statusText();
    // One entry means that the list was opened once, with beams and columns together in a single
    // filter.
    EXPECT_EQ(listedCategories, (std::vector<std::string>{"31,32"}));
    EXPECT_TRUE(shows("Fitting section with depth 0.3000 m, width 0.1500 m, webbing 0.0100 m, flange thickness "
                      "0.0200 m, angle 0.0000 degs: please wait ..."));
    EXPECT_TRUE(shows("Section fitting: done."));
    ASSERT_EQ(sections().size(), 1u);
    EXPECT_EQ(sections()[0], made);
    EXPECT_EQ(made->getType(), ArUNIVERSAL_BEAM);
    EXPECT_NEAR(made->getParameter(0), 0.3, 1e-6);
    EXPECT_NEAR(made->getParameter(3), 0.02, 1e-6);
    // The catalogue string has no angle, so the parameter is not stored at all, even though the
    // status line shows it as 0.0000.
    EXPECT_FALSE(made->hasParameter(4));
    // The beam is as long as the planes' line (4) with the chosen depth and width.
    EXPECT_EQ(extents(made), (std::vector<double>{0.15, 0.3, 4.0}));
}

TEST_F(SteelSectionFitTest, ACancelledListKeepsTheStoredSizeAndItsAngleInDegrees)
{
    // The prepared answer is still empty here, so the list counts as cancelled and the size has to
    // come from the parameters set below: depth, width, webbing, flange and angle at indices 0 to
    // 4.
    ExtrudedSection* existing = referencingSection(ArCHANNEL);
    existing->setParameter(0, 0.2);
    existing->setParameter(1, 0.08);
    existing->setParameter(2, 0.006);
    existing->setParameter(3, 0.01);
    existing->setParameter(4, 5.0);
    Global3DEntity* made = window->fitSection(existing, ArCHANNEL);
    holder->getChildren().removeAll();
    ASSERT_NE(made, nullptr) << statusText();
    EXPECT_TRUE(shows("angle 5.0000 degs: please wait ..."));
    // 5 degrees go in and 5 come out. A conversion to radians left in the stored value would show
    // here as about 0.087.
    EXPECT_NEAR(made->getParameter(4), 5.0, 1e-6);
}

TEST_F(SteelSectionFitTest, ANewSectionWithoutASizeBuildsNothing)
{
    const int states = window->getNamedStateCount();
    // The list is cancelled again, but this holder has had no parameters set, so there is no size
    // to fall back on.
    Global3DEntity* made = window->fitSection(referencingSection(ArTBEAM), ArTBEAM);
    holder->getChildren().removeAll();
    EXPECT_EQ(made, nullptr);
    // The same words appear twice: in the box with a line break between the sentences, in the
    // status text with a space.
    EXPECT_TRUE(boxShown("Depth, width, and webbing are zero!\nSection fitting cancelled."));
    EXPECT_TRUE(shows("Depth, width, and webbing are zero! Section fitting cancelled."));
    EXPECT_TRUE(sections().empty());
    EXPECT_EQ(window->getNamedStateCount(), states);

    // A depth and a width alone do not make a user-defined profile, so this answer is refused as
    // well, with its own message.
    catalogueAnswer = "h+0.3-w+0.15";
    EXPECT_EQ(window->fitSection(referencingSection(ArUSER_DEFINED_PROFILE), ArUSER_DEFINED_PROFILE), nullptr);
    holder->getChildren().removeAll();
    EXPECT_TRUE(boxShown("User-defined section profile not selected!\nSection fitting cancelled."));
    EXPECT_TRUE(sections().empty());
}

TEST_F(SteelSectionFitTest, FromABubbleMeasurement)
{
    // The two directions given are at right angles to each other, along y and x.
    SectionPlacement placement;
    placement.first = v(0, 1, 0);
    placement.third = v(1, 0, 0);
    const int states = window->getNamedStateCount();
    // Both kinds are refused although the description holds a complete size, so it is the kind
    // that decides here.
    for (int kind : {ArTBEAM, ArUSER_DEFINED_PROFILE}) {
        // Cleared for each kind, since the message of the first would otherwise satisfy the check
        // for the second.
        status.clear();
        EXPECT_EQ(window->fitSectionFromBubble(node, kind, 2.0, v(0, 0, 0), placement, "h+0.3-w+0.15-wb+0.01-fg+0.02"),
                  nullptr);
        EXPECT_TRUE(shows("Section fitting cancelled.")) << kind;
    }
    // The refused fits must not add a state to the history.
    EXPECT_EQ(window->getNamedStateCount(), states);
    EXPECT_TRUE(sections().empty());

    // The length of 2.0 is passed in directly, where fitSection takes it from the planes; it
    // returns as the largest extent below. The "cn" key at the end of the description gives the
    // section its name.
    Global3DEntity* made = window->fitSectionFromBubble(node, ArUNIVERSAL_COLUMN, 2.0, v(5, 0, 0), placement,
                                                        "h+0.3-w+0.15-wb+0.01-fg+0.02-cn+Col1");
    ASSERT_NE(made, nullptr) << statusText();
    EXPECT_TRUE(shows("Section fitting: done."));
    EXPECT_STREQ(made->getName(), "Col1");
    EXPECT_EQ(extents(made), (std::vector<double>{0.15, 0.3, 2.0}));
}

}  // namespace
