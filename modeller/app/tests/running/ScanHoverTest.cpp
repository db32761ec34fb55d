// The pointer over a converted scan's bubble view in the running program: the
// status line reads the position of the scan's point under the pointer (the
// scan's own frame: no pose), not a point along the zenith at that range.

#include "RunningProgram.h"

#include "Containers.h"
#include "PyxCommandObject.h"

#include <modeller/bubble/BubbleViewer.h>

#include "scan/scanner/ScannerAlder.h"
#include "scan/support/ScanStatusCode.h"
#include "scanexchange/PointGrid.h"

#include <QRegularExpression>
#include <QTextEdit>

#include <cmath>

namespace {

using namespace running;

class ScanHover : public RunningProgram {};

TEST_F(ScanHover, TheStatusShowsThePointOfTheCellUnderThePointer)
{
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/site"));
    const std::string path = temp.path().toStdString() + "/site/converted.wzc";
    ASSERT_TRUE(writeSphereWallScan(path));
    QString status;
    run(
        [&](PyxInterface*) {
            auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
            ASSERT_NE(commands, nullptr);
            ASSERT_EQ(commands->standalone.count, 1);
            BubbleViewer* viewer = commands->standalone.head->element->scanViewer;
            ASSERT_NE(viewer, nullptr);
            TvBubbleView* view = viewer->getActiveView();
            ASSERT_TRUE(waitFor([&] { return view->isVisible(); }));
            QTest::qWait(100);
            // A cell in the middle of the points, where the view shows it.
            int x = -1, y = -1;
            ASSERT_TRUE(view->bubblePixelToWindow(180, 90, x, y));
            QTest::mouseMove(view, QPoint(x, y));
            QTest::qWait(100);
            QTest::mouseMove(view, QPoint(x + 1, y));
            QTest::qWait(100);
            if (QTextEdit* field = getStatusTextField())
                status = field->toPlainText();
        },
        path);
    // The last read-out: its position and its cell.
    const QRegularExpression readOut(
        R"(Position: \[([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\]\. Image Coords: \[(\d+), (\d+)\], Range: )");
    QRegularExpressionMatch last;
    for (auto it = readOut.globalMatch(status); it.hasNext();)
        last = it.next();
    ASSERT_TRUE(last.hasMatch()) << status.toStdString();
    const Vector shown(last.captured(1).toDouble(), last.captured(2).toDouble(), last.captured(3).toDouble());
    const int column = last.captured(4).toInt(), row = last.captured(5).toInt();
    ASSERT_TRUE(column >= 120 && column < 240 && row >= 45 && row < 135) << column << ", " << row;
    const Vector expected = sphereScanPoint(column + 0.5, row + 0.5);
    // Within the one-degree cell: 5 m x 0.0175 rad.
    EXPECT_NEAR(shown.x, expected.x, 0.1) << status.toStdString();
    EXPECT_NEAR(shown.y, expected.y, 0.1);
    EXPECT_NEAR(shown.z, expected.z, 0.1);
}

}  // namespace
