// Cutting a stretch out of a pipe: two picked end points on the pipe become
// the ends of the two pieces.
#include "ToolRunFixture.h"

#include "kernel/ApiBracket.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/SteelSections.h"
#include "modeller/tools3d/PipeCutting.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Cuts pipes and beams through the window's cutObject with scripted picks and measures the pieces
// left in the node. A full cut takes three picks: the object, then a point for each new end. The
// points may lie on the surface and are taken onto the object's axis. The refusal tests stop the
// sequence at different picks and check the status text and that the number of objects is
// unchanged. The fixture puts its pipes on the x axis and its beams along negative y, so a cut
// shows in a single coordinate.
class PipeCuttingTest : public ToolRunTest {
public:
    // A solid pipe of radius 0.05 from x0 to x1 on the x axis.
    PipeObject* solidPipe(const char* name, double x0, double x1)
    {
        auto* p = new PipeObject(v(x0, 0, 0), v(x1, 0, 0), 0.05, node, name, nullptr);
        node->getObjectList().addTail(p);
        return p;
    }
    // A universal beam from y = -offset down to y = -(offset + length).
    ExtrudedSection* beam(const char* name, double length, double offset = 0)
    {
        const char* keys = "h-0.3+w-0.15+wb-0.01+fg-0.02";
        BODY* b = nullptr;
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(makeSectionBody(ArIBEAM, keys, length, b).ok());
        // The keys are attached to the body before the section is built on it, and inside
        // runSolidApi because this changes the solid model.
        runSolidApi([&](outcome&) { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        auto* s = new ExtrudedSection(b, node, ArUNIVERSAL_BEAM);
        s->setName(name);
        node->getObjectList().addTail(s);
        // A beam of length 2 with offset 3 runs from y = -3 to y = -5, clear of one that starts at
        // 0.
        if (offset != 0) s->rotateTranslate(Vector(0, 0, 0), Vector(0, -offset, 0));
        return s;
    }
    std::vector<ExtrudedSection*> nodeSections() const
    {
        std::vector<ExtrudedSection*> out;
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (auto* s = dynamic_cast<ExtrudedSection*>(e)) out.push_back(s);
        return out;
    }
};

TEST_F(PipeCuttingTest, TheGapBetweenTheTwoPicksIsRemovedAndTheProjectedPointsBecomeTheNewEnds)
{
    struct Case {
        const char* name;
        Vector first, second;
        double keptEnd, pieceStart;
    } cases[] = {
        // Points on the surface are taken onto the axis: the gap 0.4 .. 0.6.
        {"gap", v(0.4, 0.05, 0), v(0.6, 0, -0.05), 0.4, 0.6},
        {"picks in either order", v(0.7, 0, 0.05), v(0.3, 0.05, 0), 0.3, 0.7},
        {"the same point twice: a gap of zero", v(0.25, 0.05, 0), v(0.25, 0.05, 0), 0.25, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each case, so the count of two pipes below holds only the pieces of this
        // cut.
        freshNode();
        solidPipe("p", 0, 1);
        // The first pick only chooses the pipe. Its point, 0.5, does not affect the cut.
        script({on("p", v(0.5, 0.05, 0)), on("p", c.first), on("p", c.second)});
        ASSERT_EQ(window->cutObject(), 1);
        EXPECT_TRUE(allStepsTaken());
        const std::vector<PipeObject*> pipes = nodePipes();
        // An ASSERT, since the lines below index both pieces. They also rely on the list order:
        // the shortened pipe first, the new piece after it.
        ASSERT_EQ(pipes.size(), 2u);
        EXPECT_NEAR(startOf(pipes[0]).x, 0, 1e-9);
        // The lower pick ends the first piece whatever the order of picking: 0.7 then 0.3 still
        // gives pieces 0 to 0.3 and 0.7 to 1.
        EXPECT_NEAR(endOf(pipes[0]).x, c.keptEnd, 1e-9);
        EXPECT_NEAR(startOf(pipes[1]).x, c.pieceStart, 1e-9);
        EXPECT_NEAR(endOf(pipes[1]).x, 1, 1e-9);
        // Picks at y = 0.05 must not tilt the pipe: its new end is back on the axis.
        EXPECT_NEAR(endOf(pipes[0]).y, 0, 1e-9);
        EXPECT_NE(statusText().find("Select the endpoint of the first new pipe."), std::string::npos);
        EXPECT_NE(statusText().find("Select the endpoint of the second new pipe."), std::string::npos);
    }
}

TEST_F(PipeCuttingTest, CancelsAndRefusalsLeaveThePipeWhole)
{
    solidPipe("p", 0, 1);
    // Lies exactly over the first pipe, so the refusal has to come from which object was picked
    // and not from where the point is.
    solidPipe("other", 0, 1);
    component("flange", "oc-100", 1.0, 1.1, 2, 0, 0, 0);
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* text;
    } cases[] = {
        {"Escape at the object", {escape()}, "Cut cancelled."},
        {"not a pipe or section", {on("flange", v(1.05, 0, 0))}, "Not a pipe or section"},
        {"another pipe at the first end", {on("p", v(0.5, 0, 0)), on("other", v(0.2, 0, 0))}, "Cut cancelled - point must be on the object to be cut"},
        {"Escape at the second end", {on("p", v(0.5, 0, 0)), on("p", v(0.2, 0, 0)), escape()}, "Cut cancelled - point must be on the object to be cut"},
    };
    // The cases share one node, as each of them has to leave it unchanged. The two pipes would be
    // three after any cut.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.steps);
        EXPECT_EQ(window->cutObject(), 0);
        EXPECT_TRUE(allStepsTaken());
        EXPECT_EQ(lastStatus(), c.text);
        EXPECT_EQ(nodePipes().size(), 2u);
    }
}

TEST_F(PipeCuttingTest, ASectionIsCutIntoTwoSectionsWithTheGapBetweenThePicks)
{
    // Picks on the flange face are taken onto the section's line.
    beam("b", 2.0);
    // With h 0.3 the flange face is at z = 0.15. The x offsets of 0.05 and -0.05 have to vanish,
    // and only y counts, which removes the stretch from -0.8 to -1.2.
    script({on("b", v(0, -1.0, 0.15)), on("b", v(0.05, -0.8, 0.15)), on("b", v(-0.05, -1.2, 0.15))});
    ASSERT_EQ(window->cutObject(), 1);
    EXPECT_TRUE(allStepsTaken());
    EXPECT_NE(statusText().find("Select the endpoint of the first new section."), std::string::npos);
    EXPECT_NE(statusText().find("Select the endpoint of the second new section."), std::string::npos);
    const std::vector<ExtrudedSection*> sections = nodeSections();
    ASSERT_EQ(sections.size(), 2u);
    // Each piece spans one side of the gap, 0.8 long and 0.8 long.
    std::vector<std::pair<double, double>> spans;
    for (ExtrudedSection* s : sections) {
        const Vector a = startOf(s), b = endOf(s);
        EXPECT_NEAR(a.x, 0, 1e-6);
        EXPECT_NEAR(b.x, 0, 1e-6);
        // Stored as upper and lower y, so it does not matter which end of a piece is its start.
        spans.emplace_back(std::max(a.y, b.y), std::min(a.y, b.y));
    }
    // Sorting by the upper end puts the lower piece, from -1.2 to -2.0, first, so the checks do
    // not depend on the order of the pieces in the node.
    std::sort(spans.begin(), spans.end());
    EXPECT_NEAR(spans[0].first, -1.2, 1e-6);
    EXPECT_NEAR(spans[0].second, -2.0, 1e-6);
    EXPECT_NEAR(spans[1].first, 0.0, 1e-6);
    EXPECT_NEAR(spans[1].second, -0.8, 1e-6);
}

TEST_F(PipeCuttingTest, AnotherSectionPickedForAnEndEndsTheCutAndCutsNothing)
{
    beam("b", 2.0);
    beam("other", 2.0, 3.0);
    // The second beam runs from y = -3 to -5, so -4 is a point on it and the cut ends at the first
    // end point.
    script({on("b", v(0, -1.0, 0.15)), on("other", v(0, -4.0, 0.15))});
    EXPECT_EQ(window->cutObject(), 0);
    EXPECT_TRUE(allStepsTaken());
    EXPECT_EQ(lastStatus(), "Cut cancelled - point must be on the object to be cut");
    EXPECT_EQ(nodeSections().size(), 2u);
}

TEST_F(PipeCuttingTest, OnlyPipesAndTheStraightSectionsAreCut)
{
    // The word is the one the prompts use for the object, and a null answer marks a type that is
    // not cut.
    EXPECT_STREQ(cutObjectWord(ArPIPE), "pipe");
    for (int type : {ArSQUARE_SECTION, ArUNIVERSAL_BEAM, ArUNIVERSAL_COLUMN, ArCHANNEL, ArANGLE, ArROUND_SECTION})
        EXPECT_STREQ(cutObjectWord(type), "section") << type;
    for (int type : {ArTBEAM, ArUSER_DEFINED_PROFILE, ArPLANE, ArCONE, ArSTANDARD_COMPONENT})
        EXPECT_EQ(cutObjectWord(type), nullptr) << type;
}

}  // namespace
