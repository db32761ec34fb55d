// The bend manipulator's solver: slides of the two tangent points and the
// limits that refuse them.
#include "modeller/entities/BendSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A right-angle bend of radius 0.3 at the corner (0, 0, 0) between a pipe
// from (-2, 0, 0) and one out to (0, 2, 0); pipe radius 0.1.
BendSolver rightAngle()
{
    return BendSolver(Vector(-0.3, 0, 0), Vector(-2, 0, 0), Vector(0, 0.3, 0), Vector(0, 2, 0), 0.3, 0.1,
                      std::numbers::pi / 2);
}

void expectAt(const Vector& a, double x, double y, double z)
{
    EXPECT_NEAR(a.x, x, 1e-9);
    EXPECT_NEAR(a.y, y, 1e-9);
    EXPECT_NEAR(a.z, z, 1e-9);
}

TEST(BendSolverTest, SlidingTowardsTheCornerTightensTheBend)
{
    BendSolver s = rightAngle();
    EXPECT_TRUE(s.slide(0.0));  // nothing to do, nothing changes
    EXPECT_NEAR(s.getBendRadius(), 0.3, 1e-12);
    ASSERT_TRUE(s.slide(0.1));
    EXPECT_NEAR(s.getBendRadius(), 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(s.getSlide(), 0.1);
    expectAt(s.pipe1BendEnd(), -0.2, 0, 0);
    expectAt(s.pipe2BendEnd(), 0, 0.2, 0);
    EXPECT_NEAR(s.getPipeRadius(), 0.1, 1e-12);
    EXPECT_NEAR(s.getAngle(), std::numbers::pi / 2, 1e-12);
    // A negative slide opens the bend again.
    ASSERT_TRUE(s.slide(-0.5));
    EXPECT_NEAR(s.getBendRadius(), 0.8, 1e-9);
    expectAt(s.pipe1BendEnd(), -0.8, 0, 0);
}

TEST(BendSolverTest, SlideLimits)
{
    struct Case {
        double slide;
        bool accepted;
    } cases[] = {
        {0.18, true},     // radius 0.12
        {0.19, false},    // radius 0.11: 1.1 times the pipe radius
        {0.25, false},    // tighter still
        {-1.68, true},    // 0.02 short of pipe 1's far end
        {-1.695, false},  // within 0.01 of it
        {-1.8, false},    // past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slide);
        BendSolver s = rightAngle();
        EXPECT_EQ(s.slide(c.slide), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(s.getSlide(), 0.0);
            EXPECT_NEAR(s.getBendRadius(), 0.3, 1e-12);
            expectAt(s.pipe1BendEnd(), -0.3, 0, 0);
            expectAt(s.pipe2BendEnd(), 0, 0.3, 0);
        }
    }
}

TEST(BendSolverTest, SlidesAreMeasuredFromTheLastAcceptedTotal)
{
    BendSolver s = rightAngle();
    ASSERT_TRUE(s.slide(0.1));
    EXPECT_FALSE(s.slide(0.3));  // refused: the total stays 0.1
    ASSERT_TRUE(s.slide(0.15));  // 0.05 more, not 0.15
    EXPECT_NEAR(s.getBendRadius(), 0.15, 1e-9);
    expectAt(s.pipe1BendEnd(), -0.15, 0, 0);
}

TEST(BendSolverTest, ABendThatDoesNotTurnRefusesEverySlide)
{
    BendSolver s(Vector(-0.3, 0, 0), Vector(-2, 0, 0), Vector(0.3, 0, 0), Vector(2, 0, 0), 0.3, 0.1, 0.0);
    for (double x : {0.0, 0.1, -0.1}) {
        EXPECT_FALSE(s.slide(x));
        EXPECT_TRUE(std::isfinite(s.getBendRadius()));
    }
    EXPECT_NEAR(s.getBendRadius(), 0.3, 1e-12);
}

}  // namespace
