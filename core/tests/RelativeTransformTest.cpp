/*
 * Checks transformPosition with a shift, the identity and a turn followed by a shift.
 */
#include "core/RelativeTransform.h"

#include <gtest/gtest.h>

namespace {

void expectPosition(const Vector& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
}

TEST(RelativeTransformTest, TransformPosition)
{
    const SPAtransf t = translate_transf(SPAvector(1, 2, 3));
    expectPosition(transformPosition(SPAposition(1, 1, 1), t), 2, 3, 4);
    expectPosition(transformPosition(SPAposition(1, 1, 1), SPAtransf()), 1, 1, 1);
    // The left factor acts first: (1, 0, 0) turns to (0, 1, 0), then shifts to (1, 3, 3).
    const SPAtransf turn = rotate_transf(3.14159265358979323846 / 2, SPAvector(0, 0, 1));
    expectPosition(transformPosition(SPAposition(1, 0, 0), turn * t), 1, 3, 3);
}

}  // namespace
