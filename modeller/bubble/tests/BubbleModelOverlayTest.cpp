// The model overlay of the bubble view: depths of ranges, the overlay bits of
// a model window, and frames drawn into an off-screen GLX buffer under the
// test run's X display and read back: a sphere partly behind a nearer wall
// of a synthetic scan, and the points pass with its dump file.

#include "modeller/bubble/BubbleThreeD.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "scan/bubbles/BubbleStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>

// Before Xlib, whose None and Bool macros gtest's names would meet.
#include <gtest/gtest.h>

#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <regex>
#include <vector>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_overlay_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

double perspectiveDepth(double distance, double zNear, double zFar)
{
    const double a = (zFar + zNear) / (zNear - zFar), b = 2 * zFar * zNear / (zNear - zFar);
    return ((a * -distance + b) / distance + 1) / 2;
}

TEST(BubbleModelOverlay, WindowDepthOfADistance)
{
    BubbleThreeD overlay(nullptr, nullptr);
    double p[16];
    overlay.projectionMatrix(p);
    struct Case {
        double distance;
        double depth;
    };
    for (const Case& c : {Case{65.0, 1.0}, Case{70.0, 1.0}, Case{10.0, perspectiveDepth(10, 0.3, 100)},
                          Case{64.9, perspectiveDepth(64.9, 0.3, 100)}, Case{0.3, 0.0}}) {
        float depth = -1;
        EXPECT_TRUE(BubbleThreeD::windowDepthOf(c.distance, p, 0.3, depth)) << c.distance;
        EXPECT_NEAR(depth, c.depth, 1e-6) << c.distance;
    }
    EXPECT_LT(perspectiveDepth(64.9, 0.3, 100), 1.0);
    const double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};  // w is always 0
    float depth = -1;
    EXPECT_FALSE(BubbleThreeD::windowDepthOf(5.0, flat, 0.3, depth));
    EXPECT_FLOAT_EQ(depth, 0.3f) << "the near distance";
}

TEST(BubbleModelOverlay, NearAndFarStayApart)
{
    BubbleThreeD overlay(nullptr, nullptr);
    overlay.setNear(0.0005);
    EXPECT_DOUBLE_EQ(overlay.getNear(), 0.001);
    overlay.setNear(150);
    EXPECT_DOUBLE_EQ(overlay.getNear(), 99.998);
    overlay.setNear(0.3);
    overlay.setFar(0.2);
    EXPECT_DOUBLE_EQ(overlay.getFar(), 0.302);
}

TEST(BubbleModelOverlay, DepthTableHoldsTheCosineOfEveryPixelsRay)
{
    BubbleThreeD overlay(nullptr, nullptr);
    overlay.resizeTo(100, 80);
    overlay.setFieldOfView(90);
    overlay.refreshDepthTable();
    const std::vector<float>& table = overlay.getDepthTable();
    ASSERT_EQ(table.size(), 8000u);
    EXPECT_FLOAT_EQ(table[40 * 100 + 50], 1.0f) << "the view axis";
    // Corner (0, 0): tan 45 = 1 up and 1.25 (the aspect) across.
    EXPECT_NEAR(table[0], 1.0 / std::sqrt(1 + 1.25 * 1.25 + 1), 1e-6);
    EXPECT_GT(table[40 * 100 + 10], table[0]);
}

TEST(BubbleModelOverlay, ThirtyThirdOverlayOfOneWindowGetsNoBit)
{
    application();
    threeDrawMulti_c window;
    std::vector<std::unique_ptr<BubbleThreeD>> overlays;
    for (int i = 0; i < 33; ++i) overlays.push_back(std::make_unique<BubbleThreeD>(nullptr, &window));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(overlays[std::size_t(i)]->getOverlayBit(), 1u << i) << i;
    EXPECT_EQ(overlays[32]->getOverlayBit(), 0u) << "the registry is full: this one shows every object";
    overlays[5].reset();
    EXPECT_EQ(window.getBubbleOverlayRegistry().bitOf(nullptr), 0u);
    auto again = std::make_unique<BubbleThreeD>(nullptr, &window);
    EXPECT_EQ(again->getOverlayBit(), 1u << 5) << "a closed overlay frees its slot";
    overlays.clear();
    again.reset();
    EXPECT_EQ(window.getBubbleOverlayRegistry().viewAt(0), nullptr);
}

// ---- frames read back

constexpr int frameWidth = 160, frameHeight = 120;
// Double-buffered with a 24-bit depth.
constexpr testsupport::GlxPixelBuffer::Format frameFormat{.doubleBuffered = true, .depthBits = 24};

// The back buffer as an image, top row first.
QImage readFrame(int w, int h)
{
    std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &pixels[(std::size_t(h - 1 - y) * std::size_t(w) + std::size_t(x)) * 4];
            image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return image;
}

// A half-turn bubble: columns left of the middle a wall at 3 m (grey 60),
// the rest a background at 20 m (grey 180); the top rows have no return.
std::unique_ptr<BubbleStore> wallBubble()
{
    auto store = std::make_unique<BubbleStore>();
    store->setRangeSubsample(1);
    store->setCentreOffset(0);
    store->setRangeUnit(1.0f);
    if (!store->open("", 720, 300)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    uint8_t* picture = store->intensityArray();
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 720; ++c) {
            const bool wall = c < 180;
            picture[r * 720 + c] = uint8_t(wall ? 60 : 180);
            store->setRange(c, r, r < 10 ? 0 : uint16_t(wall ? 3000 : 20000));
        }
    return store;
}

// A red sphere of the radius about the centre, unlit.
void drawSphere(const Vector& centre, double radius)
{
    glDisable(GL_LIGHTING);
    glColor3d(1, 0, 0);
    const int stacks = 24, slices = 48;
    for (int i = 0; i < stacks; ++i) {
        const double a0 = M_PI * (double(i) / stacks - 0.5), a1 = M_PI * (double(i + 1) / stacks - 0.5);
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= slices; ++j) {
            const double b = 2 * M_PI * j / slices;
            for (double a : {a0, a1})
                glVertex3d(centre.x + radius * std::cos(a) * std::cos(b), centre.y + radius * std::cos(a) * std::sin(b),
                           centre.z + radius * std::sin(a));
        }
        glEnd();
    }
}

bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
// Any pixel of the 2 x 2 block is red (the fill is a one-pixel checkerboard).
bool blockHasRed(const QImage& image, int x, int y)
{
    return isRed(image.pixel(x, y)) || isRed(image.pixel(x + 1, y)) || isRed(image.pixel(x, y + 1)) ||
           isRed(image.pixel(x + 1, y + 1));
}

class BubbleModelOverlayGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        if (!gl.open(frameWidth, frameHeight, frameFormat)) GTEST_SKIP() << "no GLX pixel buffer";
        store = wallBubble();
        ASSERT_TRUE(store);
        view = std::make_unique<PlastorBubbleView>(nullptr, nullptr, store.get());
        view->setViewMode(0);
        view->setViewSize(frameWidth, frameHeight);
        view->setCentre(180, 150);  // the wall's edge in the middle
        view->setFullResolutionPending();
        view->markSampleMapStale();
        view->renderImage();
        overlay = std::make_unique<BubbleThreeD>(view.get(), nullptr);
        Vector centre, p0, p1, p2, p3;
        ASSERT_TRUE(view->getCurrentCorners(centre, p0, p1, p2, p3, frameWidth, frameHeight));
        const double n = std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z);
        axis = Vector(centre.x / n, centre.y / n, centre.z / n);
    }
    void TearDown() override
    {
        bubbleGlPointsMode() = 0;
        bubbleGlFileWriting() = false;
    }
    testsupport::ScopedGlxPixelBuffer gl;
    std::unique_ptr<BubbleStore> store;
    std::unique_ptr<PlastorBubbleView> view;
    std::unique_ptr<BubbleThreeD> overlay;
    Vector axis;
};

TEST_F(BubbleModelOverlayGl, SphereShowsOnlyWhereItIsInFrontOfTheScannedSurface)
{
    // 6 m out on the view axis: behind the wall (3 m), before the background (20 m).
    const Vector centre(axis.x * 6, axis.y * 6, axis.z * 6);
    overlay->setModelDrawer([&] { drawSphere(centre, 1.0); });
    overlay->render();
    const QImage frame = readFrame(frameWidth, frameHeight);
    const QString kept = QDir(QString::fromUtf8(TEST_SCREENSHOT_DIR)).filePath("bubble_model_overlay.png");
    frame.save(kept);

    // Which side of the window shows the wall: the panorama's own colours.
    const int y = frameHeight / 2;
    const int leftGrey = qGreen(frame.pixel(5, y)), rightGrey = qGreen(frame.pixel(frameWidth - 5, y));
    ASSERT_NE(leftGrey, rightGrey) << "wall and background differ; kept at " << kept.toStdString();
    const int wallSide = leftGrey < rightGrey ? -1 : 1;
    // The sphere covers about 1/6 rad either side of the axis: some 15 pixels.
    const int wallX = frameWidth / 2 + wallSide * 8, openX = frameWidth / 2 - wallSide * 8;
    EXPECT_TRUE(blockHasRed(frame, openX, y)) << "in front of the background; kept at " << kept.toStdString();
    EXPECT_FALSE(blockHasRed(frame, wallX, y)) << "hidden by the wall; kept at " << kept.toStdString();
    EXPECT_EQ(qGreen(frame.pixel(wallX, y)), std::min(leftGrey, rightGrey)) << "the wall's panorama";
    EXPECT_FALSE(blockHasRed(frame, openX, 2)) << "away from the sphere the panorama shows";

    // Without the depth pass the same frame has the sphere over the wall too.
    overlay->setDepthPassEnabled(false);
    overlay->render();
    const QImage flat = readFrame(frameWidth, frameHeight);
    EXPECT_TRUE(blockHasRed(flat, wallX, y));
    EXPECT_TRUE(blockHasRed(flat, openX, y));
}

TEST_F(BubbleModelOverlayGl, ModelOnTheScannedSurfaceIsDrawnInFrontOfIt)
{
    // A sphere whose front lies just on the background's 20 m surface.
    const Vector centre(axis.x * 21, axis.y * 21, axis.z * 21);
    overlay->setModelDrawer([&] { drawSphere(centre, 1.0); });
    overlay->render();
    const QImage frame = readFrame(frameWidth, frameHeight);
    const int y = frameHeight / 2;
    const int leftGrey = qGreen(frame.pixel(5, y)), rightGrey = qGreen(frame.pixel(frameWidth - 5, y));
    const int openX = frameWidth / 2 + (leftGrey < rightGrey ? 3 : -4);
    EXPECT_TRUE(blockHasRed(frame, openX, y)) << "the panorama is pushed back by 3 cm";
}

// The colours and the 24-bit depths of the bound frame's read buffer, rows
// bottom-up.
struct FrameBits {
    std::vector<uint32_t> colours, depths;
};

FrameBits readBits(int w, int h)
{
    FrameBits bits{std::vector<uint32_t>(std::size_t(w) * std::size_t(h)),
                   std::vector<uint32_t>(std::size_t(w) * std::size_t(h))};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bits.colours.data());
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, bits.depths.data());
    for (uint32_t& d : bits.depths) d >>= 8;
    return bits;
}

// A frame in a context of the windows' kind (a framebuffer object with a
// 24-bit depth and an 8-bit stencil) takes its panorama in by a blit; its
// colours and depths are those of the frame drawn with glDrawPixels into the
// pixel buffer, to the last bit: the model shows and hides in the same
// pixels, also where its front lies on the scanned surface, and every pixel
// the model leaves keeps the same panorama depth.
TEST_F(BubbleModelOverlayGl, BlittedPanoramaIsTheDrawnOneBitForBit)
{
    struct Case {
        double distance;
        bool depthPass;
        // The wall's range; under about 0.6 m its window depths fall below
        // one half, where the 24-bit steps are finer than a float's.
        uint16_t wallMm;
    };
    const Case cases[] = {{6, true, 3000}, {21, true, 3000}, {21, false, 3000}, {40, true, 3000}, {6, true, 420}};
    auto drawCase = [&](const Case& c) {
        for (int r = 10; r < 300; ++r)
            for (int col = 0; col < 180; ++col) store->setRange(col, r, c.wallMm);
        view->markSampleMapStale();
        view->renderImage();
        const Vector centre(axis.x * c.distance, axis.y * c.distance, axis.z * c.distance);
        overlay->setModelDrawer([centre] { drawSphere(centre, 1.0); });
        overlay->setDepthPassEnabled(c.depthPass);
        overlay->render();
    };
    std::vector<FrameBits> drawn;
    glReadBuffer(GL_BACK);
    for (const Case& c : cases) {
        drawCase(c);
        EXPECT_FALSE(overlay->panoramaBlitted()) << "no Qt context: glDrawPixels";
        drawn.push_back(readBits(frameWidth, frameHeight));
    }

    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    QOffscreenSurface surface;
    surface.create();
    ASSERT_TRUE(context.makeCurrent(&surface));
    {
        QOpenGLFramebufferObject frame(frameWidth, frameHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
        ASSERT_TRUE(frame.bind());
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            drawCase(cases[i]);
            EXPECT_TRUE(overlay->panoramaBlitted()) << i;
            const FrameBits blitted = readBits(frameWidth, frameHeight);
            int colourDiffs = 0, depthDiffs = 0;
            for (std::size_t k = 0; k < blitted.colours.size(); ++k) {
                const uint32_t c = blitted.colours[k];
                colourDiffs += (c & 0xFFFFFFu) != (drawn[i].colours[k] & 0xFFFFFFu);
                // The model's own depths depend on the frame's depth format;
                // every other pixel keeps the panorama's.
                if (!isRed(qRgb(int(c & 0xFFu), int((c >> 8) & 0xFFu), int((c >> 16) & 0xFFu))))
                    depthDiffs += blitted.depths[k] != drawn[i].depths[k];
            }
            EXPECT_EQ(colourDiffs, 0) << "case " << i;
            EXPECT_EQ(depthDiffs, 0) << "case " << i;
        }
        frame.release();
    }
    context.doneCurrent();
}

TEST_F(BubbleModelOverlayGl, PixelsWithoutAReturnOrBeyondSixtyFiveMetresAreFar)
{
    overlay->render();
    const std::vector<float>& depths = overlay->getDepths();
    ASSERT_EQ(depths.size(), std::size_t(frameWidth * frameHeight));
    int far = 0, near = 0;
    for (float d : depths) (d == 1.0f ? far : near)++;
    EXPECT_GT(near, 0);
    // The sky rows (no return) are far, whatever lies behind them.
    view->setCentre(180, 40);
    overlay->setNeedsCameraUpdate();
    view->markSampleMapStale();
    overlay->render();
    int farAtTop = 0;
    for (int x = 0; x < frameWidth; ++x) farAtTop += overlay->getDepths()[std::size_t((frameHeight - 1) * frameWidth + x)] == 1.0f;
    EXPECT_GT(farAtTop, 0);
    (void)far;
}

TEST_F(BubbleModelOverlayGl, PointDumpGoesToANewFileInTheUsersOwnFolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    EXPECT_EQ(BubbleThreeD::pointDumpFolder(), runtime.path().toStdString());

    bubbleGlPointsMode() = 1;
    bubbleGlFileWriting() = true;
    overlay->render();
    EXPECT_FALSE(bubbleGlFileWriting()) << "one pass writes";
    const std::string first = overlay->getLastPointDump();
    bubbleGlFileWriting() = true;
    overlay->render();
    const std::string second = overlay->getLastPointDump();
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);

    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second) << "each pass a file of its own";
    EXPECT_EQ(QFileInfo(QString::fromStdString(first)).absolutePath(), QFileInfo(runtime.path()).absoluteFilePath());
    QFile dump(QString::fromStdString(first));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const std::regex line("-?[0-9.]+,-?[0-9.]+,-?[0-9.]+,[0-9]+");
    int lines = 0;
    while (!dump.atEnd()) {
        const std::string text = dump.readLine().trimmed().toStdString();
        EXPECT_TRUE(std::regex_match(text, line)) << text;
        if (++lines > 50) break;
    }
    EXPECT_GT(lines, 0);
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::Files).size(), 2);
}

}  // namespace
