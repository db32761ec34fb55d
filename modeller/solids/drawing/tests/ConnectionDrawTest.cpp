// A connection's frame as drawn into a legacy GL context.

#include "modeller/solids/tests/SolidsFixture.h"

#include "tests/support/OffscreenGlContext.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <vector>

// The software GL driver keeps allocations until exit; they are not ours.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\nleak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:libEGL_mesa.so\n";
}

namespace {

// The frame as drawn: a red axis with two strokes, then a green one, read
// back in feedback mode.
class ConnectionDraw : public SolidsTest {
protected:
    static void SetUpTestSuite() { ready = OffscreenGlContext::open("solids_tests"); }
    static void TearDownTestSuite()
    {
        OffscreenGlContext::close();
        ready = false;
    }
    void SetUp() override
    {
        SolidsTest::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        if (!ready)
            GTEST_SKIP() << "no GL context";
    }

    static inline bool ready = false;
};

TEST_F(ConnectionDraw, AxesAreRedAndGreenArrows)
{
    ATTRIB_CONNECT* a = nullptr;
    ASSERT_TRUE(inBracket([&] {
                    a = ACIS_NEW ATTRIB_CONNECT(nullptr, SPAposition(0.2, 0.1, 0), SPAvector(1, 0, 0), SPAvector(0, 1, 0), 0, 0);
                }).ok());
    // One model unit is 1000 pixels, so the feedback coordinates are exact enough.
    glViewport(0, 0, 1000, 1000);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    EXPECT_TRUE(a->drawAxes());
    const GLint n = glRenderMode(GL_RENDER);
    struct Line {
        double x0, y0, z0, x1, y1, z1, r, g;
    };
    std::vector<Line> lines;
    for (GLint i = 0; i < n;) {
        const float token = buffer[size_t(i++)];
        ASSERT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) << token;
        // Window depth of model z under this projection: (1 - z) / 2.
        lines.push_back({buffer[size_t(i)] / 1000.0, buffer[size_t(i + 1)] / 1000.0, 1 - 2.0 * buffer[size_t(i + 2)],
                         buffer[size_t(i + 7)] / 1000.0, buffer[size_t(i + 8)] / 1000.0,
                         1 - 2.0 * buffer[size_t(i + 9)], buffer[size_t(i + 3)], buffer[size_t(i + 4)]});
        i += 14;
    }
    ASSERT_EQ(lines.size(), 6u);
    const double c = std::cos(M_PI / 6) * 0.05, s = std::sin(M_PI / 6) * 0.05;
    // Red: the axis to (0.3, 0.1, 0), then strokes back from the tip turned
    // +30 and -30 degrees about the up direction (y): they leave the x-y plane
    // to +z and -z. Green: the axis to (0.2, 0.2, 0), strokes turned about x.
    const Line expected[] = {
        {0.2, 0.1, 0, 0.3, 0.1, 0, 1, 0},
        {0.3, 0.1, 0, 0.3 - c, 0.1, s, 1, 0},
        {0.3, 0.1, 0, 0.3 - c, 0.1, -s, 1, 0},
        {0.2, 0.1, 0, 0.2, 0.2, 0, 0, 1},
        {0.2, 0.2, 0, 0.2, 0.2 - c, -s, 0, 1},
        {0.2, 0.2, 0, 0.2, 0.2 - c, s, 0, 1},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(lines[i].x0, expected[i].x0, 2e-3);
        EXPECT_NEAR(lines[i].y0, expected[i].y0, 2e-3);
        EXPECT_NEAR(lines[i].x1, expected[i].x1, 2e-3);
        EXPECT_NEAR(lines[i].y1, expected[i].y1, 2e-3);
        EXPECT_NEAR(lines[i].z0, expected[i].z0, 1e-4);
        EXPECT_NEAR(lines[i].z1, expected[i].z1, 1e-4);
        EXPECT_FLOAT_EQ(lines[i].r, expected[i].r);
        EXPECT_FLOAT_EQ(lines[i].g, expected[i].g);
    }
}

}  // namespace
