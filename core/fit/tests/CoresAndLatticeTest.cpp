/*
 * Checks the fitted surface shapes through their kind numbers, parameter layouts and HTML
 * descriptions, and the cube lattice through the cells it adds as it grows. The surface tests
 * build a core from a raw parameter array or from vectors, then read its fields or its text. The
 * lattice tests depend on call order: growLevel adds the next square ring, while clear drops the
 * cubes but not the level reached.
 */
#include "fit/ConeCore.h"
#include "fit/CubeLattice.h"
#include "fit/CylinderCore.h"
#include "fit/PlaneCore.h"
#include "fit/SphereCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {
// The caller owns the array that describe returns, so unique_ptr<char[]> frees it after the copy.
// A null result becomes an empty string, because building a std::string from null is undefined.
std::string described(SurfaceCore& core)
{
    std::unique_ptr<char[]> text(core.describe(false));
    return text ? std::string(text.get()) : std::string();
}
}  // namespace

TEST(SurfaceCores, KindsAndConstructionFromParameters)
{
    const double sphere[4] = {0.5, 1, 2, 3};
    SphereCore s(sphere);
    EXPECT_EQ(s.getKind(), 3);
    EXPECT_EQ(s.radius, 0.5);
    EXPECT_EQ(s.centre.z, 3.0);
    EXPECT_EQ(getSecondDouble(s), 0.5);

    // With the first two values zero the direction is +z. The end lies one unit along it from the
    // last three values, so its z is 1 + 1 = 2.
    const double cylinder[6] = {0.0, 0.0, 0.2, 1, 1, 1};
    CylinderCore c(cylinder);
    EXPECT_EQ(c.getKind(), 2);
    EXPECT_NEAR(c.direction.z, 1.0, 1e-15);
    EXPECT_NEAR(c.end.z, 2.0, 1e-15);
    EXPECT_EQ(c.spareMarker, 1);
    CylinderCore d;
    d.copy(c);
    EXPECT_EQ(d.end.z, c.end.z);
    EXPECT_EQ(getSecondDouble(d), 0.2);

    PlaneCore p;
    EXPECT_EQ(p.getKind(), 1);
    SurfaceCore base;
    EXPECT_EQ(base.getKind(), 0);
    EXPECT_EQ(base.describe(true), nullptr);
}

TEST(SurfaceCores, PlaneDescriptionAndFlip)
{
    PlaneCore p(Vector(0, 0, 1), 2.0);
    EXPECT_EQ(described(p), "<b>Name:</b> [Class PlaneCore]<br><b>Type of fit:</b> PLANE<br><b>Normal:</b> "
                            "[0.0000, 0.0000, 1.0000]<br><b>Distance:</b> 2.0000 m<br><b>Thickness:</b> 0.0000 m");
    // Normal and distance must change sign together, or the flipped core would describe a
    // different plane. Negation is exact, so two flips restore the values without a tolerance.
    p.flip();
    EXPECT_EQ(p.normal.z, -1.0);
    EXPECT_EQ(p.distance, -2.0);
    p.flip();
    EXPECT_EQ(p.normal.z, 1.0);
    EXPECT_EQ(p.distance, 2.0);
}

TEST(SurfaceCores, SphereAndCylinderDescriptions)
{
    const double sphere[4] = {0.25, 1, 2, 3};
    SphereCore s(sphere);
    EXPECT_EQ(described(s), "<b>Name:</b> [Class SphereCore]<br><b>Type of fit:</b> SPHERE<br><b>Radius:</b> "
                            "0.2500 m<br><b>Centre:</b> [1.0000, 2.0000, 3.0000] m");
    CylinderCore c;
    c.setGeometry(0.1, Vector(0, 0, 0), Vector(0, 0, 2));
    c.direction = Vector(0, 0, 1);
    const std::string text = described(c);
    EXPECT_NE(text.find("<b>Type of fit</b>: CYLINDER<br><b>Diameter:</b> 0.2000 m<br><b>Length:</b> 2.0000 m"),
              std::string::npos);
    EXPECT_NE(text.find("<b>End:</b> [0.0000, 0.0000, 2.0000] m"), std::string::npos);
}

TEST(SurfaceCores, ConeWithoutPointsReportsZeroAndTwiceTheSlope)
{
    // The third value is the slope. Between z = 1 and z = 3 the diameters are 2 * 0.5 * 1 = 1 and
    // 2 * 0.5 * 3 = 3.
    const double cone[6] = {0, 0, 0.5, 0, 0, 0};
    ConeCore c(cone);
    EXPECT_EQ(c.getKind(), 4);
    const std::string text = described(c);
    EXPECT_NE(text.find("<b>First diameter:</b> 0.0000 m<br><b>Second diameter:</b> 1.0000 m"), std::string::npos);
    const Vector a(0, 0, 1), b(0, 0, 3);
    std::unique_ptr<char[]> span(c.describeSpan(false, &a, &b));
    EXPECT_NE(std::string(span.get()).find("<b>First diameter:</b> 1.0000 m<br><b>Second diameter:</b> 3.0000 m"),
              std::string::npos);
}

TEST(SurfaceCores, PrintingGoesThroughTheDescribeHook)
{
    PlaneCore p(Vector(1, 0, 0), 0.0);
    testing::internal::CaptureStdout();
    std::unique_ptr<char[]> text(p.describe(true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(text.get()) + "\n");
}

TEST(CubeLattice, FirstRingsInOrder)
{
    CubeLattice lattice(1, 1, 1);
    ASSERT_TRUE(lattice.growLevel());
    ASSERT_EQ(lattice.cubes.size(), 1u);
    EXPECT_EQ(lattice.cubes[0]->code, 0);
    lattice.growLevel();
    struct Cell {
        float x, y;
        int code;
    };
    // Seen with x to the right and y up, the ring starts beside the centre at (1, 0) and runs
    // clockwise to the corner (1, 1).
    const Cell expected[] = {{0, 0, 0}, {1, 0, 5}, {1, -1, 1}, {0, -1, 3}, {-1, -1, 4}, {-1, 0, 4}, {-1, 1, 1}, {0, 1, 2}, {1, 1, 1}};
    ASSERT_EQ(lattice.cubes.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(lattice.cubes[i]->centre.x, expected[i].x) << i;
        EXPECT_EQ(lattice.cubes[i]->centre.y, expected[i].y) << i;
        EXPECT_EQ(lattice.cubes[i]->code, expected[i].code) << i;
    }
    EXPECT_EQ(lattice.right, 1);
    EXPECT_EQ(lattice.bottom, -1);
    EXPECT_EQ(lattice.left, -1);
    EXPECT_EQ(lattice.top, 1);
    // Corner 1 is the maximum corner, corner 2 (the fifth) the minimum.
    EXPECT_EQ(lattice.cubes[1]->getCorner1(false).x, 1.5f);
    EXPECT_EQ(lattice.cubes[1]->getCorner2(false).y, -0.5f);
    EXPECT_EQ(lattice.cubes[1]->getCorner2(true).z, -0.5f);
}

TEST(CubeLattice, RingSizesLocksAndClearing)
{
    CubeLattice lattice(2, 2, 2);
    lattice.growLevel();
    for (int n = 2; n <= 5; ++n) {
        lattice.clear();
        lattice.growLevel();
        // Only the newest ring is present after clear, so level 2 gives 8 cubes and level 5 gives
        // 32.
        EXPECT_EQ(lattice.cubes.size(), static_cast<size_t>(8 * (n - 1))) << n;
    }
    CubeLattice locked(1, 1, 1);
    locked.setRightLocked(true);
    EXPECT_TRUE(locked.isRightLocked());
    for (int i = 0; i < 4; ++i)
        locked.growLevel();
    for (const Cube* c : locked.cubes)
        EXPECT_LE(c->centre.x, 0.0f);
    locked.setLeftLocked(true);
    locked.setTopLocked(true);
    locked.setBottomLocked(true);
    locked.clear();
    locked.growLevel();
    EXPECT_TRUE(locked.cubes.empty());
    // Four levels before the clear and one after make 5: the level advances even when locked sides
    // leave the ring empty.
    EXPECT_EQ(locked.level, 5);
}
