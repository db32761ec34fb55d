// Scan nodes on the plan (lines read back in feedback mode; X display
// needed) and turning the view about a point through a scan node.

#include "ModelTreeGlFixture.h"

#include "core/MatrixStack.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/NodeTransforms.h"
#include "tests/support/FeedbackLines.h"
#include "tests/support/OffscreenGlContext.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {
class ScanNodeDraw : public ModelTreeGlTest {};

Vector rotate(const Vector& r, const Vector& p)
{
    const double v[3] = {r.x, r.y, r.z};
    double m[9];
    rotvec2mat(v, m);
    Vector out;
    mxform33(m, p, out);
    return out;
}
}  // namespace

TEST_F(ScanNodeDraw, ThePlanShowsACrossAtTheNodesWorldPosition)
{
    threeDrawMulti_c window(false);
    RotVkNode* v = addViewpoint(window, "V");
    v->setTransform(Vector(0, 0, std::numbers::pi / 2), Vector(1, 0, 0));
    v->refreshMatrices();
    auto* scan = new ImageNode(&window, v, "ImageNode");
    scan->setTransform(Vector(), Vector(1, 0, 0));
    scan->refreshMatrices();
    const std::vector<FeedbackLine> lines = linesDrawnInFeedback(4.0, 1000, [&] { scan->drawOnPlan(0); });
    ASSERT_EQ(lines.size(), 2u);
    // World position (1, 1): the viewpoint turns the node's x offset onto y.
    EXPECT_NEAR(lines[0].x0, 0.5, 1e-2);
    EXPECT_NEAR(lines[0].x1, 1.5, 1e-2);
    EXPECT_NEAR(lines[0].y0, 1.0, 1e-2);
    EXPECT_FLOAT_EQ(lines[0].r, 1.0f);
    EXPECT_FLOAT_EQ(lines[0].g, 0.0f);
    EXPECT_NEAR(lines[1].x0, 1.0, 1e-2);
    EXPECT_NEAR(lines[1].y0, 0.5, 1e-2);
    EXPECT_NEAR(lines[1].y1, 1.5, 1e-2);
    EXPECT_FLOAT_EQ(lines[1].g, 1.0f);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f) << "the colour is left red";
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    // A hidden node draws nothing.
    scan->setVisible(false);
    EXPECT_TRUE(linesDrawnInFeedback(4.0, 1000, [&] { scan->drawOnPlan(0); }).empty());
}

TEST_F(ScanNodeDraw, TurningAboutAPointTakesTheViewpointIntoAccount)
{
    threeDrawMulti_c window(false);
    RotVkNode* v = addViewpoint(window, "V");
    const Vector rp(0, 0, std::numbers::pi / 2), tp(1, 2, 0);
    v->setTransform(rp, tp);
    v->refreshMatrices();
    auto* scan = new ImageNode(&window, v, "ImageNode");
    const Vector r(0.3, 0, 0), t(2, 0, 1);
    scan->setTransform(r, t);
    scan->refreshMatrices();
    const Vector angles(0, 0.5, 0), point(5, 6, 7);
    scan->rotateAbout(angles, point);
    Vector vr, vt;
    rigidTransformFromMatrices(window.getViewRotation(), window.getViewTranslation(), vr, vt);
    // The node's origin in the world goes to the point ...
    const Vector origin = rotate(rp, t) + tp;
    const Vector placed = rotate(vr, origin) + vt;
    EXPECT_NEAR(placed.x, point.x, 1e-9);
    EXPECT_NEAR(placed.y, point.y, 1e-9);
    EXPECT_NEAR(placed.z, point.z, 1e-9);
    // ... and the node's axes are turned by the angles.
    for (const Vector& axis : {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)}) {
        const Vector seen = rotate(vr, rotate(rp, rotate(r, axis)));
        const Vector wanted = rotate(angles, axis);
        EXPECT_NEAR(seen.x, wanted.x, 1e-9);
        EXPECT_NEAR(seen.y, wanted.y, 1e-9);
        EXPECT_NEAR(seen.z, wanted.z, 1e-9);
    }
}
