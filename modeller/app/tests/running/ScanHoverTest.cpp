// The pointer over a converted scan's bubble view in the running program: the
// status line reads the position of the scan's point under the pointer (the
// scan's own frame: no pose), not a point along the zenith at that range.

#include "RunningProgram.h"

#include "Containers.h"
#include "PyxCommandObject.h"

#include <modeller/bubble/BubbleViewer.h>

#include "scan/ScanStatusCode.h"
#include "scan/ScannerAlder.h"
#include "scanexchange/PointGrid.h"

#include <QRegularExpression>
#include <QTextEdit>

#include <cmath>

namespace {

using namespace running;

constexpr int width = 360, height = 180;  // one degree a pixel
constexpr double wall = 5.0;              // metres from the scanner

// The point of the scan at distance d through pixel position (a, b).
Vector pointThrough(double a, double b, double d)
{
    const double step = 2 * M_PI / width;
    return Vector(d * std::sin(b * step) * std::sin(a * step), d * std::sin(b * step) * std::cos(a * step),
                  d * std::cos(b * step));
}

// A scan converted from a grid of points on a sphere of 5 m round the
// scanner, over columns 120-240 and rows 45-135.
void writeConvertedScan(const std::string& path)
{
    PointGrid grid;
    grid.imageWidth = width;
    grid.imageHeight = height;
    for (int b = 45; b < 135; ++b)
        for (int a = 120; a < 240; ++a) {
            const Vector p = pointThrough(a + 0.5, b + 0.5, wall);
            grid.points.insert(grid.points.end(), {float(p.x), float(p.y), float(p.z)});
            grid.intensities.push_back(int16_t(100 + (a + b) % 50));
        }
    grid.columns = int32_t(grid.intensities.size());
    grid.rows = 1;
    ScannerAlder scan;
    ASSERT_TRUE(scan.buildFromPointGrid(grid));
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
}

class ScanHover : public RunningProgram {};

TEST_F(ScanHover, TheStatusShowsThePointOfTheCellUnderThePointer)
{
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/site"));
    const std::string path = temp.path().toStdString() + "/site/converted.wzc";
    writeConvertedScan(path);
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
    const Vector expected = pointThrough(column + 0.5, row + 0.5, wall);
    // Within the one-degree cell: 5 m x 0.0175 rad.
    EXPECT_NEAR(shown.x, expected.x, 0.1) << status.toStdString();
    EXPECT_NEAR(shown.y, expected.y, 0.1);
    EXPECT_NEAR(shown.z, expected.z, 0.1);
}

}  // namespace
