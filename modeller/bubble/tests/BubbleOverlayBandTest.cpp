// A measuring run's polyline and rubber band while the model overlay shows:
// the overlay's GL widget draws them over its frame (its context is current
// only there). A shown GL widget needs a display platform: the cases skip on
// the offscreen one and run on the X display of the test run.

#include "modeller/bubble/BubbleViewer.h"

#include "modeller/view3d/MeasuringRecords.h"
#include "scan/bubbles/BubbleStore.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include <QApplication>
#include <QOpenGLWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Qt allows one application object per process, so a later call returns the one already made. argc
// and argv are static because QApplication goes on using them after the constructor returns.
QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_overlay_band_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

// The greys run from 40 to 189 (40 plus a remainder of 150), and each pixel has a return at 5 m.
std::shared_ptr<BubbleData> pictureData()
{
    return bubbleData({.rampBase = 40, .rampPeriod = 150, .rangeMm = 5000, .sourcePath = "/scans/s1.wzc"});
}

// The measuring services take a plain function, which can't capture the test's local record, so
// the record is reached through this pointer.
MeasuringLineDataT* runRecord = nullptr;
MeasuringLineDataT* recordOfRun(BubbleViewer*) { return runRecord; }

// How many pixels of the 9 x 9 square round (x, y) differ between the grabs
// (the perspective view places a bubble pixel's point within a few pixels).
int changedNear(const QImage& a, const QImage& b, int x, int y)
{
    // A pixel outside either grab is not counted, so a square wholly off the image gives 0. The
    // mask drops alpha and compares colour alone.
    int n = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            if (a.valid(x + dx, y + dy) && b.valid(x + dx, y + dy) &&
                (a.pixel(x + dx, y + dy) & 0xFFFFFFu) != (b.pixel(x + dx, y + dy) & 0xFFFFFFu))
                ++n;
    return n;
}

TEST(BubbleOverlayBand, ThePicksAndTheBandShowOverTheModelOverlaysFrame)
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

    // The record is local to the test while the services are shared by the process, so the former
    // function is kept and put back at the end.
    MeasuringLineDataT record;
    BubbleMeasuringServices& services = bubbleMeasuringServices();
    auto* const savedRecord = services.record;
    runRecord = &record;
    services.record = &recordOfRun;
    // Way points hold bubble pixels, so a window position is converted first. ASSERT_TRUE returns
    // from the lambda alone, which therefore has to return void.
    auto pick = [&](int x, int y, bool clicked) {
        int column = 0, row = 0;
        ASSERT_TRUE(view->windowToBubblePixel(x, y, column, row));
        WayPoint w(clicked);
        w.frame = &viewer;
        w.x = column;
        w.y = row;
        record.addWayPoint(w);
    };
    // Two clicked picks make a level line at y = 50, and the unclicked third point hangs straight
    // below the second, at the pointer. The polyline and the band can so be checked at separate
    // places.
    pick(40, 50, true);
    pick(180, 50, true);
    pick(180, 130, false);
    record.currentWayPoint = record.wayPoints.tail->element;
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(180, 130, column, row));
    record.markX = column;
    record.markY = row;

    view->toggleModelOverlay();
    ASSERT_TRUE(view->isModelOverlayPainting());
    auto* gl = qobject_cast<QOpenGLWidget*>(view->getModelOverlayWidget());
    ASSERT_TRUE(gl);
    // Grabbed with the overlay already painting, so that a later difference comes from the marks
    // and not from the model's frame.
    const QImage without = gl->grabFramebuffer();
    ASSERT_FALSE(without.isNull());

    viewer.drawRubberBand(&record, false);
    EXPECT_TRUE(viewer.isRubberBandShown());
    EXPECT_TRUE(record.getViewFlag());
    const QImage with = gl->grabFramebuffer();
    // The picks were rounded to bubble pixels, so their window positions are worked out afresh.
    // The squares then lie at about (110, 50) on the polyline and (180, 90) on the band.
    int ax = 0, ay = 0, bx = 0, by = 0;
    ASSERT_TRUE(view->bubblePixelToWindow(record.wayPoints.head->element->x, record.wayPoints.head->element->y, ax, ay));
    ASSERT_TRUE(view->bubblePixelToWindow(record.wayPoints.head->next->element->x,
                                          record.wayPoints.head->next->element->y, bx, by));
    EXPECT_GT(changedNear(without, with, (ax + bx) / 2, ay), 0) << "the picks' polyline over the frame";
    EXPECT_GT(changedNear(without, with, bx, (by + 130) / 2), 0) << "the band to the pointer";
    EXPECT_EQ(record.currentWayPoint, record.wayPoints.tail->element) << "the run's current way point stays";

    viewer.drawRubberBand(&record, true);
    EXPECT_FALSE(viewer.isRubberBandShown());
    // Zero changed pixels against the first grab means the erased marks left nothing in the new
    // frame.
    const QImage erased = gl->grabFramebuffer();
    EXPECT_EQ(changedNear(without, erased, (ax + bx) / 2, ay), 0) << "gone once erased";
    EXPECT_EQ(changedNear(without, erased, bx, (by + 130) / 2), 0);

    view->toggleModelOverlay();
    services.record = savedRecord;
    runRecord = nullptr;
}

}  // namespace
