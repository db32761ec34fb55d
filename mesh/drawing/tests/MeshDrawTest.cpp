// Draws meshes into an off-screen GLX pixel buffer and reads the pixels
// back. Needs an X display (Xvfb in the test run).

#include <gtest/gtest.h>

#include "mesh/MeshModel.h"

#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <array>
#include <cstdlib>

namespace {

constexpr int side = 16;

class MeshDrawing : public ::testing::Test {
protected:
    static inline testsupport::GlxPixelBuffer gl;

    static void SetUpTestSuite() { gl.open(side); }
    static void TearDownTestSuite() { gl.close(); }
    void SetUp() override
    {
        if (!gl.ready())
            GTEST_SKIP() << "no X display with GLX pixel buffers";
        glViewport(0, 0, side, side);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, side, 0, side, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_DITHER);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // A square of two triangles facing the viewer: (2,2)-(14,2)-(14,14)
        // below the diagonal, (2,2)-(14,14)-(2,14) above it.
        ASSERT_TRUE(mesh.readText("v 2 2 0\nv 14 2 0\nv 14 14 0\nv 2 14 0\nf 1 2 3\nf 1 3 4\n", false));
    }
    void TearDown() override
    {
        if (gl.ready())
            mesh.clear();  // deletes its display lists while the context is current
    }
    static std::array<int, 3> pixel(int x, int y)
    {
        glFinish();
        unsigned char rgb[3] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
    // Display lists of the context among the first ids handed out.
    static int listsInUse()
    {
        int n = 0;
        for (GLuint id = 1; id <= 256; ++id)
            n += glIsList(id) ? 1 : 0;
        return n;
    }
    MeshModel mesh;
};

TEST_F(MeshDrawing, FlatListDrawsInTheCurrentColourAtTheOffset)
{
    glColor3f(1, 0, 0);
    mesh.drawList(0);
    EXPECT_EQ(pixel(11, 5), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(5, 11), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(0, 15), (std::array<int, 3>{0, 0, 0}));

    // The list is compiled once; the offset moves every later drawing.
    glClear(GL_COLOR_BUFFER_BIT);
    mesh.setOffset(FloatVector(-8, 0, 0));
    glColor3f(0, 1, 0);
    mesh.drawList(0);
    EXPECT_EQ(pixel(11, 5), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(3, 5), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(MeshDrawing, PickListNumbersEdgesAndTriangles)
{
    mesh.drawList(1);
    // Triangle 1's edges take 0, 1, 2 and its face 3; triangle 2's 4..6 and 7.
    EXPECT_EQ(pixel(11, 5), (std::array<int, 3>{3, 0, 0}));
    EXPECT_EQ(pixel(5, 11), (std::array<int, 3>{7, 0, 0}));
    // Left outside the square: the half-line of triangle 2's edge 4->1 (counter 6).
    EXPECT_EQ(pixel(1, 8), (std::array<int, 3>{6, 0, 0}));
}

TEST_F(MeshDrawing, TexturedListOutlinesInWhiteAndFillsWithTheShade)
{
    mesh.drawTextured(0);
    const int grey = mesh.triangleRecords()[1].colour * 255 / 65535;
    const auto inside = pixel(11, 5);
    EXPECT_NEAR(inside[0], grey, 1);
    EXPECT_EQ(inside[0], inside[1]);
    EXPECT_EQ(inside[1], inside[2]);
    EXPECT_GT(inside[0], 150);
    EXPECT_EQ(pixel(8, 1), (std::array<int, 3>{255, 255, 255}));

    // Other modes draw nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    mesh.drawTextured(1);
    mesh.drawList(2);
    EXPECT_EQ(pixel(11, 5), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(MeshDrawing, ClearingFreesTheCompiledLists)
{
    const int before = listsInUse();
    mesh.drawTextured(0);
    mesh.drawList(0);
    mesh.drawList(1);
    EXPECT_EQ(listsInUse(), before + 3);
    mesh.clear();
    EXPECT_EQ(listsInUse(), before);
    EXPECT_FALSE(mesh.ok());
}

}  // namespace
