// The overlay's GL widget and the renderer behind it: the widget is a child
// of its window, takes its frames from the renderer at its own size, keeps
// every key to itself, and goes with the renderer. A shown
// GL widget needs a display platform: the frame case skips on the offscreen
// one and runs on the X display of the test run.

#include "modeller/bubble/BubbleGl.h"

#include "tests/support/QuietEvents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_gl_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

// Clears to green and remembers the size of its last frame.
class GreenFrames : public BubbleGl {
public:
    using BubbleGl::BubbleGl;
    void drawScene() override
    {
        ++frames;
        frameWidth = width;
        frameHeight = height;
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    int frames = 0, frameWidth = 0, frameHeight = 0;
};

class KeyCounter : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void keyReleaseEvent(QKeyEvent*) override { ++keys; }
};

TEST(BubbleGl, TheWidgetIsAChildOfTheWindowAndGoesWithItsRenderer)
{
    application();
    QWidget window;
    auto renderer = std::make_unique<GreenFrames>(&window);
    QPointer<BubbleGlP> widget = renderer->getGlWidget();
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->parentWidget(), &window);
    EXPECT_EQ(widget->objectName(), "Bub");
    EXPECT_TRUE(widget->hasMouseTracking());
    renderer.reset();
    EXPECT_FALSE(widget) << "the renderer takes its widget with it";
    EXPECT_TRUE(window.findChildren<QOpenGLWidget*>().isEmpty());

    GreenFrames offscreen;
    EXPECT_EQ(offscreen.getGlWidget(), nullptr) << "without a window there is no widget";
}

// Whether the tests run on a platform that shows windows.
bool onDisplay()
{
    application();
    return QGuiApplication::platformName() != QLatin1String("offscreen") && std::getenv("DISPLAY") != nullptr;
}

// The renderer's widget, 120 x 90 in its window of 200 x 150, both shown.
BubbleGlP* shownIn(QWidget& window, GreenFrames& renderer)
{
    window.resize(200, 150);
    BubbleGlP* widget = renderer.getGlWidget();
    widget->setGeometry(0, 0, 120, 90);
    window.show();
    widget->show();
    return widget;
}

TEST(BubbleGl, TheWidgetsFramesAreTheRenderersAtItsSizeAndItKeepsTheKeys)
{
    if (!onDisplay())
        GTEST_SKIP() << "a shown GL widget needs a display platform";
    KeyCounter window;
    GreenFrames renderer(&window);
    BubbleGlP* widget = shownIn(window, renderer);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    const QImage frame = widget->grabFramebuffer();
    EXPECT_GT(renderer.frames, 0);
    EXPECT_EQ(renderer.frameWidth, 120);
    EXPECT_EQ(renderer.frameHeight, 90);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.pixelColor(frame.width() / 2, frame.height() / 2), QColor(0, 255, 0));

    for (int key : {Qt::Key_F5, Qt::Key_Up, Qt::Key_A}) QTest::keyClick(widget, Qt::Key(key));
    EXPECT_EQ(window.keys, 0) << "no key reaches the window below";
}

// A resize of the shown widget draws one frame, at the repaint it asks for,
// and that frame, of the new size, is what the window shows.
TEST(BubbleGl, TheWidgetsFramesAfterAResizeAreOneOfTheNewSizeWhichItShows)
{
    if (!onDisplay())
        GTEST_SKIP() << "a shown GL widget needs a display platform";
    QWidget window;
    GreenFrames renderer(&window);
    BubbleGlP* widget = shownIn(window, renderer);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.frames > 0; }, 30000));
    // The frames of the showing all drawn (a late expose is not the resize's).
    const auto frames = [&] { return renderer.frames; };
    ASSERT_TRUE(waitUntilQuiet(frames)) << "the shown widget keeps drawing";
    const int before = renderer.frames;
    widget->resize(180, 140);
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.frames > before; }, 30000));
    ASSERT_TRUE(waitUntilQuiet(frames)) << "the resized widget keeps drawing";
    EXPECT_EQ(renderer.frames, before + 1);
    EXPECT_EQ(renderer.frameWidth, 180);
    EXPECT_EQ(renderer.frameHeight, 140);
    // The corner the resize added, on the screen: the window is composed
    // after the frame is drawn, later still on a busy machine.
    QColor corner;
    const bool shown = QTest::qWaitFor(
        [&] {
            const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
            if (screen.isNull())
                return false;
            const qreal ratio = screen.devicePixelRatio();
            corner = screen.pixelColor(int(170 * ratio), int(130 * ratio));
            return corner == QColor(0, 255, 0);
        },
        30000);
    EXPECT_TRUE(shown) << "the new corner shows " << corner.name().toStdString();
}

}  // namespace
