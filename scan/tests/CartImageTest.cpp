#include "scan/drawing/CartImage.h"
#include "scan/images/ImageInterface.h"
#include "scan/masks/SubMask.h"

#include <gtest/gtest.h>

#include "tests/support/OffscreenGlContext.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\nleak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:libEGL_mesa.so\n";
}

namespace {

// An image of w x h pixels whose point at (c, r) is (c, r, 1) (the plain
// form), (c, r, 2) (the direct form) or (c, r, a + b) (between limits), with
// intensities and validity the test sets.
class TestImage : public ImageInterface {
public:
    TestImage(int w, int h) : w_(w), h_(h), intensity_(std::size_t(w * h), 0), valid_(std::size_t(w * h), 1) {}

    void setIntensity(int c, int r, uint16_t v) { intensity_[std::size_t(r * w_ + c)] = v; }
    void setValid(int c, int r, bool v) { valid_[std::size_t(r * w_ + c)] = v; }

    std::string getHeaderText() override { return {}; }
    int getSizeX() const override { return w_; }
    int getSizeY() const override { return h_; }
    uint16_t* getIntensityArray() override { return intensity_.data(); }
    uint16_t* getRangeArray() override { return nullptr; }
    int isValid(int row, int column) override { return valid_[std::size_t(row * w_ + column)]; }
    bool getPointByIndex(int64_t, FloatVector&) override { return false; }
    bool getPoint(int c, int r, float* p) override
    {
        p[0] = float(c);
        p[1] = float(r);
        p[2] = 1;
        return true;
    }
    bool computePoint(int c, int r, float* p) override
    {
        p[0] = float(c);
        p[1] = float(r);
        p[2] = 2;
        return true;
    }
    void getPointInRange(int c, int r, double a, double b, float* p) override
    {
        p[0] = float(c);
        p[1] = float(r);
        p[2] = float(a + b);
    }
    bool hasRangeData() const override { return false; }
    bool hasIntensityData() const override { return true; }
    bool hasPointData() const override { return true; }
    uint16_t getIntensity(int c, int r) override { return intensity_[std::size_t(r * w_ + c)]; }
    uint16_t getIntensityAt(int64_t i) override { return intensity_[std::size_t(i)]; }
    uint16_t getCorrectedIntensity(int c, int r) override { return getIntensity(c, r); }
    uint16_t getCorrectedIntensityAt(int64_t i) override { return getIntensityAt(i); }
    void autoContrast(int) override {}
    float getColumnAzimuth(int) override { return 0; }
    double getRowAngleStep() const override { return 0; }
    float getAzimuthSpan() override { return 0; }
    void clearPartialBoxes() override {}
    int getPartialBoxCount() const override { return 0; }
    void resetMasks() override {}
    ImageMask* maskMixedPixelsInBox(float, int, int, int, int, int, int, int) override { return nullptr; }

private:
    int w_, h_;
    std::vector<uint16_t> intensity_;
    std::vector<uint8_t> valid_;
};

// A palette whose entry k is k / 4 (so grey = intensity / 256).
const std::vector<uint8_t>& quarterPalette()
{
    static std::vector<uint8_t> p = [] {
        std::vector<uint8_t> v(1024);
        for (int k = 0; k < 1024; ++k)
            v[std::size_t(k)] = uint8_t(k / 4);
        return v;
    }();
    return p;
}

}  // namespace

TEST(CartImage, AllocationSizesAndLimits)
{
    TestImage image(8, 8);
    CartImage grid;
    EXPECT_TRUE(grid.isEmpty());
    EXPECT_TRUE(grid.allocate(8, 8, 0, 0, 0, 0, 1, 1, &image));
    EXPECT_TRUE(grid.isEmpty());
    EXPECT_EQ(grid.cellCount(), 0);
    struct Case {
        int across, down;
        bool ok;
    };
    for (const Case& c : {Case{-1, 4, false}, Case{-2, -3, false}, Case{4, -1, false}, Case{4, 2, true}}) {
        EXPECT_EQ(grid.allocate(8, 8, 1, 2, c.across, c.down, 2, 3, &image), c.ok) << c.across << " " << c.down;
        EXPECT_EQ(grid.isEmpty(), !c.ok);
    }
    EXPECT_EQ(grid.lowLimit(), 0);
    EXPECT_EQ(grid.highLimit(), 65553);
    EXPECT_FALSE(grid.isChanged());
    EXPECT_FALSE(grid.isFilled());
}

TEST(CartImage, DirectFillGreysThroughTheIntensityWindow)
{
    TestImage image(3, 1);
    image.setIntensity(0, 0, 500);
    image.setIntensity(1, 0, 1500);
    image.setIntensity(2, 0, 2500);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(3, 1, 0, 0, 3, 1, 1, 1, &image));
    grid.setIntensityWindow(1000, 2000, nullptr);
    grid.fill(nullptr, true);
    EXPECT_TRUE(grid.isFilled());
    EXPECT_EQ(grid.cellGrey(0), 0);
    EXPECT_EQ(grid.cellGrey(1), 127);
    EXPECT_EQ(grid.cellGrey(2), 255);
    EXPECT_EQ(grid.cellPoint(2)[2], 2.0f) << "direct fill takes the direct point form";
}

TEST(CartImage, PaletteFillsAndRefreshOnlyWhenTheWindowChanges)
{
    TestImage image(4, 4);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            image.setIntensity(c, r, uint16_t(1000 * (c + 4 * r)));
    CartImage grid;
    ASSERT_TRUE(grid.allocate(4, 4, 1, 0, 2, 2, 2, 2, &image));
    const uint8_t* palette = quarterPalette().data();
    // Before filling, a new window only stores the limits.
    grid.setIntensityWindow(5, 6, palette);
    EXPECT_EQ(grid.cellGrey(0), 0);
    grid.fill(palette, false);
    // Cell (1, 1) shows pixel (3, 2): intensity 11000, grey 11000 / 256 = 42.
    EXPECT_EQ(grid.cellGrey(3), uint8_t(11000 / 64 / 4));
    EXPECT_EQ(grid.cellPoint(3)[0], 3.0f);
    EXPECT_EQ(grid.cellPoint(3)[1], 2.0f);
    EXPECT_EQ(grid.cellPoint(3)[2], 1.0f);
    image.setIntensity(3, 2, 64000);
    grid.setIntensityWindow(5, 6, palette);  // unchanged: no refresh
    EXPECT_EQ(grid.cellGrey(3), uint8_t(11000 / 256));
    grid.setIntensityWindow(5, 7, palette);
    EXPECT_EQ(grid.cellGrey(3), 250);
    EXPECT_EQ(grid.cellGrey(3), grid.cellAt(2 * 4 + 3));

    grid.fill(10.0, 5.0, palette, false);
    EXPECT_EQ(grid.cellPoint(0)[2], 15.0f) << "the point between the limits";
}

TEST(CartImage, PixelLookupsFindTheCellOfTheWindow)
{
    TestImage image(10, 10);
    image.setIntensity(3, 2, 256 * 77);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(10, 10, 3, 2, 3, 3, 2, 2, &image));
    grid.fill(quarterPalette().data(), false);
    EXPECT_EQ(grid.cellAt(2 * 10 + 3), 77) << "the window's first pixel is cell 0";
    EXPECT_EQ(grid.getPointAt(2 * 10 + 3).x, 3.0f);
    // Pixel (6, 5) lies in cell (1, 1), whose point is that of pixel (5, 4).
    EXPECT_EQ(grid.getPointAt(5 * 10 + 6).x, 5.0f);
    EXPECT_EQ(grid.getPointAt(5 * 10 + 6).y, 4.0f);
    for (int64_t outside : {int64_t(0), int64_t(2 * 10 + 2), int64_t(9 * 10 + 9), int64_t(-5)}) {
        EXPECT_EQ(grid.cellAt(outside), 0) << outside;
        EXPECT_EQ(grid.getPointAt(outside).x, 0.0f) << outside;
    }
    grid.setCurrentCell(5);
    int column = 0, row = 0;
    grid.currentCellPosition(column, row);
    EXPECT_EQ(column, 2 * 2 + 3);
    EXPECT_EQ(row, 1 * 2 + 2);
}

TEST(CartImage, PicksSetOneBitAndCountEveryCall)
{
    TestImage image(40, 2);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(40, 2, 0, 0, 40, 2, 1, 1, &image));
    ASSERT_TRUE(grid.allocatePickSet());
    grid.setPicked(33);
    grid.setPicked(33);
    EXPECT_EQ(grid.pickedCount(), 2);
    EXPECT_TRUE(grid.isPicked(33));
    EXPECT_FALSE(grid.isPicked(32));
    EXPECT_FALSE(grid.isPicked(34));
    grid.setPicked(80);  // inside the third word, but not a cell
    grid.setPicked(-1);
    EXPECT_EQ(grid.pickedCount(), 2);
    grid.clearPickSet();
    EXPECT_FALSE(grid.isPicked(33));
    EXPECT_EQ(grid.pickedCount(), 0);

    // A copy keeps the cells but no pick set, no image and no matrix.
    grid.setPicked(1);
    const double shifted[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    grid.setMatrix(shifted);
    CartImage copy(grid);
    EXPECT_EQ(copy.cellCount(), 80);
    EXPECT_FALSE(copy.isPicked(1));
    EXPECT_EQ(copy.owner(), nullptr);
    EXPECT_EQ(copy.matrix()[3], 0.0);
}

TEST(CartImage, AsciiPointsGoColumnByColumnThroughTheMatrix)
{
    TestImage image(2, 2);
    image.setIntensity(1, 0, 256 * 9);
    image.setValid(0, 1, false);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(2, 2, 0, 0, 2, 2, 1, 1, &image));
    grid.fill(quarterPalette().data(), false);
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    std::ostringstream out;
    EXPECT_EQ(grid.saveAscii(out, shift, true), 1);
    EXPECT_EQ(out.str(), "10.0000 20.0000 31.0000 0\n"    // (0, 0)
                         "11.0000 20.0000 31.0000 9\n"    // (1, 0)
                         "11.0000 21.0000 31.0000 0\n");  // (1, 1); (0, 1) not valid
    std::ostringstream plain;
    grid.saveAscii(plain, nullptr, false);
    EXPECT_EQ(plain.str().substr(0, 23), "0.0000 0.0000 1.0000 \n1");
}

namespace {
std::vector<std::string> progressCalls;
int progressStart(const char* text, int maximum, int)
{
    progressCalls.push_back(std::string(text) + " " + std::to_string(maximum));
    return 1;
}
void progressStep(int value, int maximum, int) { progressCalls.push_back("step " + std::to_string(value) + "/" + std::to_string(maximum)); }
void progressEnd() { progressCalls.push_back("end"); }
int progressCurrent() { return 4; }
}  // namespace

TEST(CartImage, SavingReportsThroughTheInstalledHooks)
{
    TestImage image(2, 1);
    CartImage grid;
    ASSERT_TRUE(grid.allocate(2, 1, 0, 0, 2, 1, 1, 1, &image));
    CartImage::setProgressStart(progressStart);
    CartImage::setProgressStep(progressStep);
    CartImage::setProgressEnd(progressEnd);
    CartImage::setProgressCurrent(progressCurrent);
    std::ostringstream out;
    grid.saveAscii(out, nullptr, false);
    CartImage::setProgressStart(nullptr);
    CartImage::setProgressStep(nullptr);
    CartImage::setProgressEnd(nullptr);
    CartImage::setProgressCurrent(nullptr);
    EXPECT_EQ(progressCalls, (std::vector<std::string>{"Saving ASCII 2", "step 4/2", "step 5/2", "step 5/2", "end"}));
}

TEST(CartImage, WindowsOverlapWithOffsetsInCells)
{
    TestImage image(100, 100);
    CartImage grid;
    // Columns 10..29, rows 20..39.
    ASSERT_TRUE(grid.allocate(100, 100, 10, 20, 10, 10, 2, 2, &image));
    struct Case {
        CartImage::Window other;
        CartImage::Window expected;
        int dc, dr;
    };
    const Case cases[] = {
        {{0, 15, 0, 25}, {10, 15, 20, 25}, 5, 10},
        {{12, 50, 30, 35}, {12, 29, 30, 35}, 0, 0},
        {{30, 40, 20, 30}, {0, 0, 0, 0}, 0, 0},  // touches nothing
        {{0, 100, 0, 19}, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const CartImage::Overlap o = grid.intersectWindow(c.other, 2, 2);
        EXPECT_EQ(o.window.firstColumn, c.expected.firstColumn);
        EXPECT_EQ(o.window.lastColumn, c.expected.lastColumn);
        EXPECT_EQ(o.window.firstRow, c.expected.firstRow);
        EXPECT_EQ(o.window.lastRow, c.expected.lastRow);
        EXPECT_EQ(o.columnOffset, c.dc);
        EXPECT_EQ(o.rowOffset, c.dr);
    }
}

TEST(CartImage, SubMaskCoreStartsAsAnEmptyWindowOfOnePixelCells)
{
    const SubMaskCore core;
    const int32_t* ints = &core.imageWidth;
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(ints[k], 0) << k;
    EXPECT_EQ(core.cellWidth, 1);
    EXPECT_EQ(core.cellHeight, 1);
    EXPECT_EQ(core.setCellCount, 0);
    EXPECT_EQ(core.wordCount, 0);
    EXPECT_EQ(core.inverted, 0);
    EXPECT_EQ(core.vectorA.x, 0.0);
    EXPECT_EQ(core.vectorB.z, 0.0);
    EXPECT_EQ(core.reserved112, 0);
}

// ---- drawing, read back from a legacy GL context under the X display ----

namespace {

class CartImageDraw : public testing::Test {
protected:
    static void SetUpTestSuite() { ready = OffscreenGlContext::open("scan_tests"); }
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
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<std::array<float, 5>> points;
    for (GLint i = 0; i < n;) {
        const float token = buffer[std::size_t(i++)];
        if (token != GL_POINT_TOKEN)
            break;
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
    glInitNames();
    draw();
    const GLint hits = glRenderMode(GL_RENDER);
    std::vector<GLuint> names;
    std::size_t at = 0;
    for (GLint h = 0; h < hits; ++h) {
        const GLuint count = buffer[at];
        for (GLuint k = 0; k < count; ++k)
            names.push_back(buffer[at + 3 + k]);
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
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    testing::internal::CaptureStdout();
    grid.draw(1);
    testing::internal::GetCapturedStdout();
    glFinish();
    unsigned char rgba[4 * 16 * 16] = {};
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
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
    grid.setPicked(5);

    testing::internal::CaptureStdout();
    const std::vector<GLuint> all = selection([&] { grid.draw(7, 1); });
    const std::vector<GLuint> sub = selection([&] { grid.draw(7, 1, 2); });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(grid.pickedCount(), 0) << "drawing for picking clears the pick set";
    EXPECT_EQ(all.size(), 35u);
    EXPECT_EQ(std::count(all.begin(), all.end(), 3u), 0) << "cell 3 is not valid";
    EXPECT_EQ(std::count(all.begin(), all.end(), 9u), 1);
    // Every second cell across and down, below the size minus 2: cells
    // (0, 0), (2, 0), (0, 2) and (2, 2).
    std::vector<GLuint> sorted = sub;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<GLuint>{0, 2, 12, 14}));
    EXPECT_NE(printed.find("CartImage::draw(int col, int pick)\nstartX 0\nstartY 0\nsizeX 6\nsizeY 6\nPick\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("\n7 35\n"), std::string::npos);
    EXPECT_NE(printed.find("CartImage::draw(int col, int pick, int sub)"), std::string::npos);
    EXPECT_NE(printed.find("\n7 4 2\n"), std::string::npos);
}
