#include "scan/tests/ScanImageFixtures.h"
#include "scan/images/WZCImage.h"

#include <QImage>
#include "tests/support/OffscreenGlContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// The software GL driver and fontconfig keep allocations until exit; they
// are not ours. Weak, so that another test file may provide the list.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\nleak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:libEGL_mesa.so\n";
}

namespace {

// A current legacy GL context on an off-screen surface, made once per run.
class WZCImageDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ready = OffscreenGlContext::open("scan_drawing_tests"); }
    static void TearDownTestSuite()
    {
        OffscreenGlContext::close();
        ready = false;
    }
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        if (!ready)
            GTEST_SKIP() << "no GL context";
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-100, 100, -100, 100, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, 64, 64);
    }

    // Runs the drawing in feedback mode and answers the primitives it made:
    // per vertex the tag (point or line), x, y and the colour.
    struct Vertex {
        float token, x, y, r, g, b;
    };
    template <class F> static std::vector<Vertex> feedback(F draw)
    {
        std::vector<GLfloat> buffer(1 << 20);
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const GLint n = glRenderMode(GL_RENDER);
        std::vector<Vertex> out;
        // GL_3D_COLOR in RGBA mode: x, y, z, r, g, b, a per vertex.
        for (GLint i = 0; i < n;) {
            const float token = buffer[size_t(i++)];
            int vertices = 0;
            if (token == GL_POINT_TOKEN)
                vertices = 1;
            else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
                vertices = 2;
            else if (token == GL_PASS_THROUGH_TOKEN) {
                ++i;
                continue;
            } else
                break;
            for (int v = 0; v < vertices; ++v, i += 7)
                out.push_back({token == GL_POINT_TOKEN ? 1.0f : 2.0f, buffer[size_t(i)], buffer[size_t(i + 1)],
                               buffer[size_t(i + 3)], buffer[size_t(i + 4)], buffer[size_t(i + 5)]});
        }
        return out;
    }
    static int count(const std::vector<Vertex>& v, float token)
    {
        int n = 0;
        for (const Vertex& x : v)
            n += x.token == token ? 1 : 0;
        return n;
    }

    static inline bool ready = false;
};

}  // namespace

TEST_F(WZCImageDraw, TargetCrossesAreYellowWhenMarked)
{
    auto marked = feedback([] { WZCImage::drawTargetCross(FloatVector(1, 2, 3), true); });
    ASSERT_EQ(count(marked, 2.0f), 6);
    for (const Vertex& v : marked) {
        EXPECT_FLOAT_EQ(v.r, 1.0f);
        EXPECT_FLOAT_EQ(v.g, 1.0f);
        EXPECT_FLOAT_EQ(v.b, 0.0f);
    }
    auto plain = feedback([] { WZCImage::drawTargetCross(FloatVector(1, 2, 3), false); });
    ASSERT_EQ(count(plain, 2.0f), 6);
    EXPECT_FLOAT_EQ(plain[0].g, 0.0f);
    // The first segment runs along x, 0.2 long: 0.064 window pixels here.
    EXPECT_NEAR(plain[1].x - plain[0].x, 0.2f * 64 / 200, 1e-4);
}

TEST_F(WZCImageDraw, ScanDrawsBoxGridsOnceAndTargets)
{
    WZCImage scan;
    makeScan(scan, 16, 8);
    scan.addPartialBox(0, 0, 8, 8);
    auto first = feedback([&] { scan.drawInView(0, 0, false, 0); });
    // 8 x 8 pixels at step 1, and one cross per target.
    EXPECT_EQ(count(first, 1.0f), 64);
    EXPECT_EQ(count(first, 2.0f), 2 * 6);
    const CartImage* grid = scan.findGridOfBox(scan.partialBoxes.head->element);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->fillCount, 1);
    feedback([&] { scan.drawInView(1, 0, false, 0); });
    EXPECT_EQ(grid->fillCount, 1) << "same step: no refill";
    auto coarse = feedback([&] { scan.drawInView(2, 0, false, 0); });
    EXPECT_EQ(grid->fillCount, 2);
    EXPECT_EQ(count(coarse, 1.0f), 16);
    auto none = feedback([&] { scan.drawInView(2, 1, false, 0); });
    EXPECT_EQ(count(none, 1.0f), 0) << "mode 1 skips the grids";
}

// The overview grid is drawn again after each change of what it shows, also
// once an earlier drawing has kept its cells: a pixel left out of the draw
// mask, a draw mask rebuilt from another mask or made again, the colour mode,
// new grey values.
TEST_F(WZCImageDraw, OverviewShowsEachChangeAfterItWasDrawn)
{
    WZCImage scan;
    makeScan(scan, 16, 8);
    scan.getTargets().clear();
    ASSERT_TRUE(scan.overviewGrid.allocate(16, 8, 0, 0, 16, 8, 1, 1, &scan));
    scan.buildDisplayLookupTable();
    scan.overviewGrid.fill(scan.displayLookupTable(), false);
    const std::vector<uint8_t> darker(1024, 40);

    // grey: every point's red, or -1 for the grey values of the scan's palette.
    struct Step {
        const char* change;
        std::function<void()> make;
        int style;
        int points;
        float grey;
    };
    const Step steps[] = {
        {"none", [] {}, 0, 128, -1},
        {"a pixel cleared in the draw mask", [&] { scan.getDrawMask().clearPixel(2, 3); }, 0, 127, -1},
        {"a second pixel cleared", [&] { scan.getDrawMask().clearPixel(5, 9); }, 0, 126, -1},
        {"the draw mask made again", [&] { scan.getDrawMask().init("draw", DrawMask, 16, 8, true, true); }, 0, 128,
         -1},
        {"a pixel deleted and the draw mask rebuilt",
         [&] {
             scan.getImageMask(DeletionMask, false)->clearPixel(0, 0);
             scan.rebuildDrawMask();
         },
         0, 127, -1},
        {"the yellow colour mode", [] {}, 1, 127, -1},
        {"new grey values", [&] { scan.overviewGrid.refreshGrey(darker.data()); }, 1, 127, 40.0f / 256.0f},
    };
    for (const Step& step : steps) {
        step.make();
        testing::internal::CaptureStdout();
        // Twice: the second drawing is the one made from what the first kept.
        feedback([&] { scan.drawInView(1, 0, true, step.style); });
        const std::vector<Vertex> drawn = feedback([&] { scan.drawInView(1, 0, true, step.style); });
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(count(drawn, 1.0f), step.points) << step.change;
        const auto blue = std::count_if(drawn.begin(), drawn.end(), [](const Vertex& v) { return v.b > 0.0f; });
        if (step.style == 1)
            EXPECT_EQ(blue, 0) << step.change;
        else
            EXPECT_GT(blue, 0) << step.change;
        if (step.grey >= 0) {
            for (const Vertex& v : drawn)
                ASSERT_NEAR(v.r, step.grey, 1.0f / 255.0f) << step.change;
        }
    }
}

// A scan drawn in two windows whose contexts share nothing: each draws it as
// it is now, and drawing goes on in the one left when the other is gone.
TEST_F(WZCImageDraw, OverviewDrawnInTwoContextsShowsTheSameChanges)
{
    WZCImage scan;
    makeScan(scan, 16, 8);
    scan.getTargets().clear();
    ASSERT_TRUE(scan.overviewGrid.allocate(16, 8, 0, 0, 16, 8, 1, 1, &scan));
    scan.buildDisplayLookupTable();
    scan.overviewGrid.fill(scan.displayLookupTable(), false);
    QOpenGLContext* first = QOpenGLContext::currentContext();
    QOffscreenSurface* firstSurface = static_cast<QOffscreenSurface*>(first->surface());
    auto other = std::make_unique<QOpenGLContext>();
    ASSERT_TRUE(other->create());
    QOffscreenSurface otherSurface;
    otherSurface.setFormat(other->format());
    otherSurface.create();
    auto pointsIn = [&](QOpenGLContext* context, QSurface* surface) {
        EXPECT_TRUE(context->makeCurrent(surface));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-100, 100, -100, 100, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        testing::internal::CaptureStdout();
        const int n = count(feedback([&] { scan.drawInView(1, 0, true, 0); }), 1.0f);
        testing::internal::GetCapturedStdout();
        return n;
    };
    EXPECT_EQ(pointsIn(first, firstSurface), 128);
    EXPECT_EQ(pointsIn(other.get(), &otherSurface), 128);
    scan.getDrawMask().clearPixel(1, 1);
    EXPECT_EQ(pointsIn(other.get(), &otherSurface), 127);
    EXPECT_EQ(pointsIn(first, firstSurface), 127);
    other.reset();
    EXPECT_EQ(pointsIn(first, firstSurface), 127);
    scan.getDrawMask().clearPixel(1, 2);
    EXPECT_EQ(pointsIn(first, firstSurface), 126);
}

TEST_F(WZCImageDraw, TemporaryBoxesAreNeverDrawn)
{
    WZCImage scan;
    makeScan(scan, 16, 8);
    PartialBox* box = scan.addPartialBox(0, 0, 8, 8);
    scan.gridOfBox(box).temporary = 1;
    scan.getTargets().clear();
    auto drawn = feedback([&] { scan.drawInView(1, 0, false, 0); });
    EXPECT_TRUE(drawn.empty());
}

TEST_F(WZCImageDraw, SelectionNamesOfTargetCrosses)
{
    std::vector<GLuint> hits(64);
    glSelectBuffer(GLsizei(hits.size()), hits.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(7);
    WZCImage::drawTargetCross(FloatVector(0, 0, 0), false);
    glLoadName(8);
    WZCImage::drawTargetCross(FloatVector(500, 500, 0), false);
    glPopName();
    const GLint n = glRenderMode(GL_RENDER);
    ASSERT_EQ(n, 1) << "only the cross inside the view is hit";
    EXPECT_EQ(hits[0], 1u);
    EXPECT_EQ(hits[3], 7u);
}

TEST_F(WZCImageDraw, ModellingPicturesCarryTheirFileName)
{
    QTemporaryDir dir;
    WZCImage scan;
    makeScan(scan, 2400, 300);
    WZCImage::setLabelPictures(true);
    const QString path = dir.path() + "/labelled.png";
    EXPECT_EQ(scan.saveIntensityPng(path.toStdString()), ScanOperationSuccessful);
    WZCImage::setLabelPictures(false);
    QImage picture(path);
    ASSERT_EQ(picture.width(), 800);
    ASSERT_EQ(picture.height(), 100);
    EXPECT_EQ(picture.pixel(799, 21), qRgb(255, 255, 255)) << "the white label box";
    EXPECT_NE(picture.pixel(10, 10), qRgb(255, 255, 255));
    bool red = false;
    for (int x = 110; x < 800 && !red; ++x)
        for (int y = 20; y < 100 && !red; ++y) {
            const QRgb p = picture.pixel(x, y);
            red = qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    EXPECT_TRUE(red) << "the name in red";
}
