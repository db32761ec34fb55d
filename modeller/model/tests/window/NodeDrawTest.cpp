// Nodes drawn in a legacy GL context (X display needed): the lines are read
// back in feedback mode.

#include "ModelTreeGlFixture.h"

#include "tests/support/FeedbackLines.h"
#include "tests/support/OffscreenGlContext.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {
class NodeDraw : public ModelTreeGlTest {
protected:
    using Line = FeedbackLine;

    // Runs draw in feedback mode over the square [-2, 2]^2 drawn 1000 pixels wide.
    template <class F>
    static std::vector<Line> feedbackLines(F draw)
    {
        return linesDrawnInFeedback(2.0, 1000, draw);
    }
};
}  // namespace

TEST_F(NodeDraw, AxesOfTheWorldViewAndOfAPlacedViewpoint)
{
    threeDrawMulti_c window(false);
    window.setNodeAxesShown(true);
    RotVkNode* viewpoint = addViewpoint(window, "V");
    viewpoint->setTransform(Vector(0, 0, std::numbers::pi / 2), Vector(1, 0, 0));
    viewpoint->refreshMatrices();
    const std::vector<Line> lines = feedbackLines([&] { window.getRootNode()->draw3D(0); });
    ASSERT_EQ(lines.size(), 8u);
    // World view: +x red, +y green, +z blue (seen end on), -x white, all 0.5 long.
    EXPECT_NEAR(lines[0].x1, 0.5, 1e-2);
    EXPECT_FLOAT_EQ(lines[0].r, 1.0f);
    EXPECT_NEAR(lines[1].y1, 0.5, 1e-2);
    EXPECT_FLOAT_EQ(lines[1].g, 1.0f);
    EXPECT_NEAR(lines[3].x1, -0.5, 1e-2);
    EXPECT_FLOAT_EQ(lines[3].b, 1.0f);
    // The viewpoint's frame: origin at (1, 0), its x along world y.
    EXPECT_NEAR(lines[4].x0, 1.0, 1e-2);
    EXPECT_NEAR(lines[4].y0, 0.0, 1e-2);
    EXPECT_NEAR(lines[4].x1, 1.0, 1e-2);
    EXPECT_NEAR(lines[4].y1, 0.5, 1e-2);
    EXPECT_FLOAT_EQ(lines[4].r, 1.0f);
    EXPECT_NEAR(lines[5].x1, 0.5, 1e-2);  // its y along world -x
    EXPECT_NEAR(lines[5].y1, 0.0, 1e-2);

    // The viewing node draws its long yellow -x line; hidden nodes draw nothing.
    window.setViewpointNode(viewpoint);
    const std::vector<Line> highlighted = feedbackLines([&] { window.getRootNode()->draw3D(0); });
    ASSERT_EQ(highlighted.size(), 8u);
    EXPECT_NEAR(highlighted[7].y1, -1.5, 1e-2);
    EXPECT_FLOAT_EQ(highlighted[7].r, 1.0f);
    EXPECT_FLOAT_EQ(highlighted[7].g, 1.0f);
    viewpoint->setVisible(false);
    EXPECT_EQ(feedbackLines([&] { window.getRootNode()->draw3D(0); }).size(), 4u);
    window.setNodeAxesShown(false);
    EXPECT_TRUE(feedbackLines([&] { window.getRootNode()->draw3D(0); }).empty());
}

TEST_F(NodeDraw, MarkerCrossIsThreeLines)
{
    const std::vector<Line> lines = feedbackLines([] { RotVkNode::drawMarkerCross(Vector(1, 1, 0), 0, 1, 0); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0].x0, 0.9, 1e-2);
    EXPECT_NEAR(lines[0].x1, 1.1, 1e-2);
    EXPECT_NEAR(lines[1].y0, 0.9, 1e-2);
    EXPECT_FLOAT_EQ(lines[2].g, 1.0f);
}
