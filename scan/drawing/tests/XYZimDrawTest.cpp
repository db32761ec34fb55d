// Draws point grids into an off-screen GLX pixel buffer and reads the
// pixels and selection hits back. Needs an X display (Xvfb in the test run).

#include "scan/tests/PointGridFixtures.h"
#include "scan/images/XYZim.h"

#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int side = 16;

class OffscreenGL : public ::testing::Test {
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
        glPointSize(1);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Pixel (column, row) of the buffer as 8-bit RGB.
    std::vector<unsigned char> pixels()
    {
        glFinish();
        std::vector<unsigned char> rgb(side * side * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }
    static const unsigned char* at(const std::vector<unsigned char>& rgb, int c, int r) { return &rgb[3 * (r * side + c)]; }
};

// Point (column, row) sits on the centre of buffer pixel (column, row).
void pixelGrid(XYZim& grid, int w, int h)
{
    fillGrid(grid, w, h, true, false);
    float* p = grid.getPointArray();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            float* q = p + 3 * (c + r * w);
            q[0] = c + 0.5f;
            q[1] = r + 0.5f;
            q[2] = 0;
        }
}

}  // namespace

TEST_F(OffscreenGL, FixedColourStepAndMask)
{
    XYZim grid;
    pixelGrid(grid, side, side);
    grid.drawMask.clearPixel(3, 3);
    const int colour[3] = {255, 0, 0};
    EXPECT_EQ(grid.drawPoints(colour, false, 3, 0, false), 0);
    const auto rgb = pixels();
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const bool drawn = r % 3 == 0 && c % 3 == 0 && !(r == 3 && c == 3);
            EXPECT_EQ(at(rgb, c, r)[0], drawn ? 255 : 0) << c << "," << r;
            EXPECT_EQ(at(rgb, c, r)[1], 0);
        }
}

// The points are kept in vertex buffers between draws: each redraw must
// still show the points, masks and colours as they are at that moment.
TEST_F(OffscreenGL, ARedrawShowsThePointsMasksAndColoursAsTheyAreNow)
{
    XYZim grid;
    pixelGrid(grid, side, side);
    const int red[3] = {255, 0, 0}, green[3] = {0, 255, 0};
    auto redraw = [&](const int* colour) {
        glClear(GL_COLOR_BUFFER_BIT);
        grid.drawPoints(colour, false, 1, 0, false);
        return pixels();
    };
    auto rgb = redraw(red);
    EXPECT_EQ(at(rgb, 1, 1)[0], 255);
    EXPECT_EQ(at(rgb, 3, 4)[0], 255);
    // A point moved off the buffer and a pixel masked out.
    grid.getPointArray()[3 * (1 + 1 * side)] = -5.0f;
    grid.drawMask.clearPixel(4, 3);
    rgb = redraw(red);
    EXPECT_EQ(at(rgb, 1, 1)[0], 0);
    EXPECT_EQ(at(rgb, 3, 4)[0], 0);
    EXPECT_EQ(at(rgb, 4, 3)[0], 255);
    // Another colour, then the same grid shaded by its intensities.
    rgb = redraw(green);
    EXPECT_EQ(at(rgb, 4, 3)[0], 0);
    EXPECT_EQ(at(rgb, 4, 3)[1], 255);
    pixelGrid(grid, side, side);
    uint16_t* v = grid.getIntensityArray();
    for (int i = 0; i < side * side; ++i)
        v[i] = uint16_t(i % 2 == 0 ? 0 : 1000);
    grid.intensityMin = 0;
    grid.intensityMax = 1000;
    grid.showIntensity();
    rgb = redraw(nullptr);
    EXPECT_EQ(at(rgb, 0, 0)[0], 0);
    EXPECT_EQ(at(rgb, 1, 0)[0], 255);
    v[0] = 1000;
    v[1] = 0;
    rgb = redraw(nullptr);
    EXPECT_EQ(at(rgb, 0, 0)[0], 255);
    EXPECT_EQ(at(rgb, 1, 0)[0], 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A grid of more points than one vertex-buffer batch holds, a 15-wide row
// of it crossing from the first batch into the second: only the points of
// five probe rows land on the buffer (probe k on buffer row k), the rest lie
// off it. Masked pixels split the rows' runs of valid points; a point moved,
// a pixel unmasked and (shaded) a grey changed between two redraws show at
// the second; a cloud over the last probe row draws in its colour over the
// image's, which keeps its own in the same batch. In one colour, and shaded
// by the intensities, each point in its own grey.
TEST_F(OffscreenGL, RunsOfValidPointsAcrossBatchesShowAsThePointsAre)
{
    constexpr int w = 15, h = 4400;
    const int probes[5] = {0, 4368, 4369, 4370, 4399};  // point 65536 is in row 4369
    // Gaps: in the first batch, at its last row, just past its end, and in
    // the second batch's first full row.
    const int gaps[4][2] = {{0, 7}, {4368, 14}, {4369, 5}, {4370, 0}};
    auto masked = [&](int r, int c) {
        for (const auto& g : gaps)
            if (g[0] == r && g[1] == c)
                return true;
        return false;
    };
    for (const bool shaded : {false, true}) {
        SCOPED_TRACE(shaded ? "shaded" : "one colour");
        XYZim grid;
        fillGrid(grid, w, h, shaded, false);
        float* p = grid.getPointArray();
        for (int i = 0; i < w * h; ++i)
            p[3 * i] = -5.0f;
        for (int k = 0; k < 5; ++k)
            for (int c = 0; c < w; ++c) {
                float* q = p + 3 * (probes[k] * w + c);
                q[0] = c + 0.5f;
                q[1] = k + 0.5f;
                q[2] = 0.0f;
            }
        for (const auto& g : gaps)
            grid.drawMask.clearPixel(g[0], g[1]);
        // Shaded: full and half grey in turn along the rows, some of the
        // runs of one grey, some changing at every point.
        auto grey = [&](int r, int c) { return (r + c) % 2 == 0 || (r == 4368 && c < 6) ? 1000 : 500; };
        if (shaded) {
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c)
                    grid.getIntensityArray()[r * w + c] = uint16_t(grey(r, c));
            grid.intensityMin = 0;
            grid.intensityMax = 1000;
            grid.showIntensity();
        }
        const int red[3] = {255, 0, 0};
        auto redraw = [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            grid.drawPoints(shaded ? nullptr : red, false, 1, 0, false);
            return pixels();
        };
        auto expectPicture = [&](const std::vector<unsigned char>& rgb, auto shown, const char* when) {
            for (int k = 0; k < 5; ++k)
                for (int c = 0; c < w; ++c) {
                    const int r = probes[k];
                    const int expected = !shown(r, c) ? 0 : !shaded                                   ? 255
                                                        : grid.getIntensityArray()[r * w + c] == 1000 ? 255
                                                                                                      : 128;
                    EXPECT_NEAR(at(rgb, c, k)[0], expected, 1) << when << " row " << r << " column " << c;
                    EXPECT_NEAR(at(rgb, c, k)[2], shaded ? expected : 0, 1) << when << " row " << r << " column " << c;
                }
            for (int c = 0; c < side; ++c)
                EXPECT_EQ(at(rgb, c, 6)[0], 0) << when << " column " << c;
        };
        expectPicture(
            redraw(), [&](int r, int c) { return !masked(r, c); }, "first");
        // A point of the second batch moved off the buffer, a gap filled,
        // a grey changed in each batch.
        p[3 * (4399 * w + 3)] = -5.0f;
        grid.drawMask.setPixel(4369, 5);
        if (shaded) {
            grid.getIntensityArray()[4368 * w + 2] = 500;
            grid.getIntensityArray()[4370 * w + 9] = uint16_t(1500 - grey(4370, 9));
        }
        expectPicture(
            redraw(), [&](int r, int c) { return !(r == 4399 && c == 3) && !(masked(r, c) && !(r == 4369 && c == 5)); },
            "second");

        // A cloud over columns 8 to 11 of the last probe row: drawn in its
        // own colour (shaded: green of the point's grey), after the image's
        // points, which keep theirs.
        SubMask cloud(8, 4399, 4, 1, w, h);
        cloud.setAll();
        cloud.attachToGrid(&grid);
        const auto rgb = redraw();
        for (int c = 0; c < w; ++c) {
            const bool inCloud = c >= 8 && c < 12;
            const int image = c == 3 ? 0 : !shaded             ? 255
                                       : grey(4399, c) == 1000 ? 255
                                                               : 128;
            const int green = !shaded ? 77 : grey(4399, c) == 1000 ? 255
                                                                   : 128;
            EXPECT_NEAR(at(rgb, c, 4)[0], inCloud ? (shaded ? 0 : 25) : image, 1) << c;
            EXPECT_NEAR(at(rgb, c, 4)[1], inCloud ? green : shaded ? image
                                                                   : 0,
                        1)
                << c;
            EXPECT_NEAR(at(rgb, c, 4)[2], inCloud ? (shaded ? 0 : 51) : shaded ? image
                                                                               : 0,
                        1)
                << c;
        }
        EXPECT_EQ(at(rgb, 2, 0)[0], 255);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(OffscreenGL, EqualIntensitiesShowAtFullBrightness)
{
    XYZim grid;
    pixelGrid(grid, 4, 4);
    for (int i = 0; i < 16; ++i)
        grid.getIntensityArray()[i] = 1000;
    grid.drawPoints(nullptr, false, 1, 0, false);
    EXPECT_EQ(grid.intensityMax, 1);
    EXPECT_EQ(grid.intensityMin, 0);
    const auto rgb = pixels();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(at(rgb, 2, 2)[k], 255);
    EXPECT_EQ(at(rgb, 5, 5)[0], 0);
}

TEST_F(OffscreenGL, GreyLevelsHighlightAndClouds)
{
    XYZim grid;
    pixelGrid(grid, 4, 1);
    uint16_t* v = grid.getIntensityArray();
    v[0] = 0;
    v[1] = 500;
    v[2] = 1000;
    v[3] = 2000;
    grid.intensityMin = 0;
    grid.intensityMax = 1000;
    grid.showIntensity();
    EXPECT_EQ(grid.displayUpper(), 1000);
    grid.drawPoints(nullptr, false, 1, 0, true);
    auto rgb = pixels();
    EXPECT_NEAR(at(rgb, 1, 0)[0], 128, 1);
    EXPECT_NEAR(at(rgb, 1, 0)[1], 128, 1);
    EXPECT_EQ(at(rgb, 1, 0)[2], 0);
    EXPECT_EQ(at(rgb, 3, 0)[0], 255);

    glClear(GL_COLOR_BUFFER_BIT);
    SubMask cloud(2, 0, 2, 1, 4, 1);
    cloud.setAll();
    cloud.attachToGrid(&grid);
    grid.drawPoints(nullptr, false, 1, 1, false);
    rgb = pixels();
    EXPECT_EQ(at(rgb, 0, 0)[1], 0);  // the image was skipped
    EXPECT_EQ(at(rgb, 2, 0)[0], 0);
    EXPECT_EQ(at(rgb, 2, 0)[1], 255);
    EXPECT_EQ(at(rgb, 3, 0)[2], 0);
}

TEST_F(OffscreenGL, LineStripsAndDisplayLists)
{
    XYZim grid;
    pixelGrid(grid, side, 2);
    const int colour[3] = {0, 0, 255};
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    grid.drawPoints(colour, true, 1, 0, false);
    glEndList();
    EXPECT_EQ(pixels()[3 * 5 + 2], 0);  // compiled, not drawn
    glCallList(list);
    glDeleteLists(list, 1);
    const auto rgb = pixels();
    for (int c = 1; c < side - 1; ++c) {
        EXPECT_EQ(at(rgb, c, 0)[2], 255) << c;
        EXPECT_EQ(at(rgb, c, 1)[2], 255) << c;
    }
    EXPECT_EQ(at(rgb, 4, 5)[2], 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(OffscreenGL, PickingNamesEveryPointWithItsPixelIndex)
{
    XYZim grid;
    pixelGrid(grid, side, side);
    SubMask cloud(0, 0, side, side, side, side);
    cloud.setPixel(9, 4);
    cloud.attachToGrid(&grid);
    // (column, row, skipImage, hits): the image point, and the cloud's own
    // point where the cloud holds the pixel.
    for (const auto& [c, r, skip, expected] :
         {std::tuple{5, 7, 0, 1}, std::tuple{4, 9, 0, 2}, std::tuple{4, 9, 1, 1}, std::tuple{6, 6, 1, 0}}) {
        GLuint hits[64] = {};
        glSelectBuffer(64, hits);
        glRenderMode(GL_SELECT);
        glInitNames();
        GLint viewport[4] = {0, 0, side, side};
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPickMatrix(c + 0.5, r + 0.5, 1, 1, viewport);
        glOrtho(0, side, 0, side, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        const int answer = grid.drawForPicking(skip, 1);
        const GLint count = glRenderMode(GL_RENDER);
        EXPECT_EQ(answer, 1);
        ASSERT_EQ(count, expected) << c << "," << r << "," << skip;
        // Each hit record: name count 1, two depths, the pixel index.
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(hits[4 * k], 1u);
            EXPECT_EQ(hits[4 * k + 3], GLuint(r * side + c));
        }
    }
}

TEST(XYZimDisplay, ChoosingTheDisplayImage)
{
    XYZim grid;
    fillGrid(grid, 2, 2, false, true);
    grid.showIntensity();
    EXPECT_EQ(grid.getDisplayImage(), nullptr);
    grid.rangeMin = grid.rangeMax = 500;
    grid.showRange();
    EXPECT_EQ(grid.getDisplayImage(), grid.getRangeArray());
    EXPECT_EQ(grid.displayUpper(), 501);
    XYZim copy(grid);
    EXPECT_EQ(copy.getDisplayImage(), nullptr);

    double mean = 0;
    const uint16_t values[4] = {2, 4, 4, 6};
    EXPECT_NEAR(XYZim::meanAndDeviation(values, 4, mean), std::sqrt(8.0 / 3.0), 1e-12);
    EXPECT_EQ(mean, 4.0);
    EXPECT_EQ(XYZim::meanAndDeviation(values, 1, mean), 0.0);
    EXPECT_EQ(mean, 0.0);
}

TEST(XYZimDisplay, AutoContrast)
{
    XYZim grid;
    fillGrid(grid, 8, 8, false, true);
    grid.intensityMax = 100;
    grid.intensityMin = 50;
    grid.autoContrast(0);
    EXPECT_EQ(grid.intensityMax, 65535);
    EXPECT_EQ(grid.intensityMin, 0);

    XYZim lit;
    fillGrid(lit, 8, 8);
    for (int i = 0; i < 64; ++i)
        lit.getIntensityArray()[i] = uint16_t((i % 4 == 0 ? 40 + i : 0) * 256);
    lit.autoContrast(0);
    // Every fourth pixel: values 40, 44, ... 100 (8-bit); mean 70, sd 19.04.
    EXPECT_EQ(lit.intensityMin, 40 * 256);
    EXPECT_EQ(lit.intensityMax, 100 * 256);
    lit.addPartialBox(0, 0, 8, 8);
    lit.autoContrast(0);
    EXPECT_LE(lit.intensityMin, lit.intensityMax);
}
