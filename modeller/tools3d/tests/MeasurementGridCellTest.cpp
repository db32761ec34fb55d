// Point measurement over converted scans: a point picked through a display
// grid is logged with its scan column and row.
#include "modeller/entities/tests/window/CloudFixture.h"
#include "modeller/view3d/tests/ScriptedWaits.h"

#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MeasurementLogText.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "scan/images/CartImage.h"

#include <QTest>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class MeasurementGridCellTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        gl = std::make_unique<OglClass>(window);
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        window->setPerspective(true);
        gl->setPointsShown(1);
        setActiveThreeDrawWindow(window);
        log = std::make_unique<MeasurementLogText>();
        registerMeasurementLog(log.get(), nullptr);
        scan = addScan("C:/scans/s1.wzc", view);
        scanNode = window->findScanNodeOfImage(scan);
        ASSERT_NE(scanNode, nullptr);
        // A grid that starts off the image's corner, in cells of 2 x 2
        // pixels: a cell's column and row are not its index.
        CartImage& grid = scan->overviewGrid;
        ASSERT_TRUE(grid.allocate(16, 8, 2, 1, 7, 3, 2, 2, scan));
        grid.fill(nullptr, false);
        window->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
    }
    void TearDown() override
    {
        waits.stop();
        registerMeasurementLog(nullptr, nullptr);
        log.reset();
        setActiveThreeDrawWindow(nullptr);
        window->setOglClass(nullptr);
        gl.reset();
        CloudTest::TearDown();
    }
    // The cells of the grid that hold a point, with their scan column and row.
    struct Cell {
        Vector point;
        int column, row;
    };
    std::vector<Cell> validCells() const
    {
        std::vector<Cell> out;
        const CartImage& grid = scan->overviewGrid;
        for (std::int64_t cell = 0; cell < grid.cellCount(); ++cell) {
            const int column = grid.startColumn() + static_cast<int>(cell % grid.cellsAcross()) * grid.columnStep();
            const int row = grid.startRow() + static_cast<int>(cell / grid.cellsAcross()) * grid.rowStep();
            if (!scan->isValid(row, column)) continue;
            const float* p = grid.cellPoint(cell);
            out.push_back({Vector(p[0], p[1], p[2]), column, row});
        }
        return out;
    }
    Vector world(const Vector& p) const
    {
        Vector out;
        scanNode->localToWorld(out, p.x, p.y, p.z, 0, 0);
        return out;
    }
    // A click on the window pixel that shows the world point.
    ScriptedWaits::Step clickOn(const Vector& worldPoint)
    {
        return [this, worldPoint] {
            const Vector at = window->projectToScreen(worldPoint);
            QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y))));
        };
    }
    ScriptedWaits::Step escape()
    {
        return [this] { QTest::keyClick(gl.get(), Qt::Key_Escape); };
    }
    std::string position(const Vector& p) const { return window->formatPosition(p, nullptr, 0, 9); }
    static std::string shown(const std::string& html)
    {
        return QTextDocumentFragment::fromHtml(QString::fromStdString(html)).toPlainText().toStdString();
    }

    std::unique_ptr<OglClass> gl;
    ScriptedWaits waits;
    std::unique_ptr<MeasurementLogText> log;
    WZCImage* scan = nullptr;
    RotVkNode* scanNode = nullptr;
};

TEST_F(MeasurementGridCellTest, PointsPickedThroughADisplayGridAreLoggedWithTheirScanColumnAndRow)
{
    const std::vector<Cell> cells = validCells();
    ASSERT_GE(cells.size(), 2u);
    // The scan's points lie along z: seen from the side, close by, the
    // cells spread over the picture.
    const Vector wa = world(cells.front().point);
    const Vector wb = world(cells.back().point);
    const Vector middle = (wa + wb) * 0.5;
    window->setEyePosition(middle.x + 0.5, middle.y, middle.z);
    window->setViewpoint(Vector(-1, 0, 0), Vector(0, 0, 1));
    waits.start([this]() -> threeDrawClass_c* { return window; }, gl.get(), {clickOn(wa), clickOn(wb), escape()});
    EXPECT_EQ(window->measurePoints(), 1);
    EXPECT_TRUE(waits.allTaken());
    ASSERT_EQ(window->getPickedPoints().size(), 2u);

    // The cells the two picks found, told by their points.
    const std::vector<Vector>& picked = window->getPickedPoints();
    auto cellAt = [&](const Vector& p) {
        for (const Cell& c : cells)
            if (vectorLength(world(c.point) - p) < 1e-6) return c;
        ADD_FAILURE() << "no cell at the picked point";
        return Cell{p, -1, -1};
    };
    const Vector p1 = picked[0];
    const Vector p2 = picked[1];
    const Cell a = cellAt(p1);
    const Cell b = cellAt(p2);
    ASSERT_TRUE(a.column != b.column || a.row != b.row) << "both picks found one cell";
    const std::string u = printUnits();
    const double d = vectorLength(p2 - p1);
    const Vector deltas(std::fabs(p2.x - p1.x), std::fabs(p2.y - p1.y), std::fabs(p2.z - p1.z));
    const std::string first = "<b><u>Measure Points in 3D</u></b>\n<b><i>P1</i></b> [" + position(p1) + "]" + u +
                              ". [X,Y] " + std::to_string(a.column) + ", " + std::to_string(a.row);
    const std::string second = "   <b><i>P2</i></b> [" + position(p2) + "]" + u + ". [X,Y] " +
                               std::to_string(b.column) + ", " + std::to_string(b.row) +
                               "\n   <b><i>Distance from P1</i></b> = " + filterUnitsString(d, true) +
                               ".\n      Deltas [" + position(deltas) + "]" + u +
                               ".\n      Summed distance = " + filterUnitsString(d, true) + ".";
    EXPECT_EQ(log->toPlainText().toStdString(), shown(first) + "\n" + shown(second));
}

TEST_F(MeasurementGridCellTest, APickThatFindsNoGridCellForgetsTheCellOfTheOneBefore)
{
    const std::vector<Cell> cells = validCells();
    ASSERT_FALSE(cells.empty());
    const Vector wa = world(cells.front().point);
    window->setEyePosition(wa.x + 0.5, wa.y, wa.z);
    window->setViewpoint(Vector(-1, 0, 0), Vector(0, 0, 1));
    const Vector at = window->projectToScreen(wa);
    RotVkNode* frame = nullptr;
    ThreeDEntity* object = nullptr;
    Vector point;
    ASSERT_TRUE(window->pickPointOnObjectOrScan(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)),
                                                frame, object, false, point));
    ASSERT_TRUE(window->lastPickWasGridCell());
    // The point answered is in the scan's frame: the cell's own point.
    bool found = false;
    for (const Cell& c : cells)
        if (vectorLength(c.point - point) < 1e-6) {
            found = true;
            EXPECT_EQ(window->getLastPickColumn(), c.column);
            EXPECT_EQ(window->getLastPickRow(), c.row);
        }
    EXPECT_TRUE(found);
    // A pick far off every cell, and a pick over objects, answer no cell.
    frame = nullptr;
    EXPECT_FALSE(window->pickPointOnObjectOrScan(-500, -500, frame, object, false, point));
    EXPECT_FALSE(window->lastPickWasGridCell());
    ASSERT_TRUE(window->pickPointOnObjectOrScan(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)),
                                                frame, object, false, point));
    frame = nullptr;
    window->pickPointOnObjectOrScan(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)), frame,
                                    object, true, point);
    EXPECT_FALSE(window->lastPickWasGridCell());
}

}  // namespace

namespace {

// A click on nothing is told and the measurement goes on; the right button
// ends it as Escape does.
TEST_F(MeasurementGridCellTest, AMissAsksAgainAndTheRightButtonEndsTheMeasurement)
{
    const std::vector<Cell> cells = validCells();
    ASSERT_FALSE(cells.empty());
    const Vector wa = world(cells.front().point);
    window->setEyePosition(wa.x + 0.5, wa.y, wa.z);
    window->setViewpoint(Vector(-1, 0, 0), Vector(0, 0, 1));
    auto clickAt = [this](Qt::MouseButton button, QPoint at) {
        return [this, button, at] { QTest::mouseClick(gl.get(), button, Qt::NoModifier, at); };
    };
    waits.start([this]() -> threeDrawClass_c* { return window; }, gl.get(),
                {clickAt(Qt::LeftButton, QPoint(1, 1)), clickOn(wa), clickAt(Qt::RightButton, QPoint(100, 100))});
    EXPECT_EQ(window->measurePoints(), 1);
    EXPECT_TRUE(waits.allTaken());
    EXPECT_EQ(window->getPickedPoints().size(), 1u);
}

}  // namespace
