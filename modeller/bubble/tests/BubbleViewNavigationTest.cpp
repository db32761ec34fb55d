// Navigation of the bubble view window on a small picture the tests make:
// gathered resizes, the flat view's quarter turns and drag steps, zooming to
// a segment, the key and pick bookkeeping, and the marks of both views.

#include "modeller/bubble/BubbleViewer.h"

#include "scan/bubbles/BubbleStore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Makes the one QApplication a process may have on the first call and hands back the same object
// afterwards. It is never deleted, so it outlives the widgets of the tests. argc and argv are
// static because QApplication keeps a reference to them for its whole life.
QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_navigation_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

// A 720 x 300 bubble of a half turn; every pixel's grey tells its place.
std::unique_ptr<BubbleStore> gradientBubble()
{
    auto store = std::make_unique<BubbleStore>();
    store->setRangeSubsample(4);
    store->setCentreOffset(0);
    if (!store->open("", 720, 300)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    uint8_t* picture = store->intensityArray();
    // The values run from 1 to 239, so no pixel is 0, the value drawn as missing intensity, or a
    // mark index from 240 up. A step right adds 7 and a step down 13, modulo 239: pixel (360, 150)
    // holds 1 + 4470 % 239 = 169, its right neighbour 176.
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 720; ++c) picture[r * 720 + c] = uint8_t(1 + (c * 7 + r * 13) % 239);
    return store;
}

// A view that records what it reports.
class RecordingView : public TvBubbleView {
public:
    using TvBubbleView::TvBubbleView;
    struct Columns {
        int zoom, first, last;
    };
    // In call order, so back() is the newest report; a test that wants the reports of one render
    // clears the list first.
    std::vector<Columns> columns;
    std::vector<std::pair<int, int>> printed;

protected:
    void visibleColumnsChanged(int zoom, int first, int last) override { columns.push_back({zoom, first, last}); }
    void printCoordinates(int column, int row, bool) override { printed.emplace_back(column, row); }
};

// sendEvent delivers at once, without the event loop and without the widget being shown, so a test
// can check the view's state on the next line. For a move, button is NoButton and buttons tells
// what is held down; for a release, buttons no longer holds the released one.
void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void key(QWidget* w, QEvent::Type type, int code)
{
    QKeyEvent event(type, code, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

class BubbleNavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        store = gradientBubble();
        ASSERT_TRUE(store);
        // The Control flag is static and so shared by the views. It is cleared before and after a
        // test, so that a test which stops half way with the flag set does not block the drags of
        // the next one.
        TvBubbleView::setControlHeld(false);
    }
    void TearDown() override { TvBubbleView::setControlHeld(false); }
    // The views get this as a bare pointer. As a member of the fixture it lives longer than they
    // do, since they are locals of the test bodies.
    std::unique_ptr<BubbleStore> store;
};

TEST_F(BubbleNavigationTest, ResizesOfAShownWindowMakeTheImageOnce)
{
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    view.show();
    QApplication::processEvents();
    // Counted after the first show has been processed, so that images made for showing the window
    // are not put down to the resizes.
    const int before = view.getImageBuilds();
    for (int w : {120, 140, 160}) {
        view.resize(w, 90);
        QApplication::processEvents();
    }
    EXPECT_TRUE(view.isResizePending());
    EXPECT_EQ(view.getImageBuilds(), before) << "nothing made while the size keeps changing";
    // qWaitFor runs the event loop while it waits and returns as soon as the resize is done; the
    // 30 seconds are just the upper limit. Three resizes then give one image, at the last size.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isResizePending(); }, 30000));
    EXPECT_EQ(view.getImageBuilds(), before + 1);
    EXPECT_EQ(view.getImage().size(), QSize(160, 90));
    EXPECT_EQ(view.getViewWidth(), 160);

    // A hidden view takes a new size at once.
    view.hide();
    // Qt holds back the resize event of a hidden widget and delivers it before the widget is shown
    // again.
    view.resize(130, 70);
    QApplication::processEvents();
    view.show();
    QApplication::processEvents();
    EXPECT_FALSE(view.isResizePending());
    EXPECT_EQ(view.getImage().size(), QSize(130, 70));
}

TEST_F(BubbleNavigationTest, QuarterTurnsOfTheFlatViewShowTheirPixels)
{
    struct Case {
        int rotation;
        int column, row;  // at window pixel (60, 45) of a 100 x 80 view centred on (360, 150)
    };
    // Window pixel (60, 45) is (10, 5) away from the window centre (50, 40). Turn 0 adds (10, 5)
    // to the centre, turn 1 adds (5, -10), turn 2 (-10, -5) and turn 3 (-5, 10). The two offsets
    // differ in size, so swapped axes as well as wrong signs end at another pixel.
    for (const Case& c : {Case{0, 370, 155}, Case{1, 365, 140}, Case{2, 350, 145}, Case{3, 355, 160}}) {
        TvBubbleView view(nullptr, nullptr, store.get());
        view.setViewSize(100, 80);
        view.setRotation(c.rotation);
        view.setCentre(360, 150);
        view.markSampleMapStale();
        view.renderImage();
        int column = 0, row = 0;
        ASSERT_TRUE(view.windowToBubblePixel(60, 45, column, row)) << c.rotation;
        EXPECT_EQ(column, c.column) << c.rotation;
        EXPECT_EQ(row, c.row) << c.rotation;
        // paletteColour gives 0xRRGGBB without alpha, while the image pixel is opaque, so the
        // alpha byte is put in before comparing.
        EXPECT_EQ(view.getImage().pixel(60, 45), 0xFF000000u | view.paletteColour(store->pixelAt(column, row)))
            << c.rotation;
    }
}

TEST_F(BubbleNavigationTest, FlatDragMovesTheCentreByQuarterTurn)
{
    struct Case {
        int rotation;
        int column, row;
    };
    // Zoom 2: a drag of (1, 2) window pixels is (2, 4) bubble pixels.
    for (const Case& c : {Case{0, 362, 154}, Case{1, 364, 148}, Case{2, 358, 146}, Case{3, 356, 152}}) {
        TvBubbleView view(nullptr, nullptr, store.get());
        view.setViewSize(100, 80);
        view.setRotation(c.rotation);
        view.setZoom(2);
        view.setCentre(360, 150);
        view.panFlat(1, 2);
        EXPECT_EQ(view.getCentreColumn(), c.column) << c.rotation;
        EXPECT_EQ(view.getCentreRow(), c.row) << c.rotation;
    }
}

TEST_F(BubbleNavigationTest, FlatDragBelowZoomOneGathersWholeBubblePixels)
{
    TvBubbleView view(nullptr, nullptr, store.get(), true);
    view.setViewSize(100, 80);
    view.setZoom(0.25);
    view.setCentre(360, 150);
    // At zoom 0.25 the first drag gathers (0.75, -0.75), which moves nothing. The second makes it
    // (1.5, -1.5): one whole pixel goes to the centre and (0.5, -0.5) is kept, which the last drag
    // brings to 0. Both signs have to be cut toward zero; rounding down would move the row at
    // -0.75 already.
    view.panFlat(3, -3);
    EXPECT_EQ(view.getCentreColumn(), 360) << "three window pixels are less than a bubble pixel";
    EXPECT_EQ(view.getCentreRow(), 150);
    view.panFlat(3, -3);
    EXPECT_EQ(view.getCentreColumn(), 361);
    EXPECT_EQ(view.getCentreRow(), 149);
    view.panFlat(-2, 2);  // back to nothing gathered
    EXPECT_EQ(view.getCentreColumn(), 361);
    EXPECT_EQ(view.getCentreRow(), 149);
}

TEST_F(BubbleNavigationTest, FlatViewKeepsItsColumnsInsideThePicture)
{
    RecordingView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    // Half of the 100 pixel window is 50 columns, so at zoom 1 the centre has to lie between 50
    // and 720 - 50 = 670. The given 10 and 700 are pulled to these ends. At 670 the window would
    // reach column 720, so the reported last column is cut to 719.
    view.setCentre(10, 150);
    view.columns.clear();
    view.renderImage();
    EXPECT_EQ(view.getCentreColumn(), 50);
    ASSERT_FALSE(view.columns.empty());
    EXPECT_EQ(view.columns.back().zoom, 1);
    EXPECT_EQ(view.columns.back().first, 0);
    EXPECT_EQ(view.columns.back().last, 100);
    view.setCentre(700, 150);
    view.renderImage();
    EXPECT_EQ(view.getCentreColumn(), 670);
    EXPECT_EQ(view.columns.back().last, 719) << "the last column stays inside the picture";
}

TEST_F(BubbleNavigationTest, ZoomWindowSamplesAtAPowerOfTwo)
{
    TvBubbleView view(nullptr, nullptr, store.get(), true);
    view.setViewSize(50, 40);
    view.setCentre(360, 150);
    // The zoom goes down to a power of two, never up: 3 becomes 2 and 1.5 becomes 1. Powers of two
    // are exact in a double, so the results can be compared with EXPECT_EQ.
    for (auto [given, used] : {std::pair{3.0, 2.0}, {40.0, 32.0}, {1.5, 1.0}, {16.0, 16.0}}) {
        view.setZoom(given);
        view.markSampleMapStale();
        view.renderImage();
        EXPECT_EQ(view.getZoom(), used) << given;
    }
}

TEST_F(BubbleNavigationTest, ZoomToSegmentCentresBetweenTheEnds)
{
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(200, 150);
    view.setViewMode(0);
    ASSERT_EQ(view.getZoom(), 2.0);
    Vector a, b;
    // The ends are passed as directions, so the result has gone from pixels to directions and
    // back; hence the tolerance of one pixel. Columns 100 and 140 have their middle at 120.
    ASSERT_TRUE(store->pixelToDirection(100, 150, a));
    ASSERT_TRUE(store->pixelToDirection(140, 150, b));
    view.zoomToSegment(a, b);
    EXPECT_NEAR(view.getCentreColumn(), 120, 1);
    EXPECT_NEAR(view.getCentreRow(), 150, 1);
    EXPECT_EQ(view.getZoom(), 2.0) << "ends on one row: the centre moves, the zoom stays";

    ASSERT_TRUE(store->pixelToDirection(110, 140, a));
    ASSERT_TRUE(store->pixelToDirection(130, 160, b));
    view.zoomToSegment(a, b);
    EXPECT_NEAR(view.getCentreColumn(), 120, 1);
    EXPECT_NEAR(view.getCentreRow(), 150, 1);
    EXPECT_GT(view.getZoom(), 2.0) << "a short segment zooms in";
    EXPECT_LE(view.getZoom(), 4.0);
}

TEST_F(BubbleNavigationTest, MoveAfterAKeyReleaseKeepsTheLastPosition)
{
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    send(&view, QEvent::MouseMove, {30, 30}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view.getLastMousePosition(), QPoint(30, 30));
    key(&view, QEvent::KeyRelease, Qt::Key_A);
    // The first move after a key release leaves the stored position alone and the one after it
    // stores again, so (60, 60) is passed over and (70, 65) is kept.
    send(&view, QEvent::MouseMove, {60, 60}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view.getLastMousePosition(), QPoint(30, 30)) << "the next drag step starts before the release";
    send(&view, QEvent::MouseMove, {70, 65}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view.getLastMousePosition(), QPoint(70, 65));

    key(&view, QEvent::KeyPress, Qt::Key_Shift);
    EXPECT_TRUE(view.isShiftHeld());
    key(&view, QEvent::KeyPress, Qt::Key_Control);
    EXPECT_TRUE(TvBubbleView::isControlHeld());
    key(&view, QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_FALSE(TvBubbleView::isControlHeld());
    EXPECT_FALSE(view.isShiftHeld()) << "any release clears both";
}

TEST_F(BubbleNavigationTest, NoDragWhileControlIsHeld)
{
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    view.setZoom(1);
    view.setCentre(360, 150);
    send(&view, QEvent::MouseButtonPress, {50, 40}, Qt::LeftButton, Qt::LeftButton);
    TvBubbleView::setControlHeld(true);
    // With Control held the move neither pans nor stores its position. The stored (50, 40) is
    // still there once the flag is cleared, so the next move to (40, 40) pans by the full 10
    // pixels. Moving the mouse left raises the centre column: the picture follows the mouse.
    send(&view, QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view.getCentreColumn(), 360);
    EXPECT_EQ(view.getLastMousePosition(), QPoint(50, 40));
    TvBubbleView::setControlHeld(false);
    send(&view, QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view.getCentreColumn(), 370);
    send(&view, QEvent::MouseButtonRelease, {40, 40}, Qt::LeftButton, Qt::NoButton);
}

TEST_F(BubbleNavigationTest, PickReportsPressedPixelsUntilCancelled)
{
    RecordingView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    view.setCentre(360, 150);
    view.renderImage();
    send(&view, QEvent::MouseButtonPress, {50, 40}, Qt::LeftButton, Qt::LeftButton);
    send(&view, QEvent::MouseButtonRelease, {50, 40}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(view.printed.empty()) << "not picking";
    view.setPickEnabled(true);
    view.setSecondPick(true);
    // The click is on the window centre, which shows the centre pixel (360, 150). Press and
    // release together give one report, not two.
    send(&view, QEvent::MouseButtonPress, {50, 40}, Qt::LeftButton, Qt::LeftButton);
    send(&view, QEvent::MouseButtonRelease, {50, 40}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(view.printed.size(), 1u);
    EXPECT_EQ(view.printed[0], std::make_pair(360, 150));
    view.cancelPick();
    EXPECT_FALSE(view.isPickEnabled());
    EXPECT_FALSE(view.isSecondPick());
    send(&view, QEvent::MouseButtonPress, {50, 40}, Qt::LeftButton, Qt::LeftButton);
    send(&view, QEvent::MouseButtonRelease, {50, 40}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.printed.size(), 1u);
}

}  // namespace

namespace {

TEST_F(BubbleNavigationTest, FieldOfViewAndTheWorldFrame)
{
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(200, 150);
    view.setViewMode(0);
    // In view mode 0 the vertical field of view is 2 * atan(1 / zoom): 90 degrees at zoom 1, 2 *
    // atan(0.5) = 53.13 at zoom 2. A larger zoom narrows the view here, the reverse of the flat
    // view.
    for (auto [zoom, degrees] : {std::pair{1.0, 90.0}, {2.0, 53.13010235}, {4.0, 28.07248694}}) {
        view.setZoom(zoom);
        EXPECT_NEAR(view.getVerticalFieldOfView(), degrees, 1e-4) << zoom;
    }
    // Read by rows, this is a quarter turn about z and a shift by (10, 20, 30), which takes (1, 2,
    // 3) to (8, 21, 33).
    const double m[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    const Vector p(1, 2, 3);
    EXPECT_EQ(view.worldToScanPoint(p).x, 1.0) << "no matrix: unchanged";
    view.setWorldTransform(m);
    const Vector back = view.worldToScanPoint(view.scanToWorld(p));
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 2, 1e-12);
    EXPECT_NEAR(back.z, 3, 1e-12);
    // All elements are zero, so the determinant is zero and there is no inverse to apply.
    const double singular[16] = {};
    view.setWorldTransform(singular);
    EXPECT_EQ(view.worldToScanPoint(p).y, 2.0) << "a singular matrix leaves the point";

    Vector d;
    ASSERT_TRUE(store->pixelToDirection(250, 120, d));
    view.centreOnScanPoint(d);
    EXPECT_NEAR(view.getCentreColumn(), 250, 1);
    EXPECT_NEAR(view.getCentreRow(), 120, 1);

    EXPECT_FALSE(view.isBubblePixelMarked(3, 4));
    std::vector<uint8_t> mask(720 * 300, 0);
    // The mask lies row by row, row * width + column: pixel (3, 4) is element 2883. The swapped
    // pair (4, 3) would be element 2164, which stays 0.
    mask[4 * 720 + 3] = 1;
    view.setPixelMask(mask);
    EXPECT_TRUE(view.isBubblePixelMarked(3, 4));
    EXPECT_FALSE(view.isBubblePixelMarked(4, 3));
    EXPECT_FALSE(view.isBubblePixelMarked(720, 0)) << "outside the picture";
}

}  // namespace
