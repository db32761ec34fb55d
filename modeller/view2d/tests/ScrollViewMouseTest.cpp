// The user's work on a scroll view: the rubber band that becomes a partial
// box, the child window made from a box, the Control magnifier kept inside
// the visible area, the keys that enter and leave the modes, and the
// position printed under the pointer.

#include "modeller/view2d/Scroll.h"
#include "modeller/view2d/ScrollInteraction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "view2d_mouse_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

// A scan's picture read through the accessors: the value is the column.
uint16_t columnValue(void*, void*, int x, int) { return static_cast<uint16_t>(x); }
uint16_t levels(void*, int which) { return which == 0 ? 0 : 400; }

class ScanView : public scroll_c {
public:
    ScanView() : scroll_c(nullptr, nullptr) {}
    bool isScanImage() const override { return true; }
    void refreshAfterEdit() override { ++edits; }
    void hoverAt(int x, int y) override { hovered.push_back(QPoint(x, y)); }
    int edits = 0;
    std::vector<QPoint> hovered;
};

void send(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void drag(QWidget* area, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
{
    // The band starts at the drag's first move.
    send(area, QEvent::MouseButtonPress, button, button, from);
    send(area, QEvent::MouseMove, Qt::NoButton, button, from);
    send(area, QEvent::MouseMove, Qt::NoButton, button, to);
    send(area, QEvent::MouseButtonRelease, button, Qt::NoButton, to);
}

// The application exists before the fixture's view.
struct ApplicationFirst {
    ApplicationFirst() { app(); }
};

class ScrollMouse : public ::testing::Test, private ApplicationFirst {
protected:
    void SetUp() override
    {
        app();
        view.attachImage(&columnValue, &levels, nullptr, nullptr, 300, 200, 0, 0, 0, 0, true);
        view.resize(300, 200);
        view.show();
        QApplication::processEvents();
    }
    void TearDown() override { scroll_c::controlHeld = scroll_c::shiftHeld = false; }
    ScanView view;
};

TEST_F(ScrollMouse, RubberBandBecomesAPartialBox)
{
    linkCallScrollWindow(&view, 0, -1);
    ASSERT_TRUE(view.selectingPartial);
    drag(view.drawingArea, QPoint(40, 30), QPoint(10, 80));
    ASSERT_EQ(view.getPartialCount(), 1);
    const PartialBox_c* box = view.partials.head->element;
    EXPECT_EQ(box->x1, 10);
    EXPECT_EQ(box->x2, 40);
    EXPECT_EQ(box->y1, 30);
    EXPECT_EQ(box->y2, 80);
    EXPECT_EQ(box->ix1, 10);
    EXPECT_EQ(box->iy2, 80);
    EXPECT_EQ(view.edits, 1) << "the owner hears of the new box";
    EXPECT_FALSE(view.selectingPartial) << "a finished selection ends the modes";

    // Shift keeps the first box; a box without movement is one pixel.
    scroll_c::shiftHeld = true;
    linkCallScrollWindow(&view, 0, -1);
    drag(view.drawingArea, QPoint(100, 50), QPoint(100, 50));
    ASSERT_EQ(view.getPartialCount(), 2);
    const PartialBox_c* dot = view.partials.tail->element;
    EXPECT_EQ(dot->x2 - dot->x1, 1);
    EXPECT_EQ(dot->y2 - dot->y1, 1);
    scroll_c::shiftHeld = false;
    // Without Shift a new selection starts from no boxes.
    linkCallScrollWindow(&view, 0, -1);
    EXPECT_EQ(view.getPartialCount(), 0);
}

TEST_F(ScrollMouse, ChildWindowFromABoxTakesNoBox)
{
    linkCallScrollWindow(&view, 1, -1);
    drag(view.drawingArea, QPoint(20, 20), QPoint(120, 70));
    EXPECT_EQ(view.getPartialCount(), 0);
    ASSERT_TRUE(view.boxChild);
    EXPECT_EQ(view.boxChild->getScrollParent(), &view);
    EXPECT_EQ(view.boxChild->regionWidth, 100);
    EXPECT_EQ(view.boxChild->regionHeight, 50);
    EXPECT_EQ(view.boxChild->childImageOffsetX, 20);
    EXPECT_EQ(view.boxChild->childImageOffsetY, 20);
}

TEST_F(ScrollMouse, MagnifierStaysInsideTheVisibleArea)
{
    // Near the bottom-right corner.
    send(view.drawingArea, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(290, 190));
    EXPECT_FALSE(view.hovered.empty()) << "a move without a button reports the pointer";
    QTest::keyPress(&view, Qt::Key_Control);
    ASSERT_TRUE(view.fullScaleChild);
    EXPECT_TRUE(view.fullScaleChild->isFullScaleChild());
    const QRect inView(view.drawingArea->mapTo(&view, QPoint(0, 0)), view.viewport()->size());
    const QRect magnifier = view.fullScaleChild->geometry();
    EXPECT_EQ(magnifier.size(), QSize(200, 200));
    EXPECT_TRUE(inView.contains(magnifier)) << magnifier.x() << "," << magnifier.y();
    EXPECT_TRUE(view.fullScaleChild->printCoordsMode);
    QTest::keyRelease(&view, Qt::Key_Control);
    EXPECT_EQ(view.fullScaleChild, nullptr);
    EXPECT_FALSE(scroll_c::controlHeld);
}

TEST_F(ScrollMouse, ControlKeysEnterModesAndEscapeLeavesThem)
{
    scroll_c::controlHeld = true;
    QTest::keyClick(&view, Qt::Key_L);
    EXPECT_TRUE(view.printCoordsMode);
    EXPECT_FALSE(view.printWorldCoords);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.printCoordsMode);
    QTest::keyClick(&view, Qt::Key_P);
    EXPECT_TRUE(view.selectingPartial);
    const int edits = view.edits;
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.selectingPartial);
    EXPECT_EQ(view.edits, edits + 1);
    // Without Control the letters do nothing.
    scroll_c::controlHeld = false;
    QTest::keyClick(&view, Qt::Key_L);
    EXPECT_FALSE(view.printCoordsMode);
}

TEST_F(ScrollMouse, PrintModeShowsThePositionUnderAPress)
{
    linkCallScrollWindow(&view, 9, -1);
    ASSERT_TRUE(view.printCoordsMode);
    // The base view has no points: the text of a pixel without one.
    send(view.drawingArea, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(12, 34));
    send(view.drawingArea, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(12, 34));
    EXPECT_FALSE(view.havePreviousPoint);
    EXPECT_TRUE(view.printCoordsMode) << "printing stays on until ended";
}

}  // namespace
