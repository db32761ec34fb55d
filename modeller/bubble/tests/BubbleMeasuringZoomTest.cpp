// The zoom window during a measurement: Control opens it under the last
// pointer position, a pick in it belongs to the run (mapped through the zoom
// window's own view), and releasing the key closes it again.

#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleViewer.h"

#include "modeller/shell/InputFilters.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "scan/bubbles/BubbleStore.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives real measuring runs on a BubbleViewer without a user: the tests pass event types, keys
// and window positions straight to handleMeasuringEvent and read the outcome from the view, its
// zoom window and the measuring filter. The fixture replaces the global service table with stubs,
// whose record service hands out the shared zoomRecord, where the run leaves its state and points.
// The pick callback notes in pickedIn which view was active. A mouse move has to come before
// Control, since the key event carries no position of its own.
QApplication* application()
{
    if (!QApplication::instance()) {
        // Static because QApplication keeps a reference to argc and uses argv for as long as it
        // lives.
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_measuring_zoom_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

// The middle of the default size is (360, 150), the centre SetUp gives the view; change them
// together.
std::shared_ptr<BubbleData> pictureData(int width = 720, int height = 300)
{
    return bubbleData({.width = width, .height = height, .rangeMm = 5000});
}

MeasuringLineDataT zoomRecord;
// The view each pick was measured in.
std::vector<TvBubbleView*> pickedIn;

// Derives the point from the window position alone, so a pick at (150, 120) gives (16, 13, 1) and
// no scan geometry is involved. The active view has to be read here, during the call: by the time
// the event returns, the main view is active again.
Vector recordingCallback(Vector& result, BubbleViewer* viewer, int x, int y, void*)
{
    pickedIn.push_back(viewer->getActiveView());
    result = Vector(1 + x / 10.0, 1 + y / 10.0, 1);
    return result;
}

class BubbleMeasuringZoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        // A copy, taken before the stubs go in through the reference below; TearDown puts it back
        // so that other tests in the process get the table as it was.
        saved = bubbleMeasuringServices();
        BubbleMeasuringServices& s = bubbleMeasuringServices();
        s.record = [](BubbleViewer*) { return &zoomRecord; };
        s.isModelWindow = [](BubbleViewer*) { return false; };
        s.formatPosition = [](BubbleViewer*, const Vector&, int) { return std::string("p"); };
        s.drawMeasuringLine = [](BubbleViewer*, const Vector&, const Vector&) {};
        s.showPickMarker = [](BubbleViewer*, const Vector&, bool) {};
        s.scannerPosition = [](BubbleViewer*) { return Vector(0, 0, 0); };
        s.status = [](const char*, const char*) {};
        s.log = [](const char*) {};
        s.pushCursor = [](BubbleViewer*) {};
        s.popCursor = [](BubbleViewer*) {};
        // The return type is spelled out because a bare nullptr would make the lambda return
        // std::nullptr_t.
        s.cursorStack = [](BubbleViewer*) -> VxCursor* { return nullptr; };
        s.otherScanViewers = [](BubbleViewer*) { return std::vector<BubbleViewer*>(); };
        s.buildPipeRun = nullptr;
        s.buildStructuralElements = nullptr;
        s.message = [](const char*) {};
        setBubblePickOnly(false);
        pickedIn.clear();
        data = pictureData();
        ASSERT_TRUE(data);
        viewer = std::make_unique<BubbleViewer>(nullptr, nullptr, nullptr, "", true, data, &window);
        viewer->getView()->setViewMode(1);
        viewer->getView()->setZoom(1);
        viewer->getView()->setViewSize(400, 300);
        viewer->getView()->setCentre(360, 150);
        viewer->getView()->renderImage();
        view = qobject_cast<PlastorBubbleView*>(viewer->getView());
        ASSERT_TRUE(view);
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave its run open. It has to end while the
        // viewer still exists and the stubs are in place.
        if (getBubbleMeasuringFilter()) viewer->finishMeasuringRun();
        // Destroyed before the table is restored, so a service called during destruction is still
        // a stub. The raw view pointer is not to be used after this.
        viewer.reset();
        bubbleMeasuringServices() = saved;
        setBubbleResultCallback(nullptr);
        setBubbleMeasureKind(0);
        pickedIn.clear();
    }
    // The first argument names the view the input belongs to, and x and y are window coordinates
    // in that view. The result is the handler's own: false for a first pick, true for the one that
    // completes the measurement.
    bool event(QObject* on, int type, int detail, int x = 0, int y = 0)
    {
        return viewer->handleMeasuringEvent(on, type, detail, x, y);
    }

    BubbleMeasuringServices saved;
    std::shared_ptr<BubbleData> data;
    // Only its address is handed to the viewer. Declared before the viewer, so it is destroyed
    // after it.
    int window = 0;
    std::unique_ptr<BubbleViewer> viewer;
    PlastorBubbleView* view = nullptr;
};

}  // namespace

TEST_F(BubbleMeasuringZoom, ControlOpensTheZoomWindowForTheRunAndReleaseClosesIt)
{
    // In the first-point state and in line mode alike.
    for (bool lineMode : {false, true}) {
        SCOPED_TRACE(lineMode ? "line mode" : "first point");
        setBubbleMeasureKind(0);
        viewer->beginMeasuringRun(recordingCallback, 2);
        // Sets the position under which Control opens the zoom window.
        event(view, QEvent::MouseMove, 0, 150, 120);
        if (lineMode) {
            event(view, QEvent::MouseButtonPress, Qt::LeftButton, 150, 120);
            ASSERT_EQ(zoomRecord.state, 1);
        }
        ASSERT_TRUE(getBubbleMeasuringFilter());

        event(view, QEvent::KeyPress, Qt::Key_Control);
        ASSERT_TRUE(view->isZoomWindowOpen());
        // Kept across the key release: closing hides this window and does not delete it, so the
        // checks after the release still use the pointer.
        PlastorBubbleView* zoom = view->getZoomWindow();
        ASSERT_TRUE(zoom);
        EXPECT_TRUE(zoom->isZoomWindowOpen());
        EXPECT_TRUE(getBubbleMeasuringFilter()->isListed(zoom)) << "the zoom window's input reaches the run";
        EXPECT_TRUE(zoom->hasMouseTracking());
        EXPECT_TRUE(zoom->isModelOverlayOn()) << "the measurement shows the modelled objects in it";
        EXPECT_FALSE(zoom->isHidden());
        EXPECT_EQ(zoomRecord.state, lineMode ? 1 : 0) << "Control neither picks nor ends the run";

        event(view, QEvent::KeyRelease, Qt::Key_Control);
        EXPECT_FALSE(view->isZoomWindowOpen());
        EXPECT_FALSE(zoom->isZoomWindowOpen());
        EXPECT_TRUE(zoom->isHidden());
        EXPECT_FALSE(getBubbleMeasuringFilter()->isListed(zoom));
        // Ends the run so that the second pass can begin its own on the same viewer.
        viewer->finishMeasuringRun();
    }
}

TEST_F(BubbleMeasuringZoom, APickInTheZoomWindowIsAPickOfTheRunInTheZoomedPixels)
{
    setBubbleMeasureKind(0);
    viewer->beginMeasuringRun(recordingCallback, 2);
    event(view, QEvent::MouseMove, 0, 150, 120);
    event(view, QEvent::KeyPress, Qt::Key_Control);
    PlastorBubbleView* zoom = view->getZoomWindow();
    ASSERT_TRUE(zoom && view->isZoomWindowOpen());

    int zc = -1, zr = -1, mc = -1, mr = -1;
    ASSERT_TRUE(zoom->windowToBubblePixel(60, 70, zc, zr));
    ASSERT_TRUE(view->windowToBubblePixel(60, 70, mc, mr));
    // Without this difference the pixel checks below would pass even if the pick were mapped
    // through the main view.
    ASSERT_TRUE(zc != mc || zr != mr) << "the zoom window shows other pixels at the same place";

    event(zoom, QEvent::MouseMove, 0, 60, 70);
    EXPECT_FALSE(event(zoom, QEvent::MouseButtonPress, Qt::LeftButton, 60, 70));
    ASSERT_EQ(zoomRecord.state, 1) << "the pick in the zoom window is the run's first point";
    ASSERT_EQ(pickedIn.size(), 1u);
    EXPECT_EQ(pickedIn[0], zoom) << "the pick is measured in the zoom window's view";
    EXPECT_EQ(viewer->getActiveView(), view) << "each event leaves the main view active";
    const WayPoint* first = zoomRecord.lastClicked();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->x, zc);
    EXPECT_EQ(first->y, zr);
    // The point's frame is the viewer, not the zoom view, although the pixel came from the latter.
    EXPECT_EQ(first->frame, static_cast<void*>(viewer.get()));

    // The second point, back in the main view, completes the measurement.
    event(view, QEvent::KeyRelease, Qt::Key_Control);
    event(view, QEvent::MouseMove, 0, 200, 150);
    // The first point survives the closing of the zoom window, so this press takes the state from
    // 1 to 2.
    EXPECT_TRUE(event(view, QEvent::MouseButtonPress, Qt::LeftButton, 200, 150));
    ASSERT_EQ(pickedIn.size(), 2u);
    EXPECT_EQ(pickedIn[1], view);
    EXPECT_EQ(zoomRecord.state, 2);
}

TEST_F(BubbleMeasuringZoom, AZoomWindowOpenAtTheStartJoinsTheRunAndIsClosedAtItsEnd)
{
    // Opens the zoom window with no run active, so it is beginMeasuringRun that has to list it in
    // the filter.
    view->setLastMousePosition(150, 120);
    view->showZoomWindow();
    PlastorBubbleView* zoom = view->getZoomWindow();
    ASSERT_TRUE(zoom && view->isZoomWindowOpen());

    setBubbleMeasureKind(0);
    viewer->beginMeasuringRun(recordingCallback, 2);
    ASSERT_TRUE(getBubbleMeasuringFilter());
    EXPECT_TRUE(getBubbleMeasuringFilter()->isListed(zoom));
    EXPECT_TRUE(zoom->hasMouseTracking());
    // No key release is sent, so the closing checked below comes from the end of the run alone.
    viewer->finishMeasuringRun();
    EXPECT_FALSE(view->isZoomWindowOpen());
    EXPECT_TRUE(zoom->isHidden());
}
