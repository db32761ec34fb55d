// The model drawn over a scan's 2D image window lands on the scan's own
// pixels: the marks of the targets found on the scan are drawn over their
// boards at every zoom the user reaches with "+" and "-", not scaled about
// the window's middle nor hidden behind the scan's own ranges.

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
#include <set>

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

// A target's mark: a cross of three lines 0.2 m long through its centre,
// 0.1 m / 4.5 m each side of it, in scan pixels.
constexpr double markReach = 0.1 / wallX / step;

// What the view's picture shows of the model's target marks: each red pixel
// given to the board nearest it, per board the count and its middle's
// distance from the board; the red pixels farther than `reach` from every
// board.
struct MarksSeen {
    double zoom = 0;
    // Whether every board lies near the window's middle, where the camera
    // drawn over the flat picture matches it.
    bool boardsNearMiddle = true;
    int offBoards = 0;
    std::map<std::string, int> onBoard;
    std::map<std::string, double> apart;
};

MarksSeen marksOver(TvBubbleView* view, double reach)
{
    MarksSeen seen;
    seen.zoom = view->getZoom();
    std::map<std::string, QPoint> boards;
    for (const road::Target& t : wallTargets()) {
        const auto [c, r] = pixelOf(Vector(wallX, t.y, t.z));
        int x = -1, y = -1;
        if (view->bubblePixelToWindow(c, r, x, y))
            boards[std::to_string(t.number)] = QPoint(x, y);
        else
            seen.boardsNearMiddle = false;
    }
    const QImage picture = screenOver(view).convertToFormat(QImage::Format_RGB32);
    // 0.08 rad either side of the middle: 130 scan pixels of the scan's 10000 a turn.
    for (const auto& [name, at] : boards)
        if (std::abs(at.x() - picture.width() / 2) * seen.zoom > 130)
            seen.boardsNearMiddle = false;
    std::map<std::string, QPointF> sums;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (!(qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80))
                continue;
            std::string nearest;
            double distance = reach;
            for (const auto& [name, at] : boards)
                if (const double d = std::hypot(x - at.x(), y - at.y()); d <= distance) {
                    nearest = name;
                    distance = d;
                }
            if (nearest.empty()) {
                ++seen.offBoards;
                continue;
            }
            ++seen.onBoard[nearest];
            sums[nearest] += QPointF(x, y);
        }
    for (const auto& [name, sum] : sums) {
        const QPointF middle = sum / seen.onBoard[name];
        seen.apart[name] = std::hypot(middle.x() - boards[name].x(), middle.y() - boards[name].y());
    }
    return seen;
}

// Whether a mark's lines span so few window pixels at the zoom (under two
// each side) that they may light none.
bool marksMayVanish(double zoom) { return markReach / zoom < 2; }

// Whether a board's red is its whole mark: at least half an arm's pixels
// (any where the marks may vanish).
bool markShows(const MarksSeen& seen, const std::string& name)
{
    const int n = seen.onBoard.count(name) != 0 ? seen.onBoard.at(name) : 0;
    return marksMayVanish(seen.zoom) || n >= markReach / seen.zoom;
}

// Whether no red lies away from the boards, every board has its mark (at
// least one board where the marks may vanish) and every mark that shows
// lies within `tolerance` pixels of its board.
bool allOnTheirBoards(const MarksSeen& seen, double tolerance)
{
    if (seen.offBoards != 0 || seen.onBoard.empty())
        return false;
    for (const road::Target& t : wallTargets()) {
        const std::string name = std::to_string(t.number);
        if (!markShows(seen, name) || (seen.apart.count(name) != 0 && seen.apart.at(name) > tolerance))
            return false;
    }
    return true;
}

TEST_F(ScanTargetCrosses, TheModelsTargetMarksLieOnTheirBoards)
{
    // The view zooms about the boards, so up to zoom 4 they lie within
    // 0.08 rad (130 scan pixels) of the window's middle, 4 to 6 degrees above
    // the horizon. Wider, the view keeps its pan limits and moves its middle
    // away from them, to where the one perspective camera drawn over the
    // flat picture cannot reach them: there no mark may be drawn off its
    // board, and the rest is not checked. A
    // camera whose rows are the view's rows at its middle draws them there
    // within about 1.5 scan pixels of the view's pixels: its perspective
    // (tan 0.08 - 0.08 = 0.0002 rad), the view's columns narrower by
    // cos 6 degrees and its rows bowed against the camera's. A window pixel
    // shows the first of its zoom's scan pixels, and the cross's lines light
    // whole pixels: a pixel each.
    constexpr double tolerance = 3.0;
    std::vector<MarksSeen> zooms;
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
        // The view's own labelled crosses off: the red left is the model's.
        view->setTargetsShown(false);
        view->update();
        // The picture once it shows the marks on their boards, or what it
        // shows after a generous wait.
        auto look = [&] {
            MarksSeen seen;
            waitFor(
                [&] {
                    seen = marksOver(view, markReach / view->getZoom() + 4);
                    return !view->isRefinePending() &&
                           (!seen.boardsNearMiddle ? seen.offBoards == 0 : allOnTheirBoards(seen, tolerance));
                },
                30000);
            zooms.push_back(seen);
        };
        // "+" and "-" with the pointer over the boards, so that the view
        // zooms about them: down to zoom 1, then out as far as it goes.
        const std::pair<int, int> boards = pixelOf(Vector(wallX, 0.0, 0.35));
        auto press = [&](Qt::Key key) {
            int x = -1, y = -1;
            if (view->bubblePixelToWindow(boards.first, boards.second, x, y))
                view->setLastMousePosition(x, y);
            QTest::keyClick(view, key);
            look();
        };
        look();
        for (int k = 0; k < 8 && view->getZoom() > 1; ++k)
            press(Qt::Key_Plus);
        ASSERT_EQ(view->getZoom(), 1.0);
        for (int k = 0; k < 8; ++k) {
            const double before = view->getZoom();
            press(Qt::Key_Minus);
            if (view->getZoom() == before)
                break;
        }
    });
    ASSERT_FALSE(zooms.empty());
    EXPECT_EQ(zooms.back().zoom, 32.0) << "the widest zoom was not reached";
    std::set<double> checked;
    for (const MarksSeen& seen : zooms) {
        EXPECT_EQ(seen.offBoards, 0) << "red pixels off the boards at zoom " << seen.zoom;
        if (!seen.boardsNearMiddle)
            continue;
        checked.insert(seen.zoom);
        EXPECT_FALSE(seen.onBoard.empty()) << "no target marks at zoom " << seen.zoom;
        for (const road::Target& t : wallTargets()) {
            const std::string name = std::to_string(t.number);
            EXPECT_TRUE(markShows(seen, name)) << "no mark on target " << name << "'s board at zoom " << seen.zoom;
            if (seen.apart.count(name) == 0)
                continue;
            EXPECT_LE(seen.apart.at(name), tolerance)
                << "target " << name << "'s mark lies off its board at zoom " << seen.zoom;
        }
    }
    EXPECT_EQ(checked, (std::set<double>{1.0, 2.0, 4.0})) << "the zooms whose marks were checked on their boards";
}

}  // namespace
