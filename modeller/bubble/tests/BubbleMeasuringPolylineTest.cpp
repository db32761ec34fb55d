// The measuring polyline of the modelling bubble view: the clicked way
// points of a measuring record drawn by exclusive-or (drawn again, the image
// is as it was) or in the mark colours, and the rubber band that shows it.

#include "modeller/bubble/BubbleViewer.h"

#include "modeller/view3d/MeasuringRecords.h"
#include "scan/bubbles/BubbleStore.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_measuring_polyline_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

std::shared_ptr<BubbleData> pictureData()
{
    return bubbleData({.sourcePath = "/scans/s1.wzc"});
}

// A picture with a different colour in every pixel, so that an
// exclusive-or that is not undone shows.
QImage patterned()
{
    QImage image(300, 200, QImage::Format_ARGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) image.setPixel(x, y, qRgb(x % 251, y % 241, (x + y) % 199));
    return image;
}

class BubbleMeasuringPolyline : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        data = pictureData();
        ASSERT_TRUE(data);
        viewer = std::make_unique<BubbleViewer>(nullptr, nullptr, nullptr, "", false, data, nullptr);
        view = qobject_cast<PlastorBubbleView*>(viewer->getView());
        ASSERT_TRUE(view);
        view->setViewSize(300, 200);
        view->renderImage();
    }
    // A clicked way point at the bubble pixel shown at window (x, y).
    void click(int x, int y, bool clicked = true)
    {
        int column = 0, row = 0;
        ASSERT_TRUE(view->windowToBubblePixel(x, y, column, row));
        WayPoint w(clicked);
        w.frame = viewer.get();
        w.x = column;
        w.y = row;
        record.addWayPoint(w);
    }
    // The window pixel where way point n (1-based) is drawn.
    QPoint shownAt(int n)
    {
        Node<WayPoint>* node = record.wayPoints.head;
        for (int i = 1; i < n; ++i) node = node->next;
        int x = 0, y = 0;
        view->bubblePixelToWindow(node->element->x, node->element->y, x, y);
        return QPoint(x, y);
    }
    bool draw(QImage& image, bool erase, bool stop, bool selected = false, int kind = 0)
    {
        QPainter painter(&image);
        return view->drawMeasuringPolyline(&painter, &record, QString(), selected, kind, erase, stop);
    }
    std::shared_ptr<BubbleData> data;
    std::unique_ptr<BubbleViewer> viewer;
    PlastorBubbleView* view = nullptr;
    MeasuringLineDataT record;
};

TEST_F(BubbleMeasuringPolyline, DrawnTwiceByExclusiveOrTheImageIsAsItWas)
{
    click(40, 50);
    click(160, 50);
    click(160, 150);
    const QImage original = patterned();
    QImage image = original;
    ASSERT_TRUE(draw(image, true, false));
    EXPECT_TRUE(record.getViewFlag()) << "the polyline is shown";
    const QPoint a = shownAt(1), b = shownAt(2);
    ASSERT_EQ(a.y(), b.y());
    const QPoint middle((a.x() + b.x()) / 2, a.y());
    EXPECT_EQ(image.pixel(middle) & 0xFFFFFFu, ~original.pixel(middle) & 0xFFFFFFu) << "white by exclusive-or";
    EXPECT_NE(image, original);
    EXPECT_EQ(record.currentWayPoint, record.wayPoints.tail->element) << "the last clicked one is current again";

    // Erase only: the polyline shown is drawn again, which takes it away.
    EXPECT_TRUE(draw(image, true, true));
    EXPECT_FALSE(record.getViewFlag());
    EXPECT_EQ(image, original);
}

TEST_F(BubbleMeasuringPolyline, RedrawingTakesTheOldLineAwayFromWhereItsStartWasDrawn)
{
    click(40, 50);
    click(160, 50);
    click(160, 150);
    QImage image = patterned();
    ASSERT_TRUE(draw(image, true, false));
    // The first way point moves: the next drawing erases the old line from
    // where its start was drawn, then draws the new one.
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(40, 120, column, row));
    record.wayPoints.head->element->x = column;
    record.wayPoints.head->element->y = row;
    ASSERT_TRUE(draw(image, true, false));

    record.setViewFlag(false);
    QImage once = patterned();
    ASSERT_TRUE(draw(once, true, false));
    EXPECT_EQ(image, once) << "only the new polyline is left";
}

TEST_F(BubbleMeasuringPolyline, OnlyClickedWayPointsAndAtLeastTwoOfThem)
{
    click(40, 50);
    const QImage original = patterned();
    QImage image = original;
    EXPECT_FALSE(draw(image, true, false)) << "one clicked point makes no line";
    EXPECT_FALSE(draw(image, false, false));
    EXPECT_EQ(image, original);

    click(160, 50, false);  // follows the pointer
    EXPECT_FALSE(draw(image, true, false));
    EXPECT_EQ(image, original) << "the floating way point is not part of the polyline";
}

TEST_F(BubbleMeasuringPolyline, WithoutEraseTheMarkColoursAreUsed)
{
    click(40, 50);
    click(160, 50);
    const QPoint middle((shownAt(1).x() + shownAt(2).x()) / 2, shownAt(1).y());
    struct Case {
        bool selected;
        int kind;
        QRgb colour;
    };
    for (const Case& c : {Case{false, 0, qRgb(255, 0, 0)}, Case{false, 1, qRgb(0, 255, 0)},
                          Case{true, 1, qRgb(255, 255, 0)}}) {
        QImage image = patterned();
        ASSERT_TRUE(draw(image, false, false, c.selected, c.kind));
        EXPECT_EQ(image.pixel(middle), c.colour) << c.selected << " " << c.kind;
    }
}

TEST_F(BubbleMeasuringPolyline, TheRubberBandShowsTheClickedPicksAndTheBandToThePointer)
{
    click(40, 50);
    click(160, 50);
    click(160, 150, false);
    WayPoint* floating = record.wayPoints.tail->element;
    record.currentWayPoint = floating;
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(160, 150, column, row));
    record.markX = column;
    record.markY = row;
    viewer->drawRubberBand(&record, false);
    EXPECT_TRUE(viewer->isRubberBandShown());
    EXPECT_EQ(record.currentWayPoint, floating) << "the run's current way point stays";
    const QPoint a = shownAt(1), b = shownAt(2);
    view->overlayPainter()->end();
    const QImage& overlay = view->getOverlay();
    EXPECT_EQ(overlay.pixel((a.x() + b.x()) / 2, a.y()) & 0xFFFFFFu, 0xFFFFFFu) << "the picks' polyline";
    EXPECT_EQ(overlay.pixel(b.x(), (b.y() + 150) / 2) & 0xFFFFFFu, 0xFFFFFFu) << "the band to the pointer";

    viewer->drawRubberBand(&record, true);
    EXPECT_FALSE(viewer->isRubberBandShown());
    EXPECT_EQ(overlay.pixel((a.x() + b.x()) / 2, a.y()), 0u) << "erased";
}

}  // namespace
