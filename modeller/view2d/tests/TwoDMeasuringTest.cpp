// Measuring in the 2D window: the averaged pick point near the image's
// corner, a run through its nested loop that follows the pointer and ends on
// Escape, events of other widgets, and Control without a magnifier at full
// scale.

#include "modeller/view3d/MeasuringRecords.h"
#include "modeller/view2d/TwoDrawClass.h"

#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "view2d_measuring_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

// A window whose world point of a source pixel is (column, row, 0).
class GridWindow : public twoDrawClass_c {
public:
    using twoDrawClass_c::twoDrawClass_c;
    Vector getWorldPoint(int index, bool& ok) override
    {
        ok = true;
        return Vector(index % srcWidth, index / srcWidth, 0);
    }
};

struct ApplicationFirst {
    ApplicationFirst() { app(); }
};

class TwoDMeasuring : public ::testing::Test, private ApplicationFirst {
protected:
    void SetUp() override
    {
        makeScan(scan, 50, 40);
        window.attachImage([](int c, int) { return uint16_t(c); }, [](int, int r) { return uint16_t(1000 + r); }, 50,
                           40);
        window.setScanImage(&scan);
        window.resizeWindow(50, 40);
        window.showWindow();
        QCoreApplication::processEvents();
    }
    QWidget workspace;
    WZCImage scan;
    GridWindow window{&workspace};
};

TEST_F(TwoDMeasuring, PickPointAveragesTheSquareInsideTheImage)
{
    struct Case {
        int sx, sy;
        double x, y;
    };
    // Inside the 5 x 5 square is averaged whole; at the corner only its
    // 3 x 3 pixels inside the image count.
    for (const Case& k : {Case{10, 10, 10, 10}, Case{0, 0, 1, 1}, Case{49, 39, 48, 38}, Case{0, 20, 1, 20}}) {
        const Vector p = window.averagedWorldPoint(k.sx, k.sy);
        EXPECT_DOUBLE_EQ(p.x, k.x) << k.sx << "," << k.sy;
        EXPECT_DOUBLE_EQ(p.y, k.y) << k.sx << "," << k.sy;
    }
}

Vector anyPoint(Vector& out, twoDrawClass_c*, int, int)
{
    out = Vector(1, 2, 3);
    return out;
}

TEST_F(TwoDMeasuring, ARunFollowsThePointerAndEndsOnEscape)
{
    QWidget* area = window.drawingArea;
    ASSERT_TRUE(area);
    MeasuringLineDataT* record = window.measuringRecord();
    QWidget stranger;
    bool strangerIgnored = false;
    QTimer::singleShot(0, [&] {
        QTest::mouseMove(area, QPoint(12, 7));
        QMouseEvent move(QEvent::MouseMove, QPointF(15, 9), QPointF(15, 9), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        EXPECT_EQ(record->owner, &window);
        EXPECT_EQ(record->pickX, 15);
        EXPECT_EQ(record->pickY, 9);
        EXPECT_EQ(record->pickValid, 1);
        strangerIgnored = !twoDrawClass_c::measuringEvent(&window, &stranger, QEvent::MouseMove, 0, 1, 1);
        // Control at full scale opens no magnifier.
        QTest::keyPress(area, Qt::Key_Control);
        EXPECT_EQ(window.fullScaleChild, nullptr);
        QTest::keyRelease(area, Qt::Key_Control);
        QTest::keyClick(area, Qt::Key_Escape);
    });
    EXPECT_EQ(window.startLineMeasuring(anyPoint, 2), 1);
    EXPECT_TRUE(strangerIgnored) << "an event of no window of the run is dropped";
    EXPECT_EQ(record->state, 2);
    EXPECT_TRUE(record->exitFlag);
    EXPECT_EQ(window.startLineMeasuring(nullptr, 2), 0);
}

}  // namespace
