// The manipulator drawn into a real GL context (an off-screen GLX buffer
// under the test run's X display), its pixels read back.

#include "modeller/view3d/ManipulatorShapes.h"
#include "modeller/view3d/ShapeChain.h"
#include "modeller/view3d/TransformFrame.h"

// Before Xlib, whose None and Bool macros gtest's names would meet.
#include <gtest/gtest.h>

#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int side = 96;

// A double-buffered pixel buffer drawn into and read from its back buffer.
bool openBackBuffer(testsupport::ScopedGlxPixelBuffer& gl)
{
    if (!gl.open(side, side, {.doubleBuffered = true}))
        return false;
    glViewport(0, 0, side, side);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    return true;
}

std::vector<unsigned char> pixels()
{
    std::vector<unsigned char> p(side * side * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// An orthographic view of [-2, 2]^2, the scene turned so that no axis is
// seen end-on and no ring edge-on.
void obliqueView()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(25, 1, 0, 0);
    glRotated(-35, 0, 1, 0);
}

std::unique_ptr<ShapeChain> unitChain()
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto chain = std::make_unique<ShapeChain>(nullptr, Vector(), Vector(), Vector(2, 2, 2), identity);
    chain->settings().setManipulateOnly(true);
    return chain;
}

}  // namespace

TEST(ManipulatorDrawing, APickPassWithOnlyTheXAxesHoldsTheAxisAndTheRing)
{
    testsupport::ScopedGlxPixelBuffer gl;
    if (!openBackBuffer(gl))
        GTEST_SKIP() << "no X display with GLX pixel buffers";
    obliqueView();
    auto chain = unitChain();
    chain->settings().setTranslationAxes(true, false, false);
    chain->settings().setRotationAxes(true, false, false);
    chain->kind = 2;
    chain->drawPickPass();
    glFinish();
    const std::vector<unsigned char> image = pixels();
    const int axisId = chain->getFrame()->translationHandle(0)->id;
    const int ringId = chain->getFrame()->rotationHandle(0)->id;
    std::set<int> ids;
    int axisPixel = -1, blankPixel = -1;
    for (int i = 0; i < side * side; ++i) {
        const int id = image[4 * i] | (image[4 * i + 1] << 8) | (image[4 * i + 2] << 16);
        if (id == 0xFFFFFF) {
            blankPixel = i;
            continue;
        }
        ids.insert(id);
        if (id == axisId)
            axisPixel = i;
    }
    EXPECT_EQ(ids, (std::set<int>{axisId, ringId}));
    ASSERT_GE(axisPixel, 0);
    ASSERT_GE(blankPixel, 0);
    // Picking under the mouse reads the same pass (mouse y from the top).
    chain->mouseX = axisPixel % side;
    chain->mouseY = side - 1 - axisPixel / side;
    EXPECT_EQ(chain->pickAtMouse(), axisId);
    chain->mouseX = blankPixel % side;
    chain->mouseY = side - 1 - blankPixel / side;
    EXPECT_EQ(chain->pickAtMouse(), 0);
}

TEST(ManipulatorDrawing, AFaceListIsMadeOnItsFirstDrawWhichShowsTheFace)
{
    testsupport::ScopedGlxPixelBuffer gl;
    if (!openBackBuffer(gl))
        GTEST_SKIP() << "no X display with GLX pixel buffers";
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    auto chain = unitChain();
    FaceObject* face = chain->getFrame()->getFace(0);  // the +z face, facing the viewer
    for (int pass = 0; pass < 2; ++pass) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(0.0f, 0.0f, 1.0f);
        face->drawCached();
        EXPECT_GT(face->listId, 0);
        GLint depthFunction = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
        EXPECT_EQ(depthFunction, GL_LEQUAL);
        const std::vector<unsigned char> image = pixels();
        const int centre = 4 * (side / 2 * side + side / 2);
        EXPECT_GT(image[centre + 2], 200) << "pass " << pass;  // blue inside
        // The outline is yellow.
        bool yellow = false;
        for (int column = side / 4 - 1; column <= side / 4; ++column) {
            const int edge = 4 * (side / 2 * side + column);
            yellow |= image[edge] > 200 && image[edge + 1] > 200 && image[edge + 2] < 50;
        }
        EXPECT_TRUE(yellow) << "pass " << pass;
    }
    chain.reset();  // its display lists go with the context still current
}

TEST(ManipulatorDrawing, TheChainDrawsTheGizmoAndRestoresTheState)
{
    testsupport::ScopedGlxPixelBuffer gl;
    if (!openBackBuffer(gl))
        GTEST_SKIP() << "no X display with GLX pixel buffers";
    obliqueView();
    auto chain = unitChain();
    chain->kind = 2;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glLineWidth(2.0f);
    chain->draw();
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LESS);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
    // Red, green and blue handles and the white centre all show.
    const std::vector<unsigned char> image = pixels();
    bool red = false, green = false, blue = false;
    for (int i = 0; i < side * side; ++i) {
        const unsigned char r = image[4 * i], g = image[4 * i + 1], b = image[4 * i + 2];
        red |= r > 200 && g < 50 && b < 50;
        green |= g > 200 && r < 50 && b < 50;
        blue |= b > 200 && r < 50 && g < 50;
    }
    EXPECT_TRUE(red && green && blue);
    const int centre = 4 * (side / 2 * side + side / 2);
    EXPECT_GT(image[centre], 200);
    EXPECT_GT(image[centre + 1], 200);
    EXPECT_GT(image[centre + 2], 200);
    // Hidden with D, nothing is drawn.
    chain->onKeyPress(ShapeChain::keyD);
    glClear(GL_COLOR_BUFFER_BIT);
    chain->draw();
    const std::vector<unsigned char> hidden = pixels();
    EXPECT_EQ(hidden[centre], 0);
}
