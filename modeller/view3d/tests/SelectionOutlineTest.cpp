// The outline a lasso gives: its points on the near plane, the eye as its
// position.

#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/SingleScanWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SelectionOutlineTest : public EntityTest {};

TEST_F(SelectionOutlineTest, ALassoOfThreePointsGivesThreeNearPlanePointsAndTheEye)
{
    application();
    threeDrawMulti_c window(true);
    // Destroyed before the window because it is declared later, which is why the window is
    // detached from it at the end.
    OglClass widget(&window);
    window.setOglClass(&widget);
    widget.resize(200, 200);
    window.setPerspective(true);
    // The eye stands 10 units back on the y axis and looks along +y with z up.
    window.setEyePosition(0, -10, 0);
    window.setViewpoint(Vector(0, 1, 0), Vector(0, 0, 1));
    widget.setViewDistance(10);

    // The fractions are there to tell truncating from rounding: 20.7 must come back as 20, where
    // rounding would give 21.
    const std::vector<Vector> lasso = {Vector(20.7, 30.2, 0), Vector(150.9, 40, 0), Vector(100, 180.5, 0)};
    const std::unique_ptr<SelectionOutline> outline = makeSelectionOutline(window, lasso);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->pointCount(), 3);
    EXPECT_EQ(outline->flag, 0);
    const Vector eye = window.getEyePosition();
    EXPECT_NEAR(outline->viewerPosition.x, eye.x, 1e-9);
    EXPECT_NEAR(outline->viewerPosition.y, eye.y, 1e-9);
    EXPECT_NEAR(outline->viewerPosition.z, eye.z, 1e-9);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each point lies where the truncated pixel images, on the near plane.
        const Vector back = window.projectToScreen(outline->points[i]);
        EXPECT_NEAR(back.x, std::trunc(lasso[i].x), 1e-6);
        EXPECT_NEAR(back.y, std::trunc(lasso[i].y), 1e-6);
        EXPECT_NEAR(back.z, 0.0, 1e-6);
    }
    window.setOglClass(nullptr);
}

}  // namespace
