// Rubber bands drawn with exclusive-or into the front buffer of a real GL
// context (an off-screen GLX buffer under the test run's X display).

#include "modeller/view3d/XorOverlay.h"

// Before Xlib, whose None and Bool macros gtest's names would meet.
#include <gtest/gtest.h>

#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <vector>

namespace {

constexpr int side = 32;

std::vector<unsigned char> frontPixels()
{
    std::vector<unsigned char> pixels(side * side * 4);
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void band(const double modelView[16], const double projection[16])
{
    beginXorOverlay(modelView, projection);
    glBegin(GL_QUADS);
    glVertex2d(-0.5, -0.5);
    glVertex2d(0.5, -0.5);
    glVertex2d(0.5, 0.5);
    glVertex2d(-0.5, 0.5);
    glEnd();
    endXorOverlay(modelView, projection);
}

TEST(XorOverlay, DrawingTwiceRestoresThePixelsAndTheStateIsRestored)
{
    // Double-buffered, so that front and back are distinct.
    testsupport::ScopedGlxPixelBuffer gl;
    if (!gl.open(side, side, {.doubleBuffered = true}))
        GTEST_SKIP() << "no X display with GLX pixel buffers";
    glViewport(0, 0, side, side);
    glDrawBuffer(GL_FRONT);
    // A picture with every value the band crosses: a gradient.
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glColor3d(0.1, 0.2, 0.3);
    glVertex2d(-1, -1);
    glColor3d(0.9, 0.1, 0.5);
    glVertex2d(1, -1);
    glColor3d(0.3, 0.8, 0.2);
    glVertex2d(1, 1);
    glColor3d(0.6, 0.4, 1.0);
    glVertex2d(-1, 1);
    glEnd();
    glFinish();
    const std::vector<unsigned char> picture = frontPixels();
    glDisable(GL_DITHER);
    glDrawBuffer(GL_BACK);

    double modelView[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    band(modelView, projection);
    const std::vector<unsigned char> banded = frontPixels();
    EXPECT_NE(banded, picture) << "the band is drawn into the front buffer";
    const int centre = (side / 2 * side + side / 2) * 4;
    EXPECT_NE(banded[centre], picture[centre]);
    const int corner = 0;
    EXPECT_EQ(banded[corner], picture[corner]) << "outside the band nothing changes";

    band(modelView, projection);
    EXPECT_EQ(frontPixels(), picture) << "the second band erases the first";

    GLint drawBuffer = 0, mode = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(drawBuffer, GL_BACK);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_LOGIC_OP));
}

}  // namespace
