// The view's marks over the model overlay: after each frame of the overlay's
// GL widget the partial boxes (and the other marks) are drawn with GL in
// window pixels. A shown GL widget needs a display platform: the cases skip
// on the offscreen one and run on the X display of the test run.

#include "modeller/bubble/BubbleViewer.h"

#include "modeller/view2d/Scroll.h"
#include "scan/bubbles/BubbleStore.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include <QApplication>
#include <QOpenGLWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_overlay_marks_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

std::shared_ptr<BubbleData> pictureData()
{
    return bubbleData({.rampBase = 40, .rampPeriod = 150, .rangeMm = 5000, .sourcePath = "/scans/s1.wzc"});
}

bool isWhite(QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; }

int whiteNear(const QImage& image, int x, int y)
{
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.valid(x + dx, y + dy) && isWhite(image.pixel(x + dx, y + dy))) ++n;
    return n;
}

TEST(BubbleOverlayMarks, APartialBoxIsDrawnOverTheModelOverlaysFrame)
{
    application();
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "a shown GL view needs a display platform";
    std::shared_ptr<BubbleData> data = pictureData();
    ASSERT_TRUE(data);
    BubbleViewer viewer(nullptr, nullptr, nullptr, "", true, data, nullptr);
    auto* view = qobject_cast<PlastorBubbleView*>(viewer.getView());
    ASSERT_TRUE(view);
    view->setViewSize(240, 160);
    view->setCentre(360, 150);
    view->renderImage();
    view->show();

    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    ASSERT_TRUE(view->windowToBubblePixel(60, 40, c0, r0));
    ASSERT_TRUE(view->windowToBubblePixel(180, 120, c1, r1));
    view->toggleModelOverlay();
    ASSERT_TRUE(view->isModelOverlayPainting());
    auto* gl = qobject_cast<QOpenGLWidget*>(view->getModelOverlayWidget());
    ASSERT_TRUE(gl);
    const QImage without = gl->grabFramebuffer();
    ASSERT_FALSE(without.isNull());

    PartialBox_c box;
    box.ix1 = std::min(c0, c1);
    box.iy1 = std::min(r0, r1);
    box.ix2 = std::max(c0, c1);
    box.iy2 = std::max(r0, r1);
    viewer.addBoxFromView(true, box);
    ASSERT_EQ(viewer.getBoxes().size(), 1u);
    const QImage with = gl->grabFramebuffer();

    // The top edge's middle, where the view places it.
    int x = 0, y = 0;
    ASSERT_TRUE(view->bubblePixelToWindow((box.ix1 + box.ix2) / 2, box.iy1, x, y));
    EXPECT_GT(whiteNear(with, x, y), 0) << "the box's edge over the frame at " << x << ", " << y;
    EXPECT_EQ(whiteNear(without, x, y), 0) << "no edge before the box";
    view->toggleModelOverlay();
}

}  // namespace
