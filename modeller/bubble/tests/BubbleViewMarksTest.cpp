// The marks of the bubble view window: painter forms on the overlay image
// and GL forms read back from an off-screen GLX buffer under the test run's
// X display.

#include "modeller/bubble/BubbleViewer.h"

#include "scan/bubbles/BubbleStore.h"

#include <QApplication>
#include <QPainter>

// Before Xlib, whose None and Bool macros gtest's names would meet.
#include <gtest/gtest.h>

#include "tests/support/GlxPixelBuffer.h"

#include <GL/gl.h>

#include <memory>
#include <vector>

namespace {

constexpr int side = 64;

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_marks_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

std::unique_ptr<BubbleStore> gradientBubble()
{
    auto store = std::make_unique<BubbleStore>();
    store->setRangeSubsample(4);
    store->setCentreOffset(0);
    if (!store->open("", 720, 300)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    uint8_t* picture = store->intensityArray();
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 720; ++c) picture[r * 720 + c] = uint8_t(1 + (c + r) % 239);
    return store;
}

std::vector<unsigned char> readPixels(GLenum buffer)
{
    std::vector<unsigned char> pixels(side * side * 4);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// RGB of GL pixel (x, y), y up from the bottom.
uint32_t at(const std::vector<unsigned char>& p, int x, int y)
{
    const std::size_t i = std::size_t(y * side + x) * 4;
    return uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
}

class BubbleMarksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        store = gradientBubble();
        ASSERT_TRUE(store);
    }
    std::unique_ptr<BubbleStore> store;
};

TEST_F(BubbleMarksTest, MarkPenColours)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    struct Case {
        bool selected;
        int kind;
        uint32_t colour;
        QRgb pen;
    };
    for (const Case& c : {Case{false, 0, 0, qRgb(255, 0, 0)}, Case{false, 1, 0, qRgb(0, 255, 0)},
                          Case{false, 2, 0, qRgb(0, 0, 255)}, Case{true, 0, 0, qRgb(255, 255, 0)},
                          Case{true, 1, 0x123456, qRgb(0x12, 0x34, 0x56)}, Case{false, 7, 0, qRgb(1, 2, 3)}}) {
        painter.setPen(QColor(1, 2, 3));
        TvBubbleView::setMarkPen(&painter, c.selected, c.kind, c.colour);
        EXPECT_EQ(painter.pen().color().rgb(), c.pen) << c.selected << " " << c.kind << " " << c.colour;
    }
}

TEST_F(BubbleMarksTest, DiamondsAtTheWindowEdges)
{
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    QPainter* p = view.overlayPainter();
    ASSERT_TRUE(p);
    EXPECT_FALSE(view.drawDiamondLabel(p, 0, 40, 0, 0, "a"));
    EXPECT_FALSE(view.drawDiamondLabel(p, 50, 80, 0, 0, "a"));
    EXPECT_TRUE(view.drawDiamondLabel(p, 50, 79, 0, 0, "a"));
    int w = 0, h = 0;
    EXPECT_TRUE(view.drawDiamondLabel(p, 50, 40, 60, 40, "some text", &w, &h));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
}

TEST_F(BubbleMarksTest, TextLabelTakesItsCornerBesideTheMark)
{
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    QPainter* p = view.overlayPainter();
    QFont font = p->font();
    font.setPointSize(17);
    p->setFont(font);
    int cx = -1, cy = 0, w = 0, h = 0;
    ASSERT_TRUE(view.drawTextLabel(p, 20, 30, cx, cy, w, h, "Label"));
    EXPECT_EQ(cx, 23);
    EXPECT_EQ(cy, 33);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_EQ(p->font().pointSize(), 17) << "the painter's font is restored";
    int cx2 = 5, cy2 = 6, w2 = -7, h2 = -8;
    ASSERT_TRUE(view.drawTextLabel(p, 20, 30, cx2, cy2, w2, h2, "Label"));
    EXPECT_EQ(cx2, 5) << "a given corner stays";
    EXPECT_EQ(w2, -7);
    cx = -1;
    EXPECT_FALSE(view.drawTextLabel(p, 0, 30, cx, cy, w, h, "Label"));
}

TEST_F(BubbleMarksTest, EllipseTakesTheExplicitColour)
{
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    view.setCentre(360, 150);
    view.renderImage();
    int cx = -1, cy = 0, w = 0, h = 0;
    ASSERT_TRUE(view.drawEllipseMark(view.overlayPainter(), 360, 150, cx, cy, w, h, "", true, 0, 0x0080FF));
    view.overlayPainter()->end();
    // The ellipse is 20 wide and 10 high about (50, 40).
    EXPECT_EQ(view.getOverlay().pixel(50, 40), qRgb(0, 0x80, 0xFF)) << "its centre point";
    EXPECT_EQ(view.getOverlay().pixel(50, 35) & 0xFFFFFFu, 0x0080FFu);
    EXPECT_EQ(view.getOverlay().pixel(50, 38), 0u) << "inside is left alone";
    EXPECT_FALSE(view.drawEllipseMark(view.overlayPainter(), 360 + 51, 150, cx, cy, w, h, "", false, 0, 0));
}

TEST_F(BubbleMarksTest, MeasureLineLabelIsOnePointSmaller)
{
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    view.setCentre(360, 150);
    view.renderImage();
    QPainter* p = view.overlayPainter();
    QFont font = p->font();
    font.setPointSize(11);
    p->setFont(font);
    ASSERT_TRUE(view.drawMeasureLine(p, 340, 140, 350, 140, "", false, false, 0, false));
    p->end();
    const QImage unlabelled = view.getOverlay().copy();
    view.clearOverlay();
    p = view.overlayPainter();
    p->setFont(font);
    ASSERT_TRUE(view.drawMeasureLine(p, 340, 140, 350, 140, "2.5 m", true, false, 0, false));
    EXPECT_EQ(p->font().pointSize(), 11) << "the painter's font is restored";
    p->end();
    EXPECT_NE(view.getOverlay(), unlabelled) << "the label is drawn at the line's middle";
    EXPECT_EQ(view.getOverlay().pixel(35, 30), qRgb(255, 0, 0)) << "the line itself";
}

TEST_F(BubbleMarksTest, BubbleViewDrawsNoMarkBehindTheViewer)
{
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    view.setViewMode(0);
    view.centreOn(180, 150);
    Vector behind, ahead;
    ASSERT_TRUE(store->pixelToDirection(719, 150, behind));
    ASSERT_TRUE(store->pixelToDirection(180, 150, ahead));
    const QImage empty = view.getOverlay().copy();
    QPainter* p = view.overlayPainter();
    EXPECT_FALSE(view.drawLabelledCrossAtPoint(p, 719, 150, behind, "T", false, 0));
    EXPECT_FALSE(view.drawDiamondMark(p, 719, 150, 0, 0, "T", false, 0, 0));
    EXPECT_FALSE(view.glDrawDiamondLabel(719, 150, 0, 0, "T", false, 0, 0, QFont()));
    p->end();
    EXPECT_EQ(view.getOverlay(), empty);
    EXPECT_TRUE(view.drawLabelledCrossAtPoint(view.overlayPainter(), 180, 150, ahead, "T", false, 1));
    view.overlayPainter()->end();
    EXPECT_NE(view.getOverlay(), empty);
}

TEST_F(BubbleMarksTest, GlCrossIsDrawnInWindowPixelsAndRestoresTheMatrices)
{
    testsupport::ScopedGlxPixelBuffer gl;
    if (!gl.open(side, side, {.doubleBuffered = true})) GTEST_SKIP() << "no X display with GLX pixel buffers";
    glViewport(0, 0, side, side);
    glDrawBuffer(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(side, side);
    view.setCentre(360, 150);
    view.renderImage();
    double before[16];
    glGetDoublev(GL_PROJECTION_MATRIX, before);
    // Window pixel (32, 32) is the centre pixel; 5 rows above it in the window is GL row 64 - 27.
    ASSERT_TRUE(view.glDrawLabelledCross(360, 150, "", false, 0, QFont()));
    auto pixels = readPixels(GL_BACK);
    EXPECT_EQ(at(pixels, 32, side - 27), 0xFF0000u);
    EXPECT_EQ(at(pixels, 37, side - 32), 0xFF0000u);
    EXPECT_EQ(at(pixels, 5, 5), 0u);
    EXPECT_EQ(at(pixels, 40, 40), 0u);
    double after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
    ASSERT_TRUE(view.glDrawLabelledCross(360, 150, "", true, 0, QFont()));
    pixels = readPixels(GL_BACK);
    EXPECT_EQ(at(pixels, 32, side - 27), 0xFFFF00u) << "selected";
    EXPECT_FALSE(view.glDrawLabelledCross(360 - 25, 150, "", false, 0, QFont())) << "within 10 of the edge";
}

TEST_F(BubbleMarksTest, GlDiamondTextLinesStandBelowTheCorner)
{
    testsupport::ScopedGlxPixelBuffer gl;
    if (!gl.open(side, side, {.doubleBuffered = true})) GTEST_SKIP() << "no X display with GLX pixel buffers";
    static std::vector<QPoint> placed;
    placed.clear();
    bubbleViewHooks().overlayText = [](TvBubbleView*, int x, int y, const QString&, const QFont&) {
        placed.emplace_back(x, y);
    };
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(side, side);
    view.setCentre(360, 150);
    view.renderImage();
    QFont font;
    font.setPointSize(12);
    ASSERT_TRUE(view.glDrawDiamondLabel(360, 150, 10, 20, "one", false, 0, 0, font));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], QPoint(13, side - 23));
    placed.clear();
    ASSERT_TRUE(view.glDrawDiamondLabel(360, 150, 10, 20, "one\ntwo", false, 0, 0, font));
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0], QPoint(13, side - 23));
    EXPECT_EQ(placed[0].y() - placed[1].y(), 14) << "12-point lines stand 14 pixels apart";
    bubbleViewHooks() = {};
}

TEST_F(BubbleMarksTest, GlRubberBandDrawnTwiceRestoresTheFrontBuffer)
{
    testsupport::ScopedGlxPixelBuffer gl;
    if (!gl.open(side, side, {.doubleBuffered = true})) GTEST_SKIP() << "no X display with GLX pixel buffers";
    glViewport(0, 0, side, side);
    glDrawBuffer(GL_FRONT);
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    const auto before = readPixels(GL_FRONT);
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(side, side);
    view.glDrawLine(5, 5, 50, 40);
    glFinish();
    EXPECT_NE(readPixels(GL_FRONT), before);
    view.glDrawLine(5, 5, 50, 40);
    glFinish();
    EXPECT_EQ(readPixels(GL_FRONT), before);
}

}  // namespace
