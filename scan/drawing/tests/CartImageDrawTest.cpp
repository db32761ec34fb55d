// A grid's drawing, read back from a legacy GL context under the X display.

#include "scan/tests/CartImageFixtures.h"

#include "scan/images/CartImage.h"

#include <gtest/gtest.h>

#include "tests/support/OffscreenGlContext.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

// Checks a grid's drawing in three ways: the values GL feeds back per point, the names it records
// as hits, and the pixels it leaves in a frame buffer. A fixture opens one off-screen context for
// the suite and resets the view before each test, while two helpers switch the render mode around
// a callable and decode the buffer GL filled. Both return empty lists when that buffer overflows,
// because GL then reports a negative count. The leak list below is weak, so another definition
// linked into the same program can take its place.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\nleak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:libEGL_mesa.so\n";
}

namespace {

// The context is shared by the suite, so matrices, viewport and point size are set anew for each
// test; a test is skipped when opening the context failed.
class CartImageDraw : public testing::Test {
protected:
    static void SetUpTestSuite() { ready = OffscreenGlContext::open("scan_drawing_tests"); }
    static void TearDownTestSuite()
    {
        OffscreenGlContext::close();
        ready = false;
    }
    void SetUp() override
    {
        if (!ready)
            GTEST_SKIP() << "no GL context";
        // Pixel (c, r) of the image lands on window pixel (c, r).
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Sixteen units across sixteen pixels, shifted by a half, put whole coordinates on pixel
        // centres: x = 1 maps to window x 1.5, the middle of pixel 1.
        glOrtho(-0.5, 15.5, -0.5, 15.5, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, 16, 16);
        glDisable(GL_DEPTH_TEST);
        glPointSize(1.0f);
    }

    static inline bool ready = false;
};

// Colours of the points a drawing makes, in order (feedback mode).
template <class F> std::vector<std::array<float, 5>> feedback(F draw)
{
    // A point takes 8 floats, its token and 7 values, so 65536 floats hold 8192 points.
    std::vector<GLfloat> buffer(1 << 16);
    // GL rejects a new feedback buffer once feedback mode is on, so this comes before the mode
    // switch.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<std::array<float, 5>> points;
    for (GLint i = 0; i < n;) {
        const float token = buffer[std::size_t(i++)];
        if (token != GL_POINT_TOKEN)
            break;
        // A vertex is x, y, z, r, g, b, a. Depth and alpha are dropped, so in the result 0 and 1
        // are the position and 2, 3 and 4 are red, green and blue.
        points.push_back({buffer[std::size_t(i)], buffer[std::size_t(i + 1)], buffer[std::size_t(i + 3)],
                          buffer[std::size_t(i + 4)], buffer[std::size_t(i + 5)]});
        i += 7;
    }
    return points;
}

// GL names of the hits of a drawing in selection mode.
template <class F> std::vector<GLuint> selection(F draw)
{
    std::vector<GLuint> buffer(4096);
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    // GL ignores name stack calls outside selection mode, so the stack is emptied after the
    // switch.
    glInitNames();
    draw();
    const GLint hits = glRenderMode(GL_RENDER);
    std::vector<GLuint> names;
    std::size_t at = 0;
    for (GLint h = 0; h < hits; ++h) {
        const GLuint count = buffer[at];
        for (GLuint k = 0; k < count; ++k)
            names.push_back(buffer[at + 3 + k]);
        // A hit record is the name count, two depths, then the names: with one name the next
        // record starts 4 entries on.
        at += 3 + count;
    }
    return names;
}

}  // namespace

TEST_F(CartImageDraw, ValidPixelsAreDrawnInTheirGrey)
{
    TestImage image(4, 2);
    image.setIntensity(1, 0, 128 * 256);
    image.setValid(2, 1, false);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(4, 2, 0, 0, 4, 2, 1, 1, &image));
    grid.fill(quarterPalette().data(), false);

    testing::internal::CaptureStdout();
    const auto grey = feedback([&] { grid.draw(0); });
    const auto yellow = feedback([&] { grid.draw(1); });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("Non Pick\n", 0), 0u) << printed;
    ASSERT_EQ(grey.size(), 7u) << "one pixel is not valid";
    ASSERT_EQ(yellow.size(), 7u);
    // Cells go column by column: (0, 0), (0, 1), (1, 0), ...
    EXPECT_NEAR(grey[2][2], 128.0f / 256.0f, 1.0f / 255.0f);
    // Blue equal to red shows a grey point; in the yellow drawing blue is 0.
    EXPECT_NEAR(grey[2][4], 128.0f / 256.0f, 1.0f / 255.0f);
    EXPECT_NEAR(yellow[2][3], 128.0f / 256.0f, 1.0f / 255.0f);
    EXPECT_EQ(yellow[2][4], 0.0f);
    // What follows draws in the colour the last point left current, with no
    // arrays of the grid's enabled.
    GLfloat current[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0], yellow.back()[2]);
    EXPECT_FLOAT_EQ(current[2], 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));

    // The same drawing, rendered into a frame buffer: read the pixel of
    // cell (1, 0) back.
    QOpenGLFunctions gl(QOpenGLContext::currentContext());
    GLuint frame = 0, colour = 0;
    gl.glGenFramebuffers(1, &frame);
    gl.glGenRenderbuffers(1, &colour);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, colour);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, frame);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // The yellow drawing writes no blue, so a blue clear colour tells untouched pixels from drawn
    // ones.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    testing::internal::CaptureStdout();
    grid.draw(1);
    testing::internal::GetCapturedStdout();
    glFinish();
    unsigned char rgba[4 * 16 * 16] = {};
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Rows are read from the bottom, as the projection counts y, so no flip is needed: cell (1, 0)
    // is at byte 4 and cell (2, 1) at byte 72.
    const unsigned char* drawn = rgba + 4 * (0 * 16 + 1);
    EXPECT_NEAR(drawn[0], 128, 2);
    EXPECT_NEAR(drawn[1], 128, 2);
    EXPECT_EQ(drawn[2], 0);
    const unsigned char* invalid = rgba + 4 * (1 * 16 + 2);
    EXPECT_EQ(invalid[2], 255) << "the invalid pixel keeps the background";
    gl.glBindFramebuffer(GL_FRAMEBUFFER, OffscreenGlContext::context()->defaultFramebufferObject());
    gl.glDeleteRenderbuffers(1, &colour);
    gl.glDeleteFramebuffers(1, &frame);
}

TEST_F(CartImageDraw, PickDrawingNamesEachValidCell)
{
    TestImage image(6, 6);
    image.setValid(3, 0, false);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(6, 6, 0, 0, 6, 6, 1, 1, &image));
    grid.fill(nullptr, false);
    ASSERT_TRUE(grid.allocatePickSet());
    // Marks a cell beforehand, so that the zero count below shows a clearing.
    grid.setPicked(5);

    testing::internal::CaptureStdout();
    const std::vector<GLuint> all = selection([&] { grid.draw(7, 1); });
    const std::vector<GLuint> sub = selection([&] { grid.draw(7, 1, 2); });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(grid.pickedCount(), 0) << "drawing for picking clears the pick set";
    EXPECT_EQ(all.size(), 35u);
    EXPECT_EQ(std::count(all.begin(), all.end(), 3u), 0) << "cell 3 is not valid";
    // A name is row * 6 + column, so 9 is column 3 of row 1.
    EXPECT_EQ(std::count(all.begin(), all.end(), 9u), 1);
    // Every second cell across and down, below the size minus 2: cells
    // (0, 0), (2, 0), (0, 2) and (2, 2).
    std::vector<GLuint> sorted = sub;
    // Sorted so that the check doesn't depend on drawing order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<GLuint>{0, 2, 12, 14}));
    EXPECT_NE(printed.find("CartImage::draw(int col, int pick)\nstartX 0\nstartY 0\nsizeX 6\nsizeY 6\nPick\n"),
              std::string::npos)
        << printed;
    // The first argument of draw, then the number of cells named: 36 less the invalid one.
    EXPECT_NE(printed.find("\n7 35\n"), std::string::npos);
    EXPECT_NE(printed.find("CartImage::draw(int col, int pick, int sub)"), std::string::npos);
    EXPECT_NE(printed.find("\n7 4 2\n"), std::string::npos);
}
