// The pipe end tools: a mitre between two pipes, moving a pipe end along its
// axis and moving a picked end to a new point.
#include "ToolRunFixture.h"

#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/tools3d/PipeEnds.h"

#include <cmath>

namespace {

// Changes pipe ends through the window's tools and checks the resulting end points or the extent
// of the cut body. The mitre takes two picked pipes, finds the directions of the cutting plane
// with mitreDirections and trims both bodies. The two end tools take a pipe and then a target
// point, and the pick's position along the pipe decides which end moves. Refused and cancelled
// runs answer 0 and report through the status line or a message box.
class PipeEndsTest : public ToolRunTest {
public:
    PipeObject* solidPipe(const char* name, const Vector& a, const Vector& b)
    {
        auto* p = new PipeObject(a, b, 0.05, node, name, nullptr);
        node->getObjectList().addTail(p);
        return p;
    }
    static std::pair<Vector, Vector> box(PipeObject* p)
    {
        // The limits start inverted, so the result is right whether getBodyBox replaces them or
        // widens them. It takes the maximum first, while this function answers the minimum first.
        Vector max(-1e9, -1e9, -1e9), min(1e9, 1e9, 1e9);
        p->getBodyBox(max, min);
        return {min, max};
    }
};

TEST_F(PipeEndsTest, TheMitreBisectsTheCorner)
{
    Vector n, w;
    // The directions lead away from the corner. Here n is their cross product, (-1, 0, 0) x (0, 1,
    // 0) = (0, 0, -1), and w their normalised sum, (-1, 1, 0) / sqrt(2), which halves the angle
    // between them.
    ASSERT_TRUE(mitreDirections(v(-1, 0, 0), v(0, 1, 0), n, w));
    EXPECT_NEAR(n.z, -1, 1e-12);
    EXPECT_NEAR(w.x, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(w.y, std::sqrt(0.5), 1e-12);
    // Opposite directions have no corner to bisect. The lengths 1 and 2 differ, so the test for
    // parallels must not depend on unit vectors.
    EXPECT_FALSE(mitreDirections(v(1, 0, 0), v(-2, 0, 0), n, w));
}

TEST_F(PipeEndsTest, TwoPipesShortOfTheirCornerMeetInAMitre)
{
    // Along x up to 0.8 and along y from 0.2: their axes meet at (1, 0, 0).
    PipeObject* a = solidPipe("a", v(0, 0, 0), v(0.8, 0, 0));
    PipeObject* b = solidPipe("b", v(1, 0.2, 0), v(1, 1, 0));
    // Both picks lie on the pipes' surfaces, at a distance of one radius from their axes.
    script({on("a", v(0.4, 0.05, 0)), on("b", v(1.05, 0.6, 0))});
    ASSERT_EQ(window->intersectTwoPipes(), 1);
    EXPECT_EQ(lastStatus(), "Done.");
    // The mitre plane x + y = 1 through the corner: each pipe reaches it on
    // its outer side (one radius beyond the corner) and stops short of the
    // corner by a radius on its inner side.
    const auto [aMin, aMax] = box(a);
    EXPECT_NEAR(aMin.x, 0, 1e-6);
    // The outer side of this pipe is y = -0.05, where x + y = 1 gives x = 1.05.
    EXPECT_NEAR(aMax.x, 1.05, 1e-6);
    const auto [bMin, bMax] = box(b);
    // The outer side of this pipe is x = 1.05, where the same plane gives y = -0.05.
    EXPECT_NEAR(bMin.y, -0.05, 1e-6);
    EXPECT_NEAR(bMax.y, 1, 1e-6);
    // The cutting plane is gone.
    EXPECT_EQ(listElements(node->getObjectList()).size(), 2u);
}

TEST_F(PipeEndsTest, ParallelPipesAreRefused)
{
    PipeObject* a = solidPipe("a", v(0, 0, 0), v(1, 0, 0));
    solidPipe("b", v(0, 1, 0), v(1, 1, 0));
    script({on("a", v(0.5, 0, 0)), on("b", v(0.5, 1, 0))});
    EXPECT_EQ(window->intersectTwoPipes(), 0);
    // This refusal is shown in a message box, unlike the cancels and the standard pipes, which are
    // told on the status line.
    EXPECT_TRUE(boxShown("The pipes are parallel: they have no meeting point.\nPipe intersection cancelled."));
    EXPECT_NEAR(endOf(a).x, 1, 1e-9);
}

TEST_F(PipeEndsTest, StandardPipesAndCancelsEndTheIntersection)
{
    solidPipe("a", v(0, 0, 0), v(1, 0, 0));
    PipeObject* standard = solidPipe("standard", v(2, 0.2, 0), v(2, 1, 0));
    // The key string is what makes a pipe a standard one for this tool. Pipe "a" has none and is
    // accepted as the first pick.
    standard->setKeyStringText("da-0.1");
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* text;
    } cases[] = {
        {"Escape first", {escape()}, "Pipe intersection cancelled."},
        {"Escape second", {on("a", v(0.5, 0, 0)), escape()}, "Pipe intersection cancelled."},
        {"a standard pipe first", {on("standard", v(2, 0.5, 0))}, "Cannot do this operation on a standard pipe"},
        {"a standard pipe second", {on("a", v(0.5, 0, 0)), on("standard", v(2, 0.5, 0))}, "Cannot do this operation on a standard pipe"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A standard pipe is refused as soon as it is picked, so the case that picks it first has
        // no second step.
        script(c.steps);
        EXPECT_EQ(window->intersectTwoPipes(), 0);
        EXPECT_EQ(lastStatus(), c.text);
    }
}

TEST_F(PipeEndsTest, TheNearerEndMovesAlongTheAxisAndEmptyBackgroundIsNotACancel)
{
    PipeObject* p = solidPipe("p", v(0, 0, 0), v(1, 0, 0));
    // A middle click in space answers its point as picked.
    script({on("p", v(0.9, 0.05, 0)), empty(v(1.5, 0, 0), Qt::MiddleButton)});
    // The pick at x = 0.9 is nearer to the end at 1 than to the start at 0, so the end goes to 1.5
    // and the start stays.
    ASSERT_EQ(window->movePipeEnd(ArPIPE, "Pipe"), 1);
    EXPECT_NEAR(startOf(p).x, 0, 1e-9);
    EXPECT_NEAR(endOf(p).x, 1.5, 1e-9);
    EXPECT_NE(statusText().find("Pipe modification: done."), std::string::npos);

    messages().clear();
    script({on("p", v(0.2, 0.05, 0)), empty()});
    // A plain click in empty space gives no point, so the tool answers 0 with a box. The cancel
    // text is kept for Escape, as the next run shows.
    EXPECT_EQ(window->movePipeEnd(ArPIPE, "Pipe"), 0);
    EXPECT_TRUE(boxShown("Nothing selected!\nPlease select an object or point."));
    EXPECT_EQ(statusText().find("Pipe modification cancelled."), std::string::npos);

    script({on("p", v(0.2, 0.05, 0)), escape()});
    EXPECT_EQ(window->movePipeEnd(ArPIPE, "Pipe"), 0);
    EXPECT_EQ(lastStatus(), "Pipe modification cancelled.");
    // Neither of the two failed runs may have moved the end from where the first one put it.
    EXPECT_NEAR(endOf(p).x, 1.5, 1e-9);
}

TEST_F(PipeEndsTest, ManualExtensionStartsAgainOnAPlaneAndMovesThePickedEnd)
{
    PipeObject* p = solidPipe("p", v(0, 0, 0), v(1, 0, 0));
    // A unit square at z = 0, well away from the pipe, so the first pick cannot be taken for one
    // on the pipe.
    const SPAposition corners[4] = {SPAposition(3, 0, 0), SPAposition(4, 0, 0), SPAposition(4, 1, 0),
                                    SPAposition(3, 1, 0)};
    auto* plane = new PlaneObject(makePolygonSheet(corners, 4), node, ArPLANE);
    plane->setName("plane");
    node->getObjectList().addTail(plane);
    // The plane is not an object this tool extends, so its pick is used up and the tool asks
    // again. The pick at x = 0.1 then chooses the near end, and the middle click gives its new
    // place.
    script({on("plane", v(3.5, 0.5, 0)), on("p", v(0.1, 0.05, 0)), empty(v(-0.5, 0.05, 0), Qt::MiddleButton)});
    ASSERT_EQ(window->extendEndManually(0, "pipe/section"), 1);
    EXPECT_TRUE(allStepsTaken());
    const std::string all = statusText();
    const std::string prompt = "Select the pipe/section at the end which you want to change.";
    const std::size_t first = all.find(prompt);
    ASSERT_NE(first, std::string::npos);
    // The second search begins one character after the first hit, so it succeeds only if the
    // prompt was shown twice.
    EXPECT_NE(all.find(prompt, first + 1), std::string::npos);
    // Compared through the smaller and larger x, because the check does not care which end is the
    // start afterwards.
    EXPECT_NEAR(std::min(startOf(p).x, endOf(p).x), -0.5, 1e-9);
    EXPECT_NEAR(std::max(startOf(p).x, endOf(p).x), 1, 1e-9);

    script({on("p", v(0.1, 0.05, 0)), escape()});
    EXPECT_EQ(window->extendEndManually(0, "pipe/section"), 0);
    EXPECT_EQ(lastStatus(), "Pipe extension cancelled.");
}

}  // namespace
