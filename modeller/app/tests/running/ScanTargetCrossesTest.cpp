// The model drawn over a scan's 2D image window lands on the scan's own
// pixels: the marks of the targets found on the scan are drawn over their
// boards at every zoom, not scaled about the window's middle.

// The room's surfaces first: their templates name a parameter as Qt's
// headers name a macro.
#include "../road/RoadRoom.h"

#include "../road_model/RoadModelScene.h"
#include "BubbleViewHand.h"
#include "ScanModelProgram.h"

#include "scan/images/WZCImage.h"
#include "scan/scanner/ScannerAlder.h"
#include "scanexchange/PointGrid.h"

#include <cmath>
#include <map>

namespace {

using namespace running;

// The scan: a turn in 10000 columns (0.63 mrad a cell), the scanner at the
// origin of its frame looking along +x at a wall 4.5 m away that carries
// numbered targets. Each point lies at the centre of its cell.
constexpr int turnColumns = 10000;
constexpr double step = 2 * M_PI / turnColumns;
constexpr int column0 = 2250, columns = 500, row0 = 2150, rows = 400;
constexpr double wallX = 4.5;

std::vector<road::Target> wallTargets()
{
    return {{1011, -0.35, 0.45}, {1027, 0.33, 0.48}, {1040, 0.05, 0.12}};
}

// The pixel of the scan through which a point of its frame is seen.
std::pair<int, int> pixelOf(const Vector& p)
{
    double a = std::atan2(p.x, p.y);
    if (a < 0)
        a += 2 * M_PI;
    return {int(a / step), int(std::acos(p.z / vectorLength(p)) / step)};
}

bool writeTargetWallScan(const std::string& path)
{
    road::Room room;
    room.surfaces.push_back(std::make_unique<road::TargetWall>(wallX, wallTargets()));
    PointGrid grid;
    grid.imageWidth = turnColumns;
    grid.imageHeight = turnColumns / 2;
    for (int r = row0; r < row0 + rows; ++r)
        for (int c = column0; c < column0 + columns; ++c) {
            const double a = (c + 0.5) * step, b = (r + 0.5) * step;
            const Vector d(std::sin(b) * std::sin(a), std::sin(b) * std::cos(a), std::cos(b));
            double distance = 0, value = 0;
            if (!room.trace(Vector(0, 0, 0), d, distance, value))
                continue;
            const Vector p = distance * d;
            grid.points.insert(grid.points.end(), {float(p.x), float(p.y), float(p.z)});
            grid.intensities.push_back(int16_t(value * 32767));
        }
    grid.columns = int32_t(grid.intensities.size());
    grid.rows = 1;
    ScannerAlder scan;
    return scan.buildFromPointGrid(grid) && scan.saveWzcFile(path, false, false) == ScanWritten;
}

class ScanTargetCrosses : public ScanModelProgram {};

TEST_F(ScanTargetCrosses, TheModelsTargetMarksLieOnTheirBoards)
{
    // The red pixels of the picture more than 30 pixels from every board,
    // and per target the red pixels within 30 pixels of its board and their
    // middle's distance from it.
    int offBoards = -1;
    std::map<std::string, int> onBoard;
    std::map<std::string, double> apart;
    double zoom = 0;
    run([&](PyxInterface* window) {
        const std::string site = temp.path().toStdString() + "/site";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(site)) && writeTargetWallScan(site + "/s1.wzc"));
        const std::string modelFile = file("site.sat");
        ASSERT_TRUE(saveOneScanModel(modelFile, "site\\s1.wzc"));
        currentOptions()->addSearchPath(site);
        window->registrationTask();
        threeDrawClass_c* model = openModel(window, modelFile);
        ImageNode* scan = firstScanNode(model);
        ASSERT_TRUE(scan != nullptr && chooseRowEntry(window, scan, "&Load Scan") &&
                    waitFor([&] { return scan->isScanLoaded(); }, 30000));
        ASSERT_TRUE(chooseRowEntry(window, scan, "&View Scan in 2D Image Window"));
        BubbleViewer* viewer = nullptr;
        ASSERT_TRUE(waitFor([&] {
            viewer = scan->getPanoramaViewer();
            return viewer != nullptr && viewer->getActiveView() != nullptr && viewer->getActiveView()->isVisible();
        }));
        ASSERT_TRUE(chooseRowEntry(window, scan, "&Find AutoTargets"));
        ASSERT_TRUE(waitFor([&] { return viewer->getScanImage()->getTargets().size() == wallTargets().size(); }))
            << road::joined(messages);
        auto* view = qobject_cast<PlastorBubbleView*>(viewer->getActiveView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(bringPixelsIntoView(view, {column0 + 20, row0 + 20, column0 + columns - 20, row0 + rows - 20})
                        .empty());
        zoom = view->getZoom();
        // The view's own labelled crosses off: the red left is the model's.
        view->setTargetsShown(false);
        view->update();
        std::map<std::string, QPoint> boards;
        for (const road::Target& t : wallTargets()) {
            const auto [c, r] = pixelOf(Vector(wallX, t.y, t.z));
            int x = -1, y = -1;
            ASSERT_TRUE(view->bubblePixelToWindow(c, r, x, y));
            boards[std::to_string(t.number)] = QPoint(x, y);
        }
        QTest::qWait(500);
        const QImage picture = screenOver(view).convertToFormat(QImage::Format_RGB32);
        std::map<std::string, QPointF> sums;
        offBoards = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                if (!(qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80))
                    continue;
                bool near = false;
                for (const auto& [name, at] : boards)
                    if (std::abs(x - at.x()) <= 30 && std::abs(y - at.y()) <= 30) {
                        ++onBoard[name];
                        sums[name] += QPointF(x, y);
                        near = true;
                    }
                offBoards += near ? 0 : 1;
            }
        for (const auto& [name, sum] : sums) {
            const QPointF middle = sum / onBoard[name];
            apart[name] = std::hypot(middle.x() - boards[name].x(), middle.y() - boards[name].y());
        }
    });
    EXPECT_EQ(offBoards, 0) << "red pixels off the boards at zoom " << zoom;
    for (const road::Target& t : wallTargets()) {
        const std::string name = std::to_string(t.number);
        ASSERT_GE(onBoard[name], 5) << "no mark on target " << name << "'s board at zoom " << zoom;
        EXPECT_LT(apart[name], 3.0) << "target " << name << "'s mark lies off its board at zoom " << zoom;
    }
}

}  // namespace
