// Outline geometry of the lasso, the outline pick and the rubber band.
#include "modeller/view3d/Lasso.h"

#include "modeller/model/ModelServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// All outlines here are flat: z is 0, and the points keep the order given, since the geometry
// calls read that order as the path of the edges.
std::vector<Vector> pts(std::initializer_list<std::pair<double, double>> xy)
{
    std::vector<Vector> out;
    for (auto [x, y] : xy) out.emplace_back(x, y, 0);
    return out;
}

TEST(LassoTest, ControlSnapsThePointerToTheNearestOf22AndAHalfDegrees)
{
    // The offsets are relative to the anchor. The pointer keeps its distance from the anchor but
    // takes the nearest direction, and the result is cut to whole pixels, not rounded: (5, 8) lies
    // at 58 degrees, past the halfway mark of 56.25, so it goes to 67.5 degrees, and (3.61, 8.71)
    // becomes (3, 8).
    struct Case {
        const char* name;
        int dx, dy;
        int x, y;
    } cases[] = {
        {"horizontal", 10, 1, 10, 0},
        {"22.5 degrees", 10, 5, 10, 4},  // r = 11.18: (10.33, 4.28)
        {"45 degrees at the same distance", 10, 10, 10, 10},
        {"67.5 degrees", 5, 8, 3, 8},  // r = 9.43: (3.61, 8.71)
        {"vertical", 1, 10, 0, 10},
        {"vertical for no dx", 0, -7, 0, -7},
        {"the pointer's directions kept", -10, -10, -10, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An anchor away from the origin shows that the snap works on the difference to it. x and
        // y are passed in and overwritten.
        int x = 100 + c.dx, y = 200 + c.dy;
        snapToAnchor(x, y, 100, 200);
        EXPECT_EQ(x, 100 + c.x);
        EXPECT_EQ(y, 200 + c.y);
    }
}

TEST(LassoTest, RubberBandCornerLiesOnThePointersSideOfTheDiagonal)
{
    // Level or upright anchors leave no rectangle to choose a corner from, so the middle of the
    // two is expected and the pointer has no effect. 11 / 2 = 5.5 gives 5.
    struct Case {
        const char* name;
        Vector a, b, pointer, corner;
    } cases[] = {
        {"horizontal anchors", {0, 0, 0}, {10, 0, 0}, {3, 7, 0}, {5, 0, 0}},
        {"vertical anchors", {0, 0, 0}, {0, 10, 0}, {3, 7, 0}, {0, 5, 0}},
        {"below the diagonal", {0, 0, 0}, {10, 10, 0}, {8, 1, 0}, {10, 0, 0}},
        {"above the diagonal", {0, 0, 0}, {10, 10, 0}, {1, 8, 0}, {0, 10, 0}},
        {"odd midpoint truncated", {0, 0, 0}, {11, 0, 0}, {3, 7, 0}, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector r = rubberBandCorner(c.a, c.b, c.pointer);
        EXPECT_EQ(r.x, c.corner.x);
        EXPECT_EQ(r.y, c.corner.y);
    }
}

TEST(LassoTest, SelfIntersectionOfOpenAndClosedOutlines)
{
    // Contact counts as crossing: a folded edge, a repeated point and a vertex lying on another
    // edge are all reported. In the closing edge case the edge from (20, 5) back to (0, 5) meets
    // the edge at x = 10 in (10, 5), which is why the same points pass when open.
    struct Case {
        const char* name;
        std::vector<Vector> points;
        bool closed;
        bool crossing;
    } cases[] = {
        {"two points never cross", pts({{0, 0}, {10, 0}}), true, false},
        {"square", pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), true, false},
        {"bow tie closed", pts({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), true, true},
        {"bow tie open: its last edge crosses the first", pts({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), false, true},
        {"open zig-zag", pts({{0, 0}, {10, 10}, {10, 0}}), false, false},
        {"open polyline that closing would cross", pts({{0, 0}, {10, 0}, {10, 10}, {5, -5}}), false, true},
        {"closing edge across a middle edge", pts({{0, 5}, {10, 0}, {10, 10}, {20, 5}}), true, true},
        {"the same open", pts({{0, 5}, {10, 0}, {10, 10}, {20, 5}}), false, false},
        {"folding back", pts({{0, 0}, {10, 0}, {5, 0}}), false, true},
        {"flat triangle", pts({{0, 0}, {10, 0}, {5, 0}}), true, true},
        {"repeated point", pts({{0, 0}, {10, 0}, {10, 0}, {0, 10}}), true, true},
        {"touching vertex", pts({{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isOutlineSelfIntersecting(c.points, c.closed), c.crossing);
    }
}

TEST(LassoTest, InsidePolygonCountsASharedVertexOnce)
{
    const std::vector<Vector> square = pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(isInsidePolygon(square, Vector(5, 5, 0)), 1);
    EXPECT_EQ(isInsidePolygon(square, Vector(15, 5, 0)), 0);
    // An empty outline has no edge to meet, so the answer is outside.
    EXPECT_EQ(isInsidePolygon({}, Vector(0, 0, 0)), 0);
    // A diamond: the ray at the level of the left and right vertices meets
    // the right vertex (shared by two edges) once.
    const std::vector<Vector> diamond = pts({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    EXPECT_EQ(isInsidePolygon(diamond, Vector(5, 5, 0)), 1);
    // From x = -1 the ray meets the left and the right vertex. Each counts once, which makes two
    // crossings and so outside; counting one of them twice would turn the answer round.
    EXPECT_EQ(isInsidePolygon(diamond, Vector(-1, 5, 0)), 0);
    // Bottom edge level: inside (half-open), top edge level: outside.
    EXPECT_EQ(isInsidePolygon(square, Vector(5, 0, 0)), 1);
    EXPECT_EQ(isInsidePolygon(square, Vector(5, 10, 0)), 0);
}

TEST(LassoTest, RoundedCornerIsOfferedOnlyWhenBothTangentsLieOnTheirEdges)
{
    // Corner at the origin between the edges to (10, 0) and (0, 10).
    Vector centre, t1, t2;
    // The last argument asks for the check that the tangents lie on the edges. With a right angle
    // the bisector is x = y, so (4, 3) is moved to ((4 + 3) / 2, (4 + 3) / 2).
    ASSERT_TRUE(roundCornerPoints(Vector(4, 3, 0), Vector(10, 0, 0), Vector(0, 0, 0), Vector(0, 10, 0), centre, t1,
                                  t2, true));
    // The pointer goes onto the bisector: (3.5, 3.5); the tangents on the edges.
    EXPECT_NEAR(centre.x, 3.5, 1e-9);
    EXPECT_NEAR(centre.y, 3.5, 1e-9);
    EXPECT_NEAR(t1.x, 3.5, 1e-9);
    EXPECT_NEAR(t1.y, 0, 1e-9);
    EXPECT_NEAR(t2.x, 0, 1e-9);
    EXPECT_NEAR(t2.y, 3.5, 1e-9);
    // Too far out: the tangents fall beyond the edges.
    EXPECT_FALSE(roundCornerPoints(Vector(30, 30, 0), Vector(10, 0, 0), Vector(0, 0, 0), Vector(0, 10, 0), centre,
                                   t1, t2, true));
    // The same pointer is accepted without the check, although its tangents at 30 lie beyond the
    // edge length of 10.
    EXPECT_TRUE(roundCornerPoints(Vector(30, 30, 0), Vector(10, 0, 0), Vector(0, 0, 0), Vector(0, 10, 0), centre,
                                  t1, t2, false));
}

TEST(LassoTest, ArcRunsInStepsOfAtMostTenDegreesFromStartToEnd)
{
    const std::vector<Vector> quarter = arcPoints(Vector(0, 0, 0), Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, 1, 0));
    // Both ends are included, hence one point more than there are steps.
    ASSERT_EQ(quarter.size(), 10u);  // 9 steps of 10 degrees
    EXPECT_NEAR(quarter.back().x, 0, 1e-9);
    EXPECT_NEAR(quarter.back().y, 1, 1e-9);
    for (const Vector& p : quarter) EXPECT_NEAR(std::sqrt(p * p), 1.0, 1e-9);
    // The other way round: the turn direction is reversed.
    const std::vector<Vector> back = arcPoints(Vector(0, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0), Vector(1, 0, 0));
    EXPECT_NEAR(back.back().x, 1, 1e-9);
    EXPECT_NEAR(back.back().y, 0, 1e-9);
    // The first step back from 90 degrees lands on 80, where x = cos 80 = sin 10; pi / 18 is 10
    // degrees.
    EXPECT_NEAR(back[1].x, std::sin(std::acos(-1.0) / 18), 1e-9);
}

// The callback is a plain function and can capture nothing, so its answer and its record are kept
// at namespace level.
int answerOfQuestion = 1;
std::vector<std::string> askedQuestions;
int answerQuestion(const char* text, int kind)
{
    // Messages of another kind get the same answer but are not recorded, so the count below covers
    // questions alone.
    if (kind == 2) askedQuestions.emplace_back(text);
    return answerOfQuestion;
}

TEST(LassoTest, OutlinePickRefusesCrossingVerticesAndAsksAboutTooFew)
{
    OutlinePick pick;
    EXPECT_FALSE(pick.removeLastVertex());  // the middle button with no vertex
    ASSERT_TRUE(pick.addVertex(0, 0));
    EXPECT_FALSE(pick.removeLastVertex());  // nor with a single one
    ASSERT_TRUE(pick.addVertex(10, 0));
    EXPECT_EQ(pick.ending(), OutlinePick::Ending::tooFew);

    // The callback is shared by the whole program, so the earlier one is kept and put back at the
    // end.
    auto previous = setMessageCallback(answerQuestion);
    askedQuestions.clear();
    answerOfQuestion = 1;  // OK: go on picking
    EXPECT_FALSE(finishOutline(pick));
    answerOfQuestion = 0;  // Cancel: the pick ends with the two vertices
    EXPECT_TRUE(finishOutline(pick));
    ASSERT_EQ(askedQuestions.size(), 2u);
    EXPECT_EQ(askedQuestions[0], tooFewVerticesText);

    ASSERT_TRUE(pick.addVertex(10, 10));
    ASSERT_TRUE(pick.addVertex(20, 10));
    // Back across the first edge: refused, the last accepted vertex stays.
    EXPECT_FALSE(pick.addVertex(5, -5));
    // The refused edge from (20, 10) to (5, -5) meets the outline at (10, 0), and contact is
    // enough to refuse it.
    EXPECT_EQ(pick.vertices().size(), 4u);
    ASSERT_TRUE(pick.addVertex(20, 5));
    // Closing it would cross the edge at x = 10.
    EXPECT_EQ(pick.ending(), OutlinePick::Ending::crossing);
    EXPECT_FALSE(finishOutline(pick));
    // Two removals are needed: with (20, 10) still there, the closing edge to (0, 0) would cross x
    // = 10 at y = 5. The triangle that remains closes without contact.
    ASSERT_TRUE(pick.removeLastVertex());
    ASSERT_TRUE(pick.removeLastVertex());
    EXPECT_EQ(pick.ending(), OutlinePick::Ending::done);
    EXPECT_TRUE(finishOutline(pick));
    setMessageCallback(previous);
}

}  // namespace
